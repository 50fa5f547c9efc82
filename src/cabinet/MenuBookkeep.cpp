#include "cabinet/MenuBookkeep.h"

#include "platform/vyn/Vyn.h"

#include <cstdio>

namespace gameTestMode {

namespace {

const Item kItems[] = {
    {10, MenuPageBase::kNumber, 0, 0, 0},  // plays started
    {11, MenuPageBase::kNumber, 0, 0, 0},  // operating time
    {12, MenuPageBase::kNumber, 0, 0, 0},  // total play time
    {13, MenuPageBase::kNumber, 0, 0, 0},  // average play
    {14, MenuPageBase::kNumber, 0, 0, 0},  // longest play
    {15, MenuPageBase::kNumber, 0, 0, 0},  // shortest play
};

} // namespace

MenuBookkeep::MenuBookkeep(const PageTexts& texts) : MenuPageBase(texts, 7, 71, kItems, 6) {}

void MenuBookkeep::refresh()
{
    const uint32_t* book = Sequence_getBookkeeping(0);
    if (!book) return;
    char text[48];
    std::snprintf(text, sizeof text, "%u", book[0]);
    drawValueText(0, text);
    for (int i = 1; i <= 5; ++i) {
        // Unsigned all through: a long operating time must not print as a negative count.
        const uint32_t seconds = book[i];
        std::snprintf(text, sizeof text, "%u H %02u M %02u S", seconds / 3600, seconds / 60 % 60, seconds % 60);
        drawValueText(i, text);
    }
}

bool MenuBookkeep::input(const Input& in) { return inputFinishingOnDecide(in); }

} // namespace gameTestMode
