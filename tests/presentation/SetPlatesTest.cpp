// The set plates and the match-point sign of a match played as a set, in scene 9 on the
// generated asset root: the plates show the shown wins (not the real ones) and print a number
// only when it changes; the sign shows while both sides stand one set short and pulses; both
// hide while no stage background stands; a match of one set has neither.
#include "DrawnSceneFixture.h"

#include "graphic/Sprite.h"
#include "presentation/Bg2P.h"
#include "presentation/MatchPointDrawer.h"
#include "presentation/cNubi2P.h"
#include "presentation/PresentGfx.h"
#include "presentation/SetCounterDrawer.h"
#include "rules/RuleOptions.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace set_plates_test {
namespace {

using namespace Nubi::P2P;

template <typename T>
T* childOf(TaskBase* parent)
{
    const std::vector<T*> found = livingChildrenOf<T>(parent);
    return found.empty() ? nullptr : found.front();
}

class SetPlates : public DrawnSceneFixture {
protected:
    void SetUp() override
    {
        DrawnSceneFixture::SetUp();
        savedOptions = classicRuleOptions;
    }
    void TearDown() override
    {
        DrawnSceneFixture::TearDown();
        classicRuleOptions = savedOptions;
        EXPECT_EQ(Nubi::Main::setCounterInstance, nullptr);
    }

    void startMatch(int sets)
    {
        classicRuleOptions.setsToWin = static_cast<uint8_t>(sets);
        startDrawnMatch(2);
        counter = scene->getSetCounter();
        ASSERT_NE(counter, nullptr);
    }

    ClassicRuleOptions savedOptions{};
    Nubi::Main::SetCounter* counter = nullptr;
};

TEST_F(SetPlates, PlatesShowTheShownWinsAndPrintOnlyOnChange)
{
    startMatch(3);
    auto* plates = childOf<SetCounterDrawer>(scene);
    ASSERT_NE(plates, nullptr);
    frame();
    EXPECT_FALSE(plates->plate(0)->isHidden());
    EXPECT_FALSE(plates->plate(1)->isHidden());
    EXPECT_EQ(std::u16string(plates->text(0)), u"0");
    float x = 0.0f, y = 0.0f;
    SetCounterDrawer::centre(1, &x, &y);
    EXPECT_EQ(plates->plate(1)->position.x, 1053.0f);
    EXPECT_EQ(plates->plate(1)->position.y, 942.0f);
    const int printed = plates->printCount();
    for (int f = 0; f < 30; ++f) frame();
    EXPECT_EQ(plates->printCount(), printed) << "nothing changed, nothing printed";
    // A won set: the real wins change at once, the plates only when told.
    counter->set(0, 2);
    frame();
    EXPECT_EQ(std::u16string(plates->text(0)), u"0");
    counter->showWins();
    frame();
    EXPECT_EQ(std::u16string(plates->text(0)), u"2");
    EXPECT_EQ(plates->printCount(), printed + 1);
    // Without the stage background the plates hide and the texts keep their state.
    TaskBase::kill(bg2P);
    frame();
    EXPECT_TRUE(plates->plate(0)->isHidden());
    EXPECT_EQ(std::u16string(plates->text(0)), u"2");
}

TEST_F(SetPlates, TheSignShowsWhileBothSidesStandOneSetShortAndPulses)
{
    startMatch(3);
    auto* sign = childOf<MatchPointDrawer>(scene);
    ASSERT_NE(sign, nullptr);
    Nubi::Manager* manager = scene->getManager();
    counter->set(0, 2);
    counter->set(1, 1);
    manager->updateMatchPoint();
    frame();
    EXPECT_TRUE(sign->sign(0)->isHidden()) << "2 and 1 of 3: one side only";
    counter->set(1, 2);
    manager->updateMatchPoint();
    float lowest = 2.0f, highest = 0.0f;
    for (int f = 0; f < 36; ++f) {
        frame();
        lowest = std::min(lowest, sign->signScale());
        highest = std::max(highest, sign->signScale());
    }
    EXPECT_FALSE(sign->sign(0)->isHidden());
    EXPECT_EQ(sign->sign(0)->position.x, 960.0f);
    EXPECT_EQ(sign->sign(0)->position.y, 846.0f);
    EXPECT_NEAR(lowest, 0.95f, 0.002f);
    EXPECT_NEAR(highest, 1.05f, 0.002f);
    TaskBase::kill(bg2P);
    frame();
    EXPECT_TRUE(sign->sign(0)->isHidden());
}

TEST_F(SetPlates, AMatchOfOneSetHasNoPlatesAndNoSign)
{
    startMatch(1);
    EXPECT_EQ(childOf<SetCounterDrawer>(scene), nullptr);
    EXPECT_EQ(childOf<MatchPointDrawer>(scene), nullptr);
    EXPECT_FALSE(scene->getManager()->isMatchPointContested());
}

} // namespace
} // namespace set_plates_test
