#include "presentation/GameStartEffectTask.h"

#include "graphic/Flitmark/Cast.h"
#include "graphic/Flitmark/Layer.h"
#include "graphic/FlitmarkScenePlayer.h"
#include "graphic/ResFlitmarkProject.h"
#include "match/NubiManager.h"
#include "online/MatchSettings.h"
#include "presentation/CallCharacterTextureReplacement.h"
#include "presentation/Effect2P.h"
#include "presentation/cNubi2P.h"
#include "rules/VoiceGate.h"
#include "runtime/SceneId.h"

namespace Nubi::P2P {

namespace {

constexpr int kProjectEntry = 8;
constexpr int kTextureEntry = 9;
constexpr const char* kPictureNames[4] = {"dummy_chara_tex_LL_01", "dummy_chara_tex_LL_02", "dummy_chara_tex_LL_03",
                                          "dummy_chara_tex_LL_04"};

// The layers the call tunes to its arrangement: one animation each, chosen by the apply's
// value (the pair at the screen's ends for up to two players, the row of four over the
// fields for more).
const CharacterTextureReplacement::LayerRow kArrangedLayers[] = {
    {"typ_1p", true, false}, {"typ_2p", true, false}, {"typ_3p", true, false},
    {"typ_4p", true, false}, {"mainmenu", true, false}, {nullptr, false, false},
};

void hideCast(FlitmarkScenePlayer* player, const char* layerName, const char* castName)
{
    Flitmark::LayerHandle layer = player->findLayer(layerName);
    if (!layer) return;
    if (Flitmark::CastHandle cast = layer.get()->findCast(castName)) cast->setHidden(1);
}

} // namespace

bool GameStartEffectTask::isShortForm(int sceneKind, Main::SceneState sceneState, int gamesPlayed)
{
    if (sceneKind == SceneKind::Endless)
        return sceneState != Main::SceneState::StartCall && sceneState != Main::SceneState::StartCallWait;
    return gamesPlayed != 0;
}

GameStartEffectTask::GameStartEffectTask(cNubi2P* scene, Effect2P* dispatcher)
    : GameStartEffectBaseTask(scene, scene ? scene->mainArchive : 0xFFFFFFFFu, kProjectEntry, kTextureEntry, "call"),
      dispatcher_(dispatcher)
{
    if (!player_ || !player_->scene()) return;  // no call to show: the task ends at its first update
    int textures[4];
    for (int i = 0; i < 4; ++i) textures[i] = project_->findTextureIndex(kPictureNames[i]);
    const int players = managerInstance ? managerInstance->getPlayerCount() : 2;
    const int pictures = players > 2 ? 4 : 2;
    ResTex* characters[4] = {};
    for (int i = 0; i < 4; ++i) characters[i] = scene->getCharacterTexture(i);
    CallCharacterTextureReplacement replacement(player_, textures, characters);
    for (int i = 0; i < pictures; ++i) {
        if (i < players) replacement.replace(i);
        else hideCast(player_, "Ready", kPictureNames[3]);
    }
    // The arrangement layers play the animation of this value (and keep it: they have no
    // "in" of their own, so the call's entry below leaves them to it).
    replacement.apply(kArrangedLayers, players < 3 ? 1 : 3);
    shortForm_ = isShortForm(scene->sceneKind, scene->state, scene->gamesInSet) ? 1 : 0;
    player_->playAnimationAllByName(shortForm_ ? "in_short" : "in", true);
    delay_ = shortForm_ ? 0.0f : kLeadIn;
    firstCue_ = delay_;
    secondCue_ = kSecondCueAfter + delay_;
    player_->layer = kLayer;
    player_->setVisible(delay_ <= 0.0f);
}

void GameStartEffectTask::update()
{
    if (!player_ || !player_->scene()) {
        TaskBase::kill(this);
        return;
    }
    const float s = Effect2P::speedFactor();
    if (secondCue_ > 0.0f) {
        secondCue_ -= s;
        if (secondCue_ <= 0.0f) voicePlayGated(kSecondCueVoice);
    }
    if (firstCue_ >= 0.0f) {
        firstCue_ -= s;
        if (firstCue_ < 0.0f) voicePlayGated(kFirstCueVoice);
    }
    if (delay_ > 0.0f) {
        // The lead-in: the call comes in with its first cue.
        delay_ -= s;
        if (delay_ > 0.0f) return;
        player_->setVisible(true);
    }
    advance(s);
    elapsed_ += s;
    // A call whose scene never ends (a broken layout) must not hold the game back.
    if (player_->isAnimationEndAll() || elapsed_ >= kLongestCall) {
        player_->setVisible(false);
        if (dispatcher_ && effect2P == dispatcher_) dispatcher_->infoBoost();
        TaskBase::kill(this);
    }
}

} // namespace Nubi::P2P
