#pragma once

#include <cstdint>

#include "graphic/Flitmark/Cell.h"
#include "graphic/Flitmark/DrawInterface.h"
#include "graphic/Matrix44.h"

class ResTex;

// The game's draw back end of the UI library: turns scenes, layers and cells into renderer
// state, UI-shader constants and one triangle strip per cell. One global instance serves
// every scene player; the player sets the texture override table, the scene alpha and the
// stencil shift on it right before each scene draw.

namespace Flitmark {

class TextureData;
class TextureList;

// What the back end asks of the renderer and the UI shader. The game's form forwards to the
// renderer and the UI shader; tests and benchmarks put a recording form in its place.
class DrawDevice {
public:
    virtual ~DrawDevice() = default;
    virtual void setBlendEnable(bool enable) = 0;
    virtual void setBlendMode(int mode) = 0;
    virtual void setDepthTest(bool enable, bool write, int function) = 0;
    virtual void setDepthWrite(bool write) = 0;
    virtual void setStencil(int function, uint8_t reference, uint8_t readMask, uint8_t writeMask, int failOp,
                            int depthFailOp, int passOp) = 0;
    virtual void setColorWriteMask(bool r, bool g, bool b, bool a) = 0;
    virtual void setStencilEnable(bool enable) = 0;
    virtual void setTextureForUi(ResTex* texture) = 0;
    // The texture's sampler settings: linear or point filter, address modes 0 clamp,
    // 1 wrap, 2 mirror.
    virtual void setTextureSampling(ResTex* texture, bool linear, int addressU, int addressV) = 0;
    // The renderer's current model matrix times its view matrix.
    virtual Matrix44 modelView() = 0;
    // UI shader: make it the current shader, and its constants.
    virtual void useUiShader() = 0;
    virtual void setShaderColor(float r, float g, float b, float a) = 0;
    virtual void setShaderMatrix(const Matrix44& matrix) = 0;
    virtual void setShaderVectorB(const float* v) = 0;
    virtual void setShaderVectorC(const float* v) = 0;
    virtual void setShaderFlag(uint8_t flag) = 0;
    // Draw four 36-byte vertices as one triangle strip from the current vertex buffer; false
    // (nothing drawn) when the buffer is full.
    virtual bool drawStrip(const void* vertices) = 0;
};

// The game's device: the program-wide renderer and UI shader.
DrawDevice& graphicDrawDevice();

// Replacements of a project's textures by texture index (a scene player's table).
struct TextureOverrideTable {
    uint32_t count = 0;
    ResTex** textures = nullptr;
    bool* owned = nullptr;
};

class DrawInterfaceImplBase : public DrawInterface {
public:
    // Uniform access to the cells of one draw call.
    class CellGetInterface {
    public:
        virtual ~CellGetInterface() = default;
        virtual int getTextureListIndex(int crop) const = 0;
        virtual int getTextureIndex(int crop) const = 0;
        // The four interleaved vertices (32 bytes each in 2D, 36 in 3D).
        virtual const void* getVertices() const = 0;
        virtual uint32_t getFlags() const = 0;
        virtual uint32_t getVisibleMask() const = 0;

        uint32_t index = 0;
        uint32_t count = 0;
    };

    template <typename Cell>
    class CellGet final : public CellGetInterface {
    public:
        CellGet(const Cell* cells, uint32_t cellCount) : cells_(cells)
        {
            index = 0;
            count = cellCount;
        }
        int getTextureListIndex(int crop) const override { return cells_[index].crops[crop].textureList; }
        int getTextureIndex(int crop) const override { return cells_[index].crops[crop].texture; }
        const void* getVertices() const override { return cells_[index].vertices; }
        uint32_t getFlags() const override { return cells_[index].flags; }
        uint32_t getVisibleMask() const override { return cells_[index].visibleMask; }

    private:
        const Cell* cells_;
    };
};

class DrawInterfaceImpl final : public DrawInterfaceImplBase {
public:
    DrawInterfaceImpl() { resetState(); }

    void beginScene() override;
    // Ends the stencil test that mask layers began, so that it reaches no other drawing.
    void endScene() override;
    void beginLayer2D(uint32_t layerFlags) override;
    void drawCell2D(const FMS_CELL2D* cells, uint32_t count, TextureList* const* textureLists) override;
    void endLayer2D(uint32_t layerFlags) override;
    void beginLayer3D(const CameraBlock& camera, uint32_t layerFlags) override;
    void drawCell3D(const FMS_CELL3D* cells, uint32_t count, TextureList* const* textureLists) override;
    void endLayer3D(uint32_t layerFlags) override;

    // Texture override none, scene alpha 1, stencil shift 0, no mask bits, vectors 0.
    void resetState();
    // Stencil set-up of a mask, accumulating mask or masked layer.
    void beginMask(uint32_t layerFlags);
    void endMask();
    // The texture object at an index of a texture data's table (none for none).
    ResTex* getTexture(TextureData* textureData, int index) const;
    // True turns colour writes off.
    void setMaskWriting(bool maskOnly);
    void resetDepthState();
    void applyCellBlend();
    void setLayerShaderValue(uint32_t layerFlags);
    void applyCellShaderMode();

    // Set by the scene player before each scene draw.
    void setTextureOverrides(const TextureOverrideTable* table) { overrides_ = table; }
    void setSceneAlpha(float alpha) { sceneAlpha_ = alpha; }
    // Shifts of 8 or more would move every mask bit out of the stencil byte; they are
    // taken as 7, the last shift that keeps a bit.
    void setStencilShift(uint32_t shift) { stencilShift_ = shift < 8 ? shift : 7; }
    // The device (null: the game's renderer).
    void setDevice(DrawDevice* device) { device_ = device; }

    const TextureOverrideTable* textureOverrides() const { return overrides_; }
    float sceneAlpha() const { return sceneAlpha_; }
    uint32_t stencilShift() const { return stencilShift_; }
    uint8_t accumulatedMaskBits() const { return maskBits_; }
    const float* layerVector() const { return layerVector_; }
    const float* cellVector() const { return cellVector_; }
    bool in3D() const { return is3D_; }

private:
    DrawDevice& device() { return device_ ? *device_ : graphicDrawDevice(); }
    void beginLayer(uint32_t layerFlags, bool is3D);
    void drawCells(CellGetInterface& cells, TextureList* const* textureLists, bool is3D);
    ResTex* cellTexture(TextureList* const* textureLists, int list, int texture, int* addressU, int* addressV) const;

    DrawDevice* device_ = nullptr;
    const TextureOverrideTable* overrides_ = nullptr;
    float sceneAlpha_ = 1.0f;
    uint32_t stencilShift_ = 0;
    uint8_t maskBits_ = 0;
    float layerVector_[4] = {};
    float cellVector_[4] = {};
    CellGetInterface* currentCells_ = nullptr;
    int32_t texturesBound_ = 0;
    uint32_t cellFlags_ = 0;
    uint32_t cropBlendCode_ = 0;
    uint32_t blendIndex_ = 0;
    bool is3D_ = false;
    bool stencilUsed_ = false;
};

// The one back end every scene player draws through.
DrawInterfaceImpl& drawInterfaceImpl();

// The texture-list table a project hands to the cell draws has no count of its own; the
// back end finds the count in front of it (the table is a counted array).
uint32_t textureListTableCount(TextureList* const* textureLists);

} // namespace Flitmark
