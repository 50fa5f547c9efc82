#include "presentation/LinkLevel2P.h"

#include "graphic/ResTex.h"
#include "graphic/Sprite.h"
#include "online/NetworkManager.h"

namespace Nubi::P2P {

namespace {

// Cells of the strip stand 26 texels apart; each is 24 x 20.
constexpr float kCellStride = 26.0f;
constexpr float kCellWidth = 24.0f;
constexpr float kCellHeight = 20.0f;

int reportedLevel()
{
    const BaseMatching* matching = networkManager ? networkManager->matching : nullptr;
    return LinkLevel2P::clampLevel(matching ? matching->getLinkLevel() : 0);
}

} // namespace

LinkLevel2P::LinkLevel2P(TaskBase* scene, uint32_t archive, int entry) : TaskBase(8, scene), archive_(archive), entry_(entry)
{
    build();
}

void LinkLevel2P::build()
{
    texture_ = ResTex::uploadedFromArchive(this, archive_, entry_, 0);
    // Without the strip there is nothing to show; the task still runs and ends with the scene.
    if (!texture_) return;
    sprite_ = new Sprite(this, texture_);
    if (!sprite_) return;
    // Mode 1: queued with the scene's objects but left out of the single screen's pass, as
    // the mark belongs to the cabinet's second screen.
    sprite_->mode = 1;
    sprite_->layer = kLayer;
    sprite_->position = {948.0f, 0.0f};
    sprite_->u = kCellStride * static_cast<float>(level_);
    sprite_->v = 0.0f;
    sprite_->width = kCellWidth;
    sprite_->height = kCellHeight;
    sprite_->updateQuad();
}

void LinkLevel2P::release()
{
    delete sprite_;
    sprite_ = nullptr;
    delete texture_;
    texture_ = nullptr;
}

void LinkLevel2P::rebuild()
{
    release();
    build();
}

void LinkLevel2P::update()
{
    level_ = reportedLevel();
    if (!sprite_) return;
    const float u = kCellStride * static_cast<float>(level_);
    // The quad's texel corners are only worked out again when the cell changes.
    if (sprite_->u == u) return;
    sprite_->u = u;
    sprite_->updateQuad();
}

} // namespace Nubi::P2P
