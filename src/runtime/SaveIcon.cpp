/*
 * Builds the save icon from two sprites sharing one texture and keeps its shown state in two
 * places: each sprite's visibility and one atomic flag. saveIconSetShown changes both; calling
 * setSpritesShown alone leaves the flag as it was. saveIconShown reads just the flag.
 */
#include "runtime/SaveIcon.h"

#include "graphic/ResTex.h"
#include "graphic/Sprite.h"
#include "runtime/FileArchive.h"
#include "runtime/GameMain.h"

#include <atomic>

namespace {

constexpr char kArchive[] = "nubi/nubi2P/nubi2P.narc";
constexpr int kTextureKind = 3;

// Each sprite's region of the texture (texels) and its centre on the screen (pixels from
// the top left): the bottom middle, clear of the credits and the start prompt.
struct IconPart {
    float u, width;
    float x;
};
// The regions adjoin in the texture (0 to 64, 64 to 256), and the centres make the quads adjoin on
// screen: 864 + 32 = 896 = 992 - 96.
constexpr IconPart kParts[2] = {{0.0f, 64.0f, 864.0f}, {64.0f, 192.0f, 992.0f}};
constexpr float kHeight = 64.0f;
constexpr float kY = 1010.0f;

std::atomic<bool> g_shown{false};

} // namespace

SaveIconBase::SaveIconBase() : TaskBase(0, nullptr)
{
    // A failed open leaves the texture null; both sprites are still made.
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

SaveIconBase::~SaveIconBase()
{
    // An icon destroyed after the handle has passed to another task must not clear that task's
    // flag.
    if (saveIconTask.get() == this || !saveIconTask.get()) g_shown.store(false, std::memory_order_release);
}

void SaveIconBase::setSpritesShown(bool shown)
{
    for (Sprite* sprite : sprites)
        if (sprite) sprite->setVisible(shown);
}

void SaveIconBase::drawSprites()
{
    for (Sprite* sprite : sprites)
        if (sprite && !sprite->isHidden()) sprite->draw();
}

bool saveIconShown()
{
    return g_shown.load(std::memory_order_acquire);
}

void saveIconSetShown(bool shown)
{
    TaskBase* task = saveIconTask.get();
    const bool on = shown && task != nullptr;
    g_shown.store(on, std::memory_order_release);
    if (task) static_cast<SaveIconBase*>(task)->setSpritesShown(on);
}
