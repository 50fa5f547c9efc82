#include "runtime/Input.h"

#include "platform/SysPads.h"
#include "platform/vyn/Vyn.h"
#include "runtime/InputServices.h"
#include "runtime/Memory.h"
#include "runtime/PlayerPadDevice.h"

#include <cstring>
#include <new>

namespace Input {

InputPlayerState inputPlayerStates[kPlayerCount];
InputDevice inputPlayerDevices[kPlayerCount];
InputPointer inputPointers[kPointerCount];

namespace {

InputPf* g_instance = nullptr;

// Each player's pad: a game controller, and for player 2 also that player's keys.
PlayerPadDevice g_playerPads[kPadSlots] = {PlayerPadDevice(0), PlayerPadDevice(1), PlayerPadDevice(2),
                                           PlayerPadDevice(3)};

// The word bit of each button-map entry.
constexpr uint32_t kMapBits[kButtonMapSize] = {
    kButtonKey0, kButtonKey1, kButtonKey2, kButtonKey3, kButtonKey4,
    kButtonKey5, kButtonKey6, kButtonKey7, kButtonKey8,
};

// The pad configuration block handed to the platform library at set-up.
constexpr uint8_t kGamepadConfig[18] = {
    0x01, 0x28, 0x40, 0x00, 0x00, 0x00, 0x10, 0x00, 0x20, 0x00,
    0, 0, 0, 0, 0, 0, 0, 0,
};

constexpr float kStickThreshold = 0.4f;
constexpr float kStickUpThresholdStrict = 0.7f;

// The cabinet's switches; only player 0 has them.
uint32_t cabinetWord()
{
    uint32_t word = 0;
    if (Input_isOn(kVynInputButton1)) word |= kButtonKey0;
    if (Input_isOn(kVynInputButton2)) word |= kButtonKey1;
    if (Input_isOn(kVynInputButton3)) word |= kButtonKey7;
    if (Input_isOn(kVynInputButton4)) word |= kButtonKey3;
    // A cabinet stick cannot point both ways: up beats down, left beats right.
    if (Input_isOn(kVynInputLeft))
        word |= kButtonLeft;
    else if (Input_isOn(kVynInputRight))
        word |= kButtonRight;
    if (Input_isOn(kVynInputUp))
        word |= kButtonUp;
    else if (Input_isOn(kVynInputDown))
        word |= kButtonDown;
    return word;
}

} // namespace

uint32_t padButtonWord(const PadReading& reading, const int buttonMap[kButtonMapSize], float centreX,
                       float centreY, int upThresholdMode)
{
    uint32_t word = 0;
    for (int entry = 0; entry < kButtonMapSize; ++entry) {
        const int button = buttonMap[entry];
        if (button >= 0 && button < static_cast<int>(sizeof reading.buttons) && reading.buttons[button])
            word |= kMapBits[entry];
    }

    // Bounds are inclusive, so a diagonal hat (4500) sets both of its directions.
    const uint32_t hat = reading.hat;
    if ((hat & 0xFFFFu) != 0xFFFFu) {
        if (hat <= 4500 || hat >= 31500) word |= kButtonUp;
        if (hat >= 4500 && hat <= 13500) word |= kButtonRight;
        if (hat >= 13500 && hat <= 22500) word |= kButtonDown;
        if (hat >= 22500 && hat <= 31500) word |= kButtonLeft;
    }

    // A stick without a known rest value would divide by zero: it gives no direction.
    if (centreX > 0.0f) {
        const float x = (static_cast<float>(reading.x) - centreX) / centreX;
        if (x > kStickThreshold) word |= kButtonRight;
        if (x < -kStickThreshold) word |= kButtonLeft;
    }
    if (centreY > 0.0f) {
        const float y = (static_cast<float>(reading.y) - centreY) / centreY;
        const float upThreshold = upThresholdMode == 1 ? kStickUpThresholdStrict : kStickThreshold;
        if (y < -upThreshold) word |= kButtonUp;
        if (y > kStickThreshold) word |= kButtonDown;
    }
    return word;
}

InputPf* InputPf::create()
{
    if (g_instance)
        return g_instance;
    void* memory = memAlloc(sizeof(InputPf), kHeapThreadDefault, alignof(InputPf), 0);
    if (!memory)
        return nullptr;
    InputPf* service = new (memory) InputPf();
    service->players_ = inputPlayerStates;
    service->playerCount_ = kPlayerCount;
    service->pointers_ = inputPointers;
    service->pointerCount_ = kPointerCount;
    std::memset(inputPlayerStates, 0, sizeof inputPlayerStates);
    std::memset(inputPointers, 0, sizeof inputPointers);
    for (InputDevice& device : inputPlayerDevices) device = InputDevice::Keys;
    g_instance = service;
    service->setUpDevices();
    service->clearAll();
    return service;
}

InputPf* InputPf::instance() { return g_instance; }

void InputPf::destroy()
{
    if (!g_instance)
        return;
    InputPf* service = g_instance;
    g_instance = nullptr;
    service->~InputPf();
    memFree(service);
}

InputPf::~InputPf() { releaseDevices(); }

void InputPf::setUpDevices()
{
    if (ready_)
        return;
    // There is no keyboard or mouse device to make: player 1's keys reach the game as
    // cabinet inputs; the players' pads (controllers, player 2's keys) through the platform.
    for (int entry = 0; entry < kButtonMapSize; ++entry)
        buttonMap_[entry] = entry;
    padCount_ = sysCountGameControllers(kPadSlots);
    for (int slot = 0; slot < kPadSlots; ++slot)
        attachPadDevice(slot, &g_playerPads[slot], PlayerPadDevice::centre(), PlayerPadDevice::centre());
    Input_setGamepadConfig(kGamepadConfig);
    upThresholdMode_ = 0;
    inputUserServicesCreate();
    ready_ = true;
}

void InputPf::releaseDevices()
{
    inputUserServicesRelease();
    for (PadSlot& pad : pads_)
        pad = PadSlot{};
    ready_ = false;
}

void InputPf::clearPlayer(int player)
{
    if (player < 0 || player >= playerCount_)
        return;
    std::memset(&players_[player], 0, sizeof players_[player]);
    resetPlayer(player);
    setRepeat(player, kDefaultRepeatDelay, kDefaultRepeatInterval);
    if (player < pointerCount_)
        pointers_[player] = InputPointer{};
}

void InputPf::resetPlayer(int player)
{
    if (player < 0 || player >= playerCount_)
        return;
    InputPlayerState& state = players_[player];
    state.held = state.repeat = state.trigger = 0;
    state.prevHeld = state.prevRepeat = state.prevTrigger = 0;
    std::memset(state.repeatCounter, 0, sizeof state.repeatCounter);
    if (player < kPlayerCount) pressedWhileBlocked_[player].store(0);
}

void InputPf::setRepeat(int player, uint8_t delay, uint8_t interval)
{
    if (player < 0 || player >= playerCount_)
        return;
    players_[player].repeatDelay = delay;
    players_[player].repeatInterval = interval;
}

void InputPf::pollAll()
{
    inputUserServicesUpdate();
    for (int i = 0; i < pointerCount_; ++i)
        pointers_[i] = InputPointer{};
    for (int player = 0; player < polledPlayers_ && player < playerCount_; ++player)
        readPlayer(player);
}

void InputPf::pollWhileMainBlocked()
{
    for (int player = 0; player < polledPlayers_ && player < playerCount_; ++player) {
        const uint32_t word = readPlayerWord(player);
        pressedWhileBlocked_[player].fetch_or(word & ~players_[player].held);
    }
}

void InputPf::clearAll()
{
    for (int player = 0; player < playerCount_; ++player)
        clearPlayer(player);
}

void InputPf::resetAll()
{
    for (int player = 0; player < playerCount_; ++player)
        resetPlayer(player);
}

void InputPf::setButtonMap(int entry, int button)
{
    if (entry >= 0 && entry < kButtonMapSize)
        buttonMap_[entry] = button;
}

int InputPf::getButtonMap(int entry)
{
    if (entry < 0 || entry >= kButtonMapSize)
        return -1;
    return buttonMap_[entry];
}

void InputPf::sendFeedback(int player, int value)
{
    ++feedbackRequests_;
    if (player < 0 || player >= kPlayerCount || value <= 0) return;
    // The value scales the rumble's length: 8, the option screen's, is a tenth of a second.
    constexpr uint32_t kMsPerStep = 12;
    vynRumblePlayerPad(player, static_cast<uint32_t>(value) * kMsPerStep);
}

void InputPf::attachPadDevice(int slot, PadDevice* device, float centreX, float centreY)
{
    if (slot < 0 || slot >= kPadSlots)
        return;
    pads_[slot] = PadSlot{};
    pads_[slot].device = device;
    pads_[slot].centreX = centreX;
    pads_[slot].centreY = centreY;
}

uint32_t InputPf::readPlayerWord(int player)
{
    uint32_t word = 0;

    if (player < kPadSlots && pads_[player].device) {
        PadSlot& pad = pads_[player];
        if (!pad.acquired && pad.device->acquire()) {
            pad.acquired = true;
            pad.needsPoll = pad.device->needsPoll();
        }
        if (pad.acquired) {
            if (pad.needsPoll)
                pad.device->poll();
            PadReading reading{};
            // A failed read (the device was lost) gives nothing; the next frame acquires again.
            if (pad.device->read(&reading))
                word |= padButtonWord(reading, buttonMap_, pad.centreX, pad.centreY, upThresholdMode_);
            else
                pad.acquired = false;
        }
    }

    if (player == 0)
        word |= cabinetWord();

    const VynDevice used = vynLastPlayerDevice(player);
    inputPlayerDevices[player] = used == VynDevice::Pad    ? InputDevice::Pad
                                 : used == VynDevice::Keys ? InputDevice::Keys
                                 : isPadPresent(player)    ? InputDevice::Pad
                                                           : InputDevice::Keys;
    return word;
}

void InputPf::readPlayer(int player)
{
    uint32_t word = readPlayerWord(player);
    // A press the loading thread's platform step took (down and up while the main thread
    // waited) is held for this one reading, as a press between two frames is.
    if (player < kPlayerCount) word |= pressedWhileBlocked_[player].exchange(0);

    if (player < pointerCount_ && pointers_[player].active)
        word |= kButtonPointer;

    InputPlayerState& state = players_[player];
    state.prevHeld = state.held;
    state.prevRepeat = state.repeat;
    state.prevTrigger = state.trigger;
    state.trigger = word & ~state.held;
    state.held = word;
    state.repeat = 0;
    state.anyDirection = (word & ~static_cast<uint32_t>(kButtonPointer) & kButtonDirections) != 0 ? 1 : 0;

    // A held button pulses on its first frame, repeatDelay frames later, then every
    // repeatInterval frames; a release restarts the delay.
    for (int bit = 0; bit < kRepeatCounters; ++bit) {
        uint16_t& counter = state.repeatCounter[bit];
        if (word & (1u << bit)) {
            if ((counter & 0x3FFF) == 0) {
                const uint16_t frames = (counter & 0x4000) ? state.repeatInterval : state.repeatDelay;
                counter = static_cast<uint16_t>(0x4000 + frames);
                state.repeat |= 1u << bit;
            }
            counter = static_cast<uint16_t>(counter - 1);
        } else {
            counter = 0;
        }
    }
}

} // namespace Input

int menuInputPlayer = 0;

Input::InputDevice Input::playerDevice(int player)
{
    if (player < 0 || player >= kPlayerCount) return InputDevice::Keys;
    return inputPlayerDevices[player];
}

Input::InputDevice Input::menuPlayerDevice() { return playerDevice(menuInputPlayer); }

bool inputPointerInRect(float x, float y, float width, float height)
{
    // A menu player without a pointer record tests the cleared point (0, 0).
    float px = 0.0f;
    float py = 0.0f;
    if (menuInputPlayer >= 0 && menuInputPlayer < Input::kPointerCount) {
        px = Input::inputPointers[menuInputPlayer].x;
        py = Input::inputPointers[menuInputPlayer].y;
    }
    return x <= px && px <= x + width && y <= py && py <= y + height;
}
