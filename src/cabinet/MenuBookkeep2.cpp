#include "cabinet/MenuBookkeep2.h"

#include "platform/vyn/Vyn.h"

#include <algorithm>
#include <cstdio>

namespace gameTestMode {

namespace {

constexpr int kFirstRange = 7;
constexpr uint32_t kOpenEnd = 0xFFFFFFFFu;
// Ranges the platform's array can hold at all.
constexpr int kPlatformRanges = (kVynBookkeepingWords - kFirstRange) / 3;

// The number of ranges to show: what the platform says, but never more rows than fit on the
// page or than its array holds.
int rangeCount(const uint32_t* book)
{
    if (!book) return 0;
    return int(std::min<uint32_t>(book[6], uint32_t(std::min(MenuPageBase::kMaxItems, kPlatformRanges))));
}

} // namespace

MenuBookkeep2::MenuBookkeep2(const PageTexts& texts) : MenuPageBase(texts, 8, 71, nullptr, 0)
{
    for (Item& row : rows_) row = {1, kNumber, 0, 0, 0};
    setItems(rows_, rangeCount(Sequence_getBookkeeping(0)));
}

void MenuBookkeep2::refresh()
{
    const uint32_t* book = Sequence_getBookkeeping(0);
    setItems(rows_, rangeCount(book));
    for (int i = 0; i < count_; ++i) {
        const uint32_t start = book[kFirstRange + 3 * i];
        const uint32_t end = book[kFirstRange + 3 * i + 1];
        char text[64];
        if (end == kOpenEnd)
            std::snprintf(text, sizeof text, "OVER %02uM%02uS", start / 60, start % 60);
        else
            std::snprintf(text, sizeof text, "%02uM%02uS \xEF\xBD\x9E %02uM%02uS", start / 60, start % 60, end / 60, end % 60);
        drawLabelText(i, text);
        std::snprintf(text, sizeof text, "%u", book[kFirstRange + 3 * i + 2]);
        drawValueText(i, text);
    }
}

bool MenuBookkeep2::input(const Input& in) { return inputFinishingOnDecide(in); }

} // namespace gameTestMode
