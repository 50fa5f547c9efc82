#pragma once

#include <cstdint>

// What the sound front end needs from the match settings: their scene kind (3 is the
// attract demo, -1 no match set up). Until the match settings exist the value is kept here.

int32_t soundMatchSceneKind();
// Written by whoever sets a match up (tests too) until the match settings hold it.
void soundSetMatchSceneKind(int32_t kind);
