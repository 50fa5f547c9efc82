#pragma once

// Services that start-up, the frame and shut-down call, in their least working form until
// their own subsystems replace them: the input service and the sound system. Each keeps
// only the bookkeeping its callers can see; none reads a device.

#include <cstdint>

// [SECTION] Input service

namespace Input {

class InputPf {
public:
    // The singleton, made once with its devices set up.
    static InputPf* create();
    static InputPf* instance();
    // Release the devices and the singleton.
    static void destroy();

    virtual ~InputPf() = default;
    virtual void releaseDevices() {}
    // Read every device and player (once a frame).
    virtual void pollAll() { ++polls; }

    uint32_t polls = 0;
};

} // namespace Input

// [SECTION] Sound system

class SoundSystemXAudio2 {
public:
    // Create and set up the one sound system (when none exists).
    static SoundSystemXAudio2* create();
    static SoundSystemXAudio2* instance();
    // term, then delete the one sound system.
    static void destroy();

    virtual ~SoundSystemXAudio2() = default;
    // Stop every voice and close the device.
    virtual void term() {}
    // One step of the sound system (once a frame).
    virtual void update() { ++updates; }

    uint32_t updates = 0;
};

// The coin-in callback the sound system registers with the platform library.
bool soundCoinIn(int32_t coinKind);
