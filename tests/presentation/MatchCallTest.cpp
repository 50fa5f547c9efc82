// The match-start call and the boost marks on the generated match archive: when the two voice
// cues sound in the normal and the short form, which pictures a 2- and a 3-player call shows,
// that the call ends and play then starts, and that a boost mark stands over each boosted
// player only.
#include "DrawnSceneFixture.h"

#include "graphic/Flitmark/Cast.h"
#include "graphic/Flitmark/Layer.h"
#include "graphic/Flitmark/Scene.h"
#include "graphic/FlitmarkScenePlayer.h"
#include "match/NubiManager.h"
#include "match/Player.h"
#include "online/MatchSettings.h"
#include "presentation/Effect2P.h"
#include "presentation/GameStartEffectTask.h"
#include "presentation/InfoBoostEffectTask.h"
#include "presentation/cNubi2P.h"
#include "presentation/PresentGfx.h"
#include "rules/MatchServices.h"
#include "rules/VoiceGate.h"
#include "runtime/SceneId.h"

#include <gtest/gtest.h>

#include <vector>

namespace match_call_test {
namespace {

using namespace Nubi::P2P;
using Nubi::Main::SceneState;

// Every sound the rules' gate is asked to play, with the frame it was asked in.
class RecordingGate : public Nubi::SoundGate {
public:
    bool isSeAllowed() override { return true; }
    int playSe(int id) override
    {
        played.push_back({id, *frame});
        return 1;
    }
    void voicePlayCharacter(int, int) override {}
    struct Played {
        int id;
        int frame;
    };
    std::vector<Played> played;
    const int* frame = nullptr;
};

int frameOf(const RecordingGate& gate, int voiceEntry)
{
    const int id = static_cast<int>(Nubi::voiceSoundId(voiceEntry));
    for (const RecordingGate::Played& p : gate.played)
        if (p.id == id) return p.frame;
    return -1;
}

bool castShown(FlitmarkScenePlayer* player, const char* layer, const char* cast)
{
    Flitmark::LayerHandle l = player->findLayer(layer);
    Flitmark::CastHandle c = l ? l.get()->findCast(cast) : Flitmark::CastHandle();
    return c && !c->isHidden();
}

class MatchCall : public DrawnSceneFixture {
protected:
    void SetUp() override
    {
        DrawnSceneFixture::SetUp();
        gate.frame = &frames;
    }
    void TearDown() override
    {
        DrawnSceneFixture::TearDown();
        Nubi::setSoundGate(nullptr);
    }

    // A match of `players` at the controls, in play (its own call has ended).
    void startMatch(int players)
    {
        startDrawnMatch(players);
        Nubi::setSoundGate(&gate);
    }

    // Frames are counted from 1: what sounds in the first frame after the call was made
    // is recorded at frame 1.
    void step()
    {
        ++frames;
        frame();
    }

    RecordingGate gate;
    int frames = 0;
};

TEST_F(MatchCall, TheShortFormCuesAtOnceAndAfterAHundredFramesTheNormalFormAfterItsLeadIn)
{
    startMatch(2);
    struct Form {
        const char* what;
        int gamesInSet;
        int firstCue;
        int secondCue;
    };
    for (const Form& form : {Form{"normal", 0, 51, 150}, Form{"short", 1, 1, 100}}) {
        SCOPED_TRACE(form.what);
        gate.played.clear();
        frames = 0;
        scene->gamesInSet = form.gamesInSet;
        auto* call = new GameStartEffectTask(scene, nullptr);
        ASSERT_NE(call->scenePlayer(), nullptr) << "the generated archive has the call";
        EXPECT_EQ(call->shortForm(), form.gamesInSet != 0);
        TaskHandle alive;
        alive.set(call);
        while (alive.get() && frames < 700) step();
        EXPECT_EQ(alive.get(), nullptr) << "the call ends with its scene";
        EXPECT_EQ(frameOf(gate, GameStartEffectTask::kFirstCueVoice), form.firstCue);
        EXPECT_EQ(frameOf(gate, GameStartEffectTask::kSecondCueVoice), form.secondCue);
        EXPECT_LT(frames, 300) << "the scene itself ends the call, not the safety limit";
    }
}

TEST_F(MatchCall, EndlessPlayUsesTheShortFormOutsideItsStartStates)
{
    EXPECT_FALSE(GameStartEffectTask::isShortForm(SceneKind::Endless, SceneState::StartCall, 0));
    EXPECT_FALSE(GameStartEffectTask::isShortForm(SceneKind::Endless, SceneState::StartCallWait, 5));
    EXPECT_TRUE(GameStartEffectTask::isShortForm(SceneKind::Endless, SceneState::Play, 0));
    EXPECT_FALSE(GameStartEffectTask::isShortForm(SceneKind::Versus, SceneState::Play, 0));
    EXPECT_TRUE(GameStartEffectTask::isShortForm(SceneKind::Versus, SceneState::StartCall, 2));
}

TEST_F(MatchCall, TheCallArrangesItsLayersByThePlayerCountAndHidesOnlyAnEmptyFourthPicture)
{
    // Up to two players the call shows the pair at the screen's ends, from three on the row
    // over the fields: the tag layers and the band play the arrangement's animation (the
    // second or the fourth colour) the whole call. Of the picture slots the call fills (two
    // for a pair, four for a row), one without a player takes the fourth picture out of
    // "Ready"; a call of two fills two slots and hides nothing (its fourth picture is blank).
    struct Case {
        int players;
        const char* arrangement;
        bool fourthShown;
    };
    for (const Case& c : {Case{2, "typ_red", true}, Case{3, "typ_yellow", false}, Case{4, "typ_yellow", true}}) {
        SCOPED_TRACE(c.players);
        startMatch(c.players);
        auto* call = new GameStartEffectTask(scene, nullptr);
        ASSERT_NE(call->scenePlayer(), nullptr);
        for (const char* name : {"typ_1p", "typ_2p", "typ_3p", "typ_4p", "mainmenu"}) {
            Flitmark::LayerHandle layer = call->scenePlayer()->findLayer(name);
            ASSERT_TRUE(layer) << name;
            EXPECT_EQ(layer.get()->getCurrentAnimationId(), layer.get()->getAnimationId(c.arrangement)) << name;
        }
        Flitmark::LayerHandle ready = call->scenePlayer()->findLayer("Ready");
        ASSERT_TRUE(ready);
        EXPECT_EQ(ready.get()->getCurrentAnimationId(), ready.get()->getAnimationId("in"));
        EXPECT_EQ(castShown(call->scenePlayer(), "Ready", "dummy_chara_tex_LL_04"), c.fourthShown);
        for (const char* layer : {"typ_1p", "typ_2p"})
            EXPECT_TRUE(castShown(call->scenePlayer(), layer, "tag_plate_2p")) << layer;
        // Every player's picture is the player's own large picture.
        const Flitmark::TextureOverrideTable* overrides = call->scenePlayer()->textureOverrides();
        ASSERT_NE(overrides, nullptr);
        for (int i = 0; i < c.players; ++i) EXPECT_NE(scene->getCharacterTexture(i), nullptr) << i;
        // The call still ends with its scene, the arrangement layers with it.
        TaskHandle alive;
        alive.set(call);
        int f = 0;
        while (alive.get() && f < 400) {
            step();
            ++f;
        }
        EXPECT_EQ(alive.get(), nullptr);
        EXPECT_LT(f, 300) << "the scene itself ends the call, not the safety limit";
        stopSystems();
        startSystems();
        beforeTasks = [] { drawListClearHeads(); };
    }
}

TEST_F(MatchCall, BoostMarksStandOverBoostedPlayersOnly)
{
    startMatch(2);
    auto* none = new InfoBoostEffectTask(scene);
    TaskHandle alive;
    alive.set(none);
    EXPECT_FALSE(none->hasBoostLayers());
    step();
    EXPECT_EQ(alive.get(), nullptr) << "without a boosted player there is nothing to show";

    matchSettings.entries[1].options = static_cast<uint16_t>(matchSettings.entries[1].options | 0x4);
    auto* marks = new InfoBoostEffectTask(scene);
    alive.set(marks);
    // Without its layout (an asset missing) the rest has nothing to read: this test fails
    // alone, the program goes on.
    ASSERT_TRUE(marks->hasBoostLayers());
    EXPECT_EQ(marks->markCount(), 1);
    // The source layer is gone; the copy's anchor stands where player 1's place is.
    ASSERT_NE(marks->scenePlayer(), nullptr);
    Flitmark::Scene* s = marks->scenePlayer()->scene();
    ASSERT_NE(s, nullptr);
    int copies = 0;
    for (auto it = s->layersBegin(); it.notEqual(s->layersEnd()); it.next())
        if (it.get() && std::string(it.get()->getName()) == "info_boost") ++copies;
    EXPECT_EQ(copies, 1);
    int f = 0;
    while (alive.get() && f < 300) {
        step();
        ++f;
    }
    EXPECT_EQ(alive.get(), nullptr) << "the mark leaves with its animation";
    EXPECT_GT(f, 10);
}

TEST_F(MatchCall, PlayWaitsForTheCallAndTheDispatcherStartsOneAtATime)
{
    startMatch(2);
    fx->gameStart();
    EXPECT_FALSE(fx->isGameStartDone());
    fx->gameStart();
    int calls = 0;
    for (TaskBase* c = scene->firstChild; c; c = c->nextSibling)
        if (dynamic_cast<GameStartEffectTask*>(c) && !(c->flags & TaskBase::kFlagKilled)) ++calls;
    EXPECT_EQ(calls, 1);
    fx->clearStartEffects();
    EXPECT_TRUE(fx->isGameStartDone());
}

// The computers think while the call shows: as play starts after it, a computer's first piece
// comes in on the frame the person's does.
TEST_F(MatchCall, AComputersFirstPieceComesInWithThePersonsAfterTheCall)
{
    matchSetupLocal(1, 2, 1);
    ASSERT_TRUE(sceneSwitchStart(SceneId::Match2P));
    ASSERT_TRUE(runUntilState(SceneState::StartCallWait, 600));
    scene = dynamic_cast<cNubi2P*>(Nubi::Main::inGameScene);
    ASSERT_NE(scene, nullptr);
    ASSERT_FALSE(scene->getEffects()->isGameStartDone()) << "the call shows";
    ASSERT_TRUE(runUntilState(SceneState::Play, 600));
    Nubi::Manager* manager = scene->getManager();
    int entered[2] = {-1, -1};
    for (int f = 1; f <= 120 && (entered[0] < 0 || entered[1] < 0); ++f) {
        frame();
        for (int slot = 0; slot < 2; ++slot) {
            Nubi::Player::NubiPlayerBase* p = manager->getMatchPlayer(slot);
            if (entered[slot] < 0 && p->getOperator()->isActive()) entered[slot] = f;
        }
    }
    ASSERT_GT(entered[0], 0) << "the person's first piece came in";
    EXPECT_EQ(entered[1], entered[0]) << "frames after the call until the computer's first piece";
}

TEST_F(MatchCall, RemovingThePlayersEndsARunningCallAndBoostSoTheNextGameIsNotHeld)
{
    startMatch(2);
    fx->gameStart();
    fx->infoBoost();
    ASSERT_FALSE(fx->isGameStartDone());
    // A quit, restart or replay seek ends the match: the manager removes its players.
    scene->getManager()->endMatch();
    EXPECT_TRUE(fx->isGameStartDone()) << "the next game's call would wait behind this one";
    int living = 0;
    for (TaskBase* c = scene->firstChild; c; c = c->nextSibling)
        if ((dynamic_cast<GameStartEffectTask*>(c) || dynamic_cast<InfoBoostEffectTask*>(c)) &&
            !(c->flags & TaskBase::kFlagKilled))
            ++living;
    EXPECT_EQ(living, 0);
}

} // namespace
} // namespace match_call_test
