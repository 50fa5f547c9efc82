// Popups on a headless menu screen: the popup base's open and close protocol, the owning
// screen's order of openings, events and closings with its cursor saved and restored, the
// confirm, check, alert, busy, waiting-logo and player-list popups built by the common
// factory from the asset root, and the layer list cache.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "graphic/Flitmark/Layer.h"
#include "graphic/Flitmark/Scene.h"
#include "graphic/FlitmarkScenePlayer.h"
#include "graphic/ResFlitmarkProject.h"
#include "menu/AlertPopup.h"
#include "menu/BusyPopup.h"
#include "menu/CheckPopup.h"
#include "menu/CommonPopupOwnerMenuTask.h"
#include "menu/ConfirmPopup.h"
#include "menu/InternetFlitmarkExt.h"
#include "menu/PopupFactory.h"
#include "menu/PopupLayer.h"
#include "menu/PopupOnlineServices.h"
#include "menu/ProfilePopup.h"
#include "menu/WaitingLogoPopup.h"
#include "platform/audio/AudioMixer.h"
#include "runtime/SoundSystemXAudio2.h"
#include "support/ConfirmLabels.h"
#include "support/MenuHarness.h"

namespace popup_test {

namespace {

// Button masks for press(). Each has a single bit set, so several can be or-ed into one mask; the
// busy popup test adds two more raw bits of the same kind.
constexpr uint32_t kDecide = 0x1, kBack = 0x2, kRight = 0x10, kDown = 0x80;

// -- A popup over a small layout of its own ---------------------------------------------------

// A window layer with "in" (4 frames), "out" (3) and a looping "loop" (4), and a layer
// "list" for the layer cache; with `window` false the layout has no window layer.
std::string probeLayout(bool window)
{
    // The text ends with a comma so that it can stand directly before the "list" layer; leaving
    // the whole piece out still gives valid JSON. The bindings are empty, so the animations move
    // nothing and only let their frames pass.
    const std::string windowLayer = R"({"name": "window_popup_bg", "id": 0, "casts": [
        {"name": "frame", "id": 1, "kind": "plain", "position": [0, 0, 0]}],
       "animations": [{"name": "in", "id": 1, "end": 4, "loop": false, "bindings": []},
                      {"name": "out", "id": 2, "end": 3, "loop": false, "bindings": []},
                      {"name": "loop", "id": 3, "end": 4, "loop": true, "bindings": []}]},)";
    return std::string(R"({"frameRate": 60, "startScene": 0, "scenes": [{"name": "probe", "id": 0,
        "width": 1920, "height": 1080, "layers": [)") +
           (window ? windowLayer : "") + R"({"name": "list", "id": 1, "casts": [
        {"name": "row", "id": 1, "kind": "plain", "position": [0, 0, 0]}], "animations": []}]}]})";
}

// A task that only owns things.
class Holder : public TaskBase {
public:
    // It has no parent, so the fixture hands it to the harness, then passes it to the project and
    // the scene player as their owner task.
    Holder() : TaskBase(1, nullptr) {}
    void update() override {}
};

// Writes down each hook call in order, so that a test can compare the whole sequence and not just
// the end state. The overrides do nothing else.
class ProbePopup : public PopupController {
public:
    explicit ProbePopup(FlitmarkScenePlayer* player) : PopupController(player, nullptr, 0, true) {}
    void onOpen() override { calls.push_back("onOpen"); }
    void onClose() override { calls.push_back("onClose"); }
    void onOpened() override { calls.push_back("onOpened"); }
    void onClosed() override { calls.push_back("onClosed"); }
    // Only an action that is neither opening nor closing lands here: starting a wait with action 7
    // is recorded as "end7", while the ends of "in" and "out" come through onOpened and onClosed.
    void onAnimationEnd(int32_t action) override { calls.push_back("end" + std::to_string(action)); }
    int count(const std::string& call) const { return int(std::count(calls.begin(), calls.end(), call)); }
    std::vector<std::string> calls;
};

// Runs a bare popup with no owning screen. Each test calls make() first, since the layout depends
// on the test, and then drives the popup by hand through step() or update().
class PopupBaseTest : public ::testing::Test {
protected:
    // The order is fixed: the holder is adopted first, the project is built for it, and the player
    // needs both. If the project does not build, the popup stays null, which the delete in
    // TearDown accepts.
    void make(bool window)
    {
        holder = new Holder();
        h.adopt(holder);
        project = MenuHarness::projectFromJson(probeLayout(window), holder);
        ASSERT_NE(project, nullptr);
        popup = new ProbePopup(new FlitmarkScenePlayer(holder, project, nullptr));
        ASSERT_NE(popup->scenePlayer->scene(), nullptr);
    }
    // TearDown runs before the fixture's members are destroyed, so the popup goes while the
    // harness that adopted its holder is still there.
    void TearDown() override { delete popup; }
    // Frames (the player advances) with the popup's update after each, as its owner runs it.
    void step(int frames)
    {
        for (int i = 0; i < frames; ++i) {
            // The frame comes first so that the popup's update sees the animation where this frame
            // left it. Swapping the two would make the popup notice every end one step later.
            h.frame();
            popup->update();
        }
    }
    MenuHarness h;
    Holder* holder = nullptr;
    ResFlitmarkProject* project = nullptr;
    ProbePopup* popup = nullptr;
};

TEST_F(PopupBaseTest, PopupBaseStartsClosedHiddenAndOpensOnce)
{
    make(true);
    EXPECT_TRUE(popup->scenePlayer->isHidden());
    EXPECT_EQ(popup->isOpen, 0);
    EXPECT_EQ(popup->chainPopup, -1);
    EXPECT_EQ(popup->needsUpdate, 1);
    popup->open();
    popup->open();
    EXPECT_EQ(popup->count("onOpen"), 1) << "a second open of an open popup does nothing";
    EXPECT_FALSE(popup->scenePlayer->isHidden());
    // Eight steps outlast the four-frame "in" and, further down, the three-frame "out", so the
    // test does not depend on the exact frame on which the end is noticed.
    step(8);
    EXPECT_EQ(popup->count("onOpened"), 1);
    EXPECT_EQ(popup->animating, 0);
    popup->close();
    step(8);
    // Comparing the full list also shows that the second open added no call, that each hook ran
    // once, and that neither animation end was reported through onAnimationEnd.
    EXPECT_EQ(popup->calls, (std::vector<std::string>{"onOpen", "onOpened", "onClose", "onClosed"}));
    EXPECT_EQ(popup->isOpen, 0);
    EXPECT_TRUE(popup->scenePlayer->isHidden());
}

TEST_F(PopupBaseTest, PopupBaseCloseWhileOpeningNeverReportsOpened)
{
    make(true);
    popup->open();
    // One frame of the four-frame "in" has passed, so the popup is still waiting for its opening
    // to end when it is told to close.
    step(1);
    popup->close();
    // There is a single pending action, and closing has put its own there in place of the
    // opening's. That is why the steps below bring onClosed but no onOpened.
    EXPECT_EQ(popup->pendingAction, PopupController::kActionClosed);
    step(8);
    EXPECT_EQ(popup->count("onOpened"), 0);
    EXPECT_EQ(popup->count("onClosed"), 1);
    EXPECT_EQ(popup->isOpen, 0);
}

TEST_F(PopupBaseTest, PopupBaseWithoutWindowLayerStillOpensAndCloses)
{
    make(false);
    popup->open();
    // One update with no frame run is enough. With no window layer there is no animation to wait
    // on, so the wait ends at the first look, for the closing below as well.
    popup->update();
    EXPECT_EQ(popup->count("onOpened"), 1) << "nothing to wait for";
    popup->close();
    popup->update();
    EXPECT_EQ(popup->count("onClosed"), 1);
    EXPECT_EQ(popup->isOpen, 0);
}

TEST_F(PopupBaseTest, PopupBaseWaitForALoopEndsAfterOneWrap)
{
    make(true);
    Flitmark::LayerHandle window = popup->scenePlayer->findLayer("window_popup_bg");
    // This popup is not opened, so the test shows the player and starts the loop itself, work that
    // open() would otherwise do for "in".
    popup->scenePlayer->setVisible(true);
    ASSERT_TRUE(window->playAnimationByName("loop"));
    Flitmark::LayerHandle waited = window;
    // startAnimation takes the handle by reference and leaves it empty, so the test passes a copy
    // and then checks that the copy was cleared. Action 7 is any number that is not one of the
    // popup's own.
    popup->startAnimation(waited, 7);
    EXPECT_FALSE(waited);
    // Two of the loop's four frames: still in the first pass, so nothing may be reported yet.
    step(2);
    EXPECT_EQ(popup->count("end7"), 0);
    // Eight frames in all, enough for the loop to come round twice, yet the count must be exactly
    // one: the wait is over after the first wrap and later wraps report nothing.
    step(6);
    EXPECT_EQ(popup->count("end7"), 1) << "a four-frame loop has wrapped";
}

TEST_F(PopupBaseTest, PopupBaseActionZeroOnlyClearsTheWait)
{
    make(false);
    Flitmark::LayerHandle none;
    popup->startAnimation(none, 0);
    // The handle is empty, so the wait ends on this update. Action 0 stands for no action, so
    // neither an "end0" nor any other hook call may show up.
    popup->update();
    EXPECT_EQ(popup->animating, 0);
    EXPECT_TRUE(popup->calls.empty());
}

TEST_F(PopupBaseTest, PopupBaseHitTestEdgesAndOverlaps)
{
    make(false);
    // Centred coordinates: x right of the centre, y up; a rectangle reaches from its top down.
    const PopupController::HitRect rects[] = {
        {-100.0f, 50.0f, 200.0f, 100.0f, {}},  // screen x 860..1060, y 490..590
        {0.0f, 0.0f, 300.0f, 100.0f, {}},      // screen x 960..1260, y 540..640
    };
    EXPECT_EQ(popup->hitTestButton(960, 540), -1) << "no rectangles";
    popup->hitRects = rects;
    // The rectangles are passed as a plain pointer, so the count has to be set along with it. A
    // centred point maps to the screen as 960 + x and 540 - y: the first rectangle's -100, 50
    // becomes 860, 490, and its size takes it to 1060, 590.
    popup->hitRectCount = 2;
    const struct {
        int32_t x, y, expected;
    } cases[] = {
        {860, 490, 0},  {1060, 590, 0}, {859, 540, -1}, {1061, 500, -1}, {1000, 560, 0},
        {1100, 600, 1}, {1260, 640, 1}, {1261, 600, -1}, {1100, 641, -1}, {960, 489, -1},
    };
    // All four edges count as inside: 860,490 and 1060,590 both hit rectangle 0, while one pixel
    // further out misses. 1000,560 lies in both rectangles and gives the lower index. 1061,500 is
    // right of the first and above the second, so it gives -1.
    for (const auto& c : cases) EXPECT_EQ(popup->hitTestButton(c.x, c.y), c.expected) << c.x << "," << c.y;
}

TEST_F(PopupBaseTest, PopupBaseGetResultsCopiesAtMostFive)
{
    make(false);
    // The nines are markers. An entry that still holds 9 afterwards was not written, and the array
    // is longer than five so that a write past the limit would show.
    int32_t values[8] = {9, 9, 9, 9, 9, 9, 9, 9};
    uint32_t count = 99;
    popup->getResults(values, &count);
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(values[0], 9);
    for (int i = 0; i < 5; ++i) popup->results[i] = i + 1;
    // A count above five is cut to five in both places: the reported count and the number of
    // values copied. values[5] therefore keeps its 9.
    popup->resultCount = 7;
    popup->getResults(values, &count);
    EXPECT_EQ(count, 5u);
    EXPECT_EQ(values[4], 5);
    EXPECT_EQ(values[5], 9);
}

// -- The layer list cache ----------------------------------------------------------------------

TEST_F(PopupBaseTest, PopupLayerListGivesTheLayerAndItsCopies)
{
    make(true);
    FlitmarkScenePlayer* player = popup->scenePlayer;
    Flitmark::LayerHandle own = player->findLayer("list");
    InternetFlitmarkExt cache(2);
    // The 5 is the length of the whole list, not the number of copies. Entry 0 is the scene's own
    // layer, and four copies are added to the scene, which is why five layers named "list" are
    // counted below. A null list name files the list under the layer's own name.
    ASSERT_TRUE(cache.addList(player, "list", 5, nullptr));
    EXPECT_EQ(cache.getLayer("list", 0).get(), own.get());
    int inScene = 0;
    for (auto it = player->scene()->layersBegin(); it.get(); it.next())
        if (std::string(it.get()->getName()) == "list") ++inScene;
    EXPECT_EQ(inScene, 5);
    std::vector<Flitmark::Layer*> distinct;
    for (int i = 0; i < 5; ++i) {
        Flitmark::LayerHandle layer = cache.getLayer("list", i);
        ASSERT_TRUE(layer) << i;
        // Each index must lead to a layer of its own; a list that handed out the same copy twice
        // would pass the checks for non-empty handles but fail here.
        EXPECT_EQ(std::find(distinct.begin(), distinct.end(), layer.get()), distinct.end());
        distinct.push_back(layer.get());
    }
    EXPECT_FALSE(cache.getLayer("list", 5)) << "past the list";
    EXPECT_FALSE(cache.getLayer("list", -1));
    EXPECT_FALSE(cache.getLayer("rows", 0));

    EXPECT_FALSE(cache.addList(player, "list", 2, nullptr)) << "a second list of that name";
    // The refused list took no slot, so one of the two is still free for the next call.
    EXPECT_EQ(cache.count, 1);
    // A layer the scene does not have is still accepted and uses up the second slot under the name
    // "rows". That makes the cache full, so the last call below is refused although "third" is a
    // new name.
    EXPECT_TRUE(cache.addList(player, "missing", 3, "rows"));
    EXPECT_FALSE(cache.getLayer("rows", 1)) << "a layer the scene lacks gives empty handles";
    EXPECT_FALSE(cache.addList(player, "list", 1, "third")) << "capacity reached";
}

// -- The popup-owning screen ---------------------------------------------------------------------

const CursorTableEntry kScreenItems[] = {
    {"item0", -1, 1, -1, -1, 0, 0, 0, 0, 0},
    {"item1", 0, 2, -1, -1, 0, 0, 0, 0, 0},
    {"item2", 1, -1, -1, -1, 0, 0, 0, 0, 0},
};
// Three items in a chain: the second number in each row is where kDown leads (0 to 1, 1 to 2), the
// first links back, and -1 ends the chain. Its count of 3 tells it apart from the confirm popup's
// table of 2.
const CursorTable kScreenTable = {kScreenItems, 3};

// A screen that owns popups built by id and writes down what it is told.
class PopupScreen : public CommonPopupOwnerMenuTask {
public:
    // A popup's index is its position in ids. An id that builds nothing leaves a null entry but
    // still counts, so later indexes do not shift. Nothing here checks the length, so callers pass
    // at most kMaxPopups ids.
    PopupScreen(TaskBase* parent, std::vector<int32_t> ids) : CommonPopupOwnerMenuTask(parent)
    {
        setCursorTable(&kScreenTable);
        for (int32_t id : ids) popups[popupCount++] = popupCreateCommon(id, this);
    }
    // One test calls deletePopups() itself before the screen goes, so this second call has to find
    // nothing left to delete.
    ~PopupScreen() override { deletePopups(); }
    void onPopupOpened(int32_t index) override { log.push_back("opened " + std::to_string(index)); }
    void onPopupClosed(int32_t index, int32_t result) override
    {
        log.push_back("closed " + std::to_string(index) + " " + std::to_string(result));
    }
    void onPopupEvent(int32_t index, int32_t value) override
    {
        log.push_back("event " + std::to_string(index) + " " + std::to_string(value));
        // The override hides the base class's handler, so the event is passed on after it is
        // logged. Without this call the base would not learn of it.
        CommonPopupOwnerMenuTask::onPopupEvent(index, value);
    }
    // Counts decides that reach the screen itself. A decide meant for an open popup must leave
    // this at zero.
    void onDecide(int32_t) override { ++screenDecides; }
    // While a popup is up, a click anywhere on the right half decides, on the left backs out.
    int32_t hitTestPointer(int16_t x, int16_t) override
    {
        // With no popup up the pointer hits nothing, so a scripted click cannot act on the
        // screen's own items. The split is at the middle of the width: 1400 decides, 300 backs
        // out, and 960 itself decides.
        if (!currentPopup()) return kHitNone;
        return x >= 960 ? kHitDecide : kHitBack;
    }
    std::vector<std::string> log;
    int screenDecides = 0;
};

class PopupOwnerTest : public ::testing::Test {
protected:
    // Creates the screen and runs it until it takes input, for at most 20 frames. It must come
    // before any showPopup or press, and a screen built earlier has to be killed first because the
    // pointer is overwritten.
    void build(std::vector<int32_t> ids)
    {
        screen = new PopupScreen(nullptr, std::move(ids));
        h.adopt(screen);
        ASSERT_TRUE(h.runUntil([&] { return screen->state == OutgameTask::kStateInput; }, 20));
    }
    // Press on one frame and let go on the next.
    void press(uint32_t bits)
    {
        // The button is down for one frame and up for the next, so two presses in a row are seen
        // as two separate presses. Each call costs two frames, which matters where a test counts
        // them.
        h.hold(0, bits);
        h.frame();
        h.release(0, bits);
        h.frame();
    }
    bool runUntilNoPopup(int limit = 200)
    {
        // openIndex goes negative only when the closing has finished and no other popup follows,
        // so this also runs through a chain or a switch to its end.
        return h.runUntil([&] { return screen->openIndex < 0; }, limit);
    }
    bool runUntilEntered(int limit = 200)
    {
        // popupEntered is set once the opening is over and the popup has been reported as opened.
        // Tests that expect an answer to count wait for this before they press.
        return h.runUntil([&] { return screen->popupEntered != 0; }, limit);
    }
    int sounds(int32_t id) const { return int(std::count(h.sounds.begin(), h.sounds.end(), id)); }
    MenuHarness h;
    PopupScreen* screen = nullptr;
};

TEST_F(PopupOwnerTest, OwnerReportsOpenedAloneThenClosedWithResultAndRestoresTheScreen)
{
    build({2});  // a confirm popup
    // Moves off the first item so that the restored cursor, 1, can be told from the popup's own
    // starting cursor, 0.
    press(kDown);
    ASSERT_EQ(screen->cursor, 1);
    screen->showPopup(0);
    EXPECT_EQ(screen->cursorTable->count, 2) << "the popup's table while it is open";
    EXPECT_EQ(screen->cursor, 0) << "the popup's own cursor";
    EXPECT_EQ(screen->cursorDepth, 1);
    ASSERT_TRUE(runUntilEntered());
    EXPECT_EQ(screen->log, std::vector<std::string>{"opened 0"});
    h.frames(3);
    EXPECT_EQ(screen->log.size(), 1u) << "reported once";

    press(kDecide);
    // Set when the answer came from the decide button; the pointer test below expects 0 for the
    // same answer given by a click.
    EXPECT_EQ(screen->popups[0]->decidedByDecide, 1);
    ASSERT_TRUE(runUntilNoPopup());
    EXPECT_EQ(screen->log, (std::vector<std::string>{"opened 0", "closed 0 0"}));
    EXPECT_EQ(screen->cursorTable, &kScreenTable);
    EXPECT_EQ(screen->cursor, 1) << "the cursor saved when the popup opened";
    EXPECT_EQ(screen->cursorDepth, 0);
    EXPECT_EQ(screen->screenDecides, 0);
    // gtest builds the message only when the check fails, so begin() is not read while the set is
    // empty.
    EXPECT_TRUE(h.misses.empty()) << *h.misses.begin();
}

TEST_F(PopupOwnerTest, OwnerPassesEventTwoAndTheInputSwitch)
{
    build({1});
    screen->showPopup(0);
    ASSERT_TRUE(runUntilEntered());
    PopupController* p = screen->popups[0];
    p->result = 1;
    // The test plays the popup's part here: it stores a value in result and raises the notify
    // state. The owner picks it up on the next frame, passes the value to onPopupEvent and sets
    // the state back to 0. Value 1 turns input off and value 2 turns it on again; the popup stays
    // open throughout, so no "closed" is logged.
    p->resultState = PopupController::kResultNotify;
    h.frame();
    EXPECT_EQ(screen->inputEnabled, 0);
    EXPECT_EQ(p->resultState, 0);
    press(kDecide);
    EXPECT_EQ(static_cast<CheckPopup*>(p)->pressed, 0) << "no input while disabled";
    p->result = 2;
    p->resultState = PopupController::kResultNotify;
    h.frame();
    EXPECT_EQ(screen->inputEnabled, 1);
    EXPECT_EQ(screen->log, (std::vector<std::string>{"opened 0", "event 0 1", "event 0 2"}));
}

TEST_F(PopupOwnerTest, OwnerChainOpensTheSecondAndRestoresTheFirstCursor)
{
    build({1, 2});
    press(kDown);
    press(kDown);
    ASSERT_EQ(screen->cursor, 2);
    screen->showPopup(0);
    ASSERT_TRUE(runUntilEntered());
    screen->popups[0]->chainPopup = 1;
    // Both fields are needed: chainPopup names the index that follows, chainRequested asks for it.
    // The chain only starts when popup 0 closes, here through the decide below.
    screen->popups[0]->chainRequested = 1;
    press(kDecide);
    ASSERT_TRUE(h.runUntil([&] { return screen->openIndex == 1; }, 200));
    EXPECT_EQ(screen->cursor, 0) << "no restore between the two";
    // The request is used up as the second popup opens, so reopening popup 0 later would not start
    // the chain again.
    EXPECT_EQ(screen->popups[0]->chainPopup, -1);
    EXPECT_EQ(screen->popups[0]->chainRequested, 0);
    ASSERT_TRUE(runUntilEntered());
    press(kBack);
    ASSERT_TRUE(runUntilNoPopup());
    EXPECT_EQ(screen->log, (std::vector<std::string>{"opened 0", "closed 0 0", "opened 1", "closed 1 -1"}));
    // The cursor returns to 2, where it stood before the first popup, although two popups with
    // cursors of their own came in between.
    EXPECT_EQ(screen->cursor, 2);
    EXPECT_EQ(screen->cursorTable, &kScreenTable);
}

TEST_F(PopupOwnerTest, OwnerShowWhileOpenClosesFirstAndRestoresTheFirstCursor)
{
    build({2, 1});
    press(kDown);
    screen->showPopup(0);
    ASSERT_TRUE(runUntilEntered());
    // Asking for another popup while one is open does not open it at once. The request is kept in
    // switchPending, popup 0 closes and reports its result, 0 here without any answer given, and
    // only then does popup 1 open.
    screen->showPopup(1);
    EXPECT_EQ(screen->switchPending, 1);
    ASSERT_TRUE(h.runUntil([&] { return screen->openIndex == 1; }, 200));
    // Unlike a single opening, which leaves a depth of 1, the switch saves a second level on top
    // of the first. Closing popup 1 must unwind both, or the screen would get back a popup's
    // cursor in place of its own 1.
    EXPECT_EQ(screen->cursorDepth, 2);
    ASSERT_TRUE(runUntilEntered());
    press(kDecide);
    ASSERT_TRUE(runUntilNoPopup());
    EXPECT_EQ(screen->log, (std::vector<std::string>{"opened 0", "closed 0 0", "opened 1", "closed 1 0"}));
    EXPECT_EQ(screen->cursor, 1);
}

TEST_F(PopupOwnerTest, OwnerBadIndexOrEmptyEntryOpensNothing)
{
    build({10, 1});  // id 10 builds nothing: entry 0 stays empty
    ASSERT_EQ(screen->popups[0], nullptr);
    ASSERT_NE(screen->popups[1], nullptr) << "popup 1 did not build";
    // The indexes cover an entry that is null (0), the first past the two in use (2), the last
    // slot and the one after it (9, 10), a negative one, and one far out. After each, a frame runs
    // so that a delayed opening would also be caught.
    for (int32_t n : {0, 2, 9, 10, -1, 1000}) {
        screen->showPopup(n);
        EXPECT_EQ(screen->openIndex, -1) << n;
        h.frame();
    }
    EXPECT_TRUE(screen->log.empty());
    EXPECT_EQ(screen->popups[1]->isOpen, 0);
}

TEST_F(PopupOwnerTest, OwnerPointerClicksAnswerThePopup)
{
    build({2, 2});
    screen->showPopup(0);
    ASSERT_TRUE(runUntilEntered());
    const uint32_t f = h.frameCount();
    // The script is tied to the current frame count: the pointer is down at 1400,700 on frame f
    // and up on the next. x is in the right half, so this is a decide on the first button and
    // gives result 0.
    h.pointerScript({{f, 1400, 700, true}, {f + 1, 1400, 700, false}});
    ASSERT_TRUE(runUntilNoPopup());
    EXPECT_EQ(screen->popups[0]->decidedByDecide, 0) << "a pointer decide";
    screen->showPopup(1);
    ASSERT_TRUE(runUntilEntered());
    const uint32_t g = h.frameCount();
    // The same click in the left half is a back, so the confirm popup answers -1.
    h.pointerScript({{g, 300, 700, true}, {g + 1, 300, 700, false}});
    ASSERT_TRUE(runUntilNoPopup());
    EXPECT_EQ(screen->log, (std::vector<std::string>{"opened 0", "closed 0 0", "opened 1", "closed 1 -1"}));
    EXPECT_EQ(screen->state, OutgameTask::kStateInput);
}

TEST_F(PopupOwnerTest, OwnerOpensAndAnswersEveryCommonId)
{
    // Ten popups a screen at most: the ids in batches, each opened and answered the way its
    // kind takes answers (check: decide; confirm: decide on the second button; the rest: back,
    // which only the list and the confirm take, then the owner closes what is still open).
    for (int32_t first = 0; first < kPopupCommonIds; first += CommonPopupOwnerMenuTask::kMaxPopups) {
        std::vector<int32_t> ids;
        for (int32_t id = first; id < kPopupCommonIds && id < first + CommonPopupOwnerMenuTask::kMaxPopups; ++id)
            ids.push_back(id);
        // The screen is null on the first batch only. Later batches kill the old screen before
        // build() overwrites the pointer, so two screens do not run at once.
        if (screen) TaskBase::kill(screen);
        build(ids);
        for (int32_t i = 0; i < int32_t(ids.size()); ++i) {
            const int32_t id = ids[size_t(i)];
            PopupController* p = screen->popups[i];
            if (!p) {
                // Id 10 is the one id that is allowed to build nothing; any other null entry fails
                // here.
                EXPECT_EQ(id, 10);
                continue;
            }
            screen->log.clear();
            screen->showPopup(i);
            ASSERT_TRUE(runUntilEntered()) << id;
            int32_t kind = 0, code = 0;
            popupLookupCommon(&kind, &code, id);
            int32_t expected = 0;
            if (dynamic_cast<CheckPopup*>(p)) {
                press(kDecide);
            } else if (dynamic_cast<ConfirmPopup*>(p)) {
                press(kRight);
                press(kDecide);
                expected = 1;
            } else {
                press(kBack);
                // A popup that took the back is already on its way out after these frames, and the
                // close request below must not make it report a second time. One that ignored the
                // back is closed by that request.
                h.frames(2);
                // The waiting logo reports 1 when its owner closes it before its time runs out;
                // the others here report 0.
                if (dynamic_cast<WaitingLogoPopup*>(p)) expected = 1;
                screen->showPopup(-1);
            }
            ASSERT_TRUE(runUntilNoPopup()) << id;
            EXPECT_EQ(screen->log, (std::vector<std::string>{"opened " + std::to_string(i),
                                                              "closed " + std::to_string(i) + " " +
                                                                  std::to_string(expected)}))
                << id << " kind " << kind;
            EXPECT_EQ(screen->cursorTable, &kScreenTable) << id;
        }
    }
    EXPECT_TRUE(h.misses.empty()) << *h.misses.begin();
}

// -- Confirm -----------------------------------------------------------------------------------

TEST_F(PopupOwnerTest, ConfirmAnswersPerButton)
{
    const struct {
        bool right;
        uint32_t button;
        int32_t result;
    } cases[] = {{false, kDecide, 0}, {true, kDecide, 1}, {false, kBack, -1}, {true, kBack, -1}};
    // The same popup serves all four cases, so each round also proves that the answer, cursor and
    // lock of the round before were cleared.
    build({2});
    for (const auto& c : cases) {
        screen->log.clear();
        screen->showPopup(0);
        ASSERT_TRUE(runUntilEntered());
        EXPECT_EQ(screen->cursor, 0) << "every opening starts on the first button";
        if (c.right) {
            // Counted before and after, since sounds pile up over the rounds; one move must add
            // exactly one.
            const int before = sounds(75);
            press(kRight);
            EXPECT_EQ(screen->cursor, 1);
            EXPECT_EQ(sounds(75), before + 1);
        }
        press(c.button);
        // A second decide while the press plays is lost.
        press(kDecide);
        ASSERT_TRUE(runUntilNoPopup());
        EXPECT_EQ(screen->log, (std::vector<std::string>{"opened 0", "closed 0 " + std::to_string(c.result)}));
        EXPECT_EQ(screen->popups[0]->cursor, 0);
    }
    // Two of the four cases decide and two back out, one sound each. The extra decide pressed in
    // every round would push the count of 72 above two if it were taken.
    EXPECT_EQ(sounds(72), 2);
    EXPECT_EQ(sounds(73), 2);
}

TEST_F(PopupOwnerTest, ConfirmRefusesCursorMovesOnceDecided)
{
    build({2});
    screen->showPopup(0);
    ASSERT_TRUE(runUntilEntered());
    auto* confirm = static_cast<ConfirmPopup*>(screen->popups[0]);
    press(kDecide);
    EXPECT_EQ(confirm->locked, 1);
    EXPECT_EQ(confirm->resultState, PopupController::kResultSet);
    // press() ran only two frames, so the popup has decided but is still on screen. The counts are
    // taken now so that anything the refused move starts would show as a difference.
    const size_t animations = h.animations.size();
    const int before = sounds(75);
    EXPECT_FALSE(confirm->setCursor(1));
    EXPECT_EQ(sounds(75), before);
    EXPECT_EQ(h.animations.size(), animations) << "no animation for a refused move";
}

// -- Check, alert, busy --------------------------------------------------------------------------

TEST_F(PopupOwnerTest, CheckBackClosesWhenTheButtonsLoopHasWrapped)
{
    build({1});
    screen->showPopup(0);
    ASSERT_TRUE(runUntilEntered());
    auto* check = static_cast<CheckPopup*>(screen->popups[0]);
    Flitmark::LayerHandle ok = check->scenePlayer->findLayer("ok_button");
    // The button is already in its loop when the popup has opened. Closing waits for this loop to
    // come round, so the back below takes effect in two stages: pressed is set at once, the popup
    // closes later.
    ASSERT_STREQ(ok->getCurrentAnimationName(), "loop");
    press(kBack);
    EXPECT_EQ(sounds(73), 1);
    EXPECT_EQ(check->pressed, 1);
    EXPECT_EQ(check->isOpen, 1) << "waits for the button first";
    ASSERT_TRUE(runUntilNoPopup(200));
    // Back gives 0 on a check popup, the same as decide, whereas a confirm popup answers -1.
    EXPECT_EQ(screen->log, (std::vector<std::string>{"opened 0", "closed 0 0"}));

    screen->showPopup(0);
    ASSERT_TRUE(runUntilEntered());
    EXPECT_EQ(check->pressed, 0);
    // Closes the popup with no press at all. The timer must be switched off again afterwards, or
    // the next opening would inherit it.
    check->autoCloseFrames = 5;
    ASSERT_TRUE(runUntilNoPopup(60));
    EXPECT_EQ(check->autoCloseFrames, CheckPopup::kTimerOff);
}

TEST_F(PopupOwnerTest, AlertClosesOnlyByEnabledButtonsOrItsTimer)
{
    build({0});
    auto* alert = static_cast<AlertPopup*>(screen->popups[0]);
    EXPECT_EQ(alert->resultCount, 0);
    screen->showPopup(0);
    ASSERT_TRUE(runUntilEntered());
    press(kDecide);
    press(kBack);
    h.frames(30);
    EXPECT_EQ(alert->isOpen, 1) << "no button enabled";
    alert->onPointerPress(nullptr, nullptr);  // not enabled: nothing
    // The button works only once the owner enables it, and the pointer press goes through the same
    // switch: the identical call just above did nothing.
    alert->decideEnabled = 1;
    alert->onPointerPress(nullptr, nullptr);
    // A timer is armed on a popup that is already answered. It must be off once the popup is gone,
    // so that it cannot close the next opening.
    alert->autoCloseFrames = 40;
    press(kDecide);
    ASSERT_TRUE(runUntilNoPopup(60));
    EXPECT_EQ(alert->autoCloseFrames, AlertPopup::kTimerOff);
    // The pointer press and the decide after it make one sound between them, and the presses made
    // before the button was enabled made none.
    EXPECT_EQ(sounds(72), 1);

    screen->showPopup(0);
    ASSERT_TRUE(runUntilEntered());
    alert->autoCloseFrames = 3;
    ASSERT_TRUE(runUntilNoPopup(60));
}

TEST_F(PopupOwnerTest, AlertTimerClosesOnTheUpdateThatBringsItToOne)
{
    build({0});
    auto* alert = static_cast<AlertPopup*>(screen->popups[0]);
    screen->showPopup(0);
    ASSERT_TRUE(runUntilEntered());
    // Each update counts down while above one; reaching one closes in that same update.
    alert->autoCloseFrames = 3;
    // update() is called directly, with no frame in between, so each call is exactly one count: 3
    // becomes 2, then the second call brings it to 1, closes the popup and sets the timer to off.
    alert->update();
    EXPECT_EQ(alert->autoCloseFrames, 2);
    EXPECT_NE(alert->pendingAction, PopupController::kActionClosed);
    alert->update();
    EXPECT_EQ(alert->autoCloseFrames, AlertPopup::kTimerOff);
    EXPECT_EQ(alert->pendingAction, PopupController::kActionClosed) << "the window is closing";

    // One written by the owner closes on the next update.
    ASSERT_TRUE(runUntilNoPopup(60));
    screen->showPopup(0);
    ASSERT_TRUE(runUntilEntered());
    alert->autoCloseFrames = 1;
    alert->update();
    EXPECT_EQ(alert->pendingAction, PopupController::kActionClosed);
}

TEST_F(PopupOwnerTest, BusyIgnoresEveryButton)
{
    build({4});
    ASSERT_NE(dynamic_cast<BusyPopup*>(screen->popups[0]), nullptr);
    screen->showPopup(0);
    ASSERT_TRUE(runUntilEntered());
    for (uint32_t b : {kDecide, kBack, 0x400u, 0x800u}) press(b);
    // Twenty more frames, so that a button that closes the popup only after some delay would be
    // caught too.
    h.frames(20);
    EXPECT_EQ(screen->popups[0]->isOpen, 1);
    screen->showPopup(-1);  // the owner closes it
    ASSERT_TRUE(runUntilNoPopup());
}

// -- Waiting logo ------------------------------------------------------------------------------

TEST_F(PopupOwnerTest, WaitingLogoTimesOutWithTwoAndReopensWithOne)
{
    build({9});
    auto* logo = static_cast<WaitingLogoPopup*>(screen->popups[0]);
    EXPECT_EQ(logo->result, 1);
    screen->showPopup(0);
    // The presses come while the logo is up and must change nothing: it runs on to its own limit
    // and reports 2, not an answer.
    press(kDecide);
    press(kBack);
    int frames = 2;
    while (screen->openIndex >= 0 && frames < 4000) {
        h.frame();
        ++frames;
    }
    EXPECT_EQ(screen->log, (std::vector<std::string>{"opened 0", "closed 0 2"}));
    // The limit is 3600 frames, one minute at sixty frames a second. The upper bound leaves 40
    // frames for the opening and closing animations.
    EXPECT_GE(frames, 3600);
    EXPECT_LT(frames, 3640);
    screen->showPopup(0);
    // The timeout left result at 2. Opening has to put it back to 1 straight away, or an owner
    // that closes the logo early would read the old timeout.
    EXPECT_EQ(logo->result, 1);
    ASSERT_TRUE(runUntilEntered());
    screen->showPopup(-1);
    ASSERT_TRUE(runUntilNoPopup());
    EXPECT_EQ(screen->log.back(), "closed 0 1");
}

TEST(PopupWaitingLogoSound, WaitingLogoDestroyedWhileOpenStopsItsLoop)
{
    MenuHarness h;
    // Offline mode is set before the sound system is created and initialised, and the test then
    // pulls the output itself through audioMixRender. The end of the test undoes these steps in
    // reverse order.
    audioSetOfflineMode(true);
    soundSystem = new SoundSystemXAudio2();
    soundSystem->init();
    auto* screen = new PopupScreen(nullptr, {9});
    h.adopt(screen);
    ASSERT_TRUE(h.runUntil([&] { return screen->state == OutgameTask::kStateInput; }, 20));
    screen->showPopup(0);
    ASSERT_TRUE(h.runUntil([&] { return screen->popupEntered != 0; }, 100));
    auto* logo = static_cast<WaitingLogoPopup*>(screen->popups[0]);
    // Looks through all the effect voices for one that holds effect 22, the loop the logo starts.
    auto playing22 = [] {
        return std::count(soundSystem->seIds, soundSystem->seIds + kSoundSeVoices, 22) > 0;
    };
    // Without a bank that contains effect 22 the checks below would mean nothing, so the test
    // stops here.
    ASSERT_GT(soundSystem->seBanks[0].entryCount, 22u) << "the game's effect bank (run in the build folder)";
    EXPECT_NE(logo->loopSound, -1);
    EXPECT_TRUE(playing22());
    // The sound goes on for as long as the logo waits: three seconds, several times its own
    // length, one game frame (800 output frames) at a time, and every second of it sounds.
    std::vector<float> out(800 * 2);
    for (int second = 0; second < 3; ++second) {
        // The peak starts from zero each second. One peak over the whole run would let a sound
        // that played once and stopped pass.
        float peak = 0.0f;
        for (int f = 0; f < 60; ++f) {
            // 60 rounds of 800 frames make one second. The sound system is updated after each
            // block, as it would be once per game frame.
            audioMixRender(out.data(), 800);
            soundSystem->update();
            for (float x : out) peak = std::max(peak, std::fabs(x));
        }
        EXPECT_TRUE(playing22()) << "second " << second;
        EXPECT_GT(peak, 0.05f) << "second " << second;
    }
    // The popup is deleted while still open, without going through its closing, so stopping the
    // loop is up to its destructor. It also has to happen before the sound system is torn down
    // below.
    screen->deletePopups();
    EXPECT_FALSE(playing22());
    audioMixRender(out.data(), 800);
    // Exact zero, not just quiet: one block rendered after the deletion may hold no tail of the
    // loop.
    for (float x : out) ASSERT_EQ(x, 0.0f) << "silent once the logo is gone";
    soundSystem->term();
    delete soundSystem;
    soundSystem = nullptr;
    audioSetOfflineMode(false);
}

// -- Player list --------------------------------------------------------------------------------

class FakeRoom : public PopupOnlineServices {
public:
    bool authenticationBusy() override { return busy; }
    int32_t playerCount() override { return count; }
    bool playerName(int32_t index, char16_t* name) override
    {
        // An index with no stored name falls back to the base class's answer. count and names are
        // separate, so a test can report nine players while only four have names.
        if (index < 0 || index >= int32_t(names.size())) return PopupOnlineServices::playerName(index, name);
        // The name is cut to one unit less than the buffer holds, leaving room for the zero
        // written after it.
        std::u16string n = names[size_t(index)].substr(0, kNameUnits - 1);
        std::copy(n.begin(), n.end(), name);
        name[n.size()] = 0;
        return true;
    }
    // Requests are only written down, with the index they were made for, so that a test can check
    // what was asked and in which order.
    void showProfile(int32_t index) override { requests.push_back("profile " + std::to_string(index)); }
    void removePlayer(int32_t index) override { requests.push_back("remove " + std::to_string(index)); }
    bool busy = false;
    int32_t count = 0;
    std::vector<std::u16string> names;
    std::vector<std::string> requests;
};

class PopupProfileTest : public PopupOwnerTest {
protected:
    // The popups reach the room through a registered pointer. It is set before the test body
    // builds any popup and cleared in TearDown, before the room, a member of this fixture, is
    // destroyed.
    void SetUp() override { popupSetOnlineServices(&room); }
    void TearDown() override { popupSetOnlineServices(nullptr); }
    FakeRoom room;
};

TEST_F(PopupProfileTest, ProfileShowsOneButtonPerPlayerOnItsLocatorLayer)
{
    build({3, 42});
    auto* profile = static_cast<ProfilePopup*>(screen->popups[0]);
    const struct {
        int32_t players, buttons;
    } cases[] = {{1, 1}, {3, 3}, {4, 4}, {0, 4}, {9, 4}, {-2, 4}};
    // Counts from 1 to 4 give that many buttons; anything outside, such as 0, 9 or -2, gives four.
    // The popup is reopened each time because the count is read on opening.
    for (const auto& c : cases) {
        room.count = c.players;
        // The literal is split after the control code because "b" is a hex digit: written
        // together, it would become part of the escape.
        room.names = {u"Ann", u"Bo\xF801" u"b", u"Cy", u"Dee"};
        screen->showPopup(0);
        ASSERT_TRUE(runUntilEntered());
        EXPECT_EQ(profile->buttonCount, c.buttons) << c.players;
        for (int k = 1; k <= 4; ++k) {
            Flitmark::LayerHandle locator =
                profile->scenePlayer->findLayer(("pos_profile_button_0" + std::to_string(k)).c_str());
            // Only the locator whose number equals the button count is shown: with three players
            // "pos_profile_button_03" is visible and the other three are hidden.
            EXPECT_EQ(locator->isHidden(), k != c.buttons) << c.players << " " << k;
        }
        for (int j = 0; j < 4; ++j) EXPECT_EQ(profile->buttons[j]->isHidden(), j >= c.buttons);
        // The text shown must point at the popup's own buffer, which lasts as long as the popup,
        // and not at a string that is gone after the opening.
        EXPECT_EQ(profile->names[0].string, profile->nameTexts[0]);
        if (c.buttons >= 2) {
            EXPECT_EQ(std::u16string(profile->nameTexts[1]), u"Bob") << "control codes dropped";
        }
        screen->showPopup(-1);
        ASSERT_TRUE(runUntilNoPopup());
    }
}

TEST_F(PopupProfileTest, ProfileVariantsAndTheirRequests)
{
    build({3, 42});
    auto* profile = static_cast<ProfilePopup*>(screen->popups[0]);
    auto* kick = static_cast<ProfilePopup*>(screen->popups[1]);
    EXPECT_EQ(profile->kickMode, 0);
    EXPECT_EQ(kick->kickMode, 1);
    room.count = 2;
    room.names = {u"A", u"B"};
    for (int i = 0; i < 2; ++i) {
        screen->showPopup(i);
        ASSERT_TRUE(runUntilEntered());
        EXPECT_STREQ(screen->popups[i]->scenePlayer->findLayer("window_popup_bg")->getCurrentAnimationName(), "in")
            << "the variant's pose leaves the window's own animation";
        // Two players give buttons 0 and 1, so the first kDown moves and the second finds nowhere
        // to go. Ending on 1 also means that the requests checked at the end carry an index other
        // than the default 0.
        press(kDown);
        EXPECT_EQ(screen->cursor, 1);
        press(kDown);
        EXPECT_EQ(screen->cursor, 1) << "no button past the player count";
        press(kDecide);
        EXPECT_EQ(screen->popups[i]->isOpen, 1) << "deciding keeps the list open";
        // Busy blocks the back button only while it is set; the same press works right after it is
        // cleared.
        room.busy = true;
        press(kBack);
        EXPECT_EQ(screen->popups[i]->isOpen, 1) << "nothing while authentication is busy";
        room.busy = false;
        press(kBack);
        ASSERT_TRUE(runUntilNoPopup());
    }
    EXPECT_EQ(room.requests, (std::vector<std::string>{"profile 1", "remove 1"}));
}

// -- The factory table ---------------------------------------------------------------------------

enum Class { kNone, kBusy, kLogo, kAlert, kCheck, kConfirm, kProfile };

// The id table and the message map, written out independently of the factory's.
struct IdRow {
    // The position in the table below is the id. kind picks the class and the archive, code picks
    // the message: id 2 has kind 9 and code 12, a confirm popup with message entry 13.
    int32_t kind, code;
};
const IdRow kIds[47] = {{3, 3},   {4, 5},  {9, 12}, {11, 0}, {1, 2},  {4, 9},  {4, 10}, {3, 2},  {9, 38}, {2, 0},
                        {0, 0},   {5, 39}, {4, 40}, {4, 41}, {4, 42}, {4, 43}, {4, 44}, {4, 45}, {4, 46}, {5, 47},
                        {5, 48},  {5, 49}, {5, 50}, {8, 51}, {5, 52}, {7, 53}, {5, 54}, {9, 55}, {4, 56}, {4, 57},
                        {4, 58},  {5, 59}, {5, 60}, {5, 61}, {10, 64}, {5, 31}, {9, 32}, {9, 65}, {5, 66}, {5, 67},
                        {9, 68},  {4, 69}, {11, 1}, {9, 71}, {4, 70}, {5, 72}, {7, 73}};

// Works out which message a code should show. Row 1 with an index is a mapped code, and 0 and 0 is
// what an unmapped one keeps; 53, for example, matches no rule.
void expectedText(int32_t code, int32_t* row, int32_t* index)
{
    // Codes 5 and 6 read entries 52 and 53: entries 5 and 6 are the posting popup's help.
    const int32_t pairs[][2] = {{5, 52},  {6, 53},  {12, 13}, {13, 14}, {14, 15}, {15, 16}, {16, 17},
                                {17, 18}, {32, 15}, {56, 41}, {57, 42}, {58, 43}, {64, 37}, {66, 38},
                                {67, 14}, {70, 46}, {71, 47}, {72, 48}, {73, 51}};
    *row = 0;
    *index = 0;
    // The one code mapped to row 0. Its row looks like that of an unmapped code, so callers must
    // test for 55 itself.
    if (code == 55) {
        *index = 19;
        return;
    }
    if (code >= 0 && code <= 11) {
        *row = 1;
        *index = code;
    }
    // A plain shift by 19: code 40 reads entry 21 and code 52 reads entry 33.
    if (code >= 40 && code <= 52) {
        *row = 1;
        *index = code - 19;
    }
    // This runs last on purpose: codes 5 and 6 were already given their own number by the 0 to 11
    // range, and the pairs replace that with 52 and 53.
    for (const auto& p : pairs)
        if (p[0] == code) {
            *row = 1;
            *index = p[1];
        }
}

Class classOf(PopupController* p)
{
    // kNone is returned both for a null popup and for a class not listed here, so the caller still
    // has to check the pointer before using it.
    if (!p) return kNone;
    if (dynamic_cast<BusyPopup*>(p)) return kBusy;
    if (dynamic_cast<WaitingLogoPopup*>(p)) return kLogo;
    if (dynamic_cast<AlertPopup*>(p)) return kAlert;
    if (dynamic_cast<CheckPopup*>(p)) return kCheck;
    if (dynamic_cast<ConfirmPopup*>(p)) return kConfirm;
    if (dynamic_cast<ProfilePopup*>(p)) return kProfile;
    return kNone;
}

const CommonPopup* partOf(PopupController* p)
{
    // dynamic_cast finds the CommonPopup part even where it is a separate base beside
    // PopupController, and gives null for a popup without one.
    return dynamic_cast<const CommonPopup*>(p);
}

TEST(PopupFactoryTable, FactoryBuildsEveryIdOfTheTable)
{
    MenuHarness h;
    // The owner has no popups of its own. Those built below are not stored in it, so the test
    // deletes each one itself.
    auto* owner = new PopupScreen(nullptr, {});
    h.adopt(owner);
    const Class byKind[12] = {kNone, kBusy, kLogo, kAlert, kCheck, kCheck, kNone, kCheck, kCheck, kConfirm, kConfirm, kProfile};
    const char* archives[12] = {nullptr,
                                "internet/loading_popup.narc",
                                "internet/loading_logo.narc",
                                "internet/internet_window00_popup.narc",
                                "internet/internet_window01_popup.narc",
                                "internet/internet_window01_popup.narc",
                                nullptr,
                                "menu/window01_popup.narc",
                                "menu/window01_popup.narc",
                                "internet/internet_window02_popup.narc",
                                "menu/window02_popup.narc",
                                "internet/profile_popup.narc"};
    // Runs from one below the table to one past its end; both outside ids must behave like id 10
    // and build nothing.
    for (int32_t id = -1; id <= 47; ++id) {
        const IdRow row = id >= 0 && id < 47 ? kIds[id] : IdRow{0, 0};
        // -7 is a value the lookup would not give. Where an id has no popup the lookup must leave
        // both outputs alone, so the -7 has to survive.
        int32_t kind = -7, code = -7;
        popupLookupCommon(&kind, &code, id);
        EXPECT_EQ(kind, row.kind ? row.kind : -7) << id;
        EXPECT_EQ(code, row.kind ? row.code : -7) << id;
        if (row.kind) {
            EXPECT_STREQ(popupKindArchive(row.kind), archives[row.kind]) << id;
        }

        PopupController* p = popupCreateCommon(id, owner);
        ASSERT_EQ(classOf(p), byKind[row.kind]) << id;
        if (!p) continue;
        EXPECT_EQ(p->isOpen, 0) << id;
        EXPECT_TRUE(p->scenePlayer->isHidden()) << id;
        EXPECT_EQ(p->scenePlayer->layer, 19) << id;
        const CommonPopup* part = partOf(p);
        ASSERT_NE(part, nullptr) << id;
        EXPECT_EQ(part->layoutPlayer, p->scenePlayer) << id;
        int32_t textRow = 0, textIndex = 0;
        // The logo and the list show no message, so 0 and 0 is expected. Looking up their codes
        // would be wrong: id 42 has code 1, which would give row 1, entry 1.
        if (row.kind != 2 && row.kind != 11) expectedText(row.code, &textRow, &textIndex);
        EXPECT_EQ(part->textRow, textRow) << id;
        EXPECT_EQ(part->textIndex, textIndex) << id;
        if (row.kind == 11) {
            EXPECT_EQ(static_cast<ProfilePopup*>(p)->kickMode, id == 42 ? 1 : 0);
        }
        delete p;
    }
    EXPECT_TRUE(h.misses.empty()) << *h.misses.begin();
}

// Every yes/no question of the table, in the menus' window and in the online one, says on each
// button what deciding there answers: the button whose result is 1 (go on) reads "Yes", the one
// whose result is 0 reads "No". "Yes" stands on the left in the online window; in the menus'
// window, whose owner moves right from the first button to the second, it stands on the right.
TEST(PopupFactoryTable, ConfirmButtonsSayWhatTheirResultsAnswer)
{
    MenuHarness h;
    auto* owner = new PopupScreen(nullptr, {});
    h.adopt(owner);
    int questions = 0;
    for (int32_t id = 0; id < kPopupCommonIds; ++id) {
        int32_t kind = kPopupKindNone;
        popupLookupCommon(&kind, nullptr, id);
        if (kind != kPopupKindConfirmOnline && kind != kPopupKindConfirmMenu) continue;
        SCOPED_TRACE(id);
        ++questions;
        const std::vector<std::string> sheet = confirmLabelSheet(__FILE__, popupKindArchive(kind));
        ASSERT_EQ(sheet.size(), 2u);
        PopupController* p = popupCreateCommon(id, owner);
        auto* confirm = dynamic_cast<ConfirmPopup*>(p);
        ASSERT_NE(confirm, nullptr);
        ASSERT_EQ(confirm->resultCount, 2);
        // Indexed by result first, then by x and y, so at[1] is the position of "Yes" whichever
        // button carries it. This relies on each result being 0 or 1, as the label check above it
        // also does.
        float at[2][2] = {};
        for (int i = 0; i < 2; ++i) {
            EXPECT_EQ(confirmButtonLabel(*confirm, i, sheet), confirm->results[i] == 1 ? "Yes" : "No") << i;
            popupCastWorldPosition(confirm->positionCasts[i], at[confirm->results[i]]);
        }
        // The margin of 100 makes sure the buttons stand clearly apart, not just a little out of
        // line.
        if (kind == kPopupKindConfirmMenu)
            EXPECT_GT(at[1][0], at[0][0] + 100.0f) << "Yes stands right of No";
        else
            EXPECT_LT(at[1][0] + 100.0f, at[0][0]) << "Yes stands left of No";
        delete p;
    }
    // Seven online questions and one in the menus' window, as the id table lists them. The count
    // keeps the test from passing when the filter above skips everything.
    EXPECT_EQ(questions, 8);
    EXPECT_TRUE(h.misses.empty()) << *h.misses.begin();
}

TEST(PopupFactoryTable, FactoryMessageMapOverEveryCode)
{
    for (int32_t code = -3; code < 80; ++code) {
        // -5 marks an output the map did not touch: an unmapped code must leave both as they were,
        // not set them to 0.
        int32_t row = -5, index = -5, wantRow = 0, wantIndex = 0;
        expectedText(code, &wantRow, &wantIndex);
        // Row 0 normally means unmapped, so code 55, which is mapped to row 0 and entry 19, has to
        // be named separately.
        const bool mapped = wantRow == 1 || code == 55;
        popupMapNetworkMessage(code, &row, &index);
        EXPECT_EQ(row, mapped ? wantRow : -5) << code;
        EXPECT_EQ(index, mapped ? wantIndex : -5) << code;
    }
}

} // namespace

} // namespace popup_test
