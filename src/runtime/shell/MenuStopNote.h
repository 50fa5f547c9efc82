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

// Writes "game hash H winner W" (H the game's hash in 16 hex digits, W the winner team, -1 a
// draw) into `out` once for each game a match scene's manager has stopped on, and false
// otherwise, a replay's games included only as "replay hash H winner W": a tool walking an
// online match compares the games with its peer's.
bool gameEndNote(char* out, size_t size);
