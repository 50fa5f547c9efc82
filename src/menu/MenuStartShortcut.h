#pragma once

#include <cstdint>

// The settings' start_menu shortcut: start-up enters the menu sequence at the main menu
// (scene 5) instead of the notice, outside the operator test mode.
int32_t menuStartShortcut(int32_t firstScene, bool testMode);
