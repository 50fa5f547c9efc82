/*
 * Shows two record panels and an info panel that changes with the cursor, 0 for the rated page and
 * 1 for the casual one. The cursor, the tab-select mode and the back request live in the owning
 * screen; this page reads and writes them there. Activate creates the text manager and close
 * deletes it, so code that can run in between guards against null. Panel positions and lit images
 * are worked out again on each update.
 */
#include "mydata/MydataSeiseki_SeisekiTab.h"

#include "graphic/Flitmark/Layer.h"
#include "graphic/FlitmarkCastOps.h"
#include "graphic/FlitmarkScenePlayer.h"
#include "menu/CursorTable.h"
#include "menu/PopupLayer.h"
#include "mydata/MydataLayerParts.h"
#include "mydata/MydataScreenConstants.h"
#include "mydata/MydataSeisekiTask.h"

namespace {

// Row 0 links to kUpOffPage, which onCursorMoved turns into a back request, and to row 1; row 1
// links back to row 0.
constexpr CursorTableEntry kEntriesRecords[MydataSeiseki_SeisekiTab::kPanels] = {
    {"none", MydataSeiseki_SeisekiTab::kUpOffPage, 1, -1, -1, 0, 0, 0, 0, 0},
    {"none", 0, -1, -1, -1, 0, 0, 0, 0, 0},
};
constexpr CursorTable kTableRecords = {kEntriesRecords, MydataSeiseki_SeisekiTab::kPanels};

constexpr const char* kPanelLayer = "seiseki_long_panel1";
constexpr const char* kAnchors[MydataSeiseki_SeisekiTab::kPanels] = {"pos_seiseki_long_panel0", "pos_seiseki_long_panel1"};
constexpr const char* kFrameLayersRecords[] = {"index_seiseki", "setting_panel", "info_panel", "sub_index_panel0"};
constexpr const char* kHighlightLayersRecords[] = {"index_seiseki", "setting_panel", "seiseki_long_panel1", "info_panel",
                                            "sub_index_panel0"};

} // namespace

const CursorTable* MydataSeiseki_SeisekiTab::cursorTable() { return &kTableRecords; }

MydataSeiseki_SeisekiTab::MydataSeiseki_SeisekiTab(MydataSeisekiTask* owner_) : owner(owner_)
{
    buildPanels();
    // The screen holds one cursor table at a time, so activate installs this one again when the
    // page comes back.
    owner->setCursorTable(&kTableRecords);
}

MydataSeiseki_SeisekiTab::~MydataSeiseki_SeisekiTab()
{
    delete textManager;
    textManager = nullptr;
    for (Flitmark::LayerHandle& panel : panels) panel.release();
}

void MydataSeiseki_SeisekiTab::buildPanels()
{
    FlitmarkScenePlayer* player = owner->scenePlayer;
    panels[0] = popupFindLayer(player, kPanelLayer);
    // Panel 0 is the layout's own layer and panel 1 a copy of it, so without the first there is no
    // second.
    if (panels[0] && player) panels[1] = player->insertLayerCopy(panels[0]);
    for (int i = 0; i < kPanels; ++i) {
        // Each panel has a pair of images, plain then lit: 0 and 1 for the first panel, 2 and 3
        // for the second.
        mydataSelectImage(panels[i], "seiseki_long_panel_txt", 2 * i);
        popupPlayUnlessCurrent(panels[i], "loop_off");
        mydataShowLayer(panels[i], true);
    }
}

void MydataSeiseki_SeisekiTab::activate()
{
    owner->setCursorTable(&kTableRecords);
    popupPlayUnlessCurrent(popupFindLayer(owner->scenePlayer, "setting_panel"), "next_on0");
    setVisible(true);
    // Created before onCursorMoved, which fills the info panel through it.
    if (!textManager) textManager = new MyData::Text::Seiseki::TextManagerSeiseki(owner, owner->scenePlayer);
    onCursorMoved(0);
    // onCursorMoved has just played "on" for panel 0, but the focus is still on the tab row, so
    // the panel is put back to rest.
    popupPlayUnlessCurrent(panels[0], "loop_off");
    layoutPanels();
    showInfoPage();
}

void MydataSeiseki_SeisekiTab::close()
{
    setVisible(false);
    // Runs while the text manager still exists. During the screen's construction there is none
    // yet, and showInfoPage then sets the title and animation without text.
    showInfoPage();
    delete textManager;
    textManager = nullptr;
}

void MydataSeiseki_SeisekiTab::enterPanel()
{
    // Leaves panel 0 playing "on", which is wanted here because the focus moves into the page.
    onCursorMoved(0);
    popupPlayUnlessCurrent(popupFindLayer(owner->scenePlayer, "setting_panel"), "off0");
    owner->setTabArrowsVisible(false);
}

void MydataSeiseki_SeisekiTab::leavePanel()
{
    // Resets the cursor and info panel to the first row. It also lights panel 0, so "loop_off" has
    // to come after it.
    onCursorMoved(0);
    popupPlayUnlessCurrent(panels[0], "loop_off");
    popupPlayUnlessCurrent(popupFindLayer(owner->scenePlayer, "setting_panel"), "on0");
    owner->setTabArrowsVisible(true);
}

void MydataSeiseki_SeisekiTab::setVisible(bool visible)
{
    for (const Flitmark::LayerHandle& panel : panels) mydataShowLayer(panel, visible);
}

void MydataSeiseki_SeisekiTab::update()
{
    layoutPanels();
    if (textManager) textManager->update();
}

// The anchors are casts inside the tab row layer, so reading their world positions each frame
// keeps the panels attached while that layer animates. If the tab row is not found, the panels go
// to 0, 0.
void MydataSeiseki_SeisekiTab::layoutPanels()
{
    Flitmark::LayerHandle tabRow = popupFindLayer(owner->scenePlayer, "setting_panel");
    for (int i = 0; i < kPanels; ++i) {
        if (!panels[i]) continue;
        float at[2] = {0.0f, 0.0f};
        if (tabRow) popupCastWorldPosition(tabRow->findCast(kAnchors[i]), at);
        // A panel is lit when the focus is inside the page and the cursor is on it: panel 1 then
        // shows image 3, otherwise image 2.
        const bool lit = owner->tabSelectMode == 0 && owner->cursor == i;
        mydataSelectImage(panels[i], "seiseki_long_panel_txt", 2 * i + (lit ? 1 : 0));
        flitSetCastPosition(panels[i]->findCast("seiseki_long_panel"), at[0], at[1]);
    }
}

// Uses textManager unchecked; both callers test it first.
void MydataSeiseki_SeisekiTab::watchInfoPanel()
{
    Flitmark::LayerHandle info = popupFindLayer(owner->scenePlayer, "info_panel");
    textManager->watchLayer(info);
}

void MydataSeiseki_SeisekiTab::playScreenInOut(bool in)
{
    FlitmarkScenePlayer* player = owner->scenePlayer;
    // The end of this press reaches the screen's onPressFinished, which finishes the intro for
    // kPressIn and requests the exit for kPressOut.
    owner->requestLayerPress(player, "index_seiseki", in ? MydataSeisekiTask::kPressIn : MydataSeisekiTask::kPressOut);
    for (const char* name : kFrameLayersRecords) {
        Flitmark::LayerHandle layer = popupFindLayer(player, name);
        popupPlayUnlessCurrent(layer, in ? "in" : "out");
        mydataShowLayer(layer, true);
    }
    const bool watched = textManager && popupFindLayer(player, "info_panel");
    if (watched) watchInfoPanel();
    popupPlayUnlessCurrent(panels[0], "off");
    mydataShowLayer(panels[0], true);
    if (watched) {
        // The pose is applied before the text update so that the text works from the animations
        // just started, not from the previous pose.
        popupApplyPose(player);
        textManager->update();
    }
}

void MydataSeiseki_SeisekiTab::onButton(int32_t kind, int32_t)
{
    // Kind 1 starts the out animation; other kinds do nothing on this page.
    if (kind == 1) playScreenInOut(false);
}

bool MydataSeiseki_SeisekiTab::onCursorMoved(int32_t to)
{
    // A move off the page is accepted but changes no panel. It raises backRequested, and the
    // screen's update then calls leavePanel, which tidies the highlights.
    if (to >= kUpOffPage) {
        owner->backRequested = 1;
        if (to == kUpOffPage) owner->cursor = 0;
        return true;
    }
    // Stored before showInfoPage, which picks its page from the owner's cursor.
    owner->cursor = to;
    for (int i = 0; i < kPanels; ++i) {
        // A panel that loses the cursor plays "off" just when it is in a lit animation. Moving
        // from 0 to 1 turns panel 0 off, while a panel already at rest is not made to play it
        // again.
        if (i == to) popupPlayUnlessCurrent(panels[i], "on");
        else if (mydataCurrentIsAny(panels[i], mydata::kLitAnimations, mydata::kLitAnimationCount)) popupPlayUnlessCurrent(panels[i], "off");
    }
    showInfoPage();
    return true;
}

void MydataSeiseki_SeisekiTab::showSubIndexTitle(int32_t image)
{
    Flitmark::LayerHandle sub = popupFindLayer(owner->scenePlayer, "sub_index_panel0");
    // The title shares its layer with these medal casts, so they are hidden to leave the title
    // alone in view.
    for (const char* cast : {"sub_index_txt_medal", "sub_index_txt_medal_no", "sub_index_txt_medal_00", "sub_index_txt_medal_0"})
        mydataShowCast(sub, cast, false);
    mydataShowCast(sub, "sub_index_txt_title", true);
    mydataSelectImage(sub, "sub_index_txt_title", image);
}

void MydataSeiseki_SeisekiTab::showInfoPage()
{
    const int32_t at = owner->cursor;
    // The cursor doubles as the title's image number, 0 or 1. With any other cursor the title is
    // still set, but the info panel keeps its current page.
    showSubIndexTitle(at);
    Flitmark::LayerHandle info = popupFindLayer(owner->scenePlayer, "info_panel");
    if (at == 0) {
        popupPlayUnlessCurrent(info, "league");
        if (textManager) textManager->showRatedPage();
    } else if (at == 1) {
        popupPlayUnlessCurrent(info, "kigaru");
        if (textManager) textManager->showCasualPage();
    } else {
        return;
    }
    if (!textManager) return;
    // Order matters: the page's animation and text are chosen above, then the layer is watched,
    // posed and updated, so the new page is complete without waiting for the next frame.
    watchInfoPanel();
    popupApplyPose(owner->scenePlayer);
    textManager->update();
}

// After the intro the tab row takes its focused look, "on0"; after a cursor press the highlighted
// layers are settled. The false returned here becomes the screen's own answer.
bool MydataSeiseki_SeisekiTab::onPressFinished(const char*, uint8_t value)
{
    if (value == MydataSeisekiTask::kPressIn)
        popupPlayUnlessCurrent(popupFindLayer(owner->scenePlayer, "setting_panel"), "on0");
    else if (value == MydataSeisekiTask::kPressCursor)
        mydataSettleHighlights(owner->scenePlayer, kHighlightLayersRecords, int(sizeof kHighlightLayersRecords / sizeof *kHighlightLayersRecords));
    return false;
}
