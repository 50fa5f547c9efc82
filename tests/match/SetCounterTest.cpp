// The set counter's values: which sides stand at match point (teams form one side, players
// without a team a side each, only the first two sides count below three teams), what the
// plates are allowed to show, and what a new set clears.
#include "match/InGameScene.h"
#include "match/NubiManager.h"
#include "online/MatchSettings.h"

#include <gtest/gtest.h>

#include <cstring>

namespace set_counter_test {
namespace {

// Players with their teams (0: none) and real set wins.
struct Case {
    const char* what;
    int players;
    int teams[4];
    uint16_t wins[4];
    int setLength;
    bool contested;
    uint8_t marks[4];  // only checked when contested
};

// The counts of a match outside any match manager (one a test before left behind would say
// where a network match keeps them).
class NoMatchManager {
public:
    NoMatchManager() : saved_(Nubi::managerInstance) { Nubi::managerInstance = nullptr; }
    ~NoMatchManager() { Nubi::managerInstance = saved_; }

private:
    Nubi::Manager* saved_;
};

void seat(const Case& c)
{
    std::memset(&matchSettings, 0, sizeof matchSettings);
    matchSettings.playerCount = static_cast<uint8_t>(c.players);
    for (int i = 0; i < 4; ++i)
        matchSettings.entries[i].slotFlags = static_cast<uint16_t>(c.teams[i] << kSlotTeamShift);
}

TEST(SetCounterMatchPoint, SidesAndMarksFollowTheTeams)
{
    const NoMatchManager outside;
    const Case cases[] = {
        {"two players, 2 and 1 of 3: only one side is near", 2, {0, 0, 0, 0}, {2, 1, 0, 0}, 3, false, {}},
        {"two players, 2 and 2 of 3: both near", 2, {0, 0, 0, 0}, {2, 2, 0, 0}, 3, true, {1, 1, 0, 0}},
        {"set of 2, one set each", 2, {0, 0, 0, 0}, {1, 1, 0, 0}, 2, true, {1, 1, 0, 0}},
        {"set of 2, nobody has won a set yet", 2, {0, 0, 0, 0}, {0, 0, 0, 0}, 2, false, {}},
        {"teams 1,1,2,2, players 0 and 2 one short", 4, {1, 1, 2, 2}, {1, 0, 1, 0}, 2, true, {1, 0, 1, 0}},
        {"teams 1,1,2,2, only team 1 near", 4, {1, 1, 2, 2}, {1, 1, 0, 0}, 3, false, {}},
        {"three players without teams: the third sits in no side", 3, {0, 0, 0, 0}, {0, 2, 2, 0}, 3, false, {}},
        {"three players without teams, the first two near", 3, {0, 0, 0, 0}, {2, 2, 2, 0}, 3, true, {1, 1, 0, 0}},
        {"three teams make three sides", 3, {1, 2, 3, 0}, {0, 2, 2, 0}, 3, true, {0, 1, 1, 0}},
        {"a team and a lone player", 3, {1, 1, 0, 0}, {0, 2, 2, 0}, 3, true, {0, 1, 1, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        seat(c);
        Nubi::Main::SetCounter counter;
        counter.setLength = c.setLength;
        for (int i = 0; i < 4; ++i) counter.set(i, c.wins[i]);
        uint8_t marks[4] = {9, 9, 9, 9};
        EXPECT_EQ(counter.isMatchPointContested(marks), c.contested);
        if (c.contested) {
            for (int i = 0; i < 4; ++i) EXPECT_EQ(marks[i], c.marks[i]) << "player " << i;
        } else {
            // Nothing is written when the match point is not contested.
            for (int i = 0; i < 4; ++i) EXPECT_EQ(marks[i], 9) << "player " << i;
        }
        EXPECT_EQ(counter.isMatchPointContested(nullptr), c.contested);
    }
}

TEST(SetCounterValues, PlatesShowTheWinsOnlyWhenToldAndValuesAreCapped)
{
    Nubi::Main::SetCounter counter;
    counter.set(0, 1);
    counter.set(1, 250);
    counter.set(7, 3);  // no such player: nothing happens
    EXPECT_EQ(counter.target[0], 1);
    EXPECT_EQ(counter.target[1], 100);
    EXPECT_EQ(counter.shown[0], 0) << "a won set shows only once its result was presented";
    counter.showWins();
    EXPECT_EQ(counter.shown[0], 1);
    EXPECT_EQ(counter.shown[1], 100);
    counter.restore(2, 4);
    EXPECT_EQ(counter.shown[2], 4);
    EXPECT_EQ(counter.target[2], 4);
}

TEST(SetCounterValues, ANewSetClearsWinsCopiesAndBoostOptions)
{
    const NoMatchManager outside;
    std::memset(&matchSettings, 0, sizeof matchSettings);
    for (int i = 0; i < 4; ++i) {
        matchSettings.entries[i].options = 0xFFFF;
        Nubi::Main::savedSetCounts[i] = 5;
        Nubi::Main::savedHandicapRaises[i] = 1;
    }
    Nubi::Main::SetCounter counter;
    for (int i = 0; i < 4; ++i) counter.restore(i, 3);
    counter.reset();
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(counter.shown[i], 0);
        EXPECT_EQ(counter.target[i], 0);
        EXPECT_EQ(Nubi::Main::savedSetCounts[i], 0);
        EXPECT_EQ(Nubi::Main::savedHandicapRaises[i], 0);
        EXPECT_EQ(matchSettings.entries[i].options, 0xFFF1) << "bits 1 to 3 go, the others stay";
    }
}

} // namespace
} // namespace set_counter_test
