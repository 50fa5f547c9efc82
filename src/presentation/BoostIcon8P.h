#pragma once

#include "presentation/WinBaseExtension.h"

#include <cstdint>

class Graphic_if;

// The boost marks of the 8-player layout, inside each win box: one mark, or two for the
// boosts that have a second part, from the 8-player frame sheet.

namespace Nubi::P8P {

class cNubi8P;

class BoostIcon8P : public P2P::WinBaseExtension {
public:
    explicit BoostIcon8P(cNubi8P* scene) : scene(scene) {}

    // The marks of the player at display position `position`, from the box centre.
    void draw(int position) override;
    // How many marks a match entry's options show (0 to 2).
    static int markCount(uint16_t options);

    cNubi8P* scene;
};

} // namespace Nubi::P8P
