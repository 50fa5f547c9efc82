#pragma once

#include "online/NetworkObject.h"
#include "online/ReplayListEntry.h"

#include <cstddef>
#include <cstdint>
#include <vector>

// The data-store object of an internet connection. The player's data travels through the
// game server on this platform, so the store keeps nothing: a save is taken at once and no
// home region is ever stored with it, and it keeps no posted replays, so a replay-list
// request finds an empty list, a replay request no replay and an offered replay is refused.
// The replay requests are virtual so that a connection with a replay store (or a test's
// scripted one) can answer.
class DataStore_Win : public NetworkObject {
public:
    bool isBusy() override { return false; }
    bool isSucceeded() override { return true; }

    // Called after the home region was chosen; true: taken.
    virtual bool beginSave() { return true; }
    bool hasHomeRegion() const { return false; }

    // Ask for the replays the players `ids` posted (`count` ids; none for the station's own
    // pick): the answer is `replayList` once the store is no longer busy.
    virtual void requestReplayList(const uint32_t*, int)
    {
        replayList.clear();
    }
    // Ask for the replay `replayId` into `held` (`bytes`: a whole replay and its byte-order
    // byte, 1 little-endian, 0 big-endian).
    virtual void requestReplay(uint64_t, uint8_t*, size_t) {}
    // Offer a posted replay (`bytes`: the whole replay and its byte-order byte). True when the
    // store takes it to keep; the post stands once the store is idle and has succeeded. A
    // store that keeps nothing must refuse, or a lost post would be reported as done.
    virtual bool uploadReplay(const uint8_t*, size_t) { return false; }

    std::vector<ReplayListEntry> replayList;
};
