// The per-player resources of scene 9 on the generated asset root: what a match opens for
// each player, a player's archives let go on their own, everything let go at once (icons and
// the icon display too), the flags that keep a result picture open across matches, and a
// scene that ends after it let everything go; a continue with another character shows that
// character's result picture, and the scene counts the games its local side won.
#include "DrawnSceneFixture.h"
#include "match/ArcadeRules.h"
#include "match/MatchSetup.h"

#include "match/NubiManager.h"
#include "match/Player.h"
#include "presentation/CutIn2P.h"
#include "presentation/NameDisp2P.h"
#include "graphic/MessageManager.h"
#include "presentation/cNubi2P.h"
#include "runtime/FileArchive.h"

#include <gtest/gtest.h>

#include <string>

namespace scene_resources_test {
namespace {

using namespace Nubi::P2P;
using Nubi::Main::ArcadePlatform;
using Nubi::Main::ArcadeRules;
using Nubi::Main::ArcadeSettings;

constexpr uint32_t kClosed = 0xFFFFFFFFu;

class SceneResources : public DrawnSceneFixture {};

TEST_F(SceneResources, AMatchOpensEachPlayersPicturesAndIcons)
{
    startDrawnMatch(2);
    for (int p = 0; p < 2; ++p) {
        EXPECT_NE(scene->resultArchive[p], kClosed) << p;
        EXPECT_NE(scene->fieldBgArchive[p], kClosed) << p;
        EXPECT_NE(scene->getCharacterTexture(p), nullptr) << p;
        EXPECT_TRUE(scene->characterResourcesLoaded(p)) << p;
        for (int part = 0; part < 3; ++part) EXPECT_NE(scene->getLargeIcon(p, part), nullptr) << p << " " << part;
    }
    // Slots without a player have nothing.
    EXPECT_EQ(scene->resultArchive[2], kClosed);
    EXPECT_FALSE(scene->characterResourcesLoaded(2));
    EXPECT_NE(scene->getIconDisplay(), nullptr);
}

TEST_F(SceneResources, OnePlayersArchivesGoAlone)
{
    startDrawnMatch(2);
    ASSERT_NE(cutIn2PInstance, nullptr);
    ASSERT_NE(cutIn2PInstance->offsetTexture(1), nullptr);
    scene->releasePlayerArchives(1);
    EXPECT_EQ(scene->resultArchive[1], kClosed);
    EXPECT_EQ(scene->fieldBgArchive[1], kClosed);
    EXPECT_EQ(scene->getCharacterTexture(1), nullptr);
    EXPECT_EQ(cutIn2PInstance->offsetTexture(1), nullptr);
    EXPECT_NE(scene->resultArchive[0], kClosed) << "the other player keeps its own";
    EXPECT_NE(scene->getCharacterTexture(0), nullptr);
    EXPECT_NE(cutIn2PInstance->offsetTexture(0), nullptr);
    // Slots outside 0 to 3 are refused.
    scene->releasePlayerArchives(-1);
    scene->releasePlayerArchives(4);
    for (int f = 0; f < 5; ++f) frame();
}

TEST_F(SceneResources, EverythingGoesAtOnceAndTheSceneStillDrawsAndEnds)
{
    startDrawnMatch(2);
    scene->releasePlayerResources();
    for (int p = 0; p < 4; ++p) {
        EXPECT_EQ(scene->resultArchive[p], kClosed) << p;
        EXPECT_EQ(scene->fieldBgArchive[p], kClosed) << p;
        for (int part = 0; part < 3; ++part) EXPECT_EQ(scene->getLargeIcon(p, part), nullptr);
    }
    EXPECT_EQ(scene->getIconDisplay(), nullptr);
    // The icon sprites went with their display: the next frames draw no freed icon.
    for (int f = 0; f < 5; ++f) frame();
    // A second release finds nothing left to let go.
    scene->releasePlayerResources();
    scene->exitMatch(ExitReason::MainMenu);
    for (int f = 0; f < 60 && Nubi::Main::inGameScene; ++f) frame();
}

TEST_F(SceneResources, ResetFlagsOnlyClearsTheCurrentPlayers)
{
    startDrawnMatch(2);
    EXPECT_TRUE(scene->characterResourcesLoaded(0));
    scene->resetPlayerFlags();
    EXPECT_FALSE(scene->characterResourcesLoaded(0));
    EXPECT_FALSE(scene->characterResourcesLoaded(1));
    // The pictures themselves stay until they are released.
    EXPECT_NE(scene->getCharacterTexture(0), nullptr);
}

// The archive file an open handle reads, empty when none.
std::string archivePathOf(uint32_t handle)
{
    if (handle == kClosed) return {};
    for (const ArchiveSlot& slot : fileArchiveSlots)
        if (slot.handle == handle) return slot.path;
    return {};
}

bool holdsResultPictureOf(uint32_t handle, int character)
{
    char name[64];
    if (!cNubi2P::characterArchiveName(name, sizeof name, "chara_tex_LL_", character, false)) return false;
    return archivePathOf(handle).find(name) != std::string::npos;
}

// Free play, always open: a continue is granted at once.
struct FreePlay : ArcadePlatform {
    bool isFreePlay() override { return true; }
    bool isGameCostEnough(int32_t) override { return true; }
    int32_t credit() override { return 0; }
    int32_t remain() override { return 0; }
    int32_t coinToCredit() override { return 1; }
    bool timeToClosing(uint32_t*) override { return false; }
    bool continuePlay() override { return true; }
};

// Single arcade play: the time runs out, and the player continues with another character.
TEST_F(SceneResources, AContinueWithAnotherCharacterShowsItsResultPicture)
{
    FreePlay platform;
    ArcadeSettings settings;
    settings.minutesPerLife = 1;
    settings.livesPerContinue = 3;
    ArcadeRules rules(platform, settings);
    rules.beginPlay(3, ArcadeRules::Mode::Single);
    Nubi::Main::arcadePlay = &rules;
    matchSetupLocal(1, 2, 0);
    matchSettings.sceneKind = SceneKind::Endless;
    scriptHumans();
    constexpr int kFirst = 3, kSecond = 11;
    matchSettings.entries[0].character = kFirst;
    ASSERT_TRUE(sceneSwitchStart(SceneId::Match2P));
    ASSERT_TRUE(runUntilState(Nubi::Main::SceneState::Play, 600));
    scene = dynamic_cast<cNubi2P*>(Nubi::Main::inGameScene);
    ASSERT_NE(scene, nullptr);
    ASSERT_TRUE(holdsResultPictureOf(scene->resultArchive[0], kFirst)) << archivePathOf(scene->resultArchive[0]);

    rules.playTimer = 30.0f;
    ASSERT_TRUE(runUntil([&] { return rules.dialogOpen; }, 3000));
    matchSettings.entries[0].character = kSecond;
    const int sets = scene->setsStarted;
    scene->answerContinue(true);
    ASSERT_TRUE(runUntil(
        [&] { return scene->state == Nubi::Main::SceneState::Play && scene->setsStarted == sets + 1; }, 600));
    EXPECT_TRUE(holdsResultPictureOf(scene->resultArchive[0], kSecond)) << archivePathOf(scene->resultArchive[0]);
    EXPECT_NE(scene->getCharacterTexture(0), nullptr);
    Nubi::Main::arcadePlay = nullptr;
}

// Every game the local side won counts once however often the wins are read; a lost one
// does not; the count stops at 999.
TEST_F(SceneResources, TheSceneCountsTheGamesItsLocalSideWon)
{
    startDrawnMatch(2);
    using Nubi::Main::SceneState;
    // Each game of the set ends with `loser` topped out; the games played.
    auto playTo = [&](int loser) {
        int games = 0;
        SceneState last = SceneState::Begin;  // the game under way counts too
        const bool menu = runUntil(
            [&] {
                Nubi::Main::Base* s = Nubi::Main::inGameScene;
                if (s->state == SceneState::Play) {
                    if (last != SceneState::Play) ++games;
                    Nubi::Player::NubiPlayerBase* p = s->getManager()->getMatchPlayer(loser);
                    if (p && !p->hasLost()) p->requestFieldOver();
                }
                last = s->state;
                if (s->state == SceneState::ResultWindows && frame_ % 30 == 0)
                    pressOnce(menuInputPlayer, ::Input::kButtonKey0);
                return s->state == SceneState::Menu;
            },
            12000);
        return menu ? games : -1;
    };
    auto again = [&] {
        scene->menu.chosen = 1;  // play again
        return runUntilState(SceneState::Play, 600);
    };
    ASSERT_EQ(scene->winStreakCount, 0);
    const int won = playTo(1);
    ASSERT_GT(won, 0);
    EXPECT_EQ(scene->winStreakCount, won);
    scene->updateWins();
    EXPECT_EQ(scene->winStreakCount, won) << "the last game again";
    ASSERT_TRUE(again());
    ASSERT_GT(playTo(0), 0);
    EXPECT_EQ(scene->winStreakCount, won) << "lost games";
    ASSERT_TRUE(again());
    scene->winStreakCount = cNubi2P::kWinStreakLimit;
    ASSERT_GT(playTo(1), 0);
    EXPECT_EQ(scene->winStreakCount, cNubi2P::kWinStreakLimit);
}

NameDisp2P* nameDisplay()
{
    TaskBase* manager = Nubi::managerInstance;
    for (TaskBase::Work* w = manager ? manager->firstWork : nullptr; w; w = static_cast<TaskBase::Work*>(w->nextLink))
        if (auto* names = dynamic_cast<NameDisp2P*>(w)) return names;
    return nullptr;
}

TEST_F(SceneResources, NamesStandOnTheirPlayersPlatesUnderTheFields)
{
    matchSetupLocal(1, 2, 0);
    // A name from another machine: a control code in it and more than 17 units.
    const std::u16string stored = u"Ab\xF801" u"cdefghijklmnopqrstuvwxyz";
    MatchEntry& e1 = matchSettings.entries[1];
    for (size_t i = 0; i < MatchEntry::kNameUnits; ++i) e1.name[i] = i < stored.size() ? stored[i] : 0;
    ASSERT_TRUE(sceneSwitchStart(SceneId::Match2P));
    ASSERT_TRUE(runUntilState(Nubi::Main::SceneState::Play, 600));
    NameDisp2P* names = nameDisplay();
    ASSERT_NE(names, nullptr);
    ASSERT_NE(names->scenePlayer(), nullptr) << "the generated name layout opens";
    const int right = NameDisp2P::playerAt(1);
    ASSERT_GE(right, 0);
    EXPECT_EQ(NameDisp2P::playerAt(0), 1 - right);
    const std::u16string shown = names->name(right == 1 ? 1 : 0);
    EXPECT_LE(shown.size(), 17u);
    EXPECT_EQ(shown.find(u'\xF801'), std::u16string::npos) << "control codes are left out";
    EXPECT_EQ(shown.substr(0, 4), u"Abcd");
    EXPECT_TRUE(names->text(0).cast) << "the left name follows cast sysfont0";
    EXPECT_TRUE(names->text(1).cast);
    for (int f = 0; f < 5; ++f) {
        frame();
        names->draw();
    }
    // Each name writes inside its plate (198 or 1174 to 552 pixels on, 950 to 1006).
    for (int i = 0; i < 2; ++i) {
        const MessageManager* m = names->text(i).text;
        ASSERT_NE(m, nullptr);
        const float left = i == 0 ? 198.0f : 1174.0f;
        EXPECT_GE(m->lineStartX, left) << i;
        EXPECT_LE(m->lineStartX, left + 552.0f) << i;
        EXPECT_GE(m->lineStartY, 950.0f) << i;
        EXPECT_LE(m->lineStartY, 1006.0f) << i;
        EXPECT_TRUE(m->visible);
    }
    // Each plate is drawn at its position's place with its player's cell.
    g.reset();
    names->draw();
    int plates = 0;
    for (const RecordingGraphic::Rect& r : g.rects) {
        if (!r.textured || r.uw != 552.0f || r.vh != 56.0f) continue;
        ++plates;
        const int position = r.x < 960.0f ? 0 : 1;
        EXPECT_EQ(r.v, 4.0f + 64.0f * static_cast<float>(NameDisp2P::playerAt(position)));
    }
    EXPECT_EQ(plates, 2);
    // A player renamed during the match (endless play names each new opponent): the plate
    // shows the new name from the next draw on.
    const char16_t renamed[] = u"Zed";
    for (size_t i = 0; i < MatchEntry::kNameUnits; ++i) e1.name[i] = i < 3 ? renamed[i] : 0;
    names->draw();
    EXPECT_EQ(std::u16string(names->name(right == 1 ? 1 : 0)), u"Zed");
    EXPECT_EQ(std::u16string(names->name(right == 1 ? 0 : 1)).substr(0, 4), std::u16string(matchSettings.entries[0].name).substr(0, 4));
}

} // namespace
} // namespace scene_resources_test
