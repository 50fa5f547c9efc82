// The views of the 8-player fields: the background squeezed to 380 x 689 with its panel,
// the small score between field and name plate, the next window in the stage frame, the
// unmirrored garbage rows and the pieces that ignore the display pause.
#include "EightPlayerScene.h"
#include "RecordingGraphic.h"
#include "ScoreDisplay.h"

#include "match/InGameScene.h"
#include "match/Player.h"
#include "online/MatchSettings.h"
#include "presentation/Field8P.h"
#include "presentation/FieldBg8P.h"
#include "presentation/FieldBgBlaze8P.h"
#include "presentation/FieldNubi8P.h"
#include "presentation/Layout8PCells.h"
#include "presentation/NextNubi8P.h"
#include "presentation/cNubi8P.h"
#include "presentation/PieceCells.h"
#include "presentation/PresentGfx.h"
#include "presentation/Score8P.h"
#include "presentation/WarningOjama2P.h"
#include "presentation/WarningOjama8P.h"
#include "rules/Score.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace field_8p_views_test {

namespace {

using Nubi::P2P::NextNubi2P;
using Nubi::P8P::NextNubi8P;

class Field8PViews : public EightPlayerScene {};

using Field8PViewsPause = Field8PViews;

// Every field of a scene under a rule (1 classic, 0 Blaze) has the 8-player views.
void expectEightPlayerViews(Nubi::P8P::cNubi8P* scene, int rule)
{
    ASSERT_NE(scene, nullptr) << rule;
    for (int p = 0; p < 4; ++p) {
        Nubi::P2P::NubiField2P* view = EightPlayerScene::fieldOf(scene, p);
        ASSERT_NE(view, nullptr);
        EXPECT_NE(dynamic_cast<Nubi::P8P::FieldNubi8P*>(view->getPieces()), nullptr) << rule;
        EXPECT_NE(dynamic_cast<Nubi::P8P::FieldBg8P*>(view->getBackground()), nullptr) << rule;
        EXPECT_EQ(dynamic_cast<Nubi::P8P::FieldBgBlaze8P*>(view->getBackground()) != nullptr, rule == 0);
        EXPECT_NE(dynamic_cast<Nubi::P8P::Score8P*>(view->getScore()), nullptr);
        EXPECT_NE(dynamic_cast<NextNubi8P*>(view->getNext()), nullptr);
        auto* warning = dynamic_cast<Nubi::P8P::WarningOjama8P*>(view->getWarning(0));
        ASSERT_NE(warning, nullptr);
        // Higher layers are drawn first: the rows must come after the field's picture,
        // which covers the place they stand at.
        EXPECT_LT(warning->layer, view->getBackground()->layer);
        EXPECT_EQ(view->getWarning(1) != nullptr, rule == 0);
    }
}

TEST_F(Field8PViews, TheClassicViewsAndTheScoreInSmallDigitsBetweenFieldAndPlate)
{
    auto* scene = startFour(SceneId::Match8P);
    expectEightPlayerViews(scene, 1);
    ASSERT_NE(scene, nullptr);
    RecordingGraphic g;
    setPresentGfx(&g);
    for (int p = 0; p < 4; ++p) {
        Nubi::P2P::NubiField2P* view = fieldOf(scene, p);
        ASSERT_NE(view, nullptr);
        g.reset();
        view->getScore()->draw();
        // Early in the match every total is 0, shown with its leading zeros: eight digits 0
        // from (94, 689), 24 apart.
        ASSERT_EQ(g.vertices.size(), 8 * 6u) << p;
        for (size_t i = 0; i < 8; ++i) {
            const auto& corner = g.vertices[6 * i];
            EXPECT_EQ(corner.x, view->origin.x + 94.0f + 24.0f * static_cast<float>(i)) << p;
            EXPECT_EQ(corner.y, view->origin.y + 689.0f);
            EXPECT_EQ(corner.u, 4.0f);
            EXPECT_EQ(corner.v, 148.0f);
        }
        // The digits end above the name plate.
        EXPECT_LE(g.vertices.back().y, view->origin.y + Nubi::P8P::Layout8POffsets::kNamePlate.y);
    }
    // The 2-player table keeps its large digits; the 8-player one has every digit and the
    // multiplication sign 24 wide and 28 apart in one row.
    EXPECT_EQ(Nubi::P2P::digitCells2P()[3].width, 48.0f);
    const SpriteCell* small = Nubi::P2P::digitCells8P();
    for (int row = 0; row < 7; ++row)
        for (int d = 0; d <= 10; ++d) {
            EXPECT_EQ(small[row * 16 + d].u, 4.0f + 28.0f * d);
            EXPECT_EQ(small[row * 16 + d].width, 24.0f);
        }

    // A chain on the first field shows each link's formula and then the total in the small
    // digits, and every field's area shows its own counter's codes on every frame.
    Nubi::P2P::NubiField2P* first = fieldOf(scene, 0);
    Nubi::Player::NubiPlayerBase* player = first->getMatchPlayer();
    ASSERT_TRUE(player && player->getScore() && first->getField());
    Nubi::Score::IBase& counter = *player->getScore();
    std::vector<std::string> shown = {drawnScoreText(g, *first->getScore(), small)};
    std::vector<std::string> expected = {shown.back()};
    for (const std::string& line : sevenLinkChainShown(counter.getScore(), player->getTargetPoints()))
        expected.push_back(line);
    loadChainLayout(*first->getField(), kSevenLinkChain);
    int framesOff = 0;
    for (int f = 0; f < 1200 && shown.size() < expected.size(); ++f) {
        frame();
        for (int p = 0; p < 4; ++p) {
            Nubi::P2P::NubiField2P* view = fieldOf(scene, p);
            Nubi::Score::IBase* held = view->getMatchPlayer() ? view->getMatchPlayer()->getScore() : nullptr;
            ASSERT_NE(held, nullptr);
            const std::string drawn = drawnScoreText(g, *view->getScore(), small);
            EXPECT_EQ(drawn, scoreText(held->getDigits())) << "field " << p << " frame " << f;
            framesOff += drawn != scoreText(held->getDigits()) ? 1 : 0;
            if (p == 0 && shown.back() != drawn) shown.push_back(drawn);
        }
        ASSERT_LT(framesOff, 5);
    }
    EXPECT_EQ(shown, expected);
}

TEST_F(Field8PViews, TheBackgroundFillsThe380By689FieldAndFlipsOnTheRight)
{
    auto* scene = startFour(SceneId::Match8P);
    ASSERT_NE(scene, nullptr);
    RecordingGraphic g;
    setPresentGfx(&g);
    for (int p = 0; p < 4; ++p) {
        Nubi::P2P::NubiField2P* view = fieldOf(scene, p);
        ASSERT_NE(view, nullptr);
        g.reset();
        view->getBackground()->draw();
        // The picture first: a strip of four corners over the whole field.
        ASSERT_GE(g.vertices.size(), 4u);
        const bool flipped = view->getPosition() >= 2;
        EXPECT_EQ(g.vertices[0].x, view->origin.x);
        EXPECT_EQ(g.vertices[0].y, view->origin.y);
        EXPECT_EQ(g.vertices[0].u, flipped ? 400.0f : 0.0f) << p;
        EXPECT_EQ(g.vertices[3].x, view->origin.x + 380.0f);
        EXPECT_EQ(g.vertices[3].y, view->origin.y + 689.0f);
        EXPECT_EQ(g.vertices[3].v, 720.0f);
        // The bevel's bottom bar lies along the 689-pixel edge, and the panel's three pieces
        // end the draw.
        bool bottomBar = false;
        for (const auto& v : g.vertices)
            if (v.y == view->origin.y + 687.0f && v.texture == nullptr) bottomBar = true;
        EXPECT_TRUE(bottomBar) << p;
        ASSERT_GE(g.vertices.size(), 4u + 18u);
        const size_t panel = g.vertices.size() - 18;
        const float tops[3] = {0, 45, 644}, bottoms[3] = {45, 644, 689};
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(g.vertices[panel + 6 * i].y, view->origin.y + tops[i]) << i;
            EXPECT_EQ(g.vertices[panel + 6 * i + 5].y, view->origin.y + bottoms[i]) << i;
            EXPECT_EQ(g.vertices[panel + 6 * i + 5].x, view->origin.x + 380.0f) << i;
        }
    }
}

TEST_F(Field8PViews, NextPiecesSitInTheSmallWindowTheSameOnEveryField)
{
    struct Case {
        int index;
        float b;
        int position, blobs;
        float x, y, scale;
    };
    const Case cases[] = {
        {0, 0.0f, 0, 2, 335 - 18 * 1.2f, -133, 1.2f},
        {1, 0.0f, 0, 2, 279 - 18 * 0.75f, -96, 0.75f},
        {1, 0.5f, 1, 2, 307 - 18 * 0.975f, -114.5f, 0.975f},
        {2, 0.0f, 3, 3, 279 - 18 * 0.75f - 18, -7, 0.75f},
        {0, 1.0f, 2, 2, 335 - 18 * 1.2f, -229, 1.2f},
    };
    for (const Case& c : cases) {
        const NextNubi2P::Placement p =
            NextNubi2P::placement(c.index, c.b, c.position, c.blobs, 0.0f, 0.0f, NextNubi8P::kLayout8P);
        EXPECT_NEAR(p.x, c.x, 1e-4) << c.index << " " << c.b << " " << c.position;
        EXPECT_NEAR(p.y, c.y, 1e-4) << c.index << " " << c.b;
        EXPECT_NEAR(p.scale, c.scale, 1e-6) << c.index << " " << c.b;
    }

    auto* scene = startFour(SceneId::Match8P);
    ASSERT_NE(scene, nullptr);
    RecordingGraphic g;
    setPresentGfx(&g);
    for (int p = 0; p < 4; ++p) {
        Nubi::P2P::NubiField2P* view = fieldOf(scene, p);
        ASSERT_NE(view, nullptr);
        g.reset();
        view->getNext()->draw();
        // The back of the window of this position, then the shared front, both at (251, -196)
        // (the depth reset before the back is untextured).
        std::vector<RecordingGraphic::Rect> window;
        for (const auto& r : g.rects)
            if (r.texture && r.texture == scene->getFrameTexture()) window.push_back(r);
        ASSERT_EQ(window.size(), 2u) << p;
        const int position = view->getPosition();
        EXPECT_EQ(window[0].x, view->origin.x + 251.0f);
        EXPECT_EQ(window[0].y, view->origin.y - 196.0f);
        EXPECT_EQ(window[0].u, 136.0f + 132.0f * position);
        EXPECT_EQ(window[0].v, 600.0f);
        EXPECT_EQ(window[1].u, 4.0f);
        EXPECT_EQ(window[1].x, view->origin.x + 251.0f);
        // After the back, the pieces are clipped to where it marked the depth buffer.
        bool clipped = false;
        for (const auto& d : g.depthTests)
            if (d.enable && !d.write && d.function == 7) clipped = true;
        EXPECT_TRUE(clipped) << p;
        // The pieces stand inside the window's columns.
        ASSERT_FALSE(g.vertices.empty());
        EXPECT_GT(g.vertices[0].x, view->origin.x + 251.0f);
        EXPECT_LT(g.vertices[0].x, view->origin.x + 251.0f + 124.0f);
    }
}

TEST_F(Field8PViews, TheBlazeViewsAndGarbageRowsThatTradePlacesTheSameWayOnEveryField)
{
    auto* scene = startFour(SceneId::Match8P + 2, 0);
    expectEightPlayerViews(scene, 0);
    ASSERT_NE(scene, nullptr);
    for (int p = 0; p < 4; ++p) {
        Nubi::P2P::NubiField2P* view = fieldOf(scene, p);
        ASSERT_NE(view, nullptr);
        for (int gauge = 0; gauge < 2; ++gauge) {
            const Nubi::P2P::Vec2f* a = view->getWarning(gauge)->getAnchors();
            EXPECT_EQ(a[0].x, 0.0f);
            EXPECT_EQ(a[1].x, -32.0f) << "position " << view->getPosition();
            EXPECT_EQ(a[1].y, -30.0f);
        }
    }
}

TEST_F(Field8PViewsPause, PiecesKeepDrawingWhileTheGameWorksArePaused)
{
    auto* scene = startFour(SceneId::Match8P);
    ASSERT_NE(scene, nullptr);
    Nubi::P2P::NubiField2P* view = fieldOf(scene, 0);
    ASSERT_NE(view, nullptr);
    RecordingGraphic g;
    setPresentGfx(&g);
    scene->suspendGameWorks(false);
    ASSERT_FALSE(scene->isDisplayPauseOff());
    view->getPieces()->draw();
    EXPECT_FALSE(g.vertices.empty());
    EXPECT_EQ(g.matrixDepth(), 0);
    // The 2-player pieces of the same field stop under the same pause.
    g.reset();
    {
        Nubi::P2P::FieldNubi2P plain(view);
        plain.draw();
    }
    EXPECT_TRUE(g.vertices.empty());
    scene->suspendGameWorks(true);
}

} // namespace

} // namespace field_8p_views_test
