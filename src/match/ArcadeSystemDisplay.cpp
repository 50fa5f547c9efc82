/*
 * Defines the shared display pointer, which starts out null.
 */
#include "match/ArcadeSystemDisplay.h"

ArcadeSystemDisplay* arcadeSystemDisplay = nullptr;
