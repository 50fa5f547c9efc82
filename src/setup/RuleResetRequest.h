#pragma once

#include <cstdint>

// Set by the select screens when they are built: the settings screen before the match then
// resets both rule families' options once and clears it.
extern uint8_t ruleResetRequest;
