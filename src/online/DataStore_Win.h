#pragma once

#include "online/NetworkObject.h"
#include "online/ReplayListEntry.h"

#include <cstddef>
#include <cstdint>
#include <vector>

// The data-store object of an internet connection. The player's data travels through the
// game server on this platform, so the store keeps nothing: a save is taken at once and no
// home region is ever stored with it, and it keeps no posted replays, so a replay-list
// request finds an empty list and a replay request no replay. The replay requests are
// virtual so that a connection with a replay store (or a test's scripted one) can answer.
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

    std::vector<ReplayListEntry> replayList;
};
