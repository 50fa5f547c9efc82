// A replay as the game's own recorder writes it, for tests that read what a save stores.
#pragma once

#include <cstdint>
#include <vector>

#include "match/ReplayRecord.h"
#include "online/MatchSettings.h"

namespace support {

// The match as set up in matchSettings, one game of it won by slot 0; empty when the
// recorder made nothing.
inline std::vector<uint8_t> recordedMatch()
{
    Nubi::Replay::Record record(nullptr);
    record.beginMatch();
    Nubi::Replay::ReplayPlayerFacts facts;
    for (int k = 0; k < matchSettings.playerCount; ++k) {
        facts.slots[k].present = 1;
        facts.slots[k].team = k;
        facts.slots[k].finished = k == 0;
        facts.slots[k].endValue = 4;
    }
    record.endGame(facts);
    record.finish(facts);
    if (!record.replayData()) return {};
    return std::vector<uint8_t>(record.replayData(), record.replayData() + record.replaySize());
}

} // namespace support
