#include "MatchFixture.h"

#include "formats/ChainSeedWriter.h"
#include "rules/BlazeField.h"
#include "rules/BlazeGauge.h"
#include "rules/ChainSeed.h"
#include "rules/ChainSimulate.h"
#include "runtime/FileArchive.h"
#include "runtime/ResDat.h"
#include "support/TempAssetRoot.h"

#include <algorithm>
#include <string>
#include <vector>

namespace blaze_match_test {

namespace {

using Nubi::Player::BlazePlayer;

// One 2-link pattern for every seed length.
std::vector<uint8_t> seedFile(int colours)
{
    Formats::ChainSeedSet set;
    set.colours = colours;
    set.width = 6;
    set.height = 12;
    Formats::ChainSeedPattern p;
    p.keyColumn = 1;
    p.keyRow = 11;
    std::vector<std::string> rows(9, "......");
    rows.insert(rows.end(), {"..3...", "..3...", "11133."});
    for (const std::string& row : rows)
        for (char ch : row) p.cells.push_back(ch == '.' ? 0 : static_cast<uint8_t>(ch - '0'));
    for (int length = 2; length <= 15; ++length) set.byLength[length] = {p};
    return Formats::buildChainSeed(set);
}

class BlazeMatch : public SeedRootFixture {
protected:
    BlazeMatch() : SeedRootFixture(seedFile) {}
};

// The presentation hooks as the engine calls them.
class HookRecordingMode : public Nubi::GameMode::BlazeMode {
public:
    explicit HookRecordingMode(TaskBase* parent) : BlazeMode(parent) {}
    void onGaugeAdd(int player, int frames) override { gauge.push_back({player, frames}); }
    void onTimeAdd(int from, int to, float frames) override { time.push_back({from, to, frames}); }
    void showTimeAdd(int player, int amount) override { shown.push_back({player, amount}); }
    struct Flight {
        int from, to;
        float frames;
    };
    std::vector<std::pair<int, int>> gauge;
    std::vector<Flight> time;
    std::vector<std::pair<int, int>> shown;
};

} // namespace

TEST_F(BlazeMatch, OffsetsReachThePresentationHooksWithPlayersAndFlightFrames)
{
    build(2, 0);
    auto* p = dynamic_cast<BlazePlayer*>(player(0));
    auto* other = dynamic_cast<BlazePlayer*>(player(1));
    ASSERT_TRUE(p && other);
    auto* mode = new HookRecordingMode(scene);
    ASSERT_EQ(Nubi::GameMode::currentMode(), mode);
    manager->start();
    for (int i = 0; i < 5; ++i) manager->update();
    // Player 1 offsets player 0's garbage: time flies from 1 to 0 for 32 frames at speed 1,
    // and shows on 0's timer when it lands.
    p->onOffsetBy(other);
    ASSERT_EQ(mode->time.size(), 1u);
    EXPECT_EQ(mode->time[0].from, 1);
    EXPECT_EQ(mode->time[0].to, 0);
    EXPECT_EQ(mode->time[0].frames, 32.0f);
    for (int i = 0; i < 40 && mode->shown.empty(); ++i) manager->update();
    ASSERT_EQ(mode->shown.size(), 1u);
    EXPECT_EQ(mode->shown[0], (std::pair<int, int>{0, 60}));
    // Player 0's own offset sends gauge sparks to its gauge.
    p->raiseBlazeLevel();
    p->offsetReturned();
    ASSERT_EQ(mode->gauge.size(), 1u);
    EXPECT_EQ(mode->gauge[0], (std::pair<int, int>{0, 32}));
}

// A network match: the player whose garbage was offset is at another frame on each cabinet
// when the offset is made on the offsetter's frame F (its own cabinet runs it up to the lead
// ahead, the other cabinet's copy trails). On both, the time lands on the same frame of its own
// counter, one no cabinet has passed: F + lead + 1 at a lead above the 32-frame flight, F + 32
// below it.
TEST_F(BlazeMatch, InANetworkMatchOffsetTimeLandsOnOneFrameWhereverTheCopyStands)
{
    struct Case {
        uint32_t lead;
        uint32_t landing;  // frames after the offsetter's
    };
    for (const Case c : {Case{10, 32}, Case{33, 34}, Case{100, 101}, Case{160, 161}}) {
        uint32_t landed[2] = {};
        for (int ahead = 0; ahead < 2; ++ahead) {
            SCOPED_TRACE("lead " + std::to_string(c.lead) + (ahead ? ", the copy ahead" : ", the copy behind"));
            // A match of its own for each view.
            taskSystemTerm();
            taskSystemInit();
            randSeed(1);
            build(2, 0);
            auto* p = dynamic_cast<BlazePlayer*>(player(0));
            auto* other = dynamic_cast<BlazePlayer*>(player(1));
            ASSERT_TRUE(p && other);
            Nubi::BlazeGauge* gauge = p->getBlazeGauge();
            ASSERT_NE(gauge, nullptr);
            manager->start();
            for (int i = 0; i < 5; ++i) manager->update();
            Nubi::NetPlay::setLeadLimit(c.lead);
            Nubi::NetPlay::setExchangeRunning(true);
            const uint32_t offsetFrame = other->getFrame();
            p->frameCounter = ahead ? offsetFrame + c.lead : offsetFrame - std::min(offsetFrame, 4u);
            const uint32_t before = gauge->time;
            p->onOffsetBy(other);
            for (int i = 0; i < 400 && gauge->time == before; ++i) manager->update();
            Nubi::NetPlay::setExchangeRunning(false);
            Nubi::NetPlay::setLeadLimit(0);
            ASSERT_EQ(gauge->time, before + 60);
            landed[ahead] = p->getFrame() - offsetFrame;
        }
        EXPECT_EQ(landed[0], landed[1]) << "lead " << c.lead << ": both cabinets add the time on one frame";
        EXPECT_EQ(landed[1], c.landing) << "lead " << c.lead;
    }
}

// Two real Blaze players under the match manager: the factory's parts reach the field, offsets
// fill the gauge and add time, the full gauge starts the timed phase with a pre-built chain,
// the time runs down and the field returns to normal play with the gauge started over.
TEST_F(BlazeMatch, FullGaugeRunsTheTimedPhaseWithSeedsAndReturns)
{
    build(2, 0);
    auto* p = dynamic_cast<BlazePlayer*>(player(0));
    auto* other = dynamic_cast<BlazePlayer*>(player(1));
    ASSERT_TRUE(p && other);
    Nubi::BlazeGauge* gauge = p->getBlazeGauge();
    ASSERT_NE(gauge, nullptr);
    auto* field = dynamic_cast<Nubi::Field::BlazeField*>(p->getField());
    ASSERT_NE(field, nullptr);
    ASSERT_NE(p->getChainSimulator(), nullptr);
    ASSERT_NE(p->getChainSeed(), nullptr);
    EXPECT_NE(p->getEntertainment(), nullptr);
    EXPECT_TRUE(p->isBlazeEnabled());
    manager->start();
    for (int i = 0; i < 5; ++i) manager->update();

    // The opponent offsets this player's garbage: 60 frames fly into the store.
    p->onOffsetBy(other);
    EXPECT_LT(runUntil([&] { return gauge->time == 1020u; }, 40), 41);
    // A short store from here on: the pieces this idle player lets fall would top the field
    // out before a full store ran down.
    gauge->time = 300;

    // Seven offsets of this player: each gain is pending at once and lands after its flight.
    for (int i = 0; i < 7; ++i) {
        p->raiseBlazeLevel();
        p->offsetReturned();
    }
    EXPECT_EQ(gauge->pendingLevel, 7);
    EXPECT_LT(gauge->level, 7);
    EXPECT_LT(runUntil([&] { return gauge->level == 7; }, 40), 41);

    const int dropsBefore = p->getChainSeed()->getDropCount();
    ASSERT_LT(runUntil([&] { return p->isInBlazePhase(); }, 900), 901);
    EXPECT_EQ(gauge->counting, 1);
    EXPECT_EQ(p->getActiveGauge(), 1);
    ASSERT_LT(runUntil([&] { return p->getChainSeed()->getDropCount() > dropsBefore; }, 120), 121)
        << "the phase starts on a pre-built chain";

    // The time is spent frame by frame.
    const uint32_t left = gauge->time;
    for (int i = 0; i < 60; ++i) manager->update();
    EXPECT_LT(gauge->time, left);
    EXPECT_TRUE(p->isInBlazePhase());

    ASSERT_LT(runUntil([&] { return !p->isInBlazePhase(); }, 1400), 1401)
        << gauge->time << " chain phase " << field->getChainPhase() << " state " << field->getFieldState() << " lost " << p->hasLost() << " phase " << p->getPhase() << " frame " << p->getFrame();
    EXPECT_LT(runUntil([&] { return field->getChainPhase() != Nubi::Field::kChainBlazeEnd; }, 120), 121);
    EXPECT_EQ(field->inBlazeView, 0);
    EXPECT_EQ(p->getActiveGauge(), 0);
    EXPECT_EQ(gauge->counting, 0);
    EXPECT_EQ(gauge->level, gauge->startLevel);
    EXPECT_EQ(gauge->time, gauge->startTime);
    EXPECT_FALSE(p->hasLost());
}

} // namespace blaze_match_test
