#include "DrawnSceneFixture.h"

#include "graphic/ResTex.h"
#include "online/MatchSettings.h"
#include "runtime/AssetPath.h"
#include "runtime/FileArchive.h"
#include "runtime/PlayerTable.h"
#include "presentation/MadeAhead.h"
#include "presentation/PlayerIconCode.h"
#include "presentation/ResultResourceCache.h"
#include "runtime/Scene.h"
#include "runtime/SceneId.h"
#include "runtime/TaskBase.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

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

// The frame that makes the scene starts none of its reads: each start opens a file on the
// frame, and that frame, long already, then waited for a loading screen frame at an open.
TEST_F(SceneSetUpReads, TheFrameThatMakesTheSceneStartsNoRead)
{
    matchSetupAttractDemo(AttractDescriptor{1, 2});
    ASSERT_TRUE(sceneSwitchStart(SceneId::Match2P));
    for (int i = 0; i < 10 && !matchScene(); ++i) {
        EXPECT_FALSE(fileAnyRequestPending());
        frameWithoutDeliveries();
    }
    ASSERT_NE(matchScene(), nullptr);
    EXPECT_FALSE(fileAnyRequestPending()) << "a read was started on the frame that made the scene";
    frameWithoutDeliveries();
    EXPECT_TRUE(fileAnyRequestPending()) << "the set-up's reads start on the frame after";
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

// The attract demo's set-up made its ranking panel, each player's cut-in pictures, field
// background and large picture, and its first game the stage background and the player
// panels, from archives read on the frame that made them: the demo's first frames took
// hundreds of milliseconds. The set-up now waits for all of them to be read ahead. The
// right-hand player of characters 2 and 6 takes their mirrored archives ("_2p"). The
// parameter is the rule: 1 classic, 0 Blaze.
class DemoSetUpReads : public SceneSetUpReads, public ::testing::WithParamInterface<int> {};

TEST_P(DemoSetUpReads, EveryArchiveTheSetUpAndFirstGameOpenIsReadAhead)
{
    const bool blaze = GetParam() == 0;
    matchSetupAttractDemo(AttractDescriptor{GetParam(), 2});
    matchSettings.entries[0].character = 2;  // archive code k16, on the left
    matchSettings.entries[1].character = 6;  // archive code k20, on the right
    ASSERT_TRUE(sceneSwitchStart(SceneId::Match2P));
    // The scene made and waiting for its reads, none of which is delivered.
    for (int i = 0; i < 30; ++i) frameWithoutDeliveries();
    Nubi::P2P::cNubi2P* scene = matchScene();
    ASSERT_NE(scene, nullptr);
    ASSERT_EQ(scene->sceneKind, SceneKind::AttractDemo);
    const ResDatPrefetch& reads = scene->setUpReadsAhead();
    struct Member {
        std::string archive;
        int member;
    };
    std::vector<Member> wanted = {
        {"title/Advertisedemo.narc", 0},
        {"title/Advertisedemo.narc", 1},
        {"ingame_bg/bg_0001.narc", 0},
        {"ingame_bg/bg_0001.narc", 1},
        {"nubi/field_bg2p/field_bg2p_k16.narc", 0},
        {"nubi/field_bg2p/field_bg2p_k20_2p.narc", 0},
        {"common/chara_tex_LL_k16.narc", 0},
        {"common/chara_tex_LL_k20_2p.narc", 0},
        {"nubi/sousai_2p/sousai_chara_tex_k16.narc", 0},
        {"nubi/sousai_2p/sousai_chara_tex_k20_2p.narc", 0},
        // The player panels' frame and next-piece window (the same sheet members for the
        // left player on the left and the right player on the right).
        {"nubi/nubi2P/nubi2P.narc", 49},
        {"nubi/nubi2P/nubi2P.narc", 38},
        // The chain seed patterns the rule's mode reads when it is made (whole files).
        {"chain_seed/drop3.dat", -1},
        {"chain_seed/drop4.dat", -1},
        {"chain_seed/drop5.dat", -1},
    };
    for (const char* cutIn : {"cutin/cutin_2p/cutin_chara_tex_2p_k16.narc", "cutin/cutin_2p/cutin_chara_tex_2p_k20_2p.narc"})
        for (int m = 1; m <= 4; ++m) wanted.push_back({cutIn, m});
    for (const Member& m : wanted) EXPECT_TRUE(reads.holds(m.archive.c_str(), m.member)) << m.archive << " #" << m.member;
    // The Blaze cut-in picture only under its rule.
    for (const char* cutIn : {"cutin/cutin_2p/cutin_chara_tex_2p_k16.narc", "cutin/cutin_2p/cutin_chara_tex_2p_k20_2p.narc"})
        EXPECT_EQ(reads.holds(cutIn, 0), blaze) << cutIn;
    EXPECT_LT(reads.size(), ResDatPrefetch::kCapacity) << "room left: an item past the capacity is not read ahead";
}

INSTANTIATE_TEST_SUITE_P(Rules, DemoSetUpReads, ::testing::Values(1, 0));

// The reads ahead name each player's archives by the display position the match's manager
// will give it; the set-up opens them by the position it did give. With the person in slot
// 1, slot 0 shows on the right. The parameter is the local slot.
class PlayerArchiveReads : public SceneSetUpReads, public ::testing::WithParamInterface<int> {};

TEST_P(PlayerArchiveReads, TheArchivesReadAheadAreTheOnesTheSetUpOpens)
{
    const int local = GetParam();
    matchSetupLocal(1, 2, 1);
    matchSettings.localSlot = local;
    matchSettings.entries[0].character = 6;
    matchSettings.entries[1].character = 2;
    ASSERT_TRUE(sceneSwitchStart(SceneId::Match2P));
    ASSERT_TRUE(runUntil([this] { return matchScene() && matchScene()->getManager(); }, 600));
    Nubi::P2P::cNubi2P* scene = matchScene();
    const ResDatPrefetch& reads = scene->setUpReadsAhead();
    for (int player = 0; player < 2; ++player) {
        const bool right = player != local;
        EXPECT_EQ(scene->getManager()->getPosition(player), right ? 1u : 0u) << player;
        char path[64];
        ASSERT_TRUE(scene->playerArchivePath(player, false, path, sizeof path));
        EXPECT_EQ(std::string(path).find("_2p.narc") != std::string::npos, right) << path;
        EXPECT_TRUE(reads.holds(path, 0)) << path;
        ASSERT_TRUE(scene->playerArchivePath(player, true, path, sizeof path));
        EXPECT_TRUE(reads.holds(path, 0)) << path;
    }
}

INSTANTIATE_TEST_SUITE_P(LocalSlots, PlayerArchiveReads, ::testing::Values(0, 1));

// The demo's match scene opens its own archives and makes its replay dialog on its first
// frame, and that frame read them and the dialog's window, font and busy-icon archives
// itself. The demo scene that hands over to it starts their reads when it is made: by the
// match scene's making they are in the archive cache (or on their way).
// Whether an archive is in the archive cache, loaded or on its way.
bool archiveCached(const char* path)
{
    for (const ArchiveSlot& slot : fileArchiveSlots)
        if (slot.handle != 0 && std::strcmp(slot.path, path) == 0) return true;
    return false;
}

TEST_F(SceneSetUpReads, TheDemoSceneStartsReadingTheReplayDialogsArchives)
{
    char font[512];
    const char* fontName = ResolveName_TextFile("vost/text/Replay/replaypop_F0Japanese.narc", font, 0);
    ASSERT_NE(fontName, nullptr);
    const char* archives[] = {"nubi/nubi2P/nubi2P.narc", "nubi/info_boost/info_boost.narc", "nubi/popup/sys_window02.narc",
                              "common/window_error_icon.narc", fontName};
    for (const char* archive : archives) ASSERT_FALSE(archiveCached(archive)) << archive;
    ASSERT_TRUE(sceneSwitchStart(SceneId::DemoPlay));
    // The memory group, then the demo scene's making; nothing delivered.
    frameWithoutDeliveries();
    frameWithoutDeliveries();
    ASSERT_EQ(currentSceneId, SceneId::DemoPlay);
    for (const char* archive : archives) EXPECT_TRUE(archiveCached(archive)) << archive;
}

// The set-up frame made the effects' textures and layouts, the cut-ins' layouts and pictures,
// the ranking panel's layout, the icons and the players' large pictures, and the first game's
// start the player panels: on a busy machine each of those frames took 100 ms and more. They
// are made ahead, a part a frame, while the scene still stands still behind the loading
// screen; the set-up and the first game take every one and make none of them themselves.
// The parameter is the rule: 1 classic, 0 Blaze (which adds each player's Blaze cut-in).
class DemoMadeAhead : public SceneSetUpReads, public ::testing::WithParamInterface<int> {};

TEST_P(DemoMadeAhead, TheSetUpAndTheFirstGameTakeEverythingMadeAheadAndMakeNoneOfItThemselves)
{
    const bool blaze = GetParam() == 0;
    matchSetupAttractDemo(AttractDescriptor{GetParam(), 2});
    ASSERT_TRUE(sceneSwitchStart(SceneId::Match2P));
    // Frame by frame to the set-up: a frame takes steps while their bytes stay within the
    // budget (a bigger one alone), and the set-up's own frame takes none of them.
    constexpr uint32_t kBudget = Nubi::P2P::cNubi2P::kMadeAheadBytesPerFrame;
    int lastMakingFrame = -1, setUpFrame = -1, bigAlone = 0, made = 0, pieceFrame = -1;
    for (int f = 0; f < 600 && setUpFrame < 0; ++f) {
        const Nubi::P2P::cNubi2P* before = matchScene();
        const int callsBefore = before ? before->madeAhead().calls() : 0;
        frame();
        const Nubi::P2P::cNubi2P* now = matchScene();
        if (!now) continue;
        const Nubi::P2P::MadeAhead& ahead = now->madeAhead();
        if (now == before && ahead.calls() > callsBefore) {
            EXPECT_EQ(ahead.calls(), callsBefore + 1) << "frame " << f;
            EXPECT_TRUE(ahead.lastSteps() == 1 || ahead.lastBytes() <= kBudget)
                << "frame " << f << " took " << ahead.lastSteps() << " steps of " << ahead.lastBytes() << " bytes";
            if (ahead.lastBytes() > kBudget) ++bigAlone;
            made += ahead.lastMade();
            lastMakingFrame = f;
        }
        // The 8 MB piece texture is made on one frame and copied into texture memory (its
        // image let go) on the next.
        if (const ResTex* piece = now->getPieceTexture()) {
            if (pieceFrame < 0) {
                pieceFrame = f;
                EXPECT_TRUE(piece->data) << "the piece texture was copied on the frame that made it";
            } else if (f == pieceFrame + 1) {
                EXPECT_FALSE(piece->data) << "the piece texture's copy did not follow on the next frame";
                EXPECT_EQ(ahead.calls(), callsBefore) << "a frame copied the piece texture and made more";
            }
        }
        if (now->getManager()) setUpFrame = f;
    }
    EXPECT_GE(pieceFrame, 0);
    ASSERT_GE(setUpFrame, 0);
    EXPECT_GT(setUpFrame, lastMakingFrame) << "the set-up ran beside the last items made ahead";
    // Each step of the effects' two 4 MB glow sheets, at least, is bigger than a frame's budget.
    EXPECT_GE(bigAlone, 4);
    Nubi::P2P::cNubi2P* scene = matchScene();
    EXPECT_EQ(scene->getFrameCounter(), 1u) << "everything is made ahead before the scene's first frame";
    EXPECT_EQ(scene->madeAhead().missed(), 0);
    ASSERT_TRUE(runUntilState(Nubi::Main::SceneState::Play, 600));
    const Nubi::P2P::MadeAhead& ahead = scene->madeAhead();
    // The skin's 3 sheets, the digits, 8 effect textures and 4 effect layouts, 3 cut-in
    // layouts, the ranking panel's layout, 3 large icons a player; per player 4 chain cut-ins
    // (and the Blaze one), the offset picture, the large picture, the field background, the
    // panel's frame and next-piece window.
    const int perPlayer = 4 + (blaze ? 1 : 0) + 1 + 4;
    EXPECT_EQ(ahead.taken(), 3 + 1 + 8 + 4 + 3 + 1 + 2 * 3 + 2 * perPlayer);
    EXPECT_EQ(made, ahead.taken()) << "items made on the frames counted above";
    EXPECT_EQ(ahead.missed(), 0) << "an item the set-up or the first game made on the spot";
    EXPECT_EQ(ahead.wasted(), 0) << "an item made ahead that nothing took";
}

INSTANTIATE_TEST_SUITE_P(Rules, DemoMadeAhead, ::testing::Values(1, 0));

} // namespace

} // namespace scene_set_up_reads_test
