#pragma once

#include <cstddef>
#include <cstdint>

// The text copy of the online view records: at most min(length, capacity - 1) units of
// `text` (fewer when a terminator comes first), then a terminator. Null text gives an empty
// string. Returns the units copied.
size_t viewTextCopy(char16_t* out, size_t capacity, const char16_t* text, size_t length);

// A date "YYYY/MM/DD" of a stored year (years since 2000; a value below 1000 is read as
// 2000 + value, anything else as the year itself), widened into `out` of at most 19 units.
void viewDateText(char16_t* out, size_t capacity, uint16_t year, uint8_t month, uint8_t day);
