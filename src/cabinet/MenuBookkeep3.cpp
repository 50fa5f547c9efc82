/*
 * Prints playCounters into fixed rows of the page whenever refresh runs. None of the rows is
 * selectable, so no cursor is drawn and a decide finishes the page.
 */
#include "cabinet/MenuBookkeep3.h"

#include "online/BackupRecords.h"

#include <cstdio>

namespace gameTestMode {

namespace {

constexpr int32_t N = MenuPageBase::kNumber;
// Card bonus plays; then a heading and the six classic counters; the same for Blaze.
const Item kItems[] = {
    {16, N, 0, 0, 0},  {73, -1, 0, 0, 0}, {17, -1, 0, 0, 0}, {19, N, 0, 0, 0}, {20, N, 0, 0, 0}, {21, N, 0, 0, 0},
    {22, N, 0, 0, 0},  {23, N, 0, 0, 0},  {24, N, 0, 0, 0},  {73, -1, 0, 0, 0}, {18, -1, 0, 0, 0}, {19, N, 0, 0, 0},
    {20, N, 0, 0, 0},  {21, N, 0, 0, 0},  {22, N, 0, 0, 0},  {23, N, 0, 0, 0},  {24, N, 0, 0, 0},
};
// The constructor passes kMaxItems as the count, so a shorter table would be read past its end.
static_assert(sizeof kItems / sizeof kItems[0] == MenuPageBase::kMaxItems);

} // namespace

MenuBookkeep3::MenuBookkeep3(const PageTexts& texts) : MenuPageBase(texts, 9, 72, kItems, kMaxItems) {}

void MenuBookkeep3::refresh()
{
    char text[16];
    std::snprintf(text, sizeof text, "%u", playCounters.bonusPlays);
    drawValueText(0, text);
    // Counts 0-5 go to rows 3-8 and counts 6-11 to rows 11-16, stepping over the headings: with i
    // = 2, counts[8] lands in row 13.
    for (int i = 0; i < 6; ++i) {
        std::snprintf(text, sizeof text, "%u", playCounters.counts[i]);
        drawValueText(3 + i, text);
        std::snprintf(text, sizeof text, "%u", playCounters.counts[6 + i]);
        drawValueText(11 + i, text);
    }
}

bool MenuBookkeep3::input(const Input& in) { return inputFinishingOnDecide(in); }

} // namespace gameTestMode
