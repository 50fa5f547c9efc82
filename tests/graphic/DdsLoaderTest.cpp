// The DDS loader: every supported format, legacy and extended headers, levels, arrays, cube
// maps and volumes, and the error codes of broken or unsupported files.
#include "support/HeadlessGraphics.h"

#include "formats/DdsWriter.h"
#include "graphic/DdsLoader.h"
#include "platform/MainWindow.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace dds_loader_test {

namespace {

using Formats::DdsImage;
using Formats::RgbaImage;

// Channel values exact in 5 and 6 bits (and so through BC1's endpoints).
const uint8_t kRedBlue[] = {0, 66, 132, 198, 255};
// Six bits widen to eight by repeating their top bits: 100000 becomes 10000010, which is 130.
const uint8_t kGreen[] = {0, 65, 130, 195, 255};
// Alphas exact in 2 and 4 bits.
const uint8_t kAlpha[] = {255, 170, 85, 0};

// pattern halves the source values of these formats and expectedTexel widens them again, so a
// signed format added to kFormats must be added here as well.
bool isSnorm(uint32_t f) { return f == 13 || f == 31 || f == 81 || f == 84; }

// An image of 4x4 blocks of two colours each, so that block compression is exact.
RgbaImage pattern(uint32_t width, uint32_t height, uint32_t format)
{
    RgbaImage image = Formats::makeImage(width, height);
    for (uint32_t y = 0; y < height; ++y) {
        for (uint32_t x = 0; x < width; ++x) {
            // The block number picks the colours of a 4x4 block, and the checkerboard bit adds 0
            // or 1, so a block holds two picks. For format 28 the texel (5, 0) has block 3 and
            // pick 4: red 255, green 255, blue 132 and alpha 0.
            const uint32_t block = (y / 4) * 7 + (x / 4) * 3;
            const uint32_t pick = block + ((x + y) & 1);
            // 4:2:2 pairs share red and blue.
            const uint32_t pair = (format == 68 || format == 69) ? block : pick;
            uint8_t* p = image.at(x, y);
            p[0] = kRedBlue[pair % 5];
            p[1] = kGreen[(pick * 2 + 1) % 5];
            p[2] = kRedBlue[(pair + 3) % 5];
            // Format 71 gets alpha of only 0 or 255, chosen per texel. The others take one alpha
            // for the whole block.
            p[3] = format == 71 ? (pick % 3 ? 255 : 0) : kAlpha[block % 4];
            // Halving brings 0..255 into 0..127, the non-negative half of a signed byte, so 255
            // becomes 127, its full scale.
            if (isSnorm(format))
                for (int c = 0; c < 4; ++c) p[c] = uint8_t(p[c] / 2);
        }
    }
    return image;
}

// The tolerance is the largest absolute difference that still passes, and it is shared by all four
// channels.
struct Expected {
    int value[4];
    int tolerance;
};

// What reading the texture back gives for a source texel.
Expected expectedTexel(uint32_t f, const uint8_t* p)
{
    int r = p[0], g = p[1], b = p[2], a = p[3];
    if (isSnorm(f)) {
        // Undoes the halving in pattern: 127 comes back as 255, and 66, stored as 33, comes back
        // as 66.
        auto widen = [](int v) { return int(std::lround(v / 127.0 * 255.0)); };
        // Format 81 keeps red only and format 84 red and green. A missing colour reads 0 and a
        // missing alpha 255.
        return {{widen(r), f == 81 ? 0 : widen(g), f == 81 || f == 84 ? 0 : widen(b), f == 81 || f == 84 ? 255 : widen(a)}, 3};
    }
    switch (f) {
    case 2: case 10: case 11: case 28: case 87: return {{r, g, b, a}, 1};
    case 6: return {{r, g, b, 255}, 1};
    case 88: return {{r, g, b, 0}, 0};
    case 24: return {{r, g, b, a}, 1};
    case 16: case 34: case 35: case 49: return {{r, g, 0, 255}, 1};
    case 41: case 54: case 56: case 61: case 80: return {{r, 0, 0, 255}, 1};
    case 83: return {{r, g, 0, 255}, 1};
    // The single channel holds the source's alpha, and it comes back in red.
    case 65: return {{a, 0, 0, 255}, 0};
    case 85: return {{r, g, b, 255}, 1};
    // One bit of alpha is left, so 170 reads as 255 and 85 as 0. The wider tolerance takes up the
    // coarser colour steps.
    case 86: return {{r, g, b, a >= 128 ? 255 : 0}, 5};
    case 115: return {{r, g, b, a}, 9};
    case 68: case 69: return {{r, g, b, 255}, 0};
    // A transparent texel loses its colour too: all four channels must be exactly 0.
    case 71: return a < 128 ? Expected{{0, 0, 0, 0}, 0} : Expected{{r, g, b, 255}, 1};
    case 74: return {{r, g, b, a}, 9};
    case 77: return {{r, g, b, a}, 1};
    }
    // A format without a case above is expected to return all four channels within one step.
    return {{r, g, b, a}, 1};
}

// legacy chooses the header the file is written with: true for the old one alone, false for the
// extended one.
struct FormatCase {
    uint32_t format;
    bool legacy;
};

// Formats 28, 71, 77, 83 and 87 appear twice so that both headers are tried. Formats 6 and 31 are
// tried with the extended header only.
const FormatCase kFormats[] = {
    {28, true}, {87, true}, {88, true}, {24, true}, {35, true}, {41, true}, {86, true}, {85, true}, {115, true},
    {61, true}, {56, true}, {49, true}, {65, true}, {71, true}, {74, true}, {77, true}, {80, true}, {81, true},
    {83, true}, {84, true}, {68, true}, {69, true}, {11, true}, {13, true}, {54, true}, {34, true}, {10, true},
    {16, true}, {2, true}, {6, false}, {31, false}, {28, false}, {71, false}, {77, false}, {83, false}, {87, false},
};

// Builds images, writes them to bytes and loads them as a file would be. It also keeps the
// device's feature level, which one test lowers, so that a failed assertion cannot leave it
// changed for later tests.
class DdsLoaderTest : public SharedRendererTest {
protected:
    // Load a whole file as the texture resource does: header after the magic, data after it.
    static int32_t load(const std::vector<uint8_t>& file, GraphicDevice::Texture* texture)
    {
        // Four bytes of magic and 124 of header must be there before anything is read from them.
        if (file.size() < 128) return -1;
        bool dx10 = false;
        Dds::Header header{};
        Dds::HeaderDx10 ext{};
        // Read here only to learn whether the 20-byte extension follows, which moves the pixel
        // data from 128 to 148. The header range passed on starts after the magic and so is 124 or
        // 144 bytes long.
        Dds::readHeader(file.data() + 4, file.size() - 4, &header, &ext, &dx10);
        const size_t dataAt = dx10 ? 148 : 128;
        return ddsCreateTexture(d3dDevice, file.data() + 4, dataAt - 4, file.data() + dataAt, file.size() - dataAt, texture);
    }
    static DdsImage image2D(uint32_t format, uint32_t w, uint32_t h, uint32_t mips, bool dx10)
    {
        DdsImage image;
        image.format = format;
        image.dx10 = dx10;
        image.width = w;
        image.height = h;
        image.mipCount = mips;
        // At least one surface is made even for a count of 0. Sides halve down to 1 at the least:
        // 16 x 8 with three levels gives 16 x 8, 8 x 4 and 4 x 2.
        for (uint32_t level = 0; level < std::max(1u, mips); ++level)
            image.surfaces.push_back(pattern(std::max(1u, w >> level), std::max(1u, h >> level), format));
        return image;
    }
    void TearDown() override
    {
        d3dFeatureLevel = savedLevel_;
        SharedRendererTest::TearDown();
    }
    // Taken when the fixture is constructed, before a test body can change the level.
    uint32_t savedLevel_ = d3dFeatureLevel;
};

// Every format makes the full trip: pattern, writer, loader, texture and read-back, with each
// texel compared against expectedTexel for both levels.
TEST_F(DdsLoaderTest, EveryFormatLoadsWithItsTexels)
{
    for (const FormatCase& c : kFormats) {
        SCOPED_TRACE(testing::Message() << "format " << c.format << (c.legacy ? " legacy" : " DX10"));
        // A format the driver refuses counts as a failure rather than a skip, but the remaining
        // formats still run.
        if (!GraphicDevice::textureFormatSupported(c.format)) {
            ADD_FAILURE() << "the driver does not take this format";
            continue;
        }
        // Two levels of 8 x 8 and 4 x 4 keep both made of whole 4x4 blocks, which the exactness of
        // pattern depends on.
        const DdsImage image = image2D(c.format, 8, 8, 2, !c.legacy);
        GraphicDevice::Texture texture;
        ASSERT_EQ(load(Formats::ddsWrite(image), &texture), Dds::kOk);
        EXPECT_EQ(texture.width, 8u);
        EXPECT_EQ(texture.height, 8u);
        EXPECT_EQ(texture.mipLevels, 2u);
        EXPECT_EQ(texture.format, c.format);
        for (uint32_t level = 0; level < 2; ++level) {
            const RgbaImage& source = image.surfaces[level];
            // Read-back is four bytes per texel with no padding between rows, whatever the
            // texture's own format.
            std::vector<uint8_t> texels(size_t(source.width) * source.height * 4);
            ASSERT_TRUE(GraphicDevice::readTextureLevel(texture, level, texels.data()));
            int mismatches = 0;
            for (uint32_t y = 0; y < source.height; ++y) {
                for (uint32_t x = 0; x < source.width; ++x) {
                    const Expected want = expectedTexel(c.format, source.at(x, y));
                    const uint8_t* got = &texels[(size_t(y) * source.width + x) * 4];
                    for (int ch = 0; ch < 4; ++ch) {
                        // The counter rises only for a wrong channel, and only the first four of a
                        // level are reported, so one bad format does not flood the log.
                        if (std::abs(int(got[ch]) - want.value[ch]) > want.tolerance && mismatches++ < 4) {
                            ADD_FAILURE() << "level " << level << " texel " << x << "," << y << " channel " << ch
                                          << ": " << int(got[ch]) << " want " << want.value[ch];
                        }
                    }
                }
            }
        }
        GraphicDevice::releaseTexture(&texture);
    }
    EXPECT_EQ(headlessGlError(), 0u);
}

// Checks how surfaces are counted and ordered: the loaded array size counts cube faces, while the
// image's own array size counts whole cubes.
TEST_F(DdsLoaderTest, ArraysCubeMapsVolumesAndOneDimensionalTextures)
{
    GraphicDevice::Texture texture;

    DdsImage cube = image2D(28, 8, 8, 1, false);
    cube.cube = true;
    // image2D already made the first face, so five more complete the cube.
    for (int face = 1; face < 6; ++face) cube.surfaces.push_back(pattern(8, 8, 28));
    ASSERT_EQ(load(Formats::ddsWrite(cube), &texture), Dds::kOk);
    EXPECT_TRUE(texture.cube);
    EXPECT_EQ(texture.arraySize, 6u);
    GraphicDevice::releaseTexture(&texture);

    // Two cubes with two levels each through the extended header.
    DdsImage cubes;
    cubes.format = 71;
    cubes.dx10 = true;
    cubes.cube = true;
    cubes.width = cubes.height = 8;
    cubes.mipCount = 2;
    cubes.arraySize = 2;
    // Surfaces go face by face, each with its whole chain of levels. Two cubes give 12 faces and
    // 24 surfaces.
    for (int face = 0; face < 12; ++face) {
        cubes.surfaces.push_back(pattern(8, 8, 71));
        cubes.surfaces.push_back(pattern(4, 4, 71));
    }
    ASSERT_EQ(load(Formats::ddsWrite(cubes), &texture), Dds::kOk);
    EXPECT_EQ(texture.arraySize, 12u);
    EXPECT_EQ(texture.mipLevels, 2u);
    GraphicDevice::releaseTexture(&texture);

    DdsImage array = image2D(61, 16, 8, 3, true);
    array.arraySize = 3;
    // A copy is needed because inserting a vector's own range into itself is undefined. Three
    // slices of three levels make nine surfaces.
    const std::vector<RgbaImage> slice = array.surfaces;
    for (int i = 1; i < 3; ++i) array.surfaces.insert(array.surfaces.end(), slice.begin(), slice.end());
    ASSERT_EQ(load(Formats::ddsWrite(array), &texture), Dds::kOk);
    EXPECT_EQ(texture.arraySize, 3u);
    EXPECT_EQ(texture.mipLevels, 3u);
    GraphicDevice::releaseTexture(&texture);

    for (bool dx10 : {false, true}) {
        DdsImage volume;
        volume.format = 87;
        volume.dx10 = dx10;
        volume.dimension = Dds::kDimension3D;
        volume.volume = true;
        volume.width = 8;
        volume.height = 4;
        volume.depth = 4;
        volume.mipCount = 2;
        // The slices of a volume level are stacked in one image: 4 rows times 4 slices is 16. The
        // next level is 4 x 2 with 2 slices, so 4 rows.
        volume.surfaces.push_back(pattern(8, 16, 87));
        volume.surfaces.push_back(pattern(4, 4, 87));
        ASSERT_EQ(load(Formats::ddsWrite(volume), &texture), Dds::kOk) << dx10;
        EXPECT_EQ(texture.depth, 4u);
        EXPECT_EQ(texture.mipLevels, 2u);
        GraphicDevice::releaseTexture(&texture);
    }

    DdsImage line = image2D(28, 16, 1, 1, true);
    line.dimension = Dds::kDimension1D;
    ASSERT_EQ(load(Formats::ddsWrite(line), &texture), Dds::kOk);
    EXPECT_EQ(texture.height, 1u);
    GraphicDevice::releaseTexture(&texture);
}

TEST_F(DdsLoaderTest, MipCountZeroIsOneLevel)
{
    DdsImage image = image2D(28, 8, 8, 1, false);
    // Set after the image is built, so the header says 0 while the data still holds one level.
    image.mipCount = 0;
    GraphicDevice::Texture texture;
    ASSERT_EQ(load(Formats::ddsWrite(image), &texture), Dds::kOk);
    EXPECT_EQ(texture.mipLevels, 1u);
    GraphicDevice::releaseTexture(&texture);
}

struct BrokenCase {
    const char* what;
    int32_t result;
};

// Each file differs from a loadable one in the point under test, and most carry enough data that
// its size is not the reason for the refusal.
TEST_F(DdsLoaderTest, BrokenAndUnsupportedFilesGetTheirErrorCodes)
{
    GraphicDevice::Texture texture;
    auto expectResult = [&](const std::vector<uint8_t>& file, int32_t want, const char* what) {
        EXPECT_EQ(load(file, &texture), want) << what;
        // A refused file must leave no texture name behind; the same texture object serves all the
        // cases.
        EXPECT_EQ(texture.name, 0u) << what;
    };

    DdsImage good = image2D(28, 8, 8, 2, false);
    std::vector<uint8_t> file = Formats::ddsWrite(good);
    file.pop_back();
    expectResult(file, Dds::kErrorHandleEof, "one byte short of the last level");

    DdsImage cube = image2D(28, 8, 8, 1, false);
    cube.cube = true;
    for (int face = 1; face < 6; ++face) cube.surfaces.push_back(pattern(8, 8, 28));
    file = Formats::ddsWrite(cube);
    // The 4 skips the magic and 108 is the offset of caps2 in the header. Values are
    // little-endian, so 0x80 in the second byte is bit 0x8000.
    file[4 + 108 + 1] &= uint8_t(~0x80);  // caps2: drop the -Z face
    expectResult(file, Dds::kErrorNotSupported, "a cube map missing a face");

    DdsImage typeless = image2D(28, 8, 8, 1, true);
    // The raw writer takes the pixel bytes as given; 256 is 8 x 8 texels of four bytes.
    file = Formats::ddsWriteRaw(typeless, std::vector<uint8_t>(256));
    // The extended header starts at 128 with the format, and every number tried here fits in its
    // low byte.
    file[128] = 27;  // R8G8B8A8_TYPELESS
    expectResult(file, Dds::kErrorNotSupported, "a typeless format");
    file[128] = 112;  // a palette layout
    expectResult(file, Dds::kErrorNotSupported, "a palette format");
    file[128] = 200;
    expectResult(file, Dds::kErrorNotSupported, "an unknown format");
    file[128] = 107;
    expectResult(file, Dds::kErrorNotSupported, "a video format the device cannot make");

    // The image itself still has format 28, since only the written bytes were patched above, so
    // the array size is all that is wrong.
    DdsImage zeroArray = typeless;
    zeroArray.arraySize = 0;
    expectResult(Formats::ddsWriteRaw(zeroArray, std::vector<uint8_t>(256)), Dds::kErrorInvalidData, "array size 0");

    DdsImage tallLine = image2D(28, 8, 2, 1, true);
    tallLine.dimension = Dds::kDimension1D;
    expectResult(Formats::ddsWriteRaw(tallLine, std::vector<uint8_t>(256)), Dds::kErrorInvalidData, "a 1D image two rows high");

    DdsImage flatVolume = image2D(28, 8, 8, 1, true);
    flatVolume.dimension = Dds::kDimension3D;
    expectResult(Formats::ddsWriteRaw(flatVolume, std::vector<uint8_t>(256)), Dds::kErrorInvalidData, "3D without the volume flag");
    // With the flag set the file passes the previous refusal, and 512 bytes hold both volumes,
    // which leaves the array as the reason.
    flatVolume.volume = true;
    flatVolume.arraySize = 2;
    expectResult(Formats::ddsWriteRaw(flatVolume, std::vector<uint8_t>(512)), Dds::kErrorNotSupported, "a 3D array");

    DdsImage otherDimension = image2D(28, 8, 8, 1, true);
    otherDimension.dimension = 5;
    expectResult(Formats::ddsWriteRaw(otherDimension, std::vector<uint8_t>(256)), Dds::kErrorNotSupported, "dimension 5");

    DdsImage manyLevels = image2D(28, 8, 8, 1, false);
    // The largest accepted side, 16384, is 2^14 and gives at most 15 levels.
    manyLevels.mipCount = 16;
    expectResult(Formats::ddsWriteRaw(manyLevels, std::vector<uint8_t>(1024)), Dds::kErrorNotSupported, "16 levels");

    DdsImage huge = image2D(28, 8, 8, 1, false);
    // One past the limit. There is no pixel data at all, yet the result is not the end-of-file
    // error, so the limit has to be checked before the data size.
    huge.width = 16385;
    expectResult(Formats::ddsWriteRaw(huge, {}), Dds::kErrorNotSupported, "wider than 16384");
    huge.width = 0;
    expectResult(Formats::ddsWriteRaw(huge, std::vector<uint8_t>(256)), Dds::kErrorInvalidData, "no texels");

    // A 16384-wide, 16384-high RGBA32F image claims 4 GiB: the size is worked out in 64 bits
    // and found beyond the data rather than wrapped into a small number.
    DdsImage giant = image2D(2, 8, 8, 1, true);
    // 16384 x 16384 x 16 bytes is exactly 2^32, which would wrap to 0 in 32 bits and seem to fit
    // the 64 bytes given.
    giant.width = giant.height = 16384;
    expectResult(Formats::ddsWriteRaw(giant, std::vector<uint8_t>(64)), Dds::kErrorHandleEof, "4 GiB claimed");

    // 24-bit RGB has no format in the game's loader.
    file = Formats::ddsWrite(image2D(28, 8, 8, 1, false));
    // Offset 84 in the header is the bit count of a legacy pixel format, changed here from 32 to
    // 24.
    file[4 + 84] = 24;
    expectResult(file, Dds::kErrorNotSupported, "24-bit RGB");
}

TEST_F(DdsLoaderTest, ATooLargeImageIsRetriedWithoutItsLargestLevels)
{
    // 4096 x 4096 BC1 with a full chain on a 9_1 device: made at 2048 x 2048, one level fewer.
    DdsImage image;
    image.format = 71;
    image.width = image.height = 4096;
    // 4096 is 2^12, so a chain down to 1 x 1 has 13 levels, and the shift below never reaches 0.
    image.mipCount = 13;
    size_t bytes = 0;
    for (uint32_t level = 0; level < 13; ++level) bytes += Formats::ddsSurfaceBytes(71, 4096 >> level, 4096 >> level);
    const std::vector<uint8_t> file = Formats::ddsWriteRaw(image, std::vector<uint8_t>(bytes, 0x55));
    // Lowered only once the file is built, so the loader alone sees the smaller device limit.
    d3dFeatureLevel = kFeatureLevel9_1;
    GraphicDevice::Texture texture;
    ASSERT_EQ(load(file, &texture), Dds::kOk);
    EXPECT_EQ(texture.width, 2048u);
    EXPECT_EQ(texture.mipLevels, 12u);
    GraphicDevice::releaseTexture(&texture);

    // One level only: no retry, the device's refusal is the result.
    image.mipCount = 1;
    const std::vector<uint8_t> single = Formats::ddsWriteRaw(image, std::vector<uint8_t>(Formats::ddsSurfaceBytes(71, 4096, 4096)));
    EXPECT_EQ(load(single, &texture), Dds::kErrorInvalidArg);
    EXPECT_EQ(texture.name, 0u);
    // The same bytes load at the saved level, which shows that the refusal came from the feature
    // level and not from the file.
    d3dFeatureLevel = savedLevel_;
    ASSERT_EQ(load(single, &texture), Dds::kOk);
    GraphicDevice::releaseTexture(&texture);
}

// Partial blocks round up. For format 71, 5 x 9 takes 2 blocks of 8 bytes across and 3 rows of
// them: pitch 16, 48 bytes. For format 68, 3 texels take two pairs of 4 bytes, a pitch of 8. For
// format 103, 4 x 4 has 4 rows and 2 further rows at the same pitch, so 24 bytes.
TEST(DdsSizes, SurfaceSizesOfEachLayoutFamily)
{
    struct Row {
        uint32_t format, w, h;
        uint64_t pitch, bytes;
    } rows[] = {
        {71, 1, 1, 8, 8},      {71, 5, 9, 16, 48},      {77, 8, 8, 32, 64},    {98, 3, 3, 16, 16},
        {68, 3, 2, 8, 16},     {108, 3, 2, 16, 32},     {103, 4, 4, 4, 24},    {104, 4, 4, 8, 48},
        {110, 5, 2, 8, 32},    {28, 3, 2, 12, 24},      {66, 9, 2, 2, 4},      {2, 2, 2, 32, 64},
    };
    for (const Row& row : rows) {
        uint64_t pitch = 0, bytes = 0;
        Dds::surfaceInfo(row.w, row.h, row.format, &pitch, &bytes);
        EXPECT_EQ(pitch, row.pitch) << row.format;
        EXPECT_EQ(bytes, row.bytes) << row.format;
    }
    // Numbers without a texel size give 0 bits, so a caller has to test for 0 before dividing by
    // the result.
    EXPECT_EQ(Dds::bitsPerPixel(0), 0u);
    EXPECT_EQ(Dds::bitsPerPixel(116), 0u);
    EXPECT_EQ(Dds::bitsPerPixel(100), 32u);
    EXPECT_EQ(Dds::bitsPerPixel(114), 16u);
}

} // namespace

} // namespace dds_loader_test
