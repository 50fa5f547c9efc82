#pragma once

// The save commit of the screens; it lives in the runtime, so that the online layer can store
// a match's booked result as well.
#include "runtime/SaveDataCommit.h"
