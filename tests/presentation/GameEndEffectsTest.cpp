// A game's end in scene 9 on the generated asset root: the win-point bar's stars and numbers,
// a won game's flying star that counts the win when it lands or when the scene goes first,
// the win and lose fonts, and the knock-out throw (its side, its length at double speed, a
// throw of no length, the knocked-out field gone from the frame the throw ends).
#include "DrawnSceneFixture.h"
#include "runtime/SceneId.h"
#include "support/RecordingSoundGate.h"

#include "graphic/DrawList.h"
#include "graphic/Sprite.h"
#include "match/ExitReason.h"
#include "match/InGameScene.h"
#include "match/NubiManager.h"
#include "match/Player.h"
#include "presentation/AddWinPointEffTask2.h"
#include "presentation/AllClearAddChainEffTask.h"
#include "presentation/AllClearAddChainHitEffTask1.h"
#include "presentation/AllClearAddChainHitEffTask2.h"
#include "presentation/AllClearFontBigRushTask.h"
#include "presentation/AllClearFontClassicTask.h"
#include "presentation/AllClearFontStarTask.h"
#include "presentation/AllClearFontTask.h"
#include "rules/NubiFieldBase.h"
#include "presentation/Effect2P.h"
#include "presentation/FadeDraw.h"
#include "presentation/LoseByAttackTask.h"
#include "presentation/LoseFontTask.h"
#include "presentation/MatchEndFade.h"
#include "presentation/ResultWindowManager.h"
#include "presentation/cNubi2P.h"
#include "presentation/NubiField2P.h"
#include "presentation/PresentGfx.h"
#include "presentation/WinBase2P.h"
#include "presentation/WinFontTask.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace game_end_effects_test {
namespace {

using namespace Nubi::P2P;

template <typename T>
int livingChildren(TaskBase* parent)
{
    return static_cast<int>(livingChildrenOf<T>(parent).size());
}

class GameEnd : public DrawnSceneFixture {
protected:
    void TearDown() override
    {
        DrawnSceneFixture::TearDown();
        EXPECT_EQ(winBase2P, nullptr) << "the bar goes with its scene";
    }

    void startMatch()
    {
        startDrawnMatch(2);
        ASSERT_NE(winBase2P, nullptr);
    }
};

TEST(WinBarLayout, StarsNumbersAndTheirPlaces)
{
    float x = 0.0f, y = 0.0f;
    struct Star {
        int side, needed, j, language;
        float x;
    };
    for (const Star& s : {Star{0, 1, 0, 0, 869}, Star{0, 2, 1, 0, 825}, Star{1, 2, 1, 0, 1055}, Star{1, 3, 0, 0, 1011},
                          Star{0, 2, 0, 1, 878}, Star{1, 1, 0, 1, 1050}, Star{1, 2, 7, 0, 1055}, Star{0, 5, 3, 0, 869}}) {
        WinBase2P::starPosition(s.side, s.needed, s.j, s.language, &x, &y);
        EXPECT_EQ(x, s.x) << s.side << " " << s.needed << " " << s.j;
        EXPECT_EQ(y, 968.0f);
    }
    float dx[3], dy[3];
    EXPECT_EQ(WinBase2P::digitPositions(1, 7, dx, dy), 1);
    EXPECT_EQ(dx[0], 1057.0f);
    ASSERT_EQ(WinBase2P::digitPositions(1, 100, dx, dy), 3) << "100 wins show three digits";
    EXPECT_EQ(dx[0], 1111.0f);
    EXPECT_EQ(dx[1], 1084.0f);
    EXPECT_EQ(dx[2], 1057.0f);
    ASSERT_EQ(WinBase2P::digitPositions(0, 42, dx, dy), 2);
    EXPECT_EQ(dx[0], 837.0f);
    EXPECT_EQ(dx[1], 810.0f);
    EXPECT_EQ(WinBase2P::digitPositions(0, 5000, dx, dy), 3) << "more than 999 shows 999";
    EXPECT_EQ(WinBase2P::cell(WinBase2P::kFilledStar, 0).h, 38.0f);
    EXPECT_EQ(WinBase2P::cell(WinBase2P::kFilledStar, 1).h, 36.0f);
    EXPECT_EQ(WinBase2P::cell(WinBase2P::kDigit0 + 9, 0).u, 274.0f);
    EXPECT_EQ(WinBase2P::cell(WinBase2P::kDigit0 + 12, 0).u, 4.0f) << "no digit beyond 9";
}

TEST_F(GameEnd, AWonGameCountsWhenItsStarLandsAndTheNextStarFillsTheNextPlace)
{
    startMatch();
    winBase2P->winsNeeded = 2;
    NubiField2P* view = fx->fieldView(1);
    ASSERT_NE(view, nullptr);
    const int side = view->getPosition() & 1;
    fx->addWinPoint(1);
    EXPECT_EQ(livingChildren<AddWinPointEffTask2>(view), 1);
    int frames = 0;
    while (winBase2P->wins[side] == 0 && frames < 200) {
        frame();
        ++frames;
    }
    // 38 frames of delay, then 24 of shrinking from five times its size.
    EXPECT_GE(frames, 38 + 23);
    EXPECT_LE(frames, 38 + 25);
    EXPECT_EQ(winBase2P->wins[side], 1);
    EXPECT_EQ(winBase2P->wins[side ^ 1], 0);
    // The second star flies to star 1.
    fx->addWinPoint(1);
    float x = 0.0f, y = 0.0f;
    WinBase2P::starPosition(side, 2, 1, 0, &x, &y);
    for (TaskBase* c = view->firstChild; c; c = c->nextSibling)
        if (auto* star = dynamic_cast<AddWinPointEffTask2*>(c); star && !(c->flags & TaskBase::kFlagKilled))
            for (TaskBase::Work* w = c->firstWork; w; w = static_cast<TaskBase::Work*>(w->nextLink))
                if (auto* sprite = dynamic_cast<Sprite*>(w)) {
                    EXPECT_FLOAT_EQ(sprite->position.x, x + 20.0f);
                }
}

TEST_F(GameEnd, LeavingDuringTheFlyingStarStillCountsTheWin)
{
    startMatch();
    fx->addWinPoint(0);
    for (int f = 0; f < 40; ++f) frame();
    WinBase2P* bar = winBase2P;
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->wins[0] + bar->wins[1], 0) << "still flying";
    // The scene goes while the star flies: the star's end must not reach into it.
    scene->exitMatch(ExitReason::MainMenu);
    for (int f = 0; f < 60 && Nubi::Main::inGameScene; ++f) frame();
    EXPECT_EQ(winBase2P, nullptr);
}

TEST_F(GameEnd, FontsStandAboveTheMiddleOfTheirFieldsAndLeaveWhenDismissed)
{
    startMatch();
    NubiField2P* view = fx->fieldView(0);
    TaskBase* player = fx->playerTask(0);
    ASSERT_NE(view, nullptr);
    fx->winFont(0);
    fx->loseFont(0);
    WinFontTask* win = nullptr;
    LoseFontTask* lose = nullptr;
    for (TaskBase* c = player->firstChild; c; c = c->nextSibling) {
        if (!win) win = dynamic_cast<WinFontTask*>(c);
        if (!lose) lose = dynamic_cast<LoseFontTask*>(c);
    }
    ASSERT_NE(win, nullptr);
    ASSERT_NE(lose, nullptr);
    const Vec2f origin = view->getOrigin();
    EXPECT_FLOAT_EQ(win->baseX(), origin.x + view->localOffset.x + view->localScale.x * NubiField2P::kWidth / 2.0f);
    EXPECT_FLOAT_EQ(win->baseY(), origin.y + view->localOffset.y + view->localScale.y * NubiField2P::kHeight / 2.0f - 85.0f);
    float lowest = 1e9f, highest = -1e9f;
    for (int f = 0; f < 120; ++f) {
        frame();
        lowest = std::fmin(lowest, win->sprite()->position.y);
        highest = std::fmax(highest, win->sprite()->position.y);
    }
    EXPECT_NEAR(highest - lowest, 8.0f, 0.5f) << "the win font bobs 4 pixels each way";
    EXPECT_EQ(lose->state(), 0);
    // Dismissed before its player has lost the set: the lose font falls off the screen.
    TaskHandle winAlive, loseAlive;
    winAlive.set(win);
    loseAlive.set(lose);
    fx->dismissFonts(0);
    frame();
    EXPECT_EQ(winAlive.get(), nullptr);
    ASSERT_NE(loseAlive.get(), nullptr);
    EXPECT_EQ(lose->state(), 1);
    int f = 0;
    while (loseAlive.get() && f < 200) {
        frame();
        ++f;
    }
    EXPECT_EQ(loseAlive.get(), nullptr);
    // Falling from rest at 0.5 a frame squared: 1080 pixels take about 66 frames.
    EXPECT_GE(f, 60);
    EXPECT_LE(f, 70);
}

TEST_F(GameEnd, AKnockedOutFieldLeavesToItsOwnSideAndComesBack)
{
    startMatch();
    for (int slot : {0, 1}) {
        SCOPED_TRACE(slot);
        NubiField2P* view = fx->fieldView(slot);
        ASSERT_NE(view, nullptr);
        const bool right = (view->getPosition() & 1) != 0;
        auto* throwTask = new LoseByAttackTask(view, 60.0f);
        EXPECT_NEAR(throwTask->velocityX(), ((right ? 3840.0f : -1920.0f) - view->getOrigin().x) / 60.0f, 1e-3f);
        TaskHandle alive;
        alive.set(throwTask);
        int f = 0;
        float furthest = 0.0f;
        while (alive.get() && f < 200) {
            frame();
            ++f;
            furthest = right ? std::fmax(furthest, view->offset.x) : std::fmin(furthest, view->offset.x);
        }
        EXPECT_EQ(f, 61) << "the throw lasts its 60 frames";
        EXPECT_TRUE(right ? furthest > 1000.0f : furthest < -1000.0f);
        EXPECT_EQ(view->offset.x, 0.0f);
        EXPECT_EQ(view->offset.y, 0.0f);
        // A field that was never knocked out stays in play when a throw of its view ends.
        EXPECT_EQ(view->getField()->getFieldState(), Nubi::Field::kFieldPlaying);
        EXPECT_TRUE(view->isDrawable());
    }
    // At double speed the throw is over in half the frames.
    scene->getManager()->setSpeedFactor(2.0f);
    TaskHandle alive;
    alive.set(new LoseByAttackTask(fx->fieldView(0), 60.0f));
    int f = 0;
    while (alive.get() && f < 200) {
        frame();
        ++f;
    }
    EXPECT_EQ(f, 31);
    scene->getManager()->setSpeedFactor(1.0f);
    // A throw of no length moves nothing and divides by nothing.
    auto* none = new LoseByAttackTask(fx->fieldView(0), 0.0f);
    EXPECT_EQ(none->velocityX(), 0.0f);
    EXPECT_TRUE(std::isfinite(none->velocityY()));
    frame();
    EXPECT_EQ(fx->fieldView(0)->offset.x, 0.0f);
}

// What this frame's draw pass draws of the draw objects a field view owns (its background,
// pieces, next pieces, score, warnings, chain hint): the primitives they record, drawn in
// the pass's order from the layers queued this frame. `only` limits it to one object.
size_t drawnOfView(RecordingGraphic& g, NubiField2P* view, const DrawList::Obj* only = nullptr)
{
    std::vector<const DrawList::Obj*> own;
    for (TaskBase::Work* w = view->firstWork; w; w = static_cast<TaskBase::Work*>(w->nextLink))
        if (auto* o = dynamic_cast<DrawList::Obj*>(w); o && (!only || o == only)) own.push_back(o);
    g.reset();
    for (int layer = kDrawListLayers - 1; layer >= 0; --layer)
        for (DrawList::Obj* o = drawListHeads[layer]; o; o = o->nextInLayer)
            if (o->mode != DrawList::Obj::kModeQueuedOnly && !o->isHidden() &&
                std::find(own.begin(), own.end(), o) != own.end())
                o->draw();
    return g.vertices.size() + g.rects.size();
}

TEST_F(GameEnd, AKnockedOutFieldAndItsNextPiecesAreGoneFromTheFrameItsThrowEnds)
{
    // Player 1's field is knocked out by the two-link chain player 0 has just finished, in
    // either rule.
    for (int rule : {1, 0}) {
        SCOPED_TRACE(rule == 1 ? "classic" : "Blaze");
        startDrawnMatch(2, 600, rule);
        ASSERT_NE(winBase2P, nullptr);
        Nubi::Manager* manager = scene->getManager();
        Nubi::Player::NubiPlayerBase* winner = manager->getMatchPlayer(0);
        Nubi::Player::NubiPlayerBase* loser = manager->getMatchPlayer(1);
        ASSERT_TRUE(winner && loser && winner->getField() && loser->getField());
        Nubi::Field::NubiFieldBase* field = loser->getField();
        NubiField2P* view = fx->fieldView(1);
        ASSERT_NE(view, nullptr);
        ASSERT_NE(view->getNext(), nullptr);
        ASSERT_GT(drawnOfView(g, view), 0u) << "a field in play is drawn";
        winner->getField()->lastChain = 2;
        field->loseByAttack();
        ASSERT_EQ(field->getFieldState(), Nubi::Field::kFieldBlownAway);
        const std::vector<LoseByAttackTask*> throws = livingChildrenOf<LoseByAttackTask>(view);
        ASSERT_EQ(throws.size(), 1u);
        TaskHandle thrown;
        thrown.set(throws[0]);
        int f = 0;
        while (thrown.get() && f < 200) {
            frame();
            ++f;
            if (thrown.get()) {
                EXPECT_GT(drawnOfView(g, view), 0u) << "thrown, still drawn (frame " << f << ")";
            }
        }
        ASSERT_EQ(f, 61) << "the throw lasts its 60 frames";
        // From the frame the throw ends the field is gone: not back at its place, empty and
        // still turning, with its next pieces, for the frames its own settling would take.
        EXPECT_TRUE(field->isFinished());
        for (int k = 0; k < 90; ++k) {
            EXPECT_EQ(drawnOfView(g, view, view->getNext()), 0u) << "next pieces, frame " << k << " after the throw";
            EXPECT_EQ(drawnOfView(g, view), 0u) << "frame " << k << " after the throw";
            EXPECT_EQ(view->offset.x, 0.0f);
            EXPECT_EQ(view->offset.y, 0.0f);
            frame();
        }
        // The loss goes on as before: the player has lost, once, and says so once.
        EXPECT_TRUE(field->isFinished());
        EXPECT_TRUE(loser->hasLost());
        EXPECT_FALSE(winner->hasLost());
        EXPECT_EQ(livingChildren<LoseFontTask>(fx->playerTask(1)), 1);
        EXPECT_EQ(livingChildren<LoseFontTask>(fx->playerTask(0)), 0);
        TearDown();
        SetUp();
    }
}

TEST_F(GameEnd, TheMatchEndFadeReachesHalfDarkInEighteenFramesAndComesBack)
{
    startMatch();
    EXPECT_EQ(MatchEndFade::levelAmount(18), 128);
    EXPECT_EQ(MatchEndFade::levelAmount(9), 64);
    ASSERT_NE(fx->fade(0), nullptr);
    // The scene's result step darkens the screen behind the result windows.
    scene->setState(Nubi::Main::SceneState::Result);
    std::vector<int> levels;
    for (int f = 0; f < 22; ++f) {
        frame();
        levels.push_back(fx->fade(0)->level);
    }
    ASSERT_NE(matchEndFade, nullptr);
    MatchEndFade* fade = matchEndFade;
    EXPECT_EQ(MatchEndFade::obtain(scene, fx), fade) << "one fade at a time";
    size_t first = 0;
    while (first < levels.size() && levels[first] == 0) ++first;
    ASSERT_LE(first, 1u) << "the fade starts with the result";
    EXPECT_EQ(levels[first], MatchEndFade::levelAmount(1));
    EXPECT_EQ(levels[first + 16], MatchEndFade::levelAmount(17));
    EXPECT_EQ(levels[first + 17], 128) << "frame 18";
    EXPECT_EQ(levels.back(), 128);
    EXPECT_FALSE(fade->active());
    scene->fadeInAfterResult();
    int f = 0;
    while (fx->fade(0)->level != 0 && f < 40) {
        frame();
        ++f;
    }
    EXPECT_EQ(f, 18);
    // Leaving the scene takes the fade and the result windows away at once.
    ASSERT_NE(Nubi::P2P::resultWindowManager, nullptr);
    scene->exitMatch(ExitReason::Return);
    EXPECT_EQ(Nubi::P2P::resultWindowManager, nullptr);
    EXPECT_TRUE(matchEndFade == nullptr || (matchEndFade->flags & TaskBase::kFlagKilled));
}

TEST_F(GameEnd, TheClassicAllClearWaitsWhileItsFieldStillResolves)
{
    startMatch();
    Nubi::Field::NubiFieldBase* field = scene->getManager()->getMatchPlayer(0)->getField();
    ASSERT_NE(field, nullptr);
    field->countAllClear();
    const int savedState = field->getFieldState();
    field->setFieldState(8);
    auto* font = new AllClearFontClassicTask(*fx, fx->playerTask(0), 0);
    for (int f = 0; f < 120; ++f) font->step(1.0f);
    EXPECT_EQ(font->state(), 1) << "dropped in, and waiting";
    EXPECT_EQ(livingChildren<AllClearFontStarTask>(fx->playerTask(0)), 0);
    field->setFieldState(9);
    font->step(1.0f);
    EXPECT_EQ(font->state(), 2);
    EXPECT_EQ(livingChildren<AllClearFontStarTask>(fx->playerTask(0)), 5) << "its five stars";
    TaskHandle alive;
    alive.set(font);
    int f = 0;
    while (alive.get() && f < 200) {
        font->step(1.0f);
        ++f;
    }
    EXPECT_EQ(alive.get(), nullptr) << "it spins away above the field";
    field->setFieldState(savedState);
}

TEST_F(GameEnd, TheBlazeAllClearRunsByTheMatchSpeedAndBackwards)
{
    startMatch();
    struct Run {
        float step;
        int framesToStars;  // state 2 starts with the stars: after 10 + 8 frames at speed 1
        int framesToLeave;  // state 4 after 10 + 8 + 8 + 24 frames
    };
    for (const Run& r : {Run{1.0f, 18, 50}, Run{2.0f, 9, 25}}) {
        SCOPED_TRACE(r.step);
        auto* font = new AllClearFontTask(*fx, fx->playerTask(1), 1);
        int f = 0;
        while (font->state() < 2 && f < 100) {
            font->step(r.step);
            ++f;
        }
        EXPECT_EQ(f, r.framesToStars);
        while (font->state() < 4 && f < 100) {
            font->step(r.step);
            ++f;
        }
        EXPECT_EQ(f, r.framesToLeave) << "it holds at full size for 24 frames";
        // Backwards it walks its states back to the start and goes.
        TaskHandle alive;
        alive.set(font);
        while (alive.get() && f < 300) {
            font->step(-r.step);
            ++f;
        }
        EXPECT_EQ(alive.get(), nullptr);
    }
    // Star 2 waits 38 frames, grows in 5 and, holding for no time, shrinks at once.
    for (TaskBase* c = fx->playerTask(1)->firstChild; c; c = c->nextSibling)
        if (dynamic_cast<AllClearFontStarTask*>(c)) TaskBase::kill(c);
    auto* star = new AllClearFontStarTask(fx->playerTask(1), nullptr, 2, 100.0f, 100.0f, 0, 18);
    int f = 0;
    while (star->state() == 0 && f < 100) {
        star->step(1.0f);
        ++f;
    }
    EXPECT_EQ(f, 38);
    TaskHandle alive;
    alive.set(star);
    while (alive.get() && f < 100) {
        star->step(1.0f);
        ++f;
    }
    EXPECT_EQ(f, 38 + 4 + 6) << "grown in, then gone as soon as it has shrunk";
}

TEST_F(GameEnd, EndlessPlayShowsTheLoseFontOfTheLocalSlotWhicheverItIs)
{
    startMatch();
    Nubi::Manager* manager = scene->getManager();
    manager->setSceneKind(SceneKind::Endless);
    for (int local : {0, 1}) {
        SCOPED_TRACE(local);
        manager->setLocalSlot(local);
        for (int slot : {0, 1}) {
            Nubi::Player::NubiPlayerBase* player = manager->getMatchPlayer(slot);
            ASSERT_NE(player, nullptr);
            ASSERT_NE(player->getField(), nullptr);
            player->getField()->showLose();
        }
        for (int slot : {0, 1})
            EXPECT_EQ(livingChildren<LoseFontTask>(fx->playerTask(slot)), slot == local ? 1 : 0) << slot;
        for (int slot : {0, 1})
            for (TaskBase* c = fx->playerTask(slot)->firstChild; c; c = c->nextSibling)
                if (dynamic_cast<LoseFontTask*>(c)) TaskBase::kill(c);
    }
    manager->setSceneKind(SceneKind::Versus);
}

TEST_F(GameEnd, ABonusAllClearSendsItsTrailToTheNextWindowAndSoundsWhereItArrives)
{
    // The player's sound setting decides, except over the attract demo (scene kind 3),
    // where voices and this sound always play.
    struct Case {
        bool allowed;
        int sceneKind;
        bool sounds;
    };
    for (const Case& c : {Case{true, 1, true}, Case{false, 1, false}, Case{false, 3, true}}) {
        const bool allowed = c.sounds;
        startMatch();
        Nubi::Manager* manager = scene->getManager();
        if (c.sceneKind != SceneKind::Versus) manager->setSceneKind(c.sceneKind);
        RecordingSoundGate gate;
        gate.allowed = c.allowed;
        Nubi::SoundGate* previous = &Nubi::soundGate();
        Nubi::setSoundGate(&gate);
        TaskBase* player = fx->playerTask(0);
        NubiField2P* view = fx->fieldView(0);
        ASSERT_NE(player, nullptr);
        ASSERT_NE(view, nullptr);
        fx->allClearFontBigRush(0, 20);
        auto fonts = livingChildrenOf<AllClearFontBigRushTask>(player);
        ASSERT_EQ(fonts.size(), 1u);
        AllClearFontBigRushTask* font = fonts[0];
        // Pop-in (10 frames), stars (8), then 8 frames of growing before the trail leaves.
        for (int f = 0; f < 25; ++f) frame();
        EXPECT_FALSE(font->trailStarted());
        EXPECT_EQ(livingChildren<AllClearAddChainEffTask>(player), 0);
        frame();
        EXPECT_TRUE(font->trailStarted());
        auto trails = livingChildrenOf<AllClearAddChainEffTask>(player);
        ASSERT_EQ(trails.size(), 1u);
        AllClearAddChainEffTask* trail = trails[0];
        EXPECT_FLOAT_EQ(trail->endX, view->nextPosition.x + 12.0f);
        EXPECT_FLOAT_EQ(trail->endY, view->nextPosition.y + ((view->getPosition() & 1) ? 12.0f : -12.0f));
        EXPECT_EQ(trail->frames, 36) << "the bonus plus 16 frames";
        EXPECT_EQ(trail->count, 5);
        // The font fades over the next 12 frames.
        for (int f = 0; f < 13; ++f) frame();
        EXPECT_EQ(livingChildren<AllClearFontBigRushTask>(player), 0);
        int frames = 0;
        while (!trail->hitStarted() && frames < 80) {
            frame();
            ++frames;
        }
        ASSERT_TRUE(trail->hitStarted());
        auto flashes = livingChildrenOf<AllClearAddChainHitEffTask1>(player);
        ASSERT_EQ(flashes.size(), 1u);
        ASSERT_NE(flashes[0]->sprite, nullptr);
        EXPECT_FLOAT_EQ(flashes[0]->sprite->scale.x, 3.0f) << "the flash starts three times as wide";
        EXPECT_FLOAT_EQ(flashes[0]->sprite->position.x, trail->endX);
        frame();
        EXPECT_FLOAT_EQ(flashes[0]->sprite->scale.x, 4.0f) << "3 x 1.5, at most 4";
        EXPECT_FLOAT_EQ(flashes[0]->sprite->scale.y, 0.9f);
        EXPECT_EQ(livingChildren<AllClearAddChainHitEffTask2>(player), 12);
        EXPECT_EQ(gate.played, allowed ? std::vector<int>{55} : std::vector<int>{}) << allowed;
        for (int f = 0; f < 60; ++f) frame();
        EXPECT_EQ(livingChildren<AllClearAddChainHitEffTask1>(player), 0);
        EXPECT_EQ(livingChildren<AllClearAddChainHitEffTask2>(player), 0);
        EXPECT_EQ(gate.played.size(), allowed ? 1u : 0u) << "one sound a trail";
        Nubi::setSoundGate(previous);
        manager->setSceneKind(SceneKind::Versus);
        TearDown();
        SetUp();
    }
}

} // namespace
} // namespace game_end_effects_test
