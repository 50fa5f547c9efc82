// The cut-ins of the 2-player scene: which chain cut-in a request shows and when one is kept,
// the Blaze and offset cut-ins, the finish and the offset bar's motion.
#include "GeneratedMatchScene.h"
#include "match/NubiManager.h"
#include "match/Player.h"
#include "graphic/DrawList.h"
#include "graphic/Flitmark/Layer.h"
#include "graphic/Flitmark/Scene.h"
#include "graphic/FlitmarkScenePlayer.h"
#include "presentation/CutIn2P.h"
#include "presentation/CutinSousaiTask.h"
#include "presentation/cNubi2P.h"
#include "rules/NubiFieldBase.h"
#include "runtime/FileArchive.h"
#include "runtime/ResDat.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace cut_in_test {
namespace {

using Nubi::P2P::CutIn2P;
using Nubi::P2P::CutinSousaiTask;

std::string sceneName(const FlitmarkScenePlayer* player)
{
    const char* name = player && player->scene() ? player->scene()->getName() : nullptr;
    return name ? name : "";
}

class CutInScene : public GeneratedMatchScene {
protected:
    // The dispatcher of a match in play (rule 1 classic, 0 Blaze); null on failure.
    CutIn2P* startMatch(int rule = 1) { return GeneratedMatchScene::startMatch(rule) ? Nubi::P2P::cutIn2PInstance : nullptr; }
    // Frames until the slot's chain cut-in has gone (at most `limit`); the frames taken.
    int framesUntilChainGone(CutIn2P* cutIns, int slot, int limit)
    {
        for (int f = 1; f <= limit; ++f) {
            frame();
            if (!cutIns->chainPlayer(slot)) return f;
        }
        return -1;
    }
};

TEST_F(CutInScene, ChainKindsShowTheirScenesAndARunningOneIsKept)
{
    CutIn2P* cutIns = startMatch();
    ASSERT_NE(cutIns, nullptr);
    Nubi::managerInstance->setProfileOption(true);
    struct Case {
        int kind;
        const char* scene;
    };
    const Case cases[] = {{0, ""}, {1, ""}, {2, "kime1"}, {3, "kime2"}, {4, "kime3"}, {5, "hangeki"}, {6, ""}, {7, ""}, {-1, ""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        cutIns->clearSlot(0);
        cutIns->chainCutIn(0, c.kind, 5, 30);
        EXPECT_EQ(sceneName(cutIns->chainPlayer(0)), c.scene);
    }
    // A running kime1 is kept when kime3 is asked for; once it has ended the next one shows.
    cutIns->clearSlot(0);
    cutIns->chainCutIn(0, 2, 5, 30);
    FlitmarkScenePlayer* first = cutIns->chainPlayer(0);
    frame();
    cutIns->chainCutIn(0, 4, 5, 30);
    EXPECT_EQ(cutIns->chainPlayer(0), first);
    EXPECT_EQ(sceneName(cutIns->chainPlayer(0)), "kime1");
    ASSERT_GT(framesUntilChainGone(cutIns, 0, 600), 0) << "an ended cut-in is removed";
    cutIns->chainCutIn(0, 4, 5, 30);
    EXPECT_EQ(sceneName(cutIns->chainPlayer(0)), "kime3");
    // Slots outside 0..3 are refused.
    cutIns->chainCutIn(4, 2, 5, 30);
    cutIns->chainCutIn(255, 2, 5, 30);
    EXPECT_EQ(cutIns->chainPlayer(4), nullptr);
}

TEST_F(CutInScene, TheRightHandPlayersCutInsAreDrawnOnItsFieldsView)
{
    CutIn2P* cutIns = startMatch(0);
    ASSERT_NE(cutIns, nullptr);
    Nubi::managerInstance->setProfileOption(true);
    int right = -1;
    for (int slot = 0; slot < 2; ++slot)
        if (Nubi::managerInstance->getPosition(slot) == 1) right = slot;
    ASSERT_GE(right, 0);
    cutIns->chainCutIn(static_cast<uint8_t>(right), 3, 5, 30);
    cutIns->blazeCutIn(static_cast<uint8_t>(right));
    ASSERT_TRUE(cutIns->startOffsetTask(static_cast<uint8_t>(right), 40, nullptr));
    std::vector<const FlitmarkScenePlayer*> players = {cutIns->chainPlayer(right), cutIns->blazePlayer(right)};
    for (TaskBase::Work* w = cutIns->offsetTask(0) ? cutIns->offsetTask(0)->firstWork : nullptr; w;
         w = static_cast<TaskBase::Work*>(w->nextLink))
        if (auto* p = dynamic_cast<FlitmarkScenePlayer*>(w)) players.push_back(p);
    ASSERT_EQ(players.size(), 3u);
    for (const FlitmarkScenePlayer* p : players) {
        ASSERT_NE(p, nullptr);
        // Display position 1 lays the pictures out on the right; the view byte stays the
        // field's screen side (0), since the draw pass never draws objects of view byte 1.
        EXPECT_EQ(p->mode, 0) << sceneName(p);
    }
}

TEST_F(CutInScene, TheCutInSettingOffShowsNoChainButTheFinish)
{
    CutIn2P* cutIns = startMatch();
    ASSERT_NE(cutIns, nullptr);
    Nubi::managerInstance->setProfileOption(false);
    cutIns->chainCutIn(0, 3, 5, 30);
    cutIns->blazeCutIn(1);
    EXPECT_EQ(cutIns->chainPlayer(0), nullptr);
    EXPECT_EQ(cutIns->blazePlayer(1), nullptr);
    cutIns->finishCutIn();
    EXPECT_NE(cutIns->finishTask(), nullptr) << "the finish does not ask the setting";
}

TEST_F(CutInScene, ARunningOffsetHoldsBackChainKinds2To6ButNot0And1)
{
    CutIn2P* cutIns = startMatch();
    ASSERT_NE(cutIns, nullptr);
    Nubi::managerInstance->setProfileOption(true);
    ASSERT_TRUE(cutIns->startOffsetTask(1, 40, nullptr));
    // With two players the one offset handle serves both slots.
    ASSERT_NE(cutIns->offsetTask(0), nullptr);
    for (int kind = 2; kind <= 6; ++kind) {
        cutIns->chainCutIn(0, kind, 5, 30);
        EXPECT_EQ(cutIns->chainPlayer(0), nullptr) << "kind " << kind;
    }
    // The offset cut-in shows its own counter-attack through the dispatcher.
    auto* offset = static_cast<CutinSousaiTask*>(cutIns->offsetTask(0));
    offset->onFieldEvent(Nubi::Field::kFieldEventOffset);
    EXPECT_EQ(sceneName(cutIns->chainPlayer(1)), "hangeki");
    // Kinds 0 and 1 still stop the slot's extra cut-in (nothing runs there) and show nothing.
    cutIns->chainCutIn(0, 0, 5, 30);
    cutIns->chainCutIn(0, 1, 5, 30);
    EXPECT_FALSE(cutIns->isExtraCutInActive(0));
}

TEST_F(CutInScene, ABlazeCutInRestartsAndEndsTheSlotsOwnOffset)
{
    CutIn2P* cutIns = startMatch(0);
    ASSERT_NE(cutIns, nullptr);
    Nubi::managerInstance->setProfileOption(true);
    ASSERT_TRUE(cutIns->startOffsetTask(1, 40, nullptr));
    cutIns->blazeCutIn(0);
    EXPECT_NE(cutIns->offsetTask(0), nullptr) << "another slot's offset stays";
    FlitmarkScenePlayer* first = cutIns->blazePlayer(0);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(sceneName(first), "blaze");
    cutIns->blazeCutIn(1);
    EXPECT_EQ(cutIns->offsetTask(0), nullptr) << "the slot's own offset ends";
    cutIns->blazeCutIn(0);
    EXPECT_NE(cutIns->blazePlayer(0), nullptr) << "a Blaze cut-in always restarts";
}

TEST_F(CutInScene, TheFinishPlaysLoopTwiceThenOut)
{
    CutIn2P* cutIns = startMatch();
    ASSERT_NE(cutIns, nullptr);
    cutIns->finishCutIn();
    TaskBase* task = cutIns->finishTask();
    ASSERT_NE(task, nullptr);
    // The finish layer's animation, frame by frame, with the loop's rewinds counted.
    FlitmarkScenePlayer* player = nullptr;
    for (TaskBase::Work* w = task->firstWork; w; w = static_cast<TaskBase::Work*>(w->nextLink))
        if (auto* p = dynamic_cast<FlitmarkScenePlayer*>(w)) player = p;
    ASSERT_NE(player, nullptr);
    std::vector<std::string> names;
    int loopFrames = 0;
    for (int f = 0; f < 400 && cutIns->finishTask(); ++f) {
        Flitmark::LayerHandle layer = player->findLayer("finish");
        const char* name = layer ? layer->getCurrentAnimationName() : nullptr;
        if (name && (names.empty() || names.back() != name)) names.push_back(name);
        if (name && std::strcmp(name, "loop") == 0) ++loopFrames;
        frame();
    }
    EXPECT_EQ(cutIns->finishTask(), nullptr) << "the task ends after \"out\"";
    EXPECT_EQ(names, (std::vector<std::string>{"in", "loop", "out"}));
    // The generated "loop" runs 30 frames: twice is 60 (give or take the frame it starts on).
    EXPECT_NEAR(loopFrames, 60, 2);
}

TEST_F(CutInScene, TheOffsetBarStartsInTheMiddleAndRunsBetween02And08MirroredOnTheRight)
{
    CutIn2P* cutIns = startMatch();
    ASSERT_NE(cutIns, nullptr);
    Nubi::managerInstance->setProfileOption(true);
    // Nothing is pending against either player: the whole amount is offset, ratio 1.
    for (int slot : {0, 1}) {
        SCOPED_TRACE(slot);
        ASSERT_TRUE(cutIns->startOffsetTask(static_cast<uint8_t>(slot), 40, nullptr));
        auto* task = static_cast<CutinSousaiTask*>(cutIns->offsetTask(0));
        EXPECT_FLOAT_EQ(task->displayed(), 0.5f);
        EXPECT_EQ(task->state(), CutinSousaiTask::kIntro);
        for (int f = 0; f < 200 && task->state() == CutinSousaiTask::kIntro; ++f) frame();
        ASSERT_EQ(task->state(), CutinSousaiTask::kRunning);
        // The left player's bar heads for 0.8, the right player's (display position 1) for 0.2.
        EXPECT_FLOAT_EQ(task->target(), slot == 0 ? 0.8f : 0.2f);
        for (int f = 0; f < 120; ++f) {
            frame();
            ASSERT_GE(task->displayed(), 0.2f - 1e-4f);
            ASSERT_LE(task->displayed(), 0.8f + 1e-4f);
        }
        EXPECT_NEAR(task->displayed(), slot == 0 ? 0.8f : 0.2f, 1e-3);
    }
}

TEST_F(CutInScene, AnEventDuringTheIntroActsInTheFirstRunningFrame)
{
    CutIn2P* cutIns = startMatch();
    ASSERT_NE(cutIns, nullptr);
    Nubi::managerInstance->setProfileOption(true);
    ASSERT_TRUE(cutIns->startOffsetTask(0, 40, nullptr));
    auto* task = static_cast<CutinSousaiTask*>(cutIns->offsetTask(0));
    task->onFieldEvent(Nubi::Field::kFieldEventGarbageDrop);
    EXPECT_EQ(task->state(), CutinSousaiTask::kIntro);
    int f = 0;
    while (task->state() == CutinSousaiTask::kIntro && f++ < 200) frame();
    ASSERT_EQ(task->state(), CutinSousaiTask::kRunning) << "the intro's end enters running";
    frame();
    EXPECT_EQ(task->state(), CutinSousaiTask::kSettling);
    EXPECT_FLOAT_EQ(task->target(), 0.0f) << "a garbage drop slides toward the loser's end";
    // It settles, plays its ending and goes.
    for (int g = 0; g < 600 && cutIns->offsetTask(0); ++g) frame();
    EXPECT_EQ(cutIns->offsetTask(0), nullptr);
}

TEST_F(CutInScene, AfterItsFieldIsDestroyedTheOffsetTaskNeverTouchesIt)
{
    CutIn2P* cutIns = startMatch();
    ASSERT_NE(cutIns, nullptr);
    Nubi::managerInstance->setProfileOption(true);
    Nubi::Field::NubiFieldBase* field = Nubi::managerInstance->getMatchPlayer(0)->getField();
    ASSERT_TRUE(cutIns->startOffsetTask(0, 40, field));
    auto* task = static_cast<CutinSousaiTask*>(cutIns->offsetTask(0));
    EXPECT_EQ(task->field(), field);
    // As the field's destructor does, without destroying the match's field: it tells its
    // listeners and then holds them no more.
    field->removeListener(task);
    task->onFieldDestroyed();
    EXPECT_EQ(task->field(), nullptr);
    EXPECT_EQ(cutIns->offsetTask(0), nullptr) << "killed at once";
    frame();
}

TEST(CutInOffsetRules, OffsetsNeedAChainTotalOf12And18PendingOutsideTheBlazePhase)
{
    struct Case {
        bool blazeRule, inBlaze;
        int total, amount;
        bool accepted;
    };
    const Case cases[] = {
        {false, false, 12, 18, true}, {false, false, 11, 18, false}, {false, false, 12, 17, false},
        {true, true, 40, 40, false},  {true, false, 40, 40, true},   {false, true, 40, 40, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CutIn2P::offsetAccepted(c.blazeRule, c.inBlaze, c.total, c.amount), c.accepted)
            << c.blazeRule << c.inBlaze << " " << c.total << " " << c.amount;
}

TEST(CutInOffsetRules, EasingSwayAndLoopTime)
{
    // A frame step of 0 leaves the value; a step of 1 moves half the way.
    EXPECT_FLOAT_EQ(CutinSousaiTask::eased(0.5f, 0.8f, 0.0f), 0.5f);
    EXPECT_FLOAT_EQ(CutinSousaiTask::eased(0.5f, 0.8f, 1.0f), 0.65f);
    // The loop time wraps by its period; a period of 0 never divides.
    EXPECT_NEAR(CutinSousaiTask::wrapped(23.5f, 1.0f, 24.0f), 0.5f, 1e-4);
    EXPECT_FLOAT_EQ(CutinSousaiTask::wrapped(3.0f, 0.0f, 24.0f), 3.0f);
    const float noPeriod = CutinSousaiTask::wrapped(3.0f, 1.0f, 0.0f);
    EXPECT_TRUE(std::isfinite(noPeriod));
    EXPECT_FLOAT_EQ(noPeriod, 4.0f);
    // The sway: 0.007 sin(a) + 0.02 sin(b + 7.5°), within 0.027 of the value, clamped to 0..1.
    EXPECT_NEAR(CutinSousaiTask::swayed(0.5f, 0.0f, 0.0f), 0.5f + 0.02f * std::sin(7.5f * 3.14159265f / 180.0f), 0.0011f);
    for (float a = 0.0f; a < 6.3f; a += 0.37f)
        for (float b = 0.0f; b < 6.3f; b += 0.41f) {
            const float v = CutinSousaiTask::swayed(0.5f, a, b);
            ASSERT_LE(std::fabs(v - 0.5f), 0.0271f);
        }
    EXPECT_EQ(CutinSousaiTask::swayed(0.0f, 4.71f, 4.71f), 0.0f);
    EXPECT_EQ(CutinSousaiTask::swayed(1.0f, 1.57f, 1.4f), 1.0f);
}

TEST(CutInArchives, CharacterCodesAndTheRightHandVariants)
{
    EXPECT_STREQ(Nubi::P2P::characterArchiveCode(0), "k04");
    EXPECT_STREQ(Nubi::P2P::characterArchiveCode(23), "k01");
    EXPECT_STREQ(Nubi::P2P::characterArchiveCode(12), "k23");
    EXPECT_EQ(Nubi::P2P::characterArchiveCode(-1), nullptr);
    EXPECT_EQ(Nubi::P2P::characterArchiveCode(24), nullptr);
    EXPECT_EQ(CutIn2P::openCutInCharacterArchive(24, 0, 2, false), 0xFFFFFFFFu) << "no archive for a bad id";
    EXPECT_EQ(CutIn2P::openOffsetCharacterArchive(-5, 1, 2, false), 0xFFFFFFFFu);
    EXPECT_EQ(CutIn2P::createChainCutInTexture(0xFFFFFFFFu, nullptr, 2), nullptr);
}

} // namespace
} // namespace cut_in_test
