// The pictures the drawing tests keep: a PNG file read back chunk by chunk as any viewer reads
// it (signature, each chunk's CRC, the header, the inflated rows), and a short pixel buffer
// refused rather than read past its end.

#include "support/ScreenPng.h"

#include <gtest/gtest.h>

#include <unistd.h>
#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace screen_png_test {

namespace {

// Reads a written PNG back without the writer's help and compares it with the pixels that went in.
// readChunks checks the signature, splits the file into chunks and checks each CRC, using be32 for
// PNG's big-endian numbers. The first test inflates the IDAT data and compares it with rows built
// by hand. The others expect a false return for bad sizes and for a path that cannot be opened.
uint32_t be32(const uint8_t* p)
{
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
}

struct Chunk {
    std::string type;
    std::vector<uint8_t> data;
};

// The file's chunks in order; a failure names what is wrong.
std::vector<Chunk> readChunks(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const uint8_t signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<Chunk> chunks;
    // A file that could not be opened reads as empty and ends here too; the size test must come
    // first, since std::equal reads 8 bytes.
    if (bytes.size() < 8 || !std::equal(signature, signature + 8, bytes.begin())) {
        ADD_FAILURE() << "no PNG signature";
        return chunks;
    }
    size_t at = 8;
    // 12 is a chunk's fixed cost: 4 bytes each of length, type and CRC. A shorter tail ends the
    // loop and fails the check after it.
    while (at + 12 <= bytes.size()) {
        const uint32_t length = be32(&bytes[at]);
        if (at + 12 + length > bytes.size()) {
            ADD_FAILURE() << "a chunk runs past the end of the file";
            return chunks;
        }
        Chunk chunk{std::string(bytes.begin() + long(at) + 4, bytes.begin() + long(at) + 8),
                    std::vector<uint8_t>(bytes.begin() + long(at) + 8, bytes.begin() + long(at) + 8 + length)};
        // The CRC covers type and data but not the length field, hence the start at +4 and the 4
        // extra bytes.
        const uint32_t crc = uint32_t(crc32(0, &bytes[at + 4], uInt(length + 4)));
        EXPECT_EQ(be32(&bytes[at + 8 + length]), crc) << chunk.type << " CRC";
        chunks.push_back(std::move(chunk));
        at += 12 + length;
    }
    EXPECT_EQ(at, bytes.size()) << "bytes after the last chunk";
    return chunks;
}

class ScreenPng : public ::testing::Test {
protected:
    // Removing a file that was never written is no error, so refused writes need no special case.
    void TearDown() override { std::filesystem::remove(path_); }
    const std::string path_ = std::filesystem::temp_directory_path().string() + "/screen_png_test_" +
                              std::to_string(getpid()) + ".png";
};

TEST_F(ScreenPng, RowsAreWrittenTopFirstWithAFilterByteEachAndEveryPixelOpaque)
{
    constexpr int kWidth = 3, kHeight = 2;
    // Every byte distinct, alpha bytes included, so a shifted or swapped byte shows.
    std::vector<uint8_t> rgba(kWidth * kHeight * 4);
    // The 24 values run from 10 to 171: none wraps, and none is 255, so an opaque alpha can only
    // come from the writer.
    for (size_t i = 0; i < rgba.size(); ++i) rgba[i] = uint8_t(10 + i * 7);
    ASSERT_TRUE(screenPngWrite(path_, kWidth, kHeight, rgba));

    const std::vector<Chunk> chunks = readChunks(path_);
    ASSERT_EQ(chunks.size(), 3u);
    EXPECT_EQ(chunks[0].type, "IHDR");
    EXPECT_EQ(chunks[1].type, "IDAT");
    EXPECT_EQ(chunks[2].type, "IEND");
    EXPECT_TRUE(chunks[2].data.empty());
    // Width, height, 8 bits a sample, colour type 6 (RGBA), deflate, filter method 0, no interlace.
    ASSERT_EQ(chunks[0].data.size(), 13u);
    EXPECT_EQ(be32(&chunks[0].data[0]), uint32_t(kWidth));
    EXPECT_EQ(be32(&chunks[0].data[4]), uint32_t(kHeight));
    EXPECT_EQ(std::vector<uint8_t>(chunks[0].data.begin() + 8, chunks[0].data.end()),
              (std::vector<uint8_t>{8, 6, 0, 0, 0}));

    // The rows take 2 * (1 + 12) = 26 bytes; the 16 spare let slightly overlong data show up as a
    // wrong size.
    std::vector<uint8_t> rows(kHeight * (1 + kWidth * 4) + 16);
    uLongf rowsSize = uLongf(rows.size());
    ASSERT_EQ(uncompress(rows.data(), &rowsSize, chunks[1].data.data(), uLong(chunks[1].data.size())), Z_OK);
    ASSERT_EQ(rowsSize, uLongf(kHeight * (1 + kWidth * 4)));
    std::vector<uint8_t> expected;
    for (int y = 0; y < kHeight; ++y) {
        expected.push_back(0);
        for (int x = 0; x < kWidth; ++x) {
            const size_t p = size_t(y * kWidth + x) * 4;
            expected.insert(expected.end(), {rgba[p], rgba[p + 1], rgba[p + 2], 255});
        }
    }
    rows.resize(rowsSize);
    EXPECT_EQ(rows, expected);
}

TEST_F(ScreenPng, APixelBufferShorterThanThePictureOrAnEmptyPictureIsRefused)
{
    // 63 bytes, one short of the 64 that 4 by 4 needs.
    const std::vector<uint8_t> rgba(4 * 4 * 4 - 1);
    EXPECT_FALSE(screenPngWrite(path_, 4, 4, rgba));
    // No pixels need no bytes, so a buffer length check alone would let this through.
    EXPECT_FALSE(screenPngWrite(path_, 0, 4, rgba));
    EXPECT_FALSE(screenPngWrite(path_, 4, -1, rgba));
    EXPECT_FALSE(std::filesystem::exists(path_));
}

TEST_F(ScreenPng, AFolderThatDoesNotExistIsAFailureNotACrash)
{
    const std::vector<uint8_t> rgba(2 * 2 * 4, 128);
    EXPECT_FALSE(screenPngWrite("/nonexistent-folder-of-screen-png-test/x.png", 2, 2, rgba));
}

} // namespace

} // namespace screen_png_test
