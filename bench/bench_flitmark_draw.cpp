// UI draw back end: 1000 draw cells (half textured, with mixed blend modes and filters)
// handed to the back end in one call, drawn into a recording device that copies each strip
// into a vertex store as the renderer would. Target: at most 200 µs of CPU per 1000 cells.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "formats/SwifWriter.h"
#include "graphic/Flitmark/Allocator.h"
#include "graphic/Flitmark/BinaryData.h"
#include "graphic/Flitmark/Cell.h"
#include "graphic/Flitmark/draw/pc/DrawInterfaceImpl.h"
#include "graphic/Flitmark/Project.h"
#include "graphic/Flitmark/TextureList.h"
#include "graphic/ResTex.h"

namespace {

// A request for zero bytes becomes one byte, because malloc(0) may return null and that would look
// like a failed allocation. The second argument of the two-argument form is ignored, so blocks
// have malloc's own alignment.
class MallocAllocator final : public Flitmark::MemoryAllocator {
public:
    void* allocate(size_t size, size_t) override { return std::malloc(size ? size : 1); }
    void* allocate(size_t size) override { return std::malloc(size ? size : 1); }
    void free(void* block) override { std::free(block); }
};

// Records state changes as counters and strips into a vertex store.
class RecordingDevice final : public Flitmark::DrawDevice {
public:
    // The setters do next to nothing, so the measured time is the back end's own work plus the
    // virtual calls.
    void setBlendEnable(bool) override { ++changes; }
    void setBlendMode(int) override { ++changes; }
    void setDepthTest(bool, bool, int) override { ++changes; }
    void setDepthWrite(bool) override { ++changes; }
    void setStencil(int, uint8_t, uint8_t, uint8_t, int, int, int) override { ++changes; }
    void setColorWriteMask(bool, bool, bool, bool) override { ++changes; }
    void setStencilEnable(bool) override { ++changes; }
    void setTextureForUi(ResTex* t) override { texture = t; }
    void setTextureSampling(ResTex*, bool, int, int) override { ++changes; }
    Matrix44 modelView() override { return Matrix44::identity(); }
    void useUiShader() override { ++changes; }
    void setShaderColor(float, float, float, float) override { ++changes; }
    void setShaderMatrix(const Matrix44&) override { ++changes; }
    void setShaderVectorB(const float*) override { ++changes; }
    void setShaderVectorC(const float* v) override { mode = v[0]; }
    void setShaderFlag(uint8_t) override { ++changes; }
    bool drawStrip(const void* vertices) override
    {
        // Starts over at the front when four more vertices do not fit. The capacity is a multiple
        // of four, so exactly 3072 strips fill the store before it wraps and no strip is split.
        if (used + 4 > kVertices)
            used = 0;
        // A strip is four vertices of 36 bytes, so each call copies 144 bytes.
        std::memcpy(store + used * 36, vertices, 4 * 36);
        used += 4;
        return true;
    }

    static constexpr uint32_t kVertices = 12288;
    uint8_t store[kVertices * 36];
    uint32_t used = 0;
    uint64_t changes = 0;
    ResTex* texture = nullptr;
    float mode = 0.0f;
};

class Textures final : public Flitmark::TextureData {
public:
    ResTex* slots[2] = {};
    // An index other than 0 or 1 gives null, which covers the -1 that untextured cells carry.
    ResTex* textureAt(int index) const override { return index >= 0 && index < 2 ? slots[index] : nullptr; }
};

void BM_DrawThousandCells(benchmark::State& state)
{
    // Static because the library keeps using the allocator it was handed, and blocks may still be
    // freed through it after this function returns.
    static MallocAllocator allocator;
    Flitmark::setAllocator(&allocator);
    swif::Layout layout;
    layout.textureLists = {{"ui", {{"a", 256, 256, 0x010, {{}}}, {"b", 256, 256, 0x220, {{}}}}}};
    layout.scenes = {swif::Scene{}};
    std::vector<uint8_t> file = swif::writeSwif(layout);
    Flitmark::ProjectHandle project = Flitmark::createProject(file.data(), file.size(), false);
    if (!project) {
        state.SkipWithError("layout refused");
        return;
    }
    auto* textures = Flitmark::newObject<Textures>();
    // The texture list reaches these two through raw pointers, so they must stay alive for as long
    // as cells are drawn.
    ResTex a(nullptr, 3), b(nullptr, 3);
    textures->slots[0] = &a;
    textures->slots[1] = &b;
    project->textureLists().lists[0]->setTextureData(textures);

    std::vector<Flitmark::FMS_CELL2D> cells(1000);
    for (size_t i = 0; i < cells.size(); ++i) {
        auto& cell = cells[i];
        // The low two bits cycle every four cells and 0x2000 is set on every third: cell 0 gets
        // 0x2000, cell 1 gets 1, cell 3 gets 0x2003. The mix repeats every 12 cells, so neighbours
        // differ in state and the back end cannot treat them as one long run.
        cell.flags = static_cast<uint32_t>(i % 4) | (i % 3 == 0 ? 0x2000u : 0u);
        const uint32_t colors[4] = {0xFFFFFFFF, 0x80FFFFFF, 0xFF8080FF, 0xFFFFFFFF};
        cell.setVertexColors(colors);
        // Even cells get -1, no texture. Odd ones alternate between the two: cell 1 gets 0, cell 3
        // gets 1, cell 5 gets 0 again.
        cell.setCropTexture(0, 0, i % 2 ? static_cast<int16_t>(i % 4 / 2) : -1);
        for (int v = 0; v < 4; ++v) {
            // Lays the cells out 40 to a row, 48 apart across and 40 down, so cell 41 starts at
            // (48, 40). Vertices 0 to 3 are offset by (0, 0), (0, 32), (40, 0) and (40, 32), the
            // zigzag order a strip needs to cover a 40 by 32 rectangle.
            const float p[2] = {float(i % 40) * 48.0f + float(v / 2) * 40.0f, float(i / 40) * 40.0f + float(v % 2) * 32.0f};
            cell.setPosition(v, p);
        }
    }
    // On the heap because the vertex store inside it takes 442368 bytes, a lot for a stack frame.
    RecordingDevice* device = new RecordingDevice;
    Flitmark::DrawInterfaceImpl backEnd;
    backEnd.setDevice(device);
    for (auto _ : state) {
        backEnd.beginLayer2D(0);
        backEnd.drawCell2D(cells.data(), static_cast<uint32_t>(cells.size()), project->textureLists().lists);
        backEnd.endLayer2D(0);
        benchmark::DoNotOptimize(device->used);
    }
    state.SetItemsProcessed(state.iterations() * 1000);
    delete device;
    // Given up here while the file bytes and both textures are still in scope; left to the end of
    // the function, the project would outlive the textures, which are declared after it.
    project.release();
}
BENCHMARK(BM_DrawThousandCells)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
