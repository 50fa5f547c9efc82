// The continue question's countdown on the system display: the rules start it at the
// window's anchor, a coin starts it again, the electronic-money window pauses it, and its
// end answers the question with no. Frames are driven with the frame-start clock.
#include "support/MenuHarness.h"
#include "support/VynFolderFixture.h"

#include "cabinet/CabinetOverlays.h"
#include "support/WrittenText.h"
#include "runtime/Input.h"
#include "graphic/FlitmarkScenePlayer.h"
#include "graphic/FlitmarkCastOps.h"
#include "graphic/Flitmark/Layer.h"
#include "graphic/Flitmark/ImageCast.h"
#include "cabinet/Vyn3SystemDialog.h"
#include "cabinet/Vyn3SystemDisp.h"
#include "match/ArcadeRules.h"
#include "online/ArcadePlayState.h"
#include "runtime/shell/FrameLoop.h"

#include <algorithm>
#include <memory>

namespace cabinet_overlays_test {
namespace {

struct CoinPlatform : Nubi::Main::ArcadePlatform {
    int32_t credits = 0;
    int32_t remainCoins = 0;
    bool emoney = false;
    bool isFreePlay() override { return false; }
    bool isGameCostEnough(int32_t plays) override { return credits >= plays; }
    int32_t credit() override { return credits; }
    int32_t remain() override { return remainCoins; }
    int32_t coinToCredit() override { return 3; }
    bool timeToClosing(uint32_t*) override { return false; }
    bool continuePlay() override { return credits > 0 ? (--credits, true) : false; }
    bool isEmoneyWindowOpen() override { return emoney; }
};

class ArcadeCountdownTest : public VynFolderFixture {
protected:
    void SetUp() override
    {
        VynFolderFixture::SetUp();
        h = std::make_unique<MenuHarness>(SceneId::Match2P, SceneId::CharacterSelect);
        display = new Vyn3SystemDisp(nullptr, nullptr);
        ASSERT_TRUE(display->timerLayer()) << "common/vyn3_system.narc did not load";
        rules = std::make_unique<Nubi::Main::ArcadeRules>(platform, Nubi::Main::ArcadeSettings{}, play);
        rules->clock = &overlays;
        rules->beginPlay(1);
        now = 1000000;
    }
    void TearDown() override
    {
        rules.reset();
        h.reset();
        VynFolderFixture::TearDown();
    }
    // One frame `ms` after the last: the display's update, then the rules' credit step.
    Nubi::Main::ArcadeRules::Event step(int64_t ms = 1000)
    {
        now += ms;
        frameStartTime = static_cast<uint64_t>(now);
        h->frame();
        return rules->creditStep();
    }
    int timerIns() const
    {
        return static_cast<int>(std::count_if(h->animations.begin(), h->animations.end(),
                                              [](const auto& a) { return a.layer == "time" && a.animation == "in"; }));
    }

    CoinPlatform platform;
    ArcadePlayState play;
    Nubi::Main::CabinetOverlays overlays;
    std::unique_ptr<MenuHarness> h;
    std::unique_ptr<Nubi::Main::ArcadeRules> rules;
    Vyn3SystemDisp* display = nullptr;
    int64_t now = 0;
};

using Event = Nubi::Main::ArcadeRules::Event;

TEST_F(ArcadeCountdownTest, ArcadeCountdownRunsOnTheDisplayAndItsEndAnswersNo)
{
    frameStartTime = static_cast<uint64_t>(now);
    ASSERT_TRUE(rules->openContinueDialog());
    EXPECT_TRUE(display->isTimerShown());
    EXPECT_EQ(display->timerAnchor(), Nubi::Main::CabinetOverlays::kCountdownAnchor);
    for (int s = 1; s < 20; ++s) EXPECT_EQ(step(), Event::None) << s;
    EXPECT_EQ(display->shownSeconds(), 1);
    EXPECT_EQ(step(), Event::GameOver);
    EXPECT_TRUE(rules->playOver);
    EXPECT_FALSE(rules->dialogOpen);
    // The countdown leaves through its out animation.
    EXPECT_TRUE(h->runUntil([&] { return !display->isTimerShown(); }, 60));
}

TEST_F(ArcadeCountdownTest, ArcadeCountdownStartsAgainOnACoinAndWaitsBehindTheMoneyWindow)
{
    frameStartTime = static_cast<uint64_t>(now);
    ASSERT_TRUE(rules->openContinueDialog());
    step();
    const int ins = timerIns();
    for (int s = 0; s < 9; ++s) step();
    EXPECT_EQ(display->shownSeconds(), 10);
    platform.remainCoins = 1;  // a coin toward the next credit
    step();
    step(0);
    EXPECT_EQ(display->shownSeconds(), 20);
    EXPECT_EQ(timerIns(), ins) << "a restart at the same anchor keeps its in animation";
    // The rules see the window after the display's update of the same frame: a frame of no
    // time lets them pause the countdown where it stands.
    platform.emoney = true;
    step(0);
    for (int s = 0; s < 30; ++s) EXPECT_EQ(step(), Event::None);
    EXPECT_EQ(display->shownSeconds(), 20);
    platform.emoney = false;
    step(0);
    step();
    EXPECT_EQ(display->shownSeconds(), 19);
    EXPECT_TRUE(rules->dialogOpen);
}

// The match's questions on the cabinet: the continue of a versus play (dialog kind 0), the
// continue of the single play (kind 1) and the quit question (kind 5) each say their own
// texts for the selected button and wear the title of their row of the logo table.
class ArcadeQuestions : public VynFolderFixture {};

TEST_F(ArcadeQuestions, EachQuestionShowsItsOwnTextsAndTitle)
{
    using Mode = Nubi::Main::ArcadeRules::Mode;
    using Dialog = vyn3SystemDlg::Vyn3SystemDialog;
    struct Row {
        const char* what;
        Mode mode;
        bool quit;
        const char16_t* secondText;  // the second button selected, as the question opens
        const char16_t* firstText;
        int title;
    };
    const Row rows[] = {
        {"continue of lives", Mode::Nationwide, false, u"End the play here?Thank you for playing!",
         u"Continue playing?Your lives and time are refilled.", 0},
        {"continue of the single play", Mode::Single, false, u"End the play here?Thank you for playing!",
         u"Play on?Three lives and six more minutes.", 0},
        {"quit", Mode::Nationwide, true, u"Quit the play now?Yes ends your play at once.",
         u"Quit the play now?Yes ends your play at once.", 5},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        {
            MenuHarness h(SceneId::Match2P, SceneId::CharacterSelect);
            CoinPlatform platform;
            platform.credits = 1;
            ArcadePlayState play;
            Nubi::Main::ArcadeRules rules(platform, Nubi::Main::ArcadeSettings{}, play);
            rules.beginPlay(1, row.mode);
            Nubi::Main::CabinetOverlays overlays;
            overlays.create(nullptr, rules, row.mode == Mode::Single);
            Dialog* dialog = row.quit ? overlays.quitDialog() : overlays.continueDialog();
            ASSERT_NE(dialog, nullptr);
            if (!row.quit) {
                ASSERT_TRUE(rules.openContinueDialog());
            }
            ASSERT_TRUE(h.runUntil(
                [&] {
                    if (row.quit) overlays.quitStep(true, true, 1.0f);
                    else overlays.continueStep();
                    return dialog->getState() == Dialog::kWaiting;
                },
                900));
            EXPECT_EQ(writtenText(dialog->textBox()), row.secondText);
            h.hold(0, Input::kButtonRight);
            h.frame();
            h.release(0, Input::kButtonRight);
            h.frame();
            EXPECT_EQ(dialog->getChoice(), 0);
            EXPECT_EQ(writtenText(dialog->textBox()), row.firstText);
            Flitmark::CastHandle title = flitFindCast(dialog->windowPlayer()->findLayer("window"), "window_logo");
            Flitmark::ImageCast* image = title ? Flitmark::asImageCast(title.get()) : nullptr;
            ASSERT_NE(image, nullptr);
            EXPECT_EQ(image->cropIndex(0), row.title);
            overlays.release();
        }
    }
}

} // namespace
} // namespace cabinet_overlays_test
