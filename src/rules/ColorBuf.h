#pragma once

#include "runtime/TaskBase.h"

#include <cstdint>

// The shared colour buffer of a match. Every player draws its piece colours from it at its
// own position, so all players meet the same colours in the same order however fast they
// play. It holds the five colour ids in an order and one prepared sequence of 256 colour
// indices for each colour count in play; the match manager regenerates it at every game
// start from its seeded generator, which keeps cabinets and replays in step.

namespace Nubi::ColorBuf {

constexpr int kSequenceLength = 256;
constexpr int kColourIds = 5;

class Base : public TaskBase::WorkClass {
public:
    explicit Base(TaskBase* owner);

    // Set the smallest colour count with a sequence (clamped to 2..3); answers the largest.
    virtual int setBaseCount(int n);
    virtual int getBaseCount() const { return baseCount; }
    virtual int getMaxCount() const { return maxCount; }
    // Generate the three sequences; unless keepFirst, the first four colours of every
    // count are made those of the smallest count.
    virtual void generateAll(bool keepFirst);
    // Copy the colour order and the sequences of another buffer (not the counts).
    virtual void copyFrom(const Base& other);
    // Put the colour ids into their order for a new game.
    virtual void resetColourIds();
    // The colour id at a position of the sequence for a colour count.
    virtual int colourAt(int count, uint32_t position) const;
    // The colour id after / before an id in the buffer's order, within a colour count.
    virtual int nextColourId(int count, int id) const;
    virtual int prevColourId(int count, int id) const;
    virtual int colourId(int index) const;
    // Fill the sequence of colour count n from the match's generator.
    virtual void generateSequence(int n);

    uint8_t baseCount = 3;
    uint8_t maxCount = 5;
    int32_t colourIds[kColourIds] = {1, 2, 3, 4, 5};
    uint8_t sequences[3][kSequenceLength] = {};

protected:
    // Index of an id in the colour order, 5 when absent.
    int indexOf(int id) const;
    // The sequence of a colour count (clamped to the three the buffer holds).
    int sequenceFor(int count) const;
};

// The classic buffer: every game starts with a fresh random order of the colour ids.
class Classic : public Base {
public:
    explicit Classic(TaskBase* owner) : Base(owner) {}
    void resetColourIds() override;
};

} // namespace Nubi::ColorBuf
