#pragma once

// Drives the platform library without a keyboard, a coin slot or a card: tests play a
// whole paid or free play through these calls and the library's own.

#include "platform/vyn/VynBackup.h"

#include <cstdint>

namespace VynTest {

// Store what is pending, drop all state and bring the library up fresh on the calling
// thread (the new main thread) with `dataDir` as the data folder (created when missing).
// Every scripted value below goes back to its default.
void reset(const char* dataDir);

// A coin in slot `kind` (1 or 2); it is counted by the next Core_execute.
void insertCoin(int32_t kind);
// Credits and coins toward the next credit, as if inserted (stored like them).
void setCredits(int32_t credits, int32_t remain);

// Make Credit_toString answer `text` (of any length) until reset; null or empty: the
// counted credit text again.
void setCreditText(const char16_t* text);
// Plays the library has booked as ended (each Sequence_endPlay of a running play).
uint32_t endedPlays();

// Fix the platform clocks (SysTime): the wall clock at `unixSeconds` with local time that
// far from UTC, and the monotonic clock at the same count, so play and operating times
// follow it too.
void setClock(int64_t unixSeconds, int32_t utcOffsetSeconds = 0);
// Let both clocks run from the system again.
void useRealClock();
// Closing time of day in local time, over the settings; a negative hour clears it.
void setClosingTime(int hour, int minute);

// Hold or let go an input (ids of Input_isOn); a press is seen by the next Core_execute.
void press(uint32_t id);
void release(uint32_t id);

// Hold the settings' card to the reader; the next Core_execute reads it.
void touchCard();
// The card reader's scripted answers.
void setCardDbAlive(bool alive);
void setCardReaderDetected(bool detected);
// Kind (1 or 2) a read asks to confirm before it gives the card; 0: no confirm.
void setCardConfirmKind(int32_t kind);
// Category a read fails with; 0: reads succeed.
void setCardErrorCategory(int32_t category);
enum class Led { None, Success, Error };
// The last colour the game set on the reader's LED.
Led cardLed();

void setEmoneyWindowOpen(bool open);
void setPlatformError(bool error);
void setExitNeeded(bool needed);
// Put `count` words (the rest zero) in place of the bookkeeping, as Sequence_getBookkeeping
// lays it out; nothing is stored.
void setBookkeeping(const uint32_t* words, int count);

// Called at each step of every atomic file write (tests stop the process there).
void setWriteStageHook(Vyn::WriteStageHook hook);

// The first local port of the link's socket for every cabinet this process starts; 0 lets
// the system choose, so that test programs running side by side never meet on the link's
// ten fixed ports. It outlives reset.
void setLinkFirstPort(uint16_t port);

// The following frames run as ever (their draw steps, their present and their pace) but the
// device leaves out the clears and draws, so no pixels are made: a test that looks at a few
// pictures of a long walk spares the software renderer the rest (the frames it looks at are
// drawn). It outlives reset.
void setDrawSkipped(bool skipped);
bool drawSkipped();

} // namespace VynTest
