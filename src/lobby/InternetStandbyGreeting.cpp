/*
 * Runs a small picker in which the player chooses one greeting icon from a wrapping grid laid over
 * a room. A state machine takes it from loading through fly-in, choosing, an optional press
 * animation and fly-out to done, and input is accepted only while choosing. A choice or a cancel
 * is first parked in pendingResult and reaches result in the last state, after the fly-out has
 * played. A choice also moves its icon to the front of a short history, which is written to the
 * local player's entry and saved.
 */
#include "lobby/InternetStandbyGreeting.h"

#include <cstdio>
#include <cstring>

#include "graphic/Flitmark/Layer.h"
#include "graphic/FlitmarkCastOps.h"
#include "graphic/FlitmarkScenePlayer.h"
#include "graphic/ResFlitmarkProject.h"
#include "menu/CursorTable.h"
#include "menu/FlitmarkScenePlayerWithObserver.h"
#include "menu/InternetFlitmarkExt.h"
#include "menu/PopupLayer.h"
#include "menu/SaveDataCommit.h"
#include "online/NetworkManager.h"
#include "ranking/InternetGreetingData.h"
#include "runtime/FileArchive.h"
#include "runtime/MemberStateMachine.h"
#include "runtime/PlayerTable.h"
#include "runtime/SoundSystemXAudio2.h"

namespace {

constexpr const char* kPickerInternetArchive = "internet/standby_greeting.narc";
constexpr const char* kPickerLocalArchive = "menu/multi_standby_greeting.narc";
constexpr const char* kPickerIconLayer = "greeting_icon";
constexpr const char* kPickerListPosLayer = "greeting_list_pos";
constexpr uint8_t kPickerDrawLayer = 19;
constexpr int32_t kPickerSeDecide = 72;
constexpr int32_t kPickerSeBack = 73;

using Picker = InternetStandbyGreeting;

// Three rows of five; every direction wraps within its row or column.
struct PickerGridTable {
    // The table points at this array inside the same object, so a copy of the struct would still
    // refer to the original's entries.
    CursorTableEntry entries[Picker::kIcons];
    CursorTable table;

    PickerGridTable() : entries{}, table{entries, Picker::kIcons}
    {
        for (int16_t i = 0; i < Picker::kIcons; ++i) {
            const int16_t row = i / Picker::kColumns;
            const int16_t column = i % Picker::kColumns;
            CursorTableEntry& e = entries[i];
            e.layerName = "none";
            // Adding the row count less one before the modulo steps back without going negative.
            // With three rows of five, entry 0 gets up 10, down 5, left 4 and right 1.
            e.up = static_cast<int16_t>(((row + Picker::kRows - 1) % Picker::kRows) * Picker::kColumns + column);
            e.down = static_cast<int16_t>(((row + 1) % Picker::kRows) * Picker::kColumns + column);
            e.left = static_cast<int16_t>(row * Picker::kColumns + (column + Picker::kColumns - 1) % Picker::kColumns);
            e.right = static_cast<int16_t>(row * Picker::kColumns + (column + 1) % Picker::kColumns);
            e.repeatUp = e.repeatDown = e.repeatLeft = e.repeatRight = 1;
            e.value = 29;
        }
    }
};
const PickerGridTable kPickerGrid;

} // namespace

InternetStandbyGreeting::InternetStandbyGreeting(TaskBase* parent, Internet::Greeting::InternetGreetingData* list)
    : CommonMenuFMTask(parent), greetingList(list)
{
    // The picker lies over its room: the room's bar and background stay.
    noButtonGuide = 1;
    readHistory(history);
    using M = MemberStateMachine;
    machine = new M(this, kStates);
    machine->define(kLoad, M::bind<&Picker::updateLoad>(), M::bind<&Picker::enterLoad>(), nullptr);
    machine->define(kFlyIn, M::bind<&Picker::updateFlyIn>(), M::bind<&Picker::enterFlyIn>(), nullptr);
    machine->define(kChoose, M::bind<&Picker::updateChoose>(), M::bind<&Picker::enterChoose>(), nullptr);
    machine->define(kPress, M::bind<&Picker::updatePress>(), M::bind<&Picker::enterPress>(), nullptr);
    machine->define(kFlyOut, M::bind<&Picker::updateFlyOut>(), M::bind<&Picker::enterFlyOut>(), nullptr);
    machine->define(kDone, nullptr, M::bind<&Picker::enterDone>(), nullptr);
    // The first state is set only after all the states are defined. kDone has no update handler,
    // so the picker rests there once it has finished.
    machine->setState(kLoad);
}

InternetStandbyGreeting::~InternetStandbyGreeting()
{
    // Teardown goes from user to used: layerExt was given the scene player's layers, and the scene
    // player was built from the project.
    delete machine;
    machine = nullptr;
    delete layerExt;
    layerExt = nullptr;
    delete scenePlayer;
    scenePlayer = nullptr;
    delete project;
    project = nullptr;
}

int32_t InternetStandbyGreeting::pickerState() const { return machine ? machine->current() : -1; }

void InternetStandbyGreeting::update()
{
    CommonMenuFMTask::update();
    if (machine) machine->step();
}

bool InternetStandbyGreeting::onCursorMoved(int32_t)
{
    highlight();
    return true;
}

// Presses outside kChoose are dropped, so a second decide or back can't replace a result already
// pending. Decide goes through the press animation, while back flies out directly.
void InternetStandbyGreeting::onButton(int32_t kind, int32_t)
{
    if (pickerState() != kChoose) return;
    if (kind == kButtonKindDecide) {
        pendingResult = kChosen;
        soundPlaySe(kPickerSeDecide);
        machine->setState(kPress);
    } else if (kind == kButtonKindBack) {
        cancel();
    }
}

void InternetStandbyGreeting::cancel()
{
    pendingResult = kCancelled;
    soundPlaySe(kPickerSeBack);
    machine->setState(kFlyOut);
}

// Both switches move together. Each state before and after kChoose turns them off on entry, and
// kDone inherits the off setting from the fly-out.
void InternetStandbyGreeting::setButtons(bool enabled)
{
    delegateEnabled = enabled ? 1 : 0;
    inputEnabled = enabled ? 1 : 0;
}

// Gives an empty handle until layerExt exists, so callers test the handle before using it.
Flitmark::LayerHandle InternetStandbyGreeting::icon(int32_t index) const
{
    return layerExt ? layerExt->getLayer(kPickerIconLayer, index) : Flitmark::LayerHandle();
}

// This one layer times both the fly-in and the fly-out. If it is missing the answer is true, so
// the machine moves on instead of waiting forever.
bool InternetStandbyGreeting::listPosDone() const
{
    Flitmark::LayerHandle pos = popupFindLayer(scenePlayer, kPickerListPosLayer);
    return !pos || menuLayerPlayDone(*pos);
}

void InternetStandbyGreeting::enterLoad()
{
    setButtons(false);
    // With no network manager the local archive is used.
    const bool internet = networkManager && networkManager->isInternetConnection();
    const uint32_t handle = fileOpenArchive(internet ? kPickerInternetArchive : kPickerLocalArchive, 0, true);
    // If the archive can't be opened there is no project or scene player, and the later states
    // check for that and still run through to kDone.
    if (handle != kArchiveHandleNone) {
        project = new ResFlitmarkProject(this, handle, 0, 1);
        fileCloseArchive(handle);
        FlitmarkScenePlayer* player = createScenePlayerWithObserver(this, this, project, nullptr);
        player->playerFlags &= static_cast<uint16_t>(~playerflag::kNoUpdateOnEnqueue);
        player->layer = kPickerDrawLayer;
        player->mode = 0;
        // Stays hidden until enterFlyIn, so the scene isn't shown before its "in" animation
        // starts.
        player->setVisible(false);
        scenePlayer = player;
    }
    layerExt = new InternetFlitmarkExt(1);
    if (scenePlayer) layerExt->addList(scenePlayer, kPickerIconLayer, kIcons, nullptr);
    for (int32_t i = 0; i < kIcons; ++i)
        if (Flitmark::LayerHandle layer = icon(i)) layer->setHidden(false);
    if (Flitmark::LayerHandle time = popupFindLayer(scenePlayer, "time")) time->setHidden(true);
    setCursorTable(&kPickerGrid.table);
    highlight();
    for (int32_t i = 0; i < kIcons; ++i) {
        Flitmark::LayerHandle layer = icon(i);
        // The icon's index is also its image cell, so cell order must match the grid order and the
        // numbers kept in the history.
        popupSetImageCell(flitFindCast(layer, "icon"), i);
        popupSetImageCell(flitFindCast(layer, "icon1"), i);
    }
    placeIcons();
    highlight();
}

void InternetStandbyGreeting::updateLoad() { machine->setState(kFlyIn); }

void InternetStandbyGreeting::enterFlyIn()
{
    setButtons(false);
    if (scenePlayer) {
        scenePlayer->setVisible(true);
        scenePlayer->playAnimationAllByName("in", true);
        // Brings the scene to the start of "in" so that placeIcons reads anchors from that
        // animation.
        scenePlayer->updateScene();
    }
    placeIcons();
}

void InternetStandbyGreeting::updateFlyIn()
{
    placeIcons();
    if (!listPosDone()) return;
    if (scenePlayer) scenePlayer->playAnimationAllByName("loop", true);
    // The icons loop too; the cursor's keeps its highlight.
    highlight();
    // A close request raised during loading or fly-in is honoured here, once the fly-in has ended,
    // and kChoose is skipped.
    if (closeRequest)
        cancel();
    else
        machine->setState(kChoose);
}

void InternetStandbyGreeting::enterChoose() { setButtons(true); }

void InternetStandbyGreeting::updateChoose()
{
    if (closeRequest) cancel();
}

// The history is stored as the press begins, not when the picker finishes. A cursor outside the
// grid counts as icon 0, and updatePress applies the same rule so that it waits on the icon that
// was pressed.
void InternetStandbyGreeting::enterPress()
{
    setButtons(false);
    const int32_t chosen = cursor >= 0 && cursor < kIcons ? cursor : 0;
    popupPlay(icon(chosen), "press");
    chosenGreeting = static_cast<int32_t>(Internet::Greeting::greetingId(0, static_cast<uint32_t>(chosen)));
    pushHistory(history, static_cast<uint8_t>(chosen));
    storeHistory(history);
}

void InternetStandbyGreeting::updatePress()
{
    placeIcons();
    const int32_t chosen = cursor >= 0 && cursor < kIcons ? cursor : 0;
    Flitmark::LayerHandle layer = icon(chosen);
    if (!layer || menuLayerPlayDone(*layer)) machine->setState(kFlyOut);
}

void InternetStandbyGreeting::enterFlyOut()
{
    setButtons(false);
    if (!scenePlayer) return;
    scenePlayer->setVisible(true);
    scenePlayer->playAnimationAllByName("out", true);
}

void InternetStandbyGreeting::updateFlyOut()
{
    placeIcons();
    if (listPosDone()) machine->setState(kDone);
}

// Until this point result is untouched, so a choice or cancel shows there only after the fly-out.
void InternetStandbyGreeting::enterDone() { result = pendingResult; }

void InternetStandbyGreeting::highlight()
{
    for (int32_t i = 0; i < kIcons; ++i) popupPlayUnlessCurrent(icon(i), i == cursor ? "on" : "off");
}

// Moves each icon onto its numbered anchor in the list layer; icon 7 goes to "pos_greeting07". The
// anchors move with that layer's animation, so this is repeated on every update of the fly-in,
// press and fly-out. An icon lacking its anchor or target cast is skipped.
void InternetStandbyGreeting::placeIcons()
{
    Flitmark::LayerHandle pos = popupFindLayer(scenePlayer, kPickerListPosLayer);
    if (!pos) return;
    char name[24];
    for (int32_t i = 0; i < kIcons; ++i) {
        std::snprintf(name, sizeof name, "pos_greeting%02d", static_cast<int>(i));
        Flitmark::CastHandle anchor = flitFindCast(pos, name);
        Flitmark::CastHandle target = flitFindCast(icon(i), "null_greeting_icon");
        if (!anchor || !target) continue;
        float position[2];
        popupCastWorldPosition(anchor, position);
        flitSetCastTransform(target, position, nullptr);
    }
}

// Moves a number to the front without duplicating it. If the list starts 3, 7, 1 and 1 is pushed,
// it then starts 1, 3, 7 and the rest stays put. A number not found takes the last slot as its
// position, so the oldest entry drops out.
void InternetStandbyGreeting::pushHistory(uint8_t list[kHistory], uint8_t number)
{
    int32_t found = kHistory - 1;
    for (int32_t i = 0; i < kHistory; ++i)
        if (list[i] == number) found = i;
    for (int32_t i = found; i > 0; --i) list[i] = list[i - 1];
    list[0] = number;
}

// Fills the list with the empty mark first, so it is valid even without a local player entry.
// Stored numbers outside the grid are also read as empty.
void InternetStandbyGreeting::readHistory(uint8_t out[kHistory])
{
    std::memset(out, kHistoryEmpty, kHistory);
    const PlayerTableEntry* entry = localPlayerEntry();
    if (!entry) return;
    for (int32_t i = 0; i < kHistory; ++i) {
        const uint8_t number = entry->net.greetingHistory[i];
        out[i] = number < kIcons ? number : kHistoryEmpty;
    }
}

// Without a local player entry nothing is written or saved.
void InternetStandbyGreeting::storeHistory(const uint8_t list[kHistory])
{
    PlayerTableEntry* entry = localPlayerEntry();
    if (!entry) return;
    std::memcpy(entry->net.greetingHistory, list, kHistory);
    saveDataCommit();
}
