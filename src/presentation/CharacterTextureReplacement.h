#pragma once

class FlitmarkScenePlayer;
class ResFlitmarkProject;

// Puts players' character pictures into a UI scene that was drawn with stand-in pictures,
// then turns the scene's layers to a player's colour and display position. Built on the
// stack by the screens that show character pictures; each kind of screen says in `replace`
// which of its stand-in textures a player's picture takes.

namespace Nubi::P2P {

class CharacterTextureReplacement {
public:
    // One row of a layer list: the layer, and whether it takes the player's colour animation
    // and its position animation. A list ends at a row without a name.
    struct LayerRow {
        const char* layer;
        bool colour;
        bool position;
    };

    CharacterTextureReplacement(FlitmarkScenePlayer* player, ResFlitmarkProject* project, const char* const* positionAnimations)
        : player_(player), project_(project), positionAnimations_(positionAnimations)
    {
    }
    virtual ~CharacterTextureReplacement() = default;
    // Put player `slot`'s picture in place.
    virtual void replace(int slot) = 0;
    // The display position of a player (the match manager's; the index itself without one).
    virtual int displayPosition(int player);
    // Play the colour animation of a player ("typ_blue", "typ_red", "typ_green", "typ_yellow")
    // and the position animation of its display position on the listed layers; then, when
    // the project lays its players out in a scene "layouts", move the scene player to the
    // player's cast there.
    void apply(const LayerRow* rows, int player);

protected:
    bool hasLayoutsScene() const;

    FlitmarkScenePlayer* player_;
    ResFlitmarkProject* project_;
    const char* const* positionAnimations_;
};

} // namespace Nubi::P2P
