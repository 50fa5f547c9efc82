#pragma once

// One line naming where the menus stand (screen on top, its cursor, the popup open over it),
// for the frame-time log: a tool that walks the game by keys reads it to know what to press.

#include <cstddef>
#include <cstdint>

// Writes "screen S cursor C popup NAME cursor P" (NAME "-" and P -1 when no popup is open)
// into `out` for the menu sequence running in `scene`; false, with `out` empty, outside the
// menus.
bool menuStopNote(int32_t scene, char* out, size_t size);

// Writes "match menu item I cursor C dialog D" for the menu of the match scene running (its
// item under the cursor and the cursor, I and C -1 while no menu takes input; D the cursor of
// the replay save's window while the save runs (0 and 1 its buttons, 3 a notice), else -1)
// into `out`; false, with `out` empty, when no match scene runs.
bool matchMenuNote(char* out, size_t size);
