#include "platform/TextUtil.h"

#include <cstring>
#include <iconv.h>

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

// Write a character as one unit or a surrogate pair into out[0..1]; returns the units.
size_t utf16Encode(char32_t c, char16_t* out)
{
    if (c < 0x10000) {
        out[0] = char16_t(c);
        return 1;
    }
    out[0] = char16_t(0xD800 + ((c - 0x10000) >> 10));
    out[1] = char16_t(0xDC00 + ((c - 0x10000) & 0x3FF));
    return 2;
}

// One character through an open conversion, reset first so that nothing carries over from the
// character before: the bytes it made, or 0 when the conversion is not open or the character
// does not convert whole.
size_t convertCharacter(iconv_t cd, char* in, size_t inBytes, char* out, size_t outBytes)
{
    if (cd == reinterpret_cast<iconv_t>(-1)) return 0;
    size_t inLeft = inBytes, outLeft = outBytes;
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    if (iconv(cd, &in, &inLeft, &out, &outLeft) == static_cast<size_t>(-1) || inLeft != 0) return 0;
    return outBytes - outLeft;
}

} // namespace

bool utf8Decode(const char* text, size_t size, size_t* at, char32_t* c)
{
    const unsigned char* in = reinterpret_cast<const unsigned char*>(text);
    size_t i = *at;
    *c = kReplacement;
    if (i >= size)
        return false;
    const unsigned char lead = in[i++];
    if (lead < 0x80) {
        *at = i;
        *c = lead;
        return true;
    }
    // The lead byte fixes the length and the range the second byte must fall in; that
    // range is what rules out over-long forms, surrogates and values past U+10FFFF before
    // any value is built.
    size_t more = 0;
    unsigned char low = 0x80, high = 0xBF;
    char32_t value = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
        more = 1;
        value = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        more = 2;
        value = lead & 0x0F;
        if (lead == 0xE0) low = 0xA0;
        if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        more = 3;
        value = lead & 0x07;
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;
    } else {
        *at = i;
        return false;
    }
    for (; more > 0; --more) {
        if (i >= size || in[i] < low || in[i] > high) {
            *at = i;  // the byte that cannot follow starts the next read
            return false;
        }
        value = (value << 6) | (in[i++] & 0x3F);
        low = 0x80;
        high = 0xBF;
    }
    *at = i;
    *c = value;
    return true;
}

char32_t utf16Decode(const char16_t* text, size_t size, size_t* at)
{
    const size_t i = *at;
    if (i >= size)
        return kReplacement;
    if (isHighSurrogate(text[i]) && i + 1 < size && isLowSurrogate(text[i + 1])) {
        *at = i + 2;
        return 0x10000 + ((char32_t(text[i]) - 0xD800) << 10) + (char32_t(text[i + 1]) - 0xDC00);
    }
    *at = i + 1;
    if (isHighSurrogate(text[i]) || isLowSurrogate(text[i]))
        return kReplacement;
    return text[i];
}

size_t utf8Encode(char32_t c, char* out)
{
    const size_t bytes = utf8Bytes(c);
    if (bytes == 1) {
        out[0] = char(c);
    } else if (bytes == 2) {
        out[0] = char(0xC0 | (c >> 6));
        out[1] = char(0x80 | (c & 0x3F));
    } else if (bytes == 3) {
        out[0] = char(0xE0 | (c >> 12));
        out[1] = char(0x80 | ((c >> 6) & 0x3F));
        out[2] = char(0x80 | (c & 0x3F));
    } else {
        out[0] = char(0xF0 | (c >> 18));
        out[1] = char(0x80 | ((c >> 12) & 0x3F));
        out[2] = char(0x80 | ((c >> 6) & 0x3F));
        out[3] = char(0x80 | (c & 0x3F));
    }
    return bytes;
}

std::string utf16ToUtf8(std::u16string_view text)
{
    std::string out;
    out.reserve(text.size());
    char bytes[4];
    for (size_t i = 0; i < text.size();)
        out.append(bytes, utf8Encode(utf16Decode(text.data(), text.size(), &i), bytes));
    return out;
}

std::u16string utf8ToUtf16(std::string_view text)
{
    std::u16string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        char32_t c = 0;
        utf8Decode(text.data(), text.size(), &i, &c);
        char16_t units[2];
        out.append(units, utf16Encode(c, units));
    }
    return out;
}

size_t utf16ToUtf8(const char16_t* text, char* out, size_t outBytes)
{
    if (!out || outBytes == 0)
        return 0;
    const size_t size = utf16Length(text);
    size_t used = 0;
    for (size_t i = 0; i < size;) {
        const char32_t c = utf16Decode(text, size, &i);
        if (used + utf8Bytes(c) + 1 > outBytes)
            break;
        used += utf8Encode(c, out + used);
    }
    out[used] = 0;
    return used;
}

size_t utf8ToUtf16(const char* text, char16_t* out, size_t outUnits)
{
    if (!out || outUnits == 0)
        return 0;
    size_t size = 0;
    while (text && text[size] != 0)
        ++size;
    size_t used = 0;
    for (size_t i = 0; i < size;) {
        char32_t c = 0;
        utf8Decode(text, size, &i, &c);
        const size_t units = c >= 0x10000 ? 2 : 1;
        if (used + units + 1 > outUnits)
            break;
        used += utf16Encode(c, out + used);
    }
    out[used] = 0;
    return used;
}

size_t codePageToUtf16(const uint8_t* bytes, size_t count, char16_t* out, size_t outUnits)
{
    if (!out || outUnits == 0) return 0;
    out[0] = 0;
    if (!bytes) return 0;
    size_t length = 0;
    while (length < count && bytes[length] != 0) ++length;
    iconv_t cd = iconv_open("UTF-16LE", "CP932");
    size_t written = 0;
    size_t at = 0;
    while (at < length && written + 1 < outUnits) {
        // One character at a time: a bad byte costs only itself, and a character that does
        // not fit the rest of the buffer is never cut in half.
        const size_t take = (bytes[at] >= 0x81 && bytes[at] <= 0x9F) || (bytes[at] >= 0xE0 && bytes[at] <= 0xFC) ? 2 : 1;
        size_t advance = take;
        char16_t units[2] = {};
        size_t made = 0;
        if (at + take <= length) {
            char in[2] = {static_cast<char>(bytes[at]), take == 2 ? static_cast<char>(bytes[at + 1]) : '\0'};
            char outBytes[8];
            made = convertCharacter(cd, in, take, outBytes, sizeof outBytes) / 2;
            if (made > 2) made = 0;
            for (size_t i = 0; i < made; ++i)
                units[i] = static_cast<char16_t>(static_cast<uint8_t>(outBytes[2 * i]) |
                                                 static_cast<uint8_t>(outBytes[2 * i + 1]) << 8);
        }
        if (made == 0) {
            units[0] = u'\uFFFD';
            made = 1;
            // A lead byte whose partner is no trail byte gives back the partner: it may be a
            // character of its own.
            if (take == 2 && at + 1 < length && (bytes[at + 1] < 0x40 || bytes[at + 1] == 0x7F || bytes[at + 1] > 0xFC))
                advance = 1;
        }
        if (written + made + 1 > outUnits) break;
        for (size_t i = 0; i < made; ++i) out[written++] = units[i];
        at += advance;
    }
    if (cd != reinterpret_cast<iconv_t>(-1)) iconv_close(cd);
    out[written] = 0;
    return written;
}

size_t utf16ToCodePage(const char16_t* text, char* out, size_t outBytes)
{
    if (!out || outBytes == 0) return 0;
    const size_t size = utf16Length(text);
    iconv_t cd = iconv_open("CP932", "UTF-16LE");
    size_t used = 0;
    for (size_t i = 0; i < size;) {
        // One character at a time, as in the other direction: a character without bytes in
        // the code page costs only itself.
        const size_t start = i;
        const char32_t c = utf16Decode(text, size, &i);
        char bytes[8];
        size_t made = 0;
        if (c != kReplacement) {
            char in[4];
            size_t inBytes = 0;
            for (size_t k = start; k < i; ++k) {
                in[inBytes++] = static_cast<char>(text[k] & 0xFF);
                in[inBytes++] = static_cast<char>(text[k] >> 8);
            }
            made = convertCharacter(cd, in, inBytes, bytes, sizeof bytes);
            if (made > 2) made = 0;
        }
        if (made == 0) {
            bytes[0] = '?';
            made = 1;
        }
        if (used + made + 1 > outBytes) break;
        std::memcpy(out + used, bytes, made);
        used += made;
    }
    if (cd != reinterpret_cast<iconv_t>(-1)) iconv_close(cd);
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
        const auto b = static_cast<unsigned char>(ch);
        if (b >= 0x20 && b <= 0x7E) {
            out += ch;
            continue;
        }
        out += "\\x";
        out += kHex[b >> 4];
        out += kHex[b & 15];
    }
    return out;
}
