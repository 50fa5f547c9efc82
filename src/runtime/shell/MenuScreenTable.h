#pragma once

// The menu screen table: which screen object each menu screen id creates. The shell hands
// it to the menu sequencer at start-up (mainMenuSeqSetScreenTable); a new screen gets its
// row here.

#include "menu/MainMenuSeq.h"

extern const MenuScreenTableRow menuScreenTable[];
extern const int32_t menuScreenTableRows;
