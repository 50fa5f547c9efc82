#pragma once

#include "runtime/TaskBase.h"

#include <cstddef>
#include <cstdint>

// A text table (".mtx"): messages in rows and columns, as UTF-16 strings with inline tags.
// The resource of one message manager: it keeps the loaded file image and answers the
// message at a row and column.
//
// File, little-endian: a header word, 4 unread bytes, then one run of 64-bit offsets from
// the start of the file: the offset of the row index; the row index (one offset per row,
// each that of the row's column array); the column arrays (one offset per message). The
// first message's offset marks the end of the run; the texts follow.
class ResText : public TaskBase::WorkClass {
public:
    // A work item of its owner (the message manager); empty.
    explicit ResText(TaskBase* owner);
    // Frees the image and unlinks.
    ~ResText() override;

    ResText(const ResText&) = delete;
    ResText& operator=(const ResText&) = delete;

    // Take a file image (a memAlloc block, now owned) of `size` bytes. The previous image is
    // freed either way. An image whose offset run is not 8-byte aligned, ascending and inside
    // the file, or whose message offsets are not 2-byte aligned and inside the file, is
    // refused (the messages themselves may stand in any order): it is freed, the table is
    // left empty and the result is false. Null empties the table.
    bool attach(void* image, size_t size);
    // Load a table by its "Japanese" file name, resolved for the current language; false
    // (and an empty table) when the file is missing or refused.
    bool load(const char* path, int rootKind = 0);
    // The name lookups report for a table that was attached (a copy of a loaded one).
    void setName(const char* name);

    // The message at a row and column; null when out of range or the table is empty.
    const char16_t* message(int row, int column) const;
    // One past the last whole code unit of the image: every walk over a message stops
    // here, so a message without its end tag never reads past the table.
    const char16_t* textEnd() const { return end_; }

    int rowCount() const { return static_cast<int>(rows_); }
    // Columns of a row (0 out of range).
    int columnCount(int row) const;
    uint32_t headerWord() const { return header_; }
    bool empty() const { return image_ == nullptr; }

private:
    void release();
    uint64_t word(size_t offset) const;
    // Byte offsets of a row's column array and of its end.
    bool rowSpan(int row, size_t* begin, size_t* end) const;

    // The file the table was loaded from (for reports; empty for attached images).
    char name_[128] = {};
    uint8_t* image_ = nullptr;
    size_t size_ = 0;
    const char16_t* end_ = nullptr;
    uint32_t header_ = 0;
    size_t rowIndex_ = 0;  // offset of the row index
    size_t rows_ = 0;
    size_t tableEnd_ = 0;  // end of the offset run = offset of the first message
};
