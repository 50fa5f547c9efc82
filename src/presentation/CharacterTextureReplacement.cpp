/*
 * Sets a scene player's layers to one player's colour and position animations and, if the project
 * has a scene for it, moves the whole scene player. The pictures themselves are swapped by the
 * subclass's replace(), which apply() does not call, so a caller runs both.
 */
#include "presentation/CharacterTextureReplacement.h"

#include "graphic/Flitmark/Layer.h"
#include "graphic/FlitmarkScenePlayer.h"
#include "graphic/ResFlitmarkProject.h"
#include "match/NubiManager.h"
#include "graphic/Flitmark/Project.h"
#include "graphic/Flitmark/Scene.h"

#include <cstring>

namespace Nubi::P2P {

int CharacterTextureReplacement::displayPosition(int player)
{
    // The result is not range-checked here; apply() tests it before using it as an index.
    return managerInstance ? static_cast<int>(managerInstance->getPosition(player)) : player;
}

bool CharacterTextureReplacement::hasLayoutsScene() const
{
    // Asked by walking the scenes: most projects have no such scene, which is no missing asset.
    Flitmark::Project* project = project_ ? project_->projectAddress() : nullptr;
    if (!project) return false;
    for (auto it = project->scenesBegin(); it.notEqual(project->scenesEnd()); it.next())
        if (it.get() && it.get()->getName() && std::strcmp(it.get()->getName(), "layouts") == 0) return true;
    return false;
}

void CharacterTextureReplacement::apply(const LayerRow* rows, int player)
{
    if (!player_ || !rows) return;
    static constexpr const char* kColours[4] = {"typ_blue", "typ_red", "typ_green", "typ_yellow"};
    // The double remainder keeps the index in 0 to 3 for negative players too: -1 gives 3,
    // "typ_yellow".
    const char* colour = kColours[(player % 4 + 4) % 4];
    const int position = displayPosition(player);
    // A null name, from a missing table or a position outside 0 to 3, skips the position
    // animations while the colours still play.
    const char* positionName = positionAnimations_ && position >= 0 && position < 4 ? positionAnimations_[position] : nullptr;
    for (const LayerRow* row = rows; row->layer; ++row) {
        Flitmark::LayerHandle layer = player_->findLayer(row->layer);
        // A layer the scene does not have is skipped, so one list can serve scenes that lack some
        // of its layers.
        if (!layer) continue;
        if (row->colour) layer->playAnimationByName(colour);
        if (row->position && positionName) layer->playAnimationByName(positionName);
    }
    static constexpr const char* kCasts[4] = {"1p", "2p", "3p", "4p"};
    float at[2] = {0.0f, 0.0f};
    // hasLayoutsScene() is asked first, so the rectangle is only looked up in a project that has
    // the scene. If any test fails, the scene player keeps its position.
    if (hasLayoutsScene() && player >= 0 && player < 4 && project_->getLayoutRect(kCasts[player], at, nullptr)) {
        player_->position[0] = at[0];
        player_->position[1] = at[1];
    }
}

} // namespace Nubi::P2P
