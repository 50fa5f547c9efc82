/*
 * Checks ADX decoding by encoding generated samples in memory with AdxWriter and reading the bytes
 * back through AdxStream. The writer also hands out the samples it predicts a decoder will give,
 * so decoding is compared exactly and not just by ear. Each stream reads from a byte vector passed
 * to open() by address, so that vector has to outlive the stream, and changing it after open()
 * changes what later reads find. Broken inputs are made by patching or cutting a good file, and a
 * failure must show both as an error and as a finished stream.
 */
#include "platform/audio/AdxDecoder.h"

#include "formats/AdxWriter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace adx_decoder_test {

namespace {

// Interleaved samples, with the channel number raising the pitch of the louder sine so that
// swapped or merged channels would not compare equal. The two amplitudes add up to at most 15000,
// well inside the int16_t range.
std::vector<int16_t> tone(uint32_t frames, uint32_t channels)
{
    std::vector<int16_t> v(frames * channels);
    for (uint32_t i = 0; i < frames; ++i) {
        for (uint32_t c = 0; c < channels; ++c)
            v[i * channels + c] = static_cast<int16_t>(12000 * std::sin(0.031 * i * (c + 1)) + 3000 * std::sin(0.2 * i));
    }
    return v;
}

// Asks for the given number of frames and trims the buffer to what decode() reported, so the size
// of the result tells a caller how far the stream really got. A frame here is one sample per
// channel.
std::vector<int16_t> decodeAll(AdxStream& stream, uint32_t frames)
{
    std::vector<int16_t> out(frames * stream.header().channels);
    const uint32_t got = stream.decode(out.data(), frames);
    out.resize(got * stream.header().channels);
    return out;
}

// Overwrites four header bytes, highest first: 257 becomes 00 00 01 01.
void putBe32(std::vector<uint8_t>& file, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i) file[at + i] = static_cast<uint8_t>(v >> (24 - 8 * i));
}

} // namespace

TEST(AdxDecoder, DecodesWhatTheEncoderPredictsAndStaysCloseToItsInput)
{
    for (uint32_t channels : {1u, 2u}) {
        const std::vector<int16_t> input = tone(1000, channels);
        AdxWriter::Options options;
        options.channels = channels;
        options.sampleRate = 44100;
        std::vector<int16_t> expected;
        std::vector<uint8_t> file = AdxWriter::encode(input, options, &expected);

        AdxStream stream;
        ASSERT_EQ(stream.open(&AdxWriter::readEncoded, &file, file.size()), AdxError::None);
        EXPECT_EQ(stream.header().sampleRate, 44100u);
        EXPECT_EQ(stream.header().totalSamples, 1000u);
        // Asking for 5000 frames of a 1000-frame file checks that a short result at the normal end
        // is no error.
        const std::vector<int16_t> decoded = decodeAll(stream, 5000);
        ASSERT_EQ(decoded, expected) << channels << " channels";
        EXPECT_TRUE(stream.finished());
        EXPECT_EQ(stream.error(), AdxError::None);

        double signal = 0, noise = 0;
        for (size_t i = 0; i < input.size(); ++i) {
            signal += double(input[i]) * input[i];
            noise += double(decoded[i] - input[i]) * (decoded[i] - input[i]);
        }
        // 20 dB means the signal carries 100 times the energy of the coding noise.
        EXPECT_GT(10.0 * std::log10(signal / noise), 20.0) << "signal-to-noise in dB";
    }
}

TEST(AdxDecoder, LoopReturnsToTheLoopStart)
{
    // Silence around both loop points: the history at the jump is the same as on the first
    // pass, so the second pass repeats the first exactly.
    std::vector<int16_t> input(320, 0);
    for (size_t i = 96; i < 224; ++i) input[i] = static_cast<int16_t>(8000 * std::sin(0.1 * static_cast<double>(i)));
    AdxWriter::Options options;
    options.channels = 1;
    options.loop = true;
    // With 32 samples to an ADX frame, 64 and 288 both fall on frame boundaries, after 2 and 9
    // frames.
    options.loopStart = 64;
    options.loopEnd = 288;
    std::vector<int16_t> expected;
    std::vector<uint8_t> file = AdxWriter::encode(input, options, &expected);

    AdxStream stream;
    ASSERT_EQ(stream.open(&AdxWriter::readEncoded, &file, file.size()), AdxError::None);
    EXPECT_TRUE(stream.header().loop);
    // 288 frames reach the loop end for the first time; the other 300 need one full loop of 224
    // and 76 more, which puts the position at 64 + 76 = 140.
    std::vector<int16_t> decoded = decodeAll(stream, 288 + 300);
    ASSERT_EQ(decoded.size(), 588u) << "a looping file never runs out";
    EXPECT_FALSE(stream.finished());
    for (size_t i = 0; i < 288; ++i) ASSERT_EQ(decoded[i], expected[i]) << i;
    for (size_t i = 0; i < 224; ++i) ASSERT_EQ(decoded[288 + i], expected[64 + i]) << i;
    EXPECT_EQ(stream.position(), 140u) << "twice round the loop: 64 + (300 - 224)";
}

TEST(AdxDecoder, BrokenFilesGiveTheirError)
{
    AdxWriter::Options options;
    options.channels = 2;
    options.loop = true;
    options.loopStart = 32;
    options.loopEnd = 200;
    const std::vector<uint8_t> good = AdxWriter::encode(tone(256, 2), options);

    struct Case {
        const char* what;
        void (*breakIt)(std::vector<uint8_t>&);
        AdxError error;
    };
    // Each entry spoils one thing in a fresh copy of the good file, so the error can come from
    // nothing else. The limits are tight: the file has 256 samples, so a loop end of 257 is one
    // too many, and a loop start of 200 equals the loop end, which must also be refused.
    const Case cases[] = {
        {"cut in the frames", [](std::vector<uint8_t>& f) { f.resize(f.size() - 1); }, AdxError::Truncated},
        {"cut in the header", [](std::vector<uint8_t>& f) { f.resize(0x10); }, AdxError::Truncated},
        {"empty", [](std::vector<uint8_t>& f) { f.clear(); }, AdxError::Truncated},
        {"data offset past the end", [](std::vector<uint8_t>& f) { f[2] = 0xFF; }, AdxError::Truncated},
        {"no magic", [](std::vector<uint8_t>& f) { f[0] = 0x7F; }, AdxError::BadMagic},
        {"no channels", [](std::vector<uint8_t>& f) { f[7] = 0; }, AdxError::BadChannels},
        {"three channels", [](std::vector<uint8_t>& f) { f[7] = 3; }, AdxError::BadChannels},
        {"17-byte frames", [](std::vector<uint8_t>& f) { f[5] = 17; }, AdxError::BadFrameSize},
        {"other encoding", [](std::vector<uint8_t>& f) { f[4] = 4; }, AdxError::BadEncoding},
        {"encrypted", [](std::vector<uint8_t>& f) { f[0x13] = 8; }, AdxError::BadEncoding},
        {"rate 0", [](std::vector<uint8_t>& f) { putBe32(f, 8, 0); }, AdxError::BadSampleRate},
        {"loop end past the end", [](std::vector<uint8_t>& f) { putBe32(f, 0x24, 257); }, AdxError::BadLoop},
        {"loop start after its end", [](std::vector<uint8_t>& f) { putBe32(f, 0x1C, 200); }, AdxError::BadLoop},
        {"loop byte past the end", [](std::vector<uint8_t>& f) { putBe32(f, 0x28, 0x100000); }, AdxError::BadLoop},
        {"more samples than frames", [](std::vector<uint8_t>& f) { putBe32(f, 0x0C, 100000); }, AdxError::Truncated},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> file = good;
        c.breakIt(file);
        AdxStream stream;
        EXPECT_EQ(stream.open(&AdxWriter::readEncoded, &file, file.size()), c.error) << c.what;
        EXPECT_TRUE(stream.finished()) << c.what;
        // Room for 32 stereo frames, the most the call below may write.
        int16_t out[64];
        EXPECT_EQ(stream.decode(out, 32), 0u) << c.what;
    }
}

TEST(AdxDecoder, FileThatShrinksUnderTheDecoderFailsItsRead)
{
    AdxWriter::Options options;
    options.channels = 1;
    std::vector<uint8_t> file = AdxWriter::encode(tone(400, 1), options);
    AdxStream stream;
    ASSERT_EQ(stream.open(&AdxWriter::readEncoded, &file, file.size()), AdxError::None);
    // The stream was opened on the full size, so only the read itself can notice the loss. The
    // first 18-byte frame still decodes to 32 samples, which are returned even though the next
    // read fails.
    file.resize(AdxWriter::kDataOffset + 18);  // one frame left
    std::vector<int16_t> out(400);
    EXPECT_EQ(stream.decode(out.data(), 400), 32u);
    EXPECT_EQ(stream.error(), AdxError::ReadFailed);
    EXPECT_TRUE(stream.finished());
}

} // namespace adx_decoder_test
