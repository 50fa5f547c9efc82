#pragma once

#include <cstdint>

// What the online top menu remembers between its visits (its two last choices), and the
// reset of the online menus' state. The online lobby screens are not built yet: the two
// values are all the state there is, and nothing else is reset.
extern int32_t internetTopMenuMemory[2];

// Forget the online top menu's two remembered values.
void internetTopMenuMemoryClear();
// Reset the online menus' state; without `force` only after an online session. Least form:
// with no lobby screens built, both forms forget the two remembered values.
void internetResetMenuState(bool force);
