// The Blaze rule's displays: the gauge's frames (twinkles, lit segments, the Blaze cycle),
// the timer's flight, the Blaze field background's tunnel, the time bonus number and puffs,
// and the sparks and hooks inside a generated Blaze match.
#include "GeneratedMatchScene.h"
#include "RecordingGraphic.h"

#include "graphic/ResTex.h"
#include "match/NubiManager.h"
#include "match/Player.h"
#include "online/MatchSettings.h"
#include "presentation/BlazeGaugeAddEffTask.h"
#include "presentation/BlazeGaugeChargeEffTask.h"
#include "presentation/Effect2P.h"
#include "presentation/cNubi2P.h"
#include "graphic/Sprite.h"
#include "match/InGameScene.h"
#include "presentation/cBlazeGaugeDraw.h"
#include "presentation/BlazeMode2P.h"
#include "presentation/BlazeTimeAddEffNumDraw.h"
#include "presentation/BlazeTimeAddEffNumTask.h"
#include "presentation/BlazeTimeAddEffSmokeTask.h"
#include "presentation/BlazeTimeAddEffTask.h"
#include "presentation/cBlazeTimerDraw.h"
#include "presentation/cBlazeTimer.h"
#include "presentation/cNubi2P.h"
#include "presentation/NubiField2P.h"
#include "presentation/PieceCells.h"
#include "presentation/PresentGfx.h"
#include "rules/BlazeGauge.h"
#include "runtime/TaskBase.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace blaze_display_test {

namespace {

using Nubi::P2P::BlazeMode2P;
using Nubi::P2P::BlazeRingPoint;
using Nubi::P2P::BlazeTunnel;
using Nubi::P2P::cBlazeGaugeDraw;
using Nubi::P2P::cBlazeTimerDraw;
using Nubi::P2P::NubiField2P;

// A field task with a Blaze display mode beside it, on a fresh task system.
class BlazeDisplayUnit : public ::testing::Test {
protected:
    void SetUp() override
    {
        taskSystemInit();
        setPresentGfx(&g);
        g.reset();
        field = new NubiField2P(nullptr, 0, 0);
        mode = new BlazeMode2P(nullptr);
    }
    void TearDown() override
    {
        TaskBase::kill(field);
        TaskBase::kill(mode);
        taskDeleteDead();
        setPresentGfx(nullptr);
        taskSystemTerm();
        taskSystemInit();
    }
    RecordingGraphic g;
    NubiField2P* field = nullptr;
    BlazeMode2P* mode = nullptr;
};

// The living gauge sparks under a task, in order.
std::vector<Nubi::P2P::BlazeGaugeAddEffTask*> livingChildren(TaskBase* parent)
{
    std::vector<Nubi::P2P::BlazeGaugeAddEffTask*> found;
    for (TaskBase* c = parent ? parent->firstChild : nullptr; c; c = c->nextSibling)
        if (auto* s = dynamic_cast<Nubi::P2P::BlazeGaugeAddEffTask*>(c); s && !(c->flags & TaskBase::kFlagKilled))
            found.push_back(s);
    return found;
}

// The steps on which segment i's twinkle is due: its timer starts 12 i below 180 and counts
// before it is tested, so segment 0 twinkles on the first step; after that every segment's
// twinkles come 180 steps apart at 12 i + 180 n.
bool twinkleDue(int i, int t) { return (i == 0 && t == 1) || (t > 12 * i && (t - 12 * i) % 180 == 0) || (i > 0 && t == 12 * i); }

// Expected frame of segment i at step t (1-based, dt 1, out of the Blaze state, level fixed):
// a twinkle adds 1 for steps 6-11 after it is due and 2 for steps 12-17.
int expectedFrame(int i, int t, int level)
{
    const int base = i < level ? 3 : 0;
    for (int m = 1; m <= 17 && m < t; ++m)
        if (twinkleDue(i, t - m)) return base + m / 6;
    return base;
}

TEST_F(BlazeDisplayUnit, GaugeTwinklesEvery180FramesStaggeredByTwelveOverItsLevel)
{
    cBlazeGaugeDraw gauge(field, field);
    for (int t = 1; t <= 420; ++t) {
        gauge.step(1.0f, false, 3);
        for (int i = 0; i < cBlazeGaugeDraw::kSegments; ++i)
            ASSERT_EQ(gauge.segments[i].frame, expectedFrame(i, t, 3)) << "segment " << i << " step " << t;
    }
    // Lit segments twinkle through 4 and 5, unlit ones through 1 and 2.
    EXPECT_EQ(expectedFrame(0, 1 + 6, 3), 4);
    EXPECT_EQ(expectedFrame(3, 36 + 12, 3), 2);
}

TEST_F(BlazeDisplayUnit, GaugeRunsTheBlazeCycleOf49FramesEachSegmentSevenBehind)
{
    cBlazeGaugeDraw gauge(field, field);
    gauge.step(1.0f, false, 7);
    for (int m = 1; m <= 120; ++m) {
        gauge.step(1.0f, true, 7);
        for (int i = 0; i < cBlazeGaugeDraw::kSegments; ++i) {
            const int phase = (42 - 7 * i + m) % 49;
            ASSERT_EQ(gauge.segments[i].frame, phase / 7 + 6) << "segment " << i << " Blaze step " << m;
        }
    }
    // Out of the Blaze state the segments show the level again, the cycle's phase cleared.
    gauge.step(1.0f, false, 2);
    EXPECT_EQ(gauge.segments[1].frame, 3);
    EXPECT_EQ(gauge.segments[2].frame, 0);
    EXPECT_EQ(gauge.segments[6].phase, 0.0f);
}

TEST_F(BlazeDisplayUnit, GaugeLevelIsClampedAndTablesStayInside)
{
    cBlazeGaugeDraw gauge(field, field);
    gauge.step(0.0f, false, 12);
    for (const auto& s : gauge.segments) EXPECT_EQ(s.frame, 3);
    gauge.step(0.0f, false, -4);
    for (const auto& s : gauge.segments) EXPECT_EQ(s.frame, 0);
    // Segment 7 (a full gauge's spark target) and below 0 read the table's ends.
    EXPECT_EQ(mode->getSegmentRow(7).v, 0.0f);
    EXPECT_EQ(mode->getSegmentRow(-1).v, 467.0f);
    EXPECT_EQ(mode->getSegmentPosition(0, 7).y, 501.0f);
    // An odd display position mirrors the arc.
    EXPECT_EQ(mode->getSegmentPosition(1, 0).x, 1920.0f - 757.0f);
    EXPECT_EQ(mode->getSegmentPosition(2, 0).x, 757.0f);
    EXPECT_EQ(cBlazeGaugeDraw::frameLook(40).r, 255);
    EXPECT_EQ(cBlazeGaugeDraw::frameLook(40).b, 130);
}

TEST_F(BlazeDisplayUnit, ALitSegmentFlashesOnceWhenItLightsButNotOnTheFirstFrame)
{
    cBlazeGaugeDraw gauge(field, field);
    EXPECT_EQ(gauge.step(1.0f, false, 2), 0u);
    EXPECT_EQ(gauge.step(1.0f, false, 2), 0u);
    EXPECT_EQ(gauge.step(1.0f, false, 4), 0b1100u);
    EXPECT_EQ(gauge.step(1.0f, false, 4), 0u);
    EXPECT_EQ(gauge.step(1.0f, true, 4), 0u);
}

TEST_F(BlazeDisplayUnit, GaugeSegmentsDrawBaseOrGlowHighlight)
{
    cBlazeGaugeDraw gauge(field, field);
    gauge.segments[0].frame = 0;
    gauge.segments[1].frame = 4;
    for (int i = 2; i < 7; ++i) gauge.segments[i].frame = 0;
    gauge.drawSegments(g, 0);
    // Six unlit segments draw once at depth 9; the lit one three times (8, 9, 10).
    ASSERT_EQ(g.rects.size(), 6u + 3u);
    const auto& base = g.rects[0];
    EXPECT_EQ(base.z, 9.0f);
    EXPECT_EQ(base.x, 757.0f - 45.0f);
    EXPECT_EQ(base.y, 838.0f - 29.0f);
    EXPECT_EQ(base.u, 0.0f);
    EXPECT_EQ(base.v, 467.0f);
    const auto* lit = &g.rects[1];
    EXPECT_EQ(lit[0].z, 8.0f);
    EXPECT_EQ(lit[1].z, 9.0f);
    EXPECT_EQ(lit[2].z, 10.0f);
    EXPECT_EQ(lit[0].u, 90.0f);
    EXPECT_EQ(lit[2].u, 180.0f);
    EXPECT_FLOAT_EQ(lit[0].g, 205.0f / 255.0f);
    EXPECT_FLOAT_EQ(lit[2].g, 1.0f);
    EXPECT_EQ(lit[0].y, 783.0f - 29.0f);
}

TEST_F(BlazeDisplayUnit, TimerFliesIntoTheFieldAndHomeInThirtyFrames)
{
    field->setLayoutType(2);  // 40 x 40 cells: the timer grows to 40/64 by 40/60
    field->nextPosition = {714.0f, 582.0f};
    cBlazeTimerDraw timer(field, field);
    EXPECT_EQ(timer.home.x, 714.0f - 272.0f);
    EXPECT_EQ(timer.home.y, 582.0f - 159.0f);
    const float digit = Nubi::P2P::digitCells2P()[0].width;
    const float targetX = 200.0f - 40.0f / 64.0f * digit + 40.0f * 0.1f;

    timer.moveTimer(30.0f);
    float v = -96.0f / 30.0f, hop = 0.0f, highest = 0.0f;
    for (int t = 1; t < 30; ++t) {
        timer.step(1.0f);
        v += 192.0f / 900.0f;
        hop += v;
        ASSERT_NEAR(timer.hop, hop, 1e-3f) << t;
        highest = std::min(highest, timer.hop);
        // A layer step of -10/15 a frame truncates to nothing: the layer waits for the landing.
        ASSERT_EQ(timer.layer, 88) << t;
        ASSERT_EQ(timer.inField, 0);
    }
    // A hop of about 24 pixels up, back down by the landing.
    EXPECT_LT(highest, -20.0f);
    EXPECT_NEAR(timer.hop, 0.0f, 1e-3f);
    timer.step(1.0f);
    EXPECT_EQ(timer.inField, 1);
    EXPECT_EQ(timer.position.x, targetX);
    EXPECT_EQ(timer.position.y, 0.0f);
    EXPECT_EQ(timer.hop, 0.0f);
    EXPECT_EQ(timer.layer, 78);
    EXPECT_FLOAT_EQ(timer.scale.x, 40.0f / 64.0f);
    EXPECT_FLOAT_EQ(timer.scale.y, 40.0f / 60.0f);

    timer.moveTimer(30.0f);
    for (int t = 1; t < 30; ++t) timer.step(1.0f);
    EXPECT_EQ(timer.layer, 78);
    timer.step(1.0f);
    EXPECT_EQ(timer.inField, 0);
    EXPECT_EQ(timer.layer, 88);
    EXPECT_EQ(timer.position.x, timer.home.x);
    EXPECT_EQ(timer.position.y, timer.home.y);
    EXPECT_EQ(timer.scale.x, 1.0f);
}

TEST_F(BlazeDisplayUnit, TimerFlightOfNoFramesTakesOne)
{
    for (const float frames : {0.0f, -8.0f}) {
        cBlazeTimerDraw timer(field, field);
        timer.moveTimer(frames);
        EXPECT_TRUE(std::isfinite(timer.velocity.x));
        EXPECT_TRUE(std::isfinite(timer.hopAcceleration));
        EXPECT_EQ(timer.timeLeft, 1.0f);
        timer.step(1.0f);
        EXPECT_EQ(timer.inField, 1) << frames;
        EXPECT_EQ(timer.moving, 0);
    }
    // A short flight moves the layer a whole step a frame, never past the field's 78.
    cBlazeTimerDraw timer(field, field);
    timer.moveTimer(4.0f);
    timer.step(1.0f);
    EXPECT_EQ(timer.layer, 83);
    timer.step(1.0f);
    EXPECT_EQ(timer.layer, 78);
    timer.step(1.0f);
    EXPECT_EQ(timer.layer, 78);
}

TEST_F(BlazeDisplayUnit, ScrollValuesWrapAndNeverDivideByAMissingTexture)
{
    struct Case {
        int32_t counter;
        float width;
        float u, v;
    };
    const Case cases[] = {
        {5, 128, 5, 0},           // 5 x 4096 is a whole number of 128s
        {130, 128, 2, 0},
        {-3, 128, 125, 0},
        {1, 100, 1, 96},          // 4096 mod 100
        {7, 0, 0, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(BlazeMode2P::scrollU(c.counter, c.width), c.u) << c.counter << " " << c.width;
        EXPECT_EQ(BlazeMode2P::scrollV(c.counter, c.width), c.v) << c.counter << " " << c.width;
    }
}

TEST_F(BlazeDisplayUnit, TunnelFillsItsColourAndRefusesColoursPastFive)
{
    BlazeRingPoint mesh[BlazeMode2P::kRings * BlazeMode2P::kRingPoints];
    BlazeTunnel tunnel;
    tunnel.colour = 9;
    EXPECT_FALSE(BlazeMode2P::drawTunnel(g, tunnel, nullptr, mesh));
    EXPECT_TRUE(g.rects.empty());
    EXPECT_TRUE(g.vertices.empty());

    // Colour 5 has a fill but no background of its own; a texture of width 0 the same.
    ResTex* empty = new ResTex(nullptr, 3);
    for (ResTex* texture : {static_cast<ResTex*>(nullptr), empty}) {
        g.reset();
        tunnel.colour = 5;
        EXPECT_TRUE(BlazeMode2P::drawTunnel(g, tunnel, texture, mesh));
        ASSERT_EQ(g.rects.size(), 1u);
        EXPECT_EQ(g.rects[0].w, 400.0f);
        EXPECT_EQ(g.rects[0].h, 725.0f);
        EXPECT_FLOAT_EQ(g.rects[0].g, 200.0f / 255.0f);
        EXPECT_FLOAT_EQ(g.rects[0].b, 182.0f / 255.0f);
        EXPECT_TRUE(g.vertices.empty());
        ASSERT_EQ(g.depthTests.size(), 3u);
        EXPECT_FALSE(g.depthTests.back().enable);
    }
    delete empty;
}

TEST_F(BlazeDisplayUnit, TunnelRingsFadeToTheirCentreAndScroll)
{
    BlazeRingPoint mesh[BlazeMode2P::kRings * BlazeMode2P::kRingPoints];
    ResTex* texture = new ResTex(nullptr, 3);
    texture->texture.width = 128;
    BlazeTunnel tunnel;
    tunnel.colour = 1;
    tunnel.scrollNear = 130;
    tunnel.centreOffset = {1.0f, 0.5f};
    ASSERT_TRUE(BlazeMode2P::drawTunnel(g, tunnel, texture, mesh));
    // Three strips of 17 pairs of points.
    EXPECT_EQ(g.drawCalls, 1 + 3);
    ASSERT_EQ(g.vertices.size(), 3u * 34u);
    // Strip 0, point 0: the outer ring (left of the field) then ring 1.
    const auto& outer = g.vertices[0];
    EXPECT_FLOAT_EQ(outer.x, 200.0f - 300.0f);
    EXPECT_FLOAT_EQ(outer.y, 362.5f);
    EXPECT_FLOAT_EQ(outer.a, 1.0f);
    EXPECT_FLOAT_EQ(outer.u, 2.0f);
    EXPECT_FLOAT_EQ(outer.v, 0.0f);
    EXPECT_FLOAT_EQ(g.vertices[1].a, 1.0f - 1.0f / 9.0f);
    EXPECT_FLOAT_EQ(g.vertices[1].u, 130.0f);
    // Strip 2 ends on the inner ring: alpha 0, round the shifted centre (264, 392.5).
    const auto& inner = g.vertices[2 * 34 + 1];
    EXPECT_FLOAT_EQ(inner.a, 0.0f);
    EXPECT_FLOAT_EQ(inner.x, 264.0f - 50.0f);
    EXPECT_FLOAT_EQ(inner.y, 392.5f);
    EXPECT_FLOAT_EQ(inner.u, 3.0f * 128.0f + 2.0f);
    // Point 4 is a quarter turn round: the top of the outer ring, v a texture width on.
    const auto& top = g.vertices[4 * 2];
    EXPECT_NEAR(top.x, 200.0f, 1e-3f);
    EXPECT_NEAR(top.y, 362.5f - 1.5f * 362.5f, 1e-3f);
    EXPECT_FLOAT_EQ(top.v, 128.0f);
    // The rings carry the Blaze colour.
    EXPECT_FLOAT_EQ(outer.g, 160.0f / 255.0f);
    EXPECT_EQ(outer.texture, texture);
    delete texture;
}

TEST_F(BlazeDisplayUnit, TimeBonusNumberShowsSecondsAndItsMark)
{
    struct Glyph {
        float x, u, v;
    };
    struct Case {
        int frames;
        std::vector<Glyph> glyphs;
    };
    const Case cases[] = {
        // "+", "1", "0", whole seconds
        {600, {{-68, 164, 76}, {-32, 44, 4}, {-8, 4, 4}, {16, 4, 148}}},
        // "+", "1", a fraction
        {90, {{-68, 164, 76}, {-32, 44, 4}, {-8, 52, 148}}},
        {0, {{-68, 164, 76}, {-32, 4, 4}, {-8, 4, 148}}},
        // 7 seconds: the second row of digits
        {420, {{-68, 164, 76}, {-32, 44, 76}, {-8, 4, 148}}},
    };
    for (const Case& c : cases) {
        g.reset();
        Nubi::P2P::BlazeTimeAddEffNumDraw number(field, 0, c.frames, 0.0f, 0.0f, nullptr);
        number.drawGlyphs(g);
        ASSERT_EQ(g.rects.size(), c.glyphs.size()) << c.frames;
        for (size_t i = 0; i < c.glyphs.size(); ++i) {
            EXPECT_EQ(g.rects[i].x, c.glyphs[i].x) << c.frames << " glyph " << i;
            EXPECT_EQ(g.rects[i].y, -32.0f);
            EXPECT_EQ(g.rects[i].u, c.glyphs[i].u) << c.frames << " glyph " << i;
            EXPECT_EQ(g.rects[i].v, c.glyphs[i].v) << c.frames << " glyph " << i;
        }
    }
}

TEST_F(BlazeDisplayUnit, TimeBonusRisesForThirtyFramesHoldsSixAndGoes)
{
    auto* number = new Nubi::P2P::BlazeTimeAddEffNumTask(field, 0, 600, 500.0f, 400.0f, nullptr);
    for (int t = 1; t <= 35; ++t) {
        number->update();
        ASSERT_FALSE(number->flags & TaskBase::kFlagKilled) << t;
        const float rise = std::pow(0.92f, static_cast<float>(std::min(t, 30))) * 96.0f;
        ASSERT_NEAR(number->drawn->rise, rise, 1e-3f) << t;
    }
    number->update();
    EXPECT_TRUE(number->flags & TaskBase::kFlagKilled);
    // The smoke: two spark cells, then eight smoke cells four frames each.
    EXPECT_EQ(Nubi::P2P::BlazeTimeAddEffSmokeTask::cellAt(0.0f), 42);
    EXPECT_EQ(Nubi::P2P::BlazeTimeAddEffSmokeTask::cellAt(4.0f), 43);
    EXPECT_EQ(Nubi::P2P::BlazeTimeAddEffSmokeTask::cellAt(8.0f), 44);
    EXPECT_EQ(Nubi::P2P::BlazeTimeAddEffSmokeTask::cellAt(39.5f), 51);
}

// Each puff stands at the point from its making, as a cloud (cell 44), also while it waits
// for its delay; the spark cells come only once it flies.
TEST_F(BlazeDisplayUnit, SmokePuffsShowACloudAtThePointWhileTheyWait)
{
    int waited = 0;
    for (int i = 0; i < 16; ++i) {
        auto* puff = new Nubi::P2P::BlazeTimeAddEffSmokeTask(field, 0, i & 3, 300.0f, 200.0f, nullptr);
        ASSERT_NE(puff->sprite, nullptr);
        if (puff->delay > 0.0f) ++waited;
        EXPECT_FALSE(puff->sprite->isHidden()) << i << " delay " << puff->delay;
        EXPECT_EQ((std::vector<float>{puff->sprite->u, puff->sprite->v, puff->sprite->width, puff->sprite->height}),
                  (std::vector<float>{0.0f, 640.0f, 128.0f, 128.0f}))
            << i;
        EXPECT_EQ((std::vector<float>{puff->sprite->position.x, puff->sprite->position.y}),
                  (std::vector<float>{300.0f, 200.0f}));
        TaskBase::kill(puff);
    }
    EXPECT_GT(waited, 0) << "some puff waits";
}

// --- inside a generated Blaze match ----------------------------------------------------------

class BlazeDisplayMatch : public GeneratedMatchScene {};

TEST_F(BlazeDisplayMatch, EveryFieldGetsAGaugeAndATimerAndTheHooksReachThem)
{
    ASSERT_TRUE(startMatch(0));
    BlazeMode2P* mode = Nubi::P2P::blazeMode2P();
    ASSERT_NE(mode, nullptr);
    for (int p = 0; p < 2; ++p) {
        EXPECT_NE(mode->getGauge(p), nullptr) << p;
        EXPECT_NE(mode->getTimer(p), nullptr) << p;
    }
    EXPECT_NE(mode->getGaugeTexture(), nullptr);
    EXPECT_NE(mode->getBackground(4), nullptr);
    EXPECT_EQ(mode->getBackground(5), nullptr);
    auto* timer = static_cast<Nubi::P2P::cBlazeTimer*>(mode->getTimer(0))->drawn;

    // The state change starts the flight; a restart of the match puts the timer home again.
    mode->onBlazeStateChange(0, 30.0f);
    EXPECT_EQ(timer->moving, 1);
    for (int i = 0; i < 10; ++i) frame();
    EXPECT_NE(timer->position.x, timer->home.x);
    Nubi::GameMode::currentMode()->resetTimers();
    EXPECT_EQ(timer->position.x, timer->home.x);
    EXPECT_EQ(timer->hop, 0.0f);
}

TEST_F(BlazeDisplayMatch, GaugeSparksBurstEightFramesThenLandAfterTheRest)
{
    ASSERT_TRUE(startMatch(0));
    BlazeMode2P* mode = Nubi::P2P::blazeMode2P();
    ASSERT_NE(mode, nullptr);
    auto* player = Nubi::managerInstance->getMatchPlayer(0);
    auto* view = static_cast<NubiField2P*>(static_cast<Nubi::P2P::cNubi2P*>(Nubi::Main::inGameScene)->getFieldView(0));
    ASSERT_NE(player, nullptr);
    ASSERT_NE(view, nullptr);
    mode->onGaugeAdd(0, 32);
    auto sparks = livingChildren(player);
    ASSERT_EQ(sparks.size(), 3u);
    const int level = player->getBlazeGauge() ? player->getBlazeGauge()->level : 0;
    const Nubi::P2P::Vec2f target = mode->getSegmentPosition(view->getPosition(), level);
    // The sparks stand still while their player is halted or may not run.
    struct Hold {
        bool halted, running;
    };
    for (const Hold& h : {Hold{true, true}, Hold{false, false}, Hold{true, false}}) {
        player->setHalted(h.halted);
        player->setStepEnabled(h.running);
        for (auto* s : sparks) {
            s->update();
            EXPECT_EQ(s->position().x, view->topAnchor.x) << h.halted << h.running;
            EXPECT_EQ(s->phase, 0);
        }
    }
    player->setStepEnabled(true);
    player->setHalted(false);
    for (int t = 1; t <= 8; ++t)
        for (auto* s : sparks) s->update();
    for (auto* s : sparks) {
        EXPECT_EQ(s->phase, 1);
        EXPECT_EQ(s->framesLeft, 24);
        EXPECT_EQ(s->speed, 400.0f - 350.0f);
    }
    // Each leaves a quarter turn on from the one before (within the random spread).
    for (int i = 0; i < 2; ++i) {
        const int turn = static_cast<uint16_t>(sparks[i]->angle - sparks[i + 1]->angle);
        EXPECT_GT(turn, 0x4000 - 4096) << i;
        EXPECT_LT(turn, 0x4000 + 4096) << i;
    }
    for (int t = 9; t < 32; ++t)
        for (auto* s : sparks) s->update();
    EXPECT_NE(sparks[0]->position().x, target.x);
    for (auto* s : sparks) {
        s->update();
        EXPECT_EQ(s->position().x, target.x);
        EXPECT_EQ(s->position().y, target.y);
        EXPECT_FALSE(s->flags & TaskBase::kFlagKilled);
        s->update();
        EXPECT_TRUE(s->flags & TaskBase::kFlagKilled);
    }
    player->setHalted(true);
}

TEST_F(BlazeDisplayMatch, TimeSparkEndsOnTheReceiversEndFrameAndTheBonusRises)
{
    ASSERT_TRUE(startMatch(0));
    BlazeMode2P* mode = Nubi::P2P::blazeMode2P();
    ASSERT_NE(mode, nullptr);
    auto* sender = Nubi::managerInstance->getMatchPlayer(1);
    auto* receiver = Nubi::managerInstance->getMatchPlayer(0);
    mode->onTimeAdd(1, 0, 20.0f);
    std::vector<Nubi::P2P::BlazeTimeAddEffTask*> sparks;
    for (TaskBase* c = receiver->firstChild; c; c = c->nextSibling)
        if (auto* s = dynamic_cast<Nubi::P2P::BlazeTimeAddEffTask*>(c)) sparks.push_back(s);
    ASSERT_EQ(sparks.size(), 1u);
    auto* spark = sparks[0];
    EXPECT_EQ(spark->endFrame, sender->getFrame() + 20u);
    // The receiver sits on the left: the spark leaves up and to the left.
    EXPECT_LT(spark->velocity.x, 0.0f);
    EXPECT_LT(spark->velocity.y, 0.0f);
    receiver->frameCounter = spark->endFrame - 1;
    spark->update();
    EXPECT_FALSE(spark->flags & TaskBase::kFlagKilled);
    receiver->frameCounter = spark->endFrame;
    spark->update();
    EXPECT_TRUE(spark->flags & TaskBase::kFlagKilled);

    auto* scene = Nubi::Main::inGameScene;
    auto count = [scene] {
        int numbers = 0, puffs = 0;
        for (TaskBase* c = scene->firstChild; c; c = c->nextSibling) {
            if (c->flags & TaskBase::kFlagKilled) continue;
            numbers += dynamic_cast<Nubi::P2P::BlazeTimeAddEffNumTask*>(c) != nullptr;
            puffs += dynamic_cast<Nubi::P2P::BlazeTimeAddEffSmokeTask*>(c) != nullptr;
        }
        return std::pair<int, int>{numbers, puffs};
    };
    mode->showTimeAdd(0, 600);
    EXPECT_EQ(count(), (std::pair<int, int>{1, 4}));
    for (int i = 0; i < 50; ++i) frame();
    EXPECT_EQ(count(), (std::pair<int, int>{0, 0}));
}

// The flash of a lit gauge segment hides while the scene keeps the effects of its screen
// side out of sight: the dark fade over side 0, the scene's own busy mark, an open menu.
TEST_F(BlazeDisplayMatch, TheChargeFlashHidesWhileTheSceneKeepsItsEffectsOutOfSight)
{
    ASSERT_TRUE(startMatch(0));
    auto* scene = dynamic_cast<Nubi::P2P::cNubi2P*>(Nubi::Main::inGameScene);
    ASSERT_NE(scene, nullptr);
    Nubi::P2P::Effect2P* fx = scene->getEffects();
    ASSERT_NE(fx, nullptr);
    Nubi::P2P::NubiField2P* view = fx->fieldView(0);
    ASSERT_NE(view, nullptr);
    ASSERT_EQ(view->getScreenSide(), 0) << "one screen: every field on side 0";
    // A long-lived flash: it fades only from its fifth frame on.
    auto* flash = new Nubi::P2P::BlazeGaugeChargeEffTask(view, {100.0f, 100.0f});
    flash->alpha = 1.0e6f;
    ASSERT_NE(flash->sprite, nullptr);
    frame();
    EXPECT_FALSE(flash->sprite->isHidden());
    fx->setFade(64, 15, -1);
    frame();
    EXPECT_TRUE(flash->sprite->isHidden()) << "the fade overlay over side 0";
    EXPECT_FALSE(scene->isEffectBusy(1)) << "the overlay lies over side 0 only";
    fx->setFade(0, 15, -1);
    frame();
    EXPECT_FALSE(flash->sprite->isHidden());
    scene->setEffectBusy(true);
    frame();
    EXPECT_TRUE(flash->sprite->isHidden());
    EXPECT_TRUE(scene->isEffectBusy(1));
    scene->setEffectBusy(false);
    frame();
    EXPECT_FALSE(flash->sprite->isHidden());
    scene->menu.open = true;
    EXPECT_TRUE(scene->isEffectBusy(0));
    EXPECT_TRUE(scene->isEffectBusy(1));
    scene->menu.open = false;
    EXPECT_FALSE(scene->isEffectBusy(1));
}

} // namespace

} // namespace blaze_display_test
