#pragma once

#include "graphic/DrawList.h"
#include "presentation/Layout8PCells.h"

#include <cstdint>

class Graphic_if;

// The name plates of the 8-player layout (draw layer 55): below each field a plate in the
// colour of its place with the player's name centred on it, and above the field beside its
// win box the player's result mark when it has one.

namespace Nubi::P8P {

class cNubi8P;

class NameDisp8P : public DrawList::Obj {
public:
    static constexpr uint8_t kLayer = 55;
    static constexpr int kNameUnits = 17;

    NameDisp8P(TaskBase* owner, cNubi8P* scene);

    void draw() override;
    // A name as shown: control characters dropped, spaces trimmed at both ends, at most 17
    // units, always terminated. Answers the units kept.
    static int shownName(const char16_t* name, int capacity, char16_t out[kNameUnits + 1]);
    // The result mark of a player's mark byte (4 to 7; anything else has none): its cell in
    // the mark sheet, answered through `cell`.
    static bool resultMark(uint8_t markByte, Cell8P* cell);

    cNubi8P* scene;
};

} // namespace Nubi::P8P
