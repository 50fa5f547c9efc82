/*
 * Formats each line into a local buffer, cut at 1023 characters, and drops it.
 */
#include "runtime/DebugLog.h"

#include <cstdarg>
#include <cstdio>

void debugLog(const char* format, ...)
{
    char line[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
}
