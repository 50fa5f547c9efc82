#include "graphic/SaveIcon.h"

#include "graphic/ResTex.h"
#include "graphic/Sprite.h"
#include "runtime/FileArchive.h"

namespace {

constexpr char kArchive[] = "nubi/nubi2P/nubi2P.narc";
constexpr int kTextureKind = 3;

// Each sprite's region of the texture (texels) and its centre on the screen (pixels from
// the top left): the bottom middle, clear of the credits and the start prompt.
struct IconPart {
    float u, width;
    float x;
};
constexpr IconPart kParts[2] = {{0.0f, 64.0f, 864.0f}, {64.0f, 192.0f, 992.0f}};
constexpr float kHeight = 64.0f;
constexpr float kY = 1010.0f;

} // namespace

SaveIcon::SaveIcon()
{
    const uint32_t archive = fileOpenArchive(kArchive, 0, true);
    if (archive != kArchiveHandleNone) {
        texture = ResTex::ResTexFromArchive(this, archive, kTextureEntry, kTextureKind);
        fileCloseArchive(archive);
    }
    for (int i = 0; i < 2; ++i) {
        Sprite* sprite = new Sprite(this, texture);
        sprites[i] = sprite;
        if (!sprite) continue;
        sprite->u = kParts[i].u;
        sprite->v = 0.0f;
        sprite->width = kParts[i].width;
        sprite->height = kHeight;
        sprite->pivot = {kParts[i].width / 2.0f, kHeight / 2.0f};
        sprite->position = {kParts[i].x, kY};
        sprite->layer = kDrawLayer;
        sprite->updateQuad();
        sprite->setVisible(false);
    }
}

void SaveIcon::setSpritesShown(bool shown)
{
    for (Sprite* sprite : sprites)
        if (sprite) sprite->setVisible(shown);
}

void SaveIcon::drawSprites()
{
    for (Sprite* sprite : sprites)
        if (sprite && !sprite->isHidden()) sprite->draw();
}
