#include "presentation/CharacterTextureReplacement.h"

#include "graphic/Flitmark/Layer.h"
#include "graphic/Flitmark/Project.h"
#include "graphic/Flitmark/Scene.h"
#include "graphic/FlitmarkScenePlayer.h"
#include "graphic/ResFlitmarkProject.h"
#include "match/NubiManager.h"

#include <cstring>

namespace Nubi::P2P {

namespace {

// Most layouts have no placement scene: that is no missing asset, so it is asked quietly.
bool hasLayoutsScene(const ResFlitmarkProject* resource)
{
    const Flitmark::Project* project = resource ? resource->projectAddress() : nullptr;
    if (!project) return false;
    for (auto it = project->scenesBegin(); it.notEqual(project->scenesEnd()); it.next())
        if (it.get() && it.get()->getName() && std::strcmp(it.get()->getName(), "layouts") == 0) return true;
    return false;
}

} // namespace

CharacterTextureReplacement::CharacterTextureReplacement(FlitmarkScenePlayer* player, const char* const* positionNames)
    : player_(player), project_(player ? player->resource() : nullptr), positionNames_(positionNames)
{
}

int CharacterTextureReplacement::displayPosition(int player) const
{
    return managerInstance ? static_cast<int>(managerInstance->getPosition(player)) : player;
}

const char* CharacterTextureReplacement::colourAnimation(int player)
{
    static constexpr const char* kColours[4] = {"typ_blue", "typ_red", "typ_green", "typ_yellow"};
    return kColours[(player % 4 + 4) % 4];
}

void CharacterTextureReplacement::apply(const LayerRow* rows, int player)
{
    if (!player_) return;
    const char* colour = colourAnimation(player);
    const char* position = positionNames_ ? positionNames_[displayPosition(player) & 3] : nullptr;
    for (const LayerRow* row = rows; row && row->layer; ++row) {
        Flitmark::LayerHandle layer = player_->findLayer(row->layer);
        if (!layer) continue;
        if (row->colour) layer.get()->playAnimationByName(colour);
        if (row->position && position) layer.get()->playAnimationByName(position);
    }
    static constexpr const char* kCasts[4] = {"1p", "2p", "3p", "4p"};
    float at[2] = {0.0f, 0.0f};
    float size[2] = {0.0f, 0.0f};
    if (hasLayoutsScene(project_) && project_->getLayoutRect(kCasts[(player % 4 + 4) % 4], at, size)) {
        player_->position[0] = at[0];
        player_->position[1] = at[1];
    }
}

} // namespace Nubi::P2P
