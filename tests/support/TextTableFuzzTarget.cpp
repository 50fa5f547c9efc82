#include "TextTableFuzzTarget.h"

#include "graphic/ResText.h"
#include "graphic/TextCodes.h"

#include "formats/MtxWriter.h"
#include "runtime/Memory.h"

#include <cstring>

namespace {

size_t g_accepted = 0;

} // namespace

// Attach the bytes as a table and walk every message of every row to its end tag, bounded
// by the table's end, as the message manager does.
extern "C" int textTableFuzzTestOneInput(const uint8_t* data, size_t size)
{
    ResText table(nullptr);
    void* image = nullptr;
    if (data && size) {
        image = memAlloc(size, kHeapThreadDefault, 16, 0);
        std::memcpy(image, data, size);
    }
    if (!table.attach(image, size)) return 0;
    ++g_accepted;
    volatile uint32_t sum = 0;
    for (int row = -1; row <= table.rowCount(); ++row) {
        for (int column = -1; column <= table.columnCount(row); ++column) {
            const char16_t* p = table.message(row, column);
            for (; p && p < table.textEnd() && *p != TextCode::kTagEnd; ++p) sum = sum + *p;
        }
    }
    return 0;
}

size_t textTableFuzzAccepted()
{
    return g_accepted;
}

std::vector<std::vector<uint8_t>> textTableFuzzSeeds()
{
    Formats::MtxOptions open;
    open.appendEndTags = false;
    return {
        Formats::buildMtx({{u"a"}}),
        Formats::buildMtx({{u"one", u"two", u"three"}, {}, {u"x\xF8FDy"}}),
        Formats::buildMtx({{u""}, {u"", u""}, {u"long message text"}}, open),
    };
}
