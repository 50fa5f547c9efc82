#pragma once

#include "presentation/WinBaseExtension.h"

#include <cstdint>

class ResTex;
class TaskBase;

// The boost marks beside the win points: one mark, or two for the boosts that have a second
// part, for the player of each side who plays with a boost option.

namespace Nubi::P2P {

class BoostIcon2P : public WinBaseExtension {
public:
    static constexpr int kEntries[2] = {29, 30};

    // Textures of the scene's archive, owned by the owner task; `setLength` below 2 (no set
    // is played) puts the marks 30 pixels lower.
    BoostIcon2P(TaskBase* owner, uint32_t archive, int setLength);

    void draw(int side) override;

    // The boost kind of a match entry's options (bits 1 to 3; 0: none), and whether the kind
    // shows its second mark.
    static int boostKind(uint16_t options) { return (options >> 1) & 7; }
    static bool hasSecondMark(int kind) { return kind >= 3 && kind <= 5; }
    float y() const { return y_; }

private:
    ResTex* textures_[2] = {};
    float y_;
};

} // namespace Nubi::P2P
