#pragma once

#include <cstdint>

#include "graphic/Flitmark/Cast2D.h"
#include "graphic/Flitmark/Cast3D.h"
#include "graphic/Flitmark/Cell.h"
#include "graphic/Flitmark/CellRun.h"
#include "graphic/Flitmark/Geometry.h"
#include "graphic/Flitmark/Records.h"

// Image casts: one textured rectangle per cast. Size, pivot, four vertex colours and up to
// two texture crops come from the cast's image data; tracks animate size, crops and colours.
// The cast turns them into one draw cell for the draw back end. The helpers that place
// corners and texture coordinates are shared with the other cell producers.

namespace Flitmark {

class Text;
class TextureList;
struct TextureListTable;

// Bits of the image (and slice) flags word.
namespace imageflag {
constexpr uint32_t kBlendMask = 0xF;
constexpr uint32_t kMirrorU = 0x10;
constexpr uint32_t kMirrorV = 0x20;
constexpr int kQuarterTurnShift = 6;
constexpr uint32_t kTextMode = 0x100;
constexpr int kCropBlendShift = 11;
constexpr uint32_t kCropBlendExtended = 1u << 29;
constexpr int kPivotShift = 19;
} // namespace imageflag

// The crop blend code of a flags word as the casts read it: 0 crop 0 only, 1 crop 1 only,
// 2 for any other combination (both crops are filled).
int cropBlendOf(uint32_t flags);

// Where the cast's position sits in a width × height rectangle, by pivot mode (bits 19-22).
Vec2 pivotOffset(uint32_t flags, float width, float height, Vec2 customPivot);

// Write the four texture coordinates of crop k from a rectangle, mirrored by bits 4 and 5
// and turned by bits 6-7 of the flags word.
template <typename Cell>
void setCropUVs(float uMin, float vMin, float uMax, float vMax, uint32_t flags, int crop, Cell& cell);
// Crop k from an entry of a crop table: the entry's texture, and the rectangle of the cell
// it names in `textureList` (all 0 when it names none).
template <typename Cell>
void setCropFromCell(const uint8_t* cropTable, uint32_t count, uint32_t flags, int cropIndex,
                     const TextureList* textureList, int crop, Cell& cell);
// The same with the rectangle given (all 0 when the crop index is not valid).
template <typename Cell>
void setCropFromRect(const uint8_t* cropTable, uint32_t count, uint32_t flags, const float rectMin[2],
                     const float rectMax[2], int cropIndex, int crop, Cell& cell);

// What the 2D and 3D image casts share: their copy of the image data, size, crop indices
// and the rectangles that crop tracks yield.
class ImageCast {
public:
    virtual Vec2 getWorldSize() = 0;
    virtual Vec2 getSize() = 0;
    virtual void setSize(float width, float height) = 0;
    // Select the entry of the crop the cast shows (crop 1 when the blend code is 1, else
    // crop 0); -1 for none. False, and nothing changed, for an index out of range.
    virtual bool setCropIndex(int index) = 0;
    virtual ~ImageCast();
    // Attach the text that replaces the image in text mode: for text data with a glyph map
    // and a default string, a text of the cast's family (replacing any earlier one).
    virtual void createText(const uint8_t* textData);
    // Replace the string of the text attachment; false without one or when the copy fails.
    bool setText(const char* string);
    Text* text() const { return text_.text; }

    uint32_t imageFlags() const { return rec::u32(data_, 0); }
    const uint8_t* imageData() const { return data_; }
    uint32_t vertexColor(int corner) const { return rec::u32(data_, 20 + 4 * static_cast<size_t>(corner)); }
    float width() const { return width_; }
    float height() const { return height_; }
    int16_t cropIndex(int crop) const { return cropIndex_[crop]; }
    bool hasText() const { return text_.text != nullptr; }

protected:
    ImageCast() = default;
    explicit ImageCast(const uint8_t* kindData);
    ImageCast(const ImageCast& source) = default;

    const uint8_t* cropTable(int crop) const;
    uint32_t cropCount(int crop) const;
    Vec2 customPivot() const;
    // Shared by both families.
    bool acceptCropIndex(int index, Transform* transform);
    bool writeVertexColor(float time, const uint8_t* track, int corner, int channel);
    static void evaluateFloat(float time, const uint8_t* track, float& value);
    void evaluateCropTrack(int crop, float time, const uint8_t* track, const TextureListTable* lists);

    // The cast's own copy of its 88-byte image data: animated vertex colours are written
    // here, never into the loaded file. Its pointers still lead into the file.
    uint8_t data_[rec::image::kSize] = {};
    float width_ = 0.0f;
    float height_ = 0.0f;
    int16_t cropIndex_[2] = {-1, -1};
    float trackRect_[2][4] = {};
    bool cropFromTrack_[2] = {false, false};
    // The text attachment, owned. A copied cast makes its own (createText), so copying
    // the slot leaves it empty.
    struct TextSlot {
        Text* text = nullptr;
        TextSlot() = default;
        TextSlot(const TextSlot&) {}
        TextSlot& operator=(const TextSlot&) { return *this; }
    } text_;
};

// What the 2D and 3D image casts share beyond the mix-in: their one draw cell, the tracks,
// drawing and copying. `Family` is Cast2D or Cast3D, `Cell` its cell type.
template <typename Family, typename Cell>
class ImageCastOf : public Family, public ImageCast {
public:
    Vec2 getWorldSize() override { return this->worldSizeOf(width_, height_); }
    Vec2 getSize() override { return this->sizeOf(width_, height_); }
    void setSize(float width, float height) override;
    bool setCropIndex(int index) override;

    void draw(DrawInterface& drawInterface, Transform* transforms, void* cells) override;
    void applyWidthTrack(float time, const uint8_t* track) override;
    void applyHeightTrack(float time, const uint8_t* track) override;
    void applyCrop0Track(float time, const uint8_t* track) override;
    void applyCrop1Track(float time, const uint8_t* track) override;
    bool applyVertexColorTrack(float time, const uint8_t* track, int corner, int channel) override;
    uint32_t getCellCount() const override { return 1; }
    void bindCells(void* cells, uint32_t firstIndex) override { cell_.bind(cells, firstIndex, 1); }
    void copyCells(const void* sourceCells, void* cells, uint32_t firstIndex) override
    {
        cell_.copy(sourceCells, cells, firstIndex, 1);
    }
    const void* getCells() const override { return cell_.first; }
    void setCellTexture(void* object) override { cell_.setTexture(object, 1); }
    void clearCellTexture() override { setCellTexture(nullptr); }

    int32_t cellIndex() const { return cell_.index; }

protected:
    ImageCastOf(const uint8_t* castRecord, uint8_t* data, Cast* parentCast, Layer* owner, BinaryData* fileData);
    // A copy binds no cells and makes its own text and effects.
    ImageCastOf(const ImageCastOf& source);

    Cell* cellIn(void* cells) const { return cell_.in(cells, 1); }
    // The rest of updateCells once its transform `t` and cell `c` are found: the text in
    // text mode, else the corners (through placeCorners) and everything after them.
    void buildCell(Transform& t, Cell& c);
    // Write the four corner positions of the cell from transform `t`.
    virtual void placeCorners(Transform& t, Cell& c) = 0;

    CellRun<Cell> cell_;
};

class ImageCast2D final : public ImageCastOf<Cast2D, FMS_CELL2D> {
public:
    ImageCast2D(const uint8_t* castRecord, uint8_t* data, Cast* parentCast, Layer* owner, BinaryData* fileData)
        : ImageCastOf(castRecord, data, parentCast, owner, fileData)
    {
    }

    void updateCells(bool force, Transform* transforms, void* cells) override;
    Cast* newCopy() const override;

    // The four vertex positions of the cell (built first when it never was).
    const float (*getCorners())[2];

private:
    ImageCast2D(const ImageCast2D& source) = default;
    void placeCorners(Transform& t, FMS_CELL2D& c) override;
};

class ImageCast3D final : public ImageCastOf<Cast3D, FMS_CELL3D> {
public:
    ImageCast3D(const uint8_t* castRecord, uint8_t* data, Cast* parentCast, Layer* owner, BinaryData* fileData)
        : ImageCastOf(castRecord, data, parentCast, owner, fileData)
    {
    }

    void updateCells(bool force, Transform* transforms, void* cells) override;
    Cast* newCopy() const override;

    const float (*getCorners())[3];

private:
    ImageCast3D(const ImageCast3D& source) = default;
    void placeCorners(Transform& t, FMS_CELL3D& c) override;
};

// The image-cast side of a cast (null for other kinds).
ImageCast* asImageCast(Cast* cast);

} // namespace Flitmark
