#pragma once

#include <cstdint>

#include "graphic/Flitmark/Cast2D.h"
#include "graphic/Flitmark/Cast3D.h"
#include "graphic/Flitmark/Cell.h"
#include "graphic/Flitmark/CellRun.h"
#include "graphic/Flitmark/Geometry.h"

// Slice casts: a panel made of a grid of quads (columns × rows, typically a nine-slice
// frame). The fixed outer columns and rows keep their size while the others share what is
// left of the panel; every grid cell is one draw cell with its own crop, colours and
// orientation, tinted by a colour gradient over the whole panel. Children can hang from the
// centre of one grid cell.

namespace Flitmark {

// What a slice cast keeps of one grid cell: its record, its centre as last laid out, and
// the size and crop the setters may have replaced.
struct SliceGridState {
    const uint8_t* record = nullptr;
    Vec2 anchor;
    float width = 0.0f;
    float height = 0.0f;
    uint32_t flags = 0;
    uint16_t crop = 0xffff;
};

namespace sliceflag {
constexpr uint32_t kOwnWidth = 0x1;
constexpr uint32_t kOwnHeight = 0x2;
constexpr uint32_t kKeepIllumination = 1u << 29;
} // namespace sliceflag

class SliceCast {
public:
    virtual Vec2 getWorldSize() = 0;
    virtual Vec2 getSize() = 0;
    virtual void setSize(float width, float height) = 0;
    virtual void setColumnWidth(uint32_t column, float width) = 0;
    virtual void setRowHeight(uint32_t row, float height) = 0;
    // -1 removes the crop; false, and nothing changed, for an index the table lacks.
    virtual bool setCellCropIndex(uint32_t column, uint32_t row, int index) = 0;
    virtual ~SliceCast();
    SliceCast& operator=(const SliceCast&) = delete;

    // The centre of grid cell k as last laid out ((0, 0) for a cell the grid lacks).
    Vec2 getAnchorPoint(uint32_t k) const;

    const uint8_t* sliceData() const { return data_; }
    uint32_t columns() const;
    uint32_t rows() const;
    uint32_t sliceFlags() const;
    float panelWidth() const { return width_; }
    float panelHeight() const { return height_; }
    bool hasVisibleCells() const { return hasVisibleCells_; }
    const SliceGridState* gridState(uint32_t column, uint32_t row) const;
    float defaultColumnWidth() const;
    float defaultRowHeight() const;

protected:
    // From the record's kind data: the cast keeps its own copy of the slice data (animated
    // gradient colours are written there, never into the loaded file).
    explicit SliceCast(const uint8_t* kindData);
    SliceCast(const SliceCast& source);

    void storeColumnWidth(uint32_t column, float width, Transform* t);
    void storeRowHeight(uint32_t row, float height, Transform* t);
    bool storeCellCrop(uint32_t column, uint32_t row, int index, Transform* t);
    bool writeGradientColor(float time, const uint8_t* track, int corner, int channel);
    static void evaluateFloat(float time, const uint8_t* track, float& value);
    // Lay the grid out into `cells` (columns × rows cells) for transform `t` and the
    // screen-fit scale; `place` maps a local corner (y down) to the world.
    template <typename Cell, typename Place>
    void layOut(const Cast& cast, Transform& t, Cell* cells, Vec2 fit, Place place);

    uint8_t* data_ = nullptr;
    bool ownsData_ = false;
    SliceGridState* grid_ = nullptr;
    float width_ = 0.0f;
    float height_ = 0.0f;
    bool hasVisibleCells_ = true;
};

// What the 2D and 3D slice casts share beyond the mix-in: their run of draw cells, the
// setters and tracks, drawing and copying. `Family` is Cast2D or Cast3D, `Cell` its cell type.
template <typename Family, typename Cell>
class SliceCastOf : public Family, public SliceCast {
public:
    Vec2 getWorldSize() override { return this->worldSizeOf(width_, height_); }
    Vec2 getSize() override { return this->sizeOf(width_, height_); }
    void setSize(float width, float height) override;
    void setColumnWidth(uint32_t column, float width) override;
    void setRowHeight(uint32_t row, float height) override;
    bool setCellCropIndex(uint32_t column, uint32_t row, int index) override;

    void draw(DrawInterface& drawInterface, Transform* transforms, void* cells) override;
    void applyWidthTrack(float time, const uint8_t* track) override;
    void applyHeightTrack(float time, const uint8_t* track) override;
    bool applyVertexColorTrack(float time, const uint8_t* track, int corner, int channel) override;
    uint32_t getCellCount() const override { return columns() * rows(); }
    void bindCells(void* cells, uint32_t firstIndex) override { cell_.bind(cells, firstIndex, getCellCount()); }
    void copyCells(const void* sourceCells, void* cells, uint32_t firstIndex) override
    {
        cell_.copy(sourceCells, cells, firstIndex, getCellCount());
    }
    const void* getCells() const override { return cell_.first; }
    void setCellTexture(void* object) override { cell_.setTexture(object, getCellCount()); }
    void clearCellTexture() override { setCellTexture(nullptr); }
    Vec2 anchorOffset(uint32_t anchorCell) const override;
    const uint8_t* ownedKindData() const override { return data_; }

    int32_t cellIndex() const { return cell_.index; }

protected:
    SliceCastOf(const uint8_t* castRecord, uint8_t* data, Cast* parentCast, Layer* owner, BinaryData* fileData);
    // A copy binds no cells and makes its own effects.
    SliceCastOf(const SliceCastOf& source);

    Cell* cellsIn(void* cells) const { return cell_.in(cells, getCellCount()); }

    CellRun<Cell> cell_;
};

class SliceCast2D final : public SliceCastOf<Cast2D, FMS_CELL2D> {
public:
    SliceCast2D(const uint8_t* castRecord, uint8_t* data, Cast* parentCast, Layer* owner, BinaryData* fileData)
        : SliceCastOf(castRecord, data, parentCast, owner, fileData)
    {
    }

    void updateCells(bool force, Transform* transforms, void* cells) override;
    Cast* newCopy() const override;

private:
    SliceCast2D(const SliceCast2D& source) = default;
};

class SliceCast3D final : public SliceCastOf<Cast3D, FMS_CELL3D> {
public:
    SliceCast3D(const uint8_t* castRecord, uint8_t* data, Cast* parentCast, Layer* owner, BinaryData* fileData)
        : SliceCastOf(castRecord, data, parentCast, owner, fileData)
    {
    }

    void updateCells(bool force, Transform* transforms, void* cells) override;
    Cast* newCopy() const override;

private:
    SliceCast3D(const SliceCast3D& source) = default;
};

// The slice side of a cast (null for other kinds).
SliceCast* asSliceCast(Cast* cast);

} // namespace Flitmark
