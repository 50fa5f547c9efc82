#pragma once

// Diagnostic trace of the file layer's name resolution and similar spots. The game ships
// with tracing off: the call does nothing and returns 0.
int debugTrace(const char* format, ...);
