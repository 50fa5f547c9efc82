// The standby rooms' shared panel parts: the shown name, the line-quality picture, the rank
// text, the balloon's time, and the 16-byte user message read only when it is well formed.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "lobby/StandbyPanelParts.h"

namespace standby_panel_parts_test {
namespace {

// The letters run a to z and start over, so neighbouring units differ and a name cut one unit
// early or late compares unequal.
std::u16string units(size_t count, char16_t first = u'a')
{
    std::u16string s;
    for (size_t i = 0; i < count; ++i) s.push_back(static_cast<char16_t>(first + i % 26));
    return s;
}

TEST(StandbyPanelParts, NamesLongerThanSixteenCharactersEndInTheEllipsis)
{
    struct Case {
        size_t length;
        std::u16string shown;
    };
    const std::u16string sixteen = units(16);
    // Sixteen units still fit whole; seventeen is the first length that is cut. The ellipsis
    // follows the sixteen kept units rather than replacing the last of them, so a cut name shows
    // seventeen.
    const std::vector<Case> cases = {
        {0, u""},
        {5, units(5)},
        {16, sixteen},
        {17, sixteen + u"\u2026"},
        {18, sixteen + u"\u2026"},
    };
    for (const Case& c : cases) {
        const std::u16string name = units(c.length);
        std::vector<char16_t> buffer(name.begin(), name.end());
        // The terminator counts towards the capacity passed below, so even the empty name hands
        // over a buffer of one unit.
        buffer.push_back(0);
        char16_t out[standby::kShownNameUnits];
        // The fill makes every unit 0x5555, so a last unit that was never written cannot pass for
        // a terminator.
        std::memset(out, 0x55, sizeof out);
        standby::shownName(buffer.data(), buffer.size(), out);
        EXPECT_EQ(std::u16string(out), c.shown) << "length " << c.length;
        EXPECT_EQ(out[standby::kShownNameUnits - 1], 0) << "always terminated";
    }
    // A name without a terminator is read only up to its capacity.
    const std::u16string long20 = units(20);
    char16_t out[standby::kShownNameUnits];
    // The fourth unit is a letter, not a terminator, so only the capacity of 3 can stop the read.
    // The result is "abc" without an ellipsis, since three units fit.
    standby::shownName(long20.data(), 3, out);
    EXPECT_EQ(std::u16string(out), units(3));
    standby::shownName(nullptr, 5, out);
    EXPECT_EQ(std::u16string(out), u"");
}

TEST(StandbyPanelParts, LatencyPicksItsPictureAtTheThresholds)
{
    struct Case {
        uint32_t microseconds;
        int32_t pattern;
    };
    // Apart from 0, which has no picture, the values stand in pairs on both sides of each
    // threshold: 149999 still gives 3 and 150000 gives 2. The largest value must stay unsigned;
    // taken as signed it would be -1 and fall below every threshold.
    const Case cases[] = {{0, -1},      {1, 3},      {149999, 3}, {150000, 2}, {199999, 2},
                          {200000, 1}, {449999, 1}, {450000, 0}, {0xFFFFFFFFu, 0}};
    for (const Case& c : cases) EXPECT_EQ(standby::latencyPattern(c.microseconds), c.pattern) << c.microseconds;
}

TEST(StandbyPanelParts, RankZeroHasNoTextAndOthersFollowTheTable)
{
    // The other ranks give 210 plus the rank, so 1 gives 211 and 59 gives 269. Rank 0 must not
    // follow that sum to 210.
    EXPECT_EQ(standby::rankTextId(0), -1);
    EXPECT_EQ(standby::rankTextId(1), 211);
    EXPECT_EQ(standby::rankTextId(59), 269);
}

TEST(StandbyPanelParts, SlotColoursAreOpaqueAndOutOfRangeSlotsTakeTheFirst)
{
    EXPECT_EQ(standby::slotColour(0), 0xFF0E93CBu);
    EXPECT_EQ(standby::slotColour(1), 0xFFEB2E66u);
    EXPECT_EQ(standby::slotColour(2), 0xFF048733u);
    EXPECT_EQ(standby::slotColour(3), 0xFFCE7E00u);
    EXPECT_EQ(standby::slotColour(-1), standby::slotColour(0));
    EXPECT_EQ(standby::slotColour(4), standby::slotColour(0));
}

TEST(StandbyPanelParts, ABalloonEndsAfterThreeHundredFramesAndANewStartBeginsAgain)
{
    standby::BalloonTimer timer;
    EXPECT_FALSE(timer.tick()) << "a stopped balloon never ends";
    timer.start();
    int frames = 0;
    // The tick that ends the balloon leaves the loop uncounted, hence the one added below: 299
    // ticks return false and the 300th returns true.
    while (!timer.tick()) {
        ASSERT_TRUE(timer.running());
        ++frames;
        // The bound turns a timer that never ends into a failure instead of a hang.
        ASSERT_LT(frames, 1000);
    }
    EXPECT_EQ(frames + 1, 300);
    EXPECT_FALSE(timer.running());

    timer.start();
    for (int i = 0; i < 200; ++i) timer.tick();
    timer.start();  // a second greeting while it shows
    // Had the second start been ignored, the 200 ticks already spent would end the balloon on the
    // 100th pass here.
    for (int i = 0; i < 299; ++i) ASSERT_FALSE(timer.tick());
    EXPECT_TRUE(timer.tick());
}

TEST(StandbyPanelParts, MessagesRoundTripAndTheOtherByteOrderIsTurned)
{
    standby::Message sent;
    sent.first = 0xFFFFFFFFu;
    sent.second = 8;
    sent.bytes[1] = 2;
    uint8_t bytes[standby::kMessageSize];
    standby::writeMessage(sent, bytes);
    // Byte 12 carries the byte order mark, after the two words in bytes 0-7 and the single bytes
    // from 8 on.
    EXPECT_EQ(bytes[12], 1);
    EXPECT_EQ(bytes[13] | bytes[14] | bytes[15], 0);
    standby::Message got;
    ASSERT_TRUE(standby::readMessage(bytes, sizeof bytes, got));
    EXPECT_EQ(got.first, sent.first);
    EXPECT_EQ(got.second, 8u);
    EXPECT_EQ(got.bytes[1], 2);

    // A sender of the other byte order marks 0: its words arrive reversed.
    const uint8_t other[16] = {0, 0, 0, 0, 0, 0, 0, 8, 0, 2, 0, 0, 0, 0, 0, 0};
    ASSERT_TRUE(standby::readMessage(other, sizeof other, got));
    // The earlier read left 0xFFFFFFFF here, so the zero shows that this message was written over
    // it.
    EXPECT_EQ(got.first, 0u);
    EXPECT_EQ(got.second, 8u);
    EXPECT_EQ(got.bytes[1], 2);
}

TEST(StandbyPanelParts, MalformedMessagesAreRefusedWithoutReadingThem)
{
    struct Case {
        const char* what;
        size_t length;
        uint8_t mark;
    };
    // The wrong lengths carry the valid mark 1 and the wrong marks come with the right length, so
    // each case has a single reason to be refused.
    const Case cases[] = {{"empty", 0, 1}, {"15 bytes", 15, 1}, {"17 bytes", 17, 1}, {"4096 bytes", 4096, 1},
                          {"mark 7", 16, 7}, {"mark 2", 16, 2}, {"mark 255", 16, 255}};
    for (const Case& c : cases) {
        // Exactly as many bytes as claimed, so a read past them shows under the sanitizer.
        std::vector<uint8_t> data(c.length, 0);
        if (c.length > 12) data[12] = c.mark;
        standby::Message got;
        got.second = 77;
        EXPECT_FALSE(standby::readMessage(c.length ? data.data() : nullptr, c.length, got)) << c.what;
        EXPECT_EQ(got.second, 77u) << c.what << ": nothing is written";
    }
}

TEST(StandbyPanelParts, OnlyAnotherPlayersSlotBelowTheCountMaySend)
{
    struct Case {
        int32_t sender, local, count;
        bool valid;
    };
    // A sender equal to the count is already out, as 2 of 2 shows. Slot 4 is refused even with a
    // count of 5, so the count alone does not admit a slot above 3.
    const Case cases[] = {{1, 0, 2, true},  {0, 1, 2, true},  {0, 0, 2, false}, {2, 0, 2, false},
                          {3, 0, 2, false}, {-1, 0, 2, false}, {3, 0, 4, true},  {4, 0, 5, false}};
    for (const Case& c : cases)
        EXPECT_EQ(standby::senderValid(c.sender, c.local, c.count), c.valid)
            << c.sender << " of " << c.count << ", local " << c.local;
}

} // namespace
} // namespace standby_panel_parts_test
