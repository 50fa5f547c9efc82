#include "ranking/LeagueStandbyMessage.h"

namespace {

constexpr size_t kOrderMark = 12;

void putWord(uint8_t* out, uint32_t value)
{
    for (int i = 0; i < 4; ++i) out[i] = static_cast<uint8_t>(value >> (8 * i));
}

uint32_t wordAt(const uint8_t* bytes, bool ownOrder)
{
    uint32_t value = 0;
    for (int i = 0; i < 4; ++i) value |= static_cast<uint32_t>(bytes[ownOrder ? i : 3 - i]) << (8 * i);
    return value;
}

} // namespace

void LeagueStandbyMessage::write(uint8_t out[kSize]) const
{
    for (size_t i = 0; i < kSize; ++i) out[i] = 0;
    putWord(out, ready);
    putWord(out + 4, greeting);
    out[8] = command;
    out[9] = readyState;
    out[10] = leagueMark;
    out[11] = acknowledge;
    out[kOrderMark] = 1;
    out[13] = ruleFamily;
}

bool LeagueStandbyMessage::read(const uint8_t* bytes, size_t length)
{
    if (!bytes || length != kSize) return false;
    if (bytes[kOrderMark] > 1 || bytes[14] != 0 || bytes[15] != 0) return false;
    const bool ownOrder = bytes[kOrderMark] == 1;
    LeagueStandbyMessage m;
    m.ready = wordAt(bytes, ownOrder);
    m.greeting = wordAt(bytes + 4, ownOrder);
    m.command = bytes[8];
    m.readyState = bytes[9];
    m.leagueMark = bytes[10];
    m.acknowledge = bytes[11];
    m.ruleFamily = bytes[13];
    if (m.ready > 1 || m.greeting > kGreetingLast) return false;
    if (m.command != 0 && m.command != kCommandStart && m.command > kCommandSecondsLast) return false;
    if (m.readyState > kReadyYes || m.leagueMark > kMarkTypes + 1 || m.acknowledge > 1) return false;
    if (m.ruleFamily > kRuleBlaze) return false;
    *this = m;
    return true;
}
