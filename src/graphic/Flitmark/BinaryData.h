#pragma once

#include <cstddef>
#include <cstdint>

#include "graphic/Flitmark/Allocator.h"
#include "graphic/Flitmark/Handle.h"

// One loaded layout buffer. The buffer is a memory image: records point at each other
// with 64-bit fields that hold file offsets on disk and addresses once relocated (in
// place, once per buffer). Objects are built straight over the records, so the buffer must
// outlive every object built from it; each of them holds a reference to its BinaryData.

namespace Flitmark {

class BinaryData final : public Base {
public:
    // Wraps `buffer` (not owned). `ownedBlock`, when given, is a library block that this
    // object frees with itself; `source` is the data it was copied from (held).
    BinaryData(uint8_t* buffer, size_t size, void* ownedBlock = nullptr, BinaryData* source = nullptr);
    virtual ~BinaryData();
    BinaryData(const BinaryData&) = delete;
    BinaryData& operator=(const BinaryData&) = delete;

    // The buffer when it begins with "SWIF", else null.
    const uint8_t* getHeader() const;
    void addRef() { ++refCount_; }
    // Drops one reference; deletes the object (memory back to the library) at 0.
    void release();
    int32_t refCount() const { return refCount_; }

    // Checks, relocates (once) and reads the buffer; an empty handle when the buffer is
    // refused or the project cannot be allocated. With `copy` the project keeps its own
    // copy of the "SWPR" chunk body.
    ProjectHandle readProject(bool copy);
    // Adds `delta` to every relocated pointer field whose address in the copy,
    // (buffer + delta + file offset), lies in [start, start + length) and whose target lies
    // in the copied source range; fields that point outside the copied range are left.
    void relocateCopy(intptr_t delta, uint8_t* start, size_t length);

    // Something that keeps the buffer's memory alive: released (through `release`) when
    // this object goes, so the bytes outlive everything built over them. A second keeper
    // releases the first.
    void setKeeper(void (*release)(void*), void* keeper);

    uint8_t* buffer() const { return buffer_; }
    size_t size() const { return size_; }

private:
    uint8_t* buffer_;
    size_t size_;
    int32_t refCount_ = 0;
    void* ownedBlock_;
    BinaryData* source_;
    void (*keeperRelease_)(void*) = nullptr;
    void* keeper_ = nullptr;
};

// Builds a project over a loaded layout buffer of `size` bytes (relocated in place the first
// time). The project and everything built from it use the buffer directly, so it must stay
// loaded while they live. An empty handle when the buffer is refused or memory runs out.
ProjectHandle createProject(void* buffer, size_t size, bool copy);

} // namespace Flitmark
