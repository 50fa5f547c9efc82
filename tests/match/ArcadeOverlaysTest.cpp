// Without the cabinet's maker a scene gets the null overlays: the continue countdown stays
// with the rules (a clock left by an earlier scene's overlays would dangle), and however long
// start is held no quit question opens.
#include "cabinet/CabinetOverlays.h"
#include "match/ArcadeOverlays.h"
#include "match/ArcadeRules.h"
#include "runtime/shell/FrameLoop.h"
#include "online/ArcadePlayState.h"

#include <gtest/gtest.h>

namespace arcade_overlays_test {
namespace {

using Nubi::Main::ArcadeRules;

struct FreePlatform : Nubi::Main::ArcadePlatform {
    bool isFreePlay() override { return true; }
    bool isGameCostEnough(int32_t) override { return true; }
    int32_t credit() override { return 0; }
    int32_t remain() override { return 0; }
    int32_t coinToCredit() override { return 1; }
    bool timeToClosing(uint32_t*) override { return false; }
    bool continuePlay() override { return true; }
    bool isEmoneyWindowOpen() override { return false; }
};

class NullArcadeOverlaysTest : public ::testing::Test {
protected:
    void SetUp() override { Nubi::Main::setArcadeOverlaysMaker(nullptr); }
    // The test programs run with the maker the game's start-up installs.
    void TearDown() override { Nubi::Main::setArcadeOverlaysMaker(Nubi::Main::CabinetOverlays::make); }

    FreePlatform platform;
    ArcadePlayState play;
};

TEST_F(NullArcadeOverlaysTest, WithoutTheCabinetTheRulesKeepTheirCountdownAndNoQuitIsAsked)
{
    ArcadeRules rules(platform, Nubi::Main::ArcadeSettings{}, play);
    rules.beginPlay(1);
    std::unique_ptr<Nubi::Main::ArcadeOverlays> overlays = Nubi::Main::makeArcadeOverlays();
    ASSERT_TRUE(overlays);
    EXPECT_EQ(dynamic_cast<Nubi::Main::CabinetOverlays*>(overlays.get()), nullptr);

    rules.clock = overlays.get();
    overlays->create(nullptr, rules, false);
    EXPECT_EQ(rules.clock, nullptr) << "the rules count the continue countdown themselves";

    for (int frame = 0; frame < 600; ++frame)
        ASSERT_EQ(overlays->quitStep(true, true, 1.0f), ArcadeRules::Event::None) << frame;
    EXPECT_FALSE(rules.quitDialogOpen);
    EXPECT_FALSE(overlays->challengerShown());
    overlays->release();
}

} // namespace
} // namespace arcade_overlays_test
