// The field task's views, computed and drawn into a recording renderer: geometry of the
// background, digits, next pieces, score, warnings and the chain hint, and their counters.
#include "RecordingGraphic.h"

#include "graphic/DrawList.h"
#include "online/MatchSettings.h"
#include "presentation/ChainHint.h"
#include "presentation/FieldBg2P.h"
#include "presentation/FieldNubi2P.h"
#include "presentation/NextNubi2P.h"
#include "presentation/cNubi2P.h"
#include "presentation/NubiField2P.h"
#include "presentation/PresentGfx.h"
#include "presentation/Score2P.h"
#include "presentation/WarningOjama2P.h"
#include "runtime/TaskBase.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace field_views_test {

namespace {

using namespace Nubi::P2P;

// A field task on the game's allocator, deleted at the end of the scope.
struct OwnedField {
    OwnedField(int player, int position) : task(new NubiField2P(nullptr, player, position)) {}
    ~OwnedField()
    {
        TaskBase::kill(task);
        taskDeleteDead();
    }
    NubiField2P* operator->() const { return task; }
    NubiField2P& operator*() const { return *task; }
    NubiField2P* task;
};

class PresentFieldViews : public ::testing::Test {
protected:
    void SetUp() override
    {
        taskSystemInit();
        setPresentGfx(&g);
        g.reset();
        savedRule_ = matchSettings.rule;
        matchSettings.rule = 1;
    }
    void TearDown() override
    {
        setPresentGfx(nullptr);
        matchSettings.rule = savedRule_;
        taskSystemTerm();
        taskSystemInit();
    }
    RecordingGraphic g;
    int savedRule_ = 1;
};

TEST_F(PresentFieldViews, DrawNumberLeavesLeadingZerosEmptyUnlessAsked)
{
    OwnedField owned(0, 0);
    NubiField2P& field = *owned;
    struct Case {
        int value, divisor;
        bool zeros;
        std::vector<std::pair<float, int>> digits;  // x and digit
    };
    const Case cases[] = {
        {7, 100, false, {{96, 7}}},
        {7, 100, true, {{0, 0}, {48, 0}, {96, 7}}},
        {1234, 100, false, {{0, 9}, {48, 3}, {96, 4}}},
        {-5, 100, false, {{96, 0}}},
        {0, 10, true, {{0, 0}, {48, 0}}},
        {5, 0, true, {}},
    };
    const SpriteCell* d = digitCells2P();
    for (const Case& c : cases) {
        g.reset();
        field.drawNumber(0, 10, 0, c.value, c.divisor, 2, c.zeros);
        // One draw, six vertices a digit; the first is the digit's top-left corner.
        ASSERT_EQ(g.vertices.size(), 6 * c.digits.size()) << c.value;
        EXPECT_LE(g.drawCalls, 1);
        for (size_t i = 0; i < c.digits.size(); ++i) {
            const RecordingGraphic::Vertex& v = g.vertices[6 * i];
            EXPECT_EQ(v.x, c.digits[i].first) << c.value;
            EXPECT_EQ(v.y, 10.0f);
            EXPECT_EQ(v.u, d[c.digits[i].second].u) << c.value;
            EXPECT_EQ(v.v, d[c.digits[i].second].v) << c.value;
            EXPECT_EQ(g.vertices[6 * i + 5].x, c.digits[i].first + 48.0f);
        }
    }
}

TEST_F(PresentFieldViews, OriginsAndCellsOfBothFields)
{
    struct Case {
        int position;
        float x, y;
    };
    const Case cases[] = {{0, 272, 159}, {1, 1248, 159}, {2, 272, 159}, {3, 1248, 159}, {5, 1248, 159}};
    for (const Case& c : cases) {
        EXPECT_EQ(fieldOrigin(c.position).x, c.x);
        EXPECT_EQ(fieldOrigin(c.position).y, c.y);
    }
    OwnedField owned(1, 1);
        NubiField2P& field = *owned;
    const Vec2f p = field.cellToScreen(2.0f, 3.0f);
    EXPECT_EQ(p.x, 1248.0f + 128.0f);
    EXPECT_EQ(p.y, 159.0f + 180.0f);
    field.setLayoutType(2);
    EXPECT_EQ(field.cellSize.x, 40.0f);
    field.setLayoutType(9);
    EXPECT_EQ(field.getLayoutType(), 0);
    field.refreshTopAnchor();
    EXPECT_EQ(field.topAnchor.x, 1248.0f + 200.0f);
    EXPECT_EQ(field.topAnchor.y, 157.0f);
    field.moveTo(1000, 100);
    EXPECT_EQ(field.getOrigin().x, 1000.0f);
    // The 2-player field's columns start a tenth of a cell in.
    field.columnStart = 0.0f;
    field.placeViews();
    EXPECT_FLOAT_EQ(field.columnStart, 0.1f);
}

TEST_F(PresentFieldViews, BevelLevelsFollowTheTurn)
{
    struct Case {
        uint16_t angle;
        int level;
        bool back;
    };
    const Case cases[] = {{0, 6, false},      {0x2000, 3, false}, {0x4000, 0, true},  {0x6000, 3, true},
                          {0x8000, 6, true},  {0xC000, 0, false}, {0x1000, 4, false}, {0xFFFF, 5, false}};
    for (const Case& c : cases) {
        EXPECT_EQ(FieldBg2P::getBevelLevel(c.angle), c.level) << c.angle;
        EXPECT_EQ(FieldBg2P::showsBack(c.angle), c.back) << c.angle;
    }
}

TEST_F(PresentFieldViews, TheDepthProfileOfTheScene)
{
    cNubi2P::applyDepthProfile();
    struct Case {
        int first, last;
        float depth;
    };
    const Case cases[] = {{0, 0, 0},     {1, 10, -20},   {11, 20, 0},    {21, 30, 15},   {31, 40, 16},
                          {41, 50, 19},  {51, 55, 24},   {56, 75, 0},    {76, 80, 25},   {81, 90, 27},
                          {91, 100, 28}, {101, 126, 40}, {127, 127, 60}};
    for (const Case& c : cases)
        for (int layer = c.first; layer <= c.last; ++layer) EXPECT_EQ(drawListDepth[layer], c.depth) << layer;
    std::memset(drawListDepth, 0, sizeof drawListDepth);
}

TEST_F(PresentFieldViews, LinksBreakAtAWholeCellClassicAndOneAndAHalfBlaze)
{
    EXPECT_TRUE(FieldNubi2P::keepsSideLink(0.99f, 1.0f));
    EXPECT_FALSE(FieldNubi2P::keepsSideLink(1.0f, 1.0f));
    EXPECT_TRUE(FieldNubi2P::keepsSideLink(-0.99f, 1.0f));
    EXPECT_TRUE(FieldNubi2P::keepsSideLink(-1.0f, 1.0f));
    EXPECT_FALSE(FieldNubi2P::keepsSideLink(-1.01f, 1.0f));
    EXPECT_TRUE(FieldNubi2P::keepsSideLink(1.0f, 1.5f));
    EXPECT_TRUE(FieldNubi2P::keepsSideLink(1.49f, 1.5f));
    EXPECT_FALSE(FieldNubi2P::keepsSideLink(1.5f, 1.5f));
}

TEST_F(PresentFieldViews, OnlyTheAnimatedFramesStepAndNeverIntoTheStillCells)
{
    struct Case {
        int base, cell;
        float step;  // of small 72, big 136
    };
    const Case cases[] = {
        {0, 15, 72},      // a colour blob and its links: the small step
        {160, 160, 72},   // garbage
        {164, 164, 136},  // the first animated frame
        {164, 174, 136},  // linked up to the last animated frame
        {170, 176, 0},    // linked into the hard garbage cells: still
        {174, 179, 0},    // into the wall
        {175, 175, 0},    // hard garbage itself
        {179, 185, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FieldNubi2P::animationStep(c.base, c.cell, 72.0f, 136.0f), c.step) << c.base << " -> " << c.cell;
}

// A record of four columns 20 pixels apart (slice width 20), tops at 0 and bottoms at 60.
FieldNubi2P::Record sliceRecordAtOrigin()
{
    FieldNubi2P::Record r{};
    for (int k = 0; k < 4; ++k) {
        r.x[2 * k] = r.x[2 * k + 1] = 20.0f * static_cast<float>(k);
        r.y[2 * k] = 0.0f;
        r.y[2 * k + 1] = 60.0f;
    }
    return r;
}

TEST_F(PresentFieldViews, ASliceRecordSpreadsFourColumnsOverTheDrawnWidth)
{
    // Position (2, 3), offset (0.5, 0.25), second scale (1.2, 0.9), cell 64 x 60 on screen,
    // column offsets 0.1 and -0.5; skin cell (100, 50) 60 x 56 texels shifted by 72.
    const FieldNubi2P::SliceInput in{2.0f, 3.0f, 0.5f, 0.25f, 1.2f, 0.9f, 100.0f, 50.0f, 60.0f, 56.0f, 72.0f,
                                     64.0f, 60.0f, 0.1f, -0.5f};
    FieldNubi2P::Record r{};
    FieldNubi2P::buildSliceBase(r, in);
    // Left (2 + 0.1 - 0.5) x 64 = 102.4, a slice 1.2 x 64 / 3 = 25.6 wide; top (3 - 0.5 -
    // 0.25) x 60 = 135, bottom 135 + 0.9 x 60 = 189; u from 172 in steps of 60 / 3.
    static constexpr float kX[4] = {102.4f, 128.0f, 153.6f, 179.2f};
    static constexpr float kU[4] = {172.0f, 192.0f, 212.0f, 232.0f};
    for (int k = 0; k < 4; ++k) {
        EXPECT_NEAR(r.x[2 * k], kX[k], 1e-3f) << k;
        EXPECT_NEAR(r.x[2 * k + 1], kX[k], 1e-3f) << k;
        EXPECT_FLOAT_EQ(r.y[2 * k], 135.0f) << k;
        EXPECT_FLOAT_EQ(r.y[2 * k + 1], 189.0f) << k;
        EXPECT_FLOAT_EQ(r.u[2 * k], kU[k]) << k;
        EXPECT_FLOAT_EQ(r.u[2 * k + 1], kU[k]) << k;
        EXPECT_FLOAT_EQ(r.v[2 * k], 50.0f) << k;
        EXPECT_FLOAT_EQ(r.v[2 * k + 1], 106.0f) << k;
    }
}

TEST_F(PresentFieldViews, ASliceRecordMeetsItsRightNeighbourHalfway)
{
    // Neighbour from x 80, top 10, bottom 70: the last column moves half the gap (to 70)
    // and halfway to its top and bottom; the third column takes half the excess width.
    FieldNubi2P::Record r = sliceRecordAtOrigin();
    FieldNubi2P::Record below{};
    FieldNubi2P::sliceLinkRight(r, 20.0f, 80.0f, 10.0f, 70.0f, &below);
    EXPECT_FLOAT_EQ(r.x[6], 70.0f);
    EXPECT_FLOAT_EQ(r.x[7], 70.0f);
    EXPECT_FLOAT_EQ(r.y[6], 5.0f);
    EXPECT_FLOAT_EQ(r.y[7], 65.0f);
    EXPECT_FLOAT_EQ(r.x[4], 45.0f);
    EXPECT_FLOAT_EQ(r.x[5], 45.0f);
    EXPECT_FLOAT_EQ(r.y[4], 2.5f);
    EXPECT_FLOAT_EQ(r.y[5], 62.5f);
    EXPECT_FLOAT_EQ(r.x[0], 0.0f) << "the left columns stay";
    EXPECT_FLOAT_EQ(r.x[2], 20.0f);
    EXPECT_FLOAT_EQ(below.x[4], 45.0f);
    EXPECT_FLOAT_EQ(below.y[4], 62.5f);
    EXPECT_FLOAT_EQ(below.x[6], 70.0f);
    EXPECT_FLOAT_EQ(below.y[6], 65.0f);
    EXPECT_FLOAT_EQ(below.x[0], 0.0f) << "only the right columns are handed down";

    // A neighbour that overlaps (gap below 0) leaves the x where they were.
    FieldNubi2P::Record tight = sliceRecordAtOrigin();
    FieldNubi2P::sliceLinkRight(tight, 20.0f, 50.0f, 0.0f, 60.0f, nullptr);
    EXPECT_FLOAT_EQ(tight.x[6], 60.0f);
    EXPECT_FLOAT_EQ(tight.x[4], 40.0f);
    EXPECT_FLOAT_EQ(tight.y[6], 0.0f);
}

TEST_F(PresentFieldViews, ASliceRecordTakesItsLeftNeighboursLastColumn)
{
    FieldNubi2P::Record left{};
    left.x[6] = -10.0f;
    left.y[6] = 4.0f;
    left.x[7] = -12.0f;
    left.y[7] = 66.0f;
    FieldNubi2P::Record r = sliceRecordAtOrigin();
    FieldNubi2P::Record below{};
    FieldNubi2P::sliceLinkLeft(r, 20.0f, left, &below);
    EXPECT_FLOAT_EQ(r.x[0], -10.0f);
    EXPECT_FLOAT_EQ(r.y[0], 4.0f);
    EXPECT_FLOAT_EQ(r.x[1], -12.0f);
    EXPECT_FLOAT_EQ(r.y[1], 66.0f);
    // Column 1 gives back half of column 0's extra width: (20 - 30) / 2 and (20 - 32) / 2.
    EXPECT_FLOAT_EQ(r.x[2], 15.0f);
    EXPECT_FLOAT_EQ(r.x[3], 14.0f);
    EXPECT_FLOAT_EQ(r.y[2], 2.0f);
    EXPECT_FLOAT_EQ(r.y[3], 63.0f);
    EXPECT_FLOAT_EQ(r.x[6], 60.0f) << "the right columns stay";
    EXPECT_FLOAT_EQ(below.x[0], -12.0f);
    EXPECT_FLOAT_EQ(below.y[0], 66.0f);
    EXPECT_FLOAT_EQ(below.x[2], 14.0f);
    EXPECT_FLOAT_EQ(below.y[2], 63.0f);
    EXPECT_FLOAT_EQ(below.x[4], 0.0f);
}

TEST_F(PresentFieldViews, DropShadowsSitHalfTheirTrailRightAndDown)
{
    struct Case {
        float trail;
        uint8_t alpha;
        float x, y, offsetX, offsetY, scaleX, scaleY, columnOffset;
        bool drawn;
        float left, top, width, height;
    };
    // 64 x 60 cells: x = (x + t / 2 - offset x) * 64, top = (y + t / 2 + column offset -
    // offset y) * 60, size = scale * cell.
    const Case cases[] = {
        {1.0f, 255, 2, 5, 0, 0, 1, 1, 0, true, 160, 330, 64, 60},
        {0.5f, 255, 2, 5, 0, 0, 1, 1, 0.25f, true, 144, 330, 64, 60},
        {1.0f, 128, 0, -1, 0.5f, 0.25f, 0.5f, 1.5f, 0, true, 0, -45, 32, 90},
        {0.0f, 255, 2, 5, 0, 0, 1, 1, 0, false, 0, 0, 0, 0},
        {-0.25f, 255, 2, 5, 0, 0, 1, 1, 0, false, 0, 0, 0, 0},
        {1.0f, 0, 2, 5, 0, 0, 1, 1, 0, false, 0, 0, 0, 0},
        {std::nanf(""), 255, 2, 5, 0, 0, 1, 1, 0, false, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        const FieldNubi2P::TrailInput in{c.trail,  c.alpha,  c.x,      c.y,           c.offsetX, c.offsetY,
                                         c.scaleX, c.scaleY, c.columnOffset, 64.0f, 60.0f};
        FieldNubi2P::TrailQuad q{};
        ASSERT_EQ(FieldNubi2P::dropTrailQuad(in, q), c.drawn) << c.trail << " " << int(c.alpha);
        if (!c.drawn) continue;
        EXPECT_FLOAT_EQ(q.x, c.left) << c.trail;
        EXPECT_FLOAT_EQ(q.y, c.top) << c.trail;
        EXPECT_FLOAT_EQ(q.width, c.width);
        EXPECT_FLOAT_EQ(q.height, c.height);
    }
}

TEST_F(PresentFieldViews, LossMarksCycleInSeventyFourFrames)
{
    LossMarkSequence marks;
    struct Step {
        int frames;
        int step;
    };
    // Frame by frame at normal speed: the step after each boundary.
    const Step checks[] = {{39, 0}, {40, 1}, {44, 2}, {52, 3}, {56, 4}, {58, 5}, {72, 12}, {73, 12}, {74, 0}};
    int done = 0;
    for (const Step& c : checks) {
        for (; done < c.frames; ++done) marks.advance(1.0f);
        EXPECT_EQ(marks.step, c.step) << c.frames;
    }
    EXPECT_FLOAT_EQ(marks.timer, 0.0f);
    EXPECT_TRUE(LossMarkSequence::kTable[1].mirrored);
    EXPECT_FALSE(LossMarkSequence::kTable[4].mirrored);
    // At double speed the cycle takes half the drawn frames.
    LossMarkSequence fast;
    for (int i = 0; i < 37; ++i) fast.advance(2.0f);
    EXPECT_EQ(fast.step, 0);
    // A step that overshoots its duration starts the next one at 0: the overshoot is
    // dropped, and one advance never passes more than one step.
    struct Odd {
        float speed;
        int calls;
        int step;
        float timer;
    };
    const Odd odd[] = {
        {3.0f, 14, 1, 0.0f},   // 42 frames end step 0; its 2 extra frames are dropped
        {3.0f, 15, 1, 3.0f},   // so step 1 (4 frames) has not ended yet
        {3.0f, 16, 2, 0.0f},
        {100.0f, 1, 1, 0.0f},  // a huge step ends only the current step
        {100.0f, 3, 3, 0.0f},
    };
    for (const Odd& c : odd) {
        LossMarkSequence m;
        for (int i = 0; i < c.calls; ++i) m.advance(c.speed);
        EXPECT_EQ(m.step, c.step) << c.speed << " x " << c.calls;
        EXPECT_FLOAT_EQ(m.timer, c.timer) << c.speed << " x " << c.calls;
    }
}

TEST_F(PresentFieldViews, BlazeTimeSecondsAndPulse)
{
    struct Case {
        uint32_t frames;
        int seconds;
        bool pulses;
    };
    const Case cases[] = {{0, 0, true},  {1, 0, true},    {60, 0, true},    {61, 1, true},
                          {360, 5, true}, {361, 6, false}, {3600, 59, false}, {3601, 60, false}};
    for (const Case& c : cases) {
        EXPECT_EQ(FieldNubi2P::blazeSeconds(c.frames), c.seconds) << c.frames;
        EXPECT_EQ(FieldNubi2P::blazeTimePulses(c.frames), c.pulses) << c.frames;
    }
}

TEST_F(PresentFieldViews, FlagPulseIsATriangleOverSixteenFrames)
{
    EXPECT_FLOAT_EQ(FieldNubi2P::pulseAt(0), 16.0f / 255.0f);
    EXPECT_FLOAT_EQ(FieldNubi2P::pulseAt(7), 128.0f / 255.0f);
    EXPECT_FLOAT_EQ(FieldNubi2P::pulseAt(8), 128.0f / 255.0f);
    EXPECT_FLOAT_EQ(FieldNubi2P::pulseAt(15), 16.0f / 255.0f);
    EXPECT_FLOAT_EQ(FieldNubi2P::pulseAt(16), 16.0f / 255.0f);
}

TEST_F(PresentFieldViews, NextPiecesRestAndSlide)
{
    struct Case {
        int index;
        float b;
        int position;
        int blobs;
        float x, y, scale;
    };
    const Case cases[] = {
        {0, 0.0f, 0, 2, 479 - 32, 64, 1.0f},
        {1, 0.0f, 0, 2, 518 - 25.6f, 183, 0.8f},
        {2, 0.0f, 0, 2, 518 - 25.6f, 384, 0.8f},
        {1, 0.5f, 0, 2, 498.5f - 28.8f, 123.5f, 0.9f},
        {0, 0.0f, 0, 3, 479 - 64, 64, 1.0f},
        {0, 0.0f, 1, 2, -81 - 32, 64, 1.0f},
        {2, 0.0f, 1, 4, -132 - 25.6f - 32, 384, 0.8f},
        {0, 1.0f, 0, 2, 479 - 32, -192, 1.0f},
    };
    for (const Case& c : cases) {
        const NextNubi2P::Placement p = NextNubi2P::placement(c.index, c.b, c.position, c.blobs);
        EXPECT_NEAR(p.x, c.x, 1e-4) << c.index << " " << c.b;
        EXPECT_NEAR(p.y, c.y, 1e-4) << c.index << " " << c.b;
        EXPECT_NEAR(p.scale, c.scale, 1e-6) << c.index << " " << c.b;
    }
}

// The window of a field on the left and of one on the right: where its back (which clips
// the pieces) and its front stand beside the field and where each is cut from the sheet.
// The third piece waits below the window, and the sheet's four parts do not overlap.
TEST_F(PresentFieldViews, NextWindowPartsStandBesideTheirField)
{
    struct Case {
        int position;
        bool back;
        NextNubi2P::WindowRect rect;
    };
    const Case cases[] = {
        {0, true, {422, -22, 332, 4, 156, 304}},
        {0, false, {426, -22, 4, 4, 156, 304}},
        {1, true, {-176, -22, 496, 4, 156, 304}},
        {1, false, {-176, -22, 168, 4, 156, 304}},
        {2, true, {422, -22, 332, 4, 156, 304}},
        {3, false, {-176, -22, 168, 4, 156, 304}},
    };
    for (const Case& c : cases) {
        const NextNubi2P::WindowRect r = NextNubi2P::windowRect(c.position, c.back);
        EXPECT_EQ((std::vector<float>{r.x, r.y, r.u, r.v, r.width, r.height}),
                  (std::vector<float>{c.rect.x, c.rect.y, c.rect.u, c.rect.v, c.rect.width, c.rect.height}))
            << "position " << c.position << (c.back ? " back" : " front");
    }
    const NextLayout& l = NextNubi2P::kLayout;
    for (int position : {0, 1}) {
        const NextNubi2P::WindowRect back = NextNubi2P::windowRect(position, true);
        const NextNubi2P::Placement third = NextNubi2P::placement(2, 0.0f, position, 2);
        EXPECT_GE(third.y - l.cellHeight * third.scale, back.y + back.height) << position;
    }
    const NextNubi2P::WindowRect parts[4] = {NextNubi2P::windowRect(0, false), NextNubi2P::windowRect(1, false),
                                             NextNubi2P::windowRect(0, true), NextNubi2P::windowRect(1, true)};
    for (int i = 1; i < 4; ++i) EXPECT_GT(parts[i].u, parts[i - 1].u + parts[i - 1].width);
    EXPECT_LE(parts[3].u + parts[3].width, 1024.0f);
}

TEST_F(PresentFieldViews, WarningRowsTradeBrightness)
{
    EXPECT_EQ(WarningOjama2P::greyLevel(0, 0.0f), 31);
    EXPECT_EQ(WarningOjama2P::greyLevel(1, 0.0f), 16);
    EXPECT_EQ(WarningOjama2P::greyLevel(0, 1.0f), 16);
    EXPECT_EQ(WarningOjama2P::greyLevel(1, 1.0f), 31);
}

TEST_F(PresentFieldViews, ChainHintLevelsAndTheScoreItHides)
{
    auto* field = new NubiField2P(nullptr, 0, 0);
    field->createViews();
    ChainHint* hint = field->getChainHint();
    ASSERT_NE(hint, nullptr);
    ASSERT_NE(field->getScore(), nullptr);
    EXPECT_EQ(hint->layer, 53);
    uint8_t map[130] = {};
    map[8 * 3 + 1] = 1;
    map[8 * 14 + 6] = 1;
    map[8 * 2 + 2] = 1;
    struct Case {
        int links;
        bool shown;
        int level;
    };
    const Case cases[] = {{1, false, 0}, {2, true, 0}, {5, true, 3}, {7, true, 5}, {8, true, 6}, {19, true, 6}, {0, false, 6}};
    for (const Case& c : cases) {
        map[128] = static_cast<uint8_t>(c.links);
        hint->onChainHint(map);
        EXPECT_EQ(hint->shown != 0, c.shown) << c.links;
        EXPECT_EQ(field->getScore()->isHidden(), c.shown) << c.links;
        if (c.shown) {
            EXPECT_EQ(hint->level, c.level) << c.links;
        }
    }
    map[128] = 4;
    hint->onChainHint(map);
    ASSERT_EQ(hint->cellCount, 3);
    EXPECT_EQ(hint->cells[0], 18);
    EXPECT_EQ(hint->cells[1], 25);
    EXPECT_EQ(hint->cells[2], 118);
    hint->onHideChainHint();
    EXPECT_EQ(hint->shown, 0);
    EXPECT_EQ(hint->hold, 30);
    EXPECT_FALSE(field->getScore()->isHidden());
    // A field that goes first leaves the view with nothing to detach from.
    hint->onFieldDestroyed();
    EXPECT_EQ(hint->field, nullptr);
    TaskBase::kill(field);
    taskDeleteDead();
}

TEST_F(PresentFieldViews, ViewsOfEachRuleOnTheirLayers)
{
    struct Case {
        int rule;
        int objects;
    };
    // Classic: pieces, background, one warning, score, chain hint, next; Blaze one warning more.
    const Case cases[] = {{1, 6}, {0, 7}, {2, 0}};
    for (const Case& c : cases) {
        matchSettings.rule = c.rule;
        OwnedField owned(1, 1);
        NubiField2P& field = *owned;
        field.createViews();
        int count = 0;
        for (TaskBase::Work* w = field.firstWork; w; w = static_cast<TaskBase::Work*>(w->nextLink)) ++count;
        EXPECT_EQ(count, c.objects) << c.rule;
        if (c.objects) {
            ASSERT_NE(field.getBackground(), nullptr);
            EXPECT_EQ(field.getBackground()->layer, 90);
            EXPECT_EQ(field.getBackground()->flipX, 1);
        }
    }
}

} // namespace

} // namespace field_views_test
