/*
 * Keeps waiting sign-ins in arrival order in a fixed ring. The i-th waiting entry is at (headIndex
 * + i) % kEntries, and add, remove and holds all walk the ring by that rule.
 */
#include "menu/UserInfoQueue.h"

bool UserInfoQueue::add(const UserInfo& user)
{
    if (count >= kEntries) return false;
    // The first slot past the tail: head 3 with 2 waiting gives slot 1.
    Entry& entry = entries[(headIndex + count) % kEntries];
    entry.user = user;
    entry.user.networkId = nullptr;  // valid only during the event that brought the record
    entry.shown = 0;
    ++count;
    return true;
}

int32_t UserInfoQueue::remove(uint64_t userId)
{
    for (int32_t i = 0; i < count; ++i) {
        if (entries[(headIndex + i) % kEntries].user.userId != userId) continue;
        // Later entries move one place towards the head, which keeps their order; headIndex itself
        // stays.
        for (int32_t j = i; j + 1 < count; ++j)
            entries[(headIndex + j) % kEntries] = entries[(headIndex + j + 1) % kEntries];
        --count;
        break;
    }
    return count;
}

bool UserInfoQueue::holds(uint64_t userId) const
{
    for (int32_t i = 0; i < count; ++i)
        if (entries[(headIndex + i) % kEntries].user.userId == userId) return true;
    return false;
}

void UserInfoQueue::dropHead()
{
    if (count <= 0) return;
    headIndex = (headIndex + 1) % kEntries;
    --count;
}

void UserInfoQueue::clear()
{
    for (Entry& entry : entries) entry = Entry{};
    headIndex = 0;
    count = 0;
}
