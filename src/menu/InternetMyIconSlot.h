#pragma once

// One slot of a player-icon task: the screen's entry, the slot's composer and the layout cast
// the slot's sprites follow (empty when none).

#include "graphic/Flitmark/Handle.h"
#include "menu/InternetMyIconEntry.h"

class InternetMargeMyIcon;

struct InternetMyIconSlot {
    InternetMyIconEntry entry;
    InternetMargeMyIcon* composer = nullptr;
    Flitmark::CastHandle cast;
};
