#include "menu/MainMenuSeq.h"

#include "graphic/Fade.h"
#include "graphic/MessageManager.h"
#include "graphic/ResText.h"
#include "graphic/TextWriter.h"
#include "match/InGameScene.h"
#include "menu/ButtonGuide.h"
#include "menu/CommonMenuFMTask.h"
#include "menu/InternetTopMenuMemory.h"
#include "menu/LayoutHolder.h"
#include "menu/CommonMenuTask.h"
#include "menu/MenuResumeState.h"
#include "menu/MenuScreenPlaceholder.h"
#include "online/MatchSettings.h"
#include "online/NetworkManager.h"
#include "runtime/FileArchive.h"
#include "runtime/Scene.h"
#include "runtime/SceneId.h"
#include "runtime/SoundSystemXAudio2.h"

namespace {

// The screen table handed over by the shell.
const MenuScreenTableRow* screenTable = nullptr;
int32_t screenTableRows = 0;

constexpr int kMenuGroup = 1;
constexpr int32_t kFlowToMenus = 5;
constexpr int kHistoryTop = SceneHistory::kSize - 1;
constexpr int32_t kBackgroundDrawKind = 2;
constexpr uint8_t kGuideCaptionHidden = ButtonGuide::kCaptionHidden;
constexpr const char* kBackgroundArchive = "common/menu_bg.narc";
constexpr const char* kTextFont = "vost/text/menu/mainmenu_F0Japanese.narc";
constexpr const char* kTextTable = "vost/text/menu/mainmenuJapanese.mtx";
constexpr uint8_t kTextLayers[2] = {40, 20};
constexpr float kGlyphScale = 1.8f;
constexpr uint16_t kWindowTextAngle = 720;  // the message window leans a little

// The menu scenes and the screen each starts at.
struct SceneStart {
    int32_t scene;
    int32_t startId;
};
constexpr SceneStart kSceneStarts[] = {
    {SceneId::MainMenu, 1},           {SceneId::MenuOnlineTop, 9},      {SceneId::MenuScreen21, 21},
    {SceneId::MenuScreen22, 22},      {SceneId::MenuReplayPosting, 25}, {SceneId::MenuReplayBrowser, 24},
    {SceneId::MenuClubRoomList, 13},  {SceneId::MenuClubStandby, 20},
};

// Screen ids past the first screen that start a sequence further in, with the ids pushed.
struct FirstScreen {
    int32_t startId;
    int32_t screenId;  // the screen built
    int32_t pushed[6];
    int count;
};
constexpr FirstScreen kFirstScreens[] = {
    {2, 2, {0, 1, 2}, 3},
    {3, 3, {0, 1, 3}, 3},
    {8, 8, {4, 8}, 2},
    {9, 9, {0, 1, 9}, 3},
    {13, 1, {0, 1, 9, 13}, 4},
    {20, 1, {1}, 1},
    {21, 17, {0, 1, 9, 12, 17}, 5},
    {22, 18, {0, 1, 9, 15, 13, 18}, 6},
    {24, 24, {0, 1, 9, 24}, 4},
    {25, 25, {0, 1, 9, 24, 25}, 5},
};
constexpr FirstScreen kMainMenuFirst = {1, 1, {1}, 1};

// Whether an id names a screen (built here or a placeholder of one not built yet).
bool hasScreen(int32_t id)
{
    return (id >= 1 && id <= 9) || (id >= 12 && id <= 20) || id == 24 || id == 25 || id == 26 || id == 29;
}

bool internetConnected()
{
    const NetworkManager* manager = networkManager;
    return manager && manager->phase != NetworkManager::kPhaseIdle &&
           manager->connectionKind == NetworkManager::kConnectionInternet && manager->connectionOpen == 1;
}

void stopAllSound()
{
    if (!soundSystem) return;
    soundSystem->stopAllStreams();
    soundSystem->stopAllSe();
    soundSystem->stopAllVoices();
}

} // namespace

MainMenuSeq* mainMenuSeq = nullptr;

int32_t MainMenuSeq::startIdOfScene(int32_t sceneId)
{
    for (const SceneStart& row : kSceneStarts)
        if (row.scene == sceneId) return row.startId;
    return -1;
}

void mainMenuSeqSetScreenTable(const MenuScreenTableRow* rows, int32_t count)
{
    screenTable = rows;
    screenTableRows = rows ? count : 0;
}

TaskBase* mainMenuSeqCreateScene(TaskBase* parent)
{
    const int32_t start = MainMenuSeq::startIdOfScene(currentSceneId);
    return new MainMenuSeq(parent, start < 0 ? MainMenuSeq::kScreenMainMenu : start);
}

MainMenuSeq::MainMenuSeq(TaskBase* parent, int32_t startId) : TaskBase(kMenuGroup, parent)
{
    mainMenuSeq = this;
    menuSequencer = this;
    // Coming from the cabinet entry the entry's sound plays on into the menus.
    if (previousSceneId != SceneId::CabinetEntry) stopAllSound();

    const uint32_t archive = fileOpenArchive(kBackgroundArchive, 0, true);
    if (archive != kArchiveHandleNone) {
        background = layoutHolderCreate(this, archive, kBackgroundDrawKind);
        fileCloseArchive(archive);
    }
    guide = ButtonGuide::create(this, 0);
    if (guide) guide->setGuide(kGuideCaptionHidden);

    for (int i = 0; i < 2; ++i) {
        auto* text = new MessageManager(this, 1, 0);
        text->layer = kTextLayers[i];
        text->setFont(kTextFont);
        if (text->table()) text->table()->load(kTextTable);
        if (TextWriter* writer = text->writer()) {
            writer->layer = kTextLayers[i];
            writer->setScale(kGlyphScale, kGlyphScale);
            if (i == 0) writer->angle = kWindowTextAngle;
        }
        textManagers[i] = text;
    }

    resume(&startId);
    createFirstScreen(startId);
}

MainMenuSeq::~MainMenuSeq()
{
    if (stopSoundOnExit) stopAllSound();
    if (mainMenuSeq == this) mainMenuSeq = nullptr;
    if (menuSequencer == this) menuSequencer = nullptr;
    layoutHolderDestroy(background);
    background = nullptr;
    ButtonGuide::destroy(guide);
    guide = nullptr;
    current.reset();
    leaving.reset();
}

void MainMenuSeq::resume(int32_t* startId)
{
    MenuResumeState& resume = menuResumeState;
    if (!resume.pending) return;
    switch (resume.reason) {
    case MenuResumeState::kReasonNone:
        resume.pending = 0;
        break;
    case MenuResumeState::kReasonSingleSelect:
        *startId = kScreenSingleSelect;  // the screen clears pending
        break;
    case MenuResumeState::kReasonMultiSelect:
        *startId = kScreenMultiSelect;
        break;
    case MenuResumeState::kReasonViewing:
        push(kScreenEndToTitle);
        push(kScreenMainMenu);
        *startId = kScreenViewing;
        break;
    case MenuResumeState::kReasonOnline:
        if (!networkManager) break;
        push(kScreenEndToTitle);
        push(kScreenMainMenu);
        if (internetConnected()) {
            push(kScreenOnlineTop);
            *startId = kScreenViewing;
        } else {
            internetResetMenuState(true);
            *startId = kScreenMainMenu;
        }
        resume.pending = 0;
        break;
    default:
        break;
    }
}

void MainMenuSeq::createFirstScreen(int32_t startId)
{
    const FirstScreen* first = &kMainMenuFirst;
    for (const FirstScreen& row : kFirstScreens)
        if (row.startId == startId) first = &row;
    // Every sequence starts the online top menu's and the club pre-screen's panels with their
    // first entry. A sequence that opens on the online top menu or on the plain main menu
    // starts a fresh visit, so the panel the top menu was last left from goes too; the
    // sequences that resume deeper in the online screens keep it for their way back.
    internetMenuTransition = 0;
    clubPrevTransition = 0;
    if (first == &kMainMenuFirst || first->screenId == kScreenOnlineTop) internetTopMenuMemoryClear();
    for (int i = 0; i < first->count; ++i) push(first->pushed[i]);
    createScreen(first->screenId);
}

bool MainMenuSeq::push(int32_t id)
{
    // A full stack refuses the id: the deepest road of the menus uses six.
    if (depth >= kStackSize) return false;
    screenStack[depth++] = id;
    return true;
}

bool MainMenuSeq::createScreen(int32_t id)
{
    if (!hasScreen(id)) return false;
    // The screen before still lives and will empty the list of needed sound-effect groups
    // when it goes; the list is emptied now instead, so that what it holds after the new
    // screen is built is that screen's own request, kept to be put back then.
    const bool beforeStillLives = leaving.get() != nullptr && soundSystem;
    if (beforeStillLives)
        for (int32_t& group : soundSystem->seGroups) group = -1;
    CommonMenuTask* screen = nullptr;
    for (int32_t row = 0; row < screenTableRows && !screen; ++row)
        if (screenTable[row].screenId == id) screen = screenTable[row].factory(this, textManagers);
    if (!screen) screen = new MenuScreenPlaceholder(this, id);
    screen->inSequencer = 1;
    // The screen is drawn from this frame on, while it waits for a fade to end before it
    // starts: the bar shows its caption from the same frame, not the caption of the screen
    // before.
    if (auto* framed = dynamic_cast<CommonMenuFMTask*>(screen)) framed->showSequencerGuide();
    current.set(screen);
    if (beforeStillLives && soundSystem) {
        for (int i = 0; i < kSoundSeGroupSlots; ++i) keptSeGroups[i] = soundSystem->seGroups[i];
        seGroupsKept = 1;
    }
    return true;
}

void MainMenuSeq::killLeavingScreen()
{
    if (TaskBase* old = leaving.get()) {
        TaskBase::kill(old);
        // It is deleted after this frame: its teardown empties the list of needed groups.
        if (seGroupsKept == 1) seGroupsKept = 2;
    }
    leaving.reset();
}

void MainMenuSeq::restoreKeptSeGroups()
{
    if (seGroupsKept != 2) return;
    seGroupsKept = 0;
    if (!soundSystem) return;
    // Added as every screen adds its groups: the first free entry, unless already listed.
    int32_t* list = soundSystem->seGroups;
    for (int32_t group : keptSeGroups) {
        if (group == -1) continue;
        int free = 0;
        while (free < kSoundSeGroupSlots && list[free] != -1 && list[free] != group) ++free;
        if (free < kSoundSeGroupSlots && list[free] == -1) list[free] = group;
    }
}

OutgameTask* MainMenuSeq::currentScreen() const { return static_cast<OutgameTask*>(current.get()); }
OutgameTask* MainMenuSeq::leavingScreen() const { return static_cast<OutgameTask*>(leaving.get()); }

void MainMenuSeq::requestScreen(int32_t screenId)
{
    requestedId = screenId;
    changeRequested = 1;
}

void MainMenuSeq::requestInPlace(int32_t screenId)
{
    if (depth > 0) --depth;
    if (depth == 0) {
        state = kStateEnding;
        return;
    }
    requestScreen(screenId);
}

void MainMenuSeq::changeScreen(int32_t id)
{
    if (!changeRequested) {
        // A direct call: the current screen is set aside at once.
        killLeavingScreen();
        leaving.set(current.get());
        current.reset();
    }
    if (id == kScreenBack) {
        if (depth > 0) --depth;
        if (depth == 0) {
            state = kStateEnding;
            return;
        }
    } else {
        push(id);
    }
    const int32_t top = topId();
    if (top == kScreenEndToTitle || top == kScreenEndClassic || top == kScreenEndBlaze) {
        state = kStateEnding;
        return;
    }
    createScreen(top);
}

void MainMenuSeq::update()
{
    // The shared bar is stepped by the screens that need its name; its marks follow the
    // player's device on every screen.
    if (guide) guide->followInputDevice();
    restoreKeptSeGroups();
    switch (state) {
    case kStateWaitFade:
        // Wait until a fade still under way has stopped moving.
        if (fadeLevel == 0.0f || fadeLevel == lastFadeLevel) state = kStateRunning;
        lastFadeLevel = fadeLevel;
        break;
    case kStateRunning:
        if (changeRequested) {
            if (TaskBase* screen = current.get()) {
                leaving.set(screen);
                current.reset();
            } else {
                changeScreen(requestedId);
                changeRequested = 0;
            }
        }
        if (OutgameTask* old = leavingScreen(); old && old->canLeave()) killLeavingScreen();
        break;
    case kStateEnding:
        ending();
        break;
    default:
        break;
    }
}

void MainMenuSeq::ending()
{
    stopSoundOnExit = 0;
    if (!fadeStep(-1.0f) || sceneChangeMade) return;
    if (depth == 0) {
        sceneChangeMade = 1;
        sceneHistory.pop();
        return;
    }
    const int32_t top = topId();
    if (top == kScreenEndToTitle || top == kScreenMainMenu) {
        sceneChangeMade = 1;
        if (sceneHistory.top < kHistoryTop) sceneHistory.push(SceneId::MainMenu);
        sceneChangeUnwind(SceneId::Title);
    } else if (top == kScreenEndClassic || top == kScreenEndBlaze) {
        sceneChangeMade = 1;
        if (internetConnected()) {
            // Only a network game is told to come back to the menus. The single-player
            // select has already said where its play returns: a paid play to the game over,
            // which books it and closes the platform's play. Sent to the menus instead, that
            // play would stay open and the next single play chosen there would run on it
            // unpaid.
            if (matchSettings.matchKind == MatchKind::Network) Nubi::Main::matchReturnSceneId = kFlowToMenus;
        } else if (sceneHistory.top < kHistoryTop) {
            sceneHistory.push(SceneId::MainMenu);
        }
        sceneChangeUnwind(SceneId::CharacterSelect);
    }
    // Any other top: the sequence stays black.
}
