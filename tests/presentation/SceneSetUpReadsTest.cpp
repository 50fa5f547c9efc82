#include "DrawnSceneFixture.h"

#include "online/MatchSettings.h"
#include "runtime/PlayerTable.h"
#include "presentation/PlayerIconCode.h"
#include "presentation/ResultResourceCache.h"
#include "runtime/Scene.h"
#include "runtime/SceneId.h"
#include "runtime/TaskBase.h"

#include <gtest/gtest.h>

namespace scene_set_up_reads_test {

namespace {

class SceneSetUpReads : public DrawnSceneFixture {
protected:
    // A frame whose file reads are never delivered (no pump runs).
    void frameWithoutDeliveries()
    {
        sceneSwitchStep();
        if (beforeTasks) beforeTasks();
        taskManagerUpdate();
        taskDeleteDead();
    }
    Nubi::P2P::cNubi2P* matchScene() const { return dynamic_cast<Nubi::P2P::cNubi2P*>(Nubi::Main::inGameScene); }
    // A 2-player match scene started and run for some frames without deliveries.
    Nubi::P2P::cNubi2P* startWithoutDeliveries(int frames)
    {
        matchSetupLocal(1, 2, 0);
        if (!sceneSwitchStart(SceneId::Match2P)) return nullptr;
        for (int i = 0; i < frames; ++i) frameWithoutDeliveries();
        return matchScene();
    }
};

TEST_F(SceneSetUpReads, TheSceneStandsStillUntilItsReadsArrive)
{
    Nubi::P2P::cNubi2P* waiting = startWithoutDeliveries(30);
    ASSERT_NE(waiting, nullptr);
    EXPECT_EQ(waiting->state, Nubi::Main::SceneState::Begin);
    EXPECT_EQ(waiting->getManager(), nullptr);
    EXPECT_EQ(waiting->getFrameCounter(), 0u) << "no frame of the scene runs while it waits";

    // Delivered, the reads let the match set up and start.
    ASSERT_TRUE(runUntilState(Nubi::Main::SceneState::Play, 600));
    Nubi::P2P::cNubi2P* scene = matchScene();
    ASSERT_EQ(scene, waiting);
    EXPECT_NE(scene->getPieceTexture(), nullptr);
    EXPECT_NE(scene->getEffects(), nullptr);
}

TEST_F(SceneSetUpReads, AWaitThatNeverEndsGivesWayAndTheSetUpReadsForItself)
{
    // Ten seconds of frames with no delivery at all: the scene sets up anyway.
    Nubi::P2P::cNubi2P* scene = startWithoutDeliveries(700);
    ASSERT_NE(scene, nullptr);
    ASSERT_NE(scene->getManager(), nullptr);
    EXPECT_NE(scene->getPieceTexture(), nullptr);
    EXPECT_NE(scene->getDigitTexture(), nullptr);
}

// The first game's start makes the players' icons and reads the result windows' layouts and
// winner pictures: the scene reads them ahead with the rest, so that frame unpacks nothing.
TEST_F(SceneSetUpReads, TheFirstGamesIconsAndResultWindowsAreReadAhead)
{
    Nubi::P2P::cNubi2P* scene = startWithoutDeliveries(30);
    ASSERT_NE(scene, nullptr);
    const ResDatPrefetch& reads = scene->firstGameReadsAhead();
    for (int player = 0; player < 2; ++player) {
        MatchEntry entry = matchSettings.entries[player];
        ASSERT_FALSE(entryIsEmpty(entry));
        Nubi::P2P::PlayerIconCode::fill(entry, scene->sceneKind, scene->matchKind, playerTable.entries[0].game.profileFlags2);
        int members[3];
        Nubi::P2P::PlayerIconCode::members(entry, members);
        for (int m : members) {
            EXPECT_TRUE(reads.holds("common/playericon_M.narc", m)) << player << " large icon " << m;
            EXPECT_TRUE(reads.holds("common/playericon_S.narc", m)) << player << " small icon " << m;
        }
        EXPECT_TRUE(reads.holds("nubi/result/result_01_chara_tex/result_01_chara_tex.narc",
                                Nubi::P2P::characterPictureEntry(entry.character)))
            << player << " winner picture";
    }
    for (const char* layout : {"nubi/result/result_01/result_01.narc", "nubi/result/result_02/result_02.narc",
                               "nubi/result/result_03/result_03.narc"})
        for (int m = 0; m < 2; ++m) EXPECT_TRUE(reads.holds(layout, m)) << layout << " " << m;
}

} // namespace

} // namespace scene_set_up_reads_test
