// Scene 24 driven frame by frame with scripted input: the state table's branches (no
// computers, seating again, the 80-frame waits, the pause window, computer matches decided or
// watched), a whole tournament of five entrants with three computers and a third-place match
// played across its visits to the match scene, and the bracket screen's page timings.
#include "runtime/SceneId.h"
#include "support/MenuHarness.h"

#include "online/MatchSettings.h"
#include "menu/PlayerIconResource.h"
#include "graphic/Fade.h"
#include "graphic/Flitmark/ImageCast.h"
#include "graphic/Flitmark/Layer.h"
#include "graphic/FlitmarkCastOps.h"
#include "graphic/FlitmarkScenePlayer.h"
#include "graphic/MessageManager.h"
#include "graphic/ResArchiveFont.h"
#include "graphic/TextWriter.h"
#include "runtime/FileArchive.h"
#include "runtime/Input.h"
#include "platform/audio/AudioKit.h"
#include "platform/audio/AudioMixer.h"
#include "runtime/Random.h"
#include "runtime/SoundSystemXAudio2.h"
#include "runtime/Scene.h"
#include "solo/HeadlessTournament.h"
#include "solo/SystemDialog.h"
#include "solo/TournamentModel.h"
#include "solo/TournamentTask.h"
#include "solo/TournamentView.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace tournament_scene_test {

namespace {

constexpr uint32_t kDecide = ::Input::kButtonKey0;
constexpr uint32_t kAllRandom = 0x8;
constexpr uint32_t kPause = 0x8;

class TournamentSceneTest : public ::testing::Test {
public:
    void TearDown() override
    {
        task = nullptr;
        h.reset();
    }
    // Every name a life of the scene looked up was found.
    void checkLookups()
    {
        if (!h) return;
        for (const std::string& miss : h->misses) ADD_FAILURE() << "missing: " << miss;
    }
    // A life of the scene, entered from `previous`.
    void enter(int previous)
    {
        checkLookups();
        task = nullptr;
        h.reset();
        h = std::make_unique<MenuHarness>(SceneId::Tournament, previous);
        task = new TournamentTask(nullptr);
        h->adopt(task);
    }
    void roster(int entrants, int computers, bool thirdPlace)
    {
        ASSERT_TRUE(HeadlessTournament::setupRoster(1, entrants, computers, thirdPlace));
    }
    int state() const { return task->model.state; }
    bool until(int s, int limit = 2000)
    {
        return h->runUntil([&] { return state() == s; }, limit);
    }
    // The seating page takes input once the bracket has come in.
    bool seating(int limit = 2000)
    {
        return until(2, limit) && h->runUntil([&] { return task->view.viewIdle(); }, 200);
    }
    void tap(int player, uint32_t bits)
    {
        h->hold(player, bits);
        h->frame();
        h->release(player, bits);
        h->frame();
    }
    // The champion's icons are read on a read thread: wait for that read, not for frames.
    void waitForIcons()
    {
        fileWaitRequest(fileRequestKey("common/playericon_M.narc"));
        h->frame();
    }
    // Answer the open question with a button (the window opens on button 1).
    void answer(int button)
    {
        ASSERT_TRUE(h->runUntil([&] { return task->dialog->state == SysDlg::SystemDialog::kStateInput; }, 300));
        if (button == 0) tap(0, ::Input::kButtonLeft);
        tap(0, kDecide);
    }
    // Two people and two computers from the same seed, both questions (the bracket, then the
    // first computer match) answered with the first button: true once they are answered.
    bool twoAndTwoToTheFinal()
    {
        randSeed(3);
        roster(2, 2, false);
        enter(SceneId::PreGameSettings);
        if (!until(6, 600)) return false;
        answer(0);
        if (!until(16, 600)) return false;
        answer(0);
        return !::testing::Test::HasFatalFailure();
    }
    // A new tournament seated at random and confirmed: true once it reaches the first card.
    bool seatAndConfirm(int entrants, int computers)
    {
        roster(entrants, computers, false);
        enter(SceneId::PreGameSettings);
        if (!seating()) return false;
        tap(0, kAllRandom);
        answer(0);
        return until(7, 400);
    }

    std::unique_ptr<MenuHarness> h;
    TournamentTask* task = nullptr;
};

} // namespace

TEST_F(TournamentSceneTest, TournamentWithoutComputersGoesStraightToTheQuestion)
{
    roster(4, 0, false);
    enter(SceneId::PreGameSettings);
    ASSERT_TRUE(seating());
    std::vector<int> seen;
    h->hold(0, kAllRandom);
    for (int i = 0; i < 6; ++i) {
        h->frame();
        seen.push_back(state());
    }
    for (const int s : seen) EXPECT_NE(s, 4) << "no computers to reveal";
    EXPECT_EQ(state(), 6);
    EXPECT_EQ(task->dialog->message, TournamentTask::kMessageConfirm);
}

// The first seating page of a tournament shows its entry arrows: shut at seat 0 while the
// bracket comes in, then at the cursor seat with the left one shut at seat 0.
TEST_F(TournamentSceneTest, TournamentFirstSeatingPageShowsItsEntryArrows)
{
    roster(4, 0, false);
    enter(SceneId::PreGameSettings);
    ASSERT_TRUE(until(2));
    h->frame();  // the first frame of seating
    int comingIn = 0;
    while (!task->view.viewIdle() && comingIn < 400) {
        ++comingIn;
        EXPECT_TRUE(task->view.arrowsShown) << "frame " << comingIn;
        EXPECT_EQ(task->view.arrowSeat, 0);
        EXPECT_FALSE(task->view.arrowLeftOpen);
        EXPECT_FALSE(task->view.arrowRightOpen);
        h->frame();
    }
    ASSERT_GT(comingIn, 0) << "the bracket was already in";
    h->frame();
    ASSERT_EQ(state(), 2);
    EXPECT_TRUE(task->view.arrowsShown);
    EXPECT_EQ(task->view.arrowSeat, task->model.cursorSeat);
    EXPECT_EQ(task->view.arrowLeftOpen, task->model.cursorSeat != 0);
    EXPECT_TRUE(task->view.arrowRightOpen);
    tap(0, kAllRandom);
    ASSERT_TRUE(until(6));
    EXPECT_FALSE(task->view.arrowsShown) << "everybody is seated";
}

TEST_F(TournamentSceneTest, TournamentSecondButtonUndoesTheComputersAndTheLastPerson)
{
    roster(5, 3, true);
    enter(SceneId::PreGameSettings);
    ASSERT_TRUE(seating());
    tap(0, kAllRandom);
    ASSERT_TRUE(until(6));
    EXPECT_EQ(task->model.placed, 5);
    answer(1);
    ASSERT_TRUE(seating(200));
    EXPECT_EQ(task->model.placed, 1) << "seating resumes with the second person";
    int seated = 0;
    for (const BracketSeat& s : task->model.seats) seated += s.taken && !s.closed ? 1 : 0;
    EXPECT_EQ(seated, 1);
    EXPECT_EQ(task->view.guideCaption, TournamentTask::kCaptionSeating);
}

TEST_F(TournamentSceneTest, TournamentBackingOutOfSeatingLeavesForTheSettings)
{
    roster(3, 1, false);
    enter(SceneId::PreGameSettings);
    ASSERT_TRUE(seating());
    tap(0, ::Input::kButtonKey1);
    ASSERT_TRUE(h->runUntil([&] { return !h->sceneRequests.empty(); }, 200));
    EXPECT_EQ(h->sceneRequests.back().scene, SceneId::PreGameSettings);
    EXPECT_EQ(fadeLevel, 16.0f) << "the tournament hands over through white";
}

TEST_F(TournamentSceneTest, TournamentCardWaitsEightyFramesAndThePauseEndsIt)
{
    ASSERT_TRUE(seatAndConfirm(4, 0));
    int inSeven = 0;
    while (state() == 7 && inSeven < 200) {
        h->frame();
        ++inSeven;
    }
    EXPECT_EQ(inSeven, TournamentTask::kWaitFrames) << "frames count from the state change";
    // The pause button during the match card opens the window; pressed in the question it
    // did nothing.
    ASSERT_TRUE(state() == 8 || state() == 9);
    tap(2, kPause);
    ASSERT_TRUE(task->pauseOpen);
    const int held = state();
    tap(1, ::Input::kButtonDown);
    EXPECT_EQ(task->pauseCursor, 1);
    h->frames(5);
    EXPECT_EQ(state(), held) << "the tournament waits while the window is open";
    tap(3, kDecide);
    ASSERT_TRUE(h->runUntil([&] { return !h->sceneRequests.empty(); }, 200));
    EXPECT_EQ(h->sceneRequests.back().scene, SceneId::MainMenu);
    EXPECT_EQ(fadeLevel, -16.0f) << "ending it from the pause fades to black";
}

TEST_F(TournamentSceneTest, TournamentPauseButtonDoesNothingDuringTheQuestion)
{
    roster(4, 0, false);
    enter(SceneId::PreGameSettings);
    ASSERT_TRUE(seating());
    tap(0, kAllRandom);
    ASSERT_TRUE(until(6));
    tap(0, kPause);
    EXPECT_FALSE(task->pauseOpen);
}

// The card that asks each person for a controller hears only decide and take back: the pause
// button of any player neither opens the window nor takes a controller, and decide still does.
TEST_F(TournamentSceneTest, TournamentPauseButtonDoesNothingWhileTheCardAsksForControllers)
{
    ASSERT_TRUE(seatAndConfirm(4, 0));
    ASSERT_TRUE(h->runUntil([&] { return state() == 13 && task->view.promptShown; }, 600));
    for (const int player : {0, 0, 0, 2}) {
        SCOPED_TRACE(player);
        tap(player, kPause);
        EXPECT_FALSE(task->pauseOpen);
        EXPECT_EQ(state(), 13);
        EXPECT_EQ(task->model.assignIndex, 0);
    }
    EXPECT_TRUE(h->sceneRequests.empty());
    tap(1, kDecide);
    EXPECT_EQ(task->model.assignIndex, 1);
    EXPECT_EQ(task->model.controllers[0], 1) << "the second controller took the first panel";
}

TEST_F(TournamentSceneTest, TournamentPauseFirstOptionGoesOn)
{
    ASSERT_TRUE(seatAndConfirm(4, 0));
    tap(0, kPause);
    ASSERT_TRUE(task->pauseOpen);
    tap(0, kPause);  // the pause button again takes the first option
    // The window closes once the first panel's press has played.
    EXPECT_TRUE(h->runUntil([&] { return !task->pauseOpen; }, 60));
    EXPECT_EQ(task->pauseCursor, 0);
    EXPECT_TRUE(h->runUntil([&] { return state() == 9; }, 200));
    EXPECT_TRUE(h->sceneRequests.empty());
}

TEST_F(TournamentSceneTest, TournamentPauseOnTheCardsLastFrameStillOpens)
{
    // The card's step that finds the screen idle moves on and still looks at the pause
    // button; the window then holds the controller page until it closes.
    ASSERT_TRUE(seatAndConfirm(4, 0));
    ASSERT_TRUE(until(9, 200));
    ASSERT_TRUE(h->runUntil([&] { return state() == 9 && task->view.viewIdle(); }, 400));
    tap(0, kPause);
    EXPECT_EQ(state(), 12);
    EXPECT_TRUE(task->pauseOpen);
    tap(0, kPause);
    EXPECT_TRUE(h->runUntil([&] { return !task->pauseOpen; }, 60));
    EXPECT_TRUE(h->runUntil([&] { return state() == 13; }, 200));
    EXPECT_TRUE(h->sceneRequests.empty());
}

TEST_F(TournamentSceneTest, TournamentComputerMatchIsDecidedOrWatched)
{
    for (const int button : {0, 1}) {
        SCOPED_TRACE(button);
        randSeed(7);
        roster(2, 2, false);
        enter(SceneId::PreGameSettings);
        ASSERT_TRUE(until(6, 600)) << "two computers seat themselves";
        answer(0);
        ASSERT_TRUE(until(16, 600));
        EXPECT_EQ(task->dialog->message, TournamentTask::kMessageComputerMatch);
        answer(button);
        if (button == 0) {
            ASSERT_TRUE(until(22, 600)) << "simulated without leaving the scene";
            EXPECT_TRUE(h->sceneRequests.empty());
            const BracketNode* final = task->model.find(task->model.rounds, 0);
            ASSERT_NE(final, nullptr);
            EXPECT_NE(final->winner, BracketNode::kNoWinner);
        } else {
            ASSERT_TRUE(h->runUntil([&] { return !h->sceneRequests.empty(); }, 300));
            EXPECT_EQ(h->sceneRequests.back().scene, SceneId::Match2P);
            EXPECT_EQ(fadeLevel, 16.0f) << "the match is entered through white";
            EXPECT_NE(entryComputerNumber(matchSettings.entries[0]), 0);
            EXPECT_NE(entryComputerNumber(matchSettings.entries[1]), 0);
        }
    }
}

TEST_F(TournamentSceneTest, TournamentFinalWithoutAnEntrantLeavesTheChampionPageEmptyAndGoesOn)
{
    ASSERT_TRUE(twoAndTwoToTheFinal());
    ASSERT_TRUE(until(21, 600));
    // The final now points at no match below it.
    BracketNode* final = task->model.find(task->model.rounds, 0);
    ASSERT_NE(final, nullptr);
    final->children[final->winnerIndex()] = 7;
    task->view.championEntrant = -1;
    ASSERT_TRUE(until(22, 200));
    waitForIcons();
    ASSERT_TRUE(until(23, 200));
    EXPECT_EQ(task->view.championEntrant, -1);
    EXPECT_EQ(task->view.championName[0], 0);
    EXPECT_FALSE(task->view.musicTimerOn) << "no champion page was started";
    EXPECT_EQ(task->view.guideCaption, TournamentTask::kCaptionResult);
    tap(0, kDecide);
    ASSERT_TRUE(until(25, 200));
    tap(1, kDecide);
    ASSERT_TRUE(h->runUntil([&] { return !h->sceneRequests.empty(); }, 200));
    EXPECT_EQ(h->sceneRequests.back().scene, SceneId::MainMenu);
}

// The same scene with the sound system running.
class TournamentSoundTest : public TournamentSceneTest {
public:
    void SetUp() override
    {
        audioSetOfflineMode(true);
        soundSystem = new SoundSystemXAudio2();
        soundSystem->init();
    }
    void TearDown() override
    {
        TournamentSceneTest::TearDown();
        soundSystem->term();
        delete soundSystem;
        soundSystem = nullptr;
        audioSetOfflineMode(false);
    }
    static bool streaming(int slot) { return soundSystem->streams[slot].playbackId != AudioKit::kInvalidPlaybackId; }
};

TEST_F(TournamentSoundTest, TournamentMusicStopsWithTheFinalAndTheJingleStartsWithTheChampion)
{
    ASSERT_TRUE(twoAndTwoToTheFinal());
    EXPECT_EQ(soundSystem->streams[0].preparedId, TournamentTask::kMusic);
    EXPECT_TRUE(streaming(0)) << "the tournament's music plays through the bracket";
    ASSERT_TRUE(until(21, 600));
    EXPECT_FALSE(streaming(0)) << "the decided final ends the tournament's music";
    EXPECT_EQ(soundSystem->streams[1].preparedId, TournamentView::kMusicChampion);
    EXPECT_FALSE(streaming(1)) << "the jingle waits for the champion page";
    ASSERT_TRUE(until(22, 200));
    waitForIcons();
    ASSERT_TRUE(until(23, 200));
    EXPECT_TRUE(streaming(1));
    EXPECT_FALSE(streaming(0));
}

namespace {

// What a whole tournament came to.
struct Outcome {
    int matchVisits = 0;
    int champion = -1;
    uint8_t seats[8] = {};
    uint8_t winners[16] = {};
    bool thirdPlaceDone = false;
    bool endedInMenus = false;
    // Steps between the seating and the champion with a caption on the guide bar.
    int captionedGuideSteps = 0;
    // Seats of present entrants whose face was missing, or wrong, when a match came back.
    int facesLostOnResume = 0;
};

} // namespace

// Play a whole tournament: people seated at random, every question answered with its first
// button, people taking controllers 0 and 1, and each played match won by participant 0.
static Outcome playTournament(TournamentSceneTest& t, uint32_t seed, int entrants, int computers)
{
    Outcome out;
    randSeed(seed);
    t.roster(entrants, computers, true);
    t.enter(SceneId::PreGameSettings);
    for (int life = 0; life < 12; ++life) {
        for (int guard = 0; guard < 6000; ++guard) {
            if (!t.h->sceneRequests.empty()) break;
            switch (t.state()) {
            case 2:
                t.tap(0, kAllRandom);
                break;
            case 6:
            case 16:
                if (t.task->dialog->state == SysDlg::SystemDialog::kStateInput) t.answer(0);
                else t.h->frame();
                break;
            case 13:
                if (t.task->view.viewIdle()) t.tap(t.task->model.assignIndex, kDecide);
                else t.h->frame();
                break;
            case 22:
                t.waitForIcons();
                break;
            case 23:
            case 25:
                t.tap(0, kDecide);
                break;
            default:
                t.h->frame();
                break;
            }
            if (t.task && t.state() >= 4 && t.state() <= 21 && t.task->view.guideCaption != TournamentTask::kCaptionNone)
                ++out.captionedGuideSteps;
        }
        if (t.h->sceneRequests.empty()) {
            ADD_FAILURE() << "stuck in state " << t.state() << " life " << life;
            break;
        }
        const int scene = t.h->sceneRequests.back().scene;
        if (scene != SceneId::Match2P) {
            if (scene != SceneId::MainMenu) ADD_FAILURE() << "left for " << scene << " life " << life;
            out.endedInMenus = scene == SceneId::MainMenu;
            break;
        }
        ++out.matchVisits;
        for (int i = 0; i < 8; ++i) out.seats[i] = t.task->model.seats[i].entrant;
        // The match scene's outcome: participant 0 takes the set.
        matchSettings.entries[0].slotFlags |= kSlotSetWinner;
        matchSettings.entries[1].slotFlags &= static_cast<uint16_t>(~kSlotSetWinner);
        matchSettings.entries[0].gameWins = static_cast<uint16_t>(tournamentGamesNeeded());
        matchSettings.entries[1].gameWins = 0;
        uint8_t seatedCharacters[8] = {};
        for (int s = 0; s < entrants; ++s)
            seatedCharacters[s] = t.task->model.entrants[t.task->model.seats[s].entrant & 7].character;
        t.enter(SceneId::Match2P);
        for (int s = 0; s < entrants; ++s)
            if (!t.task->view.faceShown[s] || t.task->view.faceCharacter[s] != seatedCharacters[s]) ++out.facesLostOnResume;
    }
    if (t.task) {
        for (int i = 0; i < 16; ++i) out.winners[i] = t.task->model.nodes[i].winner;
        out.thirdPlaceDone = t.task->model.thirdPlaceDone != 0;
        out.champion = t.task->view.championEntrant;
    }
    return out;
}

TEST_F(TournamentSceneTest, TournamentFiveEntrantsThreeComputersWithThirdPlaceRunsToTheMenus)
{
    const Outcome a = playTournament(*this, 1234, 5, 3);
    EXPECT_TRUE(a.endedInMenus);
    EXPECT_EQ(a.captionedGuideSteps, 0) << "from the seating to the champion, resumed pages too, the bar stays empty";
    EXPECT_EQ(a.facesLostOnResume, 0) << "every seated face is back on the bracket after each match";
    // Five entrants fill seats 0-4: seat 4 reaches the final through two byes, so one
    // semi-final is a bye and there are no two semi-final losers to play for third place.
    EXPECT_FALSE(a.thirdPlaceDone);
    EXPECT_GE(a.champion, 0);
    EXPECT_LT(a.champion, 5);
    // Four real matches; the two people play at least one and at most all of them.
    EXPECT_GE(a.matchVisits, 1);
    EXPECT_LE(a.matchVisits, 4);
    const Outcome b = playTournament(*this, 1234, 5, 3);
    EXPECT_EQ(a.matchVisits, b.matchVisits);
    EXPECT_EQ(a.champion, b.champion);
    for (int i = 0; i < 8; ++i) EXPECT_EQ(a.seats[i], b.seats[i]) << "seat " << i;
    for (int i = 0; i < 16; ++i) EXPECT_EQ(a.winners[i], b.winners[i]) << "node " << i;
}

TEST_F(TournamentSceneTest, TournamentFourEntrantsPlayForThirdPlaceBeforeTheFinal)
{
    const Outcome a = playTournament(*this, 99, 4, 2);
    EXPECT_TRUE(a.endedInMenus);
    EXPECT_TRUE(a.thirdPlaceDone) << "both semi-final losers play for third place";
    EXPECT_GE(a.champion, 0);
    EXPECT_LT(a.champion, 4);
    EXPECT_GE(a.matchVisits, 1);
    EXPECT_LE(a.matchVisits, 4);
}

TEST_F(TournamentSceneTest, TournamentResumeIgnoresAnInvalidSavedState)
{
    roster(4, 1, false);
    matchRoster.setupCounter = 9;  // the saved current round: no such round
    enter(SceneId::Match2P);
    h->frames(3);
    EXPECT_NE(state(), 1) << "an invalid saved state is never resumed";
    EXPECT_TRUE(state() == 0 || state() == 2) << state();
}

// [SECTION] The bracket screen's pages

namespace {

// A model whose only match is between two computers, decided.
void decidedComputerMatch(TournamentModel& model, NullTournamentHost& host)
{
    ASSERT_TRUE(HeadlessTournament::setupRoster(1, 2, 2, false));
    model.enterScene(kSceneNone, host);
    model.initBracket(host);
    model.addComputerEntrants(host);
    model.fillLeaves();
    ASSERT_EQ(model.takeCurrentParticipants(), 2);
    model.simulateCurrent();
}

} // namespace

TEST(TournamentViewTest, TournamentViewResumeRedrawsDecidedMatchesAndAdvances)
{
    // Four computers: both semi-finals decided, the final is the current match.
    ASSERT_TRUE(HeadlessTournament::setupRoster(1, 4, 4, false));
    randSeed(11);
    TournamentModel model;
    NullTournamentHost host;
    model.enterScene(kSceneNone, host);
    model.initBracket(host);
    model.updateEntry(0, host);
    model.addComputerEntrants(host);
    model.fillLeaves();
    for (int match = 0; match < 2; ++match) {
        ASSERT_EQ(model.takeCurrentParticipants(), 2);
        model.simulateCurrent();
        model.advanceMatch(host);
    }
    ASSERT_EQ(model.curRound, 2);
    // The first semi-final won 2-0 by its second participant, the other 2-1 by its first: the
    // winner's count comes first on the winner's line.
    const struct {
        uint8_t winner, shown[2];
        const char16_t* text;
    } scores[2] = {{1, {0, 2}, u"WIN 2 - 0"}, {0, {2, 1}, u"WIN 2 - 1"}};
    for (int index = 0; index < 2; ++index) {
        BracketNode* semi = model.find(1, index);
        ASSERT_NE(semi, nullptr);
        semi->winner = scores[index].winner;
        semi->shown[0] = scores[index].shown[0];
        semi->shown[1] = scores[index].shown[1];
    }
    TournamentView view;
    view.restoreDisplay(model);
    for (int index = 0; index < 2; ++index) {
        SCOPED_TRACE(index);
        const BracketNode* semi = model.find(1, index);
        ASSERT_NE(semi, nullptr);
        const int winnerSeat = semi->children[semi->winnerIndex()];
        const int loserSeat = semi->children[1 - semi->winnerIndex()];
        EXPECT_EQ(view.seatLine[winnerSeat], 33.0f) << "at the semi-final's end";
        EXPECT_EQ(view.seatLine[loserSeat], 0.0f);
        EXPECT_EQ(view.badgeLost[loserSeat], 1);
        EXPECT_EQ(view.badgeLost[winnerSeat], 0);
        EXPECT_EQ(view.faceShown[8 + index], 1);
        EXPECT_EQ(view.faceCharacter[8 + index], model.entrants[model.seatEntrant(winnerSeat)].character);
        EXPECT_EQ(view.scoreShown[8 + index], 1);
        EXPECT_EQ(std::u16string(view.scoreText[8 + index]), scores[index].text);
    }
    EXPECT_EQ(view.faceShown[14], 0) << "the final is still to come";
    EXPECT_EQ(view.thirdPlaceArea, 0);
}

TEST(TournamentViewTest, TournamentViewRevealsFiveComputersOnTime)
{
    TournamentView view;
    const uint8_t seats[5] = {1, 2, 4, 5, 7};
    view.startComputerReveal(5, seats);
    // The badges still drawing random faces hide their cursor until revealed; the others keep it.
    const auto cursors = [&view] {
        std::string shown;
        for (int seat = 0; seat < 8; ++seat) shown += view.badgeCursorShown[seat] ? '1' : '0';
        return shown;
    };
    EXPECT_EQ(cursors(), "10010010");
    std::vector<int> revealedAt;
    // Sound effects per frame: one with each reveal, and one with every second frame's blink
    // for as long as the page started the frame with faces to reveal, the last reveal's frame
    // included.
    std::vector<int> expectedSounds, sounds;
    for (int f = 1; f <= 60 + 4 * 20 + 60; ++f) {
        const bool revealing = f <= 140;
        const bool reveal = f >= 60 && f <= 140 && (f - 60) % 20 == 0;
        expectedSounds.push_back((reveal ? 1 : 0) + (revealing && f % 2 == 0 ? 1 : 0));
    }
    int frame = 0;
    while (view.state == TournamentView::kStateReveal && frame < 400) {
        const int before = view.revealed;
        const int seBefore = view.seCount;
        view.update(0);
        ++frame;
        sounds.push_back(view.seCount - seBefore);
        if (view.revealed != before) revealedAt.push_back(frame);
        if (frame == 60) { EXPECT_EQ(cursors(), "11010010") << "seat 1 revealed first"; }
    }
    EXPECT_EQ(revealedAt, (std::vector<int>{60, 80, 100, 120, 140}));
    EXPECT_EQ(sounds, expectedSounds);
    EXPECT_EQ(cursors(), "11111111");
    EXPECT_EQ(frame, 60 + 4 * 20 + 60);
}

TEST(TournamentViewTest, TournamentViewMatchCardEndsOnTwoDecides)
{
    TournamentModel model;
    NullTournamentHost host;
    decidedComputerMatch(model, host);
    TournamentView view;
    view.startMatchCard(model);
    view.update(0);
    EXPECT_EQ(view.state, TournamentView::kStateCard);
    view.skipAnimation();
    view.update(0);
    EXPECT_EQ(view.state, TournamentView::kStateHold) << "the lines are complete";
    EXPECT_EQ(view.seatLine[model.participants[0]], 20.0f);
    view.skipAnimation();
    view.update(0);
    EXPECT_EQ(view.state, TournamentView::kStateIdle);
}

TEST(TournamentViewTest, TournamentViewLoserDropsAtOnceWinnerGrowsOverFortyFiveFrames)
{
    TournamentModel model;
    NullTournamentHost host;
    decidedComputerMatch(model, host);
    TournamentView view;
    view.state = TournamentView::kStateIdle;
    view.seatLine[model.participants[0]] = 20.0f;
    view.seatLine[model.participants[1]] = 20.0f;
    view.showSimulatedResult(model);
    EXPECT_EQ(model.state, 19);
    const BracketNode* final = model.find(1, 0);
    ASSERT_NE(final, nullptr);
    const int winnerSeat = model.participants[final->winnerIndex()];
    const int loserSeat = model.participants[1 - final->winnerIndex()];
    view.update(0);
    EXPECT_EQ(view.seatLine[loserSeat], 0.0f) << "back to the seat in the first frame";
    EXPECT_NEAR(view.seatLine[winnerSeat], 20.0f + 13.0f / 45.0f, 1e-4);
    int frames = 1;
    while (view.state == TournamentView::kStateResultLines && frames < 100) {
        view.update(0);
        ++frames;
    }
    EXPECT_EQ(frames, 45);
    EXPECT_EQ(view.seatLine[winnerSeat], 33.0f);
    EXPECT_EQ(view.faceShown[8], 1);
    EXPECT_EQ(view.scoreShown[8], 1);
    EXPECT_EQ(view.badgeLost[loserSeat], 1);
}

TEST(TournamentViewTest, TournamentViewMusicComesBackTenSecondsAfterTheChampionPage)
{
    TournamentView view;
    view.showChampion(0, 3, u"Mika", 5000);
    const int seBefore = view.seCount;
    view.update(13999);
    EXPECT_EQ(view.seCount, seBefore);
    view.update(14000);
    EXPECT_EQ(view.seCount, seBefore + 1) << "a cue at nine seconds";
    view.update(14999);
    EXPECT_EQ(view.musicRestarts, 0);
    view.update(15000);
    EXPECT_EQ(view.musicRestarts, 1);
    view.update(30000);
    EXPECT_EQ(view.musicRestarts, 1) << "once";
    EXPECT_EQ(view.seCount, seBefore + 1);
}

TEST(TournamentViewTest, TournamentViewScoreTextsAndChampionNameAreBounded)
{
    TournamentView view;
    const struct {
        int a, b;
        bool sets;
        std::u16string text;
    } cases[] = {
        {2, 1, false, u"WIN 2 - 1"},
        {0, 3, true, u"SET 0 - 3"},
        {255, 255, false, u"WIN 255 - 255"},
        {-2147483647 - 1, 2147483647, true, u"SET -2147483648 - 2147483647"},
    };
    for (const auto& c : cases) {
        view.setScoreText(9, c.a, c.b, c.sets);
        EXPECT_EQ(std::u16string(view.scoreText[9]), c.text);
    }
    view.setScoreText(17, 1, 1, false);  // no such position: nothing written
    view.setScoreText(-1, 1, 1, false);
    const struct {
        std::u16string in, out;
    } names[] = {
        {u"  Mika  ", u"Mika"},
        {u"ABCDEFGHIJKLMNOPQRSTUVWXYZ", u"ABCDEFGHIJKLMNOPQ"},
        {u"", u""},
        {u"   ", u""},
    };
    for (const auto& n : names) {
        view.showChampion(1, 2, n.in.c_str(), 0);
        EXPECT_EQ(std::u16string(view.championName), n.out);
    }
    view.showChampion(1, 2, nullptr, 0);
    EXPECT_EQ(view.championName[0], 0);
}

TEST_F(TournamentSceneTest, TournamentChampionPageGetsTheChampionsOwnIconInSizeM)
{
    // Each character's own icon: picture, background and frame numbers.
    constexpr uint8_t kOwnIcon[24][3] = {
        {0, 6, 6},   {2, 0, 0},    {3, 0, 0},   {70, 0, 0}, {68, 24, 24}, {9, 24, 24}, {5, 6, 6},   {4, 6, 6},
        {71, 6, 6},  {69, 12, 12}, {8, 0, 0},   {6, 18, 18}, {13, 0, 0},  {26, 12, 12}, {31, 24, 24}, {7, 18, 18},
        {11, 12, 12}, {12, 18, 18}, {32, 12, 12}, {30, 6, 6}, {1, 18, 18},  {10, 12, 12}, {72, 12, 12}, {74, 18, 18}};
    constexpr int kSizeM = 1;
    ASSERT_TRUE(twoAndTwoToTheFinal());
    ASSERT_TRUE(until(22, 600));
    waitForIcons();
    ASSERT_TRUE(until(23, 10));
    ASSERT_GE(task->view.championEntrant, 0);
    const int character = task->view.championCharacter;
    ASSERT_LT(character, 24);
    const PlayerIconResource* icons = task->view.layers.playerIcons;
    ASSERT_NE(icons, nullptr);
    EXPECT_EQ(icons->loading, 0);
    EXPECT_NE(icons->icons[0][kSizeM][kOwnIcon[character][0]], nullptr) << "picture";
    EXPECT_NE(icons->icons[2][kSizeM][kOwnIcon[character][1]], nullptr) << "background";
    EXPECT_NE(icons->icons[1][kSizeM][kOwnIcon[character][2]], nullptr) << "frame";
    EXPECT_EQ(icons->icons[0][0][kOwnIcon[character][0]], nullptr) << "only size M is read";
    // The page goes: its icons are let go.
    tap(0, kDecide);
    ASSERT_TRUE(until(25, 300));
    EXPECT_EQ(icons->icons[0][kSizeM][kOwnIcon[character][0]], nullptr);
}

TEST(TournamentViewTest, TournamentViewPromptTakesTheMessageAndThePlayersNumber)
{
    const std::u16string longText(200, u'a');
    const char16_t withEnd[] = {u'P', 0x25CB, 0xF8FD, u'x', 0xF8FF, u'y', 0};
    const struct {
        const char16_t* message;
        int number;
        std::u16string out;
    } cases[] = {
        {u"Player \u25CB, press", 1, u"Player 1, press"},
        {u"\u25CB and \u25CB", 12, u"12 and 12"},
        {withEnd, 3, std::u16string{u'P', u'3', 0xF8FD, u'x'}},  // the end tag ends it; a line break stays
        {longText.c_str(), 1, std::u16string(127, u'a')},
        {nullptr, 4, u""},
    };
    for (const auto& c : cases) {
        char16_t out[TournamentView::kTextUnits];
        std::fill(std::begin(out), std::end(out), u'#');
        tournamentFillPrompt(out, c.message, nullptr, c.number);
        EXPECT_EQ(std::u16string(out), c.out);
    }
    // The table's end bounds a message that lacks its end tag.
    const char16_t unterminated[] = {u'a', u'b', u'c', u'd'};
    char16_t out[TournamentView::kTextUnits];
    tournamentFillPrompt(out, unterminated, unterminated + 2, 1);
    EXPECT_EQ(std::u16string(out), u"ab");
}

TEST_F(TournamentSceneTest, TournamentControllerPromptComesFromTheTextTable)
{
    ASSERT_TRUE(seatAndConfirm(2, 0));
    ASSERT_TRUE(until(13, 600));
    ASSERT_TRUE(h->runUntil([&] { return task->view.promptShown; }, 200));
    // Message 4: "Player ○, press the decide button{br}on the controller you will use." for
    // the first participant's player number.
    const std::u16string prompt(task->view.prompt);
    const int number = task->model.seats[task->model.participants[0] & 7].entrant + 1;
    const std::u16string expected = u"Player " + std::u16string(1, char16_t(u'0' + number)) +
                                    u", press the decide button" + std::u16string(1, char16_t(0xF8FD)) +
                                    u"on the controller you will use.";
    EXPECT_EQ(prompt, expected);

    // It is written with the tournament's own font, at draw layer 85 under the window's plate
    // (where the question dialog writes too, in the same font).
    std::vector<MessageManager*> boxes;
    std::vector<TaskBase*> open{task};
    while (!open.empty()) {
        TaskBase* at = open.back();
        open.pop_back();
        for (TaskBase* child = at->firstChild; child; child = child->nextSibling) {
            open.push_back(child);
            auto* box = dynamic_cast<MessageManager*>(child);
            if (box && box->layer == 85 && box->visible) boxes.push_back(box);
        }
    }
    ASSERT_FALSE(boxes.empty()) << "the prompt is shown at layer 85";
    ResArchiveFont tournamentFont(nullptr);
    ASSERT_TRUE(tournamentFont.load("vost/text/tournament/tournament_F0Japanese.narc", 0));
    for (MessageManager* box : boxes) {
        ResFontBase* font = box->writer() ? box->writer()->font : nullptr;
        ASSERT_NE(font, nullptr);
        EXPECT_EQ(font->lineHeight(), tournamentFont.lineHeight());
        EXPECT_EQ(font->metrics(u'W').advance, tournamentFont.metrics(u'W').advance);
    }

    // Both lines stand on the prompt's plate: the text is no taller than the plate.
    ASSERT_NE(task->view.layers.controller, nullptr);
    Flitmark::LayerHandle window = task->view.layers.controller->findLayer("entry_controller");
    const auto* plate = Flitmark::asImageCast(flitFindCast(window, "null_text").get());
    ASSERT_NE(plate, nullptr);
    const int lines = 1 + int(std::count(prompt.begin(), prompt.end(), char16_t(0xF8FD)));
    for (MessageManager* box : boxes) {
        const TextWriter* writer = box->writer();
        const float tall = float(lines) * (float(writer->font->lineHeight()) * writer->scaleY + box->lineSpacing);
        EXPECT_LE(tall, float(plate->height())) << lines << " lines of " << tall << " on a plate of " << plate->height();
    }
}

} // namespace tournament_scene_test
