/*
 * Encodes RGBA8 images as DDS files, and also writes BMP files and texture packs, all through
 * ByteWriter in its default little-endian order. ddsWrite cuts each surface into depth slices,
 * encodes them with ddsEncodeSurface and passes the joined bytes to ddsWriteRaw, which puts the
 * headers in front without examining them. Formats are DXGI numbers: compressed ones go through
 * the 4x4 block encoders, the others pixel by pixel. The header table also covers a format without
 * an encoder, 107, so ddsWriteRaw can describe a payload that ddsWrite refuses by throwing.
 */
#include "DdsWriter.h"

#include "ByteWriter.h"
#include "SaveDataWriter.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <stdexcept>

namespace Formats {

namespace {

// The first character sits in the lowest byte, so a little-endian u32 writes the four in reading
// order. The uint8_t casts keep a negative char from smearing its sign over the higher bytes.
constexpr uint32_t fourCc(char a, char b, char c, char d)
{
    return uint32_t(uint8_t(a)) | uint32_t(uint8_t(b)) << 8 | uint32_t(uint8_t(c)) << 16 | uint32_t(uint8_t(d)) << 24;
}

// [SECTION] Pixel encoders

uint16_t halfFromFloat(float value)
{
    // Values here are 0..1 or small signed numbers: normal halves, rounded to nearest.
    if (value == 0.0f) return 0;
    // Moves the exponent from bias 127 to bias 15 and keeps the top 10 of 23 mantissa bits: 0.5
    // has exponent field 126, which becomes 14, giving 0x3800. Large exponents are not checked, so
    // inputs must stay well below 65536.
    uint32_t bits;
    std::memcpy(&bits, &value, 4);
    const uint32_t sign = (bits >> 16) & 0x8000u;
    int32_t exponent = int32_t((bits >> 23) & 0xff) - 127 + 15;
    uint32_t mantissa = bits & 0x7fffffu;
    // Anything under 2^-14 becomes a signed zero instead of a subnormal. The smallest nonzero
    // value unit() gives is 1/255, far above that.
    if (exponent <= 0) return uint16_t(sign);
    uint32_t half = sign | uint32_t(exponent) << 10 | (mantissa >> 13);
    // The highest dropped bit decides the rounding. A carry out of a full mantissa runs into the
    // exponent, which is the correct next value.
    if (mantissa & 0x1000u) ++half;
    return uint16_t(half);
}

void putFloat(ByteWriter& w, float value)
{
    uint32_t bits;
    std::memcpy(&bits, &value, 4);
    w.u32(bits);
}

float unit(uint8_t value) { return float(value) / 255.0f; }
// Adding 127, about half the divisor, rounds to nearest, and 255 maps exactly to `top`:
// scaled(128, 31) is 4095 / 255 = 16.
uint32_t scaled(uint8_t value, uint32_t top) { return (uint32_t(value) * top + 127) / 255; }
int16_t snorm16(uint8_t value)
{
    // The byte is taken as two's complement, so 128 to 255 mean -128 to -1. The byte -128 scales
    // to -33025, which without the clamp would wrap to a positive 16-bit number.
    const int s = int8_t(value);
    const int v = int(std::lround(double(s) / 127.0 * 32767.0));
    return int16_t(std::clamp(v, -32767, 32767));
}

// [SECTION] Block encoders

struct Color565 {
    // `packed` is what the file stores; r, g and b are the same colour widened back to 8 bits, so
    // that texels are compared with what a decoder shows and not with the unrounded endpoint.
    uint16_t packed;
    int r, g, b;
};

Color565 to565(int r, int g, int b)
{
    const uint16_t r5 = uint16_t(std::clamp((r * 31 + 127) / 255, 0, 31));
    const uint16_t g6 = uint16_t(std::clamp((g * 63 + 127) / 255, 0, 63));
    const uint16_t b5 = uint16_t(std::clamp((b * 31 + 127) / 255, 0, 31));
    // The top bits are repeated at the bottom so that the full range is reached: 31 gives 248 + 7
    // = 255, and 16 gives 128 + 4 = 132.
    return {uint16_t(r5 << 11 | g6 << 5 | b5), (r5 << 3) | (r5 >> 2), (g6 << 2) | (g6 >> 4), (b5 << 3) | (b5 >> 2)};
}

// One 4x4 block of RGBA8 texels, edges repeated.
void gatherBlock(const RgbaImage& image, uint32_t bx, uint32_t by, uint8_t texels[16][4])
{
    for (uint32_t y = 0; y < 4; ++y) {
        for (uint32_t x = 0; x < 4; ++x) {
            // In an image 5 texels wide the second block covers columns 4 to 7, and all four read
            // column 4. The padding thus adds no new colours to the block.
            const uint32_t sx = std::min(bx * 4 + x, image.width - 1);
            const uint32_t sy = std::min(by * 4 + y, image.height - 1);
            std::memcpy(texels[y * 4 + x], image.at(sx, sy), 4);
        }
    }
}

// The colour half of BC1..BC3: endpoints from the per-channel minimum and maximum.
void encodeColorBlock(ByteWriter& w, const uint8_t texels[16][4], bool allowTransparent)
{
    bool transparent = false;
    int lo[3] = {255, 255, 255}, hi[3] = {0, 0, 0};
    for (int i = 0; i < 16; ++i) {
        // These texels get index 3 whatever their colour, so they must not stretch the range
        // between the endpoints.
        if (allowTransparent && texels[i][3] < 128) {
            transparent = true;
            continue;
        }
        for (int c = 0; c < 3; ++c) {
            lo[c] = std::min(lo[c], int(texels[i][c]));
            hi[c] = std::max(hi[c], int(texels[i][c]));
        }
    }
    // Still holding the starting values means that every texel was transparent; both endpoints
    // then become black.
    if (lo[0] > hi[0]) lo[0] = lo[1] = lo[2] = hi[0] = hi[1] = hi[2] = 0;
    // hi is at least lo in each channel, so `a` starts out no smaller than `b`, and the swap below
    // takes effect only for blocks with transparent texels.
    Color565 a = to565(hi[0], hi[1], hi[2]);
    Color565 b = to565(lo[0], lo[1], lo[2]);
    // Four colours need color0 > color1; three colours and transparency need color0 <= color1.
    if (transparent ? a.packed > b.packed : a.packed < b.packed) std::swap(a, b);
    int palette[4][3];
    const int endpoints[2][3] = {{a.r, a.g, a.b}, {b.r, b.g, b.b}};
    // Equal endpoints cannot select the four-colour mode, so such a block is treated as one flat
    // colour.
    const bool four = !transparent && a.packed != b.packed;
    for (int c = 0; c < 3; ++c) {
        palette[0][c] = endpoints[0][c];
        palette[1][c] = endpoints[1][c];
        // Between 255 and 0 the four-colour mode gives 170 and 85, and the three-colour mode gives
        // the midpoint 127.
        palette[2][c] = four ? (2 * endpoints[0][c] + endpoints[1][c]) / 3 : (endpoints[0][c] + endpoints[1][c]) / 2;
        palette[3][c] = four ? (endpoints[0][c] + 2 * endpoints[1][c]) / 3 : 0;
    }
    uint32_t indices = 0;
    for (int i = 0; i < 16; ++i) {
        uint32_t best = 0;
        if (transparent && texels[i][3] < 128) {
            best = 3;
        } else {
            int bestDistance = 1 << 30;
            // With transparency, index 3 is left out of the search because it decodes as
            // transparent: a dark opaque texel choosing it would vanish. A flat block uses index 0
            // alone.
            const int choices = four ? 4 : (transparent ? 3 : 1);
            for (int p = 0; p < choices; ++p) {
                int distance = 0;
                for (int c = 0; c < 3; ++c) distance += (palette[p][c] - texels[i][c]) * (palette[p][c] - texels[i][c]);
                if (distance < bestDistance) {
                    bestDistance = distance;
                    best = uint32_t(p);
                }
            }
        }
        // Two bits a texel, the first texel lowest: texel 5 takes bits 10 and 11.
        indices |= best << (2 * i);
    }
    w.u16(a.packed);
    w.u16(b.packed);
    w.u32(indices);
}

// One channel as a BC4 block (also BC3's alpha and each half of BC5).
void encodeChannelBlock(ByteWriter& w, const uint8_t texels[16][4], int channel, bool isSigned)
{
    int values[16];
    // The starting limits lie outside both the signed and the unsigned range, so the first texel
    // replaces them.
    int lo = 1 << 10, hi = -(1 << 10);
    for (int i = 0; i < 16; ++i) {
        values[i] = isSigned ? int(int8_t(texels[i][channel])) : int(texels[i][channel]);
        // In signed blocks -128 and -127 both stand for -1.0; using only -127 keeps the
        // interpolation below in step with that.
        if (isSigned && values[i] == -128) values[i] = -127;
        lo = std::min(lo, values[i]);
        hi = std::max(hi, values[i]);
    }
    // Storing the larger endpoint first selects the mode with six values in between. For 70 and 0
    // these are 60, 50, 40, 30, 20 and 10.
    int palette[8] = {hi, lo};
    for (int i = 2; i < 8; ++i) palette[i] = ((8 - i) * hi + (i - 1) * lo) / 7;
    uint64_t indices = 0;
    for (int i = 0; i < 16; ++i) {
        uint64_t best = 0;
        // Equal endpoints select the other mode, in which the last two entries are fixed extremes.
        // Index 0 is right for every texel here, so the search is skipped.
        if (hi != lo) {
            int bestDistance = 1 << 30;
            for (int p = 0; p < 8; ++p) {
                const int distance = std::abs(palette[p] - values[i]);
                if (distance < bestDistance) {
                    bestDistance = distance;
                    best = uint64_t(p);
                }
            }
        }
        indices |= best << (3 * i);
    }
    w.u8(uint8_t(hi));
    w.u8(uint8_t(lo));
    // Sixteen 3-bit indices fill 48 bits, written as six bytes from the lowest up.
    for (int i = 0; i < 6; ++i) w.u8(uint8_t(indices >> (8 * i)));
}

bool isBlockFormat(uint32_t f)
{
    // Covers every BC format number, including typeless ones and BC6H and BC7. ddsSurfaceBytes can
    // size them all, while ddsEncodeSurface throws for those without a case of its own.
    return (f >= 70 && f <= 84) || (f >= 94 && f <= 99);
}

} // namespace

// `rgba` is copied in the machine's byte order, so on a little-endian machine red is the lowest
// byte: 0xFF0000FF is opaque red.
RgbaImage makeImage(uint32_t width, uint32_t height, uint32_t rgba)
{
    RgbaImage image;
    image.width = width;
    image.height = height;
    image.pixels.resize(size_t(width) * height * 4);
    for (size_t i = 0; i < size_t(width) * height; ++i) std::memcpy(&image.pixels[i * 4], &rgba, 4);
    return image;
}

size_t ddsSurfaceBytes(uint32_t f, uint32_t width, uint32_t height)
{
    const size_t w = width, h = height;
    if (isBlockFormat(f)) {
        // BC1 and BC4 use 8 bytes a block, the others 16. Partial blocks count as whole ones, so a
        // 5 x 5 BC1 surface takes 2 x 2 x 8 = 32 bytes.
        const bool eight = (f >= 70 && f <= 72) || (f >= 79 && f <= 81);
        return std::max<size_t>(1, (w + 3) / 4) * std::max<size_t>(1, (h + 3) / 4) * (eight ? 8 : 16);
    }
    // Each pair of pixels takes 4 bytes and an odd width rounds up, so a row of 3 pixels takes 8
    // bytes.
    if (f == 68 || f == 69) return (w + 1) / 2 * 4 * h;
    size_t bytesPerPixel = 0;
    switch (f) {
    case 2: bytesPerPixel = 16; break;
    case 6: bytesPerPixel = 12; break;
    case 10: case 11: case 13: case 16: bytesPerPixel = 8; break;
    case 24: case 28: case 29: case 31: case 34: case 35: case 41: case 87: case 88: case 91: bytesPerPixel = 4; break;
    case 49: case 54: case 56: case 85: case 86: case 115: bytesPerPixel = 2; break;
    case 61: case 65: bytesPerPixel = 1; break;
    default: throw std::invalid_argument("the DDS writer has no encoder for this format");
    }
    return w * h * bytesPerPixel;
}

// Rows or blocks follow one another without padding, which keeps the result as long as
// ddsSurfaceBytes says for the same size.
std::vector<uint8_t> ddsEncodeSurface(uint32_t f, const RgbaImage& image)
{
    ByteWriter w;
    if (isBlockFormat(f)) {
        const uint32_t blocksWide = std::max(1u, (image.width + 3) / 4);
        const uint32_t blocksHigh = std::max(1u, (image.height + 3) / 4);
        uint8_t texels[16][4];
        for (uint32_t by = 0; by < blocksHigh; ++by) {
            for (uint32_t bx = 0; bx < blocksWide; ++bx) {
                gatherBlock(image, bx, by, texels);
                switch (f) {
                case 71: case 72:
                    encodeColorBlock(w, texels, true);
                    break;
                case 74: case 75: {
                    uint64_t alpha = 0;
                    // Only the top four bits of alpha are kept, without rounding: 0x7F becomes 7.
                    // The first texel goes into the lowest bits.
                    for (int i = 0; i < 16; ++i) alpha |= uint64_t(texels[i][3] >> 4) << (4 * i);
                    w.u64(alpha);
                    // Alpha has its own half of the block here, so the colour half must not spend
                    // an index on transparency.
                    encodeColorBlock(w, texels, false);
                    break;
                }
                case 77: case 78:
                    encodeChannelBlock(w, texels, 3, false);
                    encodeColorBlock(w, texels, false);
                    break;
                case 80: case 81:
                    // The signed variant differs in reading the texel bytes as two's complement,
                    // so the caller supplies them in that form.
                    encodeChannelBlock(w, texels, 0, f == 81);
                    break;
                case 83: case 84:
                    encodeChannelBlock(w, texels, 0, f == 84);
                    encodeChannelBlock(w, texels, 1, f == 84);
                    break;
                default:
                    throw std::invalid_argument("the DDS writer has no encoder for this block format");
                }
            }
        }
        return w.take();
    }

    if (f == 68 || f == 69) {
        // Two pixels per group sharing the first pixel's red and blue.
        for (uint32_t y = 0; y < image.height; ++y) {
            for (uint32_t x = 0; x < image.width; x += 2) {
                const uint8_t* p0 = image.at(x, y);
                // In an odd width the last pixel is paired with itself.
                const uint8_t* p1 = image.at(std::min(x + 1, image.width - 1), y);
                if (f == 68) {
                    w.u8(p0[0]); w.u8(p0[1]); w.u8(p0[2]); w.u8(p1[1]);
                } else {
                    w.u8(p0[1]); w.u8(p0[0]); w.u8(p1[1]); w.u8(p0[2]);
                }
            }
        }
        return w.take();
    }

    ddsSurfaceBytes(f, 1, 1);  // refuses formats without an encoder
    // The cases below must match the sizes listed in ddsSurfaceBytes: a format known there but
    // missing here would pass the check and write nothing.
    for (uint32_t y = 0; y < image.height; ++y) {
        for (uint32_t x = 0; x < image.width; ++x) {
            const uint8_t* p = image.at(x, y);
            const uint8_t r = p[0], g = p[1], b = p[2], a = p[3];
            switch (f) {
            case 2: putFloat(w, unit(r)); putFloat(w, unit(g)); putFloat(w, unit(b)); putFloat(w, unit(a)); break;
            case 6: putFloat(w, unit(r)); putFloat(w, unit(g)); putFloat(w, unit(b)); break;
            case 10: for (uint8_t v : {r, g, b, a}) w.u16(halfFromFloat(unit(v))); break;
            // Multiplying by 257 repeats the byte in both halves, so 0x80 becomes 0x8080 and 255
            // becomes exactly 65535.
            case 11: for (uint8_t v : {r, g, b, a}) w.u16(uint16_t(v * 257)); break;
            case 13: for (uint8_t v : {r, g, b, a}) w.u16(uint16_t(snorm16(v))); break;
            case 16: putFloat(w, unit(r)); putFloat(w, unit(g)); break;
            case 24: w.u32(scaled(r, 1023) | scaled(g, 1023) << 10 | scaled(b, 1023) << 20 | scaled(a, 3) << 30); break;
            // The three formats store the same bytes and differ only in how a reader interprets
            // them, so no conversion is made.
            case 28: case 29: case 31: w.u8(r); w.u8(g); w.u8(b); w.u8(a); break;
            case 34: w.u16(halfFromFloat(unit(r))); w.u16(halfFromFloat(unit(g))); break;
            case 35: w.u16(uint16_t(r * 257)); w.u16(uint16_t(g * 257)); break;
            case 41: putFloat(w, unit(r)); break;
            case 49: w.u8(r); w.u8(g); break;
            case 54: w.u16(halfFromFloat(unit(r))); break;
            case 56: w.u16(uint16_t(r * 257)); break;
            case 61: w.u8(r); break;
            case 65: w.u8(a); break;
            case 85: w.u16(uint16_t(scaled(r, 31) << 11 | scaled(g, 63) << 5 | scaled(b, 31))); break;
            // Alpha shrinks to one bit at the same threshold of 128 that BC1 blocks use.
            case 86: w.u16(uint16_t((a >= 128 ? 0x8000u : 0u) | scaled(r, 31) << 10 | scaled(g, 31) << 5 | scaled(b, 31))); break;
            // The X byte of BGRX is written as 0: readers must not take it for alpha.
            case 87: case 91: w.u8(b); w.u8(g); w.u8(r); w.u8(a); break;
            case 88: w.u8(b); w.u8(g); w.u8(r); w.u8(0); break;
            case 115: w.u16(uint16_t(scaled(a, 15) << 12 | scaled(r, 15) << 8 | scaled(g, 15) << 4 | scaled(b, 15))); break;
            default: break;
            }
        }
    }
    return w.take();
}

namespace {

// A row describes a pixel format either by bit count and channel masks or by a code in `fourCc`,
// with `flags` telling a reader which fields count.
struct LegacyForm {
    uint32_t format;
    uint32_t flags;
    uint32_t fourCc;
    uint32_t bitCount;
    uint32_t masks[4];
};

constexpr uint32_t kRgb = 0x40, kAlphaPixels = 0x1, kLuminance = 0x20000, kAlphaOnly = 0x2, kFourCcFlag = 0x4;

// Order matters where a format appears more than once, because the first row is the default: 74 is
// written as DXT3 unless DXT2 is asked for, and 41 by its mask unless code 114 is. The plain
// numbers in the code column are Direct3D 9 format numbers, which share that field with the
// character codes.
const LegacyForm kLegacyForms[] = {
    {28, kRgb | kAlphaPixels, 0, 32, {0xff, 0xff00, 0xff0000, 0xff000000}},
    {35, kRgb, 0, 32, {0xffff, 0xffff0000, 0, 0}},
    {87, kRgb | kAlphaPixels, 0, 32, {0xff0000, 0xff00, 0xff, 0xff000000}},
    {88, kRgb, 0, 32, {0xff0000, 0xff00, 0xff, 0}},
    {24, kRgb | kAlphaPixels, 0, 32, {0x3ff00000, 0xffc00, 0x3ff, 0xc0000000}},
    {41, kRgb, 0, 32, {0xffffffff, 0, 0, 0}},
    {86, kRgb | kAlphaPixels, 0, 16, {0x7c00, 0x3e0, 0x1f, 0x8000}},
    {85, kRgb, 0, 16, {0xf800, 0x7e0, 0x1f, 0}},
    {115, kRgb | kAlphaPixels, 0, 16, {0xf00, 0xf0, 0xf, 0xf000}},
    {61, kLuminance, 0, 8, {0xff, 0, 0, 0}},
    {56, kLuminance, 0, 16, {0xffff, 0, 0, 0}},
    {49, kLuminance | kAlphaPixels, 0, 16, {0xff, 0, 0, 0xff00}},
    {65, kAlphaOnly, 0, 8, {0, 0, 0, 0xff}},
    {71, kFourCcFlag, fourCc('D', 'X', 'T', '1'), 0, {}},
    {74, kFourCcFlag, fourCc('D', 'X', 'T', '3'), 0, {}},
    {74, kFourCcFlag, fourCc('D', 'X', 'T', '2'), 0, {}},
    {77, kFourCcFlag, fourCc('D', 'X', 'T', '5'), 0, {}},
    {77, kFourCcFlag, fourCc('D', 'X', 'T', '4'), 0, {}},
    {80, kFourCcFlag, fourCc('B', 'C', '4', 'U'), 0, {}},
    {80, kFourCcFlag, fourCc('A', 'T', 'I', '1'), 0, {}},
    {81, kFourCcFlag, fourCc('B', 'C', '4', 'S'), 0, {}},
    {83, kFourCcFlag, fourCc('B', 'C', '5', 'U'), 0, {}},
    {83, kFourCcFlag, fourCc('A', 'T', 'I', '2'), 0, {}},
    {84, kFourCcFlag, fourCc('B', 'C', '5', 'S'), 0, {}},
    {68, kFourCcFlag, fourCc('R', 'G', 'B', 'G'), 0, {}},
    {69, kFourCcFlag, fourCc('G', 'R', 'G', 'B'), 0, {}},
    {107, kFourCcFlag, fourCc('Y', 'U', 'Y', '2'), 0, {}},
    {11, kFourCcFlag, 36, 0, {}},
    {13, kFourCcFlag, 110, 0, {}},
    {54, kFourCcFlag, 111, 0, {}},
    {34, kFourCcFlag, 112, 0, {}},
    {10, kFourCcFlag, 113, 0, {}},
    {41, kFourCcFlag, 114, 0, {}},
    {16, kFourCcFlag, 115, 0, {}},
    {2, kFourCcFlag, 116, 0, {}},
};

const LegacyForm* legacyForm(uint32_t format, uint32_t wantedFourCc)
{
    // A wanted code of 0 accepts the first row of the format. Any other code has to match as well,
    // so a code that does not belong to the format gives null.
    for (const LegacyForm& form : kLegacyForms)
        if (form.format == format && (wantedFourCc == 0 || form.fourCc == wantedFourCc)) return &form;
    return nullptr;
}

void writeHeaders(ByteWriter& w, const DdsImage& image)
{
    w.u32(fourCc('D', 'D', 'S', ' '));
    // The bits for caps, height, width and pixel format are set in every file; those for mip count
    // and depth are added only when they apply.
    uint32_t flags = 0x1 | 0x2 | 0x4 | 0x1000;
    if (image.mipCount > 1) flags |= 0x20000;
    if (image.volume) flags |= 0x800000;
    // The header size leaves out the four magic bytes, so the pixels start at 128, or at 148 when
    // the 20-byte DX10 block follows.
    w.u32(124);
    w.u32(flags);
    w.u32(image.height);
    w.u32(image.width);
    w.u32(0);
    w.u32(image.depth);
    w.u32(image.mipCount);
    w.zeros(11 * 4);
    // Pixel format.
    w.u32(32);
    if (image.dx10) {
        // The DX10 code makes readers take the format from the extra block at the end, so bit
        // count and masks stay zero.
        w.u32(kFourCcFlag);
        w.u32(fourCc('D', 'X', '1', '0'));
        w.zeros(5 * 4);
    } else {
        const LegacyForm* form = legacyForm(image.format, image.fourCc);
        if (!form) throw std::invalid_argument("the format has no legacy DDS pixel format");
        w.u32(form->flags);
        w.u32(form->fourCc);
        w.u32(form->bitCount);
        for (uint32_t mask : form->masks) w.u32(mask);
    }
    uint32_t caps = 0x1000;
    if (image.mipCount > 1) caps |= 0x400008;
    if (image.cube || image.volume) caps |= 0x8;
    uint32_t caps2 = 0;
    // Marks the texture as a cube map with all six faces present.
    if (image.cube) caps2 |= 0x200 | 0xFC00;
    if (image.volume) caps2 |= 0x200000;
    w.u32(caps);
    w.u32(caps2);
    w.zeros(3 * 4);
    if (image.dx10) {
        w.u32(image.format);
        w.u32(image.dimension);
        w.u32(image.cube ? 0x4 : 0);
        w.u32(image.arraySize);
        w.u32(0);
    }
}

} // namespace

bool ddsHasLegacyForm(uint32_t format)
{
    return legacyForm(format, 0) != nullptr;
}

std::vector<uint8_t> ddsWriteRaw(const DdsImage& image, const std::vector<uint8_t>& payload)
{
    ByteWriter w;
    writeHeaders(w, image);
    w.raw(payload);
    return w.take();
}

std::vector<uint8_t> ddsWrite(const DdsImage& image)
{
    std::vector<uint8_t> payload;
    const uint32_t levels = std::max(1u, image.mipCount);
    for (size_t i = 0; i < image.surfaces.size(); ++i) {
        const RgbaImage& surface = image.surfaces[i];
        // Surfaces come as complete mip chains, one after another: with 3 levels, surface 4 is
        // level 1 of the second chain. A mip count of 0 is treated as 1.
        const uint32_t level = uint32_t(i % levels);
        const uint32_t depth = std::max(1u, image.depth >> level);
        const uint32_t height = std::max(1u, image.height >> level);
        // A volume level is one tall image with its slices stacked: a level of height 4 and depth
        // 2 needs a surface 8 rows high. Depth halves with each level down to 1, as height does.
        if (surface.height != height * depth) throw std::invalid_argument("a surface does not match its level's size");
        // Depth slices of a volume level are encoded one after another.
        for (uint32_t z = 0; z < depth; ++z) {
            RgbaImage slice = makeImage(surface.width, height);
            std::memcpy(slice.pixels.data(), surface.pixels.data() + size_t(z) * surface.width * height * 4, slice.pixels.size());
            const std::vector<uint8_t> bytes = ddsEncodeSurface(image.format, slice);
            payload.insert(payload.end(), bytes.begin(), bytes.end());
        }
    }
    return ddsWriteRaw(image, payload);
}

std::vector<uint8_t> bmpWrite(uint32_t width, int32_t height, uint16_t bitCount, const std::vector<uint8_t>& values,
                              bool coreHeader)
{
    // A negative height means that rows are stored top first. Widening before the negation keeps
    // the lowest int32_t from overflowing.
    const uint32_t rows = uint32_t(height < 0 ? -int64_t(height) : height);
    // Rows are padded to a multiple of 4 bytes: 3 pixels of 24 bits are 72 bits, which take 12
    // bytes.
    const size_t rowBytes = (size_t(width) * bitCount + 31) / 32 * 4;
    const uint32_t paletteEntries = bitCount <= 8 ? (1u << bitCount) : 0;
    const uint32_t entryBytes = coreHeader ? 3 : 4;
    const uint32_t headerBytes = coreHeader ? 12 : 40;
    // With the 40-byte header and 8 bits a pixel the pixels start at 14 + 40 + 256 * 4 = 1078.
    const uint32_t pixelOffset = 14 + headerBytes + paletteEntries * entryBytes;

    ByteWriter w;
    w.u8('B');
    w.u8('M');
    w.u32(uint32_t(pixelOffset + rowBytes * rows));
    w.u32(0);
    w.u32(pixelOffset);
    w.u32(headerBytes);
    if (coreHeader) {
        w.u16(uint16_t(width));
        w.u16(uint16_t(height));
        w.u16(1);
        w.u16(bitCount);
    } else {
        w.u32(width);
        w.u32(uint32_t(height));
        w.u16(1);
        w.u16(bitCount);
        w.u32(0);
        w.u32(uint32_t(rowBytes * rows));
        w.u32(2835);
        w.u32(2835);
        w.u32(paletteEntries);
        w.u32(0);
    }
    for (uint32_t i = 0; i < paletteEntries; ++i) {
        // The palette is an even grey ramp from 0 to 255, so a pixel's index sets its brightness:
        // with 4 bits, index i shows as i * 17.
        const uint8_t grey = uint8_t(paletteEntries > 1 ? i * 255 / (paletteEntries - 1) : 0);
        w.u8(grey);
        w.u8(grey);
        w.u8(grey);
        if (!coreHeader) w.u8(0);
    }
    for (uint32_t stored = 0; stored < rows; ++stored) {
        // Bottom-up files store the last row first.
        const uint32_t y = height < 0 ? stored : rows - 1 - stored;
        std::vector<uint8_t> row(rowBytes, 0);
        for (uint32_t x = 0; x < width; ++x) {
            // at() throws std::out_of_range when `values` holds fewer than width x rows entries.
            const uint8_t v = values.at(size_t(y) * width + x);
            if (bitCount == 24) {
                row[x * 3] = row[x * 3 + 1] = row[x * 3 + 2] = v;
            } else {
                // For depths up to 8 the leftmost pixel takes the highest bits: with 4 bits, pixel
                // 0 is shifted by 4 and pixel 1 by 0. The mask keeps an oversized value out of its
                // neighbour's bits.
                const size_t bit = size_t(x) * bitCount;
                const uint32_t shift = 8 - bitCount - uint32_t(bit % 8);
                row[bit / 8] |= uint8_t((v & ((1u << bitCount) - 1)) << shift);
            }
        }
        w.raw(row);
    }
    return w.take();
}

uint32_t texturePackHash(const std::string& name)
{
    // The same checksum as the save files': most significant bit first, 0x04C11DB7.
    return saveChecksum(reinterpret_cast<const uint8_t*>(name.data()), name.size());
}

std::vector<uint8_t> texturePackWrite(const std::vector<TexturePackEntry>& entries)
{
    ByteWriter w;
    w.zeros(8);
    w.u32(uint32_t(entries.size()));
    const size_t tableEnd = 12 + 12 * entries.size();
    // Images start on 16-byte boundaries. Two entries end the table at 36, so the first image goes
    // to 48; if it has 20 bytes, the second goes to 80.
    size_t imageAt = (tableEnd + 15) & ~size_t(15);
    std::vector<size_t> offsets;
    for (const TexturePackEntry& entry : entries) {
        offsets.push_back(imageAt);
        imageAt = (imageAt + entry.image.size() + 15) & ~size_t(15);
    }
    for (size_t i = 0; i < entries.size(); ++i) {
        const size_t entryStart = 12 + 12 * i;
        w.u32(texturePackHash(entries[i].name));
        // The stored offset counts from the entry's own start, not from the file's: entry 1 starts
        // at 24, so an image at 80 is stored as 56.
        w.u32(uint32_t(offsets[i] - entryStart));
        w.u32(uint32_t(entries[i].image.size()));
    }
    for (size_t i = 0; i < entries.size(); ++i) {
        // Fills the gap up to the planned position. The offsets were laid out in this same order,
        // so the size never exceeds the next one and the subtraction cannot wrap.
        w.zeros(offsets[i] - w.size());
        w.raw(entries[i].image);
    }
    return w.take();
}

} // namespace Formats
