#pragma once

#include <cstdint>

// What the online lobby and the my-data screens remember between their screens: the online
// top menu's last panel and the transition its panels play next, the club's rule family and
// whether the room-making screen keeps its last settings; the my-data menu's panel, how its
// panels enter and whether it made the replay-list manager, the viewing screen's tab and
// sound-test entry and the replay library's return request; and the reset of that state.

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
// A club standby room ended because the other member went: the room list it returns to says
// so once.
extern bool clubMemberLeftNotice;

// The my-data menu's panel decided last (0-3; -1 from back until its out animation ends).
extern int32_t mydataMenuCursor;
// 1: the my-data menu's panels enter with "in_on"/"in_off", 0 with "back_in_on"/"back_in_off".
extern uint8_t mydataMenuFirstEntry;
// The replay-list manager singleton was made by a my-data menu.
extern uint8_t radioManagerOwnedByMenu;
// The viewing screen's tab, its sound-test entry and whether it returns from the staff roll.
extern int32_t kansyouTabIndex;
extern int32_t kansyouSavedSoundEntry;
extern uint8_t kansyouBackFromStaffRoll;
// The replay library's return after a replay: pending, its list top and cursor.
extern uint8_t replayReturnPending;
extern int32_t replayReturnTop;
extern int32_t replayReturnCursor;
// The replay library's own and everyone's lists belong to the my-data screens, which sit above
// this layer: while they hold lists they leave here how to drop them (null when none exist).
extern void (*replayListsRelease)();

// Forget the viewing screen's tab, sound-test entry and staff-roll return, the replay
// library's return request and its lists (every my-data menu does on entry).
void mydataViewingMemoryClear();
// Forget the top menu's panel and transition (the main menu and the sequencer's start).
void internetTopMenuMemoryClear();
// Reset the online and my-data menus' state: the top menu's memory, the club's rule family,
// the room-making settings and what the my-data screens keep; the replay-list manager goes
// when a my-data menu made it (the result is then true). Without `force` only when the
// network manager has a result queued (an online session ended); else nothing changes and the
// result is false.
bool internetResetMenuState(bool force);
