#pragma once

class ReplayToukouData;

// A fixed-capacity list of replay records. The capacity never grows; removing a record
// leaves an empty place at the end.
class ReplayToukouList {
public:
    explicit ReplayToukouList(int capacity);
    virtual ~ReplayToukouList();
    ReplayToukouList(const ReplayToukouList&) = delete;
    ReplayToukouList& operator=(const ReplayToukouList&) = delete;

    // The record at `index`; null outside the capacity or at an empty place.
    virtual ReplayToukouData* get(int index) const;
    // Delete record `index` (below the count) and close the gap; false when out of range.
    virtual bool removeAt(int index);
    virtual int getCount() const { return count; }
    // Held within 0 and the capacity.
    virtual void setCount(int value);

    int getCapacity() const { return capacity; }

private:
    ReplayToukouData** records = nullptr;
    int capacity = 0;
    int count = 0;
};
