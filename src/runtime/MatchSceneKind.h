#pragma once

// The match settings' scene kind as the runtime reads it (0 solo, 1 versus, 2 endless,
// 3 attract demo, 4 roster games; -1 no match set up). The match settings own the value;
// the shell binds it here at start-up, and until then the runtime keeps a value of its own.

#include <cstdint>

int32_t matchSceneKind();
// Set the scene kind (tests of the runtime set it without a match).
void matchSceneKindSet(int32_t kind);
// Read and write the scene kind at `kind` from now on (null: the runtime's own value).
void matchSceneKindBind(int32_t* kind);
