/*
 * Gives the document readers keyed, typed access to a picojson DOM, and the builders their number
 * forms and serialiser. Text goes through jsonParseObject into a root value, a JsonObjectReader
 * points at an object inside it, and the reads share that reader's `failed` flag. The unsigned
 * reads funnel into one 32-bit decimal parser and treat an absent key as normal, while the
 * "require" reads treat it as failure. Pointers handed out belong to the DOM, so the root value
 * must stay alive and unchanged while they are used.
 */
#include "online/JsonAccess.h"

#include <cmath>
#include <cstdio>
#include <exception>

// Position is the meaning here: entry 14, "rating_blaze", must stay at kSaveRatingBlaze. A new key
// needs its enum value and the count changed together with this table.
const char* const kSavedataKeys[kSavedataKeyCount] = {
    "lastplaytime",   "mycharaid",      "iconbody",      "iconbg",        "iconframe",
    "nubi_skin",      "rating_nubi2",   "rank_nubi2",    "games_nubi2",   "wins_nubi2",
    "loses_nubi2",    "winrate_nubi2",  "sa_score_nubi2", "sa_wins_nubi2", "rating_blaze",
    "rank_blaze",     "games_blaze",    "wins_blaze",    "loses_blaze",   "winrate_blaze",
    "sa_score_blaze", "sa_wins_blaze",  "game_mode",     "discnct_flg",   "discnct_cnt",
    "illegal_discnct_num", "illegal_penalty_num", "lastkardbonustime",
};

namespace {

// Spelled out instead of calling isspace, whose result depends on the locale and which is
// undefined for negative char values.
bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

// The unsigned decimal conversion of a settings or save-data value, limited to 32 bits.
bool parseDecimal32(const std::string& text, uint32_t& out)
{
    // `out` is written only on success. " 42abc" gives 42, "-1" gives 4294967295, and "4294967296"
    // is refused.
    size_t at = 0;
    while (at < text.size() && isBlank(text[at]))
        ++at;
    bool negative = false;
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) {
        negative = text[at] == '-';
        ++at;
    }
    const size_t firstDigit = at;
    uint64_t value = 0;
    for (; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at) {
        value = value * 10u + static_cast<uint64_t>(text[at] - '0');
        // Testing after each digit keeps `value` within 32 bits before the next multiplication, so
        // the 64-bit arithmetic cannot wrap however long the text is.
        if (value > 0xFFFFFFFFu)
            return false;
    }
    // Empty text, blanks alone or a bare sign end here, so they are not mistaken for zero.
    if (at == firstDigit)
        return false;
    const uint32_t magnitude = static_cast<uint32_t>(value);
    out = negative ? static_cast<uint32_t>(0u - magnitude) : magnitude;
    return true;
}

// The keyed read every width shares: the 32-bit value of a present, well-formed member.
bool readKeyed32(JsonObjectReader& object, const char* key, uint32_t& value)
{
    // Absence returns false without failing the reader, which lets optional keys be missing; only
    // a present but malformed value sets `failed`.
    const picojson::value* member = object.member(key);
    if (!member)
        return false;
    // The type test must come first, as get on another type is an error in picojson. A bare JSON
    // number such as 5 fails too; the value has to be the string "5".
    if (!member->is<std::string>() || !parseDecimal32(member->get<std::string>(), value)) {
        object.failed = true;
        return false;
    }
    return true;
}

// Parsing goes into a local, so the destination is untouched on failure. The cast then narrows:
// "300" read into a uint8_t stores 44, and callers needing a range must check it themselves.
template <class T>
bool readKeyed(JsonObjectReader& object, const char* key, T& destination)
{
    uint32_t value = 0;
    if (!readKeyed32(object, key, value))
        return false;
    destination = static_cast<T>(value);
    return true;
}

// A key index outside the table is a caller's mistake; it fails the reader rather than
// reading past the table.
template <class T>
bool readSavedata(JsonObjectReader& object, int keyIndex, T& destination)
{
    if (keyIndex < 0 || keyIndex >= kSavedataKeyCount) {
        object.failed = true;
        return false;
    }
    return readKeyed(object, kSavedataKeys[keyIndex], destination);
}

} // namespace

// Keeps a pointer to the caller's object, not a copy.
JsonObjectReader::JsonObjectReader(const picojson::value& value)
{
    if (value.is<picojson::object>())
        object = &value.get<picojson::object>();
    else
        failed = true;
}

// The `failed` test here is what makes one bad value silence every later read through the same
// reader.
const picojson::value* JsonObjectReader::member(const char* key) const
{
    if (failed || !object || !key)
        return nullptr;
    const auto found = object->find(key);
    return found == object->end() ? nullptr : &found->second;
}

// `root` is cleared first, but after a false return it may still hold a value, for instance when
// the text was an array, so callers should go by the result.
bool jsonParseObject(const std::string& text, picojson::value& root)
{
    root = picojson::value();
    try {
        std::string error;
        const auto end = picojson::parse(root, text.begin(), text.end(), &error);
        if (!error.empty())
            return false;
        // The iterator form of parse stops after the first value, so the rest is checked here: "{}
        // " passes and "{} x" does not.
        for (auto at = end; at != text.end(); ++at)
            if (!isBlank(*at))
                return false;
    } catch (const std::exception&) {
        // picojson throws on a number beyond the range of a double.
        return false;
    }
    return root.is<picojson::object>();
}

// A non-const reference binds only to its exact type, so the field's width picks the overload and
// a signed field needs an unsigned temporary.
bool jsonReadUnsigned(JsonObjectReader& object, const char* key, uint8_t& destination) { return readKeyed(object, key, destination); }
bool jsonReadUnsigned(JsonObjectReader& object, const char* key, uint16_t& destination) { return readKeyed(object, key, destination); }
bool jsonReadUnsigned(JsonObjectReader& object, const char* key, uint32_t& destination) { return readKeyed(object, key, destination); }
bool jsonReadUnsigned(JsonObjectReader& object, const char* key, uint64_t& destination) { return readKeyed(object, key, destination); }

bool savedataReadUnsigned(JsonObjectReader& object, int keyIndex, uint8_t& destination) { return readSavedata(object, keyIndex, destination); }
bool savedataReadUnsigned(JsonObjectReader& object, int keyIndex, uint16_t& destination) { return readSavedata(object, keyIndex, destination); }
bool savedataReadUnsigned(JsonObjectReader& object, int keyIndex, uint32_t& destination) { return readSavedata(object, keyIndex, destination); }
bool savedataReadUnsigned(JsonObjectReader& object, int keyIndex, uint64_t& destination) { return readSavedata(object, keyIndex, destination); }

// Null marks the reader failed as well, so a caller may go on and test `failed` later, but must
// not dereference the result unchecked.
const picojson::object* jsonRequireObject(JsonObjectReader& object, const char* key)
{
    const picojson::value* member = object.member(key);
    if (!member || !member->is<picojson::object>()) {
        object.failed = true;
        return nullptr;
    }
    return &member->get<picojson::object>();
}

const std::string* jsonRequireString(JsonObjectReader& object, const char* key)
{
    const picojson::value* member = object.member(key);
    if (!member || !member->is<std::string>()) {
        object.failed = true;
        return nullptr;
    }
    return &member->get<std::string>();
}

const double* jsonRequireNumber(JsonObjectReader& object, const char* key)
{
    const picojson::value* member = object.member(key);
    if (!member || !member->is<double>()) {
        object.failed = true;
        return nullptr;
    }
    return &member->get<double>();
}

// Truncation comes before the range test, so 3.9 stores 3 and -0.5 stores 0, while -1 is refused.
bool jsonRequireUnsigned32(JsonObjectReader& object, const char* key, uint32_t& destination)
{
    const double* member = jsonRequireNumber(object, key);
    if (!member)
        return false;
    // The range is checked on the double before it is converted: a value outside the
    // destination's range has no defined conversion.
    const double number = std::trunc(*member);
    // Written as a negated in-range test so that a NaN, for which every comparison is false, is
    // refused too.
    if (!(number >= 0.0 && number <= 4294967295.0)) {
        object.failed = true;
        return false;
    }
    destination = static_cast<uint32_t>(number);
    return true;
}

picojson::value jsonNumber(double number) { return picojson::value(number); }

// A string carries all 64 bits, whereas a JSON number held as a double is exact only up to 2^53.
// The largest value has 20 digits, which fits the buffer with its terminator.
picojson::value jsonDecimal(uint64_t number)
{
    char text[24];
    std::snprintf(text, sizeof text, "%llu", static_cast<unsigned long long>(number));
    return picojson::value(std::string(text));
}

// Wrapping the object in a value copies the whole tree, and `root` itself stays unchanged.
std::string jsonSerialize(const picojson::object& root) { return picojson::value(root).serialize(); }
