/*
 * Prepares the colour sequences of a match and answers lookups into them. generateAll fills three
 * sequences of indices for three consecutive colour counts starting at baseCount, and colourAt
 * turns an entry into a colour id through colourIds, so the ids can be reordered without touching
 * the sequences. setBaseCount has to come before generateAll, because the base count decides which
 * colour count each sequence serves.
 */
#include "rules/ColorBuf.h"

#include "rules/MatchContext.h"

namespace Nubi::ColorBuf {

namespace {

// Draws from the match's generator; without a manager (tools that inspect a buffer) nothing
// is drawn and the sequences stay unshuffled.
uint32_t draw(uint32_t range)
{
    return matchContext() ? matchContext()->random(range) : 0;
}

bool fixedOpening()
{
    return matchContext() && (matchContext()->getRuleRecord().flags & kRuleFixedOpening);
}

void swap(uint8_t& a, uint8_t& b)
{
    const uint8_t t = a;
    a = b;
    b = t;
}

} // namespace

Base::Base(TaskBase* owner) : WorkClass(owner) {}

int Base::setBaseCount(int n)
{
    baseCount = static_cast<uint8_t>(n < 2 ? 2 : (n > 3 ? 3 : n));
    maxCount = static_cast<uint8_t>(baseCount + 2);
    return maxCount;
}

void Base::generateAll(bool keepFirst)
{
    for (int k = 0; k < 3; ++k)
        generateSequence(baseCount + k);
    if (!keepFirst) {
        // The copy goes from the smallest count upwards because its indices are valid for the
        // larger counts too; the other way could name a colour not in play.
        for (int k = 1; k < 3; ++k)
            for (int i = 0; i < 4; ++i)
                sequences[k][i] = sequences[0][i];
    }
}

void Base::copyFrom(const Base& other)
{
    for (int i = 0; i < kColourIds; ++i)
        colourIds[i] = other.colourIds[i];
    for (int k = 0; k < 3; ++k)
        for (int i = 0; i < kSequenceLength; ++i)
            sequences[k][i] = other.sequences[k][i];
}

void Base::resetColourIds()
{
    for (int i = 0; i < kColourIds; ++i)
        colourIds[i] = i + 1;
}

int Base::sequenceFor(int count) const
{
    // With baseCount 3, counts 3, 4 and 5 give sequences 0, 1 and 2, and a count of 2 falls back
    // to 0.
    const int k = count - baseCount;
    return k < 0 ? 0 : (k > 2 ? 2 : k);
}

int Base::colourAt(int count, uint32_t position) const
{
    return colourIds[sequences[sequenceFor(count)][position % kSequenceLength]];
}

int Base::indexOf(int id) const
{
    for (int i = 0; i < kColourIds; ++i)
        if (colourIds[i] == id) return i;
    return kColourIds;
}

int Base::nextColourId(int count, int id) const
{
    if (count < 1) count = 1;
    if (count > kColourIds) count = kColourIds;
    return colourIds[(indexOf(id) + 1) % count];
}

int Base::prevColourId(int count, int id) const
{
    if (count < 1) count = 1;
    if (count > kColourIds) count = kColourIds;
    const int i = indexOf(id);
    return i > 0 ? colourIds[i - 1] : colourIds[count - 1];
}

int Base::colourId(int index) const
{
    return index >= 0 && index < kColourIds ? colourIds[index] : 0;
}

void Base::generateSequence(int n)
{
    uint8_t* s = sequences[sequenceFor(n)];
    // Nearly equal shares to start with: for n 5, index 0 appears 52 times and the others 51.
    // Swaps keep these totals.
    for (int i = 0; i < kSequenceLength; ++i)
        s[i] = static_cast<uint8_t>(i % n);

    if (fixedOpening()) {
        const uint8_t r = static_cast<uint8_t>(draw(n));
        for (int i = 0; i < 8; ++i) {
            // The two positions are drawn in separate statements because C++ leaves the evaluation
            // order of arguments open, and the draws must keep one order.
            const uint32_t a = draw(4);
            const uint32_t b = draw(4);
            swap(s[a], s[b]);
        }
        for (int block = 0; block < 16; ++block) {
            for (int i = 0; i < 16; ++i) {
                const uint32_t a = draw(16);
                const uint32_t b = draw(16);
                swap(s[16 * block + a], s[16 * block + b]);
            }
        }
        // Every entry must stay below the count: with two colours the third opening entry
        // wraps to 0 instead of naming a colour that is not in play.
        s[0] = 0;
        s[1] = 1;
        s[2] = static_cast<uint8_t>(2 % n);
        s[3] = r;
        return;
    }

    // Mixing neighbouring blocks at three scales keeps every colour close to its share in
    // any stretch of the sequence.
    for (int b = 16; b <= 64; b *= 2) {
        // For b 64, i runs from 0 to 2 and pairs the blocks at 0 and 64, 64 and 128, 128 and 192,
        // with 32 swaps each.
        for (int i = 0; i <= kSequenceLength / b - 2; ++i) {
            for (int k = 0; k < b / 2; ++k) {
                const uint32_t x = draw(b);
                const uint32_t y = draw(b);
                swap(s[b * i + x], s[b * (i + 1) + y]);
            }
        }
    }
}

void Classic::resetColourIds()
{
    int32_t list[kColourIds] = {1, 2, 3, 4, 5};
    int left = kColourIds;
    for (int i = 0; i < kColourIds; ++i) {
        const int j = static_cast<int>(draw(static_cast<uint32_t>(kColourIds - i)));
        colourIds[i] = list[j];
        // Closing the gap keeps the undealt ids at the front, so no id is dealt twice: drawing 2
        // first deals id 3 and leaves 1, 2, 4, 5.
        for (int k = j; k < left - 1; ++k)
            list[k] = list[k + 1];
        --left;
    }
}

} // namespace Nubi::ColorBuf
