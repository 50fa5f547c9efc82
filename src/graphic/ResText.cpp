/*
 * Keeps a loaded text table as its raw file image and finds messages by following the offsets
 * inside it. attach checks the whole offset run once through validate, then stores the row index,
 * the row count and the end of the run. rowSpan, word and message read offsets without checking
 * them again, so the image must stay unchanged while it is attached. load resolves a name, reads
 * the file and hands the block to attach, which owns it from then on.
 */
#include "graphic/ResText.h"

#include "runtime/AssetPath.h"
#include "platform/AssetReport.h"
#include "platform/ByteReader.h"
#include "runtime/FileArchive.h"
#include "runtime/Memory.h"

#include <cstdio>

namespace {

constexpr size_t kFirstOffset = 8;

bool aligned(uint64_t value, uint64_t to) { return value % to == 0; }

// Check the whole offset run before any lookup trusts it.
bool validate(const uint8_t* image, size_t size, size_t* rowIndex, size_t* rows, size_t* tableEnd)
{
    ByteReader r(image, size);
    if (!r.seek(kFirstOffset)) return false;
    uint64_t index = r.u64();
    // size - 8 cannot wrap, because attach refuses anything under 16 bytes first. The index must
    // start at 16 or later, past the word that names it.
    if (!r.ok() || index < kFirstOffset + 8 || !aligned(index, 8) || index > size - 8 || !r.seek(size_t(index)))
        return false;
    // Row 0's column array begins where the index ends, so this entry also gives the row count: an
    // index at 16 and first columns at 32 make (32 - 16) / 8 = 2 rows.
    uint64_t firstColumns = r.u64();
    if (!r.ok() || firstColumns <= index || !aligned(firstColumns, 8) || firstColumns > size - 8) return false;
    r.seek(size_t(firstColumns));
    uint64_t end = r.u64();
    if (!r.ok() || end <= firstColumns || !aligned(end, 8) || end > size) return false;

    // Row index: each row's column array inside the run, ascending from the first.
    const size_t rowCount = size_t(firstColumns - index) / 8;
    uint64_t previous = firstColumns;
    r.seek(size_t(index));
    for (size_t i = 0; i < rowCount; ++i) {
        uint64_t row = r.u64();
        // An offset equal to the previous one is accepted and leaves the row before it with no
        // columns.
        if (row < previous || row > end || !aligned(row, 8)) return false;
        previous = row;
    }
    // Column arrays: every message inside the file and 2-byte aligned, so that its text is
    // read in whole code units from within the image; their order is the table's own.
    r.seek(size_t(firstColumns));
    for (uint64_t at = firstColumns; at < end; at += 8) {
        uint64_t m = r.u64();
        if (m >= size || !aligned(m, 2)) return false;
    }
    if (!r.ok()) return false;
    *rowIndex = size_t(index);
    *rows = rowCount;
    *tableEnd = size_t(end);
    return true;
}

} // namespace

ResText::ResText(TaskBase* owner) : TaskBase::WorkClass(owner) {}

ResText::~ResText() { release(); }

void ResText::release()
{
    memFree(image_);
    image_ = nullptr;
    size_ = 0;
    end_ = nullptr;
    header_ = 0;
    rowIndex_ = rows_ = tableEnd_ = 0;
}

bool ResText::attach(void* image, size_t size)
{
    release();
    if (!image) return false;
    uint8_t* bytes = static_cast<uint8_t*>(image);
    size_t rowIndex = 0, rows = 0, tableEnd = 0;
    if (size < 16 || !validate(bytes, size, &rowIndex, &rows, &tableEnd)) {
        memFree(image);
        return false;
    }
    image_ = bytes;
    size_ = size;
    // An odd last byte is left out, since it cannot form a code unit: a size of 101 puts the end
    // at byte 100.
    end_ = reinterpret_cast<const char16_t*>(bytes + (size & ~size_t(1)));
    ByteReader r(bytes, size);
    header_ = r.u32();
    rowIndex_ = rowIndex;
    rows_ = rows;
    tableEnd_ = tableEnd;
    return true;
}

bool ResText::load(const char* path, int rootKind)
{
    char resolved[512];
    const char* name = ResolveName_TextFile(path, resolved, rootKind);
    uint32_t size = 0;
    void* image = name ? fileLoadFile(name, rootKind, &size) : nullptr;
    // Set the name before attach, so that a refused image is reported under the new name.
    std::snprintf(name_, sizeof name_, "%s", name ? name : path);
    const bool attached = attach(image, size);
    if (image && !attached) assetReportBroken(name_, "not a text table");
    return attached;
}

void ResText::setName(const char* name) { std::snprintf(name_, sizeof name_, "%s", name ? name : ""); }

uint64_t ResText::word(size_t offset) const
{
    ByteReader r(image_, size_);
    r.seek(offset);
    return r.u64();
}

// The last row has no following index entry, so it ends at tableEnd_. Rows at 32 and 48 with the
// end at 56 have 2 and 1 columns.
bool ResText::rowSpan(int row, size_t* begin, size_t* end) const
{
    if (!image_ || row < 0 || size_t(row) >= rows_) return false;
    *begin = size_t(word(rowIndex_ + 8 * size_t(row)));
    *end = size_t(row) + 1 < rows_ ? size_t(word(rowIndex_ + 8 * (size_t(row) + 1))) : tableEnd_;
    return true;
}

int ResText::columnCount(int row) const
{
    size_t begin = 0, end = 0;
    return rowSpan(row, &begin, &end) ? static_cast<int>((end - begin) / 8) : 0;
}

const char16_t* ResText::message(int row, int column) const
{
    size_t begin = 0, end = 0;
    const bool found = rowSpan(row, &begin, &end) && column >= 0 && size_t(column) < (end - begin) / 8;
    // A table that never loaded was reported as a missing file; its messages are only recorded.
    if (assetLookupRecorder || (!found && image_))
        assetLookup(AssetLookupKind::Text, name_, nullptr, row * 65536 + column, found);
    if (!found) return nullptr;
    return reinterpret_cast<const char16_t*>(image_ + word(begin + 8 * size_t(column)));
}
