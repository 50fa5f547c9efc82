/*
 * Maps region codes to picture numbers and writes a month and day into a message.
 * rateRankingFillDate finds each mark with findMark, which steps over tags and stops at the
 * message's end, and has rateRankingDateUnits overwrite two units there. The message keeps its
 * length, so no text has to move.
 */
#include "ranking/RateRankingParts.h"

#include "graphic/MessageText.h"
#include "graphic/TextCodes.h"

namespace {

constexpr char16_t kIdeographicSpace = 0x3000;

bool endsMessage(char16_t code) { return code == TextCode::kTagTerminator || code == TextCode::kTagEnd; }

// The index of the first `mark` among the message's characters (tags and their arguments
// skipped), whose next unit is a character too; `length` when there is none.
size_t findMark(const char16_t* message, size_t length, char16_t mark)
{
    size_t i = 0;
    while (i < length && !endsMessage(message[i])) {
        if (MessageText::isTagCode(message[i])) {
            const int args = MessageText::tagArguments(message[i]);
            i += 1 + static_cast<size_t>(args > 0 ? args : 0);
            continue;
        }
        if (message[i] == mark) {
            // Two units get overwritten, so the unit after the mark must be plain text as well.
            const bool room = i + 1 < length && !endsMessage(message[i + 1]) && !MessageText::isTagCode(message[i + 1]);
            return room ? i : length;
        }
        ++i;
    }
    return length;
}

} // namespace

int32_t rateRankingRegionPicture(int32_t code)
{
    // The ranges fill pictures 0-181 without overlap: code 1 gives 135, 48 gives 1, 99 gives 52,
    // 101 gives 53 and 182 gives 134.
    if (code >= 1 && code <= 47) return 134 + code;
    if (code >= 48 && code <= 99) return code - 47;
    if (code == 100) return 0;
    if (code >= 101 && code <= 182) return code - 48;
    return kRateRankingRegionNone;
}

void rateRankingDateUnits(int32_t value, char16_t out[2])
{
    if (value < 0 || value > 99) {
        out[0] = out[1] = u'-';
        return;
    }
    // A blank first unit keeps single digits two units wide: 7 becomes the space and 7.
    out[0] = value < 10 ? kIdeographicSpace : static_cast<char16_t>(u'0' + value / 10);
    out[1] = static_cast<char16_t>(u'0' + value % 10);
}

int rateRankingFillDate(char16_t* message, size_t length, int32_t month, int32_t day)
{
    if (!message) return 0;
    int written = 0;
    const struct {
        char16_t mark;
        int32_t value;
    } spots[2] = {{kRateRankingMonthMark, month}, {kRateRankingDayMark, day}};
    for (const auto& spot : spots) {
        const size_t at = findMark(message, length, spot.mark);
        if (at >= length) continue;
        rateRankingDateUnits(spot.value, message + at);
        ++written;
    }
    return written;
}
