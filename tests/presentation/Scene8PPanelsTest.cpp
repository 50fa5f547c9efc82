// The 8-player scene's panels around the fields: result marks and boost marks by the win
// boxes, the set plates and match-point signs above the fields, and the stage's choice rule.
#include "EightPlayerScene.h"
#include "RecordingGraphic.h"

#include "graphic/Sprite.h"
#include "match/InGameScene.h"
#include "match/NubiManager.h"
#include "match/Player.h"
#include "online/MatchSettings.h"
#include "presentation/Bg2P.h"
#include "presentation/Bg8P.h"
#include "presentation/BoostIcon8P.h"
#include "presentation/Layout8PCells.h"
#include "presentation/MatchPointDrawer.h"
#include "presentation/NameDisp8P.h"
#include "presentation/cNubi8P.h"
#include "presentation/NubiField2P.h"
#include "presentation/PresentGfx.h"
#include "presentation/SetCounterDrawer.h"
#include "presentation/WinBase8P.h"
#include "rules/RuleOptions.h"

#include <gtest/gtest.h>

namespace scene_8p_panels_test {

namespace {

// Checks the panels drawn round the fields by comparing recorded rectangles and sprite state with
// literal layout numbers. The scene tests start a four-player match through the shared fixture.
// For the result and boost marks they change one player's data, install a RecordingGraphic before
// drawing, and measure the recorded rectangles from that player's field origin. The set plates and
// signs are instead read from the scene's own child tasks after a frame has run. The static
// helpers for mark cell, mark count and background choice are called directly with plain values
// and need no running match.
class Scene8PPanels : public EightPlayerScene {};

TEST_F(Scene8PPanels, ResultMarksStandBesideTheWinBoxForMarkBytesFourToSeven)
{
    struct Case {
        uint8_t mark;
        bool shown;
        float u, v;
    };
    // The four cells form a two by two sheet starting at (4, 4), with steps of 80 across and 64
    // down. Bit 0 of the mark picks the column and bit 1 the row: mark 6 gives u 4 and v 68, mark
    // 7 gives u 84 and v 68.
    const Case cases[] = {{0, false, 0, 0}, {3, false, 0, 0}, {4, true, 4, 4}, {5, true, 84, 4},
                          {6, true, 4, 68}, {7, true, 84, 68}, {8, false, 0, 0}, {255, false, 0, 0}};
    for (const Case& c : cases) {
        Nubi::P8P::Cell8P cell{};
        EXPECT_EQ(Nubi::P8P::NameDisp8P::resultMark(c.mark, &cell), c.shown) << int(c.mark);
        // The cell has no expected contents when the mark is refused, so it is not compared.
        if (!c.shown) continue;
        EXPECT_EQ(cell.u, c.u) << int(c.mark);
        EXPECT_EQ(cell.v, c.v) << int(c.mark);
    }

    auto* scene = startFour(SceneId::Match8P);
    ASSERT_NE(scene, nullptr);
    Nubi::Player::NubiPlayerBase* player = scene->getManager()->getMatchPlayer(1);
    ASSERT_NE(player, nullptr);
    // Player 1 alone is given a mark here, so the count of one below also shows that the other
    // three draw nothing from slot 21. Mark 5 is the second cell of the top row, hence u 84.
    player->setMarkByte(5);
    RecordingGraphic g;
    setPresentGfx(&g);
    Nubi::P8P::NameDisp8P names(scene->getManager(), scene);
    names.draw();
    const Nubi::P2P::Vec2f o = fieldOf(scene, 1)->origin;
    int marks = 0;
    for (const auto& r : g.rects) {
        if (r.texture != scene->getTextureSlot(21)) continue;
        ++marks;
        EXPECT_EQ(r.x, o.x + 114.0f);
        EXPECT_EQ(r.y, o.y - 173.0f);
        EXPECT_EQ(r.w, 40.0f);
        EXPECT_EQ(r.h, 32.0f);
        EXPECT_EQ(r.u, 84.0f);
        EXPECT_EQ(r.uw, 72.0f);
    }
    EXPECT_EQ(marks, 1);
}

TEST_F(Scene8PPanels, BoostMarksStandInTheWinBoxOfTheirPlayer)
{
    EXPECT_EQ(Nubi::P8P::BoostIcon8P::markCount(0), 0);
    EXPECT_EQ(Nubi::P8P::BoostIcon8P::markCount(1 << 1), 1);
    EXPECT_EQ(Nubi::P8P::BoostIcon8P::markCount(3 << 1), 2);
    EXPECT_EQ(Nubi::P8P::BoostIcon8P::markCount(5 << 1), 2);
    // The option value starts at bit 1, and the result is not its number of set bits: 3 and 5 give
    // two marks, but 6, which also has two bits set, gives one.
    EXPECT_EQ(Nubi::P8P::BoostIcon8P::markCount(6 << 1), 1);

    auto* scene = startFour(SceneId::Match8P);
    ASSERT_NE(scene, nullptr);
    // Written after the match has started but before the icon drawer is built. No other entry is
    // changed, so both rectangles expected below must belong to player 2.
    matchSettings.entries[2].options = 4 << 1;
    RecordingGraphic g;
    setPresentGfx(&g);
    Nubi::P8P::BoostIcon8P icon(scene);
    Nubi::P8P::WinBase8P wins(scene);
    // The win box drawer calls the icon drawer from its own draw(), which is why the marks are
    // recorded without a direct call to icon.draw().
    wins.setDrawer(&icon);
    wins.draw();
    const Nubi::P2P::Vec2f o = fieldOf(scene, 2)->origin;
    // The box centre is (58, -157) from the origin; the marks stand centred at x 115 and 153.
    ASSERT_EQ(g.rects.size(), 2u);
    // Taking off 19 and 16 turns the mark's centre into its top left corner. The first mark starts
    // 58 + 115 - 19 = 154 right of the origin and the second at 192, 38 further on.
    EXPECT_EQ(g.rects[0].x, o.x + 58.0f + 115.0f - 19.0f);
    EXPECT_EQ(g.rects[0].y, o.y - 157.0f - 1.0f - 16.0f);
    EXPECT_EQ(g.rects[0].u, 538.0f);
    EXPECT_EQ(g.rects[1].x, o.x + 58.0f + 153.0f - 19.0f);
    EXPECT_EQ(g.rects[1].u, 496.0f);
    EXPECT_EQ(g.rects[1].v, 832.0f);
}

TEST_F(Scene8PPanels, SetPlatesAndSignsStandAboveEachFieldOnTheEightPlayerSheets)
{
    // The rule options are global. They are put back before the first assertion, because a failing
    // ASSERT returns at once and would leave three sets in force for later tests.
    const ClassicRuleOptions saved = classicRuleOptions;
    classicRuleOptions.setsToWin = 3;
    auto* scene = startFour(SceneId::Match8P);
    classicRuleOptions = saved;
    ASSERT_NE(scene, nullptr);
    Nubi::P2P::SetCounterDrawer* plates = nullptr;
    Nubi::P2P::MatchPointDrawer* signs = nullptr;
    for (TaskBase* c = scene->firstChild; c; c = c->nextSibling) {
        if (auto* p = dynamic_cast<Nubi::P2P::SetCounterDrawer*>(c)) plates = p;
        if (auto* m = dynamic_cast<Nubi::P2P::MatchPointDrawer*>(c)) signs = m;
    }
    ASSERT_NE(plates, nullptr);
    ASSERT_NE(signs, nullptr);
    frame();
    // Measured from the field origins 142, 560, 980 and 1398, a plate stands 57 to the right and a
    // sign 157 to the right.
    const float plateX[4] = {199, 617, 1037, 1455}, signX[4] = {299, 717, 1137, 1555};
    for (int p = 0; p < 4; ++p) {
        const Sprite* plate = plates->plate(p);
        ASSERT_NE(plate, nullptr);
        EXPECT_FALSE(plate->isHidden()) << p;
        EXPECT_EQ(plate->texture, scene->getFrameTexture());
        EXPECT_EQ(plate->u, 428.0f);
        EXPECT_EQ(plate->v, 832.0f);
        EXPECT_EQ(plate->width, 64.0f);
        EXPECT_EQ(plate->position.x, plateX[p]);
        EXPECT_EQ(plate->position.y, 60.0f);
        const Sprite* sign = signs->sign(p);
        ASSERT_NE(sign, nullptr);
        EXPECT_NE(sign->texture, nullptr) << p;
        EXPECT_EQ(sign->position.x, signX[p]);
        EXPECT_EQ(sign->position.y, 48.0f);
        // Nobody stands one set short at the start.
        EXPECT_TRUE(sign->isHidden()) << p;
    }
}

// Stands in for the random source by returning the highest value below n, so the entry chosen
// reveals how large a range was asked for. For n = 0 it returns 0, since n - 1u would wrap round.
uint32_t lastOf(uint16_t n) { return n == 0 ? 0 : n - 1u; }

TEST(Scene8PStageChoice, TheEightPlayerStageDrawsAmongTheWholeListAndHasNoOnlineRule)
{
    Nubi::P2P::DecoChoiceLists lists;
    lists.backgroundCount = 6;
    int32_t backgrounds[6];
    // The entries are 10 to 15. A draw over all six with lastOf gives 15, while leaving out the
    // last five leaves a range of one and gives 10.
    for (int i = 0; i < 6; ++i) backgrounds[i] = 10 + i;
    lists.backgrounds = backgrounds;
    Nubi::P2P::DecoChoiceLists empty;
    struct Case {
        int sceneKind, matchKind;
        bool random, eight, emptyList;
        int expected;
    };
    const Case cases[] = {
        // The 2-player stage shows 3 online, the 8-player one the decoration's choice.
        {1, 2, false, false, false, 3},
        {1, 2, false, true, false, 7},
        // A random pick: the 2-player stage leaves the last five entries out.
        {1, 0, true, false, false, 10},
        {1, 0, true, true, false, 15},
        {1, 0, true, true, true, 3},
        // Scene kind 2 without single play draws at random on the 2-player stage only.
        {2, 0, false, false, false, 10},
        {2, 0, false, true, false, 7},
        {4, 0, false, true, false, 3},
    };
    for (const Case& c : cases) {
        Nubi::P2P::Bg2P::Choice choice;
        choice.sceneKind = c.sceneKind;
        choice.matchKind = c.matchKind;
        choice.hasDecoration = true;
        choice.decorationBackground = 7;
        choice.randomBackground = c.random;
        // With nothing to draw from, a random pick is expected to give 3 and not the decoration's
        // 7.
        choice.lists = c.emptyList ? &empty : &lists;
        choice.random = &lastOf;
        const int chosen = c.eight ? Nubi::P8P::Bg8P::selectIndex(choice) : Nubi::P2P::Bg2P::selectIndex(choice);
        EXPECT_EQ(chosen, c.expected)
            << c.sceneKind << " " << c.matchKind << " " << c.random << " " << c.eight;
    }
}

} // namespace

} // namespace scene_8p_panels_test
