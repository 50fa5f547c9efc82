#pragma once

#include <SDL.h>

#include <cstring>

// A key of the keyboard going down or up, as SDL hands it to the platform layer.
inline SDL_Event sdlKeyEvent(SDL_Keycode key, bool down)
{
    SDL_Event event;
    std::memset(&event, 0, sizeof event);
    event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    event.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    event.key.keysym.sym = key;
    return event;
}
