#pragma once

// The match settings' scene kind as the runtime reads it (0 solo, 1 versus, 2 endless,
// 3 attract demo, 4 roster games; -1 no match set up), and their match kind (0 ordinary,
// 2 network, 3 replay playback). The match settings own the values; the shell binds them
// here at start-up, and until then the runtime keeps values of its own.

#include <cstdint>

int32_t matchSceneKind();
// Set the scene kind (tests of the runtime set it without a match).
void matchSceneKindSet(int32_t kind);
// Read and write the scene kind at `kind` from now on (null: the runtime's own value).
void matchSceneKindBind(int32_t* kind);

// The match kind, read, set and bound the same way (the runtime's own value starts at 0).
int32_t matchSettingsMatchKind();
void matchSettingsMatchKindSet(int32_t kind);
void matchSettingsMatchKindBind(int32_t* kind);
