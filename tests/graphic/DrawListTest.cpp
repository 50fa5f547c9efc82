// The draw list and draw pass, and the screen fade drawn between layer 1 and layer 0.
#include "support/HeadlessGraphics.h"

#include "graphic/DrawList.h"
#include "graphic/Fade.h"
#include "graphic/NowloadingScreen.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace draw_list_test {

namespace {

std::vector<std::string> drawLog;

// A draw object that fills a rectangle in its colour and notes that it drew.
class Swatch : public DrawList::Obj {
public:
    Swatch(TaskBase* owner, std::string name, uint32_t rgba, float x = 0, float y = 0, float size = 40)
        : DrawList::Obj(owner, DrawList::defaultMode), name(std::move(name)), rgba(rgba), x(x), y(y), size(size) {}
    void draw() override
    {
        drawLog.push_back(name);
        graphic->setBlendMode(1);
        graphic->setTexture(nullptr);
        graphic->setColor((rgba & 0xff) / 255.0f, ((rgba >> 8) & 0xff) / 255.0f, ((rgba >> 16) & 0xff) / 255.0f);
        graphic->setAlpha((rgba >> 24) / 255.0f);
        graphic->drawRect(x, y, 0, size, size);
    }
    std::string name;
    uint32_t rgba;
    float x, y, size;
};

class Owner : public TaskBase {
public:
    Owner() : TaskBase(0, nullptr) {}
};

int near(uint32_t a, uint32_t b)
{
    int worst = 0;
    for (int i = 0; i < 4; ++i) worst = std::max(worst, std::abs(int((a >> (8 * i)) & 0xff) - int((b >> (8 * i)) & 0xff)));
    return worst;
}

class DrawListTest : public SharedRendererTest {
protected:
    void SetUp() override
    {
        SharedRendererTest::SetUp();
        drawLog.clear();
        drawListInit();
        fadeLevel = 0.0f;
        taskSystemInit();
    }
    void TearDown() override
    {
        taskSystemTerm();
        drawListInit();
        fadeLevel = 0.0f;
        nowloadingHolder = nullptr;
        SharedRendererTest::TearDown();
    }
    // The frame as the frame loop runs it: work items, draw pass with the loading screen
    // over it, heads emptied.
    static void frame()
    {
        taskManagerUpdate();
        graphic->beginFrame();
        drawListRender(&nowloadingOverlayDraw);
        drawListClearHeads();
        taskDeleteDead();
    }
};

constexpr uint32_t kRed = headlessRgba(255, 0, 0, 255);
constexpr uint32_t kGreen = headlessRgba(0, 255, 0, 255);
constexpr uint32_t kBlack = headlessRgba(0, 0, 0, 255);
constexpr uint32_t kWhite = headlessRgba(255, 255, 255, 255);

TEST_F(DrawListTest, LayersDrawFromBackToFrontAndALayerInReverseQueueOrder)
{
    Owner* owner = new Owner;
    Swatch* back = new Swatch(owner, "back", kRed, 100, 100);
    Swatch* front = new Swatch(owner, "front", kGreen, 120, 100);
    Swatch* first = new Swatch(owner, "first", kRed, 300, 100);
    Swatch* second = new Swatch(owner, "second", kGreen, 300, 100);
    back->layer = 100;
    front->layer = 3;
    first->layer = 50;
    second->layer = 50;
    // The newest work item runs first: "second" is queued before "first", so "first" is
    // the head of layer 50 and is drawn first.
    frame();
    EXPECT_EQ(drawLog, (std::vector<std::string>{"back", "first", "second", "front"}));
    EXPECT_LE(near(headlessPixelAt(125, 105), kGreen), 1);
    EXPECT_LE(near(headlessPixelAt(105, 105), kRed), 1);
    EXPECT_LE(near(headlessPixelAt(305, 105), kGreen), 1);
    EXPECT_EQ(drawListHeads[50], nullptr);

    // Enqueued by hand: the order is the reverse of the calls.
    drawLog.clear();
    first->enqueue();
    second->enqueue();
    EXPECT_EQ(drawListHeads[50], second);
    drawListRender();
    EXPECT_EQ(drawLog, (std::vector<std::string>{"second", "first"}));
    drawListClearHeads();
}

// An object enqueued twice in one frame is drawn once, and its layer's list stays a list
// (queued again at its head it would point at itself and the draw pass would never end).
TEST_F(DrawListTest, AnObjectQueuedTwiceInAFrameIsDrawnOnce)
{
    Owner* owner = new Owner;
    Swatch* first = new Swatch(owner, "first", kRed, 10, 10);
    Swatch* second = new Swatch(owner, "second", kGreen, 60, 10);
    first->layer = second->layer = 40;
    drawLog.clear();
    first->enqueue();
    first->enqueue();
    second->enqueue();
    first->enqueue();
    size_t length = 0;
    for (DrawList::Obj* o = drawListHeads[40]; o && length < 10; o = o->nextInLayer) ++length;
    ASSERT_EQ(length, 2u);
    graphic->beginFrame();
    drawListRender();
    EXPECT_EQ(drawLog, (std::vector<std::string>{"second", "first"}));
    // After the draw pass, still in the same frame: no new link either.
    second->enqueue();
    length = 0;
    for (DrawList::Obj* o = drawListHeads[40]; o && length < 10; o = o->nextInLayer) ++length;
    ASSERT_EQ(length, 2u);
    drawListClearHeads();
    // The next frame queues it again.
    drawLog.clear();
    first->enqueue();
    EXPECT_EQ(drawListHeads[40], first);
    drawListRender();
    EXPECT_EQ(drawLog, (std::vector<std::string>{"first"}));
    drawListClearHeads();
}

TEST_F(DrawListTest, HiddenAndQueuedOnlyObjects)
{
    Owner* owner = new Owner;
    Swatch* hidden = new Swatch(owner, "hidden", kRed, 10, 10);
    Swatch* queuedOnly = new Swatch(owner, "queued-only", kRed, 60, 10);
    queuedOnly->mode = DrawList::Obj::kModeQueuedOnly;
    hidden->setVisible(false);
    EXPECT_TRUE(hidden->isHidden());
    taskManagerUpdate();
    EXPECT_EQ(hidden->queuedCount, 1);
    EXPECT_EQ(queuedOnly->queuedCount, 2);
    graphic->beginFrame();
    drawListRender();
    EXPECT_TRUE(drawLog.empty());
    EXPECT_EQ(hidden->queuedCount, 0);
    EXPECT_EQ(queuedOnly->queuedCount, 2);
    EXPECT_EQ(headlessPixelAt(15, 15), kBlack);
    drawListClearHeads();

    hidden->setVisible(true);
    frame();
    EXPECT_EQ(drawLog, (std::vector<std::string>{"hidden"}));
}

TEST_F(DrawListTest, AnObjectWhoseOwnerDidNotRunItsWorkIsNotDrawn)
{
    Owner* owner = new Owner;
    new Swatch(owner, "idle", kRed);
    owner->flags |= TaskBase::kFlagNoWorks;
    frame();
    EXPECT_TRUE(drawLog.empty());
    owner->flags &= static_cast<uint16_t>(~TaskBase::kFlagNoWorks);
    frame();
    EXPECT_EQ(drawLog, (std::vector<std::string>{"idle"}));
}

TEST_F(DrawListTest, DeletingAQueuedObjectTakesItOutOfItsLayer)
{
    Owner* owner = new Owner;
    Swatch* a = new Swatch(owner, "a", kRed);
    Swatch* b = new Swatch(owner, "b", kRed);
    Swatch* c = new Swatch(owner, "c", kRed);
    a->layer = b->layer = c->layer = 7;
    taskManagerUpdate();
    // The middle one goes while queued: the pass never reaches it.
    delete b;
    drawListRender();
    EXPECT_EQ(drawLog, (std::vector<std::string>{"a", "c"}));
    drawListClearHeads();

    // Drawn but not yet cleared by the frame end: still linked, so it must leave the list
    // (the next deletion on the layer would walk into it). Moved to another layer since it
    // was queued, it still leaves the one it is in.
    Swatch* d = new Swatch(owner, "d", kRed);
    Swatch* e = new Swatch(owner, "e", kRed);
    d->layer = e->layer = 7;
    taskManagerUpdate();
    drawListRender();
    // The newest work item queues first: the layer reads a, c, d, e.
    ASSERT_EQ(drawListHeads[7], a);
    ASSERT_EQ(c->nextInLayer, d);
    ASSERT_EQ(d->nextInLayer, e);
    d->layer = 9;
    delete d;
    EXPECT_EQ(c->nextInLayer, e);
    e->layer = 3;
    delete e;
    EXPECT_EQ(c->nextInLayer, nullptr);
    drawListClearHeads();

    // Queued-only objects keep a count after the frame; deleting one after the heads were
    // cleared finds nothing and changes nothing.
    a->mode = DrawList::Obj::kModeQueuedOnly;
    taskManagerUpdate();
    drawListClearHeads();
    c->enqueue();
    delete a;
    EXPECT_EQ(drawListHeads[7], c);
    EXPECT_EQ(c->nextInLayer, nullptr);
    drawListClearHeads();
}

TEST_F(DrawListTest, TheFadeCoversLayersOneUpButNotLayerZero)
{
    Owner* owner = new Owner;
    Swatch* behind = new Swatch(owner, "behind", kRed, 100, 300);
    Swatch* top = new Swatch(owner, "top", kGreen, 200, 300);
    behind->layer = 1;
    top->layer = 0;

    fadeLevel = -16.0f;
    frame();
    EXPECT_EQ(headlessPixelAt(110, 310), kBlack);
    EXPECT_LE(near(headlessPixelAt(210, 310), kGreen), 1);

    // Level 8: white at half alpha over the red object, and over the clear colour (blend
    // mode 1 writes the overlay's alpha).
    fadeLevel = 8.0f;
    frame();
    EXPECT_LE(near(headlessPixelAt(110, 310), headlessRgba(255, 128, 128, 128)), 2);
    EXPECT_LE(near(headlessPixelAt(5, 5), headlessRgba(128, 128, 128, 128)), 2);
    EXPECT_LE(near(headlessPixelAt(210, 310), kGreen), 1);

    // No fade: nothing drawn over the frame.
    fadeLevel = 0.0f;
    frame();
    EXPECT_LE(near(headlessPixelAt(110, 310), kRed), 1);
}

TEST_F(DrawListTest, TheLoadingScreenCoversEverything)
{
    Owner* owner = new Owner;
    Swatch* game = new Swatch(owner, "game", kRed, 100, 100);
    game->layer = 0;
    Swatch loading(nullptr, "loading", kGreen, 500, 500);
    NowloadingScreen screen;
    NowloadingHolder holder;
    nowloadingHolder = &holder;

    // A holder without a screen draws nothing more.
    frame();
    EXPECT_LE(near(headlessPixelAt(110, 110), kRed), 1);

    holder.screen = &screen;
    screen.drawObject = &loading;
    graphic->pushMatrix();
    graphic->translate(50, 0, 0);
    frame();
    EXPECT_EQ(drawLog.back(), "loading");
    EXPECT_EQ(headlessPixelAt(110, 110), kWhite);
    EXPECT_LE(near(headlessPixelAt(510, 510), kGreen), 1);
    // The matrix is the pass's own again afterwards.
    EXPECT_EQ(graphic->matrixDepth(), 0);
}

TEST(Fade, StepsAndTheirResults)
{
    fadeLevel = 0.0f;
    EXPECT_TRUE(fadeStepOut(0));
    EXPECT_EQ(fadeLevel, -16.0f);
    EXPECT_TRUE(fadeStepIn(0));
    EXPECT_EQ(fadeLevel, 0.0f);

    // fadeStep(0) reports the black end but not the white one.
    fadeLevel = -16.0f;
    EXPECT_TRUE(fadeStep(0.0f));
    fadeLevel = 16.0f;
    EXPECT_FALSE(fadeStep(0.0f));
    EXPECT_TRUE(fadeStep(4.0f));
    EXPECT_EQ(fadeLevel, 16.0f);

    // Steps of 16 / n that are exact in binary arrive in exactly n calls; other step sizes
    // may leave a rounding rest that costs one more call.
    for (uint16_t n : {1, 2, 4, 16, 64, 3, 7, 30, 60}) {
        const bool exact = (n & (n - 1)) == 0;
        fadeLevel = 0.0f;
        int calls = 1;
        while (!fadeStepOut(n) && calls < 1000) ++calls;
        if (exact) {
            EXPECT_EQ(calls, n) << n;
        }
        EXPECT_GE(calls, n);
        EXPECT_LE(calls, n + 1);
        EXPECT_EQ(fadeLevel, -16.0f);
        calls = 1;
        while (!fadeStepIn(n) && calls < 1000) ++calls;
        if (exact) {
            EXPECT_EQ(calls, n) << n;
        }
        EXPECT_GE(calls, n);
        EXPECT_LE(calls, n + 1);
        EXPECT_LE(std::fabs(fadeLevel), 1.1920929e-7f);
    }

    // From white, fading in goes down and stops at 0.
    fadeLevel = 16.0f;
    EXPECT_FALSE(fadeStepIn(2));
    EXPECT_EQ(fadeLevel, 8.0f);
    EXPECT_TRUE(fadeStepIn(2));
    EXPECT_TRUE(fadeStepIn(2));
    EXPECT_EQ(fadeLevel, 0.0f);
}

TEST_F(DrawListTest, FifteenBitColours)
{
    gfxSetColor555(31 | (16 << 5) | (0 << 10));
    EXPECT_EQ(graphic->vertexColor()[0], 255);
    EXPECT_EQ(graphic->vertexColor()[1], 131);
    EXPECT_EQ(graphic->vertexColor()[2], 0);
    gfxSetAlpha31(31);
    EXPECT_EQ(graphic->vertexColor()[3], 255);
    gfxSetAlpha31(0x10f);
    EXPECT_EQ(graphic->vertexColor()[3], 123);
    gfxSetAlpha31(200);
    EXPECT_EQ(graphic->vertexColor()[3], 255);

    gfxSetClearColor555(0, 31 << 10);
    graphic->clear(1);
    EXPECT_EQ(headlessPixelAt(1, 1), headlessRgba(0, 0, 255, 255));
    gfxSetClearColor555(0, 0);
}

} // namespace

} // namespace draw_list_test
