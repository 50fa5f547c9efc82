#pragma once

#include <cstdint>

// What the online lobby remembers between its screens: the online top menu's last panel and
// the transition its panels play next, the club's rule family and whether the room-making
// screen keeps its last settings; and the reset of that state.

// The panel the online top menu was left from; the next top menu starts on it.
extern int32_t internetMenuLastCursor;
// Which pair of panel animations the next top menu plays: 0 in, 1 out, 2 next, 3 back in
// (any other value counts as 0).
extern int32_t internetMenuTransition;
// Which pair of rule panels the next club pre-screen plays: 0 in, 1 out, 2 next, 3 back in
// (any other value counts as 0).
extern int32_t clubPrevTransition;
// The club's rule family: 1 classic, 2 Blaze (0 before any choice, read as classic).
extern int32_t clubRuleFamily;
// The room-making screen keeps its last settings (cleared by every top menu).
extern bool roomSettingsSaved;

// Forget the top menu's panel and transition (the main menu and the sequencer's start).
void internetTopMenuMemoryClear();
// Reset the online menus' state: the top menu's memory, the club's rule family and the
// room-making settings. Without `force` only after an online session.
void internetResetMenuState(bool force);
