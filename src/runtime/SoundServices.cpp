/*
 * Reads and writes the match settings' scene kind for the sound code.
 */
#include "runtime/SoundServices.h"

#include "online/MatchSettings.h"

int32_t soundMatchSceneKind() { return matchSettings.sceneKind; }

void soundSetMatchSceneKind(int32_t kind) { matchSettings.sceneKind = kind; }
