#pragma once

#include <cstddef>  // before the task header, which uses size_t
#include "runtime/TaskBase.h"

// What the start-up needs of the cabinet side before the cabinet screens exist: the system
// display. Its least working form is three plain tasks that draw nothing.

// Make the system display and its two companions into the three global handles.
void vyn3SystemDispCreate();
