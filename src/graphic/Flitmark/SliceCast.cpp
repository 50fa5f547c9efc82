/*
 * Lays out and draws a cast as a grid of cells, stored row by row, whose columns and rows have
 * either their own size or an equal share of the space left. SliceCast works on a private copy of
 * the slice data plus a state per cell, so runtime changes and tracks leave the file's record
 * alone. Changes made through the setters mark the transform stale; updateCells() then has
 * layOut() rebuild the cells, using a function that maps local points to world space. draw() only
 * submits cells built earlier, and only if one is visible.
 */
#include "graphic/Flitmark/SliceCast.h"

#include <cstring>
#include <new>

#include "graphic/Flitmark/Allocator.h"
#include "graphic/Flitmark/DrawInterface.h"
#include "graphic/Flitmark/Effect.h"
#include "graphic/Flitmark/ImageCast.h"
#include "graphic/Flitmark/Records.h"
#include "graphic/Flitmark/TextureList.h"
#include "graphic/Flitmark/Transform.h"

namespace Flitmark {

namespace {

// Slice data header fields not named in the record table.
constexpr size_t kFlags = 0, kWidth = 4, kHeight = 8, kPivotX = 12, kPivotY = 16, kGradient = 20;
constexpr size_t kFixedWidth = 36, kFixedHeight = 40;
// Grid cell record fields.
constexpr size_t kCellFlags = 0, kCellWidth = 4, kCellHeight = 8, kCellColor = 12, kCellIllumination = 16;
// Four 4-byte colours, in the corner order top-left, bottom-left, top-right, bottom-right that
// layOut() uses.
constexpr size_t kCellVertexColors = 20;

uint32_t gridCount(const uint8_t* data)
{
    // One factor is widened first: two 16-bit values would otherwise multiply as int, and 65535 x
    // 65535 overflows it.
    return static_cast<uint32_t>(rec::u16(data, rec::slice::kColumns)) * rec::u16(data, rec::slice::kRows);
}

size_t sliceDataSize(const uint8_t* data)
{
    // A 3 by 3 grid takes 80 + 9 x 40 = 440 bytes.
    return rec::slice::kHeaderSize + static_cast<size_t>(gridCount(data)) * rec::slice::kCellSize;
}

// The caller owns the block and frees it with freeMemory(); null means there was no source or no
// memory. Pointer fields are copied as they stand, so the crop table and effect data still lie
// outside the copy.
uint8_t* copySliceData(const uint8_t* data)
{
    if (!data)
        return nullptr;
    const size_t size = sliceDataSize(data);
    auto* copy = static_cast<uint8_t*>(allocateMemory(size));
    if (copy)
        std::memcpy(copy, data, size);
    return copy;
}

// Gradient corners, as the data stores them: top-left, bottom-left, top-right, bottom-right.
uint32_t gradient(const uint8_t* data, int corner) { return rec::u32(data, kGradient + 4 * static_cast<size_t>(corner)); }

uint32_t alphaOf(uint32_t color) { return color >> 24; }

// The illumination of a grid cell: the world illumination and the cell's own, each
// weighted by its alpha, summed and saturated; alpha 255.
uint32_t mixIllumination(uint32_t world, uint32_t own)
{
    // For example, a world channel of 200 at alpha 255 and an own channel of 100 at alpha 51 give
    // 200 + 20 = 220. With both alphas at 255 the sum of 300 is cut to 255.
    const float a = static_cast<float>(alphaOf(world)) / 255.0f;
    const float b = static_cast<float>(alphaOf(own)) / 255.0f;
    uint32_t result = 0xff000000u;
    for (int c = 0; c < 3; ++c) {
        const float v = static_cast<float>((world >> (8 * c)) & 0xff) * a + static_cast<float>((own >> (8 * c)) & 0xff) * b;
        // The limit is applied before the conversion, so a sum above 255 cannot spill into the
        // next channel's bits.
        const uint32_t channel = v >= 255.0f ? 255u : static_cast<uint32_t>(v);
        result |= channel << (8 * c);
    }
    return result;
}

} // namespace

// [SECTION] The mix-in

SliceCast::SliceCast(const uint8_t* kindData)
{
    // A private copy is needed because gradient tracks write into the data.
    data_ = copySliceData(kindData);
    ownsData_ = data_ != nullptr;
    if (!data_)
        return; // out of memory: a cast without grid, which lays out and draws nothing
    const uint32_t count = gridCount(data_);
    grid_ = newCountedArray<SliceGridState>(count);
    // If the grid cannot be allocated the loop does not run, and columns() and rows() report 0
    // from then on.
    for (uint32_t i = 0; grid_ && i < count; ++i) {
        const uint8_t* record = data_ + rec::slice::kHeaderSize + static_cast<size_t>(i) * rec::slice::kCellSize;
        SliceGridState& g = grid_[i];
        // The state points at the record in the private copy. Size, flags and crop are lifted out
        // because they can change at run time; colours and illumination are still read from the
        // record.
        g.record = record;
        g.width = rec::f32(record, kCellWidth);
        g.height = rec::f32(record, kCellHeight);
        g.flags = rec::u32(record, kCellFlags);
        g.crop = rec::u16(record, rec::slice::kCellCrop);
    }
    // These are the live sizes that setSize() and the tracks change; the values in the data keep
    // the initial ones.
    width_ = rec::f32(data_, kWidth);
    height_ = rec::f32(data_, kHeight);
}

// The copy takes over the source's present state, including changed sizes and crops and gradient
// colours already written by tracks.
SliceCast::SliceCast(const SliceCast& source) : width_(source.width_), height_(source.height_)
{
    data_ = copySliceData(source.data_);
    ownsData_ = data_ != nullptr;
    if (!data_ || !source.grid_)
        return;
    const uint32_t count = gridCount(data_);
    grid_ = newCountedArray<SliceGridState>(count);
    for (uint32_t i = 0; grid_ && i < count; ++i) {
        grid_[i] = source.grid_[i];
        // The copied state still points into the source's data, which is freed with the source, so
        // it is redirected to the same record in this copy.
        grid_[i].record = data_ + rec::slice::kHeaderSize + static_cast<size_t>(i) * rec::slice::kCellSize;
    }
}

SliceCast::~SliceCast()
{
    deleteCountedArray(grid_);
    grid_ = nullptr;
    if (ownsData_)
        freeMemory(data_);
    data_ = nullptr;
}

// Zero without data or without a grid, here and in rows(). Range checks against these two
// therefore also protect grid_ and data_ from being used while null.
uint32_t SliceCast::columns() const { return data_ && grid_ ? rec::u16(data_, rec::slice::kColumns) : 0; }

uint32_t SliceCast::rows() const { return data_ && grid_ ? rec::u16(data_, rec::slice::kRows) : 0; }

uint32_t SliceCast::sliceFlags() const { return data_ ? rec::u32(data_, kFlags) : 0; }

const SliceGridState* SliceCast::gridState(uint32_t column, uint32_t row) const
{
    if (column >= columns() || row >= rows())
        return nullptr;
    // Row-major index: with 3 columns, column 1 of row 2 is state 7.
    return grid_ + static_cast<size_t>(row) * columns() + column;
}

// k is a row-major cell index. The point is the cell centre stored by the last layout of the
// corners, in local units relative to the pivot; an index outside the grid gives the origin.
Vec2 SliceCast::getAnchorPoint(uint32_t k) const
{
    if (k >= columns() * rows())
        return {};
    return grid_[k].anchor;
}

// Columns that are not fixed share what the fixed ones leave. With a width of 200, a fixed width
// of 80 and 2 of 5 columns fixed, each of the other 3 gets 120 / 3 = 40.
float SliceCast::defaultColumnWidth() const
{
    if (columns() == 0)
        return 0.0f;
    const uint32_t fixed = rec::u16(data_, rec::slice::kFixedColumns);
    if (fixed >= columns())
        return 0.0f; // every column is fixed
    const uint32_t free = columns() - fixed;
    return (width_ - rec::f32(data_, kFixedWidth)) / static_cast<float>(free);
}

float SliceCast::defaultRowHeight() const
{
    if (rows() == 0)
        return 0.0f;
    const uint32_t fixed = rec::u16(data_, rec::slice::kFixedRows);
    // Besides avoiding a division by 0, this keeps the unsigned subtraction below from wrapping.
    if (fixed >= rows())
        return 0.0f;
    const uint32_t free = rows() - fixed;
    return (height_ - rec::f32(data_, kFixedHeight)) / static_cast<float>(free);
}

void SliceCast::storeColumnWidth(uint32_t column, float width, Transform* t)
{
    if (column >= columns())
        return;
    // layOut() looks up the width cell by cell, so the whole column must receive it; a row left
    // out would no longer line up with the others. The flag makes the stored width win over the
    // shared default.
    for (uint32_t row = 0; row < rows(); ++row) {
        SliceGridState& g = grid_[static_cast<size_t>(row) * columns() + column];
        g.flags |= sliceflag::kOwnWidth;
        g.width = width;
    }
    if (t)
        t->setStale(stale::kCellPositions);
}

void SliceCast::storeRowHeight(uint32_t row, float height, Transform* t)
{
    if (row >= rows())
        return;
    // layOut() takes a row's height from its first cell, but each cell is written so that
    // gridState() reports the same height across the row.
    for (uint32_t column = 0; column < columns(); ++column) {
        SliceGridState& g = grid_[static_cast<size_t>(row) * columns() + column];
        g.flags |= sliceflag::kOwnHeight;
        g.height = height;
    }
    if (t)
        t->setStale(stale::kCellPositions);
}

bool SliceCast::storeCellCrop(uint32_t column, uint32_t row, int index, Transform* t)
{
    if (column >= columns() || row >= rows())
        return false;
    // -1 removes the crop; any other index must lie within the crop table.
    if (index != -1 && (index < 0 || static_cast<uint32_t>(index) >= rec::u16(data_, rec::slice::kCropCount)))
        return false;
    // -1 becomes 0xffff, which is kNoCrop. No real index can collide with it, since a 16-bit crop
    // count allows 65534 at most.
    grid_[static_cast<size_t>(row) * columns() + column].crop = static_cast<uint16_t>(index);
    if (t)
        t->setStale(stale::kCellTexture);
    return true;
}

bool SliceCast::writeGradientColor(float time, const uint8_t* track, int corner, int channel)
{
    if (!data_ || corner < 0 || corner > 3)
        return false;
    uint8_t* color = data_ + kGradient + 4 * static_cast<size_t>(corner);
    // A negative channel evaluates the whole colour at once. Otherwise a single byte of it is
    // written, and the mask keeps that byte within this corner's four.
    if (channel < 0)
        evaluateTrackWord(time, track, color);
    else
        evaluateTrackChannel(time, track, color + (channel & 3));
    return true;
}

void SliceCast::evaluateFloat(float time, const uint8_t* track, float& value)
{
    uint8_t bytes[4];
    // The present value goes in first, so it survives if the evaluation leaves the bytes alone.
    // Going through bytes also avoids accessing a float through a pointer of another type.
    std::memcpy(bytes, &value, 4);
    evaluateTrackWord(time, track, bytes);
    std::memcpy(&value, bytes, 4);
}

// Rebuilds the stale parts of the cells from the grid. It needs data_ and grid_ and one cell per
// grid state, which updateCells() checks through getCellCount(). `place` turns a local point into
// kDim world floats, and `fit` scales sizes before that.
template <typename Cell, typename Place>
void SliceCast::layOut(const Cast& cast, Transform& t, Cell* cells, Vec2 fit, Place place)
{
    // Taken from the cell type, so the corner copies below move whole positions in either family.
    constexpr int kDim = sizeof(cells->positions[0]) / sizeof(float);
    const uint32_t cols = columns(), rowCount = rows();
    const uint32_t flags = sliceFlags();
    // The pivot is computed from the scaled size because x and y below add up scaled widths and
    // heights.
    const Vec2 q = pivotOffset(flags, width_ * fit.x, height_ * fit.y, {rec::f32(data_, kPivotX), rec::f32(data_, kPivotY)});
    const float columnDefault = defaultColumnWidth(), rowDefault = defaultRowHeight();
    const bool corners = t.isStale(stale::kCellPositions);
    // The gradient is sampled by position, so moved corners also need new colours unless the
    // cast's flag rules that out.
    const bool colours = (corners && !(cast.flags & castflag::kVertexColorsUnchanged)) ||
                         t.isStale(stale::kCellVertexColors) || t.isStale(stale::kCellColor);
    const bool texture = t.isStale(stale::kCellTexture);
    const uint8_t* cropTable = rec::ptr(data_, rec::slice::kCrops);
    const uint32_t cropCount = rec::u16(data_, rec::slice::kCropCount);
    const uint32_t topLeft = gradient(data_, 0), bottomLeft = gradient(data_, 1);
    const uint32_t topRight = gradient(data_, 2), bottomRight = gradient(data_, 3);

    float y = 0.0f;
    for (uint32_t row = 0; row < rowCount; ++row) {
        const SliceGridState& first = grid_[static_cast<size_t>(row) * cols];
        // The first cell decides the height for the whole row, which keeps its cells level.
        const float h = ((first.flags & sliceflag::kOwnHeight) ? first.height : rowDefault) * fit.y;
        float x = 0.0f;
        for (uint32_t column = 0; column < cols; ++column) {
            const size_t i = static_cast<size_t>(row) * cols + column;
            SliceGridState& g = grid_[i];
            Cell& c = cells[i];
            const float w = ((g.flags & sliceflag::kOwnWidth) ? g.width : columnDefault) * fit.x;
            if (corners) {
                const float left = x - q.x, top = y - q.y;
                // The corner order is top-left, bottom-left, top-right, bottom-right. The sharing
                // below relies on it: corners 2 and 3 are a cell's right edge, 1 and 3 its bottom
                // edge.
                const Vec2 local[4] = {{left, top}, {left, top + h}, {left + w, top}, {left + w, top + h}};
                g.anchor = {left + w / 2.0f, top + h / 2.0f};
                // Shared corners are copied from the neighbours, not transformed again, so
                // adjacent cells meet exactly whatever the world matrix does.
                float world[4][kDim];
                const bool firstRow = row == 0, firstColumn = column == 0;
                // Neighbours above and to the left are already done, as the loops run row by row.
                // The first cell transforms 4 corners, the rest of the first row and column 2
                // each, and the others 1. A 3 by 3 grid thus needs 4 + 8 + 4 = 16 transforms, one
                // for each distinct corner.
                if (firstColumn && firstRow) {
                    for (int v = 0; v < 4; ++v)
                        place(local[v], world[v]);
                } else if (firstColumn) {
                    const Cell& above = cells[i - cols];
                    std::memcpy(world[0], above.positions[1], sizeof(world[0]));
                    std::memcpy(world[2], above.positions[3], sizeof(world[2]));
                    place(local[1], world[1]);
                    place(local[3], world[3]);
                } else {
                    const Cell& left = cells[i - 1];
                    std::memcpy(world[0], left.positions[2], sizeof(world[0]));
                    std::memcpy(world[1], left.positions[3], sizeof(world[1]));
                    if (firstRow)
                        place(local[2], world[2]);
                    else
                        std::memcpy(world[2], cells[i - cols].positions[3], sizeof(world[2]));
                    place(local[3], world[3]);
                }
                for (int v = 0; v < 4; ++v)
                    c.setPosition(v, world[v]);
            }
            if (colours) {
                const float tx0 = width_ != 0.0f ? x / width_ : 0.0f;
                const float tx1 = width_ != 0.0f ? (x + w) / width_ : 0.0f;
                const float ty0 = height_ != 0.0f ? y / height_ : 0.0f;
                const float ty1 = height_ != 0.0f ? (y + h) / height_ : 0.0f;
                // The gradient is blended along the top and bottom edges first, then between those
                // two results by height. Both edges are sampled at the cell's left and right side.
                const uint32_t top0 = blendColor(topLeft, topRight, tx0), top1 = blendColor(topLeft, topRight, tx1);
                const uint32_t bottom0 = blendColor(bottomLeft, bottomRight, tx0);
                const uint32_t bottom1 = blendColor(bottomLeft, bottomRight, tx1);
                // Listed in the same corner order as the positions, so shade[v] belongs to vertex
                // v.
                const uint32_t shade[4] = {blendColor(top0, bottom0, ty0), blendColor(top0, bottom0, ty1),
                                           blendColor(top1, bottom1, ty0), blendColor(top1, bottom1, ty1)};
                // The final vertex colour is the product of the world colour, the cell's colour,
                // its vertex colour and the gradient.
                const uint32_t base = multiplyColor(t.worldColor, rec::u32(g.record, kCellColor));
                for (int v = 0; v < 4; ++v) {
                    const uint32_t vertex = rec::u32(g.record, kCellVertexColors + 4 * static_cast<size_t>(v));
                    c.setVertexColor(v, multiplyColor(multiplyColor(base, vertex), shade[v]));
                }
            }
            // Flags and illumination have no stale test of their own here; they are refreshed
            // whenever a layout runs.
            c.flags = flags;
            if (g.flags & sliceflag::kKeepIllumination)
                c.setIllumination(t.worldIllumination);
            else
                c.setIllumination(mixIllumination(t.worldIllumination, rec::u32(g.record, kCellIllumination)));
            if (texture) {
                // Table entries are 6 bytes, so crop 4 starts at byte 24. A missing table, no crop
                // or an index past the table leaves no entry.
                const uint8_t* entry = cropTable && g.crop != rec::slice::kNoCrop && g.crop < cropCount
                                           ? cropTable + static_cast<size_t>(g.crop) * rec::kCellRefSize
                                           : nullptr;
                // The entry's first field is the texture list; -1 stands for none and, like a
                // missing entry, ends in the cleared texture below.
                const int16_t list = entry ? rec::s16(entry, 0) : -1;
                const TextureList* textures = list >= 0 ? cast.getTextureList(static_cast<uint32_t>(list)) : nullptr;
                if (textures)
                    setCropFromCell(cropTable, cropCount, g.flags, g.crop, textures, 0, c);
                else
                    c.setCropTexture(0, -1, -1);
            }
            x += w;
        }
        y += h;
    }
    // Gathered over the whole grid on each layout, so draw() can skip the cast when no cell shows.
    bool visible = false;
    for (uint32_t i = 0; i < cols * rowCount; ++i)
        visible = visible || cells[i].visibleMask != 0;
    hasVisibleCells_ = visible;
}

// [SECTION] Both families

template <typename Family, typename Cell>
SliceCastOf<Family, Cell>::SliceCastOf(const uint8_t* castRecord, uint8_t* data, Cast* parentCast, Layer* owner,
                                       BinaryData* fileData)
    : Family(castRecord, data, parentCast, owner, fileData), SliceCast(this->getKindData())
{
    // The family base is built before SliceCast, whose constructor needs its getKindData(). The
    // effect comes last because it is read from the private copy that SliceCast made.
    if (data_)
        createEffect(*this, rec::u32(data_, rec::slice::kEffect), rec::ptr(data_, rec::slice::kEffectData));
}

template <typename Family, typename Cell>
SliceCastOf<Family, Cell>::SliceCastOf(const SliceCastOf& source) : Family(source), SliceCast(source)
{
    copyEffects(source, *this);
}

template <typename Family, typename Cell>
void SliceCastOf<Family, Cell>::setSize(float width, float height)
{
    // Only columns and rows without their own size stretch to the new size; the others keep
    // theirs.
    width_ = width;
    height_ = height;
    if (this->transform)
        this->transform->setStale(stale::kCellPositions);
}

template <typename Family, typename Cell>
void SliceCastOf<Family, Cell>::setColumnWidth(uint32_t column, float width)
{
    storeColumnWidth(column, width, this->transform);
}

template <typename Family, typename Cell>
void SliceCastOf<Family, Cell>::setRowHeight(uint32_t row, float height)
{
    storeRowHeight(row, height, this->transform);
}

template <typename Family, typename Cell>
bool SliceCastOf<Family, Cell>::setCellCropIndex(uint32_t column, uint32_t row, int index)
{
    return storeCellCrop(column, row, index, this->transform);
}

template <typename Family, typename Cell>
void SliceCastOf<Family, Cell>::applyWidthTrack(float time, const uint8_t* track)
{
    // Unlike setSize(), this marks nothing stale itself.
    evaluateFloat(time, track, width_);
}

template <typename Family, typename Cell>
void SliceCastOf<Family, Cell>::applyHeightTrack(float time, const uint8_t* track)
{
    evaluateFloat(time, track, height_);
}

template <typename Family, typename Cell>
bool SliceCastOf<Family, Cell>::applyVertexColorTrack(float time, const uint8_t* track, int corner, int channel)
{
    return writeGradientColor(time, track, corner, channel);
}

template <typename Family, typename Cell>
Vec2 SliceCastOf<Family, Cell>::anchorOffset(uint32_t anchorCell) const
{
    // Anchor cells count from 1, with 0 for no anchor cell: in a 3 by 3 grid, 5 is index 4, the
    // middle cell.
    return anchorCell ? getAnchorPoint(anchorCell - 1) : Vec2{};
}

template <typename Family, typename Cell>
void SliceCastOf<Family, Cell>::draw(DrawInterface& drawInterface, Transform* transforms, void* cells)
{
    const Transform* t = this->transformAt(transforms);
    // Drawing needs cells from an earlier updateCells(), a displayed transform and at least one
    // visible cell from the last layout.
    if (!this->cellsBuilt || this->isHidden() || !t || !t->worldDisplay || !hasVisibleCells_)
        return;
    const Cell* c = cellsIn(cells);
    if (!c)
        return;
    const TextureListTable* lists = this->getTextureLists();
    // Effects are drawn ahead of the cast's own cells.
    this->drawEffects(drawInterface, lists ? lists->lists : nullptr);
    drawCellRun(drawInterface, c, getCellCount(), lists ? lists->lists : nullptr);
}

// The member templates are defined in this source file, so both families are instantiated here for
// other files to link against.
template class SliceCastOf<Cast2D, FMS_CELL2D>;
template class SliceCastOf<Cast3D, FMS_CELL3D>;

// [SECTION] 2D

Cast* SliceCast2D::newCopy() const
{
    void* block = allocateMemory(sizeof(SliceCast2D));
    return block ? new (block) SliceCast2D(*this) : nullptr;
}

void SliceCast2D::updateCells(bool force, Transform* transforms, void* cells)
{
    Transform* element = transformAt(transforms);
    // The family is checked before the static_cast below, which would not notice a transform of
    // the other kind.
    if (!element || element->is3D())
        return;
    auto& t = *static_cast<Transform2D*>(element);
    // Leaving here keeps the stale marks, so changes made while the cast is not displayed are laid
    // out once it is shown or the update is forced.
    if ((!t.worldDisplay && !force) || !t.anyCellStale())
        return;
    FMS_CELL2D* c = cellsIn(cells);
    if (c && getCellCount()) {
        const Matrix2D world = t.world;
        layOut(*this, t, c, getScreenFitScale(), [&world](Vec2 p, float* out) {
            const Vec2 w = transformPoint(world, p);
            out[0] = w.x;
            out[1] = w.y;
        });
        cellsBuilt = true;
    }
    // Cleared even without cells to fill, so an empty grid is not taken up again on each update.
    t.clearCellStale();
}

// [SECTION] 3D

Cast* SliceCast3D::newCopy() const
{
    void* block = allocateMemory(sizeof(SliceCast3D));
    return block ? new (block) SliceCast3D(*this) : nullptr;
}

void SliceCast3D::updateCells(bool force, Transform* transforms, void* cells)
{
    Transform* element = transformAt(transforms);
    if (!element || !element->is3D())
        return;
    auto& t = *static_cast<Transform3D*>(element);
    if ((!t.worldDisplay && !force) || !t.anyCellStale())
        return;
    FMS_CELL3D* c = cellsIn(cells);
    if (c && getCellCount()) {
        const Matrix3D world = t.world;
        // No screen fit is applied in 3D, so local sizes go to the world matrix unscaled.
        layOut(*this, t, c, Vec2{1.0f, 1.0f}, [&world](Vec2 p, float* out) {
            // The grid counts y downwards and the world matrix expects it upwards, so a local
            // point (10, 20) is transformed as (10, -20, 0).
            const Vec3 w = transformPoint(world, Vec3{p.x, -p.y, 0.0f});
            out[0] = w.x;
            out[1] = w.y;
            out[2] = w.z;
        });
        cellsBuilt = true;
    }
    t.clearCellStale();
}

SliceCast* asSliceCast(Cast* cast)
{
    if (!cast || cast->getKind() != rec::cast::kSlice)
        return nullptr;
    // SliceCast is a separate base of the cast object, so reaching it from Cast takes a
    // dynamic_cast; the kind test spares other casts that cost.
    return dynamic_cast<SliceCast*>(cast);
}

} // namespace Flitmark
