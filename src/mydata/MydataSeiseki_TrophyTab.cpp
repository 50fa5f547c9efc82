/*
 * Drives one trophy page: `kind` picks a row of kNames, and that row supplies the layer, cast and
 * animation names the methods use. The constructor builds the panels once; activate and close then
 * show and hide them and make and delete the text manager. Cursor moves arrive in onCursorMoved,
 * which stores the position in the owner, lights one panel and refreshes the information panel
 * through showTrophyInfo. update puts panels and icon back on their anchors before it updates the
 * texts. What counts as unlocked comes from the owner's trophyFlags, which are used for pictures
 * and texts only once trophyFlagsLoaded is set.
 */
#include "mydata/MydataSeiseki_TrophyTab.h"

#include <string>

#include "graphic/Flitmark/Layer.h"
#include "graphic/FlitmarkCastOps.h"
#include "graphic/FlitmarkScenePlayer.h"
#include "menu/CursorTable.h"
#include "menu/PopupLayer.h"
#include "mydata/MydataLayerParts.h"
#include "mydata/MydataScreenConstants.h"
#include "mydata/MydataSeisekiTask.h"

namespace {

constexpr int kKinds = 3;
constexpr int kImageCasts = 4;

// `anchorPrefix` gets the panel number appended to name a cast of "setting_panel". `activate`,
// `enter` and `leave` are animations of that same layer, not of the panels.
struct KindNames {
    const char* panelLayer;
    const char* imageCasts[kImageCasts];
    const char* anchorPrefix;
    const char* iconLayer;
    const char* iconCast;
    const char* activate;
    const char* enter;
    const char* leave;
};
constexpr KindNames kNames[kKinds] = {
    {"gold_collection",
     {"gold_collection_on", "gold_collection_flame", "gold_collection_shadow0", "gold_collection_shadow1"},
     "pos_gold_collection", "info_gold_collection_icon", "gold_collection_icon", "next_on1", "off1", "on1"},
    {"silver_collection",
     {"silver_collection_on", "silver_collection_flame", "silver_collection_shadow0", "silver_collection_shadow1"},
     "pos_silver_collection", "info_silver_collection_icon", "silver_collection_icon", "next_on2", "off2", "on2"},
    {"bronze_collection",
     {"bronze_collection_on", "bronze_collection_flame", "bronze_collection_shadow0", "bronze_collection_shadow1"},
     "pos_bronze_collection", "info_bronze_collection_icon", "bronze_collection_icon", "next_on3", "off3", "on3"},
};

// The numbers after the name are the cursor values for up, down, left and right, with -1 where the
// grid has no neighbour. Panel 6 has 1, 11, 5, 7; panel 9 has -1 for down because the last row
// holds only panels 10 to 13. The top row's up values must stay in step with kUpOffPage, as
// onCursorMoved subtracts it to get the column.
constexpr CursorTableEntry kEntriesTrophy[MydataSeiseki_TrophyTab::kPanels] = {
    {"none", 1025, 5, -1, 1, 0, 0, 0, 0, 0}, {"none", 1026, 6, 0, 2, 0, 0, 0, 0, 0},
    {"none", 1027, 7, 1, 3, 0, 0, 0, 0, 0},  {"none", 1028, 8, 2, 4, 0, 0, 0, 0, 0},
    {"none", 1029, 9, 3, -1, 0, 0, 0, 0, 0}, {"none", 0, 10, -1, 6, 0, 0, 0, 0, 0},
    {"none", 1, 11, 5, 7, 0, 0, 0, 0, 0},    {"none", 2, 12, 6, 8, 0, 0, 0, 0, 0},
    {"none", 3, 13, 7, 9, 0, 0, 0, 0, 0},    {"none", 4, -1, 8, -1, 0, 0, 0, 0, 0},
    {"none", 5, -1, -1, 11, 0, 0, 0, 0, 0},  {"none", 6, -1, 10, 12, 0, 0, 0, 0, 0},
    {"none", 7, -1, 11, 13, 0, 0, 0, 0, 0},  {"none", 8, -1, 12, -1, 0, 0, 0, 0, 0},
};
constexpr CursorTable kTableTrophy = {kEntriesTrophy, MydataSeiseki_TrophyTab::kPanels};

constexpr const char* kFrameLayersTrophy[] = {"index_seiseki", "setting_panel", "info_panel", "sub_index_panel0"};
constexpr const char* kHighlightLayersTrophy[] = {
    "index_seiseki", "setting_panel", "info_panel", "sub_index_panel0", "gold_collection", "silver_collection",
    "bronze_collection", "info_gold_collection_icon", "info_silver_collection_icon", "info_bronze_collection_icon",
    "info_platinum_collection_icon"};

} // namespace

const CursorTable* MydataSeiseki_TrophyTab::cursorTable() { return &kTableTrophy; }

// An out-of-range kind becomes 0, so kNames[kind] can be indexed without a check everywhere else.
// buildPanels reads the owner's scene player, which therefore has to be set before the page is
// made.
MydataSeiseki_TrophyTab::MydataSeiseki_TrophyTab(MydataSeisekiTask* owner_, int32_t kind_)
    : kind(kind_ >= 0 && kind_ < kKinds ? kind_ : 0), owner(owner_)
{
    buildPanels();
    owner->setCursorTable(&kTableTrophy);
}

MydataSeiseki_TrophyTab::~MydataSeiseki_TrophyTab()
{
    delete textManager;
    textManager = nullptr;
    for (Flitmark::LayerHandle& panel : panels) panel.release();
}

Flitmark::LayerHandle MydataSeiseki_TrophyTab::bigIconLayer() const
{
    return popupFindLayer(owner->scenePlayer, kNames[kind].iconLayer);
}

// The flags are read by display position, fourteen to a kind: silver position 3 is index 14 * 1 +
// 3 = 17. The bound on position matters, since position 14 of gold would otherwise read the first
// silver flag.
bool MydataSeiseki_TrophyTab::unlockedAt(int32_t position) const
{
    const int32_t index = kPanels * kind + position;
    return position >= 0 && position < kPanels && index < MydataSeisekiTask::kTrophies && owner->trophyFlags[index] != 0;
}

void MydataSeiseki_TrophyTab::buildPanels()
{
    FlitmarkScenePlayer* player = owner->scenePlayer;
    panels[0] = popupFindLayer(player, kNames[kind].panelLayer);
    // Without the layout's panel or a scene player the remaining handles stay empty, and
    // layoutPanels skips empty ones.
    for (int i = 1; i < kPanels && panels[0] && player; ++i) panels[i] = player->appendLayerCopy(panels[0]);
    for (Flitmark::LayerHandle& panel : panels) {
        // Every panel starts locked; refreshPanelImages replaces the pictures once the owner has
        // the flags.
        for (const char* cast : kNames[kind].imageCasts) mydataSelectImage(panel, cast, kLockedImage);
        popupPlayUnlessCurrent(panel, "loop_off");
        mydataShowLayer(panel, true);
    }
}

void MydataSeiseki_TrophyTab::activate()
{
    // Set again although the constructor did so, because the owner holds one current table and
    // another page may have replaced it.
    owner->setCursorTable(&kTableTrophy);
    popupPlayUnlessCurrent(popupFindLayer(owner->scenePlayer, "setting_panel"), kNames[kind].activate);
    setVisible(true);
    // Must come before onCursorMoved(0): showTrophyInfo writes no texts while there is no text
    // manager.
    if (!textManager) textManager = new MyData::Text::Trophy::TextManagerTrophy(owner, owner->scenePlayer, kind);
    if (owner->trophyFlagsLoaded) refreshPanelImages();
    setInfoIconVisible(true);
    onCursorMoved(0);
    // onCursorMoved(0) has just lit panel 0, but the focus is still on the tab row, so the panel
    // goes back to its unlit loop.
    popupPlayUnlessCurrent(panels[0], "loop_off");
    layoutPanels();
}

// The panels are only hidden and keep their pictures; the text manager is deleted, and the next
// activate makes a new one.
void MydataSeiseki_TrophyTab::close()
{
    setVisible(false);
    setInfoIconVisible(false);
    delete textManager;
    textManager = nullptr;
}

void MydataSeiseki_TrophyTab::enterPanel()
{
    // Set before the cursor call, because showTrophyInfo chooses between the trophy number and the
    // page title by this flag.
    panelFocus = 1;
    onCursorMoved(0);
    popupPlayUnlessCurrent(popupFindLayer(owner->scenePlayer, "setting_panel"), kNames[kind].enter);
    owner->setTabArrowsVisible(false);
}

void MydataSeiseki_TrophyTab::leavePanel()
{
    // Cleared first so that the cursor call brings the page title back; the call also lights panel
    // 0, which the next line undoes.
    panelFocus = 0;
    onCursorMoved(0);
    popupPlayUnlessCurrent(panels[0], "loop_off");
    popupPlayUnlessCurrent(popupFindLayer(owner->scenePlayer, "setting_panel"), kNames[kind].leave);
    owner->setTabArrowsVisible(true);
}

void MydataSeiseki_TrophyTab::setVisible(bool visible)
{
    for (const Flitmark::LayerHandle& panel : panels) mydataShowLayer(panel, visible);
}

void MydataSeiseki_TrophyTab::setInfoIconVisible(bool visible) { mydataShowLayer(bigIconLayer(), visible); }

void MydataSeiseki_TrophyTab::update()
{
    layoutPanels();
    layoutInfoIcon();
    if (textManager) textManager->update();
}

void MydataSeiseki_TrophyTab::layoutPanels()
{
    Flitmark::LayerHandle tabRow = popupFindLayer(owner->scenePlayer, "setting_panel");
    if (!tabRow) return;
    char anchor[40];
    for (int i = 0; i < kPanels; ++i) {
        if (!panels[i]) continue;
        // For silver and panel 12 this gives "pos_silver_collection12", well within the 40 bytes.
        std::snprintf(anchor, sizeof anchor, "%s%d", kNames[kind].anchorPrefix, i);
        float at[2] = {0.0f, 0.0f};
        popupCastWorldPosition(tabRow->findCast(anchor), at);
        flitSetCastPosition(panels[i]->findCast("null_all"), at[0], at[1]);
    }
}

// The big icon is a layer of its own, not part of the information panel, so it has to be moved
// onto the panel's anchor each frame to follow its animation.
void MydataSeiseki_TrophyTab::layoutInfoIcon()
{
    Flitmark::LayerHandle info = popupFindLayer(owner->scenePlayer, "info_panel");
    Flitmark::LayerHandle icon = bigIconLayer();
    if (!info || !icon) return;
    float at[2] = {0.0f, 0.0f};
    popupCastWorldPosition(info->findCast("pos_trophy_icon"), at);
    flitSetCastPosition(icon->findCast(kNames[kind].iconCast), at[0], at[1]);
}

void MydataSeiseki_TrophyTab::refreshPanelImages()
{
    for (int i = 0; i < kPanels; ++i) {
        // Pictures 0 to 13 belong to the positions of the kind, and kLockedImage (14) is the one
        // after them.
        const int32_t image = unlockedAt(i) ? i : kLockedImage;
        for (const char* cast : kNames[kind].imageCasts) mydataSelectImage(panels[i], cast, image);
    }
}

void MydataSeiseki_TrophyTab::playScreenInOut(bool in)
{
    FlitmarkScenePlayer* player = owner->scenePlayer;
    // The value queued here comes back in onPressFinished when the press ends.
    owner->requestLayerPress(player, "index_seiseki", in ? MydataSeisekiTask::kPressIn : MydataSeisekiTask::kPressOut);
    for (const char* name : kFrameLayersTrophy) {
        Flitmark::LayerHandle layer = popupFindLayer(player, name);
        popupPlayUnlessCurrent(layer, in ? "in" : "out");
        // Shown for "out" as well, so the layer is visible while it plays its way off.
        mydataShowLayer(layer, true);
    }
    Flitmark::LayerHandle info = popupFindLayer(player, "info_panel");
    // Done after the loop, so the text manager watches the in or out animation just started rather
    // than the previous one.
    if (textManager && info) {
        textManager->watchLayer(info);
        popupApplyPose(player);
        textManager->update();
    }
}

void MydataSeiseki_TrophyTab::onButton(int32_t buttonKind, int32_t)
{
    // Only back acts here; decide and the extra buttons do nothing on this page.
    if (buttonKind == 1) playScreenInOut(false);
}

bool MydataSeiseki_TrophyTab::onCursorMoved(int32_t to)
{
    // Up from the top row: 1027 becomes column 2, stored as the owner's cursor along with the
    // request to go back. The panels are left as they are here; leavePanel resets the lighting.
    if (to >= kUpOffPage && to < kUpOffPage + 5) {
        owner->backRequested = 1;
        owner->cursor = to - kUpOffPage;
        return true;
    }
    // Refuses -1, the table's mark for no neighbour, and anything past the last panel, leaving
    // cursor and lighting unchanged.
    if (to < 0 || to >= kPanels) return false;
    owner->cursor = to;
    for (int i = 0; i < kPanels; ++i) {
        if (i == to) popupPlayUnlessCurrent(panels[i], "on");
        else if (mydataCurrentIsAny(panels[i], mydata::kLitAnimations, mydata::kLitAnimationCount)) popupPlayUnlessCurrent(panels[i], "off");
    }
    showTrophyInfo();
    return true;
}

void MydataSeiseki_TrophyTab::showTrophyInfo()
{
    // The owner's cursor may hold a value that is no panel of this page, so such a value shows
    // trophy 0.
    const int32_t at = owner->cursor >= 0 && owner->cursor < kPanels ? owner->cursor : 0;
    FlitmarkScenePlayer* player = owner->scenePlayer;
    Flitmark::LayerHandle info = popupFindLayer(player, "info_panel");
    popupPlayUnlessCurrent(info, "medal");
    if (panelFocus) showSubIndexNumber(at + 1);
    else showSubIndexTitle();
    mydataSelectImage(bigIconLayer(), kNames[kind].iconCast, unlockedAt(at) ? at : kLockedImage);
    layoutInfoIcon();
    // Icon and heading are already right at this point, with the locked picture wherever no flag
    // is set; the texts wait for the flags.
    if (!owner->trophyFlagsLoaded || !textManager) return;
    textManager->watchLayer(info);
    textManager->showTrophyTexts(at);
    popupApplyPose(player);
    textManager->update();
}

// The number runs from 1 to 14 and each digit is picked as an image index: 14 gives images 1 and
// 4, 7 gives 0 and 7. Title and number share one layer, so each of the two methods hides the
// other's casts.
void MydataSeiseki_TrophyTab::showSubIndexNumber(int32_t number)
{
    Flitmark::LayerHandle sub = popupFindLayer(owner->scenePlayer, "sub_index_panel0");
    mydataShowLayer(sub, true);
    for (const char* cast : {"sub_index_txt_medal", "sub_index_txt_medal_no", "sub_index_txt_medal_00", "sub_index_txt_medal_0"})
        mydataShowCast(sub, cast, true);
    mydataShowCast(sub, "sub_index_txt_title", false);
    mydataSelectImage(sub, "sub_index_txt_medal", kind);
    mydataSelectImage(sub, "sub_index_txt_medal_00", number / 10);
    mydataSelectImage(sub, "sub_index_txt_medal_0", number % 10);
}

void MydataSeiseki_TrophyTab::showSubIndexTitle()
{
    Flitmark::LayerHandle sub = popupFindLayer(owner->scenePlayer, "sub_index_panel0");
    for (const char* cast : {"sub_index_txt_medal", "sub_index_txt_medal_no", "sub_index_txt_medal_00", "sub_index_txt_medal_0"})
        mydataShowCast(sub, cast, false);
    mydataShowCast(sub, "sub_index_txt_title", true);
    // The page titles start at image 2: gold 2, silver 3, bronze 4.
    mydataSelectImage(sub, "sub_index_txt_title", kind + 2);
}

// Returns false for every value, so the pending press always ends. Highlights are settled after an
// in or cursor press but not after the out press.
bool MydataSeiseki_TrophyTab::onPressFinished(const char*, uint8_t value)
{
    if (value == MydataSeisekiTask::kPressIn || value == MydataSeisekiTask::kPressCursor)
        mydataSettleHighlights(owner->scenePlayer, kHighlightLayersTrophy, int(sizeof kHighlightLayersTrophy / sizeof *kHighlightLayersTrophy));
    return false;
}
