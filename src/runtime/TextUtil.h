#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// Wide (UTF-16) text helpers.

// Units of the output of copyNameEllipsis: 16 characters, an ellipsis and the terminator.
constexpr size_t kNameEllipsisUnits = 18;

// Copy a name for a narrow column: up to 16 characters are copied whole; a longer name is
// cut to 16 and ends in U+2026 (the horizontal ellipsis). Null or empty gives an empty
// output; the output is always terminated.
void copyNameEllipsis(const char16_t* name, char16_t* out);

// Convert UTF-16 text (up to its terminator) to UTF-8 in a buffer of `outBytes` bytes.
// The result is always terminated and holds only whole characters: a character that does
// not fit ends the conversion. Unpaired surrogates become U+FFFD. Returns the bytes written
// (without the terminator).
size_t utf16ToUtf8(const char16_t* text, char* out, size_t outBytes);

// Convert UTF-8 text (up to its terminator) to UTF-16 in a buffer of `outUnits` units,
// with the same rules: always terminated, only whole characters, invalid bytes become
// U+FFFD. Returns the units written (without the terminator).
size_t utf8ToUtf16(const char* text, char16_t* out, size_t outUnits);

// The units of UTF-16 text up to its terminator (0 for null).
size_t utf16Length(const char16_t* text);

// Bytes from a file (a settings line, a script) made safe to echo to a terminal: every byte
// outside 0x20-0x7E is written as \xNN.
std::string textEscapeForLog(std::string_view bytes);
