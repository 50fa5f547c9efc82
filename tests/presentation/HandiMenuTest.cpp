// The handicap menu: player 1 chooses for the computer after itself, the endless play's steps
// of two, the online player's automatic choice, cancelling, a menu without its pictures,
// two linked cabinets exchanging their choices and phases, and the all-OK caption naming its
// key on player 1's device.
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

#include <algorithm>
#include <iterator>
#include <string>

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
        std::fill(std::begin(::Input::inputPlayerDevices), std::end(::Input::inputPlayerDevices), ::Input::InputDevice::Keys);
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

// The all-OK caption names the key on the device of the player who presses it: player 1,
// who chooses for the computers, whichever device player 2 or the menu player uses. The
// keyboard's sheet is used only when the scene has one.
TEST_F(HandiMenuFixture, TheAllOkCaptionFollowsTheDeviceOfPlayerOne)
{
    using Device = ::Input::InputDevice;
    setUpEntries(3, 1, 0);
    auto* scene = new StillScene(nullptr);
    auto* menu = new HandiMenu(scene, 5);
    ResTex* pad = new ResTex(menu, 3);
    ResTex* keys = new ResTex(menu, 3);
    menu->setTextures(new ResTex(menu, 3), pad, keys);
    ::Input::inputPlayerDevices[0] = Device::Keys;
    menu->build();
    Nubi::HandiAllRetDisp* allOk = menu->allOkDisplay();
    ASSERT_TRUE(allOk && allOk->button && allOk->caption);
    EXPECT_EQ(allOk->caption->texture, keys) << "from the first frame";
    const struct {
        Device playerOne, playerTwo;
        int menuPlayer;
        ResTex* caption;
    } cases[] = {
        {Device::Pad, Device::Keys, 0, pad},
        {Device::Keys, Device::Pad, 0, keys},
        {Device::Pad, Device::Keys, 1, pad},
        {Device::Keys, Device::Pad, 1, keys},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("player 1 on " + std::string(c.playerOne == Device::Keys ? "keys" : "pad") + ", menu player " +
                     std::to_string(c.menuPlayer + 1));
        ::Input::inputPlayerDevices[0] = c.playerOne;
        ::Input::inputPlayerDevices[1] = c.playerTwo;
        menuInputPlayer = c.menuPlayer;
        frame();
        EXPECT_EQ(allOk->caption->texture, c.caption);
        EXPECT_EQ(allOk->button->texture, pad) << "the button itself is the same on both sheets";
    }
    menuInputPlayer = 0;

    // Without the keyboard's sheet the pad's caption stands for both.
    TaskBase::kill(scene);
    frame();
    setUpEntries(2, 1, 0);
    auto* bare = new HandiMenu(new StillScene(nullptr), 5);
    ResTex* barePad = new ResTex(bare, 3);
    bare->setTextures(new ResTex(bare, 3), barePad);
    ::Input::inputPlayerDevices[0] = Device::Keys;
    bare->build();
    frame();
    ASSERT_TRUE(bare->allOkDisplay() && bare->allOkDisplay()->caption);
    EXPECT_EQ(bare->allOkDisplay()->caption->texture, barePad);
}

// The windows stand side by side at the top left (x 64 + 202 x index bit 0 - 4, y 115 - 2).
// A selector's marker and label both stand on the row of its level, level x 28 x scale x
// openness - 2 x that step below the window's y, plus the slot's corner offset, which stays
// the same while the window grows and opens; the window draws its rows on the same steps.
// The label's tag stays off its marker and inside the screen's left edge.
TEST_F(HandiMenuFixture, TheSelectorsSpritesStandOnTheirLevelsRowOfTheWindow)
{
    setUpEntries(4, 0, 0);
    auto* scene = new StillScene(nullptr);
    HandiMenu* menu = makeMenu(scene, 5);
    menu->build();
    const float windowX[2] = {60.0f, 262.0f};
    for (int index = 0; index < 2; ++index) {
        ASSERT_NE(menu->window(index), nullptr) << index;
        EXPECT_FLOAT_EQ(menu->window(index)->x, windowX[index]) << index;
        EXPECT_FLOAT_EQ(menu->window(index)->y, 113.0f) << index;
    }
    struct Case {
        int slot;  // slots 0 and 2 choose in window 0, slots 1 and 3 in window 1
        int level;
        float scale, openness;
        float x, y;  // where the marker and the label stand
    };
    const Case cases[] = {
        {0, 0, 1.0f, 1.0f, 20.0f, 43.0f},            // row 57, upper left corner
        {0, 2, 1.0f, 1.0f, 20.0f, 99.0f},            // the middle row is the window's y
        {1, 4, 1.0f, 1.0f, 302.0f, 155.0f},          // row 169, upper right corner
        {2, 2, 2.0f / 3.0f, 1.0f, 20.0f, 127.0f},    // at rest, lower left corner
        {3, 3, 2.0f / 3.0f, 0.5f, 302.0f, 136.3333f},  // step 9.333: row 122.333
        {0, 4, 0.75f, 0.25f, 20.0f, 109.5f},         // step 5.25: row 123.5
        {1, 1, 1.0f, 0.0f, 302.0f, 99.0f},           // closed: every row at the window's y
        {2, 0, 1.0f, 1.0f, 20.0f, 71.0f},            // row 57, lower left corner
        {3, 4, 1.0f, 1.0f, 302.0f, 183.0f},          // row 169, lower right corner
    };
    RecordingGraphic g;
    setPresentGfx(&g);
    for (const Case& c : cases) {
        HandiSelector* s = menu->selector(c.slot);
        ASSERT_NE(s, nullptr) << c.slot;
        Nubi::HandiDrawerTex* window = menu->window(s->windowIndex);
        ASSERT_NE(window, nullptr) << c.slot;
        ASSERT_EQ(s->windowIndex, c.slot & 1) << c.slot;
        window->scale = c.scale;
        window->openness = c.openness;
        s->level = c.level;
        s->delay = 0;
        // Confirming: the choice blinks in place, without the sway of choosing.
        s->state = HandiSelector::kConfirming;
        s->frames = 0;
        s->update();
        ASSERT_TRUE(s->marker && s->label);
        const std::string what = "slot " + std::to_string(c.slot) + " level " + std::to_string(c.level) + " scale " +
                                 std::to_string(c.scale) + " openness " + std::to_string(c.openness);
        EXPECT_NEAR(s->marker->position.x, c.x, 1e-3f) << what;
        EXPECT_NEAR(s->marker->position.y, c.y, 1e-3f) << what;
        EXPECT_NEAR(s->label->position.x, c.x, 1e-3f) << what;
        EXPECT_NEAR(s->label->position.y, c.y, 1e-3f) << what;
        // The tag's cell clear of the marker and, by the window at the screen's left edge,
        // not out past that edge.
        const float left = s->label->position.x - s->label->pivot.x, top = s->label->position.y - s->label->pivot.y;
        const float markerLeft = c.x - s->marker->pivot.x, markerTop = c.y - s->marker->pivot.y;
        EXPECT_GE(left, 0.0f) << what;
        EXPECT_TRUE(left >= markerLeft + s->marker->width || left + s->label->width <= markerLeft ||
                    top >= markerTop + s->marker->height || top + s->label->height <= markerTop)
            << what << ": the label covers its marker";
        // The window's rows on the same steps: the row of the level centred on the marker's
        // row, and every row 80 wide around the window's middle.
        if (c.openness <= 0.0f) continue;
        g.rects.clear();
        window->draw();
        ASSERT_EQ(g.rects.size(), 1u + Nubi::HandiDrawerTex::kRows) << what << ": the body and five rows";
        const float step = 28.0f * c.scale * c.openness;
        for (int row = 0; row < Nubi::HandiDrawerTex::kRows; ++row) {
            const RecordingGraphic::Rect& r = g.rects[1 + size_t(row)];
            EXPECT_NEAR(r.y + r.h / 2.0f, 113.0f + (static_cast<float>(row) - 2.0f) * step, 1e-3f) << what << " row " << row;
            EXPECT_NEAR(r.x + r.w / 2.0f, window->x, 1e-3f) << what << " row " << row;
            EXPECT_NEAR(r.w, 80.0f * c.scale * c.openness, 1e-3f) << what << " row " << row;
        }
    }
    setPresentGfx(nullptr);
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
        // Rows stand 28 pixels apart at full size around the window's middle row (level 2),
        // each 80 wide and 20 high.
        const float step = 28.0f;
        pointAt(window->x + 50.0f, window->y + step);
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

// A linked player who does not choose in time decides only his own slot; the all-OK that
// confirms player 1's and the computers' choices goes with it only on the machine that shows
// its button (slot 0's, with computers to choose for). Slot 1's time-out leaves slot 0's
// pending choice to slot 0's player on both machines, and an all-OK in a block for slot 1
// (an older build sent one) decides slot 1 alone. Either way the time-out's decision
// reaches the other machine, which waits for it.
TEST_F(HandiMenuFixture, ALinkedTimeOutDecidesTheOwnSlotAndAllOkOnlyWhereTheButtonIs)
{
    struct Case {
        const char* what;
        int players, computers;
        int late;  // the slot whose machine runs out of time first
        bool computerDecided, slotZeroDecided;
    };
    const Case cases[] = {
        {"slot 1's time-out", 2, 0, 1, false, false},
        {"slot 0's time-out with the all-OK button", 3, 1, 0, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        setUpEntries(c.players, c.computers, 0);
        matchSettings.matchKind = MatchKind::Network;
        a = std::make_unique<Cabinet>(0, c.players);
        b = std::make_unique<Cabinet>(1, c.players);
        support::pairLoop(a->matching, b->matching);
        HandiMenu* menus[2] = {makeMenu(a->scene, 5), makeMenu(b->scene, 5)};
        const Cabinet* cabinets[2] = {a.get(), b.get()};
        for (int m = 0; m < 2; ++m) {
            cabinets[m]->scene->matchKind = MatchKind::Network;
            menus[m]->useExchange(cabinets[m]->exchange.get());
            menus[m]->build();
        }
        frame();
        // The late slot's menu opened earlier than the other machine's.
        menus[c.late]->frames = HandiMenu::kAutoDecideFrames - 1;
        frames(HandiSelector::kBlinkFrames + 12);
        for (int m = 0; m < 2; ++m) {
            SCOPED_TRACE(m == 0 ? "on slot 0's machine" : "on slot 1's machine");
            EXPECT_TRUE(menus[m]->selector(c.late)->decided) << "the late slot";
            EXPECT_EQ(menus[m]->selector(0)->decided != 0, c.slotZeroDecided) << "slot 0";
            if (c.computers) {
                EXPECT_EQ(menus[m]->selector(2)->decided != 0, c.computerDecided) << "the computer";
            }
            EXPECT_FALSE(menus[m]->done);
        }
        // The other player chooses: both machines end together.
        press(0, kKey0);
        frames(HandiSelector::kBlinkFrames + 12);
        EXPECT_TRUE(menus[0]->done && menus[1]->done);
        EXPECT_EQ(menus[0]->levelOf(c.late), menus[1]->levelOf(c.late));
        TaskBase::kill(a->scene);
        TaskBase::kill(b->scene);
        frame();
        a.reset();
        b.reset();
    }

    // A block for slot 1 that carries the all-OK bit, as an older build's time-out sent it.
    setUpEntries(2, 0, 0);
    matchSettings.matchKind = MatchKind::Network;
    a = std::make_unique<Cabinet>(0, 2);
    b = std::make_unique<Cabinet>(1, 2);
    support::pairLoop(a->matching, b->matching);
    a->scene->matchKind = MatchKind::Network;
    HandiMenu* menuA = makeMenu(a->scene, 5);
    menuA->useExchange(a->exchange.get());
    menuA->build();
    frame();
    a->matching.deliver(1, bytesOf(NP::buildHandicapMenu(1, 1, HandiMenu::kMarker,
                                                         HandiMenu::kReliable | HandiMenu::kAllOk | HandiMenu::kDecidedBit | 2, 1, 0)));
    frames(HandiSelector::kBlinkFrames + 2);
    EXPECT_TRUE(menuA->selector(1)->decided);
    EXPECT_FALSE(menuA->selector(0)->decided) << "slot 0's choice stays with its player";
    EXPECT_EQ(menuA->selector(0)->state, HandiSelector::kChoosing);
}

// In a local match a second person's choice takes its variant from key 6 of the menu player,
// as a computer's does; key 4 gives the variant only to the menu player's own choice.
TEST_F(HandiMenuFixture, ALocalSecondPersonsVariantComesFromKeySixOfTheMenuPlayer)
{
    struct Case {
        int heldBy;
        uint32_t held;
        uint8_t variant;
    };
    for (const Case& c : {Case{1, ::Input::kButtonKey4, 0}, Case{0, ::Input::kButtonKey6, 1}, Case{1, ::Input::kButtonKey6, 0}}) {
        SCOPED_TRACE("player " + std::to_string(c.heldBy + 1) + " holds " + std::to_string(c.held));
        setUpEntries(2, 0, 0);
        auto* scene = new StillScene(nullptr);
        HandiMenu* menu = makeMenu(scene, 5);
        menu->build();
        HandiSelector* second = menu->selector(1);
        ASSERT_TRUE(second && second->active);
        frame();
        pressFor(1, kKey0, kKey0, kKey0 | (c.heldBy == 1 ? c.held : 0));
        pressFor(0, 0, 0, c.heldBy == 0 ? c.held : 0);
        frame();
        EXPECT_EQ(second->state, HandiSelector::kConfirming) << "player 2 decided";
        EXPECT_EQ(second->variant, c.variant);
        EXPECT_FALSE(menu->selector(0)->decided);
        TaskBase::kill(scene);
        frame();
    }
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
