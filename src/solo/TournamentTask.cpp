/*
 * Runs the tournament scene: it sets up background, dialog, model and music, then advances one
 * step per frame. Two state variables work side by side: the task's own state covers fading, input
 * and leaving, while model.state selects the step in stepState. The steps go from seating and
 * confirmation through match card, controller choice and result, and end with the champion page.
 * The model decides who plays and who advances, the view animates, and many steps wait for
 * viewIdle before moving on. An open pause window suspends both the steps and the view.
 */
#include "solo/TournamentTask.h"

#include "graphic/Fade.h"
#include "graphic/FlitmarkScenePlayer.h"
#include "graphic/ResFlitmarkProject.h"
#include "online/MatchSettings.h"
#include "runtime/FileArchive.h"
#include "runtime/FrameState.h"
#include "runtime/Input.h"
#include "runtime/Scene.h"
#include "runtime/SceneId.h"
#include "runtime/SoundSystemXAudio2.h"
#include "solo/SystemDialog.h"


namespace {

constexpr char kBackgroundArchive[] = "ingame_bg/bg_0001.narc";
constexpr char kBackgroundScene[] = "bg_0001";
constexpr uint8_t kBackgroundLayer = 120;
constexpr uint8_t kDialogWindowLayer = 90;
constexpr uint8_t kDialogTextLayer = 85;
constexpr int kPlayers = 4;
constexpr int kSeGroups[] = {1, 2};
constexpr uint8_t kGuideOverBracket = 115;
constexpr uint8_t kGuideOverChampion = 80;

// The one item the base's cursor logic sees; the tournament reads its buttons itself.
constexpr CursorTableEntry kItems[1] = {{"press_start", -1, -1, -1, -1, 0, 0, 0, 0, 29}};
constexpr CursorTable kCursorTable = {kItems, 1};
const char* kItemNames[1] = {"press_start"};

uint32_t anyTrigger(uint32_t bits)
{
    uint32_t seen = 0;
    for (int p = 0; p < kPlayers; ++p) seen |= ::Input::inputPlayerStates[p].trigger & bits;
    return seen;
}

// A slot holding -1 is free. A group already listed is not added twice, and with no free slot the
// request is dropped.
void addSeGroup(int group)
{
    if (!soundSystem) return;
    for (int32_t g : soundSystem->seGroups)
        if (g == group) return;
    for (int32_t& g : soundSystem->seGroups)
        if (g == -1) {
            g = group;
            return;
        }
}

// The states whose step ends with a look at the pause button (also the step that leaves them).
bool pauseAllowed(int state) { return (state >= 7 && state <= 11) || (state >= 18 && state <= 20); }

} // namespace

TaskBase* makeTournamentTask(TaskBase* parent) { return new TournamentTask(parent); }

TournamentTask::TournamentTask(TaskBase* parent) : OutgameTask(parent), view(this)
{
    if (soundSystem) soundSystem->stopAllSe();
    const uint32_t opened = fileOpenArchive(kBackgroundArchive, 0, true);
    // Without the archive only the background is absent; the dialog, the model and the music are
    // still set up.
    if (opened != kArchiveHandleNone) {
        project = new ResFlitmarkProject(this, opened, 0, 1);
        fileCloseArchive(opened);
        if (project) scenePlayer = new FlitmarkScenePlayer(this, project, kBackgroundScene);
        if (scenePlayer) {
            scenePlayer->playerFlags &= static_cast<uint16_t>(~playerflag::kNoUpdateOnEnqueue);
            scenePlayer->layer = kBackgroundLayer;
            scenePlayer->setVisible(true);
        }
        bindScene(kBackgroundScene);
    }
    dialog = new SysDlg::SystemDialog(this, 1, kDialogWindowLayer, kDialogTextLayer);
    for (int g : kSeGroups) addSeGroup(g);
    setCursorTable(&kCursorTable);

    // Back from a match the saved state is taken up again (when it is valid); otherwise a new
    // tournament starts from the roster, and without a usable roster the scene is left.
    model.enterScene(previousSceneId, view);
    startMusic();
    addSeGroup(2);
    state = kStateFadeInThenInput;
}

TournamentTask::~TournamentTask()
{
    // The player was built on the project, so it is deleted first.
    delete scenePlayer;
    scenePlayer = nullptr;
    delete project;
    project = nullptr;
    if (soundSystem) {
        // Marks every group slot free again, so that addSeGroup can fill them later.
        for (int32_t& g : soundSystem->seGroups) g = -1;
        soundSystem->unloadVoiceBanks();
        soundSystem->stopAllStreams();
        soundSystem->unloadVoiceBanks();
    }
}

void TournamentTask::startMusic()
{
    // Voices are stopped only when stream 0 holds a different track; the play request itself is
    // made either way.
    if (soundSystem && soundSystem->streams[0].preparedId != kMusic) {
        soundSystem->stopAllVoices();
        soundSystem->unloadVoiceBanks();
    }
    soundPlayBgm(kMusic);
}

int32_t TournamentTask::hitTestPointer(int16_t x, int16_t y)
{
    const int32_t hit = hitTestLayerNames(x, y, scenePlayer, kItemNames, 1);
    // Zero means no hit, so the single item, index 0, is reported as 7.
    return hit >= 0 ? hit + 7 : 0;
}

void TournamentTask::onDecide(int32_t)
{
    // The base's decide does nothing here: the tournament reads the buttons itself.
    decided = 0;
    decidedByButton = 0;
    state = kStateInput;
}

void TournamentTask::leaveFor(int scene)
{
    nextScene = scene;
    state = kStateFadeOut;
    go(TournamentModel::kStateLeaving);
}

// Differs from leaveFor in fading to white and in stopping the streams at once.
void TournamentTask::handOff(int scene)
{
    nextScene = scene;
    state = kStateFadeToWhite;
    if (soundSystem) soundSystem->stopAllStreams();
    go(TournamentModel::kStateLeaving);
}

// Restarts the frame count with every change of step. As update adds one at its end, a step
// entered from stepState first runs with frames at 1.
void TournamentTask::go(int newState)
{
    model.state = static_cast<uint16_t>(newState);
    model.frames = 0;
}

bool TournamentTask::decidePressed() const { return anyTrigger(kDecideMask) != 0; }

void TournamentTask::openDialog(uint16_t message, uint32_t mask)
{
    if (!dialog) return;
    dialog->open(message);
    dialog->start(mask);
}

// The dialog's chosen button once it has closed; false while it runs.
bool TournamentTask::dialogAnswered(int32_t& answer) const
{
    if (!dialog) {
        answer = 0;  // without a window the first button is taken
        return true;
    }
    // Both conditions are needed: the window must be idle as well as closed before its cursor
    // counts as the answer.
    if (dialog->busy || dialog->state != SysDlg::SystemDialog::kStateClosed) return false;
    answer = dialog->cursor;
    return true;
}

// [SECTION] Per frame

void TournamentTask::update()
{
    OutgameTask::update();
    if (state == kStateFadeInThenInput) {
        fadeStepIn(16);
        if (fadeLevel == 0.0f) state = kStateInput;
    }
    if (!view.loading()) {
        // While the pause window is open the model's step is not run, so the tournament resumes
        // exactly in the state it was paused in.
        if (pauseOpen) updatePause();
        else stepState();
    }
    // Tested again because the steps above may have opened or closed the window: the view already
    // moves in the frame that closes it and stands still in the one that opens it.
    if (!pauseOpen) view.update(frameStartTime);
    ++model.frames;
}

void TournamentTask::stepState()
{
    // Kept because the step may change model.state, while the pause check below goes by the state
    // the step began in.
    const int s = model.state;
    switch (s) {
    case 0:
        model.initBracket(view);
        view.setGuideCaption(kCaptionSeating);
        break;
    case 1:
        // Taken after a return from a match: its result is shown before the bracket advances.
        go(model.thirdPlaceActive ? 20 : 18);
        break;
    case 2:
        model.updateEntry(::Input::inputPlayerStates[0].trigger, view);
        break;
    case 3:
        model.addComputerEntrants(view);
        break;
    case 4:
        if (decidePressed()) view.skipAnimation();
        if (view.viewIdle()) go(5);
        break;
    case 5:
        openDialog(kMessageConfirm, 1);
        go(6);
        break;
    // Answer 0 accepts the seating; any other answer reopens it. With 3 people and 5 computer
    // players, placed falls from 8 to 2, so the third person chooses again and the computer
    // players are drawn anew.
    case 6: {
        int32_t answer = 0;
        if (!dialogAnswered(answer)) break;
        if (answer == 0) {
            model.fillLeaves();
            go(7);
            break;
        }
        // Seat again: the computers and the last person leave their seats.
        while (model.placed != 0 && model.placed >= model.humans()) {
            if (!model.undoPlacement(view)) {
                model.backToSettings(view);
                return;
            }
        }
        // updateEntry switched the arrows and the caption off when seating ended, so both have to
        // be restored.
        view.showEntryArrows(true);
        view.setGuideLayer(kGuideOverBracket);
        view.setGuideCaption(kCaptionSeating);
        go(2);
        break;
    }
    case 7:
        if (model.frames < kWaitFrames && !decidePressed()) break;
        // The third-place match has its own node outside the bracket, so step 10 takes its
        // participants from there.
        if (model.thirdPlaceActive) {
            go(10);
            break;
        }
        // With fewer than two participants there is nothing to play, and the step goes directly to
        // the result.
        go(model.takeCurrentParticipants() >= 2 ? 8 : 18);
        break;
    case 8:
        view.startMatchCard(model);
        go(9);
        break;
    case 9:
    case 11:
        if (decidePressed()) view.skipAnimation();
        if (view.viewIdle()) go(12);
        break;
    case 10:
        for (int i = 0; i < TournamentModel::kParticipants; ++i) model.participants[i] = model.thirdPlaceNode.children[i];
        model.participantCount = model.thirdPlaceNode.count;
        view.startThirdPlaceCard(model);
        go(11);
        break;
    case 12:
        view.startControllerWindow(model);
        model.prepareMatchCard();
        break;
    case 13: {
        uint32_t triggered[kPlayers];
        for (int p = 0; p < kPlayers; ++p) triggered[p] = ::Input::inputPlayerStates[p].trigger;
        model.assignControllers(triggered, view);
        break;
    }
    case 14:
        // Waits for the view to finish before the scene is left.
        if (view.viewIdle()) model.startMatch(view);
        break;
    case 15:
        if (!view.viewIdle()) break;
        openDialog(kMessageComputerMatch, 0xF);
        go(16);
        break;
    case 16: {
        int32_t answer = 0;
        if (!dialogAnswered(answer)) break;
        view.hidePrompt();
        view.closeControllerWindow();
        view.skipAnimation();
        // Answer 1 watches the match in the match scene. Any other answer simulates it here, and
        // so does a task without a dialog, where the answer is always 0.
        if (answer == 1) {
            model.startMatch(view);  // watched: two computer players in the match scene
        } else {
            model.simulateCurrent();
            go(17);
        }
        break;
    }
    case 17:
        if (view.viewIdle()) view.showSimulatedResult(model);
        break;
    case 18:
        view.showMatchResult(model);
        break;
    case 19:
        if (decidePressed()) view.skipAnimation();
        if (view.viewIdle()) model.advanceMatch(view);
        break;
    case 20:
        view.showThirdPlaceResult(model);
        go(19);
        break;
    case 21:
        if (model.frames >= kWaitFrames || decidePressed()) go(22);
        break;
    case 22: {
        // The champion page is not built until the icons have loaded; the step simply repeats.
        if (view.iconsLoading()) break;
        // A final that resolves to nobody leaves the page unfilled; the tournament goes on.
        if (const BracketNode* leaf = model.resolveNode(model.find(model.rounds, 0))) {
            // The leaf's first child is the entrant number, which indexes both the model's
            // entrants and the roster entries holding the names.
            const int entrant = leaf->children[0] & 7;
            view.showChampion(entrant, model.entrants[entrant].character, matchRoster.entries[entrant].name,
                              frameStartTime);
        }
        view.setGuideLayer(kGuideOverChampion);
        view.setGuideCaption(kCaptionResult);
        go(23);
        break;
    }
    case 23:
        if (!decidePressed()) break;
        view.startChampionOut();
        view.setGuideCaption(kCaptionNone);
        view.playSe(kSeDecide);
        go(24);
        break;
    case 24:
        if (!view.viewIdle()) break;
        view.setGuideLayer(kGuideOverBracket);
        view.setGuideCaption(kCaptionEnd);
        go(25);
        break;
    case 25:
        if (!decidePressed()) break;
        view.setGuideCaption(kCaptionNone);
        view.playSe(kSeDecide);
        leaveFor(SceneId::MainMenu);
        break;
    default:
        break;
    }
    if (pauseAllowed(s)) checkPause();
}

// [SECTION] Pause window

void TournamentTask::checkPause()
{
    if (pauseOpen || !anyTrigger(kPauseButton)) return;
    view.playSe(kSePause);
    pauseCursor = 0;
    pauseConfirmed = false;
    pauseOpen = true;
    pauseCloseFrames = 0;
    view.openPause(pauseCursor);
}

// Works in two phases: first the cursor moves until a choice is confirmed, then input is ignored
// until the chosen panel's animation ends. stepPause runs in both, since the closing phase waits
// for it.
void TournamentTask::updatePause()
{
    view.stepPause(pauseCursor);
    if (!pauseConfirmed) {
        int move = 0;
        // Up and down together cancel out, and the frame then goes on to look at the confirming
        // buttons.
        if (anyTrigger(::Input::kButtonUp)) --move;
        if (anyTrigger(::Input::kButtonDown)) ++move;
        if (move != 0) {
            const int from = pauseCursor;
            // Adding 2 keeps the remainder from going negative: up from 0 gives (0 - 1 + 2) % 2 =
            // 1.
            pauseCursor = (pauseCursor + move + 2) % 2;
            view.movePause(from, pauseCursor);
            view.playSe(kSeCursor);
        } else if (anyTrigger(::Input::kButtonKey0)) {
            pauseConfirmed = true;
            view.pressPause(pauseCursor);
            view.playSe(kSeDecide);
        } else if (anyTrigger(kPauseButton)) {
            // The pause button acts as choosing entry 0, which resumes; the highlight is moved
            // there first so that the right panel plays its press.
            if (pauseCursor != 0) view.movePause(pauseCursor, 0);
            pauseCursor = 0;
            pauseConfirmed = true;
            view.pressPause(pauseCursor);
            view.playSe(kSeDecide);
        }
        return;
    }
    // The window closes once the chosen panel's press has played out (a panel the layout
    // lacks has nothing to play).
    if (!view.pausePanelEnded(pauseCursor)) return;
    pauseOpen = false;
    view.closePause(pauseCursor);
    // Entry 1 abandons the tournament for the main menu; entry 0 leaves the model's state as it
    // was.
    if (pauseCursor == 1) leaveFor(SceneId::MainMenu);
}
