/*
 * Turns a finished match into trophy events and statistics counts and sends them to a Sink. The
 * methods are static and keep nothing between calls: what they need comes in through the Context,
 * plus a PlayRecord for the play statistics. recordResult runs the three trophy methods, while the
 * two stats methods are not part of it and have to be called on their own. Apart from
 * trophyNetworkMatch, the reports use slotOf or reportedPlayer to settle which slot or player a
 * user stands for, and stop when there is none.
 */
#include "presentation/MatchAchievements.h"

#include "runtime/SceneId.h"

namespace Nubi::P2P {

namespace {

constexpr int kOnline = 2;
constexpr int kRosterGames = 4;

// Trophy events of the match record's values 2 to 6.
constexpr int32_t kRecordEvents[5] = {6, 7, 8, 9, 10};
// Trophy events of the match record's values 8 to 15, counted only above 0.
constexpr int32_t kPositiveEvents[8] = {11, 12, 13, 17, 26, 29, 32, 35};

// A count of a recorded number of times: a wild value never spins for long.
constexpr uint32_t kMostRepeats = 0xFFFF;

} // namespace

int32_t MatchAchievements::slotAmongUsers(const Context& c, uint64_t user)
{
    // 0 marks a slot without a user, so unchecked it would match the first such slot.
    if (user == 0) return kNoSlot;
    for (int i = 0; i < kEntries; ++i)
        if (c.slotUsers[i] == user) return i;
    return kNoSlot;
}

int32_t MatchAchievements::slotOf(const Context& c, uint64_t user)
{
    const int32_t slot = c.userSlot ? c.userSlot(c, user) : slotAmongUsers(c, user);
    // The callback's answer is brought into range here: anything outside 0 to 3 becomes kNoSlot.
    return slot >= 0 && slot < kEntries ? slot : kNoSlot;
}

bool MatchAchievements::counted(const Context& c, int i)
{
    const Entry& e = c.entries[i];
    if (e.empty || e.computer) return false;
    // In an online match every slot but the local one belongs to the peer.
    return !(c.matchKind == kOnline && i != c.localSlot);
}

int MatchAchievements::reportedPlayer(const Context& c, uint64_t user, bool isMain, int seat)
{
    const int32_t slot = slotOf(c, user);
    if (slot == kNoSlot) return -1;
    // Online, the seat and the slot just found no longer matter: the main user stands for the
    // local slot and other users get no report.
    if (c.matchKind == kOnline) return isMain ? c.localSlot : -1;
    // In roster games one user can stand for several seats, so the seat decides; a seat of -1 ends
    // in no report.
    const int player = c.sceneKind == kRosterGames ? seat : slot;
    return player >= 0 && player < kEntries ? player : -1;
}

void MatchAchievements::recordResult(const Context& c, Sink& sink)
{
    const uint64_t main = c.mainUser;
    trophyNetworkMatch(c, sink, main);
    for (int i = 0; i < kEntries; ++i) {
        if (!counted(c, i)) continue;
        // In roster games the user of slot 0 receives the record of each counted seat: with
        // entries 0 and 2 human, that user is reported twice, for seats 0 and 2.
        const uint64_t user = c.slotUsers[c.sceneKind == kRosterGames ? 0 : i];
        if (user != 0) trophyPlayerRecord(c, sink, user, user == main, i);
    }
    if (c.sceneKind == kRosterGames) {
        // One played-match event for the main user, however many seats were counted above.
        if (main != 0) trophyMatchPlayed(c, sink, main, true);
        return;
    }
    for (int i = 0; i < kEntries; ++i) {
        if (!counted(c, i)) continue;
        const uint64_t user = c.slotUsers[i];
        trophyMatchPlayed(c, sink, user, user == main);
    }
}

void MatchAchievements::trophyNetworkMatch(const Context& c, Sink& sink, uint64_t user)
{
    if (c.matchKind != kOnline || !c.networkManager) return;
    sink.trophy(user, c.clubMatch ? 20 : 14, kOneStep);
}

void MatchAchievements::trophyPlayerRecord(const Context& c, Sink& sink, uint64_t user, bool isMain, int seat)
{
    if (c.matchKind == MatchKind::Replay) return;
    const int player = reportedPlayer(c, user, isMain, seat);
    if (player < 0) return;
    const uint32_t* r = c.matchRecords[player];
    if (!r) return;
    // Record values are numbered from 1, so value 2 is r[1].
    const auto value = [r](int n) { return static_cast<int32_t>(r[n - 1]); };
    sink.trophy(user, 38, value(1));
    for (int n = 2; n <= 6; ++n) sink.trophy(user, kRecordEvents[n - 2], value(n));
    sink.trophy(user, 23, value(7));
    // Value 10, for example, goes out as kPositiveEvents[2], event 13. Unlike values 1 to 7, these
    // are left out when zero or negative.
    for (int n = 8; n <= 15; ++n)
        if (value(n) > 0) sink.trophy(user, kPositiveEvents[n - 8], value(n));
    // Sent under either rule, with 0 as the value when the rule is not Blaze.
    sink.trophy(user, 1, c.rule == 0 ? 1 : 0);
}

void MatchAchievements::trophyMatchPlayed(const Context& c, Sink& sink, uint64_t user, bool isMain)
{
    if (slotOf(c, user) == kNoSlot) return;
    if (c.matchKind == kOnline && !isMain) return;
    if (c.sceneKind == SceneKind::AttractDemo || c.matchKind == MatchKind::Replay || c.noRecord) return;
    bool human = false;
    // A match in which no entry is counted, such as one between computers only, is not reported as
    // played.
    for (int i = 0; i < kEntries; ++i) human = human || counted(c, i);
    if (!human) return;
    sink.trophy(user, 2, kOneStep);
}

void MatchAchievements::statsNetworkMatch(const Context& c, Sink& sink, uint64_t user, bool localWon)
{
    if (c.matchKind != kOnline || slotOf(c, user) == kNoSlot) return;
    if (!c.networkManager) {
        // Without the network manager a lost match leaves no count at all.
        if (localWon) sink.count(user, "NetworkBattleNubi");
        return;
    }
    if (c.clubMatch) {
        sink.count(user, "NetworkClub");
        if (localWon) {
            sink.count(user, "NetworkClubWin");
            sink.count(user, "NetworkBattleNubi");
        }
        return;
    }
    sink.count(user, "NetworkBattle");
    if (localWon) sink.count(user, "NetworkBattleNubi");
}

int MatchAchievements::computerLevel(int sceneKind, const Entry& e)
{
    // An odd variant means level 9 outright in these scene kinds, whatever the slot flags say.
    if (sceneKind >= SceneKind::Single && sceneKind <= SceneKind::Endless && (e.variant & 1) != 0) return 9;
    static constexpr int kBase[8] = {-2, -1, 0, 1, 2, 0, 0, 0};
    // Flags 3 and variant 20 give 1 + 5 = 6; flags 4 and variant 40 give 2 + 10, cut to 9. There
    // is no lower limit: flags 0 and variant 0 give -2.
    const int level = kBase[e.slotFlags & 7] + e.variant / 4;
    return level > 9 ? 9 : level;
}

void MatchAchievements::statsPlayerMatch(const Context& c, Sink& sink, uint64_t user, bool isMain,
                                         const PlayRecord& record, bool playerWon)
{
    // The seat of -1 means that an offline roster game gets no play statistics here.
    const int player = reportedPlayer(c, user, isMain, -1);
    if (player < 0) return;
    const auto value = [&record](int n) { return record.values[n - 1]; };
    const auto signedValue = [&value](int n) { return static_cast<int32_t>(value(n)); };
    const auto repeat = [&](const char* key, int element, uint32_t times) {
        if (times > kMostRepeats) times = kMostRepeats;
        for (uint32_t t = 0; t < times; ++t) sink.countElement(user, key, element);
    };
    if (record.flags[0]) sink.count(user, "UsedNubi");
    if (record.flags[1]) sink.count(user, "UsedQuadrix");
    sink.reportValue(user, "BattleMixTotal", signedValue(1));
    sink.reportValue(user, "NubiChainMax", signedValue(2));
    sink.reportValue(user, "QuadrixChainMax", signedValue(3));
    sink.reportValue(user, "NubiSosai", signedValue(5));
    // Values 6 to 10 belong to elements 0 to 4, and values 11 to 17 below to elements 0 to 6; a
    // value of 3 is sent as three separate counts.
    for (int k = 0; k < 5; ++k) repeat("NubiClear", k, value(6 + k));
    for (int k = 0; k < 7; ++k) repeat("QuadrixClear", k, value(11 + k));
    sink.reportValue(user, "NubiDojiMax", signedValue(18));
    sink.reportValue(user, "QuadrixTspinTotal", signedValue(19));
    sink.reportValue(user, "LeftTurnMax", signedValue(20));
    sink.reportValue(user, "RightTurnMax", signedValue(21));
    const bool online = c.matchKind == kOnline;
    if (c.rule == 1 && !online && playerWon) sink.count(user, "BattleClassicWin");
    if (!online && playerWon && c.gameMode) {
        bool strong = false;
        // The flag keeps the win to a single count even when several computers reach level 9.
        for (const Entry& e : c.entries)
            if (!e.empty && e.computer && computerLevel(c.sceneKind, e) >= 9) strong = true;
        if (strong) sink.count(user, "BattleCOM9Win");
    }
    const Entry& e = c.entries[player];
    sink.countElement(user, "PlayChara", e.character);
    sink.countElement(user, "Keyconfig", e.keyLayout & 0x7F);
}

} // namespace Nubi::P2P
