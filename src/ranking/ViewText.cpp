/*
 * Copies and formats short UTF-16 texts for the ranking and replay records.
 */
#include "ranking/ViewText.h"

#include <cstdio>

size_t viewTextCopy(char16_t* out, size_t capacity, const char16_t* text, size_t length)
{
    if (!out || capacity == 0) return 0;
    size_t n = 0;
    // The bounds are tested before text[n] is read, so a unit past `length` is never touched.
    while (text && n < length && n + 1 < capacity && text[n] != 0) {
        out[n] = text[n];
        ++n;
    }
    out[n] = 0;
    return n;
}

void viewDateText(char16_t* out, size_t capacity, uint16_t year, uint8_t month, uint8_t day)
{
    const int fullYear = year < 1000 ? 2000 + year : year;
    char narrow[16];
    // 24, 3, 5 gives "2024/03/05"; even 65535, 255, 255 takes 13 characters and fits.
    std::snprintf(narrow, sizeof narrow, "%04d/%02d/%02d", fullYear, month, day);
    char16_t wide[20];
    size_t n = 0;
    for (; narrow[n] != 0 && n + 1 < sizeof wide / sizeof wide[0]; ++n) wide[n] = static_cast<unsigned char>(narrow[n]);
    wide[n] = 0;
    viewTextCopy(out, capacity, wide, 19);
}
