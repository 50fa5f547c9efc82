/*
 * Converts text between encodings and cuts UTF-16 text into trimmed fields. The conversions build
 * their result apart from the output and catch a failed allocation, so callers get no sign of it
 * beyond an unchanged output. split trims the left of each piece with trimLeft and the right
 * itself.
 */
#include "kesto/util/StringUtil.h"

#include "kesto/util/Base.h"

#include "platform/TextUtil.h"

#include <cstdlib>
#include <cwchar>
#include <new>

namespace util {
const char* const bannerString = "Util_String Build:Nov  9 2018 13:58:07 ($Rev$)\n";
}

namespace util::string {

void toWide(const std::string& narrow, std::u16string& wide)
{
    try {
        std::mbstate_t state{};
        const char* source = narrow.c_str();
        // A null destination only counts the wide characters, without the terminator. Conversion
        // stops at the first NUL, so anything after one inside the string is lost.
        const size_t needed = std::mbsrtowcs(nullptr, &source, 0, &state);
        if (needed == static_cast<size_t>(-1) || needed == 0) {
            wide.clear();
            return;
        }
        std::wstring wideChars(needed, L'\0');
        // The second pass must restart from the same state and position as the first, or the
        // measured count would not hold.
        state = std::mbstate_t{};
        source = narrow.c_str();
        std::mbsrtowcs(wideChars.data(), &source, needed, &state);
        std::u16string out;
        out.reserve(needed);
        for (wchar_t c : wideChars) {
            const auto code = static_cast<uint32_t>(c);
            // Characters beyond 16 bits become a surrogate pair: for U+1F600 the remainder is
            // 0xF600, which gives 0xD800 + 0x3D = 0xD83D and 0xDC00 + 0x200 = 0xDE00.
            if (code >= 0x10000 && code <= 0x10FFFF) {
                out.push_back(static_cast<char16_t>(0xD800 + ((code - 0x10000) >> 10)));
                out.push_back(static_cast<char16_t>(0xDC00 + ((code - 0x10000) & 0x3FF)));
            } else if (code < 0x10000) {
                out.push_back(static_cast<char16_t>(code));
            } else {
                out.push_back(u'\uFFFD');
            }
        }
        wide = std::move(out);
    } catch (const std::bad_alloc&) {
        // The output stays as it was.
    }
}

void toUtf8(const std::u16string& wide, std::string& narrow)
{
    try {
        narrow = utf16ToUtf8(wide);
    } catch (const std::bad_alloc&) {
        // The output stays as it was.
    }
}

void trimLeft(std::u16string& text, const std::u16string& set)
{
    if (set.empty() || text.empty())
        return;
    const size_t first = text.find_first_not_of(set);
    text.erase(0, first == std::u16string::npos ? text.size() : first);
}

void split(const std::u16string& text, const std::u16string& separator,
           std::vector<std::u16string>& fields)
{
    static const std::u16string kBlanks = u" \t";
    // The output is emptied before the text is read, so the text must not be an element of the
    // same vector.
    fields.clear();
    size_t start = 0;
    for (;;) {
        // An empty separator would match everywhere without advancing, so the whole text is then
        // taken as one field.
        const size_t found = separator.empty() ? std::u16string::npos : text.find(separator, start);
        const size_t end = found == std::u16string::npos ? text.size() : found;
        try {
            std::u16string piece = text.substr(start, end - start);
            trimLeft(piece, kBlanks);
            const size_t last = piece.find_last_not_of(kBlanks);
            piece.erase(last == std::u16string::npos ? 0 : last + 1);
            if (!piece.empty())
                fields.push_back(std::move(piece));
        } catch (const std::bad_alloc&) {
            // That piece is dropped; the others still come.
        }
        if (found == std::u16string::npos)
            return;
        // Skips the whole separator, so matches never overlap. After a trailing separator start
        // equals the text size, which substr accepts; the empty piece is dropped and the loop
        // ends.
        start = found + separator.size();
    }
}

} // namespace util::string
