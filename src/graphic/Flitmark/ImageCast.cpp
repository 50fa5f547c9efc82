/*
 * Turns image data, animated by tracks, into one four-cornered draw cell per cast and draws it.
 * Tracks and setters change the size, crop indices, crop rectangles and vertex colours held by the
 * mix-in. updateCells then finds the transform and cell and passes them to buildCell, which places
 * the corners, fills in the rest and clears the transform's stale bits. draw does nothing until
 * such a build has happened. In text mode the text attachment takes the place of the cell in both
 * building and drawing. The 2D and 3D classes differ mainly in how they place corners and when
 * they rebuild.
 */
#include "graphic/Flitmark/ImageCast.h"

#include <cstring>
#include <new>

#include "graphic/Flitmark/Allocator.h"
#include "graphic/Flitmark/DrawInterface.h"
#include "graphic/Flitmark/Effect.h"
#include "graphic/Flitmark/Project.h"
#include "graphic/Flitmark/Text.h"
#include "graphic/Flitmark/TextureList.h"
#include "graphic/Flitmark/Track.h"
#include "graphic/Flitmark/Transform.h"

namespace Flitmark {

// [SECTION] Shared helpers

int cropBlendOf(uint32_t flags)
{
    // The extended bit wins over the two-bit code. Without it, flags 0x800 give 1, while 0x1000
    // and 0x1800 (codes 2 and 3) both give 2.
    if (flags & imageflag::kCropBlendExtended)
        return 2;
    const int code = static_cast<int>((flags >> imageflag::kCropBlendShift) & 3);
    return code <= 1 ? code : 2;
}

// The result is measured from the rectangle's first corner, and the corner code subtracts it. Mode
// 5 on a 100 × 40 rectangle gives (100, 20): column 2, row 1. Modes 9 to 15 use the custom pivot
// as it stands, without scaling it by the size.
Vec2 pivotOffset(uint32_t flags, float width, float height, Vec2 customPivot)
{
    const uint32_t mode = (flags >> imageflag::kPivotShift) & 0xF;
    if (mode >= 9)
        return customPivot;
    // Modes 0-8 walk a 3 × 3 grid: x by mode % 3, y by mode / 3.
    static constexpr float kFraction[3] = {0.0f, 0.5f, 1.0f};
    return {width * kFraction[mode % 3], height * kFraction[mode / 3]};
}

template <typename Cell>
void setCropUVs(float uMin, float vMin, float uMax, float vMax, uint32_t flags, int crop, Cell& cell)
{
    // Mirroring swaps the rectangle's edges before the turn is chosen, so the mirror acts on the
    // texture's own axes, whatever the turn. Afterwards uMin may be larger than uMax.
    if (flags & imageflag::kMirrorU) {
        const float t = uMin;
        uMin = uMax;
        uMax = t;
    }
    if (flags & imageflag::kMirrorV) {
        const float t = vMin;
        vMin = vMax;
        vMax = t;
    }
    // Each row is one quarter turn, and its entries follow the corner order of placeCorners: 0 and
    // 1 share the left edge, 2 and 3 the right one. At turn 1, corner 0 takes (uMax, vMin) and
    // corner 1 takes (uMin, vMin).
    const float corners[4][4][2] = {
        {{uMin, vMin}, {uMin, vMax}, {uMax, vMin}, {uMax, vMax}},
        {{uMax, vMin}, {uMin, vMin}, {uMax, vMax}, {uMin, vMax}},
        {{uMax, vMax}, {uMax, vMin}, {uMin, vMax}, {uMin, vMin}},
        {{uMin, vMax}, {uMax, vMax}, {uMin, vMin}, {uMax, vMin}},
    };
    const uint32_t turn = (flags >> imageflag::kQuarterTurnShift) & 3;
    for (int i = 0; i < 4; ++i)
        cell.setTexCoord(crop, i, corners[turn][i][0], corners[turn][i][1]);
}

namespace {

// Entry `index` of a crop table when it exists, else null.
const uint8_t* cropEntry(const uint8_t* table, uint32_t count, int index)
{
    // The sign is tested before the cast to unsigned, and index -1, meaning no crop, ends here as
    // null.
    if (!table || index < 0 || static_cast<uint32_t>(index) >= count)
        return nullptr;
    return table + static_cast<size_t>(index) * rec::kCellRefSize;
}

} // namespace

template <typename Cell>
void setCropFromCell(const uint8_t* cropTable, uint32_t count, uint32_t flags, int cropIndex,
                     const TextureList* textureList, int crop, Cell& cell)
{
    // The crop starts without a texture, so an index that finds no entry leaves it off, with all
    // four coordinates at 0.
    cell.crops[crop].texture = -1;
    float rect[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    if (const uint8_t* entry = cropEntry(cropTable, count, cropIndex)) {
        // An entry starts with three signed 16-bit values: list, texture and cell. -1 in the
        // texture or the cell skips the lookup and keeps the zero rectangle, though the texture is
        // still set.
        const int16_t list = rec::s16(entry, 0), texture = rec::s16(entry, 2), cellIndex = rec::s16(entry, 4);
        cell.setCropTexture(crop, list, texture);
        // A cell the texture does not have keeps the empty rectangle.
        if (texture != -1 && cellIndex != -1 && textureList &&
            !textureList->getCell(static_cast<uint16_t>(texture), static_cast<uint16_t>(cellIndex), rect))
            rect[0] = rect[1] = rect[2] = rect[3] = 0.0f;
    }
    setCropUVs(rect[0], rect[1], rect[2], rect[3], flags, crop, cell);
}

// Takes only the texture from the table entry. The entry's cell number is not read, since the
// caller's rectangle stands in for the cell's, and mirroring and turning still apply to it.
template <typename Cell>
void setCropFromRect(const uint8_t* cropTable, uint32_t count, uint32_t flags, const float rectMin[2],
                     const float rectMax[2], int cropIndex, int crop, Cell& cell)
{
    cell.crops[crop].texture = -1;
    float rect[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    if (const uint8_t* entry = cropEntry(cropTable, count, cropIndex)) {
        cell.setCropTexture(crop, rec::s16(entry, 0), rec::s16(entry, 2));
        rect[0] = rectMin[0];
        rect[1] = rectMin[1];
        rect[2] = rectMax[0];
        rect[3] = rectMax[1];
    }
    setCropUVs(rect[0], rect[1], rect[2], rect[3], flags, crop, cell);
}

// The template bodies live in this source file and the header only declares them, so other users
// link against these instances. A further cell type needs its own lines here.
template void setCropUVs(float, float, float, float, uint32_t, int, FMS_CELL2D&);
template void setCropUVs(float, float, float, float, uint32_t, int, FMS_CELL3D&);
template void setCropFromCell(const uint8_t*, uint32_t, uint32_t, int, const TextureList*, int, FMS_CELL2D&);
template void setCropFromCell(const uint8_t*, uint32_t, uint32_t, int, const TextureList*, int, FMS_CELL3D&);
template void setCropFromRect(const uint8_t*, uint32_t, uint32_t, const float*, const float*, int, int, FMS_CELL2D&);
template void setCropFromRect(const uint8_t*, uint32_t, uint32_t, const float*, const float*, int, int, FMS_CELL3D&);

// [SECTION] The mix-in

ImageCast::ImageCast(const uint8_t* kindData)
{
    // Without data the zeroed record stays, which gives size 0 and crop indices 0 rather than -1.
    if (kindData)
        std::memcpy(data_, kindData, sizeof(data_));
    // Size and crop indices are lifted out of the record because tracks and setters change these
    // members, while the record keeps the initial values.
    width_ = rec::f32(data_, 4);
    height_ = rec::f32(data_, 8);
    cropIndex_[0] = rec::s16(data_, rec::image::kInitialCrop0);
    cropIndex_[1] = rec::s16(data_, rec::image::kInitialCrop1);
}

ImageCast::~ImageCast()
{
    // ImageCast is the second base of ImageCastOf and so is destroyed before Family; the cast part
    // that the text was given still exists at this point.
    deleteObject(text_.text);
    text_.text = nullptr;
}

void ImageCast::createText(const uint8_t* textData)
{
    if (!textData || !rec::ptr(textData, rec::text::kGlyphMap) || !rec::ptr(textData, rec::text::kString))
        return;
    // Called from the constructors of the two families, when the cast is whole but for
    // its cells.
    auto* cast = dynamic_cast<Cast*>(this);
    // The cast from the mix-in to Cast works only once the constructor body of ImageCastOf runs.
    // In ImageCast's own constructor the object would not yet count as a Cast and this would be
    // null.
    if (!cast)
        return;
    Text* text = cast->is3D ? static_cast<Text*>(newObject<Text3D>(textData, cast))
                            : static_cast<Text*>(newObject<Text2D>(textData, cast));
    if (!text)
        return; // out of memory: the cast shows no text
    // The old text goes only after the new one exists, so a failed allocation leaves an earlier
    // text in place.
    deleteObject(text_.text);
    text_.text = text;
}

bool ImageCast::setText(const char* string) { return text_.text && text_.text->setString(string); }

void ImageCast::evaluateFloat(float time, const uint8_t* track, float& value)
{
    // Through a 4-byte word: a track of a wider kind never writes past the value.
    uint8_t bytes[4];
    // The buffer starts with the current value, so bytes the evaluation does not write keep their
    // old content.
    std::memcpy(bytes, &value, 4);
    evaluateTrackWord(time, track, bytes);
    std::memcpy(&value, bytes, 4);
}

const uint8_t* ImageCast::cropTable(int crop) const
{
    return rec::ptr(data_, crop == 0 ? rec::image::kCrops0 : rec::image::kCrops1);
}

uint32_t ImageCast::cropCount(int crop) const
{
    return rec::u16(data_, crop == 0 ? rec::image::kCropCount0 : rec::image::kCropCount1);
}

Vec2 ImageCast::customPivot() const { return {rec::f32(data_, 12), rec::f32(data_, 16)}; }

bool ImageCast::acceptCropIndex(int index, Transform* transform)
{
    // The index goes to the crop that the blend code shows. When both crops are filled (code 2),
    // it goes to crop 0 and crop 1 keeps its index.
    const int crop = cropBlendOf(imageFlags()) == 1 ? 1 : 0;
    // With 3 entries, -1 to 2 are accepted. The check comes before the write, so a refused index
    // changes nothing.
    if (index < -1 || (index >= 0 && static_cast<uint32_t>(index) >= cropCount(crop)))
        return false;
    cropIndex_[crop] = static_cast<int16_t>(index);
    // Without this mark, buildCellRest would keep the texture and coordinates of the former entry.
    if (transform)
        transform->setStale(stale::kCellTexture);
    return true;
}

bool ImageCast::writeVertexColor(float time, const uint8_t* track, int corner, int channel)
{
    if (corner < 0 || corner > 3)
        return false;
    // The four colours start at byte 20 with 4 bytes each, so corner 2, channel 3 is byte 20 + 8 +
    // 3 = 31. A negative channel animates the whole word; the mask keeps other values inside the
    // corner's own colour.
    uint8_t* color = data_ + 20 + 4 * static_cast<size_t>(corner);
    if (channel < 0)
        evaluateTrackWord(time, track, color);
    else
        evaluateTrackChannel(time, track, color + (channel & 3));
    return true;
}

void ImageCast::evaluateCropTrack(int crop, float time, const uint8_t* track, const TextureListTable* lists)
{
    // Cleared first, so that each early return below leaves the cell's own rectangle in use
    // instead of an older track result.
    cropFromTrack_[crop] = false;
    const int code = cropBlendOf(imageFlags());
    if ((crop == 0 && code == 1) || (crop == 1 && code == 0))
        return;
    CellRefTable table{cropTable(crop), cropCount(crop)};
    uint16_t index = 0;
    float* rect = trackRect_[crop];
    // The track writes the rectangle's minimum to the first two floats and its maximum to the last
    // two, the layout setCropFromRect is given later. Index and flag change only when the
    // evaluation succeeds.
    if (!table.entries || !evaluatePatternTrack(time, track, &index, rect, rect + 2, &table, lists))
        return;
    cropIndex_[crop] = static_cast<int16_t>(index);
    cropFromTrack_[crop] = true;
}

// [SECTION] Cell building

namespace {

// Steps shared by both families after the corners: colours, flags, illumination, crops.
template <typename Cell>
void buildCellRest(ImageCast& image, const uint8_t* data, Transform& t, Cell& c, const Cast& cast,
                   const int16_t cropIndex[2], bool cropFromTrack[2], const float trackRect[2][4])
{
    // A change of either the vertex colours or the world colour alters the product, so both bits
    // lead to the same rewrite. A white world colour, with 255 in each channel, leaves the vertex
    // colours as they are.
    if (t.isStale(stale::kCellVertexColors) || t.isStale(stale::kCellColor)) {
        for (int i = 0; i < 4; ++i)
            c.setVertexColor(i, multiplyColor(t.worldColor, image.vertexColor(i)));
    }
    const uint32_t flags = rec::u32(data, 0);
    c.flags = flags;
    c.setIllumination(t.worldIllumination);

    const int code = cropBlendOf(flags);
    for (int k = 0; k < 2; ++k) {
        // The crop that the blend code leaves out is not touched and keeps what the cell already
        // holds.
        if ((k == 0 && code == 1) || (k == 1 && code == 0))
            continue;
        const uint8_t* table = rec::ptr(data, k == 0 ? rec::image::kCrops0 : rec::image::kCrops1);
        const uint32_t count = rec::u16(data, k == 0 ? rec::image::kCropCount0 : rec::image::kCropCount1);
        const uint8_t* entry = cropEntry(table, count, cropIndex[k]);
        const int16_t list = entry ? rec::s16(entry, 0) : -1;
        const int16_t texture = entry ? rec::s16(entry, 2) : -1;
        // Tested before the stale bit, so a crop whose index has no usable entry loses its texture
        // on each build, even when the texture is not marked stale.
        if (!entry || list == -1 || texture == -1) {
            c.setCropTexture(k, -1, -1);
            continue;
        }
        if (!t.isStale(stale::kCellTexture))
            continue;
        if (cropFromTrack[k]) {
            setCropFromRect(table, count, flags, trackRect[k], trackRect[k] + 2, cropIndex[k], k, c);
            // A track rectangle is used for one fill. Unless the track yields a new one, the next
            // stale fill goes back to the rectangle of the entry's cell, with the index the track
            // chose.
            cropFromTrack[k] = false;
        } else {
            setCropFromCell(table, count, flags, cropIndex[k], cast.getTextureList(static_cast<uint32_t>(list)), k, c);
        }
    }
}

} // namespace

// [SECTION] Both families

template <typename Family, typename Cell>
ImageCastOf<Family, Cell>::ImageCastOf(const uint8_t* castRecord, uint8_t* data, Cast* parentCast, Layer* owner,
                                       BinaryData* fileData)
    : Family(castRecord, data, parentCast, owner, fileData), ImageCast(this->getKindData())
{
    // Text and effects are made in the body because both are handed the cast itself, and both base
    // parts must be built by then. Family comes first among the bases, so getKindData can already
    // supply the mix-in's data.
    createText(rec::ptr(data_, rec::image::kText));
    Flitmark::createEffect(*this, rec::u32(data_, rec::image::kEffect), rec::ptr(data_, rec::image::kEffectData));
}

// The copied data carries the present size, crop indices and animated colours. The text, however,
// is made anew from the text record, so a string given to the source through setText is not passed
// on.
template <typename Family, typename Cell>
ImageCastOf<Family, Cell>::ImageCastOf(const ImageCastOf& source) : Family(source), ImageCast(source)
{
    createText(rec::ptr(data_, rec::image::kText));
    copyEffects(source, *this);
}

template <typename Family, typename Cell>
void ImageCastOf<Family, Cell>::setSize(float width, float height)
{
    width_ = width;
    height_ = height;
    // Only the corners depend on the size, so colours and crops are not marked. A cast without a
    // transform just stores the numbers.
    if (this->transform)
        this->transform->setStale(stale::kCellPositions);
}

template <typename Family, typename Cell>
bool ImageCastOf<Family, Cell>::setCropIndex(int index)
{
    return acceptCropIndex(index, this->transform);
}

template <typename Family, typename Cell>
void ImageCastOf<Family, Cell>::buildCell(Transform& t, Cell& c)
{
    // Both are needed: an attached text without the text-mode bit still builds the image, and the
    // bit without a text does too.
    if (hasText() && (imageFlags() & imageflag::kTextMode)) {
        // Texture staleness alone does not rebuild the glyphs, since the image's crops play no
        // part in text mode.
        if (t.isStale(stale::kCellPositions) || t.isStale(stale::kCellVertexColors) || t.isStale(stale::kCellColor) ||
            t.isStale(stale::kCellIllumination))
            text_.text->rebuildGlyphs();
    } else {
        if (t.isStale(stale::kCellPositions))
            placeCorners(t, c);
        buildCellRest(*this, data_, t, c, *this, cropIndex_, cropFromTrack_, trackRect_);
    }
    // Must follow the building steps, which read these bits to decide what to rewrite; clearing
    // them earlier would leave old values in the cell.
    t.clearCellStale();
    this->cellsBuilt = true;
}

template <typename Family, typename Cell>
void ImageCastOf<Family, Cell>::draw(DrawInterface& drawInterface, Transform* transforms, void* cells)
{
    Transform* t = this->transformAt(transforms);
    // The transform is looked up in the caller's array, so visibility is judged for the instance
    // being drawn. The null test has to precede the read of worldDisplay.
    if (!this->cellsBuilt || this->isHidden() || !t || !t->worldDisplay)
        return;
    if (hasText() && (imageFlags() & imageflag::kTextMode)) {
        text_.text->drawGlyphs(drawInterface);
        return;
    }
    const Cell* c = cellIn(cells);
    if (!c || c->visibleMask == 0)
        return;
    const TextureListTable* lists = this->getTextureLists();
    // Effects are drawn ahead of the cast's own cell, and only for a cell with a non-zero visible
    // mask. In text mode this point is not reached.
    this->drawEffects(drawInterface, lists ? lists->lists : nullptr);
    drawCellRun(drawInterface, c, 1, lists ? lists->lists : nullptr);
}

template <typename Family, typename Cell>
void ImageCastOf<Family, Cell>::applyWidthTrack(float time, const uint8_t* track)
{
    // Only the number changes here. Unlike setSize, this marks no corner positions stale, so a
    // rebuild depends on the mark being set elsewhere.
    evaluateFloat(time, track, width_);
}

template <typename Family, typename Cell>
void ImageCastOf<Family, Cell>::applyHeightTrack(float time, const uint8_t* track)
{
    evaluateFloat(time, track, height_);
}

template <typename Family, typename Cell>
void ImageCastOf<Family, Cell>::applyCrop0Track(float time, const uint8_t* track)
{
    // The texture lists go along so that the pattern evaluation can resolve the entries of the
    // crop table into a rectangle.
    evaluateCropTrack(0, time, track, this->getTextureLists());
}

template <typename Family, typename Cell>
void ImageCastOf<Family, Cell>::applyCrop1Track(float time, const uint8_t* track)
{
    evaluateCropTrack(1, time, track, this->getTextureLists());
}

template <typename Family, typename Cell>
bool ImageCastOf<Family, Cell>::applyVertexColorTrack(float time, const uint8_t* track, int corner, int channel)
{
    return writeVertexColor(time, track, corner, channel);
}

// The member bodies are in this source file, so the two families are instantiated here for every
// other user of the classes.
template class ImageCastOf<Cast2D, FMS_CELL2D>;
template class ImageCastOf<Cast3D, FMS_CELL3D>;

// [SECTION] 2D

Cast* ImageCast2D::newCopy() const
{
    // Memory comes from the library's allocator and the copy is constructed in place; a failed
    // allocation gives null rather than an exception.
    void* block = allocateMemory(sizeof(ImageCast2D));
    return block ? new (block) ImageCast2D(*this) : nullptr;
}

void ImageCast2D::updateCells(bool force, Transform* transforms, void* cells)
{
    auto* t = static_cast<Transform2D*>(transformAt(transforms));
    FMS_CELL2D* c = cellIn(cells);
    if (!t || t->is3D())
        return;
    // An unforced call needs a displayed transform with a stale cell bit. A hidden cast returns
    // with its bits untouched, so the changes are still pending when it is shown again.
    if ((!t->worldDisplay && !force) || (!force && !t->anyCellStale()))
        return;
    // With no cell to write, the bits are dropped, but cellsBuilt is not set, so draw stays off.
    if (!c) {
        t->clearCellStale();
        return;
    }
    buildCell(*t, *c);
}

void ImageCast2D::placeCorners(Transform& base, FMS_CELL2D& c)
{
    auto& t = static_cast<Transform2D&>(base);
    const Vec2 q = pivotOffset(imageFlags(), width_, height_, customPivot());
    // For 100 × 40 with a centred pivot, q is (50, 20) and the corners are (-50, -20), (-50, 20),
    // (50, -20) and (50, 20). This order must match the rows in setCropUVs.
    const Vec2 local[4] = {{-q.x, -q.y}, {-q.x, height_ - q.y}, {width_ - q.x, -q.y}, {width_ - q.x, height_ - q.y}};
    const Vec2 fit = getScreenFitScale();
    const Vec2 origin = translationOf(t.world);
    for (int i = 0; i < 4; ++i) {
        Vec2 p = transformPoint(t.world, local[i]);
        // The fit scales around the transform's origin, so the cast keeps its position and only
        // its extent changes. With origin x 200 and fit 0.5, a corner at 250 moves to 225.
        if (fit.x != 1.0f || fit.y != 1.0f)
            p = {origin.x + fit.x * (p.x - origin.x), origin.y + fit.y * (p.y - origin.y)};
        const float xy[2] = {p.x, p.y};
        c.setPosition(i, xy);
    }
}

const float (*ImageCast2D::getCorners())[2]
{
    // Only a cast that was never built is refreshed here; later calls return the positions of the
    // latest build, even if the transform has changed since. The build is forced so that a hidden
    // cast gets corners too.
    if (!cellsBuilt) {
        refreshTransform();
        updateCells(true, nullptr, nullptr);
    }
    // Without a bound cell the caller gets four zero corners, so the result can be indexed in
    // either case.
    static const float kNone[4][2] = {};
    return cell_.first ? cell_.first->positions : kNone;
}

// [SECTION] 3D

Cast* ImageCast3D::newCopy() const
{
    void* block = allocateMemory(sizeof(ImageCast3D));
    return block ? new (block) ImageCast3D(*this) : nullptr;
}

void ImageCast3D::updateCells(bool force, Transform* transforms, void* cells)
{
    Transform* t = transformAt(transforms);
    FMS_CELL3D* c = cellIn(cells);
    if (!t || !t->is3D())
        return;
    // Unlike the 2D version, this does not ask whether anything is stale: each displayed call
    // reaches buildCell, whose own checks limit the work, while flags and illumination are written
    // again.
    if (!t->worldDisplay && !force)
        return;
    if (!c) {
        t->clearCellStale();
        return;
    }
    buildCell(*t, *c);
}

void ImageCast3D::placeCorners(Transform& base, FMS_CELL3D& c)
{
    auto& t = static_cast<Transform3D&>(base);
    const Vec2 q = pivotOffset(imageFlags(), width_, height_, customPivot());
    // Here y runs the other way from 2D: corners 0 and 2 lie at +q.y and the height is subtracted.
    // A centred 100 × 40 image starts at (-50, 20), followed by (-50, -20). The corner order is
    // unchanged, so the same texture coordinates fit both families.
    const Vec3 local[4] = {{-q.x, q.y, 0.0f},
                           {-q.x, q.y - height_, 0.0f},
                           {width_ - q.x, q.y, 0.0f},
                           {width_ - q.x, q.y - height_, 0.0f}};
    for (int i = 0; i < 4; ++i) {
        const Vec3 p = transformPoint(t.world, local[i]);
        const float xyz[3] = {p.x, p.y, p.z};
        c.setPosition(i, xyz);
    }
}

const float (*ImageCast3D::getCorners())[3]
{
    // As in 2D, the forced build happens only while no build has succeeded, and an unbound cell
    // yields the zero corners below.
    if (!cellsBuilt) {
        refreshTransform();
        updateCells(true, nullptr, nullptr);
    }
    static const float kNone[4][3] = {};
    return cell_.first ? cell_.first->positions : kNone;
}

ImageCast* asImageCast(Cast* cast)
{
    if (!cast || cast->getKind() != rec::cast::kImage)
        return nullptr;
    // Cast and ImageCast are separate bases of the same object, so going from one to the other
    // needs a dynamic cast. The kind test first turns away null and other kinds.
    return dynamic_cast<ImageCast*>(cast);
}

} // namespace Flitmark
