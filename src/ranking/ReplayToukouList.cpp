/*
 * Owns an array of replay records, made in full up front. Capacity is the number of places and
 * count the number in use, which callers set through setCount.
 */
#include "ranking/ReplayToukouList.h"

#include "ranking/ReplayToukouData.h"

#include <algorithm>
#include <new>

ReplayToukouList::ReplayToukouList(int requested)
{
    capacity = std::max(requested, 0);
    records = new (std::nothrow) ReplayToukouData*[static_cast<size_t>(capacity) + 1]();
    // With capacity 0 the other methods stay off the null array.
    if (!records) {
        capacity = 0;
        return;
    }
    for (int i = 0; i < capacity; ++i) records[i] = new (std::nothrow) ReplayToukouData;
}

ReplayToukouList::~ReplayToukouList()
{
    for (int i = 0; i < capacity; ++i) delete records[i];
    delete[] records;
}

ReplayToukouData* ReplayToukouList::get(int index) const
{
    return index >= 0 && index < capacity ? records[index] : nullptr;
}

bool ReplayToukouList::removeAt(int index)
{
    if (index < 0 || index >= count) return false;
    delete records[index];
    // Places above the count move down too, so spare records stay available.
    for (int i = index; i + 1 < capacity; ++i) records[i] = records[i + 1];
    records[capacity - 1] = nullptr;
    --count;
    return true;
}

void ReplayToukouList::setCount(int value) { count = std::clamp(value, 0, capacity); }
