/*
 * Counts the attached joysticks that SDL recognises as game controllers, stopping once the
 * caller's limit is reached.
 */
#include "platform/SysPads.h"

#include <SDL.h>

int sysCountGameControllers(int max)
{
    if (SDL_WasInit(SDL_INIT_GAMECONTROLLER) == 0)
        return 0;
    int found = 0;
    const int devices = SDL_NumJoysticks();
    for (int i = 0; i < devices && found < max; ++i) {
        if (SDL_IsGameController(i))
            ++found;
    }
    return found;
}
