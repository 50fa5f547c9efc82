// The renderer's OpenGL device. Everything here maps the renderer's state descriptions and
// top-left coordinates onto GL 3.3 core.
#include "graphic/GraphicDevice.h"

#include "graphic/ShaderSource.h"
#include "platform/GlFunctions.h"
#include "platform/MainWindow.h"
#include "platform/vyn/VynTest.h"

#include <cstdio>
#include <cstring>
#include <new>

using namespace gl;

namespace GraphicDevice {

namespace {

// Attribute locations of the vertex layout; the shader loader binds the same names.
enum Attribute : GLuint { kPosition = 0, kColor0 = 1, kColor1 = 2, kTexCoord0 = 3 };

struct DeviceState {
    bool open = false;
    void* context = nullptr; // the context open() ran on

    GLuint vertexArray = 0;
    // The program that copies kept pixels back by drawing them (made at the first copy).
    GLuint copyProgram = 0;
    GLint copyConstants = -1;
    GLint copySource = -1;
    bool copyProgramFailed = false;
    bool clipControl = false;
    float maxAnisotropy = 1.0f;
    uint32_t targetWidth = 0;
    uint32_t targetHeight = 0;
    // A window smaller than the frame: the game draws the whole 1920x1080 frame here and
    // present scales it into the window (0: the window's own buffers are the target).
    GLuint frameBuffer = 0;
    GLuint frameColour = 0;
    GLuint frameDepth = 0;
    int windowWidth = 0;
    int windowHeight = 0;
    // What was applied last: the clear opens the masks and must put them back.
    RasterizerDesc rasterizer{};
    DepthStencilDesc depthStencil{};
    uint32_t stencilReference = 0;
    BlendDesc blend{};
    bool scissorOn = false;
    // Whether GL blending is on: off for blends that only replace the target, and for the
    // draws of an opaque source under source-alpha blending.
    bool blendOn = false;
    // The texture bound to slot 0 is opaque.
    bool slot0Opaque = false;
    // The size of the 2D texture bound to slot 0 through bindTexture (0 when none is).
    uint32_t slot0Width = 0;
    uint32_t slot0Height = 0;
    // The sampler slot 0 was given, and the one bound there now (its point-sampling twin
    // while texel-exact draws go).
    uint32_t slot0Sampler = 0;
    uint32_t slot0BoundSampler = 0;
    // Compressed families the driver takes.
    bool s3tc = false;
    bool s3tcSrgb = false;
    bool bptc = false;
};

// Sampler objects shared by description. Every texture makes a sampler each time it binds
// and lets go of the old one; making and deleting GL samplers twenty to forty times a frame
// costs driver time and gives the software rasteriser new state objects to look up, while
// the game uses a handful of distinct descriptions. A description's object stays made
// while unused, so the next texture that binds with it finds it.
struct SamplerEntry {
    SamplerDesc desc;
    GLuint name;
    uint32_t users;
    // The same description sampled at the nearest texel, made when a texel-exact draw first
    // needs it (0 until then; the name itself when the description samples so already).
    GLuint pointTwin;
};
constexpr int kSamplerEntries = 32;

struct SamplerCache {
    void* context = nullptr; // the context the names belong to
    SamplerEntry entries[kSamplerEntries];
    int count = 0;
};

SamplerCache samplerCache;

// The cache of the current context: names of a context that is gone mean nothing.
SamplerCache& currentSamplerCache()
{
    if (samplerCache.context != d3dDevice) {
        samplerCache.count = 0;
        samplerCache.context = d3dDevice;
    }
    return samplerCache;
}

DeviceState device;

GLenum comparison(Comparison value)
{
    switch (value) {
    case Comparison::Never: return GL_NEVER;
    case Comparison::Less: return GL_LESS;
    case Comparison::Equal: return GL_EQUAL;
    case Comparison::LessEqual: return GL_LEQUAL;
    case Comparison::Greater: return GL_GREATER;
    case Comparison::NotEqual: return GL_NOTEQUAL;
    case Comparison::GreaterEqual: return GL_GEQUAL;
    case Comparison::Always: return GL_ALWAYS;
    }
    return GL_ALWAYS;
}

GLenum stencilOp(StencilOp value)
{
    switch (value) {
    case StencilOp::Keep: return GL_KEEP;
    case StencilOp::Zero: return GL_ZERO;
    case StencilOp::Replace: return GL_REPLACE;
    case StencilOp::IncrementSaturate: return GL_INCR;
    case StencilOp::DecrementSaturate: return GL_DECR;
    case StencilOp::Invert: return GL_INVERT;
    case StencilOp::Increment: return GL_INCR_WRAP;
    case StencilOp::Decrement: return GL_DECR_WRAP;
    }
    return GL_KEEP;
}

GLenum blendFactor(BlendFactor value)
{
    switch (value) {
    case BlendFactor::Zero: return GL_ZERO;
    case BlendFactor::One: return GL_ONE;
    case BlendFactor::SourceColor: return GL_SRC_COLOR;
    case BlendFactor::InverseSourceColor: return GL_ONE_MINUS_SRC_COLOR;
    case BlendFactor::SourceAlpha: return GL_SRC_ALPHA;
    case BlendFactor::InverseSourceAlpha: return GL_ONE_MINUS_SRC_ALPHA;
    case BlendFactor::DestinationAlpha: return GL_DST_ALPHA;
    case BlendFactor::InverseDestinationAlpha: return GL_ONE_MINUS_DST_ALPHA;
    case BlendFactor::DestinationColor: return GL_DST_COLOR;
    case BlendFactor::InverseDestinationColor: return GL_ONE_MINUS_DST_COLOR;
    }
    return GL_ONE;
}

GLenum blendOp(BlendOp value)
{
    switch (value) {
    case BlendOp::Add: return GL_FUNC_ADD;
    case BlendOp::Subtract: return GL_FUNC_SUBTRACT;
    case BlendOp::ReverseSubtract: return GL_FUNC_REVERSE_SUBTRACT;
    case BlendOp::Min: return GL_MIN;
    case BlendOp::Max: return GL_MAX;
    }
    return GL_FUNC_ADD;
}

GLint addressMode(AddressMode value)
{
    switch (value) {
    case AddressMode::Wrap: return GL_REPEAT;
    case AddressMode::Mirror: return GL_MIRRORED_REPEAT;
    case AddressMode::Clamp: return GL_CLAMP_TO_EDGE;
    case AddressMode::Border: return GL_CLAMP_TO_BORDER;
    case AddressMode::MirrorOnce: return GL_MIRRORED_REPEAT;
    }
    return GL_REPEAT;
}

void setEnabled(GLenum capability, bool on)
{
    if (on)
        glEnable(capability);
    else
        glDisable(capability);
}

void setBlendOn(bool on)
{
    if (on == device.blendOn) return;
    device.blendOn = on;
    setEnabled(GL_BLEND, on);
}

// A blend of one and zero (colour and alpha added) writes the source as it is.
bool blendReplaces(const BlendDesc& desc)
{
    return desc.source == BlendFactor::One && desc.destination == BlendFactor::Zero && desc.op == BlendOp::Add &&
           desc.sourceAlpha == BlendFactor::One && desc.destinationAlpha == BlendFactor::Zero &&
           desc.opAlpha == BlendOp::Add;
}

// Source-alpha blending of colour with the source's alpha written: with a source alpha of 1
// exactly (the 8-bit blend multiplies by 255/255 and 0), a replace.
bool blendIsSourceOver(const BlendDesc& desc)
{
    return desc.source == BlendFactor::SourceAlpha && desc.destination == BlendFactor::InverseSourceAlpha &&
           desc.op == BlendOp::Add && desc.sourceAlpha == BlendFactor::One && desc.destinationAlpha == BlendFactor::Zero &&
           desc.opAlpha == BlendOp::Add;
}

void applyColorMask(uint8_t mask)
{
    glColorMask((mask & kColorWriteRed) != 0, (mask & kColorWriteGreen) != 0,
                (mask & kColorWriteBlue) != 0, (mask & kColorWriteAlpha) != 0);
}

void applyStencilMasks(const DepthStencilDesc& desc)
{
    glStencilMaskSeparate(GL_FRONT_AND_BACK, desc.stencilWriteMask);
}

GLuint compileStage(GLenum type, ShaderStage stage, const char* path, const std::string& text,
                    const char* entry, std::string* report)
{
    const std::string preamble = shaderPreamble(stage, entry);
    const GLchar* sources[2] = {preamble.c_str(), text.c_str()};
    const GLint lengths[2] = {static_cast<GLint>(preamble.size()), static_cast<GLint>(text.size())};
    GLuint shader = glCreateShader(type);
    glShaderSource(shader, 2, sources, lengths);
    glCompileShader(shader);
    GLint ok = GL_FALSE;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (ok == GL_TRUE) return shader;

    GLint length = 0;
    glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &length);
    std::string log(length > 0 ? static_cast<size_t>(length) : 1u, '\0');
    glGetShaderInfoLog(shader, static_cast<GLsizei>(log.size()), nullptr, log.data());
    *report += shaderFormatLog(path, entry, log.c_str());
    glDeleteShader(shader);
    return 0;
}

} // namespace

namespace {

// The frame target of a window smaller than the frame: colour, depth and stencil as the
// window's own buffers have them. Without it (a driver that refuses) the window's buffers
// stay the target and the frame is cut as before.
void openFrameBuffer(int windowWidth, int windowHeight)
{
    GLuint framebuffer = 0, colour = 0, depth = 0;
    glGenRenderbuffers(1, &colour);
    glBindRenderbuffer(GL_RENDERBUFFER, colour);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, kMainWindowWidth, kMainWindowHeight);
    glGenRenderbuffers(1, &depth);
    glBindRenderbuffer(GL_RENDERBUFFER, depth);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, kMainWindowWidth, kMainWindowHeight);
    glBindRenderbuffer(GL_RENDERBUFFER, 0);
    glGenFramebuffers(1, &framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colour);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, depth);
    const bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    if (!complete || glGetError() != GL_NO_ERROR) {
        std::fprintf(stderr, "device: no frame target for the %dx%d window; the frame is drawn cut\n", windowWidth,
                     windowHeight);
        glDeleteFramebuffers(1, &framebuffer);
        glDeleteRenderbuffers(1, &colour);
        glDeleteRenderbuffers(1, &depth);
        return;
    }
    device.frameBuffer = framebuffer;
    device.frameColour = colour;
    device.frameDepth = depth;
    device.windowWidth = windowWidth;
    device.windowHeight = windowHeight;
    device.targetWidth = kMainWindowWidth;
    device.targetHeight = kMainWindowHeight;
}

// The window's own buffer: a headless surface (SDL's offscreen driver) has a single one.
GLenum windowBuffer()
{
    GLint doubleBuffered = GL_FALSE;
    glGetIntegerv(GL_DOUBLEBUFFER, &doubleBuffered);
    return doubleBuffered ? GL_BACK : GL_FRONT;
}

// Scale the finished frame into the window, its shape kept and centred, the rest black.
void presentFrameBuffer()
{
    const int64_t w = device.windowWidth, h = device.windowHeight;
    int64_t width = w, height = w * kMainWindowHeight / kMainWindowWidth;
    if (height > h) {
        height = h;
        width = h * kMainWindowWidth / kMainWindowHeight;
    }
    const GLint left = GLint((w - width) / 2), bottom = GLint((h - height) / 2);
    // The blit and the clear go past the game's scissor and write masks.
    GLint mask[4] = {GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE};
    glGetIntegerv(GL_COLOR_WRITEMASK, mask);
    GLfloat clearColour[4] = {};
    glGetFloatv(GL_COLOR_CLEAR_VALUE, clearColour);
    if (device.scissorOn) glDisable(GL_SCISSOR_TEST);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    const GLenum buffer = windowBuffer();
    glDrawBuffer(buffer);
    if (width != w || height != h) {
        glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        glClearColor(clearColour[0], clearColour[1], clearColour[2], clearColour[3]);
    }
    glBindFramebuffer(GL_READ_FRAMEBUFFER, device.frameBuffer);
    glReadBuffer(GL_COLOR_ATTACHMENT0);
    glBlitFramebuffer(0, 0, kMainWindowWidth, kMainWindowHeight, left, bottom, left + GLint(width),
                      bottom + GLint(height), GL_COLOR_BUFFER_BIT, GL_LINEAR);
    glColorMask(GLboolean(mask[0] != 0), GLboolean(mask[1] != 0), GLboolean(mask[2] != 0), GLboolean(mask[3] != 0));
    if (device.scissorOn) glEnable(GL_SCISSOR_TEST);
}

void closeFrameBuffer()
{
    if (!device.frameBuffer) return;
    if (glDeleteFramebuffers) glDeleteFramebuffers(1, &device.frameBuffer);
    if (glDeleteRenderbuffers) {
        glDeleteRenderbuffers(1, &device.frameColour);
        glDeleteRenderbuffers(1, &device.frameDepth);
    }
    device.frameBuffer = device.frameColour = device.frameDepth = 0;
}

} // namespace

bool open()
{
    if (!glGetString || !d3dDevice) return false;
    if (device.open && device.context == d3dDevice) return true;
    // A context that is gone took its objects with it: start again.
    device = DeviceState{};
    device.context = d3dDevice;

    // Depth 0..1 as the renderer's projections produce it; the origin stays lower-left, so
    // clip space y points up the screen and read-back rows come bottom-up.
    device.clipControl = glClipControl != nullptr;
    if (device.clipControl) glClipControl(GL_LOWER_LEFT, GL_ZERO_TO_ONE);

    if (hasExtension("GL_ARB_texture_filter_anisotropic") || hasExtension("GL_EXT_texture_filter_anisotropic")) {
        GLfloat largest = 1.0f;
        glGetFloatv(GL_MAX_TEXTURE_MAX_ANISOTROPY, &largest);
        device.maxAnisotropy = largest >= 1.0f ? largest : 1.0f;
    }

    // The vertex layout: 36-byte vertices, bound once; the buffers change under it.
    glGenVertexArrays(1, &device.vertexArray);
    glBindVertexArray(device.vertexArray);
    glEnableVertexAttribArray(kPosition);
    glEnableVertexAttribArray(kColor0);
    glEnableVertexAttribArray(kColor1);
    glEnableVertexAttribArray(kTexCoord0);

    device.s3tc = hasExtension("GL_EXT_texture_compression_s3tc");
    device.s3tcSrgb = device.s3tc && (hasExtension("GL_EXT_texture_sRGB") || hasExtension("GL_EXT_texture_compression_s3tc_srgb"));
    device.bptc = hasExtension("GL_ARB_texture_compression_bptc");

    int width = 0, height = 0;
    graphicsDeviceBackBufferSize(&width, &height);
    device.targetWidth = static_cast<uint32_t>(width);
    device.targetHeight = static_cast<uint32_t>(height);
    if (width > 0 && height > 0 && (width < kMainWindowWidth || height < kMainWindowHeight)) openFrameBuffer(width, height);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    device.open = true;
    return true;
}

void close()
{
    if (!device.open) return;
    SamplerCache& cache = currentSamplerCache();
    for (int i = 0; i < cache.count && glDeleteSamplers; ++i) {
        SamplerEntry& entry = cache.entries[i];
        if (entry.pointTwin && entry.pointTwin != entry.name) glDeleteSamplers(1, &entry.pointTwin);
        glDeleteSamplers(1, &entry.name);
    }
    cache.count = 0;
    if (device.copyProgram && glDeleteProgram) glDeleteProgram(device.copyProgram);
    closeFrameBuffer();
    if (glDeleteVertexArrays) {
        glBindVertexArray(0);
        glDeleteVertexArrays(1, &device.vertexArray);
    }
    device = DeviceState{};
}

bool isOpen()
{
    return device.open;
}

void backBufferSize(uint32_t* width, uint32_t* height)
{
    *width = device.targetWidth;
    *height = device.targetHeight;
}

void bindBackBuffer()
{
    glBindFramebuffer(GL_FRAMEBUFFER, device.frameBuffer);
    const GLenum buffer = device.frameBuffer ? GL_COLOR_ATTACHMENT0 : windowBuffer();
    glDrawBuffer(buffer);
    glReadBuffer(buffer);
}

void setViewport(float x, float y, float width, float height, float minDepth, float maxDepth)
{
    const GLint left = static_cast<GLint>(x);
    const GLint top = static_cast<GLint>(y);
    const GLsizei w = width > 0.0f ? static_cast<GLsizei>(width) : 0;
    const GLsizei h = height > 0.0f ? static_cast<GLsizei>(height) : 0;
    glViewport(left, static_cast<GLint>(device.targetHeight) - top - h, w, h);
    glDepthRange(minDepth, maxDepth);
}

void setScissorRect(int32_t left, int32_t top, int32_t right, int32_t bottom)
{
    const GLsizei w = right > left ? right - left : 0;
    const GLsizei h = bottom > top ? bottom - top : 0;
    glScissor(left, static_cast<GLint>(device.targetHeight) - (h > 0 ? bottom : top), w, h);
}

void clear(bool color, const float rgba[4], bool depth, float depthValue, bool stencil, uint8_t stencilValue)
{
    GLbitfield bits = 0;
    if (color) {
        glClearColor(rgba[0], rgba[1], rgba[2], rgba[3]);
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        bits |= GL_COLOR_BUFFER_BIT;
    }
    if (depth) {
        glClearDepth(depthValue);
        glDepthMask(GL_TRUE);
        bits |= GL_DEPTH_BUFFER_BIT;
    }
    if (stencil) {
        glClearStencil(stencilValue);
        glStencilMaskSeparate(GL_FRONT_AND_BACK, 0xFF);
        bits |= GL_STENCIL_BUFFER_BIT;
    }
    if (!bits || VynTest::drawSkipped()) return;
    if (device.scissorOn) glDisable(GL_SCISSOR_TEST);
    glClear(bits);
    // Put back what the bound states say.
    if (device.scissorOn) glEnable(GL_SCISSOR_TEST);
    if (color) applyColorMask(device.blend.writeMask);
    if (depth) glDepthMask(device.depthStencil.depthWrite ? GL_TRUE : GL_FALSE);
    if (stencil) applyStencilMasks(device.depthStencil);
}

void applyRasterizer(const RasterizerDesc& desc)
{
    device.rasterizer = desc;
    glPolygonMode(GL_FRONT_AND_BACK, desc.fill == FillMode::Wireframe ? GL_LINE : GL_FILL);
    setEnabled(GL_CULL_FACE, desc.cull != CullMode::None);
    if (desc.cull != CullMode::None) glCullFace(desc.cull == CullMode::Front ? GL_FRONT : GL_BACK);
    // Both devices name the winding as seen on the screen.
    glFrontFace(desc.frontCounterClockwise ? GL_CCW : GL_CW);
    const bool bias = desc.depthBias != 0 || desc.slopeScaledDepthBias != 0.0f;
    setEnabled(GL_POLYGON_OFFSET_FILL, bias);
    if (bias) glPolygonOffset(desc.slopeScaledDepthBias, static_cast<GLfloat>(desc.depthBias));
    setEnabled(GL_DEPTH_CLAMP, !desc.depthClip);
    device.scissorOn = desc.scissor;
    setEnabled(GL_SCISSOR_TEST, desc.scissor);
    setEnabled(GL_MULTISAMPLE, desc.multisample);
    setEnabled(GL_LINE_SMOOTH, desc.antialiasedLine);
}

void applyDepthStencil(const DepthStencilDesc& desc, uint32_t stencilReference)
{
    device.depthStencil = desc;
    device.stencilReference = stencilReference;
    setEnabled(GL_DEPTH_TEST, desc.depthEnable);
    glDepthFunc(comparison(desc.depthFunc));
    glDepthMask(desc.depthWrite ? GL_TRUE : GL_FALSE);
    setEnabled(GL_STENCIL_TEST, desc.stencilEnable);
    const GLint reference = static_cast<GLint>(stencilReference & 0xFF);
    glStencilFuncSeparate(GL_FRONT, comparison(desc.front.func), reference, desc.stencilReadMask);
    glStencilFuncSeparate(GL_BACK, comparison(desc.back.func), reference, desc.stencilReadMask);
    glStencilOpSeparate(GL_FRONT, stencilOp(desc.front.failOp), stencilOp(desc.front.depthFailOp), stencilOp(desc.front.passOp));
    glStencilOpSeparate(GL_BACK, stencilOp(desc.back.failOp), stencilOp(desc.back.depthFailOp), stencilOp(desc.back.passOp));
    applyStencilMasks(desc);
}

void applyBlend(const BlendDesc& desc, const float blendFactorValues[4], uint32_t sampleMask)
{
    device.blend = desc;
    setEnabled(GL_SAMPLE_ALPHA_TO_COVERAGE, desc.alphaToCoverage);
    // The state a fresh context starts from is not known here: set the switch outright.
    device.blendOn = desc.blendEnable && !blendReplaces(desc);
    setEnabled(GL_BLEND, device.blendOn);
    glBlendFuncSeparate(blendFactor(desc.source), blendFactor(desc.destination),
                        blendFactor(desc.sourceAlpha), blendFactor(desc.destinationAlpha));
    glBlendEquationSeparate(blendOp(desc.op), blendOp(desc.opAlpha));
    applyColorMask(desc.writeMask);
    glBlendColor(blendFactorValues[0], blendFactorValues[1], blendFactorValues[2], blendFactorValues[3]);
    setEnabled(GL_SAMPLE_MASK, sampleMask != 0xFFFFFFFFu);
    glSampleMaski(0, sampleMask);
}

namespace {

bool sameSampler(const SamplerDesc& a, const SamplerDesc& b)
{
    return a.filter == b.filter && a.addressU == b.addressU && a.addressV == b.addressV && a.addressW == b.addressW &&
           a.mipLodBias == b.mipLodBias && a.maxAnisotropy == b.maxAnisotropy && a.comparison == b.comparison &&
           std::memcmp(a.borderColor, b.borderColor, sizeof a.borderColor) == 0 && a.minLod == b.minLod &&
           a.maxLod == b.maxLod;
}

GLuint makeSampler(const SamplerDesc& desc)
{
    GLuint sampler = 0;
    glGenSamplers(1, &sampler);
    if (!sampler) return 0;
    const bool point = desc.filter == Filter::MinMagMipPoint;
    glSamplerParameteri(sampler, GL_TEXTURE_MIN_FILTER, point ? GL_NEAREST_MIPMAP_NEAREST : GL_LINEAR_MIPMAP_LINEAR);
    glSamplerParameteri(sampler, GL_TEXTURE_MAG_FILTER, point ? GL_NEAREST : GL_LINEAR);
    if (desc.filter == Filter::Anisotropic && device.maxAnisotropy > 1.0f) {
        const float wanted = static_cast<float>(desc.maxAnisotropy);
        glSamplerParameterf(sampler, GL_TEXTURE_MAX_ANISOTROPY, wanted < device.maxAnisotropy ? wanted : device.maxAnisotropy);
    }
    glSamplerParameteri(sampler, GL_TEXTURE_WRAP_S, addressMode(desc.addressU));
    glSamplerParameteri(sampler, GL_TEXTURE_WRAP_T, addressMode(desc.addressV));
    glSamplerParameteri(sampler, GL_TEXTURE_WRAP_R, addressMode(desc.addressW));
    glSamplerParameterf(sampler, GL_TEXTURE_LOD_BIAS, desc.mipLodBias);
    glSamplerParameteri(sampler, GL_TEXTURE_COMPARE_MODE, GL_NONE);
    glSamplerParameterfv(sampler, GL_TEXTURE_BORDER_COLOR, desc.borderColor);
    glSamplerParameterf(sampler, GL_TEXTURE_MIN_LOD, desc.minLod);
    glSamplerParameterf(sampler, GL_TEXTURE_MAX_LOD, desc.maxLod);
    return sampler;
}

// The point-sampling twin of a description: a draw that maps texels one to one onto pixel
// centres reads level 0 at texel centres, where a filtered read gives the texel itself, so
// the nearest texel of the base level is the same pixel at a fraction of the software
// rasteriser's cost (no filter weights, no level of detail to work out).
GLuint makePointTwin(const SamplerDesc& desc)
{
    if (desc.filter == Filter::MinMagMipPoint) return 0;
    SamplerDesc point = desc;
    point.filter = Filter::MinMagMipPoint;
    const GLuint sampler = makeSampler(point);
    if (sampler) glSamplerParameteri(sampler, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    return sampler;
}

void deleteEntry(SamplerEntry& entry)
{
    if (entry.pointTwin && entry.pointTwin != entry.name) glDeleteSamplers(1, &entry.pointTwin);
    glDeleteSamplers(1, &entry.name);
}

// The sampler a draw binds on slot 0: the given one, or for a texel-exact draw its point
// twin where the cache holds the description.
GLuint slot0SamplerFor(bool texelExact)
{
    const GLuint given = device.slot0Sampler;
    if (!texelExact || !given) return given;
    SamplerCache& cache = currentSamplerCache();
    for (int i = 0; i < cache.count; ++i) {
        SamplerEntry& entry = cache.entries[i];
        if (entry.name != given) continue;
        if (!entry.pointTwin) {
            const GLuint twin = makePointTwin(entry.desc);
            entry.pointTwin = twin ? twin : entry.name;
        }
        return entry.pointTwin;
    }
    return given;
}

} // namespace

uint32_t createSampler(const SamplerDesc& desc)
{
    SamplerCache& cache = currentSamplerCache();
    SamplerEntry* unused = nullptr;
    for (int i = 0; i < cache.count; ++i) {
        SamplerEntry& entry = cache.entries[i];
        if (sameSampler(entry.desc, desc)) {
            ++entry.users;
            return entry.name;
        }
        if (entry.users == 0 && !unused) unused = &entry;
    }
    const GLuint sampler = makeSampler(desc);
    if (!sampler) return 0;
    SamplerEntry* slot = cache.count < kSamplerEntries ? &cache.entries[cache.count++] : unused;
    // A full table of descriptions in use: this one is the caller's alone.
    if (!slot) return sampler;
    if (slot == unused) {
        if (device.slot0Sampler == slot->name || device.slot0BoundSampler == slot->name ||
            (slot->pointTwin && device.slot0BoundSampler == slot->pointTwin))
            device.slot0Sampler = device.slot0BoundSampler = 0;
        deleteEntry(*slot);
    }
    *slot = SamplerEntry{desc, sampler, 1, 0};
    return sampler;
}

void bindSampler(int slot, uint32_t sampler)
{
    if (slot == 0) {
        device.slot0Sampler = sampler;
        device.slot0BoundSampler = sampler;
    }
    glBindSampler(static_cast<GLuint>(slot), sampler);
}

void releaseSampler(uint32_t sampler)
{
    if (!sampler) return;
    SamplerCache& cache = currentSamplerCache();
    for (int i = 0; i < cache.count; ++i) {
        if (cache.entries[i].name != sampler) continue;
        if (cache.entries[i].users > 0) --cache.entries[i].users;
        return;
    }
    if (device.slot0Sampler == sampler) device.slot0Sampler = device.slot0BoundSampler = 0;
    if (glDeleteSamplers) glDeleteSamplers(1, &sampler);
}

uint32_t samplersMade()
{
    return static_cast<uint32_t>(currentSamplerCache().count);
}

void unbindTexture(int slot)
{
    if (slot == 0) {
        device.slot0Opaque = false;
        device.slot0Width = device.slot0Height = 0;
    }
    glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(slot));
    glBindTexture(GL_TEXTURE_2D, 0);
    glActiveTexture(GL_TEXTURE0);
}

// [SECTION] Textures

namespace {

// The sRGB forms of the S3TC formats (EXT_texture_sRGB), absent from the core header.
constexpr GLenum kSrgbDxt1 = 0x8C4D;
constexpr GLenum kSrgbDxt3 = 0x8C4E;
constexpr GLenum kSrgbDxt5 = 0x8C4F;

enum class Family : uint8_t { Plain, S3tc, S3tcSrgb, Rgtc, Bptc };
// How a format's texels reach the device: as they are, or widened to RGBA8 first.
enum class Convert : uint8_t { None, Rgbg, Grgb };
// Channel swizzles for the formats GL has no direct form of.
enum class Swizzle : uint8_t { None, AlphaOnly, OpaqueAlpha };

struct FormatInfo {
    uint32_t dxgi;
    GLenum internal;
    GLenum format;   // 0 for compressed formats
    GLenum type;
    Family family;
    Convert convert;
    Swizzle swizzle;
};

const FormatInfo kFormats[] = {
    {2, GL_RGBA32F, GL_RGBA, GL_FLOAT, Family::Plain, Convert::None, Swizzle::None},
    {6, GL_RGB32F, GL_RGB, GL_FLOAT, Family::Plain, Convert::None, Swizzle::None},
    {10, GL_RGBA16F, GL_RGBA, GL_HALF_FLOAT, Family::Plain, Convert::None, Swizzle::None},
    {11, GL_RGBA16, GL_RGBA, GL_UNSIGNED_SHORT, Family::Plain, Convert::None, Swizzle::None},
    {13, GL_RGBA16_SNORM, GL_RGBA, GL_SHORT, Family::Plain, Convert::None, Swizzle::None},
    {16, GL_RG32F, GL_RG, GL_FLOAT, Family::Plain, Convert::None, Swizzle::None},
    {24, GL_RGB10_A2, GL_RGBA, GL_UNSIGNED_INT_2_10_10_10_REV, Family::Plain, Convert::None, Swizzle::None},
    {28, GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, Family::Plain, Convert::None, Swizzle::None},
    {29, GL_SRGB8_ALPHA8, GL_RGBA, GL_UNSIGNED_BYTE, Family::Plain, Convert::None, Swizzle::None},
    {31, GL_RGBA8_SNORM, GL_RGBA, GL_BYTE, Family::Plain, Convert::None, Swizzle::None},
    {34, GL_RG16F, GL_RG, GL_HALF_FLOAT, Family::Plain, Convert::None, Swizzle::None},
    {35, GL_RG16, GL_RG, GL_UNSIGNED_SHORT, Family::Plain, Convert::None, Swizzle::None},
    {41, GL_R32F, GL_RED, GL_FLOAT, Family::Plain, Convert::None, Swizzle::None},
    {49, GL_RG8, GL_RG, GL_UNSIGNED_BYTE, Family::Plain, Convert::None, Swizzle::None},
    {54, GL_R16F, GL_RED, GL_HALF_FLOAT, Family::Plain, Convert::None, Swizzle::None},
    {56, GL_R16, GL_RED, GL_UNSIGNED_SHORT, Family::Plain, Convert::None, Swizzle::None},
    {61, GL_R8, GL_RED, GL_UNSIGNED_BYTE, Family::Plain, Convert::None, Swizzle::None},
    {65, GL_R8, GL_RED, GL_UNSIGNED_BYTE, Family::Plain, Convert::None, Swizzle::AlphaOnly},
    {68, GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, Family::Plain, Convert::Rgbg, Swizzle::None},
    {69, GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, Family::Plain, Convert::Grgb, Swizzle::None},
    {71, GL_COMPRESSED_RGBA_S3TC_DXT1_EXT, 0, 0, Family::S3tc, Convert::None, Swizzle::None},
    {72, kSrgbDxt1, 0, 0, Family::S3tcSrgb, Convert::None, Swizzle::None},
    {74, GL_COMPRESSED_RGBA_S3TC_DXT3_EXT, 0, 0, Family::S3tc, Convert::None, Swizzle::None},
    {75, kSrgbDxt3, 0, 0, Family::S3tcSrgb, Convert::None, Swizzle::None},
    {77, GL_COMPRESSED_RGBA_S3TC_DXT5_EXT, 0, 0, Family::S3tc, Convert::None, Swizzle::None},
    {78, kSrgbDxt5, 0, 0, Family::S3tcSrgb, Convert::None, Swizzle::None},
    {80, GL_COMPRESSED_RED_RGTC1, 0, 0, Family::Rgtc, Convert::None, Swizzle::None},
    {81, GL_COMPRESSED_SIGNED_RED_RGTC1, 0, 0, Family::Rgtc, Convert::None, Swizzle::None},
    {83, GL_COMPRESSED_RG_RGTC2, 0, 0, Family::Rgtc, Convert::None, Swizzle::None},
    {84, GL_COMPRESSED_SIGNED_RG_RGTC2, 0, 0, Family::Rgtc, Convert::None, Swizzle::None},
    {85, GL_RGB565, GL_RGB, GL_UNSIGNED_SHORT_5_6_5, Family::Plain, Convert::None, Swizzle::None},
    {86, GL_RGB5_A1, GL_BGRA, GL_UNSIGNED_SHORT_1_5_5_5_REV, Family::Plain, Convert::None, Swizzle::None},
    {87, GL_RGBA8, GL_BGRA, GL_UNSIGNED_BYTE, Family::Plain, Convert::None, Swizzle::None},
    {88, GL_RGBA8, GL_BGRA, GL_UNSIGNED_BYTE, Family::Plain, Convert::None, Swizzle::OpaqueAlpha},
    {91, GL_SRGB8_ALPHA8, GL_BGRA, GL_UNSIGNED_BYTE, Family::Plain, Convert::None, Swizzle::None},
    {95, GL_COMPRESSED_RGB_BPTC_UNSIGNED_FLOAT, 0, 0, Family::Bptc, Convert::None, Swizzle::None},
    {96, GL_COMPRESSED_RGB_BPTC_SIGNED_FLOAT, 0, 0, Family::Bptc, Convert::None, Swizzle::None},
    {98, GL_COMPRESSED_RGBA_BPTC_UNORM, 0, 0, Family::Bptc, Convert::None, Swizzle::None},
    {99, GL_COMPRESSED_SRGB_ALPHA_BPTC_UNORM, 0, 0, Family::Bptc, Convert::None, Swizzle::None},
    {115, GL_RGBA4, GL_BGRA, GL_UNSIGNED_SHORT_4_4_4_4_REV, Family::Plain, Convert::None, Swizzle::None},
};

const FormatInfo* findFormat(uint32_t dxgi)
{
    for (const FormatInfo& info : kFormats)
        if (info.dxgi == dxgi) return &info;
    return nullptr;
}

bool familyAvailable(Family family)
{
    switch (family) {
    case Family::Plain:
    case Family::Rgtc: return true;
    case Family::S3tc: return device.s3tc;
    case Family::S3tcSrgb: return device.s3tcSrgb;
    case Family::Bptc: return device.bptc;
    }
    return false;
}

// The largest sizes a device of the feature level takes: 2D side, cube side, 3D side, array.
struct Limits {
    uint32_t side, cube, volume, array;
};

Limits limitsOf(uint32_t featureLevel)
{
    if (featureLevel < kFeatureLevel9_3) return {2048, 512, 256, 1};
    if (featureLevel < kFeatureLevel10_0) return {4096, 4096, 256, 1};
    if (featureLevel < kFeatureLevel11_0) return {8192, 8192, 2048, 512};
    return {16384, 16384, 2048, 2048};
}

bool withinLimits(const TextureDesc& desc)
{
    const Limits limits = limitsOf(d3dFeatureLevel);
    if (desc.dimension == 4) return desc.width <= limits.volume && desc.height <= limits.volume && desc.depth <= limits.volume;
    const uint32_t side = desc.cube ? limits.cube : limits.side;
    const uint32_t slices = desc.cube ? desc.arraySize / 6 : desc.arraySize;
    // Feature levels without texture arrays still take one cube.
    if (slices > (limits.array > 1 ? limits.array : 1)) return false;
    return desc.width <= side && desc.height <= side;
}

// Widen one 4:2:2 level to RGBA8: each 4-byte group holds two pixels sharing red and blue.
void widenPairs(const uint8_t* source, uint64_t rowPitch, uint32_t width, uint32_t height, bool greenFirst, uint8_t* out)
{
    for (uint32_t y = 0; y < height; ++y) {
        const uint8_t* row = source + rowPitch * y;
        for (uint32_t x = 0; x < width; ++x) {
            const uint8_t* group = row + (x / 2) * 4;
            const uint8_t r = greenFirst ? group[1] : group[0];
            const uint8_t b = greenFirst ? group[3] : group[2];
            const uint8_t g = greenFirst ? group[(x & 1) ? 2 : 0] : group[(x & 1) ? 3 : 1];
            uint8_t* pixel = out + (size_t(y) * width + x) * 4;
            pixel[0] = r;
            pixel[1] = g;
            pixel[2] = b;
            pixel[3] = 255;
        }
    }
}

void uploadLevel(GLenum target, const FormatInfo& info, GLint level, GLint layer, uint32_t w, uint32_t h, uint32_t d,
                 const SubresourceData& sub, uint8_t* scratch)
{
    const void* pixels = sub.data;
    if (info.convert != Convert::None) {
        widenPairs(sub.data, sub.rowPitch, w, h, info.convert == Convert::Grgb, scratch);
        pixels = scratch;
    }
    const GLsizei bytes = static_cast<GLsizei>(sub.slicePitch * d);
    const bool compressed = info.format == 0;
    switch (target) {
    case GL_TEXTURE_2D:
        if (compressed)
            glCompressedTexImage2D(target, level, info.internal, GLsizei(w), GLsizei(h), 0, bytes, pixels);
        else
            glTexImage2D(target, level, GLint(info.internal), GLsizei(w), GLsizei(h), 0, info.format, info.type, pixels);
        break;
    case GL_TEXTURE_CUBE_MAP: {
        const GLenum face = GL_TEXTURE_CUBE_MAP_POSITIVE_X + static_cast<GLenum>(layer);
        if (compressed)
            glCompressedTexImage2D(face, level, info.internal, GLsizei(w), GLsizei(h), 0, bytes, pixels);
        else
            glTexImage2D(face, level, GLint(info.internal), GLsizei(w), GLsizei(h), 0, info.format, info.type, pixels);
        break;
    }
    default:
        break;
    }
}

} // namespace

namespace {

// What the initial data's alpha says of every texel: all 1 (opaque) or all 0 (clear).
// Formats without alpha are opaque; 8-bit four-channel formats (alpha in the fourth byte)
// are read byte by byte; of any other format nothing is known.
struct AlphaSpan {
    bool opaque = false;
    bool clear = false;
};

AlphaSpan imageAlpha(const FormatInfo& info, const TextureDesc& desc, const SubresourceData* table)
{
    if (info.swizzle == Swizzle::OpaqueAlpha || info.convert != Convert::None) return {true, false};
    if (info.swizzle == Swizzle::AlphaOnly) return {};
    if (info.format == GL_RGB && info.family == Family::Plain) return {true, false};
    const bool fourBytes = info.type == GL_UNSIGNED_BYTE && info.format != 0 && (info.format == GL_RGBA || info.format == GL_BGRA);
    if (!fourBytes) return {};
    AlphaSpan span{true, true};
    const uint32_t slices = desc.dimension == 4 ? 1 : desc.arraySize;
    for (uint32_t slice = 0; slice < slices; ++slice) {
        for (uint32_t level = 0; level < desc.mipLevels; ++level) {
            const SubresourceData& sub = table[slice * desc.mipLevels + level];
            const uint32_t w = desc.width >> level ? desc.width >> level : 1;
            const uint32_t h = desc.height >> level ? desc.height >> level : 1;
            const uint32_t d = desc.dimension == 4 ? (desc.depth >> level ? desc.depth >> level : 1) : 1;
            if (!sub.data) return {};
            for (uint32_t plane = 0; plane < d; ++plane) {
                for (uint32_t y = 0; y < h; ++y) {
                    const uint8_t* row = sub.data + sub.slicePitch * plane + sub.rowPitch * y;
                    for (uint32_t x = 0; x < w; ++x) {
                        span.opaque = span.opaque && row[x * 4 + 3] == 255;
                        span.clear = span.clear && row[x * 4 + 3] == 0;
                        if (!span.opaque && !span.clear) return span;
                    }
                }
            }
        }
    }
    return span;
}

} // namespace

namespace {
uint64_t textureSerials = 0;
uint64_t drawCounter = 0;
uint64_t pointTwinCounter = 0;
} // namespace

bool textureFormatSupported(uint32_t format)
{
    const FormatInfo* info = findFormat(format);
    return info && familyAvailable(info->family);
}

bool createTexture(const TextureDesc& desc, const SubresourceData* table, Texture* texture)
{
    *texture = Texture{};
    const FormatInfo* info = findFormat(desc.format);
    if (!info || !familyAvailable(info->family) || !table || desc.mipLevels == 0 || desc.arraySize == 0) return false;
    if (!withinLimits(desc)) return false;

    GLenum target = GL_TEXTURE_2D;
    if (desc.dimension == 4)
        target = GL_TEXTURE_3D;
    else if (desc.cube)
        target = desc.arraySize == 6 ? GL_TEXTURE_CUBE_MAP : GL_TEXTURE_CUBE_MAP_ARRAY;
    else if (desc.arraySize > 1)
        target = GL_TEXTURE_2D_ARRAY;

    // Scratch room for a widened level (the largest is the first).
    uint8_t* scratch = nullptr;
    if (info->convert != Convert::None) {
        scratch = new (std::nothrow) uint8_t[size_t(desc.width) * desc.height * 4];
        if (!scratch) return false;
    }

    while (glGetError() != GL_NO_ERROR) {
    }
    GLuint name = 0;
    glGenTextures(1, &name);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(target, name);
    const bool compressed = info->format == 0;
    const uint32_t slices = desc.dimension == 4 ? 1 : desc.arraySize;
    const bool layered = target == GL_TEXTURE_2D_ARRAY || target == GL_TEXTURE_CUBE_MAP_ARRAY || target == GL_TEXTURE_3D;

    for (uint32_t level = 0; level < desc.mipLevels; ++level) {
        const uint32_t w = desc.width >> level ? desc.width >> level : 1;
        const uint32_t h = desc.height >> level ? desc.height >> level : 1;
        const uint32_t d = desc.depth >> level ? desc.depth >> level : 1;
        if (!layered) {
            for (uint32_t slice = 0; slice < slices; ++slice)
                uploadLevel(target, *info, GLint(level), GLint(slice), w, h, 1, table[slice * desc.mipLevels + level], scratch);
            continue;
        }
        // Layered targets take a level of every slice at once: gather them side by side.
        const uint32_t planes = target == GL_TEXTURE_3D ? d : 1;
        const bool widen = info->convert != Convert::None;
        const uint64_t planeBytes = widen ? uint64_t(w) * h * 4 : table[level].slicePitch;
        const uint64_t sliceBytes = planeBytes * planes;
        const uint64_t total = sliceBytes * slices;
        const uint32_t depthOrLayers = target == GL_TEXTURE_3D ? d : slices;
        uint8_t* gathered = new (std::nothrow) uint8_t[total ? total : 1];
        if (!gathered) break;
        for (uint32_t slice = 0; slice < slices; ++slice) {
            const SubresourceData& sub = table[slice * desc.mipLevels + level];
            for (uint32_t plane = 0; plane < planes; ++plane) {
                const uint8_t* source = sub.data + sub.slicePitch * plane;
                uint8_t* out = gathered + sliceBytes * slice + planeBytes * plane;
                if (widen)
                    widenPairs(source, sub.rowPitch, w, h, info->convert == Convert::Grgb, out);
                else
                    std::memcpy(out, source, planeBytes);
            }
        }
        if (compressed)
            glCompressedTexImage3D(target, GLint(level), info->internal, GLsizei(w), GLsizei(h), GLsizei(depthOrLayers), 0,
                                   GLsizei(total), gathered);
        else
            glTexImage3D(target, GLint(level), GLint(info->internal), GLsizei(w), GLsizei(h), GLsizei(depthOrLayers), 0,
                         info->format, info->type, gathered);
        delete[] gathered;
    }
    delete[] scratch;
    // Slot 0 is left without a texture of this kind.
    if (target == GL_TEXTURE_2D) {
        device.slot0Opaque = false;
        device.slot0Width = device.slot0Height = 0;
    }

    glTexParameteri(target, GL_TEXTURE_BASE_LEVEL, 0);
    glTexParameteri(target, GL_TEXTURE_MAX_LEVEL, GLint(desc.mipLevels - 1));
    if (info->swizzle == Swizzle::AlphaOnly) {
        // Alpha-only images colour with the vertex colour: white texels carrying the alpha.
        const GLint swizzle[4] = {GL_ONE, GL_ONE, GL_ONE, GL_RED};
        glTexParameteriv(target, GL_TEXTURE_SWIZZLE_RGBA, swizzle);
    } else if (info->swizzle == Swizzle::OpaqueAlpha) {
        const GLint swizzle[4] = {GL_RED, GL_GREEN, GL_BLUE, GL_ONE};
        glTexParameteriv(target, GL_TEXTURE_SWIZZLE_RGBA, swizzle);
    }
    glBindTexture(target, 0);

    if (glGetError() != GL_NO_ERROR) {
        glDeleteTextures(1, &name);
        return false;
    }
    texture->name = name;
    texture->target = target;
    texture->width = desc.width;
    texture->height = desc.height;
    texture->depth = desc.dimension == 4 ? desc.depth : 1;
    texture->mipLevels = desc.mipLevels;
    texture->arraySize = desc.dimension == 4 ? 1 : desc.arraySize;
    texture->format = desc.format;
    texture->cube = desc.cube;
    const AlphaSpan alpha = imageAlpha(*info, desc, table);
    texture->opaque = alpha.opaque;
    texture->clear = alpha.clear;
    texture->serial = ++textureSerials;
    return true;
}

bool createCopyTexture(uint32_t width, uint32_t height, Texture* texture)
{
    *texture = Texture{};
    if (width == 0 || height == 0) return false;
    while (glGetError() != GL_NO_ERROR) {
    }
    GLuint name = 0;
    glGenTextures(1, &name);
    // Slot 0 keeps what the renderer bound there.
    glActiveTexture(GL_TEXTURE0);
    GLint previous = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &previous);
    glBindTexture(GL_TEXTURE_2D, name);
    // Given in the target's own byte order the driver can keep the texels in the target's
    // format, and a copy either way is then a copy of rows.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, GLsizei(width), GLsizei(height), 0, GL_BGRA, GL_UNSIGNED_BYTE, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_BASE_LEVEL, 0);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    // Drawn back texel for pixel.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(previous));
    GLuint framebuffer = 0;
    glGenFramebuffers(1, &framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, name, 0);
    glDrawBuffer(GL_COLOR_ATTACHMENT0);
    glReadBuffer(GL_COLOR_ATTACHMENT0);
    const bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    // The back buffer stays the target, with the buffers bindBackBuffer chose.
    glBindFramebuffer(GL_FRAMEBUFFER, device.frameBuffer);
    if (!complete || glGetError() != GL_NO_ERROR) {
        glDeleteFramebuffers(1, &framebuffer);
        glDeleteTextures(1, &name);
        return false;
    }
    texture->name = name;
    texture->target = GL_TEXTURE_2D;
    texture->width = width;
    texture->height = height;
    texture->mipLevels = 1;
    texture->arraySize = 1;
    texture->format = 28; // R8G8B8A8_UNORM
    texture->serial = ++textureSerials;
    texture->framebuffer = framebuffer;
    return true;
}

namespace {

// A copy of the rectangle between the back buffer and a copy texture's framebuffer, one
// pixel to one, past the scissor.
bool copyRectangle(const Texture& texture, int32_t left, int32_t top, int32_t right, int32_t bottom, bool toTexture)
{
    if (!texture.name || !texture.framebuffer || right <= left || bottom <= top) return false;
    if (left < 0 || top < 0 || uint32_t(right) > texture.width || uint32_t(bottom) > texture.height) return false;
    if (uint32_t(right) > device.targetWidth || uint32_t(bottom) > device.targetHeight) return false;
    // A skipped frame's target holds no picture of this frame, and gets none.
    if (VynTest::drawSkipped()) return false;
    // Both are kept as GL keeps a target, lowest row first.
    const GLint targetLow = static_cast<GLint>(device.targetHeight) - bottom;
    const GLint targetHigh = static_cast<GLint>(device.targetHeight) - top;
    const GLint textureLow = static_cast<GLint>(texture.height) - bottom;
    const GLint textureHigh = static_cast<GLint>(texture.height) - top;
    glBindFramebuffer(toTexture ? GL_DRAW_FRAMEBUFFER : GL_READ_FRAMEBUFFER, texture.framebuffer);
    if (device.scissorOn) glDisable(GL_SCISSOR_TEST);
    if (toTexture)
        glBlitFramebuffer(left, targetLow, right, targetHigh, left, textureLow, right, textureHigh, GL_COLOR_BUFFER_BIT,
                          GL_NEAREST);
    else
        glBlitFramebuffer(left, textureLow, right, textureHigh, left, targetLow, right, targetHigh, GL_COLOR_BUFFER_BIT,
                          GL_NEAREST);
    if (device.scissorOn) glEnable(GL_SCISSOR_TEST);
    glBindFramebuffer(GL_FRAMEBUFFER, device.frameBuffer);
    return true;
}

// A nearest-texel draw at one texel a pixel: the pixels come back exactly as they were kept.
constexpr const char* kCopyVertexSource = R"(#version 330 core
uniform vec4 copyConstants[2];
out vec2 copyTexel;
void main()
{
    bool right = (gl_VertexID & 1) != 0;
    bool high = (gl_VertexID & 2) != 0;
    gl_Position = vec4(right ? copyConstants[0].z : copyConstants[0].x, high ? copyConstants[0].w : copyConstants[0].y, 0.0, 1.0);
    copyTexel = vec2(right ? copyConstants[1].z : copyConstants[1].x, high ? copyConstants[1].w : copyConstants[1].y);
}
)";
constexpr const char* kCopyPixelSource = R"(#version 330 core
uniform sampler2D copySource;
in vec2 copyTexel;
out vec4 colour;
void main()
{
    colour = texture(copySource, copyTexel);
}
)";

GLuint compileCopyStage(GLenum stage, const char* source)
{
    const GLuint shader = glCreateShader(stage);
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    GLint compiled = GL_FALSE;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &compiled);
    if (compiled == GL_TRUE) return shader;
    char log[512] = {};
    glGetShaderInfoLog(shader, sizeof log, nullptr, log);
    std::fprintf(stderr, "graphic: the copy-back %s stage does not compile: %s\n",
                 stage == GL_VERTEX_SHADER ? "vertex" : "pixel", log);
    glDeleteShader(shader);
    return 0;
}

bool makeCopyProgram()
{
    if (device.copyProgram) return true;
    if (device.copyProgramFailed) return false;
    device.copyProgramFailed = true;
    const GLuint vertex = compileCopyStage(GL_VERTEX_SHADER, kCopyVertexSource);
    const GLuint pixel = vertex ? compileCopyStage(GL_FRAGMENT_SHADER, kCopyPixelSource) : 0;
    if (!pixel) {
        if (vertex) glDeleteShader(vertex);
        return false;
    }
    const GLuint program = glCreateProgram();
    glAttachShader(program, vertex);
    glAttachShader(program, pixel);
    glBindFragDataLocation(program, 0, "colour");
    glLinkProgram(program);
    glDeleteShader(vertex);
    glDeleteShader(pixel);
    GLint linked = GL_FALSE;
    glGetProgramiv(program, GL_LINK_STATUS, &linked);
    if (linked != GL_TRUE) {
        std::fprintf(stderr, "graphic: the copy-back program does not link\n");
        glDeleteProgram(program);
        return false;
    }
    device.copyProgram = program;
    device.copyConstants = glGetUniformLocation(program, "copyConstants");
    device.copySource = glGetUniformLocation(program, "copySource");
    device.copyProgramFailed = false;
    return true;
}

// The kept pixels go back as a draw of their own. A framebuffer blit binds the target anew,
// and the software rasteriser then ends its batch of the frame there and starts another:
// each batch is a round in which every rasteriser thread must take part, and beside other
// busy programs each round waits for the thread that got a processor last.
bool drawRectangle(const Texture& texture, int32_t left, int32_t top, int32_t right, int32_t bottom)
{
    if (!texture.name || right <= left || bottom <= top) return false;
    if (left < 0 || top < 0 || uint32_t(right) > texture.width || uint32_t(bottom) > texture.height) return false;
    if (uint32_t(right) > device.targetWidth || uint32_t(bottom) > device.targetHeight) return false;
    if (VynTest::drawSkipped()) return false;
    if (!makeCopyProgram()) return copyRectangle(texture, left, top, right, bottom, false);
    const float width = static_cast<float>(device.targetWidth);
    const float height = static_cast<float>(device.targetHeight);
    // Both kept as GL keeps a target, lowest row first.
    const GLint targetLow = static_cast<GLint>(device.targetHeight) - bottom;
    const GLint textureLow = static_cast<GLint>(texture.height) - bottom;
    const float texWidth = static_cast<float>(texture.width);
    const float texHeight = static_cast<float>(texture.height);
    const GLint rows = bottom - top;
    const float constants[8] = {2.0f * left / width - 1.0f, 2.0f * targetLow / height - 1.0f,
                                2.0f * right / width - 1.0f, 2.0f * (targetLow + rows) / height - 1.0f,
                                left / texWidth, textureLow / texHeight, right / texWidth, (textureLow + rows) / texHeight};

    GLint program = 0, unit = 0, bound = 0, sampler = 0, viewport[4] = {};
    glGetIntegerv(GL_CURRENT_PROGRAM, &program);
    glGetIntegerv(GL_ACTIVE_TEXTURE, &unit);
    glGetIntegerv(GL_VIEWPORT, viewport);
    glActiveTexture(GL_TEXTURE0);
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    glGetIntegerv(GL_SAMPLER_BINDING, &sampler);

    glUseProgram(device.copyProgram);
    glUniform4fv(device.copyConstants, 2, constants);
    glUniform1i(device.copySource, 0);
    glBindTexture(GL_TEXTURE_2D, texture.name);
    // The copy texture's own nearest filter.
    glBindSampler(0, 0);
    glViewport(0, 0, GLsizei(device.targetWidth), GLsizei(device.targetHeight));
    // As a copy: every pixel of the area written as it was kept, whatever is bound.
    setEnabled(GL_BLEND, false);
    setEnabled(GL_DEPTH_TEST, false);
    setEnabled(GL_STENCIL_TEST, false);
    setEnabled(GL_SCISSOR_TEST, false);
    setEnabled(GL_CULL_FACE, false);
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    applyColorMask(kColorWriteAll);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);

    setEnabled(GL_BLEND, device.blendOn);
    setEnabled(GL_DEPTH_TEST, device.depthStencil.depthEnable);
    setEnabled(GL_STENCIL_TEST, device.depthStencil.stencilEnable);
    setEnabled(GL_SCISSOR_TEST, device.scissorOn);
    setEnabled(GL_CULL_FACE, device.rasterizer.cull != CullMode::None);
    glPolygonMode(GL_FRONT_AND_BACK, device.rasterizer.fill == FillMode::Wireframe ? GL_LINE : GL_FILL);
    applyColorMask(device.blend.writeMask);
    glBindSampler(0, static_cast<GLuint>(sampler));
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(bound));
    glActiveTexture(static_cast<GLenum>(unit));
    glViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
    glUseProgram(static_cast<GLuint>(program));
    return true;
}

} // namespace

bool copyTargetToTexture(const Texture& texture, int32_t left, int32_t top, int32_t right, int32_t bottom)
{
    return copyRectangle(texture, left, top, right, bottom, true);
}

bool copyTextureToTarget(const Texture& texture, int32_t left, int32_t top, int32_t right, int32_t bottom)
{
    if (!drawRectangle(texture, left, top, right, bottom)) return false;
    // The target changed: a clear must not take it for fresh.
    ++drawCounter;
    return true;
}

void releaseTexture(Texture* texture)
{
    if (texture->framebuffer && glDeleteFramebuffers) glDeleteFramebuffers(1, &texture->framebuffer);
    if (texture->name && glDeleteTextures) glDeleteTextures(1, &texture->name);
    *texture = Texture{};
}

bool boundTextureOpaque()
{
    return device.slot0Opaque;
}

bool boundTextureSize(uint32_t* width, uint32_t* height)
{
    *width = device.slot0Width;
    *height = device.slot0Height;
    return device.slot0Width != 0 && device.slot0Height != 0;
}

void bindTexture(int slot, const Texture& texture)
{
    if (slot == 0) {
        device.slot0Opaque = texture.name != 0 && texture.opaque;
        const bool plain = texture.name != 0 && (texture.target == 0 || texture.target == GL_TEXTURE_2D);
        device.slot0Width = plain ? texture.width : 0;
        device.slot0Height = plain ? texture.height : 0;
    }
    glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(slot));
    glBindTexture(texture.target ? texture.target : GL_TEXTURE_2D, texture.name);
    glActiveTexture(GL_TEXTURE0);
}

bool readTextureLevel(const Texture& texture, uint32_t level, uint8_t* rgba)
{
    if (!texture.name || texture.target != GL_TEXTURE_2D || level >= texture.mipLevels) return false;
    glActiveTexture(GL_TEXTURE0);
    GLint previous = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &previous);
    glBindTexture(GL_TEXTURE_2D, texture.name);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, GLint(level), GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(previous));
    return glGetError() == GL_NO_ERROR;
}

uint32_t createVertexBuffer(size_t bytes)
{
    GLuint buffer = 0;
    glGenBuffers(1, &buffer);
    glBindBuffer(GL_ARRAY_BUFFER, buffer);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(bytes), nullptr, GL_DYNAMIC_DRAW);
    return buffer;
}

uint32_t createIndexBuffer(const uint32_t* indices, size_t count)
{
    GLuint buffer = 0;
    glGenBuffers(1, &buffer);
    // The element binding belongs to the vertex layout: bind it there.
    glBindVertexArray(device.vertexArray);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffer);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(count * sizeof(uint32_t)), indices, GL_STATIC_DRAW);
    return buffer;
}

void releaseBuffer(uint32_t buffer)
{
    if (buffer && glDeleteBuffers) glDeleteBuffers(1, &buffer);
}

void bindVertexBuffer(uint32_t buffer, uint32_t stride, uint32_t offset)
{
    glBindVertexArray(device.vertexArray);
    glBindBuffer(GL_ARRAY_BUFFER, buffer);
    const auto at = [offset](uintptr_t field) { return reinterpret_cast<const void*>(static_cast<uintptr_t>(offset) + field); };
    glVertexAttribPointer(kPosition, 3, GL_FLOAT, GL_FALSE, static_cast<GLsizei>(stride), at(0));
    glVertexAttribPointer(kColor0, 4, GL_UNSIGNED_BYTE, GL_TRUE, static_cast<GLsizei>(stride), at(12));
    glVertexAttribPointer(kColor1, 4, GL_UNSIGNED_BYTE, GL_TRUE, static_cast<GLsizei>(stride), at(16));
    glVertexAttribPointer(kTexCoord0, 4, GL_FLOAT, GL_FALSE, static_cast<GLsizei>(stride), at(20));
}

void bindIndexBuffer(uint32_t buffer)
{
    glBindVertexArray(device.vertexArray);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffer);
}

void writeVertices(uint32_t buffer, size_t byteOffset, const void* data, size_t bytes)
{
    glBindBuffer(GL_ARRAY_BUFFER, buffer);
    glBufferSubData(GL_ARRAY_BUFFER, static_cast<GLintptr>(byteOffset), static_cast<GLsizeiptr>(bytes), data);
}


uint64_t drawsIssued()
{
    return drawCounter;
}

uint64_t pointTwinDraws()
{
    return pointTwinCounter;
}

bool drawWritesSource(bool sourceOpaque)
{
    const BlendDesc& b = device.blend;
    return b.writeMask == kColorWriteAll &&
           (!b.blendEnable || blendReplaces(b) || (sourceOpaque && blendIsSourceOver(b)));
}

void drawIndexed(int topology, uint32_t count, uint32_t firstIndex, bool sourceOpaque, bool texelExact)
{
    if (count == 0) return;
    ++drawCounter;
    // Frames nobody looks at: everything up to the rasteriser runs, the pixels are not made.
    if (VynTest::drawSkipped()) return;
    const GLuint sampler = slot0SamplerFor(texelExact);
    if (sampler != device.slot0Sampler) ++pointTwinCounter;
    if (sampler != device.slot0BoundSampler) {
        device.slot0BoundSampler = sampler;
        glBindSampler(0, sampler);
    }
    const bool blendOn = device.blend.blendEnable && !blendReplaces(device.blend) &&
                         !(sourceOpaque && blendIsSourceOver(device.blend));
    setBlendOn(blendOn);
    const GLenum mode = topology == kTopologyTriangleList ? GL_TRIANGLES : GL_TRIANGLE_STRIP;
    glDrawElements(mode, static_cast<GLsizei>(count), GL_UNSIGNED_INT,
                   reinterpret_cast<const void*>(static_cast<uintptr_t>(firstIndex) * sizeof(uint32_t)));
}

bool compileProgram(const char* path, const std::string& text, const char* vertexEntry,
                    const char* pixelEntry, ShaderProgram* program, std::string* report)
{
    *program = ShaderProgram{};
    report->clear();
    GLuint vertex = compileStage(GL_VERTEX_SHADER, ShaderStage::Vertex, path, text, vertexEntry, report);
    GLuint pixel = compileStage(GL_FRAGMENT_SHADER, ShaderStage::Pixel, path, text, pixelEntry, report);
    if (!vertex || !pixel) {
        if (vertex) glDeleteShader(vertex);
        if (pixel) glDeleteShader(pixel);
        return false;
    }

    GLuint linked = glCreateProgram();
    glAttachShader(linked, vertex);
    glAttachShader(linked, pixel);
    glBindAttribLocation(linked, kPosition, "POSITION");
    glBindAttribLocation(linked, kColor0, "COLOR0");
    glBindAttribLocation(linked, kColor1, "COLOR1");
    glBindAttribLocation(linked, kTexCoord0, "TEXCOORD0");
    glLinkProgram(linked);
    glDeleteShader(vertex);
    glDeleteShader(pixel);

    GLint ok = GL_FALSE;
    glGetProgramiv(linked, GL_LINK_STATUS, &ok);
    if (ok != GL_TRUE) {
        GLint length = 0;
        glGetProgramiv(linked, GL_INFO_LOG_LENGTH, &length);
        std::string log(length > 0 ? static_cast<size_t>(length) : 1u, '\0');
        glGetProgramInfoLog(linked, static_cast<GLsizei>(log.size()), nullptr, log.data());
        *report += shaderFormatLog(path, "link", log.c_str());
        glDeleteProgram(linked);
        return false;
    }

    program->program = linked;
    program->constants = glGetUniformLocation(linked, "cb0");
    const GLint sampler = glGetUniformLocation(linked, "s0");
    if (sampler >= 0) {
        GLint previous = 0;
        glGetIntegerv(GL_CURRENT_PROGRAM, &previous);
        glUseProgram(linked);
        glUniform1i(sampler, 0);
        glUseProgram(static_cast<GLuint>(previous));
    }
    return true;
}

void releaseProgram(ShaderProgram* program)
{
    // At static tear-down the context (and the entry points) may be gone already.
    if (program->program && glDeleteProgram) glDeleteProgram(program->program);
    *program = ShaderProgram{};
}

void useProgram(const ShaderProgram& program)
{
    if (glUseProgram) glUseProgram(program.program);
}

void uploadConstants(const ShaderProgram& program, const float* vectors, int count, bool isCurrent)
{
    if (!program.program || program.constants < 0) return;
    if (isCurrent) {
        glUniform4fv(program.constants, count, vectors);
    } else if (glProgramUniform4fv) {
        glProgramUniform4fv(program.program, program.constants, count, vectors);
    } else {
        GLint previous = 0;
        glGetIntegerv(GL_CURRENT_PROGRAM, &previous);
        glUseProgram(program.program);
        glUniform4fv(program.constants, count, vectors);
        glUseProgram(static_cast<GLuint>(previous));
    }
}

void present()
{
    if (device.frameBuffer) {
        presentFrameBuffer();
        graphicsDevicePresent();
        bindBackBuffer();
    } else {
        graphicsDevicePresent();
    }
    // The frame is finished before the pace wait begins. A software rasteriser otherwise
    // goes on drawing it on every core during the wait, and the main thread, woken at the
    // deadline, then queues behind its threads: every few dozen frames one came several
    // milliseconds late and the next one early to catch up. Beside other busy programs the
    // same holds: a frame left in flight made the 2-player match's woken frame thread wait
    // behind it (late frames 2% -> 5-8% beside eight busy loops).
    glFinish();
}

void readPixels(int32_t x, int32_t y, int32_t width, int32_t height, uint8_t* rgba)
{
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(x, y, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
}

void finish()
{
    glFinish();
}

const char* rendererName()
{
    if (!glGetString) return "";
    const GLubyte* name = glGetString(GL_RENDERER);
    return name ? reinterpret_cast<const char*>(name) : "";
}

const DepthStencilDesc& appliedDepthStencil() { return device.depthStencil; }
uint32_t appliedStencilReference() { return device.stencilReference; }
const BlendDesc& appliedBlend() { return device.blend; }
const RasterizerDesc& appliedRasterizer() { return device.rasterizer; }
bool hasClipControl() { return device.clipControl; }
float maxAnisotropy() { return device.maxAnisotropy; }

} // namespace GraphicDevice
