#pragma once

#include <cstdint>

// Dropping garbage shared among the senders: the amount that falls into a player's field is
// taken from every sender with falling garbage in equal shares (at least 1), from a start
// slot that moves on by one at every call.

namespace Nubi::OjamaGauge {

class NubiOjamaGaugeBase;

// Take up to `amount` falling blobs from `gauge` for a match of `playerCount` slots; the
// blobs taken from each slot are added to `perSlot` (four bytes, cleared first, saturating
// at 255). The start slot moves on and the gauge recounts every source as changed. Answers
// the amount taken.
uint32_t takeFallingSpread(NubiOjamaGaugeBase* gauge, int playerCount, uint8_t& rotatingStart, uint8_t perSlot[4],
                           uint32_t amount);

} // namespace Nubi::OjamaGauge
