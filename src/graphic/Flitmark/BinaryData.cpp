/*
 * Wraps a layout buffer in a reference-counted object, validates and relocates it, and builds a
 * project over its chunks. createProject makes the wrapper and calls readProject, which checks the
 * container, relocates raw offsets, checks the records and then walks the chunks. When a copy is
 * asked for, the project chunk's body is duplicated and relocateCopy redirects its internal
 * pointers. The reference count starts at zero, so code that uses a wrapper holds a reference for
 * the duration.
 */
#include "graphic/Flitmark/BinaryData.h"

#include <cstring>

#include "graphic/Flitmark/LayoutCheck.h"
#include "graphic/Flitmark/Project.h"
#include "graphic/Flitmark/Records.h"

namespace Flitmark {

BinaryData::BinaryData(uint8_t* buffer, size_t size, void* ownedBlock, BinaryData* source)
    : buffer_(buffer), size_(size), ownedBlock_(ownedBlock), source_(source)
{
    if (source_)
        source_->addRef();
}

BinaryData::~BinaryData()
{
    // The keeper is called last, after the owned block and the source reference have been let go.
    freeMemory(ownedBlock_);
    if (source_)
        source_->release();
    if (keeperRelease_)
        keeperRelease_(keeper_);
}

void BinaryData::setKeeper(void (*release)(void*), void* keeper)
{
    if (keeperRelease_)
        keeperRelease_(keeper_);
    keeperRelease_ = release;
    keeper_ = keeper;
}

// The size is tested before the magic is read, so a buffer under 4 bytes gives null.
const uint8_t* BinaryData::getHeader() const
{
    return buffer_ && size_ >= 4 && rec::u32(buffer_, 0) == rec::kMagic ? buffer_ : nullptr;
}

void BinaryData::release()
{
    if (--refCount_ == 0)
        deleteObject(this);
}

void BinaryData::relocateCopy(intptr_t delta, uint8_t* start, size_t length)
{
    // The pointer arithmetic below needs addresses, not file offsets, so a raw buffer is relocated
    // first and one that fails the check is left alone.
    if (rec::u32(buffer_, rec::u32(buffer_, rec::kHeaderRelocTable) + rec::kRelocFlag) != rec::kRelocated) {
        if (checkContainer(buffer_, size_) != LayoutState::Raw)
            return;
        relocateBuffer(buffer_, size_);
    }
    const uintptr_t copyStart = reinterpret_cast<uintptr_t>(start);
    // Undoing delta gives the address the copied range had in the source buffer.
    const uintptr_t sourceStart = copyStart - static_cast<uintptr_t>(delta);
    const size_t table = rec::u32(buffer_, rec::kHeaderRelocTable);
    const uint32_t entries = rec::u32(buffer_, table + rec::kRelocCount);
    for (uint32_t i = 0; i < entries; ++i) {
        size_t offset = rec::u32(buffer_, table + rec::kRelocEntries + 4 * static_cast<size_t>(i));
        uintptr_t field = reinterpret_cast<uintptr_t>(buffer_) + static_cast<uintptr_t>(delta) + offset;
        // The field's full 8 bytes must lie in the copy. Testing the distance against length first
        // keeps the last subtraction from wrapping. With length 100, a field at distance 92 is
        // handled and one at 93 is skipped.
        if (field < copyStart || field - copyStart > length || length - (field - copyStart) < 8)
            continue;
        uint8_t* at = start + (field - copyStart);
        uint64_t value = rec::u64(at, 0);
        // Only fields that point into the copied range follow it into the copy.
        if (value >= sourceStart && value - sourceStart < length)
            rec::putU64(at, 0, value + static_cast<uint64_t>(delta));
    }
}

ProjectHandle BinaryData::readProject(bool copy)
{
    LayoutState state = checkContainer(buffer_, size_);
    if (state == LayoutState::Invalid)
        return {};
    // A buffer that is already relocated skips this step, since adding the base address a second
    // time would ruin its pointers.
    if (state == LayoutState::Raw)
        relocateBuffer(buffer_, size_);
    if (!checkRecords(buffer_, size_))
        return {};

    ProjectHandle handle(newObject<Project>());
    if (!handle)
        return {};
    // Holds this object through the loop, where objects built from it may take and drop references
    // of their own.
    addRef();
    bool ok = true;
    // Chunks start after an 8-byte prefix plus the size stored in the header. Each one then
    // advances by its own 8 bytes of tag and size plus chunkSize.
    size_t pos = 8 + static_cast<size_t>(rec::u32(buffer_, rec::kHeaderRestSize));
    const uint32_t chunkCount = rec::u32(buffer_, rec::kHeaderChunkCount);
    for (uint32_t i = 0; i < chunkCount && ok; ++i) {
        uint8_t* chunk = buffer_ + pos;
        const uint32_t tag = rec::u32(chunk, 0);
        const uint32_t chunkSize = rec::u32(chunk, 4);
        pos += 8 + static_cast<size_t>(chunkSize);
        // Only the chunks the reader knows hold a 16-byte header: another tag may be as short
        // as its tag and size, and is skipped without reading further.
        if (tag != rec::kTagTextureLists && tag != rec::kTagProject)
            continue;
        const uint32_t first = rec::u32(chunk, rec::kChunkFirstRecord);
        if (tag == rec::kTagTextureLists) {
            handle->setTextureLists(chunk + first, rec::u32(chunk, rec::kChunkRecordCount), this);
        } else if (tag == rec::kTagProject && !copy) {
            handle->build(chunk + first, this, nullptr);
        } else if (tag == rec::kTagProject) {
            uint8_t* body = chunk + rec::kChunkHeaderSize;
            // chunkSize leaves out the tag and size, but the body starts after the 16-byte header.
            // A chunkSize of 108 therefore leaves a body of 100 bytes.
            const size_t length = chunkSize - 8;
            auto* block = static_cast<uint8_t*>(allocateMemory(length ? length : 1));
            // The new object owns the block and holds a reference to this one. If it cannot be
            // made, the block has no owner yet and is freed by hand below.
            BinaryData* copyData = block ? newObject<BinaryData>(block, length, block, this) : nullptr;
            if (!copyData) {
                freeMemory(block);
                ok = false;
                break;
            }
            std::memcpy(block, body, length);
            relocateCopy(reinterpret_cast<intptr_t>(block) - reinterpret_cast<intptr_t>(body), block, length);
            // This temporary reference spans the build. Afterwards the copy lives on only through
            // references the build took.
            copyData->addRef();
            // The first record's offset counts from the chunk start while the block starts at the
            // body, so the header size is taken off.
            handle->build(block + first - rec::kChunkHeaderSize, this, copyData);
            copyData->release();
        }
    }
    // This may delete the object, so no member is touched after it.
    release();
    return ok ? handle : ProjectHandle();
}

ProjectHandle createProject(void* buffer, size_t size, bool copy)
{
    BinaryData* data = newObject<BinaryData>(static_cast<uint8_t*>(buffer), size);
    if (!data)
        return {};
    // If reading fails and nothing else kept a reference, the matching release below deletes the
    // wrapper.
    data->addRef();
    ProjectHandle project = data->readProject(copy);
    data->release();
    return project;
}

} // namespace Flitmark
