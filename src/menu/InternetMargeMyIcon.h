#pragma once

// The composer of one player icon: the background, character picture and frame textures of a
// 3-byte icon code (picture 0-155, background 0-29, frame 0-29), read from the player-icon
// archive of its size. Each part is read again only when its number changes; a part whose
// archive is not open or whose member makes no texture keeps its old texture and number, so
// a later call tries it again. The textures go to the slot's listener or, without one, to
// three sprites the icon task places over the slot's cast.

#include <cstdint>

class InternetMyIconListener;
class InternetMyIconTask;
class ResTex;
class Sprite;

class InternetMargeMyIcon {
public:
    static constexpr uint8_t kNone = 255;
    static constexpr uint8_t kSpriteLayer = 79;

    // No part requested or loaded; placed at (0, 0), scale 1, hidden. Without a listener the
    // three sprites are made as work items of the task.
    InternetMargeMyIcon(InternetMyIconTask* task, int32_t slot, int32_t size, InternetMyIconListener* listener);
    // Deletes the part textures and the sprites.
    virtual ~InternetMargeMyIcon();
    InternetMargeMyIcon(const InternetMargeMyIcon&) = delete;
    InternetMargeMyIcon& operator=(const InternetMargeMyIcon&) = delete;

    // Load the parts of `code` that differ from the loaded ones; a byte out of its range
    // counts as 0. An unchanged code reads and allocates nothing.
    void setIconCode(const uint8_t code[3]);
    // Give each sprite that has a texture the composer's place, scale, turn, alpha and
    // visibility; a sprite without one is hidden.
    void placeSprites();

    InternetMyIconTask* task;
    int32_t slot;
    // Background, character picture, frame: the sprites (none with a listener), the part
    // numbers asked for and loaded (kNone: none), the textures (owned).
    Sprite* sprites[3] = {};
    uint8_t requested[3] = {kNone, kNone, kNone};
    uint8_t loaded[3] = {kNone, kNone, kNone};
    ResTex* textures[3] = {};
    int32_t size;
    float x = 0.0f;
    float y = 0.0f;
    float scaleX = 1.0f;
    float scaleY = 1.0f;
    uint16_t rotation = 0;  // 65536 a full turn
    uint8_t alpha = 255;
    // Set by the owner when it wants the self-drawn icon shown; the composer never changes it.
    uint8_t visible = 0;
    InternetMyIconListener* listener;

private:
    // Read one part; false (and nothing changed) when its archive or member gives no texture.
    bool loadPart(int part, uint8_t number);
};
