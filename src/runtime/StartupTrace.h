#pragma once

// A record of the steps of start-up, the frame and shut-down, for tests that check their
// order. Off unless a test turns it on; while off a step costs one test of a flag.

// Turn the record on (emptied) or off.
void startupTraceEnable(bool on);
// Append a step name (a string literal: only the pointer is kept). Steps beyond the
// record's capacity are dropped.
void startupTrace(const char* step);
// The steps recorded so far.
int startupTraceCount();
const char* startupTraceStep(int index);
