/*
 * Overrides one texture of a scene player with a character picture, choosing the picture by player
 * number but the texture slot by display position.
 */
#include "presentation/CallCharacterTextureReplacement.h"

#include "graphic/FlitmarkScenePlayer.h"
#include "match/NubiManager.h"

namespace Nubi::P2P {

// Only the two array pointers are stored, so both arrays must outlive this object.
CallCharacterTextureReplacement::CallCharacterTextureReplacement(FlitmarkScenePlayer* player, const int* textureIndexes,
                                                                 ResTex* const* characters)
    : CharacterTextureReplacement(player, player ? player->resource() : nullptr, nullptr), textureIndexes_(textureIndexes), characters_(characters)
{
}

void CallCharacterTextureReplacement::replace(int player)
{
    if (!player_ || player < 0 || player >= kPictures) return;
    // Without a manager the player number itself serves as the position.
    const int position = (managerInstance ? static_cast<int>(managerInstance->getPosition(player)) : player) & 3;
    ResTex* picture = characters_ ? characters_[player] : nullptr;
    if (picture && textureIndexes_[position] >= 0) player_->setTextureOverride(textureIndexes_[position], picture, false);
}

} // namespace Nubi::P2P
