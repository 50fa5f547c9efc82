// The result windows of a decided match: the sequence the manager runs, the winner dialogue's
// states, the point displays' timers and skips, the set display's groups, and every sequence
// reaching its end whatever result archive is missing.
#include "DrawnSceneFixture.h"
#include "EightPlayerScene.h"
#include "GeneratedMatchScene.h"

#include "graphic/DrawList.h"
#include "graphic/Flitmark/Allocator.h"
#include "graphic/Flitmark/Cell.h"
#include "graphic/Flitmark/DrawInterface.h"
#include "graphic/Flitmark/ImageCast.h"
#include "graphic/Flitmark/Text.h"
#include "graphic/Flitmark/Scene.h"
#include "graphic/Flitmark/Layer.h"
#include "graphic/FlitmarkScenePlayer.h"
#include "match/ExitReason.h"
#include "match/InGameScene.h"
#include "match/MatchMenus.h"
#include "online/ArcadePlayState.h"
#include "online/MatchSettings.h"
#include "online/NetworkManager.h"
#include "presentation/PointGet.h"
#include "presentation/PointGetTypeLeague.h"
#include "presentation/PointGetTypeNormal.h"
#include "presentation/PointGetTypeSetMatch.h"
#include "graphic/MessageManager.h"
#include "graphic/TextWriter.h"
#include "presentation/ResultResourceCache.h"
#include "presentation/ResultWindowManager.h"
#include "presentation/WinDialogue.h"
#include "presentation/cNubi2P.h"
#include "rules/FieldCell.h"
#include "rules/NubiFieldBase.h"
#include "runtime/FileArchive.h"
#include "runtime/Input.h"
#include "runtime/ResDat.h"
#include "runtime/SceneId.h"
#include "runtime/TaskBase.h"
#include "support/TempAssetRoot.h"
#include "support/WrittenText.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace result_windows_test {
namespace {

using Nubi::P2P::ResultContext;
using Nubi::P2P::ResultWindowManager;
using Nubi::P2P::WinDialogue;

// The generated asset root below the build folder the tests start in.
const std::filesystem::path kGeneratedRoot = std::filesystem::current_path() / "gameAsset/ps4/gameAsset";

const char* const kResultArchives[] = {
    "nubi/result/result_01/result_01.narc", "nubi/result/result_02/result_02.narc",
    "nubi/result/result_03/result_03.narc", "nubi/result/result_04/result_04.narc",
    "nubi/result/result_05/result_05.narc", "nubi/result/result_01_chara_tex/result_01_chara_tex.narc",
    "vost/text/win_dialogue/vs_win_F1Japanese.narc", "vost/text/win_dialogue/net_result_F0Japanese.narc",
    "vost/text/win_dialogue/net_result_F1Japanese.narc", "vost/text/win_dialogue/net_resultJapanese.mtx",
    "vost/text/ingame/ingame_F0Japanese.narc", "vost/text/ingame/ingame_F1Japanese.narc",
    "vost/text/ingame/ingameJapanese.mtx",
};

struct Owner : TaskBase {
    Owner() : TaskBase(2, nullptr) {}
};

bool leagueOf(int* type)
{
    *type = 1;
    return true;
}

// What the point displays put on the screen, as the draw pass of the frame just run draws it.

// A place on the screen in pixels, y down, and a box of them.
struct Point {
    float x, y;
};
struct Box {
    float left, top, right, bottom;
    bool contains(Point p) const { return p.x >= left && p.x <= right && p.y >= top && p.y <= bottom; }
};

// The box the cells of a UI scene cover where the scene draws them (the cells of hidden
// layers and cells without opacity are not drawn).
class CoveredBox : public Flitmark::DrawInterface {
public:
    void beginScene() override {}
    void endScene() override {}
    void drawCell2D(const Flitmark::FMS_CELL2D* cells, uint32_t count, Flitmark::TextureList* const*) override
    {
        for (uint32_t i = 0; i < count; ++i) {
            if (!cells[i].visibleMask) continue;
            for (const auto& p : cells[i].positions) {
                if (!box) box = Box{p[0], p[1], p[0], p[1]};
                box->left = std::min(box->left, p[0]);
                box->right = std::max(box->right, p[0]);
                box->top = std::min(box->top, p[1]);
                box->bottom = std::max(box->bottom, p[1]);
            }
        }
    }
    void drawCell3D(const Flitmark::FMS_CELL3D*, uint32_t, Flitmark::TextureList* const*) override {}
    std::optional<Box> box;
};

// Whether the draw pass of the frame just run draws an object: queued this frame, not hidden.
bool drawnThisFrame(const DrawList::Obj* object)
{
    return object && object->queuedFrame == drawListFrameSerial && object->mode != DrawList::Obj::kModeQueuedOnly &&
           !object->isHidden();
}

// What a display's banner (its scene) covers on the screen this frame; nothing while its
// player is not drawn. The display's player stands unmoved, so its scene's cells are in the
// screen's pixels.
std::optional<Box> bannerDrawn(Nubi::PointGet* display)
{
    FlitmarkScenePlayerCallbackable* player = display->scenePlayer();
    if (!drawnThisFrame(player) || !player->scene() || player->scene()->isHidden()) return std::nullopt;
    CoveredBox covered;
    player->scene()->draw(covered);
    return covered.box;
}

// What one layer of a window's scene covers on the screen this frame; nothing while the
// window's player, its scene or the layer is not drawn. The scene's cells are in the screen's
// pixels.
std::optional<Box> layerDrawn(FlitmarkScenePlayer* player, const char* layerName)
{
    if (!drawnThisFrame(player) || !player->scene() || player->scene()->isHidden()) return std::nullopt;
    Flitmark::LayerHandle layer = player->findLayer(layerName);
    if (!layer || layer->isHidden()) return std::nullopt;
    CoveredBox covered;
    layer->draw(covered);
    return covered.box;
}

// The centres of the texts a window (a display, the dialogue) wrote that its writers draw
// this frame; with `visibleOnly`, those faded out wholly left out.
std::vector<Point> textsDrawn(TaskBase* display, bool visibleOnly = false)
{
    std::vector<Point> drawn;
    for (MessageManager* text : livingChildrenOf<MessageManager>(display)) {
        const TextWriter* writer = text->writer();
        if (writtenText(text).empty() || !drawnThisFrame(writer) || !writer->anchor.shown()) continue;
        if (visibleOnly && (text->color & 0xFFu) == 0) continue;
        drawn.push_back({text->lineStartX + text->measureWidth(text->message()) / 2.0f,
                         text->lineStartY + text->measureHeight(text->message()) / 2.0f});
    }
    return drawn;
}

// The result windows on a task of their own, with the game's UI allocator; the asset root is
// the generated one unless a test copies a part of it into a root of its own.
class ResultWindows : public ::testing::Test {
protected:
    void SetUp() override
    {
        previousAllocator = Flitmark::setAllocator(&Flitmark::gameMemAllocator());
        previousLeagueQuery = Nubi::leagueMatchQuery;
        std::memset(::Input::inputPlayerStates, 0, sizeof ::Input::inputPlayerStates);
        menuInputPlayer = 0;
        matchSettings = MatchSettings{};
        matchSettings.sceneKind = SceneKind::Versus;
        arcadePlayState.flags = 0;
        startSystems();
    }
    void TearDown() override
    {
        stopSystems();
        matchSettings = MatchSettings{};
        arcadePlayState.flags = 0;
        // The shell's answer comes back for the tests after these.
        Nubi::leagueMatchQuery = previousLeagueQuery;
        networkManager = nullptr;
        Flitmark::setAllocator(previousAllocator);
    }
    void startSystems()
    {
        fileSystemInit();
        resDatSystemInit();
        taskSystemInit();
        owner = new Owner;
    }
    void stopSystems()
    {
        delete manager;
        manager = nullptr;
        taskSystemTerm();
        Nubi::P2P::resultWindowsRelease();
        resDatSystemTerm();
        fileSystemTerm();
    }
    void frame(bool confirm = false)
    {
        ::Input::inputPlayerStates[0].trigger = confirm ? int(::Input::kButtonKey0) : 0;
        taskManagerUpdate();
        taskDeleteDead();
        drawListClearHeads();
    }
    // Frames until the sequence is done, a confirm every `confirmEvery` frames (0: none);
    // the frames it took, or -1 past the limit.
    int runSequence(int confirmEvery, int limit = 6000)
    {
        for (int f = 1; f <= limit; ++f) {
            const bool confirm = confirmEvery > 0 && f % confirmEvery == 0;
            frame(confirm);
            if (manager->poll(confirm)) return f;
        }
        return -1;
    }
    void startSequence(int type, const ResultContext& context)
    {
        if (!manager) manager = new ResultWindowManager(owner);
        manager->start(type, context);
    }
    // Updates of a display in its shown state until it is ready to close.
    static int updatesUntilReady(Nubi::PointGet* display, int readyState, int limit, void (*step)())
    {
        int n = 0;
        while (display->state() != readyState && n < limit) {
            step();
            ++n;
        }
        return n;
    }

    Flitmark::MemoryAllocator* previousAllocator = nullptr;
    bool (*previousLeagueQuery)(int*) = nullptr;
    Owner* owner = nullptr;
    ResultWindowManager* manager = nullptr;
};

void stepFrame()
{
    taskManagerUpdate();
    taskDeleteDead();
    drawListClearHeads();
}

TEST(ResultSequenceTable, ReplaysAndTheAttractDemoShowNoResult)
{
    EXPECT_TRUE(ResultWindowManager::showsResult(1, 0));
    EXPECT_TRUE(ResultWindowManager::showsResult(2, 2));
    EXPECT_FALSE(ResultWindowManager::showsResult(1, 3)) << "a replay";
    EXPECT_FALSE(ResultWindowManager::showsResult(3, 0)) << "the attract demo";
}

TEST(ResultSequenceTable, SequenceTypes)
{
    ResultContext c;
    EXPECT_EQ(ResultWindowManager::sequenceType(true, c), 0);
    EXPECT_EQ(ResultWindowManager::sequenceType(false, c), 2);
    c.leagueMatch = true;
    EXPECT_EQ(ResultWindowManager::sequenceType(false, c), 2) << "a league flag outside a network match";
    c.matchKind = MatchKind::Network;
    EXPECT_EQ(ResultWindowManager::sequenceType(false, c), 7);
    EXPECT_EQ(ResultWindowManager::sequenceType(true, c), 0);
}

TEST_F(ResultWindows, ANoResultRequestIsDoneAtOnce)
{
    startSequence(0, ResultContext{});
    EXPECT_TRUE(manager->isDone());
    EXPECT_EQ(manager->dialogue(), nullptr);
    EXPECT_TRUE(manager->poll(false));
}

// The winner cast of the dialogue's picture layer comes with the layout's own preview words;
// the dialogue clears them as it is built, so only the name text names the winner.
TEST_F(ResultWindows, TheDialogueClearsTheWinnerCastsWords)
{
    ResultContext c;
    c.winnerCharacter = 5;
    startSequence(2, c);
    WinDialogue* dialogue = manager->dialogue();
    ASSERT_NE(dialogue, nullptr);
    ASSERT_NE(dialogue->scenePlayer(), nullptr);
    Flitmark::LayerHandle layer = dialogue->scenePlayer()->findLayer("Charactor");
    ASSERT_TRUE(layer);
    Flitmark::CastHandle cast = layer->findCast("text_winner");
    Flitmark::ImageCast* image = cast ? Flitmark::asImageCast(cast.get()) : nullptr;
    ASSERT_TRUE(image && image->hasText()) << "the layout's winner cast holds words";
    EXPECT_STREQ(image->text()->string(), "");
    for (int f = 0; f < 400 && dialogue->state() != WinDialogue::kReady; ++f) {
        frame();
        manager->poll(false);
    }
    ASSERT_EQ(dialogue->state(), WinDialogue::kReady);
    EXPECT_STREQ(image->text()->string(), "") << "nothing writes them back";
}

TEST_F(ResultWindows, TheDialogueIsReadyOnThe31stUpdateOfItsShownState)
{
    ResultContext c;
    c.winnerCharacter = 5;
    startSequence(2, c);
    WinDialogue* dialogue = manager->dialogue();
    ASSERT_NE(dialogue, nullptr);
    ASSERT_NE(dialogue->scenePlayer(), nullptr) << "the generated layout loads";
    EXPECT_EQ(dialogue->state(), WinDialogue::kOpening);
    int shownObservations = 0;
    for (int f = 0; f < 400 && dialogue->state() != WinDialogue::kReady; ++f) {
        frame();
        manager->poll(false);
        if (dialogue->state() == WinDialogue::kShown) ++shownObservations;
    }
    EXPECT_EQ(dialogue->state(), WinDialogue::kReady);
    // Entered during one frame, then 30 updates that count: 31 frames end in state 3.
    EXPECT_EQ(shownObservations, 31);
    EXPECT_FALSE(dialogue->skipped());
}

TEST_F(ResultWindows, ConfirmDuringTheDialogueSkipsItAndThePointDisplayOpensAtItsEnd)
{
    ResultContext c;
    c.winnerCharacter = 0;
    startSequence(2, c);
    WinDialogue* dialogue = manager->dialogue();
    ASSERT_NE(dialogue, nullptr);
    // Confirm is refused while "in" runs (state 1) and taken in state 2 or 3.
    for (int f = 0; f < 400 && dialogue->state() < WinDialogue::kShown; ++f) {
        frame(true);
        manager->poll(true);
    }
    ASSERT_EQ(dialogue->state(), WinDialogue::kReady) << "skipped in the frame it was shown";
    EXPECT_TRUE(dialogue->skipped());
    frame();
    manager->poll(false);
    Nubi::PointGet* point = manager->pointDisplay();
    ASSERT_NE(point, nullptr);
    EXPECT_EQ(point->state(), Nubi::PointGetNormal::PointGetTypeNormal::kShown) << "opened at its end";
}

TEST_F(ResultWindows, WithoutAWinnerTheDialogueShowsNoName)
{
    ResultContext c;
    startSequence(2, c);
    ASSERT_NE(manager->dialogue(), nullptr);
    EXPECT_EQ(manager->dialogue()->winner(), -1) << "no match manager: nobody in a winning phase";
    EXPECT_EQ(manager->dialogue()->shownName()[0], u'\0');
}

// The single arcade play's result shows its own player whether the last game was won or lost:
// its heading is the play's result, never "WINNER"; a match's dialogue keeps "WINNER". The
// pattern is the row of the heading picture (WINNER, then RESULT).
TEST_F(ResultWindows, OnlyAMatchsDialogueIsHeadedWinner)
{
    struct Case {
        const char* name;
        int sceneKind;
        bool single;
        int heading;
    };
    const Case cases[] = {{"versus", SceneKind::Versus, false, 0}, {"endless run", SceneKind::Endless, false, 0},
                          {"single arcade play", SceneKind::Endless, true, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        matchSettings.sceneKind = c.sceneKind;
        arcadePlayState.flags = c.single ? int(ArcadePlayState::kSingleMode) : 0;
        ResultContext context;
        context.winnerCharacter = 0;
        startSequence(2, context);
        WinDialogue* dialogue = manager->dialogue();
        ASSERT_NE(dialogue, nullptr);
        ASSERT_NE(dialogue->scenePlayer(), nullptr);
        frame();
        Flitmark::LayerHandle layer = dialogue->scenePlayer()->findLayer("Midasi");
        ASSERT_TRUE(layer);
        Flitmark::CastHandle heading = layer->findCast("heading");
        Flitmark::ImageCast* image = heading ? Flitmark::asImageCast(heading.get()) : nullptr;
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(image->cropIndex(0), c.heading);
        delete manager;
        manager = nullptr;
    }
}

// The dialogue in a match: the winner is the first player in a winning phase, shown by its
// entry's name (bounded, control characters left out).
class ResultDialogueInMatch : public GeneratedMatchScene {};

TEST_F(ResultDialogueInMatch, TheWinnerIsTheFirstPlayerInAWinningPhase)
{
    ASSERT_TRUE(startMatch(1));
    const char16_t longName[] = u"\u0007Winner of every match today";
    std::memcpy(matchSettings.entries[1].name, longName, sizeof matchSettings.entries[1].name - 2);
    matchSettings.entries[1].name[MatchEntry::kNameUnits - 1] = 0;
    Nubi::managerInstance->getMatchPlayer(1)->phase = 4;
    WinDialogue* dialogue = Nubi::P2P::winDialogueCreate(Nubi::Main::inGameScene, matchSettings.entries[1].character, 12);
    ASSERT_NE(dialogue, nullptr);
    dialogue->setState(WinDialogue::kOpening);
    EXPECT_EQ(dialogue->winner(), 1);
    // The entry holds 17 units: the bell and "Winner of every " (its last space trimmed).
    EXPECT_EQ(std::u16string(dialogue->shownName()), u"Winner of every");
    frame();
    // A skip in state 1 is taken too (states 0-3), and lands in 4 at once.
    dialogue->skip();
    EXPECT_EQ(dialogue->state(), WinDialogue::kReady);
    EXPECT_TRUE(dialogue->skipped());
    dialogue->skip();
    EXPECT_EQ(dialogue->state(), WinDialogue::kReady) << "no skip from state 4";
    dialogue->setState(WinDialogue::kClosing);
    for (int f = 0; f < 300 && dialogue->state() != WinDialogue::kDone; ++f) frame();
    EXPECT_EQ(dialogue->state(), WinDialogue::kDone);
}

// The winner's name is a part of the dialogue's window: through the whole entry, from the
// frame the dialogue opens until it is ready, the name is drawn only on frames the window's
// panel is, and always on the panel, never faded in at its resting place while the panel is
// still coming in.
TEST_F(ResultDialogueInMatch, TheWinnersNameIsDrawnOnlyOnThePanelThroughTheEntry)
{
    ASSERT_TRUE(startMatch(1));
    const char16_t name[] = u"Winner";
    std::memcpy(matchSettings.entries[1].name, name, sizeof name);
    Nubi::managerInstance->getMatchPlayer(1)->phase = 4;
    WinDialogue* dialogue = Nubi::P2P::winDialogueCreate(Nubi::Main::inGameScene, matchSettings.entries[1].character, 12);
    ASSERT_NE(dialogue, nullptr);
    ASSERT_NE(dialogue->scenePlayer(), nullptr);
    dialogue->setState(WinDialogue::kOpening);
    ASSERT_EQ(std::u16string(dialogue->shownName()), u"Winner");
    int panelFrames = 0, nameFrames = 0;
    std::vector<int> nameOff;
    for (int f = 1; f <= 400 && dialogue->state() != WinDialogue::kReady; ++f) {
        frame();
        const std::optional<Box> panel = layerDrawn(dialogue->scenePlayer(), "bg");
        const std::vector<Point> names = textsDrawn(dialogue, true);
        panelFrames += panel ? 1 : 0;
        nameFrames += names.empty() ? 0 : 1;
        for (const Point& at : names)
            if (!panel || !panel->contains(at)) nameOff.push_back(f);
    }
    ASSERT_EQ(dialogue->state(), WinDialogue::kReady);
    EXPECT_GT(nameFrames, 0) << "the name is shown";
    EXPECT_LE(nameFrames, panelFrames);
    EXPECT_TRUE(nameOff.empty()) << "frames of the entry where the name stands off the panel: "
                                 << ::testing::PrintToString(nameOff);
}

// A decided local match: the result windows are passed with decide presses, the result menu
// opens with no window left, "RETRY" (the first item) is chosen and the next match plays without any
// window of the last result over the fields.
TEST_F(ResultDialogueInMatch, NoResultWindowStaysOverTheNextMatch)
{
    ASSERT_TRUE(startMatch(1));
    auto* scene = dynamic_cast<Nubi::P2P::cNubi2P*>(Nubi::Main::inGameScene);
    ASSERT_NE(scene, nullptr);
    ASSERT_TRUE(scene->matchIsDecided()) << "a match of one set is decided with its game";
    scene->setState(Nubi::Main::SceneState::Result);
    frame();
    ASSERT_NE(Nubi::P2P::resultWindowManager, nullptr);
    EXPECT_FALSE(livingChildrenOf<Nubi::P2P::WinDialogue>(scene).empty());
    ASSERT_TRUE(runUntilStatePassingResults(Nubi::Main::SceneState::Menu, 60 * 60));
    EXPECT_EQ(Nubi::P2P::resultWindowManager, nullptr) << "the windows are let go once they are done";
    EXPECT_TRUE(livingChildrenOf<Nubi::P2P::WinDialogue>(scene).empty());
    ASSERT_TRUE(scene->menu.open);
    const Nubi::Menu::MenuKind* kind = Nubi::Menu::menuKind(scene->menu.kind);
    ASSERT_NE(kind, nullptr);
    ASSERT_EQ(kind->items[0], 1);
    scene->menu.chosen = 1;
    ASSERT_TRUE(runUntil([] { return Nubi::Main::inGameScene && Nubi::Main::inGameScene->state == Nubi::Main::SceneState::Play; }, 1200));
    EXPECT_EQ(Nubi::Main::inGameScene, scene) << "played again in the same scene";
    EXPECT_EQ(Nubi::P2P::resultWindowManager, nullptr);
    EXPECT_TRUE(livingChildrenOf<Nubi::P2P::WinDialogue>(scene).empty());
    EXPECT_TRUE(livingChildrenOf<Nubi::PointGet>(scene).empty());
}

// A continue bought while the single play's result is still up starts the next game in the
// same scene as the continue does (restart requested, exit reason 0): the windows of the last
// result go with the match that ends.
TEST_F(ResultDialogueInMatch, ARestartWhileTheResultIsUpTakesItsWindowsAway)
{
    ASSERT_TRUE(startMatch(1));
    auto* scene = dynamic_cast<Nubi::P2P::cNubi2P*>(Nubi::Main::inGameScene);
    ASSERT_NE(scene, nullptr);
    scene->setState(Nubi::Main::SceneState::Result);
    frame();
    ASSERT_EQ(scene->state, Nubi::Main::SceneState::ResultWindows);
    ASSERT_FALSE(livingChildrenOf<Nubi::P2P::WinDialogue>(scene).empty());
    const int sets = scene->setsStarted;
    scene->restartRequested = 1;
    scene->finishRequested = 1;
    scene->exitReason = ExitReason::GoOn;
    scene->setState(Nubi::Main::SceneState::Leaving);
    ASSERT_TRUE(runUntil([&] { return scene->setsStarted == sets + 1; }, 600));
    EXPECT_EQ(Nubi::P2P::resultWindowManager, nullptr);
    EXPECT_TRUE(livingChildrenOf<Nubi::P2P::WinDialogue>(scene).empty());
    EXPECT_TRUE(livingChildrenOf<Nubi::PointGet>(scene).empty());
}

TEST(ResultEntryNames, NamesAreStrippedAndBounded)
{
    struct Case {
        std::u16string in, out;
    };
    const Case cases[] = {
        {u"Pim", u"Pim"},
        {u"  Pim  ", u"Pim"},
        {u"P\u0001i\u001Bm\u007F", u"Pim"},
        {u"ABCDEFGHIJKLMNOPQRSTUVWXYZ", u"ABCDEFGHIJKLMNOPQ"},
        {u"", u""},
    };
    for (const Case& c : cases) {
        char16_t in[64] = {};
        for (size_t i = 0; i < c.in.size(); ++i) in[i] = c.in[i];
        char16_t out[18];
        std::fill(std::begin(out), std::end(out), u'#');
        Nubi::P2P::resultEntryName(in, out);
        EXPECT_EQ(std::u16string(out), c.out);
    }
}

TEST_F(ResultWindows, DisplaysBecomeReadyOnTheirTimers)
{
    struct Case {
        const char* name;
        int sceneKind;
        bool single;
        bool league;
        int expected;
    };
    // Endless play (scene kind 2) closes on its own: 241 updates, 601 in single arcade play;
    // the league display after 361.
    const Case cases[] = {{"normal", 2, false, false, 241}, {"single", 2, true, false, 601}, {"league", 1, false, true, 361}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        matchSettings.sceneKind = c.sceneKind;
        arcadePlayState.flags = c.single ? int(ArcadePlayState::kSingleMode) : 0;
        Nubi::PointGet* display = c.league ? static_cast<Nubi::PointGet*>(new Nubi::League::PointGetTypeLeague(owner, true))
                                           : Nubi::pointGetCreateNormal(owner, true);
        ASSERT_NE(display, nullptr);
        ASSERT_NE(display->scenePlayer(), nullptr);
        display->open();
        for (int f = 0; f < 200 && display->state() == 1; ++f) stepFrame();
        ASSERT_EQ(display->state(), 2);
        EXPECT_EQ(updatesUntilReady(display, 3, 2000, &stepFrame), c.expected);
        TaskBase::kill(display);
        stepFrame();
    }
}

// The set display's heading and counts stand while it is shown and are hidden the moment it
// closes, also while its out animation still runs and its texts are refreshed.
TEST_F(ResultWindows, TheSetDisplaysTextsHideWhenItCloses)
{
    auto* display = new Nubi::SetMatch::PointGetTypeSetMatch(owner, true);
    ASSERT_NE(display->scenePlayer(), nullptr);
    display->openAtEnd();
    stepFrame();
    for (int i = 0; i < 5; ++i) {
        ASSERT_NE(display->text(i), nullptr) << i;
        EXPECT_TRUE(display->text(i)->visible) << "text " << i << " while shown";
    }
    display->close();
    EXPECT_EQ(display->state(), Nubi::SetMatch::PointGetTypeSetMatch::kClosing);
    stepFrame();
    for (int i = 0; i < 5; ++i) EXPECT_FALSE(display->text(i)->visible) << "text " << i << " while closing";
    TaskBase::kill(display);
    stepFrame();
}

// Single arcade play: a play that ties the best score with more wins is a new record, as
// one with a higher score is; the mark and the record sound go together.
TEST_F(ResultWindows, TheRecordSoundPlaysForEveryNewRecordTheMarkShows)
{
    using Nubi::PointGetNormal::PointGetTypeNormal;
    struct Case {
        uint32_t score, best, wins, bestWins;
        bool record;
    };
    const Case cases[] = {
        {500, 400, 1, 9, true}, {400, 400, 3, 2, true}, {400, 400, 2, 2, false}, {300, 400, 9, 0, false},
    };
    const ArcadePlayState saved = arcadePlayState;
    matchSettings.sceneKind = 2;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.score << "/" << c.best << " wins " << c.wins << "/" << c.bestWins);
        arcadePlayState.flags = int(ArcadePlayState::kSingleMode);
        arcadePlayState.saScore = c.score;
        arcadePlayState.saBestScore = c.best;
        arcadePlayState.saWins = c.wins;
        arcadePlayState.saBestWins = c.bestWins;
        EXPECT_EQ(PointGetTypeNormal::isNewRecord(arcadePlayState), c.record);
        auto* display = static_cast<PointGetTypeNormal*>(Nubi::pointGetCreateNormal(owner, true));
        ASSERT_NE(display, nullptr);
        ASSERT_NE(display->scenePlayer(), nullptr);
        display->open();
        for (int f = 0; f < 200 && display->state() == 1; ++f) stepFrame();
        ASSERT_EQ(display->state(), 2);
        stepFrame();
        EXPECT_EQ(display->recordSoundPlayed(), c.record);
        TaskBase::kill(display);
        stepFrame();
    }
    arcadePlayState = saved;
}

// The single-play row's score and wins are parts of the row: through its entry, its loop and
// its exit they are drawn on exactly the frames the row is, and always on it.
TEST_F(ResultWindows, TheSinglePlayNumbersAreDrawnOnlyOnTheirRowFromItsEntryToItsExit)
{
    const ArcadePlayState saved = arcadePlayState;
    matchSettings.sceneKind = 2;
    arcadePlayState.flags = int(ArcadePlayState::kSingleMode);
    arcadePlayState.saScore = 123456;
    arcadePlayState.saWins = 7;
    Nubi::PointGet* display = Nubi::pointGetCreateNormal(owner, true);
    ASSERT_NE(display, nullptr);
    ASSERT_NE(display->scenePlayer(), nullptr);
    display->open();
    int rowFrames = 0, numberFrames = 0, shownFrames = 0;
    std::vector<int> numberOff;
    for (int f = 1; f <= 600 && !display->isDone(); ++f) {
        drawListClearHeads();
        taskManagerUpdate();
        taskDeleteDead();
        // A second of the row's loop, then its exit.
        if (display->state() == 2 && ++shownFrames == 60) display->close();
        const std::optional<Box> row = bannerDrawn(display);
        const std::vector<Point> numbers = textsDrawn(display);
        rowFrames += row ? 1 : 0;
        numberFrames += numbers.size() == 2 ? 1 : 0;
        for (const Point& number : numbers)
            if (!row || !row->contains(number)) numberOff.push_back(f);
    }
    EXPECT_TRUE(display->isDone());
    EXPECT_GT(numberFrames, 0) << "the score and the wins are shown";
    EXPECT_EQ(numberFrames, rowFrames) << "both numbers come and go with their row";
    EXPECT_TRUE(numberOff.empty()) << "frames where a number stands off its row: " << ::testing::PrintToString(numberOff);
    TaskBase::kill(display);
    stepFrame();
    arcadePlayState = saved;
}

TEST_F(ResultWindows, SkipsWaitForTheFirst30ShownFramesAndEndTheEntryAtOnce)
{
    matchSettings.sceneKind = SceneKind::Versus;  // manual close: only a skip makes it ready
    Nubi::PointGet* display = Nubi::pointGetCreateNormal(owner, true);
    ASSERT_NE(display, nullptr);
    display->open();
    ASSERT_EQ(display->state(), 1);
    EXPECT_TRUE(display->canSkip());
    display->skip();
    EXPECT_EQ(display->state(), 2) << "a skip during \"in\" shows its end";
    for (int f = 1; f < 30; ++f) {
        stepFrame();
        display->skip();
        ASSERT_EQ(display->state(), 2) << "update " << f;
    }
    stepFrame();
    display->skip();
    EXPECT_EQ(display->state(), 3) << "after 30 updates";
    EXPECT_FALSE(display->canSkip());
    display->close();
    for (int f = 0; f < 200 && !display->isDone(); ++f) stepFrame();
    EXPECT_TRUE(display->isDone());
}

TEST_F(ResultWindows, SetMatchesAddTheSetDisplayAndEverySequenceEnds)
{
    struct Case {
        int sceneKind;
        int setLength;
        int confirmEvery;
        bool setDisplay;
    };
    const Case cases[] = {{2, 1, 0, false}, {2, 2, 0, true}, {1, 1, 20, false}, {1, 2, 20, true}, {0, 3, 7, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "scene kind " << c.sceneKind << ", set length " << c.setLength);
        matchSettings.sceneKind = c.sceneKind;
        ResultContext context;
        context.sceneKind = c.sceneKind;
        context.setLength = c.setLength;
        context.winnerCharacter = 3;
        startSequence(2, context);
        EXPECT_EQ(manager->setDisplay() != nullptr, c.setDisplay);
        const int frames = runSequence(c.confirmEvery);
        EXPECT_GT(frames, 0) << "the sequence ends";
        EXPECT_TRUE(manager->isDone());
        if (WinDialogue* d = manager->dialogue()) {
            EXPECT_EQ(d->state(), WinDialogue::kDone);
        }
        if (Nubi::PointGet* p = manager->pointDisplay()) {
            EXPECT_TRUE(p->isDone());
        }
        if (Nubi::PointGet* s = manager->setDisplay()) {
            EXPECT_TRUE(s->isDone());
        }
    }
}

TEST_F(ResultWindows, ALeagueDisplayClosesItselfAndANormalOneFollows)
{
    NetworkManager_Win network;
    networkManager = &network;
    Nubi::leagueMatchQuery = &leagueOf;
    matchSettings.matchKind = MatchKind::Network;
    matchSettings.sceneKind = SceneKind::Versus;
    ResultContext context;
    context.matchKind = MatchKind::Network;
    context.leagueMatch = true;
    startSequence(ResultWindowManager::sequenceType(false, context), context);
    ASSERT_NE(manager->pointDisplay(), nullptr);
    EXPECT_TRUE(manager->pointDisplay()->isLeague());
    // Without input: the dialogue, the league display's 361 updates, then the normal display
    // of a network match closes on its own as well.
    const int frames = runSequence(0);
    EXPECT_GT(frames, 361);
    ASSERT_NE(manager->pointDisplay(), nullptr);
    EXPECT_FALSE(manager->pointDisplay()->isLeague()) << "the normal display followed";
    EXPECT_TRUE(manager->pointDisplay()->isDone());
}

TEST(LeagueDisplayRules, MatchesLeftStatusAndSound)
{
    using Nubi::League::PointGetTypeLeague;
    EXPECT_EQ(PointGetTypeLeague::matchesLeft(true, 3, 0xFFFF), 252) << "the low byte of 0xFFFF";
    EXPECT_EQ(PointGetTypeLeague::matchesLeft(true, 5, 3), 0) << "never below 0";
    EXPECT_EQ(PointGetTypeLeague::matchesLeft(false, 1, 10), -1);
    EXPECT_EQ(PointGetTypeLeague::matchesLeft(true, 0, 10), -1);
    EXPECT_EQ(PointGetTypeLeague::matchesLeft(true, 2, 0x100), -1) << "a low byte of 0";
    struct Case {
        int type;
        bool won;
        int status, sound;
    };
    const Case cases[] = {{0, true, 0, 0}, {0, false, 0, 0}, {1, true, 1, 19}, {1, false, 4, 20}, {2, true, 3, 20}, {2, false, 2, 21}};
    for (const Case& c : cases) {
        EXPECT_EQ(PointGetTypeLeague::statusLayerOf(c.type, c.won), c.status) << c.type << c.won;
        EXPECT_EQ(PointGetTypeLeague::resultSound(c.type, c.won), c.sound) << c.type << c.won;
    }
}

TEST(NormalDisplayRules, FinishPatterns)
{
    using Nubi::PointGetNormal::PointGetTypeNormal;
    struct Case {
        int kind, value, pattern;
    };
    const Case cases[] = {{0, 0, 0}, {1, 1, 0}, {1, 7, 1}, {1, -1, 1}, {2, 0, 3}, {3, 0, 2}, {4, 0, 5}, {9, 0, 0}};
    for (const Case& c : cases) EXPECT_EQ(PointGetTypeNormal::finishPattern(c.kind, c.value), c.pattern) << c.kind << " " << c.value;
}

TEST(SetDisplayGroups, TeamsAndPlayersWithoutTeam)
{
    using namespace Nubi::SetMatch;
    SetGroup groups[4];
    // One team of three and one player without team: two groups, the team's icons "person_3".
    const SetEntry teamOfThree[4] = {{true, 2, 0, -1}, {true, 2, 1, -1}, {true, 2, 2, -1}, {true, 0, 0, -1}};
    EXPECT_EQ(groupSetEntries(teamOfThree, 4, false, 1, 0, 0, groups), 2);
    EXPECT_EQ(groups[0].team, 2);
    EXPECT_EQ(groups[0].count, 3);
    EXPECT_EQ(groups[0].numbers[0], 0) << "a human";
    EXPECT_EQ(groups[0].numbers[1], 1) << "computers count 1, 2 ...";
    EXPECT_EQ(groups[0].numbers[2], 2);
    EXPECT_EQ(groups[1].team, 0);
    EXPECT_EQ(groups[1].count, 1);
    // A team of four keeps three members; the fourth finds no place.
    const SetEntry teamOfFour[4] = {{true, 5, 0, -1}, {true, 5, 0, -1}, {true, 5, 0, -1}, {true, 5, 0, -1}};
    EXPECT_EQ(groupSetEntries(teamOfFour, 4, false, 1, 0, 0, groups), 2);
    EXPECT_EQ(groups[0].count, 3);
    EXPECT_EQ(groups[1].count, 0);
    // Scene kind 0: a computer at entry 0 that opens its group is number 0.
    const SetEntry solo[2] = {{true, 0, 3, -1}, {true, 0, 4, -1}};
    groupSetEntries(solo, 2, false, 0, 0, 0, groups);
    EXPECT_EQ(groups[0].numbers[0], 0);
    EXPECT_EQ(groups[1].numbers[0], 1);
    // Icons: a numbered computer in scene kind 0 without team is 12; humans 8 there.
    EXPECT_EQ(setIconPattern(groups[1], 0, false, 0, 1, false), 12);
    EXPECT_EQ(setIconPattern(groups[0], 0, false, 0, 0, false), 8);
    SetGroup versus;
    versus.team = 0;
    versus.count = 1;
    versus.members[0] = 1;
    EXPECT_EQ(setIconPattern(versus, 0, false, 1, 1, false), 1) << "a human: its display position";
    EXPECT_EQ(setIconPattern(versus, 0, false, 1, 1, true), 9) << "the local player online";
    versus.numbers[0] = 2;
    EXPECT_EQ(setIconPattern(versus, 0, false, 1, 3, false), 16 + 2 - 1);
}

TEST_F(ResultWindows, EveryMissingResultArchiveStillEndsEachSequence)
{
    // Each layout and picture archive alone, the fonts and text tables together, everything.
    std::vector<std::string> cases = {""};
    for (int i = 0; i < 6; ++i) cases.push_back(kResultArchives[i]);
    cases.push_back("the texts");
    cases.push_back("every archive");
    std::vector<std::vector<uint8_t>> bytes;
    for (const char* name : kResultArchives) {
        std::ifstream in(kGeneratedRoot / name, std::ios::binary);
        ASSERT_TRUE(in) << "the generated root holds " << name;
        bytes.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    for (const std::string& missing : cases) {
        SCOPED_TRACE(missing.empty() ? "nothing missing" : missing);
        // The league sequence differs by its league display: it runs where that can differ.
        const bool league = missing.empty() || missing == kResultArchives[3] || missing == "every archive";
        for (int type : {2, 7}) {
            if (type == 7 && !league) continue;
            SCOPED_TRACE(type);
            stopSystems();
            TempAssetRoot root;
            if (missing != "every archive")
                for (size_t i = 0; i < std::size(kResultArchives); ++i) {
                    if (missing == kResultArchives[i] || (missing == "the texts" && i >= 6)) continue;
                    root.write(kResultArchives[i], bytes[i]);
                }
            startSystems();
            NetworkManager_Win network;
            networkManager = type == 7 ? &network : nullptr;
            Nubi::leagueMatchQuery = type == 7 ? &leagueOf : nullptr;
            matchSettings.sceneKind = SceneKind::Versus;
            matchSettings.matchKind = type == 7 ? 2 : 0;
            ResultContext context;
            context.matchKind = matchSettings.matchKind;
            context.leagueMatch = type == 7;
            context.setLength = 2;
            context.winnerCharacter = 7;
            Nubi::P2P::ResultPreloadContext preload;
            preload.leagueMatch = type == 7;
            Nubi::P2P::resultPreloadCharacter(7, preload);
            startSequence(type, context);
            EXPECT_GT(runSequence(2), 0) << "the sequence ends";
            networkManager = nullptr;
            stopSystems();
            startSystems();
        }
    }
}

// The references the file layer holds on the file whose resolved name ends with `tail`.
int referencesOf(const char* tail)
{
    const size_t n = std::strlen(tail);
    for (const ArchiveSlot& slot : fileArchiveSlots) {
        const size_t length = std::strlen(slot.path);
        if (slot.handle && length >= n && std::strcmp(slot.path + length - n, tail) == 0) return slot.refCount;
    }
    return 0;
}

TEST_F(ResultWindows, NoCharacterReadsNothingAndTheDialoguesTextsAreHeldUntilTheRelease)
{
    Nubi::P2P::ResultPreloadContext preload;
    using Nubi::P2P::resultCacheSlotState;
    using Nubi::P2P::resultTextSlotState;
    const int opens = Nubi::P2P::resultSynchronousOpens();
    Nubi::P2P::resultPreloadCharacter(-1, preload);
    EXPECT_EQ(Nubi::P2P::resultSynchronousOpens(), opens) << "no archive is opened for no character";
    for (int kind : {Nubi::P2P::kResultDialogueLayout, Nubi::P2P::kResultPointLayout, Nubi::P2P::kResultSetLayout})
        EXPECT_EQ(resultCacheSlotState(kind, 0), 0) << kind;
    EXPECT_EQ(resultTextSlotState(0), 0);
    EXPECT_EQ(resultTextSlotState(1), 0);
    EXPECT_EQ(referencesOf("vs_win_F1Japanese.narc"), 0);
    EXPECT_EQ(referencesOf("vs_winJapanese.mtx"), 0);

    // A character queues the winner dialogue's font and table, each once.
    Nubi::P2P::resultPreloadCharacter(11, preload);
    Nubi::P2P::resultPreloadCharacter(12, preload);
    EXPECT_EQ(resultCacheSlotState(Nubi::P2P::kResultDialogueLayout, 0), 2);
    EXPECT_EQ(resultTextSlotState(0), 1);
    EXPECT_EQ(resultTextSlotState(1), 1);
    EXPECT_EQ(referencesOf("vs_win_F1Japanese.narc"), 1);
    EXPECT_EQ(referencesOf("vs_winJapanese.mtx"), 1);

    Nubi::P2P::resultWindowsRelease();
    EXPECT_EQ(resultTextSlotState(0), 0);
    EXPECT_EQ(resultTextSlotState(1), 0);
    EXPECT_EQ(referencesOf("vs_win_F1Japanese.narc"), 0);
    EXPECT_EQ(referencesOf("vs_winJapanese.mtx"), 0);
}

TEST_F(ResultWindows, AReadyCacheOpensNoArchiveWhenTheWindowsOpen)
{
    Nubi::P2P::ResultPreloadContext preload;
    Nubi::P2P::resultPreloadCharacter(11, preload);
    EXPECT_EQ(Nubi::P2P::resultCacheSlotState(Nubi::P2P::kResultCharacterPicture, 11), 2);
    EXPECT_EQ(Nubi::P2P::resultCacheSlotState(Nubi::P2P::kResultDialogueLayout, 0), 2);
    const int before = Nubi::P2P::resultSynchronousOpens();
    ResultContext context;
    context.winnerCharacter = 11;
    context.setLength = 2;
    startSequence(2, context);
    EXPECT_EQ(Nubi::P2P::resultSynchronousOpens(), before) << "dialogue, point and set display from the cache";
    ASSERT_NE(manager->dialogue(), nullptr);
    EXPECT_NE(manager->dialogue()->scenePlayer(), nullptr);
    // An id outside 0..23 reads no picture and does not crash.
    Nubi::P2P::resultPreloadCharacter(24, preload);
    Nubi::P2P::resultPreloadCharacter(-7, preload);
    EXPECT_EQ(Nubi::P2P::characterPictureEntry(24), -1);
    EXPECT_EQ(Nubi::P2P::characterPictureEntry(0), 3);
    EXPECT_EQ(Nubi::P2P::characterPictureEntry(23), 0);
}

// The finish banner of a decided four-player game (two people and two computers there; four
// computers here) names how the game was finished, and shows the finishing chain's number only
// beside a chain finish. Three players lose at once to an attack of the winner's (or to none),
// garbage standing in their top rows; the banner is read once the point display has opened.
class FinishBanner : public EightPlayerScene {
protected:
    // The pattern the banner's word shows, and the texts the display wrote.
    static int wordPattern(Nubi::PointGet* display)
    {
        Flitmark::LayerHandle layer = display->scenePlayer()->findLayer("finish");
        Flitmark::CastHandle word = layer ? layer->findCast("finish_word") : Flitmark::CastHandle();
        Flitmark::ImageCast* image = word ? Flitmark::asImageCast(word.get()) : nullptr;
        return image ? image->cropIndex(0) : -1;
    }

    // Once the game runs, every player but the winner loses at once, each after an attack of
    // the winner's when `attacked` (a chain of `chain` links with its field and Blaze-phase flags).
    static void loseAllBut(int winner, bool attacked, int chain, uint32_t flags)
    {
        Nubi::Manager* manager = Nubi::managerInstance;
        if (!manager || !manager->isRunning()) return;
        for (int slot = 0; slot < 4; ++slot) {
            Nubi::Player::NubiPlayerBase* player = manager->getMatchPlayer(slot);
            Nubi::Field::NubiFieldBase* field = player ? player->getField() : nullptr;
            if (slot == winner || !field || player->hasLost()) continue;
            if (attacked) player->attackHistory().push(winner, chain, 30, flags);
            if (Nubi::FieldCell* top = field->cellAt(1, field->getSpawnRow())) top->kind = Nubi::kKindOjama;
            player->loseField();
        }
    }
};

TEST_F(FinishBanner, TheWordNamesTheFinishAndTheChainNumberStandsOnlyBesideAChainFinish)
{
    constexpr int kWinner = 2;
    struct Case {
        const char* what;
        bool attacked;
        int chain;
        uint32_t flags;  // the attack's field flag, its Blaze-phase flag in the second byte
        int pattern;     // 0 finish, 1 chain finish, 2 and 3 the attacks' own, 5 no attack
        const char16_t* number;
    };
    const Case cases[] = {
        {"a 6-chain", true, 6, 0, 1, u"6"},
        {"a single attack", true, 1, 0, 0, nullptr},
        {"an attack in the Blaze phase", true, 6, 0x100, 3, nullptr},
        {"an attack with its field flag", true, 6, 0x1, 2, nullptr},
        {"no attack", false, 0, 0, 5, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Nubi::P8P::cNubi8P* scene = startFour(SceneId::Match8P, 0);
        ASSERT_NE(scene, nullptr);
        // Every game of the set is lost the same way, as soon as it runs.
        ASSERT_TRUE(runUntil([&c] {
            loseAllBut(kWinner, c.attacked, c.chain, c.flags);
            const auto* display = Nubi::PointGetNormal::pointGetTypeNormalInstance;
            return display && display->state() >= 2;
        }, 60 * 60)) << "the point display opens after the winner dialogue";
        ASSERT_EQ(Nubi::managerInstance->getWinnerTeam(), Nubi::managerInstance->getMatchPlayer(kWinner)->getTeam());
        auto* display = Nubi::PointGetNormal::pointGetTypeNormalInstance;
        ASSERT_NE(display->scenePlayer(), nullptr);
        EXPECT_EQ(wordPattern(display), c.pattern);
        std::vector<std::u16string> texts;
        for (const MessageManager* text : livingChildrenOf<MessageManager>(display))
            if (!writtenText(text).empty()) texts.push_back(writtenText(text));
        if (c.number) {
            ASSERT_EQ(texts.size(), 1u);
            EXPECT_EQ(texts[0], c.number);
        } else {
            EXPECT_TRUE(texts.empty()) << "a number beside a banner that counts no chain";
        }
        TearDown();
        SetUp();
    }
}


// The chain number is a part of its banner: from the result's start (the winner dialogue's
// entry, the number written) through the banner's entry, its rest and its exit, the number is
// drawn on exactly the frames the banner is, and always on the banner.
TEST_F(FinishBanner, TheChainNumberIsDrawnOnlyOnItsBannerFromTheResultsStartToItsEnd)
{
    constexpr int kWinner = 2;
    ASSERT_NE(startFour(SceneId::Match8P, 0), nullptr);
    int bannerFrames = 0, numberFrames = 0, resultFrame = 0;
    std::vector<int> numberAlone;
    ASSERT_TRUE(runUntil([&] {
        loseAllBut(kWinner, true, 5, 0);
        Nubi::PointGet* display = Nubi::PointGetNormal::pointGetTypeNormalInstance;
        if (!display) return false;
        ++resultFrame;
        const std::optional<Box> banner = bannerDrawn(display);
        const std::vector<Point> numbers = textsDrawn(display);
        bannerFrames += banner ? 1 : 0;
        numberFrames += numbers.empty() ? 0 : 1;
        for (const Point& number : numbers)
            if (!banner || !banner->contains(number)) numberAlone.push_back(resultFrame);
        // Shown long enough, a decide press closes the windows and the banner goes out. No
        // press before: the dialogue is not skipped, so the banner plays its whole entry.
        if (display->state() == 2 && display->minimumTime() == 0) pressOnce(menuInputPlayer, ::Input::kButtonKey0);
        return display->isDone();
    }, 60 * 60)) << "the banner comes, rests and goes out";
    EXPECT_GT(numberFrames, 0) << "the chain finish shows its number";
    EXPECT_EQ(numberFrames, bannerFrames) << "the number comes and goes with its banner";
    EXPECT_TRUE(numberAlone.empty()) << "frames of the result where the number stands off its banner: "
                                     << ::testing::PrintToString(numberAlone);
}

} // namespace
} // namespace result_windows_test
