#pragma once

#include "presentation/CharacterTextureReplacement.h"

class ResTex;

// The players' large character pictures put over the stand-in pictures of the match-start
// call: the picture of each display position shows the player standing there.

namespace Nubi::P2P {

class CallCharacterTextureReplacement : public CharacterTextureReplacement {
public:
    static constexpr int kPictures = 4;

    // `textureIndexes`: the project's stand-in texture of each display position (-1 none);
    // `characters`: each player's large picture (null: the stand-in stays).
    CallCharacterTextureReplacement(FlitmarkScenePlayer* player, const int* textureIndexes, ResTex* const* characters);

    void replace(int player) override;
    // The call's tag layers are those of the players' own numbers.
    int displayPosition(int player) override { return player; }

private:
    const int* textureIndexes_;
    ResTex* const* characters_;
};

} // namespace Nubi::P2P
