/*
 * Turns a status kind and its detail values into one line of text, and asks the user service once
 * per change. Switching kind resets the values and the sent flag; an update refreshes the ratings
 * for kinds 9 and 10, formats the line, then asks if the flag is clear. Formatting picks a text
 * index and arguments by kind, fetches that system text and expands it into the caller's buffer.
 */
#include "runtime/PresenceStatus.h"

#include "runtime/PresenceServices.h"

#include <cstdint>

PresenceStatus presenceStatus;

namespace {

// Append `value` in decimal at out[pos], never past `last` (the terminator's place).
size_t putNumber(char16_t* out, size_t pos, size_t last, int64_t value)
{
    char16_t digits[24];
    int n = 0;
    uint64_t magnitude = value < 0 ? static_cast<uint64_t>(-value) : static_cast<uint64_t>(value);
    do {
        // Digits come out lowest first, so 120 is stored as 0, 2, 1 and copied out backwards
        // below; when room runs out, the leading digits are the ones kept.
        digits[n++] = static_cast<char16_t>(u'0' + magnitude % 10u);
        magnitude /= 10u;
    } while (magnitude != 0);
    if (value < 0 && pos < last)
        out[pos++] = u'-';
    while (n > 0 && pos < last)
        out[pos++] = digits[--n];
    return pos;
}

} // namespace

void presenceFormatText(char16_t* out, size_t units, const char16_t* format, const int* args,
                        int argCount)
{
    if (!out || units == 0)
        return;
    const size_t last = units - 1;
    size_t pos = 0;
    int next = 0;
    // The bound leaves room for one unit per pass, so the single-unit copies below need no check.
    // A lone % at the end is copied, since c[1] is then the terminator.
    for (const char16_t* c = format; c && *c && pos < last; ++c) {
        if (c[0] == u'%' && (c[1] == u'd' || c[1] == u'i' || c[1] == u'u')) {
            const int value = next < argCount && args ? args[next] : 0;
            ++next;
            // Through uint32_t, -1 prints as 4294967295 rather than with a sign.
            if (c[1] == u'u')
                pos = putNumber(out, pos, last, static_cast<uint32_t>(value));
            else
                pos = putNumber(out, pos, last, value);
            ++c;
        } else if (c[0] == u'%' && c[1] == u'%') {
            out[pos++] = u'%';
            ++c;
        } else {
            out[pos++] = *c;
        }
    }
    out[pos] = 0;
}

void PresenceStatus::setKind(int newKind)
{
    // Setting the same kind again keeps the values, so a call every frame does not cause a new
    // ask.
    if (newKind != kind) {
        sent = false;
        value1 = -1;
        value2 = -1;
        value3 = -1;
    }
    kind = newKind;
}

bool PresenceStatus::line(Line* out) const
{
    Line result;
    switch (kind) {
    case 0: result.textIndex = 39; break;
    case 1: result.textIndex = 42; break;
    case 2: result.textIndex = 44; break;
    case 3:
    case 4:
        result.textIndex = kind == 3 ? 43 : 45;
        result.argCount = 1;
        // An unset value shows as 0 here, while the kinds below have no line without it.
        result.args[0] = value1 == -1 ? 0 : value1;
        break;
    case 5:
    case 6:
    case 7:
    case 8:
    case 11:
    case 12: {
        // Indexed by kind - 5: kind 11 gives entry 6, text 68. The two zeros hold the places of
        // kinds 9 and 10, which have their own case.
        static constexpr int kTexts[] = {58, 59, 60, 61, 0, 0, 68, 69};
        if (value1 == -1)
            return false;
        result.textIndex = kTexts[kind - 5];
        result.argCount = 1;
        result.args[0] = value1;
        break;
    }
    case 9:
    case 10:
        if (value2 == -1)
            return false;
        result.args[0] = value1;
        if (value2 == 0) {
            result.textIndex = kind == 9 ? 65 : 67;
            result.argCount = 1;
        } else {
            result.textIndex = kind == 9 ? 64 : 66;
            result.argCount = 2;
            result.args[1] = value2;
        }
        break;
    case 13: result.textIndex = 73; break;
    default: return false;
    }
    if (out)
        *out = result;
    return true;
}

bool PresenceStatus::formatLine(char16_t* out, size_t units) const
{
    if (!out || units == 0)
        return false;
    out[0] = 0;
    Line spec;
    if (!line(&spec))
        return false;
    const char16_t* format = presenceServices().systemText(spec.textIndex);
    if (!format)
        return false;
    presenceFormatText(out, units, format, spec.args, spec.argCount);
    return true;
}

void PresenceStatus::update()
{
    if (kind == 9 || kind == 10) {
        int rating = 0;
        int second = 0;
        if (presenceServices().firstPlayerRatings(&rating, &second)) {
            // Keeping 16 bits gives 0..65535, so a loaded rating never equals the unset mark -1.
            const int newRating = static_cast<uint16_t>(rating);
            if (newRating != value1 || second != value2)
                sent = false;
            value1 = newRating;
            value2 = second;
            value3 = -1;
        }
    }

    char16_t text[kLineUnits];
    formatLine(text, kLineUnits);

    if (!sent) {
        sent = true;
        presenceServices().askPrimaryUser();
    }
}
