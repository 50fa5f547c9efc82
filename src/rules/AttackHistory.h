#pragma once

#include <cstdint>

// The sixteen newest attacks a player received, newest first.
struct AttackHistory {
    struct Entry {
        int32_t sender = -1;   // sender slot; -1 in an empty entry
        int32_t chain = 0;     // the sender's chain number, at most 99
        uint32_t amount = 0;
        uint32_t flags = 0;    // the attack's field flag; the Blaze-phase flag in the second byte
    };

    static constexpr int kEntries = 16;

    // Push an attack; older entries move down and the oldest falls off.
    void push(int sender, int chain, uint32_t amount, uint32_t flags)
    {
        for (int i = kEntries - 1; i > 0; --i)
            entries[i] = entries[i - 1];
        entries[0] = {sender, chain > 99 ? 99 : chain, amount, flags};
        if (count < kEntries) ++count;
    }

    void clear()
    {
        for (Entry& entry : entries)
            entry = Entry{};
        count = 0;
    }

    // The attack that decided a loss: starting from the garbage the loser's gauge showed,
    // the amounts are taken away newest first and the entry at which the rest falls below
    // zero is the one (the oldest when it never does). Null when the history is empty, so
    // a caller never indexes players by an empty entry's sender slot of -1.
    const Entry* decidingEntry(uint32_t shownTotal) const
    {
        if (count <= 0) return nullptr;
        int64_t rest = shownTotal;
        for (int i = 0; i < count; ++i) {
            rest -= entries[i].amount;
            if (rest < 0) return &entries[i];
        }
        return &entries[count - 1];
    }

    Entry entries[kEntries];
    int32_t count = 0;
};
