#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

// Field access to the records of a loaded layout buffer. The buffer is a memory image:
// little-endian fields, 64-bit pointer fields that hold addresses once the buffer is
// relocated. Records are read and written without alignment, so neither the buffer nor an owned
// copy of a record needs any particular alignment. Only records that passed the layout
// check are ever read through these helpers.

namespace Flitmark::rec {

// On a little-endian host a field is one unaligned load or store (the per-frame paths
// read many fields); elsewhere it is assembled byte by byte.
inline uint64_t load(const uint8_t* p, int width)
{
    if constexpr (std::endian::native == std::endian::little) {
        if (width == 2) {
            uint16_t v;
            std::memcpy(&v, p, 2);
            return v;
        }
        if (width == 4) {
            uint32_t v;
            std::memcpy(&v, p, 4);
            return v;
        }
        if (width == 8) {
            uint64_t v;
            std::memcpy(&v, p, 8);
            return v;
        }
    }
    uint64_t v = 0;
    for (int i = 0; i < width; ++i)
        v |= static_cast<uint64_t>(p[i]) << (8 * i);
    return v;
}

inline void store(uint8_t* p, uint64_t v, int width)
{
    if constexpr (std::endian::native == std::endian::little) {
        if (width == 2 || width == 4 || width == 8) {
            std::memcpy(p, &v, static_cast<size_t>(width));
            return;
        }
    }
    for (int i = 0; i < width; ++i)
        p[i] = static_cast<uint8_t>(v >> (8 * i));
}

inline uint8_t u8(const uint8_t* r, size_t off) { return r[off]; }
inline uint16_t u16(const uint8_t* r, size_t off) { return static_cast<uint16_t>(load(r + off, 2)); }
inline int16_t s16(const uint8_t* r, size_t off) { return static_cast<int16_t>(u16(r, off)); }
inline uint32_t u32(const uint8_t* r, size_t off) { return static_cast<uint32_t>(load(r + off, 4)); }
inline int32_t s32(const uint8_t* r, size_t off) { return static_cast<int32_t>(u32(r, off)); }
inline uint64_t u64(const uint8_t* r, size_t off) { return load(r + off, 8); }
inline float f32(const uint8_t* r, size_t off) { return std::bit_cast<float>(u32(r, off)); }
inline double f64(const uint8_t* r, size_t off) { return std::bit_cast<double>(u64(r, off)); }
// A relocated pointer field: the address it holds, or null.
inline const uint8_t* ptr(const uint8_t* r, size_t off)
{
    return reinterpret_cast<const uint8_t*>(static_cast<uintptr_t>(u64(r, off)));
}
inline const char* str(const uint8_t* r, size_t off) { return reinterpret_cast<const char*>(ptr(r, off)); }

inline void putU16(uint8_t* r, size_t off, uint16_t v) { store(r + off, v, 2); }
inline void putU32(uint8_t* r, size_t off, uint32_t v) { store(r + off, v, 4); }
inline void putF32(uint8_t* r, size_t off, float v) { store(r + off, std::bit_cast<uint32_t>(v), 4); }
inline void putU64(uint8_t* r, size_t off, uint64_t v) { store(r + off, v, 8); }

// Byte-for-byte, case-sensitive name compare; a missing name matches nothing.
bool sameName(const char* a, const char* b);

// Container.
constexpr uint32_t kMagic = 0x46495753;        // "SWIF"
constexpr uint32_t kTagTextureLists = 0x4c545753; // "SWTL"
constexpr uint32_t kTagProject = 0x52505753;   // "SWPR"
constexpr size_t kHeaderSize = 24;
constexpr size_t kHeaderRestSize = 4, kHeaderChunkCount = 8, kHeaderRelocTable = 20;
constexpr size_t kRelocCount = 8, kRelocFlag = 12, kRelocEntries = 16;
constexpr uint32_t kRelocated = 1;
constexpr size_t kChunkHeaderSize = 16;       // tag, size, record offset, count / unused
constexpr size_t kChunkFirstRecord = 8, kChunkRecordCount = 12;

// Project record.
namespace project {
constexpr size_t kSceneCount = 0x08, kStartScene = 0x0a, kTextureListCount = 0x0c, kScenes = 0x10;
constexpr size_t kCamera = 0x28, kFrameRate = 0x70, kSize = 0x74;
} // namespace project

namespace scene {
constexpr size_t kName = 0x00, kId = 0x08, kFlags = 0x0c, kLayerCount = 0x10, kLayers = 0x18;
constexpr size_t kCameraIndex = 0x22, kCameras = 0x28, kCameraCount = 0x30;
constexpr size_t kDesignWidth = 0x34, kDesignHeight = 0x38, kSize = 72;
constexpr uint32_t kHidden = 1;
} // namespace scene

namespace camera {
constexpr size_t kName = 0x00, kId = 0x08, kEye = 0x0c, kTarget = 0x18, kFov = 0x24;
constexpr size_t kNear = 0x28, kFar = 0x2c, kSize = 64;
} // namespace camera

namespace layer {
constexpr size_t kName = 0x00, kId = 0x08, kFlags = 0x0c, kCastCount = 0x10, kCasts = 0x18;
constexpr size_t kCastData = 0x20, kAnimationCount = 0x28, kAnimations = 0x30;
constexpr size_t kInitialAnimation = 0x38, kSize = 72;
constexpr uint32_t k3D = 1, kHidden = 0x100;
constexpr size_t kCastData2DSize = 36, kCastData3DSize = 48;
} // namespace layer

namespace cast {
constexpr size_t kName = 0, kId = 8, kFlags = 12, kKindData = 16, kFirstChild = 24;
constexpr size_t kNextSibling = 26, kUserData = 32, kSize = 40;
constexpr uint32_t kKindMask = 0xf, kPlain = 0, kImage = 1, kSlice = 2, kReference = 3;
constexpr int kAnchorShift = 19;
constexpr uint32_t kAnchorMask = 0xf;
constexpr size_t kUserDataSize = 16, kUserEntrySize = 24, kUserEntryName = 0, kUserEntryValue = 16;
} // namespace cast

// Cast data blocks: one per cast, 36 bytes in a 2D layer and 48 in a 3D layer.
namespace castdata {
constexpr size_t kColor = 0, kIllumination = 4, kDisplay = 8, kPositionX = 12, kPositionY = 16;
constexpr size_t kRotation2D = 20, kScaleX2D = 24, kScaleY2D = 28, kPlacement = 32, kScaleFit = 34;
constexpr size_t kPositionZ = 20, kRotation3D = 24, kScale3D = 36;
} // namespace castdata

namespace image {
constexpr size_t kInitialCrop0 = 36, kInitialCrop1 = 38, kCropCount0 = 40, kCropCount1 = 42;
constexpr size_t kCrops0 = 48, kCrops1 = 56, kText = 64, kEffect = 72, kEffectData = 80, kSize = 88;
} // namespace image

namespace slice {
constexpr size_t kColumns = 44, kRows = 46, kFixedColumns = 48, kFixedRows = 50, kCropCount = 52;
constexpr size_t kCrops = 56, kEffect = 64, kEffectData = 72, kHeaderSize = 80;
constexpr size_t kCellSize = 40, kCellCrop = 36;
constexpr uint16_t kNoCrop = 0xffff;
} // namespace slice

namespace reference {
constexpr size_t kLayer = 0, kSize = 24;
} // namespace reference

namespace text {
constexpr size_t kString = 8, kGlyphMap = 40, kSize = 48;
constexpr size_t kGlyphCount = 16, kGlyphs = 24, kGlyphMapSize = 32, kGlyphSize = 8, kGlyphCell = 2;
} // namespace text

namespace effect {
constexpr uint32_t kKindMask = 0xf, kBlur = 1, kReflect = 2;
constexpr size_t kBlurSize = 40, kReflectSize = 48;
} // namespace effect

// Cell reference / crop table entry: texture list, texture, cell (s16 each; -1 = none).
constexpr size_t kCellRefSize = 6;

namespace animation {
constexpr size_t kName = 0x00, kId = 0x08, kBindingCount = 0x0c, kEndFrame = 0x10;
constexpr size_t kBindings = 0x18, kLoop = 0x28, kSize = 48;
constexpr size_t kBindingCastId = 0, kBindingTrackCount = 2, kBindingTracks = 8, kBindingSize = 16;
} // namespace animation

namespace track {
constexpr size_t kProperty = 0, kKeyCount = 2, kFlags = 4, kFirst = 8, kLast = 12, kKeys = 16, kSize = 24;
} // namespace track

namespace texlist {
constexpr size_t kName = 0x00, kTextureCount = 0x08, kTextures = 0x10, kSize = 32;
} // namespace texlist

namespace texture {
// The 4 bytes at 0x08 carry the texture's cell count, which the game itself never needs.
constexpr size_t kName = 0x00, kCellCount = 0x08, kWidth = 0x0c, kHeight = 0x0e, kFlags = 0x10;
constexpr size_t kCells = 0x18, kSize = 40, kCellSize = 16;
} // namespace texture

} // namespace Flitmark::rec
