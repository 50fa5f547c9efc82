#pragma once

#include <cstdint>

#include "graphic/Flitmark/Allocator.h"
#include "graphic/Flitmark/Handle.h"

// The counted core of a cast: its place in a layer's tree and its lifetime. (The cast
// kinds, their data and their per-frame work build on this.)

namespace Flitmark {

class Layer;
class CastIterator;

class Cast : public Base {
public:
    Cast() = default;
    virtual ~Cast() = default;
    Cast(const Cast&) = delete;
    Cast& operator=(const Cast&) = delete;

    void addRef() { ++refCount_; }
    // Drops one reference. At 0: a private copy of the record is freed first, then the
    // cast is destroyed through its virtual destructor and its memory freed.
    void release();
    int32_t refCount() const { return refCount_; }

    // Free the private copy of the cast record (and of its kind data, in the kinds).
    virtual void freeOwnedData();

    CastIterator childrenBegin() const;
    CastIterator childrenEnd() const;

    const uint8_t* record = nullptr;
    Layer* layer = nullptr;
    Cast* parent = nullptr;
    Cast* previousSibling = nullptr;
    CastHandle nextSibling;
    CastHandle firstChild;
    CastHandle lastChild;
    bool ownsRecordCopy = false;

private:
    int32_t refCount_ = 0;
};

// Walks one run of sibling casts, holding the run's first and last cast and the current one.
class CastIterator {
public:
    CastIterator(const CastHandle& first, const CastHandle& last, const CastHandle& current)
        : first_(first), last_(last), current_(current)
    {
    }
    ~CastIterator()
    {
        current_.release();
        last_.release();
        first_.release();
    }
    CastIterator(const CastIterator&) = default;
    CastIterator& operator=(const CastIterator&) = default;

    // Move to the next sibling; empty after the last cast of the run.
    void next();
    bool notEqual(const CastIterator& other) const
    {
        return !(first_ == other.first_) || !(last_ == other.last_) || !(current_ == other.current_);
    }
    CastHandle* currentRef() { return &current_; }

private:
    CastHandle first_;
    CastHandle last_;
    CastHandle current_;
};

} // namespace Flitmark
