#pragma once

#include "runtime/RefPtr.h"

// The current piece-skin record, held while a match shows it; the frame loop lets go of it
// when the loop ends.
extern RefPtr<RefCounted> skinSelect;
