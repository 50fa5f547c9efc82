/*
 * Drives a tournament model through its states and checks the bracket, the seating, the simulated
 * results and the bytes kept between scenes. An independent copy of the random draw predicts each
 * simulated score, and a host stub records what the model asks of the screen. The usual path is
 * roster, bracket, seating, computer entrants, leaves, participants, match card, controllers and
 * match start; a second model then resumes from what the first left in the global roster and match
 * settings. Those globals, the rule options and the random state are shared by the tests, so the
 * fixture sets them before each one.
 */
#include "runtime/SceneId.h"
#include "solo/HeadlessTournament.h"
#include "solo/TournamentHost.h"
#include "solo/TournamentModel.h"
#include "solo/TournamentSaveBlock.h"

#include "match/InGameScene.h"
#include "match/ReplayRecord.h"
#include "online/MatchSettings.h"
#include "online/ReplayListEntry.h"
#include "platform/SysTime.h"
#include "ranking/PlayerData.h"
#include "ranking/ReplayToukouData.h"
#include "rules/RuleOptions.h"
#include "runtime/Random.h"
#include "support/RecordedMatch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace tournament_model_test {

namespace {

// Handicap factors and class chances as the rules give them (levels 5-7 weigh nothing).
constexpr int kFactor[8] = {6, 5, 4, 2, 1, 0, 0, 0};
// Indexed by class. A weight is factor times chances: character 0 has class 3, so 6 chances, and
// at handicap level 2 (factor 4) it weighs 24.
constexpr int kChances[13] = {1, 2, 4, 6, 8, 10, 25, 50, 100, 500, 1000, 1000, 1000};
// Class of each character 0-23.
constexpr int kClass[24] = {3, 2, 3, 4, 5, 7, 3, 5, 4, 2, 7, 3, 3, 2, 4, 6, 3, 4, 1, 1, 6, 8, 5, 4};

// One game drawn the way the simulation must: the generator's next high half scaled by the
// total; participant 0 up to and including its own weight.
int drawGame(uint32_t& state, int w0, int w1)
{
    // Unsigned arithmetic wraps modulo 2^32, which is the generator's own modulus, so no explicit
    // reduction is needed. The state is passed by reference so that the caller can compare it with
    // the game's generator afterwards.
    state = state * 1566083941u + 2531011u;
    uint32_t v = state >> 16;
    const uint32_t total = static_cast<uint32_t>(w0 + w1);
    // Maps the 16-bit draw onto 0 to total - 1. The largest total is 12000 (6 * 1000 twice), so
    // the product stays below 2^32. With a total of zero the draw stays unscaled and both
    // comparisons below end at participant 0.
    if (total) v = (v * total) >> 16;
    // The comparison includes equality, so participant 0 owns one value more than its weight. With
    // weights 24 and 200 it wins on draws 0 to 24, which is 25 of the 224 values, and participant
    // 1 gets 25 to 223.
    if (v <= static_cast<uint32_t>(w0)) return 0;
    v -= static_cast<uint32_t>(w0);
    return v <= static_cast<uint32_t>(w1) ? 1 : 0;  // nobody qualifies: participant 0
}

// Running score of the two participants; index 0 is the first match slot. The winner field is
// filled only once a side has its sets, so its starting value does not matter.
struct Score {
    int games[2];
    int sets[2];
    int winner;
};

// A whole match from a score, games to G and sets to S.
Score playModel(uint32_t& state, int w0, int w1, int G, int S, Score s)
{
    // Set and game limits are tested before each draw, so a score that already meets them ends
    // without using a random number. That keeps the count of draws comparable with the
    // simulation's when it starts from a recorded score.
    for (;;) {
        if (s.sets[0] >= S || s.sets[1] >= S) break;
        const int setWinner = s.games[0] >= G ? 0 : (s.games[1] >= G ? 1 : -1);
        if (setWinner >= 0) {
            // The deciding set leaves the loop before the games are cleared, so the final game
            // score survives. In a match to one set of two games the result can therefore read 2 -
            // 1 in games, whereas after an earlier set both counts go back to 0.
            if (++s.sets[setWinner] >= S) break;
            s.games[0] = s.games[1] = 0;
            continue;
        }
        ++s.games[drawGame(state, w0, w1)];
    }
    s.winner = s.sets[0] >= S ? 0 : 1;
    return s;
}

// The state before `next`: the generator stepped backwards once.
uint32_t stateBefore(uint32_t next)
{
    // The multiplier is odd, so it has an inverse modulo 2^32. An odd number times itself is 1
    // modulo 8, so the starting guess is right in its low 3 bits; each round doubles that to 6,
    // 12, 24 and 48, and five rounds are more than enough for 32 bits.
    uint32_t inverse = 1566083941u;  // Newton's iteration for the inverse modulo 2^32
    for (int i = 0; i < 5; ++i) inverse *= 2u - 1566083941u * inverse;
    return (next - 2531011u) * inverse;
}

// Stands in for the screen: it answers whether the view is idle and stores the model's requests
// for the tests to inspect. The records build up over a test, so a test that needs a clean view
// clears the field or makes a new host.
class RecordingHost : public TournamentHost {
public:
    bool viewIdle() override { return idle; }
    void playSe(int id) override { sounds.push_back(id); }
    void placeEntryArrows(int seat, bool, bool rightOpen) override
    {
        // Sorts seats by whether the arrow to the right was open when the cursor stood there. Sets
        // drop repeats, so walking over the same seat again changes nothing.
        if (rightOpen) openRight.insert(seat);
        else closedRight.insert(seat);
    }
    void askController(int panel, int) override { asked.push_back(panel); }
    // Packs the two panel numbers into one decimal value: going back from panel 1 to panel 0 is
    // stored as 10.
    void controllerGivenBack(int from, int to) override { givenBack.push_back(from * 10 + to); }
    void startComputerReveal(int count, const uint8_t*) override { revealed = count; }
    void leaveForScene(int scene) override { leftFor = scene; }
    void championFound(int entrant, int) override { champion = entrant; }
    void setSeatFace(int seat, int character, bool visible) override
    {
        // The mask keeps the index inside the eight seats. Hiding a face stores -1, so the array
        // tells the last state of a seat and not its history.
        faces[seat & 7] = visible ? character : -1;
    }

    // Starts as true so that the model accepts input at once; a test sets it to false to imitate a
    // screen still in motion.
    bool idle = true;
    std::vector<int> sounds;
    std::set<int> openRight, closedRight;
    std::vector<int> asked;
    std::vector<int> givenBack;
    int revealed = -1;
    int leftFor = -1;
    int champion = -1;
    int faces[8] = {-1, -1, -1, -1, -1, -1, -1, -1};  // shown character per seat, -1 hidden
};

// Fixture with one model and one host per test. GoogleTest builds a new fixture object for each
// test, so these two start fresh, while the globals they work on have to be reset by hand.
class TournamentModelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Earlier tests write into these globals, and the model reads its saved state from the
        // roster, so leftovers could pass for a tournament in progress. The fixed seed makes draws
        // repeatable in tests that do not seed for themselves.
        matchSettings = MatchSettings{};
        matchRoster = MatchRoster{};
        resetRuleOptions(classicRuleOptions);
        resetRuleOptions(blazeRuleOptions);
        randSeed(12345);
    }
    void TearDown() override
    {
        matchSettings = MatchSettings{};
        matchRoster = MatchRoster{};
        resetRuleOptions(classicRuleOptions);
    }

    // A new tournament from the roster, the bracket built and on the seating page.
    void begin(int entrants, int computers, bool thirdPlace = false)
    {
        // The roster has to be filled before the scene is entered, because the model takes its
        // entrant counts from it. A failed ASSERT leaves only this helper, and the calling test
        // goes on.
        ASSERT_TRUE(HeadlessTournament::setupRoster(1, entrants, computers, thirdPlace));
        ASSERT_EQ(model.enterScene(SceneId::None, host), TournamentModel::kStateNew);
        model.initBracket(host);
    }

    // Seat entrant s on seat s for every entrant and confirm the bracket.
    void seatInOrder()
    {
        // Bypasses the entry page by writing the seats directly, so seat number and entrant number
        // are equal in the tests that use this. The placed count must agree with the seats, and
        // the leaves are filled last because they are built from them.
        for (int s = 0; s < model.entrantCount; ++s) model.seats[s] = BracketSeat{static_cast<uint8_t>(s), 1, 0};
        model.placed = model.entrantCount;
        model.fillLeaves();
    }

    TournamentModel model;
    RecordingHost host;
};

// Turns a run into one string so that a whole walk can be compared at once. M is a played match, B
// a bye and T the third-place match; M2.1 means round 2, index 1, with indexes counted from 0.
std::string cardList(const HeadlessTournament& run)
{
    std::string out;
    for (int i = 0; i < run.cardCount; ++i) {
        const HeadlessTournament::Card& c = run.cards[i];
        if (!out.empty()) out += ' ';
        if (c.kind == HeadlessTournament::Card::kThirdPlace) out += 'T';
        else out += (c.kind == HeadlessTournament::Card::kMatch ? 'M' : 'B') + std::to_string(c.round) + '.' + std::to_string(c.index);
    }
    return out;
}

TEST_F(TournamentModelTest, BracketWalksItsMatchesAndByesInOrder)
{
    // Expected walk for each size of bracket, with and without the third-place option.
    struct Case {
        int entrants;
        bool thirdPlace;
        const char* cards;
    };
    // The bracket has three rounds at any size, so small fields end in byes: with four entrants
    // M2.0 decides the title and B3.0 only carries the winner on. The T card appears only for 4, 7
    // and 8 entrants, where two matches below the deciding one were really played; with 5 or 6,
    // B2.1 is a bye and leaves a single loser.
    const Case cases[] = {
        {2, false, "M1.0 B2.0 B3.0"},
        {2, true, "M1.0 B2.0 B3.0"},
        {3, false, "M1.0 B1.1 M2.0 B3.0"},
        {3, true, "M1.0 B1.1 M2.0 B3.0"},
        {4, false, "M1.0 M1.1 M2.0 B3.0"},
        {4, true, "M1.0 M1.1 T M2.0 B3.0"},
        {5, false, "M1.0 M1.1 B1.2 M2.0 B2.1 M3.0"},
        {5, true, "M1.0 M1.1 B1.2 M2.0 B2.1 M3.0"},
        {6, false, "M1.0 M1.1 M1.2 M2.0 B2.1 M3.0"},
        {6, true, "M1.0 M1.1 M1.2 M2.0 B2.1 M3.0"},
        {7, false, "M1.0 M1.1 M1.2 B1.3 M2.0 M2.1 M3.0"},
        {7, true, "M1.0 M1.1 M1.2 B1.3 M2.0 M2.1 T M3.0"},
        {8, false, "M1.0 M1.1 M1.2 M1.3 M2.0 M2.1 M3.0"},
        {8, true, "M1.0 M1.1 M1.2 M1.3 M2.0 M2.1 T M3.0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.entrants << " entrants, third place " << c.thirdPlace);
        // The roster is set up anew for each row, and model and runner are local, so no bracket
        // carries over to the next case. The host is shared, but its records are not examined
        // here.
        ASSERT_TRUE(HeadlessTournament::setupRoster(1, c.entrants, 2, c.thirdPlace));
        TournamentModel m;
        HeadlessTournament run;
        ASSERT_TRUE(run.run(m, host));
        EXPECT_EQ(cardList(run), c.cards);
        EXPECT_EQ(m.rounds, 3);
        ASSERT_GE(run.champion, 0);
        // The champion is whoever came out of the last card.
        const HeadlessTournament::Card& last = run.cards[run.cardCount - 1];
        EXPECT_EQ(run.champion, last.entrants[last.winner]);

        // Cards 2 and 4 are B1.2 and B2.1 in the five-entrant walk.
        if (c.entrants == 5) {
            // Seat 4 reaches the final through two byes.
            EXPECT_EQ(run.cards[2].seats[0], 4);
            EXPECT_EQ(run.cards[4].seats[0], 4);
        }
        for (int i = 0; i < run.cardCount; ++i) {
            if (run.cards[i].kind != HeadlessTournament::Card::kThirdPlace) continue;
            // Third place is played by the two losers of the round below the final's.
            std::set<int> losers;
            // With four entrants the title is decided in round 2, so the losers come from round 1.
            // The other sizes that have a T card, 7 and 8, play the final in round 3, so theirs
            // come from round 2.
            const int round = c.entrants == 4 ? 1 : 2;
            for (int j = 0; j < i; ++j) {
                const HeadlessTournament::Card& k = run.cards[j];
                // The winner is a participant index, 0 or 1, so 1 - winner picks the loser. Byes
                // are skipped because they have no loser.
                if (k.kind == HeadlessTournament::Card::kMatch && k.round == round) losers.insert(k.entrants[1 - k.winner]);
            }
            EXPECT_EQ(losers, (std::set<int>{run.cards[i].entrants[0], run.cards[i].entrants[1]}));
        }
    }
}

TEST_F(TournamentModelTest, ResolveAndAdvancersFollowAHandMadeBracket)
{
    begin(8, 0);
    seatInOrder();
    // Round 1: seats 1, 2, 4 and 7 win; round 2: seats 2 and 4 win; the final is next.
    const int winners[7] = {1, 0, 0, 1, 1, 0};
    // The first four values belong to round 1 and the next two to round 2. A value is a side, not
    // a seat: in round 1, index 3, side 1 of seats 6 and 7 is seat 7; in round 2, index 0, side 1
    // of the advancing seats 1 and 2 is seat 2.
    for (int u = 0; u < 6; ++u) model.find(u < 4 ? 1 : 2, u < 4 ? u : u - 4)->winner = static_cast<uint8_t>(winners[u]);
    model.curRound = 3;
    model.curIndex = 0;

    // Resolving a node follows the winning sides down to a leaf, whose index is the seat. Node (2,
    // 0) goes by side 1 to node (1, 1) and from there by side 0 to seat 2. A leaf resolves to
    // itself, and null gives null.
    EXPECT_EQ(model.resolveNode(model.find(2, 0))->index, 2);
    EXPECT_EQ(model.resolveNode(model.find(2, 1))->index, 4);
    EXPECT_EQ(model.resolveNode(model.find(1, 3))->index, 7);
    EXPECT_EQ(model.resolveNode(model.find(0, 5))->index, 5);
    EXPECT_EQ(model.resolveNode(nullptr), nullptr);
    // Filled with 9, which is no seat number, so an entry that was not written would show.
    uint8_t seats[2] = {9, 9};
    EXPECT_EQ(model.matchParticipants(*model.find(3, 0), seats), 2);
    EXPECT_EQ(seats[0], 2);
    EXPECT_EQ(seats[1], 4);

    struct Case {
        int round;
        std::vector<int> seats;
    };
    // Each seat is listed under the number of rounds it got through. Seats 2 and 4 won two rounds,
    // 1 and 7 won one and then lost, and the other four lost at once; nobody has three while the
    // final is open.
    const Case cases[] = {
        {3, {}},
        {2, {2, 4}},
        {1, {1, 7}},
        {0, {0, 3, 5, 6}},
    };
    for (const Case& c : cases) {
        uint8_t out[8];
        const int n = model.collectAdvancers(c.round, out);
        EXPECT_EQ(std::vector<int>(out, out + n), c.seats) << "round " << c.round;
    }
    EXPECT_EQ(model.countRemainingMatches(), 1);

    // A winner that is no participant index counts as participant 0.
    model.find(2, 0)->winner = BracketNode::kNoWinner;
    EXPECT_EQ(model.resolveNode(model.find(2, 0))->index, 1);
    // The final decided: the walk ends with its winner.
    model.curIndex = 0;
    // Side 0 of the final now leads through node (2, 0) to seat 1, and seats were filled in order,
    // so entrant 1 must be reported as champion.
    model.find(3, 0)->winner = 0;
    model.advanceMatch(host);
    EXPECT_EQ(model.state, TournamentModel::kStateChampionWait);
    EXPECT_EQ(host.champion, 1);
}

TEST_F(TournamentModelTest, ResolveStopsAtEmptySeats)
{
    begin(3, 0);
    seatInOrder();
    // Round 1 match 1 is seat 2's bye, match 2 is empty.
    const BracketNode* bye = model.find(1, 1);
    ASSERT_NE(bye, nullptr);
    // A bye is still of the match kind and is told apart by one empty side; only a node with
    // nobody in it is of the empty kind.
    EXPECT_EQ(bye->kind, BracketNode::kMatch);
    EXPECT_EQ(bye->emptyCount, 1);
    EXPECT_EQ(model.find(1, 2)->kind, BracketNode::kEmpty);
    // Round 1 has indexes 0 to 3, so a lookup past the end gives null and not a neighbouring node.
    EXPECT_EQ(model.find(1, 4), nullptr);
    uint8_t seats[2] = {9, 9};
    EXPECT_EQ(model.matchParticipants(*bye, seats), 1);
    EXPECT_EQ(seats[0], 2);
    // Only participants that exist are written, so the caller has to go by the returned count. The
    // second slot still holds the 9 it was given.
    EXPECT_EQ(seats[1], 9);
    model.find(1, 1)->winner = 1;  // the empty side: nobody
    EXPECT_EQ(model.resolveNode(bye), nullptr);
}

TEST_F(TournamentModelTest, WeightsFollowHandicapAndClass)
{
    for (int h = 0; h < 8; ++h)
        for (int c = 0; c < 13; ++c) EXPECT_EQ(tournamentWeight(h, c), kFactor[h] * kChances[c]) << h << " " << c;
    // A handicap level below the table weighs nothing, whereas a class below the table counts as
    // class 0: level 2 has factor 4 and class 0 has 1 chance, so the weight is 4.
    EXPECT_EQ(tournamentWeight(-1, 3), 0);
    EXPECT_EQ(tournamentWeight(2, -4), 4);
}

// A two-entrant bracket with the given characters and handicaps on seats 0 and 1.
struct SimulationCase {
    int characters[2];
    int handicaps[2];
    int gamesPerSet;
    int setsToWin;
    int startGames[2];
    uint32_t seed;
};

// Plays the same match twice, once by the model and once by the local draw function from the same
// seed, and compares both the score and the final generator state.
TEST_F(TournamentModelTest, SimulationMatchesTheDrawModel)
{
    const SimulationCase cases[] = {
        {{0, 5}, {2, 2}, 2, 1, {0, 0}, 1},        // one set of two games: games shown
        {{21, 18}, {0, 4}, 2, 1, {0, 0}, 99},
        {{3, 3}, {2, 2}, 2, 2, {0, 0}, 7},        // two sets: sets shown
        {{10, 13}, {1, 3}, 3, 3, {0, 0}, 4242},
        {{0, 5}, {2, 2}, 2, 1, {1, 0}, 5},        // from a recorded score
        {{0, 5}, {6, 7}, 2, 1, {0, 0}, 77},       // both weigh nothing
        {{4, 9}, {2, 2}, 0, 0, {0, 0}, 3},        // counts below one are one
    };
    for (const SimulationCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "seed " << c.seed);
        // The limits go into the rule options unchanged, zeros included, so that the simulation
        // has to apply its own lower bound of one.
        classicRuleOptions.gamesToWin = static_cast<uint8_t>(c.gamesPerSet);
        classicRuleOptions.setsToWin = static_cast<uint8_t>(c.setsToWin);
        begin(2, 0);
        for (int k = 0; k < 2; ++k) {
            // Characters live in the model's entrants but handicaps in the roster entries, so both
            // must be set. Entrant k uses roster entry k, and the writes come after the bracket is
            // begun so that the setup does not replace them.
            model.entrants[k].character = static_cast<uint8_t>(c.characters[k]);
            matchRoster.entries[k].slotFlags = static_cast<uint16_t>(c.handicaps[k]);
        }
        seatInOrder();
        BracketNode& node = *model.find(1, 0);
        node.games[0] = static_cast<uint8_t>(c.startGames[0]);
        node.games[1] = static_cast<uint8_t>(c.startGames[1]);
        const uint8_t seats[2] = {0, 1};
        // Seeded directly before the simulation, because any draw made while the bracket was set
        // up would shift the sequence and break the comparison.
        randSeed(c.seed);
        model.simulateMatch(node, 2, seats);

        const int G = c.gamesPerSet < 1 ? 1 : c.gamesPerSet;
        const int S = c.setsToWin < 1 ? 1 : c.setsToWin;
        uint32_t state = c.seed;
        // For the first row this gives 4 * 6 = 24 for character 0 and 4 * 50 = 200 for character
        // 5. The starting games are handed over too, so the model's continuation from 1 - 0 is
        // held against the same continuation here.
        const Score want = playModel(state, kFactor[c.handicaps[0]] * kChances[kClass[c.characters[0]]],
                                     kFactor[c.handicaps[1]] * kChances[kClass[c.characters[1]]], G, S,
                                     Score{{c.startGames[0], c.startGames[1]}, {0, 0}, 0});
        EXPECT_EQ(node.winner, want.winner);
        // Equal states mean that both sides drew equally often. An extra or missing draw in the
        // simulation would show here even if the winner happened to agree.
        EXPECT_EQ(randState, state) << "one draw per game";
        for (int k = 0; k < 2; ++k) {
            EXPECT_EQ(node.games[k], want.games[k]);
            EXPECT_EQ(node.sets[k], want.sets[k]);
            // The bracket shows games when one set decides the match and sets when it takes more,
            // so a one-set match can read 2 - 1 while a longer one counts sets.
            EXPECT_EQ(node.shown[k], S < 2 ? want.games[k] : want.sets[k]);
        }
        const uint8_t top = S < 2 ? std::max(node.games[0], node.games[1]) : std::max(node.sets[0], node.sets[1]);
        EXPECT_EQ(top, S < 2 ? G : S);
        // With both weights at zero the draw can only fall to participant 0, whatever the seed, so
        // the other side must end without a game.
        if (c.handicaps[0] >= 5 && c.handicaps[1] >= 5) {
            EXPECT_EQ(node.games[1], 0) << "participant 0 takes every game";
        }
    }
}

TEST_F(TournamentModelTest, SimulationGivesATieToParticipantZero)
{
    // Characters 0 (class 3) and 5 (class 7) at level 2: weights 24 and 200. The draw is made
    // to land exactly on participant 0's weight, then exactly one above it.
    begin(2, 0);
    model.entrants[0].character = 0;
    model.entrants[1].character = 5;
    matchRoster.entries[0].slotFlags = matchRoster.entries[1].slotFlags = 2;
    seatInOrder();
    const uint8_t seats[2] = {0, 1};
    const uint32_t total = 224;
    for (uint32_t target : {24u, 25u}) {
        BracketNode& node = *model.find(1, 0);
        // The simulation continues from the score in the node, so the result of the first target
        // has to be cleared before the second one starts.
        node.games[0] = node.games[1] = node.sets[0] = node.sets[1] = 0;
        node.games[target == 24 ? 0 : 1] = 1;  // one game short, so a single draw decides
        // Rounds up to the smallest high half that scales to the target. For 24 this is 7022, and
        // 7022 * 224 / 65536 is just above 24; for 25 it is 7315. Rounding down would land one
        // value lower.
        const uint32_t high = (target * 65536u + total - 1) / total;
        // The generator steps before it is read, so the seed has to be the state just before the
        // wanted one. The low half is left at zero because the draw uses only the high half.
        randSeed(stateBefore(high << 16));
        model.simulateMatch(node, 2, seats);
        EXPECT_EQ(node.winner, target == 24 ? 0 : 1) << "draw " << target;
    }
}

TEST_F(TournamentModelTest, AllRandomSeatsEveryPersonInOneFrame)
{
    for (uint32_t seed = 1; seed <= 20; ++seed) {
        matchRoster = MatchRoster{};
        begin(5, 2);
        randSeed(seed);
        // A single update seats all three people and moves on; the twenty seeds vary which of the
        // five open seats they get.
        model.updateEntry(TournamentModel::kButtonAllRandom, host);
        EXPECT_EQ(model.placed, 3);
        EXPECT_EQ(model.state, TournamentModel::kStateComputers);
        std::set<int> seated;
        for (int s = 0; s < 8; ++s)
            if (model.seats[s].taken) {
                // Seats 5 to 7 do not exist in a field of five, so a random choice must stay below
                // the entrant count, not just below eight.
                EXPECT_LT(s, 5) << "seed " << seed;
                seated.insert(model.seats[s].entrant);
            }
        // A set of three different entrants for three placed ones shows that nobody was seated
        // twice and nobody left out.
        EXPECT_EQ(seated, (std::set<int>{0, 1, 2}));
        model.addComputerEntrants(host);
        EXPECT_EQ(model.state, TournamentModel::kStateReveal);
        EXPECT_EQ(host.revealed, 2);
        for (int s = 5; s < 8; ++s) EXPECT_FALSE(model.seats[s].taken);
    }
}

TEST_F(TournamentModelTest, CursorNeverReachesClosedSeats)
{
    begin(5, 0);
    std::set<int> visited;
    // Twelve presses are more than the five seats need, so the cursor also meets both ends of the
    // row.
    for (int i = 0; i < 12; ++i) {
        model.updateEntry(TournamentModel::kButtonRight, host);
        visited.insert(model.cursorSeat);
    }
    for (int i = 0; i < 12; ++i) {
        model.updateEntry(TournamentModel::kButtonLeft, host);
        visited.insert(model.cursorSeat);
    }
    EXPECT_EQ(visited, (std::set<int>{0, 1, 2, 3, 4}));
    // Only the last open seat shows a shut right arrow, which tells the player that the row ends
    // there.
    EXPECT_EQ(host.closedRight, (std::set<int>{4}));
    EXPECT_EQ(host.openRight, (std::set<int>{0, 1, 2, 3}));

    // Seat by hand on seat 2, then take it back: the cursor returns to that seat.
    while (model.cursorSeat != 2) model.updateEntry(TournamentModel::kButtonRight, host);
    model.updateEntry(TournamentModel::kButtonDecide, host);
    EXPECT_TRUE(model.seats[2].taken);
    // After a seating the cursor goes to seat 0, which is still free. Taking the seating back
    // returns it to seat 2, so the player can go on from the seat just released.
    EXPECT_EQ(model.cursorSeat, 0);
    model.updateEntry(TournamentModel::kButtonBack, host);
    EXPECT_FALSE(model.seats[2].taken);
    EXPECT_EQ(model.cursorSeat, 2);
    EXPECT_EQ(model.placed, 0);
    // Back leaves the scene only when nobody is seated; here there was a seating to undo, so no
    // scene change may be requested.
    EXPECT_EQ(host.leftFor, -1);
}

TEST_F(TournamentModelTest, ComputersTakeDistinctCharacters)
{
    // Forty seeds make it likely that random picks collide, which tests that a computer's
    // character is checked against those already taken, including the person's.
    for (uint32_t seed = 1; seed <= 40; ++seed) {
        matchRoster = MatchRoster{};
        begin(8, 7);
        randSeed(seed * 7919u);
        model.updateEntry(TournamentModel::kButtonDecide, host);  // the one person
        ASSERT_EQ(model.state, TournamentModel::kStateComputers);
        model.addComputerEntrants(host);
        std::set<int> characters;
        for (int e = 0; e < 8; ++e) {
            EXPECT_LT(model.entrants[e].character, 24);
            characters.insert(model.entrants[e].character);
            // Numbering starts at 1 with the first computer, and a person has 0. With one person
            // in entry 0 the number of each computer equals its entry.
            EXPECT_EQ(model.entrants[e].computerNumber, e);
        }
        EXPECT_EQ(characters.size(), 8u) << "seed " << seed;
        int taken = 0;
        for (const BracketSeat& s : model.seats) taken += s.taken;
        EXPECT_EQ(taken, 8);
    }
    matchRoster = MatchRoster{};
    begin(4, 0);
    // With no computers to add, the same call goes straight to confirmation and skips the reveal.
    model.addComputerEntrants(host);
    EXPECT_EQ(model.state, TournamentModel::kStateConfirm);
}

TEST_F(TournamentModelTest, ControllersAreTakenOncePerMatch)
{
    begin(4, 1);  // entrant 3 is the computer
    seatInOrder();
    // Participants are seat numbers. They are set by hand here to choose the pairings directly;
    // with the seats filled in order they are entrant numbers as well.
    model.participants[0] = 0;
    model.participants[1] = 1;
    model.participantCount = 2;
    EXPECT_TRUE(model.prepareMatchCard());
    EXPECT_EQ(model.state, TournamentModel::kStateControllers);

    // Imitates one frame of input in which at most one controller has a newly pressed button. A
    // controller of -1 gives a frame without input, which the model needs in order to move on by
    // itself.
    auto press = [&](int controller, uint32_t button) {
        uint32_t triggered[4] = {};
        if (controller >= 0) triggered[controller] = button;
        model.assignControllers(triggered, host);
    };
    host.idle = false;
    press(1, TournamentModel::kButtonDecide);
    EXPECT_EQ(model.assignIndex, 0) << "nothing while the screen moves";
    host.idle = true;
    press(1, TournamentModel::kButtonDecide);
    EXPECT_EQ(model.assignIndex, 1);
    EXPECT_EQ(model.controllers[0], 1);
    press(1, TournamentModel::kButtonDecide);
    EXPECT_EQ(model.assignIndex, 1) << "a controller the first person holds is refused";
    press(3, TournamentModel::kButtonBack);
    EXPECT_EQ(model.assignIndex, 1) << "only the first person's controller gives back";
    EXPECT_TRUE(host.givenBack.empty());
    // Controller 1 belongs to the first person, so its back button frees the assignment and
    // returns from panel 1 to panel 0. Afterwards the same controller can be taken by the second
    // person.
    press(1, TournamentModel::kButtonBack);
    EXPECT_EQ(model.assignIndex, 0);
    EXPECT_EQ(host.givenBack, std::vector<int>{10});
    press(2, TournamentModel::kButtonDecide);
    press(1, TournamentModel::kButtonDecide);
    EXPECT_EQ(model.controllers[0], 2);
    EXPECT_EQ(model.controllers[1], 1);
    // Taking the last controller does not start the match in the same update; the change of state
    // comes with the next one, even if nothing is pressed.
    press(-1, 0);
    EXPECT_EQ(model.state, TournamentModel::kStateStartMatch);

    // A person against the computer: only the person is asked, and the computer keeps no
    // controller from the match before.
    model.participants[0] = 3;
    model.participants[1] = 2;
    EXPECT_TRUE(model.prepareMatchCard());
    host.asked.clear();
    // The first empty frame passes over the computer's slot, the press serves the person in slot
    // 1, and the last empty frame finishes the assignment.
    press(-1, 0);
    press(0, TournamentModel::kButtonDecide);
    press(-1, 0);
    EXPECT_EQ(model.state, TournamentModel::kStateStartMatch);
    EXPECT_EQ(std::set<int>(host.asked.begin(), host.asked.end()), std::set<int>{1});
    EXPECT_EQ(model.controllers[0], TournamentModel::kNoController);
    EXPECT_EQ(model.controllers[1], 0);
    model.startMatch(host);
    EXPECT_EQ(matchSettings.entries[0].inputSlot, TournamentModel::kNoController);
    EXPECT_EQ(matchSettings.entries[1].inputSlot, 0);

    // Two computers: nobody is asked.
    model.participants[1] = 3;
    EXPECT_FALSE(model.prepareMatchCard());
    EXPECT_EQ(model.state, TournamentModel::kStateAskSimulate);
}

// ---- Hand-off and saved state -------------------------------------------------------------

const uint8_t* rosterBytes() { return reinterpret_cast<const uint8_t*>(&matchRoster); }
// Writable byte view of the global roster, used to plant filler or damage at fixed offsets that
// the save code reads or must leave alone.
uint8_t* rosterBytesMutable() { return reinterpret_cast<uint8_t*>(&matchRoster); }

TEST_F(TournamentModelTest, SaveWritesHeaderAndTrailerAtTheirOffsets)
{
    begin(8, 2, true);
    seatInOrder();
    // Reverses the seating so that seat and entrant numbers differ; with equal numbers a save that
    // mixed them up would go unnoticed.
    for (int s = 0; s < 8; ++s) model.seats[s].entrant = static_cast<uint8_t>(7 - s);
    for (int e = 0; e < 8; ++e) model.entrants[e].character = static_cast<uint8_t>(10 + e);
    for (int u = 0; u < 6; ++u) {
        BracketNode& n = *model.find(u < 4 ? 1 : 2, u < 4 ? u : u - 4);
        n.winner = static_cast<uint8_t>(u & 1);
        // Each match gets its own values, 20 and 30 plus its position, so a record written to the
        // wrong offset cannot match by chance.
        n.shown[0] = static_cast<uint8_t>(20 + u);
        n.shown[1] = static_cast<uint8_t>(30 + u);
    }
    model.curRound = 2;
    model.curIndex = 1;
    model.thirdPlaceActive = 1;
    model.thirdPlaceNode.children[0] = 3;
    model.thirdPlaceNode.children[1] = 6;
    model.thirdPlaceNode.winner = 1;
    model.thirdPlaceNode.shown[0] = 1;
    model.thirdPlaceNode.shown[1] = 2;
    // With the reversed seating, seat 5 holds entrant 2 and seat 3 holds entrant 4. The trailer
    // has to store these entrants and not the seats.
    model.participants[0] = 5;  // seats: entrants 2 and 4
    model.participants[1] = 3;
    // Filler in bytes that do not belong to the save. It must still be there afterwards, which
    // shows that the save writes single fields and does not clear the block.
    std::memset(rosterBytesMutable() + 50, 0xEE, 6);
    matchRoster.tournamentTrailer[2] = matchRoster.tournamentTrailer[3] = 0xDD;
    for (int j = 0; j < 4; ++j) matchRoster.slotTable[j] = static_cast<uint8_t>(0xC0 + j);
    matchRoster.entries[3].keyLayout = 0x77;
    MatchEntry entriesBefore[8];
    std::memcpy(entriesBefore, matchRoster.entries, sizeof entriesBefore);
    // The scene kind and the player count are set to values the save must replace, while the rule
    // must come through unchanged.
    matchSettings.rule = 1;
    matchSettings.sceneKind = SceneKind::Versus;
    matchSettings.playerCount = 3;

    model.saveState();

    const uint8_t* b = rosterBytes();
    for (int i = 0; i < 8; ++i) {
        // The block starts with eight character bytes by entrant, followed by eight entrant bytes
        // by seat.
        EXPECT_EQ(b[i], 10 + i);
        EXPECT_EQ(b[8 + i], 7 - i);
    }
    const uint8_t counts[8] = {2, 1, 8, 2, 2, 1, 1, 0};  // round, index, counts, remaining, third place
    for (int i = 0; i < 8; ++i) EXPECT_EQ(b[16 + i], counts[i]) << "byte " << 16 + i;
    EXPECT_EQ(b[24], 3);
    EXPECT_EQ(b[25], 6);
    for (int u = 0; u < 6; ++u) {
        // A match takes three bytes, the winner and the two shown numbers, starting at 26: round 1
        // has positions 0 to 3, round 2 has 4 and 5, and the final has 6. Position 5 therefore
        // lies at bytes 41 to 43 and the final at 44 to 46.
        EXPECT_EQ(b[26 + 3 * u], u & 1);
        EXPECT_EQ(b[27 + 3 * u], 20 + u);
        EXPECT_EQ(b[28 + 3 * u], 30 + u);
    }
    EXPECT_EQ(b[26 + 18], 0) << "the final is undecided";
    // The third-place match has the same three-byte form right behind the final, while its two
    // seats are kept apart at bytes 24 and 25.
    EXPECT_EQ(b[47], 1);
    EXPECT_EQ(b[48], 1);
    EXPECT_EQ(b[49], 2);
    for (int i = 50; i < 56; ++i) EXPECT_EQ(b[i], 0xEE);
    EXPECT_EQ(b[1016], 2);
    EXPECT_EQ(b[1017], 4);
    EXPECT_EQ(b[1018], 0xDD);
    for (int j = 0; j < 4; ++j) EXPECT_EQ(b[1020 + j], 0xC0 + j);
    EXPECT_EQ(std::memcmp(entriesBefore, matchRoster.entries, sizeof entriesBefore), 0);
    EXPECT_EQ(matchSettings.sceneKind, SceneKind::Roster);
    EXPECT_EQ(matchSettings.matchKind, MatchKind::Ordinary);
    EXPECT_EQ(matchSettings.playerCount, 2);
    EXPECT_EQ(matchSettings.rule, 1);
}

// A 4-entrant tournament of two people and two computers, seated in roster order, with the
// first match (the two people) handed to the match scene on controllers 2 and 0.
void startFirstMatch(TournamentModel& model, RecordingHost& host)
{
    // Each press seats the next person and moves the cursor on, so two presses put entrants 0 and
    // 1 on seats 0 and 1, where they meet in the first match.
    model.updateEntry(TournamentModel::kButtonDecide, host);
    model.updateEntry(TournamentModel::kButtonDecide, host);
    model.addComputerEntrants(host);
    model.fillLeaves();
    ASSERT_EQ(model.takeCurrentParticipants(), 2);
    ASSERT_TRUE(model.prepareMatchCard());
    const uint32_t take2[4] = {0, 0, TournamentModel::kButtonDecide, 0};
    const uint32_t take0[4] = {TournamentModel::kButtonDecide, 0, 0, 0};
    const uint32_t none[4] = {};
    model.assignControllers(take2, host);
    model.assignControllers(take0, host);
    // A frame without input lets the assignment finish after the second controller is taken;
    // without it the state would not be ready to start the match.
    model.assignControllers(none, host);
    ASSERT_EQ(model.state, TournamentModel::kStateStartMatch);
    model.startMatch(host);
}

TEST_F(TournamentModelTest, PlayedMatchIsHandedOffAndReadBack)
{
    struct Case {
        int winnerEntry;  // -1: no winner bit
        int games[2];
        int winner;
    };
    // The last row leaves out the winner bit at 1 - 1. Between two people nothing is simulated:
    // participant 0 advances and the score is shown as it was left.
    const Case cases[] = {{0, {2, 1}, 0}, {1, {1, 2}, 1}, {-1, {1, 1}, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.winnerEntry);
        begin(4, 2);
        matchRoster.entries[0].slotFlags = 3;
        matchRoster.entries[1].slotFlags = 1;
        // The top bit is set so that the hand-off has to drop it; the match entry must receive
        // 0x05.
        matchRoster.entries[0].keyLayout = 0x85;
        for (char16_t& u : matchRoster.entries[1].name) u = u'X';  // no terminator
        // Cleared first, so that the later check proves that starting the match set the scene to
        // return to.
        Nubi::Main::matchReturnSceneId = SceneId::None;
        startFirstMatch(model, host);

        EXPECT_EQ(host.leftFor, SceneId::Match2P);
        EXPECT_EQ(model.state, TournamentModel::kStateLeaving);
        EXPECT_EQ(Nubi::Main::matchReturnSceneId, SceneId::Tournament);
        EXPECT_EQ(matchSettings.sceneKind, SceneKind::Roster);
        EXPECT_EQ(matchSettings.playerCount, 2);
        const MatchEntry& m0 = matchSettings.entries[0];
        const MatchEntry& m1 = matchSettings.entries[1];
        EXPECT_EQ(std::u16string(m0.name), std::u16string(matchRoster.entries[0].name));
        // The roster name was filled to its end, so the copy has to supply its own terminator.
        // Reading it as a string gives exactly 17 characters and must not run into the next field.
        EXPECT_EQ(std::u16string(m1.name), std::u16string(17, u'X'));
        EXPECT_EQ(m0.slotFlags & 7, 3);
        EXPECT_EQ(m1.slotFlags & 7, 1);
        EXPECT_EQ(entryComputerNumber(m0), 0);
        EXPECT_EQ(m0.character, 0);  // the roster's default characters
        EXPECT_EQ(m1.character, 4);
        // Bits 2 to 5 carry the character's class, 3 for character 0 and 5 for character 4. The
        // mask 0xFFC3 further down covers the remaining bits, which must be zero for a person.
        EXPECT_EQ((m0.comFlags >> 2) & 0xF, kClass[0]);
        EXPECT_EQ((m1.comFlags >> 2) & 0xF, kClass[4]);
        EXPECT_EQ(m0.comFlags & 0xFFC3, 0);
        EXPECT_EQ(m0.inputSlot, 2);
        EXPECT_EQ(m1.inputSlot, 0);
        EXPECT_EQ(m0.keyLayout, 0x05);
        EXPECT_EQ(rosterBytes()[1016], 0);
        EXPECT_EQ(rosterBytes()[1017], 1);

        // The match scene's outcome.
        MatchEntry* e = matchSettings.entries;
        // Adds the bit with OR, because the same field also holds the handicap in its low three
        // bits.
        if (c.winnerEntry >= 0) e[c.winnerEntry].slotFlags |= kSlotSetWinner;
        e[0].gameWins = static_cast<uint16_t>(c.games[0]);
        e[1].gameWins = static_cast<uint16_t>(c.games[1]);
        e[0].setWins = static_cast<uint16_t>(c.winnerEntry == 0);
        e[1].setWins = static_cast<uint16_t>(c.winnerEntry == 1);

        // A new model has nothing of its own to go on, so what it knows afterwards comes from the
        // roster bytes and the match settings. Entering from the match scene is what makes it
        // resume.
        TournamentModel resumed;
        EXPECT_EQ(resumed.enterScene(SceneId::Match2P, host), TournamentModel::kStateResumed);
        const BracketNode& played = *resumed.find(1, 0);
        EXPECT_EQ(played.winner, c.winner);
        EXPECT_EQ(played.shown[0], c.games[0]);  // shown as "WIN 2 - 1": one set to win
        EXPECT_EQ(played.shown[1], c.games[1]);
        EXPECT_EQ(tournamentSetsNeeded(), 1);
        // Resuming records the result but stays on the match just played; moving on is a separate
        // call, made below, which brings up index 1.
        EXPECT_EQ(resumed.curRound, 1);
        EXPECT_EQ(resumed.curIndex, 0);
        EXPECT_EQ(resumed.entrantCount, 4);
        EXPECT_EQ(resumed.computerCount, 2);
        for (int s = 0; s < 8; ++s) {
            EXPECT_EQ(resumed.seats[s].entrant, model.seats[s].entrant);
            EXPECT_EQ(resumed.entrants[s].character, model.entrants[s].character);
            EXPECT_EQ(resumed.entrants[s].computerNumber, model.entrants[s].computerNumber);
        }
        resumed.advanceMatch(host);
        EXPECT_EQ(resumed.curIndex, 1);
        EXPECT_EQ(resumed.state, TournamentModel::kStateNextCard);
    }
}

// Every match of a tournament tells which roster entry plays in each match slot; the replay
// saved after it tags each player with that entry (the block's low three bits of byte 63,
// bit 3 set) and with its computer number, and the replay lists read both back per player.
TEST_F(TournamentModelTest, EachMatchSlotCarriesItsRosterEntryIntoTheSavedReplay)
{
    struct Case {
        const char* what;
        int entrants, computers;
        std::vector<int> seating;  // entrant on seat 0, 1, ...; seats 0 and 1 meet first
        int entry[2];              // roster entry of match slots 0 and 1
        int computer[2];           // computer number of each (entries from entrants - computers on)
    };
    // The seatings put later entries first, so that slot and entry numbers differ. Computer
    // numbers count from 1 after the people: with 8 entrants and 4 computers, entries 6 and 5 are
    // computers 3 and 2.
    const Case cases[] = {
        {"two people in roster order", 2, 0, {0, 1}, {0, 1}, {0, 0}},
        {"two people, the second entry on the first seat", 4, 2, {1, 0, 2, 3}, {1, 0}, {0, 0}},
        {"a person against a computer", 3, 1, {2, 1, 0}, {2, 1}, {1, 0}},
        {"two computers of a full bracket", 8, 4, {6, 5, 0, 1, 2, 3, 4, 7}, {6, 5}, {3, 2}},
    };
    sysTimeTestSetWallClock(1797100200, 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        begin(c.entrants, c.computers);
        for (size_t s = 0; s < c.seating.size(); ++s)
            model.seats[s] = BracketSeat{static_cast<uint8_t>(c.seating[s]), 1, 0};
        model.placed = model.entrantCount;
        model.fillLeaves();
        ASSERT_EQ(model.takeCurrentParticipants(), 2);
        ASSERT_EQ(model.seatEntrant(model.participants[0]), c.entry[0]);
        ASSERT_EQ(model.seatEntrant(model.participants[1]), c.entry[1]);
        // The result is ignored because it depends on the row: it is true with a person in the
        // match and false for two computers.
        model.prepareMatchCard();
        // What an earlier match or a watched replay left in the table.
        std::memset(matchRoster.slotTable, 6, sizeof matchRoster.slotTable);
        model.startMatch(host);
        ASSERT_EQ(matchSettings.sceneKind, SceneKind::Roster);
        // The two used slots name their roster entries, and slots 2 and 3 must go back to their
        // own numbers instead of keeping the 6 planted above.
        for (int k = 0; k < 4; ++k) EXPECT_EQ(matchRoster.slotTable[k], k < 2 ? c.entry[k] : k) << "slot " << k;

        ASSERT_EQ(matchSettings.playerCount, 2);
        const std::vector<uint8_t> saved = support::recordedMatch();
        ASSERT_FALSE(saved.empty());
        ReplayListEntry listed{};
        std::memcpy(&listed.header, saved.data(), sizeof listed.header);
        ReplayToukouData view;
        view.fillFromRecord(listed);
        EXPECT_EQ(view.getStyle(), 5) << "a tournament's replay";
        for (int k = 0; k < 2; ++k) {
            SCOPED_TRACE(k);
            // Player blocks are 64 bytes each and start at 0x28, so the last byte of player 1 is
            // at 0x28 + 127. For entry 6 it must read 0x0E, which is 8 for the marker bit plus 6.
            const uint8_t byte63 = saved[0x28 + 64 * k + 63];
            EXPECT_EQ(byte63, 0x08 | c.entry[k]);
            EXPECT_EQ(saved[0x28 + 64 * k + 45], c.computer[k]);
            EXPECT_EQ(view.getPlayerSlot(k), c.entry[k]);
            EXPECT_EQ(view.getPlayerComLevel(k), c.computer[k]);
            EXPECT_EQ(view.getPlayer(k)->getSlot(), c.entry[k]);
        }
    }
    sysTimeTestClearWallClock();
}

TEST_F(TournamentModelTest, ResumedBracketShowsEverySeatedFaceAgain)
{
    // Five entrants seated out of roster order; the scene that comes back from the match
    // has a fresh screen, so every present entrant's face goes back onto its seat.
    begin(5, 3);
    // The cursor is placed directly, so entrant 0 goes to seat 3 and entrant 1 to seat 1. The
    // computers then fill the remaining open seats.
    model.cursorSeat = 3;
    model.updateEntry(TournamentModel::kButtonDecide, host);
    model.cursorSeat = 1;
    model.updateEntry(TournamentModel::kButtonDecide, host);
    model.addComputerEntrants(host);
    model.fillLeaves();
    ASSERT_EQ(model.takeCurrentParticipants(), 2);
    model.prepareMatchCard();
    model.startMatch(host);
    matchSettings.entries[0].slotFlags |= kSlotSetWinner;
    matchSettings.entries[0].gameWins = 2;

    // A separate host starts with all faces hidden. The old one still holds those from the seating
    // and would hide a face that was not shown again.
    RecordingHost fresh;
    TournamentModel resumed;
    ASSERT_EQ(resumed.enterScene(SceneId::Match2P, fresh), TournamentModel::kStateResumed);
    for (int s = 0; s < 8; ++s) {
        SCOPED_TRACE(s);
        if (s >= 5) {
            EXPECT_EQ(fresh.faces[s], -1) << "no entrant sits on a closed seat";
            continue;
        }
        // The expected face goes through the seat to its entrant, since seat and entrant numbers
        // differ here.
        EXPECT_EQ(fresh.faces[s], model.entrants[model.seats[s].entrant].character);
    }
    EXPECT_EQ(fresh.faces[3], model.entrants[0].character);
    EXPECT_EQ(fresh.faces[1], model.entrants[1].character);
}

TEST_F(TournamentModelTest, WatchedComputerMatchIsFinishedFromItsScore)
{
    for (const bool finished : {false, true}) {
        SCOPED_TRACE(finished);
        begin(2, 2);
        // With nobody to seat, an update without any button is enough to leave the entry page for
        // the computers' turn.
        model.updateEntry(0, host);
        model.addComputerEntrants(host);
        model.fillLeaves();
        ASSERT_EQ(model.takeCurrentParticipants(), 2);
        EXPECT_FALSE(model.prepareMatchCard());
        // The match is started without assigning controllers, which is the path for watching two
        // computers play.
        model.startMatch(host);
        MatchEntry* e = matchSettings.entries;
        EXPECT_NE(entryComputerNumber(e[0]), 0);
        EXPECT_NE(entryComputerNumber(e[1]), 0);
        // A score of 1 - 0 without the winner bit marks a match that was left early, and 2 - 0
        // with the bit a complete one. Only the first may be simulated on.
        e[0].gameWins = finished ? 2 : 1;  // left from the pause at 1-0
        if (finished) e[0].slotFlags |= kSlotSetWinner;

        // Seeded before the scene is entered, because the rest of the match is drawn during the
        // resume itself.
        randSeed(555);
        TournamentModel resumed;
        ASSERT_EQ(resumed.enterScene(SceneId::Match2P, host), TournamentModel::kStateResumed);
        const BracketNode& node = *resumed.find(1, 0);
        if (finished) {
            EXPECT_EQ(randState, 555u) << "a finished match is not simulated";
            EXPECT_EQ(node.shown[0], 2);
            EXPECT_EQ(node.shown[1], 0);
            continue;
        }
        uint32_t state = 555;
        // Both computers have handicap level 2 here, so a weight is 4 times the chances of the
        // drawn character's class. The characters are read from the first model because they were
        // chosen at random.
        const int w[2] = {kFactor[2] * kChances[kClass[model.entrants[0].character]],
                          kFactor[2] * kChances[kClass[model.entrants[1].character]]};
        const Score want = playModel(state, w[0], w[1], 2, 1, Score{{1, 0}, {0, 0}, 0});
        EXPECT_EQ(node.winner, want.winner);
        EXPECT_EQ(node.shown[0], want.games[0]);
        EXPECT_EQ(node.shown[1], want.games[1]);
        EXPECT_GE(node.shown[0], 1) << "the recorded game is kept";
        EXPECT_EQ(randState, state);
    }
}

TEST_F(TournamentModelTest, ThirdPlaceIsRestoredOntoItsOwnNode)
{
    begin(4, 4, true);
    model.updateEntry(0, host);
    model.addComputerEntrants(host);
    model.fillLeaves();
    // Plays both round 1 matches. Their losers are then due for the third-place match, which comes
    // before the deciding match in round 2.
    for (int card = 0; card < 2; ++card) {
        ASSERT_EQ(model.takeCurrentParticipants(), 2);
        model.simulateCurrent();
        model.advanceMatch(host);
    }
    ASSERT_EQ(model.thirdPlaceActive, 1);
    ASSERT_EQ(model.takeCurrentParticipants(), 2);
    // Kept as seat numbers, to compare with the children of the restored third-place node.
    const uint8_t seats[2] = {model.participants[0], model.participants[1]};
    model.prepareMatchCard();
    model.startMatch(host);
    EXPECT_EQ(rosterBytes()[22], 1);
    matchSettings.entries[1].slotFlags |= kSlotSetWinner;
    matchSettings.entries[1].gameWins = 2;

    TournamentModel resumed;
    ASSERT_EQ(resumed.enterScene(SceneId::Match2P, host), TournamentModel::kStateResumed);
    EXPECT_EQ(resumed.thirdPlaceActive, 1);
    EXPECT_EQ(resumed.thirdPlaceNode.winner, 1);
    EXPECT_EQ(resumed.thirdPlaceNode.shown[0], 0);
    EXPECT_EQ(resumed.thirdPlaceNode.shown[1], 2);
    EXPECT_EQ(resumed.thirdPlaceNode.children[0], seats[0]);
    EXPECT_EQ(resumed.thirdPlaceNode.children[1], seats[1]);
    // While third place is played, the bracket position already points at node (2, 0). A result
    // stored by position alone would land there and decide a match that has not begun.
    const BracketNode& current = *resumed.find(2, 0);
    EXPECT_EQ(current.winner, 0);
    EXPECT_EQ(current.shown[0] + current.shown[1], 0) << "the match still to come is untouched";
    // Advancing from third place only closes that match; round and index stay, so the next card is
    // the deciding match.
    resumed.advanceMatch(host);
    EXPECT_EQ(resumed.thirdPlaceDone, 1);
    EXPECT_EQ(resumed.thirdPlaceActive, 0);
    EXPECT_EQ(resumed.curRound, 2);
    EXPECT_EQ(resumed.curIndex, 0);
}

TEST_F(TournamentModelTest, BackingOutOfSeatingSavesAndStartsAgainFromTheRoster)
{
    begin(6, 3, true);
    // Nobody is seated yet, so back leaves for the settings instead of undoing a seating, and the
    // counts are saved on the way out.
    model.updateEntry(TournamentModel::kButtonBack, host);
    EXPECT_EQ(host.leftFor, SceneId::PreGameSettings);
    EXPECT_EQ(model.state, TournamentModel::kStateLeaving);
    EXPECT_EQ(matchSettings.sceneKind, SceneKind::Roster);
    EXPECT_EQ(rosterBytes()[18], 6);
    EXPECT_EQ(rosterBytes()[19], 3);
    EXPECT_EQ(rosterBytes()[21], 1);

    TournamentModel again;
    host.leftFor = -1;
    // The scene it comes from decides: returning from the settings starts a new seating with the
    // saved counts and does not resume a bracket.
    EXPECT_EQ(again.enterScene(SceneId::PreGameSettings, host), TournamentModel::kStateNew);
    EXPECT_EQ(again.entrantCount, 6);
    EXPECT_EQ(again.computerCount, 3);
    EXPECT_EQ(again.thirdPlaceOption, 1);
    EXPECT_EQ(again.placed, 0);
    EXPECT_EQ(host.leftFor, -1);
}

TEST_F(TournamentModelTest, InvalidSavedStateStartsAfreshOrLeaves)
{
    struct Case {
        int offset;
        uint8_t value;
        bool headerBroken;  // no fresh start either: back to the menus
    };
    // Each row breaks one field. Bytes 18 and 19 hold the entrant and computer counts, and without
    // usable counts no bracket can be built. The others only spoil the progress: byte 17 set to 2,
    // for example, names a round 1 match that is empty with four entrants, although the index
    // itself exists.
    const Case cases[] = {
        {18, 1, true},     {18, 9, true},    {19, 5, true},    {11, 8, false},  {2, 25, false},
        {16, 0, false},    {16, 4, false},   {17, 2, false},   {17, 7, false},  {24, 8, false},
        {25, 200, false},  {26, 2, false},   {44, 255, false}, {47, 3, false},  {1016, 8, false},
        {1017, 255, false},
    };
    begin(4, 2);
    startFirstMatch(model, host);
    uint8_t saved[sizeof(MatchRoster)];
    std::memcpy(saved, &matchRoster, sizeof saved);
    {
        // Control run: the undamaged block must resume, otherwise the rejections below would prove
        // nothing about the changed byte.
        TournamentModel intact;
        ASSERT_EQ(intact.enterScene(SceneId::Match2P, host), TournamentModel::kStateResumed);
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "byte " << c.offset << " = " << int(c.value));
        // Restores the block for each row, since entering the scene may write to the roster and
        // the damage of the row before must not add up.
        std::memcpy(&matchRoster, saved, sizeof saved);
        rosterBytesMutable()[c.offset] = c.value;
        host.leftFor = -1;
        TournamentModel m;
        const int state = m.enterScene(SceneId::Match2P, host);
        if (c.headerBroken) {
            EXPECT_EQ(state, TournamentModel::kStateLeaving);
            EXPECT_EQ(host.leftFor, SceneId::MainMenu);
        } else {
            EXPECT_EQ(state, TournamentModel::kStateNew);
            EXPECT_EQ(host.leftFor, -1);
            // The counts were intact, so the fresh start keeps the four entrants and two computers
            // and drops only the seating.
            EXPECT_EQ(m.entrantCount, 4);
            EXPECT_EQ(m.computerCount, 2);
            EXPECT_EQ(m.placed, 0);
        }
    }

    // Any damage to the tournament's bytes is caught before use.
    std::mt19937 random(2024);
    for (int round = 0; round < 300; ++round) {
        std::memcpy(&matchRoster, saved, sizeof saved);
        for (int n = 0; n < 4; ++n) {
            // Numbers 0 to 55 are offsets at the start of the block, while 56 and 57 stand for the
            // two trailer bytes 1016 and 1017.
            const size_t at = random() % 58;
            rosterBytesMutable()[at < 56 ? at : 1016 + (at - 56)] = static_cast<uint8_t>(random());
        }
        TournamentModel m;
        const int state = m.enterScene(SceneId::Match2P, host);
        // Some damage hits filler bytes or happens to give valid values, so the outcome of a round
        // is not fixed; it only has to be one of these three states.
        ASSERT_TRUE(state == TournamentModel::kStateResumed || state == TournamentModel::kStateNew ||
                    state == TournamentModel::kStateLeaving);
        if (state == TournamentModel::kStateResumed) {
            // A state accepted for resuming must point at an existing match and bear one more step
            // of the walk, which would follow any bad seat or winner index left in the bracket.
            ASSERT_NE(m.currentNode(), nullptr);
            m.advanceMatch(host);
        }
    }
}

} // namespace

} // namespace tournament_model_test
