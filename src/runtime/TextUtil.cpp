/*
 * Converts and shortens null-terminated text for fixed-size buffers, and escapes raw bytes for
 * logging. Both converters decode one character, work out its encoded size, and write it only if
 * it and the terminator still fit. The surrogate tests serve the name shortener and the UTF-16
 * decoder, so neither splits a valid pair.
 */
#include "runtime/TextUtil.h"

namespace {

constexpr size_t kNameShownUnits = 16;
constexpr char16_t kEllipsis = u'\u2026';

bool isHighSurrogate(char16_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }

} // namespace

void copyNameEllipsis(const char16_t* name, char16_t* out)
{
    if (!out)
        return;
    size_t length = 0;
    // The count stops at 17, enough to know the name is too long without reading the rest.
    while (name && name[length] != 0 && length <= kNameShownUnits)
        ++length;
    if (length <= kNameShownUnits) {
        for (size_t i = 0; i < length; ++i)
            out[i] = name[i];
        out[length] = 0;
        return;
    }
    // Never keep half of a surrogate pair in front of the ellipsis.
    size_t cut = kNameShownUnits;
    // A high surrogate at index 15 moves the cut to 15, so the output takes 17 of its 18 units.
    if (isHighSurrogate(name[cut - 1]))
        --cut;
    for (size_t i = 0; i < cut; ++i)
        out[i] = name[i];
    out[cut] = kEllipsis;
    out[cut + 1] = 0;
}

namespace {

constexpr char32_t kReplacement = 0xFFFD;

bool isLowSurrogate(char16_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

size_t utf8Bytes(char32_t c) { return c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : 4; }

} // namespace

size_t utf16ToUtf8(const char16_t* text, char* out, size_t outBytes)
{
    if (!out || outBytes == 0)
        return 0;
    size_t used = 0;
    for (size_t i = 0; text && text[i] != 0;) {
        char32_t c = text[i];
        size_t units = 1;
        // Reading one unit ahead stays in bounds: text[i] is not the terminator, so the next unit
        // is at worst the terminator, which is no low surrogate.
        if (isHighSurrogate(text[i]) && isLowSurrogate(text[i + 1])) {
            // Each half carries 10 bits: D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600.
            c = 0x10000 + ((char32_t(text[i]) - 0xD800) << 10) + (char32_t(text[i + 1]) - 0xDC00);
            units = 2;
        } else if (isHighSurrogate(text[i]) || isLowSurrogate(text[i])) {
            c = kReplacement;
        }
        const size_t bytes = utf8Bytes(c);
        // The extra 1 keeps room for the terminator: with outBytes 4, a 3-byte character fits only
        // at the start.
        if (used + bytes + 1 > outBytes)
            break;
        if (bytes == 1) {
            out[used] = char(c);
        } else if (bytes == 2) {
            out[used] = char(0xC0 | (c >> 6));
            out[used + 1] = char(0x80 | (c & 0x3F));
        } else if (bytes == 3) {
            out[used] = char(0xE0 | (c >> 12));
            out[used + 1] = char(0x80 | ((c >> 6) & 0x3F));
            out[used + 2] = char(0x80 | (c & 0x3F));
        } else {
            out[used] = char(0xF0 | (c >> 18));
            out[used + 1] = char(0x80 | ((c >> 12) & 0x3F));
            out[used + 2] = char(0x80 | ((c >> 6) & 0x3F));
            out[used + 3] = char(0x80 | (c & 0x3F));
        }
        used += bytes;
        i += units;
    }
    out[used] = 0;
    return used;
}

size_t utf8ToUtf16(const char* text, char16_t* out, size_t outUnits)
{
    if (!out || outUnits == 0)
        return 0;
    const unsigned char* in = reinterpret_cast<const unsigned char*>(text);
    size_t used = 0;
    for (size_t i = 0; in && in[i] != 0;) {
        const unsigned char lead = in[i];
        // The lead's high bits give the length; 0 marks a stray continuation byte or an impossible
        // lead, which becomes one U+FFFD and consumes one byte.
        size_t length = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : (lead >> 3) == 0x1E ? 4 : 0;
        char32_t c = kReplacement;
        size_t taken = 1;
        if (length == 1) {
            c = lead;
        } else if (length > 1) {
            char32_t value = lead & (0x7F >> length);
            size_t k = 1;
            // The terminator is no continuation byte, so a truncated sequence stops here instead
            // of reading past the end.
            for (; k < length && (in[i + k] & 0xC0) == 0x80; ++k)
                value = (value << 6) | (in[i + k] & 0x3F);
            // Overlong forms, surrogates and values past U+10FFFF are invalid.
            const bool valid = k == length && utf8Bytes(value) == length && value <= 0x10FFFF &&
                               !(value >= 0xD800 && value <= 0xDFFF);
            if (valid) {
                c = value;
                taken = length;
            } else {
                // E2 82 41 gives one U+FFFD for the first two bytes, then the letter A.
                taken = k;  // the bad sequence's bytes, up to the first that cannot follow
            }
        }
        const size_t units = c >= 0x10000 ? 2 : 1;
        if (used + units + 1 > outUnits)
            break;
        if (units == 2) {
            out[used] = char16_t(0xD800 + ((c - 0x10000) >> 10));
            out[used + 1] = char16_t(0xDC00 + ((c - 0x10000) & 0x3FF));
        } else {
            out[used] = char16_t(c);
        }
        used += units;
        i += taken;
    }
    out[used] = 0;
    return used;
}

size_t utf16Length(const char16_t* text)
{
    size_t length = 0;
    while (text && text[length] != 0)
        ++length;
    return length;
}

std::string textEscapeForLog(std::string_view bytes)
{
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out;
    out.reserve(bytes.size());
    for (const char ch : bytes) {
        // Where char is signed, bytes from 0x80 up would otherwise be negative and index kHex out
        // of range.
        const auto b = static_cast<unsigned char>(ch);
        if (b >= 0x20 && b <= 0x7E) {
            out += ch;
            continue;
        }
        // A newline (0x0A) becomes the four characters \x0a, so the result can outgrow the
        // reserved size.
        out += "\\x";
        out += kHex[b >> 4];
        out += kHex[b & 15];
    }
    return out;
}
