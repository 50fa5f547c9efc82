/*
 * Tests how garbage sent by up to eight sources moves through a gauge and is cancelled. For each
 * source an amount arrives as incoming, settling turns it into waiting, and once the hold is
 * dropped and the delay has passed it becomes falling; credit and offsets take away from these
 * amounts. Most tests write the source fields directly to start from a known state and use
 * player.frame as the clock. The last two work through the player, which spreads one offset over
 * several sources and two gauges.
 */
#include "rules/GameMode.h"
#include "rules/MatchServices.h"
#include "rules/OjamaGauge.h"
#include "rules/RulesPlayer.h"

#include <gtest/gtest.h>

#include <vector>

namespace ojama_gauge_test {

using Nubi::OjamaGauge::NubiOjamaGaugeBase;

namespace {

class GaugeTest : public ::testing::Test {
protected:
    GaugeTest() : player(1, 1, 0, Nubi::GameMode::classicDefaultRuleRecord()) {}

    // The gauge keeps working with the fixture's player, so setting player.frame in a test moves
    // the time the gauge sees.
    NubiOjamaGaugeBase makeGauge(bool classic, int delayLevel = 0)
    {
        return NubiOjamaGaugeBase(nullptr, &player, classic, delayLevel);
    }

    Nubi::Player::RulesPlayer player;
};

// Sets the three amounts only; credit, hold and due frame keep their values, so a test that needs
// them sets them separately.
void fill(NubiOjamaGaugeBase& gauge, int source, uint32_t falling, uint32_t waiting, uint32_t incoming)
{
    gauge.sources[source].falling = falling;
    gauge.sources[source].waiting = waiting;
    gauge.sources[source].incoming = incoming;
}

} // namespace

TEST_F(GaugeTest, CreditIsSpentOnArrival)
{
    NubiOjamaGaugeBase gauge(nullptr, &player, true, 0);
    gauge.sources[0].credit = 10;
    // Credit 10 swallows all 6 and leaves 4. The next 15 use up those 4, and the other 11 become
    // incoming.
    gauge.addIncoming(0, 6);
    EXPECT_EQ(gauge.sources[0].credit, 4u);
    EXPECT_EQ(gauge.sources[0].incoming, 0u);
    gauge.addIncoming(0, 15);
    EXPECT_EQ(gauge.sources[0].credit, 0u);
    EXPECT_EQ(gauge.sources[0].incoming, 11u);
    // Incoming saturates at the ceiling instead of wrapping.
    gauge.addIncoming(0, 0xFFFFFFF0u);
    EXPECT_EQ(gauge.sources[0].incoming, 2147483647u);
    // A source outside the eight is ignored.
    gauge.addIncoming(8, 5);
    gauge.addIncoming(-1, 5);
    EXPECT_EQ(gauge.sourceAll(8), 0u);
}

TEST_F(GaugeTest, OffsetOrderOfBothFamilies)
{
    struct Case {
        const char* name;
        bool classic;
        uint32_t n, credit;
        uint32_t falling, waiting, incoming, left;
    };
    // Source holds falling 30, waiting 10, incoming 5.
    const Case cases[] = {
        {"classic takes all", true, 50, 0, 0, 0, 0, 5},
        {"Blaze takes all", false, 50, 0, 0, 0, 0, 5},
        {"classic: waiting first", true, 12, 0, 30, 0, 3, 0},
        {"classic: then incoming, then falling", true, 20, 0, 25, 0, 0, 0},
        {"Blaze: falling first", false, 12, 0, 18, 10, 5, 0},
        {"Blaze: then waiting, then incoming", false, 42, 0, 0, 0, 3, 0},
        {"credit joins the offset", false, 40, 10, 0, 0, 0, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NubiOjamaGaugeBase gauge = makeGauge(c.classic);
        fill(gauge, 2, 30, 10, 5);
        gauge.sources[2].credit = c.credit;
        // The return value is the part of the offset that found nothing to cancel. Classic with 20
        // takes waiting 10, incoming 5 and then 5 of the falling 30, leaving 25. Blaze with 42
        // takes falling 30, waiting 10 and 2 incoming, leaving 3. Credit 10 raises an offset of 40
        // to 50, which is 5 more than the 45 held.
        EXPECT_EQ(gauge.offset(2, c.n), c.left);
        EXPECT_EQ(gauge.sources[2].falling, c.falling);
        EXPECT_EQ(gauge.sources[2].waiting, c.waiting);
        EXPECT_EQ(gauge.sources[2].incoming, c.incoming);
        EXPECT_EQ(gauge.sources[2].credit, 0u);
    }
}

TEST_F(GaugeTest, OffsetKeepCreditAndTakeFalling)
{
    NubiOjamaGaugeBase gauge = makeGauge(true);
    fill(gauge, 0, 30, 10, 5);
    // 50 against the 45 held leaves 5, which this variant stores as credit for later arrivals.
    gauge.offsetKeepCredit(0, 50);
    EXPECT_EQ(gauge.sourceAll(0), 0u);
    EXPECT_EQ(gauge.sources[0].credit, 5u);

    fill(gauge, 1, 7, 0, 0);
    // The result is the shortfall: 7 covers the first 5 and leaves 2, so the second call is 3
    // short.
    EXPECT_EQ(gauge.takeFalling(1, 5), 0u);
    EXPECT_EQ(gauge.takeFalling(1, 5), 3u);
    EXPECT_EQ(gauge.sources[1].falling, 0u);
}

TEST_F(GaugeTest, SaturatingArithmeticNeverWraps)
{
    NubiOjamaGaugeBase gauge = makeGauge(true);
    // A low ceiling puts the limit within reach of small numbers.
    gauge.setMaximum(1000);
    struct Case { uint32_t a, b, sum; };
    const Case cases[] = {
        {0, 0, 0}, {400, 500, 900}, {500, 500, 1000}, {999, 5, 1000},
        {0, 1000, 1000}, {3, 5000, 1000},  // b beyond the ceiling: no wrap of maximum - b
        {0xFFFFFFFFu, 0xFFFFFFFFu, 1000},
    };
    for (const Case& c : cases)
        EXPECT_EQ(gauge.add(c.a, c.b), c.sum) << c.a << " + " << c.b;
    // Subtraction stops at 0, because an unsigned 5 - 7 would become a huge amount of garbage.
    EXPECT_EQ(NubiOjamaGaugeBase::sub(5, 7), 0u);
    EXPECT_EQ(NubiOjamaGaugeBase::sub(7, 5), 2u);
    gauge.addFalling(0, 800);
    gauge.addFalling(0, 800);
    EXPECT_EQ(gauge.sources[0].falling, 1000u);
}

TEST(OjamaIcons, SplitTable)
{
    // Icon numbers fall as the value rises: in these cases 7 stands for 1, 6 for 6, 5 for 30, 2
    // for 720 and 1 for 1440, and 0 marks an empty place. So 37 splits into 30 + 6 + 1. firstRank
    // limits the largest icon: 1440 from rank 1 becomes two of 720.
    struct Case { uint32_t amount; int firstRank; int32_t icons[6]; };
    const Case cases[] = {
        {0, 0, {0, 0, 0, 0, 0, 0}},
        {1, 0, {7, 0, 0, 0, 0, 0}},
        {37, 0, {5, 6, 7, 0, 0, 0}},
        {1500, 1, {2, 2, 5, 5, 0, 0}},       // 720 + 720 + 30 + 30
        {3000, 0, {1, 1, 5, 5, 5, 5}},       // at most six pieces shown
        {2910, 0, {1, 1, 5, 0, 0, 0}},       // equal icons repeat
        {1440, 1, {2, 2, 0, 0, 0, 0}},
        {5, 9, {7, 7, 7, 7, 7, 0}},          // a rank past the table uses the smallest
    };
    for (const Case& c : cases) {
        int32_t icons[6];
        Nubi::OjamaGauge::ojamaSplitIcons(icons, c.amount, c.firstRank);
        for (int i = 0; i < 6; ++i)
            EXPECT_EQ(icons[i], c.icons[i]) << c.amount << " icon " << i;
    }
}

TEST_F(GaugeTest, ReleaseDelaysByHandicapLevel)
{
    struct Case { int level; uint32_t requestFrame; uint32_t releaseFrame; };
    // Levels 3, 4 and 5 wait 120 frames, so a request on frame 50 is due on 170; the other levels
    // listed release at once.
    const Case cases[] = {
        {0, 50, 50}, {2, 50, 50}, {3, 50, 170}, {5, 50, 170}, {6, 50, 50},
        {9, 50, 50}, {42, 50, 50},   // beyond the table: its last entry (no delay)
        {4, 0, 120},                 // a request on frame 0 is delayed too
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.level);
        NubiOjamaGaugeBase gauge = makeGauge(true, c.level);
        player.frame = c.requestFrame;
        // Dropping the hold is what requests the release, so it is set first and the waiting
        // amount is put in while it is on.
        gauge.setHold(3, true);
        gauge.sources[3].waiting = 9;
        gauge.setHold(3, false);
        // Every frame before the due one is checked, so a release one frame early fails; without a
        // delay the loop does not run.
        for (uint32_t f = c.requestFrame; f < c.releaseFrame; ++f) {
            player.frame = f;
            gauge.checkDue();
            ASSERT_EQ(gauge.sources[3].falling, 0u) << "frame " << f;
        }
        player.frame = c.releaseFrame;
        gauge.checkDue();
        EXPECT_EQ(gauge.sources[3].falling, 9u);
        EXPECT_EQ(gauge.sources[3].waiting, 0u);
    }
}

TEST_F(GaugeTest, DueGarbageIsReleasedWhenTheFrameWasPassed)
{
    NubiOjamaGaugeBase gauge = makeGauge(true, 3);
    player.frame = 10;
    gauge.sources[0].waiting = 4;
    gauge.setHold(0, false);
    // Requested on frame 10 with a delay of 120.
    EXPECT_EQ(gauge.sources[0].dueFrame, 130u);
    player.frame = 133;  // the due frame itself was never seen
    // Frame 133 is past 130, so the release has to test for reached or passed; a test for equality
    // would keep the garbage waiting for good.
    gauge.checkDue();
    EXPECT_EQ(gauge.sources[0].falling, 4u);
    EXPECT_EQ(gauge.sources[0].dueFrame, 0u);
    // Garbage settled later is not released by the spent due frame.
    gauge.sources[0].waiting = 6;
    player.frame = 140;
    gauge.checkDue();
    EXPECT_EQ(gauge.sources[0].waiting, 6u);
}

TEST_F(GaugeTest, NetworkReleaseCountsFromTheDelayBase)
{
    Nubi::NetPlay::setExchangeRunning(true);
    NubiOjamaGaugeBase gauge = makeGauge(true, 3);
    // With the exchange running, the 120 frames count from the base 200 and not from the request
    // on frame 250, which would give 370.
    gauge.setDelayBase(0, 200);
    gauge.sources[0].waiting = 5;
    player.frame = 250;
    gauge.setHold(0, false);
    EXPECT_EQ(gauge.sources[0].waiting, 5u);   // due at 320
    player.frame = 320;
    // No checkDue is called here: repeating setHold on the due frame does the release itself.
    gauge.setHold(0, false);
    EXPECT_EQ(gauge.sources[0].falling, 5u);
    // The switch is not part of the fixture, so it has to be turned off again or later tests would
    // run in network mode.
    Nubi::NetPlay::setExchangeRunning(false);
}

TEST_F(GaugeTest, SettleDiscardAndDisplay)
{
    NubiOjamaGaugeBase gauge = makeGauge(true);
    gauge.addIncoming(0, 7);
    gauge.setDiscardIncoming(true);
    gauge.settleIncoming(0, false);
    EXPECT_EQ(gauge.sourceAll(0), 0u);          // lost
    gauge.addIncoming(0, 7);
    // Discarding is still on, but the second argument overrides it and the 7 move to waiting.
    gauge.settleIncoming(0, true);
    EXPECT_EQ(gauge.sources[0].waiting, 7u);    // forced
    EXPECT_EQ(gauge.displayState, 1);
    // Shrink for 8 frames, take the new total, grow back (twelve steps of 1/12 in float
    // fall just short of 1, so the thirteenth completes).
    for (int i = 0; i < 8; ++i) gauge.step();
    EXPECT_EQ(gauge.displayState, 2);
    EXPECT_EQ(gauge.getShownTotal(), 7u);
    // The total of 7 shows as one icon for 6 and one for 1.
    EXPECT_EQ(gauge.getIcons()[0], 6);
    EXPECT_EQ(gauge.getIcons()[1], 7);
    for (int i = 0; i < 12; ++i) gauge.step();
    EXPECT_EQ(gauge.displayState, 2);
    gauge.step();
    EXPECT_EQ(gauge.displayState, 0);
    EXPECT_EQ(gauge.getDisplayScale(), 1.0f);
}

TEST_F(GaugeTest, SlideInAndOut)
{
    NubiOjamaGaugeBase gauge = makeGauge(false);
    gauge.startSlide();
    for (int i = 0; i < 12; ++i) gauge.stepSlide();
    EXPECT_FALSE(gauge.isSliding());
    EXPECT_EQ(gauge.slideProgress(), 1.0f);
    // Each start turns the direction round: the first slide ends at 1 and the second returns to 0.
    // Both ends are compared exactly, so they must not just come close.
    gauge.startSlide();
    for (int i = 0; i < 12; ++i) gauge.stepSlide();
    EXPECT_EQ(gauge.slideProgress(), 0.0f);
    EXPECT_EQ(gauge.slideOut, 0);
}

TEST_F(GaugeTest, AbsorbMergesAndSpendsCredit)
{
    NubiOjamaGaugeBase first = makeGauge(false);
    NubiOjamaGaugeBase second = makeGauge(false);
    fill(first, 1, 3, 4, 2);
    fill(second, 1, 5, 6, 8);
    second.sources[1].credit = 10;
    second.sources[1].hold = 1;
    second.shownTotal = 11;
    // The sums are falling 3 + 5 and waiting 4 + 6. Credit 10 then follows the Blaze order, 8 from
    // falling and 2 from waiting.
    first.absorb(second);
    // falling 8, waiting 10, credit 10 -> falling 0, waiting 8; incoming 2 + 8.
    EXPECT_EQ(first.sources[1].falling, 0u);
    EXPECT_EQ(first.sources[1].waiting, 8u);
    EXPECT_EQ(first.sources[1].credit, 0u);
    EXPECT_EQ(first.sources[1].incoming, 10u);
    EXPECT_EQ(first.sources[1].hold, 1);
    EXPECT_EQ(second.sourceAll(1), 0u);
    EXPECT_EQ(second.getShownTotal(), 0u);
}

TEST_F(GaugeTest, OffsetSpreadOverSenders)
{
    NubiOjamaGaugeBase gauge = makeGauge(true);
    player.gauges[0] = &gauge;
    player.playerCount = 4;
    for (int s = 1; s < 4; ++s) fill(gauge, s, 100, 0, 0);
    // Three senders: 3 from each, then the last 1 from the first from the rotating start.
    EXPECT_EQ(player.offsetPending(10), 10u);
    EXPECT_EQ(gauge.sources[1].falling, 96u);
    EXPECT_EQ(gauge.sources[2].falling, 97u);
    EXPECT_EQ(gauge.sources[3].falling, 97u);
    EXPECT_EQ(player.rotatingStart, 1);
    EXPECT_EQ(player.offsetPending(10), 10u);
    EXPECT_EQ(gauge.sources[1].falling, 92u);  // 3 + the extra 1 (slot 1 is first from start 1)
    EXPECT_EQ(player.offsetFlags[1] + player.offsetFlags[2] + player.offsetFlags[3], 3);
    // Never more than is pending; nothing without power.
    EXPECT_EQ(player.offsetPending(0), 0u);
    // Two rounds took 4 + 4 from source 1 and 3 + 3 from the others, leaving 92, 94 and 94; the
    // result is the 280 really cancelled.
    EXPECT_EQ(player.offsetPending(100000), 92u + 94u + 94u);
    EXPECT_EQ(player.pendingTotal(), 0u);
    // The gauge is local and the player belongs to the fixture, so the pointer is cleared before
    // the gauge goes away.
    player.gauges[0] = nullptr;
}

TEST_F(GaugeTest, OffsetSpreadTurnsToTheSecondGauge)
{
    NubiOjamaGaugeBase first = makeGauge(false);
    NubiOjamaGaugeBase second = makeGauge(false);
    player.gauges[0] = &first;
    player.gauges[1] = &second;
    fill(first, 0, 2, 0, 0);
    fill(second, 0, 10, 0, 0);
    // The first gauge gives its 2 and the second the remaining 3, which leaves it 7.
    EXPECT_EQ(player.offsetPending(5), 5u);
    EXPECT_EQ(first.sourceAll(0), 0u);
    EXPECT_EQ(second.sourceAll(0), 7u);
    player.gauges[0] = player.gauges[1] = nullptr;
}

} // namespace ojama_gauge_test
