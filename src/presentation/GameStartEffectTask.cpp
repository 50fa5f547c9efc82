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

#include <cstdio>

namespace Nubi::P2P {

namespace {

constexpr int kProjectEntry = 8;
constexpr int kTextureEntry = 9;
constexpr const char* kPictureNames[4] = {"dummy_chara_tex_LL_01", "dummy_chara_tex_LL_02", "dummy_chara_tex_LL_03",
                                          "dummy_chara_tex_LL_04"};

void hideCast(FlitmarkScenePlayer* player, const char* layerName, const char* castName)
{
    Flitmark::LayerHandle layer = player->findLayer(layerName);
    if (!layer) return;
    if (Flitmark::CastHandle cast = layer.get()->findCast(castName)) cast->setHidden(1);
}

// The call holds its pictures and tags twice: one per display position in a row over the
// fields of a three- or four-player match, and a pair at the screen's ends for two players.
// The casts of the pair carry this suffix; each call hides the arrangement it does not use.
constexpr const char* kPairSuffix = "_2p";
constexpr int kPairPlaces = 2;

void hidePicture(FlitmarkScenePlayer* player, int position) { hideCast(player, "Ready", kPictureNames[position & 3]); }

void hidePairPicture(FlitmarkScenePlayer* player, int position)
{
    char cast[32];
    std::snprintf(cast, sizeof cast, "%s%s", kPictureNames[position & 3], kPairSuffix);
    hideCast(player, "Ready", cast);
}

void hideTagPlate(FlitmarkScenePlayer* player, int position, bool pair)
{
    char layer[8];
    std::snprintf(layer, sizeof layer, "typ_%dp", position % 4 + 1);
    char cast[16];
    std::snprintf(cast, sizeof cast, "tag_plate%s", pair ? kPairSuffix : "");
    hideCast(player, layer, cast);
}

// Every place's tag layer runs with the call (a layer that did not would never end); the
// tags of places without a player are hidden.
void hideTag(FlitmarkScenePlayer* player, int position)
{
    hideTagPlate(player, position, false);
    if (position % 4 < kPairPlaces) hideTagPlate(player, position, true);
}

// Leaves only the pictures and tags of the arrangement for this many pictures.
void keepArrangement(FlitmarkScenePlayer* player, int pictures)
{
    const bool pair = pictures <= kPairPlaces;
    for (int position = 0; position < 4; ++position) {
        if (pair) {
            hidePicture(player, position);
            hideTagPlate(player, position, false);
        } else if (position < kPairPlaces) {
            hidePairPicture(player, position);
            hideTagPlate(player, position, true);
        }
    }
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
        else hidePicture(player_, 3);
    }
    // Each picture stands over its own player's field: the row for three or four players, the
    // pair at the ends for two.
    keepArrangement(player_, pictures);
    shortForm_ = isShortForm(scene->sceneKind, scene->state, scene->gamesInSet) ? 1 : 0;
    player_->playAnimationAllByName(shortForm_ ? "in_short" : "in", true);
    // Each player's tag under the player's picture, tinted in the player's colour as it
    // comes (the colour animations run the whole call).
    for (int i = 0; i < players && i < 4; ++i) {
        char layer[8];
        std::snprintf(layer, sizeof layer, "typ_%dp", (managerInstance ? static_cast<int>(managerInstance->getPosition(i)) : i) % 4 + 1);
        const CharacterTextureReplacement::LayerRow rows[2] = {{layer, true, false}, {nullptr, false, false}};
        replacement.apply(rows, i);
    }
    for (int position = players; position < 4; ++position) hideTag(player_, position);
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
