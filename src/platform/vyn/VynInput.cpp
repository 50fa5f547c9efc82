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

// Pad button numbers, as the input service's identity button map reads them.
constexpr uint32_t kPadButton1 = 1u << 0;  // decide, start
constexpr uint32_t kPadButton2 = 1u << 1;  // cancel
constexpr uint32_t kPadButton3 = 1u << 7;
constexpr uint32_t kPadButton4 = 1u << 3;
// Player 1's fifth button, on that player's pad: key 2 of the input service.
constexpr uint32_t kPadButton5 = 1u << 2;

// Pad button or direction bit of a controller button; both 0 when it has none.
void controllerButtonBits(uint8_t button, uint32_t& buttons, uint32_t& directions)
{
    buttons = 0;
    directions = 0;
    switch (button) {
    case SDL_CONTROLLER_BUTTON_A: buttons = kPadButton1; break;
    case SDL_CONTROLLER_BUTTON_B: buttons = kPadButton2; break;
    case SDL_CONTROLLER_BUTTON_X: buttons = kPadButton3; break;
    case SDL_CONTROLLER_BUTTON_Y: buttons = kPadButton4; break;
    case SDL_CONTROLLER_BUTTON_START: buttons = kPadButton1; break;
    // The fifth button (favourite, reset, make a room) that the keyboard has on D.
    case SDL_CONTROLLER_BUTTON_RIGHTSHOULDER: buttons = kPadButton5; break;
    case SDL_CONTROLLER_BUTTON_DPAD_UP: directions = kPadDirUp; break;
    case SDL_CONTROLLER_BUTTON_DPAD_DOWN: directions = kPadDirDown; break;
    case SDL_CONTROLLER_BUTTON_DPAD_LEFT: directions = kPadDirLeft; break;
    case SDL_CONTROLLER_BUTTON_DPAD_RIGHT: directions = kPadDirRight; break;
    default: break;
    }
}

// Player 2's keys, in binding order from kBindP2Up: direction bits, then button bits.
constexpr uint32_t kP2KeyDirections[4] = {kPadDirUp, kPadDirDown, kPadDirLeft, kPadDirRight};
constexpr uint32_t kP2KeyButtons[4] = {kPadButton1, kPadButton2, kPadButton3, kPadButton4};

bool isPlayer2Binding(int binding) { return binding >= kBindP2Up && binding <= kBindP2Button4; }

void player2BindingBits(int binding, uint32_t& buttons, uint32_t& directions)
{
    const int n = binding - kBindP2Up;
    buttons = n >= 4 ? kP2KeyButtons[n - 4] : 0;
    directions = n < 4 ? kP2KeyDirections[n] : 0;
}

// The hat angle of held directions. Like the cabinet's stick, up beats down and left
// beats right, so two opposite keys never cancel into nothing.
uint32_t hatOfDirections(uint32_t directions)
{
    const bool up = (directions & kPadDirUp) != 0;
    const bool down = !up && (directions & kPadDirDown) != 0;
    const bool left = (directions & kPadDirLeft) != 0;
    const bool right = !left && (directions & kPadDirRight) != 0;
    if (up) return left ? 31500 : right ? 4500 : 0;
    if (down) return left ? 22500 : right ? 13500 : 18000;
    if (left) return 27000;
    if (right) return 9000;
    return 0xFFFF;
}

// The player whose game key a binding is: 0 for player 1's lever and buttons, 1 for player
// 2's block; -1 for coins, the card, the test, service and title-exit keys.
int bindingPlayer(int binding)
{
    if (isPlayer2Binding(binding)) return 1;
    if ((binding >= kBindUp && binding <= kBindButton4) || binding == kBindButton5) return 0;
    return -1;
}

// A stick past this much of its travel is played, as the input service reads it; drift
// below it does not take the guide away from the keyboard.
constexpr int32_t kStickPlayed = kVynPadCentre * 4 / 10;

void pressBinding(State& s, int binding)
{
    const int player = bindingPlayer(binding);
    if (player >= 0) s.lastDevice[player] = VynDevice::Keys;
    if (isPlayer2Binding(binding)) {
        uint32_t buttons = 0;
        uint32_t directions = 0;
        player2BindingBits(binding, buttons, directions);
        s.padLatched[1].buttons |= buttons;
        s.padLatched[1].directions |= directions;
        return;
    }
    if (binding == kBindCoin1 || binding == kBindCoin2) {
        if (s.coinsWaitingCount < kCoinQueueSize)
            s.coinsWaiting[s.coinsWaitingCount++] = binding == kBindCoin1 ? 1 : 2;
        return;
    }
    if (binding == kBindCard) {
        s.kard.touched = true;
        return;
    }
    if (binding == kBindButton5) {
        s.padLatched[0].buttons |= kPadButton5;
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
        if (!pad)
            return false;
        const bool down = event.type == SDL_CONTROLLERBUTTONDOWN;
        if (event.cbutton.button == SDL_CONTROLLER_BUTTON_BACK) {
            // Any controller's back button leaves from the title, as the cabinet's key does.
            if (down && !pad->back)
                s.latched[kVynInputTitleExit] = true;
            pad->back = down;
            return true;
        }
        uint32_t buttons = 0;
        uint32_t directions = 0;
        controllerButtonBits(event.cbutton.button, buttons, directions);
        if (!buttons && !directions)
            return false;
        PadLatch& latch = s.padLatched[pad - s.pads];
        if (down) {
            s.lastDevice[pad - s.pads] = VynDevice::Pad;
            latch.buttons |= buttons & ~pad->buttons;
            latch.directions |= directions & ~pad->directions;
            pad->buttons |= buttons;
            pad->directions |= directions;
        } else {
            pad->buttons &= ~buttons;
            pad->directions &= ~directions;
        }
        return true;
    }
    case SDL_CONTROLLERAXISMOTION: {
        PadState* pad = findPad(s, event.caxis.which);
        if (!pad)
            return false;
        const int32_t value = static_cast<int32_t>(event.caxis.value) + kVynPadCentre;
        if (event.caxis.axis == SDL_CONTROLLER_AXIS_LEFTX)
            pad->x = value;
        else if (event.caxis.axis == SDL_CONTROLLER_AXIS_LEFTY)
            pad->y = value;
        else
            return false;
        if (value - kVynPadCentre > kStickPlayed || kVynPadCentre - value > kStickPlayed)
            s.lastDevice[pad - s.pads] = VynDevice::Pad;
        return true;
    }
    default:
        return false;
    }
}

bool vynRumblePlayerPad(int player, uint32_t ms)
{
    if (player < 0 || player >= kMaxPads)
        return false;
    State& s = state();
    std::lock_guard<std::mutex> guard(s.lock);
    auto* controller = static_cast<SDL_GameController*>(s.pads[player].controller);
    return controller && SDL_GameControllerRumble(controller, 0x8000, 0x8000, ms) == 0;
}

bool vynReadPlayerPad(int player, uint32_t* buttons, uint32_t* hat, int32_t* x, int32_t* y)
{
    if (player < 0 || player >= kMaxPads || !buttons || !hat || !x || !y)
        return false;
    State& s = state();
    std::lock_guard<std::mutex> guard(s.lock);
    const PadState& pad = s.pads[player];
    PadLatch& latch = s.padLatched[player];
    uint32_t held = pad.buttons | latch.buttons;
    uint32_t directions = pad.directions | latch.directions;
    if (player == 0) {
        for (int k = 0; k < s.settings.keys[kBindButton5].count; ++k)
            if (s.keyDown[kBindButton5][k]) held |= kPadButton5;
    }
    if (player == 1) {
        for (int b = kBindP2Up; b <= kBindP2Button4; ++b) {
            for (int k = 0; k < s.settings.keys[b].count; ++k) {
                if (!s.keyDown[b][k])
                    continue;
                uint32_t keyButtons = 0;
                uint32_t keyDirections = 0;
                player2BindingBits(b, keyButtons, keyDirections);
                held |= keyButtons;
                directions |= keyDirections;
            }
        }
    }
    latch = PadLatch{};
    *buttons = held;
    *hat = hatOfDirections(directions);
    *x = pad.x;
    *y = pad.y;
    return true;
}

VynDevice vynLastPlayerDevice(int player)
{
    if (player < 0 || player >= kMaxPads)
        return VynDevice::None;
    State& s = state();
    std::lock_guard<std::mutex> guard(s.lock);
    return s.lastDevice[player];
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
