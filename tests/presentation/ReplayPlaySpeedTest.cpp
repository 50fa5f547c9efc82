// The replay play-speed display: the marks of every speed index, the banner while the match
// is not running and its fade, and the label's fade in, hold and fade out.
#include "RecordingGraphic.h"

#include "presentation/ReplayPlaySpeed2P.h"
#include "runtime/TaskBase.h"
#include "support/AssetRootFixture.h"

#include <gtest/gtest.h>

#include <vector>

namespace replay_play_speed_test {

namespace {

using Nubi::P2P::ReplayPlaySpeed2P;

TEST(ReplayPlaySpeedMarks, PauseBarsAndArrowsOfEveryIndex)
{
    struct Case {
        int index;
        std::vector<float> pauses, arrows;
    };
    // From index 2 to 6 there are index - 1 arrows, 105 apart, and the first one starts 60 further
    // left for each index: index 4 gives 950 - 2 * 60 = 830, then 935 and 1040. An index outside
    // -1 to 6 yields no marks.
    const Case cases[] = {
        {-1, {950, 998}, {}},
        {0, {890, 938}, {1010}},
        {1, {890, 938}, {1010}},
        {2, {}, {950}},
        {3, {}, {890, 995}},
        {4, {}, {830, 935, 1040}},
        {6, {}, {710, 815, 920, 1025, 1130}},
        {7, {}, {}},
        {-2, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        float pauseX[2] = {}, arrowX[6] = {};
        int pauses = 0;
        const int arrows = ReplayPlaySpeed2P::markPositions(c.index, pauseX, &pauses, arrowX);
        // The counts are asserted, not just expected, because the loops below use them to index
        // the expected vectors.
        ASSERT_EQ(pauses, static_cast<int>(c.pauses.size()));
        ASSERT_EQ(arrows, static_cast<int>(c.arrows.size()));
        for (int i = 0; i < pauses; ++i) EXPECT_EQ(pauseX[i], c.pauses[i]);
        for (int i = 0; i < arrows; ++i) EXPECT_EQ(arrowX[i], c.arrows[i]);
    }
    // A pause gives -1 whatever the step is. Otherwise the step is shifted by two, so -2 to 4
    // becomes 0 to 6.
    EXPECT_EQ(ReplayPlaySpeed2P::indexFor(true, 3), -1);
    EXPECT_EQ(ReplayPlaySpeed2P::indexFor(false, -2), 0);
    EXPECT_EQ(ReplayPlaySpeed2P::indexFor(false, 4), 6);
}

// The tests call render directly, one call per frame, so the fades advance only through step().
class ReplayPlaySpeedFixture : public AssetRootFixture {
protected:
    void SetUp() override
    {
        AssetRootFixture::SetUp();
        taskSystemInit();
        owner = new TaskBase(1, nullptr);
        display = new ReplayPlaySpeed2P(owner);
    }
    void TearDown() override
    {
        taskSystemTerm();
        taskSystemInit();
        AssetRootFixture::TearDown();
    }
    // One frame of a match started or still being set up; how many rectangles it drew.
    size_t step(bool started, bool seeking, bool paused, int speedStep)
    {
        // Rectangles left from the frame before would spoil both the returned count and
        // drewLabelOf().
        g.rects.clear();
        display->render(g, !started, seeking, paused, speedStep);
        return g.rects.size();
    }
    bool drewLabelOf(int index) const
    {
        // The labels lie four to a row, 212 apart: index 3 is at 132 + 3 * 212 = 768, and index 4
        // wraps to 132 in the row at 160. The index must be 0 to 6, so the pause's -1 may not be
        // passed.
        static constexpr float kLabelU[7] = {132, 344, 556, 768, 132, 344, 556};
        static constexpr float kLabelV[7] = {96, 96, 96, 96, 160, 160, 160};
        for (const auto& r : g.rects)
            if (r.u == kLabelU[index] && r.v == kLabelV[index] && r.w == 212) return true;
        return false;
    }

    RecordingGraphic g;
    TaskBase* owner = nullptr;
    ReplayPlaySpeed2P* display = nullptr;
};

TEST_F(ReplayPlaySpeedFixture, TheBannerShowsBeforeTheStartAndFadesOverThirtyOneFrames)
{
    ASSERT_EQ(step(false, false, false, 0), 1u);
    EXPECT_EQ(display->bannerAlpha, 31);
    EXPECT_EQ(g.rects[0].a, 1.0f);
    EXPECT_EQ(display->labelAlpha, 0) << "the marks are reset at once";
    int bannerFrames = 0;
    for (int f = 0; f < 40; ++f) {
        step(true, false, false, 0);
        for (const auto& r : g.rects)
            if (r.w == 1024) ++bannerFrames;
    }
    EXPECT_EQ(bannerFrames, 30) << "alphas 30 down to 1";
    EXPECT_EQ(display->bannerAlpha, 0);
    // A seek restarts the replay with no banner.
    step(false, true, false, 0);
    // The same call without the seek raised the alpha to 31 at the top of this test.
    EXPECT_EQ(display->bannerAlpha, 0);
}

TEST_F(ReplayPlaySpeedFixture, ASpeedChangeFadesInHoldsAndFadesOutAndAChangeMidwayFadesInAgain)
{
    step(true, false, false, 0);  // index 2, the start: nothing to show
    EXPECT_EQ(display->labelAlpha, 0);
    int frames = 0;
    // The new speed has to be rendered once before fadingIn says anything about its fade. The
    // limit of 100 ends the loop if the fade never completes.
    do {
        step(true, false, false, 2);  // index 4
        ++frames;
    } while (display->fadingIn && frames < 100);
    EXPECT_EQ(frames, 31);
    EXPECT_EQ(display->labelAlpha, 31);
    EXPECT_TRUE(drewLabelOf(4));
    // The hold counts from the frame the fade-in completed: 60 frames at full alpha.
    for (int f = 0; f < ReplayPlaySpeed2P::kHoldFrames - 2; ++f) step(true, false, false, 2);
    EXPECT_EQ(display->labelAlpha, 31) << "held";
    // The checks before and after this single step fix the end of the hold to the exact frame.
    step(true, false, false, 2);
    EXPECT_EQ(display->labelAlpha, 30) << "the fade-out begins";
    for (int f = 0; f < 10; ++f) step(true, false, false, 2);
    EXPECT_EQ(display->labelAlpha, 20);
    // The step stays 2, but the pause moves the index from 4 to -1, which counts as a change and
    // turns the fade around at 20.
    step(true, false, true, 2);  // paused
    EXPECT_EQ(display->speedIndex, -1);
    EXPECT_EQ(display->labelAlpha, 21) << "fades in again from where it was";
    for (const auto& r : g.rects) EXPECT_NE(r.w, 212.0f) << "no label while paused";
}

} // namespace

} // namespace replay_play_speed_test
