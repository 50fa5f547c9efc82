/*
 * Holds the runner pointer scriptHook tests; it starts null, so nothing runs.
 */
#include "rules/ScriptHook.h"

namespace Nubi {

bool (*scriptHookRunner)(const char* label) = nullptr;

} // namespace Nubi
