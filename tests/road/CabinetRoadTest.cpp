// ctest shards: 3
// The whole cabinet road, as a player meets it in ./run: the game boots as the program
// does (the system, the start-up tasks, the managers) on the offscreen window, and the
// cabinet's buttons and coin slot are worked through the platform library's test
// interface. From the attract screens: a coin (paid play), start, the cabinet entry as a
// guest, the main menu, the single-player select with the rule, character select, the
// match against the computer played to its end, the continue question declined, the game
// over and the attract screens again; once for each rule family. Every asset lookup is
// recorded and a miss fails the test. The first settled frame of each scene passed is kept
// in build/road/ for people to look at.
//
// Frames run unpaced; only the frames kept as pictures are drawn (the renderer is taken
// away for the others, which the frame loop allows), since drawing every 1920x1080 frame
// on the software renderer would take minutes.

#include "cabinet/Vyn3SystemDisp.h"
#include "cabinet/clVyn3Entry.h"
#include "graphic/Flitmark/ImageCast.h"
#include "graphic/Flitmark/Layer.h"
#include "graphic/FlitmarkCastOps.h"
#include "graphic/FlitmarkScenePlayer.h"
#include "graphic/Graphic.h"
#include "graphic/MessageManager.h"
#include "match/ArcadeRules.h"
#include "match/InGameScene.h"
#include "online/MatchSettings.h"
#include "menu/MainMenuSeq.h"
#include "menu/MainMenuTask.h"
#include "menu/MenuResumeState.h"
#include "menu/OutgameTask.h"
#include "menu/TextCastParameter.h"
#include "platform/SysTime.h"
#include "platform/vyn/Vyn.h"
#include "platform/vyn/VynTest.h"
#include "presentation/cNubi2P.h"
#include "presentation/NubiField2P.h"
#include "presentation/WinBase2P.h"
#include "presentation/CurrentSkin.h"
#include "platform/AssetReport.h"
#include "runtime/shell/FrameLoop.h"
#include "runtime/shell/GameMain.h"
#include "runtime/Scene.h"
#include "runtime/SceneId.h"
#include "setup/HitorideSelectTask.h"
#include "solo/HeadlessTournament.h"
#include "solo/SystemDialog.h"
#include "solo/TournamentModel.h"
#include "solo/TitleTask.h"
#include "solo/TournamentTask.h"

#include "support/AssetLookupLog.h"
#include "support/BootedGame.h"
#include "support/CastRect.h"
#include "support/HeadlessGraphics.h"
#include "support/PictureTexts.h"
#include "support/ScopedCabinetFolder.h"
#include "support/ScreenPng.h"
#include "support/WalkBound.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

namespace cabinet_road_test {
namespace {

// Frames after a scene's start at which its picture is taken (its fade-in is over).
constexpr int kSettledFrames = 35;
// A bound on the whole road of one rule, far above what it needs: in frames, and in time,
// whichever lasts longer (support/WalkBound.h). Frames run unpaced, and a scene whose reads
// have not arrived (the cabinet entry's layouts, the match's set-up behind its loading screen)
// turns a frame every few tens of microseconds while it waits.
constexpr int kRoadFrameLimit = 30000;
constexpr auto kRoadTime = std::chrono::seconds(180);
// The same for the shorter walks that wait for a scene or a state: the attract screens to
// their demo, the main menu to a screen, a tournament to its end.
constexpr auto kWaitTime = std::chrono::seconds(120);
// Frames of play in the 8-player match, and of the operator test mode walked, once there.
constexpr int kEightPlayerFrames = 3600;
constexpr int kTestModeFrames = 2400;

bool isAttract(int32_t scene)
{
    return scene == SceneId::Logo || scene == SceneId::Notice || scene == SceneId::Title || scene == SceneId::DemoPlay;
}

// The whole game up on the offscreen window, frames driven one by one.
class CabinetRoad : public BootedGame {
protected:
    void SetUp() override
    {
        BootedGame::SetUp();
        std::filesystem::create_directories(pictureFolder());
    }

    static std::string pictureFolder() { return std::filesystem::current_path().string() + "/road/"; }

    // One turn of the frame loop; drawn (and kept as `picture`) when one is named.
    bool turn(const std::string& picture = {})
    {
        const bool running = turnFrame(!picture.empty());
        if (running && !picture.empty()) {
            int width = 0, height = 0;
            const std::vector<uint8_t> pixels = screenReadTopDown(&width, &height);
            EXPECT_TRUE(screenPngWrite(pictureFolder() + picture, width, height, pixels)) << picture;
            lastPictureBlack_ = isBlack(pixels);
        }
        return running;
    }

    // A screen of which fewer than one pixel in a hundred is anything but black.
    static bool isBlack(const std::vector<uint8_t>& rgba)
    {
        size_t lit = 0;
        for (size_t i = 0; i + 3 < rgba.size(); i += 4)
            if (rgba[i] + rgba[i + 1] + rgba[i + 2] > 48) ++lit;
        return lit * 100 < rgba.size() / 4;
    }

    // Input for the next frame: the decide button goes down every fourth frame and up the
    // frame after (a press that every screen sees as new).
    void pulse(uint32_t input)
    {
        // A button pulsed before is let go first.
        if (pulsed_ != input) VynTest::release(pulsed_);
        pulsed_ = input;
        if (frame_ % 4 == 0) VynTest::press(input);
        if (frame_ % 4 == 1) VynTest::release(input);
    }

    void hold(uint32_t input, bool down)
    {
        if (down) VynTest::press(input);
        else VynTest::release(input);
    }

    // What one rule's road saw.
    struct Road {
        std::vector<int32_t> scenes;  // each scene entered, in order
        int32_t ruleInMatch = -1;     // matchSettings.rule while the match ran
        int creditsBefore = -1;       // credits after the coin, before start
        int creditsAfterEntry = -1;   // credits when the main menu opened
        bool continueAsked = false;   // the continue question opened
        int32_t livesAtEnd = -1;      // the play's lives when the match scene left
        int32_t continues = -1;       // continues bought
        uint32_t playsEnded = 0;      // plays the platform booked as ended
        bool ruleSelectSeen = false;
        int32_t cancelFrom = -1;  // scenes entered before the cancel
        int frames = 0;           // frames the walk took
        bool gameEnded = false;   // the game itself ended the walk (an error, a quit)
        bool promptAfterCancel = false;  // the continue question was still up after a cancel
        bool backToAttract = false;
    };

    // Walk the road once under `rule` (0 Blaze, 1 classic), naming pictures after `tag`.
    Road walk(int32_t rule, const std::string& tag, int32_t cancelIn = kSceneNone)
    {
        bool cancelled = false;
        Road road;
        const uint32_t endedBefore = VynTest::endedPlays();
        bool coinIn = false;
        int sceneFrames = 0;
        int32_t scene = kSceneNone;
        int continueFrames = 0;
        // The scene's pictures so far were all black: another is taken every half second
        // until one shows something (a scene may open on a short black wait).
        bool sceneBlack = false;
        const support::WalkBound bound(kRoadFrameLimit, kRoadTime);
        for (int f = 0; bound.goesOn(f); ++f) {
            if (currentSceneId != scene) {
                if (sceneBlack) blackPictures_.push_back(pictureName(tag, road.scenes.size(), scene));
                sceneBlack = false;
                scene = currentSceneId;
                sceneFrames = 0;
                if (scene != kSceneNone) road.scenes.push_back(scene);
                if (scene == SceneId::MainMenu && road.creditsAfterEntry < 0)
                    road.creditsAfterEntry = Credit_getCredit();
            }
            // Back at the attract screens after the game over: the road is walked.
            if (isAttract(scene) && !road.scenes.empty() &&
                std::find(road.scenes.begin(), road.scenes.end(), SceneId::GameOver) != road.scenes.end()) {
                road.backToAttract = true;
                break;
            }
            Nubi::Main::ArcadeRules* play = Nubi::Main::arcadePlay;
            // The input of this frame.
            hold(kVynInputDown, scene == SceneId::Endless);
            if (isAttract(scene)) {
                if (!coinIn && currentSceneTask) {
                    VynTest::insertCoin(1);
                    coinIn = true;
                } else if (coinIn && road.creditsBefore < 0) {
                    road.creditsBefore = Credit_getCredit();
                }
                if (road.creditsBefore >= 0) pulse(kVynInputButton1);
            } else if (scene == SceneId::Endless) {
                // The player lets the pieces pile up (held down) until the lives are gone;
                // the continue question is answered with its default, no, after a while.
                if (play && play->dialogOpen) {
                    road.continueAsked = true;
                    ++continueFrames;
                    if (cancelIn == SceneId::Endless && !cancelled) {
                        // Cancel on the continue question, then see whether it is still up.
                        if (continueFrames == 20) VynTest::press(kVynInputButton2);
                        if (continueFrames == 21) VynTest::release(kVynInputButton2);
                        if (continueFrames == 40) {
                            road.promptAfterCancel = true;
                            cancelled = true;
                            road.cancelFrom = int32_t(road.scenes.size());
                        }
                    } else if (continueFrames > 60) {
                        pulse(kVynInputButton1);
                    }
                } else if (cancelIn == SceneId::Endless && continueFrames > 0 && !cancelled) {
                    cancelled = true;  // the question went away with the cancel
                    road.cancelFrom = int32_t(road.scenes.size());
                }
                if (inGameScene()) road.ruleInMatch = matchSettings.rule;
                if (play) {
                    road.livesAtEnd = play->lives;
                    road.continues = play->continueCount;
                }
            } else if (scene == cancelIn && !cancelled) {
                // Once on this screen, cancel (button 2) instead of going on.
                if (sceneFrames == 60) VynTest::press(kVynInputButton2);
                if (sceneFrames == 61) {
                    VynTest::release(kVynInputButton2);
                    cancelled = true;
                    road.cancelFrom = int32_t(road.scenes.size());
                }
            } else if (HitorideSelectTask* select = ruleSelect()) {
                // The single-player select: the cursor is moved to the rule's panel (classic
                // on the left, Blaze on the right), then decide.
                const int32_t panel = rule == 0 ? HitorideSelectTask::kItemBlaze : HitorideSelectTask::kItemClassic;
                road.ruleSelectSeen = true;
                pulse(select->cursor == panel ? kVynInputButton1 : kVynInputRight);
            } else {
                pulse(kVynInputButton1);
            }
            const bool picture = scene != kSceneNone && (sceneFrames == kSettledFrames ||
                                                         (sceneBlack && (sceneFrames - kSettledFrames) % 30 == 0));
            // The continue question once it has come in, kept for a look.
            const bool question = continueFrames == 30 && play && play->dialogOpen;
            road.frames = f + 1;
            if (!turn(picture    ? pictureName(tag, road.scenes.size(), scene)
                      : question ? tag + "_continue_question.png"
                                 : std::string())) {
                road.gameEnded = true;
                break;
            }
            if (picture) sceneBlack = lastPictureBlack_;
            // The entry shows nothing until its layouts, read ahead, have arrived (frames here
            // run unpaced, the reads do not): its frames count from its build.
            const auto* entry = scene == SceneId::CabinetEntry ? dynamic_cast<clVyn3Entry*>(currentSceneTask) : nullptr;
            if (!entry || entry->built()) ++sceneFrames;
        }
        VynTest::release(kVynInputButton1);
        VynTest::release(kVynInputDown);
        VynTest::release(kVynInputRight);
        // The attract screen the road came back to, once settled.
        for (int f = 0; road.backToAttract && f <= kSettledFrames; ++f)
            turn(f < kSettledFrames ? std::string() : pictureName(tag, road.scenes.size() + 1, currentSceneId));
        road.playsEnded = VynTest::endedPlays() - endedBefore;
        return road;
    }

    static std::string pictureName(const std::string& tag, size_t index, int32_t scene)
    {
        return tag + "_" + std::to_string(index) + "_scene" + std::to_string(scene) + ".png";
    }

    static Nubi::Main::Base* inGameScene() { return Nubi::Main::inGameScene; }
    // The single-player select while it is the main menu's screen.
    static HitorideSelectTask* ruleSelect()
    {
        if (currentSceneId != SceneId::MainMenu || !mainMenuSeq) return nullptr;
        return dynamic_cast<HitorideSelectTask*>(mainMenuSeq->currentScreen());
    }

    bool lastPictureBlack_ = false;
    // Scenes (their pictures) that stayed black from their first settled frame to their end.
    std::vector<std::string> blackPictures_;
    uint32_t pulsed_ = kVynInputButton1;
};

TEST_F(CabinetRoad, CabinetRoadFromAttractToMatchAndBackInBothRuleFamilies)
{
    if (!deviceOpen_) return;
    // Paid plays: one coin a credit, one credit a play.
    boot("free_play = 0\ncoins_per_credit = 1\n");
    struct Case {
        int32_t rule;
        const char* tag;
    };
    for (const Case& c : {Case{1, "classic"}, Case{0, "blaze"}}) {
        SCOPED_TRACE(c.tag);
        const Road road = walk(c.rule, c.tag);
        std::string order;
        for (int32_t s : road.scenes) order += std::to_string(s) + " ";
        SCOPED_TRACE("scenes: " + order);
        // The attract screens until start, then the road's scenes in their order and the
        // title, where the game over returns.
        std::vector<int32_t> afterAttract = road.scenes;
        while (!afterAttract.empty() && isAttract(afterAttract.front())) afterAttract.erase(afterAttract.begin());
        const std::vector<int32_t> expected = {SceneId::CabinetEntry, SceneId::MainMenu, SceneId::CharacterSelect,
                                               SceneId::Endless,      SceneId::GameOver, SceneId::Title};
        EXPECT_EQ(afterAttract, expected);
        EXPECT_LT(afterAttract.size(), road.scenes.size()) << "the road starts at the attract screens";
        // The next case starts from where this one stopped: back at the attract screens.
        ASSERT_TRUE(road.backToAttract);
        EXPECT_TRUE(road.ruleSelectSeen);
        EXPECT_EQ(road.ruleInMatch, c.rule);
        // One coin, one credit; the entry takes it for the play.
        EXPECT_EQ(road.creditsBefore, 1);
        EXPECT_EQ(road.creditsAfterEntry, 0);
        // The match ran to its end: all three lives of the single play lost, the continue
        // question asked and declined, the play booked as ended once.
        EXPECT_TRUE(road.continueAsked);
        EXPECT_EQ(road.livesAtEnd, 0);
        EXPECT_EQ(road.continues, 0);
        EXPECT_EQ(road.playsEnded, 1u);
        EXPECT_EQ(Credit_getCredit(), 0);
    }
    EXPECT_TRUE(blackPictures_.empty()) << "a black screen on the road: " << blackPictures_.front();
    EXPECT_TRUE(log_.misses().empty()) << "lookups the generated root cannot answer:\n" << log_.listedMisses();
}

// Cancel (button 2) on each screen of the road where a player may try it: the cabinet entry's
// first choice goes back to the title without charging the credit; a paid single play has
// no way back from its rule select or its character select, so the press changes nothing
// and the road goes on. The continue question takes no answer from cancel (its second button,
// no, is chosen by decide or by its countdown), and the game over goes on to the title as
// it would without the press. No screen on the way is black, and the road still ends at the
// title.
TEST_F(CabinetRoad, CabinetRoadCancelOnEachScreenLeadsWhereItShould)
{
    if (!deviceOpen_) return;
    boot("free_play = 0\ncoins_per_credit = 1\n");
    struct Case {
        int32_t cancelIn;
        int32_t next;  // the scene after the one cancelled in
    };
    for (const Case& c : {Case{SceneId::CabinetEntry, SceneId::Title}, Case{SceneId::MainMenu, SceneId::CharacterSelect},
                          Case{SceneId::CharacterSelect, SceneId::Endless}, Case{SceneId::Endless, SceneId::GameOver},
                          Case{SceneId::GameOver, SceneId::Title}}) {
        SCOPED_TRACE(c.cancelIn);
        const Road road = walk(1, "cancel" + std::to_string(c.cancelIn), c.cancelIn);
        std::string order;
        for (int32_t s : road.scenes) order += std::to_string(s) + " ";
        SCOPED_TRACE("scenes: " + order + "(" + std::to_string(road.frames) + " frames" +
                     (road.gameEnded ? ", ended by the game)" : ")"));
        ASSERT_GT(road.cancelFrom, 0) << "the cancel was pressed";
        ASSERT_LT(size_t(road.cancelFrom), road.scenes.size());
        EXPECT_EQ(road.scenes[size_t(road.cancelFrom) - 1], c.cancelIn);
        EXPECT_EQ(road.scenes[size_t(road.cancelFrom)], c.next);
        // The next case starts from where this one stopped: back at the attract screens.
        ASSERT_TRUE(road.backToAttract);
        EXPECT_EQ(road.playsEnded, 1u) << "one play, bought once";
        EXPECT_EQ(road.continues, 0);
        if (c.cancelIn == SceneId::Endless) {
            EXPECT_TRUE(road.promptAfterCancel) << "cancel does not answer the continue question";
        }
    }
    EXPECT_TRUE(blackPictures_.empty()) << blackPictures_.front();
}

// With the default game server (no server answering) the system display warns that the card
// and online services are down. On the title the warning, and the closing notice above it,
// must leave the wordmark and both press-start prompts readable.
TEST_F(CabinetRoad, CabinetRoadOfflineWarningKeepsClearOfTheTitle)
{
    if (!deviceOpen_) return;
    boot("free_play = 1\n");
    const support::WalkBound toTitle(3000, kWaitTime);
    for (int f = 0; toTitle.goesOn(f) && !(currentSceneId == SceneId::Title && vyn3SystemDisp &&
                                           vyn3SystemDisp->warningLayer() && !vyn3SystemDisp->warningLayer()->isHidden());
         ++f)
        ASSERT_TRUE(turn());
    ASSERT_EQ(currentSceneId, SceneId::Title);
    ASSERT_TRUE(vyn3SystemDisp && vyn3SystemDisp->warningLayer());
    ASSERT_FALSE(vyn3SystemDisp->warningLayer()->isHidden()) << "the offline warning is up on the title";
    for (int f = 0; f < kSettledFrames; ++f) ASSERT_TRUE(turn());
    ASSERT_TRUE(turn("offline_warning_title.png"));
    auto* title = dynamic_cast<TitleTask*>(currentSceneTask);
    ASSERT_TRUE(title && title->scenePlayer);

    const LayoutRect warning = castRect(flitFindCast(vyn3SystemDisp->warningLayer(), "warning_plate"));
    const LayoutRect warningText = castRect(flitFindCast(vyn3SystemDisp->warningLayer(), "SystemFont01"));
    const LayoutRect closing = castRect(flitFindCast(vyn3SystemDisp->closingLayer(), "closing_plate"));
    ASSERT_TRUE(warning.valid && warningText.valid && closing.valid);
    EXPECT_TRUE(warning.contains(warningText)) << "the text box lies on its plate: " << warning << warningText;
    EXPECT_FALSE(warning.overlaps(closing)) << warning << closing;
    const LayoutRect prompt = castRect(flitFindCast(vyn3SystemDisp->scenePlayer()->findLayer("press_start"), "press"));
    ASSERT_TRUE(prompt.valid);
    EXPECT_FALSE(warning.overlaps(prompt)) << warning << prompt;
    // Nor the matching group's letter in the bottom left corner.
    const LayoutRect group = castRect(flitFindCast(vyn3SystemDisp->scenePlayer()->findLayer("match_group"), "Cast_0069"));
    ASSERT_TRUE(group.valid);
    EXPECT_FALSE(warning.overlaps(group)) << warning << group;
    struct Clear {
        const char* layer;
        const char* cast;
    };
    for (const Clear& c : {Clear{"title_bg", "logo"}, Clear{"title_bg", "font_ver"}, Clear{"press_start", "press_start"}}) {
        const LayoutRect r = castRect(flitFindCast(title->scenePlayer->findLayer(c.layer), c.cast));
        ASSERT_TRUE(r.valid) << c.cast;
        EXPECT_FALSE(warning.overlaps(r)) << c.cast << " " << warning << r;
        EXPECT_FALSE(closing.overlaps(r)) << c.cast << " " << closing << r;
    }
    EXPECT_FALSE(closing.overlaps(prompt)) << closing << prompt;
}

// A field of the demonstration match as drawn, its frame included: a quadrilateral on the
// screen (y down), corners in order round it.
struct FieldQuad {
    float x[4], y[4];
};

// The frame reaches past the field's cells by these many field units (left, right, top,
// bottom): its side pieces are 20 and 24 wide, its top piece 52 high and its bottom piece
// ends 63 below the field.
constexpr float kFrameLeft = 20.0f, kFrameRight = 24.0f, kFrameTop = 52.0f, kFrameBottom = 63.0f;
// A field struck by garbage swings about the middle of its bottom edge, at most a 32nd of a
// turn (a full damage level); the strongest sideways shake moves it by 7/16 of a cell.
constexpr float kMostLean = 3.14159265f / 16.0f;
constexpr float kMostShakeCells = 7.0f / 16.0f;

// Where a field stands: its top left on the screen, its scale, its size and cell width in
// field units.
struct FieldPlace {
    float x = 0.0f, y = 0.0f, scaleX = 1.0f, scaleY = 1.0f, width = 0.0f, height = 0.0f, cellWidth = 0.0f;
};

FieldPlace fieldPlace(const Nubi::P2P::NubiField2P& f)
{
    return {f.origin.x + f.localOffset.x + f.localScale.x * f.offset.x,
            f.origin.y + f.localOffset.y + f.localScale.y * f.offset.y,
            f.localScale.x * f.scale.x,
            f.localScale.y * f.scale.y,
            f.size.x,
            f.size.y,
            f.cellSize.x};
}

// The field's frame leaning by `lean` radians and shaken `shake` cells sideways.
FieldQuad fieldQuad(const FieldPlace& f, float lean, float shake)
{
    const float baseX = f.x + shake * f.cellWidth * f.scaleX;
    const float px = f.width / 2.0f, py = f.height;  // the lean's pivot, in field units
    const float cornersX[4] = {-kFrameLeft, f.width + kFrameRight, f.width + kFrameRight, -kFrameLeft};
    const float cornersY[4] = {-kFrameTop, -kFrameTop, f.height + kFrameBottom, f.height + kFrameBottom};
    FieldQuad q;
    for (int i = 0; i < 4; ++i) {
        const float dx = cornersX[i] - px, dy = cornersY[i] - py;
        q.x[i] = baseX + f.scaleX * (px + dx * std::cos(lean) - dy * std::sin(lean));
        q.y[i] = f.y + f.scaleY * (py + dx * std::sin(lean) + dy * std::cos(lean));
    }
    return q;
}

// Whether a convex quadrilateral and a rectangle share any area: no separating axis among
// the rectangle's two and the quadrilateral's four edge normals.
bool quadOverlaps(const FieldQuad& q, const LayoutRect& r)
{
    if (!r.valid) return false;
    const float rx[4] = {r.left, r.right, r.right, r.left}, ry[4] = {r.top, r.top, r.bottom, r.bottom};
    std::vector<std::pair<float, float>> axes = {{1.0f, 0.0f}, {0.0f, 1.0f}};
    for (int i = 0; i < 4; ++i) {
        const int j = (i + 1) % 4;
        axes.emplace_back(q.y[j] - q.y[i], q.x[i] - q.x[j]);
    }
    for (const auto& [ax, ay] : axes) {
        float qMin = 1e9f, qMax = -1e9f, rMin = 1e9f, rMax = -1e9f;
        for (int i = 0; i < 4; ++i) {
            qMin = std::min(qMin, q.x[i] * ax + q.y[i] * ay);
            qMax = std::max(qMax, q.x[i] * ax + q.y[i] * ay);
            rMin = std::min(rMin, rx[i] * ax + ry[i] * ay);
            rMax = std::max(rMax, rx[i] * ax + ry[i] * ay);
        }
        if (qMax <= rMin || rMax <= qMin) return false;
    }
    return true;
}

TEST(CabinetRoadFieldModel, CabinetRoadFieldFrameModelFindsOverlapsAndGaps)
{
    // A field of 400x725 units with cells 64 wide, drawn at its size from (272, 159).
    const FieldPlace field{272.0f, 159.0f, 1.0f, 1.0f, 400.0f, 725.0f, 64.0f};
    const float left = field.x, bottom = field.y + field.height;
    // Upright and still: the frame ends 24 right of the field and 63 below it.
    const FieldQuad upright = fieldQuad(field, 0.0f, 0.0f);
    EXPECT_TRUE(quadOverlaps(upright, {left + 420.0f, left + 500.0f, bottom + 50.0f, bottom + 100.0f, true}));
    EXPECT_FALSE(quadOverlaps(upright, {left + 430.0f, left + 500.0f, bottom - 100.0f, bottom + 50.0f, true}));
    EXPECT_FALSE(quadOverlaps(upright, {left, left + 400.0f, bottom + 70.0f, bottom + 100.0f, true}));
    // Leaning a quarter turn about the bottom middle, the field lies across where it stood.
    const FieldQuad lying = fieldQuad(field, 3.14159265f / 2.0f, 0.0f);
    EXPECT_TRUE(quadOverlaps(lying, {left + 200.0f + 500.0f, left + 200.0f + 600.0f, bottom - 10.0f, bottom + 10.0f, true}));
    EXPECT_FALSE(quadOverlaps(lying, {left + 180.0f, left + 220.0f, bottom - 700.0f, bottom - 300.0f, true}));
    // Shaken by a whole cell, the frame reaches 64 further right.
    EXPECT_TRUE(quadOverlaps(fieldQuad(field, 0.0f, 1.0f), {left + 470.0f, left + 480.0f, bottom, bottom + 10.0f, true}));
}

// In the attract demonstration match the offline warning shows again (the demo is an attract
// scene), and the closing notice whenever closing time is near: neither may cover either
// field, frame included, even while a field leans or is shaken sideways, and each text fits
// its plate.
TEST_F(CabinetRoad, CabinetRoadOfflineWarningKeepsClearOfTheDemoFields)
{
    if (!deviceOpen_) return;
    boot("free_play = 1\n");
    // Closing time in half an hour from now: the closing notice shows everywhere.
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    const int closing = (local.tm_hour * 60 + local.tm_min + 30) % (24 * 60);
    VynTest::setClosingTime(closing / 60, closing % 60);
    auto inDemo = [] {
        return currentSceneId == SceneId::Match2P && matchSettings.sceneKind == SceneKind::AttractDemo && inGameScene() &&
               inGameScene()->state == Nubi::Main::SceneState::Play;
    };
    const support::WalkBound toDemo(6000, kWaitTime);
    for (int f = 0; toDemo.goesOn(f) && !inDemo(); ++f) ASSERT_TRUE(turn());
    ASSERT_TRUE(inDemo()) << "the demo match plays";
    for (int f = 0; f < kSettledFrames; ++f) ASSERT_TRUE(turn());
    ASSERT_TRUE(turn("offline_warning_demo.png"));
    ASSERT_TRUE(vyn3SystemDisp && vyn3SystemDisp->warningLayer() && vyn3SystemDisp->closingLayer());
    ASSERT_FALSE(vyn3SystemDisp->warningLayer()->isHidden()) << "the offline warning is up over the demo";
    ASSERT_FALSE(vyn3SystemDisp->closingLayer()->isHidden()) << "the closing notice is up over the demo";

    const LayoutRect warning = castRect(flitFindCast(vyn3SystemDisp->warningLayer(), "warning_plate"));
    const LayoutRect closingPlate = castRect(flitFindCast(vyn3SystemDisp->closingLayer(), "closing_plate"));
    ASSERT_TRUE(warning.valid && closingPlate.valid);
    EXPECT_FALSE(warning.overlaps(closingPlate)) << warning << closingPlate;

    // Each text, as its box measures it (glyph scale included), lies on its plate.
    struct Text {
        TaskBase* box;
        const std::u16string& text;
        LayoutRect plate;
        const char* name;
    };
    for (const Text& t : {Text{systemDispTasks[2].get(), vyn3SystemDisp->warningText(), warning, "warning"},
                          Text{systemDispTasks[1].get(), vyn3SystemDisp->closingText(), closingPlate, "closing"}}) {
        auto* box = dynamic_cast<MessageManager*>(t.box);
        ASSERT_TRUE(box) << t.name;
        ASSERT_FALSE(t.text.empty()) << t.name;
        // The box shows the display's own string and measures up to its end.
        const float width = box->measureWidth(t.text.data()), height = box->measureHeight(t.text.data());
        EXPECT_GT(width, 0.0f) << t.name;
        EXPECT_LE(width, t.plate.right - t.plate.left - 8.0f) << t.name << " " << t.plate;
        EXPECT_LE(height, t.plate.bottom - t.plate.top - 8.0f) << t.name << " " << t.plate;
        // And stays readable: a line at least 24 pixels high.
        EXPECT_GE(box->measureHeight(u"X"), 24.0f) << t.name;
    }

    // The demos alternate between the rule families: this one and the next.
    std::vector<int32_t> rules;
    for (int demo = 0; demo < 2; ++demo) {
        if (demo == 1) {
            sceneChangeUnwind(SceneId::DemoPlay);
            for (int f = 0; f < 20 && currentSceneId == SceneId::Match2P; ++f) ASSERT_TRUE(turn());
            const support::WalkBound toNextDemo(2000, kWaitTime);
            for (int f = 0; toNextDemo.goesOn(f) && !inDemo(); ++f) ASSERT_TRUE(turn());
            ASSERT_TRUE(inDemo()) << "the next demo match plays";
            for (int f = 0; f < kSettledFrames; ++f) ASSERT_TRUE(turn());
            ASSERT_TRUE(turn("offline_warning_demo_next.png"));
        }
        rules.push_back(matchSettings.rule);
        SCOPED_TRACE("rule " + std::to_string(matchSettings.rule));
        auto* scene = dynamic_cast<Nubi::P2P::cNubi2P*>(currentSceneTask);
        ASSERT_TRUE(scene);
        int fields = 0;
        for (int player = 0; player < 2; ++player) {
            auto* field = dynamic_cast<Nubi::P2P::NubiField2P*>(scene->getFieldView(player));
            if (!field) continue;
            ++fields;
            const FieldPlace place = fieldPlace(*field);
            struct Plate {
                const char* name;
                LayoutRect rect;
                int poses = 0;  // poses of the field that cover it
                std::string first;
            };
            Plate plates[2] = {{"warning", warning, 0, {}}, {"closing", closingPlate, 0, {}}};
            for (float lean = -kMostLean; lean <= kMostLean + 1e-4f; lean += kMostLean / 8.0f)
                for (float shake : {-kMostShakeCells, 0.0f, kMostShakeCells})
                    for (Plate& p : plates)
                        if (quadOverlaps(fieldQuad(place, lean, shake), p.rect) && p.poses++ == 0)
                            p.first = "lean " + std::to_string(lean) + " shake " + std::to_string(shake);
            for (const Plate& p : plates)
                EXPECT_EQ(p.poses, 0) << "field " << player << " covers the " << p.name << " plate " << p.rect
                                      << ", first at " << p.first;
        }
        EXPECT_EQ(fields, 2) << "both fields of the demo are on the screen";
        // Between the fields the win-point bar (384x68 from x 768, y 954) counts the demo's games.
        ASSERT_TRUE(Nubi::P2P::winBase2P) << "the demo shows its win points";
        const Nubi::P2P::WinBase2P::Cell bar = Nubi::P2P::WinBase2P::cell(Nubi::P2P::WinBase2P::kBar, 0);
        const LayoutRect winPoints{768.0f, 768.0f + bar.w, 954.0f, 954.0f + bar.h, true};
        EXPECT_FALSE(warning.overlaps(winPoints)) << warning << winPoints;
        EXPECT_FALSE(closingPlate.overlaps(winPoints)) << closingPlate << winPoints;
    }
    EXPECT_EQ(rules, (std::vector<int32_t>{1, 0})) << "a classic demo, then a Blaze demo";
}

// Start pressed while the demo match's start call (its READY and GO) is still up: the press
// is answered by the prompt's press animation and the start sound, and once the prompt has
// gone the demo ends for the cabinet entry, as a press in play does, without first waiting
// for play to begin.
TEST_F(CabinetRoad, CabinetRoadStartDuringTheDemoStartCallGoesToTheEntryAtOnce)
{
    if (!deviceOpen_) return;
    boot("free_play = 1\n");
    auto demoIn = [](Nubi::Main::SceneState state) {
        return currentSceneId == SceneId::Match2P && matchSettings.sceneKind == SceneKind::AttractDemo && inGameScene() &&
               inGameScene()->state == state;
    };
    // Ten frames into the start call.
    int callFrames = 0;
    const support::WalkBound toCall(6000, kWaitTime);
    for (int f = 0; toCall.goesOn(f) && callFrames < 10; ++f) {
        callFrames = demoIn(Nubi::Main::SceneState::StartCallWait) ? callFrames + 1 : 0;
        ASSERT_TRUE(turn());
    }
    ASSERT_TRUE(demoIn(Nubi::Main::SceneState::StartCallWait)) << "the demo's start call is up";
    VynTest::press(kVynInputButton1);
    ASSERT_TRUE(turn());
    VynTest::release(kVynInputButton1);
    ASSERT_TRUE(inGameScene());
    EXPECT_EQ(inGameScene()->demoStartPressed, 1) << "the press is taken during the start call";
    ASSERT_TRUE(vyn3SystemDisp);
    EXPECT_TRUE(vyn3SystemDisp->isPressStartShown()) << "the prompt answers the press";
    int frames = 1;
    int promptGone = -1;  // the frame the prompt's press animation had ended
    for (; frames < 400 && currentSceneId != SceneId::CabinetEntry; ++frames) {
        if (promptGone < 0 && !vyn3SystemDisp->isPressStartShown()) promptGone = frames;
        ASSERT_TRUE(turn());
    }
    EXPECT_EQ(currentSceneId, SceneId::CabinetEntry);
    ASSERT_GT(promptGone, 0);
    // Once the prompt has gone the match leaves in three frames (stop, leave, change) besides
    // its 8-frame fade out, and the switch takes three more.
    EXPECT_LE(frames - promptGone, 16) << "frames from the prompt's end to the cabinet entry";
}

// After each tournament match the match's menu window lists its items 18 (on to the bracket)
// and 19 (end the tournament, back to the menus), which show label patterns 11 and 17; the window's title is the
// same for this list as for a pause. Neither may read as a pause: the list is no pause and
// its first item does not wait.
TEST(CabinetRoadResultMenu, CabinetRoadTournamentResultMenuSaysWhatItsItemsDo)
{
    // The pictures' sources in the repository (this file is tests/road/ of it).
    const std::string folder =
        assetSourceFolder(__FILE__) + "vost/Nubi/menu/vyn3_nubi_menu.narc/01-vyn3_nubi_menu.packed.texpack/";
    const std::vector<std::string> labels = pictureTexts(folder + "menu_labels.dds.svg");
    ASSERT_EQ(labels.size(), 18u) << "one label a pattern, 0 to 17";
    EXPECT_EQ(labels[11], "OK");
    EXPECT_EQ(labels[17], "END TOURNAMENT");
    const std::vector<std::string> title = pictureTexts(folder + "menu_title.dds.svg");
    ASSERT_EQ(title.size(), 1u);
    EXPECT_EQ(title[0], "MENU");
}

// Back (button 2) on a screen a player reaches from the main menu (free play): everything
// before it is decided, the screen is given a second, then back is pressed. Answers the scene
// back leads to and keeps the next screen's picture as `tag`, which must show something.
class CabinetRoadBack : public CabinetRoad {
protected:
    int32_t backFrom(const std::string& tag, bool roster, int32_t backIn)
    {
        // A new start of the program: no menu to come back to from a run before.
        menuResumeState = MenuResumeState{};
        mainMenuStartCursorRequest = 0;
        boot("free_play = 1\nstart_menu = 1\n");
        if (!turnUntil([] { return currentSceneId == SceneId::MainMenu; })) return kSceneNone;
        if (roster) {
            // The tournament's roster goes through character select to its settings.
            if (!HeadlessTournament::setupRoster(1, 4, 3, true)) return kSceneNone;
            sceneChangeRequest(SceneId::CharacterSelect);
        }
        int inScene = 0;
        const support::WalkBound toScreen(6000, kWaitTime);
        for (int f = 0; toScreen.goesOn(f) && inScene < 60; ++f) {
            const MainMenuTask* menu = mainMenuTask();
            // The main menu takes input once its panels are in and its first-run notice is closed.
            const bool there = currentSceneId == backIn &&
                               (backIn != SceneId::MainMenu || (menu && menu->introDone && !menu->noticeOpen));
            inScene = there ? inScene + 1 : 0;
            if (there) VynTest::release(kVynInputButton1);
            else pulse(kVynInputButton1);
            if (!turn()) return kSceneNone;
        }
        if (inScene < 60) return kSceneNone;
        VynTest::press(kVynInputButton2);
        turn();
        VynTest::release(kVynInputButton2);
        const support::WalkBound away(600, kWaitTime);
        for (int f = 0; away.goesOn(f) && currentSceneId == backIn; ++f) turn();
        const int32_t next = currentSceneId;
        for (int f = 0; f < kSettledFrames; ++f) turn();
        turn(tag + ".png");
        return next;
    }

    static MainMenuTask* mainMenuTask()
    {
        if (currentSceneId != SceneId::MainMenu || !mainMenuSeq) return nullptr;
        return dynamic_cast<MainMenuTask*>(mainMenuSeq->currentScreen());
    }
};

// From the main menu's panels back leads to the title.
TEST_F(CabinetRoadBack, CabinetRoadBackFromTheMainMenuGoesToTheTitle)
{
    if (!deviceOpen_) return;
    EXPECT_EQ(backFrom("back_mainmenu", false, SceneId::MainMenu), SceneId::Title);
    EXPECT_FALSE(lastPictureBlack_) << "a black screen after back";
}

// From the settings before a roster match back leads to character select, where it came from.
TEST_F(CabinetRoadBack, CabinetRoadBackFromTheMatchSettingsGoesToCharacterSelect)
{
    if (!deviceOpen_) return;
    EXPECT_EQ(backFrom("back_pregame", true, SceneId::PreGameSettings), SceneId::CharacterSelect);
    EXPECT_FALSE(lastPictureBlack_) << "a black screen after back";
}

// The screens off the road a player reaches from their own entry points look up nothing the
// generated root lacks: the 8-player match of four computers (its start-up setting) played
// for a while, and the operator test mode (the test switch) walked through its pages.
TEST_F(CabinetRoad, CabinetRoadEightPlayerMatchFindsEveryAsset)
{
    if (!deviceOpen_) return;
    boot("start_match = computers4\n");
    // To the match (its set-up waits for its reads behind the loading screen, which take the
    // more unpaced frames the busier the machine is), then the match played for a while.
    const support::WalkBound toMatch(3600, kWaitTime);
    int f = 0;
    for (; toMatch.goesOn(f) && currentSceneId != SceneId::Match8P; ++f) ASSERT_TRUE(turn());
    ASSERT_EQ(currentSceneId, SceneId::Match8P) << "the 8-player match starts";
    for (int played = 0; played < kEightPlayerFrames; ++played) {
        const bool picture = played > 0 && played % 1200 == 0;
        ASSERT_TRUE(turn(picture ? pictureName("eight", size_t(played), 20) : std::string()));
    }
    EXPECT_EQ(currentSceneId, SceneId::Match8P);
    EXPECT_TRUE(log_.misses().empty()) << "lookups the generated root cannot answer:\n" << log_.listedMisses();
}

// The tournament from the settings before it (where character select leads with a roster):
// one person and three computers. The seating is done at random and confirmed, every
// question is answered yes, every other screen is confirmed, and each match's result menu
// goes on to the next match: the walk follows the tournament through its matches to the
// champion's page and back to the main menu.
TEST_F(CabinetRoad, CabinetRoadTournamentFindsEveryAsset)
{
    if (!deviceOpen_) return;
    // From the main menu, where the road to the tournament passes (the cabinet entry has put
    // the title's press-start prompt away by then).
    boot("free_play = 1\nstart_menu = 1\n");
    ASSERT_TRUE(turnUntil([] { return currentSceneId == SceneId::MainMenu; })) << currentSceneId;
    ASSERT_TRUE(HeadlessTournament::setupRoster(1, 4, 3, true));
    ASSERT_TRUE(sceneSwitchStart(SceneId::PreGameSettings));
    std::vector<int32_t> scenes;
    int sceneFrames = 0;
    int resultMenus = 0;     // match scenes that reached their result menu
    bool inResult = false;   // the current match scene's result menu is up
    int resultFrames = 0;    // frames the result menu has been up
    int championFrames = -1; // frames the champion's page has been up
    int promptFrames = 0;    // frames a press-start prompt was up over the tournament
    const support::WalkBound toEnd(40000, kRoadTime);
    for (int f = 0; toEnd.goesOn(f); ++f) {
        if (scenes.empty() || currentSceneId != scenes.back()) {
            scenes.push_back(currentSceneId);
            sceneFrames = 0;
            inResult = false;
        }
        const int32_t scene = currentSceneId;
        if (scene != SceneId::PreGameSettings && scene != SceneId::Match2P && scene != SceneId::Tournament) break;
        if (vyn3SystemDisp && vyn3SystemDisp->isPressStartShown()) ++promptFrames;
        TournamentTask* tournament =
            scene == SceneId::Tournament ? dynamic_cast<TournamentTask*>(currentSceneTask) : nullptr;
        if (tournament && tournament->dialog && tournament->dialog->state == SysDlg::SystemDialog::kStateInput &&
            tournament->dialog->cursor != 0) {
            pulse(kVynInputRight);  // yes stands right of no, on which the question opens
        } else if (tournament && tournament->model.state == TournamentModel::kStateSeating) {
            pulse(kVynInputButton3);  // all seats at random
        } else if (tournament && tournament->model.state == 23 && championFrames < kSettledFrames) {
            VynTest::release(kVynInputButton1);  // the champion's page is looked at first
        } else if (inResult && resultMenus > 1 && resultFrames < kSettledFrames) {
            // The first result menu is decided while it is still coming in, as by a player who
            // keeps pressing; a later one is looked at first, and cancel is tried on it (the
            // menu has no way back: the press changes nothing).
            VynTest::release(kVynInputButton1);
            if (resultFrames == kSettledFrames - 20) VynTest::press(kVynInputButton2);
            if (resultFrames == kSettledFrames - 19) VynTest::release(kVynInputButton2);
        } else {
            pulse(kVynInputButton1);
        }
        // Pictures: each scene and each result menu once settled, the champion's page.
        bool picture = sceneFrames == kSettledFrames;
        const char* tag = "tournament";
        if (!inResult && scene == SceneId::Match2P && inGameScene() &&
            inGameScene()->state == Nubi::Main::SceneState::Menu) {
            inResult = true;
            ++resultMenus;
            resultFrames = 0;
        }
        if (inResult && ++resultFrames == kSettledFrames) {
            picture = true;
            tag = "tournament_result";
        }
        if (tournament && tournament->model.state == 23 && ++championFrames == kSettledFrames) {
            picture = true;
            tag = "tournament_champion";
        }
        ASSERT_TRUE(turn(picture ? pictureName(tag, scenes.size(), scene) : std::string()));
        ++sceneFrames;
    }
    std::string order;
    for (int32_t s : scenes) order += std::to_string(s) + " ";
    SCOPED_TRACE("scenes: " + order);
    // Settings, the bracket, then each played match and the bracket again; at last the menus.
    ASSERT_GE(scenes.size(), 5u);
    EXPECT_EQ(scenes[0], SceneId::PreGameSettings);
    EXPECT_EQ(scenes.back(), SceneId::MainMenu) << "the tournament ends at the main menu";
    int matches = 0;
    for (size_t i = 1; i + 1 < scenes.size(); ++i) {
        const int32_t expected = i % 2 == 1 ? 24 : 9;
        EXPECT_EQ(scenes[i], expected) << "scene " << i;
        if (scenes[i] == SceneId::Match2P) ++matches;
    }
    EXPECT_EQ(scenes[scenes.size() - 2], SceneId::Tournament) << "the menus come from the bracket";
    EXPECT_GE(matches, 1) << "the person plays at least the first match";
    EXPECT_LE(matches, 3) << "four entrants play three matches at most";
    EXPECT_EQ(resultMenus, matches) << "every match is played to its result menu and left from it";
    EXPECT_GE(championFrames, kSettledFrames) << "the champion's page was shown";
    EXPECT_EQ(promptFrames, 0) << "nobody can join a tournament: no press-start prompt over it";
    EXPECT_TRUE(log_.misses().empty()) << "lookups the generated root cannot answer:\n" << log_.listedMisses();
}

TEST_F(CabinetRoad, CabinetRoadOperatorTestModeFindsEveryAsset)
{
    if (!deviceOpen_) return;
    boot("free_play = 0\n", true);
    // To the test mode (after the start-up's reads), then the service button moves through
    // the items, the test button enters and leaves them.
    const support::WalkBound toTestMode(2400, kWaitTime);
    int f = 0;
    for (; toTestMode.goesOn(f) && currentSceneId != SceneId::TestMode; ++f) ASSERT_TRUE(turn());
    ASSERT_EQ(currentSceneId, SceneId::TestMode) << "the operator test mode opens";
    for (int walked = 0; walked < kTestModeFrames; ++walked) {
        const int step = walked % 40;
        if (step == 0) VynTest::press(kVynInputService);
        if (step == 1) VynTest::release(kVynInputService);
        const bool picture = walked > 0 && walked % 600 == 0;
        ASSERT_TRUE(turn(picture ? pictureName("testmode", size_t(walked), 28) : std::string()));
    }
    EXPECT_TRUE(log_.misses().empty()) << "lookups the generated root cannot answer:\n" << log_.listedMisses();
}

// The operator leaves the test mode from its top menu: the service button steps to a leave
// item (4: start again, 5: end), the test button chooses. It ends the frame loop through the
// platform's exit call, never on a screen that waits.
class CabinetRoadTestModeExit : public CabinetRoad, public ::testing::WithParamInterface<int> {};

TEST_P(CabinetRoadTestModeExit, CabinetRoadOperatorTestModeLeavesThroughItsExitItems)
{
    if (!deviceOpen_) return;
    const int item = GetParam();
    boot("free_play = 0\n", true);
    ASSERT_TRUE(turnUntil([] { return currentSceneId == SceneId::TestMode; })) << currentSceneId;
    for (int f = 0; f < 60; ++f) ASSERT_TRUE(turn());
    for (int n = 0; n < item; ++n) {
        VynTest::press(kVynInputService);
        ASSERT_TRUE(turn());
        VynTest::release(kVynInputService);
        for (int f = 0; f < 9; ++f) ASSERT_TRUE(turn());
    }
    VynTest::press(kVynInputTest);
    bool ended = false;
    for (int f = 0; f < 300 && !ended; ++f) {
        ended = !turn();
        if (f == 0) VynTest::release(kVynInputTest);
    }
    EXPECT_TRUE(ended) << "the game ends from the test mode's exit item";
    EXPECT_EQ(vynExitRequested(), item == 4 ? VynExit::Restart : VynExit::Quit);
}

INSTANTIATE_TEST_SUITE_P(CabinetRoad, CabinetRoadTestModeExit, ::testing::Values(4, 5));

} // namespace
} // namespace cabinet_road_test
