// The league standby's 16-byte message as it travels: where each field lies, the other byte
// order read back, and the rule family of the start message.

#include <gtest/gtest.h>

#include <array>
#include <cstdint>

#include "ranking/LeagueStandbyMessage.h"

namespace league_standby_message_test {
namespace {

using Bytes = std::array<uint8_t, 16>;

// The buffer starts zeroed, so a byte that write() leaves alone compares as 0.
Bytes written(const LeagueStandbyMessage& m)
{
    Bytes out{};
    m.write(out.data());
    return out;
}

TEST(LeagueStandbyMessageTest, EachMessageLaysItsFieldWhereThePeerReadsIt)
{
    LeagueStandbyMessage greeting;
    greeting.ready = 1;
    greeting.greeting = 6;
    LeagueStandbyMessage start;
    start.command = 0xF7;
    start.ruleFamily = LeagueStandbyMessage::kRuleBlaze;
    LeagueStandbyMessage acknowledgement;
    acknowledgement.acknowledge = 1;
    LeagueStandbyMessage mark;
    mark.readyState = 2;
    mark.leagueMark = 4 + 2;
    // Byte 12 is 1 in each row though no case sets a field for it. Bytes 8 to 11 carry command,
    // ready state, league mark and acknowledgement, and byte 13 the rule family.
    const struct {
        const char* name;
        LeagueStandbyMessage message;
        Bytes bytes;
    } rows[] = {
        {"greeting", greeting, {1, 0, 0, 0, 6, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0}},
        {"start", start, {0, 0, 0, 0, 0, 0, 0, 0, 0xF7, 0, 0, 0, 1, 2, 0, 0}},
        {"acknowledgement", acknowledgement, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 0, 0, 0}},
        {"ready and mark", mark, {0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 6, 0, 1, 0, 0, 0}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(written(row.message), row.bytes);
        LeagueStandbyMessage back;
        // Reading the expected bytes and writing them again checks the fields without a comparison
        // operator on the message.
        ASSERT_TRUE(back.read(row.bytes.data(), row.bytes.size()));
        EXPECT_EQ(written(back), row.bytes);
    }
}

TEST(LeagueStandbyMessageTest, WordsOfTheOtherByteOrderAreTurned)
{
    // Byte 12 is 0 here, where a written message has 1, and the words come high byte first: 0, 0,
    // 0, 9 must give 9, not 0x09000000.
    const Bytes bytes{0, 0, 0, 1, 0, 0, 0, 9, 0, 0, 0, 0, 0, 0, 0, 0};
    LeagueStandbyMessage m;
    ASSERT_TRUE(m.read(bytes.data(), bytes.size()));
    EXPECT_EQ(m.ready, 1u);
    EXPECT_EQ(m.greeting, 9u);
}

TEST(LeagueStandbyMessageTest, ARuleFamilyOutsideItsRangeIsRefused)
{
    Bytes bytes = written(LeagueStandbyMessage{});
    bytes[13] = 3;
    LeagueStandbyMessage m;
    // Byte 8 of the buffer is 0, so a read that stored fields before checking byte 13 would wipe
    // this value.
    m.command = 0xF7;
    EXPECT_FALSE(m.read(bytes.data(), bytes.size()));
    EXPECT_EQ(m.command, 0xF7) << "a refused message leaves nothing behind";
}

} // namespace
} // namespace league_standby_message_test
