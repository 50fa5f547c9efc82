#pragma once

// The developer's debug log. Lines handed to it are formatted and dropped until a log
// sink exists; callers keep their lines so that one can be attached later.
void debugLog(const char* format, ...) __attribute__((format(printf, 1, 2)));
