/*
 * Builds one player icon out of three textures and keeps them in step with a 3-byte code. A new
 * code is first reduced to valid part numbers, then each part whose number differs from the loaded
 * one is read and handed to the listener or to a sprite. Place, scale, turn, alpha and visibility
 * are plain fields; a change to them reaches the sprites only through placeSprites, so it has to
 * be called after they are set.
 */
#include "menu/InternetMargeMyIcon.h"

#include "graphic/ResTex.h"
#include "graphic/Sprite.h"
#include "menu/InternetMyIconListener.h"
#include "menu/InternetMyIconTask.h"
#include "platform/MainWindow.h"
#include "runtime/ResDat.h"

namespace {

// The kind value the icon textures are made with (their texture-memory preference).
constexpr int kIconTextureKind = 3;

} // namespace

InternetMargeMyIcon::InternetMargeMyIcon(InternetMyIconTask* owner, int32_t slotIndex, int32_t sizeVariant,
                                         InternetMyIconListener* partListener)
    : task(owner), slot(slotIndex), size(sizeVariant), listener(partListener)
{
    // With a listener the sprite pointers stay null, which is why the later loops test each one.
    if (listener) return;
    for (Sprite*& sprite : sprites) {
        sprite = new Sprite(task, nullptr);
        if (!sprite) continue;
        sprite->layer = kSpriteLayer;
        sprite->position = {x, y};
        sprite->scale = {scaleX, scaleY};
        sprite->rotation = rotation;
        sprite->alpha = alpha;
        sprite->setVisible(visible != 0);
    }
}

InternetMargeMyIcon::~InternetMargeMyIcon()
{
    // Each sprite goes before the texture it points to, so none is left holding a freed texture.
    for (int part = 0; part < 3; ++part) {
        delete sprites[part];
        sprites[part] = nullptr;
        delete textures[part];
        textures[part] = nullptr;
    }
}

void InternetMargeMyIcon::setIconCode(const uint8_t code[3])
{
    // The code's order is picture, background, frame; the parts go background, picture, frame.
    const uint8_t numbers[3] = {code[1], code[0], code[2]};
    for (int part = 0; part < 3; ++part) {
        const int count = PlayerIconResource::kPartCount[part];
        // With picture 200, background 5 and frame 12, the reordered numbers are 5, 200, 12 and
        // the request becomes 5, 0, 12, as 200 is past the last picture.
        requested[part] = numbers[part] < count ? numbers[part] : 0;
    }
    // The loaded numbers start at 255, which no accepted number equals, so the first code reads
    // all three parts.
    for (int part = 0; part < 3; ++part)
        if (requested[part] != loaded[part]) loadPart(part, requested[part]);
}

bool InternetMargeMyIcon::loadPart(int part, uint8_t number)
{
    const uint32_t archive = task->archives[size];
    if (archive == kArchiveHandleNone) return false;
    const RefPtr<ResDat> image(resDatGetEntry(archive, uint16_t(PlayerIconResource::member(part, number))));
    if (!image || !image->data) return false;
    ResTex* texture = ResTex::ResTexFromRecord(task, image.get(), kIconTextureKind);
    if (!texture) return false;
    // Bytes that make no texture on a device keep the old picture; headless runs have no
    // device and keep the image alone.
    if (d3dDevice && !texture->device) {
        delete texture;
        return false;
    }
    // The old texture is freed only after the new one has passed every check; the early returns
    // above leave the part untouched.
    delete textures[part];
    textures[part] = texture;
    if (listener) listener->onIconPartLoaded(slot, part, texture);
    if (Sprite* sprite = sprites[part]) {
        sprite->texture = texture;
        sprite->u = 0.0f;
        sprite->v = 0.0f;
        sprite->width = texture->width;
        sprite->height = texture->height;
        sprite->pivot = {texture->width / 2.0f, texture->height / 2.0f};
        sprite->updateQuad();
    }
    // Recorded only on success, so that a failed part still differs from its request at the next
    // setIconCode.
    loaded[part] = number;
    return true;
}

void InternetMargeMyIcon::placeSprites()
{
    for (Sprite* sprite : sprites) {
        if (!sprite) continue;
        if (!sprite->texture) {
            sprite->setVisible(false);
            continue;
        }
        sprite->setVisible(visible != 0);
        sprite->position = {x, y};
        sprite->scale = {scaleX, scaleY};
        sprite->rotation = rotation;
        sprite->alpha = alpha;
    }
}
