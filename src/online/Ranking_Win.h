#pragma once

#include "online/NetworkObject.h"

#include <cstdint>

// The ranking object of an internet connection. This platform has no ranking service: no
// request is ever sent, so the object is never busy, never succeeds and its list stays empty,
// and the ranking screens show empty lists. The requests are virtual so that a connection
// with a ranking service (or a test's scripted one) can answer them.
class Ranking_Win : public NetworkObject {
public:
    static constexpr int kEntryBytes = 72;

    ~Ranking_Win() override { releaseEntries(); }

    bool isBusy() override { return requestWord != 0; }
    bool isSucceeded() override { return result != 0; }

    // Ask for `count` entries of ranking `ranking` from rank `first` (1 the top).
    virtual void requestRanking(int32_t, int32_t, int32_t) {}
    void requestDatedRanking(uint32_t, int32_t, int32_t) {}
    // The local time of a replay just posted, as one decimal number
    // (((yy * 100 + month) * 100 + day) * 100 + hour) * 100 + minute; this platform's ranking
    // service keeps nothing of it.
    virtual void notePostingTime(int64_t) {}

    // Free the answer: no entries, no own entry.
    void releaseEntries()
    {
        delete[] entries;
        entries = nullptr;
        delete[] playerIds;
        playerIds = nullptr;
        entryCount = 0;
        ownIndex = -1;
    }

    uint32_t requestWord = 0;
    uint8_t result = 0;
    uint32_t rankingId = 0;
    uint8_t* entries = nullptr;     // entryCount entries of kEntryBytes, owned
    uint32_t* playerIds = nullptr;  // the ranked players' ids, one an entry (or none), owned
    uint32_t total = 0;
    uint32_t entryCount = 0;
    int32_t ownIndex = -1;
};
