/*
 * Drives a menu screen whose pages share one scene player and one cursor, and hands input to
 * whichever page is current. The constructor opens the layout, builds the pages, closes them and
 * activates page 0; after that tabSelectMode decides whether a button acts on the tab row or goes
 * to the page. A page asks to be left by setting backRequested, which update turns into a back
 * press. Layer presses report their end to onPressFinished, which marks the intro as done and,
 * after the out animation, requests the exit.
 */
#include "mydata/MydataSeisekiTask.h"

#include "graphic/Flitmark/Layer.h"
#include "graphic/FlitmarkScenePlayer.h"
#include "graphic/ResFlitmarkProject.h"
#include "menu/FlitmarkScenePlayerWithObserver.h"
#include "menu/InternetTopMenuMemory.h"
#include "menu/PopupLayer.h"
#include "mydata/MydataLayerParts.h"
#include "mydata/MydataSeiseki_SeisekiTab.h"
#include "mydata/MydataSeiseki_TrophyTab.h"
#include "mydata/MydataScreenConstants.h"
#include "mydata/MydataTextArchives.h"
#include "runtime/FileArchive.h"
#include "runtime/Input.h"
#include "runtime/SoundSystemXAudio2.h"

namespace {

using namespace mydata;

constexpr const char* kSeisekiArchive = "mydata/seiseki/seiseki.narc";
constexpr const char* kSeisekiScene = "seiseki";
constexpr uint32_t kRight = 0x10, kLeft = 0x20, kUp = 0x40, kDown = 0x80, kBackButton = 0x2;

constexpr const char* kHiddenAtStart[] = {
    "setting_panel", "seiseki_long_panel1", "info_panel", "sub_index_panel0", "gold_collection", "silver_collection",
    "bronze_collection", "platinum_collection", "info_silver_collection_icon", "info_gold_collection_icon",
    "info_bronze_collection_icon", "info_platinum_collection_icon"};

// An index outside the player states, such as -1, reads as nothing pressed, so callers need no
// check of their own.
uint32_t triggered(int player)
{
    return player >= 0 && player < Input::kPlayerCount ? Input::inputPlayerStates[player].trigger : 0;
}

} // namespace

MydataSeisekiTask::MydataSeisekiTask(TaskBase* parent) : CommonPopupOwnerMenuTask(parent)
{
    mydataLoadTextArchives();
    trophyFlagsLoaded = readTrophyFlags() ? 1 : 0;

    const uint32_t handle = fileOpenArchive(kSeisekiArchive, 0, true);
    if (handle != kArchiveHandleNone) {
        project = new ResFlitmarkProject(this, handle, 0, 1);
        // The archive handle is needed just to build the project, so it is closed here and not
        // kept as a member.
        fileCloseArchive(handle);
        scenePlayer = createScenePlayerWithObserver(this, this, project, kSeisekiScene);
        scenePlayer->playerFlags &= static_cast<uint16_t>(~playerflag::kNoUpdateOnEnqueue);
        scenePlayer->layer = kSceneLayer;
        scenePlayer->setVisible(true);
    }
    windowPlayer = scenePlayer;
    // Hide first, build later: the records page shows its panel, the tab row, the info panel and
    // the sub index again when it is activated and played in.
    for (const char* name : kHiddenAtStart) mydataShowLayer(scenePlayer, name, false);
    Flitmark::LayerHandle arrows = popupFindLayer(scenePlayer, "setting_arrow");
    popupPlayUnlessCurrent(arrows, "in");
    mydataShowLayer(arrows, true);

    recordsTab = new MydataSeiseki_SeisekiTab(this);
    goldTab = new MydataSeiseki_TrophyTab(this, 0);
    silverTab = new MydataSeiseki_TrophyTab(this, 1);
    bronzeTab = new MydataSeiseki_TrophyTab(this, 2);
    // Every page starts closed, so the one activated below is the one left showing. Activating
    // also installs that page's cursor table over whatever the constructors left behind.
    for (int32_t t = 0; t < kTabs; ++t) page(t)->close();
    currentTab = 0;
    currentPage = recordsTab;
    currentPage->activate();

    guideCaption = kGuideCaption;
    whiteBoxVisible = 1;
    // Must follow activate, which creates the text manager this call uses for the info panel. It
    // also requests the kPressIn press whose end sets introDone.
    recordsTab->playScreenInOut(true);
    soundLoadSeGroup(kSeGroupsOneAndTwo);
    soundPlayBgm(kMusicMenu);
}

MydataSeisekiTask::~MydataSeisekiTask()
{
    // currentPage points at one of these four objects and owns nothing, so it is cleared with them
    // and not deleted.
    delete recordsTab;
    delete goldTab;
    delete silverTab;
    delete bronzeTab;
    recordsTab = nullptr;
    goldTab = silverTab = bronzeTab = nullptr;
    currentPage = nullptr;
    internetResetMenuState(false);
    mydataReleaseTextArchives();
    if (soundSystem) {
        for (int32_t& group : soundSystem->seGroups) group = -1;
        soundSystem->unloadVoiceBanks();
    }
    windowPlayer = nullptr;
}

Mydata_TabBase* MydataSeisekiTask::page(int32_t index) const
{
    switch (index) {
    case 0: return recordsTab;
    case 1: return goldTab;
    case 2: return silverTab;
    case 3: return bronzeTab;
    default: return nullptr;
    }
}

// Slot p takes the flag at mydataTrophyDisplayOrder[p]: if entry 0 held 5, trophyFlags[0] would be
// flags[5]. Without flags the array stays as it was and false tells update to ask again.
bool MydataSeisekiTask::readTrophyFlags()
{
    const uint8_t* flags = mydataTrophyFlags(nullptr);
    if (!flags) return false;
    for (int p = 0; p < kTrophies; ++p) trophyFlags[p] = flags[mydataTrophyDisplayOrder[p]];
    return true;
}

void MydataSeisekiTask::update()
{
    CommonPopupOwnerMenuTask::update();
    if (currentPage) currentPage->update();
    updatePanelPress();
    // One direction is handled per frame, right before left before down. This block runs ahead of
    // the back request below, so a press that takes the cursor off a page through backRequested
    // cannot also switch tabs in the same frame.
    if (state == kStateInput && !pressPending && tabSelectMode == 1) {
        const uint32_t pressed = triggered(menuInputPlayer);
        if (pressed & kRight) switchTab(true);
        else if (pressed & kLeft) switchTab(false);
        else if (pressed & kDown) onButton(kButtonKindDecide, 0);
    }
    // Cleared after the call, not before, so the flag is still set while the page is being left.
    if (backRequested) {
        onButton(kButtonKindBack, 0);
        backRequested = 0;
    }
    if (!trophyFlagsLoaded) {
        trophyFlagsLoaded = readTrophyFlags() ? 1 : 0;
        // Page 0 is the one page that is not a trophy tab, so this test is what makes the cast
        // valid.
        if (trophyFlagsLoaded && currentTab != 0)
            static_cast<MydataSeiseki_TrophyTab*>(currentPage)->refreshPanelImages();
    }
}

// The old page closes while currentPage still names it, then the new one is activated. The cursor
// is zeroed first because closing the records page redraws its info panel from that cursor.
void MydataSeisekiTask::switchTab(bool right)
{
    cursor = prevCursor = 0;
    popupPlay(popupFindLayer(scenePlayer, "setting_arrow"), right ? "press_r" : "press_l");
    requestLayerPress(scenePlayer, "setting_arrow", right ? kPressArrowRight : kPressArrowLeft);
    // Stepping left adds kTabs - 1 to keep the remainder from going negative: from page 0, (0 + 3)
    // % 4 gives 3; right from page 3, (3 + 1) % 4 gives 0.
    const int32_t next = (currentTab + (right ? 1 : kTabs - 1)) % kTabs;
    currentPage->close();
    currentTab = next;
    currentPage = page(next);
    currentPage->activate();
    if (introDone) soundPlaySe(kSoundCursor);
}

void MydataSeisekiTask::setTabArrowsVisible(bool visible) { mydataShowLayer(scenePlayer, "setting_arrow", visible); }

void MydataSeisekiTask::updatePanelPress()
{
    Flitmark::LayerHandle row = popupFindLayer(scenePlayer, "setting_panel");
    // A press animation is left to finish before it is swapped for its resting one, press2 for
    // loop_off2 for instance.
    if (!row || !menuLayerPlayDone(*row)) return;
    static const char* const kPress[kTabs] = {"press0", "press1", "press2", "press3"};
    static const char* const kRest[kTabs] = {"loop_off0", "loop_off1", "loop_off2", "loop_off3"};
    for (int t = 0; t < kTabs; ++t)
        if (popupIsCurrent(row, kPress[t])) popupPlayUnlessCurrent(row, kRest[t]);
}

// On the tab row decide enters the page and back starts its out animation; inside a page decide is
// passed on and back returns to the tab row. Update also calls this for down on the tab row and
// for backRequested, so the sound is picked from what was really pressed.
void MydataSeisekiTask::onButton(int32_t kind, int32_t at)
{
    if (!currentPage) return;
    if (kind == kButtonKindDecide) {
        if (tabSelectMode == 1) {
            tabSelectMode = 0;
            currentPage->enterPanel();
            if (decidedThisFrame) soundPlaySe(kSoundDecide);
            else if (triggered(menuInputPlayer) & kDown) soundPlaySe(kSoundCursor);
        } else {
            // Set before the call so that the page can read it while handling the button.
            currentPage->decideByButton = decidedThisFrame;
            currentPage->onButton(kButtonKindDecide, at);
        }
        return;
    }
    if (kind != kButtonKindBack) return;
    if (tabSelectMode == 1) {
        currentPage->decideByButton = decidedThisFrame;
        // tabSelectMode stays 1 here: the screen is left later, when the kPressOut press ends.
        currentPage->onButton(kButtonKindBack, at);
        popupPlayUnlessCurrent(popupFindLayer(scenePlayer, "setting_arrow"), "out");
    } else {
        tabSelectMode = 1;
        currentPage->leavePanel();
    }
    if (triggered(0) & kBackButton) soundPlaySe(kSoundBack);
    else if (triggered(menuInputPlayer) & kUp) soundPlaySe(kSoundCursor);
}

bool MydataSeisekiTask::onCursorMoved(int32_t to)
{
    if (tabSelectMode == 1 || !currentPage) return false;
    const bool accepted = currentPage->onCursorMoved(to);
    // A move that asked for back stays silent here, since onButton picks the sound for leaving the
    // page.
    if (accepted && !backRequested) soundPlaySe(kSoundCursor);
    return accepted;
}

bool MydataSeisekiTask::onPressFinished(const char* layerName, uint8_t value)
{
    // The page handles the end of the press first, and its answer is what gets returned; the
    // switch below does not change it.
    const bool keep = currentPage ? currentPage->onPressFinished(layerName, value) : false;
    Flitmark::LayerHandle arrows = popupFindLayer(scenePlayer, "setting_arrow");
    switch (value) {
    case kPressIn:
        popupPlayUnlessCurrent(arrows, "loop");
        if (currentTab == 0) recordsTab->layoutPanels();
        introDone = 1;
        break;
    // Leaving waits for this point so that the out animation is seen to its end.
    case kPressOut: requestBack(); break;
    case kPressArrowRight:
    case kPressArrowLeft: popupPlayUnlessCurrent(arrows, "loop"); break;
    default: break;
    }
    return keep;
}
