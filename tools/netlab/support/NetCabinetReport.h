#pragma once

// What a forked cabinet process that ran a headless network match sends back to the test
// (fixed layout, one write): the outcome of NetCabinet::run.

#include "match/NetCabinet.h"

#include <cstdint>

namespace support {

struct NetCabinetReport {
    static constexpr int kGames = 8;

    int32_t ran = 0;
    int32_t handshakeDone = 0;
    int32_t finished = 0;
    int32_t stoppedAtFrame = 0;
    int32_t aborted = 0;
    int32_t games = 0;
    uint32_t seed = 0;
    uint32_t exchangeDrops = 0;
    uint32_t abortCalls = 0;
    uint32_t turns = 0;
    int32_t silenceAbort = 0;
    int32_t watchdogAbort = 0;
    uint32_t pushed = 0;
    uint32_t replayed = 0;
    uint32_t maxFrame = 0;
    uint64_t pushedDigest = 0;
    uint64_t replayedDigest = 0;
    uint64_t pushedStreams = 0;
    uint64_t replayedStreams = 0;
    uint64_t playUs = 0;
    uint32_t playFrames = 0;
    uint64_t longestStallUs = 0;
    uint64_t leftAtUs = 0;
    uint32_t lead = 0;
    uint32_t roundTripUs = 0;
    // Turns of play on each path of an internet link (both 0 for any other link).
    uint32_t directTurns = 0;
    uint32_t relayTurns = 0;
    int32_t winners[kGames] = {};
    uint64_t hashes[kGames] = {};

    void take(const Nubi::NetCabinet::Result& r)
    {
        ran = 1;
        handshakeDone = r.handshakeDone;
        finished = r.finished;
        stoppedAtFrame = r.stoppedAtFrame;
        aborted = r.aborted;
        games = r.games;
        seed = r.seed;
        exchangeDrops = r.exchangeDrops;
        abortCalls = r.abortCalls;
        turns = r.turns;
        silenceAbort = r.silenceAbort;
        watchdogAbort = r.watchdogAbort;
        pushed = r.pushed;
        replayed = r.replayed;
        maxFrame = r.maxFrame;
        pushedDigest = r.pushedDigest;
        replayedDigest = r.replayedDigest;
        pushedStreams = r.pushedStreams;
        replayedStreams = r.replayedStreams;
        playUs = r.playUs;
        playFrames = r.playFrames;
        longestStallUs = r.longestStallUs;
        leftAtUs = r.leftAtUs;
        lead = r.lead;
        roundTripUs = r.roundTripUs;
        for (size_t i = 0; i < r.gameHashes.size() && i < kGames; ++i) {
            hashes[i] = r.gameHashes[i];
            winners[i] = r.winners[i];
        }
    }
};

// Both cabinets played the same games: as many (at least one), with the same winners and
// game hashes. netmatch's "identical", and through it the soak's verdict.
inline bool sameGames(const NetCabinetReport& a, const NetCabinetReport& b)
{
    if (!a.ran || !b.ran || a.games != b.games || a.games <= 0) return false;
    for (int g = 0; g < a.games && g < NetCabinetReport::kGames; ++g)
        if (a.hashes[g] != b.hashes[g] || a.winners[g] != b.winners[g]) return false;
    return true;
}

} // namespace support
