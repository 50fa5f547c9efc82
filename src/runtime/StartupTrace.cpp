/*
 * Keeps up to 512 step names in call order in one static record; switching it on or off resets
 * just the count, which hides the old pointers from readers.
 */
#include "runtime/StartupTrace.h"

namespace {

constexpr int kCapacity = 512;

struct TraceRecord {
    bool on = false;
    int count = 0;
    const char* steps[kCapacity] = {};
};

TraceRecord trace;

} // namespace

void startupTraceEnable(bool on)
{
    trace.on = on;
    trace.count = 0;
}

void startupTrace(const char* step)
{
    if (!trace.on || trace.count >= kCapacity) return;
    trace.steps[trace.count++] = step;
}

int startupTraceCount()
{
    return trace.count;
}

const char* startupTraceStep(int index)
{
    return index >= 0 && index < trace.count ? trace.steps[index] : nullptr;
}
