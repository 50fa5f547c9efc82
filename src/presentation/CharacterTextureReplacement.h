#pragma once

class FlitmarkScenePlayer;
class ResFlitmarkProject;

// What puts one player onto a layout scene built for any player: the player's colour and
// place played as animations of the scene's layers, and (by the subclass) the player's own
// pictures over the scene's stand-in textures. Built on the stack by its user.

namespace Nubi::P2P {

class CharacterTextureReplacement {
public:
    // One layer the player is put onto: its colour animation, its position animation or both.
    struct LayerRow {
        const char* layer;  // null ends a list
        bool colour;
        bool position;
    };

    // `positionNames`: the position animation of each display position (four names).
    CharacterTextureReplacement(FlitmarkScenePlayer* player, const char* const* positionNames);
    virtual ~CharacterTextureReplacement() = default;

    // Put the player's pictures onto the scene.
    virtual void replace(int player) = 0;
    // Where the player stands on the screen (the manager's display position; the player index
    // itself without a manager).
    virtual int displayPosition(int player) const;

    // Play the player's colour ("typ_blue", "typ_red", "typ_green", "typ_yellow" by player
    // index modulo 4) and position on the listed layers; a project with a scene "layouts"
    // also moves the scene player to that scene's cast of the player ("1p" to "4p").
    void apply(const LayerRow* rows, int player);

    static const char* colourAnimation(int player);

protected:
    FlitmarkScenePlayer* player_;
    ResFlitmarkProject* project_;
    const char* const* positionNames_;
};

} // namespace Nubi::P2P
