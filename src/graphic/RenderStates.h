#pragma once

#include <cstdint>

// Pipeline state descriptions with the values the renderer works in (numbered so that the
// function and operation indices of the state operations map onto them by addition). The
// device file turns them into OpenGL state.

enum class Comparison : uint8_t {
    Never = 1, Less, Equal, LessEqual, Greater, NotEqual, GreaterEqual, Always
};

enum class StencilOp : uint8_t {
    Keep = 1, Zero, Replace, IncrementSaturate, DecrementSaturate, Invert, Increment, Decrement
};

enum class BlendFactor : uint8_t {
    Zero = 1, One, SourceColor, InverseSourceColor, SourceAlpha, InverseSourceAlpha,
    DestinationAlpha, InverseDestinationAlpha, DestinationColor, InverseDestinationColor
};

enum class BlendOp : uint8_t { Add = 1, Subtract, ReverseSubtract, Min, Max };

enum class FillMode : uint8_t { Wireframe = 2, Solid = 3 };
enum class CullMode : uint8_t { None = 1, Front = 2, Back = 3 };

enum class Filter : uint16_t { MinMagMipPoint = 0x00, MinMagMipLinear = 0x15, Anisotropic = 0x55 };
enum class AddressMode : uint8_t { Wrap = 1, Mirror, Clamp, Border, MirrorOnce };

// Primitive topologies as the renderer stores them.
constexpr int kTopologyTriangleList = 4;
constexpr int kTopologyTriangleStrip = 5;

// Colour write mask bits.
constexpr uint8_t kColorWriteRed = 1;
constexpr uint8_t kColorWriteGreen = 2;
constexpr uint8_t kColorWriteBlue = 4;
constexpr uint8_t kColorWriteAlpha = 8;
constexpr uint8_t kColorWriteAll = 15;

struct StencilFace {
    StencilOp failOp;
    StencilOp depthFailOp;
    StencilOp passOp;
    Comparison func;
};

struct DepthStencilDesc {
    bool depthEnable;
    bool depthWrite;
    Comparison depthFunc;
    bool stencilEnable;
    uint8_t stencilReadMask;
    uint8_t stencilWriteMask;
    StencilFace front;
    StencilFace back;
};

struct RasterizerDesc {
    FillMode fill;
    CullMode cull;
    bool frontCounterClockwise;
    int32_t depthBias;
    float depthBiasClamp;
    float slopeScaledDepthBias;
    bool depthClip;
    bool scissor;
    bool multisample;
    bool antialiasedLine;
};

struct BlendDesc {
    bool alphaToCoverage;
    bool independentBlend;
    bool blendEnable;
    BlendFactor source;
    BlendFactor destination;
    BlendOp op;
    BlendFactor sourceAlpha;
    BlendFactor destinationAlpha;
    BlendOp opAlpha;
    uint8_t writeMask;
};

struct SamplerDesc {
    Filter filter;
    AddressMode addressU;
    AddressMode addressV;
    AddressMode addressW;
    float mipLodBias;
    uint32_t maxAnisotropy;
    Comparison comparison;
    float borderColor[4];
    float minLod;
    float maxLod;
};

// The states the renderer creates at start.
// Solid, no culling, clockwise front faces, no bias, depth clip and scissor on.
RasterizerDesc rasterizerDescInitial();
// Depth test and writes on, comparison always, stencil off with masks 0.
DepthStencilDesc depthStencilDescInitial();
// Source-alpha blending of colour, alpha taken from the source, all channels written.
BlendDesc blendDescInitial();
// Anisotropic x16 with wrap addressing; linear with anisotropy 0 below feature level 9_3.
SamplerDesc samplerDescInitial(uint32_t featureLevel);

// setDepthTest's function index 0..7: never, always, equal, not equal, less, less-equal,
// greater, greater-equal.
Comparison depthComparisonFromIndex(int index);
// setStencil's function index i is comparison i + 1 (never ... always).
Comparison stencilComparisonFromIndex(int index);
// setStencil's operation index i is operation i + 1 (keep ... decrement).
StencilOp stencilOpFromIndex(int index);

// Apply the row of a blend mode (0..13) to a description; a mode above 13 leaves it as it
// was. Alpha-to-coverage and independent blending are never touched.
void blendDescApplyMode(BlendDesc* desc, int mode);

// The description bound while colour writes are switched off: blending off (one, zero, add
// for colour and alpha) and nothing written.
void blendDescApplyWritesOff(BlendDesc* desc);
