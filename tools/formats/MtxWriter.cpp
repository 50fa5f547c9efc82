/*
 * Turns readable UTF-8 sources into rows of UTF-16 messages, and such rows into the binary text
 * table. The source parser splits lines into rows and hands each message line to the message
 * parser, which resolves brace tags through a name table and copies the other characters. Building
 * is a separate step that computes every offset before writing any text. Parse errors come back as
 * false with an optional reason, while building throws when there is no message at all.
 */
#include "MtxWriter.h"

#include "ByteWriter.h"
#include "graphic/TextCodes.h"
#include "platform/TextUtil.h"

#include <cstdlib>
#include <sstream>
#include <stdexcept>

namespace Formats {

std::vector<uint8_t> buildMtx(const std::vector<MtxRow>& rows, const MtxOptions& options)
{
    size_t messages = 0;
    for (const MtxRow& row : rows) messages += row.size();
    if (rows.empty() || messages == 0) throw std::invalid_argument("a text table needs a message");

    // Offset run: the row-index offset, the row index, then the column arrays.
    const size_t rowIndex = 16;
    // Each row and each message takes one 8-byte offset. Rows of 2 and 1 messages put the column
    // arrays at 16 + 16 = 32 and the text at 32 + 24 = 56; the row index then holds 32 and 48.
    const size_t firstColumns = rowIndex + 8 * rows.size();
    const size_t textStart = firstColumns + 8 * messages;

    ByteWriter w;
    w.u32(options.headerWord);
    w.u32(0);
    w.u64(rowIndex);
    size_t columns = firstColumns;
    for (const MtxRow& row : rows) {
        w.u64(columns);
        columns += 8 * row.size();
    }
    size_t text = textStart;
    for (const MtxRow& row : rows) {
        for (const std::u16string& message : row) {
            w.u64(text);
            // Lengths are in bytes, two per UTF-16 unit, and must count exactly what the last loop
            // writes, end tag included, or every later offset is off.
            text += 2 * (message.size() + (options.appendEndTags ? 1 : 0));
        }
    }
    for (const MtxRow& row : rows) {
        for (const std::u16string& message : row) {
            for (char16_t c : message) w.u16(c);
            if (options.appendEndTags) w.u16(TextCode::kTagEnd);
        }
    }
    return w.take();
}

namespace {

bool fail(std::string* error, const std::string& text)
{
    if (error) *error = text;
    return false;
}

// Next code point of UTF-8 text; false on a malformed, overlong or cut sequence.
bool nextCodePoint(const std::string& s, size_t& i, uint32_t& cp)
{
    char32_t c = 0;
    const bool valid = utf8Decode(s.data(), s.size(), &i, &c);
    cp = uint32_t(c);
    return valid;
}

struct TagName {
    const char* name;
    uint16_t code;
    bool argument;
};

// Names must match exactly; the last field says whether a number has to follow as a second UTF-16
// unit.
const TagName kTags[] = {
    {"br", TextCode::kTagNewline, false},       {"end", TextCode::kTagEnd, false},
    {"nop", TextCode::kTagNop, false},          {"clear", TextCode::kTagPageClear, false},
    {"pause", TextCode::kTagPause, false},      {"default-color", TextCode::kTagDefaultColor, false},
    {"color", TextCode::kTagColor, true},       {"speed", TextCode::kTagSpeed, true},
    {"delay", TextCode::kTagDelay, true},       {"placeholder", TextCode::kTagPlaceholder, true},
    {"placeholder2", TextCode::kTagPlaceholder2, true},
};

// Appends one unit for a plain tag or two for a tag with a number. The tag's unit goes in before
// its argument is checked, so out holds a partial message after a failure.
bool parseTag(const std::string& body, std::u16string& out, std::string* error)
{
    if (body.empty()) return true;
    const size_t colon = body.find(':');
    const std::string name = body.substr(0, colon);
    for (const TagName& tag : kTags) {
        if (name != tag.name) continue;
        out.push_back(char16_t(tag.code));
        if (!tag.argument) {
            if (colon != std::string::npos) return fail(error, "tag {" + name + "} takes no argument");
            return true;
        }
        if (colon == std::string::npos || colon + 1 >= body.size())
            return fail(error, "tag {" + name + "} needs a number");
        const std::string digits = body.substr(colon + 1);
        // Five digits are enough for 65535 and keep strtoul far from overflow; the range check
        // below then catches values such as 70000.
        if (digits.find_first_not_of("0123456789") != std::string::npos || digits.size() > 5)
            return fail(error, "tag {" + name + "}: bad number '" + digits + "'");
        const unsigned long value = std::strtoul(digits.c_str(), nullptr, 10);
        if (value > 0xFFFF) return fail(error, "tag {" + name + "}: number above 65535");
        out.push_back(char16_t(value));
        return true;
    }
    return fail(error, "unknown tag {" + body + "}");
}

} // namespace

// Appends to codePoints without clearing it, and on failure leaves the code points decoded so far.
bool decodeUtf8(const std::string& text, std::vector<uint32_t>& codePoints)
{
    for (size_t i = 0; i < text.size();) {
        uint32_t cp = 0;
        if (!nextCodePoint(text, i, cp)) return false;
        codePoints.push_back(cp);
    }
    return true;
}

bool parseMtxMessage(const std::string& line, std::u16string& message, std::string* error)
{
    message.clear();
    size_t i = 0;
    while (i < line.size()) {
        if (line[i] == '{') {
            // The doubled brace has to be tested before the tag search, or "{{" would be read as
            // the start of a tag. A lone '}' needs no escape and passes as text.
            if (i + 1 < line.size() && line[i + 1] == '{') {
                message.push_back(u'{');
                i += 2;
                continue;
            }
            const size_t close = line.find('}', i + 1);
            if (close == std::string::npos) return fail(error, "unclosed tag");
            if (!parseTag(line.substr(i + 1, close - i - 1), message, error)) return false;
            i = close + 1;
            continue;
        }
        uint32_t cp = 0;
        if (!nextCodePoint(line, i, cp)) return fail(error, "malformed UTF-8");
        if (cp > 0xFFFF) return fail(error, "character above U+FFFF");
        // Literal characters in the control range would be indistinguishable from tags once
        // stored.
        if (cp == 0 || TextCode::isControl(cp)) return fail(error, "control code in text (write tags by name)");
        message.push_back(char16_t(cp));
    }
    return true;
}

bool parseMtxSource(const std::string& source, std::vector<MtxRow>& rows, std::string* error)
{
    rows.clear();
    std::istringstream in(source);
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        ++number;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // A message that must begin with '#' or read "[row]" can be written with a leading "{}",
        // which adds nothing to the text but gets the line past these tests.
        if (line.empty() || line[0] == '#') continue;
        if (line == "[row]" || (line.rfind("[row ", 0) == 0 && line.back() == ']')) {
            rows.emplace_back();
            continue;
        }
        if (rows.empty()) return fail(error, "line " + std::to_string(number) + ": message before the first [row]");
        std::u16string message;
        std::string why;
        if (!parseMtxMessage(line, message, &why)) return fail(error, "line " + std::to_string(number) + ": " + why);
        rows.back().push_back(std::move(message));
    }
    size_t messages = 0;
    for (const MtxRow& row : rows) messages += row.size();
    // Rows without messages are accepted as long as one row has some, the same condition buildMtx
    // demands.
    if (messages == 0) return fail(error, "no message");
    return true;
}

} // namespace Formats
