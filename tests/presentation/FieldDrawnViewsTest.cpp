// A field's pieces and background in a drawn match (scene 9): when the drop guide under the
// falling piece shows, and the background, its bevel and the pieces' depth mask bent along
// the field's row offsets when the background warps.
#include "DrawnSceneFixture.h"
#include "ScoreDisplay.h"

#include "match/Operate.h"
#include "match/Player.h"
#include "presentation/FieldBg2P.h"
#include "presentation/FieldNubi2P.h"
#include "presentation/NubiField2P.h"
#include "presentation/PieceCells.h"
#include "presentation/PieceDraw.h"
#include "presentation/Score2P.h"
#include "presentation/WarningOjama2P.h"
#include "rules/BlazeField.h"
#include "rules/FieldCell.h"
#include "rules/NubiFieldBase.h"
#include "rules/OjamaGauge.h"
#include "rules/PairObj.h"
#include "rules/Score.h"
#include "rules/ScriptHook.h"
#include "runtime/PlayerTable.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <iterator>
#include <string>
#include <vector>
#include <cmath>

namespace field_drawn_views_test {
namespace {

using namespace Nubi::P2P;

constexpr uint32_t kGuideOption = 0x400;

bool attachedScript(const char*) { return true; }

class FieldDrawnViews : public DrawnSceneFixture {
protected:
    void TearDown() override
    {
        Nubi::scriptHookRunner = nullptr;
        playerTable.entries[0].game.profileFlags = savedFlags_;
        DrawnSceneFixture::TearDown();
    }
    void start()
    {
        savedFlags_ = playerTable.entries[0].game.profileFlags;
        startDrawnMatch(2);
        view = fx->fieldView(0);
        ASSERT_NE(view, nullptr);
        ASSERT_NE(view->getPieces(), nullptr);
        ASSERT_NE(view->getBackground(), nullptr);
    }
    // Whether drawing the field's pieces shows a drop-guide cell.
    bool drawsGuide()
    {
        g.reset();
        view->getPieces()->draw();
        const SpriteCell* cells = view->getPieceCells();
        for (const RecordingGraphic::Vertex& v : g.vertices)
            for (int kind = 1; kind <= 5; ++kind) {
                const SpriteCell* guide = pieceCell(cells, kindGuideCell(kind));
                if (guide && v.u == guide->u && v.v == guide->v) return true;
            }
        return false;
    }

    NubiField2P* view = nullptr;
    uint32_t savedFlags_ = 0;
};

TEST_F(FieldDrawnViews, TheDropGuideShowsWithThePlayersOptionOrAnAttachedScript)
{
    ASSERT_NO_FATAL_FAILURE(start());
    Nubi::Operate::NubiOperateBase* op = nullptr;
    ASSERT_TRUE(runUntil(
        [&] {
            Nubi::Player::NubiPlayerBase* player = view->getMatchPlayer();
            op = player ? player->getOperator() : nullptr;
            return op && op->isActive() && op->getPiece(0) && op->getPiece(1) && op->getPiece(0)->getRow() > 0 &&
                   op->getPiece(1)->getRow() > 0;
        },
        600))
        << "no falling piece";
    frame();
    // Nothing is dropped: the rules keep the landing preview of the falling piece current
    // on their own, and the guide shows it (on the empty field, on the floor).
    EXPECT_FLOAT_EQ(op->getPiece(0)->getGuideY() + op->getPiece(1)->getGuideY(), 11.0f + 10.0f);
    struct Case {
        bool option, script, guide;
    };
    for (const Case& c : {Case{false, false, false}, Case{true, false, true}, Case{false, true, true}, Case{true, true, true}}) {
        uint32_t& flags = playerTable.entries[0].game.profileFlags;
        flags = c.option ? (flags | kGuideOption) : (flags & ~kGuideOption);
        Nubi::scriptHookRunner = c.script ? &attachedScript : nullptr;
        EXPECT_EQ(drawsGuide(), c.guide) << "option " << c.option << " script " << c.script;
    }
}

TEST_F(FieldDrawnViews, ScoreCountsShowTheWinsAndTheStreakBehindTheirMarks)
{
    start();
    Score2P* score = view->getScore();
    ASSERT_NE(score, nullptr);
    scene->winStreakCount = 57;
    score->addends[0] = 4;  // no game won yet: the player's count is the addend alone
    g.reset();
    score->drawCounts(g);
    // Player 0 at display position 0: base (78, 725). Digits are 48 wide, the marks (cells
    // 11 and 13 of the row, 54 x 67 at the atlas origin) lead the numbers: m = 54 + 1 - 6.
    struct Quad {
        float x;
        float u, v;
    };
    const Quad expected[] = {
        {72.0f, 0.0f, 0.0f},                         // mark before the player's count
        {78.0f + 49.0f + 3 * 48.0f, 0.0f, 0.0f},     // mark before the shared count
        {78.0f + 49.0f + 2 * 48.0f, 4.0f + 56.0f * 4, 4.0f},   // "4"
        {78.0f + 49.0f + 5 * 48.0f, 4.0f + 56.0f * 0, 72.0f},  // "5" of 57
        {78.0f + 49.0f + 6 * 48.0f, 4.0f + 56.0f * 2, 72.0f},  // "7"
    };
    ASSERT_EQ(g.vertices.size(), 6 * std::size(expected));
    for (size_t i = 0; i < std::size(expected); ++i) {
        const RecordingGraphic::Vertex& v = g.vertices[6 * i];
        EXPECT_FLOAT_EQ(v.x, expected[i].x) << i;
        EXPECT_FLOAT_EQ(v.y, 725.0f) << i;
        EXPECT_FLOAT_EQ(v.u, expected[i].u) << i;
        EXPECT_FLOAT_EQ(v.v, expected[i].v) << i;
    }
    EXPECT_EQ(score->getSharedCount(), 57);
    EXPECT_EQ(score->getPlayerCount(0), 0);
}

TEST_F(FieldDrawnViews, TheScoreShowsEachLinksFormulaAndTheTotalOnlyWhenTheCounterSplitsIt)
{
    ASSERT_NO_FATAL_FAILURE(start());
    Score2P* score = view->getScore();
    ASSERT_NE(score, nullptr);
    Nubi::Player::NubiPlayerBase* player = view->getMatchPlayer();
    Nubi::Field::NubiFieldBase* field = view->getField();
    ASSERT_TRUE(player && field && player->getScore() && player->getOperator());
    Nubi::Score::IBase& counter = *player->getScore();
    Nubi::Operate::NubiOperateBase& op = *player->getOperator();
    const SpriteCell* cells = scene->getDigitCells();
    ASSERT_NE(cells, nullptr);
    // What the area showed, a line per change, and the frames on which it showed anything
    // but the counter's codes (the first of them).
    std::vector<std::string> shown;
    int framesOff = 0;
    std::string firstOff;
    auto step = [&] {
        frame();
        const std::string drawn = drawnScoreText(g, *score, cells);
        const std::string held = scoreText(counter.getDigits());
        if (drawn != held && framesOff++ == 0) firstOff = "[" + drawn + "] where the counter holds [" + held + "]";
        if (shown.empty() || shown.back() != drawn) shown.push_back(drawn);
    };

    // A held soft drop adds a point a row at once, but the area keeps what it showed until
    // the piece lands and the fall that follows splits the total.
    ASSERT_TRUE(runUntil([&] { return op.isActive() && op.getPiece(0) && op.getPiece(0)->getRow() > 0; }, 600));
    const std::string before = drawnScoreText(g, *score, cells);
    EXPECT_EQ(before, "00000000") << "a new game's total, split as its field first fell";
    int framesWithPointsUnshown = 0;
    for (int f = 0; f < 600 && (shown.empty() || shown.back() == before); ++f) {
        extraHeld[0] = ::Input::kButtonDown;
        step();
        framesWithPointsUnshown += counter.getScore() > 0 && shown.back() == before ? 1 : 0;
    }
    extraHeld[0] = 0;
    EXPECT_GT(framesWithPointsUnshown, 0);
    const uint32_t dropped = counter.getScore();
    ASSERT_GT(dropped, 0u);
    EXPECT_EQ(shown.back(), totalText(dropped)) << "the total with its leading zeros once the piece has landed";

    // Then the seven-link chain, on a field whose target is the classic 70 points.
    std::vector<std::string> expected = {shown.back()};
    for (const std::string& line : sevenLinkChainShown(dropped, 70)) expected.push_back(line);
    shown = {shown.back()};
    loadChainLayout(*field, kSevenLinkChain);
    for (int f = 0; f < 1200 && shown.size() <= expected.size(); ++f) step();
    EXPECT_EQ(shown, expected);
    EXPECT_EQ(framesOff, 0) << firstOff;
}

TEST_F(FieldDrawnViews, AWarpedBackgroundBendsItsPictureBevelAndMaskAlongTheRowOffsets)
{
    ASSERT_NO_FATAL_FAILURE(start());
    Nubi::Field::NubiFieldBase* field = view->getField();
    ASSERT_NE(field, nullptr);
    FieldBg2P& bg = *view->getBackground();
    // Row 4 (the second visible row) half a cell right: every third strip row follows a
    // visible row, the two between lie a third and two thirds of the way.
    field->clearRowOffsets();
    field->setRowOffset(4, 0.5f);
    const float cell = view->cellSize.x;
    float expected[FieldBg2P::kWarpRows] = {};
    expected[1] = 0.33f * 0.5f * cell;
    expected[2] = 0.66f * 0.5f * cell;
    expected[3] = 0.5f * cell;
    expected[4] = 0.5f * cell - 0.33f * 0.5f * cell;
    expected[5] = 0.5f * cell - 0.66f * 0.5f * cell;
    view->turnAngle = 0;  // flat: the bevel shows at full strength
    bg.setWarp(true);
    g.reset();
    bg.draw();
    // The picture: a strip of 37 rows, each a left and a right vertex, 400 texels across and
    // 720 down in 36 steps.
    ASSERT_GE(g.vertices.size(), 2u * FieldBg2P::kWarpRows);
    const float sx = view->scale.x, sy = view->scale.y;
    const float x0 = g.vertices[0].x, y0 = g.vertices[0].y;
    for (int j = 0; j < FieldBg2P::kWarpRows; ++j) {
        const RecordingGraphic::Vertex& left = g.vertices[size_t(2 * j)];
        const RecordingGraphic::Vertex& right = g.vertices[size_t(2 * j + 1)];
        EXPECT_NEAR(left.x - x0, expected[j] * sx, 1e-3f) << j;
        EXPECT_NEAR(right.x - left.x, view->size.x * sx, 1e-3f) << j;
        EXPECT_NEAR(left.y - y0, j * view->size.y / 36.0f * sy, 1e-2f) << j;
        EXPECT_NEAR(left.v, 20.0f * j, 1e-3f) << j;
        EXPECT_EQ(left.u, 0.0f);
        EXPECT_EQ(right.u, 400.0f);
    }
    // The bevel's side bars follow the same rows, 2 pixels wide at the left edge and at the
    // right edge less 2.
    const size_t bars = 2u * FieldBg2P::kWarpRows;
    ASSERT_GE(g.vertices.size(), bars + 2u * FieldBg2P::kWarpRows);
    for (int j = 0; j < FieldBg2P::kWarpRows; ++j) {
        EXPECT_NEAR(g.vertices[bars + size_t(2 * j)].x - x0, expected[j] * sx, 1e-3f) << j;
        EXPECT_NEAR(g.vertices[bars + size_t(2 * j + 1)].x - x0, (expected[j] + 2.0f) * sx, 1e-3f) << j;
    }
    bool rightBar = false;
    for (size_t i = bars; i + 2 * FieldBg2P::kWarpRows <= g.vertices.size() && !rightBar; ++i)
        rightBar = std::fabs(g.vertices[i].x - x0 - (view->size.x - 2.0f) * sx) < 1e-3f &&
                   std::fabs(g.vertices[i + 6].x - x0 - (expected[3] + view->size.x - 2.0f) * sx) < 1e-3f;
    EXPECT_TRUE(rightBar) << "the right bar bends with the rows";

    // The mask the pieces are cut to bends the same way.
    g.reset();
    ASSERT_TRUE(view->pushFieldTransform(0.0f, 0.0f));
    bg.drawMask(-200.0f);
    g.popMatrix(1);
    ASSERT_EQ(g.vertices.size(), 2u * FieldBg2P::kWarpRows);
    for (int j = 0; j < FieldBg2P::kWarpRows; ++j) {
        EXPECT_NEAR(g.vertices[size_t(2 * j)].x - x0, expected[j] * sx, 1e-3f) << j;
        EXPECT_NEAR(g.vertices[size_t(2 * j + 1)].x - g.vertices[size_t(2 * j)].x, view->size.x * sx, 1e-3f) << j;
    }
    // Unwarped, the mask is the plain field rectangle again.
    bg.setWarp(false);
    g.reset();
    ASSERT_TRUE(view->pushFieldTransform(0.0f, 0.0f));
    bg.drawMask(-200.0f);
    g.popMatrix(1);
    EXPECT_EQ(g.rects.size(), 1u);
    field->clearRowOffsets();
}


// Under the Blaze rule a field's two warning rows trade places along their gauges' twelve-frame
// slide: each row moves from its rest anchor towards the other one, fades between full
// brightness and grey 16, and changes depth between 0 and 8, in step with the slide counter.
TEST_F(FieldDrawnViews, BlazeWarningRowsMoveAndFadeWithTheGaugeSlide)
{
    startDrawnMatch(2, 600, 0);
    view = fx->fieldView(0);
    ASSERT_NE(view, nullptr);
    Nubi::Player::NubiPlayerBase* player = view->getMatchPlayer();
    ASSERT_NE(player, nullptr);
    ASSERT_EQ(view->displayPosition & 1, 0);
    struct Case {
        float slide;   // the gauge's slide counter (0..12)
        float move;    // expected share of the way to the other anchor
        int grey[2];   // expected grey of rows 0 and 1
    };
    const Case cases[] = {{0, 0, {31, 16}}, {3, 0.25f, {27, 19}}, {6, 0.5f, {23, 23}}, {12, 1, {16, 31}}};
    // Even display position: anchors (0, 0) and (-32, -30); depths 0 and 8.
    const float anchorX[2] = {0, -32}, anchorY[2] = {0, -30}, depth[2] = {0, 8};
    float restX[2] = {}, restY[2] = {}, restZ[2] = {};
    for (const Case& c : cases)
        for (int gi = 0; gi < 2; ++gi) {
            WarningOjama2P* w = view->getWarning(gi);
            Nubi::OjamaGauge::NubiOjamaGaugeBase* gauge = player->getGauge(gi);
            ASSERT_NE(w, nullptr) << gi;
            ASSERT_NE(gauge, nullptr) << gi;
            gauge->slideFrame = c.slide;
            gauge->icons[0] = 4;
            gauge->icons[1] = 0;
            gauge->displayScale = 1.0f;
            g.reset();
            w->draw();
            ASSERT_FALSE(g.vertices.empty()) << gi;
            const RecordingGraphic::Vertex& v = g.vertices[0];
            if (c.slide == 0) restX[gi] = v.x, restY[gi] = v.y, restZ[gi] = v.z - depth[gi];
            const float dx = (anchorX[1 - gi] - anchorX[gi]) * c.move * view->scale.x;
            const float dy = (anchorY[1 - gi] - anchorY[gi]) * c.move * view->scale.y;
            EXPECT_NEAR(v.x - restX[gi], dx, 1e-3f) << "row " << gi << " slide " << c.slide;
            EXPECT_NEAR(v.y - restY[gi], dy, 1e-3f) << "row " << gi << " slide " << c.slide;
            EXPECT_NEAR(v.r * 31.0f, float(c.grey[gi]), 0.01f) << "row " << gi << " slide " << c.slide;
            EXPECT_NEAR(v.z - restZ[gi], depth[gi] + (depth[1 - gi] - depth[gi]) * c.move, 1e-3f)
                << "row " << gi << " slide " << c.slide;
            gauge->slideFrame = 0;
            gauge->icons[0] = 0;
        }
}


// Every vertex drawn, as (x, y, u, v) rounded to a hundredth, sorted: two drawings that
// put the same quads in the same places compare equal whatever their order or batching.
std::vector<std::array<long, 4>> quadCorners(const RecordingGraphic& g)
{
    std::vector<std::array<long, 4>> out;
    for (const RecordingGraphic::Vertex& v : g.vertices)
        out.push_back({std::lround(v.x * 100), std::lround(v.y * 100), std::lround(v.u * 100), std::lround(v.v * 100)});
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
}

// A blob at full size while it blinks away stays over its cell: its position moves to its
// centre at the erase and its offset takes it back, for its own quad and for the edge its
// left neighbour joins.
TEST_F(FieldDrawnViews, AnErasingClassicBlobStaysOverItsCell)
{
    ASSERT_NO_FATAL_FAILURE(start());
    Nubi::Field::NubiFieldBase* field = view->getField();
    ASSERT_NE(field, nullptr);
    // Three red blobs in a row on the floor (columns 1 to 3), linked to each other.
    int32_t kinds[13][6] = {};
    for (int c = 0; c < 3; ++c) kinds[12][c] = 1;
    field->loadCells(kinds);
    // One frame lists them for drawing.
    frame();
    FieldNubi2P* pieces = view->getPieces();
    Nubi::Obj::NubiObjBase* blobs[3] = {};
    for (int c = 0; c < 3; ++c) {
        Nubi::FieldCell* cell = field->cellAt(c + 1, 14);
        ASSERT_NE(cell, nullptr);
        blobs[c] = cell->object;
        ASSERT_NE(blobs[c], nullptr) << c;
    }
    ASSERT_NE(blobs[0]->getLinks() & 4, 0) << "the first blob is linked to its right neighbour";
    struct Quad {
        float x[4], y[4];
    };
    auto drawn = [&](int c) {
        pieces->draw();
        const FieldNubi2P::Record* r = pieces->getSharedRecord(blobs[c]->getCellIndex());
        Quad q{};
        for (int i = 0; i < 4; ++i) q.x[i] = r->x[i], q.y[i] = r->y[i];
        return q;
    };
    Quad resting[3];
    for (int c = 0; c < 3; ++c) resting[c] = drawn(c);
    for (int c = 0; c < 3; ++c) ASSERT_FLOAT_EQ(resting[c].x[0] - resting[0].x[0], c * view->cellSize.x) << c;
    ASSERT_FLOAT_EQ(resting[0].y[2] - resting[0].y[0], view->cellSize.y);
    for (Nubi::Obj::NubiObjBase* b : blobs) b->setState(Nubi::kStateErase);
    // One step of the erase: the shown position follows the position in x.
    for (Nubi::Obj::NubiObjBase* b : blobs) b->update();
    for (int c = 0; c < 3; ++c) {
        ASSERT_EQ(blobs[c]->getState(), Nubi::kStateErase);
        ASSERT_EQ(blobs[c]->getScale().x, 1.0f);
        const Quad q = drawn(c);
        for (int i = 0; i < 4; ++i) {
            EXPECT_NEAR(q.x[i], resting[c].x[i], 1e-3f) << "blob " << c << " vertex " << i;
            EXPECT_NEAR(q.y[i], resting[c].y[i], 1e-3f) << "blob " << c << " vertex " << i;
        }
    }
}

// The Blaze rule draws its falling piece whole from the piece's code, at the axis cell's
// top-left ((x + column start) cells plus the row's offset, y cells): joined shapes with
// their eyes, not blob by blob.
TEST_F(FieldDrawnViews, TheBlazePieceFallsDrawnWholeFromItsCode)
{
    startDrawnMatch(2, 600, 0);
    view = fx->fieldView(0);
    ASSERT_NE(view, nullptr);
    Nubi::Operate::NubiOperateBase* op = nullptr;
    ASSERT_TRUE(runUntil(
        [&] {
            Nubi::Player::NubiPlayerBase* player = view->getMatchPlayer();
            op = player ? player->getOperator() : nullptr;
            return op && op->isActive() && op->getPiece(0) && op->getPiece(0)->getRow() > 2;
        },
        600))
        << "no falling piece";
    FieldNubi2P* pieces = view->getPieces();
    Nubi::Field::NubiFieldBase* field = view->getField();
    ASSERT_NE(pieces, nullptr);
    ASSERT_NE(field, nullptr);
    pieces->setGuide(false);
    playerTable.entries[0].game.profileFlags &= ~kGuideOption;
    savedFlags_ = playerTable.entries[0].game.profileFlags;
    struct Case {
        const char* what;
        uint32_t shape;
        int32_t colours[4];
    };
    const Case cases[] = {
        {"a joined pair", 0x200, {2, 2, 0, 0}},
        {"a pair of two colours", 0x200, {1, 3, 0, 0}},
        {"a joined triple", 0x300, {4, 4, 4, 0}},
        {"a pair and a blob", 0x301, {1, 1, 5, 0}},
        {"a big blob", 0x400, {3, 3, 3, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        op->descriptor.shape = c.shape;
        for (int i = 0; i < 4; ++i) op->descriptor.colours[i] = c.colours[i];
        // The field without the piece, then with it: what the second adds is the piece.
        auto drawField = [&](bool active) {
            op->setActive(active);
            pieces->marks = LossMarkSequence{};
            g.reset();
            pieces->draw();
            return quadCorners(g);
        };
        const auto without = drawField(false);
        const auto with = drawField(true);
        std::vector<std::array<long, 4>> piece;
        std::set_difference(with.begin(), with.end(), without.begin(), without.end(), std::back_inserter(piece));
        // The same piece drawn by its code where the field puts it.
        float x = 0.0f, y = 0.0f;
        op->getPosition(&x, &y);
        ASSERT_GT(y + 3.0f, 0.0f);
        const float cw = view->cellSize.x, ch = view->cellSize.y;
        const float left = (x + view->columnStart) * cw + field->getRowOffset(static_cast<int>(y + 3.0f)) * cw;
        g.reset();
        ASSERT_TRUE(view->pushFieldTransform(1.0f, 0.0f));
        beginQuadBatch(g);
        drawPieceByCode(g, view->getPieceCells(), op->descriptor, left, y * ch, 0.0f, cw, ch, 1.0f, 1.0f, op->getAngle(),
                        op->getRotation(), false);
        endQuadBatch(g);
        g.popMatrix(1);
        const auto expected = quadCorners(g);
        ASSERT_FALSE(expected.empty());
        EXPECT_EQ(piece, expected);
    }
}

// A Blaze field turns over like a card when its Blaze phase starts and ends: the field view
// narrows its whole field to the cosine of the rules' turn angle about the field's middle, so
// the picture is edge-on at a quarter turn and full width again from the back quarter.
TEST_F(FieldDrawnViews, ABlazeFieldNarrowsToTheCosineOfItsTurn)
{
    startDrawnMatch(2, 600, 0);
    view = fx->fieldView(0);
    ASSERT_NE(view, nullptr);
    auto* rush = dynamic_cast<Nubi::Field::RushField*>(view->getField());
    ASSERT_NE(rush, nullptr);
    ASSERT_NE(view->getBackground(), nullptr);
    struct Case {
        uint16_t angle;
        float width;  // share of the full width
    };
    const Case cases[] = {{0, 1.0f}, {0x1555, 0.866f}, {0x2000, 0.707f}, {0x4000, 0.0f}, {0xE000, 0.707f}};
    for (const Case& c : cases) {
        rush->turnAngle = c.angle;
        view->update();
        EXPECT_NEAR(view->turnScale.x, c.width, 1e-3f) << c.angle;
        EXPECT_EQ(view->turnScale.y, 1.0f) << c.angle;
        view->getBackground()->setWarp(false);
        g.reset();
        view->getBackground()->draw();
        ASSERT_GE(g.vertices.size(), 4u) << c.angle;
        float left = g.vertices[0].x, right = g.vertices[0].x;
        for (size_t i = 0; i < 4; ++i) {
            left = std::min(left, g.vertices[i].x);
            right = std::max(right, g.vertices[i].x);
        }
        const float full = view->size.x * view->scale.x;
        EXPECT_NEAR(right - left, full * c.width, 0.5f) << c.angle;
        // Narrowed about the field's middle.
        EXPECT_NEAR((left + right) * 0.5f, view->origin.x + full * 0.5f, 0.5f) << c.angle;
    }
    rush->turnAngle = 0;
}

} // namespace
} // namespace field_drawn_views_test
