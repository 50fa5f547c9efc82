#pragma once

#include <cstddef>
#include <cstdint>

class TextCodeBuffer;

// The inline tags of table messages and the walks over a message that the message manager
// makes: measuring, filling placeholders and copying without tags. Every walk takes the
// end of the table the message lies in and never reads at or past it, so a message without
// its end tag is safe.
namespace MessageText {

// A code the manager treats as a tag: 0x0000, 0x000A and the range 0xF800-0xF8FF.
bool isTagCode(uint16_t code);
// Argument words after a tag of the tag table; -1 for a code in no row.
int tagArguments(uint16_t code);
// 0x0000 and 0xF8FF.
bool isEndTag(uint16_t code);

// The widest line in pixels: advances above 0 of the characters, lines split by the newline
// tag, ended by an end tag; capped at the wrap width when it is above 0.
float measureWidth(const char16_t* text, const char16_t* end, const TextCodeBuffer& writer, float wrapWidth);
// Lines of the text (newline tags and, with a wrap width, wrapping) times the line height
// (the font's line height × scale y + line spacing).
float measureHeight(const char16_t* text, const char16_t* end, const TextCodeBuffer& writer, float wrapWidth,
                    float lineSpacing);
// Width of the next line: advances above 0 up to an end or newline tag, capped at the wrap
// width when it is above 0.
float nextLineWidth(const char16_t* text, const char16_t* end, const TextCodeBuffer& writer, float wrapWidth);
// Width of the next line as typing lays it out: like nextLineWidth, but with a wrap width
// above 0 the line ends before the first character that would take it past the wrap width.
float typedLineWidth(const char16_t* text, const char16_t* end, const TextCodeBuffer& writer, float wrapWidth);

// Overwrite the characters after the first `code` tag (and its argument) with `fill`, tags
// in the message skipped, up to the fill's end or the message's end tag. Control codes in
// the fill are never written. False when the message ends before the tag.
bool fillPlaceholder(char16_t* message, const char16_t* end, uint16_t code, const char16_t* fill);

// Copy a message into `count` codes without its tags: the newline tag becomes 0x000A, the
// end tag ends the copy, other tags (with their arguments), 0x0000 and 0x000A are dropped.
// `end` is the end of the table the message lies in; without one the message is a plain
// string that ends at its first 0 (an argument included). The result is always terminated
// (at position count - 1 at the latest) and never ends in half of a surrogate pair. False
// when the message was cut to fit, for no message (an empty result) and for no buffer or
// a count of 0 (nothing written).
bool textCopyStripped(char16_t* destination, size_t count, const char16_t* message,
                      const char16_t* end = nullptr);

} // namespace MessageText
