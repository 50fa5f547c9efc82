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
#include <string>
#include <tuple>
#include <vector>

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
// continue of the single play (kind 1) and the quit question (kind 5), each opened by the
// real overlays on the built message table.
class ArcadeQuestions : public VynFolderFixture {
protected:
    using Mode = Nubi::Main::ArcadeRules::Mode;
    using Dialog = vyn3SystemDlg::Vyn3SystemDialog;

    enum class Question { LivesContinue, SingleContinue, Quit };
    // What the question shows as it opens (its second button, NO, selected), after Right
    // selects its first button (YES), and the title picture it wears.
    struct Shown {
        std::u16string underNo, underYes;
        int title = -1;
    };

    void show(Question question, Shown& shown)
    {
        const bool quit = question == Question::Quit;
        const Mode mode = question == Question::SingleContinue ? Mode::Single : Mode::Nationwide;
        MenuHarness h(SceneId::Match2P, SceneId::CharacterSelect);
        CoinPlatform platform;
        platform.credits = 1;
        ArcadePlayState play;
        Nubi::Main::ArcadeRules rules(platform, Nubi::Main::ArcadeSettings{}, play);
        rules.beginPlay(1, mode);
        Nubi::Main::CabinetOverlays overlays;
        overlays.create(nullptr, rules, mode == Mode::Single);
        Dialog* dialog = quit ? overlays.quitDialog() : overlays.continueDialog();
        ASSERT_NE(dialog, nullptr);
        if (!quit) {
            ASSERT_TRUE(rules.openContinueDialog());
        }
        ASSERT_TRUE(h.runUntil(
            [&] {
                if (quit) overlays.quitStep(true, true, 1.0f);
                else overlays.continueStep();
                return dialog->getState() == Dialog::kWaiting;
            },
            900));
        ASSERT_EQ(dialog->getChoice(), 1) << "the question opens on NO";
        shown.underNo = writtenText(dialog->textBox());
        h.hold(0, Input::kButtonRight);
        h.frame();
        h.release(0, Input::kButtonRight);
        h.frame();
        ASSERT_EQ(dialog->getChoice(), 0);
        shown.underYes = writtenText(dialog->textBox());
        Flitmark::CastHandle title = flitFindCast(dialog->windowPlayer()->findLayer("window"), "window_logo");
        Flitmark::ImageCast* image = title ? Flitmark::asImageCast(title.get()) : nullptr;
        ASSERT_NE(image, nullptr);
        shown.title = image->cropIndex(0);
        overlays.release();
    }
};

// Each question says its own texts for the selected button and wears the title of its row of
// the logo table.
TEST_F(ArcadeQuestions, EachQuestionShowsItsOwnTextsAndTitle)
{
    struct Row {
        const char* what;
        Question question;
        const char16_t* secondText;  // the second button selected, as the question opens
        const char16_t* firstText;
        int title;
    };
    const Row rows[] = {
        {"continue of lives", Question::LivesContinue, u"The play ends here.Thank you for playing!",
         u"The play goes on.Your lives and time are refilled.", 0},
        {"continue of the single play", Question::SingleContinue, u"The play ends here.Thank you for playing!",
         u"The play starts againwith three lives and six minutes.", 0},
        {"quit", Question::Quit, u"YES ends your play at once.NO goes back to the game.",
         u"YES ends your play at once.NO goes back to the game.", 5},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        Shown shown;
        show(row.question, shown);
        if (HasFatalFailure()) return;
        EXPECT_EQ(shown.underNo, row.secondText);
        EXPECT_EQ(shown.underYes, row.firstText);
        EXPECT_EQ(shown.title, row.title);
    }
}

// Under the title band that asks, the words below the buttons say what the selected button
// does: they ask nothing (a second question turns NO around: "End the play here?" under NO
// reads as if NO went on playing), NO of a continue says the play ends, and YES says it goes
// on. The quit question has one message for both buttons, so it names both.
TEST_F(ArcadeQuestions, TheWordsUnderEachButtonSayWhatItDoes)
{
    struct Row {
        const char* what;
        Question question;
        std::vector<std::u16string> underNo, underYes;  // what each message must say
    };
    const Row rows[] = {
        {"continue of lives", Question::LivesContinue, {u"play ends"}, {u"play goes on"}},
        {"continue of the single play", Question::SingleContinue, {u"play ends"}, {u"play starts again"}},
        {"quit", Question::Quit, {u"YES ends your play", u"NO goes back to the game"},
         {u"YES ends your play", u"NO goes back to the game"}},
    };
    const auto text = [](const std::u16string& s) { return std::string(s.begin(), s.end()); };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        Shown shown;
        show(row.question, shown);
        if (HasFatalFailure()) return;
        for (const auto& [button, words, wanted] : {std::tuple{"NO", shown.underNo, row.underNo},
                                                    std::tuple{"YES", shown.underYes, row.underYes}}) {
            SCOPED_TRACE(button);
            EXPECT_FALSE(words.empty());
            EXPECT_EQ(words.find(u'?'), std::u16string::npos) << text(words);
            for (const std::u16string& w : wanted) EXPECT_NE(words.find(w), std::u16string::npos) << text(words);
        }
        if (row.question != Question::Quit) {
            EXPECT_EQ(shown.underYes.find(u"ends"), std::u16string::npos) << "YES does not end the play";
        }
    }
}

} // namespace
} // namespace cabinet_overlays_test
