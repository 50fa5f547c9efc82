#pragma once

#include "graphic/GraphicDevice.h"

#include <cstddef>
#include <cstdint>

// The game's DDS loader: makes a device texture from a DDS image (the 124-byte header,
// optionally the 20-byte "DX10" header after it, then the pixel data). Every size is worked
// out in 64 bits and every subresource is checked against the data before it is read.

namespace Dds {

// Result codes, as the Windows error values they stand for.
constexpr int32_t kOk = 0;
constexpr int32_t kErrorInvalidData = static_cast<int32_t>(0x8007000Du);
constexpr int32_t kErrorNotSupported = static_cast<int32_t>(0x80070032u);
constexpr int32_t kErrorHandleEof = static_cast<int32_t>(0x80070026u);
constexpr int32_t kErrorOutOfMemory = static_cast<int32_t>(0x8007000Eu);
// What the device answers for a texture it cannot make.
constexpr int32_t kErrorInvalidArg = static_cast<int32_t>(0x80070057u);

constexpr uint32_t kHeaderSize = 124;
constexpr uint32_t kHeaderDx10Size = 20;
constexpr uint32_t kMagic = 0x20534444u;  // "DDS "
constexpr uint32_t kFourCcDx10 = 0x30315844u;  // "DX10"

// Header flags, pixel-format flags and caps the loader reads.
constexpr uint32_t kFlagVolume = 0x800000u;
constexpr uint32_t kPixelAlpha = 0x2u;
constexpr uint32_t kPixelFourCc = 0x4u;
constexpr uint32_t kPixelRgb = 0x40u;
constexpr uint32_t kPixelLuminance = 0x20000u;
constexpr uint32_t kCaps2Cubemap = 0x200u;
constexpr uint32_t kCaps2AllFaces = 0xFC00u;
constexpr uint32_t kCaps2Volume = 0x200000u;
constexpr uint32_t kMiscTextureCube = 0x4u;

// Resource dimensions of the extended header.
constexpr uint32_t kDimension1D = 2;
constexpr uint32_t kDimension2D = 3;
constexpr uint32_t kDimension3D = 4;

struct PixelFormat {
    uint32_t size, flags, fourCc, bitCount, rMask, gMask, bMask, aMask;
};

struct Header {
    uint32_t size, flags, height, width, pitchOrLinearSize, depth, mipMapCount;
    PixelFormat pixelFormat;
    uint32_t caps, caps2;
};

struct HeaderDx10 {
    uint32_t format, resourceDimension, miscFlag, arraySize, miscFlags2;
};

// What the headers describe.
struct Description {
    uint32_t dimension = kDimension2D;
    uint32_t format = 0;
    uint32_t width = 0, height = 0, depth = 1;
    uint32_t mipCount = 1;
    uint32_t arraySize = 1;
    bool cube = false;
};

// Read the 124-byte header (and the extended header when `bytes` holds one and the pixel
// format asks for it). False when the bytes are too few.
bool readHeader(const void* bytes, size_t size, Header* header, HeaderDx10* dx10, bool* hasDx10);

// Bits per pixel of a DXGI format (0 for unknown formats).
uint32_t bitsPerPixel(uint32_t format);
// Row pitch, bytes and rows of one surface of a level.
void surfaceInfo(uint32_t width, uint32_t height, uint32_t format, uint64_t* rowPitch, uint64_t* bytes);
// The DXGI format of a legacy pixel format (0 when there is none).
uint32_t formatFromPixelFormat(const PixelFormat& pixelFormat);

// The texture the headers describe, or the error code.
int32_t describe(const Header& header, const HeaderDx10* dx10, Description* description);

// One subresource of the table: a level of a slice.
using Subresource = GraphicDevice::SubresourceData;

// Fill the subresource table (mipCount x arraySize records) from the data, skipping
// levels larger than maxSize (0: none). The texture's size and level count come back.
int32_t fillSubresources(const Description& description, uint32_t maxSize, const uint8_t* data, size_t dataSize,
                         Subresource* table, uint32_t* width, uint32_t* height, uint32_t* depth, uint32_t* skipped);

// The largest size kept when the first creation failed, by device feature level.
uint32_t retryMaxSize(uint32_t featureLevel, const Description& description);

// Parse and check a DDS image's headers and data without making anything (the fuzz entry).
int32_t validate(const void* header, size_t headerBytes, const uint8_t* data, size_t dataSize);

} // namespace Dds

// Make a texture from a DDS header (`headerBytes` from the header's size field on: 124, or
// 144 with the extended header) and its pixel data. On failure `texture` is left empty.
int32_t ddsCreateTexture(void* device, const void* header, size_t headerBytes, const uint8_t* data, size_t dataSize,
                         GraphicDevice::Texture* texture);

// The fallback for images the loader refuses: a legacy DDS of 24-bit RGB or of 32-bit RGB
// without alpha (red in the low byte) becomes an RGBA8 texture with all its levels.
// Everything else fails; nothing is ever made empty.
int32_t ddsCreateConvertedTexture(const uint8_t* image, size_t size, GraphicDevice::Texture* texture);
