/*
 * Loads tables of ready-made chain patterns and puts one of them into a player's field. A manager
 * reads a file per colour count, or one file for all of them, and checks each file completely
 * before use, so later reads need no bounds checks of their own. The dropper works in two steps:
 * `prepare` picks a pattern by chain length and notes its key cell, then `drop` or `placeDirect`
 * uses it up. Between the steps only the length and index are kept, and the record is looked up
 * again.
 */
#include "rules/ChainSeed.h"

#include "platform/AssetReport.h"
#include "platform/ByteReader.h"
#include "rules/ColorBuf.h"
#include "rules/FieldCell.h"
#include "rules/Next.h"
#include "rules/NubiFieldBase.h"
#include "rules/PlayerInterface.h"
#include "rules/RuleRecord.h"
#include "runtime/FileInputStream.h"
#include "runtime/ResDat.h"

#include <cstring>

namespace Nubi::ChainSeed {

namespace {

// The first manager built while this is null takes the place, and its destructor clears it.
// Droppers without a manager of their own use it.
Manager* g_default = nullptr;

// The files of each set, by colour count 3, 4 and 5.
constexpr const char* kSets[6][3] = {
    {"chain_seed/drop3.dat", "chain_seed/drop4.dat", "chain_seed/drop5.dat"},
    {"chain_seed/sdrop3.dat", "chain_seed/sdrop4.dat", "chain_seed/sdrop5.dat"},
    {"chain_seed/drop3f.dat", "chain_seed/drop4f.dat", "chain_seed/drop5f.dat"},
    {"chain_seed/simulator/normal3.dat", "chain_seed/simulator/normal4.dat", "chain_seed/simulator/normal5.dat"},
    {"chain_seed/simulator/chibi3.dat", "chain_seed/simulator/chibi4.dat", "chain_seed/simulator/chibi5.dat"},
    {"chain_seed/simulator/deka3.dat", "chain_seed/simulator/deka4.dat", "chain_seed/simulator/deka4.dat"},
};

// Field rows the patterns cover (rows 3 to 14) and playing columns.
constexpr int kFieldRows = 12;
constexpr int kFieldColumns = 6;

} // namespace

// ---------------------------------------------------------------------------------------
// Pattern files
// ---------------------------------------------------------------------------------------

bool PatternFile::attach(const uint8_t* bytes, size_t byteCount, int maxColour)
{
    // Cleared first, so a refusal further down leaves the object without data, not with the
    // previous file.
    data = nullptr;
    size = 0;
    if (!bytes) return false;
    ByteReader file(bytes, byteCount, ByteReader::Order::Little);
    const int first = file.u8();
    const int last = file.u8();
    const int w = file.u8();
    const int h = file.u8();
    if (!file.ok()) return false;
    // Two cells share a byte, so an even width makes each pattern row start on a byte boundary.
    if (first > last || w == 0 || h == 0 || (w & 1)) return false;
    const size_t cellBytes = static_cast<size_t>(w) * static_cast<size_t>(h) / 2;
    const size_t recordSize = 2 + cellBytes;
    // The group header stores the record size in one byte. A 6 x 12 pattern takes 2 + 36 = 38
    // bytes.
    if (recordSize > 255) return false;
    const size_t lengths = static_cast<size_t>(last - first + 1);
    // The offset table: one little-endian word for each length.
    for (size_t i = 0; i < lengths; ++i) {
        const uint32_t offset = file.u32();
        if (!file.ok()) return false;
        ByteReader group(bytes, byteCount, ByteReader::Order::Little);
        group.seek(offset);
        const size_t n = group.u8();
        const size_t groupRecordSize = group.u8();
        group.skip(2);
        if (!group.ok()) return false;
        if (n == 0 || groupRecordSize != recordSize) return false;
        // Counts the whole records that still fit: 100 bytes left at 38 bytes a record hold 2, so
        // a group claiming 3 is refused. The views in the loop below rely on this.
        if (group.remaining() / recordSize < n) return false;
        for (size_t k = 0; k < n; ++k) {
            const uint8_t* record = group.view(recordSize);
            // The first two bytes are the key cell's column and row, counted from 0; `drop` reads
            // the pattern there.
            if (record[0] >= w || record[1] >= h) return false;
            for (size_t b = 0; b < cellBytes; ++b) {
                const int hi = record[2 + b] >> 4;
                const int lo = record[2 + b] & 0x0F;
                if (hi > maxColour || lo > maxColour) return false;
            }
        }
    }
    // The bytes are not copied. The caller has to keep them alive until `detach` or the next
    // `attach`; the manager does so through `records`.
    data = bytes;
    size = byteCount;
    return true;
}

PatternFile::Group PatternFile::group(int length) const
{
    Group g;
    if (!data) return g;
    ByteReader file(data, size, ByteReader::Order::Little);
    const int first = file.u8();
    const int last = file.u8();
    // A length outside the file's range takes the nearest group. In a file for lengths 3 to 15, a
    // request for 20 becomes 15, whose offset word lies at 4 + 4 * 12 = 52.
    const int l = length < first ? first : (length > last ? last : length);
    // Checked at attach: the offset and its records lie inside the file.
    file.seek(4 + 4 * static_cast<size_t>(l - first));
    ByteReader group(data, size, ByteReader::Order::Little);
    group.seek(file.u32());
    g.count = group.u8();
    g.recordSize = group.u8();
    group.skip(2);
    g.records = data + group.position();
    return g;
}

// Cells are stored row by row, the high half of a byte first. At width 6, column 3 of row 2 is
// cell 15: the low half of record byte 9. A position outside the pattern reads as 0, the empty
// cell.
int patternCell(const uint8_t* record, int width, int height, int column, int row)
{
    if (!record || column < 0 || column >= width || row < 0 || row >= height) return 0;
    const int i = row * width + column;
    const uint8_t byte = record[2 + i / 2];
    return (i & 1) ? (byte & 0x0F) : (byte >> 4);
}

// ---------------------------------------------------------------------------------------
// Manager
// ---------------------------------------------------------------------------------------

Manager* defaultManager() { return g_default; }

const char* setFile(int set, int colourIndex)
{
    return set >= 0 && set <= 5 && colourIndex >= 0 && colourIndex <= 2 ? kSets[set][colourIndex] : nullptr;
}

Manager::Manager(TaskBase* owner) : WorkClass(owner)
{
    // A later manager leaves the default alone, so its patterns reach just the droppers that were
    // given it.
    if (!g_default) g_default = this;
    loadSet(0);
}

Manager::~Manager()
{
    releaseAll();
    if (g_default == this) g_default = nullptr;
}

void Manager::releaseAll()
{
    for (int i = 0; i < 3; ++i) {
        // Detach before letting the record go, as the pattern file points into the record's bytes.
        files[i].detach();
        records[i] = RefPtr<ResDat>();
    }
}

bool Manager::loadInto(int slot, const char* path, int maxColour)
{
    ResDat* record = resDatGetFile(path, 0);
    if (!record) return false;
    records[slot] = RefPtr<ResDat>(record);
    if (!record->data) return false;
    // Records keep their size rounded up to 4, and the bytes behind the end are not cleared:
    // a file cut by a byte or two must not pass on what happens to lie there. A record read
    // ahead knows the count its read announced; only one read here sends us to the file for
    // it (an open, a read and a close more on the frame that makes the mode).
    size_t size = record->byteSize();
    if (record->length != 0) {
        if (record->length < size) size = record->length;
    } else {
        File::FileInputStream stream(0);
        if (stream.openOk(path)) {
            uint8_t head[4] = {};
            const int64_t fileSize = stream.getSize();
            // The size on disk of a file starting with COMP is not that of its unpacked bytes, so
            // it must not cut `size`; the record's own size stays in use.
            const bool packed = fileSize >= 4 && stream.read(head, 4) == 4 && std::memcmp(head, "COMP", 4) == 0;
            if (!packed && fileSize >= 0 && static_cast<uint64_t>(fileSize) < size) size = static_cast<size_t>(fileSize);
        }
    }
    if (files[slot].attach(static_cast<const uint8_t*>(record->data), size, maxColour)) return true;
    // A damaged file is not used at all: the fields go without seeds, and the cabinet's log
    // says which file it was.
    assetReportBroken(path, "is not a chain seed pattern file the game reads (a count, offset or cell does not fit)");
    return false;
}

bool Manager::loadFile(const char* path)
{
    // The old files go before the path is looked at, so a null path or a failed load leaves the
    // manager with no patterns.
    releaseAll();
    singleFile = 1;
    if (!path) return false;
    // One file serves every colour count: its cells must be colours of the smallest.
    return loadInto(0, path, kMinColours);
}

bool Manager::loadSet(int set)
{
    releaseAll();
    singleFile = 0;
    if (set < 0 || set > 5) return false;
    bool all = true;
    // `loadInto` stands before `&& all` so that the remaining files are still loaded after one
    // fails. Just the colour count of the failed file goes without patterns.
    for (int i = 0; i < 3; ++i) all = loadInto(i, kSets[set][i], kMinColours + i) && all;
    return all;
}

const PatternFile* Manager::fileFor(int colourIndex) const
{
    const int slot = singleFile ? 0 : colourIndex;
    if (slot < 0 || slot > 2 || !files[slot].isValid()) return nullptr;
    return &files[slot];
}

PatternFile::Group Manager::findGroup(int colourIndex, int length) const
{
    const PatternFile* file = fileFor(colourIndex);
    return file ? file->group(length) : PatternFile::Group{};
}

// ---------------------------------------------------------------------------------------
// Seed dropper
// ---------------------------------------------------------------------------------------

NubiChainSeedBase::NubiChainSeedBase(TaskBase* owner, Player::IPlayer* owningPlayer, Manager* ownManager)
    : WorkClass(owner), player(owningPlayer), manager(ownManager)
{
}

Manager* NubiChainSeedBase::activeManager() const { return manager ? manager : defaultManager(); }

Field::NubiFieldBase* NubiChainSeedBase::targetField() const
{
    // A field set on the dropper goes before the player's own. The cast gives null when the
    // player's field is of another kind, and the droppers then refuse.
    if (field) return field;
    return player ? dynamic_cast<Field::NubiFieldBase*>(player->getField()) : nullptr;
}

int NubiChainSeedBase::colourCount() const
{
    Next::IBase* queue = player ? player->getNextQueue() : nullptr;
    const int c = queue ? queue->getColourCount() : 0;
    // 0 stands for a count without pattern files, and callers stop on it before they subtract
    // `kMinColours` to get the file index.
    return c >= kMinColours && c <= kMaxColours ? c : 0;
}

int NubiChainSeedBase::patternCount(int length) const
{
    const Manager* m = activeManager();
    const int c = colourCount();
    if (!m || c == 0) return 0;
    return m->findGroup(c - kMinColours, length).count;
}

bool NubiChainSeedBase::prepare(int length, int index)
{
    prepared = 0;
    const Manager* m = activeManager();
    const int c = colourCount();
    if (!m || c == 0) return false;
    const PatternFile::Group g = m->findGroup(c - kMinColours, length);
    if (g.count <= 0) return false;
    // An index from the caller wins, then `fixedPattern`, then the player's random number. Without
    // a player the first pattern is taken.
    if (index < 0 && fixedPattern >= 0) index = fixedPattern;
    if (index < 0) index = player ? static_cast<int>(player->random(static_cast<uint32_t>(g.count))) : 0;
    // An index past the end takes the last pattern: 12 in a group of 8 becomes 7. As a group's
    // count is read from one byte, the result also fits `patternIndex`.
    if (index >= g.count) index = g.count - 1;
    patternIndex = static_cast<uint8_t>(index);
    // Holds the requested length, not the group's. Cutting it to 0..255 cannot change the group
    // found later, because the file's first and last lengths are bytes too.
    chainLength = static_cast<uint8_t>(length < 0 ? 0 : (length > 255 ? 255 : length));
    const uint8_t* record = g.records + static_cast<size_t>(g.recordSize) * static_cast<size_t>(index);
    keyColumn = record[0];
    keyRow = record[1];
    prepared = 1;
    return true;
}

// Finds the chosen record afresh from length, index and the current colour count. `*file` is
// written just on success.
const uint8_t* NubiChainSeedBase::preparedRecord(const PatternFile** file) const
{
    const Manager* m = activeManager();
    const int c = colourCount();
    if (!m || c == 0) return nullptr;
    const PatternFile* f = m->fileFor(c - kMinColours);
    if (!f) return nullptr;
    const PatternFile::Group g = f->group(chainLength);
    // The files may have been reloaded since the choice: an index past the group is refused.
    if (patternIndex >= g.count) return nullptr;
    *file = f;
    return g.records + static_cast<size_t>(g.recordSize) * patternIndex;
}

void NubiChainSeedBase::getKey(int* column, int* row) const
{
    if (column) *column = keyColumn;
    if (row) *row = keyRow;
}

bool NubiChainSeedBase::drop()
{
    if (!prepared) return false;
    const PatternFile* file = nullptr;
    const uint8_t* record = preparedRecord(&file);
    Field::NubiFieldBase* target = targetField();
    if (!record || !target) {
        // A failed drop also uses up the choice, so `prepare` has to run again.
        prepared = 0;
        return false;
    }
    if (dropCount < 999) ++dropCount;
    const int c = colourCount();
    const int w = file->width();
    const int h = file->height();
    // One shift applies to the whole pattern, so cells of equal colour stay equal and different
    // ones stay different. With 4 colours and a shift of 2, pattern colour 3 becomes 5 and wraps
    // to 1.
    int base = player ? static_cast<int>(player->random(static_cast<uint32_t>(c))) : 0;
    if (colourOverride != 0) {
        const int k = patternCell(record, w, h, keyColumn, keyRow);
        // Chooses the shift that gives the key cell the wanted colour. With 4 colours, override 2
        // and key cell 3, the shift is -1 + 4 = 3, and 3 + 3 = 6 wraps to 2. The override serves
        // one drop.
        base = colourOverride - k;
        if (base < 0) base += c;
        colourOverride = 0;
    }
    // Without the Blaze flag in the player's rules, colours go through the queue's colour buffer;
    // otherwise the number itself is the kind.
    const bool classic = player && !(player->getRuleRecord().flags & kRuleBlazeObjects);
    ColorBuf::Base* buffer = nullptr;
    if (classic)
        if (Next::IBase* queue = player->getNextQueue()) buffer = queue->colourBuffer();
    const int rows = h < kFieldRows ? h : kFieldRows;
    for (int r = 0; r < rows; ++r)
        for (int col = w - 1; col >= 0; --col) {
            if (col >= kFieldColumns) continue;
            // `r` counts from the pattern's last row upwards, so a pattern higher than 12 rows
            // loses its top ones.
            const int n = patternCell(record, w, h, col, h - 1 - r);
            if (n == 0) continue;
            int colour = n + base;
            // Each step wraps once; an override colour outside 1..C is wrapped into it too.
            while (colour > c) colour -= c;
            while (colour < 1) colour += c;
            // Classic fields show the shared colour ids in play: colour k is the k-th id.
            const int kind = buffer ? buffer->colourId(colour - 1) : colour;
            // Playing columns start at 1 in the field, hence the + 1. The last argument grows by 4
            // with each row further up.
            target->spawnFalling(col + 1, kind, 4.0f * static_cast<float>(r));
        }
    prepared = 0;
    // The key cell is passed on in field terms: pattern column 2, row 9 becomes column 3, row 12.
    if (player && player->isComputer()) player->seedKeyDropped(keyColumn + 1, keyRow + 3, chainLength);
    return true;
}

bool NubiChainSeedBase::placeDirect()
{
    if (!prepared) return false;
    const PatternFile* file = nullptr;
    const uint8_t* record = preparedRecord(&file);
    Field::NubiFieldBase* target = targetField();
    prepared = 0;
    if (!record || !target) return false;
    const int w = file->width();
    const int h = file->height();
    // Leaves out two of the stored columns: a stored width of 8 gives 6 to fill, field columns 1
    // to 6.
    const int columns = target->getStoredWidth() - 2;
    int fieldRow = 14;
    // The last pattern row goes to field row 14 and the rest above it. Twelve rows end at row 3; a
    // higher pattern is cut after row 2.
    for (int r = h - 1; r >= 0 && fieldRow >= 2; --r, --fieldRow)
        for (int col = w - 1; col >= 0; --col) {
            if (col >= columns) continue;
            const int n = patternCell(record, w, h, col, r);
            // Cells are set at rest with the file's own colour numbers, without shift or colour
            // buffer. Empty pattern cells are skipped, so what the field holds there stays.
            if (n != 0) target->setCell(col + 1, fieldRow, n, kStateRest);
        }
    return true;
}

} // namespace Nubi::ChainSeed
