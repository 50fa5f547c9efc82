// Scene 9 through the scene switcher: the 2-player scene reaches play and leaves with every
// archive it opens present or missing, and its views draw the fields where a person sees them.
#include "GeneratedMatchScene.h"
#include "PresentTextures.h"
#include "match/MatchSetup.h"
#include "RecordingGraphic.h"

#include "formats/DdsWriter.h"
#include "formats/NarcWriter.h"
#include "match/InGameSceneFixture.h"
#include "match/MatchSceneFactory.h"
#include "match/NubiManager.h"
#include "match/Operate.h"
#include "match/Player.h"
#include "presentation/ChainHint.h"
#include "presentation/CutIn2P.h"
#include "presentation/CurrentSkin.h"
#include "presentation/FieldBgBlaze2P.h"
#include "presentation/FieldNubi2P.h"
#include "presentation/cNubi2P.h"
#include "presentation/NubiField2P.h"
#include "presentation/PresentGfx.h"
#include "graphic/DrawList.h"
#include "graphic/Fade.h"
#include "graphic/NowloadingScreen.h"
#include "presentation/Effect2P.h"
#include "graphic/ResTex.h"
#include "platform/vyn/Vyn.h"
#include "platform/vyn/VynTest.h"
#include "rules/BlazeField.h"
#include "rules/NubiFieldBase.h"
#include "runtime/DownloadContent.h"
#include "runtime/FileArchive.h"
#include "runtime/Input.h"
#include "runtime/ResDat.h"
#include "support/TempAssetRoot.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace scene9_test {

namespace {

using namespace Nubi::P2P;
using Bytes = std::vector<uint8_t>;
using namespace Formats;

Bytes smallDds(uint32_t width, uint32_t height) { return presentSolidDds(width, height, 0xC0, 0xC0, 0xC0); }

// An archive whose members up to `last` are small textures.
Bytes textureArchive(int last) { return presentArchiveOf(std::vector<Bytes>(size_t(last) + 1, smallDds(8, 8))); }

std::string characterArchive(int character)
{
    return std::string("nubi/field_bg2p/field_bg2p_") + Nubi::P2P::characterArchiveCode(character) + ".narc";
}

// Everything the scene opens, each under the name it is opened by.
std::vector<std::string> sceneArchives()
{
    std::vector<std::string> names = {"nubi/nubi2P/nubi2P.narc",        "nubi/info_boost/info_boost.narc",
                                      "cutin/cutin_2p/cutin_2p.narc",   "nubi/sousai_2p/sousai_2p.narc",
                                      "vost/Nubi/menu/vyn3_nubi_menu.narc", "nubi/nubi2P/nubi_tide.dat"};
    for (int c = 0; c < 24; ++c) names.push_back(characterArchive(c));
    return names;
}

class PresentScene9 : public ::testing::Test, protected SwitchedSceneFixture {
protected:
    void SetUp() override
    {
        fileSystemInit();
        resDatSystemInit();
        startSystems();
        setPresentGfx(&g);
        // The draw pass empties the layers every frame; frames run here without one.
        beforeTasks = [] { drawListClearHeads(); };
    }
    void TearDown() override
    {
        stopSystems();
        setPresentGfx(nullptr);
        resDatSystemTerm();
        fileSystemTerm();
    }

    void writeAssets(TempAssetRoot& root, const std::string& missing)
    {
        for (const std::string& name : sceneArchives()) {
            if (name == missing) continue;
            if (name.size() > 4 && name.substr(name.size() - 4) == ".dat") root.write(name, smallDds(16, 16));
            else root.write(name, textureArchive(name.find("nubi2P.narc") != std::string::npos ? 50 : 1));
        }
    }

    // Draw what the frame queued, as the draw pass does (hidden objects are left out).
    void drawQueued()
    {
        for (int layer = kDrawListLayers - 1; layer >= 0; --layer)
            for (DrawList::Obj* o = drawListHeads[layer]; o; o = o->nextInLayer)
                if (!o->isHidden()) o->draw();
        drawListClearHeads();
    }

    RecordingGraphic g;
};

TEST_F(PresentScene9, EachMissingArchiveStillLetsTheMatchPlayAndLeave)
{
    std::vector<std::string> cases = {""};
    for (const char* name : {"nubi/nubi2P/nubi2P.narc", "nubi/info_boost/info_boost.narc",
                                    "cutin/cutin_2p/cutin_2p.narc", "nubi/sousai_2p/sousai_2p.narc",
                                    "vost/Nubi/menu/vyn3_nubi_menu.narc", "nubi/nubi2P/nubi_tide.dat"})
        cases.push_back(name);
    matchSetupSolo(1, 2);
    cases.push_back(characterArchive(matchSettings.entries[0].character));
    cases.push_back("every archive");
    for (const std::string& missing : cases) {
        SCOPED_TRACE(missing);
        TempAssetRoot root;
        if (missing != "every archive") writeAssets(root, missing);
        matchSetupSolo(1, 2);
        ASSERT_TRUE(sceneSwitchStart(SceneId::Match2P));
        // The set-up, then the first game's 16 frames of fade in.
        ASSERT_TRUE(runUntilState(Nubi::Main::SceneState::Play, 80));
        auto* scene = dynamic_cast<cNubi2P*>(Nubi::Main::inGameScene);
        ASSERT_NE(scene, nullptr);
        EXPECT_NE(scene->getFieldView(0), nullptr);
        EXPECT_NE(scene->getFieldView(1), nullptr);
        const bool skinThere = missing != "nubi/nubi2P/nubi_tide.dat" && missing != "every archive";
        EXPECT_EQ(scene->getPieceTexture() != nullptr, skinThere);
        EXPECT_EQ(scene->getDigitTexture() != nullptr, missing != "nubi/nubi2P/nubi2P.narc" && missing != "every archive");
        for (int f = 0; f < 30; ++f) {
            frame();
            drawQueued();
            ASSERT_EQ(g.matrixDepth(), 0);
            ASSERT_EQ(g.popUnderflows, 0);
        }
        scene->exitMatch(ExitReason::MainMenu);
        ASSERT_TRUE(runUntilScene(SceneId::MainMenu, 60));
        EXPECT_EQ(Nubi::Main::inGameScene, nullptr);
        EXPECT_EQ(nubi2PScene, nullptr);
        EXPECT_EQ(currentSkin.data.get(), nullptr);
        stopSystems();
        // Each case starts with nothing cached from the one before.
        resDatSystemTerm();
        fileSystemTerm();
        fileSystemInit();
        resDatSystemInit();
        startSystems();
        beforeTasks = [] { drawListClearHeads(); };
    }
}

TEST_F(PresentScene9, BothFieldsDrawWhereAPersonSeesThem)
{
    TempAssetRoot root;
    writeAssets(root, "");
    matchSetupSolo(1, 2);
    scriptHumans();
    ASSERT_TRUE(sceneSwitchStart(SceneId::Match2P));
    ASSERT_TRUE(runUntilState(Nubi::Main::SceneState::Play, 40));
    auto* scene = dynamic_cast<cNubi2P*>(Nubi::Main::inGameScene);
    ASSERT_NE(scene, nullptr);
    for (int f = 0; f < 200; ++f) {
        frame();
        g.reset();
        drawQueued();
    }
    // Field backgrounds: the 400 x 725 picture at each field's origin.
    int backgrounds = 0;
    for (size_t i = 0; i + 3 < g.vertices.size(); ++i) {
        const auto& v = g.vertices;
        if (v[i].u == 0 && v[i].v == 0 && v[i + 3].u == 400 && v[i + 3].v == 720) {
            ++backgrounds;
            EXPECT_EQ(v[i].x, 272.0f);
            EXPECT_EQ(v[i].y, 159.0f);
            EXPECT_EQ(v[i + 3].x, 672.0f);
            EXPECT_EQ(v[i + 3].y, 884.0f);
        }
        if (v[i].u == 400 && v[i].v == 0 && v[i + 3].u == 0 && v[i + 3].v == 720) {
            ++backgrounds;  // the right field's picture is mirrored
            EXPECT_EQ(v[i].x, 1248.0f);
            EXPECT_EQ(v[i + 3].x, 1648.0f);
        }
    }
    EXPECT_EQ(backgrounds, 2);
    // Scores: the digits stand under each field, the last of eight places at base + 280
    // (the left field's base 78 pixels in, the right one's at its edge).
    int lastDigits = 0;
    for (size_t i = 0; i + 5 < g.vertices.size(); ++i) {
        const auto& v = g.vertices[i];
        if (v.y != 884.0f || g.vertices[i + 5].y != 944.0f) continue;
        if (v.x == 272.0f + 78.0f + 280.0f || v.x == 1248.0f + 280.0f) ++lastDigits;
    }
    EXPECT_EQ(lastDigits, 2);
    // Pieces were laid in the fields by now, and the matrix stack is balanced.
    auto* field0 = static_cast<NubiField2P*>(scene->getFieldView(0));
    ASSERT_NE(field0, nullptr);
    EXPECT_EQ(g.matrixDepth(), 0);
    EXPECT_EQ(g.popUnderflows, 0);
    // The chain hint listens to its field while both live.
    ChainHint* hint = field0->getChainHint();
    ASSERT_NE(hint, nullptr);
    EXPECT_EQ(hint->field, field0->getField());
}

TEST_F(PresentScene9, TheCabinetsKeysMoveSlotZerosPieceInTheStartUpMatch)
{
    TempAssetRoot root;
    writeAssets(root, "");
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / "tumbalo_scene9_keys";
    std::filesystem::create_directories(dir);
    std::ofstream(dir / "cabinet_settings.txt") << "start_match = computer\n";
    VynTest::reset((dir.string() + "/").c_str());
    matchSettings = MatchSettings{};
    // The start-up path chooses the scene and the match, as at power-on.
    const int32_t scene = matchStartShortcut(SceneId::Notice, false);
    ASSERT_EQ(scene, SceneId::Match2P);
    ::Input::InputPf* input = ::Input::InputPf::create();
    ASSERT_NE(input, nullptr);
    // The buttons reach the players only through the platform library, as in the frame loop.
    readInputs = [input] {
        Core_execute();
        input->pollAll();
    };
    ASSERT_TRUE(sceneSwitchStart(scene));
    ASSERT_TRUE(runUntilState(Nubi::Main::SceneState::Play, 40));
    auto* manager = Nubi::managerInstance;
    ASSERT_NE(manager, nullptr);
    auto* player = dynamic_cast<Nubi::Player::NubiPlayerBase*>(manager->getPlayer(0));
    ASSERT_NE(player, nullptr);
    EXPECT_FALSE(player->isComputer());
    auto* op = dynamic_cast<Nubi::Operate::NubiOperateBase*>(player->getOperator());
    ASSERT_NE(op, nullptr);
    ASSERT_TRUE(runUntil([op] { return op->isActive(); }, 300)) << "slot 0 gets a piece";

    // Untouched, the piece keeps its column.
    const int start = op->getColumn();
    for (int f = 0; f < 8; ++f) frame();
    EXPECT_EQ(op->getColumn(), start);

    // The lever held left: one step at once, one more at the first repeat (12 frames on).
    VynTest::press(kVynInputLeft);
    for (int f = 0; f < 14; ++f) frame();
    VynTest::release(kVynInputLeft);
    frame();
    const int left = op->getColumn();
    EXPECT_EQ(left, std::max(1, start - 2)) << "from column " << start;

    // Tapped right three times: three steps.
    for (int tap = 0; tap < 3; ++tap) {
        VynTest::press(kVynInputRight);
        frame();
        VynTest::release(kVynInputRight);
        frame();
    }
    EXPECT_EQ(op->getColumn(), left + 3);
    // The computer's slot never reads the cabinet.
    auto* other = dynamic_cast<Nubi::Player::NubiPlayerBase*>(manager->getPlayer(1));
    ASSERT_NE(other, nullptr);
    EXPECT_TRUE(other->isComputer());

    readInputs = nullptr;
    ::Input::InputPf::destroy();
    std::filesystem::remove_all(dir);
}

TEST_F(PresentScene9, TheBlazeSideOfAFieldResetsTheDepthAndKeepsItsFrame)
{
    TempAssetRoot root;
    writeAssets(root, "");
    matchSetupSolo(0, 2);
    ASSERT_TRUE(sceneSwitchStart(SceneId::Match2P));
    ASSERT_TRUE(runUntilState(Nubi::Main::SceneState::Play, 40));
    auto* scene = dynamic_cast<cNubi2P*>(Nubi::Main::inGameScene);
    ASSERT_NE(scene, nullptr);
    auto* view = static_cast<NubiField2P*>(scene->getFieldView(0));
    ASSERT_NE(view, nullptr);
    auto* background = dynamic_cast<FieldBgBlaze2P*>(view->getBackground());
    ASSERT_NE(background, nullptr) << "a Blaze match gives its fields the Blaze background";
    auto* field = dynamic_cast<Nubi::Field::BlazeField*>(view->getField());
    ASSERT_NE(field, nullptr);

    // The quads of the whole screen at depth 200 (the depth reset) and the frame's top bar
    // of the left field (-18, -52 from its corner, 440 wide, texels from (4, 4)).
    auto count = [this](int* resets, int* topBars) {
        *resets = *topBars = 0;
        for (const auto& r : g.rects)
            if (r.z == 200.0f && r.x == 0.0f && r.y == 0.0f && r.w == 1920.0f && r.h == 1080.0f) ++*resets;
        for (size_t i = 0; i + 3 < g.vertices.size(); ++i) {
            const auto& v = g.vertices;
            if (v[i].x == 272.0f - 18.0f && v[i].y == 159.0f - 52.0f && v[i].u == 4.0f && v[i].v == 4.0f &&
                v[i + 1].x == 272.0f + 422.0f && v[i + 1].y == 159.0f - 52.0f && v[i + 1].u == 444.0f)
                ++*topBars;
        }
    };
    struct Case {
        uint8_t blazeSide;
        int resets;
    };
    // The field view resets the depth once a frame while a field shows its Blaze side, and
    // each Blaze background once more before it draws.
    for (const Case c : {Case{0, 0}, Case{1, 2}, Case{0, 0}}) {
        frame();
        field->inBlazeView = c.blazeSide;
        EXPECT_EQ(background->inBlazeState(), c.blazeSide != 0);
        g.reset();
        drawQueued();
        int resets = 0, topBars = 0;
        count(&resets, &topBars);
        EXPECT_EQ(resets, c.resets) << int(c.blazeSide);
        EXPECT_EQ(topBars, 1) << int(c.blazeSide);
        EXPECT_EQ(g.matrixDepth(), 0);
        EXPECT_EQ(g.popUnderflows, 0);
    }
    // Both fields on their Blaze side: the view's reset once in the frame, and one for each
    // background.
    frame();
    field->inBlazeView = 1;
    auto* other = dynamic_cast<Nubi::Field::BlazeField*>(static_cast<NubiField2P*>(scene->getFieldView(1))->getField());
    ASSERT_NE(other, nullptr);
    other->inBlazeView = 1;
    g.reset();
    drawQueued();
    int resets = 0, topBars = 0;
    count(&resets, &topBars);
    EXPECT_EQ(resets, 3);
    field->inBlazeView = 0;
    other->inBlazeView = 0;
}

TEST_F(PresentScene9, ReplaySkinsAndDecorationsChooseTheSkin)
{
    uint8_t status[kContentStatusEntries] = {};
    status[401] = 2;  // skin 15
    status[445] = 2;  // skin 59
    status[460] = 2;  // content past skin 59 is never a skin
    static uint32_t next = 0;
    auto fixed = [](uint16_t n) { return next < n ? next : 0u; };
    struct Case {
        int sceneKind, matchKind;
        bool hasReplay;
        int replaySkin;
        bool hasDecoration;
        int decorationSkin, perMatch;
        bool downloads;
        uint32_t draw;
        int skin;
    };
    const Case cases[] = {
        {1, 3, true, 7, true, 3, -1, false, 0, 7},      // replay skin
        {1, 3, true, 99, true, 3, -1, false, 0, 0},     // replay skin 99 is unknown
        {1, 3, false, 7, true, 3, -1, false, 0, 0},     // no replay player
        {3, 0, false, 0, true, 5, -1, false, 0, 0},     // attract demo
        {1, 0, false, 0, false, 5, -1, false, 0, 0},    // no decoration for the rule
        {1, 0, false, 0, true, 14, -1, false, 0, 14},
        {1, 0, false, 0, true, 0, -1, false, 0, 0},
        {1, 0, false, 0, true, 60, -1, false, 0, 0},
        {1, 0, false, 0, true, -1, 9, false, 3, 9},     // random, already drawn this match
        {1, 0, false, 0, true, -1, -1, false, 14, 14},  // random among built-in skins
        {1, 0, false, 0, true, -1, -1, false, 15, 0},   // 15 choices only without downloads
        {1, 0, false, 0, true, -1, -1, true, 15, 15},
        {1, 0, false, 0, true, -1, -1, true, 16, 59},
        {1, 0, false, 0, true, -1, -1, true, 17, 0},
    };
    for (const Case& c : cases) {
        cNubi2P::SkinChoice choice;
        choice.sceneKind = c.sceneKind;
        choice.matchKind = c.matchKind;
        choice.hasReplay = c.hasReplay;
        choice.replaySkin = c.replaySkin;
        choice.hasDecoration = c.hasDecoration;
        choice.decorationSkin = c.decorationSkin;
        choice.perMatchSkin = c.perMatch;
        choice.contentStatus = c.downloads ? status : nullptr;
        next = c.draw;
        choice.random = +fixed;
        EXPECT_EQ(cNubi2P::chooseSkin(choice), c.skin) << c.replaySkin << " " << c.decorationSkin << " " << c.draw;
    }
}

class Scene9Frames : public GeneratedMatchScene {};

// The loading screen is held while the scene is built and let go when its first game is about
// to fade in; the scene never holds it again for the further games.
TEST_F(Scene9Frames, TheLoadingScreenShowsUntilTheFirstGameFadesIn)
{
    matchSetupLocal(1, 2, 2);
    ASSERT_TRUE(sceneSwitchStart(SceneId::Match2P));
    ASSERT_TRUE(runUntil([] { return Nubi::Main::inGameScene != nullptr; }, 5));
    EXPECT_TRUE(Nubi::Main::inGameScene->loadingHeld);
    EXPECT_NE(nowloadingHolder, nullptr);
    bool passedLoading = false;
    ASSERT_TRUE(runUntil(
        [&] {
            const Nubi::Main::SceneState s = Nubi::Main::inGameScene->state;
            if (s == Nubi::Main::SceneState::LoadingLeave && nowloadingHolder) passedLoading = true;
            return s == Nubi::Main::SceneState::Play;
        },
        600));
    EXPECT_TRUE(passedLoading);
    EXPECT_FALSE(Nubi::Main::inGameScene->loadingHeld);
    EXPECT_EQ(nowloadingHolder, nullptr);
}

// The scene is built behind a full fade of the colour the screen before it left: black when
// that screen went out through black, white otherwise; the first game's fade in then takes it
// away, and the game is in full view when play begins.
TEST_F(Scene9Frames, TheSceneIsBuiltBehindAFullFadeThatTheFirstGameTakesAway)
{
    struct Case {
        float before, built;
    };
    const Case cases[] = {{-3.0f, -16.0f}, {-16.0f, -16.0f}, {0.0f, 16.0f}, {5.0f, 16.0f}};
    for (const Case& c : cases) {
        fadeLevel = c.before;
        matchSetupLocal(1, 2, 2);
        ASSERT_TRUE(sceneSwitchStart(SceneId::Match2P));
        ASSERT_TRUE(runUntil([] { return Nubi::Main::inGameScene != nullptr; }, 5));
        EXPECT_EQ(fadeLevel, c.built) << c.before;
        // Still full while the loading screen stands in front of the set-up.
        ASSERT_TRUE(runUntil([] { return Nubi::Main::inGameScene->state == Nubi::Main::SceneState::LoadingLeave; }, 600));
        EXPECT_EQ(fadeLevel, c.built) << c.before;
        ASSERT_TRUE(runUntilState(Nubi::Main::SceneState::Play, 600));
        EXPECT_EQ(fadeLevel, 0.0f) << c.before;
        stopSystems();
        startSystems();
    }
}

// With the loading screen of the generated root up, the first game waits for it to play
// "out" (stepped by the frame, as the frame loop does while it is held) before it fades in.
TEST_F(Scene9Frames, TheFirstGameWaitsForTheLoadingScreenToPlayOut)
{
    NowloadingScreen* screen = NowloadingScreen::create();
    ASSERT_NE(screen->scenePlayer, nullptr) << "common/loading.narc with scene and layer \"loading\"";
    const int32_t out = screen->animationId("out");
    ASSERT_GE(out, 0);
    beforeTasks = [] {
        drawListClearHeads();
        if (nowloadingHolder && nowloadingHolder->screen) nowloadingHolder->screen->step();
    };
    matchSetupLocal(1, 2, 2);
    ASSERT_TRUE(sceneSwitchStart(SceneId::Match2P));
    ASSERT_TRUE(runUntil([] { return Nubi::Main::inGameScene != nullptr; }, 5));
    int waitFrames = 0;
    bool outWhileWaiting = true;
    bool heldWhileWaiting = true;
    const bool playing = runUntil(
        [&] {
            const Nubi::Main::SceneState s = Nubi::Main::inGameScene->state;
            if (s == Nubi::Main::SceneState::LoadingWait) {
                ++waitFrames;
                outWhileWaiting = outWhileWaiting && screen->currentAnimation() == out;
                heldWhileWaiting = heldWhileWaiting && nowloadingHolder && screen->requested();
            }
            return s == Nubi::Main::SceneState::Play;
        },
        600);
    const int32_t lastAnimation = screen->currentAnimation();
    const bool requestedAfter = screen->requested();
    beforeTasks = [] { drawListClearHeads(); };
    NowloadingScreen::destroy();
    ASSERT_TRUE(playing);
    // "out" lasts 16 frames: the scene waits while it plays, the screen stepped once a frame.
    EXPECT_GE(waitFrames, 15);
    EXPECT_LE(waitFrames, 18);
    EXPECT_TRUE(outWhileWaiting) << "\"loop\" does not take over from \"out\"";
    EXPECT_TRUE(heldWhileWaiting) << "the screen stays up while it plays out";
    EXPECT_EQ(lastAnimation, out);
    EXPECT_FALSE(requestedAfter) << "the scene's reference is let go once it has played out";
    EXPECT_EQ(nowloadingHolder, nullptr);
}

// Counters 9 and 10 of each player's record run down by one a frame until they are 0; the
// others are left to their owners.
TEST_F(Scene9Frames, CountersNineAndTenRunDownOnceAFrame)
{
    ASSERT_TRUE(startMatch(1));
    auto* scene = dynamic_cast<cNubi2P*>(Nubi::Main::inGameScene);
    ASSERT_NE(scene, nullptr);
    Effect2P* fx = scene->getEffects();
    ASSERT_NE(fx, nullptr);
    // No effect raises them yet: they are set here as one would.
    auto& counts = const_cast<Effect2P::Counters&>(fx->counters(3)).counts;
    counts[8] = 2;
    counts[9] = 2;
    counts[10] = 1;
    frame();
    EXPECT_EQ(counts[8], 2);
    EXPECT_EQ(counts[9], 1);
    EXPECT_EQ(counts[10], 0);
    frame();
    frame();
    EXPECT_EQ(counts[9], 0);
    EXPECT_EQ(counts[10], 0);
}

} // namespace

} // namespace scene9_test
