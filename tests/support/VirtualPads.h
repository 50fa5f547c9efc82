#pragma once

// Game controllers made by SDL itself (virtual devices), so that their buttons travel the
// same road as a real controller's: SDL's events, the platform library, the input service.
// SDL's controller support must be started (by the test, or by the game's window).

#include "platform/vyn/Vyn.h"

#include <SDL.h>

#include <string>

class VirtualPads {
public:
    static constexpr int kMaxPads = 4;

    ~VirtualPads() { detach(); }

    // Plug in `count` controllers, one after another; false (with SDL's reason) when SDL
    // refuses one.
    bool attach(int count, std::string* reason)
    {
        for (int n = 0; n < count && n < kMaxPads; ++n) {
            devices_[n] = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, SDL_CONTROLLER_AXIS_MAX,
                                                    SDL_CONTROLLER_BUTTON_MAX, 0);
            if (devices_[n] >= 0) {
                pump();
                joysticks_[n] = SDL_JoystickOpen(devices_[n]);
            }
            if (!joysticks_[n]) {
                if (reason) *reason = SDL_GetError();
                return false;
            }
        }
        pump();
        return true;
    }

    void detach()
    {
        for (int n = kMaxPads - 1; n >= 0; --n) {
            if (joysticks_[n]) SDL_JoystickClose(joysticks_[n]);
            // The device index of a virtual device is its place among the attached ones.
            if (devices_[n] >= 0) SDL_JoystickDetachVirtual(n);
            joysticks_[n] = nullptr;
            devices_[n] = -1;
        }
        pump();
    }

    void button(int pad, SDL_GameControllerButton which, bool down)
    {
        SDL_JoystickSetVirtualButton(joysticks_[pad], which, down ? 1 : 0);
        pump();
    }

    void axis(int pad, SDL_GameControllerAxis which, int16_t value)
    {
        SDL_JoystickSetVirtualAxis(joysticks_[pad], which, value);
        pump();
    }

    // SDL's events of the devices into the platform library, as the window's pump does.
    static void pump()
    {
        SDL_PumpEvents();
        SDL_Event event;
        while (SDL_PollEvent(&event)) vynHandleSdlEvent(event);
    }

private:
    int devices_[kMaxPads] = {-1, -1, -1, -1};
    SDL_Joystick* joysticks_[kMaxPads] = {};
};
