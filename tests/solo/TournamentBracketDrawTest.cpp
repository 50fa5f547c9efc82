// The tournament's bracket screen drawn by the real renderer under Mesa from the generated
// layouts: eight entrants seated, the first computer match decided, its winner's line grown
// to the match and the loser's line back at its seat. The frame is kept in the build folder
// as "tournament_bracket.png" for people to look at. A second test checks that every layer,
// cast and animation name the screen looks up is in the generated layouts.
#include "support/MenuHarness.h"
#include "support/MenuRendererTest.h"
#include "support/ScreenPng.h"

#include "graphic/Flitmark/Layer.h"
#include "graphic/FlitmarkCastOps.h"
#include "graphic/FlitmarkScenePlayer.h"
#include "graphic/MessageManager.h"
#include "graphic/ResArchiveFont.h"
#include "graphic/TextWriter.h"
#include "graphic/ResFlitmarkProject.h"
#include "online/MatchSettings.h"
#include "runtime/FileArchive.h"
#include "runtime/Input.h"
#include "runtime/Random.h"
#include "solo/HeadlessTournament.h"
#include "solo/SystemDialog.h"
#include "solo/TournamentModel.h"
#include "solo/TournamentTask.h"
#include "solo/TournamentView.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace tournament_bracket_draw_test {
namespace {

// The layout's own geometry (tools/layouts/tournament.py), in screen pixels: seat x, the
// height where a seat line starts and where round 1 meets, and the players' line colours.
constexpr int kSeatX[8] = {225, 435, 645, 855, 1065, 1275, 1485, 1695};
constexpr int kLineFromY = 540 + 250;
constexpr int kRoundOneY = 540 + 140;
constexpr int kPlayerRgb[8][3] = {{232, 72, 72},   {64, 128, 232}, {240, 196, 48}, {72, 184, 96},
                                  {232, 120, 200}, {96, 216, 216}, {240, 140, 48}, {160, 112, 232}};
constexpr int kTreeRgb[3] = {0x9a, 0xa3, 0xb8};
constexpr uint32_t kDecide = ::Input::kButtonKey0;

// The shown message boxes under a task (at any depth) that draw at `layer`.
void shownBoxesAt(TaskBase* task, uint8_t layer, std::vector<MessageManager*>& out)
{
    for (TaskBase* child = task ? task->firstChild : nullptr; child; child = child->nextSibling) {
        auto* box = dynamic_cast<MessageManager*>(child);
        if (box && box->layer == layer && box->visible) out.push_back(box);
        shownBoxesAt(child, layer, out);
    }
}

// Whether a box writes with the tournament's own font (a font with that archive's line height
// and advance of "W"), not with the system font the menus use.
::testing::AssertionResult writesWithTheTournamentFont(MessageManager* box)
{
    ResArchiveFont tournament(nullptr);
    if (!tournament.load("vost/text/tournament/tournament_F0Japanese.narc", 0))
        return ::testing::AssertionFailure() << "the tournament font archive is missing";
    ResFontBase* font = box && box->writer() ? box->writer()->font : nullptr;
    if (!font) return ::testing::AssertionFailure() << "the box has no font";
    if (font->lineHeight() != tournament.lineHeight() || font->metrics(u'W').advance != tournament.metrics(u'W').advance)
        return ::testing::AssertionFailure() << "line height " << font->lineHeight() << ", tournament font's "
                                             << tournament.lineHeight();
    return ::testing::AssertionSuccess();
}

class TournamentBracketDraw : public MenuRendererTest {
protected:
    // Pixels of a vertical run at x from y0 to y1 (y0 < y1) near a colour.
    static int columnNear(int x, int y0, int y1, const int (&rgb)[3])
    {
        int count = 0;
        for (int y = y0; y < y1; ++y) {
            const PixelRgb c = pixelRgb(x, y);
            if (std::abs(c.r - rgb[0]) < 40 && std::abs(c.g - rgb[1]) < 40 && std::abs(c.b - rgb[2]) < 40) ++count;
        }
        return count;
    }
    void tap(MenuHarness& h, uint32_t bits)
    {
        h.hold(0, bits);
        h.frame();
        h.release(0, bits);
        h.frame();
    }
    bool drawing = false;
};

TEST_F(TournamentBracketDraw, TournamentBracketShowsTheDecidedMatchLines)
{
    if (noRenderer()) return;
    MenuHarness h(SceneId::Tournament, SceneId::PreGameSettings);
    drawWhile(h, drawing);
    loadSystemFont();
    randSeed(99);
    ASSERT_TRUE(HeadlessTournament::setupRoster(1, 8, 7, false));
    auto* task = new TournamentTask(nullptr);
    h.adopt(task);
    TournamentModel& model = task->model;
    // Seat everyone, keep the bracket, and have computer matches decided at once, until the
    // first round-1 match is decided and its lines have grown.
    int decided = -1;
    for (int guard = 0; guard < 4000 && decided < 0; ++guard) {
        if (!h.sceneRequests.empty() || model.state == 13) break;
        if (model.state == 2 && task->view.viewIdle()) {
            // The person takes the last seat, so the first match is between computers.
            tap(h, ::Input::kButtonLeft);
            tap(h, kDecide);
        } else if ((model.state == 6 || model.state == 16) && task->dialog->state == SysDlg::SystemDialog::kStateInput) {
            tap(h, ::Input::kButtonLeft);
            tap(h, kDecide);
        } else {
            h.frame();
        }
        for (int i = 0; i < 4 && task->view.viewIdle(); ++i)
            if (task->view.scoreShown[8 + i]) decided = i;
    }
    ASSERT_GE(decided, 0) << "no computer match was decided (state " << int(model.state) << ")";
    // The one score shown is written with the tournament's font, over the lines (draw layer
    // 95).
    std::vector<MessageManager*> scores;
    shownBoxesAt(task, 95, scores);
    ASSERT_EQ(scores.size(), 1u);
    EXPECT_TRUE(writesWithTheTournamentFont(scores[0]));
    drawing = true;
    h.frame();
    int width = 0, height = 0;
    const std::vector<uint8_t> rgba = screenReadTopDown(&width, &height);
    EXPECT_TRUE(screenPngWrite(std::filesystem::current_path().string() + "/tournament_bracket.png", width, height, rgba));
    ASSERT_EQ(width, 1920);
    ASSERT_EQ(height, 1080);

    // The grey tree stands under every seat that has no coloured line over it.
    const BracketNode* node = model.find(1, decided);
    ASSERT_NE(node, nullptr);
    const int seats[2] = {2 * decided, 2 * decided + 1};
    const int winnerSeat = seats[node->winnerIndex()];
    const int loserSeat = seats[1 - node->winnerIndex()];
    const int winner = model.seatEntrant(winnerSeat) & 7;
    const int loser = model.seatEntrant(loserSeat) & 7;
    // The winner's line runs up from its seat to round 1 in its colour; the loser's line went
    // back to its seat, so the grey tree shows there.
    const int runTop = kRoundOneY + 20, runBottom = kLineFromY - 20;
    const int run = runBottom - runTop;
    EXPECT_GT(columnNear(kSeatX[winnerSeat], runTop, runBottom, kPlayerRgb[winner]), run * 3 / 4);
    EXPECT_LT(columnNear(kSeatX[loserSeat], runTop, runBottom, kPlayerRgb[loser]), run / 4);
    EXPECT_GT(columnNear(kSeatX[loserSeat], runTop, runBottom, kTreeRgb), run * 3 / 4);
    // Seats whose matches come later show the tree alone.
    const int later = decided == 3 ? 0 : 6;
    EXPECT_GT(columnNear(kSeatX[later], runTop, runBottom, kTreeRgb), run * 3 / 4);
    EXPECT_TRUE(h.misses.empty()) << *h.misses.begin();

    TaskBase::kill(task);
    h.frame();
    systemMessageManagerTask.reset();
}

// The pause window's panels (tools/layouts/nubi_menu.py): both 560 x 84 at the window's
// anchors 70 above and 60 below the middle; the lit panel orange, the other grey. The
// highlight rings (tools/layouts/tournament.py) are 112 wide around a participant's line end.
constexpr int kPanelLeft = 960 - 270, kPanelSide = 60;  // a strip of plate left of the label
constexpr int kPanelY[2] = {540 - 70, 540 + 60};

class TournamentPauseDraw : public TournamentBracketDraw {
protected:
    static constexpr PixelRgb kLitPanel = {0xf0, 0xa0, 0x20};
    static constexpr PixelRgb kDimPanel = {0xc8, 0xcc, 0xd8};
    int panelPixels(int panel, PixelRgb colour)
    {
        return pixelsNear(kPanelLeft, kPanelY[panel] - 20, kPanelLeft + kPanelSide, kPanelY[panel] + 20, colour, 24);
    }
    void drawFrame(MenuHarness& h)
    {
        drawing = true;
        h.frame();
        drawing = false;
    }
};

// One tournament of four people through its first page: the bracket question with its
// text, the match card with the two participants ringed, and the pause window over it.
TEST_F(TournamentPauseDraw, TournamentQuestionRingsAndPauseWindowAreDrawn)
{
    if (noRenderer()) return;
    MenuHarness h(SceneId::Tournament, SceneId::PreGameSettings);
    drawWhile(h, drawing);
    loadSystemFont();
    randSeed(5);
    ASSERT_TRUE(HeadlessTournament::setupRoster(1, 4, 0, false));
    auto* task = new TournamentTask(nullptr);
    h.adopt(task);
    TournamentModel& model = task->model;
    ASSERT_TRUE(h.runUntil([&] { return model.state == 2 && task->view.viewIdle(); }, 600));
    tap(h, 0x8);  // every person to a random seat

    // The question's two lines in the window's upper part, in the layout's dark ink (the
    // window itself is pale; its buttons stand lower).
    ASSERT_TRUE(h.runUntil([&] { return task->dialog->state == SysDlg::SystemDialog::kStateInput; }, 300));
    h.frames(30);  // the text has been typed
    drawFrame(h);
    constexpr PixelRgb kInk = {0x1c, 0x21, 0x33};
    EXPECT_GT(pixelsNear(600, 360, 1320, 540, kInk, 60), 500) << "the question has its text";
    tap(h, ::Input::kButtonLeft);
    tap(h, kDecide);

    // The first card: seats 0 and 1 meet; their lines stand at round 1's middle (frame 20),
    // where the line turns towards the match, 140 above the middle. The rings (112 wide,
    // tools/layouts/tournament.py) stand round those line ends.
    ASSERT_TRUE(h.runUntil([&] { return model.state == 9 && task->view.state == TournamentView::kStateHold; }, 400));
    ASSERT_TRUE(task->view.highlightShown);
    drawFrame(h);
    constexpr PixelRgb kRing = {0xf0, 0xa0, 0x20};
    // The ring's upper left part, clear of the badge (64 wide) and of the bracket's lines.
    const auto ringPixels = [&](int seat) {
        return pixelsNear(kSeatX[seat] - 52, kRoundOneY - 52, kSeatX[seat] - 24, kRoundOneY - 24, kRing, 70);
    };
    EXPECT_GT(ringPixels(0), 20);
    EXPECT_GT(ringPixels(1), 20);
    EXPECT_EQ(ringPixels(2), 0) << "seats of later matches are not ringed";
    EXPECT_EQ(ringPixels(3), 0);

    // Before the pause window opens nothing of it is on the screen.
    EXPECT_EQ(panelPixels(0, kLitPanel), 0);
    tap(h, 0x8);
    ASSERT_TRUE(task->pauseOpen);
    h.frames(20);  // the window and the panels have come in
    drawFrame(h);
    const int plate = kPanelSide * 40;
    EXPECT_GT(panelPixels(0, kLitPanel), plate * 3 / 4) << "the first option is lit";
    EXPECT_GT(panelPixels(1, kDimPanel), plate * 3 / 4);
    EXPECT_EQ(panelPixels(1, kLitPanel), 0);

    tap(h, ::Input::kButtonDown);
    h.frames(10);
    drawFrame(h);
    EXPECT_GT(panelPixels(1, kLitPanel), plate * 3 / 4) << "the cursor moved to the second option";
    EXPECT_GT(panelPixels(0, kDimPanel), plate * 3 / 4);

    // The window stays while the chosen panel plays its press, then ends the tournament.
    tap(h, kDecide);
    EXPECT_TRUE(task->pauseOpen);
    EXPECT_TRUE(h.sceneRequests.empty());
    ASSERT_TRUE(h.runUntil([&] { return !h.sceneRequests.empty(); }, 120));
    EXPECT_EQ(h.sceneRequests.back().scene, SceneId::MainMenu);
    EXPECT_TRUE(h.misses.empty()) << *h.misses.begin();
    TaskBase::kill(task);
    h.frame();
    systemMessageManagerTask.reset();
}

// The champion page of a tournament of two computers: the champion's own picture and icon
// stand where the layout's stand-ins were (tools/layouts/results.py: the picture 420 wide
// at 700, 560 and the icon 96 wide at 1060, 640, both stand-ins a flat grey-blue).
TEST_F(TournamentBracketDraw, TournamentChampionPageShowsTheChampionsPictureAndIcon)
{
    if (noRenderer()) return;
    MenuHarness h(SceneId::Tournament, SceneId::PreGameSettings);
    drawWhile(h, drawing);
    loadSystemFont();
    randSeed(3);
    ASSERT_TRUE(HeadlessTournament::setupRoster(1, 2, 2, false));
    auto* task = new TournamentTask(nullptr);
    h.adopt(task);
    TournamentModel& model = task->model;
    for (int guard = 0; guard < 3000 && model.state != 23; ++guard) {
        if ((model.state == 6 || model.state == 16) && task->dialog->state == SysDlg::SystemDialog::kStateInput) {
            tap(h, ::Input::kButtonLeft);
            tap(h, kDecide);
        } else if (model.state == 22) {
            fileWaitRequest(fileRequestKey("common/playericon_M.narc"));  // the icons' read
            h.frame();
        } else {
            h.frame();
        }
    }
    ASSERT_EQ(model.state, 23);
    ASSERT_TRUE(h.runUntil([&] { return task->view.viewIdle(); }, 200)) << "the page came in";
    drawing = true;
    h.frame();
    drawing = false;
    int width = 0, height = 0;
    const std::vector<uint8_t> rgba = screenReadTopDown(&width, &height);
    EXPECT_TRUE(screenPngWrite(std::filesystem::current_path().string() + "/tournament_champion.png", width, height, rgba));
    const PixelRgb standIn = {0x5a, 0x6a, 0x8a};
    EXPECT_LT(pixelsNear(560, 420, 840, 700, standIn, 12), 280 * 280 / 10) << "the champion's picture";
    EXPECT_LT(pixelsNear(1030, 610, 1090, 670, standIn, 12), 60 * 60 / 10) << "the champion's icon";
    EXPECT_TRUE(h.misses.empty()) << *h.misses.begin();
    TaskBase::kill(task);
    h.frame();
    systemMessageManagerTask.reset();
}

// The match card's versus mark goes on with its "loop" once its "in" has played, and stays
// at the match's place (tools/layouts/tournament.py: between seats 0 and 1, 70 below round
// 1's height, 120 x 60).
TEST_F(TournamentBracketDraw, TournamentVersusMarkLoopsInPlaceAfterComingIn)
{
    if (noRenderer()) return;
    MenuHarness h(SceneId::Tournament, SceneId::PreGameSettings);
    drawWhile(h, drawing);
    loadSystemFont();
    randSeed(5);
    ASSERT_TRUE(HeadlessTournament::setupRoster(1, 4, 0, false));
    auto* task = new TournamentTask(nullptr);
    h.adopt(task);
    TournamentModel& model = task->model;
    ASSERT_TRUE(h.runUntil([&] { return model.state == 2 && task->view.viewIdle(); }, 600));
    tap(h, 0x8);
    ASSERT_TRUE(h.runUntil([&] { return task->dialog->state == SysDlg::SystemDialog::kStateInput; }, 300));
    tap(h, ::Input::kButtonLeft);
    tap(h, kDecide);
    ASSERT_TRUE(h.runUntil([&] { return model.state == 9 && task->view.state == TournamentView::kStateHold; }, 400));
    Flitmark::LayerHandle versus = task->view.layers.back ? task->view.layers.back->findLayer("icon_vs") : Flitmark::LayerHandle();
    ASSERT_TRUE(versus);
    h.frames(20);  // "in" lasts 12 frames
    ASSERT_EQ(task->view.state, TournamentView::kStateHold);
    ASSERT_NE(versus->getCurrentAnimationName(), nullptr);
    EXPECT_STREQ(versus->getCurrentAnimationName(), "loop");
    drawing = true;
    h.frame();
    drawing = false;
    int width = 0, height = 0;
    const std::vector<uint8_t> rgba = screenReadTopDown(&width, &height);
    EXPECT_TRUE(screenPngWrite(std::filesystem::current_path().string() + "/tournament_card.png", width, height, rgba));
    // The mark's plate differs from the same place on the other half of the bracket.
    int differing = 0;
    for (int y = 610 - 25; y < 610 + 25; ++y)
        for (int dx = -55; dx < 55; ++dx) {
            const PixelRgb a = pixelRgb(330 + dx, y);
            const PixelRgb b = pixelRgb(330 + 840 + dx, y);
            if (std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b) > 60) ++differing;
        }
    EXPECT_GT(differing, 110 * 50 / 4) << "the versus mark stands at the first match";
    // The card goes on to the controller window, whose prompt is kept as a picture too.
    {
        const bool wasDrawing = drawing;
        drawing = false;
        ASSERT_TRUE(h.runUntil([&] { return task->view.promptShown && task->view.viewIdle(); }, 600));
        h.frames(30);
        drawing = true;
        h.frame();
        drawing = wasDrawing;
        int w = 0, hgt = 0;
        const std::vector<uint8_t> window = screenReadTopDown(&w, &hgt);
        EXPECT_TRUE(screenPngWrite(std::filesystem::current_path().string() + "/tournament_controller.png", w, hgt, window));
    }
    EXPECT_TRUE(h.misses.empty()) << *h.misses.begin();
    TaskBase::kill(task);
    h.frame();
    systemMessageManagerTask.reset();
}

// A tournament taken up again after a watched match: the scene comes back with a new screen,
// and every seated entrant's face stands on its seat again (tools/layouts/tournament.py: the
// seat faces are 72 wide, 322 below the middle); the closed seats stay empty.
TEST_F(TournamentBracketDraw, TournamentResumedBracketShowsTheSeatedFaces)
{
    if (noRenderer()) return;
    randSeed(5);
    ASSERT_TRUE(HeadlessTournament::setupRoster(1, 4, 4, false));
    {
        MenuHarness before(SceneId::Tournament, SceneId::PreGameSettings);
        auto* task = new TournamentTask(nullptr);
        before.adopt(task);
        for (int guard = 0; guard < 3000 && before.sceneRequests.empty(); ++guard) {
            const bool asking = task->dialog->state == SysDlg::SystemDialog::kStateInput;
            if (task->model.state == 6 && asking) {
                tap(before, ::Input::kButtonLeft);  // keep the bracket
                tap(before, kDecide);
            } else if (task->model.state == 16 && asking) {
                tap(before, kDecide);  // watch the computer match
            } else {
                before.frame();
            }
        }
        ASSERT_FALSE(before.sceneRequests.empty());
        ASSERT_EQ(before.sceneRequests.back().scene, SceneId::Match2P);
        TaskBase::kill(task);
        before.frame();
    }
    matchSettings.entries[0].slotFlags |= kSlotSetWinner;
    matchSettings.entries[0].gameWins = static_cast<uint16_t>(tournamentGamesNeeded());

    MenuHarness h(SceneId::Tournament, SceneId::Match2P);
    drawWhile(h, drawing);
    loadSystemFont();
    auto* task = new TournamentTask(nullptr);
    h.adopt(task);
    ASSERT_EQ(task->model.state, TournamentModel::kStateResumed);
    ASSERT_TRUE(h.runUntil([&] { return task->model.state == 19 && task->view.viewIdle(); }, 600));
    drawing = true;
    h.frame();
    drawing = false;
    int width = 0, height = 0;
    const std::vector<uint8_t> rgba = screenReadTopDown(&width, &height);
    EXPECT_TRUE(screenPngWrite(std::filesystem::current_path().string() + "/tournament_resumed.png", width, height, rgba));
    ASSERT_EQ(width, 1920);
    ASSERT_EQ(height, 1080);
    // A face differs from an empty seat's place (seat 5 has no entrant) in most of its pixels;
    // seat 0's entrant won and went up, and its face stays on the seat.
    const auto differing = [&](int seat) {
        int count = 0;
        for (int y = 862 - 30; y < 862 + 30; ++y)
            for (int dx = -30; dx < 30; ++dx) {
                const PixelRgb a = pixelRgb(kSeatX[seat] + dx, y);
                const PixelRgb b = pixelRgb(kSeatX[5] + dx, y);
                if (std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b) > 60) ++count;
            }
        return count;
    };
    for (int seat = 0; seat < 4; ++seat) EXPECT_GT(differing(seat), 60 * 60 / 3) << "seat " << seat;
    EXPECT_LT(differing(4), 60 * 60 / 20) << "a closed seat shows no face";
    EXPECT_TRUE(h.misses.empty()) << *h.misses.begin();
    TaskBase::kill(task);
    h.frame();
    systemMessageManagerTask.reset();
}

TEST_F(TournamentBracketDraw, TournamentBracketLayoutsHoldEveryNameTheScreenLooksUp)
{
    if (noRenderer()) return;
    MenuHarness h(SceneId::Tournament, SceneId::PreGameSettings);
    loadSystemFont();
    ASSERT_TRUE(HeadlessTournament::setupRoster(1, 4, 2, true));
    auto* task = new TournamentTask(nullptr);
    h.adopt(task);
    ASSERT_TRUE(h.runUntil([&] { return !task->view.loading(); }, 10));
    const TournamentBracketLayers& layers = task->view.layers;
    ASSERT_NE(layers.front, nullptr);
    ASSERT_NE(layers.icons, nullptr);
    ASSERT_NE(layers.back, nullptr);
    ASSERT_NE(layers.controller, nullptr);
    ASSERT_NE(layers.result, nullptr);
    ASSERT_NE(layers.pause, nullptr);
    for (int i = 0; i < TournamentBracketLayers::kNameCount; ++i) {
        const TournamentBracketLayers::Name& n = TournamentBracketLayers::kNames[i];
        EXPECT_TRUE(layers.has(n)) << int(n.player) << " " << n.layer << " " << (n.cast ? n.cast : "-") << " "
                                   << (n.animation ? n.animation : "-");
    }
    // The participant and champion pictures the pages load.
    const char* pictures[] = {"common/chara_tex_LL_k04.narc", "common/chara_tex_LL_k16_2p.narc",
                              "common/chara_tex_LL_k20_2p.narc",
                              "nubi/result/result_01_chara_tex/result_01_chara_tex.narc"};
    for (const char* archive : pictures) {
        const uint32_t handle = fileOpenArchive(archive, 0, true);
        EXPECT_NE(handle, kArchiveHandleNone) << archive;
        if (handle != kArchiveHandleNone) fileCloseArchive(handle);
    }
    EXPECT_TRUE(h.misses.empty()) << *h.misses.begin();
    // A name the layouts lack is told apart.
    EXPECT_FALSE(layers.has({0, "bracket", nullptr, "no_such_animation"}));
    EXPECT_FALSE(layers.has({2, "no_such_layer", nullptr, nullptr}));
    TaskBase::kill(task);
    h.frame();
    systemMessageManagerTask.reset();
}

// The match for third place: its area carries the "3RD PLACE" label along its top (a third of
// the area's height); the versus mark stands inside the area under that label, between the
// rings of the two participants, and covers neither.
TEST_F(TournamentBracketDraw, TournamentThirdPlaceVersusMarkLeavesTheLabelAndRingsClear)
{
    if (noRenderer()) return;
    MenuHarness h(SceneId::Tournament, SceneId::PreGameSettings);
    loadSystemFont();
    ASSERT_TRUE(HeadlessTournament::setupRoster(1, 4, 3, true));
    auto* task = new TournamentTask(nullptr);
    h.adopt(task);
    ASSERT_TRUE(h.runUntil([&] { return !task->view.loading(); }, 10));
    TournamentBracketLayers& layers = task->view.layers;
    ASSERT_NE(layers.front, nullptr);
    ASSERT_NE(layers.back, nullptr);
    layers.setThirdPlaceArea(true);
    layers.playVersus(15, "in");
    // The third-place participants' places, as the two seat layers of that match pose them.
    const char* sides[2] = {"move_third_l", "move_third_r"};
    Flitmark::LayerHandle seatLayers[2] = {layers.back->findLayer("chara_icon_pos1"),
                                           layers.back->findLayer("chara_icon_pos2")};
    for (int k = 0; k < 2; ++k) {
        ASSERT_TRUE(seatLayers[k]);
        FlitmarkScenePlayer::applyPoseToLayer(seatLayers[k], sides[k], 0.0f);
    }
    // The mark's coming in (a scale and a fade) leaves it at its place.
    h.frames(20);
    struct Rect {
        float left, top, right, bottom;  // y up
    };
    auto bounds = [](const Flitmark::LayerHandle& layer, const char* cast, Rect* r) {
        if (!layer) return false;
        const Flitmark::CastHandle c = layer->findCast(cast);
        float at[2], size[2];
        if (!c || !flitGetCastBounds(c, at, size)) return false;
        *r = {at[0], at[1], at[0] + size[0], at[1] - size[1]};
        return true;
    };
    auto overlap = [](const Rect& a, const Rect& b) {
        return a.left < b.right && b.left < a.right && a.bottom < b.top && b.bottom < a.top;
    };
    Rect area, versus;
    ASSERT_TRUE(bounds(layers.front->findLayer("bracket"), "third_area", &area));
    ASSERT_TRUE(bounds(layers.back->findLayer("icon_vs"), "vs", &versus));
    const Rect label = {area.left, area.top, area.right, area.top - (area.top - area.bottom) / 3.0f};
    EXPECT_FALSE(overlap(versus, label)) << "the versus mark covers the label: mark top " << versus.top
                                         << ", label bottom " << label.bottom;
    EXPECT_GE(versus.left, area.left);
    EXPECT_LE(versus.right, area.right);
    EXPECT_GE(versus.bottom, area.bottom);
    for (int k = 0; k < 2; ++k) {
        Rect ring;
        ASSERT_TRUE(bounds(seatLayers[k], "glow", &ring)) << k;
        EXPECT_FALSE(overlap(versus, ring)) << "the versus mark covers participant " << k << "'s ring";
        EXPECT_FALSE(overlap(ring, label)) << "participant " << k << "'s ring covers the label";
    }
    TaskBase::kill(task);
    h.frame();
    systemMessageManagerTask.reset();
}

} // namespace
} // namespace tournament_bracket_draw_test
