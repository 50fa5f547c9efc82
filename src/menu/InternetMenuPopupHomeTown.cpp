/*
 * Lets the player choose an area and a region, and stores the choice once the popup closes. A left
 * or right move from a row arrives as an arrow cell, which setCursor turns into a step through the
 * area table; the steps keep index, code, slot and list value in agreement, and the button images
 * are drawn from them. Closing only marks a save state: the updates that follow write the codes,
 * call the online services and wait for them. Opening again leaves the last area and region as
 * they were.
 */
#include "menu/InternetMenuPopupHomeTown.h"

#include "graphic/Flitmark/Layer.h"
#include "graphic/FlitmarkCastOps.h"
#include "graphic/FlitmarkScenePlayer.h"
#include "menu/InternetFlitmarkExt.h"
#include "menu/PopupLayer.h"
#include "menu/PopupOnlineServices.h"
#include "runtime/PlayerTable.h"
#include "runtime/SoundSystemXAudio2.h"

namespace {

constexpr int32_t kSoundDecide = 72;
constexpr int32_t kSoundBack = 73;
constexpr int32_t kSoundCursor = 75;
constexpr int32_t kActionPressed = 4;
constexpr int32_t kActionPressedOther = 5;
constexpr int32_t kActionArrow = 6;
constexpr int32_t kLastArea = 8;
constexpr int32_t kLastPrefecture = 47;

constexpr const char* kWindowLayer = "window_popup_bg";
constexpr const char* kRightArrow = "right_arrow_button";
constexpr const char* kLeftArrow = "left_arrow_button";
constexpr const char* kButton = "hometown_button";

// One area: its code and its region list, a run of consecutive values or an explicit list.
struct HomeArea {
    int32_t code;
    int32_t first;
    int32_t count;
    const int32_t* values;  // null: first, first + 1, ...
};
// This list needs explicit values because 8 comes after 107; homeTownRegionCode turns the two into
// 99 and 100.
constexpr int32_t kArea3Values[] = {107, 8};
constexpr int32_t kArea0Values[] = {0};
// The position in this table is areaIndex, which differs from the area's code: the second row has
// code 190 and the last has code 1. An explicit list must be as long as its count, since
// regionListValue checks the slot against the count alone.
constexpr HomeArea kAreaTable[InternetMenuPopupHomeTown::kAreas] = {
    {0, 0, 1, kArea0Values}, {190, 9, 47, nullptr},  {2, 56, 51, nullptr},  {3, 0, 2, kArea3Values},
    {4, 108, 29, nullptr},   {5, 137, 17, nullptr},  {6, 154, 16, nullptr}, {7, 170, 4, nullptr},
    {1, 174, 16, nullptr},
};

// The rows must keep the order of the Cell enum, because neighbours are given as cell numbers.
// AREA starts with SUBMIT (2) below it, which fits the starting area code 0; patchNeighbours
// changes this as the area changes.
constexpr CursorTableEntry kStandardCells[InternetMenuPopupHomeTown::kCells] = {
    {"AREA", -1, 2, 4, 3, 0, 0, 1, 1, 0},
    {"SUB_AREA", 0, 2, 6, 5, 0, 0, 1, 1, 0},
    {"SUBMIT", 0, -1, -1, -1, 0, 0, 0, 0, 0},
    {"AREA_RIGHT", -1, -1, -1, -1, 0, 0, 0, 0, 0},
    {"AREA_LEFT", -1, -1, -1, -1, 0, 0, 0, 0, 0},
    {"SUB_AREA_RIGHT", -1, -1, -1, -1, 0, 0, 0, 0, 0},
    {"SUB_AREA_LEFT", -1, -1, -1, -1, 0, 0, 0, 0, 0},
};
constexpr CursorTable kStandardTable = {kStandardCells, InternetMenuPopupHomeTown::kCells};

} // namespace

const CursorTable& InternetMenuPopupHomeTown::standardCursorTable() { return kStandardTable; }

// Maps the list values to codes without a gap: 9 to 107 become 1 to 99, 8 becomes 100, and 108 to
// 189 become 101 to 182. Other values, such as 0 and the end marker 191, give 0.
int32_t InternetMenuPopupHomeTown::homeTownRegionCode(int32_t v)
{
    if (v == 8) return 100;
    if (v >= 9 && v <= 107) return v - 8;
    if (v >= 108 && v <= 189) return v - 7;
    return 0;
}

int32_t InternetMenuPopupHomeTown::areaCodeOf(int32_t area)
{
    return area >= 0 && area < kAreas ? kAreaTable[area].code : kEndMarker;
}

int32_t InternetMenuPopupHomeTown::regionListLength(int32_t area)
{
    return area >= 0 && area < kAreas ? kAreaTable[area].count : 0;
}

int32_t InternetMenuPopupHomeTown::regionListValue(int32_t area, int32_t slot)
{
    // The end marker 191 lies above every value in the lists, so stepRegion can use it to notice
    // that it has run past the end.
    if (area < 0 || area >= kAreas || slot < 0 || slot >= kAreaTable[area].count) return kEndMarker;
    const HomeArea& a = kAreaTable[area];
    return a.values ? a.values[slot] : a.first + slot;
}

InternetMenuPopupHomeTown::InternetMenuPopupHomeTown(FlitmarkScenePlayer* player, const CursorTable* table)
    : PopupController(player, nullptr, 0, true)
{
    // The loop below reads exactly seven entries, hence the count test; further cells of a longer
    // table are ignored.
    const CursorTable& source = table && table->entries && table->count >= kCells ? *table : kStandardTable;
    for (int i = 0; i < kCells; ++i) cells[i] = source.entries[i];
    // The base constructor got a null table because the popup's own cells do not exist until it
    // has finished. The pointer has to be set here, after the copy.
    cursorTable = &ownTable;

    // Each layer is copied twice: copy 0 serves the area row and copy 1 the region row. The OK
    // button needs no copy and is taken from the scene itself.
    copies = new InternetFlitmarkExt(3);
    copies->addList(scenePlayer, kRightArrow, 2, nullptr);
    copies->addList(scenePlayer, kLeftArrow, 2, nullptr);
    copies->addList(scenePlayer, kButton, 2, nullptr);
    arrows[kArrowAreaRight] = copies->getLayer(kRightArrow, 0);
    arrows[kArrowAreaLeft] = copies->getLayer(kLeftArrow, 0);
    arrows[kArrowRegionRight] = copies->getLayer(kRightArrow, 1);
    arrows[kArrowRegionLeft] = copies->getLayer(kLeftArrow, 1);
    placeCopies();
    buttons[0] = copies->getLayer(kButton, 0);
    buttons[1] = copies->getLayer(kButton, 1);
    buttons[2] = popupFindLayer(scenePlayer, "hometown_ok_button");
    // Runs after the cells are copied, so a creator's table is also brought into line with area
    // code 0.
    patchNeighbours();
}

InternetMenuPopupHomeTown::~InternetMenuPopupHomeTown()
{
    // The handles to the copied layers are let go before the object that made the copies is
    // deleted.
    for (Flitmark::LayerHandle& arrow : arrows) arrow.release();
    for (Flitmark::LayerHandle& button : buttons) button.release();
    delete copies;
    copies = nullptr;
}

// Must run after every change of areaCode; otherwise the cursor could enter the region row in area
// 0 or skip it in another area.
void InternetMenuPopupHomeTown::patchNeighbours()
{
    const bool regionRow = areaCode != 0;
    cells[kCellArea].down = static_cast<int16_t>(regionRow ? kCellRegion : kCellSubmit);
    cells[kCellSubmit].up = static_cast<int16_t>(regionRow ? kCellRegion : kCellArea);
}

Flitmark::CastHandle InternetMenuPopupHomeTown::windowCast(const char* name) const
{
    return flitFindCast(popupFindLayer(scenePlayer, kWindowLayer), name);
}

void InternetMenuPopupHomeTown::placeCopies()
{
    if (!copies) return;
    static constexpr const char* kLayers[3] = {kRightArrow, kLeftArrow, kButton};
    static constexpr const char* kLocators[3] = {"null_arrow_button", "null_arrow_button", "hometown_button"};
    // These strings are looked up in the window layer exactly as spelled, "hometwon" included. A
    // name that is not found leaves its copy where it was.
    static constexpr const char* kPositions[3][2] = {{"pos_right_arrow1", "pos_right_arrow2"},
                                                     {"pos_left_arrow1", "pos_left_arrow2"},
                                                     {"pos_hometwon_button1", "pos_hometwon_button2"}};
    const Flitmark::LayerHandle window = popupFindLayer(scenePlayer, kWindowLayer);
    if (!window) return;
    for (int pair = 0; pair < 3; ++pair)
        for (int j = 0; j < 2; ++j) {
            const Flitmark::CastHandle position = window->findCast(kPositions[pair][j]);
            const Flitmark::LayerHandle copy = copies->getLayer(kLayers[pair], j);
            const Flitmark::CastHandle locator = flitFindCast(copy, kLocators[pair]);
            if (!position || !locator) continue;
            float at[2];
            // The window's marker gives a world position, and the copy's locator cast is moved
            // there. Repeating this while the window moves keeps the copies attached to it.
            popupCastWorldPosition(position, at);
            flitSetCastTransform(locator, at, nullptr);
        }
}

// The area button's image cell is the area code, while the region button's is the list value, not
// the code that gets stored. Both the on and the off logo are set, so either state of a button
// shows the same choice.
void InternetMenuPopupHomeTown::refreshLogos()
{
    static constexpr const char* kLogos[2] = {"hometown_button_logo_on", "hometown_button_logo_off"};
    for (const char* name : kLogos) {
        popupSetImageCell(flitFindCast(buttons[0], name), areaCode);
        popupSetImageCell(flitFindCast(buttons[1], name), regionEntry);
    }
}

void InternetMenuPopupHomeTown::showBackground()
{
    if (Flitmark::CastHandle box = windowCast("white_box_01_black")) box->setHidden(areaIndex != 0);
}

void InternetMenuPopupHomeTown::showTitleLogos(bool shown)
{
    static constexpr const char* kTitles[2] = {"tiiki_logo", "syusin_logo"};
    for (const char* name : kTitles)
        if (Flitmark::CastHandle logo = windowCast(name)) logo->setHidden(!shown);
}

void InternetMenuPopupHomeTown::showArrows(int32_t at)
{
    const bool areaRow = at == kCellArea;
    // A list with a single entry, as in area 0, offers nothing to step through, so its arrows stay
    // hidden.
    const bool regionRow = at == kCellRegion && regionListLength(areaIndex) >= 2;
    for (int a = 0; a < 4; ++a) {
        const bool shown = a == kArrowAreaRight || a == kArrowAreaLeft ? areaRow : regionRow;
        if (arrows[a]) arrows[a]->setHidden(!shown);
    }
}

// Moves areaIndex by one and derives the rest from it. Going forward from 8 wraps to 0, or stays
// at 8 and returns false with noWrap set. From area 0 forward, the code becomes 190, the region
// value 9, and the region row joins the cursor path.
bool InternetMenuPopupHomeTown::stepArea(bool forward)
{
    bool moved = true;
    if (forward) {
        ++areaIndex;
        if (areaIndex >= kAreas) {
            // The end row follows the last area.
            if (noWrap()) {
                areaIndex = kLastArea;
                moved = false;
            } else {
                areaIndex = 0;
            }
        }
        // Reaching the last area clears the repeat flag toward the end, while the flag for the way
        // back is set.
        cells[kCellArea].repeatRight = areaIndex != kLastArea;
        cells[kCellArea].repeatLeft = 1;
    } else {
        --areaIndex;
        if (areaIndex < 0) {
            if (noWrap()) {
                areaIndex = 0;
                moved = false;
            } else {
                areaIndex = kLastArea;
            }
        }
        cells[kCellArea].repeatLeft = areaIndex != 0;
        cells[kCellArea].repeatRight = 1;
    }
    areaCode = kAreaTable[areaIndex].code;
    // A new area starts at its first region. A step stopped at the end keeps the region already
    // chosen.
    if (moved) {
        regionSlot = 0;
        regionEntry = regionListValue(areaIndex, 0);
    }
    patchNeighbours();
    return moved;
}

// Moves regionSlot within the current area's list. In the area with values 170 to 173, a forward
// step from slot 3 reads slot 4, gets the end marker and wraps to slot 0, value 170; with noWrap
// it returns to slot 3 and reports no move.
bool InternetMenuPopupHomeTown::stepRegion(bool forward)
{
    const int32_t count = regionListLength(areaIndex);
    bool moved = true;
    if (forward) {
        ++regionSlot;
        cells[kCellRegion].repeatRight = regionSlot + 1 < count;
        cells[kCellRegion].repeatLeft = 1;
    } else {
        --regionSlot;
        if (regionSlot < 0) {
            if (noWrap()) {
                regionSlot = 0;
                moved = false;
            } else {
                regionSlot = count > 0 ? count - 1 : 0;
                // In a list of one entry the wrap lands on the same entry, so it does not count as
                // a move.
                moved = count > 1;
            }
        }
        cells[kCellRegion].repeatLeft = regionSlot != 0;
        cells[kCellRegion].repeatRight = 1;
    }
    regionEntry = regionListValue(areaIndex, regionSlot);
    if (regionEntry == kEndMarker) {
        // Stepped past the last entry.
        if (noWrap()) {
            regionSlot = count > 0 ? count - 1 : 0;
            moved = false;
        } else {
            regionSlot = 0;
            moved = count > 1;
        }
        regionEntry = regionListValue(areaIndex, regionSlot);
    }
    return moved;
}

// Returns true only for the three rows, which can hold the cursor. An arrow cell steps the area or
// region instead and returns false.
bool InternetMenuPopupHomeTown::setCursor(int32_t at)
{
    bool accepted = false;
    if (at >= kCellArea && at <= kCellSubmit) {
        showArrows(at);
        soundPlaySe(kSoundCursor);
        for (int b = 0; b < 3; ++b) popupPlay(buttons[b], b == at ? "on" : "loop_off");
        if (scenePlayer) scenePlayer->updateScene();
        accepted = true;
    } else if (at >= kCellAreaRight && at <= kCellRegionLeft) {
        static constexpr int32_t kArrowOf[4] = {kArrowAreaRight, kArrowAreaLeft, kArrowRegionRight, kArrowRegionLeft};
        const bool right = at == kCellAreaRight || at == kCellRegionRight;
        // The arrow cells start at 3, so cell 5, the region's right arrow, becomes index 2.
        Flitmark::LayerHandle arrow = arrows[kArrowOf[at - kCellAreaRight]];
        popupPlay(arrow, "on");
        const bool moved = at == kCellAreaRight || at == kCellAreaLeft ? stepArea(right) : stepRegion(right);
        // The press animation and the sound are kept for real moves; at a stopped end the arrow
        // only plays "on".
        if (moved) {
            popupPlay(arrow, right ? "press_r" : "press_l");
            startAnimation(arrow, kActionArrow);
            soundPlaySe(kSoundCursor);
        }
    }
    // An arrow cell never keeps the cursor: left and right on a row step its choice.
    refreshLogos();
    showBackground();
    return accepted;
}

// Back closes from any cell. Decide only gives feedback here: the button under the cursor, and on
// a row both of its arrows, play "press".
void InternetMenuPopupHomeTown::onButton(int32_t kind, int32_t at)
{
    if (kind == kButtonBack) {
        close();
        soundPlaySe(kSoundBack);
        return;
    }
    // The range test also protects the buttons array, which has entries just for the three rows.
    if (kind != kButtonDecide || at < kCellArea || at > kCellSubmit) return;
    if (at == kCellArea) {
        popupPlay(arrows[kArrowAreaRight], "press");
        popupPlay(arrows[kArrowAreaLeft], "press");
    } else if (at == kCellRegion) {
        popupPlay(arrows[kArrowRegionRight], "press");
        popupPlay(arrows[kArrowRegionLeft], "press");
    }
    Flitmark::LayerHandle button = buttons[at];
    popupPlay(button, "press");
    startAnimation(button, kActionPressed);
    if (scenePlayer) scenePlayer->updateScene();
    refreshLogos();
    soundPlaySe(kSoundDecide);
}

void InternetMenuPopupHomeTown::onAnimationEnd(int32_t action)
{
    if (action == kActionPressed || action == kActionPressedOther) {
        for (const Flitmark::LayerHandle& button : buttons) {
            // A button in one of the off animations settles into "loop_off"; any other, such as
            // one just pressed, settles into "loop_on".
            const bool off = popupIsCurrent(button, "off") || popupIsCurrent(button, "in_off") ||
                             popupIsCurrent(button, "loop_off");
            popupPlayUnlessCurrent(button, off ? "loop_off" : "loop_on");
        }
        if (scenePlayer) scenePlayer->updateScene();
        refreshLogos();
    } else if (action == kActionArrow) {
        for (const Flitmark::LayerHandle& arrow : arrows) popupPlayUnlessCurrent(arrow, "loop");
    }
}

// Sets the popup up for the opening movement: copies follow the window and the title logos stay
// hidden until onOpened.
void InternetMenuPopupHomeTown::onOpen()
{
    saveState = kSaveOpening;
    for (int b = 0; b < 3; ++b) popupPlay(buttons[b], b == cursor ? "in_on" : "in_off");
    for (const Flitmark::LayerHandle& arrow : arrows) popupPlay(arrow, "in_on");
    refreshLogos();
    followWindow = 1;
    // The arrows go straight to the last frame of "loop" rather than running it from the start.
    for (const Flitmark::LayerHandle& arrow : arrows)
        if (popupPlay(arrow, "loop")) arrow->setFrame(arrow->endFrame());
    showTitleLogos(false);
    if (scenePlayer) scenePlayer->updateScene();
    showArrows(cursor);
}

// The window has come to rest, so following stops. The cursor is put on the area row through
// setCursor, which also plays the cursor sound and shows that row's arrows.
void InternetMenuPopupHomeTown::onOpened()
{
    popupPlay(popupFindLayer(scenePlayer, kWindowLayer), "loop");
    showBackground();
    followWindow = 0;
    showTitleLogos(true);
    setCursor(kCellArea);
    onAnimationEnd(kActionArrow);
}

void InternetMenuPopupHomeTown::onClose()
{
    // Only marks the save as due; the next update writes the codes and contacts the services.
    saveState = kSaveClosing;
    for (int b = 0; b < 3; ++b) popupPlay(buttons[b], b == cursor ? "out_on" : "out_off");
    showTitleLogos(false);
    refreshLogos();
    followWindow = 1;
}

void InternetMenuPopupHomeTown::onClosed() { followWindow = 0; }

void InternetMenuPopupHomeTown::onSceneDraw(FlitmarkScenePlayer*)
{
    if (followWindow) placeCopies();
    refreshLogos();
}

// Exactly one of the two fields can be nonzero. List value 9 gives prefecture 1 and region 0,
// value 8 gives prefecture 0 and region 100, and value 0 clears both. The highest code, 182, fits
// in the 8-bit fields.
void InternetMenuPopupHomeTown::storeCodes()
{
    const int32_t code = homeTownRegionCode(regionEntry);
    PlayerSaveNet& net = playerTable.entries[0].net;
    const bool prefecture = code >= 1 && code <= kLastPrefecture;
    net.hometownPrefecture = static_cast<uint8_t>(prefecture ? code : 0);
    net.hometownRegion = static_cast<uint8_t>(prefecture ? 0 : code);
}

void InternetMenuPopupHomeTown::update()
{
    PopupOnlineServices* services = popupOnlineServices();
    switch (saveState) {
    case kSaveOpening: saveState = kSaveOpen; break;
    case kSaveClosing:
        // The codes are written before the services are called, so that these find the new choice
        // in the player's data.
        storeCodes();
        services->sendAuthentication();
        storeAccepted = services->storeData();
        storeWaitFrames = 0;
        saveState = kSaveStoring;
        break;
    case kSaveStoring:
        // A store the data store could not take yet is asked again; neither that nor the
        // authentication object may hold the popup for ever.
        if (!storeAccepted) storeAccepted = services->storeData();
        // The frame counter rises only while the first condition fails. After 600 such updates the
        // wait ends even if nothing was accepted, and the codes are written once more in either
        // case.
        if ((!services->authenticationBusy() && storeAccepted) || ++storeWaitFrames >= kAuthenticationWaitFrames) {
            storeCodes();
            saveState = kSaveStored;
        }
        break;
    default: break;
    }
    PopupController::update();
}

// Keeps the retries and the frame count going while a store is pending; in any other save state it
// does nothing.
void InternetMenuPopupHomeTown::idleUpdate()
{
    if (saveState == kSaveStoring) update();
}
