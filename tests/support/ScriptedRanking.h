#pragma once

#include "formats/RankingListWriter.h"
#include "online/Ranking_Win.h"

#include <array>
#include <cstring>
#include <map>
#include <vector>

// A ranking service as a script, in place of the connection's ranking object: each ranking
// id is answered with the list the test set for it (entries made by the ranking list writer,
// or any bytes for a hostile service), with a failure, or not at all. A request keeps the
// object busy for `busyQueries` busy queries (-1: for ever); the next query finds it idle
// with the answer in the fields the real object fills. A ranking without an answer fails. Every request is kept.
class ScriptedRanking : public Ranking_Win {
public:
    struct Answer {
        bool ok = true;
        int busyQueries = 1;
        std::vector<uint8_t> entries;  // whole 72-byte entries, back to back
        uint32_t total = 0;            // ranked players; 0: the entry count
        int32_t ownIndex = -1;
    };

    void serve(int32_t ranking, const std::vector<Formats::RankingEntrySpec>& list, int32_t ownIndex = -1, uint32_t total = 0)
    {
        Answer a;
        a.entries = Formats::writeRankingEntries(list);
        a.ownIndex = ownIndex;
        a.total = total;
        answers[ranking] = a;
    }
    void fail(int32_t ranking) { answers[ranking] = Answer{false, 1, {}, 0, -1}; }
    void stall(int32_t ranking) { answers[ranking].busyQueries = -1; }

    void requestRanking(int32_t ranking, int32_t first, int32_t count) override
    {
        calls.push_back({ranking, first, count});
        releaseEntries();
        result = 0;
        requestWord = 1;
        asked = ranking;
        const auto it = answers.find(ranking);
        busyLeft = it == answers.end() ? 1 : it->second.busyQueries;
    }

    bool isBusy() override
    {
        if (requestWord == 0) return false;
        if (busyLeft < 0) return true;
        if (busyLeft > 0) {
            --busyLeft;
            return true;
        }
        requestWord = 0;
        deliver();
        return false;
    }

    std::map<int32_t, Answer> answers;
    std::vector<std::array<int32_t, 3>> calls;  // ranking, first, count

private:
    void deliver()
    {
        const auto it = answers.find(asked);
        if (it == answers.end() || !it->second.ok) {
            result = 0;
            return;
        }
        const Answer& a = it->second;
        result = 1;
        rankingId = static_cast<uint32_t>(asked);
        entryCount = static_cast<uint32_t>(a.entries.size() / kEntryBytes);
        if (entryCount != 0) {
            entries = new uint8_t[entryCount * kEntryBytes];
            std::memcpy(entries, a.entries.data(), entryCount * kEntryBytes);
        }
        total = a.total != 0 ? a.total : entryCount;
        ownIndex = a.ownIndex;
    }

    int32_t asked = 0;
    int busyLeft = 0;
};
