#pragma once

#include "graphic/RenderStates.h"

#include <cstddef>
#include <cstdint>
#include <string>

// The renderer's device: the one place of the graphics subsystem that talks OpenGL. Object
// names are plain integers (0 = none), coordinates use the renderer's convention (origin at
// the top-left of the target, y down); the device turns them into GL's lower-left form.
// Every function needs the device's context current on the calling thread.
namespace GraphicDevice {

// A linked pair of stages and where its constant vectors live.
struct ShaderProgram {
    uint32_t program = 0;
    int32_t constants = -1; // uniform location of the constant array
};

// A device texture and the description it was made with (the view is the texture itself).
struct Texture {
    uint32_t name = 0;
    uint32_t target = 0;      // GL texture target
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t depth = 1;
    uint32_t mipLevels = 0;
    uint32_t arraySize = 0;
    uint32_t format = 0;      // DXGI format code
    bool cube = false;
    // Every texel of every level has alpha 1 (the format has none, or the image is opaque).
    bool opaque = false;
    // Every texel of every level has alpha 0: the texture draws nothing.
    bool clear = false;
    // Different for every texture made while the program runs (0 for none): GL hands a
    // deleted texture's name to the next one made, so the name alone cannot tell whether
    // the texels are still the ones something was drawn from.
    uint64_t serial = 0;
    // The framebuffer a copy texture is attached to (0 for other textures).
    uint32_t framebuffer = 0;
};

// One level of one slice of a texture's initial data: its bytes, the bytes of a row and of
// one depth slice (the whole level for 1D and 2D textures).
struct SubresourceData {
    const uint8_t* data;
    uint64_t rowPitch;
    uint64_t slicePitch;
};

// What a texture is made as: dimension 2 (1D), 3 (2D) or 4 (3D), as the DDS headers name it.
struct TextureDesc {
    uint32_t dimension = 3;
    uint32_t width = 0, height = 0, depth = 1;
    uint32_t mipLevels = 1;
    uint32_t arraySize = 1;
    uint32_t format = 0;
    bool cube = false;
};

// Set up what the renderer needs of a fresh context: depth 0..1 with a lower-left origin,
// the vertex layout, the default framebuffer. False when no context is current.
bool open();
// Delete the vertex layout; the context stays.
void close();
// Whether open() has run on the current context.
bool isOpen();

// Size of the back buffer.
void backBufferSize(uint32_t* width, uint32_t* height);
// Bind the back buffer and its depth-stencil buffer as the target.
void bindBackBuffer();

// Viewport in target pixels from the top-left corner, depth range min..max.
void setViewport(float x, float y, float width, float height, float minDepth, float maxDepth);
// Scissor rectangle left, top, right, bottom in target pixels from the top-left corner; an
// empty or inverted rectangle lets nothing through.
void setScissorRect(int32_t left, int32_t top, int32_t right, int32_t bottom);

// Clear what the flags ask for: colour to rgba, depth to the value, stencil to the value.
// A clear ignores the write masks and the scissor rectangle: it always reaches the whole target.
void clear(bool color, const float rgba[4], bool depth, float depthValue, bool stencil, uint8_t stencilValue);

void applyRasterizer(const RasterizerDesc& desc);
void applyDepthStencil(const DepthStencilDesc& desc, uint32_t stencilReference);
void applyBlend(const BlendDesc& desc, const float blendFactor[4], uint32_t sampleMask);

// A sampler of the description. Samplers are shared: the same description gives the same
// object until close(), and each create is matched by one release.
uint32_t createSampler(const SamplerDesc& desc);
void bindSampler(int slot, uint32_t sampler);
void releaseSampler(uint32_t sampler);
// Distinct sampler objects the device holds for sharing (tests).
uint32_t samplersMade();
// Leave the texture slot empty.
void unbindTexture(int slot);

// Whether textures of a DXGI format can be made here.
bool textureFormatSupported(uint32_t format);
// Make a texture from a table of mipLevels x arraySize subresources (slice-major), within
// the limits of the device's feature level. False (nothing made) when it cannot be made.
bool createTexture(const TextureDesc& desc, const SubresourceData* table, Texture* texture);
// Delete a texture and empty the description.
void releaseTexture(Texture* texture);
// Bind a texture to a pixel-shader slot.
void bindTexture(int slot, const Texture& texture);
// Whether the texture bound to slot 0 through bindTexture is opaque (false when none is).
bool boundTextureOpaque();
// The size of the 2D texture bound to slot 0 through bindTexture; false (0 x 0) when none is.
bool boundTextureSize(uint32_t* width, uint32_t* height);
// A 2D RGBA8 texture of one level and the given size with undefined texels, made to hold
// copies of the target's pixels at their own places (copyTargetToTexture) and to give them
// back (copyTextureToTarget). False (nothing made) when it cannot be.
bool createCopyTexture(uint32_t width, uint32_t height, Texture* texture);
// Copy the pixels left..right-1 by top..bottom-1 of the bound target (y down) into the same
// place of a texture made by createCopyTexture. False, with nothing copied, when the
// rectangle is empty or leaves the texture or the target, or while the frame's pixels are
// not being made (the draws are skipped).
bool copyTargetToTexture(const Texture& texture, int32_t left, int32_t top, int32_t right, int32_t bottom);
// The other way: the texels of the rectangle written over the same pixels of the target as
// they are (no blend, no test, every channel), whatever the scissor; it counts as a draw. A
// software rasteriser copies rows of memory where a draw would shade every pixel.
bool copyTextureToTarget(const Texture& texture, int32_t left, int32_t top, int32_t right, int32_t bottom);
// Read back one level of a 2D texture as RGBA bytes (tests and tools).
bool readTextureLevel(const Texture& texture, uint32_t level, uint8_t* rgba);

// A CPU-writable vertex buffer of the given size.
uint32_t createVertexBuffer(size_t bytes);
// An index buffer of 32-bit indices.
uint32_t createIndexBuffer(const uint32_t* indices, size_t count);
void releaseBuffer(uint32_t buffer);
// Bind a vertex buffer with the renderer's 36-byte vertex layout.
void bindVertexBuffer(uint32_t buffer, uint32_t stride, uint32_t offset);
void bindIndexBuffer(uint32_t buffer);
// Write bytes into a vertex buffer at a byte offset. The buffer is never the one the
// previous frame drew from, so the write does not wait for the GPU.
void writeVertices(uint32_t buffer, size_t byteOffset, const void* data, size_t bytes);
// An indexed draw of `count` indices from `firstIndex` with the renderer's topology value.
// `sourceOpaque`: the caller knows every pixel of the draw comes out of the pixel stage with
// alpha 1, so source-alpha blending would only replace the target; the draw then goes
// without blending, which the software rasteriser does at a fraction of the cost (it need
// not read the target), with the same pixels.
// `texelExact`: the caller knows the draw maps the slot-0 texture's texels one to one onto
// pixel centres (no scale, a whole-texel offset); its reads then go through the point twin
// of the bound sampler, which gives the same texels without filtering.
void drawIndexed(int topology, uint32_t count, uint32_t firstIndex, bool sourceOpaque = false, bool texelExact = false);
// Whether a draw under the bound blend state writes every channel of its pixels onto the
// target as the pixel stage gives them, whatever the target held (`sourceOpaque` as for
// drawIndexed).
bool drawWritesSource(bool sourceOpaque);
// Draws sent to the driver since the program started (a clear knows whether any came after it).
uint64_t drawsIssued();
// Draws that read slot 0 through the point twin of its sampler since the program started (tests).
uint64_t pointTwinDraws();

// Compile one file's two stages and link them. Stage sources are the preamble of each stage
// followed by `text`. Attribute locations follow the vertex layout: POSITION, COLOR0, COLOR1,
// TEXCOORD0; the sampler s0 reads texture slot 0; the constants are the uniform vec4 array
// cb0. On failure the program is 0 and `report` holds the driver's log as
// "file:line: entry: message" lines.
bool compileProgram(const char* path, const std::string& text, const char* vertexEntry,
                    const char* pixelEntry, ShaderProgram* program, std::string* report);
void releaseProgram(ShaderProgram* program);
// Make the program the one that draws (0 for none).
void useProgram(const ShaderProgram& program);
// Upload `count` vec4 constants to a program, current or not.
void uploadConstants(const ShaderProgram& program, const float* vectors, int count, bool isCurrent);

// Show the back buffer.
void present();

// Read a rectangle of the current target as RGBA bytes. GL rows: y counts from the bottom
// and the first row returned is the lowest.
void readPixels(int32_t x, int32_t y, int32_t width, int32_t height, uint8_t* rgba);
// Wait until every command so far has finished.
void finish();
// The driver's renderer string ("" without a context).
const char* rendererName();

// What the renderer last applied (for diagnostics and tests).
const DepthStencilDesc& appliedDepthStencil();
uint32_t appliedStencilReference();
const BlendDesc& appliedBlend();
const RasterizerDesc& appliedRasterizer();
// Whether depth runs 0..1 through clip control (false: the driver's -1..1 mapping).
bool hasClipControl();
// The largest anisotropy the driver filters with (1 when it cannot).
float maxAnisotropy();

} // namespace GraphicDevice
