#pragma once

#include "menu/CursorTable.h"

// The cursor tables of the common popups: one cell for the popups without a choice, two
// side by side (left and right lead to the other) for the yes-or-no popups.
extern const CursorTable popupOneCellTable;
extern const CursorTable popupTwoCellTable;
