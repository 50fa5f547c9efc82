// The trophy events and statistics keys of a finished match: which users and players are
// reported, the event of each match-record value, the online and replay rules, and the keys
// of network matches and of a play record.
#include "presentation/MatchAchievements.h"
#include "runtime/SceneId.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace match_achievements_test {
namespace {

using Nubi::P2P::MatchAchievements;

// One call received by the sink, flattened so that whole runs can be compared as vectors. The
// meaning of a and b depends on what: a trophy has its event number in a and its value in b, an
// element count has the element in a, a reported value has the value in a. Unused fields stay 0 or
// empty, and since equality compares all five fields, expected entries must leave them so too.
struct Report {
    char what;  // 't' trophy, 'c' count, 'e' element, 'v' value
    uint64_t user;
    std::string key;
    int32_t a;
    int32_t b;
    bool operator==(const Report& o) const { return what == o.what && user == o.user && key == o.key && a == o.a && b == o.b; }
};

// Appends each call to one list in the order it arrives, so a test can check the order of events
// as well as their presence. The key is copied into a string, so the caller's pointer need not
// outlive the call.
class Recorder : public MatchAchievements::Sink {
public:
    void trophy(uint64_t user, int32_t kind, int32_t value) override { all.push_back({'t', user, "", kind, value}); }
    void count(uint64_t user, const char* key) override { all.push_back({'c', user, key, 0, 0}); }
    void countElement(uint64_t user, const char* key, int32_t element) override
    {
        all.push_back({'e', user, key, element, 0});
    }
    void reportValue(uint64_t user, const char* key, int32_t value) override { all.push_back({'v', user, key, value, 0}); }

    // Keeps the order of arrival, which lets a test read the user's last trophy event with back().
    std::vector<Report> trophies(uint64_t user) const
    {
        std::vector<Report> out;
        for (const Report& r : all)
            if (r.what == 't' && r.user == user) out.push_back(r);
        return out;
    }
    // Counts reports by key, whatever their kind or user. The default element of -1 turns the
    // element filter off; from 0 up, a must match, so countOf("NubiClear", 4) counts element 4
    // alone while countOf("NubiClear") gives the total over the elements.
    int countOf(const std::string& key, int element = -1) const
    {
        int n = 0;
        for (const Report& r : all)
            if (r.key == key && (element < 0 || r.a == element)) ++n;
        return n;
    }
    std::vector<Report> all;
};

// The ids differ so that a report to the wrong user shows up, and neither is 0, which the tests
// below put in a slot that has no user.
constexpr uint64_t kUserA = 0xA1;
constexpr uint64_t kUserB = 0xB2;

// Player 0 held by user A (the main user), player 1 by user B; match records 1..15 plus an
// offset per player.
struct Fixture {
    Fixture()
    {
        c.sceneKind = SceneKind::Versus;
        c.matchKind = MatchKind::Ordinary;
        c.rule = 1;
        c.entries[0].empty = false;
        c.entries[1].empty = false;
        c.slotUsers[0] = kUserA;
        c.slotUsers[1] = kUserB;
        c.mainUser = kUserA;
        for (int p = 0; p < 2; ++p) {
            // Player 0 gets 101 to 115 and player 1 gets 201 to 215, so a value taken from the
            // wrong player or position cannot pass unnoticed.
            for (int n = 0; n < 15; ++n) records[p][n] = static_cast<uint32_t>(100 * (p + 1) + n + 1);
            // The context refers to this fixture's own records, so a test may change f.records
            // after construction and the code under test sees it. A copied Fixture would still
            // refer to the records of the one it was copied from.
            c.matchRecords[p] = records[p];
        }
    }
    MatchAchievements::Context c;
    uint32_t records[2][15] = {};
};

// The events a match record gives, modelled from the event table.
std::vector<Report> expectedRecordEvents(uint64_t user, const uint32_t* r, int rule)
{
    std::vector<Report> out;
    // Events for the first seven record values, in record order; these are expected even when the
    // value is 0.
    const int32_t first[7] = {38, 6, 7, 8, 9, 10, 23};
    for (int n = 0; n < 7; ++n) out.push_back({'t', user, "", first[n], static_cast<int32_t>(r[n])});
    // Events for record values 8 to 15, expected only above 0. The comparison is signed, so a
    // value with its top bit set counts as negative and is left out.
    const int32_t positive[8] = {11, 12, 13, 17, 26, 29, 32, 35};
    for (int n = 0; n < 8; ++n)
        if (static_cast<int32_t>(r[7 + n]) > 0) out.push_back({'t', user, "", positive[n], static_cast<int32_t>(r[7 + n])});
    // Event 1 closes the list with 1 under rule 0 and 0 under any other rule; tests that append
    // the played-match event rely on it coming after this one.
    out.push_back({'t', user, "", 1, rule == 0 ? 1 : 0});
    return out;
}

TEST(MatchAchievementsTrophies, EachLocalPlayerGetsItsRecordAndAPlayedMatch)
{
    Fixture f;
    f.records[1][9] = 0;   // value 10 (event 13) not above 0: left out
    f.records[1][14] = 0;  // value 15 (event 35)
    Recorder sink;
    MatchAchievements::recordResult(f.c, sink);
    std::vector<Report> a = expectedRecordEvents(kUserA, f.records[0], 1);
    // Event 2 with value -1 marks a played match and comes after the user's record events.
    a.push_back({'t', kUserA, "", 2, -1});
    std::vector<Report> b = expectedRecordEvents(kUserB, f.records[1], 1);
    b.push_back({'t', kUserB, "", 2, -1});
    EXPECT_EQ(sink.trophies(kUserA), a);
    EXPECT_EQ(sink.trophies(kUserB), b);
    // Guards the expectation itself: seven fixed events, six of the eight conditional ones because
    // two were zeroed, event 1 and the played match make 15.
    EXPECT_EQ(b.size(), 7u + 6u + 1u + 1u);
}

TEST(MatchAchievementsTrophies, BlazeRuleReportsEventOneWithOne)
{
    Fixture f;
    f.c.rule = 0;
    Recorder sink;
    MatchAchievements::trophyPlayerRecord(f.c, sink, kUserA, true, 0);
    ASSERT_FALSE(sink.all.empty());
    EXPECT_EQ(sink.all.back(), (Report{'t', kUserA, "", 1, 1}));
}

TEST(MatchAchievementsTrophies, ComputersReplaysDemosAndUnseatedUsersAreNotRecorded)
{
    struct Case {
        const char* name;
        int sceneKind, matchKind;
        bool computerOpponentOnly;
        bool noRecord;
        bool userBSeated;
        size_t userBTrophies;
        bool userAPlayed;
    };
    // A full record of the untouched fixture is 16 events, as all its values are above 0. The
    // plain case adds the played match for 17; the demo and no-record cases still expect the 16
    // but no played match.
    const size_t full = 7 + 8 + 1;
    for (const Case& k : {Case{"plain", 1, 0, false, false, true, full + 1, true},
                          Case{"computer opponent", 1, 0, true, false, true, 0, true},
                          Case{"replay", 1, 3, false, false, true, 0, false},
                          Case{"attract demo", 3, 0, false, false, true, full, false},
                          Case{"no-record match", 1, 0, false, true, true, full, false},
                          Case{"user B without a slot", 1, 0, false, false, false, 0, true}}) {
        Fixture f;
        f.c.sceneKind = k.sceneKind;
        f.c.matchKind = k.matchKind;
        f.c.noRecord = k.noRecord;
        f.c.entries[1].computer = k.computerOpponentOnly;
        // User B stays listed in slotUsers, so this case shows that the slot lookup decides: it
        // answers 4 for B and 0 for anyone else, and B then gets nothing.
        if (!k.userBSeated) f.c.userSlot = [](const MatchAchievements::Context&, uint64_t u) { return u == kUserB ? 4 : 0; };
        Recorder sink;
        MatchAchievements::recordResult(f.c, sink);
        EXPECT_EQ(sink.trophies(kUserB).size(), k.userBTrophies) << k.name;
        const auto a = sink.trophies(kUserA);
        // The empty check must come first, since back() on an empty vector is undefined. Looking
        // at the last event is enough because the played match is reported last.
        const bool played = !a.empty() && a.back() == Report{'t', kUserA, "", 2, -1};
        EXPECT_EQ(played, k.userAPlayed) << k.name;
    }
}

TEST(MatchAchievementsTrophies, AllComputerMatchCountsNoPlayedMatch)
{
    // Both seats are computers here, unlike the computer opponent case above, where user A still
    // gets the played match.
    Fixture f;
    f.c.entries[0].computer = true;
    f.c.entries[1].computer = true;
    Recorder sink;
    MatchAchievements::trophyMatchPlayed(f.c, sink, kUserA, true);
    EXPECT_TRUE(sink.all.empty());
}

TEST(MatchAchievementsTrophies, OnlineMatchRecordsOnlyTheMainUserForTheLocalSlot)
{
    for (bool club : {false, true}) {
        Fixture f;
        f.c.matchKind = MatchKind::Network;
        f.c.localSlot = 1;
        f.c.networkManager = true;
        f.c.clubMatch = club;
        // The local player sits at slot 1 and is the main user.
        f.c.slotUsers[0] = 0;
        f.c.slotUsers[1] = kUserA;
        Recorder sink;
        MatchAchievements::recordResult(f.c, sink);
        // The network event comes first, 20 for a club match and 14 otherwise, followed by the
        // record of slot 1 and the played match. Comparing the whole list also proves that nothing
        // is reported for another user.
        std::vector<Report> expected{{'t', kUserA, "", club ? 20 : 14, -1}};
        for (const Report& r : expectedRecordEvents(kUserA, f.records[1], 1)) expected.push_back(r);
        expected.push_back({'t', kUserA, "", 2, -1});
        EXPECT_EQ(sink.all, expected) << club;
    }
    // Without the network manager no network event.
    Fixture f;
    f.c.matchKind = MatchKind::Network;
    Recorder sink;
    MatchAchievements::trophyNetworkMatch(f.c, sink, kUserA);
    EXPECT_TRUE(sink.all.empty());
}

TEST(MatchAchievementsTrophies, RosterGamesReportTheSlotZeroUserForEverySeat)
{
    Fixture f;
    f.c.sceneKind = SceneKind::Roster;
    // Seat 1 has no user of its own, yet its record is expected under user A after that of seat 0,
    // with a single played match for both.
    f.c.slotUsers[1] = 0;
    Recorder sink;
    MatchAchievements::recordResult(f.c, sink);
    std::vector<Report> expected = expectedRecordEvents(kUserA, f.records[0], 1);
    for (const Report& r : expectedRecordEvents(kUserA, f.records[1], 1)) expected.push_back(r);
    expected.push_back({'t', kUserA, "", 2, -1});
    EXPECT_EQ(sink.all, expected);
}

TEST(MatchAchievementsStats, NetworkKeysByClubAndWin)
{
    struct Case {
        bool manager, club, won;
        std::vector<std::string> keys;
    };
    // With the manager, the club flag chooses between NetworkClub and NetworkBattle, and
    // NetworkClubWin needs a club win. NetworkBattleNubi follows a win even without the manager.
    // The keys are compared in order, so a repeated key would fail too.
    for (const Case& k : {Case{true, true, false, {"NetworkClub"}},
                          Case{true, true, true, {"NetworkClub", "NetworkClubWin", "NetworkBattleNubi"}},
                          Case{true, false, false, {"NetworkBattle"}},
                          Case{true, false, true, {"NetworkBattle", "NetworkBattleNubi"}},
                          Case{false, false, true, {"NetworkBattleNubi"}}, Case{false, true, false, {}}}) {
        Fixture f;
        f.c.matchKind = MatchKind::Network;
        f.c.networkManager = k.manager;
        f.c.clubMatch = k.club;
        Recorder sink;
        MatchAchievements::statsNetworkMatch(f.c, sink, kUserA, k.won);
        std::vector<std::string> keys;
        for (const Report& r : sink.all) keys.push_back(r.key);
        EXPECT_EQ(keys, k.keys) << k.manager << k.club << k.won;
    }
    Fixture offline;
    Recorder sink;
    MatchAchievements::statsNetworkMatch(offline.c, sink, kUserA, true);
    EXPECT_TRUE(sink.all.empty()) << "only online matches";
}

TEST(MatchAchievementsStats, PlayRecordKeys)
{
    Fixture f;
    f.c.entries[0].character = 11;
    // The layout is stored as 0x85 but expected as element 5 below, so the 0x80 bit must not reach
    // the reported element.
    f.c.entries[0].keyLayout = 0x80 | 5;
    MatchAchievements::PlayRecord r;
    // Each value is ten times its 1-based position, so an expected number names its source: 180
    // for NubiDojiMax is values[17]. The lines after this replace the positions that hold clear
    // counts, values[5] to [9] for NubiClear and [10] to [16] for QuadrixClear.
    for (int n = 1; n <= 21; ++n) r.values[n - 1] = static_cast<uint32_t>(n * 10);
    r.values[5] = 2;   // NubiClear element 0 twice
    r.values[9] = 1;   // element 4 once
    r.values[6] = r.values[7] = r.values[8] = 0;
    for (int k = 0; k < 7; ++k) r.values[10 + k] = k == 6 ? 3 : 0;  // QuadrixClear element 6 three times
    r.flags[0] = 1;
    Recorder sink;
    MatchAchievements::statsPlayerMatch(f.c, sink, kUserA, true, r, true);
    EXPECT_EQ(sink.countOf("UsedNubi"), 1);
    EXPECT_EQ(sink.countOf("UsedQuadrix"), 0);
    EXPECT_EQ(sink.countOf("NubiClear", 0), 2);
    EXPECT_EQ(sink.countOf("NubiClear", 4), 1);
    // The total equals 2 + 1, which shows that the zeroed elements 1 to 3 gave no report.
    EXPECT_EQ(sink.countOf("NubiClear"), 3);
    EXPECT_EQ(sink.countOf("QuadrixClear", 6), 3);
    EXPECT_EQ(sink.countOf("QuadrixClear"), 3);
    const std::pair<const char*, int32_t> values[] = {{"BattleMixTotal", 10}, {"NubiChainMax", 20}, {"QuadrixChainMax", 30},
                                                      {"NubiSosai", 50},      {"NubiDojiMax", 180}, {"QuadrixTspinTotal", 190},
                                                      {"LeftTurnMax", 200},   {"RightTurnMax", 210}};
    for (const auto& [key, value] : values) {
        bool found = false;
        for (const Report& rep : sink.all)
            if (rep.key == key) found = rep.what == 'v' && rep.a == value;
        EXPECT_TRUE(found) << key;
    }
    EXPECT_EQ(sink.countOf("BattleClassicWin"), 1);
    EXPECT_EQ(sink.countOf("BattleCOM9Win"), 0) << "no computer entry";
    EXPECT_EQ(sink.countOf("PlayChara", 11), 1);
    EXPECT_EQ(sink.countOf("Keyconfig", 5), 1);
}

TEST(MatchAchievementsStats, ComputerLevelAndTheStrongComputerWin)
{
    struct Case {
        int sceneKind;
        uint16_t kind, variant;
        int level;
    };
    // The same kind and variant can give different levels by scene: kind 0 with variant 1 is 9 in
    // scene 1 but -2 in scene 3. Within kind 4 the variant decides, 20 giving 7 and 28 giving 9.
    for (const Case& k : {Case{1, 0, 1, 9}, Case{3, 0, 1, -2}, Case{1, 0, 0, -2}, Case{1, 4, 20, 7}, Case{1, 4, 28, 9},
                          Case{4, 3, 40, 9}, Case{1, 1, 8, 1}, Case{1, 7, 0, 0}}) {
        MatchAchievements::Entry e;
        e.slotFlags = k.kind;
        e.variant = k.variant;
        EXPECT_EQ(MatchAchievements::computerLevel(k.sceneKind, e), k.level) << k.sceneKind << " " << k.kind << " " << k.variant;
    }
    Fixture f;
    f.c.entries[1].computer = true;
    // Variant 1 is the one that gives level 9 in the first case above. The three runs then differ
    // in one condition each: a win counts, a loss does not, and neither does a win with gameMode
    // off.
    f.c.entries[1].variant = 1;
    MatchAchievements::PlayRecord r;
    Recorder won, lost, noMode;
    MatchAchievements::statsPlayerMatch(f.c, won, kUserA, true, r, true);
    MatchAchievements::statsPlayerMatch(f.c, lost, kUserA, true, r, false);
    f.c.gameMode = false;
    MatchAchievements::statsPlayerMatch(f.c, noMode, kUserA, true, r, true);
    EXPECT_EQ(won.countOf("BattleCOM9Win"), 1);
    EXPECT_EQ(lost.countOf("BattleCOM9Win"), 0);
    EXPECT_EQ(noMode.countOf("BattleCOM9Win"), 0);
}

TEST(MatchAchievementsStats, AWildClearCountIsCappedNotSpun)
{
    Fixture f;
    MatchAchievements::PlayRecord r;
    // One report is made per clear, so without the cap this value would ask for over four billion
    // of them, each stored by the recorder. Expecting 0xFFFF rather than none also shows that the
    // count is not taken as a signed -1.
    r.values[5] = 0xFFFFFFFFu;
    Recorder sink;
    MatchAchievements::statsPlayerMatch(f.c, sink, kUserA, true, r, false);
    EXPECT_EQ(sink.countOf("NubiClear", 0), 0xFFFF);
}

} // namespace
} // namespace match_achievements_test
