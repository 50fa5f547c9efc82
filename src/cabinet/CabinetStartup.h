#pragma once

#include "runtime/TaskBase.h"

class Vyn3SystemDisp;

// Make the closing-text box, the warning-text box and the system display over them into
// the three global handles (each handle reset first). Returns the display.
Vyn3SystemDisp* vyn3SystemDispCreate();
