#pragma once

#include "graphic/DrawList.h"
#include "presentation/WinBaseExtension.h"
#include "presentation/Layout8PCells.h"

#include <cstdint>

class Graphic_if;

// The win boxes of the 8-player layout (draw layer 55): above each field a box with a star
// per win needed (lit for each game already won) when one or two wins are needed, or one lit
// star and the player's win count when three or more are.

namespace Nubi::P8P {

class cNubi8P;

class WinBase8P : public DrawList::Obj {
public:
    static constexpr uint8_t kLayer = 55;
    static constexpr int kShownWinsLimit = 999;

    // One drawn piece of a box: a cell of the frame sheet at an offset from the field origin.
    struct Piece {
        Cell8P cell;
        Vec2f at;
    };

    explicit WinBase8P(cNubi8P* scene);
    ~WinBase8P() override;

    void draw() override;
    // A won game of a slot: the sparkles and the flying star of the 2-player win points, here
    // toward the star of the slot's box that the win lights (the box's one star from three
    // wins needed); the box counts the win when the star lands.
    void addWinPoint(int slot);
    // The offset from the field origin of the star a box lights for its next win.
    static Vec2f nextStarOffset(int winsNeeded, int wins);
    // The pieces of one box (the box first); answers how many (at most 5).
    static int boxPieces(int winsNeeded, int wins, Piece out[5]);
    // The boxes of every player with the frame sheet bound.
    void drawBoxes(Graphic_if& g) const;
    // Something drawn in every box after it, from the box centre (the boost marks).
    void setDrawer(P2P::WinBaseExtension* d) { drawer = d; }

    cNubi8P* scene;
    P2P::WinBaseExtension* drawer = nullptr;
};

// The 8-player win boxes while they live (null otherwise).
extern WinBase8P* winBase8P;

} // namespace Nubi::P8P
