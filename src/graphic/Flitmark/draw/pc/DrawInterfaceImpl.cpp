/*
 * Turns layers and their cells into render state and four-vertex strips on a DrawDevice, whose
 * game version forwards to the global graphic object and the basic shader. The expected order is
 * beginScene, then a begin call, the cell draws and the matching end call per layer, then
 * endScene. The layer calls set up the stencil, the shader and the projection; drawCell2D and
 * drawCell3D wrap their arrays in an accessor and share one drawing loop. Mask bits gathered by
 * one layer are tested by later ones, so the order of layers within a scene matters.
 */
#include "graphic/Flitmark/draw/pc/DrawInterfaceImpl.h"

#include <cmath>
#include <cstring>

#include "graphic/Flitmark/Allocator.h"
#include "graphic/Flitmark/CameraBlock.h"
#include "graphic/Flitmark/Geometry.h"
#include "graphic/Flitmark/Records.h"
#include "graphic/Flitmark/TextureList.h"
#include "graphic/Graphic.h"
#include "graphic/GraphicShared.h"
#include "graphic/RenderStates.h"
#include "graphic/ResTex.h"
#include "graphic/clsBasicShader.h"
#include "platform/AssetReport.h"

namespace Flitmark {

namespace {

// The renderer's function and operation indices of the stencil set-ups.
constexpr int kFunctionNotEqual = 5, kFunctionAlways = 7;
constexpr int kOpKeep = 0, kOpReplace = 2;

} // namespace

// [SECTION] The game's device

namespace {

class GraphicDrawDevice final : public DrawDevice {
public:
    void setBlendEnable(bool enable) override { graphic->setBlendEnable(enable); }
    void setBlendMode(int mode) override { graphic->setBlendMode(mode); }
    void setDepthTest(bool enable, bool write, int function) override { graphic->setDepthTest(enable, write, function); }
    void setDepthWrite(bool write) override { graphic->setDepthWrite(write); }
    void setStencil(int function, uint8_t reference, uint8_t readMask, uint8_t writeMask, int failOp, int depthFailOp,
                    int passOp) override
    {
        graphic->setStencil(function, reference, readMask, writeMask, failOp, depthFailOp, passOp);
    }
    void setColorWriteMask(bool r, bool g, bool b, bool a) override { graphic->setColorWriteMask(r, g, b, a); }
    void setStencilEnable(bool enable) override { graphic->setStencilEnable(enable); }
    void setTextureForUi(ResTex* texture) override { graphic->setTextureForUi(texture); }
    // Filter and address modes are set on the texture object itself, so they stay with it after
    // this draw, and the texture must not be null.
    void setTextureSampling(ResTex* texture, bool linear, int addressU, int addressV) override
    {
        texture->setFilter(linear ? 1 : 0);
        texture->setAddressMode(addressU, addressV);
    }
    Matrix44 modelView() override
    {
        // Matrices here act on row vectors, so the left operand is applied first: current matrix,
        // then view.
        Matrix44 m;
        matrixMultiply(&m, graphic->currentMatrix(), graphic->viewMatrix());
        return m;
    }
    void useUiShader() override
    {
        graphicShared.currentShaderIndex = 1;
        useShader(&basicShaderFM);
    }
    void setShaderColor(float r, float g, float b, float a) override { basicShaderFM.setColor(r, g, b, a); }
    void setShaderMatrix(const Matrix44& matrix) override { basicShaderFM.setMatrix(matrix); }
    void setShaderVectorB(const float* v) override { basicShaderFM.setVectorB(v); }
    void setShaderVectorC(const float* v) override { basicShaderFM.setVectorC(v); }
    void setShaderFlag(uint8_t flag) override { basicShaderFM.setFlag(flag); }
    // Copies exactly four vertices, so the source must have the size and layout of GraphicVertex.
    // Returns false, with nothing drawn, when no vertex space can be reserved.
    bool drawStrip(const void* vertices) override
    {
        // The topology is marked dirty only when the last one differs, which spares a state change
        // between consecutive strips.
        if (graphic->topology() != kTopologyTriangleStrip)
            graphic->setDirtyBits(Graphic::kDirtyTopology);
        GraphicVertex* target = graphic->reserveVertices(0, 4);
        if (!target)
            return false;
        std::memcpy(target, vertices, 4 * sizeof(GraphicVertex));
        graphic->setBatchVertexCount(4);
        graphic->drawBatch(kTopologyTriangleStrip);
        // The strip is drawn: an immediate-mode flush after it must not draw it again.
        graphic->setBatchVertexCount(0);
        return true;
    }
};

} // namespace

// The device holds no data of its own, so one instance, built on the first call, serves all
// callers.
DrawDevice& graphicDrawDevice()
{
    static GraphicDrawDevice device;
    return device;
}

DrawInterfaceImpl& drawInterfaceImpl()
{
    static DrawInterfaceImpl instance;
    return instance;
}

// The length comes from the array itself through countedArrayCount, so the table must be a counted
// array from the allocator, not a plain C array. A null table counts as empty.
uint32_t textureListTableCount(TextureList* const* textureLists)
{
    return textureLists ? static_cast<uint32_t>(countedArrayCount(textureLists)) : 0;
}

// [SECTION] State

void DrawInterfaceImpl::resetState()
{
    overrides_ = nullptr;
    sceneAlpha_ = 1.0f;
    stencilShift_ = 0;
    maskBits_ = 0;
    for (int i = 0; i < 4; ++i)
        layerVector_[i] = cellVector_[i] = 0.0f;
    currentCells_ = nullptr;
    texturesBound_ = 0;
    cellFlags_ = cropBlendCode_ = blendIndex_ = 0;
    is3D_ = false;
}

// Clears the mask bits so that inverted masks of an earlier scene cannot flip the stencil tests of
// this one. The scene's alpha goes in through the shader colour.
void DrawInterfaceImpl::beginScene()
{
    device().setShaderColor(1.0f, 1.0f, 1.0f, sceneAlpha_);
    resetDepthState();
    maskBits_ = 0;
    stencilUsed_ = false;
}

// The stencil test is switched off only if a mask in this scene switched it on.
void DrawInterfaceImpl::endScene()
{
    if (stencilUsed_)
        device().setStencilEnable(false);
    stencilUsed_ = false;
}

// With maskOnly set, all four colour channels are closed, so the layer's shapes leave their mark
// in the stencil without being seen.
void DrawInterfaceImpl::setMaskWriting(bool maskOnly)
{
    device().setColorWriteMask(!maskOnly, !maskOnly, !maskOnly, !maskOnly);
}

void DrawInterfaceImpl::resetDepthState() { device().setDepthTest(false, false, 1); }

// Bits 4-7 of the flags choose the role: 0x10 and 0x20 draw a mask, other values draw content
// tested against masks. Bits 24-31 name the stencil bits to write and bits 16-23 those to test,
// both moved up by stencilShift_ and cut to eight bits.
void DrawInterfaceImpl::beginMask(uint32_t layerFlags)
{
    const uint32_t s = stencilShift_;
    const uint32_t mode = layerFlags & 0xF0;
    DrawDevice& d = device();
    // The renderer keeps the stencil test off; a mask turns it on for the rest of the scene.
    if (!stencilUsed_)
        d.setStencilEnable(true);
    stencilUsed_ = true;
    d.setDepthWrite(true);
    if (mode == 0x10 || mode == 0x20) {
        // The reference is 0xFF, so replacing sets exactly the bits in writeMask. Flags 0x01000010
        // with a shift of 2 give a write mask of 4.
        const uint8_t writeMask = static_cast<uint8_t>(((layerFlags >> 24) & 0xFF) << s);
        d.setStencil(kFunctionAlways, 0xFF, 0xFF, writeMask, kOpKeep, kOpKeep, kOpReplace);
        setMaskWriting(true);
        // Mode 0x20 inverts the mask: its bits join the reference of later tests, so content
        // passes where the mask was not drawn.
        if (mode == 0x20)
            maskBits_ |= writeMask;
        return;
    }
    // Content passes where the tested stencil bits differ from maskBits_. For read mask 1 after a
    // 0x10 mask, the reference bit is 0, so pixels holding 1 (inside) pass; after a 0x20 mask it
    // is 1, so pixels holding 0 (outside) pass. The write mask of 0 leaves the masks intact for
    // further layers.
    const uint8_t readMask = static_cast<uint8_t>(((layerFlags >> 16) & 0xFF) << s);
    d.setStencil(kFunctionNotEqual, maskBits_, readMask, 0, kOpKeep, kOpKeep, kOpKeep);
}

// Undoes the depth and colour write changes of beginMask. The stencil test stays enabled until
// endScene.
void DrawInterfaceImpl::endMask()
{
    device().setDepthWrite(false);
    setMaskWriting(false);
}

void DrawInterfaceImpl::setLayerShaderValue(uint32_t layerFlags)
{
    // The shader gets the same four bits that choose the mask role, as a number: flags with 0x20
    // give 2.0.
    layerVector_[0] = static_cast<float>((layerFlags >> 4) & 0xF);
    layerVector_[1] = layerVector_[2] = layerVector_[3] = 0.0f;
}

void DrawInterfaceImpl::applyCellBlend()
{
    DrawDevice& d = device();
    d.setBlendEnable(true);
    static constexpr int kModes[4] = {9, 10, 11, 12};
    // Indices 0 to 3 select modes 9 to 12; a higher index keeps the blend mode already set.
    if (blendIndex_ < 4)
        d.setBlendMode(kModes[blendIndex_]);
}

// Reads texturesBound_, cropBlendCode_ and blendIndex_, so it must run after drawCells has set
// them for the current cell and before cellVector_ is sent. An untextured cell gets 5, whatever
// its crop code.
void DrawInterfaceImpl::applyCellShaderMode()
{
    if (!texturesBound_)
        cellVector_[0] = 5.0f;
    else if (cropBlendCode_ == 0x40000)
        cellVector_[0] = 4.0f;
    else
        cellVector_[0] = static_cast<float>(cropBlendCode_);
    cellVector_[1] = cellVector_[2] = cellVector_[3] = 0.0f;
    device().setShaderFlag(blendIndex_ == 3 ? 1 : 0);
}

// [SECTION] Layers

void DrawInterfaceImpl::beginLayer(uint32_t layerFlags, bool is3D)
{
    is3D_ = is3D;
    // A mask is set up only when the flags name stencil bits to write or test; the end call
    // repeats this check.
    if (layerFlags & 0xFFFF0000u)
        beginMask(layerFlags);
    setLayerShaderValue(layerFlags);
    DrawDevice& d = device();
    d.useUiShader();
    d.setShaderVectorB(layerVector_);
}

void DrawInterfaceImpl::beginLayer2D(uint32_t layerFlags)
{
    beginLayer(layerFlags, false);
    // The size is packed with the width in the low 32 bits and the height in the high 32:
    // 0x0000043800000780 is 1920 by 1080.
    const uint64_t screen = getScreenSize();
    const float w = static_cast<float>(static_cast<uint32_t>(screen));
    const float h = static_cast<float>(static_cast<uint32_t>(screen >> 32));
    // Top-left origin, y down: x' = 2x/W - 1, y' = 1 - 2y/H, z' = -z. A screen of no size
    // has no projection; the scale falls back to 0 rather than infinity.
    const Matrix44 p2d = {{{w > 0.0f ? 2.0f / w : 0.0f, 0.0f, 0.0f, 0.0f},
                           {0.0f, h > 0.0f ? -2.0f / h : 0.0f, 0.0f, 0.0f},
                           {0.0f, 0.0f, -1.0f, 0.0f},
                           {-1.0f, 1.0f, 0.0f, 1.0f}}};
    Matrix44 matrix;
    matrixMultiply(&matrix, device().modelView(), p2d);
    device().setShaderMatrix(matrix);
}

void DrawInterfaceImpl::beginLayer3D(const CameraBlock& camera, uint32_t layerFlags)
{
    is3D_ = true;
    if (layerFlags & 0xFFFF0000u)
        beginMask(layerFlags);
    const uint64_t screen = getScreenSize();
    const float w = static_cast<float>(static_cast<uint32_t>(screen));
    const float h = static_cast<float>(static_cast<uint32_t>(screen >> 32));
    // The angle is in units of 65536 to a full turn and spans the view's height. A value of 16384
    // is 90 degrees, so halfFov is 45 degrees and yScale is 1; on a 16:9 screen xScale is then
    // 0.5625.
    const float fovUnits = static_cast<float>(rec::s32(camera.record, rec::camera::kFov));
    const float halfFov = fovUnits * kPi / 32768.0f * 0.5f;
    const float yScale = std::cos(halfFov) / std::sin(halfFov);
    const float xScale = w > 0.0f && h > 0.0f ? yScale / (w / h) : yScale;
    const float n = rec::f32(camera.record, rec::camera::kNear);
    const float f = rec::f32(camera.record, rec::camera::kFar);
    // The view looks down negative z, and depth runs from 0 at the near plane to 1 at the far one.
    // With n = 1 and f = 101 both terms are -1.01: z = -1 gives 0, and z = -101 gives 101, which
    // the divide by w = 101 turns into 1.
    const float zScale = f / (n - f);
    const float zOffset = n * f / (n - f);
    const Matrix44 projection = {{{xScale, 0.0f, 0.0f, 0.0f},
                                  {0.0f, yScale, 0.0f, 0.0f},
                                  {0.0f, 0.0f, zScale, -1.0f},
                                  {0.0f, 0.0f, zOffset, 0.0f}}};
    // The camera block holds the look-at basis as rows (x, y, z axes, each with its
    // translation); the row-vector view matrix takes them as columns.
    const float(*a)[4] = camera.axes;
    const Matrix44 view = {{{a[0][0], a[1][0], a[2][0], 0.0f},
                            {a[0][1], a[1][1], a[2][1], 0.0f},
                            {a[0][2], a[1][2], a[2][2], 0.0f},
                            {a[0][3], a[1][3], a[2][3], 1.0f}}};
    setLayerShaderValue(layerFlags);
    DrawDevice& d = device();
    d.useUiShader();
    d.setShaderVectorB(layerVector_);
    Matrix44 matrix;
    matrixMultiply(&matrix, d.modelView(), view);
    // The destination is also the left operand, so this relies on matrixMultiply coping with that
    // overlap.
    matrixMultiply(&matrix, matrix, projection);
    d.setShaderMatrix(matrix);
}

// Must receive the flags given to the begin call; otherwise a mask layer's closed colour channels
// could stay closed for what follows.
void DrawInterfaceImpl::endLayer2D(uint32_t layerFlags)
{
    if (layerFlags & 0xFFFF0000u)
        endMask();
}

void DrawInterfaceImpl::endLayer3D(uint32_t layerFlags)
{
    if (layerFlags & 0xFFFF0000u)
        endMask();
}

// [SECTION] Cells

ResTex* DrawInterfaceImpl::getTexture(TextureData* textureData, int index) const
{
    return textureData ? textureData->textureAt(index) : nullptr;
}

// The address modes are written only once the texture record is found, so the caller must use them
// only with a non-null result.
ResTex* DrawInterfaceImpl::cellTexture(TextureList* const* textureLists, int list, int texture, int* addressU,
                                       int* addressV) const
{
    // A list or texture index the project does not have draws untextured.
    if (list < 0 || static_cast<uint32_t>(list) >= textureListTableCount(textureLists) || !textureLists[list])
        return nullptr;
    const TextureList* textureList = textureLists[list];
    const uint8_t* record = textureList->getTexture(static_cast<uint32_t>(texture));
    if (!record)
        return nullptr;
    ResTex* object = getTexture(textureList->getTextureData(), texture);
    // An override replaces the texture by its index alone, whichever list the cell names, and it
    // also skips the missing-texture note.
    if (overrides_ && static_cast<uint32_t>(texture) < overrides_->count && overrides_->textures[texture])
        object = overrides_->textures[texture];
    else if (!object || !object->texture.clear)
        // A stand-in that is wholly transparent is the layout's own way of showing nothing.
        assetNoteLayoutTexture(textureList->getName(), rec::str(record, rec::texture::kName));
    // Bits 4-7 hold the mode for U and bits 8-11 the mode for V. Stored 0 and 1 swap places and
    // other values become 2, so flags 0x10 give U = 0 and V = 1.
    const uint32_t flags = rec::u32(record, rec::texture::kFlags);
    const auto mode = [](uint32_t bits) { return bits == 1 ? 0 : bits == 0 ? 1 : 2; };
    *addressU = mode((flags >> 4) & 0xF);
    *addressV = mode((flags >> 8) & 0xF);
    return object;
}

void DrawInterfaceImpl::drawCells(CellGetInterface& cells, TextureList* const* textureLists, bool is3D)
{
    DrawDevice& d = device();
    // The accessor lives on the caller's stack, so this pointer is valid only during the loop and
    // is cleared after it.
    currentCells_ = &cells;
    for (cells.index = 0; cells.index < cells.count; ++cells.index) {
        cellFlags_ = cells.getFlags();
        // Moves bits 11-12 down to a code of 0 to 3 and bit 29 to 0x40000. Flags 0x1800 give 3,
        // and 0x20000000 gives 0x40000, which applyCellShaderMode sends as 4.
        cropBlendCode_ = (cellFlags_ >> 11) & 0x40003;
        blendIndex_ = cellFlags_ & 0xF;
        applyCellBlend();

        texturesBound_ = 0;
        const int list = cells.getTextureListIndex(0);
        const int texture = cells.getTextureIndex(0);
        ResTex* object = nullptr;
        if (texture >= 0) {
            int addressU = 0, addressV = 0;
            object = cellTexture(textureLists, list, texture, &addressU, &addressV);
            if (object) {
                d.setTextureSampling(object, (cellFlags_ & 0x2000) != 0, addressU, addressV);
                texturesBound_ = 1;
            }
        }
        // Also called with null, so that an untextured cell does not inherit the previous cell's
        // texture.
        d.setTextureForUi(object);
        applyCellShaderMode();
        d.setShaderVectorC(cellVector_);

        if (is3D) {
            // 3D vertices go to the buffer unconverted, so CellVertex<3> must match GraphicVertex
            // byte for byte. A strip that fails is dropped and the loop goes on.
            d.drawStrip(cells.getVertices());
            continue;
        }
        // 2D vertices have no z: they are widened to the buffer's vertex with z = 0.
        const auto* source = static_cast<const CellVertex<2>*>(cells.getVertices());
        CellVertex<3> wide[4];
        for (int i = 0; i < 4; ++i) {
            wide[i].position[0] = source[i].position[0];
            wide[i].position[1] = source[i].position[1];
            wide[i].position[2] = 0.0f;
            wide[i].color = source[i].color;
            wide[i].illumination = source[i].illumination;
            wide[i].crop0[0] = source[i].crop0[0];
            wide[i].crop0[1] = source[i].crop0[1];
            wide[i].crop1[0] = source[i].crop1[0];
            wide[i].crop1[1] = source[i].crop1[1];
        }
        d.drawStrip(wide);
    }
    currentCells_ = nullptr;
}

// A null array draws nothing; otherwise count must not exceed the cells in it, since the loop
// relies on it alone.
void DrawInterfaceImpl::drawCell2D(const FMS_CELL2D* cells, uint32_t count, TextureList* const* textureLists)
{
    if (!cells)
        return;
    CellGet<FMS_CELL2D> accessor(cells, count);
    drawCells(accessor, textureLists, false);
}

void DrawInterfaceImpl::drawCell3D(const FMS_CELL3D* cells, uint32_t count, TextureList* const* textureLists)
{
    if (!cells)
        return;
    CellGet<FMS_CELL3D> accessor(cells, count);
    drawCells(accessor, textureLists, true);
}

} // namespace Flitmark
