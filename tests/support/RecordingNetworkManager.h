#pragma once

#include "online/NetworkManager.h"

namespace support {

// The result waiting at a queue's read index; false when none (or no queue).
inline bool waitingResultOf(const NetworkResult* results, int32_t* code, int32_t* level)
{
    if (!results || results->empty()) return false;
    *code = results->entries[results->readIndex].code;
    *level = results->entries[results->readIndex].level;
    return true;
}

// A network manager for scene tests: it answers busy and matching-idle as the test sets
// them, and counts the calls the scenes make instead of stepping a connection.
class RecordingNetworkManager : public NetworkManager {
public:
    void update() override { ++updateCalls; }
    void disconnect() override { ++disconnectCalls; }
    void endMatch(bool counted) override
    {
        ++endMatchCalls;
        lastEndMatchResult = counted;
    }
    bool isBusy() const override { return busy != 0; }
    bool isMatchingIdle() const override { return matchingBusy == 0; }
    void cancelMatching() override
    {
        ++cancelMatchingCalls;
        matchingBusy = 0;
        NetworkManager::cancelMatching();
    }

    // A fresh, empty result queue (the manager owns it).
    NetworkResult& freshResults()
    {
        delete results;
        results = new NetworkResult;
        return *results;
    }
    // The result waiting at the queue's read index; false when none.
    bool waitingResult(int32_t* code, int32_t* level) const { return waitingResultOf(results, code, level); }

    uint8_t busy = 0;
    uint8_t matchingBusy = 0;
    uint32_t updateCalls = 0;
    uint32_t disconnectCalls = 0;
    uint32_t endMatchCalls = 0;
    bool lastEndMatchResult = false;
    uint32_t cancelMatchingCalls = 0;
};

} // namespace support
