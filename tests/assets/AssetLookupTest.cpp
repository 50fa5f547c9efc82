// Every name the game looks up in its assets must be answered by the generated asset root:
// start-up with the loading screen and a whole computer-versus-computer match of each rule
// family, played through the 2-player match scene with its presentation and sound, run
// headless with a recorder of every lookup, and any lookup the root could not answer fails
// the test. Screens added later extend these runs.

#include "graphic/DrawList.h"
#include "graphic/Flitmark/Allocator.h"
#include "graphic/Flitmark/Layer.h"
#include "graphic/Flitmark/Project.h"
#include "graphic/Flitmark/Scene.h"
#include "graphic/ResFlitmarkProject.h"
#include "match/HeadlessMatch.h"
#include "match/InGameSceneFixture.h"
#include "match/MatchSetup.h"
#include "match/NubiManager.h"
#include "match/ReplayInfoDisp.h"
#include "presentation/HandiAllRetDisp.h"
#include "presentation/HandiMenu.h"
#include "presentation/cNubi2P.h"
#include "presentation/PauseMenu.h"
#include "menu/PlayerIconResource.h"
#include "ranking/InternetGreetingData.h"
#include "graphic/Sprite.h"
#include "platform/SysThread.h"
#include "platform/AssetReport.h"
#include "runtime/FileArchive.h"
#include "runtime/shell/FrameLoop.h"
#include "runtime/Memory.h"
#include "graphic/NowloadingScreen.h"
#include "runtime/ResDat.h"
#include "runtime/Scene.h"
#include "runtime/SoundSystemXAudio2.h"
#include "runtime/shell/SystemInit.h"
#include "runtime/shell/SystemStartupTask.h"
#include "support/AssetLookupLog.h"
#include "support/ScopedCabinetFolder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <mutex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace asset_lookup_test {

namespace {

using LookupLog = AssetLookupLog;

// A fresh platform library on a data folder of its own, the recorder installed; the test
// runs in the build folder, where the generated root is.
class AssetLookupTest : public ::testing::Test {
protected:
    void SetUp() override { assetLookupRecorder = &log_; }
    void TearDown() override { assetLookupRecorder = nullptr; }

    void expectAnswered()
    {
        EXPECT_TRUE(log_.misses().empty()) << "lookups the generated root cannot answer:\n" << log_.listedMisses();
    }

    ScopedCabinetFolder cabinet_;
    LookupLog log_;
};

TEST_F(AssetLookupTest, StartUpAndTheLoadingScreenFindEverything)
{
    SystemInit();
    new SystemStartupTask(nullptr, 1);
    for (int i = 0; i < 3000 && !currentSceneTask; ++i) {
        ASSERT_TRUE(frameLoopTurn());
        sysSleepMs(1);
    }
    EXPECT_NE(currentSceneTask, nullptr) << "start-up reaches the first scene";
    // The loading screen runs "in" and then "loop".
    bool held = false;
    nowloadingAcquire(&held);
    NowloadingScreen* screen = NowloadingScreen::instance();
    ASSERT_NE(screen, nullptr);
    for (int i = 0; i < 120 && !screen->loopStarted; ++i) ASSERT_TRUE(frameLoopTurn());
    EXPECT_TRUE(screen->loopStarted);
    nowloadingRelease(&held);
    SystemTerm();
    sceneSwitchEnabled = false;
    currentSceneTask = nullptr;

    EXPECT_TRUE(log_.saw(AssetLookupKind::Archive));
    EXPECT_TRUE(log_.saw(AssetLookupKind::Member));
    EXPECT_TRUE(log_.saw(AssetLookupKind::Scene));
    EXPECT_TRUE(log_.saw(AssetLookupKind::Layer));
    EXPECT_TRUE(log_.saw(AssetLookupKind::Animation));
    EXPECT_TRUE(log_.saw(AssetLookupKind::Texture));
    EXPECT_TRUE(log_.saw(AssetLookupKind::Text));
    expectAnswered();
}

TEST_F(AssetLookupTest, ComputerMatchesOfBothRuleFamiliesFindEverything)
{
    // 0 Blaze, 1 classic.
    for (int rule : {0, 1}) {
        SCOPED_TRACE(rule == 0 ? "Blaze" : "classic");
        Nubi::HeadlessMatch::Config config;
        config.rule = rule;
        config.players = 2;
        config.computers = 2;
        config.seed = 11 + uint32_t(rule);
        // A strong computer against a weak one decides the set in a few minutes of play.
        config.comLevels[0] = 9;
        config.comLevels[1] = 1;
        config.frameLimit = 60 * 60 * 30;
        const Nubi::HeadlessMatch::Result result = Nubi::HeadlessMatch::run(config);
        EXPECT_TRUE(result.finished) << Nubi::HeadlessMatch::describe(result);
    }
    // The match control itself loads nothing by name; what the match shows and plays is looked
    // up by the scene's presentation and sound, and recorded here when they run.
    expectAnswered();
}

// Scene 9 through the scene switcher, as the game runs it, with the presentation and a live
// (silent) sound system: every archive, layout, texture and sound effect the match looks
// up on its way from loading to the result menu and out again is recorded. No frame is
// drawn; drawing reads what the scene loaded and looks nothing up by name.
class AssetLookupSceneNine : public AssetLookupTest, protected SwitchedSceneFixture {
protected:
    void SetUp() override
    {
        AssetLookupTest::SetUp();
        fileSystemInit();
        resDatSystemInit();
        soundSystem = new SoundSystemXAudio2;
        soundSystem->init();
        startSystems();
        // The draw pass empties the layers every frame; frames run here without one.
        beforeTasks = [] { drawListClearHeads(); };
    }
    void TearDown() override
    {
        stopSystems();
        drawListClearHeads();
        delete soundSystem;
        soundSystem = nullptr;
        resDatSystemTerm();
        fileSystemTerm();
        matchSettings = MatchSettings{};
        AssetLookupTest::TearDown();
    }

    // Two computers, a strong one against a weak one, so the set is decided in a few
    // minutes of play.
    static void setUpComputerMatch(int rule)
    {
        matchSetupLocal(rule, 2, 2);
        static constexpr int kStrength[2] = {9, 1};
        for (int slot = 0; slot < 2; ++slot) {
            MatchEntry& e = matchSettings.entries[slot];
            e.slotFlags = static_cast<uint16_t>((e.slotFlags & ~kSlotKindMask) | 2);
            e.comFlags = static_cast<uint16_t>(kStrength[slot] * 4);
        }
    }
};

TEST_F(AssetLookupSceneNine, ComputerMatchesOfBothRuleFamiliesThroughTheMatchSceneFindEverything)
{
    // 0 Blaze, 1 classic.
    for (int rule : {0, 1}) {
        SCOPED_TRACE(rule == 0 ? "Blaze" : "classic");
        setUpComputerMatch(rule);
        Nubi::Main::matchReturnSceneId = SceneId::CharacterSelect;
        ASSERT_TRUE(sceneSwitchStart(SceneId::Match2P));
        ASSERT_TRUE(runUntilScene(SceneId::Match2P, 5));
        auto* scene = dynamic_cast<Nubi::P2P::cNubi2P*>(Nubi::Main::inGameScene);
        ASSERT_NE(scene, nullptr) << "scene 9 is the 2-player match scene";
        if (rule == 1) {
            // The classic match also opens the handicap menu (all computers: key 7 confirms
            // them all) and the pause menu, which key 7 closes again through its animations.
            Nubi::P2P::cNubi2P::handicapMatch = true;
            ASSERT_TRUE(runUntilState(Nubi::Main::SceneState::HandicapMenu, 60 * 60));
            ASSERT_TRUE(runUntil([] { return Nubi::handicapMenu && Nubi::handicapMenu->frames > 20; }, 120));
            // The scene gives the menu the all-OK button with the keyboard's key too, and player
            // 1 is on the keys here.
            ASSERT_NE(Nubi::handicapMenu->allOkDisplay(), nullptr);
            ASSERT_NE(Nubi::handicapMenu->buttonKeysSheet(), nullptr);
            EXPECT_EQ(Nubi::handicapMenu->allOkDisplay()->caption->texture, Nubi::handicapMenu->buttonKeysSheet());
            pressOnce(0, ::Input::kButtonKey7);
            ASSERT_TRUE(runUntilState(Nubi::Main::SceneState::Play, 600));
            Nubi::P2P::cNubi2P::handicapMatch = false;
            scene->pauseRequested = 1;
            ASSERT_TRUE(runUntil([] { return Nubi::pauseMenu && Nubi::pauseMenu->state == Nubi::PauseMenu::kRun; }, 60));
            runUntil([] { return false; }, 40);
            pressOnce(0, ::Input::kButtonKey7);
            ASSERT_TRUE(runUntilState(Nubi::Main::SceneState::Play, 600)) << "the menu's result resumes the match";
            EXPECT_FALSE(scene->menu.open);
        }
        // Loading, the games of the set, the result windows, the result menu (state 16).
        ASSERT_TRUE(runUntilStatePassingResults(Nubi::Main::SceneState::Menu, 60 * 60 * 30));
        ASSERT_NE(scene->getManager(), nullptr);
        EXPECT_TRUE(scene->getManager()->isSetDecided());
        EXPECT_GE(scene->getManager()->getGameWins(0) + scene->getManager()->getGameWins(1), 1);
        // "Leave" (item 7): the scene tears down and goes to the return scene.
        scene->menu.chosen = 7;
        ASSERT_TRUE(runUntilScene(SceneId::CharacterSelect, 60));
        EXPECT_EQ(Nubi::Main::inGameScene, nullptr);
        stopSystems();
        startSystems();
        beforeTasks = [] { drawListClearHeads(); };
    }
    EXPECT_TRUE(log_.saw(AssetLookupKind::Archive));
    EXPECT_TRUE(log_.saw(AssetLookupKind::Member));
    EXPECT_TRUE(log_.saw(AssetLookupKind::File));
    expectAnswered();
}

// The layouts of the archives the match scene opens hold what its announcement, cut-ins,
// offset cut-in and pause menu play: each row names an archive's scene, a layer and an
// animation started on it; an animation that is waited on ends within its frames, and a
// "loop" never ends.
// A layout archive opened through the game's readers and, when named, one of its layers;
// everything is let go with it.
struct LayoutLayer {
    // The layout of an archive's member `entry` with its texture pack in the member after it.
    explicit LayoutLayer(const char* path, const char* sceneName = nullptr, const char* layerName = nullptr,
                         int entry = 0)
        : archive(fileOpenArchive(path, 0, true))
    {
        if (archive == kArchiveHandleNone) return;
        resource = new ResFlitmarkProject(nullptr, archive, entry, entry + 1);
        if (!sceneName || !resource->project()) return;
        if (const Flitmark::SceneHandle scene = resource->project()->findScene(sceneName))
            layer = scene->findLayer(layerName);
    }
    ~LayoutLayer()
    {
        delete resource;
        if (archive != kArchiveHandleNone) fileCloseArchive(archive);
    }
    LayoutLayer(const LayoutLayer&) = delete;
    LayoutLayer& operator=(const LayoutLayer&) = delete;

    uint32_t archive;
    ResFlitmarkProject* resource = nullptr;
    Flitmark::LayerHandle layer{};
};

TEST_F(AssetLookupTest, TheMatchSceneLayoutsHoldTheAnimationsTheScreensPlay)
{
    struct Row {
        const char* archive;
        const char* scene;
        const char* layer;
        const char* animation;
        int endsWithin;  // frames; 0: loops
        int entry = 0;   // the layout's member
    };
    const Row rows[] = {
        {"nubi/info_boost/info_boost.narc", "info_boost", "info_boost", "in", 120},
        {"nubi/info_boost/info_boost.narc", "info_boost", "pos_2p", "in", 120},
        {"nubi/info_boost/info_boost.narc", "info_boost", "pos_4p", "in", 120},
        {"cutin/cutin_2p/cutin_2p.narc", "kime1", "chara_bg", "typ_red", 120},
        {"cutin/cutin_2p/cutin_2p.narc", "kime2", "alpha_1", "typ_2p", 120},
        {"cutin/cutin_2p/cutin_2p.narc", "kime3", "ef", "typ_blue", 120},
        {"cutin/cutin_2p/cutin_2p.narc", "hangeki", "ef", "typ_1p", 120},
        {"cutin/cutin_2p/cutin_2p.narc", "blaze", "chara_bg", "typ_yellow", 120},
        {"nubi/sousai_2p/sousai_2p.narc", "sousai_2p", "sousai_2p", "in", 120},
        {"nubi/sousai_2p/sousai_2p.narc", "sousai_2p", "sousai_2p", "loop", 0},
        {"nubi/sousai_2p/sousai_2p.narc", "sousai_2p", "sousai_2p", "length", 120},
        {"nubi/sousai_2p/sousai_2p.narc", "sousai_2p", "sousai_2p", "out_win_1p", 120},
        {"nubi/sousai_2p/sousai_2p.narc", "sousai_2p", "sousai_2p", "out_win_2p", 120},
        {"nubi/sousai_2p/sousai_2p.narc", "sousai_2p", "sousai_2p", "out_draw", 120},
        {"vost/Nubi/menu/vyn3_nubi_menu.narc", "pause_menu", "pause_index_4", "in", 120},
        {"vost/Nubi/menu/vyn3_nubi_menu.narc", "pause_menu", "pause_index_2", "loop", 0},
        {"vost/Nubi/menu/vyn3_nubi_menu.narc", "pause_menu", "pause_index_6", "out", 120},
        {"vost/Nubi/menu/vyn3_nubi_menu.narc", "pause_menu", "pause_panel", "in_on", 120},
        {"vost/Nubi/menu/vyn3_nubi_menu.narc", "pause_menu", "pause_panel", "loop_off2", 0},
        {"vost/Nubi/menu/vyn3_nubi_menu.narc", "pause_menu", "pause_panel", "press", 120},
        {"vost/Nubi/menu/vyn3_nubi_menu.narc", "result_menu", "replay_panel", "out_off", 120},
        {"vost/Nubi/menu/vyn3_nubi_menu.narc", "result_menu", "time", "in", 120},
        {"vost/Nubi/menu/vyn3_nubi_menu.narc", "result_menu", "pause_baloon", "loop", 0},
        {"vost/Nubi/menu/vyn3_nubi_menu.narc", "pause_menu_s", "pause_index_3", "out", 120},
        // The match's layout-scene field effects: each plays "in" once, posed by its variant.
        {"nubi/nubi2P/nubi2P.narc", "effect_attack", "effect_attack", "in", 60, 13},
        {"nubi/nubi2P/nubi2P.narc", "effect_attack", "effect_attack", "typ_red", 5, 13},
        {"nubi/nubi2P/nubi2P.narc", "effect_attack", "effect_attack", "typ_green", 5, 13},
        {"nubi/nubi2P/nubi2P.narc", "effect_attack", "effect_attack", "typ_blue", 5, 13},
        {"nubi/nubi2P/nubi2P.narc", "effect_attack", "effect_attack", "typ_yellow", 5, 13},
        {"nubi/nubi2P/nubi2P.narc", "effect_attack", "effect_attack", "typ_purple", 5, 13},
        {"nubi/nubi2P/nubi2P.narc", "effect_big_chain", "effect_big_chain", "in", 60, 15},
        {"nubi/nubi2P/nubi2P.narc", "effect_big_chain", "effect_big_chain", "typ_s", 5, 15},
        {"nubi/nubi2P/nubi2P.narc", "effect_big_chain", "effect_big_chain", "typ_m", 5, 15},
        {"nubi/nubi2P/nubi2P.narc", "effect_big_chain", "effect_big_chain", "typ_l", 5, 15},
        {"nubi/nubi2P/nubi2P.narc", "effect_damage_field", "effect_damage_field", "in", 60, 17},
        {"nubi/nubi2P/nubi2P.narc", "effect_damage_field", "effect_damage_field", "typ_2p", 5, 17},
        {"nubi/nubi2P/nubi2P.narc", "effect_damage_field", "effect_damage_field", "typ_4p", 5, 17},
        {"nubi/nubi2P/nubi2P.narc", "effect_damage_ojyama", "effect_damage_ojyama", "in_a", 60, 19},
        {"nubi/nubi2P/nubi2P.narc", "effect_damage_ojyama", "effect_damage_ojyama", "in_b", 60, 19},
        {"nubi/nubi2P/nubi2P.narc", "effect_damage_ojyama", "effect_damage_ojyama", "in_c", 60, 19},
        // The broadcast station and the posting screen wait on these.
        {"internet/nubinubiBS.narc", "nubinubiBS", "replay", "in_no_replay", 60},
        {"internet/nubinubiBS.narc", "nubinubiBS", "replay", "loop_no_replay", 0},
        {"internet/nubinubiBS.narc", "nubinubiBS", "thumbnail", "in_2p_com", 60},
        {"internet/nubinubiBS.narc", "nubinubiBS", "thumbnail", "is_no_replay", 60},
        {"internet/nubinubiBS.narc", "nubinubiBS", "playerinfo", "in_4p", 60},
        {"internet/nubinubiBS.narc", "nubinubiBS", "bg", "rot", 60},
        {"internet/nubinubiBS.narc", "nubinubiBS", "list", "in_no_replay", 60},
        {"internet/nubinubiBS_panel.narc", "nubinubiBS_panel", "sort_panel", "out", 60},
        {"internet/toukou.narc", "toukou", "thumbnail", "in_set", 60},
        {"internet/toukou.narc", "toukou", "playerinfo", "on_2p_com", 60},
        {"internet/toukou.narc", "toukou", "message_window", "in", 60},
        {"internet/toukou.narc", "window03_popup", "window_popup_bg", "out", 60},
        {"internet/toukou.narc", "window03_popup", "window03_button", "press", 60},
    };
    // The game's own UI allocator, as start-up installs it.
    Flitmark::MemoryAllocator* before = Flitmark::setAllocator(&Flitmark::gameMemAllocator());
    fileSystemInit();
    resDatSystemInit();
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.archive) + " " + row.scene + " " + row.layer + " " + row.animation);
        LayoutLayer opened(row.archive, row.scene, row.layer, row.entry);
        const Flitmark::LayerHandle layer = opened.layer;
        ASSERT_TRUE(layer);
        layer->setHidden(false);
        EXPECT_TRUE(layer->playAnimationByName(row.animation));
        const int frames = row.endsWithin ? row.endsWithin : 600;
        for (int f = 0; f < frames && !layer->ended(); ++f) layer->update(1.0f);
        EXPECT_EQ(layer->ended(), row.endsWithin != 0);
    }
    // The casts the screens move, hide or measure.
    struct CastRow {
        const char* archive;
        const char* scene;
        const char* layer;
        const char* cast;
    };
    const CastRow casts[] = {
        {"nubi/info_boost/info_boost.narc", "info_boost", "info_boost", "null_all"},
        {"nubi/info_boost/info_boost.narc", "info_boost", "pos_2p", "null_2p"},
        {"nubi/info_boost/info_boost.narc", "info_boost", "pos_4p", "null_4p"},
        {"vost/Nubi/menu/vyn3_nubi_menu.narc", "pause_menu", "pause_index_5", "lay_panel_5"},
        {"vost/Nubi/menu/vyn3_nubi_menu.narc", "pause_menu", "pause_index_4", "lay_replay"},
        {"vost/Nubi/menu/vyn3_nubi_menu.narc", "pause_menu", "pause_index_4", "zu_logo"},
        {"vost/Nubi/menu/vyn3_nubi_menu.narc", "result_menu", "pause_index_2", "player_R"},
        {"vost/Nubi/menu/vyn3_nubi_menu.narc", "pause_menu", "pause_panel", "font_on"},
        {"vost/Nubi/menu/vyn3_nubi_menu.narc", "pause_menu", "pause_panel", "pos"},
        {"vost/Nubi/menu/vyn3_nubi_menu.narc", "result_menu", "time", "time_number1"},
    };
    for (const CastRow& row : casts) {
        SCOPED_TRACE(std::string(row.archive) + " " + row.scene + " " + row.layer + " " + row.cast);
        LayoutLayer opened(row.archive, row.scene, row.layer);
        const Flitmark::LayerHandle layer = opened.layer;
        ASSERT_TRUE(layer);
        EXPECT_TRUE(layer->findCast(row.cast));
    }
    // The pictures the cut-ins and the offset cut-in replace with the players' characters.
    const std::pair<const char*, const char*> dummies[] = {
        {"cutin/cutin_2p/cutin_2p.narc", "dummy_cutin_chara_tex_2p_kime1"},
        {"cutin/cutin_2p/cutin_2p.narc", "dummy_cutin_chara_tex_2p_hangeki"},
        {"cutin/cutin_2p/cutin_2p.narc", "dummy_cutin_chara_tex_2p_blaze"},
        {"nubi/sousai_2p/sousai_2p.narc", "dummy_sousai_chara_tex_1p"},
        {"nubi/sousai_2p/sousai_2p.narc", "dummy_sousai_chara_tex_2p"},
    };
    for (const auto& [path, texture] : dummies) {
        SCOPED_TRACE(texture);
        LayoutLayer opened(path);
        ASSERT_TRUE(opened.resource);
        EXPECT_GE(opened.resource->findTextureIndex(texture), 0);
    }
    resDatSystemTerm();
    fileSystemTerm();
    Flitmark::setAllocator(before);
    expectAnswered();
}

// A replay playing in the match scene shows its button hints, members of the match archive.
TEST_F(AssetLookupTest, TheReplayButtonHintsAreInTheMatchArchive)
{
    fileSystemInit();
    taskSystemInit();
    const uint32_t archive = fileOpenArchive("nubi/nubi2P/nubi2P.narc", 0, true);
    ASSERT_NE(archive, kArchiveHandleNone);
    delete new Nubi::Replay::InfoButtonDisp(new TaskBase(1, nullptr), archive);
    fileCloseArchive(archive);
    taskSystemTerm();
    fileSystemTerm();
    EXPECT_TRUE(log_.saw(AssetLookupKind::Member));
    expectAnswered();
}

// The recorder sees lookups that found their name as well as misses; without one, only the
// misses cost anything, and each is reported once however often it is asked.
TEST(AssetReportTest, MissesAreRecordedAndReportedOnce)
{
    LookupLog log;
    assetReportReset();
    assetLookupRecorder = &log;
    assetLookup(AssetLookupKind::Layer, "scene", "there", -1, true);
    assetLookup(AssetLookupKind::Layer, "scene", "gone", -1, false);
    assetLookupRecorder = nullptr;
    EXPECT_EQ(log.count(), 2);
    EXPECT_EQ(log.misses(), std::set<std::string>{"layer in \"scene\" \"gone\""});

    testing::internal::CaptureStderr();
    for (int i = 0; i < 5; ++i) assetLookup(AssetLookupKind::Member, "a.narc", nullptr, 7, false);
    assetLookup(AssetLookupKind::Member, "a.narc", nullptr, 8, false);
    assetReportBroken("b.mtx", "not a text table");
    assetReportBroken("b.mtx", "not a text table");
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err,
              "asset not found or unreadable: member in \"a.narc\" #7\n"
              "asset not found or unreadable: member in \"a.narc\" #8\n"
              "asset broken: \"b.mtx\": not a text table\n");
}

// The built-in piece skins are DDS atlases of the normal table, stored packed and unpacked
// by the game's file read. Skin 8 (crayon) animates through cells of its own table, which
// the atlas generator does not paint yet.
TEST(AssetSkinTest, BuiltInSkinsReadAsAtlasTextures)
{
    fileSystemInit();
    for (const char* name : {"tide", "blaze", "retro", "season", "glyph", "pixel", "plain", "pill", "kbd", "murk",
                             "brick", "face", "dash", "handy"}) {
        const std::string path = std::string("nubi/nubi2P/nubi_") + name + ".dat";
        SCOPED_TRACE(path);
        uint32_t size = 0;
        uint8_t* bytes = static_cast<uint8_t*>(fileLoadFile(path.c_str(), 0, &size));
        ASSERT_NE(bytes, nullptr);
        EXPECT_EQ(size, 128u + 2048u * 1024u * 4u);
        EXPECT_EQ(std::memcmp(bytes, "DDS ", 4), 0);
        memFree(bytes);
    }
    fileSystemTerm();
}

// A DDS image as the generator writes it: size, DXGI-or-legacy code and where the texels start.
struct DdsLook {
    uint32_t width = 0, height = 0, fourCc = 0;
    const uint8_t* texels = nullptr;
};

bool readDds(const uint8_t* bytes, uint32_t size, DdsLook& look)
{
    if (!bytes || size < 128 || std::memcmp(bytes, "DDS ", 4) != 0) return false;
    std::memcpy(&look.height, bytes + 12, 4);
    std::memcpy(&look.width, bytes + 16, 4);
    std::memcpy(&look.fourCc, bytes + 84, 4);
    const uint32_t start = look.fourCc == 0x30315844u ? 148 : 128;  // "DX10" has a second header
    if (size < start) return false;
    look.texels = bytes + start;
    return true;
}

// The player-icon archives hold backgrounds, character pictures and frames in the order the
// composer reads them (members 0-29, 30-185, 186-215): each member is told by its look, so a
// picture at a background's index, or a table that moved a part, shows here. A background
// fills its square to the corner; a character picture stands free of the corners and the
// top edge with its body in the middle; a frame is a ring, open in the middle.
TEST(AssetPlayerIconTest, TheIconArchivesHoldThePartsInTheComposersOrder)
{
    using Table = PlayerIconResource;
    fileSystemInit();
    for (int size = 0; size < Table::kSizes; ++size) {
        char path[32];
        Table::archivePath(size, path);
        SCOPED_TRACE(path);
        const uint32_t archive = fileOpenArchive(path, 0, true);
        ASSERT_NE(archive, kArchiveHandleNone);
        EXPECT_EQ(fileGetArchiveSlot(archive)->memberCount, 216);
        for (int member = 0; member < 216; ++member) {
            const int expectedPart = member < 30 ? Table::kBackground : member < 186 ? Table::kPicture : Table::kFrame;
            // The composer's reads land on the same members.
            if (member == 0 || member == 29 || member == 30 || member == 185 || member == 186 || member == 215) {
                EXPECT_EQ(Table::member(expectedPart, member - Table::kPartBase[expectedPart]), member);
            }
            uint32_t bytes = 0;
            auto* image = static_cast<uint8_t*>(fileLoadArchiveEntry(archive, uint16_t(member), &bytes));
            DdsLook look;
            ASSERT_TRUE(readDds(image, bytes, look)) << "member " << member;
            ASSERT_EQ(look.fourCc, 0u) << "RGBA texels";
            ASSERT_GE(bytes, 128 + look.width * look.height * 4);
            const auto alpha = [&](uint32_t x, uint32_t y) { return look.texels[(y * look.width + x) * 4 + 3]; };
            const uint32_t w = look.width, h = look.height;
            const bool corner = alpha(1, 1) > 200, middle = alpha(w / 2, h / 2) > 200, top = alpha(w / 2, 0) > 200;
            const int part = corner && middle ? Table::kBackground
                             : !corner && middle && !top ? Table::kPicture
                             : !middle && top ? Table::kFrame
                                               : -1;
            EXPECT_EQ(part, expectedPart) << "member " << member;
            memFree(image);
        }
        fileCloseArchive(archive);
    }
    fileSystemTerm();
}

// Every balloon and thumbnail path of the built-in greetings names a BC3 picture of the
// generated root: a balloon for each greeting number, a thumbnail for each of the first nine.
TEST(AssetGreetingTest, EveryGreetingPathNamesABc3Picture)
{
    using namespace Internet::Greeting;
    fileSystemInit();
    const auto expectPicture = [](const char* path, uint32_t side) {
        SCOPED_TRACE(path);
        uint32_t size = 0;
        auto* bytes = static_cast<uint8_t*>(fileLoadFile(path, 0, &size));
        DdsLook look;
        ASSERT_TRUE(readDds(bytes, size, look));
        EXPECT_EQ(look.fourCc, 0x35545844u) << "DXT5, the BC3 of the legacy header";
        EXPECT_EQ(look.width, side);
        EXPECT_EQ(look.height, side);
        memFree(bytes);
    };
    for (uint32_t number = 0; number < kBuiltInGreetings; ++number) expectPicture(greetingBalloonPath(number), 256);
    for (uint32_t thumbnail = 0; thumbnail < kThumbnails; ++thumbnail)
        expectPicture(greetingThumbnailPath(0, thumbnail), 128);
    fileSystemTerm();
}

} // namespace

} // namespace asset_lookup_test
