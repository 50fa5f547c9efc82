// The game commands of the script language on a running headless match.

#include "match/InGameScene.h"
#include "match/MatchSettings.h"
#include "match/NubiManager.h"
#include "match/Operate.h"
#include "match/Player.h"
#include "rules/BlazeGauge.h"
#include "rules/NubiFieldBase.h"
#include "runtime/Input.h"
#include "runtime/Random.h"
#include "runtime/TaskBase.h"
#include "solo/ScriptCommands.h"
#include "solo/TNubiScript.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace script_commands_test {

namespace {

// A headless match of a rule, played until its first game runs; slot 1 is a computer.
class ScriptCommandsTest : public ::testing::Test {
protected:
    void start(int rule)
    {
        matchSetupLocal(rule, 2, 1);
        std::memset(::Input::inputPlayerStates, 0, sizeof ::Input::inputPlayerStates);
        taskSystemInit();
        randSeed(5);
        scene_ = new Nubi::Main::HeadlessScene(nullptr);
        for (int f = 0; f < 2000 && scene_->state != 14; ++f) frame();
        ASSERT_EQ(scene_->state, 14) << "the first game runs";
        ASSERT_NE(player(), nullptr);
    }
    void TearDown() override
    {
        taskSystemTerm();
        taskSystemInit();
        matchSettings = MatchSettings{};
        Nubi::Script::releaseSoundSlots();
    }
    void frame()
    {
        taskManagerUpdate();
        taskDeleteDead();
    }
    TNubiScript* script(const std::string& text) { return TNubiScript::fromText(scene_, text.data(), text.size()); }
    Nubi::Player::NubiPlayerBase* player() const { return scene_->getManager()->getMatchPlayer(0); }

    Nubi::Main::HeadlessScene* scene_ = nullptr;
};

} // namespace

TEST_F(ScriptCommandsTest, FallLevelIsClampedAndHasAFloorOfFour)
{
    start(1);
    TNubiScript* s = script(":a SetFallLevel 0 return :b SetFallLevel 4 return :c SetFallLevel 300 return :d SetFallLevel -9 return");
    struct Case {
        const char* label;
        float speed;
    } cases[] = {{"a", 0.0078125f}, {"b", 0.0078125f}, {"c", 0.498046875f}, {"d", 0.0078125f}};
    for (const Case& k : cases) {
        player()->getField()->setFallSpeed(0.25f);
        s->runLabel(k.label);
        EXPECT_EQ(player()->getField()->getFallSpeed(), k.speed) << k.label;
    }
}

TEST_F(ScriptCommandsTest, EnableTurnClearsTheNoTurnFlagAndZeroSetsIt)
{
    start(1);
    TNubiScript* s = script(":off SetEnableTurn 0 return :on SetEnableTurn 1 return :all SetAllClear 1 SetSousai 0 return");
    s->runLabel("off");
    EXPECT_NE(player()->getRuleRecord().flags & 0x2000u, 0u);
    s->runLabel("on");
    EXPECT_EQ(player()->getRuleRecord().flags & 0x2000u, 0u);
    const uint32_t before = player()->getRuleRecord().flags;
    s->runLabel("all");
    EXPECT_EQ(player()->getRuleRecord().flags, (before | 0x10u) & ~0x1u) << "only the named flags change";
}

TEST_F(ScriptCommandsTest, BlazeCommandsActOnlyUnderTheBlazeRule)
{
    start(0);
    auto* blaze = dynamic_cast<Nubi::Player::BlazePlayer*>(player());
    ASSERT_NE(blaze, nullptr);
    Nubi::BlazeGauge* gauge = blaze->getBlazeGauge();
    ASSERT_NE(gauge, nullptr);
    TNubiScript* s = script(":off SetBlaze 0 return :on SetBlaze 1 return :dec DecBlazeTimer 500 return :dec5 DecBlazeTimer 5 return");
    s->runLabel("off");
    EXPECT_EQ(blaze->blazeEnabled, 0);
    gauge->time = 100;
    s->runLabel("dec5");
    EXPECT_EQ(gauge->time, 95u);
    s->runLabel("dec");
    EXPECT_EQ(gauge->time, 0u) << "the timer stops at 0";
    // Under the classic rule the same commands change nothing.
    matchSettings.rule = 1;
    gauge->time = 100;
    s->runLabel("on");
    s->runLabel("dec");
    EXPECT_EQ(blaze->blazeEnabled, 0);
    EXPECT_EQ(gauge->time, 100u);
}

TEST_F(ScriptCommandsTest, KeysArePressedOneAFrame)
{
    start(1);
    Nubi::Operate::NubiOperateBase* op = player()->getOperator();
    ASSERT_NE(op, nullptr);
    op->extraCommands = 0;
    TNubiScript* s = script(":keys SetKeyL SetKeyR int done 1 return");
    s->runLabel("keys");
    EXPECT_EQ(op->extraCommands, 0x1) << "the left key in this frame";
    EXPECT_TRUE(s->waiting);
    s->update();
    EXPECT_EQ(op->extraCommands, 0x3) << "the right key in the next";
    EXPECT_EQ(s->findVariable("done", Nubi::Script::kTypeInt), nullptr);
    s->update();
    ASSERT_NE(s->findVariable("done", Nubi::Script::kTypeInt), nullptr);
}

TEST_F(ScriptCommandsTest, SoundSlotsRunOutAndAreFreedWithTheScript)
{
    start(1);
    TNubiScript* s = script(":m LoadBGM 1 LoadBGM 2 LoadBGM 3 LoadBGM 4 LoadBGM 5 PlayVoice 1001 PlayVoice 1002 PlayVoice 1003 return");
    s->runLabel("m");
    const int32_t music[4] = {1, 2, 3, 4};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(Nubi::Script::musicSlots[i], music[i]) << "the fifth finds no slot";
    EXPECT_EQ(Nubi::Script::voiceSlots[0], 1001);
    EXPECT_EQ(Nubi::Script::voiceSlots[1], 1002) << "the third voice finds no slot";
    TaskBase::kill(s);
    frame();
    for (int32_t slot : Nubi::Script::musicSlots) EXPECT_EQ(slot, -1);
    for (int32_t slot : Nubi::Script::voiceSlots) EXPECT_EQ(slot, -1);
}

TEST_F(ScriptCommandsTest, CountedListsReadAtMostTheirLimit)
{
    start(1);
    // 40 values announced, 32 read: the other 8 are stray words, so "int after 1" runs.
    std::string text = ":p SetNubiPattern 40";
    for (int i = 0; i < 40; ++i) text += " 9";
    // A drop wider than the field reads its values (columns x rows) and drops nothing.
    text += " int after 1 SetFallFieldEx 10 2";
    for (int i = 0; i < 20; ++i) text += " 1";
    text += " int later 2 return";
    TNubiScript* s = script(text);
    s->runLabel("p");
    ASSERT_NE(s->findVariable("after", Nubi::Script::kTypeInt), nullptr);
    const TNubiScript::Variable* later = s->findVariable("later", Nubi::Script::kTypeInt);
    ASSERT_NE(later, nullptr);
    EXPECT_EQ(later->intValue, 2);
}

} // namespace script_commands_test
