#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// Wide (UTF-16) text helpers, and the game's one conversion between UTF-8 and UTF-16:
// every other place that converts calls these.

// Units of the output of copyNameEllipsis: 16 characters, an ellipsis and the terminator.
constexpr size_t kNameEllipsisUnits = 18;

// Copy a name for a narrow column: up to 16 characters are copied whole; a longer name is
// cut to 16 and ends in U+2026 (the horizontal ellipsis). Null or empty gives an empty
// output; the output is always terminated.
void copyNameEllipsis(const char16_t* name, char16_t* out);

// Read one character of UTF-8 from text[*at] (the text is `size` bytes). True with the
// character in *c when the bytes there are well-formed; false where they are not (a byte
// that cannot start a character, an over-long form, an encoded surrogate, a value past
// U+10FFFF, a sequence cut short), with *c = U+FFFD. Either way *at moves past what was read:
// a bad sequence's longest prefix that could still have become a character, at least one
// byte, so that each bad stretch gives one U+FFFD, as Unicode recommends.
bool utf8Decode(const char* text, size_t size, size_t* at, char32_t* c);
// Read one character of UTF-16 from text[*at] (the text is `size` units), moving *at past
// it: a surrogate pair is one character, an unpaired surrogate gives U+FFFD.
char32_t utf16Decode(const char16_t* text, size_t size, size_t* at);
// Write a character (at most U+10FFFF, not a surrogate) as UTF-8 into out[0..3]; returns
// the bytes written (1 to 4).
size_t utf8Encode(char32_t c, char* out);

// Whole-string forms of the conversions, with the same replacements.
std::string utf16ToUtf8(std::u16string_view text);
std::u16string utf8ToUtf16(std::string_view text);

// Convert UTF-16 text (up to its terminator) to UTF-8 in a buffer of `outBytes` bytes.
// The result is always terminated and holds only whole characters: a character that does
// not fit ends the conversion. Unpaired surrogates become U+FFFD. Returns the bytes written
// (without the terminator).
size_t utf16ToUtf8(const char16_t* text, char* out, size_t outBytes);

// Convert UTF-8 text (up to its terminator) to UTF-16 in a buffer of `outUnits` units,
// with the same rules: always terminated, only whole characters, invalid bytes become
// U+FFFD. Returns the units written (without the terminator).
size_t utf8ToUtf16(const char* text, char16_t* out, size_t outUnits);

// Convert text in the cabinet's multibyte code page (the Japanese one: single bytes for
// ASCII and half-width kana, byte pairs for the rest) to UTF-16 in a buffer of `outUnits`
// units. At most `count` bytes are read, fewer when a zero byte comes first. Always
// terminated, only whole characters; a byte that starts no character, or a pair cut short
// by the end, becomes U+FFFD. Returns the units written (without the terminator).
size_t codePageToUtf16(const uint8_t* bytes, size_t count, char16_t* out, size_t outUnits);

// Convert UTF-16 text (up to its terminator) to the cabinet's multibyte code page in a
// buffer of `outBytes` bytes. Always terminated, only whole characters; a character the code
// page has no bytes for, or an unpaired surrogate, becomes '?'. Returns the bytes written
// (without the terminator).
size_t utf16ToCodePage(const char16_t* text, char* out, size_t outBytes);

// The units of UTF-16 text up to its terminator (0 for null).
size_t utf16Length(const char16_t* text);

// Bytes from a file (a settings line, a script) made safe to echo to a terminal: every byte
// outside 0x20-0x7E is written as \xNN.
std::string textEscapeForLog(std::string_view bytes);
