// The handicap menu: player 1 chooses for the computer after itself, the endless play's steps
// of two, the online player's automatic choice, cancelling, a menu without its pictures, and
// two linked cabinets exchanging their choices and phases.
#include "MatchMenuTestSupport.h"
#include "RecordingGraphic.h"

#include "graphic/ResTex.h"
#include "presentation/HandiMenu.h"
#include "graphic/Sprite.h"
#include "presentation/HandiAllRetDisp.h"
#include "presentation/HandiDrawerTex.h"
#include "presentation/PresentGfx.h"
#include "presentation/HandiSelector.h"
#include "runtime/SceneId.h"

#include <gtest/gtest.h>

namespace handi_menu_test {

namespace {

using namespace menutest;
using Nubi::HandiMenu;
using Nubi::HandiSelector;
namespace NP = Nubi::NetPlay;

constexpr uint32_t kKey0 = ::Input::kButtonKey0;
constexpr uint32_t kKey1 = ::Input::kButtonKey1;
constexpr uint32_t kDown = ::Input::kButtonDown;

class HandiMenuFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::memset(::Input::inputPlayerStates, 0, sizeof ::Input::inputPlayerStates);
        menuInputPlayer = 0;
        taskSystemInit();
    }
    void TearDown() override
    {
        a.reset();
        b.reset();
        taskSystemTerm();
        taskSystemInit();
        std::memset(::Input::inputPlayerStates, 0, sizeof ::Input::inputPlayerStates);
    }
    void frame()
    {
        taskManagerUpdate();
        taskDeleteDead();
        for (auto* c : {a.get(), b.get()})
            if (c) c->pump();
        for (int p = 0; p < 4; ++p) pressFor(p, 0, 0, 0);
    }
    void frames(int n)
    {
        for (int i = 0; i < n; ++i) frame();
    }
    HandiMenu* makeMenu(StillScene* s, int mode, bool textures = true)
    {
        auto* menu = new HandiMenu(s, mode);
        if (textures) menu->setTextures(new ResTex(menu, 3), new ResTex(menu, 3));
        return menu;
    }
    void press(int player, uint32_t key)
    {
        pressFor(player, key, key, key);
        frame();
    }

    std::unique_ptr<Cabinet> a, b;
};

TEST_F(HandiMenuFixture, TheComputersWindowOpensAfterPlayerOneAndCancelGoesBack)
{
    setUpEntries(2, 1, 0);
    auto* scene = new StillScene(nullptr);
    HandiMenu* menu = makeMenu(scene, 5);
    menu->build();
    HandiSelector* own = menu->selector(0);
    HandiSelector* com = menu->selector(1);
    ASSERT_TRUE(own && com);
    EXPECT_TRUE(own->active);
    EXPECT_FALSE(com->active) << "the computer waits for player 1";
    EXPECT_TRUE(menu->hasComputerSlots);
    press(0, kDown);
    EXPECT_EQ(own->level, 3);
    press(0, kKey0);
    frames(HandiSelector::kBlinkFrames + 2);
    EXPECT_TRUE(own->decided);
    EXPECT_TRUE(com->active);
    EXPECT_EQ(com->controller, 0) << "player 1 chooses for the computer";
    // Cancelling in the computer's window gives player 1 its own choice back.
    press(0, kKey1);
    frame();
    EXPECT_FALSE(com->active);
    EXPECT_FALSE(own->decided);
    EXPECT_EQ(own->state, HandiSelector::kChoosing);
    EXPECT_FALSE(menu->done);
    // Both chosen: the menu is done and the levels are there to copy.
    press(0, kKey0);
    frames(HandiSelector::kBlinkFrames + 2);
    press(0, kDown);
    press(0, kKey0);
    frames(HandiSelector::kBlinkFrames + 4);
    EXPECT_TRUE(menu->done);
    EXPECT_EQ(menu->levelOf(0), 3);
    EXPECT_EQ(menu->levelOf(1), 3) << "the computer's level moved from the entry's 2";
}

// The computer's window wears the computer's look (its body cell beside the human's); in a
// local match player 1 gives the computer its variant with key 6 of the menu player, while
// key 4 gives a player's own choice its variant.
TEST_F(HandiMenuFixture, TheComputersWindowLooksItsOwnAndKeySixGivesTheComputerItsVariant)
{
    setUpEntries(2, 1, 0);
    auto* scene = new StillScene(nullptr);
    HandiMenu* menu = makeMenu(scene, 5);
    menu->build();
    ASSERT_TRUE(menu->window(0) && menu->window(1));
    EXPECT_EQ(menu->window(0)->computerWindow, 0);
    EXPECT_EQ(menu->window(1)->computerWindow, 1);
    RecordingGraphic g;
    setPresentGfx(&g);
    for (int w = 0; w < 2; ++w) {
        g.reset();
        menu->window(w)->draw();
        ASSERT_FALSE(g.rects.empty()) << w;
        EXPECT_EQ(g.rects[0].u, w == 1 ? 96.0f : 0.0f) << "the window body of window " << w;
    }
    setPresentGfx(nullptr);

    struct Case {
        uint32_t held;
        uint8_t own, computer;
    };
    for (const Case& c : {Case{::Input::kButtonKey4, 1, 0}, Case{::Input::kButtonKey6, 0, 1}}) {
        SCOPED_TRACE(c.held);
        HandiMenu* fresh = makeMenu(new StillScene(nullptr), 5);
        fresh->build();
        HandiSelector* own = fresh->selector(0);
        HandiSelector* com = fresh->selector(1);
        ASSERT_TRUE(own && com);
        pressFor(0, kKey0, kKey0, kKey0 | c.held);
        frame();
        frames(HandiSelector::kBlinkFrames + 2);
        EXPECT_EQ(own->variant, c.own);
        ASSERT_TRUE(com->active);
        pressFor(0, kKey0, kKey0, kKey0 | c.held);
        frame();
        EXPECT_TRUE(com->state != HandiSelector::kChoosing) << "the computer's choice is made";
        EXPECT_EQ(com->variant, c.computer);
    }
}

// The all-OK button's key caption stands under the button, not over it, and both stay on
// the screen.
TEST_F(HandiMenuFixture, TheAllOkCaptionHangsUnderItsButton)
{
    setUpEntries(2, 1, 0);
    auto* scene = new StillScene(nullptr);
    HandiMenu* menu = makeMenu(scene, 5);
    menu->build();
    frames(3);
    Nubi::HandiAllRetDisp* allOk = menu->allOkDisplay();
    ASSERT_TRUE(allOk && allOk->button && allOk->caption);
    auto top = [](const Sprite* s) { return s->position.y + s->offset.y - s->pivot.y; };
    const float buttonBottom = top(allOk->button) + allOk->button->height;
    EXPECT_GE(top(allOk->caption), buttonBottom);
    EXPECT_LE(top(allOk->caption) + allOk->caption->height, 1080.0f);
}

// At 1920 x 1080 the level rows read: a row is at least 24 pixels high on the screen (its
// caption some 15) in the computer's window resting small as in player 1's growing one, and
// player 1's label stands beside its window, not on its frame.
TEST_F(HandiMenuFixture, TheLevelRowsReadAtFullResolutionAndTheLabelClearsTheWindow)
{
    setUpEntries(2, 1, 0);
    auto* scene = new StillScene(nullptr);
    HandiMenu* menu = makeMenu(scene, 5);
    menu->build();
    frames(20);  // player 1's window grown, the computer's at rest
    RecordingGraphic g;
    setPresentGfx(&g);
    struct Box {
        float left, top, right, bottom;
    };
    Box body[2] = {};
    for (int index = 0; index < 2; ++index) {
        Nubi::HandiDrawerTex* window = menu->window(index);
        ASSERT_NE(window, nullptr) << index;
        g.rects.clear();
        window->draw();
        ASSERT_EQ(g.rects.size(), 1u + Nubi::HandiDrawerTex::kRows) << "the body and five rows";
        const RecordingGraphic::Rect& b = g.rects.front();
        body[index] = {b.x, b.y, b.x + b.w, b.y + b.h};
        for (size_t row = 1; row < g.rects.size(); ++row)
            EXPECT_GE(g.rects[row].h, 24.0f) << "window " << index << " row " << row - 1;
    }
    setPresentGfx(nullptr);
    const Sprite* label = menu->selector(0)->label;
    ASSERT_NE(label, nullptr);
    const float labelRight = label->position.x - label->pivot.x + label->width;
    EXPECT_LE(labelRight, body[0].left) << "player 1's label on its window's frame";
}

// A pointer press chooses too: on a level row of the window it takes that level and decides
// it, on the all-OK button it confirms player 1's and the computer's choices at once; a press
// beside the rows does nothing.
TEST_F(HandiMenuFixture, APointerPressOnARowOrOnTheAllOkButtonDecides)
{
    auto pointAt = [&](float x, float y) {
        ::Input::inputPointers[0] = {x, y, 1};
        pressFor(0, ::Input::kButtonPointer, 0, ::Input::kButtonPointer);
        frame();
    };
    {
        setUpEntries(2, 1, 0);
        auto* scene = new StillScene(nullptr);
        HandiMenu* menu = makeMenu(scene, 5);
        menu->build();
        frames(20);  // player 1's window grown to its full size
        HandiSelector* own = menu->selector(0);
        Nubi::HandiDrawerTex* window = menu->window(own->windowIndex);
        ASSERT_TRUE(own && window);
        // Rows stand 28 texels apart around the window's middle row (level 2), two screen
        // pixels a texel at full size.
        const float step = 28.0f * Nubi::HandiDrawerTex::kUnit;
        pointAt(window->x + 100.0f * Nubi::HandiDrawerTex::kUnit, window->y + step);
        EXPECT_FALSE(own->decided);
        EXPECT_EQ(own->state, HandiSelector::kChoosing) << "beside the rows";
        pointAt(window->x - 30.0f, window->y + step + 5.0f);
        EXPECT_EQ(own->level, 3);
        EXPECT_EQ(own->state, HandiSelector::kConfirming);
        TaskBase::kill(scene);
        frame();
    }
    {
        setUpEntries(2, 1, 0);
        auto* scene = new StillScene(nullptr);
        HandiMenu* menu = makeMenu(scene, 5);
        menu->build();
        frames(3);
        ASSERT_TRUE(menu->allReady());
        pointAt(960.0f, 1040.0f);
        frames(HandiSelector::kBlinkFrames + 4);
        EXPECT_TRUE(menu->selector(0)->decided);
        EXPECT_TRUE(menu->selector(1)->decided) << "the computer confirmed with player 1";
        EXPECT_TRUE(menu->done);
        TaskBase::kill(scene);
        frame();
    }
    ::Input::inputPointers[0] = {0.0f, 0.0f, 0};
}

TEST_F(HandiMenuFixture, EndlessPlayMovesInStepsOfTwoAndHeldKeysStopAtTheEnd)
{
    setUpEntries(1, 0, 0);
    matchSettings.sceneKind = SceneKind::Endless;
    auto* scene = new StillScene(nullptr);
    HandiMenu* menu = makeMenu(scene, scene->sceneKind == SceneKind::Endless ? 3 : 5);
    menu->build();
    EXPECT_EQ(menu->mode, 3);
    EXPECT_NE(menu->window(0), nullptr);
    EXPECT_EQ(menu->window(1), nullptr) << "one window";
    HandiSelector* own = menu->selector(0);
    ASSERT_NE(own, nullptr);
    frame();
    press(0, kDown);
    EXPECT_EQ(own->level, 4);
    pressFor(0, 0, kDown, kDown);
    frame();
    EXPECT_EQ(own->level, 4) << "held down stays at 4";
    press(0, kDown);
    EXPECT_EQ(own->level, 0) << "a fresh press wraps";
}

TEST_F(HandiMenuFixture, AnOnlinePlayerIsDecidedAfter840FramesAndCannotCancelThen)
{
    setUpEntries(2, 0, 0);
    auto* scene = new StillScene(nullptr);
    scene->matchKind = MatchKind::Network;
    HandiMenu* menu = makeMenu(scene, 5);
    menu->build();
    HandiSelector* own = menu->selector(0);
    ASSERT_NE(own, nullptr);
    frames(HandiMenu::kAutoDecideFrames - 2);
    EXPECT_FALSE(own->decided);
    EXPECT_EQ(own->state, HandiSelector::kChoosing);
    frames(2 + HandiSelector::kBlinkFrames + 1);
    EXPECT_TRUE(own->decided);
    press(0, kKey1);
    EXPECT_TRUE(own->decided) << "no cancel after the automatic choice";
    EXPECT_EQ(own->level, 2);
}

TEST_F(HandiMenuFixture, WithoutItsPicturesTheMenuBuildsNothingAndIsDone)
{
    setUpEntries(2, 1, 0);
    matchSettings.entries[0].slotFlags = 4;
    auto* scene = new StillScene(nullptr);
    HandiMenu* menu = makeMenu(scene, 5, false);
    menu->build();
    EXPECT_TRUE(menu->done);
    EXPECT_EQ(menu->selector(0), nullptr);
    EXPECT_EQ(menu->window(0), nullptr);
    EXPECT_EQ(menu->levelOf(0), 4) << "the entry's level stays";
    EXPECT_TRUE(menu->windowsClosed());
}

TEST_F(HandiMenuFixture, LinkedCabinetsExchangeChoicesAndPhasesAndEndTogether)
{
    setUpEntries(2, 0, 0);
    a = std::make_unique<Cabinet>(0, 2);
    b = std::make_unique<Cabinet>(1, 2);
    support::pairLoop(a->matching, b->matching);
    HandiMenu* menuA = makeMenu(a->scene, 5);
    menuA->useExchange(a->exchange.get());
    HandiMenu* menuB = makeMenu(b->scene, 5);
    menuB->useExchange(b->exchange.get());
    menuA->build();
    menuB->build();
    // Both machines read the same key record here: each moves and decides its own slot.
    frame();
    press(0, kDown);
    frames(HandiMenu::kResendFrames + 2);
    EXPECT_EQ(menuA->selector(1)->level, 3) << "B's move reached A";
    EXPECT_EQ(menuB->selector(0)->level, 3);
    // A hostile block for slot 0 with level 9, and one for a slot outside the match.
    b->matching.deliver(0, bytesOf(NP::buildHandicapMenu(0, 1, HandiMenu::kMarker, 0x80 | 0x10 | 9, 0, 0)));
    b->matching.deliver(0, bytesOf(NP::buildHandicapMenu(7, 1, HandiMenu::kMarker, 0x80 | 0x10 | 1, 7, 0)));
    frame();
    EXPECT_EQ(menuB->selector(0)->level, 3);
    EXPECT_FALSE(menuB->selector(0)->decided);
    press(0, kKey0);
    frames(HandiSelector::kBlinkFrames + 12);
    EXPECT_TRUE(menuA->selector(1)->decided);
    EXPECT_TRUE(menuB->selector(0)->decided);
    EXPECT_TRUE(menuA->done);
    EXPECT_TRUE(menuB->done);
    EXPECT_EQ(menuA->peerPhase[1], 2);
    EXPECT_EQ(menuB->peerPhase[0], 2);
}

// A slot decided on another machine takes the level and variant of a later reliable block
// from that machine.
TEST_F(HandiMenuFixture, ALaterBlockForADecidedRemoteSlotSetsItsLevelAndVariant)
{
    setUpEntries(2, 0, 0);
    a = std::make_unique<Cabinet>(0, 2);
    b = std::make_unique<Cabinet>(1, 2);
    support::pairLoop(a->matching, b->matching);
    HandiMenu* menuB = makeMenu(b->scene, 5);
    menuB->useExchange(b->exchange.get());
    menuB->build();
    frame();
    b->matching.deliver(0, bytesOf(NP::buildHandicapMenu(0, 1, HandiMenu::kMarker, 0x80 | 0x10 | 3, 0, 0)));
    frames(HandiSelector::kBlinkFrames + 2);
    HandiSelector* remote = menuB->selector(0);
    ASSERT_TRUE(remote->decided);
    EXPECT_EQ(remote->level, 3);
    EXPECT_EQ(remote->variant, 0);
    ASSERT_FALSE(menuB->done) << "slot 1 is still choosing";
    b->matching.deliver(0, bytesOf(NP::buildHandicapMenu(0, 2, HandiMenu::kMarker, 0x80 | 0x10 | 0x40 | 1, 0, 0)));
    frames(2);
    EXPECT_TRUE(remote->decided);
    EXPECT_EQ(remote->level, 1);
    EXPECT_EQ(remote->variant, 1);
    EXPECT_EQ(menuB->levelOf(0), 1);
}

TEST_F(HandiMenuFixture, AMachineThatLeftIsNotWaitedFor)
{
    setUpEntries(2, 0, 0);
    a = std::make_unique<Cabinet>(0, 2);
    a->matching.machines = 0;
    HandiMenu* menu = makeMenu(a->scene, 5);
    menu->useExchange(a->exchange.get());
    menu->build();
    frame();
    press(0, kKey0);
    frames(HandiSelector::kBlinkFrames + 8);
    EXPECT_TRUE(menu->done) << "slot 1's machine is gone";
}

} // namespace

} // namespace handi_menu_test
