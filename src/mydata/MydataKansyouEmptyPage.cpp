/*
 * Gives the viewing screen a page without content: it plays the animations of the tab row's frame
 * and installs a cursor table with a single entry. Back goes from onButton to the owner's
 * playScreenInOut, which calls the current page's playScreenInOut to queue the out press. When
 * that press ends, onPressFinished tells the owner to leave the screen.
 */
#include "mydata/MydataKansyouEmptyPage.h"

#include "menu/CursorTable.h"
#include "menu/PopupLayer.h"
#include "mydata/MydataKansyouTask.h"
#include "mydata/MydataLayerParts.h"
#include "mydata/MydataScreenConstants.h"
#include "runtime/SoundSystemXAudio2.h"

namespace {

// One entry that leads nowhere: the focus stays until back returns it to the tab row.
constexpr CursorTableEntry kEmptyEntries[] = {{"none", -1, -1, -1, -1, 0, 0, 0, 0, 0}};
constexpr CursorTable kEmptyTable = {kEmptyEntries, 1};

constexpr const char* kEmptyFrames[] = {"setting_panel", "index_kansyou", "setting_arrow_left", "setting_arrow_right"};

} // namespace

const CursorTable* MydataKansyouEmptyPage::cursorTable() { return &kEmptyTable; }

MydataKansyouEmptyPage::MydataKansyouEmptyPage(MydataKansyouTask* owner_) : owner(owner_) {}

void MydataKansyouEmptyPage::open(int32_t tab_)
{
    // An index other than 1 counts as tab 0, so the animation choices below have just two cases.
    tab = tab_ == 1 ? 1 : 0;
    owner->setCursorTable(&kEmptyTable);
    owner->cursor = 0;
    popupPlayUnlessCurrent(popupFindLayer(owner->scenePlayer, "setting_panel"), tab == 0 ? "next_on0" : "next_on1");
    setVisible(true);
}

// The tab arrows stand on the tab row (the empty page has no rows to point at).
void MydataKansyouEmptyPage::update() { owner->placeTabArrows(nullptr, nullptr); }

void MydataKansyouEmptyPage::close() { setVisible(false); }

// The owner calls this when decide moves the focus from the tab row into the page; leavePanel is
// the way back.
void MydataKansyouEmptyPage::enterPanel()
{
    popupPlayUnlessCurrent(popupFindLayer(owner->scenePlayer, "setting_panel"), tab == 0 ? "off0" : "off1");
}

void MydataKansyouEmptyPage::leavePanel()
{
    popupPlayUnlessCurrent(popupFindLayer(owner->scenePlayer, "setting_panel"), tab == 0 ? "on0" : "on1");
}

// Called when a popup closes, to put this page's table and position back in the owner.
void MydataKansyouEmptyPage::restoreCursor()
{
    owner->cursor = 0;
    owner->setCursorTable(&kEmptyTable);
}

// An empty page has no casts of its own.
void MydataKansyouEmptyPage::setVisible(bool visible) { (void)visible; }

void MydataKansyouEmptyPage::playScreenInOut(bool in)
{
    // The value queued here returns in onPressFinished, where the out value leads to leaving the
    // screen.
    owner->requestLayerPress(owner->scenePlayer, "setting_panel",
                             in ? MydataKansyouTask::kPressIn : MydataKansyouTask::kPressOut);
    for (const char* name : kEmptyFrames) {
        Flitmark::LayerHandle layer = popupFindLayer(owner->scenePlayer, name);
        popupPlayUnlessCurrent(layer, in ? "in" : "out");
        // Shown on the way out too, since an out animation on a hidden layer would not be seen.
        mydataShowLayer(layer, true);
    }
}

void MydataKansyouEmptyPage::onButton(int32_t kind, int32_t cursor)
{
    (void)cursor;
    // Decide is ignored, as the page has nothing to choose.
    if (kind != 1) return;
    // This goes through the owner because it also animates its own layers and then calls this
    // page's playScreenInOut.
    owner->playScreenInOut(false);
    // Before the in press has finished, back makes no sound.
    if (owner->introDone) soundPlaySe(mydata::kSoundBack);
}

bool MydataKansyouEmptyPage::onCursorMoved(int32_t cursor)
{
    owner->cursor = cursor;
    return true;
}

bool MydataKansyouEmptyPage::onPressFinished(const char* layerName, uint8_t value)
{
    (void)layerName;
    if (value == MydataKansyouTask::kPressOut) owner->leaveScreen();
    return false;
}
