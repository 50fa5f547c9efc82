#pragma once

#include "graphic/DrawList.h"
#include "rules/NubiFieldListener.h"

#include <cstdint>

namespace Nubi::Field { class NubiFieldBase; }

// The chain hint of one field (draw-list layer 53): the field tells it which cells would
// start the best chain and how many links it would have; while a hint is up the view marks
// those cells and shows a banner with the link count where the score is, hiding the score.

namespace Nubi::P2P {

class NubiField2P;

class ChainHint : public DrawList::Obj, public Field::NubiFieldListener {
public:
    static constexpr int kLayer = 53;
    static constexpr int kCells = 128;
    static constexpr int kFieldWidth = 8;

    explicit ChainHint(NubiField2P* owner);
    // Leaves the field's listener list while the field is still known.
    ~ChainHint() override;

    void draw() override;

    void onFieldEvent(int32_t) override {}
    void onFieldLost() override {}
    void onFieldStopped() override {}
    void onFieldDestroyed() override { field = nullptr; }
    void onChainHint(const uint8_t* map) override;
    void onHideChainHint() override;

    // The banner row of a link count (2..7 give rows 0..5, 8 and more row 6).
    static int levelFor(int links) { return links >= 8 ? 6 : links - 2; }

    NubiField2P* owner;
    Field::NubiFieldBase* field = nullptr;
    uint8_t cells[kCells] = {};
    int cellCount = 0;
    int level = 0;
    int hold = 0;
    uint8_t shown = 0;

private:
    void showScore(bool visible);
};

} // namespace Nubi::P2P
