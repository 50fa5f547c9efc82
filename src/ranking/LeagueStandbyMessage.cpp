/*
 * Converts the league's fields to and from the rooms' 16-byte message, with the rule family
 * handled directly in the raw bytes beside it.
 */
#include "ranking/LeagueStandbyMessage.h"

#include "lobby/StandbyPanelParts.h"

static_assert(LeagueStandbyMessage::kSize == standby::kMessageSize, "the league's message is the rooms' message");

void LeagueStandbyMessage::write(uint8_t out[kSize]) const
{
    standby::Message message;
    message.first = ready;
    message.second = greeting;
    message.bytes[0] = command;
    message.bytes[1] = readyState;
    message.bytes[2] = leagueMark;
    message.bytes[3] = acknowledge;
    standby::writeMessage(message, out);
    // Stored after writeMessage so that call cannot overwrite it.
    out[kRuleByte] = ruleFamily;
}

bool LeagueStandbyMessage::read(const uint8_t* bytes, size_t length)
{
    standby::Message message;
    if (!standby::readMessage(bytes, length, message)) return false;
    // Decoded into a local, so a rejected message leaves this object unchanged.
    LeagueStandbyMessage m;
    m.ready = message.first;
    m.greeting = message.second;
    m.command = message.bytes[0];
    m.readyState = message.bytes[1];
    m.leagueMark = message.bytes[2];
    m.acknowledge = message.bytes[3];
    m.ruleFamily = bytes[kRuleByte];
    if (m.ready > 1 || m.greeting > kGreetingLast) return false;
    // Five seconds left arrives as 6 and passes, 7 is refused, and 0 means no command.
    if (m.command != 0 && m.command != kCommandStart && m.command > kCommandSecondsLast) return false;
    // The highest mark, type 5, arrives as 7.
    if (m.readyState > kReadyYes || m.leagueMark > kMarkTypes + 1 || m.acknowledge > 1) return false;
    if (m.ruleFamily > kRuleBlaze) return false;
    *this = m;
    return true;
}
