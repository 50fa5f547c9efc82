#include "solo/AttractImage.h"

#include "graphic/ResTex.h"
#include "graphic/Sprite.h"

namespace {

constexpr float kScreenWidth = 1920.0f;
constexpr float kScreenHeight = 1080.0f;
constexpr uint8_t kDrawLayer = 120;

} // namespace

ResTex* attractImageTexture(TaskBase* owner, uint32_t archive, int entry)
{
    ResTex* texture = ResTex::ResTexFromArchive(owner, archive, entry, 3);
    if (texture && !texture->data && texture->width == 0) {
        delete texture;
        return nullptr;
    }
    return texture;
}

Sprite* attractImageSprite(TaskBase* owner, ResTex* texture, float screenWidth)
{
    if (!texture) return nullptr;
    Sprite* sprite = new Sprite(owner, texture);
    if (!sprite) return nullptr;
    // Pictures may be drawn at any size: the sprite takes the part of the texture that
    // covers the wanted screen width and scales it to the screen.
    const float texWidth = texture->width ? static_cast<float>(texture->width) : kScreenWidth;
    const float texHeight = texture->height ? static_cast<float>(texture->height) : kScreenHeight;
    const float scaleX = kScreenWidth / texWidth;
    const float scaleY = kScreenHeight / texHeight;
    sprite->u = 0.0f;
    sprite->v = 0.0f;
    sprite->width = screenWidth / scaleX;
    sprite->height = texHeight;
    sprite->scale = SprPair{scaleX, scaleY};
    sprite->position = SprPair{0.0f, 0.0f};
    sprite->updateQuad();
    sprite->mode = 0;
    sprite->layer = kDrawLayer;
    return sprite;
}
