// Scene 6 through the scene switcher, headless, with its presentation and a silent sound
// system: opponents come in one after another, each defeat is a win, the run ends with the
// human's loss, the best run is kept per rule and leaving restores a lone player.

#include "cabinet/ArcadePlayState.h"
#include "graphic/DrawList.h"
#include "match/InGameSceneFixture.h"
#include "match/MatchSettings.h"
#include "match/NubiManager.h"
#include "match/Player.h"
#include "runtime/FileArchive.h"
#include "runtime/PlayerTable.h"
#include "runtime/ResDat.h"
#include "runtime/Scene.h"
#include "runtime/SoundSystemXAudio2.h"
#include "solo/TokoPlayerLoadAsync.h"
#include "solo/cNubiToko.h"
#include "support/ScopedCabinetFolder.h"

#include <gtest/gtest.h>

#include <cstring>

namespace endless_scene_test {

namespace {

class EndlessSceneTest : public ::testing::Test, protected SwitchedSceneFixture {
protected:
    void SetUp() override
    {
        fileSystemInit();
        resDatSystemInit();
        soundSystem = new SoundSystemXAudio2;
        soundSystem->init();
        startSystems();
        beforeTasks = [] { drawListClearHeads(); };
        arcadePlayState.reset();
        std::memset(playerTable.entries[0].game.endlessRecords, 0, sizeof playerTable.entries[0].game.endlessRecords);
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
        arcadePlayState.reset();
    }

    // Endless play of a rule as the character select leaves it, the human slot played by a
    // computer so that nothing needs pressing.
    static void setUpRun(int rule)
    {
        matchSetupSingle(rule);
        MatchEntry& human = matchSettings.entries[0];
        human.slotFlags = static_cast<uint16_t>((human.slotFlags & ~kSlotComputerMask) | (1 << kSlotComputerShift));
        matchSettings.playerCount = 2;
    }

    static Nubi::P2P::cNubiToko* scene() { return dynamic_cast<Nubi::P2P::cNubiToko*>(Nubi::Main::inGameScene); }

    static Nubi::P2P::TokoPlayerLoadAsync* loader()
    {
        for (TaskBase* t = scene() ? scene()->firstChild : nullptr; t; t = t->nextSibling)
            if (auto* l = dynamic_cast<Nubi::P2P::TokoPlayerLoadAsync*>(t)) return l;
        return nullptr;
    }

    // The opponent in play loses at once (a computer match would take minutes).
    bool defeatOpponent()
    {
        if (!runUntil([] { return loader() && loader()->getState() == Nubi::P2P::TokoPlayerLoadAsync::kPlaying &&
                                  scene()->getManager()->getMatchPlayer(1) &&
                                  scene()->getManager()->getMatchPlayer(1)->isPlaying(); },
                      60 * 20))
            return false;
        scene()->getManager()->getMatchPlayer(1)->loseField();
        return true;
    }

    ScopedCabinetFolder cabinet_;
};

} // namespace

TEST_F(EndlessSceneTest, OpponentsComeInEachDefeatIsAWinAndTheBestRunIsKept)
{
    setUpRun(1);
    ASSERT_TRUE(sceneSwitchStart(6));
    ASSERT_TRUE(runUntilScene(6, 10));
    ASSERT_NE(scene(), nullptr) << "scene 6 is the endless scene";
    const int human = matchSettings.entries[0].character;

    int met[2] = {-1, -1};
    for (int n = 0; n < 2; ++n) {
        ASSERT_TRUE(defeatOpponent()) << "opponent " << n << " comes into play";
        met[n] = matchSettings.entries[1].character;
        EXPECT_NE(met[n], human);
        ASSERT_TRUE(runUntil([n] { return scene()->getWins() == n + 1; }, 600)) << "the defeat counts";
        EXPECT_EQ(arcadePlayState.waitingWins, static_cast<uint32_t>(n + 1)) << "the waiting use keeps its count";
    }
    EXPECT_NE(met[0], met[1]) << "a recent opponent does not come back";
    // The third opponent comes; then the human loses and the run ends.
    ASSERT_TRUE(runUntil([] { return loader() && loader()->getState() == Nubi::P2P::TokoPlayerLoadAsync::kPlaying; }, 60 * 20));
    scene()->getManager()->getMatchPlayer(0)->loseField();
    ASSERT_TRUE(runUntil([] { return scene()->isEnded(); }, 60 * 20));
    // The result: the count shows, a key confirms it, the new record is stored.
    ASSERT_TRUE(runUntilState(24, 60 * 30));
    ASSERT_TRUE(runUntil([this] {
        if (frame_ % 20 == 0) pressOnce(menuInputPlayer, ::Input::kButtonKey0);
        return scene()->state != 24;
    }, 60 * 20));
    const uint8_t* record = playerTable.entries[0].game.endlessRecords[1];
    EXPECT_EQ(record[4] | (record[5] << 8), 2) << "two wins stored for the classic rule";
    EXPECT_EQ(record[13], human + 1);
    const uint8_t* blaze = playerTable.entries[0].game.endlessRecords[0];
    EXPECT_EQ(blaze[4], 0) << "the Blaze record is not touched";

    // Leaving: one player again, entry 1 empty.
    ASSERT_TRUE(runUntilStatePassingResults(16, 60 * 30));
    scene()->menu.chosen = 7;
    ASSERT_TRUE(runUntil([] { return Nubi::Main::inGameScene == nullptr; }, 120));
    EXPECT_EQ(matchSettings.playerCount, 1);
    EXPECT_TRUE(entryIsEmpty(matchSettings.entries[1]));
}

} // namespace endless_scene_test
