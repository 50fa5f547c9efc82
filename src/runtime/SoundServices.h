#pragma once

#include <cstdint>

// What the sound front end needs from the match settings: their scene kind (3 is the
// attract demo, -1 no match set up). The runtime reaches the match settings only through
// these two calls.

int32_t soundMatchSceneKind();
// Set the match settings' scene kind (tests of the sound front end).
void soundSetMatchSceneKind(int32_t kind);
