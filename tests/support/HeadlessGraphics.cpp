#include "HeadlessGraphics.h"

#include "graphic/GraphicDevice.h"
#include "graphic/GraphicShared.h"
#include "platform/GlFunctions.h"
#include "platform/MainWindow.h"

#include <dlfcn.h>
#include <link.h>

#include <cstdio>
#include <cstdlib>
#include <vector>
#include <cstring>

namespace {

// Mesa unloads its driver when the last context goes; the leak checker then finds the
// driver's still-referenced blocks without an owner and reports them. Tests keep every GL
// driver they loaded resident until the process ends.
int pinDriver(struct dl_phdr_info* info, size_t, void*)
{
    const char* name = info->dlpi_name;
    if (name && (std::strstr(name, "_dri.so") || std::strstr(name, "libgallium")))
        dlopen(name, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
    return 0;
}

} // namespace

void headlessSelectOffscreenDriver()
{
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    // Mesa keeps compiled shaders in one cache per user, shared by every program and build
    // tree on the machine. An entry left there by another run has made llvmpipe draw every
    // blended texture of a scene plain white while the textures themselves held the right
    // texels; a fresh or disabled cache draws them right. Tests compile their own shaders so
    // that what they read back depends on the code under test alone (a person can still turn
    // the cache back on by setting the variable).
    setenv("MESA_SHADER_CACHE_DISABLE", "true", 0);
}

bool headlessGlRequired()
{
    const char* value = std::getenv("TUMBALO_REQUIRE_GL");
    return value && value[0] && std::strcmp(value, "0") != 0;
}

bool headlessOpenDevice(std::string* reason)
{
    headlessSelectOffscreenDriver();
    if (!mainWindowCreate()) {
        *reason = "SDL's offscreen video driver cannot open a window here";
        return false;
    }
    if (!graphicsDeviceCreate()) {
        mainWindowDestroy();
        *reason = "no OpenGL 3.3 core context on Mesa EGL here (is libegl-mesa0 installed?)";
        return false;
    }
    dl_iterate_phdr(pinDriver, nullptr);
    return true;
}

void headlessCloseDevice()
{
    GraphicDevice::close();
    graphicsDeviceRelease();
    mainWindowDestroy();
}

void headlessDrawRect(float left, float top, float right, float bottom, float z, uint32_t rgba,
                      uint32_t illumination, const float* crops)
{
    GraphicVertex vertices[4] = {};
    const float corners[4][2] = {{left, top}, {right, top}, {left, bottom}, {right, bottom}};
    for (int i = 0; i < 4; ++i) {
        vertices[i].x = corners[i][0];
        vertices[i].y = -corners[i][1];
        vertices[i].z = z;
        std::memcpy(vertices[i].color0, &rgba, 4);
        std::memcpy(vertices[i].color1, &illumination, 4);
        if (crops) std::memcpy(vertices[i].tex, crops, sizeof(vertices[i].tex));
    }
    const uint32_t first = graphicShared.vertexUsed;
    GraphicDevice::writeVertices(graphicShared.vertexBuffers[graphicShared.vertexBufferIndex],
                                 size_t(first) * kVertexStride, vertices, sizeof(vertices));
    GraphicDevice::drawIndexed(kTopologyTriangleStrip, 4, first);
    graphicShared.vertexUsed += 4;
}

uint32_t headlessGlError()
{
    return gl::glGetError ? gl::glGetError() : 0u;
}

bool headlessWriteScreenshot(const std::string& path)
{
    uint32_t width = 0, height = 0;
    GraphicDevice::backBufferSize(&width, &height);
    if (width == 0 || height == 0) return false;
    std::vector<uint8_t> rgba(size_t(width) * height * 4);
    GraphicDevice::readPixels(0, 0, int(width), int(height), rgba.data());
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return false;
    std::fprintf(file, "P6\n%u %u\n255\n", width, height);
    std::vector<uint8_t> row(size_t(width) * 3);
    // Read-back rows count from the bottom.
    for (uint32_t y = height; y-- > 0;) {
        for (uint32_t x = 0; x < width; ++x)
            for (int c = 0; c < 3; ++c) row[x * 3 + c] = rgba[(size_t(y) * width + x) * 4 + c];
        std::fwrite(row.data(), 1, row.size(), file);
    }
    return std::fclose(file) == 0;
}

uint32_t headlessPixelAt(int x, int y)
{
    uint32_t width = 0, height = 0;
    GraphicDevice::backBufferSize(&width, &height);
    uint8_t rgba[4] = {};
    // Read-back rows count from the bottom.
    GraphicDevice::readPixels(x, int(height) - 1 - y, 1, 1, rgba);
    return headlessRgba(rgba[0], rgba[1], rgba[2], rgba[3]);
}
