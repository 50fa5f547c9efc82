/*
 * Ignores its arguments, so the format string is never read.
 */
#include "runtime/DebugTrace.h"

int debugTrace(const char*, ...) { return 0; }
