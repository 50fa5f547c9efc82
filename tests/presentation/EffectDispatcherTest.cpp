// The match's effect dispatcher in scene 9 on the generated asset root: its table of
// operations, the pop bursts and their count, the drop trail, the chain fonts, the attack
// trails and hit bursts, the layout-scene field effects, and effects that arrive after their
// field view or the whole scene has gone. Every frame is drawn into a recording renderer,
// whose matrix stack must stay balanced.
#include "DrawnSceneFixture.h"

#include "graphic/FlitmarkScenePlayer.h"
#include "graphic/Sprite.h"
#include "graphic/ResFlitmarkProject.h"
#include "graphic/Flitmark/Layer.h"
#include "match/NubiManager.h"
#include "match/Player.h"
#include "presentation/ChainFontDraw.h"
#include "presentation/Effect2P.h"
#include "presentation/EffectAttack.h"
#include "presentation/EffectBigChain.h"
#include "presentation/EffectDamageField.h"
#include "presentation/FadeDraw.h"
#include "presentation/FireEffectNubiTask.h"
#include "presentation/FireHitEffectNubiTask1.h"
#include "presentation/NubiDashHajikeEffTask.h"
#include "presentation/NubiEraseEffTask.h"
#include "presentation/NubiFallEffDraw.h"
#include "presentation/NubiFallEffTask.h"
#include "presentation/NubiHajikeEffTask.h"
#include "presentation/AllClearFontStarTask.h"
#include "presentation/cNubi2P.h"
#include "presentation/NubiField2P.h"
#include "presentation/PieceCellTable.h"
#include "presentation/PresentGfx.h"
#include "presentation/TailEffectDraw.h"
#include "presentation/TaskChainFontTask.h"
#include "rules/NubiFieldBase.h"
#include "runtime/PlayerTable.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace effect_dispatcher_test {

namespace {

using namespace Nubi::P2P;

class EffectScene : public DrawnSceneFixture {
protected:
    void TearDown() override
    {
        DrawnSceneFixture::TearDown();
        EXPECT_EQ(effect2P, nullptr) << "the dispatcher goes with its scene";
    }

    // Two players at the controls and nobody pressing: the match is in play and quiet.
    void startMatch()
    {
        startDrawnMatch(2, 400);
        ASSERT_EQ(effect2P, fx);
        view0 = fx->fieldView(0);
        view1 = fx->fieldView(1);
        ASSERT_NE(view0, nullptr);
        ASSERT_NE(view1, nullptr);
        player0 = fx->playerTask(0);
        ASSERT_NE(player0, nullptr);
    }

    // One frame, then the draw pass into the recorder; the stack must be balanced.
    void step(int frames = 1)
    {
        for (int f = 0; f < frames; ++f) {
            frame();
            g.reset();
            for (int layer = kDrawListLayers - 1; layer >= 0; --layer)
                for (DrawList::Obj* o = drawListHeads[layer]; o; o = o->nextInLayer)
                    if (!o->isHidden()) o->draw();
            drawListClearHeads();
            ASSERT_EQ(g.matrixDepth(), 0);
            ASSERT_EQ(g.popUnderflows, 0);
        }
    }

    // Frames until no task of the type is left under a parent; the count of frames, or -1.
    template <typename T>
    int framesUntilGone(TaskBase* parent, int limit)
    {
        for (int f = 1; f <= limit; ++f) {
            step();
            if (livingChildrenOf<T>(parent).empty()) return f;
        }
        return -1;
    }

    NubiField2P* view0 = nullptr;
    NubiField2P* view1 = nullptr;
    TaskBase* player0 = nullptr;
};

// [SECTION] the dispatcher's table

TEST_F(EffectScene, DispatcherFadesAnswerAndTakeTheRightOverlays)
{
    startMatch();
    ASSERT_NE(fx->fade(0), nullptr);
    ASSERT_NE(fx->fade(1), nullptr);
    fx->setFade(200, 33, -1);
    EXPECT_EQ(fx->fade(0)->level, 200);
    EXPECT_EQ(fx->fade(0)->layer, 33);
    EXPECT_EQ(fx->fade(1)->level, 0) << "slot -1 changes overlay 0 only";
    EXPECT_EQ(fx->getFadeLevel(0), 200);
    EXPECT_EQ(fx->getFadeLevel(1), 0) << "flag 1 answers 0 whatever the overlays hold";
    // A field on screen side 0 leaves overlay 1 alone; one on side 1 sets it too.
    fx->setFade(90, 12, 0);
    EXPECT_EQ(fx->fade(1)->level, 0);
    view1->screenSide = 1;
    fx->setFade(150, 20, 1);
    EXPECT_EQ(fx->fade(0)->level, 150);
    EXPECT_EQ(fx->fade(1)->level, 150);
    EXPECT_EQ(fx->fade(1)->layer, 20);
    view1->screenSide = 0;
    step();
    fx->reset();
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(fx->fade(i)->level, 0);
        EXPECT_EQ(fx->fade(i)->layer, FadeDraw::kStartLayer);
    }
    // The start call runs until its scene has played (a scene without the call's layout
    // ends at its first frame); play waits for it, and a second request starts nothing new.
    fx->gameStart();
    fx->gameStart();
    EXPECT_FALSE(fx->isGameStartDone());
    for (int f = 0; f < 800 && !fx->isGameStartDone(); ++f) step();
    EXPECT_TRUE(fx->isGameStartDone());
}

TEST_F(EffectScene, ChainFontStylesMapToTheirDrawStyles)
{
    startMatch();
    static constexpr int kDrawStyle[5] = {0, 0, 1, 2, 3};
    for (int style = 0; style < 5; ++style) {
        fx->chainFont(0, 2.0f, 5.0f, 3, style, 0);
        auto fonts = livingChildrenOf<TaskChainFontTask>(player0);
        ASSERT_FALSE(fonts.empty());
        ASSERT_NE(fonts.front()->draw, nullptr);
        EXPECT_EQ(fonts.front()->draw->style, kDrawStyle[style]) << style;
    }
    const size_t before = livingChildrenOf<TaskChainFontTask>(player0).size();
    fx->chainFont(0, 2.0f, 5.0f, 3, 5, 0);
    fx->chainFont(0, 2.0f, 5.0f, 3, -1, 0);
    fx->chainFont(4, 2.0f, 5.0f, 3, 0, 0);
    fx->chainFont(-1, 2.0f, 5.0f, 3, 0, 0);
    EXPECT_EQ(livingChildrenOf<TaskChainFontTask>(player0).size(), before) << "styles and slots outside the table are refused";
    step(60);
}

// [SECTION] pops

TEST_F(EffectScene, PopsMakeFourFragmentsACallUpTo128AndGiveThemBack)
{
    startMatch();
    for (int call = 1; call <= 34; ++call) {
        const int answer = fx->pop(0, 2.0f, 5.0f, 1);
        EXPECT_EQ(answer, std::min(4 * call, 128)) << call;
    }
    EXPECT_EQ(livingChildrenOf<NubiHajikeEffTask>(view0).size(), 128u);
    EXPECT_EQ(fx->counters(0).counts[0], 128);
    EXPECT_EQ(fx->pop(0, 2.0f, 5.0f, 21), 128) << "kinds outside the table are refused";
    // Fragments live 20 frames after their delay (0 or 2); each death gives its count back.
    const int frames = framesUntilGone<NubiHajikeEffTask>(view0, 40);
    EXPECT_GE(frames, 21);
    EXPECT_LE(frames, 24);
    // A killed task is freed in the frame after its death.
    step();
    EXPECT_EQ(fx->counters(0).counts[0], 0);
    EXPECT_EQ(fx->releasePop(0), 0) << "a release at 0 stays at 0";
}

TEST_F(EffectScene, GarbagePopsThrowTheFragmentCellFromTheCellsCentre)
{
    startMatch();
    // A garbage blob raises its pop at its cell, where a colour blob raises its own at its
    // centre (its erase moves it there): the garbage chips start half a cell right and down
    // of the point raised, the fragments of any other kind at the point itself.
    EXPECT_EQ(fx->pop(0, 2.0f, 5.0f, 6), 4);
    auto fragments = livingChildrenOf<NubiHajikeEffTask>(view0);
    ASSERT_EQ(fragments.size(), 4u);
    const Vec2f centre = view0->cellToScreen(2.5f, 5.5f);
    for (NubiHajikeEffTask* f : fragments) {
        ASSERT_NE(f->sprite, nullptr);
        EXPECT_EQ(f->sprite->u, PieceCellTable::kGarbageFragment.u);
        EXPECT_EQ(f->sprite->v, PieceCellTable::kGarbageFragment.v);
        EXPECT_EQ(f->sprite->position.x, centre.x);
        EXPECT_EQ(f->sprite->position.y, centre.y);
    }
    step(40);
    ASSERT_TRUE(livingChildrenOf<NubiHajikeEffTask>(view0).empty());
    fx->pop(0, 2.5f, 5.5f, 1);
    for (NubiHajikeEffTask* f : livingChildrenOf<NubiHajikeEffTask>(view0)) {
        ASSERT_NE(f->sprite, nullptr);
        EXPECT_EQ(f->sprite->position.x, centre.x);
        EXPECT_EQ(f->sprite->position.y, centre.y);
    }
    step(40);
    ASSERT_TRUE(livingChildrenOf<NubiHajikeEffTask>(view0).empty());
    // popPlain has no garbage case: the kind's own frame, at the cell position.
    fx->popPlain(0, 2.0f, 5.0f, 6);
    auto plain = livingChildrenOf<NubiHajikeEffTask>(view0);
    ASSERT_EQ(plain.size(), 4u);
    EXPECT_EQ(plain.front()->sprite->position.x, view0->cellToScreen(2.0f, 5.0f).x);
    step(40);
}

TEST_F(EffectScene, AllClearStarsAreThrownThroughTheDispatcherAroundTheirPoint)
{
    startMatch();
    fx->allClearStar(nullptr, 700.0f, 300.0f, 1, 18);
    EXPECT_TRUE(livingChildrenOf<AllClearFontStarTask>(player0).empty());
    fx->allClearStar(player0, 700.0f, 300.0f, 1, 18);
    auto stars = livingChildrenOf<AllClearFontStarTask>(player0);
    ASSERT_EQ(stars.size(), 5u);
    // Each star at its own corner of the font (or its middle), moved by up to 30 pixels.
    const float corners[5][2] = {{-125, -55}, {-125, 55}, {125, 55}, {125, -55}, {0, 0}};
    bool taken[5] = {};
    for (AllClearFontStarTask* star : stars) {
        const Sprite* sprite = star->sprite();
        ASSERT_NE(sprite, nullptr);
        EXPECT_EQ(sprite->texture, fx->getEffectTexture(4));
        EXPECT_EQ(sprite->layer, 18);
        EXPECT_EQ(sprite->mode, 1);
        EXPECT_EQ(sprite->u, 340.0f);
        EXPECT_EQ(sprite->width, 44.0f);
        int corner = -1;
        for (int k = 0; k < 5 && corner < 0; ++k)
            if (!taken[k] && std::fabs(sprite->position.x - 700.0f - corners[k][0]) <= 30.0f &&
                std::fabs(sprite->position.y - 300.0f - corners[k][1]) <= 30.0f)
                corner = k;
        ASSERT_GE(corner, 0) << sprite->position.x << ", " << sprite->position.y;
        taken[corner] = true;
    }
    step(60);
    EXPECT_TRUE(livingChildrenOf<AllClearFontStarTask>(player0).empty()) << "every star is gone within a second";
}

TEST_F(EffectScene, TheFigureSkinPopsBouncingFiguresEvenForGarbage)
{
    PlayerTableEntry& entry = playerTable.entries[0];
    const PlayerTableEntry saved = entry;
    entry.game.decoration[kDecorationClassic].pieceSkin = 13;
    startMatch();
    entry = saved;
    ASSERT_EQ(scene->getSkinId(), 13);
    EXPECT_EQ(fx->pop(0, 2.0f, 5.0f, 6), 4);
    EXPECT_EQ(livingChildrenOf<NubiHajikeEffTask>(view0).size(), 0u);
    auto figures = livingChildrenOf<NubiDashHajikeEffTask>(view0);
    ASSERT_EQ(figures.size(), 4u);
    const SpriteCell first = PieceCellTable::dashFigureCells()[0];
    EXPECT_EQ(figures.front()->sprite->u, first.u);
    EXPECT_EQ(figures.front()->sprite->v, first.v);
    // Figures live 54 frames after their delay, never below the field's floor.
    const float floor = view0->getOrigin().y + view0->size.y;
    for (int f = 0; f < 30; ++f) {
        step();
        for (NubiDashHajikeEffTask* t : livingChildrenOf<NubiDashHajikeEffTask>(view0)) EXPECT_LE(t->sprite->position.y, floor);
    }
    const int rest = framesUntilGone<NubiDashHajikeEffTask>(view0, 60);
    EXPECT_GE(30 + rest, 55);
    EXPECT_LE(30 + rest, 58);
    step();
    EXPECT_EQ(fx->counters(0).counts[0], 0);
}

// [SECTION] drop trail

TEST_F(EffectScene, DropTrailLaysItsCopiesBetweenTheStartRowAndThePiece)
{
    startMatch();
    struct Case {
        float row, startRow;
        int fade;
        int entries;  // 0: no streak
    } cases[] = {
        {5.4f, 5.0f, 8, 0},    // less than half a row
        {5.0f, 5.5f, 8, 0},    // a piece that went up
        {5.0f, 3.0f, 0, 0},    // no fade frames
        {5.0f, -3.0f, 8, 12},  // from above the field: from row 0, 10 copies and two faded
        {5.0f, 3.0f, 8, 6},
        {25.0f, 0.0f, 8, 38},  // the longest streak ends at the table's end
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row);
        fx->fall(0, 1, 2.0f, c.row, c.startRow, c.fade);
        auto trails = livingChildrenOf<NubiFallEffTask>(view0);
        ASSERT_FALSE(trails.empty());
        NubiFallEffDraw* d = trails.front()->draw;
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->active != 0, c.entries != 0);
        EXPECT_EQ(d->count, c.entries);
        if (c.entries == 0) continue;
        const float start = c.startRow < 0.0f ? 0.0f : c.startRow;
        const int n = std::min(static_cast<int>((c.row - start) * 2.0f), 37);
        EXPECT_EQ(d->x, 2.0f * 64.0f);
        EXPECT_EQ(d->entries[0].alpha, 232);
        // Copy n - 1 starts at the start row (4 pixels up) and slides into the piece in F frames.
        const NubiFallEffDraw::Entry& last = d->entries[n - 1];
        EXPECT_NEAR(last.baseY + last.offset, start * 60.0f - 4.0f, 1e-3);
        EXPECT_NEAR(last.slideStep * 8.0f, last.offset, 1e-3);
        EXPECT_EQ(d->entries[0].life, 8);
    }
    // Drops of one tick share a serial: the empty streaks end, the others show 8 drawn frames
    // and end in the update after the ninth draw finds nothing left.
    step();
    EXPECT_EQ(livingChildrenOf<NubiFallEffTask>(view0).size(), 3u);
    EXPECT_EQ(framesUntilGone<NubiFallEffTask>(view0, 20), 9);
}

TEST_F(EffectScene, ASecondDropOfThePlayerEndsTheFirstTrail)
{
    startMatch();
    fx->fall(0, 2, 1.0f, 8.0f, 2.0f, 8);
    fx->fall(0, 2, 2.0f, 8.0f, 2.0f, 8);  // the pair's other blob, the same tick
    step();
    EXPECT_EQ(livingChildrenOf<NubiFallEffTask>(view0).size(), 2u);
    fx->fall(0, 3, 3.0f, 9.0f, 4.0f, 8);
    step();
    auto trails = livingChildrenOf<NubiFallEffTask>(view0);
    ASSERT_EQ(trails.size(), 1u);
    EXPECT_EQ(trails.front()->draw->colourKind, 3);
    EXPECT_EQ(trails.front()->serial, fx->getFallSerial(0));
    // The eye and glint kinds take their colour.
    EXPECT_EQ(NubiFallEffDraw::colourOf(11), 3);
    EXPECT_EQ(NubiFallEffDraw::colourOf(18), 5);
    EXPECT_EQ(NubiFallEffDraw::colourOf(6), 6);
}

// [SECTION] chain fonts

TEST_F(EffectScene, ChainFontsShowTheirDigitsAndStayInsideTheField)
{
    startMatch();
    struct Case {
        int count;
        std::vector<int> digits;
        float width;
    } cases[] = {{0, {0}, 46}, {7, {7}, 46}, {10, {1, 0}, 60}, {100, {1, 0, 0}, 74}, {255, {2, 5, 5}, 74}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.count);
        fx->chainFont(0, 3.0f, 4.0f, c.count, 0, 0);
        auto fonts = livingChildrenOf<TaskChainFontTask>(player0);
        ASSERT_FALSE(fonts.empty());
        ChainFontDraw* d = fonts.front()->draw;
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->layoutWidth, c.width);
        int digits[3];
        const int shown = ChainFontDraw::shownDigits(c.count, digits);
        EXPECT_EQ(std::vector<int>(digits, digits + shown), c.digits);
        // Drawn once it has grown: a 56 x 112 cell per digit from the glyph sheet.
        for (int f = 0; f < 10; ++f) step();
        int digitRects = 0;
        for (const auto& r : g.rects)
            if (r.uw == 56.0f && r.vh == 112.0f && r.texture == fx->getEffectTexture(0)) ++digitRects;
        EXPECT_EQ(digitRects, static_cast<int>(c.digits.size()));
        step(60);
    }
    // Near the edges the font stays 24 pixels in on the left and 20 on the right.
    fx->chainFont(0, 0.0f, 4.0f, 3, 0, 0);
    EXPECT_EQ(livingChildrenOf<TaskChainFontTask>(player0).front()->x, 24.0f);
    fx->chainFont(0, 7.0f, 4.0f, 3, 0, 0);
    EXPECT_EQ(livingChildrenOf<TaskChainFontTask>(player0).front()->x, 380.0f);
    EXPECT_EQ(livingChildrenOf<TaskChainFontTask>(player0).front()->y, 4.0f * 60.0f);
}

TEST_F(EffectScene, OnlyTheThreeBigChainCountsStartTheBurst)
{
    startMatch();
    for (int count : {4, 5, 6, 9, 10, 11, 15, 16}) fx->chainFont(0, 2.0f, 5.0f, count, 0, 0);
    auto bursts = livingChildrenOf<EffectBigChain>(player0);
    ASSERT_EQ(bursts.size(), 3u);
    // Newest first: 15, 10, 5.
    EXPECT_EQ(bursts[0]->variant, 2);
    EXPECT_EQ(bursts[1]->variant, 1);
    EXPECT_EQ(bursts[2]->variant, 0);
    const Vec2f origin = view0->getOrigin();
    EXPECT_EQ(bursts[0]->x, 128.0f + origin.x);
    EXPECT_EQ(bursts[0]->y, 300.0f + origin.y);
    // The bursts play their scene and end.
    const int frames = framesUntilGone<EffectBigChain>(player0, 120);
    EXPECT_GT(frames, 10);
    EXPECT_NE(frames, -1);
}

TEST_F(EffectScene, AtDoubleSpeedAFontGrowsInFourFramesAndRisesAfterEighteen)
{
    startMatch();
    scene->getManager()->setSpeedFactor(2.0f);
    fx->chainFont(0, 2.0f, 5.0f, 2, 0, 0);
    TaskHandle font;
    font.set(livingChildrenOf<TaskChainFontTask>(player0).front());
    int grown = 0, risen = 0;
    for (int f = 1; f <= 40 && font.get(); ++f) {
        step();
        auto* t = static_cast<TaskChainFontTask*>(font.get());
        if (!t) break;
        if (!grown && t->scaleX >= 1.0f) grown = f;
        if (!risen && t->stateIndex == ChainFontTask::kRise) risen = f;
    }
    EXPECT_EQ(grown, 4);
    EXPECT_EQ(risen, 18);
    // The rise fades it out in 6 more frames.
    EXPECT_TRUE(livingChildrenOf<TaskChainFontTask>(player0).empty());
}

// [SECTION] trails and hits

TEST_F(EffectScene, AttackTrailsFlyTheirPointsToTheTargetsTopAnchor)
{
    startMatch();
    struct Case {
        int count, points;
    } cases[] = {{0, 5}, {1, 6}, {5, 10}, {6, 11}, {200, 11}};
    for (const Case& c : cases) {
        fx->fireNubi(0, 1, 2.0f, 6.0f, 30, c.count, 2);
        auto trails = livingChildrenOf<FireEffectNubiTask>(player0);
        ASSERT_FALSE(trails.empty());
        EXPECT_EQ(trails.front()->count, c.points) << c.count;
    }
    for (auto* t : livingChildrenOf<FireEffectNubiTask>(player0)) TaskBase::kill(t);
    step();
    fx->fireNubi(0, 1, 2.0f, 6.0f, 30, 3, 2);
    FireEffectNubiTask* trail = livingChildrenOf<FireEffectNubiTask>(player0).front();
    const Vec2f start = view0->cellToScreen(2.0f, 6.0f);
    EXPECT_EQ(trail->startX, start.x);
    EXPECT_EQ(trail->startY, start.y);
    step(30);
    EXPECT_FLOAT_EQ(trail->points[0].x, view1->topAnchor.x);
    EXPECT_FLOAT_EQ(trail->points[0].y, view1->topAnchor.y);
    // The last of its 8 points arrives 7 frames later; then the trail ends.
    const int rest = framesUntilGone<FireEffectNubiTask>(player0, 20);
    EXPECT_EQ(rest, 7);
    // Channels outside the colour table are refused, a flight of 0 frames arrives at once.
    fx->fireNubi(0, 1, 2.0f, 6.0f, 30, 3, 8);
    EXPECT_TRUE(livingChildrenOf<FireEffectNubiTask>(player0).empty());
    fx->fireNubi(0, 1, 2.0f, 6.0f, 0, 3, 1);
    trail = livingChildrenOf<FireEffectNubiTask>(player0).front();
    EXPECT_TRUE(std::isfinite(trail->accelerationX) && std::isfinite(trail->depthVelocity));
    // Point 7 leaves 7 frames after point 0 and arrives on its first frame of flight.
    EXPECT_EQ(framesUntilGone<FireEffectNubiTask>(player0, 20), 8);
}

TEST_F(EffectScene, TheAnimatedSkinsTrailCarriesItsOwnPiece)
{
    struct Case {
        int skin;
        SpriteCell piece;
    };
    for (const Case& c : {Case{0, {1008, 792, 64, 60}}, Case{8, {1296, 648, 64, 60}}}) {
        SCOPED_TRACE(c.skin);
        PlayerTableEntry& entry = playerTable.entries[0];
        const PlayerTableEntry saved = entry;
        entry.game.decoration[kDecorationClassic].pieceSkin = c.skin;
        startMatch();
        entry = saved;
        ASSERT_EQ(scene->getSkinId(), c.skin);
        fx->fireNubi(0, 1, 2.0f, 6.0f, 30, 3, 2);
        auto trails = livingChildrenOf<FireEffectNubiTask>(player0);
        ASSERT_EQ(trails.size(), 1u);
        const Sprite* piece = trails.front()->piece;
        ASSERT_NE(piece, nullptr);
        EXPECT_EQ(piece->u, c.piece.u);
        EXPECT_EQ(piece->v, c.piece.v);
        EXPECT_EQ(piece->width, c.piece.width);
        EXPECT_EQ(piece->height, c.piece.height);
        stopSystems();
        startSystems();
        beforeTasks = [] { drawListClearHeads(); };
    }
}

// The ribbon runs from the head through the active points among as many entries after it
// as there are active points: while the leading points have already arrived, the active
// points beyond those entries are left out.
TEST_F(EffectScene, TheRibbonWalksAsManyEntriesAsThereArePointsInFlight)
{
    startMatch();
    fx->fireNubi(0, 1, 2.0f, 6.0f, 30, 200, 2);
    FireEffectNubiTask* trail = livingChildrenOf<FireEffectNubiTask>(player0).front();
    ASSERT_EQ(trail->count, 11);
    struct Case {
        const char* what;
        std::vector<int> active;    // entries 1 to 10 in flight
        std::vector<int> drawn;     // the entries the ribbon passes after the head
    };
    const Case cases[] = {
        {"leaving", {1, 2, 3}, {1, 2, 3}},
        {"all out", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},
        {"arriving", {4, 5, 6, 7, 8, 9, 10}, {4, 5, 6, 7}},
        {"a gap", {2, 5, 6}, {2}},
        {"last ones", {9, 10}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (int i = 0; i < TailEffectTask::kPoints; ++i) {
            trail->points[i].x = 100.0f + 10.0f * static_cast<float>(i);
            trail->points[i].y = 300.0f;
            trail->points[i].active = 0;
        }
        for (int i : c.active) trail->points[i].active = 1;
        trail->activeCount = static_cast<uint8_t>(c.active.size());
        TailEffectDraw ribbon(trail, 2, 1.0f, 0, 0, 40);
        g.reset();
        ribbon.draw();
        // Two edge vertices a point, the head first; none when no segment is drawn.
        const size_t points = c.drawn.empty() ? 0 : c.drawn.size() + 1;
        ASSERT_EQ(g.vertices.size(), 2 * points);
        for (size_t k = 1; k < points; ++k)
            EXPECT_NEAR(g.vertices[2 * k].x, 100.0f + 10.0f * static_cast<float>(c.drawn[k - 1]), 1e-3f) << k;
    }
}

TEST_F(EffectScene, TheLaunchMirrorsItsClimbForATargetBelow)
{
    startMatch();
    float vx = 0, vy = 0, wx = 0, wy = 0;
    // Channel 1 launches at 0x2000, an eighth of a turn: (10 cos, 10 sin).
    TailEffectTask::launchVelocity(0x2000, 500.0f, 100.0f, &vx, &vy);
    TailEffectTask::launchVelocity(0x2000, 500.0f, 900.0f, &wx, &wy);
    EXPECT_NEAR(vx, 7.07f, 0.01f);
    EXPECT_NEAR(vy, 7.07f, 0.01f);
    EXPECT_EQ(wx, vx);
    EXPECT_EQ(wy, -vy);
    EXPECT_EQ(TailEffectTask::channelColor(1), 31 | (13 << 5) | (13 << 10));
    EXPECT_EQ(TailEffectTask::channelColor(7), 24 | (31 << 5) | (24 << 10));
}

TEST_F(EffectScene, HitBurstsLastFortyFramesAndSplashInTheirColour)
{
    startMatch();
    struct Case {
        int colour;
        int variant;
        const char* pose;
    } cases[] = {{0, 0, "typ_red"}, {1, 0, "typ_red"}, {2, 1, "typ_green"}, {3, 2, "typ_blue"}, {4, 3, "typ_yellow"}, {5, 4, "typ_purple"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.colour);
        fx->fireHit(0, 1, 0, c.colour, 0);
        ASSERT_EQ(livingChildrenOf<FireHitEffectNubiTask1>(view1).size(), 1u);
        step();
        auto splashes = livingChildrenOf<EffectAttack>(view1);
        ASSERT_EQ(splashes.size(), 1u);
        EXPECT_EQ(splashes.front()->variant, c.variant);
        EXPECT_STREQ(EffectAttack::poseOf(splashes.front()->variant), c.pose);
        EXPECT_EQ(framesUntilGone<FireHitEffectNubiTask1>(view1, 60), 39);
        framesUntilGone<EffectAttack>(view1, 120);
    }
    fx->fireHit(0, 1, 0, 6, 0);
    EXPECT_TRUE(livingChildrenOf<FireHitEffectNubiTask1>(view1).empty()) << "colours outside the table are refused";
    scene->getManager()->setSpeedFactor(2.0f);
    fx->fireHit(0, 1, 0, 3, 0);
    EXPECT_EQ(framesUntilGone<FireHitEffectNubiTask1>(view1, 60), 20);
}

// [SECTION] field effects

TEST_F(EffectScene, EraseFlashesGrowWithTheirSizeAndFade)
{
    startMatch();
    EXPECT_FLOAT_EQ(NubiEraseEffTask::maxGrow(0) / 2.0f, 0.4f);
    EXPECT_FLOAT_EQ(NubiEraseEffTask::maxGrow(7) / 2.0f, 0.75f);
    fx->erase(0, 2.0f, 5.0f, 0);
    fx->erase(0, 2.0f, 5.0f, 30);
    auto flashes = livingChildrenOf<NubiEraseEffTask>(view0);
    ASSERT_EQ(flashes.size(), 2u);
    EXPECT_EQ(flashes[0]->size, 7) << "the size is capped at 7";
    EXPECT_EQ(flashes[1]->size, 0);
    // Size 0 starts its 12-frame fade at frame 4 of growing, size 7 at frame 8.
    TaskHandle small, large;
    small.set(flashes[1]);
    large.set(flashes[0]);
    int smallLife = 0, largeLife = 0;
    for (int f = 1; f < 40 && (small.get() || large.get()); ++f) {
        step();
        if (!smallLife && !small.get()) smallLife = f;
        if (!largeLife && !large.get()) largeLife = f;
    }
    EXPECT_EQ(smallLife, 15);
    EXPECT_EQ(largeLife, 19);
}

TEST_F(EffectScene, LayoutEffectsPlayOnceAndMissingScenesEndAtOnce)
{
    startMatch();
    fx->damageField(0);
    auto damage = livingChildrenOf<EffectDamageField>(view0);
    ASSERT_EQ(damage.size(), 1u);
    EXPECT_EQ(damage.front()->variant, 0) << "two players: the 2-player form";
    EXPECT_EQ(damage.front()->x, view0->getOrigin().x + 200.0f);
    EXPECT_EQ(damage.front()->y, view0->getOrigin().y + 725.0f);
    step();
    ASSERT_NE(damage.front()->player, nullptr);
    EXPECT_TRUE(damage.front()->player->isHidden()) << "hidden the frame it starts";
    step();
    EXPECT_FALSE(damage.front()->player->isHidden());
    const int frames = framesUntilGone<EffectDamageField>(view0, 120);
    EXPECT_GT(frames, 20);
    // More than two players take the wide form.
    auto* wide = new EffectDamageField(view0, true, 0.0f, 0.0f);
    wide->prepare();
    EXPECT_STREQ(wide->poseName, "typ_4p");
    TaskBase::kill(wide);
    // A missing project ends the effect on its first update.
    auto* orphan = new EffectAttack(view0, 2, 10.0f, 10.0f);
    orphan->project = nullptr;
    step();
    EXPECT_TRUE(livingChildrenOf<EffectAttack>(view0).empty());
    fx->ojamaDrop(0, 2.0f, 9.0f);
    EXPECT_NE(framesUntilGone<EffectFlitmarkBase>(view0, 120), -1);
}

// A layout effect over any project: the loading screen's, whose "loop" animation loops.
class LayoutProbe : public EffectFlitmarkBase {
public:
    LayoutProbe(TaskBase* parent, ResFlitmarkProject* project, const char* layerName, const char* animation)
        : EffectFlitmarkBase(parent, project, 960.0f, 540.0f), layer_(layerName), animation_(animation)
    {
    }
    void prepare() override
    {
        sceneName = "loading";
        layerName = layer_;
        animationName = animation_;
    }

private:
    const char* layer_;
    const char* animation_;
};

TEST_F(EffectScene, ALoopingLayoutEffectEndsAfterOnePassAndAMissingLayerAtOnce)
{
    startMatch();
    const uint32_t archive = fileOpenArchive("common/loading.narc", 0, true);
    ASSERT_NE(archive, kArchiveHandleNone);
    auto* project = new ResFlitmarkProject(nullptr, archive, 0, 1);
    fileCloseArchive(archive);
    ASSERT_NE(project->projectAddress(), nullptr);
    struct Case {
        const char* layer;
        const char* animation;
        int minFrames, maxFrames;
    } cases[] = {
        {"loading", "loop", 48, 50},  // 48 frames a pass, then it ends
        {"loading", "in", 20, 22},
        {"no_such_layer", "in", 1, 1},
        {"loading", "no_such_animation", 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.layer) + " " + c.animation);
        new LayoutProbe(view0, project, c.layer, c.animation);
        const int frames = framesUntilGone<LayoutProbe>(view0, 200);
        EXPECT_GE(frames, c.minFrames);
        EXPECT_LE(frames, c.maxFrames);
    }
    step();
    delete project;
}

TEST(EffectDampedShake, AStartOf100EndsAtItsFiftiethStepSwingingBothWays)
{
    Nubi::Field::DampedShake shake;
    shake.amplitude = shake.startAmplitude = 100;
    int steps = 0;
    bool up = false, down = false;
    while (shake.amplitude != 0 && steps < 100) {
        const float swing = shake.step();
        up = up || swing > 0.0f;
        down = down || swing < 0.0f;
        ++steps;
    }
    EXPECT_EQ(steps, 50);
    EXPECT_TRUE(up && down);
    EXPECT_EQ(shake.step(), 0.0f);
}

// [SECTION] late effects

TEST_F(EffectScene, EffectsOfADeadFieldViewAreDroppedAndLateOnesDrawNothing)
{
    startMatch();
    fx->chainFont(0, 2.0f, 5.0f, 3, 0, 0);
    fx->fireNubi(0, 1, 2.0f, 6.0f, 30, 3, 1);
    fx->pop(0, 2.0f, 5.0f, 1);
    scene->killFieldView(0);
    EXPECT_EQ(fx->fieldView(0), nullptr);
    step();
    EXPECT_EQ(fx->counters(0).counts[0], 0) << "the fragments died with their view";
    EXPECT_EQ(fx->pop(0, 2.0f, 5.0f, 1), 0);
    fx->erase(0, 1.0f, 1.0f, 3);
    fx->fall(0, 1, 1.0f, 8.0f, 2.0f, 8);
    fx->damageField(0);
    fx->ojamaDrop(0, 1.0f, 1.0f);
    fx->fireHit(1, 0, 0, 2, 0);
    fx->fireNubi(1, 0, 2.0f, 6.0f, 30, 3, 1);
    fx->chainFont(0, 2.0f, 5.0f, 3, 0, 0);
    // The font raised before the view died still runs, drawing nothing.
    step(60);
    EXPECT_TRUE(livingChildrenOf<TaskChainFontTask>(player0).empty());
}

TEST_F(EffectScene, EffectsThatOutliveTheSceneDoNotCallBack)
{
    startMatch();
    for (int i = 0; i < 10; ++i) fx->pop(0, 2.0f, 5.0f, 1 + i % 5);
    fx->fireNubi(0, 1, 2.0f, 6.0f, 40, 5, 3);
    fx->fireHit(0, 1, 0, 3, 0);
    fx->fall(1, 2, 2.0f, 9.0f, 1.0f, 8);
    fx->damageField(1);
    step(3);
    scene->exitMatch(ExitReason::MainMenu);
    ASSERT_TRUE(runUntilScene(SceneId::MainMenu, 120));
    EXPECT_EQ(effect2P, nullptr);
    EXPECT_EQ(fadeDraws[0], nullptr);
    EXPECT_EQ(fadeDraws[1], nullptr);
}

} // namespace

} // namespace effect_dispatcher_test
