// Texture resources: images into device textures (DDS through the loader, the converting
// fallback), texture-memory copies, sampler settings, texture packs and bitmap hit masks.
#include "support/HeadlessGraphics.h"
#include "support/TempAssetRoot.h"

#include "formats/DdsWriter.h"
#include "formats/NarcWriter.h"
#include "graphic/DdsLoader.h"
#include "graphic/ResTex.h"
#include "graphic/TextureDataImpl.h"
#include "graphic/VramAllocator.h"
#include "platform/AssetReport.h"
#include "platform/MainWindow.h"
#include "runtime/FileArchive.h"
#include "runtime/ResDat.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace res_tex_test {

using namespace Formats;
using Bytes = std::vector<uint8_t>;

namespace {

// Has no behaviour of its own. It stands in as the parent that textures are created under, so that
// killing it can be seen to take them along.
class Owner : public TaskBase {
public:
    Owner() : TaskBase(0, nullptr) {}
};

// A record over bytes the test keeps (not owned, so nothing frees them).
ResDat* recordOf(const Bytes& bytes, uint32_t key = 0)
{
    ResDat* record = resDatCreate(key);
    // The record points straight into the vector, so the vector has to outlive the record and must
    // not be resized while the record is in use. The cast only drops const to fit the field's
    // type.
    record->data = const_cast<uint8_t*>(bytes.data());
    record->size = uint32_t(bytes.size());
    record->owns = 0;
    return record;
}

// A pixel of a test pattern: every texel of a small image differs.
uint32_t patternTexel(uint32_t x, uint32_t y)
{
    // Red grows with the column and green with the row, while blue falls along both. Texel (1, 0)
    // is 90, 30, 180 and texel (0, 1) is 40, 90, 180, so swapped axes or swapped channels both
    // show up.
    return headlessRgba(uint8_t(40 + x * 50), uint8_t(30 + y * 60), uint8_t(200 - (x + y) * 20), 255);
}

RgbaImage patternImage(uint32_t w, uint32_t h)
{
    RgbaImage image = makeImage(w, h);
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x) {
            // The texel is packed with red in the low byte, so a plain four-byte copy leaves the
            // image in R, G, B, A byte order on a little-endian machine.
            const uint32_t texel = patternTexel(x, y);
            std::memcpy(image.at(x, y), &texel, 4);
        }
    return image;
}

Bytes dds2D(uint32_t format, const std::vector<RgbaImage>& levels, bool dx10 = false)
{
    // The first level gives the size of the whole image and the number of levels becomes the mip
    // count, so the list must hold at least one level, largest first.
    DdsImage image;
    image.format = format;
    image.dx10 = dx10;
    image.width = levels[0].width;
    image.height = levels[0].height;
    image.mipCount = uint32_t(levels.size());
    image.surfaces = levels;
    return ddsWrite(image);
}

int channelDistance(uint32_t a, uint32_t b)
{
    // The largest single difference among red, green and blue. Alpha, in the top byte, is left
    // out: 90, 30, 180 against 91, 30, 176 gives 4.
    int worst = 0;
    for (int i = 0; i < 3; ++i)
        worst = std::max(worst, std::abs(int((a >> (8 * i)) & 0xff) - int((b >> (8 * i)) & 0xff)));
    return worst;
}

// The byte a channel of `bits` bits holds after the round trip through the format.
int quantised(int value, int bits)
{
    // Adding 127 before the division rounds to the nearest step. With 5 bits the maximum is 31, so
    // 40 becomes (1240 + 127) / 255 = 5, and 5 * 255 / 31 widens back to 41. With 8 bits every
    // value comes back unchanged.
    const int max = (1 << bits) - 1;
    const int stored = (value * max + 127) / 255;
    return int(std::lround(stored * 255.0 / max));
}

// Brings up texture memory, the file system and the resource records around each test, on top of
// the renderer from the base fixture. The systems go down in the reverse order, since textures and
// archives lean on the ones started earlier.
class ResTexTest : public SharedRendererTest {
protected:
    void SetUp() override
    {
        SharedRendererTest::SetUp();
        vramInit();
        fileSystemInit();
        resDatSystemInit();
        // The flag is global, so it is cleared on both sides of a test. A test that stops early at
        // a failed ASSERT while it is set then cannot change how the next one loads its images.
        resTexKeepData = false;
    }
    void TearDown() override
    {
        resTexKeepData = false;
        // Textures made on the stack of a test body are already destroyed here, so the renderer
        // must drop its pointer to the current one before anything else uses it.
        if (graphic) graphic->setTexture(nullptr);
        resDatSystemTerm();
        fileSystemTerm();
        vramTerm();
        SharedRendererTest::TearDown();
    }
    // Draw a region of a texture with point sampling at (x, y) into a w x h rectangle.
    static void drawTexture(ResTex* texture, float x, float y, float w, float h, float u, float v, float uw, float vh)
    {
        // Filter and address mode come from the texture itself, so a caller that compares exact
        // texels sets filter 0 first. White at full alpha leaves the sampled colour unscaled.
        graphic->setTexture(texture);
        graphic->setColor(1, 1, 1);
        graphic->setAlpha(1);
        // The target is given as two corners but the source as an origin and a size, both in
        // texels. Drawing 4 x 4 at (10, 20) covers the corners (10, 20) to (14, 24).
        graphic->drawTexRectCorners(x, y, x + w, y + h, 0, u, v, uw, vh);
    }
};

// [SECTION] Images into textures

struct DrawCase {
    const char* name;
    uint32_t format;
    bool dx10;
    // Bits the format stores for each colour channel. They are handed to quantised() to work out
    // which value a texel should come back with.
    int redBits, greenBits, blueBits;
};

// Uploads the same 4 x 4 pattern in each format and draws it one texel to a pixel, then compares
// every pixel with the pattern value after the format's loss of precision.
TEST_F(ResTexTest, DdsTexturesDrawTexelForTexelAtScaleOne)
{
    const DrawCase cases[] = {
        {"RGBA8", 28, false, 8, 8, 8}, {"BGRA8", 87, false, 8, 8, 8}, {"BGRX8", 88, false, 8, 8, 8},
        {"RGBA8 extended", 28, true, 8, 8, 8}, {"B5G6R5", 85, false, 5, 6, 5}, {"B5G5R5A1", 86, false, 5, 5, 5},
        {"B4G4R4A4", 115, false, 4, 4, 4},
    };
    const RgbaImage image = patternImage(4, 4);
    for (const DrawCase& c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes file = dds2D(c.format, {image}, c.dx10);
        ResTex* texture = ResTex::ResTexFromRecord(nullptr, recordOf(file), 3);
        ASSERT_NE(texture, nullptr);
        ASSERT_NE(texture->texture.name, 0u);
        EXPECT_EQ(texture->width, 4);
        EXPECT_EQ(texture->height, 4);
        EXPECT_EQ(texture->format, c.format);
        // With point sampling each pixel takes exactly one texel. Linear filtering could blend
        // neighbours and hide a misplaced texel.
        texture->setFilter(0);
        graphic->clear(1);
        drawTexture(texture, 10, 20, 4, 4, 0, 0, 4, 4);
        for (uint32_t y = 0; y < 4; ++y) {
            for (uint32_t x = 0; x < 4; ++x) {
                const uint32_t t = patternTexel(x, y);
                const uint32_t want = headlessRgba(uint8_t(quantised(t & 0xff, c.redBits)),
                                                   uint8_t(quantised((t >> 8) & 0xff, c.greenBits)),
                                                   uint8_t(quantised((t >> 16) & 0xff, c.blueBits)), 255);
                // One step of slack allows for a device that rounds differently when it widens a
                // 4, 5 or 6-bit channel to 8 bits. Neighbouring texels differ by far more, so a
                // wrong texel still fails.
                EXPECT_LE(channelDistance(headlessPixelAt(10 + int(x), 20 + int(y)), want), 1) << x << "," << y;
            }
        }
        delete texture;
    }
}

TEST_F(ResTexTest, BlockCompressedTextureDrawsItsBlocks)
{
    // Solid 4x4 blocks of colours that 5:6:5 endpoints hold exactly.
    RgbaImage image = makeImage(8, 4);
    // Every channel is either 0 or 255, and both survive 5 and 6-bit storage without loss. That is
    // why the drawn pixels can be compared for equality and not within a tolerance.
    const uint32_t colours[2] = {headlessRgba(255, 0, 0, 255), headlessRgba(0, 255, 255, 255)};
    for (uint32_t y = 0; y < 4; ++y)
        for (uint32_t x = 0; x < 8; ++x) std::memcpy(image.at(x, y), &colours[x / 4], 4);
    const Bytes file = dds2D(71, {image});
    ResTex texture(nullptr, 3);
    texture.setData(recordOf(file));
    ASSERT_NE(texture.texture.name, 0u);
    texture.setFilter(0);
    drawTexture(&texture, 0, 0, 8, 4, 0, 0, 8, 4);
    // One sample is taken from each block: x = 1 lies in the first four columns and x = 6 in the
    // last four.
    EXPECT_EQ(headlessPixelAt(1, 1), colours[0]);
    EXPECT_EQ(headlessPixelAt(6, 2), colours[1]);
}

TEST_F(ResTexTest, EachMipLevelDrawsAtItsScale)
{
    const uint32_t levelColours[5] = {headlessRgba(255, 0, 0, 255), headlessRgba(0, 255, 0, 255),
                                      headlessRgba(0, 0, 255, 255), headlessRgba(255, 255, 0, 255),
                                      headlessRgba(255, 0, 255, 255)};
    std::vector<RgbaImage> levels;
    // The levels measure 16, 8, 4, 2 and 1 texels a side, each in a single colour, so the colour
    // of a drawn pixel tells which level was sampled.
    for (uint32_t level = 0; level < 5; ++level) levels.push_back(makeImage(16u >> level, 16u >> level, levelColours[level]));
    const Bytes file = dds2D(28, levels);
    ResTex texture(nullptr, 3);
    texture.setData(recordOf(file));
    ASSERT_EQ(texture.texture.mipLevels, 5u);
    texture.setFilter(0);
    for (int level = 0; level < 5; ++level) {
        SCOPED_TRACE(level);
        // The whole 16-texel image is squeezed into this many pixels. At level 2 that is 4 pixels,
        // or 4 texels to a pixel, and log2(4) = 2 picks the third level.
        const float size = float(16 >> level);
        drawTexture(&texture, 40, 40, size, size, 0, 0, 16, 16);
        // Each rectangle is drawn over the corner of the larger one before it, so an old colour
        // here means that the smaller draw did not land. At size 1 the centre and the corner are
        // the same pixel.
        EXPECT_EQ(headlessPixelAt(40 + int(size / 2), 40 + int(size / 2)), levelColours[level]);
        EXPECT_EQ(headlessPixelAt(40, 40), levelColours[level]);
    }
}

// A legacy DDS the loader has no format for: 24-bit RGB (blue in the low byte), or RGBA8
// order without an alpha mask.
Bytes legacyFile(uint32_t bitCount, uint32_t rMask, uint32_t gMask, uint32_t bMask, const RgbaImage& image)
{
    // The header is first written as an ordinary RGBA8 one and then has its pixel format fields
    // overwritten, because the writer is only asked for formats it knows by number.
    DdsImage header;
    header.format = 28;
    header.width = image.width;
    header.height = image.height;
    Bytes payload;
    for (uint32_t y = 0; y < image.height; ++y) {
        for (uint32_t x = 0; x < image.width; ++x) {
            const uint8_t* p = image.at(x, y);
            uint32_t pixel = 0;
            for (int c = 0; c < 3; ++c) {
                const uint32_t mask = c == 0 ? rMask : c == 1 ? gMask : bMask;
                // Finds the lowest set bit of the mask, so each mask needs at least one. For
                // 0xff0000 the shift is 16, which puts the channel in the third byte. The channel
                // goes in whole, so masks are taken to be eight bits wide.
                int shift = 0;
                while (!((mask >> shift) & 1)) ++shift;
                pixel |= uint32_t(p[c]) << shift;
            }
            // Pixels are stored low byte first and rows follow each other without padding, so a
            // row of three 24-bit pixels takes 9 bytes.
            for (uint32_t b = 0; b < bitCount / 8; ++b) payload.push_back(uint8_t(pixel >> (8 * b)));
        }
    }
    Bytes file = ddsWriteRaw(header, payload);
    // Writes a little-endian 32-bit field. The offsets count from the start of the file, with the
    // four-byte magic ahead of the header: pixel format flags at 80, bit count at 88 and the
    // channel masks from 92 to 104.
    auto put = [&](size_t at, uint32_t v) { for (int i = 0; i < 4; ++i) file[at + i] = uint8_t(v >> (8 * i)); };
    put(80, 0x40);  // RGB, no alpha
    put(88, bitCount);
    put(92, rMask);
    put(96, gMask);
    put(100, bMask);
    put(104, 0);
    return file;
}

TEST_F(ResTexTest, LegacyLayoutsWithoutALoaderFormatAreConvertedToRgba8)
{
    const RgbaImage image = patternImage(3, 2);
    // The first file holds blue first in three bytes, the second red first in four. Both describe
    // the same picture, so both must end as the same RGBA8 texels.
    const Bytes files[] = {legacyFile(24, 0xff0000, 0xff00, 0xff, image), legacyFile(32, 0xff, 0xff00, 0xff0000, image)};
    for (const Bytes& file : files) {
        ResTex texture(nullptr, 3);
        texture.setData(recordOf(file));
        ASSERT_NE(texture.texture.name, 0u);
        EXPECT_EQ(texture.format, 28u);
        EXPECT_EQ(texture.width, 3);
        std::vector<uint8_t> texels(3 * 2 * 4);
        // The texels are read back from the device and not drawn, which lets alpha be checked too.
        // In the 32-bit file the fourth byte is 0, yet the result must hold 255 there, because a
        // format without alpha counts as opaque.
        ASSERT_TRUE(GraphicDevice::readTextureLevel(texture.texture, 0, texels.data()));
        EXPECT_EQ(texels, image.pixels);
    }
}

TEST_F(ResTexTest, ImagesNeitherPathTakesMakeNoTexture)
{
    const Bytes good = dds2D(28, {patternImage(4, 4)});
    Bytes wrongHeaderSize = good;
    // Byte 4 is the low byte of the header size, which is 124 in a valid DDS file.
    wrongHeaderSize[4] = 100;
    DdsImage extended;
    extended.format = 28;
    extended.dx10 = true;
    extended.width = extended.height = 4;
    Bytes shortExtended = ddsWriteRaw(extended, {});
    // Magic, header and extended header take 4 + 124 + 20 = 148 bytes, so a cut at 140 falls
    // inside the extended header.
    shortExtended.resize(140);
    DdsImage typeless = extended;
    typeless.format = 27;  // R8G8B8A8_TYPELESS
    const Bytes typelessFile = ddsWriteRaw(typeless, Bytes(64, 0x55));
    Bytes truncated24 = legacyFile(24, 0xff0000, 0xff00, 0xff, patternImage(4, 4));
    // The full image needs 4 * 4 * 3 = 48 bytes of pixels. With five fewer the header still reads
    // correctly and only the size of the pixel data gives the damage away.
    truncated24.resize(truncated24.size() - 5);
    const struct {
        const char* name;
        Bytes bytes;
    } cases[] = {
        {"shorter than a header", Bytes(good.begin(), good.begin() + 100)},
        {"wrong header size", wrongHeaderSize},
        {"extended header cut short", shortExtended},
        {"typeless format", typelessFile},
        {"a bitmap", bmpWrite(4, 4, 8, Bytes(16, 7))},
        {"24-bit pixels cut short", truncated24},
        {"no bytes", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes bytes = c.bytes;
        // data() of an empty vector may be null, so this case is given a single zero byte and a
        // real address.
        if (bytes.empty()) bytes.push_back(0);
        ResTex texture(nullptr, 3);
        texture.setData(recordOf(bytes));
        // A refused image leaves the texture as one without any image: no device name, no size,
        // format 87, and no copy in texture memory.
        EXPECT_EQ(texture.texture.name, 0u);
        EXPECT_EQ(texture.device, nullptr);
        EXPECT_EQ(texture.format, 87u);
        EXPECT_EQ(texture.width, 0);
        EXPECT_EQ(texture.block, nullptr);
        // Drawing with it binds no texture and the driver is asked for nothing invalid.
        graphic->setTexture(&texture);
        graphic->drawRect(0, 0, 0, 4, 4);
        // The texture is destroyed at the end of this pass, so the renderer has to let go of it
        // first.
        graphic->setTexture(nullptr);
    }
}

// [SECTION] Sampler settings

TEST_F(ResTexTest, AddressModesAndFilterChangeTheFlagOnlyWhenTheyChange)
{
    ResTex texture(nullptr, 3);
    EXPECT_TRUE(texture.changed);
    EXPECT_EQ(texture.addressU, AddressMode::Clamp);
    EXPECT_EQ(texture.filter, Filter::MinMagMipLinear);
    // Binding applies the pending sampler settings and clears the flag, which starts out set.
    texture.bind();
    EXPECT_FALSE(texture.changed);
    // These are the values the texture already has, clamping both ways and linear filtering, so
    // neither call marks it.
    texture.setAddressMode(0, 0);
    texture.setFilter(1);
    EXPECT_FALSE(texture.changed);
    texture.setAddressMode(1, 2);
    EXPECT_TRUE(texture.changed);
    EXPECT_EQ(texture.addressU, AddressMode::Wrap);
    EXPECT_EQ(texture.addressV, AddressMode::Mirror);
    texture.bind();
    texture.setFilter(2);
    EXPECT_TRUE(texture.changed);
    EXPECT_EQ(texture.filter, Filter::MinMagMipPoint);
    texture.bind();
    // Filters 0 and 2 both stand for MinMagMipPoint. Going from one to the other changes nothing
    // in the sampler, so the flag stays clear.
    texture.setFilter(0);
    EXPECT_FALSE(texture.changed);
}

TEST_F(ResTexTest, TheRendererBindsACurrentTextureAgainOnlyAfterAChange)
{
    const Bytes file = dds2D(28, {patternImage(2, 2)});
    ResTex texture(nullptr, 3);
    texture.setData(recordOf(file));
    texture.setFilter(0);
    graphic->setTexture(&texture);
    // Another texture put on the slot behind the renderer's back stays there while the
    // current texture is asked for again unchanged: it is not bound again.
    const Bytes otherFile = dds2D(28, {patternImage(1, 1)});
    ResTex other(nullptr, 3);
    other.setData(recordOf(otherFile));
    // Goes to the device directly, so the renderer still takes the first texture for the one in
    // slot 0.
    GraphicDevice::bindTexture(0, other.texture);
    graphic->setTexture(&texture);
    graphic->setColor(1, 1, 1);
    graphic->setAlpha(1);
    graphic->drawTexRectCorners(0, 0, 2, 2, 0, 0, 0, 2, 2);
    // The texture in the slot is a single texel, patternTexel(0, 0), which therefore covers the
    // whole rectangle. Had the 2 x 2 texture been bound again, this pixel would show
    // patternTexel(1, 1).
    EXPECT_EQ(headlessPixelAt(1, 1), patternTexel(0, 0));
    texture.setAddressMode(1, 1);
    graphic->setTexture(&texture);
    // The new address mode marked the texture, so asking for it again did bind it this time, and
    // binding cleared the flag.
    EXPECT_FALSE(texture.changed);

    // Wrap repeats the 2x2 image over a 4x4 rectangle; clamp stretches its last texels.
    drawTexture(&texture, 0, 0, 4, 4, 0, 0, 4, 4);
    // Pixel (2, 3) samples texel (2, 3) of a 2 x 2 image. Wrapping takes both modulo 2 and gives
    // (0, 1); clamping, below, stops both at 1 and gives (1, 1).
    EXPECT_EQ(headlessPixelAt(2, 3), patternTexel(0, 1));
    texture.setAddressMode(0, 0);
    drawTexture(&texture, 0, 0, 4, 4, 0, 0, 4, 4);
    EXPECT_EQ(headlessPixelAt(2, 3), patternTexel(1, 1));
}

TEST_F(ResTexTest, TexturesOfOneSamplerDescriptionShareOneSamplerObject)
{
    const Bytes file = dds2D(28, {patternImage(2, 2)});
    ResTex a(nullptr, 3), b(nullptr, 3), c(nullptr, 3);
    // All three hold the same image, so any difference between their samplers comes from the
    // settings alone.
    for (ResTex* t : {&a, &b, &c}) t->setData(recordOf(file));
    a.setFilter(0);
    b.setFilter(0);
    c.setFilter(1);
    a.bind();
    b.bind();
    c.bind();
    EXPECT_EQ(a.sampler, b.sampler);
    EXPECT_NE(a.sampler, c.sampler);
    // Binding makes a sampler each time; the device hands back the shared one.
    const uint32_t made = GraphicDevice::samplersMade();
    for (int i = 0; i < 50; ++i)
        for (ResTex* t : {&a, &b, &c}) t->bind();
    // The 150 binds above use descriptions that have been seen before, so the count of samplers
    // made must not move.
    EXPECT_EQ(GraphicDevice::samplersMade(), made);
    // A new description makes at most one more (an earlier test may have made it already),
    // however often it binds.
    b.setAddressMode(2, 0);
    b.bind();
    EXPECT_NE(b.sampler, a.sampler);
    EXPECT_NE(b.sampler, c.sampler);
    const uint32_t afterNew = GraphicDevice::samplersMade();
    EXPECT_LE(afterNew, made + 1);
    for (int i = 0; i < 50; ++i) b.bind();
    EXPECT_EQ(GraphicDevice::samplersMade(), afterNew);
}

TEST_F(ResTexTest, SharedSamplersKeepEachTexturesFilterAndAddressing)
{
    // The same 2x2 image three ways, drawn in turn over 8x8 pixels: point sampling with
    // clamping stretches each texel over a 4x4 block, wrapping repeats the image every 2
    // pixels, linear filtering mixes the texels in the middle of the rectangle.
    const Bytes file = dds2D(28, {patternImage(2, 2)});
    ResTex pointClamp(nullptr, 3), pointWrap(nullptr, 3), linearClamp(nullptr, 3);
    for (ResTex* t : {&pointClamp, &pointWrap, &linearClamp}) t->setData(recordOf(file));
    pointClamp.setFilter(0);
    pointWrap.setFilter(0);
    pointWrap.setAddressMode(1, 1);
    linearClamp.setFilter(1);
    // The second round starts straight after a draw with linear filtering. A sampler left over
    // from that draw would blur the point-sampled texels checked below.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        graphic->clear(1);
        drawTexture(&pointClamp, 0, 0, 8, 8, 0, 0, 2, 2);
        // Eight texels are asked for across eight pixels, so the coordinates run past the 2 x 2
        // image and pixel 3 shows texel 3 modulo 2 = 1.
        drawTexture(&pointWrap, 10, 0, 8, 8, 0, 0, 8, 8);
        drawTexture(&linearClamp, 20, 0, 8, 8, 0, 0, 2, 2);
        EXPECT_EQ(headlessPixelAt(2, 2), patternTexel(0, 0));
        // The centre of pixel 5 lies at 5.5 / 4 = 1.375 texels, inside texel 1. That of pixel 2
        // lies at 0.625, inside texel 0.
        EXPECT_EQ(headlessPixelAt(5, 2), patternTexel(1, 0));
        EXPECT_EQ(headlessPixelAt(10 + 2, 0), patternTexel(0, 0));
        EXPECT_EQ(headlessPixelAt(10 + 3, 0), patternTexel(1, 0));
        // The centre of pixel 4 of 8 lies at 1.125 texels both ways: five eighths of texel 1
        // and three eighths of texel 0, unlike either texel.
        const uint32_t mixed = headlessPixelAt(24, 4);
        EXPECT_NE(mixed, patternTexel(0, 0));
        EXPECT_NE(mixed, patternTexel(1, 1));
        // Red should come to about 71, between 40 and 90, and green to about 67, between 30 and
        // 90. The mix is then more than 20 away from both texels in its widest channel, well clear
        // of the limit.
        EXPECT_GT(channelDistance(mixed, patternTexel(0, 0)), 10);
        EXPECT_GT(channelDistance(mixed, patternTexel(1, 1)), 10);
    }
}

// [SECTION] Texture memory

TEST_F(ResTexTest, ImagesAreCopiedToTheHeapsOfTheirPreference)
{
    const Bytes file = dds2D(28, {patternImage(4, 4)});
    const struct {
        int preference;
        // Heaps taken away before the upload, to show the order of fallback. Preference 3 tries
        // heaps 1, 2 and 0, and preference 2 tries 2, 1 and 0. Preference 0 tries 0 and then 2,
        // and gives up even though heap 1 is still there.
        std::vector<int> missingHeaps;
        int heap;  // -1: no copy
    } cases[] = {
        {0, {}, 0}, {1, {}, 1}, {2, {}, 2}, {3, {}, 1}, {3, {1}, 2}, {3, {1, 2}, 0}, {2, {2}, 1},
        {2, {2, 1}, 0}, {0, {0}, 2}, {0, {0, 2}, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "preference " << c.preference << " heap " << c.heap);
        // Sets all the heaps up again, since an earlier case may have cleared some of them.
        vramInit();
        for (int missing : c.missingHeaps) vramHeaps[missing].clear();
        ResTex* texture = ResTex::ResTexFromRecord(nullptr, recordOf(file), c.preference);
        EXPECT_FALSE(texture->data);  // dropped after the copy
        if (c.heap < 0) {
            EXPECT_EQ(texture->block, nullptr);
            // Without a copy the preference stays as it was asked for. After a copy it is replaced
            // by the heap that was used, so preference 3 reads back as 1.
            EXPECT_EQ(texture->heapPreference, c.preference);
        } else {
            ASSERT_NE(texture->block, nullptr);
            EXPECT_EQ(texture->block->heapId(), c.heap);
            EXPECT_EQ(texture->heapPreference, c.heap);
            // The block holds the file as it stands, header included, and not just the pixels.
            EXPECT_EQ(texture->block->size, file.size());
            EXPECT_EQ(std::memcmp(texture->block->start, file.data(), file.size()), 0);
        }
        delete texture;
        for (int heap = 0; heap < kVramHeapCount; ++heap)
            if (vramHeaps[heap].initialised) {
                // A heap counts one block when nothing in it is taken, so this shows that deleting
                // the texture gave its block back. Cleared heaps are skipped because they have no
                // blocks to count.
                EXPECT_EQ(vramHeaps[heap].blockCount(), 1) << heap;
            }
    }
}

TEST_F(ResTexTest, KeepDataLeavesTheImageAndMakesNoCopy)
{
    const Bytes file = dds2D(28, {patternImage(4, 4)});
    resTexKeepData = true;
    ResTex texture(nullptr, 3);
    texture.setData(recordOf(file));
    EXPECT_NE(texture.texture.name, 0u);
    EXPECT_EQ(texture.block, nullptr);
    // The address is that of the test's own vector, which shows that the record is held as it is
    // and its bytes are not duplicated.
    EXPECT_EQ(texture.dataAddress(), file.data());
    EXPECT_EQ(texture.dataSize(), file.size());
    // Binding uploads what is still held.
    texture.bind();
    ASSERT_NE(texture.block, nullptr);
    EXPECT_EQ(std::memcmp(texture.block->start, file.data(), file.size()), 0);
}

TEST_F(ResTexTest, TwoTexturesOfOneArchiveMemberShareOneBlockCopiedOnce)
{
    TempAssetRoot root;
    NarcWriter narc;
    // The first member is a small bitmap, so a member index that is off by one would not yield the
    // 4-texel width checked below.
    narc.add(bmpWrite(2, 2, 8, Bytes(4, 1)));
    narc.add(dds2D(28, {patternImage(4, 4)}));
    root.write("tex/sample.narc", narc.build());
    const uint32_t archive = fileOpenArchive("tex/sample.narc", 0, true);
    ASSERT_NE(archive, kArchiveHandleNone);

    ResTex* first = ResTex::ResTexFromArchive(nullptr, archive, 1, 2);
    ASSERT_NE(first->block, nullptr);
    EXPECT_EQ(first->block->refCount(), 1u);
    EXPECT_EQ(first->width, 4);
    // Mark the copy: a second copy would overwrite the mark.
    first->block->start[0] = 0xEE;
    ResTex* second = ResTex::ResTexFromArchive(nullptr, archive, 1, 2);
    EXPECT_EQ(second->block, first->block);
    EXPECT_EQ(first->block->refCount(), 2u);
    // A DDS file starts with the letter D, 0x44, so the mark could not have survived a second copy
    // of the image.
    EXPECT_EQ(first->block->start[0], 0xEE);
    EXPECT_EQ(second->heapPreference, 2);

    // A negative member index still returns an object, only one with no image and no block, so
    // callers need no null check here.
    ResTex* none = ResTex::ResTexFromArchive(nullptr, archive, -1, 2);
    EXPECT_EQ(none->texture.name, 0u);
    EXPECT_EQ(none->block, nullptr);

    delete second;
    // The block outlives one of its two users and returns to the heap only when the last one is
    // deleted.
    EXPECT_EQ(first->block->refCount(), 1u);
    delete first;
    delete none;
    EXPECT_EQ(vramHeaps[2].blockCount(), 1);
    fileCloseArchive(archive);
}

// A texture member whose bytes are there but make no texture (a damaged file) is drawn as
// nothing, and the archive is named on stderr once however often it is asked for.
TEST_F(ResTexTest, ADamagedTextureMemberIsNamedOnce)
{
    TempAssetRoot root;
    Bytes damaged = dds2D(28, {patternImage(4, 4)});
    // Spoils the magic and the header size but keeps the length, so the member is present and
    // readable as bytes and fails only as an image.
    for (size_t i = 0; i < 8; ++i) damaged[i] ^= 0x5A;
    NarcWriter narc;
    narc.add(dds2D(28, {patternImage(4, 4)}));
    narc.add(damaged);
    root.write("tex/icons.narc", narc.build());
    // The report remembers which files it has named. The reset keeps an earlier test from
    // silencing the line expected here, and the one at the end does the same for later tests.
    assetReportReset();
    testing::internal::CaptureStderr();
    const uint32_t archive = fileOpenArchive("tex/icons.narc", 0, true);
    ASSERT_NE(archive, kArchiveHandleNone);
    // The second pass asks for the same damaged member again and must add no output. The intact
    // member beside it has to load both times.
    for (int pass = 0; pass < 2; ++pass) {
        ResTex* good = ResTex::ResTexFromArchive(nullptr, archive, 0, 2);
        ResTex* bad = ResTex::ResTexFromArchive(nullptr, archive, 1, 2);
        EXPECT_NE(good->texture.name, 0u);
        EXPECT_EQ(bad->texture.name, 0u);
        delete good;
        delete bad;
    }
    fileCloseArchive(archive);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("\"tex/icons.narc\": holds a texture the game cannot read"), std::string::npos) << err;
    // Counts every line written to stderr since before the archive was opened, so a second message
    // of any kind would fail too.
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    assetReportReset();
}

// Archives whose names share a 16-bit hash give their members the same record keys: a
// texture of the second archive must get its own block with its own image, not the block a
// texture of the first one still holds.
TEST_F(ResTexTest, ArchivesOfTheSameNameHashNeverShareABlock)
{
    TempAssetRoot root;
    std::string otherName;
    // A 16-bit hash has 65536 values, so a million candidate names are practically certain to
    // include one that collides with the first archive.
    for (int i = 0; i < 1000000 && otherName.empty(); ++i) {
        const std::string candidate = "tex/b" + std::to_string(i) + ".narc";
        if (fileNameHash(candidate.c_str()) == fileNameHash("tex/a.narc")) otherName = candidate;
    }
    ASSERT_FALSE(otherName.empty());
    const Bytes oldImage = dds2D(28, {patternImage(4, 4)});
    Bytes newImage = oldImage;
    // Only the last byte differs. Both images have the same size and header, so nothing but the
    // bytes themselves tells the two members apart.
    newImage.back() ^= 0xFF;
    NarcWriter a;
    a.add(bmpWrite(2, 2, 8, Bytes(4, 1)));
    a.add(oldImage);
    root.write("tex/a.narc", a.build());
    NarcWriter b;
    b.add(bmpWrite(2, 2, 8, Bytes(4, 1)));
    b.add(newImage);
    root.write(otherName, b.build());

    const uint32_t first = fileOpenArchive("tex/a.narc", 0, true);
    ASSERT_NE(first, kArchiveHandleNone);
    ResTex* oldTexture = ResTex::ResTexFromArchive(nullptr, first, 1, 2);
    ASSERT_NE(oldTexture->block, nullptr);
    // The archive is closed while its texture lives on. The block stays taken under its key, which
    // is the state the second archive then runs into.
    fileCloseArchive(first);
    const uint32_t second = fileOpenArchive(otherName.c_str(), 0, true);
    ASSERT_NE(second, kArchiveHandleNone);
    // Bits 8 to 23 of an archive handle carry the hash of its name. The shift binds tighter than
    // the mask, so no brackets are needed.
    EXPECT_EQ(second >> 8 & 0xFFFF, first >> 8 & 0xFFFF) << "the test needs the same name hash";
    ResTex* newTexture = ResTex::ResTexFromArchive(nullptr, second, 1, 2);
    ASSERT_NE(newTexture->block, nullptr);
    EXPECT_NE(newTexture->block, oldTexture->block);
    EXPECT_EQ(std::memcmp(newTexture->block->start, newImage.data(), newImage.size()), 0);
    EXPECT_EQ(std::memcmp(oldTexture->block->start, oldImage.data(), oldImage.size()), 0);
    delete newTexture;
    delete oldTexture;
    fileCloseArchive(second);
    EXPECT_EQ(vramHeaps[2].blockCount(), 1);
}

// Data marked changed is copied again, into a block of its own, so a texture that shared the
// old block keeps showing the old image.
TEST_F(ResTexTest, ChangedDataIsUploadedAgain)
{
    TempAssetRoot root;
    NarcWriter narc;
    narc.add(dds2D(28, {patternImage(4, 4)}));
    root.write("tex/c.narc", narc.build());
    const uint32_t archive = fileOpenArchive("tex/c.narc", 0, true);
    ASSERT_NE(archive, kArchiveHandleNone);
    resTexKeepData = true;
    ResTex* shared = ResTex::ResTexFromArchive(nullptr, archive, 0, 2);
    ResTex* changed = ResTex::ResTexFromArchive(nullptr, archive, 0, 2);
    // The flag matters only while the textures are being made. Both still hold their data after
    // the binds below, which the calls to dataAddress() rely on.
    resTexKeepData = false;
    shared->bind();
    changed->bind();
    ASSERT_NE(changed->block, nullptr);
    EXPECT_EQ(changed->block, shared->block);
    const size_t size = changed->dataSize();
    // Taken before the edit, because the image is changed in place and the old bytes would be gone
    // by the time the shared block is compared.
    Bytes before(static_cast<const uint8_t*>(changed->dataAddress()),
                 static_cast<const uint8_t*>(changed->dataAddress()) + size);
    // The game changes the image in place: both textures hold the same record, so the one
    // that was told of the change uploads it.
    uint8_t* bytes = static_cast<uint8_t*>(const_cast<void*>(changed->dataAddress()));
    // The last byte belongs to the pixels, so the header stays valid and only the picture changes.
    bytes[size - 1] ^= 0xFF;
    // Writing to the bytes is not noticed by itself. This call is what makes the next bind copy
    // them again.
    changed->markChanged();
    changed->bind();
    ASSERT_NE(changed->block, nullptr);
    EXPECT_NE(changed->block, shared->block);
    EXPECT_EQ(std::memcmp(changed->block->start, bytes, size), 0);
    EXPECT_EQ(std::memcmp(shared->block->start, before.data(), size), 0);
    delete changed;
    delete shared;
    // Both textures are deleted before the archive they were read from is closed.
    fileCloseArchive(archive);
}

TEST_F(ResTexTest, FilesDataHoldersAndTheOwnerTask)
{
    TempAssetRoot root;
    root.write("tex/panel.dds", dds2D(87, {patternImage(8, 2)}));
    taskSystemInit();
    Owner* owner = new Owner;
    ResTex* fromFile = new ResTex(owner, "tex/panel.dds");
    EXPECT_EQ(fromFile->width, 8);
    EXPECT_EQ(fromFile->height, 2);
    EXPECT_EQ(fromFile->heapPreference, 1);  // preference 3 lands in heap 1
    // A file that does not exist still gives a usable object, without image or data.
    ResTex* missing = new ResTex(owner, "tex/none.dds");
    EXPECT_EQ(missing->texture.name, 0u);
    EXPECT_FALSE(missing->data);

    const Bytes file = dds2D(28, {patternImage(2, 2)});
    ResTex holder(nullptr, 0);
    // Keeps the data in the holder. Without the flag setData would drop it after the copy and
    // there would be nothing to hand over.
    resTexKeepData = true;
    holder.setData(recordOf(file));
    resTexKeepData = false;
    ASSERT_TRUE(holder.data);
    ResTex* fromData = ResTex::ResTexFromData(owner, &holder);
    // The data has moved to the new texture and is not shared, so the holder is left without any.
    EXPECT_FALSE(holder.data);
    EXPECT_EQ(fromData->width, 2);
    EXPECT_NE(fromData->block, nullptr);

    ResTex* empty = ResTex::ResTexEmpty(owner, 2);
    EXPECT_EQ(empty->heapPreference, 2);
    EXPECT_EQ(empty->texture.name, 0u);
    EXPECT_EQ(empty->dataAddress(), nullptr);
    EXPECT_EQ(empty->dataSize(), 0u);

    // The owner's death takes its textures, and their blocks go back to the heaps.
    TaskBase::kill(owner);
    taskSystemTerm();
    // Heap 1 is where the copy of the panel image went. The count is read only after the owner was
    // killed and the task system shut down.
    EXPECT_EQ(vramHeaps[1].blockCount(), 1);
}

TEST_F(ResTexTest, AsynchronousSourcesLetGoOfTheBlockAndKeepThePreference)
{
    TempAssetRoot root;
    root.write("tex/later.dds", dds2D(28, {patternImage(2, 2)}));
    // Stays set for the whole test, so setData keeps the image and the copy is made by the
    // explicit upload. TearDown clears it.
    resTexKeepData = true;
    const Bytes file = dds2D(28, {patternImage(4, 4)});
    ResTex texture(nullptr, 3);
    texture.setData(recordOf(file));
    texture.uploadIfNeeded();
    ASSERT_NE(texture.block, nullptr);
    texture.setFileAsync("tex/later.dds", 0);
    // The old copy is let go as soon as the new source is set, not when its bytes are used. The
    // preference becomes the one just passed, 0, and no longer the heap of the old copy.
    EXPECT_EQ(texture.block, nullptr);
    EXPECT_EQ(texture.heapPreference, 0);
    ASSERT_TRUE(texture.data);
    EXPECT_EQ(texture.width, 4);  // no texture is made from it here
    EXPECT_EQ(vramHeaps[1].blockCount(), 1);
}

// [SECTION] Texture packs

TEST_F(ResTexTest, PackEntriesAreFoundByNameHash)
{
    const Bytes red = dds2D(28, {makeImage(2, 2, headlessRgba(255, 0, 0, 255))});
    const Bytes blue = dds2D(28, {makeImage(4, 2, headlessRgba(0, 0, 255, 255))});
    // The name red.dds appears twice with images of different widths, 2 and 4, so the width tells
    // which of the two entries was found.
    Bytes pack = texturePackWrite({{"red.dds", red}, {"blue.dds", blue}, {"red.dds", blue}});
    // The hash used for lookups has to agree with the one the pack writer stores, or no entry
    // would ever be found.
    EXPECT_EQ(texturePackHash("red.dds"), Formats::texturePackHash("red.dds"));
    ResDat* record = recordOf(pack);
    Flitmark::TextureDataImpl textures(nullptr, record, 3);
    // There is a slot for every entry, the repeated name included. The calls below for slots 3 and
    // -1 fall outside that range and are ignored.
    ASSERT_EQ(textures.slotCount(), 3u);
    textures.textureListCreate(0, "blue.dds");
    textures.textureListCreate(1, "red.dds");
    textures.textureListCreate(2, "green.dds");
    textures.textureListCreate(3, "red.dds");
    textures.textureListCreate(-1, "red.dds");
    ASSERT_NE(textures.getTexture(0), nullptr);
    EXPECT_EQ(textures.getTexture(0)->width, 4);
    EXPECT_EQ(textures.getTexture(0)->heapPreference, 1);
    EXPECT_EQ(textures.getTexture(1)->width, 2);  // the first entry of the name wins
    ASSERT_NE(textures.getTexture(2), nullptr);
    // A name that is not in the pack still fills its slot, with a texture that has no image.
    EXPECT_EQ(textures.getTexture(2)->texture.name, 0u);
    EXPECT_EQ(textures.getTexture(3), nullptr);
    // Made again: the slot's old texture goes.
    textures.textureListCreate(1, "blue.dds");
    EXPECT_EQ(textures.getTexture(1)->width, 4);
    std::vector<uint8_t> texels(2 * 4 * 4);
    ASSERT_TRUE(GraphicDevice::readTextureLevel(textures.getTexture(1)->texture, 0, texels.data()));
    // Byte 2 is the blue channel of the first texel, so the device really holds the new image and
    // not just its width.
    EXPECT_EQ(texels[2], 255);
}

TEST_F(ResTexTest, PackEntriesOutsideThePackAnswerNothing)
{
    const Bytes image = dds2D(28, {patternImage(2, 2)});
    const Bytes pack = texturePackWrite({{"a.dds", image}, {"b.dds", image}});
    const uint8_t* found = nullptr;
    uint32_t size = 0;
    ASSERT_TRUE(texturePackFind(pack.data(), pack.size(), "b.dds", &found, &size));
    EXPECT_EQ(size, image.size());
    EXPECT_EQ(std::memcmp(found, image.data(), size), 0);

    // Returns a copy of the pack with one little-endian 32-bit field replaced, so the cases do not
    // disturb each other.
    auto patched = [&](size_t at, uint32_t value) {
        Bytes copy = pack;
        for (int i = 0; i < 4; ++i) copy[at + i] = uint8_t(value >> (8 * i));
        return copy;
    };
    // The pack starts with 12 bytes and then has 12 for each entry, with the offset at 4 and the
    // size at 8 inside an entry, so 12 + 12 reaches the second one, b.dds. The offset 0xFFFFFFF0
    // plus the image size would wrap round in 32 bits to a small number. The cut at 30 bytes
    // leaves 6 bytes of that entry.
    const struct {
        const char* name;
        Bytes bytes;
    } cases[] = {
        {"size past the end", patched(12 + 12 + 8, uint32_t(pack.size()))},
        {"offset past the end", patched(12 + 12 + 4, 0xFFFFFFF0u)},
        {"cut inside the table", Bytes(pack.begin(), pack.begin() + 30)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(texturePackFind(c.bytes.data(), c.bytes.size(), "b.dds", &found, &size));
        // The pointer still held the answer of the lookup before, so a failed lookup has to clear
        // it.
        EXPECT_EQ(found, nullptr);
    }
    // A huge count only gives slots for the entries there are.
    const Bytes huge = patched(8, 0x40000000u);
    Flitmark::TextureDataImpl textures(nullptr, recordOf(huge), 3);
    // The limit is how many 12-byte entries could fit after the first 12 bytes. The image bytes
    // count towards it, so it is higher than the two real entries.
    EXPECT_EQ(textures.slotCount(), (huge.size() - 12) / 12);
    textures.textureListCreate(0, "a.dds");
    EXPECT_EQ(textures.getTexture(0)->width, 2);
}

// [SECTION] Hit masks

// A mask whose value at (x, y) is a pattern of its bit count.
Bytes maskValues(uint32_t w, uint32_t h, uint16_t bits)
{
    Bytes values;
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x) values.push_back(uint8_t((x * 3 + y * 5 + x * y) % (1u << bits)));
    // One byte for each pixel, top row first. Pixel (2, 1) gives 6 + 5 + 2 = 13, which stays 13 in
    // 4 and 8 bits and becomes 1 in a 1-bit mask.
    return values;
}

// Needs only the record system and no renderer, so it runs outside the fixture and starts and ends
// that system itself.
TEST(HitMap, MasksAnswerTheirPixelsOverTheTarget)
{
    resDatSystemInit();
    const struct {
        const char* name;
        uint32_t w;
        // Signed as in a bitmap header: a negative height means that the rows are stored from the
        // top down.
        int32_t h;
        uint16_t bits;
        bool core;
    } cases[] = {
        {"1-bit bottom-up", 8, 8, 1, false}, {"1-bit with padded rows", 5, 3, 1, false},
        {"4-bit odd width top-down", 3, -4, 4, false}, {"8-bit core header", 6, 2, 8, true},
        {"8-bit core top-down", 7, -5, 8, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const uint32_t rows = uint32_t(std::abs(c.h));
        const Bytes values = maskValues(c.w, rows, c.bits);
        const Bytes bmp = bmpWrite(c.w, c.h, c.bits, values, c.core);
        HitMap map;
        // A mask has half the resolution of its target, so each mask pixel answers for 2 x 2
        // target points. That is where the x / 2 and y / 2 in the comparison come from.
        const int targetW = int(c.w) * 2, targetH = int(rows) * 2;
        ASSERT_TRUE(map.load(recordOf(bmp), targetW, targetH));
        for (int y = 0; y < targetH; ++y)
            for (int x = 0; x < targetW; ++x)
                ASSERT_EQ(map.getValue(float(x), float(y)), values[(y / 2) * c.w + x / 2]) << x << "," << y;
        // Points outside the target answer 0. The right edge is already outside: with a width of
        // 16 the last column is 15.
        EXPECT_EQ(map.getValue(-1, 0), 0);
        EXPECT_EQ(map.getValue(float(targetW), 0), 0);
        EXPECT_EQ(map.getValue(0, float(targetH) + 0.5f), 0);
        // Placed and centred, the point is made relative to the rectangle.
        map.x = 100;
        map.y = 50;
        // 103 - 100 = 3 lies in mask column 3 / 2 = 1. The pattern has the value 3 there, or 1 in
        // a 1-bit mask, so an answer of 0 for a missed point would be noticed.
        EXPECT_EQ(map.getValue(103, 50), values[1]);
        map.centred = true;
        // When centred, the position is the middle of the target. For a width of 16 the left edge
        // is at 100 - 8 = 92, and the point at 95 is again 3 from it.
        EXPECT_EQ(map.getValue(100 - float(targetW / 2) + 3, 50 - float(targetH / 2)), values[1]);
    }
    resDatSystemTerm();
}

TEST(HitMap, ImagesTheMaskCannotUseLeaveItEmpty)
{
    resDatSystemInit();
    const Bytes good = bmpWrite(8, 8, 1, maskValues(8, 8, 1));
    Bytes compressed = good;
    // Byte 30 is the low byte of the compression field, 16 bytes into the header that follows the
    // 14-byte file header.
    compressed[30] = 1;
    Bytes notBm = good;
    notBm[0] = 'X';
    Bytes truncated = good;
    // Eight rows of one bit a pixel, padded to 4 bytes each, need 32 bytes, so a single missing
    // byte already leaves the last stored row short.
    truncated.resize(truncated.size() - 1);
    Bytes offsetPast = good;
    // Bytes 10 and 11 are the low half of the offset to the pixels, which becomes 0xFFF0 = 65520,
    // far beyond the end of this small file.
    offsetPast[10] = 0xF0;
    offsetPast[11] = 0xFF;
    const struct {
        const char* name;
        Bytes bytes;
        // A mask 8 pixels wide needs a target of at least 16, so 15 across or 14 down is just too
        // small.
        int targetW, targetH;
    } cases[] = {
        {"wider than half the target", good, 15, 16},
        {"taller than half the target", good, 16, 14},
        {"24 bits a pixel", bmpWrite(2, 2, 24, Bytes(12, 1)), 4, 4},
        {"compressed", compressed, 16, 16},
        {"not a bitmap", notBm, 16, 16},
        {"rows cut short", truncated, 16, 16},
        {"pixels past the end", offsetPast, 16, 16},
        {"header cut short", Bytes(good.begin(), good.begin() + 20), 16, 16},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        HitMap map;
        EXPECT_FALSE(map.load(recordOf(c.bytes), c.targetW, c.targetH));
        EXPECT_FALSE(map.data);
        // In the good mask this point falls in row 7, where the pattern is 35 % 2 = 1. An answer
        // of 0 therefore shows that no mask was kept.
        EXPECT_EQ(map.getValue(0, 15), 0);
    }
    // A refused image also clears a mask loaded before.
    HitMap map;
    // The mask is loaded successfully first, so the zero width afterwards comes from the failed
    // load and not from a map that never held anything.
    ASSERT_TRUE(map.load(recordOf(good), 16, 16));
    EXPECT_FALSE(map.load(recordOf(compressed), 16, 16));
    EXPECT_EQ(map.maskWidth, 0);
    resDatSystemTerm();
}

} // namespace

} // namespace res_tex_test
