/*
 * Runs a menu screen as a state machine stepped once a frame: a fade brings fadeLevel to 0, the
 * input state turns pointer and buttons into flags, cursor moves or a decide, and a fade-out ends
 * in a scene change. A decide parks the machine in a state that update ignores, so a subclass has
 * to set the next one. Flags such as backPressed and cursorMoved are only raised here; whoever
 * reads them must clear them. The hit tests take cast names from one layer and test the same-named
 * casts in a player's scene.
 */
#include "menu/OutgameTask.h"

#include <cmath>
#include <cstring>

#include "graphic/Display.h"
#include "graphic/DrawList.h"
#include "graphic/Fade.h"
#include "graphic/Flitmark/Cast.h"
#include "graphic/Flitmark/Layer.h"
#include "graphic/Flitmark/Project.h"
#include "graphic/Flitmark/Scene.h"
#include "graphic/FlitmarkCastOps.h"
#include "graphic/FlitmarkScenePlayer.h"
#include "graphic/Graphic.h"
#include "graphic/ResFlitmarkProject.h"
#include "online/NetworkManager.h"
#include "runtime/Memory.h"
#include "graphic/NowloadingScreen.h"
#include "runtime/Scene.h"
#include "runtime/SoundSystemXAudio2.h"

namespace {

constexpr int kMenuGroup = 1;
constexpr int8_t kRepeatCooldownFrames = 20;
constexpr int kHistoryTop = SceneHistory::kSize - 1;

const char* const kAnimationNameTable[OutgameTask::kAnimationNames] = {
    "in", "out", "in_on", "in_off", "on", "off", "loop_on", "loop_off", "press",
    "out_on", "out_off", "next_on", "next_off", "back_in_on", "back_in_off"};

// The depth of each draw layer while an out-of-game screen runs: the menus' layers in
// bands, so that 3D casts of a band sort among themselves.
void resetLayerDepths()
{
    // The bounds are tested in rising order and the first match wins: layer 20 gets 0, layer 21
    // gets 5, layer 81 gets 40, and layers above 120 keep 50.
    for (int i = 0; i < kDrawListLayers; ++i) {
        float depth = 50.0f;
        if (i <= 20) depth = 0.0f;
        else if (i <= 40) depth = 5.0f;
        else if (i <= 80) depth = 10.0f;
        else if (i <= 120) depth = 40.0f;
        drawListDepth[i] = depth;
    }
}

// The same-named layer of a player's scene, as a plain pointer (the scene holds it).
Flitmark::Layer* sameLayerIn(FlitmarkScenePlayer* player, const Flitmark::Layer* layer)
{
    if (!player || !player->scene() || !layer) return nullptr;
    Flitmark::LayerHandle found = player->scene()->findLayer(layer->getName());
    return found.get();
}

using CastTest = int (*)(const Flitmark::CastHandle&, const float*);

// Depth first over a run of casts and their children: each looked up by name in `target`
// and tested there.
bool hitWalk(const Flitmark::Cast* cast, Flitmark::Layer* target, const float point[2], CastTest test)
{
    // Siblings are looped over and children recursed into, a parent being tested before its
    // children. A cast with no namesake in the target is not tested itself, but its children still
    // are.
    for (; cast; cast = cast->nextSibling.get()) {
        Flitmark::CastHandle same = target->findCast(cast->getName());
        if (same && test(same, point)) return true;
        if (hitWalk(cast->firstChild.get(), target, point, test)) return true;
    }
    return false;
}

} // namespace

// Only the address of ownInput is taken here, since that member is constructed after input.
// Leaving without choosing another nextScene returns to the previous scene.
OutgameTask::OutgameTask(TaskBase* parent)
    : TaskBase(kMenuGroup, parent), nextScene(previousSceneId), input(&ownInput)
{
    for (int i = 0; i < kAnimationNames; ++i) animationNames[i] = kAnimationNameTable[i];
    resetLayerDepths();
}

OutgameTask::~OutgameTask()
{
    if (handles) {
        // The entries are only cleared; whatever they pointed to is not released here, just the
        // block that held them.
        for (uint32_t i = 0; i < handleCount; ++i) handles[i] = nullptr;
        memFree(handles);
        handles = nullptr;
    }
    // The player goes before the project, so it never outlives it.
    delete scenePlayer;
    scenePlayer = nullptr;
    delete project;
    project = nullptr;
    freeLayers();
    memFree(workBuffer1);
    for (void*& buffer : workBuffers) {
        memFree(buffer);
        buffer = nullptr;
    }
    memFree(layerNames);
    nowloadingRelease(&holdsLoadingScreen);
}

void OutgameTask::freeLayers()
{
    // Only the array is freed, since it holds plain pointers to layers that the scene owns.
    memFree(layers);
    layers = nullptr;
    layerCount = 0;
}

void OutgameTask::update()
{
    NowloadingScreen* loading = NowloadingScreen::instance();
    // This comes before the state switch, so the camera is recentred and the loading screen let go
    // whatever state the task is in.
    if (loading && loading->requested()) {
        if (graphic) {
            if (Display* display = graphic->getDisplay(0)) {
                display->getCameraXY()[0] = 0.0f;
                display->getCameraXY()[1] = 0.0f;
            }
        }
        nowloadingRelease(&holdsLoadingScreen);
    }

    switch (state) {
    case kStateLeave: leave(); break;
    case kStateFadeInThenEnter: fadeIn(kStateEnter); break;
    case kStateFadeInThenInput: fadeIn(kStateInput); break;
    // The base has no step of its own here, so a screen left in this state goes on to fade out and
    // leave.
    case kStateEnter: state = kStateFadeOut; break;
    case kStateInput: updateInput(); break;
    case kStateFadeOut:
        // This state lasts a single frame, so the streams are stopped once and not on every frame
        // of the fade that follows.
        state = kStateFadeToBlack;
        if (stopStreamsOnExit && soundSystem) soundSystem->stopAllStreams();
        break;
    case kStateFadeToBlack:
        if (fadeStep(-1.0f)) state = kStateLeave;
        break;
    case kStateFadeToWhite:
        if (fadeStep(1.0f)) state = kStateLeave;
        break;
    default: break;  // 1, 5, 6, 8 (decided: the subclass takes over), 9, 10, 12
    }
}

void OutgameTask::leave()
{
    // A refusal leaves the state unchanged, so canLeave is asked again on the next frame.
    if (!canLeave()) return;
    // No next scene means going back: the history picks the scene, and backScene is not pushed.
    if (nextScene == SceneId::None) {
        // The history's own pop requests the scene at the top and keeps index 0.
        sceneHistory.pop();
        return;
    }
    // A full history drops the push; the change itself still happens.
    if (backScene != SceneId::None && sceneHistory.top < kHistoryTop) sceneHistory.push(backScene);
    sceneChangeUnwind(nextScene);
}

void OutgameTask::fadeIn(int32_t next)
{
    // The level may start on either side of 0 and moves 1 a frame towards it, clamped so that it
    // cannot cross over. From 2.5 it goes to 1.5, 0.5 and then 0, so the next state is set on the
    // third call.
    if (fadeLevel > 0.0f) {
        fadeLevel -= 1.0f;
        if (fadeLevel < 0.0f) fadeLevel = 0.0f;
    } else if (fadeLevel < 0.0f) {
        fadeLevel += 1.0f;
        if (fadeLevel > 0.0f) fadeLevel = 0.0f;
    }
    if (std::fabs(fadeLevel) <= 1.0f / 8388608.0f) state = next;
}

// At most one kind of input acts per frame, in this order: a pointer click, a cursor moved by the
// hit test, decide, back, the two extra buttons, then the directions.
void OutgameTask::updateInput()
{
    const int32_t before = cursor;
    int32_t code = 0;
    // The pointer is followed even while input is locked. A release during the lock thus clears
    // the press codes, and the click is dropped instead of firing once the lock ends.
    const bool clicked = pointerDecide(&code);
    if (repeatCooldown > 0) --repeatCooldown;
    if (inputLock) return;

    if (clicked) {
        decidedByButton = 0;
        switch (code) {
        case kHitNone: return;
        case kHitDecide:
            // The decide hit code counts as the decide button, while other codes that reach decide
            // leave decidedByButton at 0, so onDecide can tell a click on an item from one on the
            // button.
            decidedByButton = 1;
            decide();
            return;
        case kHitBack:
            backPressed = 1;
            if (repeatCooldown > 0) repeatCooldown = 0;
            return;
        case kHitChange: key3Pressed = 1; return;
        default: decide(); return;
        }
    }
    if (cursor != before) {
        // The subclass's hit test moved the cursor while the pointer was down.
        prevCursor = before;
        cursorMoved = 1;
        applyCooldown(before);
        return;
    }
    if (isDecidePressed()) {
        decidedByButton = 1;
        decide();
        return;
    }
    if (input->isTriggered(0, kButtonBack)) {
        backPressed = 1;
        if (repeatCooldown > 0) repeatCooldown = 0;
        return;
    }
    if (input->isTriggered(0, kButtonKey2)) {
        key2Pressed = 1;
        return;
    }
    if (input->isTriggered(0, kButtonKey3)) {
        key3Pressed = 1;
        return;
    }
    navigate();
}

void OutgameTask::navigate()
{
    // The table is indexed by the cursor directly, so a cursor outside it must be stopped here.
    if (!cursorTable || !cursorTable->contains(cursor)) return;
    // The entry stays that of the starting cursor for the whole call, even after a vertical move
    // has changed the cursor.
    const CursorTableEntry& e = cursorTable->entries[cursor];
    const int32_t before = cursor;

    // A direction qualifies on a fresh press, or on the repeat pulse where its flag allows.
    auto candidate = [&](uint32_t bit, int16_t target, uint8_t repeatAllowed, bool* active, bool* byRepeat) {
        const bool triggered = input->isTriggered(0, bit);
        const bool repeated = input->isRepeated(0, bit);
        *active = triggered || repeated;
        *byRepeat = repeated && !triggered;
        // `active` is already set when a direction has no target, so a pressed Up without a target
        // still keeps Down from being tried.
        if (!*active || target < 0) return -1;
        return (triggered || repeatAllowed) ? int32_t(target) : -1;
    };

    bool active = false, byRepeat = false;
    int32_t target = candidate(kButtonUp, e.up, e.repeatUp, &active, &byRepeat);
    if (!active) target = candidate(kButtonDown, e.down, e.repeatDown, &active, &byRepeat);
    if (target >= 0) {
        prevCursor = cursor;
        cursor = target;
    }
    bool horizontalRepeat = false;
    int32_t sideways = candidate(kButtonLeft, e.left, e.repeatLeft, &active, &horizontalRepeat);
    if (!active) sideways = candidate(kButtonRight, e.right, e.repeatRight, &active, &horizontalRepeat);
    // Sideways wins over vertical. From cursor 0 with up = 1 and right = 4, pressing both sets the
    // cursor to 1 and then to 4, and prevCursor ends as 0, the real starting point.
    if (sideways >= 0) {
        prevCursor = before;
        cursor = sideways;
    }
    // An entry that points back at its own cursor is no move: no flag is raised and no cooldown
    // starts.
    if (cursor == before) return;
    cursorMoved = 1;
    movedByRepeat = horizontalRepeat ? 1 : 0;
    applyCooldown(before);
}

void OutgameTask::applyCooldown(int32_t cursorBefore)
{
    // A negative count means no run has begun: it starts at 20 and remembers the cursor it started
    // from. A move during the run rewinds it, say from 15 to 20, and keeps that start. At 0
    // nothing happens, so a finished run stays finished until the field is set negative again.
    if (repeatCooldown < 0) {
        repeatCooldown = kRepeatCooldownFrames;
        repeatStartCursor = cursorBefore;
    } else if (repeatCooldown > 0) {
        repeatCooldown = kRepeatCooldownFrames;
    }
}

void OutgameTask::decide()
{
    // The state is set before onDecide is called, so an override can choose another state and
    // nothing here overwrites it.
    state = kStateDecided;
    decided = 1;
    onDecide(cursor);
    if (repeatCooldown > 0) repeatCooldown = 0;
}

// Must run every frame, since it compares the code under the press with the code of the last held
// frame.
bool OutgameTask::pointerDecide(int32_t* code)
{
    if (input->isTriggered(0, kButtonPointer)) {
        const int32_t c = hitTestPointer(static_cast<int16_t>(input->getPointerX()),
                                         static_cast<int16_t>(input->getPointerY()));
        pointerPressCode = pointerCode = c;
    }
    if (input->isHeld(0, kButtonPointer)) {
        const int32_t c = hitTestPointer(static_cast<int16_t>(input->getPointerX()),
                                         static_cast<int16_t>(input->getPointerY()));
        pointerCode = c;
        *code = c;
        // Leaving the code cancels the press for good, even if the pointer comes back.
        if (c != pointerPressCode) pointerPressCode = 0;
        return false;
    }
    // Reached with the pointer up, and no new hit test is made. Press on 2 and release on 2 gives
    // true with code 2. Press on 2, slide to 0 and back to 2 gives false, because the slide
    // already zeroed pointerPressCode.
    const bool clicked = pointerPressCode != 0 && pointerPressCode == pointerCode;
    *code = pointerCode;
    // Clearing both codes makes a click report once; later idle frames give code 0 and false.
    pointerPressCode = pointerCode = 0;
    return clicked;
}

int32_t OutgameTask::hitTestPointer(int16_t, int16_t) { return kHitNone; }
void OutgameTask::setCursorTable(const CursorTable* table) { cursorTable = table; }
void OutgameTask::onDecide(int32_t) {}
void OutgameTask::onBack(int32_t) {}
bool OutgameTask::isDecidePressed() { return input->isTriggered(0, decideMask); }
bool OutgameTask::canLeave() { return true; }
void OutgameTask::setInput(CommonInput* view) { input = view; }

bool OutgameTask::isNetworkSessionActive()
{
    const NetworkManager* manager = networkManager;
    if (!manager || manager->phase == NetworkManager::kPhaseIdle) return false;
    if (manager->connectionKind != NetworkManager::kConnectionInternet) return false;
    return manager->connectionOpen != 1 || (manager->sessionWord & 0x3u) != 0;
}

void OutgameTask::bindScene(const char* sceneName)
{
    if (!project || !project->projectAddress()) return;
    Flitmark::Project* p = project->projectAddress();
    Flitmark::SceneHandle scene = sceneName ? p->findScene(sceneName) : p->getStartScene();
    // An unknown scene name returns before the old list is freed, so the layers bound earlier stay
    // in use.
    if (!scene) return;
    freeLayers();
    const uint32_t count = scene->layerCount();
    if (count == 0) return;
    layers = static_cast<Flitmark::Layer**>(
        memAlloc(sizeof(Flitmark::Layer*) * count, 32, alignof(Flitmark::Layer*), 0));
    if (!layers) return;
    uint32_t n = 0;
    // The bound on n keeps the writes inside the array. The stored pointers do not keep their
    // layers alive, so the list must be bound again if the project is replaced.
    for (Flitmark::LayerIterator it = scene->layersBegin(); it.notEqual(scene->layersEnd()) && n < count; it.next())
        layers[n++] = it.get();
    layerCount = n;
}

bool OutgameTask::playLayerAnimation(uint8_t lock, const char* layerName, const char* animationName)
{
    if (!scenePlayer) return false;
    lockValue = lock;
    // The lock is stored before the lookups, so it holds even when the layer or animation is
    // missing and the result is false.
    inputLock = lock;
    Flitmark::LayerHandle layer = scenePlayer->findLayer(layerName);
    if (!layer) return false;
    const int32_t id = layer->getAnimationId(animationName);
    return id >= 0 && layer->playAnimationById(static_cast<uint32_t>(id));
}

bool OutgameTask::hitTestLayerCasts(const Flitmark::Layer* layer, const float point[2])
{
    FlitmarkScenePlayer* player = hitScenePlayer ? hitScenePlayer : scenePlayer;
    Flitmark::Layer* target = sameLayerIn(player, layer);
    if (!target) return false;
    return hitWalk(layer->firstRoot().get(), target, point, flitHitTestCast);
}

bool OutgameTask::hitTestLayer(FlitmarkScenePlayer* player, const Flitmark::Layer* layer, const float point[2])
{
    Flitmark::Layer* target = sameLayerIn(player, layer);
    if (!target) return false;
    return hitWalk(layer->firstRoot().get(), target, point, flitHitTestCastImage);
}

int32_t OutgameTask::hitTestLayerNames(int32_t x, int32_t y, FlitmarkScenePlayer* player, const char* const* names,
                                       int32_t count)
{
    // Screen pixels become layout coordinates with the origin at the centre of 1920 by 1080 and y
    // up: (1200, 300) becomes (240, 240).
    const float point[2] = {static_cast<float>(x - 960), -static_cast<float>(y - 540)};
    // Names are tried from last to first, which is what lets the later of two overlapping layers
    // win.
    for (int32_t i = count - 1; i >= 0; --i) {
        if (!names || !names[i]) continue;
        for (uint32_t l = 0; l < layerCount; ++l) {
            const char* name = layers[l] ? layers[l]->getName() : nullptr;
            if (name && std::strcmp(name, names[i]) == 0 && hitTestLayer(player, layers[l], point)) return i;
        }
    }
    return -1;
}
