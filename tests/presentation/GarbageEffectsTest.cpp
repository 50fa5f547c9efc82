// Garbage effects in scene 9 on the generated asset root: the streaks beside falling garbage
// (their start, their drift away from the blob, their life and last cell), and the eye and
// fragments of a broken hard garbage blob (the 2-player layout only, the 252-fragment limit,
// the count given back when the fragments die), and the stamps along the bottom of a field.
#include "DrawnSceneFixture.h"

#include "graphic/Sprite.h"
#include "presentation/HardOjamaEyeTask.h"
#include "presentation/HardOjamaPartsTask.h"
#include "presentation/NubiField2P.h"
#include "presentation/OjamaFallEffDraw.h"
#include "presentation/OjamaFallEffTask.h"
#include "presentation/OjamaStampEffTask.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace garbage_effects_test {
namespace {

using namespace Nubi::P2P;

template <typename T>
int living(TaskBase* parent)
{
    return static_cast<int>(livingChildrenOf<T>(parent).size());
}

Sprite* firstSprite(TaskBase* task)
{
    for (TaskBase::Work* w = task->firstWork; w; w = static_cast<TaskBase::Work*>(w->nextLink))
        if (auto* sprite = dynamic_cast<Sprite*>(w)) return sprite;
    return nullptr;
}

class GarbageEffects : public DrawnSceneFixture {};

TEST_F(GarbageEffects, TheTwoStreaksOfABlobStartBesideItAndDriftApart)
{
    startDrawnMatch(2);
    NubiField2P* view = fx->fieldView(0);
    ASSERT_NE(view, nullptr);
    fx->ojamaFall(0, 3.0f, 5.0f, -0.125f);
    auto streaks = livingChildrenOf<OjamaFallEffTask>(view);
    ASSERT_EQ(streaks.size(), 1u);
    OjamaFallEffTask* left = streaks[0];
    fx->ojamaFall(0, 3.0f, 5.0f, 1.125f);
    streaks = livingChildrenOf<OjamaFallEffTask>(view);
    ASSERT_EQ(streaks.size(), 2u);
    OjamaFallEffTask* right = streaks[0] == left ? streaks[1] : streaks[0];
    const float cw = view->cellSize.x, ch = view->cellSize.y;
    EXPECT_FLOAT_EQ(left->startX, (3.0f - 0.125f) * cw);
    EXPECT_FLOAT_EQ(right->startX, (3.0f + 1.125f) * cw);
    EXPECT_FLOAT_EQ(left->startY, 5.5f * ch);
    ASSERT_NE(left->drawObj, nullptr);
    EXPECT_EQ(left->drawObj->layer, OjamaFallEffDraw::kLayer);
    EXPECT_FLOAT_EQ(left->drawObj->sizeScale, view->getExtraScale().x * 2.0f / 3.0f);
    frame();
    // One frame covers the first speed: 30 to 39 fortieths of the extra scale, outwards.
    const float ex = view->getExtraScale().x;
    const float dl = left->drawObj->x - left->startX;
    const float dr = right->drawObj->x - right->startX;
    EXPECT_LE(dl, -0.75f * ex + 1e-4f);
    EXPECT_GE(dl, -0.975f * ex - 1e-4f);
    EXPECT_GE(dr, 0.75f * ex - 1e-4f);
    EXPECT_LE(dr, 0.975f * ex + 1e-4f);
    // The drift slows by a tenth a frame: it never goes past ten times the first speed.
    for (int f = 0; f < 10; ++f) frame();
    EXPECT_GT(left->drawObj->x - left->startX, 10.0f * dl);
    EXPECT_LT(right->drawObj->x - right->startX, 10.0f * dr);
}

TEST_F(GarbageEffects, AStreakFadesFromItsTwelfthFrameAndIsGoneAfterItsFifteenth)
{
    startDrawnMatch(2);
    NubiField2P* view = fx->fieldView(1);
    ASSERT_NE(view, nullptr);
    fx->ojamaFall(1, 2.0f, 6.0f, 1.125f);
    auto streaks = livingChildrenOf<OjamaFallEffTask>(view);
    ASSERT_EQ(streaks.size(), 1u);
    OjamaFallEffTask* streak = streaks[0];
    for (int f = 0; f < 11; ++f) frame();
    EXPECT_FLOAT_EQ(streak->alpha, 1.0f);
    EXPECT_EQ(streak->drawObj->u, 5.0f * 128.0f) << "timer 11 to 11.9 shows cell 5";
    frame();
    EXPECT_FLOAT_EQ(streak->alpha, 0.75f);
    frame();
    frame();
    EXPECT_EQ(living<OjamaFallEffTask>(view), 1);
    EXPECT_EQ(streak->drawObj->u, 7.0f * 128.0f);
    frame();
    EXPECT_EQ(living<OjamaFallEffTask>(view), 0) << "alpha reaches 0 on the fourth fading frame";
}

TEST_F(GarbageEffects, StreakCellsNeverPassTheStrip)
{
    OjamaFallEffDraw draw(nullptr, nullptr, nullptr);
    struct Case {
        int n;
        float u;
    };
    for (const Case& c : {Case{-3, 0.0f}, Case{0, 0.0f}, Case{4, 512.0f}, Case{7, 896.0f}, Case{8, 896.0f}, Case{99, 896.0f}}) {
        draw.setCell(c.n);
        EXPECT_EQ(draw.u, c.u) << c.n;
        EXPECT_EQ(draw.v, 640.0f);
    }
}

TEST(GarbageFragmentDirection, FirstFourFanOneWayTheLastFourTheOther)
{
    struct Case {
        int index;
        uint32_t random;
        uint16_t angle;
    };
    // (i < 4 ? i 4096 - 0x6000 : 0x6000 - i 4096) - (r >> 4) + 2048, as 16 bits.
    for (const Case& c : {Case{0, 0, 43008}, Case{3, 0, 55296}, Case{4, 0, 10240}, Case{7, 0, 63488},
                          Case{0, 0xFFFF, 38913}, Case{7, 0x1234, 63197}}) {
        EXPECT_EQ(HardOjamaPartsTask::direction(c.index, c.random), c.angle) << c.index << " " << c.random;
    }
}

TEST_F(GarbageEffects, ABrokenHardBlobShowsItsEyeAndEightFragmentsOnlyInTheTwoPlayerLayout)
{
    startDrawnMatch(2);
    NubiField2P* view = fx->fieldView(0);
    ASSERT_NE(view, nullptr);
    for (int type : {1, 2}) {
        view->layoutType = type;
        fx->hardOjamaEye(0, 3.0f, 7.0f);
        EXPECT_EQ(living<HardOjamaEyeTask>(view), 0) << type;
        EXPECT_EQ(living<HardOjamaPartsTask>(view), 0) << type;
    }
    view->layoutType = 0;
    fx->hardOjamaEye(0, 3.0f, 7.0f);
    ASSERT_EQ(living<HardOjamaEyeTask>(view), 1);
    EXPECT_EQ(living<HardOjamaPartsTask>(view), 8);
    EXPECT_EQ(fx->counters(0).counts[11], 8);
    HardOjamaEyeTask* eye = livingChildrenOf<HardOjamaEyeTask>(view)[0];
    Sprite* eyeSprite = firstSprite(eye);
    ASSERT_NE(eyeSprite, nullptr);
    const Vec2f cell = view->cellToScreen(3.0f, 7.0f);
    EXPECT_FLOAT_EQ(eyeSprite->position.x, cell.x + view->scale.x);
    EXPECT_FLOAT_EQ(eyeSprite->position.y, cell.y + 3.0f * view->scale.y);
    EXPECT_EQ(eyeSprite->layer, HardOjamaEyeTask::kLayer);
    const float startY = eyeSprite->position.y;
    // Four frames of waiting, then it rises and sways within half a cell each way.
    for (int f = 0; f < 3; ++f) frame();
    EXPECT_FLOAT_EQ(eyeSprite->position.y, startY);
    for (int f = 0; f < 20; ++f) {
        frame();
        EXPECT_LE(std::fabs(eyeSprite->position.x - eye->baseX), 0.5f * view->cellSize.x * view->scale.x + 1e-3f);
    }
    EXPECT_LT(eyeSprite->position.y, startY);
    // The fragments are gone after about 20 frames and have given their places back; the
    // eye lives about 45.
    for (int f = 0; f < 17; ++f) frame();
    EXPECT_EQ(living<HardOjamaPartsTask>(view), 0);
    EXPECT_EQ(fx->counters(0).counts[11], 0);
    EXPECT_EQ(living<HardOjamaEyeTask>(view), 1);
    for (int f = 0; f < 15; ++f) frame();
    EXPECT_EQ(living<HardOjamaEyeTask>(view), 0);
}

TEST_F(GarbageEffects, At252LivingFragmentsABreakShowsOnlyItsEye)
{
    startDrawnMatch(2);
    NubiField2P* view = fx->fieldView(1);
    ASSERT_NE(view, nullptr);
    view->layoutType = 0;
    for (int i = 0; i < 31; ++i) fx->hardOjamaEye(1, 2.0f, 8.0f);
    EXPECT_EQ(fx->counters(1).counts[11], 248);
    // The 32nd break reaches the limit after four of its fragments.
    fx->hardOjamaEye(1, 2.0f, 8.0f);
    EXPECT_EQ(fx->counters(1).counts[11], 252);
    EXPECT_EQ(living<HardOjamaPartsTask>(view), 252);
    fx->hardOjamaEye(1, 2.0f, 8.0f);
    EXPECT_EQ(living<HardOjamaEyeTask>(view), 33);
    EXPECT_EQ(living<HardOjamaPartsTask>(view), 252);
    EXPECT_EQ(fx->counters(1).counts[11], 252);
    EXPECT_EQ(fx->counters(0).counts[11], 0) << "the other player's count is its own";
}

TEST_F(GarbageEffects, StampsSlideOutFromTheBottomMiddleRunTheirCellsAndFade)
{
    startDrawnMatch(2);
    NubiField2P* view = fx->fieldView(1);
    ASSERT_NE(view, nullptr);
    fx->ojamaStamp(1, 0, 7);
    EXPECT_EQ(living<OjamaStampEffTask>(view), 0) << "no stamps unless enabled";
    fx->ojamaStamp(1, 1, 0);
    auto stamps = livingChildrenOf<OjamaStampEffTask>(view);
    ASSERT_EQ(stamps.size(), 8u);
    EXPECT_EQ(living<OjamaStampEffTask>(fx->fieldView(0)), 0) << "only the slot's own field";
    // Four a side, 4, 8 and 12 pixels (times the field scale) further out than half a cell
    // from the middle; on the bottom edge give or take two pixels.
    const Vec2f origin = view->getOrigin();
    const float middle = origin.x + view->scale.x * view->size.x / 2.0f;
    const float bottom = origin.y + view->scale.y * view->size.y;
    std::vector<float> offsets;
    for (OjamaStampEffTask* stamp : stamps) {
        ASSERT_NE(stamp->sprite, nullptr);
        const Sprite& s = *stamp->sprite;
        offsets.push_back((s.position.x - middle) / view->scale.x);
        EXPECT_LE(std::fabs(s.position.y - bottom), 2.0f * view->scale.y + 1e-3f);
        EXPECT_EQ(s.layer, OjamaStampEffTask::kLayer);
        EXPECT_EQ(s.mode, view->getScreenSide());
        EXPECT_EQ(s.blendMode, 2);
        EXPECT_EQ(s.u, 0.0f);
        EXPECT_EQ(s.v, 640.0f);
        EXPECT_EQ(s.width, 128.0f);
        EXPECT_EQ(s.texture, fx->getEffectTexture(1));
        // Outward at 112 to 487 hundredths of the extra scale a frame.
        const float side = s.position.x < middle ? -1.0f : 1.0f;
        EXPECT_GE(stamp->speed * side, 1.12f * view->getExtraScale().x - 1e-4f);
        EXPECT_LE(stamp->speed * side, 4.87f * view->getExtraScale().x + 1e-4f);
    }
    std::sort(offsets.begin(), offsets.end());
    const float half = view->cellSize.x / 2.0f;
    const std::vector<float> expected = {-(12 + half), -(8 + half), -(4 + half), -half, half, 4 + half, 8 + half, 12 + half};
    for (size_t i = 0; i < expected.size(); ++i) EXPECT_NEAR(offsets[i], expected[i], 1e-3f) << i;

    // Two frames still, then out to their side; the cells run from the stamp's eighth frame of
    // sliding, four frames each, and it fades over its last eight.
    std::vector<float> start;
    for (OjamaStampEffTask* stamp : stamps) start.push_back(stamp->sprite->position.x);
    frame();
    frame();
    for (size_t i = 0; i < stamps.size(); ++i) EXPECT_EQ(stamps[i]->sprite->position.x, start[i]) << i;
    for (int f = 0; f < 5; ++f) frame();
    for (size_t i = 0; i < stamps.size(); ++i) {
        const float moved = stamps[i]->sprite->position.x - start[i];
        EXPECT_GT(moved * (start[i] < middle ? -1.0f : 1.0f), 0.0f) << i;
    }
    TaskHandle watched;
    watched.set(stamps[0]);
    float lastU = 0.0f;
    int frames = 7;
    while (watched.get() && frames < 60) {
        const Sprite& s = *stamps[0]->sprite;
        EXPECT_GE(s.u, lastU) << frames;
        lastU = s.u;
        if (frames < 32) { EXPECT_EQ(s.alpha, 255) << frames; }
        frame();
        ++frames;
    }
    EXPECT_EQ(lastU, 7.0f * 128.0f) << "the last stamp cell";
    EXPECT_GE(frames, 40);
    EXPECT_LE(frames, 42) << "a stamp lives 42 frames";
    EXPECT_EQ(living<OjamaStampEffTask>(view), 0);
}

} // namespace
} // namespace garbage_effects_test
