/*
 * Turns DDS image data into device textures. The main path reads the header, describes the image
 * as dimension, format, array size and level count, then lays a table of subresources over the
 * caller's data without copying it. Validation follows the same path but stops before creating
 * anything. A separate path converts plain RGB layouts that have no matching format into 32-bit
 * RGBA first. Formats are DXGI format numbers throughout, with 0 meaning none.
 */
#include "graphic/DdsLoader.h"

#include "platform/MainWindow.h"
#include "platform/ByteReader.h"
#include "runtime/Memory.h"

namespace Dds {

namespace {

// The first character lands in the low byte, so DXT1 gives 0x31545844, the value of those four
// bytes read as a little-endian word. The casts to uint8_t keep a negative char from spreading its
// sign into the higher bytes.
constexpr uint32_t fourCc(char a, char b, char c, char d)
{
    return uint32_t(uint8_t(a)) | uint32_t(uint8_t(b)) << 8 | uint32_t(uint8_t(c)) << 16 | uint32_t(uint8_t(d)) << 24;
}

bool inRange(uint32_t value, uint32_t low, uint32_t high) { return value >= low && value <= high; }

bool masksAre(const PixelFormat& pf, uint32_t r, uint32_t g, uint32_t b, uint32_t a)
{
    return pf.rMask == r && pf.gMask == g && pf.bMask == b && pf.aMask == a;
}

} // namespace

// The bytes must start after the four-byte magic. Fields are read strictly in file order, so the
// order of these lines is the layout. dx10 is filled only when the pixel format announces the
// extra header; hasDx10 is not written when the base header is cut short.
bool readHeader(const void* bytes, size_t size, Header* header, HeaderDx10* dx10, bool* hasDx10)
{
    ByteReader reader(bytes, size);
    header->size = reader.u32();
    header->flags = reader.u32();
    header->height = reader.u32();
    header->width = reader.u32();
    header->pitchOrLinearSize = reader.u32();
    header->depth = reader.u32();
    header->mipMapCount = reader.u32();
    reader.skip(11 * 4);
    PixelFormat& pf = header->pixelFormat;
    pf.size = reader.u32();
    pf.flags = reader.u32();
    pf.fourCc = reader.u32();
    pf.bitCount = reader.u32();
    pf.rMask = reader.u32();
    pf.gMask = reader.u32();
    pf.bMask = reader.u32();
    pf.aMask = reader.u32();
    header->caps = reader.u32();
    header->caps2 = reader.u32();
    // These three words complete the header: 7 fields, 11 skipped words, 8 pixel format words, 2
    // caps words and 3 more make 31 words, or 124 bytes.
    reader.skip(3 * 4);
    if (!reader.ok()) return false;
    *hasDx10 = (pf.flags & kPixelFourCc) && pf.fourCc == kFourCcDx10;
    if (!*hasDx10) return true;
    dx10->format = reader.u32();
    dx10->resourceDimension = reader.u32();
    dx10->miscFlag = reader.u32();
    dx10->arraySize = reader.u32();
    dx10->miscFlags2 = reader.u32();
    return reader.ok();
}

// Returns 0 for a number outside 1 to 115, which callers take as an unknown format. Whatever no
// earlier test claims has 32 bits, so a new exception must be placed before the last return. Block
// formats give their average: 4 bits for an 8-byte block of 16 texels.
uint32_t bitsPerPixel(uint32_t f)
{
    if (f == 0 || f > 115) return 0;
    if (inRange(f, 1, 4)) return 128;
    if (inRange(f, 5, 8)) return 96;
    if (inRange(f, 9, 22) || f == 102 || f == 108 || f == 109) return 64;
    if (inRange(f, 48, 59) || f == 85 || f == 86 || f == 114 || f == 115) return 16;
    if (inRange(f, 60, 65) || inRange(f, 73, 78) || inRange(f, 82, 84) || inRange(f, 94, 99) || inRange(f, 111, 113))
        return 8;
    if (inRange(f, 70, 72) || inRange(f, 79, 81)) return 4;
    if (f == 66) return 1;
    if (f == 103 || f == 106 || f == 110) return 12;
    if (f == 104 || f == 105) return 24;
    return 32;
}

// Gives the bytes of one row (a row of blocks for block formats) and of one depth slice of one
// level. The arithmetic is 64-bit so that large sizes do not wrap before the caller compares them
// with the data size.
void surfaceInfo(uint32_t width, uint32_t height, uint32_t f, uint64_t* rowPitch, uint64_t* bytes)
{
    const uint64_t w = width;
    const uint64_t h = height;
    uint64_t pitch = 0;
    uint64_t size = 0;
    const bool bc8 = inRange(f, 70, 72) || inRange(f, 79, 81);
    const bool bc16 = inRange(f, 73, 78) || inRange(f, 82, 84) || inRange(f, 94, 99);
    if (bc8 || bc16) {
        // Partial blocks count as whole ones. A 5 by 5 level of format 71 takes 2 by 2 blocks, so
        // the pitch is 16 and the size 32. A 1 by 1 level still takes a full block.
        const uint64_t blocksWide = w ? (w + 3) / 4 : 0;
        const uint64_t blocksHigh = h ? (h + 3) / 4 : 0;
        pitch = (blocksWide > 1 ? blocksWide : 1) * (bc8 ? 8 : 16);
        size = pitch * (blocksHigh > 1 ? blocksHigh : 1);
    } else if (f == 68 || f == 69 || f == 107) {
        // Two neighbouring pixels share one 4-byte group, so an odd width rounds up: 5 pixels take
        // 3 groups, 12 bytes.
        pitch = ((w + 1) / 2) * 4;
        size = pitch * h;
    } else if (f == 108 || f == 109) {
        pitch = ((w + 1) / 2) * 8;
        size = pitch * h;
    } else if (f == 103 || f == 106 || f == 104 || f == 105) {
        pitch = ((w + 1) / 2) * (f == 103 || f == 106 ? 2 : 4);
        // A full-height plane is followed by a second one of half its size. For format 103 at 4 by
        // 4 the pitch is 4 and the size 16 + 8 = 24 bytes, which matches 12 bits per pixel.
        size = pitch * h + (pitch * h) / 2;
    } else if (f == 110) {
        pitch = ((w + 3) / 4) * 4;
        size = pitch * h * 2;
    } else {
        // Rows round up to whole bytes: 9 pixels of the 1-bit format 66 take (9 + 7) / 8 = 2
        // bytes.
        pitch = (w * bitsPerPixel(f) + 7) / 8;
        size = pitch * h;
    }
    *rowPitch = pitch;
    *bytes = size;
}

// Maps a header without the DX10 extension to a format, or 0 when none fits. The flags are tested
// in a fixed order and the first one set decides alone: RGB with unknown masks returns 0 even if a
// four-character code is present. The masks must match exactly, alpha included.
uint32_t formatFromPixelFormat(const PixelFormat& pf)
{
    if (pf.flags & kPixelRgb) {
        if (pf.bitCount == 32) {
            if (masksAre(pf, 0xff, 0xff00, 0xff0000, 0xff000000)) return 28;
            if (masksAre(pf, 0xffff, 0xffff0000, 0, 0)) return 35;
            if (masksAre(pf, 0xff0000, 0xff00, 0xff, 0xff000000)) return 87;
            if (masksAre(pf, 0xff0000, 0xff00, 0xff, 0)) return 88;
            if (masksAre(pf, 0x3ff00000, 0xffc00, 0x3ff, 0xc0000000)) return 24;
            if (masksAre(pf, 0xffffffff, 0, 0, 0)) return 41;
        } else if (pf.bitCount == 16) {
            if (masksAre(pf, 0x7c00, 0x3e0, 0x1f, 0x8000)) return 86;
            if (masksAre(pf, 0xf800, 0x7e0, 0x1f, 0)) return 85;
            if (masksAre(pf, 0xf00, 0xf0, 0xf, 0xf000)) return 115;
        }
        // 24-bit RGB and other layouts have no format here.
        return 0;
    }
    if (pf.flags & kPixelLuminance) {
        if (pf.bitCount == 8 && masksAre(pf, 0xff, 0, 0, 0)) return 61;
        if (pf.bitCount == 16 && masksAre(pf, 0xffff, 0, 0, 0)) return 56;
        if (pf.bitCount == 16 && masksAre(pf, 0xff, 0, 0, 0xff00)) return 49;
        return 0;
    }
    if (pf.flags & kPixelAlpha) return pf.bitCount == 8 ? 65 : 0;
    if (pf.flags & kPixelFourCc) {
        switch (pf.fourCc) {
        case fourCc('D', 'X', 'T', '1'): return 71;
        // DXT2 and DXT4 differ from DXT3 and DXT5 only in having premultiplied alpha. The format
        // number cannot carry that, so the distinction is dropped here.
        case fourCc('D', 'X', 'T', '2'):
        case fourCc('D', 'X', 'T', '3'): return 74;
        case fourCc('D', 'X', 'T', '4'):
        case fourCc('D', 'X', 'T', '5'): return 77;
        case fourCc('A', 'T', 'I', '1'):
        case fourCc('B', 'C', '4', 'U'): return 80;
        case fourCc('B', 'C', '4', 'S'): return 81;
        case fourCc('A', 'T', 'I', '2'):
        case fourCc('B', 'C', '5', 'U'): return 83;
        case fourCc('B', 'C', '5', 'S'): return 84;
        case fourCc('R', 'G', 'B', 'G'): return 68;
        case fourCc('G', 'R', 'G', 'B'): return 69;
        case fourCc('Y', 'U', 'Y', '2'): return 107;
        // From here on the field holds a plain number instead of four characters.
        case 36: return 11;
        case 110: return 13;
        case 111: return 54;
        case 112: return 34;
        case 113: return 10;
        case 114: return 41;
        case 115: return 16;
        case 116: return 2;
        default: return 0;
        }
    }
    return 0;
}

// Checks the header and reduces both header kinds to one description; a null dx10 selects the
// older rules. On failure d may be partly filled, so it is to be used only after kOk. The limits
// enforced here also bound the loops and the table size in the functions that follow.
int32_t describe(const Header& header, const HeaderDx10* dx10, Description* d)
{
    *d = Description{};
    d->width = header.width;
    d->height = header.height;
    d->depth = 1;
    // A count of 0 means the file states no mip chain, which leaves the base level alone.
    d->mipCount = header.mipMapCount ? header.mipMapCount : 1;

    if (dx10) {
        d->arraySize = dx10->arraySize;
        if (d->arraySize == 0) return kErrorInvalidData;
        d->format = dx10->format;
        // Formats 111 to 114 do have a bit size, so the zero test alone would let them through.
        if (bitsPerPixel(d->format) == 0 || inRange(d->format, 111, 114)) return kErrorNotSupported;
        switch (dx10->resourceDimension) {
        case kDimension1D:
            if (header.height != 1) return kErrorInvalidData;
            d->height = 1;
            break;
        case kDimension2D:
            if (dx10->miscFlag & kMiscTextureCube) {
                // Tested before multiplying, since more than 715827882 cubes would wrap the 32-bit
                // count. The DX10 header counts whole cubes, so 2 cubes become 12 slices.
                if (d->arraySize > 0xFFFFFFFFu / 6) return kErrorNotSupported;
                d->arraySize *= 6;
                d->cube = true;
            }
            break;
        case kDimension3D:
            if (!(header.flags & kFlagVolume)) return kErrorInvalidData;
            if (d->arraySize > 1) return kErrorNotSupported;
            d->depth = header.depth;
            break;
        default:
            return kErrorNotSupported;
        }
        d->dimension = dx10->resourceDimension;
    } else {
        d->format = formatFromPixelFormat(header.pixelFormat);
        if (d->format == 0) return kErrorNotSupported;
        if (header.flags & kFlagVolume) {
            d->dimension = kDimension3D;
            d->depth = header.depth;
        } else {
            d->dimension = kDimension2D;
            if (header.caps2 & kCaps2Cubemap) {
                // The older header flags each face separately. A cube with some faces absent is
                // refused, because the slice count below assumes six.
                if ((header.caps2 & kCaps2AllFaces) != kCaps2AllFaces) return kErrorNotSupported;
                d->arraySize = 6;
                d->cube = true;
            }
        }
    }

    // Fifteen levels are a full chain for the largest side accepted below: 16384 is 2 to the 14th,
    // which halves down to 1 in 14 steps.
    if (d->mipCount > 15) return kErrorNotSupported;
    // A texture without texels cannot be made.
    if (d->width == 0 || d->height == 0 || d->depth == 0) return kErrorInvalidData;

    switch (d->dimension) {
    case kDimension1D:
        if (d->arraySize > 2048 || d->width > 16384) return kErrorNotSupported;
        break;
    case kDimension2D:
        if (d->arraySize > 2048 || d->width > 16384 || d->height > 16384) return kErrorNotSupported;
        break;
    case kDimension3D:
        if (d->arraySize > 1 || d->width > 2048 || d->height > 2048 || d->depth > 2048) return kErrorNotSupported;
        break;
    }
    return kOk;
}

// Fills the table slice by slice, each with its levels from large to small, which is also the
// order of the data. Levels with a side above maxSize are left out, and the out sizes become those
// of the first level kept. A maxSize of 0 keeps everything. Entries point into data, so it must
// outlive the table's use. The table must hold mipCount * arraySize entries.
int32_t fillSubresources(const Description& d, uint32_t maxSize, const uint8_t* data, size_t dataSize,
                         Subresource* table, uint32_t* outWidth, uint32_t* outHeight, uint32_t* outDepth,
                         uint32_t* skipped)
{
    uint64_t offset = 0;
    uint32_t index = 0;
    *skipped = 0;
    *outWidth = *outHeight = *outDepth = 0;
    for (uint32_t slice = 0; slice < d.arraySize; ++slice) {
        uint32_t w = d.width, h = d.height, depth = d.depth;
        for (uint32_t level = 0; level < d.mipCount; ++level) {
            uint64_t rowPitch = 0, bytes = 0;
            surfaceInfo(w, h, d.format, &rowPitch, &bytes);
            if (d.mipCount <= 1 || maxSize == 0 || (w <= maxSize && h <= maxSize && depth <= maxSize)) {
                if (!*outWidth) {
                    *outWidth = w;
                    *outHeight = h;
                    *outDepth = depth;
                }
                table[index].data = data + offset;
                table[index].rowPitch = rowPitch;
                table[index].slicePitch = bytes;
                ++index;
            } else if (slice == 0) {
                ++*skipped;
            }
            // The level (all its depth slices) must lie inside the data before anything
            // reads it; both factors are below 2^40, so the product cannot overflow.
            const uint64_t levelBytes = bytes * depth;
            // Comparing levelBytes first keeps the subtraction from wrapping. With 100 bytes of
            // data, an offset of 64 and a level of 40 bytes, 64 exceeds 60 and the call fails. The
            // table may already hold entries then, including this level's.
            if (levelBytes > dataSize || offset > dataSize - levelBytes) return kErrorHandleEof;
            // The offset moves past skipped levels too, since their bytes are still in the data.
            offset += levelBytes;
            // Each side halves rounding down and stops at 1, so 5 goes to 2, then 1, and a long
            // thin image keeps valid sizes to its last level.
            w = w > 1 ? w / 2 : 1;
            h = h > 1 ? h / 2 : 1;
            depth = depth > 1 ? depth / 2 : 1;
        }
    }
    // Nothing is kept when even the smallest stored level exceeds maxSize, as with levels of 16384
    // and 8192 under a limit of 4096.
    return index ? kOk : kErrorInvalidData;
}

// Gives the largest side to keep when creation at full size has failed. The feature levels are
// tested in rising order, so each test only needs an upper bound.
uint32_t retryMaxSize(uint32_t featureLevel, const Description& d)
{
    const bool cube = d.cube;
    const bool volume = d.dimension == kDimension3D;
    if (featureLevel < kFeatureLevel9_3) return cube ? 512 : volume ? 256 : 2048;
    if (featureLevel < kFeatureLevel10_0) return cube ? 4096 : volume ? 256 : 4096;
    return cube ? 8192 : volume ? 2048 : 8192;
}

namespace {

// Headers and subresource table of one image; the table comes from the game's allocator.
struct Parsed {
    Description description;
    Subresource* table = nullptr;
    uint32_t records = 0;
    // Frees the table on every return path of the functions that hold a Parsed. Pass it by
    // pointer: a copy would free the same table twice.
    ~Parsed() { memFree(table); }
};

int32_t parse(const void* headerBytes, size_t headerSize, Parsed* parsed)
{
    Header header{};
    HeaderDx10 dx10{};
    bool hasDx10 = false;
    if (!headerBytes || !readHeader(headerBytes, headerSize, &header, &dx10, &hasDx10)) return kErrorInvalidData;
    const int32_t result = describe(header, hasDx10 ? &dx10 : nullptr, &parsed->description);
    if (result != kOk) return result;
    const Description& d = parsed->description;
    // describe allows at most 15 levels and 2048 slices, so this is at most 30720 and cannot
    // overflow. The table has room for every level, which lets a second fill with fewer levels
    // reuse it.
    parsed->records = d.mipCount * d.arraySize;
    parsed->table = static_cast<Subresource*>(memAlloc(sizeof(Subresource) * parsed->records, kHeapThreadDefault, 8, 1));
    return parsed->table ? kOk : kErrorOutOfMemory;
}

} // namespace

// Runs the checks of the main path without making a texture. The contents of data are not read,
// only its size matters. Format support is asked last here but before the layout in
// ddsCreateTexture, so an unsupported format with short data gives different errors in the two.
int32_t validate(const void* header, size_t headerBytes, const uint8_t* data, size_t dataSize)
{
    Parsed parsed;
    int32_t result = parse(header, headerBytes, &parsed);
    if (result != kOk) return result;
    uint32_t w = 0, h = 0, depth = 0, skipped = 0;
    result = fillSubresources(parsed.description, 0, data, dataSize, parsed.table, &w, &h, &depth, &skipped);
    if (result != kOk) return result;
    return GraphicDevice::textureFormatSupported(parsed.description.format) ? kOk : kErrorNotSupported;
}

} // namespace Dds

// Takes the header after the magic and the pixel data separately. The texture is reset first, so
// an early error leaves it in its default state. Creation is tried at full size, then once more
// without the largest levels.
int32_t ddsCreateTexture(void* device, const void* header, size_t headerBytes, const uint8_t* data, size_t dataSize,
                         GraphicDevice::Texture* texture)
{
    using namespace Dds;
    *texture = GraphicDevice::Texture{};
    Parsed parsed;
    int32_t result = parse(header, headerBytes, &parsed);
    if (result != kOk) return result;
    const Description& d = parsed.description;
    // Formats the device cannot make (typeless, video, palette layouts) are refused here,
    // never made as an empty texture.
    if (!GraphicDevice::textureFormatSupported(d.format)) return kErrorNotSupported;

    GraphicDevice::TextureDesc desc;
    desc.dimension = d.dimension;
    desc.format = d.format;
    desc.arraySize = d.arraySize;
    desc.cube = d.cube;
    uint32_t skipped = 0;
    result = fillSubresources(d, 0, data, dataSize, parsed.table, &desc.width, &desc.height, &desc.depth, &skipped);
    if (result != kOk) return result;
    desc.mipLevels = d.mipCount - skipped;
    // Checked only after header and data, so a bad image reports its own error even without a
    // device.
    if (!device) return kErrorInvalidArg;
    if (GraphicDevice::createTexture(desc, parsed.table, texture)) return kOk;
    // With a single level there is nothing to drop, and a second attempt would be identical.
    if (d.mipCount <= 1) return kErrorInvalidArg;

    // Too large for this device: drop the levels above what its feature level takes.
    result = fillSubresources(d, retryMaxSize(d3dFeatureLevel, d), data, dataSize, parsed.table, &desc.width,
                              &desc.height, &desc.depth, &skipped);
    if (result != kOk) return result;
    // The sizes in desc now belong to the first level kept. A 16384 square image with 15 levels
    // under a limit of 8192 skips one and is made as 8192 with 14 levels.
    desc.mipLevels = d.mipCount - skipped;
    return GraphicDevice::createTexture(desc, parsed.table, texture) ? kOk : kErrorInvalidArg;
}

namespace {

// The position and width of a channel mask (a mask of 0 reads as 255).
struct Channel {
    uint32_t mask = 0;
    uint32_t shift = 0;
    uint32_t max = 0;
    // Scales the channel to 0 to 255, rounding down. With mask 0x7c00 the shift is 10 and max 31,
    // so a stored 16 gives 16 * 255 / 31 = 131. The product is 64-bit because a wide mask times
    // 255 would overflow 32 bits.
    uint8_t read(uint32_t pixel) const
    {
        if (!mask) return 255;
        return uint8_t(uint64_t((pixel & mask) >> shift) * 255u / max);
    }
};

Channel channelOf(uint32_t mask)
{
    Channel c;
    c.mask = mask;
    // A zero mask has to leave here, since the loop below would never find a set bit. Its max
    // stays 0, which read avoids dividing by.
    if (!mask) return c;
    while (!(mask & 1u)) {
        mask >>= 1;
        ++c.shift;
    }
    // After the shift the mask itself is the channel's largest value: 0xff0000 gives shift 16 and
    // max 255. This relies on the mask's bits being contiguous.
    c.max = mask;
    return c;
}

} // namespace

// Unlike ddsCreateTexture this takes the whole image, magic included. It accepts a single 2D image
// with its mip chain, expands each pixel to four bytes in RGBA order and creates the texture from
// that temporary copy.
int32_t ddsCreateConvertedTexture(const uint8_t* image, size_t size, GraphicDevice::Texture* texture)
{
    using namespace Dds;
    *texture = GraphicDevice::Texture{};
    // This minimum also keeps the subtraction that yields dataSize from wrapping.
    if (!image || size < 4 + kHeaderSize) return kErrorInvalidArg;
    ByteReader magic(image, 4);
    if (magic.u32() != kMagic) return kErrorInvalidArg;
    Header header{};
    HeaderDx10 dx10{};
    bool hasDx10 = false;
    if (!readHeader(image + 4, size - 4, &header, &dx10, &hasDx10) || hasDx10) return kErrorInvalidArg;
    const PixelFormat& pf = header.pixelFormat;
    // Only the plain RGB layouts the loader has no format for: 24-bit RGB and 32-bit
    // RGB without alpha in red-first order.
    if (header.size != kHeaderSize || pf.size != 32 || !(pf.flags & kPixelRgb)) return kErrorInvalidArg;
    const bool rgb24 = pf.bitCount == 24;
    const bool xbgr = pf.bitCount == 32 && masksAre(pf, 0xff, 0xff00, 0xff0000, 0);
    if (!rgb24 && !xbgr) return kErrorInvalidArg;
    if ((header.flags & kFlagVolume) || (header.caps2 & kCaps2Cubemap)) return kErrorInvalidArg;
    // A zero mask reads as 255, so a colour channel without one would come out fully lit.
    if (!pf.rMask || !pf.gMask || !pf.bMask) return kErrorInvalidArg;
    const uint32_t mipCount = header.mipMapCount ? header.mipMapCount : 1;
    if (header.width == 0 || header.height == 0 || header.width > 16384 || header.height > 16384 || mipCount > 15)
        return kErrorInvalidArg;

    const uint32_t bytesPerPixel = pf.bitCount / 8;
    const Channel r = channelOf(pf.rMask), g = channelOf(pf.gMask), b = channelOf(pf.bMask);
    // The alpha mask counts only when the alpha flag is set. Otherwise it becomes 0 and every
    // pixel reads as opaque.
    const Channel a = channelOf(pf.aMask & ((pf.flags & kPixelAlpha) ? 0xFFFFFFFFu : 0u));

    // Every level is checked against the data before anything is converted.
    const uint8_t* data = image + 4 + kHeaderSize;
    const uint64_t dataSize = size - 4 - kHeaderSize;
    uint64_t sourceBytes = 0, convertedBytes = 0;
    for (uint32_t level = 0, w = header.width, h = header.height; level < mipCount; ++level) {
        // Rows are taken as tightly packed, and the header's pitch is not used. A 3 by 2 level at
        // 24 bits needs 18 source bytes and becomes 24.
        sourceBytes += uint64_t(w) * h * bytesPerPixel;
        convertedBytes += uint64_t(w) * h * 4;
        w = w > 1 ? w / 2 : 1;
        h = h > 1 ? h / 2 : 1;
    }
    if (sourceBytes > dataSize) return kErrorHandleEof;

    uint8_t* pixels = static_cast<uint8_t*>(memAlloc(convertedBytes, kHeapThreadDefault, 16, 0));
    GraphicDevice::SubresourceData* table =
        static_cast<GraphicDevice::SubresourceData*>(memAlloc(sizeof(GraphicDevice::SubresourceData) * mipCount,
                                                              kHeapThreadDefault, 8, 0));
    // Either allocation may have failed alone, so both pointers are released.
    if (!pixels || !table) {
        memFree(pixels);
        memFree(table);
        return kErrorOutOfMemory;
    }
    const uint8_t* in = data;
    uint8_t* out = pixels;
    for (uint32_t level = 0, w = header.width, h = header.height; level < mipCount; ++level) {
        // All levels share one buffer, and each entry records where its level starts before out
        // moves on.
        table[level] = {out, uint64_t(w) * 4, uint64_t(w) * h * 4};
        for (uint64_t i = 0, n = uint64_t(w) * h; i < n; ++i, in += bytesPerPixel, out += 4) {
            uint32_t pixel = uint32_t(in[0]) | uint32_t(in[1]) << 8 | uint32_t(in[2]) << 16;
            // The fourth byte is read only for 32-bit pixels; for 24-bit ones it belongs to the
            // next pixel, and after the last pixel it may lie past the data. Bytes 0x10, 0x20,
            // 0x30 form 0x302010, so a red mask of 0xff0000 picks 0x30.
            if (bytesPerPixel == 4) pixel |= uint32_t(in[3]) << 24;
            out[0] = r.read(pixel);
            out[1] = g.read(pixel);
            out[2] = b.read(pixel);
            out[3] = a.read(pixel);
        }
        w = w > 1 ? w / 2 : 1;
        h = h > 1 ? h / 2 : 1;
    }
    GraphicDevice::TextureDesc desc;
    desc.dimension = kDimension2D;
    desc.width = header.width;
    desc.height = header.height;
    desc.mipLevels = mipCount;
    // Format 28 is the one formatFromPixelFormat gives for red in the first byte and alpha in the
    // last, the order written above.
    desc.format = 28;
    const bool made = GraphicDevice::createTexture(desc, table, texture);
    // Both buffers go whether or not creation worked, so createTexture must have finished with the
    // pixels when it returns.
    memFree(pixels);
    memFree(table);
    return made ? kOk : kErrorInvalidArg;
}
