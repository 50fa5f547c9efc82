// The menu task chain on a test screen: it fades in, starts with its own guide bar, moves
// over a cursor table with the horizontal auto-repeat filtered to every 8 frames, plays a
// press animation before it acts, and backs out with a scene change that keeps the history.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "graphic/Fade.h"
#include "graphic/Flitmark/Cast2D.h"
#include "graphic/Flitmark/Layer.h"
#include "graphic/Flitmark/Scene.h"
#include "graphic/FlitmarkScenePlayer.h"
#include "graphic/ResFlitmarkProject.h"
#include "menu/ButtonGuide.h"
#include "menu/CommonMenuFMTask.h"
#include "menu/FlitmarkScenePlayerWithObserver.h"
#include "runtime/ResDat.h"
#include "runtime/Scene.h"
#include "runtime/SoundSystemXAudio2.h"
#include "support/MenuHarness.h"

namespace menu_chain_test {

namespace {

// Drives a small screen, built from a generated layout, through the menu chain one harness frame
// at a time and checks what reaches it. The screen's overrides record each callback in counters
// and lists, and the tests compare those with the chain's own fields such as state, cursor and
// pressPending. Most tests call open() first, because input is taken only once the fade and the
// enter step are over. Presses, pointer moves and repeats are scripted by absolute frame number,
// so scripts start from h.frameCount(). The fade level and scene history are globals shared with
// other code.
constexpr uint32_t kDecide = 0x1, kBack = 0x2, kRight = 0x10, kDown = 0x80;

// Four items in a row; item 3's press animation loops.
std::string chainLayout()
{
    std::string layers;
    for (int i = 0; i < 4; ++i) {
        // Gives 300, 700, 1100 and 1500. The panels are 200 wide and 400 apart, so they do not
        // overlap and a point can hit one item at most.
        const std::string x = std::to_string(300 + 400 * i);
        const bool loops = i == 3;
        // The comma goes before each layer but the first, which keeps the array valid JSON. Items
        // 0 to 2 get a press animation that ends at 6; item 3's ends at 4 and loops.
        layers += std::string(i ? "," : "") + R"({"name": "item)" + std::to_string(i) + R"(", "id": )" +
                  std::to_string(i) + R"(, "casts": [{"name": "panel", "id": 1, "kind": "image", "position": [)" + x +
                  R"(, 540, 0], "image": {"width": 200, "height": 100}}],
                   "animations": [{"name": "on", "id": 1, "end": 4, "loop": false, "bindings": []},
                                  {"name": "press", "id": 2, "end": )" +
                  (loops ? "4" : "6") + R"(, "loop": )" + (loops ? "true" : "false") + R"(, "bindings": []}]})";
    }
    // The tail closes the layer list, the scene, the scene list and the root object, in that
    // order.
    return R"({"frameRate": 60, "startScene": 0, "scenes": [{"name": "chain", "id": 0, "width": 1920,
              "height": 1080, "layers": [)" +
           layers + "]}]}";
}

// The row wraps round: the second and fourth numbers name the next item (1, 2, 3, 0) and the third
// the previous one (3, 0, 1, 2). Item 1 alone has its sixth number set, the flag that the vertical
// repeat test relies on.
const CursorTableEntry kRow[] = {
    {"item0", -1, 1, 3, 1, 0, 0, 1, 1, 0},
    {"item1", -1, 2, 0, 2, 0, 1, 1, 1, 0},
    {"item2", -1, 3, 1, 3, 0, 0, 1, 1, 0},
    {"item3", -1, 0, 2, 0, 0, 0, 1, 1, 0},
};
// The count must match the rows of kRow. The hit map test also depends on it, as a mask value for
// item 8 has to fall outside.
const CursorTable kRowTable = {kRow, 4};
// Same names in the same order as kRow, so a cursor value can be used as an index into either.
const char* const kItemNames[] = {"item0", "item1", "item2", "item3"};

// A screen that reports instead of doing menu work: each override notes its call, and a few public
// fields (hoverMoves, keepPending, refusedKind) let a test change how it answers the chain. It is
// also the observer of its own scene player.
class ChainScreen : public CommonMenuFMTask {
public:
    explicit ChainScreen(TaskBase* parent) : CommonMenuFMTask(parent)
    {
        project = MenuHarness::projectFromJson(chainLayout(), this);
        // The player needs the project made just above, and the screen passes itself as observer
        // too, which is what brings onSceneDraw its calls.
        scenePlayer = createScenePlayerWithObserver(this, this, project, nullptr);
        bindScene(nullptr);
        setCursorTable(&kRowTable);
        guideCaption = 1;
        backScene = SceneId::MainMenu;
    }
    void onEnter() override { ++enters; }
    // Moves item 0's panel just before the player draws.
    void onSceneDraw(FlitmarkScenePlayer* player) override
    {
        ++draws;
        Flitmark::LayerHandle layer = player->findLayer("item0");
        Flitmark::CastHandle cast = layer->findCast("panel");
        // The downcast relies on the layout declaring "panel" as an image cast. 777 is none of the
        // layout's x values, so a test can tell this move from the starting position.
        static_cast<Flitmark::Cast2D*>(cast.get())->setPosition(777.0f, 540.0f);
    }
    void onButton(int32_t kind, int32_t at) override
    {
        // Recorded before anything else happens, so the list holds every button the chain
        // delivered, including kinds that lead to no action.
        buttons.push_back(kind);
        if (kind == kButtonKindDecide) {
            soundPlaySe(72);
            // The animation is started first, then the chain is asked to wait for it. The cursor
            // travels along as the press value and comes back in onPressFinished, so item 1 is
            // reported as "item1:1".
            playLayerAnimation(0, kRow[at].layerName, "press");
            requestLayerPress(scenePlayer, kRow[at].layerName, static_cast<uint8_t>(at));
        } else if (kind == kButtonKindBack) {
            soundPlaySe(73);
            requestBack();
        }
    }
    bool onPressFinished(const char* layer, uint8_t value) override
    {
        finished.push_back(std::string(layer) + ":" + std::to_string(value));
        // True keeps the press pending. With keepPending at 2 the answers are true, true, false,
        // which makes three calls; with the default 0 the first call already ends the press.
        return keepPending-- > 0;
    }
    void onRepeatReleased(int32_t) override { ++releases; }
    void onDecide(int32_t at) override { decides.push_back(at); }
    bool isButtonAvailable(int32_t kind) override { return kind != refusedKind; }
    int32_t hitTestPointer(int16_t x, int16_t y) override
    {
        // The rectangle test over the bound layers (the layout has no textures, so no cells).
        const float point[2] = {float(x) - 960.0f, 540.0f - float(y)};
        // The loop stops at the first layer hit, so the lowest index wins. The point tested has
        // its origin at the screen's centre with y upwards: pixel (960, 540) becomes (0, 0).
        int32_t index = -1;
        for (uint32_t i = 0; i < layerCount && index < 0; ++i)
            if (hitTestLayerCasts(layers[i], point)) index = static_cast<int32_t>(i);
        if (hoverMoves && index >= 0 && index != cursor) {
            // Some screens move the cursor to the item under the pointer.
            cursor = index;
            ++hovered;
        }
        // Item 2 answers 12. The code differs from item to item, which lets the chain notice a
        // press that slides from one to another.
        return index < 0 ? kHitNone : 10 + index;
    }
    // Where an item's panel is on the screen.
    void itemScreenPosition(int item, float* x, float* y) const
    {
        // The reverse of the conversion in hitTestPointer, so the result can be fed straight to a
        // pointer script.
        Flitmark::LayerHandle layer = scenePlayer->findLayer(kItemNames[item]);
        Flitmark::CastHandle cast = layer->findCast("panel");
        const Flitmark::Vec2 p = static_cast<Flitmark::Cast2D*>(cast.get())->getWorldPosition();
        *x = p.x + 960.0f;
        *y = 540.0f - p.y;
    }

    int draws = 0;
    bool hoverMoves = false;
    int hovered = 0;
    int enters = 0;
    int releases = 0;
    int keepPending = 0;
    // -1 matches neither decide nor back, so both are available unless a test sets a kind here.
    int32_t refusedKind = -1;
    std::vector<int32_t> buttons;
    std::vector<int32_t> decides;
    std::vector<std::string> finished;
};

class MenuChainTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Must be set before the first frame runs: the fade-in counts down from 16 to 0, one step
        // a frame.
        fadeLevel = 16.0f;
        screen = new ChainScreen(nullptr);
        ASSERT_NE(screen->scenePlayer, nullptr);
        ASSERT_NE(screen->scenePlayer->scene(), nullptr);
        h.adopt(screen);
    }
    // The fade level is global and the back test leaves it at -16, so it is put back for whatever
    // runs next.
    void TearDown() override { fadeLevel = 0.0f; }
    // Fade in and start: the screen takes input from the next frame on.
    void open()
    {
        // Sixteen frames of fade and one for the enter step. A failed ASSERT here returns from
        // open() only, not from the calling test.
        h.frames(17);
        ASSERT_EQ(screen->state, OutgameTask::kStateInput);
    }
    MenuHarness h{5, 3};
    ChainScreen* screen = nullptr;
};

TEST_F(MenuChainTest, ChainScreenFadesInOverSixteenFramesThenStartsWithItsBar)
{
    // One frame short of the full fade, so the next single frame must show the change of state.
    h.frames(15);
    EXPECT_EQ(screen->state, OutgameTask::kStateFadeInThenEnter);
    h.frame();
    EXPECT_EQ(screen->state, OutgameTask::kStateEnter);
    EXPECT_EQ(fadeLevel, 0.0f);
    h.frame();
    EXPECT_EQ(screen->state, OutgameTask::kStateInput);
    EXPECT_EQ(screen->enters, 1);
    ASSERT_NE(screen->buttonGuide, nullptr) << "outside the sequencer the screen builds its own bar";
    EXPECT_EQ(screen->buttonGuide->caption, 1);
    EXPECT_NE(screen->background, nullptr);
    // A few more frames show that onEnter is not called again while the screen takes input.
    h.frames(3);
    EXPECT_EQ(screen->enters, 1);
    // The streamed part is evaluated only when the check fails, so begin() is not dereferenced on
    // an empty collection.
    EXPECT_TRUE(h.misses.empty()) << *h.misses.begin();
}

TEST_F(MenuChainTest, ChainHorizontalRepeatMovesAtMostEveryEightFrames)
{
    open();
    // Right held from frame 0 of the script; repeat pulses after 5, 9, 13 and 17 frames.
    const uint32_t start = h.frameCount();
    // Each step gives the frame, a 0, the buttons held and the buttons pulsed as a repeat. The
    // first has no pulse and so counts as a fresh press.
    std::vector<MenuHarness::InputStep> steps = {{start, 0, kRight, 0}};
    for (uint32_t after : {5u, 9u, 13u, 17u}) steps.push_back({start + after, 0, kRight, kRight});
    steps.push_back({start + 20, 0, 0, 0});
    h.script(steps);
    std::vector<int32_t> cursors;
    // cursors[i] is the cursor after script frame i. Twenty-two frames take in the release at
    // frame 20 and one frame beyond it.
    for (int i = 0; i < 22; ++i) {
        h.frame();
        cursors.push_back(screen->cursor);
    }
    EXPECT_EQ(cursors[0], 1) << "a fresh press moves at once";
    EXPECT_EQ(cursors[5], 1) << "a repeat 5 frames after the press is undone";
    EXPECT_EQ(cursors[9], 2) << "one 9 frames after stays";
    EXPECT_EQ(cursors[13], 2) << "4 frames after the last move: undone";
    EXPECT_EQ(cursors[17], 3) << "8 frames after the last move: stays";
    EXPECT_EQ(screen->releaseWait, 0);
    EXPECT_EQ(screen->releases, 1) << "releasing the stick after repeat moves reports once";
}

TEST_F(MenuChainTest, ChainVerticalRepeatCountsAsAFreshPress)
{
    open();
    const uint32_t start = h.frameCount();
    // The pulse comes 3 frames after the press, well inside the 8 that would undo a horizontal
    // one, yet the cursor goes from 0 to 1 to 2.
    h.script({{start, 0, kDown, 0}, {start + 3, 0, kDown, kDown}});
    h.frames(4);
    EXPECT_EQ(screen->cursor, 2) << "down, then the repeat pulse (down's repeat flag is set on item 1)";
    EXPECT_EQ(screen->framesSinceMove, -1);
    EXPECT_EQ(screen->releaseWait, 0);
}

TEST_F(MenuChainTest, ChainPointerHoverNeverMovesTheCursor)
{
    open();
    screen->hoverMoves = true;
    float x, y;
    screen->itemScreenPosition(2, &x, &y);
    const uint32_t start = h.frameCount();
    h.pointerScript({{start, x, y, true}});
    h.frames(3);
    // At least one rather than exactly one: the cursor is put back, so a later hit test can move
    // it again.
    EXPECT_GE(screen->hovered, 1) << "the hit test did move the cursor";
    EXPECT_EQ(screen->cursor, 0) << "with no direction held the chain puts it back";
}

TEST_F(MenuChainTest, ChainDecideWaitsForThePressAnimationAndSwallowsInput)
{
    open();
    screen->cursor = 1;
    h.hold(0, kDecide);
    h.frame();
    EXPECT_EQ(screen->buttons, std::vector<int32_t>{0});
    EXPECT_EQ(screen->pressPending, 1);
    // Decide and back pressed again and held through the animation: nothing reaches the screen.
    h.release(0, kDecide);
    h.frame();
    h.hold(0, kDecide | kBack);
    int frames = 0;
    // The limit of 30 keeps the test from running for ever if the press does not finish.
    while (screen->finished.empty() && frames < 30) {
        h.frame();
        ++frames;
        if (screen->finished.empty()) {
            EXPECT_EQ(screen->buttons.size(), 1u);
        }
    }
    ASSERT_EQ(screen->finished, std::vector<std::string>{"item1:1"});
    // The decide frame and the release frame pass before counting starts, so up to two of the six
    // may already be gone.
    EXPECT_GE(frames, 4) << "the press animation is 6 frames long";
    EXPECT_EQ(screen->pressPending, 0);
    // The buttons were held right through the press, so they must be let go for a frame before
    // decide can count as a new press.
    h.release(0, kDecide | kBack);
    h.frame();
    h.hold(0, kDecide);
    h.frame();
    EXPECT_EQ(screen->buttons.size(), 2u) << "after the press, input flows again";
    // Two decide sounds and no 73: the back held during the animation was dropped, not saved for
    // later.
    EXPECT_EQ(h.sounds, (std::vector<int32_t>{72, 72}));
    bool played = false;
    for (const auto& play : h.animations) played |= play.layer == "item1" && play.animation == "press";
    EXPECT_TRUE(played);
}

// A button the screen does not offer just now is not delivered; the others are.
TEST_F(MenuChainTest, ChainAButtonTheScreenRefusesIsNotDelivered)
{
    open();
    // onButton records every call before acting, so an empty list below means that the refusal
    // came before delivery.
    screen->refusedKind = CommonMenuFMTask::kButtonKindBack;
    h.press(kBack);
    h.frames(3);
    EXPECT_TRUE(screen->buttons.empty());
    EXPECT_EQ(screen->state, OutgameTask::kStateInput) << "no back taken";
    h.press(kDecide);
    EXPECT_EQ(screen->buttons, std::vector<int32_t>{CommonMenuFMTask::kButtonKindDecide});
}

TEST_F(MenuChainTest, ChainPressFinishedTrueKeepsSwallowing)
{
    open();
    screen->keepPending = 2;
    screen->cursor = 0;
    h.hold(0, kDecide);
    h.frame();
    h.release(0, kDecide);
    // Twelve frames leave room for the 6-frame animation and the three answers that keepPending =
    // 2 asks for.
    for (int i = 0; i < 12; ++i) h.frame();
    EXPECT_EQ(screen->finished.size(), 3u) << "asked again every frame until it answers false";
    EXPECT_EQ(screen->pressPending, 0);
    EXPECT_EQ(screen->buttons.size(), 1u);
}

// One way for a pending press to lose its normal ending. With both flags false nothing is
// disturbed and the looping animation itself is the case; maxFrames is how many frames run before
// the result is checked.
struct VanishCase {
    const char* what;
    int item;
    bool removeLayer;
    bool nullPlayer;
    int maxFrames;
};

class MenuChainVanishTest : public MenuChainTest, public ::testing::WithParamInterface<VanishCase> {};

TEST_P(MenuChainVanishTest, ChainPressOnALayerThatCannotEndIsFinished)
{
    const VanishCase c = GetParam();
    open();
    screen->cursor = c.item;
    h.hold(0, kDecide);
    h.frame();
    h.release(0, kDecide);
    ASSERT_EQ(screen->pressPending, 1);
    // Item 2's press runs for 6 frames, so a finish within the single frame allowed can only come
    // from the missing player or layer, not from the animation's end.
    if (c.nullPlayer) screen->pressPlayer = nullptr;
    if (c.removeLayer) {
        Flitmark::Scene* scene = screen->scenePlayer->scene();
        Flitmark::LayerHandle layer = scene->findLayer(kItemNames[c.item]);
        ASSERT_TRUE(scene->removeLayer(layer));
    }
    h.frames(c.maxFrames);
    EXPECT_EQ(screen->finished.size(), 1u) << c.what;
    EXPECT_EQ(screen->pressPending, 0) << c.what;
}

INSTANTIATE_TEST_SUITE_P(Cases, MenuChainVanishTest,
                         ::testing::Values(VanishCase{"the pressed layer left the scene", 2, true, false, 1},
                                           VanishCase{"no player", 2, false, true, 1},
                                           VanishCase{"a looping press after one wrap", 3, false, false, 7}));

TEST_F(MenuChainTest, ChainPointerPressAndReleaseOnOneItemDecides)
{
    open();
    float x, y;
    screen->itemScreenPosition(2, &x, &y);
    const uint32_t start = h.frameCount();
    h.pointerScript({{start, x, y, true}, {start + 2, x, y, false}});
    h.frames(3);
    EXPECT_EQ(screen->state, OutgameTask::kStateDecided);
    EXPECT_EQ(screen->decides.size(), 1u);
    EXPECT_EQ(screen->pointerPressCode, 0);

    // The same press over two items in turn cancels.
    screen->state = OutgameTask::kStateInput;
    float x3, y3;
    screen->itemScreenPosition(3, &x3, &y3);
    const uint32_t next = h.frameCount();
    // The pointer goes down on item 2 (code 12), is over item 3 (code 13) a frame later and is
    // released there, so the count of decides stays at 1.
    h.pointerScript({{next, x, y, true}, {next + 1, x3, y3, true}, {next + 2, x3, y3, false}});
    h.frames(3);
    EXPECT_EQ(screen->decides.size(), 1u);
}

TEST_F(MenuChainTest, ChainBackFadesOutAndChangesSceneKeepingTheHistory)
{
    open();
    // top is the index of the newest entry, so the push expected below lands in ids[3].
    sceneHistory.top = 2;
    sceneHistory.ids[2] = SceneId::Title;
    h.hold(0, kBack);
    h.frame();
    EXPECT_EQ(screen->state, OutgameTask::kStateFadeOut);
    // The ASSERT also guards the sceneRequests[0] reads that follow, which need at least one
    // request.
    ASSERT_TRUE(h.runUntil([&] { return !h.sceneRequests.empty(); }, 40));
    EXPECT_EQ(h.sceneRequests[0].scene, SceneId::Notice) << "a screen of its own backs out to the notice";
    EXPECT_EQ(h.sceneRequests[0].history.top, 3);
    EXPECT_EQ(h.sceneRequests[0].history.ids[3], SceneId::MainMenu) << "its own scene is pushed to come back to";
    EXPECT_EQ(fadeLevel, -16.0f);
    EXPECT_EQ(h.sounds, std::vector<int32_t>{73});
    EXPECT_TRUE(h.misses.empty()) << *h.misses.begin();
}

TEST_F(MenuChainTest, ChainHitMapCodesAreCursorsOnlyInsideTheTable)
{
    // An 8-bit mask of four cells across 400 x 100 pixels: values 0, 2, 4 and 9 (value v is
    // item v - 1).
    static const uint8_t cells[4] = {0, 2, 4, 9};
    screen->hitMap.data.assign(resDatCreate(0));
    // The array is static because the screen keeps this pointer after the test body has ended.
    screen->hitMap.pixels = cells;
    screen->hitMap.maskWidth = 4;
    screen->hitMap.maskHeight = 1;
    screen->hitMap.bitCount = 8;
    screen->hitMap.rowStride = 4;
    screen->hitMap.topDown = true;
    // Four cells over 400 pixels make 100 pixels each: x = 150 falls in cell 1, whose value 2
    // means item 1, and x = 350 in cell 3, whose value 9 means item 8.
    screen->hitMap.targetWidth = 400;
    screen->hitMap.targetHeight = 100;
    EXPECT_EQ(screen->hitMapCursor(50, 50), -1) << "0 is no item";
    EXPECT_EQ(screen->hitMapCursor(150, 50), 1);
    EXPECT_EQ(screen->hitMapCursor(250, 50), 3);
    EXPECT_EQ(screen->hitMapCursor(350, 50), -1) << "item 8 is not among the four";
    EXPECT_EQ(screen->hitMapCursor(450, 50), -1) << "outside the mask";
    screen->setCursorTable(nullptr);
    EXPECT_EQ(screen->hitMapCursor(150, 50), -1) << "no table: no cursor";
}

TEST_F(MenuChainTest, ChainPressNamesLongerThanTwentyEightQueueNothing)
{
    // Each name has its own letter, so the buffer shows which call wrote it last.
    const std::string name28(28, 'n'), name29(29, 'm'), name40(40, 'k');
    screen->requestLayerPress(screen->scenePlayer, name28.c_str(), 4);
    EXPECT_EQ(screen->pressPending, 1);
    EXPECT_EQ(std::string(screen->pressLayerName), name28);
    EXPECT_EQ(screen->pressValue, 4);
    // Cleared by hand, so that a 0 after the next call proves that call queued nothing.
    screen->pressPending = 0;
    screen->requestLayerPress(screen->scenePlayer, name29.c_str(), 5);
    EXPECT_EQ(screen->pressPending, 0);
    EXPECT_EQ(std::string(screen->pressLayerName), name29) << "copied, but not queued";
    screen->requestLayerPress(screen->scenePlayer, name40.c_str(), 6);
    EXPECT_EQ(screen->pressPending, 0);
    EXPECT_EQ(std::string(screen->pressLayerName), std::string(29, 'k')) << "at most 29 characters";
}

TEST_F(MenuChainTest, ChainObserverIsToldBeforeDrawingAndItsChangeShows)
{
    open();
    auto* player = static_cast<FlitmarkScenePlayerWithObserver*>(screen->scenePlayer);
    // The screen has several bases, so its address as an observer may differ from its address as a
    // screen; the cast compares like with like.
    ASSERT_EQ(player->observer, static_cast<FMCObserverProtocol*>(screen));
    player->draw();
    EXPECT_EQ(screen->draws, 1);
    float x, y;
    screen->itemScreenPosition(0, &x, &y);
    EXPECT_FLOAT_EQ(x, 777.0f + 960.0f) << "the observer's move is in place when the scene draws";
    // The player has to draw without an observer too, and the count staying at 1 shows that the
    // screen was not called.
    player->observer = nullptr;
    player->draw();
    EXPECT_EQ(screen->draws, 1);
}

} // namespace

} // namespace menu_chain_test
