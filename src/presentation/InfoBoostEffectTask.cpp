/*
 * Makes one copy of a template layer for each boosted player and plays them all together. The
 * constructor reads the anchor places, copies and moves the template, removes it and starts the
 * animation; update then advances it and ends the task with the last copy. If no copy was made,
 * the first update ends the task.
 */
#include "presentation/InfoBoostEffectTask.h"

#include "graphic/Flitmark/Cast.h"
#include "graphic/Flitmark/Cast2D.h"
#include "graphic/Flitmark/Cast3D.h"
#include "graphic/Flitmark/Layer.h"
#include "graphic/Flitmark/Scene.h"
#include "graphic/FlitmarkCastOps.h"
#include "graphic/FlitmarkScenePlayer.h"
#include "match/NubiManager.h"
#include "online/MatchSettings.h"
#include "presentation/Effect2P.h"
#include "presentation/cNubi2P.h"

namespace Nubi::P2P {

namespace {

// Where a cast stands (its world position; anchors sit under a root at the origin).
bool castPosition(const Flitmark::CastHandle& cast, float* x, float* y)
{
    if (!cast) return false;
    // Casts come in two kinds with different position calls, so the flag must be tested before the
    // downcast.
    if (cast->is3D) {
        const Flitmark::Vec3 p = static_cast<Flitmark::Cast3D*>(cast.get())->getPosition();
        *x = p.x;
        *y = p.y;
    } else {
        const Flitmark::Vec2 p = static_cast<Flitmark::Cast2D*>(cast.get())->getWorldPosition();
        *x = p.x;
        *y = p.y;
    }
    return true;
}

} // namespace

InfoBoostEffectTask::InfoBoostEffectTask(cNubi2P* scene)
    : GameStartEffectBaseTask(scene, scene ? scene->boostArchive : 0xFFFFFFFFu, 0, 1, "info_boost")
{
    if (!player_ || !player_->scene()) return;
    const int players = managerInstance ? managerInstance->getPlayerCount() : matchSettings.playerCount;
    const bool four = players > 2;
    static constexpr const char* kAnchors[4] = {"null_1p", "null_2p", "null_3p", "null_4p"};
    float anchors[4][2] = {};
    Flitmark::LayerHandle anchorLayer = player_->findLayer(four ? "pos_4p" : "pos_2p");
    // An anchor that is not found leaves its place at 0, 0.
    for (int i = 0; i < (four ? 4 : 2); ++i)
        if (anchorLayer) castPosition(anchorLayer.get()->findCast(kAnchors[i]), &anchors[i][0], &anchors[i][1]);
    Flitmark::LayerHandle source = player_->findLayer("info_boost");
    for (int i = 0; source && i < players && i < 4; ++i) {
        const MatchEntry& entry = matchSettings.entries[i];
        // An entry with character -1 gets no mark, even if its handicap options are set.
        if (entry.character == -1 || (entry.options & kOptionHandicapMask) == 0) continue;
        Flitmark::LayerHandle copy = player_->appendLayerCopy(source);
        if (!copy) continue;
        // The mask keeps the index within the anchors read above: 0 to 3 with four places, 0 or 1
        // with two.
        const int position = (managerInstance ? static_cast<int>(managerInstance->getPosition(i)) : i) & (four ? 3 : 1);
        flitSetCastPosition(copy.get()->findCast("null_all"), anchors[position][0], anchors[position][1]);
        // All copies start together below, so the last one made stands for the whole set when
        // update looks for the end.
        lastLayer_ = copy;
        madeLayers_ = 1;
        ++marks_;
    }
    // Removed only after the copying and before the animation starts, so the template does not
    // play as an extra mark at its own place.
    if (source) player_->scene()->removeLayer(source);
    player_->playAnimationAllByName("in", true);
    player_->layer = kLayer;
}

void InfoBoostEffectTask::update()
{
    if (!madeLayers_ || !player_) {
        TaskBase::kill(this);
        return;
    }
    advance(Effect2P::speedFactor());
    if (!lastLayer_ || lastLayer_.get()->ended()) {
        player_->setVisible(false);
        TaskBase::kill(this);
    }
}

} // namespace Nubi::P2P
