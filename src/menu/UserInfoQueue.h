#pragma once

#include <cstdint>

#include "runtime/UserIdTable.h"

// The players who signed in and wait for their greeting: a ring of four. A fifth sign-in
// while four wait is dropped.
class UserInfoQueue {
public:
    static constexpr int32_t kEntries = 4;

    struct Entry {
        UserInfo user;
        uint8_t shown = 0;  // its greeting sound has played
    };

    // Append a copy of the record; false (nothing stored) when four wait.
    bool add(const UserInfo& user);
    // Remove the first entry (from the head) of that user and close the gap; the count left.
    int32_t remove(uint64_t userId);
    // Whether an entry of that user waits (the head included).
    bool holds(uint64_t userId) const;
    // Drop the head entry (nothing when empty).
    void dropHead();
    void clear();
    Entry* head() { return count > 0 ? &entries[headIndex] : nullptr; }

    Entry entries[kEntries];
    int32_t headIndex = 0;
    int32_t count = 0;
};
