#pragma once

// The match events at which a scripted match runs a routine of its script. The match core
// calls scriptHook with the event's label; without a script director attached (the usual
// case: no mode attaches one) nothing runs.

namespace Nubi {

// The director's runner of a label; null when no director is attached.
extern bool (*scriptHookRunner)(const char* label);

inline void scriptHook(const char* label)
{
    if (scriptHookRunner) scriptHookRunner(label);
}

} // namespace Nubi
