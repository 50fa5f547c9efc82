// Scene 6 through the scene switcher, headless, with its presentation and a silent sound
// system: opponents come in one after another, each defeat is a win, the run ends with the
// human's loss, the best run is kept per rule and leaving restores a lone player.

#include "formats/NarcWriter.h"
#include "graphic/Flitmark/Allocator.h"
#include "graphic/FlitmarkScenePlayer.h"
#include "graphic/ResFlitmarkProject.h"
#include "graphic/Sprite.h"
#include "graphic/Flitmark/draw/pc/DrawInterfaceImpl.h"
#include "graphic/Sprite.h"
#include "presentation/GameStartEffectTask.h"
#include "presentation/IconDisp2P.h"
#include "presentation/PlayerIconCode.h"
#include "presentation/ResultWindowManager.h"
#include "presentation/WinDialogue.h"
#include "platform/AssetReport.h"
#include "presentation/PointGetTypeNormal.h"
#include "presentation/ResultResourceCache.h"
#include "match/MatchSetup.h"
#include "match/MatchSound.h"
#include "presentation/Bg2P.h"
#include "presentation/CutIn2P.h"
#include "presentation/cNubi2P.h"
#include "rules/NubiFieldBase.h"
#include "solo/EndlessSceneFixture.h"
#include "solo/FieldMoveSmokeEff.h"
#include "solo/TokoPlayerAppear.h"
#include "solo/TokoVsWinsDisp.h"
#include "support/CastRect.h"
#include "presentation/FieldBgBlaze2P.h"
#include "presentation/NubiField2P.h"
#include "support/TempAssetRoot.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <vector>

namespace endless_scene_test {

namespace {

using EndlessSceneTest = endless_scene_fixture::EndlessSceneFixture;

// The game's UI allocator for a test's length, as start-up installs it: the scene's layouts
// (the start call, the win count) are made with it.
struct GameUiAllocator {
    Flitmark::MemoryAllocator* previous = Flitmark::setAllocator(&Flitmark::gameMemAllocator());
    ~GameUiAllocator() { Flitmark::setAllocator(previous); }
};

// The scene over an asset root that holds every character's field background, large picture,
// chain cut-in and offset picture archives (both hands), each a one-member archive.
class EndlessSceneReadsTest : public endless_scene_fixture::EndlessSceneFixture {
protected:
    EndlessSceneReadsTest()
    {
        Formats::NarcWriter narc;
        narc.add(std::vector<uint8_t>(64, 7));
        const std::vector<uint8_t> bytes = narc.build();
        for (int c = 0; c < 24; ++c) {
            const std::string code = Nubi::P2P::characterArchiveCode(c);
            for (bool odd : {false, true}) {
                char name[64];
                for (const char* prefix : {"nubi/field_bg2p/field_bg2p_", "common/chara_tex_LL_"})
                    if (Nubi::P2P::cNubi2P::characterArchiveName(name, sizeof name, prefix, c, odd)) root_.write(name, bytes);
                const std::string hand = odd ? "_2p.narc" : ".narc";
                root_.write("cutin/cutin_2p/cutin_chara_tex_2p_" + code + hand, bytes);
                root_.write("nubi/sousai_2p/sousai_chara_tex_" + code + hand, bytes);
            }
        }
    }
    TempAssetRoot root_;
};

} // namespace

TEST_F(EndlessSceneTest, OpponentsComeInEachDefeatIsAWinAndTheBestRunIsKept)
{
    setUpRun(1);
    ASSERT_TRUE(sceneSwitchStart(SceneId::Endless));
    ASSERT_TRUE(runUntilScene(SceneId::Endless, 10));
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
    // The result: the count shows, a key confirms it, the new record is stored.
    ASSERT_TRUE(loseRunAndPassTheRecord());
    const uint8_t* record = playerTable.entries[0].game.endlessRecords[1];
    EXPECT_EQ(record[4] | (record[5] << 8), 2) << "two wins stored for the classic rule";
    EXPECT_EQ(record[13], human + 1);
    const uint8_t* blaze = playerTable.entries[0].game.endlessRecords[0];
    EXPECT_EQ(blaze[4], 0) << "the Blaze record is not touched";

    // Leaving: one player again, entry 1 empty.
    ASSERT_TRUE(runUntilStatePassingResults(Nubi::Main::SceneState::Menu, 60 * 30));
    scene()->menu.chosen = 7;
    ASSERT_TRUE(runUntil([] { return Nubi::Main::inGameScene == nullptr; }, 120));
    EXPECT_EQ(matchSettings.playerCount, 1);
    EXPECT_TRUE(entryIsEmpty(matchSettings.entries[1]));
}

TEST_F(EndlessSceneTest, ASinglePlayShowsThePlayersOwnIconAndNoneForTheOpponents)
{
    // As the cabinet's entry starts a single play: its flag is set before the scene comes.
    matchSetupSingle(1);
    matchSettings.playerCount = 2;
    struct KeepProfile {
        uint32_t saved = playerTable.entries[0].game.profileFlags2;
        ~KeepProfile() { playerTable.entries[0].game.profileFlags2 = saved; }
    } keep;
    // Profile icon: picture 40 (bits 7-14), background 21 (bits 15-22), frame 17 (bits 23-30).
    playerTable.entries[0].game.profileFlags2 = (40u << 7) | (21u << 15) | (17u << 23) | 1u;
    arcadePlayState.beginPlayFlags(false, true, false);
    ASSERT_TRUE(sceneSwitchStart(SceneId::Endless));
    ASSERT_TRUE(runUntil([] { return loader() && loader()->getState() == Nubi::P2P::TokoPlayerLoadAsync::kPlaying; }, 60 * 20))
        << "the first opponent comes into play";
    const MatchEntry& own = matchSettings.entries[0];
    EXPECT_EQ(own.decorationBytes[0], 40);
    EXPECT_EQ(own.decorationBytes[1], 17);
    EXPECT_EQ(own.decorationBytes[2], 21);
    auto* display = dynamic_cast<Nubi::P2P::IconDisp2P*>(scene()->getIconDisplay());
    ASSERT_NE(display, nullptr);
    for (int part = 0; part < 3; ++part) {
        EXPECT_NE(scene()->getLargeIcon(0, part), nullptr) << part;
        EXPECT_EQ(scene()->getLargeIcon(1, part), nullptr) << part;
        const Sprite* s = display->sprite(0, part);
        ASSERT_NE(s, nullptr) << part;
        EXPECT_EQ(s->texture, scene()->getLargeIcon(0, part));
        EXPECT_FLOAT_EQ(s->position.x, 170.0f);
        EXPECT_EQ(display->sprite(1, part), nullptr) << "no plain square beside the opponent's score " << part;
    }
}

TEST_F(EndlessSceneTest, TheResultWindowsAreGivenTheRunsWinsNotTheVersusStreak)
{
    // A versus streak of another play is left in the play state: the run's result must not
    // take it. The run wins three times, then the human loses.
    setUpRun(1);
    arcadePlayState.winStreak = 7;
    ASSERT_TRUE(sceneSwitchStart(SceneId::Endless));
    ASSERT_TRUE(runUntilScene(SceneId::Endless, 10));
    for (int n = 0; n < 3; ++n) {
        ASSERT_TRUE(defeatOpponent()) << "opponent " << n << " comes into play";
        ASSERT_TRUE(runUntil([n] { return scene()->getWins() == n + 1; }, 600)) << "the defeat counts";
    }
    ASSERT_TRUE(runUntil([] { return loader() && loader()->getState() == Nubi::P2P::TokoPlayerLoadAsync::kPlaying; }, 60 * 20));
    ASSERT_TRUE(loseRunAndPassTheRecord());
    // The result windows come up with their point display.
    ASSERT_TRUE(runUntil([] { return Nubi::PointGetNormal::pointGetTypeNormalInstance != nullptr; }, 60 * 20))
        << "the result windows show a point display";
    EXPECT_EQ(Nubi::PointGetNormal::pointGetTypeNormalInstance->winStreak(), 3) << "the run's three wins";
    ASSERT_TRUE(runUntilStatePassingResults(Nubi::Main::SceneState::Menu, 60 * 30));
}

// The game played while the network looks for an opponent shows the computer's seat's icon:
// each opponent brings its own (its character's icon) when it comes to the seat, which was
// empty when the scene loaded its icons, and the run's result shows the last one beside the
// winner's name.
TEST_F(EndlessSceneTest, TheWaitingGameShowsEachOpponentsOwnIconInItsResult)
{
    GameUiAllocator allocator;
    struct IconLookups : AssetLookupRecorder {
        void lookup(const AssetLookup& l) override
        {
            if (l.kind == AssetLookupKind::Member && l.container && std::strcmp(l.container, "common/playericon_M.narc") == 0)
                members.insert(l.index);
        }
        std::set<int> members;
    } lookups;
    struct StopRecording {
        ~StopRecording() { assetLookupRecorder = nullptr; }
    } stop;
    // Background, picture from 30, frame from 186: a character's own icon.
    const auto iconMembers = [](int character) {
        const Nubi::P2P::PlayerIconCode::Icon own = Nubi::P2P::PlayerIconCode::defaultIcon(character);
        return std::set<int>{own.background, 30 + own.picture, 186 + own.frame};
    };
    setUpRun(1);
    ASSERT_FALSE(arcadePlayState.hasFlag(ArcadePlayState::kSingleMode));
    assetLookupRecorder = &lookups;
    ASSERT_TRUE(sceneSwitchStart(SceneId::Endless));
    ASSERT_TRUE(runUntilScene(SceneId::Endless, 10));
    const ResTex* before[3] = {};
    for (int n = 0; n < 2; ++n) {
        SCOPED_TRACE(n);
        ASSERT_TRUE(runUntil([] { return loader() && loader()->getState() == Nubi::P2P::TokoPlayerLoadAsync::kPlaying; }, 60 * 20))
            << "the opponent comes into play";
        const int character = matchSettings.entries[1].character;
        EXPECT_EQ(lookups.members, iconMembers(character)) << "its own icon is read, and only that";
        const Nubi::P2P::PlayerIconCode::Icon own = Nubi::P2P::PlayerIconCode::defaultIcon(character);
        EXPECT_EQ(matchSettings.entries[1].decorationBytes[0], own.picture);
        EXPECT_EQ(matchSettings.entries[1].decorationBytes[1], own.frame);
        EXPECT_EQ(matchSettings.entries[1].decorationBytes[2], own.background);
        for (int part = 0; part < 3; ++part) {
            EXPECT_NE(scene()->getLargeIcon(1, part), nullptr) << part;
            EXPECT_NE(scene()->getLargeIcon(1, part), before[part]) << "a new icon for each opponent " << part;
            before[part] = scene()->getLargeIcon(1, part);
        }
        lookups.members.clear();
        if (n == 0) {
            ASSERT_TRUE(defeatOpponent());
            ASSERT_TRUE(runUntil([] { return scene()->getWins() == 1; }, 600));
        }
    }
    // The human loses: the computer wins, its name and its icon in the winner dialogue.
    ASSERT_TRUE(loseRunAndPassTheRecord());
    ASSERT_TRUE(runUntil([] {
        const Nubi::P2P::WinDialogue* d = Nubi::P2P::resultWindowManager ? Nubi::P2P::resultWindowManager->dialogue() : nullptr;
        return d && d->state() >= Nubi::P2P::WinDialogue::kShown;
    }, 60 * 20)) << "the winner dialogue opens";
    const Nubi::P2P::WinDialogue* dialogue = Nubi::P2P::resultWindowManager->dialogue();
    EXPECT_EQ(dialogue->winner(), 1);
    ASSERT_NE(dialogue->scenePlayer(), nullptr);
    const Flitmark::TextureOverrideTable* overrides = dialogue->scenePlayer()->textureOverrides();
    ASSERT_NE(overrides, nullptr);
    int found = 0;
    for (uint32_t i = 0; i < overrides->count; ++i)
        for (int part = 0; part < 3; ++part)
            if (overrides->textures[i] && overrides->textures[i] == scene()->getLargeIcon(1, part)) ++found;
    EXPECT_EQ(found, 3) << "the winner's three icon pictures stand in the dialogue";
    Flitmark::LayerHandle names = dialogue->scenePlayer()->findLayer("username");
    ASSERT_TRUE(names);
    for (const char* cast : {"icon_bg", "icon_chara", "icon_frame"}) {
        Flitmark::CastHandle icon = names->findCast(cast);
        ASSERT_TRUE(icon) << cast;
        EXPECT_FALSE(icon->isHidden()) << cast;
    }
}

// Each new count stays up until the next defeat or the end of the run, so it stands while the
// next opponent plays: its plate stands beside the fields, where neither field's pieces pass
// over or under it.
TEST_F(EndlessSceneTest, TheWinCountStaysBesideTheNextOpponentsFieldNotOverIt)
{
    GameUiAllocator allocator;
    setUpRun(0);
    ASSERT_TRUE(sceneSwitchStart(SceneId::Endless));
    ASSERT_TRUE(runUntilScene(SceneId::Endless, 10));
    ASSERT_TRUE(defeatOpponent());
    auto count = [] () -> Nubi::Endless::TokoVsWinsDisp* {
        Nubi::Endless::TokoVsWinsDisp* found = nullptr;
        for (TaskBase* t = scene()->firstChild; t; t = t->nextSibling)
            if (auto* d = dynamic_cast<Nubi::Endless::TokoVsWinsDisp*>(t); d && !(t->flags & TaskBase::kFlagKilled)) found = d;
        return found;
    };
    ASSERT_TRUE(runUntil([&] { return count() && count()->state == Nubi::Endless::TokoVsWinsDisp::kShown; }, 600))
        << "the count comes in and stays";
    EXPECT_EQ(count()->shown, 1);
    // The next opponent slides in and plays; the count is still up.
    ASSERT_TRUE(runUntil([] {
        Nubi::Player::NubiPlayerBase* p = scene()->getManager()->getMatchPlayer(1);
        return loader()->getState() == Nubi::P2P::TokoPlayerLoadAsync::kPlaying && p && p->isPlaying() &&
               p->getField() && p->getField()->getPiecePhase() == Nubi::Field::kPieceFalling;
    }, 60 * 20));
    ASSERT_NE(count(), nullptr);
    EXPECT_EQ(count()->state, Nubi::Endless::TokoVsWinsDisp::kShown) << "a count stays until the next defeat";
    FlitmarkScenePlayer* player = count()->scenePlayer();
    ASSERT_NE(player, nullptr) << "the layout is there";
    Flitmark::LayerHandle layer = player->findLayer("opener_anime");
    ASSERT_TRUE(layer);
    // Every picture of the count, against both fields with their frames.
    constexpr float kFrame = 20.0f;
    for (int slot = 0; slot < 2; ++slot) {
        auto* view = dynamic_cast<Nubi::P2P::NubiField2P*>(scene()->getFieldView(slot));
        ASSERT_NE(view, nullptr) << "slot " << slot;
        const auto origin = view->getOrigin();
        const LayoutRect field{origin.x - kFrame, origin.x + Nubi::P2P::NubiField2P::kWidth + kFrame, origin.y - kFrame,
                               origin.y + Nubi::P2P::NubiField2P::kHeight + kFrame, true};
        for (const char* name : {"plate", "num_opener", "label"}) {
            const LayoutRect r = castRect(layer->findCast(name));
            ASSERT_TRUE(r.valid) << name;
            EXPECT_FALSE(r.overlaps(field)) << name << " " << r << " stands over field " << slot << " " << field;
            EXPECT_TRUE((LayoutRect{0.0f, 1920.0f, 0.0f, 1080.0f, true}.contains(r))) << name << " " << r << " on the screen";
        }
    }
}

TEST_F(EndlessSceneTest, ACarriedCountShowsAtOnceAndStrengthensTheFirstOpponent)
{
    // A single play that already won five: the run starts from five, the first opponent
    // plays one level above its default.
    setUpRun(0);
    arcadePlayState.setFlag(ArcadePlayState::kSingleMode, true);
    arcadePlayState.saWins = 5;
    const std::u16string humanName(matchSettings.entries[0].name);
    ASSERT_TRUE(sceneSwitchStart(SceneId::Endless));
    ASSERT_TRUE(runUntilScene(SceneId::Endless, 10));
    ASSERT_TRUE(runUntil([] { return loader() && loader()->getState() >= Nubi::P2P::TokoPlayerLoadAsync::kWaitMatch; }, 600));
    EXPECT_EQ(scene()->getWins(), 5) << "the carried count is shown on the first opponent";
    const MatchEntry& opponent = matchSettings.entries[1];
    EXPECT_FALSE(entryIsEmpty(opponent));
    EXPECT_EQ((opponent.comFlags & kComStrengthMask) >> kComStrengthShift, characterClass(opponent.character) + 1);
    EXPECT_EQ(arcadePlayState.waitingWins, 0u) << "a single play keeps no waiting count";
    // The opponent's plate has a name: the numbered computer name (entry 0 is a computer here
    // too, so the opponent is the second), and entry 0 keeps its own.
    const std::u16string name(opponent.name);
    ASSERT_FALSE(name.empty());
    EXPECT_EQ(name.back(), u'2');
    EXPECT_EQ(std::u16string(matchSettings.entries[0].name), humanName);
    // The field slides in leaning (top row two cells, bottom row none), raising a puff of
    // dust every third frame of the slide: frames left 27, 24, ... 6 before it comes to rest
    // after 25 frames (800 - 25 x 1600/30 + 600 x 1600/900 = 0).
    ASSERT_TRUE(runUntil([] { return loader()->getState() == Nubi::P2P::TokoPlayerLoadAsync::kPlaying; }, 600));
    TaskBase* view = scene()->getFieldView(1);
    ASSERT_NE(view, nullptr);
    Nubi::Field::NubiFieldBase* field = scene()->getManager()->getMatchPlayer(1)->getField();
    EXPECT_NEAR(field->getRowOffset(1), 2.0f, 1e-3f);
    EXPECT_EQ(field->getRowOffset(field->getRowCount() - 2), 0.0f);
    auto appear = [view]() -> Nubi::P2P::TokoPlayerAppear* {
        for (TaskBase* t = view->firstChild; t; t = t->nextSibling)
            if (auto* a = dynamic_cast<Nubi::P2P::TokoPlayerAppear*>(t)) return a;
        return nullptr;
    };
    ASSERT_TRUE(runUntil([&] { return !appear() || appear()->phase == 1; }, 60));
    int puffs = 0;
    // Each puff stands at the field's leading (left) edge, a quarter of the field's height
    // below its middle, at the field's scale.
    const auto* fieldView = static_cast<const Nubi::P2P::NubiField2P*>(view);
    const float scaleY = fieldView->scale.y * fieldView->extraScale.y;
    const float puffY = fieldView->origin.y + fieldView->localOffset.y + fieldView->size.y * scaleY * 0.75f;
    for (TaskBase* t = view->firstChild; t; t = t->nextSibling) {
        const auto* puff = dynamic_cast<Nubi::P2P::FieldMoveSmokeEff*>(t);
        if (!puff) continue;
        ++puffs;
        ASSERT_NE(puff->sprite, nullptr);
        EXPECT_FLOAT_EQ(puff->sprite->position.y, puffY);
        EXPECT_FLOAT_EQ(puff->sprite->scale.y, scaleY);
    }
    EXPECT_EQ(puffs, 8);
    // Once it has slid in, the opponent plays: its first piece falls.
    ASSERT_TRUE(runUntil([] {
        Nubi::Player::NubiPlayerBase* p = scene()->getManager()->getMatchPlayer(1);
        return p && p->isPlaying() && p->getField() && p->getField()->getPiecePhase() == Nubi::Field::kPieceFalling;
    }, 300));
    for (int row = 1; row <= field->getRowCount() - 2; ++row) EXPECT_EQ(field->getRowOffset(row), 0.0f) << "row " << row << " upright again";
    ASSERT_TRUE(defeatOpponent());
    ASSERT_TRUE(runUntil([] { return scene()->getWins() == 6; }, 600));
    EXPECT_EQ(scene()->singleRecordCount(), 6u);
}

// Under the Blaze rules the field's background bends with the leaning rows and leaves its
// frame off while the opponent slides in, and takes both back once it has come to rest; the
// classic background keeps its frame and stays flat all along.
TEST_F(EndlessSceneTest, TheBlazeBackgroundBendsWithoutItsFrameWhileTheOpponentSlidesIn)
{
    bool blazeSeen[2] = {};  // a classic background, a Blaze one
    for (int rule : {0, 1}) {
        SCOPED_TRACE(testing::Message() << "rule " << rule);
        if (rule != 0) {
            // A fresh scene switcher for the next rule.
            TearDown();
            SetUp();
        }
        setUpRun(rule);
        ASSERT_TRUE(sceneSwitchStart(SceneId::Endless));
        ASSERT_TRUE(runUntilScene(SceneId::Endless, 10));
        ASSERT_TRUE(runUntil([] { return loader() && loader()->getState() == Nubi::P2P::TokoPlayerLoadAsync::kPlaying; }, 900));
        auto* view = static_cast<Nubi::P2P::NubiField2P*>(scene()->getFieldView(1));
        ASSERT_NE(view, nullptr);
        Nubi::P2P::FieldBg2P* background = view->getBackground();
        ASSERT_NE(background, nullptr);
        const bool blaze = dynamic_cast<Nubi::P2P::FieldBgBlaze2P*>(background) != nullptr;
        blazeSeen[blaze ? 1 : 0] = true;
        auto sliding = [view] {
            for (TaskBase* t = view->firstChild; t; t = t->nextSibling)
                if (dynamic_cast<Nubi::P2P::TokoPlayerAppear*>(t)) return true;
            return false;
        };
        ASSERT_TRUE(sliding());
        EXPECT_EQ(background->warp, blaze ? 1 : 0);
        EXPECT_EQ(background->showFrame, blaze ? 0 : 1);
        ASSERT_TRUE(runUntil([&] { return !sliding(); }, 120));
        EXPECT_EQ(background->warp, 0);
        EXPECT_EQ(background->showFrame, 1);
    }
    EXPECT_TRUE(blazeSeen[0] && blazeSeen[1]) << "one rule of each family";
}

// The run ends with the opponent's win, so each opponent's result picture is read while it
// comes in (one kept at a time), and the result of the run opens without reading anything.
TEST_F(EndlessSceneTest, EachOpponentsResultPictureIsReadAheadOfTheRunsResult)
{
    setUpRun(1);
    ASSERT_TRUE(sceneSwitchStart(SceneId::Endless));
    ASSERT_TRUE(runUntilScene(SceneId::Endless, 10));
    ASSERT_TRUE(runUntil([] { return loader() && loader()->getState() >= Nubi::P2P::TokoPlayerLoadAsync::kWaitMatch; }, 600));
    const int first = matchSettings.entries[1].character;
    EXPECT_NE(Nubi::P2P::resultCacheSlotState(Nubi::P2P::kResultCharacterPicture, first), 0) << "first opponent " << first;
    ASSERT_TRUE(defeatOpponent());
    ASSERT_TRUE(runUntil([] { return loader()->getState() == Nubi::P2P::TokoPlayerLoadAsync::kLoading; }, 60 * 20));
    ASSERT_TRUE(runUntil([] { return loader()->getState() >= Nubi::P2P::TokoPlayerLoadAsync::kWaitMatch; }, 600));
    const int second = matchSettings.entries[1].character;
    ASSERT_NE(second, first);
    EXPECT_NE(Nubi::P2P::resultCacheSlotState(Nubi::P2P::kResultCharacterPicture, second), 0) << "second opponent " << second;
    EXPECT_EQ(Nubi::P2P::resultCacheSlotState(Nubi::P2P::kResultCharacterPicture, first), 0) << "one picture is kept";
    ASSERT_TRUE(runUntil([] { return loader()->getState() == Nubi::P2P::TokoPlayerLoadAsync::kPlaying; }, 60 * 20));
    // The human loses to the second opponent: the result windows open from what was read.
    const int opensBefore = Nubi::P2P::resultSynchronousOpens();
    ASSERT_TRUE(loseRunAndPassTheRecord());
    ASSERT_TRUE(runUntil([] { return Nubi::PointGetNormal::pointGetTypeNormalInstance != nullptr; }, 60 * 20));
    EXPECT_EQ(Nubi::P2P::resultSynchronousOpens(), opensBefore) << "the result read an archive while it opened";
}

// After a defeat the next opponent waits until the defeat has played out: a queued voice of
// the defeated opponent still to come, the human's chain and its attack still flying at the
// defeated field. What the voice queue leaves behind once it has taken a voice over holds
// nothing.
TEST_F(EndlessSceneTest, TheNextOpponentWaitsUntilTheDefeatHasPlayedOut)
{
    enum Hold { kNothing, kLeftoverCount, kVoiceToCome, kAttackFlying, kVoiceNeverEnds };
    struct Case {
        Hold hold;
        bool held;
        const char* what;
    } cases[] = {
        {kNothing, false, "nothing left to play out"},
        {kLeftoverCount, false, "a count left beside a cleared pending bit"},
        {kVoiceToCome, true, "a queued voice still to come"},
        {kAttackFlying, true, "the human's attack on its way to the defeated field"},
        // The frames here never let the sound system finish a voice, as a stalled device
        // would not: the wait gives up on it rather than hold the run for ever.
        {kVoiceNeverEnds, false, "a voice of the defeated opponent that never ends"},
    };
    bool first = true;
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        if (!first) {
            TearDown();
            SetUp();
        }
        first = false;
        setUpRun(1);
        ASSERT_TRUE(sceneSwitchStart(SceneId::Endless));
        ASSERT_TRUE(runUntilScene(SceneId::Endless, 10));
        ASSERT_TRUE(defeatOpponent());
        Nubi::Manager* manager = scene()->getManager();
        uint8_t* sequence = manager->voiceSequence(1);
        ASSERT_NE(sequence, nullptr);
        Nubi::Player::NubiPlayerBase* human = manager->getMatchPlayer(0);
        ASSERT_NE(human, nullptr);
        switch (k.hold) {
        case kNothing: break;
        // Two voices counted, the first taken over by the voice queue: bit 0 is clear.
        case kLeftoverCount: sequence[0] = 2 << 1; sequence[1] = 31; break;
        // One voice pending, due in 200 frames.
        case kVoiceToCome: sequence[0] = (1 << 1) | 1; sequence[1] = 31; sequence[2] = 200; sequence[3] = 200; break;
        case kAttackFlying: human->setAttacking(1, true); break;
        case kVoiceNeverEnds:
            soundPlayVoice(1, Nubi::matchVoiceCue(Nubi::entryVoiceBank(matchSettings.entries[1]), 31));
            ASSERT_NE(soundSystem->voiceChannels[1].serial, kSoundNoSerial) << "the voice plays";
            break;
        }
        ASSERT_TRUE(runUntil([] { return scene()->getWins() == 1; }, 600)) << "the defeat counts";
        auto nextOpponentComing = [] {
            const int state = loader()->getState();
            return state < Nubi::P2P::TokoPlayerLoadAsync::kDefeatShown;
        };
        if (!k.held) {
            EXPECT_TRUE(runUntil(nextOpponentComing, 3000)) << "the next opponent is held at state " << loader()->getState();
            continue;
        }
        for (int f = 0; f < 90; ++f) {
            frame();
            ASSERT_FALSE(nextOpponentComing()) << "frame " << f;
        }
        if (k.hold == kAttackFlying) human->setAttacking(1, false);
        EXPECT_TRUE(runUntil(nextOpponentComing, 600)) << "once it has played out the next opponent comes";
    }
}

// The opponent that has slid in joins at the human's elapsed time, whatever slot an earlier
// network match left as the local one.
TEST_F(EndlessSceneTest, TheOpponentJoinsAtTheHumansElapsedTime)
{
    setUpRun(1);
    ASSERT_TRUE(sceneSwitchStart(SceneId::Endless));
    ASSERT_TRUE(runUntilScene(SceneId::Endless, 10));
    ASSERT_TRUE(defeatOpponent());
    ASSERT_TRUE(runUntil([] { return loader()->getState() == Nubi::P2P::TokoPlayerLoadAsync::kPlaying; }, 60 * 20));
    matchSettings.localSlot = 1;
    Nubi::Manager* manager = scene()->getManager();
    ASSERT_TRUE(runUntil([] { return opponentJoined(); }, 300));
    const uint32_t human = manager->getMatchPlayer(0)->getFrame();
    const uint32_t opponent = manager->getMatchPlayer(1)->getFrame();
    matchSettings.localSlot = 0;
    ASSERT_GT(human, 60u) << "the human has played through a whole opponent";
    EXPECT_LE(std::abs(static_cast<int64_t>(human) - static_cast<int64_t>(opponent)), 1) << "human " << human << ", opponent " << opponent;
}

// The waiting use draws its stage background at random; the one drawn for the first run
// stays for every later run of the scene.
TEST_F(EndlessSceneTest, TheFirstRunsBackgroundStaysForTheRunsPlayedAgain)
{
    setUpRun(1);
    ASSERT_TRUE(sceneSwitchStart(SceneId::Endless));
    ASSERT_TRUE(runUntilScene(SceneId::Endless, 10));
    std::vector<int> indices;
    for (int run = 0; run < 4; ++run) {
        SCOPED_TRACE(testing::Message() << "run " << run);
        ASSERT_TRUE(runUntil([] { return loader() && loader()->getState() == Nubi::P2P::TokoPlayerLoadAsync::kPlaying; }, 60 * 20));
        ASSERT_TRUE(Nubi::P2P::stageBackgroundShown());
        indices.push_back(Nubi::P2P::bg2P->index());
        ASSERT_TRUE(loseRunAndPlayAgain());
    }
    for (size_t i = 1; i < indices.size(); ++i) EXPECT_EQ(indices[i], indices[0]) << "run " << i;
}

// Every opponent brings its own large picture (start call and result): after the first
// defeat the second opponent's picture is read and opened in slot 1, not the first one's kept.
TEST_F(EndlessSceneReadsTest, EachNewOpponentReadsItsOwnLargePicture)
{
    setUpRun(1);
    ASSERT_TRUE(sceneSwitchStart(SceneId::Endless));
    ASSERT_TRUE(runUntilScene(SceneId::Endless, 10));
    ASSERT_TRUE(defeatOpponent());
    const int first = matchSettings.entries[1].character;
    ASSERT_TRUE(runUntil([] { return loader()->getState() == Nubi::P2P::TokoPlayerLoadAsync::kLoading; }, 60 * 20));
    const int second = matchSettings.entries[1].character;
    ASSERT_NE(second, first);
    EXPECT_EQ(loader()->readCount, 4) << "field background, large picture, chain cut-ins and offset picture";
    ASSERT_TRUE(runUntil([] { return loader()->getState() >= Nubi::P2P::TokoPlayerLoadAsync::kWaitMatch; }, 600));
    char expected[64];
    ASSERT_TRUE(scene()->playerArchivePath(1, true, expected, sizeof expected));
    const ArchiveSlot* slot = fileGetArchiveSlot(scene()->resultArchive[1]);
    ASSERT_NE(slot, nullptr) << "slot 1 has a large picture open";
    EXPECT_NE(std::string(slot->path).find(expected), std::string::npos) << slot->path << " is not " << expected;
    EXPECT_NE(scene()->getCharacterTexture(1), nullptr);
}

// A lost run played again: the new run's first opponent is chosen afresh, and the start call
// that brings it in shows its large picture, the one its plate and field show, never the
// picture of the opponent the run was lost to.
TEST_F(EndlessSceneTest, APlayedAgainRunCallsItsNewOpponentWithItsOwnPicture)
{
    GameUiAllocator allocator;
    setUpRun(1);
    ASSERT_TRUE(sceneSwitchStart(SceneId::Endless));
    ASSERT_TRUE(runUntilScene(SceneId::Endless, 10));
    ASSERT_TRUE(runUntil([] { return loader() && loader()->getState() == Nubi::P2P::TokoPlayerLoadAsync::kPlaying; }, 60 * 20));
    const int lostTo = matchSettings.entries[1].character;
    // The next run's opponent must be another character: playing as the one the run was lost
    // to keeps the choice off it.
    matchSettings.entries[0].character = lostTo;
    // The new run's opponent is in (its pictures read and opened) before its start call is
    // raised; the call made now shows what the scene's call shows.
    ASSERT_TRUE(loseRunAndPlayAgain()) << "the run starts again";
    ASSERT_TRUE(runUntil([] { return loader() && loader()->getState() >= Nubi::P2P::TokoPlayerLoadAsync::kWaitMatch; }, 600));
    const int opponent = matchSettings.entries[1].character;
    ASSERT_NE(opponent, lostTo);
    char expected[64];
    ASSERT_TRUE(scene()->playerArchivePath(1, true, expected, sizeof expected));
    const ArchiveSlot* slot = fileGetArchiveSlot(scene()->resultArchive[1]);
    ASSERT_NE(slot, nullptr) << "slot 1 has a large picture open";
    EXPECT_NE(std::string(slot->path).find(expected), std::string::npos) << slot->path << " is not " << expected;
    ASSERT_NE(scene()->getCharacterTexture(1), nullptr);
    // The call's second picture (the opponent's place) is that picture.
    auto* call = new Nubi::P2P::GameStartEffectTask(scene(), nullptr);
    FlitmarkScenePlayer* player = call->scenePlayer();
    ASSERT_NE(player, nullptr);
    ASSERT_NE(call->project(), nullptr);
    const int index = call->project()->findTextureIndex("dummy_chara_tex_LL_02");
    const Flitmark::TextureOverrideTable* overrides = player->textureOverrides();
    ASSERT_NE(overrides, nullptr);
    ASSERT_GE(index, 0);
    ASSERT_LT(static_cast<uint32_t>(index), overrides->count);
    EXPECT_EQ(overrides->textures[index], scene()->getCharacterTexture(1));
    TaskBase::kill(call);
}

TEST_F(EndlessSceneReadsTest, TheOpponentsPicturesAreReadInTheBackgroundAndTheReadsLetGo)
{
    setUpRun(1);
    ASSERT_TRUE(sceneSwitchStart(SceneId::Endless));
    ASSERT_TRUE(runUntilScene(SceneId::Endless, 10));
    // The loader waits for its reads; the reads are delivered by a later frame.
    ASSERT_TRUE(runUntil([] { return loader() && loader()->getState() == Nubi::P2P::TokoPlayerLoadAsync::kLoading; }, 60));
    Nubi::P2P::TokoPlayerLoadAsync* l = loader();
    // Field background, large picture, chain cut-ins and offset picture.
    ASSERT_EQ(l->readCount, 4);
    EXPECT_TRUE(l->isReading());
    uint32_t reads[4];
    for (int i = 0; i < 4; ++i) {
        reads[i] = l->reads[i];
        const ArchiveSlot* slot = fileGetArchiveSlot(reads[i]);
        ASSERT_NE(slot, nullptr) << "read " << i;
        EXPECT_NE(slot->flags & kArchiveLoadPending, 0u) << "read " << i << " runs in the background";
    }
    EXPECT_FALSE(scene()->isOpponentReady()) << "the match waits for the first opponent";
    ASSERT_TRUE(runUntil([] { return loader()->getState() >= Nubi::P2P::TokoPlayerLoadAsync::kWaitMatch; }, 600));
    EXPECT_EQ(loader()->readCount, 0);
    // The scene holds the field background and the picture; the cut-ins made their pictures
    // and closed theirs. The loader's own references are gone.
    EXPECT_EQ(scene()->fieldBgArchive[1], reads[0]);
    EXPECT_EQ(scene()->resultArchive[1], reads[1]);
    const uint16_t held[4] = {1, 1, 0, 0};
    for (int i = 0; i < 4; ++i) {
        const ArchiveSlot* slot = fileGetArchiveSlot(reads[i]);
        ASSERT_NE(slot, nullptr) << "read " << i;
        EXPECT_NE(slot->image, nullptr) << "read " << i << " is in memory";
        EXPECT_EQ(slot->flags & kArchiveLoadPending, 0u);
        EXPECT_EQ(slot->refCount, held[i]) << "read " << i;
    }
}

} // namespace endless_scene_test
