#pragma once

#include <cstdint>

// What scenes, layers and casts draw through; the game supplies the implementation.

namespace Flitmark {

struct FMS_CELL2D;
struct FMS_CELL3D;
struct CameraBlock;
class TextureList;

class DrawInterface {
public:
    virtual ~DrawInterface() = default;
    virtual void beginScene() = 0;
    virtual void endScene() = 0;
    virtual void onBeginLayer2D(uint32_t) {}
    virtual void beginLayer2D(uint32_t layerFlags) { onBeginLayer2D(layerFlags); }
    virtual void drawCell2D(const FMS_CELL2D* cells, uint32_t count, TextureList* const* textureLists) = 0;
    virtual void onEndLayer2D(uint32_t) {}
    virtual void endLayer2D(uint32_t layerFlags) { onEndLayer2D(layerFlags); }
    virtual void onBeginLayer3D(const CameraBlock&, uint32_t) {}
    virtual void beginLayer3D(const CameraBlock& camera, uint32_t layerFlags) { onBeginLayer3D(camera, layerFlags); }
    virtual void drawCell3D(const FMS_CELL3D* cells, uint32_t count, TextureList* const* textureLists) = 0;
    virtual void onEndLayer3D(uint32_t) {}
    virtual void endLayer3D(uint32_t layerFlags) { onEndLayer3D(layerFlags); }
    // Where a reflection may show: start x, start y, end x, end y, then the fade at the
    // start and at the end as (x, y) pairs. The game's back end ignores it.
    virtual void setReflectionRegion(const float[8]) {}
    // Mirrored cells of a 3D reflection; the game's back end draws none.
    virtual void drawReflectionCells3D(const FMS_CELL3D*, uint32_t, TextureList* const*) {}
};

// Draw a run of cells of either layer family through its own call.
inline void drawCellRun(DrawInterface& drawInterface, const FMS_CELL2D* cells, uint32_t count,
                        TextureList* const* textureLists)
{
    drawInterface.drawCell2D(cells, count, textureLists);
}
inline void drawCellRun(DrawInterface& drawInterface, const FMS_CELL3D* cells, uint32_t count,
                        TextureList* const* textureLists)
{
    drawInterface.drawCell3D(cells, count, textureLists);
}

} // namespace Flitmark
