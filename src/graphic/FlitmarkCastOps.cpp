/*
 * Free functions that work on casts and layers through their handles. Many branch on is3D and cast
 * down to the matching 2D or 3D class, with 3D positions reduced to x and y. Alpha changes walk
 * the cast tree recursively, while the bounds and hit tests build rectangles from a cast's
 * position, size or cell corners, with y pointing up. The colour helpers convert between the
 * cast's byte order and the text writers' order.
 */
#include "graphic/FlitmarkCastOps.h"

#include <cmath>

#include "graphic/Flitmark/Cast2D.h"
#include "graphic/Flitmark/Cast3D.h"
#include "graphic/Flitmark/ImageCast.h"
#include "graphic/Flitmark/Layer.h"
#include "graphic/Flitmark/Records.h"
#include "graphic/Flitmark/Scene.h"
#include "graphic/Flitmark/SliceCast.h"
#include "graphic/Flitmark/TextureList.h"

using Flitmark::Cast;
using Flitmark::CastHandle;

namespace {

Flitmark::Vec2 worldPosition(Cast* cast)
{
    if (cast->is3D) {
        const Flitmark::Vec3 p = static_cast<Flitmark::Cast3D*>(cast)->getWorldPosition();
        return {p.x, p.y};
    }
    return static_cast<Flitmark::Cast2D*>(cast)->getWorldPosition();
}

// Vertex positions 0, 1 and 2 (top-left, bottom-left, top-right) of an image cast's cell.
bool cellCorners(Cast* cast, Flitmark::Vec2 corners[3])
{
    // The cast must be an image cast, because the downcast is unchecked; the callers test it with
    // asImageCast first.
    if (cast->is3D) {
        const float(*p)[3] = static_cast<Flitmark::ImageCast3D*>(cast)->getCorners();
        for (int i = 0; i < 3; ++i)
            corners[i] = {p[i][0], p[i][1]};
        return true;
    }
    const float(*p)[2] = static_cast<Flitmark::ImageCast2D*>(cast)->getCorners();
    for (int i = 0; i < 3; ++i)
        corners[i] = {p[i][0], p[i][1]};
    return true;
}

// Replaces only the top byte of the colour word: 0xFF8040A0 with alpha 0x20 becomes 0x208040A0.
void setAlpha(Cast* cast, uint8_t alpha)
{
    cast->setColor((cast->getColor() & 0x00FFFFFFu) | (static_cast<uint32_t>(alpha) << 24));
}

} // namespace

CastHandle flitFindCast(const Flitmark::LayerHandle& layer, const char* name)
{
    return layer ? layer->findCast(name) : CastHandle();
}

void flitSetLayerIndex(const Flitmark::LayerHandle& layer, uint32_t index)
{
    Flitmark::Scene* scene = layer ? layer->scene() : nullptr;
    if (!scene)
        return;
    Flitmark::LayerHandle hold = layer; // the scene's reference goes with the removal
    // If the scene does not give the layer up, it is not inserted either, so it cannot end up in
    // the order twice.
    if (!scene->removeLayer(hold))
        return;
    Flitmark::LayerIterator position = scene->layersBegin();
    // The index counts the layers left after the removal. Moving A to 2 in A B C D leaves B C D
    // and gives B C A D; an index of 9 is cut to 3, the end.
    position.index = index < scene->layerCount() ? index : scene->layerCount();
    scene->insertLayer(position, hold);
}

void flitSetCastTransform(const CastHandle& cast, const float* position, const float* scale)
{
    if (!cast)
        return;
    if (cast->is3D) {
        auto* c = static_cast<Flitmark::Cast3D*>(cast.get());
        // The setter takes all three coordinates, so the present z is read back and passed along.
        if (position)
            c->setPosition(position[0], position[1], c->getPosition().z);
        if (scale)
            c->setScale(scale[0], scale[1], c->getScale().z);
        return;
    }
    auto* c = static_cast<Flitmark::Cast2D*>(cast.get());
    if (position)
        c->setPosition(position[0], position[1]);
    if (scale)
        c->setScale(scale[0], scale[1]);
}

void flitSetCastPosition(const CastHandle& cast, float x, float y)
{
    const float position[2] = {x, y};
    flitSetCastTransform(cast, position, nullptr);
}

// The early return looks at this cast's own alpha only. When it already matches, the children are
// not visited, even if theirs differ.
void flitSetCastAlpha(const CastHandle& cast, uint8_t alpha)
{
    if (!cast || (cast->getColor() >> 24) == alpha)
        return;
    setAlpha(cast.get(), alpha);
    flitSetCastAlphaChildren(cast->childrenBegin(), cast->childrenEnd(), alpha);
}

// `begin` is a copy and serves as the cursor, so the caller's iterator does not move. Each child
// is set and then its own children, with recursion as deep as the tree. Unlike flitSetCastAlpha,
// this has no early return for casts that already have the alpha.
void flitSetCastAlphaChildren(Flitmark::CastIterator begin, const Flitmark::CastIterator& end, uint8_t alpha)
{
    for (; begin.notEqual(end); begin.next()) {
        Cast* cast = begin.currentRef()->get();
        // An empty reference ends the run, leaving later siblings unchanged.
        if (!cast)
            break;
        setAlpha(cast, alpha);
        flitSetCastAlphaChildren(cast->childrenBegin(), cast->childrenEnd(), alpha);
    }
}

bool flitGetCastBounds(const CastHandle& cast, float* topLeft, float* size)
{
    Flitmark::ImageCast* image = Flitmark::asImageCast(cast.get());
    if (!image) {
        // A panel is centred on its position like a displayed image.
        Flitmark::SliceCast* slice = Flitmark::asSliceCast(cast.get());
        if (!slice)
            return false;
        const Flitmark::Vec2 s = slice->getSize();
        const Flitmark::Vec2 p = worldPosition(cast.get());
        if (topLeft) {
            // Half the size left of and above the centre: a 200 by 100 panel at (50, 20) has its
            // corner at (-50, 70).
            topLeft[0] = p.x - s.x / 2.0f;
            topLeft[1] = p.y + s.y / 2.0f;
        }
        if (size) {
            size[0] = s.x;
            size[1] = s.y;
        }
        return true;
    }
    const Flitmark::Vec2 s = image->getSize();
    const Flitmark::Vec2 p = worldPosition(cast.get());
    // The position itself is the fallback corner, kept for images of 1 or less in either direction
    // and for cells without extent.
    Flitmark::Vec2 corner = p;
    if (s.x > 1.0f && s.y > 1.0f) {
        Flitmark::Vec2 c[3];
        if (cast->isWorldDisplayed()) {
            corner = {p.x - s.x / 2.0f, p.y + s.y / 2.0f};
        } else if (cellCorners(cast.get(), c)) {
            // Not displayed: the cell's corners, scaled from the cell's size to the image's.
            const float dx = std::fabs(c[0].x - c[2].x), dy = std::fabs(c[0].y - c[1].y);
            // Excludes a division by zero. A cell 20 by 10 with its corner at (-10, 5), shown as a
            // 40 by 20 image, gives (-20, 10).
            if (dx != 0.0f && dy != 0.0f)
                corner = {s.x / dx * c[0].x, s.y / dy * c[0].y};
        }
    }
    if (topLeft) {
        topLeft[0] = corner.x;
        topLeft[1] = corner.y;
    }
    if (size) {
        size[0] = s.x;
        size[1] = s.y;
    }
    return true;
}

// Uses the world size, where flitGetCastBounds reports getSize. The rectangle is centred on the
// position and parallel to the axes: centre (100, 0) and size 40 by 20 cover x 80 to 120 and y -10
// to 10.
int flitHitTestCast(const CastHandle& cast, const float* point)
{
    Flitmark::ImageCast* image = Flitmark::asImageCast(cast.get());
    if (!image || cast->isHidden() || !point)
        return 0;
    const Flitmark::Vec2 p = worldPosition(cast.get());
    const Flitmark::Vec2 s = image->getWorldSize();
    const bool inside = p.x - s.x / 2.0f <= point[0] && point[0] <= p.x + s.x / 2.0f && p.y - s.y / 2.0f <= point[1] &&
                        point[1] <= p.y + s.y / 2.0f;
    return inside ? static_cast<int>(Flitmark::rec::cast::kImage) : 0;
}

// Follows crop 0's current index to a cell reference, then through texture list and texture to the
// cell's rectangle, and tests the point against that size. Any broken link in this chain counts as
// a miss.
int flitHitTestCastImage(const CastHandle& cast, const float* point)
{
    Flitmark::ImageCast* image = Flitmark::asImageCast(cast.get());
    if (!image || cast->isHidden() || !point)
        return 0;
    // The size in texels of the cell that crop 0 shows.
    const uint8_t* data = image->imageData();
    const uint8_t* table = Flitmark::rec::ptr(data, Flitmark::rec::image::kCrops0);
    const int index = image->cropIndex(0);
    const uint32_t count = Flitmark::rec::u16(data, Flitmark::rec::image::kCropCount0);
    // The index is checked against the crop count before it is used to step into the table.
    if (!table || index < 0 || static_cast<uint32_t>(index) >= count)
        return 0;
    const uint8_t* entry = table + static_cast<size_t>(index) * Flitmark::rec::kCellRefSize;
    // A reference holds three signed 16-bit numbers: list, texture and cell. Negative ones are
    // rejected before the conversion to unsigned.
    const int list = Flitmark::rec::s16(entry, 0), texture = Flitmark::rec::s16(entry, 2), cell = Flitmark::rec::s16(entry, 4);
    const Flitmark::TextureList* textures = list >= 0 ? cast->getTextureList(static_cast<uint32_t>(list)) : nullptr;
    const uint8_t* record = textures && texture >= 0 ? textures->getTexture(static_cast<uint32_t>(texture)) : nullptr;
    float rect[4];
    // A non-null record implies a non-null `textures`, so the call after the first test has a list
    // to work on.
    if (!record || cell < 0 || !textures->getCell(static_cast<uint32_t>(texture), static_cast<uint32_t>(cell), rect))
        return 0;
    // The rectangle is in fractions of the texture: 0.25 to 0.5 of a 256 wide texture is 64
    // texels.
    const float w = (rect[2] - rect[0]) * Flitmark::rec::u16(record, Flitmark::rec::texture::kWidth);
    const float h = (rect[3] - rect[1]) * Flitmark::rec::u16(record, Flitmark::rec::texture::kHeight);
    // Written as a negated comparison so that a NaN size is refused too.
    if (!(w >= 1.0f) || !(h >= 1.0f))
        return 0;
    Flitmark::Vec2 c[3];
    cellCorners(cast.get(), c);
    // The corner is the top left and y points up, so the rectangle reaches down from it by h.
    const bool inside = c[0].x <= point[0] && point[0] <= c[0].x + w && c[0].y - h <= point[1] && point[1] <= c[0].y;
    return inside ? 1 : 0;
}

// Because `value` stays untouched on failure, callers have to test the result or preset a default.
bool flitCastUserInt(const Cast& cast, const char* name, int* value)
{
    const uint8_t* entry = cast.findUserData(name);
    if (!entry)
        return false;
    *value = static_cast<int>(Flitmark::rec::u32(entry, 0));
    return true;
}

// Reverses the four bytes: 0x80332211 (red 0x11, alpha 0x80) becomes 0x11223380.
uint32_t flitCastColorToRgba(uint32_t castColor)
{
    return (castColor & 0xFFu) << 24 | (castColor >> 8 & 0xFFu) << 16 | (castColor >> 16 & 0xFFu) << 8 | castColor >> 24;
}

// The same byte reversal, so it undoes flitCastColorToRgba: 0x11223380 becomes 0x80332211 again.
uint32_t flitCastColorFromRgba(uint32_t rgba)
{
    return rgba >> 24 | (rgba >> 16 & 0xFFu) << 8 | (rgba >> 8 & 0xFFu) << 16 | (rgba & 0xFFu) << 24;
}
