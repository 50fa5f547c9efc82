/*
 * Records short scripted matches, plays the recorded blocks back and checks that playback ends
 * every game the same way. The fixture's record() runs a live scene and copies out its replay
 * block, play() feeds such a block to a new scene, and both go through run(), which steps the task
 * system and notes the facts of finished games. Tests steer playback through a callback that runs
 * before each frame, where they press buttons, request seeks or read the replay player. Match
 * settings, pads, replay pointer and task tree are globals, so they must be set before a scene is
 * constructed and put back afterwards. The later tests also edit the block's bytes to check
 * refused replays, halt frames, masked profiles and the input decoder.
 */
#include "match/HeadlessMatch.h"
#include "match/InGameScene.h"
#include "match/MatchLinks.h"
#include "match/NubiManager.h"
#include "match/Player.h"
#include "match/ReplayInfoDisp.h"
#include "match/ReplayPlayer.h"
#include "match/ReplayRecord.h"
#include "match/MatchSetup.h"
#include "online/ReplayFormat.h"
#include "rules/Score.h"
#include "runtime/Input.h"
#include "runtime/Random.h"
#include "runtime/Scene.h"
#include "runtime/SceneId.h"
#include "runtime/SoundSystemXAudio2.h"
#include "runtime/TaskBase.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace replay_playback_test {

namespace {

using Nubi::Main::HeadlessScene;
namespace Replay = Nubi::Replay;

// What a game ended with, slot by slot: the state playback must reproduce exactly.
// Frame counts are taken where the game was decided: after that a frame of several ticks runs
// on past the stop, so the counters at the scene's next step depend on the speed.
struct GameFacts {
    int winnerTeam = -1;
    uint32_t decisionFrame = 0;
    int finishKind = 0;
    uint32_t frames[4] = {};
    uint32_t scores[4] = {};
    uint16_t gameWins[4] = {};
    // A hash of the field's cell kinds made by gatherGame, so a mismatch says that the fields
    // differ but not in which cell.
    uint64_t fields[4] = {};
    int maxChain[4] = {};

    // Compares member by member, because a memcmp over the whole struct would also read padding,
    // for instance between the 16-bit gameWins and the 64-bit fields. Slots without a player keep
    // their zeros on both sides and so compare equal.
    bool operator==(const GameFacts& o) const
    {
        return winnerTeam == o.winnerTeam && decisionFrame == o.decisionFrame && finishKind == o.finishKind && !std::memcmp(frames, o.frames, sizeof frames) &&
               !std::memcmp(scores, o.scores, sizeof scores) && !std::memcmp(gameWins, o.gameWins, sizeof gameWins) &&
               !std::memcmp(fields, o.fields, sizeof fields) && !std::memcmp(maxChain, o.maxChain, sizeof maxChain);
    }
};

// Text for a failed comparison. It leaves out the finish kind, the field hashes and the longest
// chains, so two descriptions that read the same can still belong to games that differ.
std::string describe(const GameFacts& g)
{
    std::string s = "winner " + std::to_string(g.winnerTeam) + " decided " + std::to_string(g.decisionFrame);
    for (int i = 0; i < 4; ++i)
        s += " | f" + std::to_string(g.frames[i]) + " s" + std::to_string(g.scores[i]) + " w" + std::to_string(g.gameWins[i]);
    return s;
}

// What run() brings back from one scene. The block is filled in by record() and stays empty for a
// played match; sceneFrames depends on the playback speed, so expectSameMatch leaves it out.
struct MatchFacts {
    std::vector<GameFacts> games;
    std::vector<uint8_t> block;
    uint16_t setWins[4] = {};
    uint32_t sceneFrames = 0;
    // Stays false when run() gives up at its frame limit, so tests check it before they trust the
    // other facts.
    bool reachedResult = false;
};

// Reads the facts from the live manager, so it has to be called while the game's players and
// fields still exist; run() does so on the first frame it sees after the game's end.
GameFacts gatherGame(const Nubi::Manager& m)
{
    GameFacts g;
    g.winnerTeam = m.getWinnerTeam();
    g.finishKind = m.getFinishKind();
    g.decisionFrame = m.getDecisionFrame();
    for (int slot = 0; slot < 4; ++slot) {
        Nubi::Player::NubiPlayerBase* p = m.getMatchPlayer(slot);
        if (!p) continue;
        g.frames[slot] = p->getLoseFrame();
        g.scores[slot] = p->getScore() ? p->getScore()->getScore() : 0;
        g.gameWins[slot] = m.getGameWins(slot);
        g.maxChain[slot] = m.getLongestChain(slot);
        // Xor and then multiply for each cell, so the order counts as well: the same kinds lying
        // in different cells give a different hash.
        uint64_t h = 1469598103934665603ull;
        if (Nubi::Field::NubiFieldBase* f = p->getField())
            for (const auto& cell : f->cells) {
                h ^= static_cast<uint64_t>(cell.kind) + 1;
                h *= 1099511628211ull;
            }
        // A player without a field stores the hash's start value, which keeps that case apart from
        // a slot with no player, whose entry stays 0.
        g.fields[slot] = h;
    }
    return g;
}

// Slot 0 spreads its pieces and drops them; slot 1 turns and drifts right; the others let
// their pieces fall.
const char kScript[] =
    "0 0 L\n20 0 D\n60 0 R\n80 0 D\n120 0 L\n124 0 -\n130 0 D\n180 0 R\n184 0 -\n190 0 D\n"
    "0 1 B\n6 1 -\n30 1 R\n34 1 -\n50 1 D\n100 1 A\n104 1 L\n110 1 D\n170 1 RB\n174 1 -\n";

// Shared ground for the tests: a fresh task tree, the parsed pad script and the helpers that
// record, play and compare. record() and play() both tear the task tree down before they return,
// so one scene lives at a time and no scene pointer may be kept past them.
class ReplayPlayback : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::memset(::Input::inputPlayerStates, 0, sizeof ::Input::inputPlayerStates);
        taskSystemInit();
        std::string error;
        // A fatal failure in SetUp makes GoogleTest skip the test body, so no test runs on a
        // half-parsed script.
        ASSERT_TRUE(Nubi::HeadlessMatch::parseScript(kScript, script_, error)) << error;
        Nubi::Main::matchReturnSceneId = SceneId::MainMenu;
        sceneHistory.reset(SceneId::Title);
        ::menuInputPlayer = 0;
    }

    // Every task of a run goes (the recorder and player with their scene), then a fresh tree.
    static void restartTasks()
    {
        // Scenes are created with a plain new and belong to the task system, so ending it is what
        // frees them. Pointers to the scene, its manager or the replay player are dead after this
        // call.
        taskSystemTerm();
        taskSystemInit();
    }

    void TearDown() override
    {
        // The tasks go first, so that no scene or replay player is still alive when the replay
        // block and the other globals are taken from under it.
        restartTasks();
        Replay::setReplayToPlay(nullptr, 0);
        Nubi::Main::matchReturnSceneId = SceneId::None;
        std::memset(::Input::inputPlayerStates, 0, sizeof ::Input::inputPlayerStates);
        // A seek mutes the voices. A test that stops halfway through one would otherwise hand the
        // muted flag on to the next test.
        soundVoicesMuted = false;
    }

    // The script repeats every 240 frames and the last matching event wins. Frame 300 becomes 60:
    // for slot 0 the events at 0, 20 and 60 all qualify, and the one at 60 (R) decides. This
    // relies on a slot's events standing in rising frame order. A slot without events, such as 2
    // or 3, holds nothing.
    uint16_t heldAt(int slot, uint32_t frame) const
    {
        uint16_t held = 0;
        for (const auto& e : script_)
            if (e.slot == slot && e.frame <= frame % 240) held = e.buttons;
        return held;
    }

    // Run a scene until its result menu opens, noting every game's end. `each` runs before
    // every frame (frame number, scene).
    MatchFacts run(HeadlessScene* scene, bool scripted, const std::function<void(uint32_t, HeadlessScene*)>& each,
                   uint32_t limit = 40000)
    {
        MatchFacts facts;
        // Remembered so that a game's end is caught as a change of state; looking at the current
        // state alone would note the same game again on each frame of its finish.
        Nubi::Main::SceneState previous = scene->state;
        // The limit turns a match that never opens its menu into a result with reachedResult
        // false, where the test would otherwise hang.
        for (uint32_t f = 0; f < limit; ++f) {
            for (int slot = 0; slot < 4; ++slot) {
                ::Input::inputPlayerStates[slot].held = scripted ? heldAt(slot, f) : 0;
                ::Input::inputPlayerStates[slot].trigger = 0;
                ::Input::inputPlayerStates[slot].repeat = 0;
            }
            // Comes after the pads are rewritten and before the tasks run. A trigger or repeat set
            // by the callback is therefore seen by this frame's update and wiped before the next
            // one, while whatever the callback reads is the state the previous frame left.
            if (each) each(f, scene);
            taskManagerUpdate();
            taskDeleteDead();
            ++facts.sceneFrames;
            const bool gameOver = scene->state == Nubi::Main::SceneState::Finish ||
                                  scene->state == Nubi::Main::SceneState::GameResult;
            // Fires on the step out of GameEnd, whichever of the two states follows it, so one
            // game gives one entry.
            if (previous == Nubi::Main::SceneState::GameEnd && gameOver && scene->getManager())
                facts.games.push_back(gatherGame(*scene->getManager()));
            previous = scene->state;
            // The state alone is not enough: the menu also has to be open before the match counts
            // as finished.
            if (scene->state == Nubi::Main::SceneState::Menu && scene->menu.open) {
                facts.reachedResult = true;
                break;
            }
        }
        // A scene that set nothing up has no manager, and its set wins then stay 0.
        if (scene->getManager())
            for (int slot = 0; slot < 4; ++slot) facts.setWins[slot] = scene->getManager()->getSetWins(slot);
        return facts;
    }

    // Plays a live match from the script and keeps its replay. With computers given, they take the
    // last slots, so in a match of two one computer sits in slot 1.
    MatchFacts record(int rule, uint32_t seed, int computers, int players = 2)
    {
        matchSetupLocal(rule, players, computers);
        // Ties slot n to pad n, which is where run() writes the script's buttons for that slot.
        for (int slot = 0; slot < 4; ++slot) matchSettings.entries[slot].inputSlot = static_cast<uint8_t>(slot);
        matchSettings.entryScreen = 1;
        // Seeded before the scene is constructed, so that whatever the scene draws at random
        // follows from the case's seed.
        randSeed(seed);
        auto* scene = new HeadlessScene(nullptr);
        EXPECT_NE(Replay::Record::instance(), nullptr);
        MatchFacts facts = run(scene, true, nullptr);
        // Fetched again after the run, since the recorder belongs to the scene and may have gone.
        // The bytes are copied out before restartTasks() frees their owner; without a recorder or
        // data the block stays empty, which the callers check.
        Replay::Record* r = Replay::Record::instance();
        if (r && r->replayData()) facts.block.assign(r->replayData(), r->replayData() + r->replaySize());
        restartTasks();
        return facts;
    }

    // Play a block back; the scene's replay player is handed to `each` every frame.
    MatchFacts play(const std::vector<uint8_t>& block, int speedIndex,
                    const std::function<void(uint32_t, HeadlessScene*)>& each = nullptr)
    {
        // The match kind and the replay have to be in place before the scene is constructed,
        // because its constructor creates the replay player, as the check right after it shows.
        // The caller's block has to stay alive until this returns.
        matchSettings.matchKind = MatchKind::Replay;
        Replay::setReplayToPlay(block.data(), static_cast<uint32_t>(block.size()));
        auto* scene = new HeadlessScene(nullptr);
        EXPECT_NE(Replay::replayPlayer, nullptr);
        // Set before the first frame, so the whole playback starts out at this speed.
        if (Replay::replayPlayer) Replay::replayPlayer->speedIndex = speedIndex;
        EXPECT_EQ(Replay::Record::instance(), nullptr) << "a replay is never recorded again";
        MatchFacts facts = run(scene, false, each);
        restartTasks();
        // Without this the next record() would construct a replay scene. It follows restartTasks()
        // because the replay player puts match settings back when it goes.
        matchSettings.matchKind = MatchKind::Ordinary;
        return facts;
    }

    // A failed ASSERT leaves this helper but not the calling test, so a test goes on with its next
    // comparison. The check on the number of games has to be fatal, as the loop indexes both lists
    // with the same g.
    void expectSameMatch(const MatchFacts& live, const MatchFacts& played, const std::string& what)
    {
        ASSERT_TRUE(played.reachedResult) << what;
        ASSERT_EQ(live.games.size(), played.games.size()) << what;
        for (size_t g = 0; g < live.games.size(); ++g)
            EXPECT_TRUE(live.games[g] == played.games[g])
                << what << " game " << g << "\nlive   " << describe(live.games[g]) << "\nplayed " << describe(played.games[g]);
        EXPECT_EQ(0, std::memcmp(live.setWins, played.setWins, sizeof live.setWins)) << what;
    }

    std::vector<Nubi::HeadlessMatch::ScriptEvent> script_;
};

TEST_F(ReplayPlayback, RecordedMatchesPlayBackExactlyAcrossSeedsAndRuleFamilies)
{
    struct Case { int rule; uint32_t seed; int computers; };
    // Three seeds for each of the rules 0 and 1, one of them against a computer, so that the
    // computer's play has to come back from the recording too.
    const Case cases[] = {{1, 11, 0}, {1, 29, 1}, {1, 407, 0}, {0, 11, 0}, {0, 58, 1}, {0, 990, 0}};
    for (const Case& c : cases) {
        const std::string what = "rule " + std::to_string(c.rule) + " seed " + std::to_string(c.seed);
        const MatchFacts live = record(c.rule, c.seed, c.computers);
        ASSERT_TRUE(live.reachedResult) << what;
        ASSERT_FALSE(live.games.empty()) << what;
        // Fatal because the bytes are read as a ReplayHeader just below, which needs a full block.
        ASSERT_EQ(live.block.size(), Replay::kReplayBytes) << what;
        EXPECT_EQ(Replay::validateReplay(live.block.data(), live.block.size()), Replay::ReplayCheck::Ok) << what;
        const auto& header = *reinterpret_cast<const Replay::ReplayHeader*>(live.block.data());
        EXPECT_EQ(header.gameCount, live.games.size()) << what;
        EXPECT_EQ(header.rule, c.rule) << what;
        expectSameMatch(live, play(live.block, 0), what);
    }
}

TEST_F(ReplayPlayback, EverySpeedReproducesTheMatch)
{
    // One recording per rule is played at all the speeds, so any difference between the runs comes
    // from the speed and not from the match.
    for (int rule = 0; rule <= 1; ++rule) {
        const MatchFacts live = record(rule, 71, 0);
        ASSERT_TRUE(live.reachedResult);
        uint32_t framesAtNormal = 0;
        for (int index = Replay::Player::kSpeedIndexMin; index <= Replay::Player::kSpeedIndexMax; ++index) {
            const MatchFacts played = play(live.block, index);
            expectSameMatch(live, played, "rule " + std::to_string(rule) + " speed " + std::to_string(index));
            // The indices run upwards and the maximum lies above 0, so this is filled in before
            // the comparison at the top speed reads it.
            if (index == 0) framesAtNormal = played.sceneFrames;
            if (index == Replay::Player::kSpeedIndexMax) {
                EXPECT_LT(played.sceneFrames, framesAtNormal) << "three times as fast takes fewer frames";
            }
        }
    }
}

// The in-match exchange of a network match as one cabinet sees it: slot 0 is played here,
// slot 1's command bytes arrive from the other cabinet, one a frame, never late.
class ScriptedExchange : public Nubi::NetPlay::IMessageExchange {
public:
    void processPlayerMessages(int) override {}
    bool isStateSyncMode() const override { return false; }
    int getMode() const override { return 1; }
    int getLinkSlot() const override { return 0; }
    bool isOwnedHere(int slot) const override { return slot == 0; }
    bool isSlotEmpty(int) const override { return false; }
    // The mask keeps the index inside the four counters whatever slot number comes in.
    void pushInput(int slot, uint8_t) override { ++pushed[slot & 3]; }
    bool readInput(int slot, uint8_t* command) override
    {
        // The command follows the number of reads of that slot, not the scene's frame. In a cycle
        // of 240 reads, 0 to 23 give 0x02, 24 to 59 give 0x08, 60 to 63 give 0x20, 64 to 99 give
        // 0x01, 100 to 149 give 0x08 and the rest nothing. Returning true each time means that a
        // command is at hand on every read.
        const uint32_t n = reads[slot & 3]++ % 240;
        *command = n < 24 ? 0x02 : n < 60 ? 0x08 : n < 64 ? 0x20 : n < 100 ? 0x01 : n < 150 ? 0x08 : 0;
        return true;
    }
    bool hasSentEnd(int) const override { return false; }
    int waitLimit() const override { return 100000; }
    void sendInputsNow() override {}

    uint32_t reads[4] = {};
    uint32_t pushed[4] = {};
};

TEST_F(ReplayPlayback, ANetworkMatchReplaysIdentically)
{
    ScriptedExchange exchange;
    // Registered before record() builds its scene and removed before playback, so the played
    // matches can draw their input from the replay block alone. Removing it also keeps the global
    // from pointing at a local that is about to go.
    Nubi::NetPlay::setMessageExchange(&exchange);
    const MatchFacts live = record(1, 123, 0);
    Nubi::NetPlay::setMessageExchange(nullptr);
    ASSERT_TRUE(live.reachedResult);
    ASSERT_FALSE(live.games.empty());
    EXPECT_GT(exchange.reads[1], 100u) << "slot 1 was played from the other cabinet's bytes";
    EXPECT_GT(exchange.pushed[0], 100u);
    expectSameMatch(live, play(live.block, 0), "network match");
    expectSameMatch(live, play(live.block, 4), "network match at speed 3");
}

// A match whose computers were halted (the humans' machines agreed on the frame) keeps the
// frame in its game entry, and playback halts them there: one human and one computer, the
// computer halted on frame 300 of the first game, which the human then wins.
TEST_F(ReplayPlayback, ARecordedHaltFrameHaltsTheComputersThereInPlayback)
{
    const MatchFacts live = record(1, 29, 1);
    ASSERT_TRUE(live.reachedResult);
    // Frame 300 has to lie inside the recorded game, otherwise the edited halt would have nothing
    // to stop.
    ASSERT_GT(live.games[0].decisionFrame, 400u) << "the first game lasts past the halt";
    std::vector<uint8_t> block = live.block;
    // The first game's entry lies at the start of the game area. The reference points into block,
    // so changing haltFrame changes the replay that is handed to play().
    auto& entry = *reinterpret_cast<Replay::ReplayGameEntry*>(reinterpret_cast<Replay::ReplayBlock*>(block.data())->gameArea);
    entry.haltFrame = 300;
    bool haltedSeen = false;
    uint32_t haltFrame = 0;
    // Notes the first frame on which the computer in slot 1 is seen halted. The halt changes the
    // course of the game, so this playback is not compared with the live match.
    const MatchFacts played = play(block, 0, [&](uint32_t, HeadlessScene* scene) {
        Nubi::Manager* m = scene->getManager();
        Nubi::Player::NubiPlayerBase* computer = m ? m->getMatchPlayer(1) : nullptr;
        if (haltedSeen || !computer || !computer->isHalted()) return;
        haltedSeen = true;
        // The computer's frame when it was halted.
        haltFrame = m->getHaltFrame();
    });
    ASSERT_TRUE(haltedSeen) << "the computer was never halted";
    EXPECT_EQ(haltFrame, 300u);
    ASSERT_FALSE(played.games.empty());
    EXPECT_EQ(played.games[0].winnerTeam, 0) << "the human's team wins the game the computer was halted in";

    // A halt on the game's second frame: the frames the players count while the scene stands
    // set up before the start are not frames of the game, so the halt waits for the start.
    entry.haltFrame = 2;
    bool haltedEarly = false;
    uint32_t computerFrame = 0;
    // Cleared so that the second playback records its own halt and does not keep the first one's.
    haltedSeen = false;
    play(block, 0, [&](uint32_t, HeadlessScene* scene) {
        Nubi::Manager* m = scene->getManager();
        Nubi::Player::NubiPlayerBase* computer = m ? m->getMatchPlayer(1) : nullptr;
        if (haltedSeen || !computer || !computer->isHalted()) return;
        haltedSeen = true;
        // Tells whether the manager was still idle when the halt was first seen, which is the case
        // the early halt frame must not fall into.
        haltedEarly = m->isIdle();
        computerFrame = m->getHaltFrame();
    });
    ASSERT_TRUE(haltedSeen);
    EXPECT_FALSE(haltedEarly) << "halted before the game started";
    EXPECT_EQ(computerFrame, 2u);
}

TEST_F(ReplayPlayback, SpeedTableAndClamp)
{
    const float expected[] = {0.5f, 0.75f, 1.0f, 1.5f, 2.0f, 2.5f, 3.0f};
    // The table starts at index -2, so entry i + 2 belongs to index i: -2 reads 0.5, 0 reads 1.0
    // and 4 reads 3.0. The values have exact binary forms, so comparing them for equality holds.
    for (int i = -2; i <= 4; ++i) EXPECT_EQ(Replay::Player::speedForIndex(i), expected[i + 2]);
    EXPECT_EQ(Replay::Player::speedForIndex(-9), 0.5f);
    EXPECT_EQ(Replay::Player::speedForIndex(9), 3.0f);
}

TEST_F(ReplayPlayback, PauseHoldsThePlayAndTheSpeedButtonsOnlyWorkUnpaused)
{
    const MatchFacts live = record(1, 71, 0);
    ASSERT_TRUE(live.reachedResult);
    int32_t frameWhenPaused = -1;
    int32_t frameAfterPause = -1;
    // 99 and the -1.0 below are values the checks do not accept, so the test also fails if frame
    // 340 is never reached.
    int speedWhilePaused = 99;
    float factorWhilePaused = -1.0f;
    const MatchFacts played = play(live.block, 0, [&](uint32_t f, HeadlessScene* scene) {
        Nubi::Manager* m = scene->getManager();
        if (f == 300) ::Input::inputPlayerStates[0].trigger = 1;  // pause
        // Read ten frames after the pause button and again at frame 340. In between, the faster
        // button is held for ten frames, so the equal counts also show that it did not set the
        // match going.
        if (f == 310) frameWhenPaused = m ? m->getFrameCount() : -1;
        if (f >= 320 && f < 330) ::Input::inputPlayerStates[0].repeat = 1u << 4;  // faster: ignored
        if (f == 340) {
            speedWhilePaused = Replay::replayPlayer->speedIndex;
            factorWhilePaused = m->getSpeedFactor();
            frameAfterPause = m->getFrameCount();
        }
        if (f == 350) ::Input::inputPlayerStates[0].trigger = 1;  // resume
        if (f == 360) ::Input::inputPlayerStates[0].repeat = (1u << 4) | (1u << 5);  // both: no change
        // After the press of both buttons a single faster press moves the index from 0 to 1, so
        // the rest of the match runs at 1.5 and still has to come out the same.
        if (f == 361) ::Input::inputPlayerStates[0].repeat = 1u << 4;
    });
    EXPECT_EQ(frameWhenPaused, frameAfterPause) << "no tick runs while paused";
    EXPECT_EQ(speedWhilePaused, 0);
    EXPECT_EQ(factorWhilePaused, 0.0f);
    expectSameMatch(live, played, "paused and sped up");
}

TEST_F(ReplayPlayback, TheBattleHistoryHoldsThePlayUntilItCloses)
{
    const MatchFacts live = record(1, 71, 0);
    float factorOpen = -1.0f, factorClosed = -1.0f;
    int pausedGroupOpen = -1, pausedGroupClosed = -1;
    bool shownOpen = false;
    // Starts at index 1, a factor of 1.5, so that restoring the speed can be told apart from
    // falling back to the normal 1.0.
    const MatchFacts played = play(live.block, 1, [&](uint32_t f, HeadlessScene* scene) {
        Nubi::Manager* m = scene->getManager();
        // Bit 8 opens the history at frame 250 and bit 1 closes it at 270. The readings are taken
        // ten frames after each, when the change has settled.
        if (f == 250) ::Input::inputPlayerStates[0].trigger = 1u << 8;
        if (f == 260) {
            shownOpen = Replay::replayPlayer->battleHistoryShown;
            factorOpen = m->getSpeedFactor();
            pausedGroupOpen = taskPauseCount(0, 6);
            ::Input::inputPlayerStates[0].trigger = 1u << 0;  // pause does nothing while it shows
        }
        if (f == 270) ::Input::inputPlayerStates[0].trigger = 1u << 1;
        // The pause button was pressed at frame 260 with the history open. Had that press been
        // kept, the factor here would still be 0 and not 1.5.
        if (f == 280) {
            factorClosed = m->getSpeedFactor();
            pausedGroupClosed = taskPauseCount(0, 6);
        }
    });
    EXPECT_TRUE(shownOpen);
    EXPECT_EQ(factorOpen, 0.0f);
    EXPECT_EQ(pausedGroupOpen, 1);
    EXPECT_EQ(factorClosed, 1.5f) << "the speed of the speed index comes back";
    EXPECT_EQ(pausedGroupClosed, 0);
    expectSameMatch(live, played, "with the battle history opened");
}

TEST_F(ReplayPlayback, SpeedIndexStepsAndClampsAtItsEnds)
{
    const MatchFacts live = record(1, 71, 0);
    std::vector<int> seen;
    play(live.block, 0, [&](uint32_t f, HeadlessScene*) {
        // Ten presses up from index 0 reach 4 after the fourth and stay there. The twelve presses
        // down that follow reach -2 after the sixth and stay there too.
        if (f >= 200 && f < 210) ::Input::inputPlayerStates[0].repeat = 1u << 4;
        if (f >= 210 && f < 222) ::Input::inputPlayerStates[0].repeat = 1u << 5;
        // The callback runs before the frame's update, so frame 210 still shows the result of the
        // upward presses although the first downward one has just been set.
        if (f == 210 || f == 222) seen.push_back(Replay::replayPlayer->speedIndex);
    });
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0], 4);
    EXPECT_EQ(seen[1], -2);
}

TEST_F(ReplayPlayback, SeekRunsToItsTargetSilentlyAndThePlayStaysTheSame)
{
    struct Case { int rule; uint32_t step; int speedIndex; };
    // A step of 0 leaves the pace to the player. Arrival has to come in fewer than 100 frames
    // then, in fewer than 400 / 7 + 20 = 77 for step 7 and in fewer than 400 / 3 + 20 = 153 for
    // step 3. The speed indices vary so that the speed restored after the seek is checked for more
    // than the normal one.
    const Case cases[] = {{1, 0, 0}, {1, 7, 2}, {0, 0, -1}, {0, 3, 0}};
    for (const Case& c : cases) {
        const std::string what = "rule " + std::to_string(c.rule) + " step " + std::to_string(c.step);
        const MatchFacts live = record(c.rule, 71, 0);
        ASSERT_TRUE(live.reachedResult) << what;
        // The recorded game has to last beyond the target, or the seek would be cut back and never
        // stop on frame 400.
        ASSERT_GT(live.games[0].frames[0], 400u) << what;
        const uint32_t target = 400;
        bool requested = false, sawSeeking = false, mutedWhileSeeking = false;
        uint32_t arrivedAt = 0, requestedAt = 0, frameAtArrival = 0, restoredAt = 0;
        float speedAfter = -1.0f;
        bool restored = false;
        const MatchFacts played = play(live.block, c.speedIndex, [&](uint32_t f, HeadlessScene* scene) {
            Replay::Player* p = Replay::replayPlayer;
            Nubi::Manager* m = scene->getManager();
            // Asked for once, when the game is running and slot 0 is past frame 100, so the seek
            // starts in the middle of play.
            if (!requested && m && m->isRunning() && m->getMatchPlayer(0) && m->getMatchPlayer(0)->getFrame() > 100) {
                p->requestSeek(target, c.step);
                requested = true;
                requestedAt = f;
            }
            if (p->seekMode == Replay::Player::kSeeking) {
                sawSeeking = true;
                // Once true it stays true: a muted frame at some point of the seek is enough,
                // since the flag is read before the frame's update.
                mutedWhileSeeking = mutedWhileSeeking || soundVoicesMuted;
            }
            // 0 stands for not arrived yet, so the arrival is noted once, on the first frame that
            // shows the mode.
            if (p->seekMode == Replay::Player::kSeekArriving && !arrivedAt) {
                arrivedAt = f;
                frameAtArrival = m->getMatchPlayer(0)->getFrame();
                // The test sets the transition itself. It runs down by one a frame, and until it
                // is out the player stays in the arriving mode with the sound off; this is where
                // the three frames between arrival and restoring come from.
                p->transition = 3.0f;  // the timeline's transition after a seek
            }
            if (arrivedAt && !restored && p->seekMode == Replay::Player::kSeekNone) {
                restored = !soundVoicesMuted;
                restoredAt = f;
                speedAfter = m->getSpeedFactor();
            }
        });
        EXPECT_TRUE(sawSeeking) << what;
        EXPECT_TRUE(mutedWhileSeeking) << what;
        ASSERT_NE(arrivedAt, 0u) << what;
        EXPECT_EQ(frameAtArrival, target) << what << ": the seek stops on its frame";
        // Many ticks a frame: the given step, or up to 60 frames short of the target at once.
        EXPECT_LT(arrivedAt - requestedAt, c.step ? target / c.step + 20 : target / 4) << what;
        EXPECT_TRUE(restored) << what << ": voices come back once the transition ran out";
        EXPECT_EQ(restoredAt - arrivedAt, 3u) << what;
        EXPECT_EQ(speedAfter, Replay::Player::speedForIndex(c.speedIndex)) << what;
        expectSameMatch(live, played, "after a seek, " + what);
    }
}

TEST_F(ReplayPlayback, ASeekPastTheEndStopsWithTheGameAndRestoresTheSound)
{
    const MatchFacts live = record(1, 71, 0);
    ASSERT_TRUE(live.reachedResult);
    bool requested = false;
    uint32_t clampedTo = 0;
    bool endedSeek = false;
    const MatchFacts played = play(live.block, 0, [&](uint32_t, HeadlessScene* scene) {
        Replay::Player* p = Replay::replayPlayer;
        Nubi::Manager* m = scene->getManager();
        if (!requested && m && m->isRunning()) {
            // Far beyond the length of the recorded game, so the seek can end only through the
            // player's own limit.
            p->requestSeek(1000000, 0);
            requested = true;
        }
        // Keeps the last target seen while seeking, which is the one after the player has cut it
        // back. It also marks that a seek was under way, so the mode before the request took
        // effect does not count as an ended seek.
        if (p->seekMode == Replay::Player::kSeeking) clampedTo = p->seekTarget;
        if (requested && clampedTo && p->seekMode == Replay::Player::kSeekNone && !soundVoicesMuted) endedSeek = true;
    });
    EXPECT_GT(clampedTo, 0u);
    // Allows the target to lie up to two frames beyond the frame count slot 0 had when the
    // recorded game ended.
    EXPECT_LE(clampedTo, live.games[0].frames[0] + 2) << "the target is brought back to the recorded game";
    EXPECT_TRUE(endedSeek);
    EXPECT_FALSE(soundVoicesMuted);
    expectSameMatch(live, played, "after a seek past the end");
}

// A watched replay's finish lasts until the replay has played its data out, no button cuts
// it, and the scene then goes on past the record screen. A replay's data is played out as its
// last game stops, so the finish goes on the next frame; a replay left with data (one that no
// longer plays as it was recorded) is held for the finish's whole wait of 223 frames and not
// for ever.
TEST_F(ReplayPlayback, AReplaysFinishLastsUntilItsDataIsPlayedOut)
{
    const MatchFacts live = record(1, 4242, 1);
    ASSERT_TRUE(live.reachedResult);
    struct Case {
        bool dataLeft;
        bool pressed;    // decide is pressed on every frame of the finish
        int finishFrames;
    };
    // The callback counts the frames on which it finds the scene in Finish. Played-out data leaves
    // after one; with data left, the wait of 223 frames is seen as 224, in spite of the button.
    for (const Case& c : {Case{false, false, 1}, Case{true, true, 224}}) {
        SCOPED_TRACE(c.dataLeft ? "data left, pressed" : "played out");
        int finishFrames = 0;
        bool recordCheck = false;
        const MatchFacts played = play(live.block, 0, [&](uint32_t, HeadlessScene* scene) {
            if (scene->state == Nubi::Main::SceneState::RecordCheck) recordCheck = true;
            if (scene->state != Nubi::Main::SceneState::Finish) return;
            // Gives slot 0's reader one repeat still to deliver, on the first finish frame only,
            // so the player counts as having data left.
            if (finishFrames++ == 0 && c.dataLeft) Replay::replayPlayer->readers[0].repeat = 1;
            if (c.pressed) ::Input::inputPlayerStates[::menuInputPlayer].trigger = ::Input::kButtonKey0;
        });
        EXPECT_TRUE(played.reachedResult);
        EXPECT_EQ(finishFrames, c.finishFrames);
        EXPECT_FALSE(recordCheck) << "no record screen after a replay";
    }
}

TEST_F(ReplayPlayback, RefusedReplaysAreNotPlayed)
{
    const MatchFacts live = record(1, 71, 0);
    struct Row { const char* what; size_t offset; uint8_t value; };
    // Each row spoils a single header byte: the version at offset 4, the scene kind at 5, the rule
    // at 6 and the player count at 7. The rest of the block stays as recorded, so the refusal
    // comes from that byte.
    const Row rows[] = {{"version 21", 4, 21}, {"unknown rule", 6, 2}, {"unknown scene kind", 5, 9}, {"no players", 7, 0}};
    for (const Row& r : rows) {
        std::vector<uint8_t> bad = live.block;
        bad[r.offset] = r.value;
        matchSettings.matchKind = MatchKind::Replay;
        Replay::setReplayToPlay(bad.data(), static_cast<uint32_t>(bad.size()));
        new HeadlessScene(nullptr);
        // The player exists even for a refused replay; valid is what tells the two apart. No frame
        // is run here, so the check has been made by the time the constructor returns.
        ASSERT_NE(Replay::replayPlayer, nullptr) << r.what;
        EXPECT_FALSE(Replay::replayPlayer->valid) << r.what;
        EXPECT_FALSE(Nubi::Replay::replayPlaying()) << r.what;
        // Ends the scene and its player before bad, whose bytes they were given, goes out of
        // scope.
        restartTasks();
    }
    // The bytes are those of a good replay and only the stated length is too small, so this tests
    // the length check by itself.
    Replay::setReplayToPlay(live.block.data(), 1000);
    new HeadlessScene(nullptr);
    EXPECT_FALSE(Replay::replayPlayer->valid) << "a short block";
    matchSettings.matchKind = MatchKind::Ordinary;
}

TEST_F(ReplayPlayback, ARefusedReplayIsNotPlayedAndTheSceneGoesBack)
{
    const MatchFacts live = record(1, 71, 0);
    std::vector<uint8_t> old = live.block;
    old[4] = 21;  // version
    sceneHistory.reset(SceneId::Title);
    // The screen on top of the history is the one the scene should return to. nextSceneId starts
    // as a different scene, so the final check cannot pass unless the scene sets it.
    sceneHistory.push(SceneId::MenuReplayPosting);
    ::nextSceneId = SceneId::Logo;
    matchSettings.matchKind = MatchKind::Replay;
    Replay::setReplayToPlay(old.data(), static_cast<uint32_t>(old.size()));
    auto* scene = new HeadlessScene(nullptr);
    ASSERT_NE(Replay::replayPlayer, nullptr);
    EXPECT_FALSE(Replay::replayPlayer->valid);
    EXPECT_FALSE(Nubi::Replay::replayPlaying());
    for (int f = 0; f < 5; ++f) {
        taskManagerUpdate();
        taskDeleteDead();
    }
    EXPECT_EQ(::nextSceneId, SceneId::MenuReplayPosting) << "back to the screen the replay was chosen on";
    EXPECT_EQ(scene->getManager(), nullptr) << "nothing was set up";
    matchSettings.matchKind = MatchKind::Ordinary;
}

TEST_F(ReplayPlayback, PlayerPutsTheMatchSettingsBackWhenItGoes)
{
    const MatchFacts live = record(1, 71, 0);
    // Differs from the replay in rule, player count and computers, so both taking the replay's
    // settings and putting these back can be seen.
    matchSetupLocal(0, 3, 1);
    // Copied before the match kind and the playback option are changed, so it holds what the
    // player is expected to restore.
    const MatchSettings before = matchSettings;
    matchSettings.matchKind = MatchKind::Replay;
    matchSettings.options[MatchSettings::kListPlaybackOption] = 1;
    Replay::setReplayToPlay(live.block.data(), static_cast<uint32_t>(live.block.size()));
    auto* scene = new HeadlessScene(nullptr);
    ASSERT_TRUE(Replay::replayPlayer && Replay::replayPlayer->valid);
    EXPECT_EQ(matchSettings.playerCount, 2);
    EXPECT_EQ(matchSettings.rule, 1);
    EXPECT_EQ(scene->playerCount, 2);
    // kill() only takes effect as the tasks are run and the dead ones deleted, and the replay
    // player goes together with its scene.
    TaskBase::kill(scene);
    taskManagerUpdate();
    taskDeleteDead();
    EXPECT_EQ(Replay::replayPlayer, nullptr);
    EXPECT_EQ(0, std::memcmp(matchSettings.entries, before.entries, sizeof before.entries));
    // The option was set to 1 for this replay and has to be cleared, not carried into the next
    // match.
    EXPECT_EQ(matchSettings.options[MatchSettings::kListPlaybackOption], 0);
}

// The information panels hide the profile of a computer in a two-player replay. Who is a
// computer is the replay's to say: when playback builds the panels the match settings still
// hold the previous match's players.
TEST_F(ReplayPlayback, InfoPanelsMaskTheReplaysComputerNotThePreviousMatchs)
{
    struct Row {
        const char* what;
        int computers;         // in the recorded match (the last slots)
        void (*previous)();    // the match set up before the replay is watched
        bool secondMasked;
    };
    const Row rows[] = {
        {"two people, watched after a single play against the computer", 0, [] { matchSetupSingle(1); }, false},
        {"a person and a computer, watched after a match of two people", 1, [] { matchSetupLocal(1, 2, 0); }, true},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        const MatchFacts live = record(1, 71, r.computers);
        std::vector<uint8_t> block = live.block;
        ASSERT_FALSE(block.empty());
        // Both players have an affiliation: a panel without one is hidden whoever plays.
        auto& header = reinterpret_cast<Replay::ReplayBlock*>(block.data())->header;
        for (int slot = 0; slot < 2; ++slot) header.players[slot].league = 2;
        // Has to come after record(), which sets up a match of its own and would overwrite the
        // settings this row wants left behind.
        r.previous();
        matchSettings.matchKind = MatchKind::Replay;
        Replay::setReplayToPlay(block.data(), static_cast<uint32_t>(block.size()));
        new HeadlessScene(nullptr);
        ASSERT_TRUE(Replay::replayPlayer && Replay::replayPlayer->valid);
        ASSERT_NE(Replay::infoDisp, nullptr);
        for (int slot = 0; slot < 2; ++slot) {
            const Replay::LayerControlReplayInfo& panel = *Replay::infoDisp->controls[slot];
            // Slot 0 is a person in both rows, so its panel has to stay visible; slot 1 is masked
            // when the replay, not the earlier match, had a computer there.
            const bool masked = slot == 1 && r.secondMasked;
            EXPECT_EQ(panel.logoShown != 0, !masked) << "slot " << slot;
            // The last two texts are left out of the check. Masking shows in the others as a
            // placeholder, while the logo above goes the opposite way and is hidden.
            for (int i = 0; i < Replay::LayerControlReplayInfo::kTexts - 2; ++i)
                EXPECT_EQ(panel.texts[i].placeholder != 0, masked) << "slot " << slot << " text " << i;
        }
        restartTasks();
        matchSettings.matchKind = MatchKind::Ordinary;
    }
}

// Input streams read back as the recorder coded them.
TEST_F(ReplayPlayback, ReadInputDecodesRunsAndEndsTheStream)
{
    const MatchFacts live = record(1, 71, 0);
    std::vector<uint8_t> block = live.block;
    // Game 0, slot 0: 300 idle frames, then 5 once.
    auto& b = *reinterpret_cast<Replay::ReplayBlock*>(block.data());
    Replay::ReplayGameEntry& e = *reinterpret_cast<Replay::ReplayGameEntry*>(b.gameArea);
    // A byte with 0x80 set is followed by the number of further repeats: 0x80, 255 gives 256 idle
    // frames and 0x80, 43 gives 44, together 300. 0x05 has no such flag and stands for one frame.
    const uint8_t stream[] = {0x80, 255, 0x80, 43, 0x05};
    std::memcpy(b.gameArea + e.streamOffset[0], stream, sizeof stream);
    const uint32_t oldLength = e.streamLength[0];
    // The new stream is written over the old one in place, so it must not be longer, or it would
    // run into the data behind it.
    ASSERT_GE(oldLength, sizeof stream);
    std::memset(b.gameArea + e.streamOffset[0] + sizeof stream, 0, oldLength - sizeof stream);
    // The length is what ends the stream. Left at the old value, the zeroed bytes behind 0x05
    // would be read as further input.
    e.streamLength[0] = sizeof stream;
    matchSettings.matchKind = MatchKind::Replay;
    Replay::setReplayToPlay(block.data(), static_cast<uint32_t>(block.size()));
    auto* owner = new HeadlessScene(nullptr);
    Replay::Player* p = Replay::replayPlayer;
    ASSERT_NE(p, nullptr);
    ASSERT_TRUE(p->valid);
    Nubi::Manager* m = nullptr;
    // The manager is not there right after construction, so a few frames are run until the scene
    // has made it.
    for (int f = 0; f < 3 && !m; ++f) {
        taskManagerUpdate();
        m = owner->getManager();
    }
    ASSERT_NE(m, nullptr);
    // The frames just run may already have consumed input, so the first game is begun again to put
    // its readers back at the start.
    p->gameIndex = 0;
    p->beginGame(*m);
    // A lower bound, because slot 1 keeps its recorded stream and that one may be the longer.
    EXPECT_GE(p->gameFrames, 301u) << "the longest stream of the game";
    for (int f = 0; f < 300; ++f) ASSERT_EQ(p->readInput(0), 0) << f;
    EXPECT_EQ(p->readInput(0), 5);
    EXPECT_EQ(p->endedCount, 0);
    // Reading the last input does not end the stream; the read after it does. It gives 0 and
    // raises endedCount, and later reads of the same slot leave the count alone.
    EXPECT_EQ(p->readInput(0), 0);
    EXPECT_EQ(p->endedCount, 1);
    EXPECT_EQ(p->readInput(0), 0);
    EXPECT_EQ(p->endedCount, 1) << "an ended stream is counted once";
    EXPECT_EQ(p->readInput(7), 0) << "a slot outside the match reads nothing";
    matchSettings.matchKind = MatchKind::Ordinary;
}

} // namespace

} // namespace replay_playback_test
