// The 8-player match scene (scenes 20 to 23): its fields in one row, the win boxes and the
// name plates, on the generated asset root.
#include "EightPlayerScene.h"
#include "RecordingGraphic.h"

#include "graphic/Flitmark/Cell.h"
#include "graphic/Flitmark/DrawInterface.h"
#include "graphic/Flitmark/draw/pc/DrawInterfaceImpl.h"
#include "graphic/Flitmark/Scene.h"
#include "graphic/FlitmarkScenePlayer.h"
#include "graphic/GraphicShared.h"
#include "graphic/Sprite.h"
#include "match/InGameScene.h"
#include "match/NubiManager.h"
#include "match/ReplayInfoDisp.h"
#include "match/MatchSetup.h"
#include "presentation/Bg8P.h"
#include "presentation/cBgBase.h"
#include "presentation/BlazeMode8P.h"
#include "presentation/CutIn8P.h"
#include "presentation/Field8P.h"
#include "presentation/FieldBg2P.h"
#include "presentation/FieldNubi2P.h"
#include "presentation/GameStartEffectTask.h"
#include "presentation/IconDisp2P.h"
#include "presentation/IconDisp8P.h"
#include "presentation/Layout8PCells.h"
#include "presentation/LinkLevel2P.h"
#include "presentation/NameDisp8P.h"
#include "presentation/cNubi8P.h"
#include "presentation/PresentGfx.h"
#include "presentation/WinBase8P.h"
#include "rules/NubiFieldBase.h"
#include "rules/NubiObjBase.h"
#include "runtime/FileArchive.h"
#include "runtime/shell/SceneTable.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace scene_8p_test {

namespace {

using Nubi::P8P::Cell8P;
using Nubi::P8P::Layout8PCells;
using Nubi::P8P::WinBase8P;

// Runs the eight-player scene with four players, and once with three, and checks its layout,
// ownership and drawing against literal numbers. Most tests start a match, reach the scene through
// the fixture or the global in-game scene, and then read task state or record a draw. Player index
// and display position are different things here: views, icons and textures are looked up by
// player, while places in the row are looked up by position, so tests convert through getPosition
// before comparing. Settings that shape a match are written after matchSetupLocal and before
// sceneSwitchStart. The layout and name helpers are also tested directly as static functions.
class Scene8P : public EightPlayerScene {};

// The visible quads of a UI scene: the texture index each one shows and its centre.
class CallQuads : public Flitmark::DrawInterface {
public:
    // The texture is an index into the UI scene's texture list, not a texture itself. The match
    // call test resolves it through the scene player's override table.
    struct Quad {
        int texture;
        float x, y;
    };
    void beginScene() override {}
    void endScene() override {}
    // The texture list passed in is ignored, because the caller resolves the index on its own.
    // Quads are appended in drawing order and never cleared, so one CallQuads should serve one
    // draw.
    void drawCell2D(const Flitmark::FMS_CELL2D* cells, uint32_t count, Flitmark::TextureList* const*) override
    {
        for (uint32_t i = 0; i < count; ++i) {
            // Hidden cells are skipped, otherwise a face that is present but not visible would be
            // counted as shown.
            if (!cells[i].visibleMask) continue;
            float x = 0, y = 0;
            // The centre is the mean of the four corners, so it does not depend on the order in
            // which the corners are stored. Corners at x 100, 300, 100 and 300 give 200.
            for (const auto& p : cells[i].positions) {
                x += p[0] / 4;
                y += p[1] / 4;
            }
            quads.push_back({cells[i].crops[0].texture, x, y});
        }
    }
    // 3D cells are dropped, so a picture shown through one would be missing from quads.
    void drawCell3D(const Flitmark::FMS_CELL3D*, uint32_t, Flitmark::TextureList* const*) override {}
    std::vector<Quad> quads;
};

TEST_F(Scene8P, SceneTwentyShowsFourFieldsInOneRowTheRightPairFlipped)
{
    auto* scene = startFour(SceneId::Match8P);
    ASSERT_NE(scene, nullptr);
    EXPECT_NE(scene->getFrameTexture(), nullptr);
    // The places are not evenly spaced: the steps are 418, 420 and 418. They are therefore listed,
    // and cannot be replaced by a single step.
    const float originsX[4] = {142, 560, 980, 1398};
    for (int p = 0; p < 4; ++p) {
        auto* view = dynamic_cast<Nubi::P8P::Field8P*>(scene->getFieldView(p));
        ASSERT_NE(view, nullptr) << p;
        const int position = view->getPosition();
        EXPECT_EQ(view->origin.x, originsX[position]) << p;
        EXPECT_EQ(view->origin.y, 240.0f);
        EXPECT_EQ(view->size.x, 380.0f);
        EXPECT_EQ(view->size.y, 689.0f);
        EXPECT_EQ(view->cellSize.x, 63.0f);
        EXPECT_EQ(view->cellSize.y, 57.0f);
        // The six columns stand inside the 380 pixels of the field, clear of the frame.
        EXPECT_EQ(view->columnStart, 0.0f);
        // Six columns of 63 take 378 of the 380 pixels, so the start may move right by no more
        // than 2 pixels, a small fraction of a column, before the last column crosses the edge.
        EXPECT_LE((view->columnStart + 6.0f) * view->cellSize.x, view->size.x);
        // The next window uses an even step of 417, unlike the field origins: position 0 gives 327
        // and position 3 gives 1578.
        EXPECT_EQ(view->nextPosition.x, position * 417.0f + 327.0f);
        EXPECT_EQ(view->nextPosition.y, 99.0f);
        ASSERT_NE(view->getBackground(), nullptr);
        EXPECT_EQ(view->getBackground()->flipX != 0, position >= 2) << "position " << position;
    }
    // The small icons below the plates; none of the 2-player layout's.
    Nubi::P8P::IconDisp8P* icons = nullptr;
    // The whole child list is walked without stopping early, so that a 2-player icon task anywhere
    // in it is caught, even after the 8-player one has been found.
    for (TaskBase* c = scene->getManager()->firstChild; c; c = c->nextSibling) {
        EXPECT_EQ(dynamic_cast<Nubi::P2P::IconDisp2P*>(c), nullptr);
        if (auto* i = dynamic_cast<Nubi::P8P::IconDisp8P*>(c)) icons = i;
    }
    ASSERT_NE(icons, nullptr);
    // These are the field origins plus 19, for example 142 + 19 = 161. The three parts of a player
    // share one position and lie on top of each other.
    const float iconsX[4] = {161, 579, 999, 1417};
    for (int p = 0; p < 4; ++p) {
        const int position = static_cast<int>(scene->getManager()->getPosition(p)) & 3;
        for (int part = 0; part < 3; ++part) {
            Sprite* s = icons->sprite(p, part);
            ASSERT_NE(s, nullptr) << p << " " << part;
            EXPECT_EQ(s->position.x, iconsX[position]);
            EXPECT_EQ(s->position.y, 947.0f);
            // The 48-texel picture about its centre at three quarters.
            EXPECT_EQ(s->u, 0.0f);
            EXPECT_EQ(s->v, 0.0f);
            EXPECT_EQ(s->width, 48.0f);
            EXPECT_EQ(s->height, 48.0f);
            EXPECT_EQ(s->pivot.x, 24.0f);
            EXPECT_EQ(s->pivot.y, 24.0f);
            // With the pivot at 24 the picture shrinks about its middle, so 48 texels cover 36
            // pixels centred on the position given above.
            EXPECT_EQ(s->scale.x, 0.75f);
            EXPECT_EQ(s->scale.y, 0.75f);
            EXPECT_EQ(s->layer, 56);
        }
    }
}

// A replay of more than two players puts each profile panel under its own field of this
// layout: 14 px left of the field's left edge and 722 - 23 px below its top, less the
// upper view's correction.
TEST_F(Scene8P, ReplayPanelsStandUnderTheirPlayersFields)
{
    auto* scene = startFour(SceneId::Match8P);
    ASSERT_NE(scene, nullptr);
    const float originsX[4] = {142, 560, 980, 1398};
    const float w = 330.0f, h = 96.0f;
    for (int p = 0; p < 4; ++p) {
        auto* view = dynamic_cast<Nubi::P8P::Field8P*>(scene->getFieldView(p));
        ASSERT_NE(view, nullptr) << p;
        float x = 0, y = 0;
        Nubi::Replay::replayInfoPanelPlace(p, 4, w, h, &x, &y);
        // Half the panel size is added because the function returns the panel's centre. For the
        // field at 142, with the view offset at 960, this is 142 - 14 + 165 = 293.
        EXPECT_FLOAT_EQ(x, originsX[view->getPosition()] - 14.0f + w / 2 - (960.0f - graphicShared.viewOffsetX)) << p;
        // With the view offset at 540 the last term is zero and the centre lies at 722 + 240 + 48
        // - 23 - 210 = 777.
        EXPECT_FLOAT_EQ(y, 722.0f + 240.0f + h / 2 - 23.0f - 210.0f - (540.0f - graphicShared.viewOffsetY)) << p;
    }
}

TEST_F(Scene8P, TheRightPairTakesTheRightHandBackgroundsOfCharactersTwoAndSix)
{
    matchSetupLocal(1, 4, 4);
    // The characters must be in place before the scene switch, since the background archives are
    // chosen while the scene loads. Even entries get character 2 and odd ones character 6.
    for (int i = 0; i < 4; ++i) matchSettings.entries[i].character = i % 2 == 0 ? 2 : 6;
    ASSERT_TRUE(sceneSwitchStart(SceneId::Match8P));
    ASSERT_TRUE(runUntilState(Nubi::Main::SceneState::Play, 600));
    auto* scene = dynamic_cast<Nubi::P8P::cNubi8P*>(Nubi::Main::inGameScene);
    ASSERT_NE(scene, nullptr);
    for (int p = 0; p < 4; ++p) {
        const int position = static_cast<int>(scene->getManager()->getPosition(p)) & 3;
        const ArchiveSlot* slot = fileGetArchiveSlot(scene->fieldBgArchive[p]);
        ASSERT_NE(slot, nullptr) << p;
        const std::string path = slot->path;
        const bool variant = path.find("_2p") != std::string::npos;
        // The archive is looked up by player but the expected variant depends on position:
        // positions 2 and 3 must load a path containing "_2p", and positions 0 and 1 must not.
        EXPECT_EQ(variant, position >= 2) << path << " at position " << position;
    }
}

TEST_F(Scene8P, EveryEightPlayerSceneIdBuildsTheEightPlayerScene)
{
    matchSetupLocal(1, 4, 4);
    for (int id = 20; id <= 23; ++id) {
        TaskBase* task = sceneTable[id].factory(nullptr);
        EXPECT_NE(dynamic_cast<Nubi::P8P::cNubi8P*>(task), nullptr) << id;
        // Killing a task and deleting it are separate steps. The dead are swept inside the loop so
        // that one scene is gone before the factory builds the next.
        TaskBase::kill(task);
        taskDeleteDead();
    }
    EXPECT_FALSE(Nubi::P8P::cNubi8P::acceptsPlayerCount(5));
    EXPECT_FALSE(Nubi::P8P::cNubi8P::acceptsPlayerCount(0));
    EXPECT_TRUE(Nubi::P8P::cNubi8P::acceptsPlayerCount(4));
}

TEST_F(Scene8P, TheSceneMakesItsOwnCutInsAndStageWhichTheMatchEndTakesDown)
{
    auto* scene = startFour(SceneId::Match8P);
    ASSERT_NE(scene, nullptr);
    EXPECT_NE(dynamic_cast<Nubi::P8P::CutIn8P*>(scene->getCutIns()), nullptr);
    // The pointer is kept in a local for the check after endMatch, which still reads the stage's
    // flags. That works because the stage is at that point marked as killed but not yet deleted.
    Nubi::P8P::Bg8P* stage = Nubi::P8P::bg8P;
    ASSERT_NE(stage, nullptr);
    // Both globals must name the same object, so that code working through the 2-player stage
    // pointer reaches this stage as well.
    EXPECT_EQ(static_cast<Nubi::P2P::Bg2P*>(stage), Nubi::P2P::bg2P);
    for (int p = 0; p < 4; ++p) {
        EXPECT_NE(scene->getTextureSlot(p), nullptr) << p;
        // The 2-player frames and next windows are not made for these fields.
        EXPECT_EQ(scene->getTextureSlot(23 + p), nullptr) << p;
        EXPECT_EQ(scene->getTextureSlot(37 + p), nullptr) << p;
    }
    scene->endMatch();
    // The same four slots were checked as filled before endMatch, so finding them empty now shows
    // that the call released them.
    for (int p = 0; p < 4; ++p) EXPECT_EQ(scene->getTextureSlot(p), nullptr) << p;
    EXPECT_NE(stage->flags & TaskBase::kFlagKilled, 0u);
    EXPECT_FALSE(Nubi::P2P::stageBackgroundShown());
}

TEST_F(Scene8P, LinkMarksOfInShopAndOnlineMatchesComeFromTheirOwnStrips)
{
    // The value returned is an entry number in the scene's main archive, or -1 for no mark. Kinds
    // 0 and 3 both have none, so a caller has to test for -1 before building a LinkLevel2P from
    // the result.
    EXPECT_EQ(Nubi::P8P::cNubi8P::linkLevelEntry(0), -1);
    EXPECT_EQ(Nubi::P8P::cNubi8P::linkLevelEntry(1), 52);
    EXPECT_EQ(Nubi::P8P::cNubi8P::linkLevelEntry(2), 31);
    EXPECT_EQ(Nubi::P8P::cNubi8P::linkLevelEntry(3), -1);
    auto* scene = startFour(SceneId::Match8P);
    ASSERT_NE(scene, nullptr);
    // The online strip is generated beside the in-shop one; the mark shows one 24 x 20 cell.
    auto* mark = new Nubi::P2P::LinkLevel2P(scene, scene->mainArchive, Nubi::P8P::cNubi8P::linkLevelEntry(2));
    ASSERT_NE(mark->texture(), nullptr);
    ASSERT_NE(mark->sprite(), nullptr);
    EXPECT_EQ(mark->sprite()->width, 24.0f);
    EXPECT_EQ(mark->sprite()->height, 20.0f);
}

TEST_F(Scene8P, BlazeFieldsDrawADropShadowBehindEveryBlobThatFell)
{
    auto* scene = startFour(SceneId::Match8P, 0);
    ASSERT_NE(scene, nullptr);
    Nubi::P2P::NubiField2P* view = fieldOf(scene, 0);
    ASSERT_NE(view, nullptr);
    Nubi::Field::NubiFieldBase* field = view->getField();
    ASSERT_NE(field, nullptr);
    // The blobs that fell and still carry their fall fade, counted on the rules engine's side.
    const auto fallen = [field] {
        int n = 0;
        // The first and last stored columns are left out, so a stored width of 8 gives columns 1
        // to 6. The draw list may be null for a column, which is why the inner loop tests it.
        for (int c = 1; c <= field->getStoredWidth() - 2; ++c) {
            Nubi::Obj::NubiObjBase* const* list = field->getDrawList(c);
            for (int i = 0; list && i < field->getDrawCount(c); ++i)
                if (list[i] && list[i]->getFallFade() > 0.0f && list[i]->getAlpha() != 0) ++n;
        }
        return n;
    };
    // Waiting for two blobs makes sure there is something to compare. With none fallen, zero
    // shadows would match zero blobs and the test would prove nothing.
    ASSERT_TRUE(runUntil([&] { return fallen() >= 2; }, 1200));
    RecordingGraphic g;
    setPresentGfx(&g);
    // One field's pieces are drawn on their own, so the shadows of the other three fields cannot
    // enter the count.
    view->getPieces()->draw();
    // Shadows: alpha one half at depth 5 (the falling piece's shadow has 15/31).
    int shadowVertices = 0;
    for (const auto& v : g.vertices)
        if (v.z == 5.0f && v.a == 0.5f) ++shadowVertices;
    // A shadow is one quad of two triangles, so two fallen blobs give 12 vertices. No frame runs
    // between the draw and this second count, so both see the same field.
    EXPECT_EQ(shadowVertices, 6 * fallen());
    // They are drawn writing no depth, and the blobs after them write it again.
    ASSERT_GE(g.depthTests.size(), 2u);
    bool shadowPass = false, blobPassAfter = false;
    // The order matters: a pass that writes depth counts only once a pass without depth writes has
    // been seen. Blobs drawn solely before their shadows would leave blobPassAfter false.
    for (const auto& d : g.depthTests) {
        if (d.enable && !d.write) shadowPass = true;
        else if (shadowPass && d.enable && d.write) blobPassAfter = true;
    }
    EXPECT_TRUE(shadowPass);
    EXPECT_TRUE(blobPassAfter);
}

TEST_F(Scene8P, FrameAndBoxesAndPlatesAreDrawnAtTheirPlaces)
{
    auto* scene = startFour(SceneId::Match8P);
    ASSERT_NE(scene, nullptr);
    RecordingGraphic g;
    setPresentGfx(&g);
    Nubi::P8P::cBgBase::drawPieces(g);
    // Twelve frame pieces; field 2's side bars stretch 12 texels over 468 pixels.
    ASSERT_EQ(g.vertices.size(), 12u * 6u);
    // The vertex count serves as "not found", and the assertion after the search rejects it before
    // it is used as an index.
    size_t at = g.vertices.size();
    for (size_t q = 0; q < g.vertices.size(); q += 6)
        if (g.vertices[q].x == 980.0f - 10.0f && g.vertices[q].y == 240.0f + 10.0f) at = q;
    ASSERT_LT(at, g.vertices.size()) << "no piece at field 2's side bars";
    const auto& sides = g.vertices[at];
    // The sheet holds one 412-wide block per place, so place 2 starts at 4 + 824 = 828.
    EXPECT_EQ(sides.u, 4.0f + 412.0f * 2.0f);
    EXPECT_EQ(sides.v, 252.0f);
    // Vertex 0 of a quad is its top left corner and vertex 5 lies on its bottom edge, so comparing
    // the two gives the height: 250 to 718 on screen, but 252 to 264 in the texture.
    EXPECT_EQ(g.vertices[at + 5].y, 240.0f + 10.0f + 468.0f);
    EXPECT_EQ(g.vertices[at + 5].v, 252.0f + 12.0f);
    setPresentGfx(nullptr);
}

TEST_F(Scene8P, ThreePlayersStillShowTheWholeStageFrame)
{
    matchSetupLocal(1, 3, 3);
    ASSERT_TRUE(sceneSwitchStart(SceneId::Match8P));
    ASSERT_TRUE(runUntilState(Nubi::Main::SceneState::Play, 600));
    ASSERT_NE(Nubi::P8P::bg8P, nullptr);
    Nubi::P8P::cBgBase* frame = nullptr;
    // The frame is one of the stage's work items, and the loop stops at the first one found.
    // Drawing that object, not calling the static drawPieces, tests what the stage does with three
    // players.
    for (ListObj* w = Nubi::P8P::bg8P->firstWork; w && !frame; w = w->nextLink)
        frame = dynamic_cast<Nubi::P8P::cBgBase*>(w);
    ASSERT_NE(frame, nullptr);
    RecordingGraphic g;
    setPresentGfx(&g);
    frame->draw();
    // All twelve pieces, the fourth place's top (x from 1398 - 10) among them.
    ASSERT_EQ(g.vertices.size(), 12u * 6u);
    bool fourthTop = false;
    // The piece sought has its corner at (1388, 2) and u 1240. Position and texture are both
    // compared, so another place's frame drawn there would not pass.
    for (size_t q = 0; q < g.vertices.size(); q += 6)
        fourthTop = fourthTop || (g.vertices[q].x == 1398.0f - 10.0f && g.vertices[q].y == 240.0f - 238.0f &&
                                  g.vertices[q].u == 4.0f + 412.0f * 3.0f);
    EXPECT_TRUE(fourthTop) << "the empty place keeps its frame";
    setPresentGfx(nullptr);
}

TEST_F(Scene8P, TheBlazeGaugeStandsAboveEachFieldUnmirrored)
{
    auto* scene = startFour(SceneId::Match8P + 1, 0);
    ASSERT_NE(scene, nullptr);
    // The 2-player accessor also hands out the 8-player mode, as a base pointer. The cast shows
    // that this scene really created the derived class.
    auto* mode = dynamic_cast<Nubi::P8P::BlazeMode8P*>(Nubi::P2P::blazeMode2P());
    ASSERT_NE(mode, nullptr);
    struct Case {
        int position, segment;
        float x, y;
    };
    // A segment moves right by 417 per place and is not mirrored for the right pair. Position 5
    // wraps to place 1, so segment 7 stands at 167 + 417 = 584.
    const Case cases[] = {{0, 0, 369, 152}, {1, 0, 369 + 417, 152}, {3, 6, 167 + 3 * 417, 141}, {5, 7, 167 + 417, 141}};
    for (const Case& c : cases) {
        EXPECT_EQ(mode->getSegmentPosition(c.position, c.segment).x, c.x) << c.position << " " << c.segment;
        EXPECT_EQ(mode->getSegmentPosition(c.position, c.segment).y, c.y);
    }
    EXPECT_EQ(mode->getSegmentRow(6).u, 664.0f);
    EXPECT_EQ(mode->getSegmentRow(6).v, 864.0f);
    EXPECT_EQ(mode->getSegmentRow(0).u, 760.0f);
    EXPECT_EQ(mode->getSegmentWidth(0), 144.0f);
    EXPECT_EQ(mode->getGaugeTexture() != nullptr, true);
    for (int p = 0; p < 4; ++p) EXPECT_NE(mode->getGauge(p), nullptr) << p;
}

TEST_F(Scene8P, WinBoxesShowStarsUpToTwoWinsNeededAndANumberFromThree)
{
    struct Case {
        int needed, wins;
        std::vector<std::pair<Cell8P, Nubi::P2P::Vec2f>> pieces;  // after the box
    };
    const Cell8P on = Layout8PCells::kStarOn, off = Layout8PCells::kStarOff;
    // Digits stand 22 texels apart in the sheet but are 18 wide, so digit 2 starts at 428 + 44 =
    // 472.
    auto digit = [](int d) { return Cell8P{428.0f + 22.0f * d, 804, 18, 24}; };
    // For one or two wins needed there is one star per win, filled from the right: the first star
    // of two is at 57 and the second at 29. From three on, a lit star is followed by digits from
    // the units leftwards, 18 apart and without leading zeros. Even 0 wins shows the lit star and
    // a 0, and 1500 is held at 999.
    const Case cases[] = {
        {1, 0, {{off, {43, -171}}}},
        {1, 1, {{on, {43, -171}}}},
        {2, 1, {{on, {57, -171}}, {off, {29, -171}}}},
        {3, 0, {{on, {67, -171}}, {digit(0), {50, -170}}}},
        {3, 12, {{on, {67, -171}}, {digit(2), {50, -170}}, {digit(1), {32, -170}}}},
        {5, 1500, {{on, {67, -171}}, {digit(9), {50, -170}}, {digit(9), {32, -170}}, {digit(9), {14, -170}}}},
    };
    for (const Case& c : cases) {
        // Five pieces are the largest case: the box, the star and three digits. The limit of 999
        // is what keeps a large win count from overrunning this array.
        WinBase8P::Piece out[5];
        const int n = WinBase8P::boxPieces(c.needed, c.wins, out);
        ASSERT_EQ(n, 1 + static_cast<int>(c.pieces.size())) << c.needed << " " << c.wins;
        EXPECT_EQ(out[0].cell.u, 428.0f);
        EXPECT_EQ(out[0].at.x, 8.0f);
        EXPECT_EQ(out[0].at.y, -175.0f);
        for (size_t i = 0; i < c.pieces.size(); ++i) {
            EXPECT_EQ(out[i + 1].cell.u, c.pieces[i].first.u) << c.needed << " " << c.wins << " piece " << i;
            EXPECT_EQ(out[i + 1].at.x, c.pieces[i].second.x) << c.needed << " " << c.wins << " piece " << i;
            EXPECT_EQ(out[i + 1].at.y, c.pieces[i].second.y);
        }
    }
}

// Four computers play the first game of a two-win set in scene 20: the winner's box lights
// one star when the won game's flying star lands on it (not before), the other boxes none.
TEST_F(Scene8P, AFourComputerSetCountsItsFirstWonGameInTheWinnersBox)
{
    auto* scene = startFour(SceneId::Match8P);
    ASSERT_NE(scene, nullptr);
    Nubi::Manager* manager = scene->getManager();
    ASSERT_NE(manager, nullptr);
    ASSERT_EQ(manager->getGamesPerSet(), 2) << "a classic set is won with two games";
    int winner = -1;
    // The limit is 108000 frames, or 30 minutes of play at 60 frames a second, since computers
    // decide for themselves when a game ends.
    ASSERT_TRUE(runUntil(
        [&] {
            for (int p = 0; p < 4; ++p)
                if (manager->getGameWins(p) > 0) winner = p;
            return winner >= 0;
        },
        60 * 60 * 30));
    EXPECT_EQ(scene->getPlayerWins(winner), 0) << "the box counts the win when its star lands";
    // The manager's count rises when the game is won and the scene's count when the star lands, so
    // the two disagree for a while. The box is drawn only after the scene has caught up.
    ASSERT_TRUE(runUntil([&] { return scene->getPlayerWins(winner) == 1; }, 180));
    ASSERT_NE(Nubi::P8P::winBase8P, nullptr);
    RecordingGraphic g;
    setPresentGfx(&g);
    Nubi::P8P::winBase8P->drawBoxes(g);
    setPresentGfx(nullptr);
    // Four boxes of a box and two stars each; one lit star, the winner's first (right) one.
    ASSERT_EQ(g.vertices.size(), 4u * 3u * 6u);
    int lit = 0;
    // One vertex per quad is enough to recognise a lit star, because its u is that of the star's
    // cell. Stepping by 6 keeps a star from being counted more than once.
    for (size_t q = 0; q < g.vertices.size(); q += 6) {
        if (g.vertices[q].u != Layout8PCells::kStarOn.u) continue;
        ++lit;
        // The winner is a player index, so it goes through getPosition to find the box. With two
        // wins needed the first star stands 57 from the origin, as in the two-win case of
        // boxPieces.
        const float originX = Layout8PCells::fieldOrigin(static_cast<int>(manager->getPosition(winner))).x;
        EXPECT_EQ(g.vertices[q].x, originX + 57.0f);
    }
    EXPECT_EQ(lit, 1);
}

// The name plates of a scene: the manager's work items of that kind.
int namePlates(Nubi::P8P::cNubi8P* scene)
{
    int count = 0;
    TaskBase* manager = scene ? scene->getManager() : nullptr;
    // A null scene or manager gives 0, the same answer as a manager without plates. A caller
    // expecting 0 must therefore check both pointers first.
    for (TaskBase::Work* w = manager ? manager->firstWork : nullptr; w; w = static_cast<TaskBase::Work*>(w->nextLink))
        if (dynamic_cast<Nubi::P8P::NameDisp8P*>(w)) ++count;
    return count;
}

TEST_F(Scene8P, TheAttractDemoShowsNoNamePlatesOverItsRanking)
{
    // A four-player attract demo, as the demo play starts it.
    matchSetupAttractDemo(AttractDescriptor{1, 4});
    ASSERT_TRUE(sceneSwitchStart(SceneId::Match8P));
    ASSERT_TRUE(runUntilState(Nubi::Main::SceneState::Play, 600));
    auto* demo = dynamic_cast<Nubi::P8P::cNubi8P*>(Nubi::Main::inGameScene);
    ASSERT_NE(demo, nullptr);
    ASSERT_NE(demo->getManager(), nullptr);
    EXPECT_EQ(namePlates(demo), 0);
}

TEST_F(Scene8P, AMatchOfFourShowsOneSetOfNamePlates)
{
    auto* scene = startFour(SceneId::Match8P);
    ASSERT_NE(scene, nullptr);
    // One NameDisp8P draws the plates of all the fields, so four players still give a count of 1.
    // This also shows that namePlates can find a plate, which gives the demo's 0 its meaning.
    EXPECT_EQ(namePlates(scene), 1);
}

TEST_F(Scene8P, NamesAreStrippedAndBoundedToSeventeenUnits)
{
    struct Case {
        std::u16string in, shown;
    };
    // Outer spaces are trimmed and control characters dropped from the middle. The 21 letters are
    // cut after Q, the seventeenth.
    const Case cases[] = {
        {u"  Mira  ", u"Mira"},
        {u"A\u0007B\tC", u"ABC"},
        {u"ABCDEFGHIJKLMNOPQRSTU", u"ABCDEFGHIJKLMNOPQ"},
        {u"", u""},
    };
    for (const Case& c : cases) {
        // The extra unit holds the terminator, which is written even when the name uses the full
        // length or is empty.
        char16_t out[Nubi::P8P::NameDisp8P::kNameUnits + 1];
        const int n = Nubi::P8P::NameDisp8P::shownName(c.in.c_str(), static_cast<int>(c.in.size()), out);
        EXPECT_EQ(std::u16string(out, n), c.shown);
        EXPECT_EQ(out[n], 0);
    }
    // A name that fills its entry without a terminator stops at the entry's end.
    char16_t full[4] = {u'a', u'b', u'c', u'd'};
    char16_t out[Nubi::P8P::NameDisp8P::kNameUnits + 1];
    // The array holds four letters and no terminator, and the limit passed is 3. A result of 3
    // shows that the fourth is not read as part of the name.
    EXPECT_EQ(Nubi::P8P::NameDisp8P::shownName(full, 3, out), 3);
    // Display positions past 3 take the row's places modulo 4.
    EXPECT_EQ(Layout8PCells::fieldOrigin(6).x, 980.0f);
    EXPECT_EQ(Layout8PCells::namePlate(5).v, 652.0f);
}

TEST_F(Scene8P, TheMatchCallShowsEachPlayersFaceOverThatPlayersField)
{
    // Four different characters, so every face names its player.
    matchSetupLocal(1, 4, 4);
    const int characters[4] = {0, 5, 8, 11};
    for (int p = 0; p < 4; ++p) matchSettings.entries[p].character = characters[p];
    ASSERT_TRUE(sceneSwitchStart(SceneId::Match8P));
    ASSERT_TRUE(runUntilState(Nubi::Main::SceneState::Play, 600));
    auto* scene = dynamic_cast<Nubi::P8P::cNubi8P*>(Nubi::Main::inGameScene);
    ASSERT_NE(scene, nullptr);
    for (int p = 0; p < 4; ++p) {
        ASSERT_NE(scene->getCharacterTexture(p), nullptr) << p;
        // Faces are matched to players by texture pointer, so two players sharing one texture
        // would make the owner ambiguous. Each pair is compared once.
        for (int q = 0; q < p; ++q) ASSERT_NE(scene->getCharacterTexture(p), scene->getCharacterTexture(q));
    }

    auto* call = new Nubi::P2P::GameStartEffectTask(scene, nullptr);
    ASSERT_NE(call->scenePlayer(), nullptr);
    // Past the lead-in and the slide: the faces stand still with "READY" over the fields.
    for (int f = 0; f < 80; ++f) call->update();
    const Flitmark::TextureOverrideTable* overrides = call->scenePlayer()->textureOverrides();
    ASSERT_NE(overrides, nullptr);
    CallQuads drawn;
    call->scenePlayer()->scene()->draw(drawn);

    int faces = 0;
    for (const CallQuads::Quad& q : drawn.quads) {
        // An index that is negative or beyond the table counts as no texture, so quads without an
        // override are passed over and not looked up out of range.
        ResTex* shown = q.texture >= 0 && static_cast<uint32_t>(q.texture) < overrides->count ? overrides->textures[q.texture] : nullptr;
        int owner = -1;
        for (int p = 0; p < 4; ++p)
            if (shown && shown == scene->getCharacterTexture(p)) owner = p;
        // The call also draws quads that are nobody's face, and those are left out of the count.
        if (owner < 0) continue;
        ++faces;
        // The field that stands under the face, by the row's field origins (380 wide).
        const float originsX[4] = {142, 560, 980, 1398};
        int under = -1;
        // The right edge is excluded, and there are gaps between fields: a face at x 540 lies past
        // 522 and before 560, belongs to no field and fails the next assertion.
        for (int s = 0; s < 4; ++s)
            if (q.x >= originsX[s] && q.x < originsX[s] + 380) under = s;
        ASSERT_GE(under, 0) << "face of player " << owner << " at x " << q.x << " stands over no field";
        EXPECT_EQ(static_cast<int>(scene->getManager()->getPosition(owner)) & 3, under)
            << "player " << owner << "'s face stands over the field of display position " << under;
    }
    // Without this count the loop would pass if no face was drawn at all.
    EXPECT_EQ(faces, 4) << "one face per player, each shown once";
    TaskBase::kill(call);
}

} // namespace

} // namespace scene_8p_test
