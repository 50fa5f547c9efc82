#include "graphic/MessageText.h"

#include "graphic/TextCodeBuffer.h"
#include "graphic/TextCodes.h"

#include <algorithm>
#include <cstdint>
#include <iterator>

namespace MessageText {

namespace {

struct TagRow {
    uint16_t code;
    int arguments;
};

// The tag table, looked up from its last row to its first.
constexpr TagRow kTags[] = {
    {TextCode::kTagTerminator, 0}, {TextCode::kTagEnd, 0},     {TextCode::kTagNop, 0},
    {TextCode::kTagNewline, 0},    {TextCode::kTagPageClear, 0}, {TextCode::kTagColor, 1},
    {TextCode::kTagDefaultColor, 0}, {TextCode::kTagPause, 0}, {TextCode::kTagDelay, 1},
    {TextCode::kTagSpeed, 1},      {TextCode::kTagPlaceholder, 1}, {TextCode::kTagPlaceholder2, 1},
};

// Index of the element after the one at i: a tag with its arguments, anything else alone;
// never past the end.
size_t nextElement(const char16_t* text, size_t i, size_t n)
{
    const int args = isTagCode(text[i]) ? tagArguments(text[i]) : 0;
    return std::min(n, i + 1 + size_t(args > 0 ? args : 0));
}

size_t lengthTo(const char16_t* text, const char16_t* end) { return text && end > text ? size_t(end - text) : 0; }

float positiveAdvance(const TextCodeBuffer& writer, uint16_t code)
{
    const float advance = writer.glyphAdvance(code);
    return advance > 0.0f ? advance : 0.0f;
}

} // namespace

bool isTagCode(uint16_t code) { return code == 0x0000 || code == 0x000A || TextCode::isControl(code); }

int tagArguments(uint16_t code)
{
    for (int row = int(std::size(kTags)) - 1; row >= 0; --row)
        if (kTags[row].code == code) return kTags[row].arguments;
    return -1;
}

bool isEndTag(uint16_t code) { return code == TextCode::kTagTerminator || code == TextCode::kTagEnd; }

float measureWidth(const char16_t* text, const char16_t* end, const TextCodeBuffer& writer, float wrapWidth)
{
    const size_t n = lengthTo(text, end);
    float widest = 0.0f, line = 0.0f;
    for (size_t i = 0; i < n;) {
        const uint16_t c = text[i];
        if (isEndTag(c)) break;
        if (c == TextCode::kTagNewline) {
            widest = std::max(widest, line);
            line = 0.0f;
        } else if (!isTagCode(c)) {
            line += positiveAdvance(writer, c);
        }
        i = nextElement(text, i, n);
    }
    widest = std::max(widest, line);
    return wrapWidth > 0.0f ? std::min(widest, wrapWidth) : widest;
}

float measureHeight(const char16_t* text, const char16_t* end, const TextCodeBuffer& writer, float wrapWidth,
                    float lineSpacing)
{
    const size_t n = lengthTo(text, end);
    int lines = 0;
    float width = 0.0f;
    bool lineEnded = false;
    for (size_t i = 0; i < n;) {
        const uint16_t c = text[i];
        // A line that ended counts its successor at the next element, even an end tag: a
        // message that ends in a newline has an empty last line.
        if (lineEnded) {
            ++lines;
            width = 0.0f;
            lineEnded = false;
        }
        if (isEndTag(c)) break;
        if (c == TextCode::kTagNewline) {
            lineEnded = true;
        } else if (!isTagCode(c)) {
            if (lines == 0) lines = 1;
            width += positiveAdvance(writer, c);
            if (wrapWidth > 0.0f && width > wrapWidth) lineEnded = true;
        }
        i = nextElement(text, i, n);
    }
    const float lineHeight = float(writer.font ? writer.font->lineHeight() : 24);
    return float(lines) * (lineHeight * writer.scaleY + lineSpacing);
}

float nextLineWidth(const char16_t* text, const char16_t* end, const TextCodeBuffer& writer, float wrapWidth)
{
    const size_t n = lengthTo(text, end);
    float width = 0.0f;
    for (size_t i = 0; i < n;) {
        const uint16_t c = text[i];
        if (isEndTag(c) || c == TextCode::kTagNewline) break;
        if (!isTagCode(c)) width += positiveAdvance(writer, c);
        i = nextElement(text, i, n);
    }
    return wrapWidth > 0.0f ? std::min(width, wrapWidth) : width;
}

float typedLineWidth(const char16_t* text, const char16_t* end, const TextCodeBuffer& writer, float wrapWidth)
{
    const size_t n = lengthTo(text, end);
    float width = 0.0f;
    for (size_t i = 0; i < n;) {
        const uint16_t c = text[i];
        if (isEndTag(c) || c == TextCode::kTagNewline) break;
        if (!isTagCode(c)) {
            // Typing breaks the line when the glyph's whole advance would pass the wrap width.
            if (wrapWidth > 0.0f && width + writer.glyphAdvance(c) > wrapWidth) break;
            width += positiveAdvance(writer, c);
        }
        i = nextElement(text, i, n);
    }
    return width;
}

bool fillPlaceholder(char16_t* message, const char16_t* end, uint16_t code, const char16_t* fill)
{
    const size_t n = lengthTo(message, end);
    size_t i = 0;
    while (i < n && message[i] != code) {
        if (isEndTag(message[i])) return false;
        ++i;
    }
    if (i >= n) return false;
    // The tag's own argument is part of the tag: the text goes after it.
    i = nextElement(message, i, n);
    for (; fill && *fill && i < n; ++fill) {
        if (TextCode::isControl(*fill)) continue;
        while (i < n && isTagCode(message[i]) && !isEndTag(message[i])) i = nextElement(message, i, n);
        if (i >= n || isEndTag(message[i])) break;
        message[i++] = *fill;
    }
    return true;
}

bool textCopyStripped(char16_t* destination, size_t count, const char16_t* message, const char16_t* end)
{
    if (!destination || count == 0) return false;
    destination[0] = 0;
    if (!message) return false;
    // Within a table the walk stops at the table's end; a plain string ends at its 0.
    const size_t limit = end ? lengthTo(message, end) : SIZE_MAX;
    auto inside = [&](size_t i) { return i < limit && (end || message[i] != 0); };
    size_t out = 0;
    bool fitted = true;
    for (size_t i = 0; inside(i);) {
        const uint16_t c = message[i++];
        if (c == TextCode::kTagEnd) break;
        if (isTagCode(c) && c != TextCode::kTagNewline) {
            // Arguments of tags are numbers, not text: they go with their tag.
            for (int args = tagArguments(c); args > 0 && inside(i); --args) ++i;
            continue;
        }
        if (out + 1 >= count) {
            fitted = false;
            break;
        }
        destination[out++] = c == TextCode::kTagNewline ? u'\n' : char16_t(c);
    }
    // A pair cut at the end of the buffer would leave half a character.
    if (!fitted && out > 0 && destination[out - 1] >= 0xD800 && destination[out - 1] <= 0xDBFF) --out;
    destination[out] = 0;
    return fitted;
}

} // namespace MessageText
