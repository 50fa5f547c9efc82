#pragma once

#include "online/RankingList.h"

#include <cstdint>

class Ranking_Win;

// Fetches one ranking list at a time from the connection's ranking object for the ranking
// screens, and keeps the local player's own ranking values in the saved player data (the two
// ranking caches, whose own values travel in the matching profile).
//
// A screen sets the list buffer (four RankingLists), the list index and state 1, sets ready
// to 1 when the ranking object holds the answer to copy, and reads the list once the state is
// back to 0. A list holds at most 20 entries: a longer answer is cut, and an own index that
// does not name one of the copied entries counts as none.
class NetworkRankingManager {
public:
    enum State : int32_t { kIdle = 0, kRequested = 1, kFlushing = 2 };
    static constexpr int kLists = 4;
    // Frames a busy save writer is waited for before the flush is given up.
    static constexpr int kFlushTries = 60;

    // The ranking object may be null (no connection): every update then answers 1.
    explicit NetworkRankingManager(Ranking_Win* ranking = nullptr) : ranking(ranking) {}

    // Once a frame.
    void update();
    // Copy the ranking object's answer into `list` and release the object's entries.
    void fillRankingList(RankingList& list);

    RankingList* listBuffer = nullptr;  // kLists lists, the screen's
    int32_t state = kIdle;
    uint8_t result = 0;
    int32_t ready = 0;
    int32_t listIndex = 0;
    Ranking_Win* ranking;
    // Stores the changed player data; false while the writer is busy (tests put their own).
    bool (*flushSave)() = nullptr;

private:
    bool copyIntoCaches(const RankingList& list, int index);
    int flushTries = 0;
};
