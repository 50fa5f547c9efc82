#pragma once

// What a forked cabinet of a headless network match is doing, told when it stops making
// progress: a cabinet that waits on its peer for good otherwise ends silently by its alarm,
// and its report says only that nothing came. The state goes to stderr as lines that start
// with "cabinet N state:".

#include <cstddef>
#include <cstdint>

class LocalMatching;

namespace support {

// Write this process's match state into `out` (always terminated): the phase (hand-shake,
// barrier, play, stopped), the loop turn, every player's frames and what its step waits for,
// the exchange's barrier, channels and queues, and the link's counters when `link` is given.
// It reads plain memory only, so the alarm's handler may call it.
size_t describeNetCabinet(char* out, size_t size, int localSlot, uint32_t turn, const LocalMatching* link);

// Watches one cabinet's run: turn() goes into the run's per-turn hook. When the match has
// made no progress (no player frame, barrier step, game or abort changed) for `stallSeconds`,
// the state is written once; when the alarm ends the process, it is written with the time
// since the last turn (a loop stuck inside one turn never comes back to turn()).
class NetCabinetWatch {
public:
    NetCabinetWatch(int localSlot, unsigned stallSeconds, const LocalMatching* link);
    ~NetCabinetWatch();
    NetCabinetWatch(const NetCabinetWatch&) = delete;
    NetCabinetWatch& operator=(const NetCabinetWatch&) = delete;

    void turn(uint32_t number);
    // Replace the alarm's plain end (it was armed before) with one that writes the state first
    // and leaves with status 3.
    void takeAlarm();

    // The measure of progress compared turn by turn.
    static uint64_t progressMark();

private:
    int localSlot;
    uint64_t stallUs;
    const LocalMatching* link;
    uint32_t lastTurn = 0;
    uint64_t lastTurnUs = 0;
    uint64_t mark = 0;
    uint64_t markUs = 0;
    bool told = false;
};

} // namespace support
