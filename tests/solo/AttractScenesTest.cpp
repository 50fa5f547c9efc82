// The attract scenes headless, frame by frame: the notice, the logo and its start press, the
// title with its idle count and decision, the demo's alternating rules, the auto-save check
// and two whole attract cycles through the scene table. Frame numbers below count updates
// from a scene's first one (0); the clock advances one 60th of a second a frame.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "cabinet/Vyn3SystemDisp.h"
#include "graphic/Flitmark/Layer.h"
#include "menu/PopupLayer.h"
#include "graphic/Fade.h"
#include "graphic/Flitmark/ImageCast.h"
#include "graphic/Flitmark/Cell.h"
#include "graphic/Flitmark/Text.h"
#include "graphic/Flitmark/Layer.h"
#include "graphic/FlitmarkScenePlayer.h"
#include "menu/InternetTopMenuMemory.h"
#include "menu/MenuResumeState.h"
#include "online/MatchSettings.h"
#include "online/KestoManager.h"
#include "platform/SysTime.h"
#include "runtime/Input.h"
#include "runtime/Scene.h"
#include "runtime/SceneId.h"
#include "runtime/SoundSystemXAudio2.h"
#include "solo/AutoSaveCheck.h"
#include "solo/DemoPlay.h"
#include "solo/TitleTask.h"
#include "solo/clAttention.h"
#include "solo/clLogo.h"
#include "support/MenuHarness.h"
#include "support/VynFolderFixture.h"

namespace attract_scenes_test {

namespace {

constexpr uint32_t kStart = 0x1;     // key 0
constexpr uint64_t kFrameUs = 16667;  // one frame of the 60 Hz clock
constexpr int64_t kNoon = 1767225600 + 12 * 3600;

// Frames of the notice: per picture a load frame, 16 of fade-in, 300 shown, 16 of fade-out.
constexpr uint32_t kNoticeFrames = 2 * (1 + 16 + 300 + 16);
// The logo from its first update: 1000 ms of waiting (60 frames), the jingle frame, 120
// shown, 30 to white, 30 from white, 120 shown, 30 to white, 1000 ms, the change.
constexpr uint32_t kLogoJingleFrame = 61;
constexpr uint32_t kLogoSecondPicture = 61 + 120 + 30;
constexpr uint32_t kLogoFrames = kLogoSecondPicture + 30 + 120 + 30 + 60 + 1;
// The title: the 1111th update sets off, a frame to the fade, 16 frames to black, the change.
constexpr uint32_t kTitleFrames = 1110 + 1 + 16 + 1;
// A request is made in frame N; the next scene's first update runs in frame N + 4.
constexpr uint32_t kSwitchFrames = 4;

// Records whether each sound and music request was made while attract sound was muted,
// passing every lookup on to the harness.
class MuteRecorder final : public AssetLookupRecorder {
public:
    explicit MuteRecorder(MenuHarness& harness) : h(harness) {}
    void lookup(const AssetLookup& l) override
    {
        if (l.kind == AssetLookupKind::Sound || l.kind == AssetLookupKind::Music)
            heard.push_back({l.kind == AssetLookupKind::Music, l.index, soundIsAttractMuted()});
        h.lookup(l);
    }
    struct Heard {
        bool music;
        int32_t id;
        bool muted;
    };
    MenuHarness& h;
    std::vector<Heard> heard;
};

class AttractTest : public VynFolderFixture {
protected:
    void SetUp() override
    {
        VynFolderFixture::SetUp();
        VynTest::setClock(kNoon);
    }
    void TearDown() override
    {
        kestoManager = nullptr;
        VynFolderFixture::TearDown();
    }

    // The harness on scene `scene` with the clock stepping a frame each frame and the
    // system display made.
    void start(int32_t scene, int32_t previous)
    {
        h = std::make_unique<MenuHarness>(scene, previous);
        h->afterTasks = [] { sysTimeTestAdvanceMonotonic(kFrameUs); };
        display = new Vyn3SystemDisp(nullptr, nullptr);
    }
    // The settings file with these lines; the clock is fixed again.
    void settings(const std::string& lines)
    {
        useSettings(lines);
        VynTest::setClock(kNoon);
    }
    // The shop closes at 12:05 (five minutes from now); a manager with a margin of ten.
    void nearClosing(bool withManager)
    {
        VynTest::setClosingTime(12, 5);
        manager.settings.closeMinutesPlay = 10;
        kestoManager = withManager ? &manager : nullptr;
    }
    // Frame of the first request of `scene` (or -1).
    int64_t requestFrame(int32_t scene) const
    {
        for (const auto& r : h->sceneRequests)
            if (r.scene == scene) return r.frame;
        return -1;
    }
    bool runUntilRequest(int limit)
    {
        const size_t before = h->sceneRequests.size();
        return h->runUntil([&] { return h->sceneRequests.size() > before; }, limit);
    }

    // A prompt whose press animation never ends: its clock is stopped once it plays.
    void holdPromptClosing() const
    {
        const Flitmark::LayerHandle& layer = display->pressStart().layer();
        if (layer && popupIsCurrent(layer, "press")) layer->paused = true;
    }

    std::unique_ptr<MenuHarness> h;
    Vyn3SystemDisp* display = nullptr;
    KestoManager manager;
};

// [SECTION] Notice and logo

TEST_F(AttractTest, AttractNoticeShowsBothPicturesThenTheLogo)
{
    start(SceneId::Notice, kSceneNone);
    auto* notice = new clAttention(nullptr);
    h->adopt(notice);
    uint32_t shownFrames = 0;
    while (h->sceneRequests.empty() && h->frameCount() < 2000) {
        const int32_t state = notice->state;
        h->frame();
        if (state >= clAttention::kStateFadeIn && state <= clAttention::kStateFadeOut) ++shownFrames;
    }
    EXPECT_EQ(shownFrames, 2u * (16 + 300 + 16));
    ASSERT_EQ(h->sceneRequests.size(), 1u);
    EXPECT_EQ(h->sceneRequests[0].scene, SceneId::Logo);
    EXPECT_EQ(h->sceneRequests[0].frame, kNoticeFrames);
    EXPECT_EQ(fadeLevel, -16.0f);
    EXPECT_TRUE(h->misses.empty()) << *h->misses.begin();
}

TEST_F(AttractTest, AttractLogoTimingsWithoutAPress)
{
    start(SceneId::Logo, SceneId::Notice);
    fadeLevel = -16.0f;
    auto* logo = new clLogo(nullptr);
    h->adopt(logo);
    h->frames(kLogoJingleFrame);
    EXPECT_TRUE(h->sounds.empty());
    EXPECT_EQ(fadeLevel, -16.0f) << "the screen stays as the notice left it for a second";
    h->frame();
    EXPECT_EQ(h->sounds, std::vector<int32_t>{clLogo::kSeJingle});
    EXPECT_EQ(fadeLevel, 0.0f);
    h->frames(kLogoSecondPicture - kLogoJingleFrame - 1);
    EXPECT_FALSE(display->isPressStartShown());
    h->frame();  // white reached: the second picture, the prompt
    EXPECT_EQ(fadeLevel, 16.0f);
    EXPECT_EQ(logo->currentImage, 2);
    EXPECT_TRUE(display->isPressStartShown());
    ASSERT_TRUE(runUntilRequest(1000));
    EXPECT_EQ(h->sceneRequests[0].scene, SceneId::Title);
    EXPECT_EQ(h->sceneRequests[0].frame, kLogoFrames);
    EXPECT_TRUE(h->misses.empty()) << *h->misses.begin();
}

// The strip and the whole of the first logo are one picture: it is read and uploaded once
// (the scene starts in one frame) and both images draw that one texture.
TEST_F(AttractTest, AttractLogoReadsEachPictureOnce)
{
    start(SceneId::Logo, SceneId::Notice);
    struct MemberCounter final : AssetLookupRecorder {
        explicit MemberCounter(MenuHarness& harness) : h(harness) {}
        void lookup(const AssetLookup& l) override
        {
            if (l.kind == AssetLookupKind::Member && l.container && std::strstr(l.container, "Logo.narc") &&
                l.index >= 0 && l.index < 2)
                ++reads[l.index];
            h.lookup(l);
        }
        MenuHarness& h;
        int reads[2] = {};
    } counter(*h);
    assetLookupRecorder = &counter;
    auto* logo = new clLogo(nullptr);
    assetLookupRecorder = h.get();
    h->adopt(logo);
    EXPECT_EQ(counter.reads[0], 1);
    EXPECT_EQ(counter.reads[1], 1);
    EXPECT_EQ(logo->textures[0], logo->textures[1]);
    EXPECT_TRUE(h->misses.empty()) << *h->misses.begin();
}

TEST_F(AttractTest, AttractLogoStartCases)
{
    struct Case {
        const char* name;
        uint32_t pressFrame;   // frame of the press
        bool showPrompt;       // the prompt is shown before the press
        int closing;           // 0 no closing time, 1 near closing with a manager, 2 near without
        int32_t scene;         // where the logo goes
        int64_t requestFrame;  // -1: not checked
    };
    // Accepted in state 2: 30 frames to white, then 1000 ms after the prompt's 12-frame close.
    const Case cases[] = {
        {"prompt hidden", 100, false, 0, SceneId::Title, kLogoFrames},
        {"first picture, prompt shown", 100, true, 0, SceneId::CabinetEntry, 100 + 30 + 60 + 1},
        {"fading to white (state 3)", 190, true, 0, SceneId::CabinetEntry, kLogoSecondPicture + 60 + 1},
        // The fade from white ends and the next frame leaves state 2 before the fade to white.
        {"fading from white (state 4)", kLogoSecondPicture + 5, true, 0, SceneId::CabinetEntry,
         kLogoSecondPicture + 30 + 1 + 30 + 60 + 1},
        {"near closing", kLogoSecondPicture + 40, true, 1, SceneId::Title, kLogoFrames},
        {"near closing, no manager", 100, true, 2, SceneId::CabinetEntry, 100 + 30 + 60 + 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        start(SceneId::Logo, SceneId::Notice);
        if (c.closing) nearClosing(c.closing == 1);
        auto* logo = new clLogo(nullptr);
        h->adopt(logo);
        if (c.showPrompt) display->showPressStart(true, false);
        h->script({{c.pressFrame, 0, kStart, 0}, {c.pressFrame + 1, 0, 0, 0}});
        ASSERT_TRUE(runUntilRequest(1000));
        EXPECT_EQ(h->sceneRequests[0].scene, c.scene);
        if (c.requestFrame >= 0) {
            EXPECT_EQ(h->sceneRequests[0].frame, c.requestFrame);
        }
        const bool accepted = c.scene == SceneId::CabinetEntry;
        EXPECT_EQ(std::count(h->sounds.begin(), h->sounds.end(), clLogo::kSeStart), accepted ? 1 : 0);
        h.reset();
        kestoManager = nullptr;
        VynTest::setClosingTime(-1, 0);
    }
}

TEST_F(AttractTest, AttractLogoWaitForThePromptEnds)
{
    start(SceneId::Logo, SceneId::Notice);
    auto* logo = new clLogo(nullptr);
    h->adopt(logo);
    display->showPressStart(true, false);
    h->script({{100, 0, kStart, 0}, {101, 0, 0, 0}});
    // A prompt that never closes: the logo still leaves, 120 frames into its wait.
    h->afterTasks = [this] {
        sysTimeTestAdvanceMonotonic(kFrameUs);
        holdPromptClosing();
    };
    ASSERT_TRUE(runUntilRequest(1000));
    EXPECT_EQ(h->sceneRequests[0].scene, SceneId::CabinetEntry);
    // White at 130, then 120 frames of waiting, the clock long past: state 6, the change.
    EXPECT_EQ(h->sceneRequests[0].frame, 100 + 30 + 120 + 1 + 1);
}

TEST_F(AttractTest, AttractCoinAndStartThroughThePlatformLeadToTheCabinetEntry)
{
    settings("");  // paid play
    start(SceneId::Logo, SceneId::Notice);
    ::Input::InputPf* input = ::Input::InputPf::create();
    ASSERT_NE(input, nullptr);
    auto* logo = new clLogo(nullptr);
    h->adopt(logo);
    display->showPressStart(true, false);
    // The frame loop's order, with the buttons read through the platform library.
    auto frame = [&] {
        sceneSwitchStep();
        Core_execute();
        input->pollAll();
        taskManagerUpdate();
        taskDeleteDead();
        sysTimeTestAdvanceMonotonic(kFrameUs);
    };
    for (int f = 0; f < 100; ++f) frame();
    VynTest::insertCoin(1);
    frame();
    EXPECT_EQ(Credit_getCredit(), 1);
    VynTest::press(kVynInputButton1);
    frame();
    VynTest::release(kVynInputButton1);
    EXPECT_TRUE(logo->startAccepted);
    for (int f = 0; f < 200 && sceneSwitchState != kSceneSwitchLeaving; ++f) frame();
    EXPECT_EQ(sceneSwitchState, kSceneSwitchLeaving);
    EXPECT_EQ(nextSceneId, SceneId::CabinetEntry);
    ::Input::InputPf::destroy();
}

// [SECTION] Attract sound

TEST_F(AttractTest, AttractSoundOffSilencesJingleStartAndMusicWithoutWaiting)
{
    for (bool on : {true, false}) {
        SCOPED_TRACE(on);
        settings(on ? "attract_sound = 1\n" : "attract_sound = 0\n");
        start(SceneId::Logo, SceneId::Notice);
        MuteRecorder recorder(*h);
        assetLookupRecorder = &recorder;
        auto* logo = new clLogo(nullptr);
        h->adopt(logo);
        display->showPressStart(true, false);
        h->script({{100, 0, kStart, 0}, {101, 0, 0, 0}});
        ASSERT_TRUE(runUntilRequest(1000));
        EXPECT_EQ(h->sceneRequests[0].frame, 100 + 30 + 60 + 1) << "no wait for a sound";
        currentSceneId = SceneId::Title;
        h->adopt(new TitleTask(nullptr));  // the music starts as the title is made
        std::vector<int32_t> effects, music;
        for (const auto& heard : recorder.heard) {
            EXPECT_EQ(heard.muted, !on) << heard.id;
            (heard.music ? music : effects).push_back(heard.id);
        }
        EXPECT_EQ(effects, (std::vector<int32_t>{clLogo::kSeJingle, clLogo::kSeStart}));
        EXPECT_EQ(music, std::vector<int32_t>{TitleTask::kMusicTitle});
        assetLookupRecorder = h.get();
        h.reset();
    }
}

// [SECTION] Title

TEST_F(AttractTest, AttractTitleForgetsTheMenusRememberedPlaces)
{
    start(SceneId::Title, SceneId::Logo);
    menuResumeState.pending = 1;
    menuResumeState.reason = MenuResumeState::kReasonMultiSelect;
    menuResumeState.cursor = 2;
    mainMenuStartCursorRequest = 1;
    mydataMenuCursor = 3;
    h->adopt(new TitleTask(nullptr));
    EXPECT_EQ(menuResumeState.pending, 0);
    EXPECT_EQ(menuResumeState.reason, MenuResumeState::kReasonNone);
    EXPECT_EQ(menuResumeState.cursor, 0);
    EXPECT_EQ(mainMenuStartCursorRequest, 0);
    EXPECT_EQ(mydataMenuCursor, 0) << "the next my-data visit starts at its first entry";
    menuResumeState = MenuResumeState{};
}

class AttractTitleTest : public AttractTest {
protected:
    void SetUp() override
    {
        AttractTest::SetUp();
        start(SceneId::Title, SceneId::Logo);
        sceneHistory.reset(SceneId::MainMenu);
        fadeLevel = 16.0f;
        title = new TitleTask(nullptr);
        h->adopt(title);
    }
    TitleTask* title = nullptr;
};

TEST_F(AttractTitleTest, AttractTitleSetsUpAndFadesInWithinEightFrames)
{
    EXPECT_EQ(matchSettings.sceneKind, SceneKind::Versus);
    EXPECT_EQ(matchSettings.rule, 1);
    EXPECT_EQ(matchSettings.playerCount, 2);
    EXPECT_EQ(matchSettings.entryScreen, 2);
    EXPECT_TRUE(display->isPressStartShown());
    ASSERT_NE(title->scenePlayer, nullptr);
    for (const char* layer : {"mainmenu", "nubi2", "nubiblaze", "press_start"}) {
        Flitmark::LayerHandle l = title->scenePlayer->findLayer(layer);
        ASSERT_TRUE(l) << layer;
        EXPECT_TRUE(l->isHidden()) << layer;
    }
    Flitmark::LayerHandle bg = title->scenePlayer->findLayer("title_bg");
    ASSERT_TRUE(bg);
    Flitmark::CastHandle version = bg->findCast("font_ver");
    auto* image = version ? dynamic_cast<Flitmark::ImageCast*>(version.get()) : nullptr;
    ASSERT_NE(image, nullptr);
    ASSERT_TRUE(image->hasText());
    ASSERT_NE(title->backgroundPlayer, nullptr);
    EXPECT_EQ(title->backgroundPlayer->layer, 120);
    h->frames(7);
    EXPECT_EQ(title->state, OutgameTask::kStateFadeInThenInput);
    h->frame();
    EXPECT_EQ(title->state, OutgameTask::kStateInput);
    EXPECT_EQ(fadeLevel, 0.0f);
    EXPECT_TRUE(h->misses.empty()) << *h->misses.begin();
}

// The version text stands at the face's own advances: those of DejaVu Sans Bold at 40 pixels
// (from its metrics table: V 1585, e 1389, r 1010, "." 778, digits 1425 of 2048 units). Glyph
// cells of one width for every glyph spread "Ver.1.01" out with wide gaps around the points
// and the ones; cells that also step over the outline spread it by 5 pixels a glyph.
TEST_F(AttractTitleTest, AttractTitleVersionGlyphsStandAtTheFacesAdvances)
{
    ASSERT_NE(title->scenePlayer, nullptr) << "the title's layout did not load";
    Flitmark::LayerHandle bg = title->scenePlayer->findLayer("title_bg");
    ASSERT_TRUE(bg);
    Flitmark::CastHandle version = bg->findCast("font_ver");
    auto* image = version ? dynamic_cast<Flitmark::ImageCast*>(version.get()) : nullptr;
    ASSERT_TRUE(image && image->text());
    h->frames(2);
    const auto* text = dynamic_cast<const Flitmark::Text3D*>(image->text());
    ASSERT_NE(text, nullptr) << "the title's layer is a 3D one";
    ASSERT_EQ(text->builtCount(), 8u) << "Ver.1.01";
    const Flitmark::FMS_CELL3D* cells = text->glyphCells();
    const int units[7] = {1585, 1389, 1010, 778, 1425, 778, 1425};  // V e r . 1 . 0
    for (int i = 0; i < 7; ++i) {
        SCOPED_TRACE(i);
        const float step = cells[i + 1].positions[0][0] - cells[i].positions[0][0];
        EXPECT_NEAR(step, static_cast<float>(units[i]) * 40.0f / 2048.0f, 1.0f);
    }
}

TEST_F(AttractTitleTest, AttractTitleGoesToTheDemoOnThe1111thUpdate)
{
    ASSERT_TRUE(runUntilRequest(2000));
    EXPECT_EQ(h->sceneRequests[0].scene, SceneId::DemoPlay);
    EXPECT_EQ(h->sceneRequests[0].frame, kTitleFrames);
    EXPECT_EQ(sceneHistory.top, 1) << "the title goes on the history";
    EXPECT_EQ(sceneHistory.ids[1], SceneId::Title);
}

TEST_F(AttractTitleTest, AttractTitleDecideGoesToTheCabinetEntry)
{
    h->script({{20, 0, kStart, 0}, {21, 0, 0, 0}});
    h->frames(21);
    EXPECT_EQ(title->startRequested, 1);
    EXPECT_EQ(title->state, OutgameTask::kStateDecided) << "waiting for the prompt to close";
    ASSERT_TRUE(runUntilRequest(200));
    EXPECT_EQ(h->sceneRequests[0].scene, SceneId::CabinetEntry);
    // The prompt's 12-frame close, a frame to the fade, 16 to black, the change.
    EXPECT_EQ(h->sceneRequests[0].frame, 20u + 12 + 1 + 16 + 1);
    EXPECT_EQ(sceneHistory.top, 0) << "a decision leaves no way back in the history";
    EXPECT_EQ(matchSettings.options[MatchSettings::kTitleDecisionOption], 1);
    EXPECT_EQ(std::count(h->sounds.begin(), h->sounds.end(), TitleTask::kSeStart), 1);
    EXPECT_FALSE(display->isPressStartShown());
}

TEST_F(AttractTitleTest, AttractTitleRefusedDecisionKeepsTheIdleCount)
{
    nearClosing(true);
    h->script({{1000, 0, kStart, 0}, {1001, 0, 0, 0}});
    h->frames(1001);
    EXPECT_EQ(title->state, OutgameTask::kStateInput);
    EXPECT_EQ(title->startRequested, 0);
    EXPECT_EQ(title->idleFrames, 1001);
    ASSERT_TRUE(runUntilRequest(2000));
    EXPECT_EQ(h->sceneRequests[0].scene, SceneId::DemoPlay) << "the refused press changes nothing";
    EXPECT_EQ(h->sceneRequests[0].frame, kTitleFrames);
    EXPECT_TRUE(h->sounds.empty());
}

TEST_F(AttractTitleTest, AttractTitleHiddenRowsAreNeverHit)
{
    h->frames(10);
    // Row 1's plate lies at layout (-300, -330): screen (660, 870). Hidden, it is not hit.
    h->pointerScript({{20, 660, 870, true}, {25, 660, 870, false}});
    h->frames(40);
    EXPECT_EQ(title->state, OutgameTask::kStateInput);
    EXPECT_EQ(title->startRequested, 0);
    EXPECT_EQ(title->hitTestPointer(660, 870), 0);
    // Shown, the same release chooses it.
    ASSERT_NE(title->scenePlayer, nullptr) << "the title's layout did not load";
    Flitmark::LayerHandle row = title->scenePlayer->findLayer("nubi2");
    ASSERT_TRUE(row);
    row->setHidden(false);
    EXPECT_EQ(title->hitTestPointer(660, 870), 1 + 7);
    EXPECT_EQ(title->hitTestPointer(100, 100), 0);
}

// The two solo rows: the player at handicap level 2 against computer 1 at level 2 whose
// character is drawn at every game; the computer's team bits come through.
TEST_F(AttractTitleTest, AttractTitleSoloRowsSetUpTheComputerSlot)
{
    const struct {
        int32_t row, rule;
    } rows[] = {{1, 1}, {2, 0}};
    for (const auto& r : rows) {
        SCOPED_TRACE(r.row);
        title->decideEnabled = 1;
        title->onDecide(r.row);
        EXPECT_EQ(matchSettings.rule, r.rule);
        const MatchEntry& computer = matchSettings.entries[1];
        // level 2 (bits 0-2), computer 1 (bits 3-6), draw at every game (0x100); 0x80 and the
        // empty bit 0x200 clear; team 0 as the solo set-up leaves it
        EXPECT_EQ(computer.slotFlags, 0x0002 | 0x0008 | 0x0100);
        // The player's handicap level is the slot word's bits 0-2 too, as for the computer;
        // the garbage handicap of the option word stays clear for both.
        EXPECT_EQ(matchSettings.entries[0].slotFlags & 0x0007, 2);
        EXPECT_EQ(matchSettings.entries[0].options & 0x000E, 0) << "the level goes into the slot word only";
        EXPECT_EQ(computer.options & 0x000E, 0);
    }
}

TEST_F(AttractTitleTest, AttractTitleWaitForThePromptEnds)
{
    h->script({{20, 0, kStart, 0}, {21, 0, 0, 0}});
    h->afterTasks = [this] {
        sysTimeTestAdvanceMonotonic(kFrameUs);
        holdPromptClosing();
    };
    ASSERT_TRUE(runUntilRequest(400));
    EXPECT_EQ(h->sceneRequests[0].scene, SceneId::CabinetEntry);
    EXPECT_EQ(h->sceneRequests[0].frame, 20u + 120 + 1 + 16 + 1);
}

// [SECTION] Demo and the whole cycle

TEST_F(AttractTest, AttractDemoAlternatesClassicAndBlaze)
{
    start(SceneId::DemoPlay, SceneId::Title);
    demoPlayIndex = 0;
    display->showPressStart(true, false);
    const int32_t rules[] = {1, 0, 1};
    for (int32_t rule : rules) {
        h->sceneRequests.clear();
        currentSceneId = SceneId::DemoPlay;
        h->adopt(new DemoPlay(nullptr));
        h->frame();
        ASSERT_EQ(h->sceneRequests.size(), 1u);
        EXPECT_EQ(h->sceneRequests[0].scene, SceneId::Match2P);
        EXPECT_EQ(matchSettings.sceneKind, SceneKind::AttractDemo);
        EXPECT_EQ(matchSettings.rule, rule);
        EXPECT_EQ(matchSettings.playerCount, 2);
        EXPECT_FALSE(display->isPressStartShown());
        h->frames(4);
    }
}

TEST_F(AttractTest, AttractTwoCyclesThroughTheSceneTable)
{
    start(SceneId::Notice, kSceneNone);
    demoPlayIndex = 0;
    h->adopt(new clAttention(nullptr));
    std::vector<int32_t> demoRules;
    // The demo match stands in: arriving at scene 9 it is over at once and the logo follows.
    for (int i = 0; i < 8000 && demoRules.size() < 2; ++i) {
        h->createScenes = nextSceneId != SceneId::Match2P;
        h->frame();
        if (currentSceneId == SceneId::Match2P && sceneSwitchState == kSceneSwitchRunning) {
            demoRules.push_back(matchSettings.rule);
            sceneChangeRequest(SceneId::Logo);
        }
    }
    ASSERT_EQ(demoRules, (std::vector<int32_t>{1, 0}));
    std::vector<int32_t> scenes;
    for (const auto& r : h->sceneRequests) scenes.push_back(r.scene);
    EXPECT_EQ(scenes, (std::vector<int32_t>{SceneId::Logo, SceneId::Title, SceneId::DemoPlay, SceneId::Match2P,
                                            SceneId::Title, SceneId::DemoPlay, SceneId::Match2P}));
    const auto& r = h->sceneRequests;
    ASSERT_EQ(r.size(), 7u);
    EXPECT_EQ(r[0].frame, kNoticeFrames);
    EXPECT_EQ(r[1].frame - r[0].frame, kSwitchFrames + kLogoFrames);
    EXPECT_EQ(r[2].frame - r[1].frame, kSwitchFrames + kTitleFrames);
    EXPECT_EQ(r[3].frame - r[2].frame, kSwitchFrames);
    EXPECT_EQ(r[5].frame - r[4].frame, kSwitchFrames + kTitleFrames);
    EXPECT_TRUE(h->misses.empty()) << *h->misses.begin();
}

// [SECTION] Auto-save check

TEST_F(AttractTest, AttractAutoSaveCheckShowsItsMessageAndRunsToTheTitle)
{
    start(SceneId::AutoSaveCheck, SceneId::MainMenu);
    fadeLevel = -16.0f;
    auto* check = new AutoSaveCheck(nullptr);
    h->adopt(check);
    ASSERT_TRUE(runUntilRequest(600));
    EXPECT_EQ(h->sceneRequests[0].scene, SceneId::Title);
    EXPECT_EQ(fadeLevel, 16.0f) << "white before the title";
    bool message = false;
    for (const auto& t : h->texts) message = message || (t.cast == "sysfont1" && t.row == 0 && t.column == 0);
    EXPECT_TRUE(message);
    std::vector<std::string> plays;
    for (const auto& a : h->animations)
        if (a.layer == "window_popup_bg") plays.push_back(a.animation);
    EXPECT_EQ(plays, (std::vector<std::string>{"in", "loop", "out"}));
    EXPECT_TRUE(h->misses.empty()) << *h->misses.begin();
}

} // namespace

} // namespace attract_scenes_test
