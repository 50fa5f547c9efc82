// The cabinet's buttons from SDL keyboard and game-controller events.
//
// Events arrive on the main thread between two steps. A press is latched until the next
// Core_execute, so a tap shorter than a frame is still seen once: by Input_isOnNow for that
// step, and by Input_isOn as held.

#include "platform/vyn/VynState.h"

#include <SDL.h>

#include <cstring>

namespace Vyn {

namespace {

constexpr int16_t kStickThreshold = 16384;  // half the stick's travel

// Input id of a controller button, -1 when it has none.
int padButtonInput(uint8_t button)
{
    switch (button) {
    case SDL_CONTROLLER_BUTTON_A: return kVynInputButton1;
    case SDL_CONTROLLER_BUTTON_B: return kVynInputButton2;
    case SDL_CONTROLLER_BUTTON_X: return kVynInputButton3;
    case SDL_CONTROLLER_BUTTON_Y: return kVynInputButton4;
    case SDL_CONTROLLER_BUTTON_START: return kVynInputButton1;
    case SDL_CONTROLLER_BUTTON_BACK: return kVynInputTitleExit;
    case SDL_CONTROLLER_BUTTON_DPAD_UP: return kVynInputUp;
    case SDL_CONTROLLER_BUTTON_DPAD_DOWN: return kVynInputDown;
    case SDL_CONTROLLER_BUTTON_DPAD_LEFT: return kVynInputLeft;
    case SDL_CONTROLLER_BUTTON_DPAD_RIGHT: return kVynInputRight;
    default: return -1;
    }
}

void pressBinding(State& s, int binding)
{
    if (binding == kBindCoin1 || binding == kBindCoin2) {
        if (s.coinsWaitingCount < kCoinQueueSize)
            s.coinsWaiting[s.coinsWaitingCount++] = binding == kBindCoin1 ? 1 : 2;
        return;
    }
    if (binding == kBindCard) {
        s.kard.touched = true;
        return;
    }
    int input = bindingInput(binding);
    if (input >= 0)
        s.latched[input] = true;
}

bool handleKey(State& s, int32_t key, bool down)
{
    bool used = false;
    for (int b = 0; b < kBindCount; ++b) {
        const KeyList& list = s.settings.keys[b];
        for (int k = 0; k < list.count; ++k) {
            if (list.keys[k] != key)
                continue;
            used = true;
            if (down && !s.keyDown[b][k])
                pressBinding(s, b);
            s.keyDown[b][k] = down;
        }
    }
    return used;
}

PadState* findPad(State& s, int32_t instance)
{
    for (PadState& pad : s.pads) {
        if (pad.instance == instance)
            return &pad;
    }
    return nullptr;
}

void openPad(State& s, int deviceIndex)
{
    SDL_GameController* controller = SDL_GameControllerOpen(deviceIndex);
    if (!controller)
        return;
    int32_t instance = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(controller));
    if (findPad(s, instance)) {
        SDL_GameControllerClose(controller);  // reported twice (present at start-up)
        return;
    }
    PadState* free = findPad(s, -1);
    if (!free) {
        SDL_GameControllerClose(controller);
        return;
    }
    *free = PadState{};
    free->instance = instance;
    free->controller = controller;
}

void closePad(State& s, int32_t instance)
{
    if (PadState* pad = findPad(s, instance)) {
        SDL_GameControllerClose(static_cast<SDL_GameController*>(pad->controller));
        *pad = PadState{};
    }
}

// New stick bits for one axis: `negative` and `positive` are the inputs of its two ends.
void moveStick(State& s, PadState& pad, int16_t value, int negative, int positive)
{
    uint32_t bits = 0;
    if (value <= -kStickThreshold)
        bits = 1u << negative;
    else if (value >= kStickThreshold)
        bits = 1u << positive;
    uint32_t mask = (1u << negative) | (1u << positive);
    uint32_t pressed = bits & ~pad.stick;
    pad.stick = (pad.stick & ~mask) | bits;
    for (uint32_t id = 0; id < kVynInputCount; ++id) {
        if (pressed & (1u << id))
            s.latched[id] = true;
    }
}

} // namespace

void stepInputs(State& s)
{
    uint32_t level = 0;
    for (int b = 0; b < kBindCount; ++b) {
        int input = bindingInput(b);
        if (input < 0)
            continue;
        for (int k = 0; k < s.settings.keys[b].count; ++k) {
            if (s.keyDown[b][k])
                level |= 1u << input;
        }
    }
    for (const PadState& pad : s.pads)
        level |= pad.inputs | pad.stick;
    for (uint32_t id = 0; id < kVynInputCount; ++id) {
        bool on = (level & (1u << id)) != 0 || s.forced[id];
        s.now[id] = s.latched[id];
        s.held[id] = on || s.latched[id];
        s.latched[id] = false;
    }
}

} // namespace Vyn

using namespace Vyn;

bool vynHandleSdlEvent(const SDL_Event& event)
{
    State& s = state();
    std::lock_guard<std::mutex> guard(s.lock);
    switch (event.type) {
    case SDL_KEYDOWN:
        // A key's auto-repeat finds it already down and presses nothing.
        return handleKey(s, event.key.keysym.sym, true);
    case SDL_KEYUP:
        return handleKey(s, event.key.keysym.sym, false);
    case SDL_CONTROLLERDEVICEADDED:
        openPad(s, event.cdevice.which);
        return true;
    case SDL_CONTROLLERDEVICEREMOVED:
        closePad(s, event.cdevice.which);
        return true;
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP: {
        PadState* pad = findPad(s, event.cbutton.which);
        int input = padButtonInput(event.cbutton.button);
        if (!pad || input < 0)
            return false;
        uint32_t bit = 1u << input;
        if (event.type == SDL_CONTROLLERBUTTONDOWN) {
            if (!(pad->inputs & bit))
                s.latched[input] = true;
            pad->inputs |= bit;
        } else {
            pad->inputs &= ~bit;
        }
        return true;
    }
    case SDL_CONTROLLERAXISMOTION: {
        PadState* pad = findPad(s, event.caxis.which);
        if (!pad)
            return false;
        if (event.caxis.axis == SDL_CONTROLLER_AXIS_LEFTX)
            moveStick(s, *pad, event.caxis.value, kVynInputLeft, kVynInputRight);
        else if (event.caxis.axis == SDL_CONTROLLER_AXIS_LEFTY)
            moveStick(s, *pad, event.caxis.value, kVynInputUp, kVynInputDown);
        else
            return false;
        return true;
    }
    default:
        return false;
    }
}

bool Input_isOn(uint32_t id)
{
    if (id >= kVynInputCount)
        return false;
    State& s = state();
    std::lock_guard<std::mutex> guard(s.lock);
    return s.held[id];
}

bool Input_isOnNow(uint32_t id)
{
    if (id >= kVynInputCount)
        return false;
    State& s = state();
    std::lock_guard<std::mutex> guard(s.lock);
    return s.now[id];
}

bool Input_setGamepadConfig(const void* block)
{
    if (!block)
        return false;
    State& s = state();
    std::lock_guard<std::mutex> guard(s.lock);
    std::memcpy(s.gamepadConfig, block, sizeof s.gamepadConfig);
    s.gamepadConfigured = true;
    return true;
}
