// The set plates and the match-point sign of a match played as a set, in scene 9 on the
// generated asset root: the plates show the shown wins (not the real ones) and print a number
// only when it changes; the sign shows while both sides stand one set short and pulses; both
// hide while no stage background stands; a match of one set has neither.
#include "DrawnSceneFixture.h"

#include "graphic/Sprite.h"
#include "presentation/Bg2P.h"
#include "presentation/MatchPointDrawer.h"
#include "presentation/cNubi2P.h"
#include "presentation/NubiField2P.h"
#include "presentation/PointGetTypeSetMatch.h"
#include "presentation/PresentGfx.h"
#include "presentation/ResultWindowManager.h"
#include "presentation/SetCounterDrawer.h"
#include "rules/RuleOptions.h"
#include "support/WrittenText.h"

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

// A network set of three on either cabinet: the counts of the sets before this game come over
// the rematch's rebuild, then one player wins the game. Whichever slot this cabinet plays, the
// set display shows each side its own player's count, the plate by each player's field shows
// his count, the sign and the match-point marks follow both players' counts and the set is
// over once a player has three.
TEST_F(SetPlates, ANetworkSetIsCountedForTheRightPlayerOnEitherCabinet)
{
    struct Case {
        const char* what;
        int localSlot;
        uint16_t before[2];  // by slot
        int winner;
        uint16_t after[2];  // by slot
        bool decided;
    };
    const Case cases[] = {
        {"slot 1's cabinet, slot 1 wins the first set", 1, {0, 0}, 1, {0, 1}, false},
        {"slot 0's cabinet, slot 1 wins the first set", 0, {0, 0}, 1, {0, 1}, false},
        {"slot 1's cabinet, slot 0 levels at match point", 1, {1, 2}, 0, {2, 2}, false},
        {"slot 1's cabinet, slot 1 takes the set from match point", 1, {2, 2}, 1, {2, 3}, true},
        {"slot 0's cabinet, slot 1 takes the set from match point", 0, {2, 2}, 1, {2, 3}, true},
    };
    using Nubi::SetMatch::PointGetTypeSetMatch;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The counts run on over the rematches kept by where the players stand: this
        // cabinet's player first, the other second.
        const auto position = [&](int slot) { return slot == c.localSlot ? 0 : 1; };
        for (int slot = 0; slot < 2; ++slot) Nubi::Main::savedSetCounts[position(slot)] = c.before[slot];
        classicRuleOptions.setsToWin = 3;
        matchSetupLocal(1, 2, 0);
        matchSettings.localSlot = static_cast<uint8_t>(c.localSlot);
        ASSERT_TRUE(sceneSwitchStart(SceneId::Match2P));
        ASSERT_TRUE(runUntilState(Nubi::Main::SceneState::Play, 600));
        scene = dynamic_cast<Nubi::P2P::cNubi2P*>(Nubi::Main::inGameScene);
        ASSERT_NE(scene, nullptr);
        fx = scene->getEffects();
        Nubi::Manager* manager = scene->getManager();
        // Built as a set match, played as a network one (as when the matching service asks
        // for a set).
        scene->matchKind = MatchKind::Network;
        manager->setMatchKind(MatchKind::Network);
        ASSERT_EQ(manager->getPosition(c.localSlot), 0u);
        ASSERT_EQ(manager->getSetsToWin(), 3);

        // Match point: both players one set short.
        const bool contested = c.before[0] >= 2 && c.before[1] >= 2;
        manager->updateMatchPoint();
        EXPECT_EQ(manager->isMatchPointContested(), contested);
        for (int slot = 0; slot < 2; ++slot)
            EXPECT_EQ(manager->isAtMatchPoint(slot), contested && c.before[slot] >= 2) << "slot " << slot;
        frame();
        auto* sign = childOf<MatchPointDrawer>(scene);
        ASSERT_NE(sign, nullptr);
        EXPECT_EQ(sign->sign(0)->isHidden(), !contested);

        // The game is won: the result counts it and shows it.
        manager->setSetWins(c.winner, 1);
        manager->getMatchPlayer(c.winner)->phase = 4;
        scene->setState(Nubi::Main::SceneState::Result);
        PointGetTypeSetMatch* display = nullptr;
        ASSERT_TRUE(runUntil(
            [&] {
                if (Nubi::P2P::resultWindowManager) {
                    display = static_cast<PointGetTypeSetMatch*>(Nubi::P2P::resultWindowManager->setDisplay());
                    if (Nubi::P2P::resultWindowManager->dialogue() && frame_ % 30 == 0)
                        pressOnce(menuInputPlayer, ::Input::kButtonKey0);
                }
                return display && display->state() >= PointGetTypeSetMatch::kPointAdded;
            },
            60 * 60));
        frame();
        ASSERT_EQ(display->groupCount(), 2);
        for (int g = 0; g < 2; ++g) {
            const int slot = display->group(g).members[0];
            ASSERT_GE(slot, 0);
            ASSERT_LT(slot, 2);
            EXPECT_EQ(writtenText(display->text(g + 1)), std::u16string(1, char16_t(u'0' + c.after[slot])))
                << "the set display's side of slot " << slot;
        }
        // The plate by each player's field (the fields stand left and right of the screen's
        // middle) shows his count.
        auto* plates = childOf<SetCounterDrawer>(scene);
        ASSERT_NE(plates, nullptr);
        for (int slot = 0; slot < 2; ++slot) {
            const Nubi::P2P::NubiField2P* field = fx->fieldView(slot);
            ASSERT_NE(field, nullptr);
            const bool fieldLeft = field->getOrigin().x + 200.0f < 960.0f;
            for (int plate = 0; plate < 2; ++plate) {
                if ((plates->plate(plate)->position.x < 960.0f) != fieldLeft) continue;
                EXPECT_EQ(std::u16string(plates->text(plate)), std::u16string(1, char16_t(u'0' + c.after[slot])))
                    << "the plate by slot " << slot << "'s field";
            }
        }
        EXPECT_EQ(scene->matchIsDecided(), c.decided);

        stopSystems();
        startSystems();
        setPresentGfx(&g);
        for (uint16_t& saved : Nubi::Main::savedSetCounts) saved = 0;
    }
}

} // namespace
} // namespace set_plates_test
