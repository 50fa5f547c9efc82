#pragma once

#include "runtime/TaskBase.h"

#include <cstdint>

class ResTex;
class Sprite;

// The link-quality mark at the top centre of an in-shop link match: one cell of a strip of
// ten, lighting as many bars as the matching object reports. Its sprite is queued in mode 1,
// which the draw pass of this single-screen cabinet does not draw.

namespace Nubi::P2P {

class LinkLevel2P : public TaskBase {
public:
    static constexpr int kEntry = 52;
    static constexpr uint8_t kLayer = 1;
    static constexpr int kMaxLevel = 9;

    // The strip is member `entry` of `archive`; the mark is a child task of `scene`.
    LinkLevel2P(TaskBase* scene, uint32_t archive, int entry = kEntry);

    void update() override;
    // The strip and its sprite made again (after the device lost its textures).
    void rebuild();

    // The level the mark shows for what the matching object reports (none: 0); a report
    // outside 0 to 9 shows the nearest end, so the region never leaves the strip.
    static int clampLevel(int reported) { return reported < 0 ? 0 : reported > kMaxLevel ? kMaxLevel : reported; }
    Sprite* sprite() const { return sprite_; }
    ResTex* texture() const { return texture_; }
    int level() const { return level_; }

private:
    void build();
    void release();

    uint32_t archive_;
    int entry_;
    ResTex* texture_ = nullptr;
    Sprite* sprite_ = nullptr;
    int level_ = 0;
};

} // namespace Nubi::P2P
