// Cost of drawing sprites: the frame's draw pass over N sprites of 32x32 texels in blend
// mode 1 on the headless software device (CPU time of the drawing thread up to the point
// where the frame would be waited for), and the sprite pass alone with the GL calls
// replaced by empty ones (the game's own cost, without the driver).
// Run from the build folder (the asset root holds the shaders).
#include "formats/DdsWriter.h"
#include "graphic/DrawList.h"
#include "graphic/Graphic.h"
#include "graphic/GraphicDevice.h"
#include "graphic/GraphicShared.h"
#include "graphic/ResTex.h"
#include "graphic/Sprite.h"
#include "platform/GlFunctions.h"
#include "platform/MainWindow.h"
#include "runtime/ResDat.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <ctime>
#include <memory>
#include <vector>

namespace {

// CPU time of the calling thread alone: time spent asleep or in the driver's worker threads does
// not count. Only the difference of two readings has a meaning.
double threadSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

// The renderer, a 32x32 texture and N sprites spread over the screen, each queued on layer 1.
struct Scene {
    // Holds the bytes the texture's record points at, so it must not be resized or freed while the
    // record is in use.
    std::vector<uint8_t> file;
    ResTex* texture = nullptr;
    std::vector<std::unique_ptr<Sprite>> sprites;

    // Returns false with the benchmark already marked as skipped when no device comes up; the
    // caller then only has to return.
    bool open(benchmark::State& state, int count)
    {
        // Both variables must be set before the window and device are made, since SDL and the
        // software rasteriser read them while starting up. The second one limits the rasteriser to
        // two worker threads.
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        setenv("LP_NUM_THREADS", "2", 1);
        // The steps depend on each other and stop at the first failure; a renderer that already
        // exists is used as it is.
        if (!graphic && (!mainWindowCreate() || !graphicsDeviceCreate() || !Graphic::create())) {
            state.SkipWithError("no headless OpenGL device");
            return false;
        }
        resDatSystemInit();
        drawListInit();
        Formats::DdsImage image;
        image.format = 28;
        image.width = image.height = 32;
        image.surfaces = {Formats::makeImage(32, 32, 0xC0FF8040u)};
        file = Formats::ddsWrite(image);
        ResDat* record = resDatCreate(0);
        record->data = file.data();
        record->size = uint32_t(file.size());
        // The record does not own its data: the bytes belong to the vector above.
        record->owns = 0;
        texture = ResTex::ResTexFromRecord(nullptr, record, 3);
        for (int i = 0; i < count; ++i) {
            auto sprite = std::make_unique<Sprite>(nullptr, texture);
            sprite->width = sprite->height = 32;
            sprite->updateQuad();
            // The steps of 37 and 53 scatter the sprites the same way in every run, with x below
            // 1248 and y below 688: sprite 40 lands at 1480 % 1248 = 232 and 2120 % 688 = 56.
            sprite->setPosition({float((i * 37) % 1248), float((i * 53) % 688)});
            sprite->setPivot({16, 16});
            // The cast wraps the angle at 65536, so sprite 676 gets 65572 - 65536 = 36.
            sprite->setRotation(uint16_t(i * 97));
            sprite->alpha = 200;
            sprites.push_back(std::move(sprite));
        }
        return true;
    }
    // The layers are emptied first, so sprites queued for the previous frame are not linked in a
    // second time.
    void queue()
    {
        drawListClearHeads();
        for (auto& sprite : sprites) sprite->enqueue();
    }
    // Takes things down in the reverse order of their use: the draw list lets go of the sprites
    // before they are freed, the sprites go before their texture, and the renderer drops the
    // texture before its deletion. The renderer itself goes before the window.
    void close()
    {
        drawListInit();
        sprites.clear();
        if (graphic) graphic->setTexture(nullptr);
        delete texture;
        resDatSystemTerm();
        Graphic::destroy();
        mainWindowDestroy();
    }
};

// Each iteration is a whole frame, but only drawListRender lies between the two clock readings.
// Queueing, finishing and presenting stay out of the reported time.
void BM_DrawPassSprites(benchmark::State& state)
{
    const int count = int(state.range(0));
    Scene scene;
    if (!scene.open(state, count)) return;
    uint32_t vertices = 0;
    for (auto _ : state) {
        scene.queue();
        graphic->beginFrame();
        const double start = threadSeconds();
        drawListRender();
        state.SetIterationTime(threadSeconds() - start);
        vertices = graphicShared.vertexUsed;
        // Comes after the second clock reading, so waiting for the rasteriser is not charged to
        // the draw pass.
        GraphicDevice::finish();
        graphic->present(2);
    }
    state.counters["vertices"] = vertices;
    // A sprite takes four vertices, so 3000 sprites must give 12000. A smaller count means that
    // less was drawn than the time is reported for.
    if (vertices != uint32_t(count) * 4) state.SkipWithError("vertices were dropped");
    scene.close();
}
// UseManualTime makes the benchmark report the times given to SetIterationTime instead of timing
// the whole loop.
BENCHMARK(BM_DrawPassSprites)->Arg(1000)->Arg(3000)->UseManualTime()->Unit(benchmark::kMillisecond);

// The GL entry points the sprite pass reaches, each replaced by one that does nothing.
struct StubbedGl {
    // These initialisers run before the constructor's body, so they keep the real entry points
    // before the body replaces them.
    decltype(gl::glBindBuffer) bindBuffer = gl::glBindBuffer;
    decltype(gl::glBufferSubData) bufferSubData = gl::glBufferSubData;
    decltype(gl::glDrawElements) drawElements = gl::glDrawElements;
    decltype(gl::glUniform4fv) uniform4fv = gl::glUniform4fv;
    decltype(gl::glProgramUniform4fv) programUniform4fv = gl::glProgramUniform4fv;
    decltype(gl::glUseProgram) useProgram = gl::glUseProgram;
    decltype(gl::glActiveTexture) activeTexture = gl::glActiveTexture;
    decltype(gl::glBindTexture) bindTexture = gl::glBindTexture;
    decltype(gl::glBindSampler) bindSampler = gl::glBindSampler;
    decltype(gl::glBlendFuncSeparate) blendFuncSeparate = gl::glBlendFuncSeparate;
    decltype(gl::glBlendEquationSeparate) blendEquationSeparate = gl::glBlendEquationSeparate;
    decltype(gl::glBlendColor) blendColor = gl::glBlendColor;
    decltype(gl::glSampleMaski) sampleMaski = gl::glSampleMaski;
    decltype(gl::glEnable) enable = gl::glEnable;
    decltype(gl::glDisable) disable = gl::glDisable;
    decltype(gl::glColorMask) colorMask = gl::glColorMask;

    // Lambdas without captures convert to plain function pointers, so each must match its entry
    // point's parameters. A GL function not listed here still reaches the driver, and its cost
    // would count if the sprite pass came to call it.
    StubbedGl()
    {
        gl::glBindBuffer = [](GLenum, GLuint) {};
        gl::glBufferSubData = [](GLenum, GLintptr, GLsizeiptr, const void*) {};
        gl::glDrawElements = [](GLenum, GLsizei, GLenum, const void*) {};
        gl::glUniform4fv = [](GLint, GLsizei, const GLfloat*) {};
        gl::glProgramUniform4fv = [](GLuint, GLint, GLsizei, const GLfloat*) {};
        gl::glUseProgram = [](GLuint) {};
        gl::glActiveTexture = [](GLenum) {};
        gl::glBindTexture = [](GLenum, GLuint) {};
        gl::glBindSampler = [](GLuint, GLuint) {};
        gl::glBlendFuncSeparate = [](GLenum, GLenum, GLenum, GLenum) {};
        gl::glBlendEquationSeparate = [](GLenum, GLenum) {};
        gl::glBlendColor = [](GLfloat, GLfloat, GLfloat, GLfloat) {};
        gl::glSampleMaski = [](GLuint, GLbitfield) {};
        gl::glEnable = [](GLenum) {};
        gl::glDisable = [](GLenum) {};
        gl::glColorMask = [](GLboolean, GLboolean, GLboolean, GLboolean) {};
    }
    // Puts the real functions back when the scope ends, also on an early exit; each saved pointer
    // needs its line here.
    ~StubbedGl()
    {
        gl::glBindBuffer = bindBuffer;
        gl::glBufferSubData = bufferSubData;
        gl::glDrawElements = drawElements;
        gl::glUniform4fv = uniform4fv;
        gl::glProgramUniform4fv = programUniform4fv;
        gl::glUseProgram = useProgram;
        gl::glActiveTexture = activeTexture;
        gl::glBindTexture = bindTexture;
        gl::glBindSampler = bindSampler;
        gl::glBlendFuncSeparate = blendFuncSeparate;
        gl::glBlendEquationSeparate = blendEquationSeparate;
        gl::glBlendColor = blendColor;
        gl::glSampleMaski = sampleMaski;
        gl::glEnable = enable;
        gl::glDisable = disable;
        gl::glColorMask = colorMask;
    }
};

// Queues the sprites once and walks layer 1 directly in each iteration, so the time is that of the
// sprites' own draw calls without the rest of the draw pass.
void BM_SpritePassStubbedGl(benchmark::State& state)
{
    const int count = int(state.range(0));
    Scene scene;
    if (!scene.open(state, count)) return;
    scene.queue();
    graphic->beginFrame();
    // Done while the real GL functions are still in place, as are beginFrame and the later
    // present.
    graphic->selectTarget(0, true);
    {
        StubbedGl stubs;
        for (auto _ : state) {
            // Each pass starts again at the front of the vertex buffer; otherwise the count would
            // grow from one iteration to the next.
            graphicShared.vertexUsed = 0;
            for (DrawList::Obj* object = drawListHeads[1]; object; object = object->nextInLayer) object->draw();
            benchmark::DoNotOptimize(graphicShared.vertexUsed);
        }
        // Checks the last pass only, as the count starts over each time: 1000 sprites must leave
        // 4000.
        if (graphicShared.vertexUsed != uint32_t(count) * 4) state.SkipWithError("vertices were dropped");
    }
    // The stubs uploaded no vertices, so the count is cleared before the real present runs.
    graphicShared.vertexUsed = 0;
    graphic->present(2);
    state.SetItemsProcessed(state.iterations() * count);
    // The inverted rate is the time per sprite in seconds, printed with a unit prefix: 20 million
    // sprites in one second show as 50n.
    state.counters["ns_per_sprite"] =
        benchmark::Counter(double(state.iterations()) * count, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    scene.close();
}
BENCHMARK(BM_SpritePassStubbedGl)->Arg(1000);

} // namespace

BENCHMARK_MAIN();
