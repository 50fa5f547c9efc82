#pragma once

#include "graphic/Matrix44.h"

#include <cmath>
#include <cstdint>

class clsBasicShader;

// Vertex buffers: two dynamic buffers used on alternate frames, one static index buffer of
// the identity sequence, so that every batch is one indexed draw over a range.
constexpr uint32_t kVertexStride = 36;
constexpr uint32_t kVertexBufferVertices = 12288;
constexpr uint32_t kVertexBufferBytes = kVertexBufferVertices * kVertexStride;
constexpr uint32_t kIndexBufferIndices = 49152;

// One vertex as both shaders read it.
struct GraphicVertex {
    float x, y, z;     // POSITION 0
    uint8_t color0[4]; // COLOR 0: R, G, B, A
    uint8_t color1[4]; // COLOR 1: R, G, B, A (the UI back end's illumination)
    float tex[4];      // TEXCOORD 0
};
static_assert(sizeof(GraphicVertex) == kVertexStride);

// Renderer data shared by the renderer, its drawing half and the shaders.
struct GraphicShared {
    // Clear colour bytes R, G, B (alpha is always 1.0 when clearing).
    uint8_t clearColor[3] = {0, 0, 0};
    // The projection handed to the shaders (the selected target's).
    Matrix44 projection = Matrix44::identity();
    // The view offset given to setViewOffset.
    float viewOffsetX = 0.0f;
    float viewOffsetY = 0.0f;
    // Device names of the two vertex buffers and the index buffer (0 when none).
    uint32_t vertexBuffers[2] = {0, 0};
    uint32_t indexBuffer = 0;
    // Vertices used in the current buffer this frame, and which buffer is current.
    uint32_t vertexUsed = 0;
    int vertexBufferIndex = 0;
    // 1 while a texture is bound (the basic shader reads it).
    uint8_t textureFlag = 0;
    // The current shader and its index (0 basic, 1 UI); null when none is current.
    clsBasicShader* currentShader = nullptr;
    int currentShaderIndex = 0;
};

extern GraphicShared graphicShared;

// A colour channel 0..1 as a byte: value * 255 truncated. Values outside 0..1 are clamped
// (a wrapped byte would turn a bright 1.01 into black); NaN gives 0.
inline uint8_t colorByte(float value)
{
    const float scaled = value * 255.0f;
    if (!(scaled > 0.0f)) return 0;
    if (scaled >= 255.0f) return 255;
    return static_cast<uint8_t>(static_cast<int32_t>(scaled));
}
