/*
 * Puts eight-player geometry and an eight-player gauge texture into the two-player Blaze mode
 * through overrides. Both table lookups clamp the segment index, so an out-of-range segment reads
 * an end entry instead of running off the table. Reloading runs the base version first and then
 * replaces texture 0 alone.
 */
#include "presentation/BlazeMode8P.h"

#include "graphic/ResTex.h"
#include "presentation/cNubi8P.h"

#include <algorithm>

namespace Nubi::P8P {

namespace {

constexpr uint32_t kNoArchive = 0xFFFFFFFFu;
constexpr int kFrameEntry = 2;

constexpr P2P::Vec2f kSegmentPositions[P2P::BlazeMode2P::kSegments] = {
    {369, 152}, {340, 150}, {312, 139}, {280, 127}, {245, 123}, {206, 131}, {167, 141},
};

// Six rows for seven segments: the last segment shares the sixth row.
constexpr P2P::BlazeSegmentRow kSegmentRows[6] = {
    {760, 913, 44, 44, 22, 22}, {760, 864, 44, 44, 22, 22}, {712, 913, 44, 44, 22, 22},
    {712, 864, 44, 44, 22, 22}, {664, 913, 44, 44, 22, 22}, {664, 864, 44, 44, 22, 22},
};

} // namespace

BlazeMode8P::BlazeMode8P(cNubi8P* scene) : BlazeMode2P(scene), scene8P(scene)
{
    // The base made its textures before this mode's own choice could apply.
    reloadTextures();
}

P2P::Vec2f BlazeMode8P::getSegmentPosition(int displayPosition, int segment) const
{
    P2P::Vec2f p = kSegmentPositions[std::clamp(segment, 0, kSegments - 1)];
    // The low two bits pick one of four columns 417 apart: position 2, segment 0 gives 369 + 2 *
    // 417 = 1203.
    p.x += static_cast<float>((displayPosition & 3) * 417);
    return p;
}

const P2P::BlazeSegmentRow& BlazeMode8P::getSegmentRow(int segment) const
{
    return kSegmentRows[std::clamp(segment, 0, 5)];
}

void BlazeMode8P::reloadTextures()
{
    BlazeMode2P::reloadTextures();
    // This test must come before the delete: without a scene or archive the base's texture 0 stays
    // in use.
    if (!scene8P || scene8P->layoutArchive == kNoArchive) return;
    delete textures[0];
    textures[0] = ResTex::uploadedFromArchive(this, scene8P->layoutArchive, kFrameEntry, 3);
}

} // namespace Nubi::P8P
