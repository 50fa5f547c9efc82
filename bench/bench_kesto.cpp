// Costs of the online library's frame codec: framing and opening a 16 KiB JSON document,
// against raw deflate plus AES on the same bytes, and the CRC-32 rate.

#include "kesto/gs/GsConfig.h"
#include "kesto/gs/HttpData.h"
#include "kesto/util/Checksum.h"

#include <benchmark/benchmark.h>
#include <openssl/evp.h>
#include <zlib.h>

#include <string>
#include <vector>

namespace {

std::string document()
{
    std::string text = "{\"records\":[";
    for (int i = 0; text.size() < 16 * 1024 - 64; ++i)
        text += "{\"id\":" + std::to_string(i) + ",\"name\":\"player" + std::to_string(i * 7919 % 1000)
                + "\",\"score\":" + std::to_string(i * 104729 % 99991) + "},";
    text.back() = ']';
    text += "}";
    text.resize(16 * 1024, ' ');
    return text;
}

ux::kesto::HttpData& codec()
{
    static ux::kesto::HttpData data;
    static bool set = false;
    if (!set) {
        ux::kesto::GsTitleServerConfig config;
        ux::kesto::applyKestoSettings(ux::kesto::KestoSettings{}, config);
        data.setParam(1, 2, "ABCD", config.titleKey, config.keyMask);
        set = true;
    }
    return data;
}

void BM_FrameRequest16K(benchmark::State& state)
{
    const std::string text = document();
    std::string frame;
    for (auto _ : state) {
        codec().makeRequestData(text, 0x12345678u, frame);
        benchmark::DoNotOptimize(frame.data());
    }
}
BENCHMARK(BM_FrameRequest16K);

// The floor: zlib's one-shot deflate and one EVP AES-256-CBC pass with nothing around them.
void BM_RawDeflateAes16K(benchmark::State& state)
{
    const std::string text = document();
    std::vector<uint8_t> packed(compressBound(text.size()));
    std::vector<uint8_t> cipher(packed.size() + 32);
    const uint8_t key[32] = {1, 2, 3};
    const uint8_t iv[16] = {4, 5, 6};
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    for (auto _ : state) {
        uLongf packedLength = packed.size();
        compress2(packed.data(), &packedLength, reinterpret_cast<const Bytef*>(text.data()), text.size(), 6);
        int first = 0, last = 0;
        EVP_EncryptInit_ex(ctx, EVP_aes_256_cbc(), nullptr, key, iv);
        EVP_EncryptUpdate(ctx, cipher.data(), &first, packed.data(), static_cast<int>(packedLength));
        EVP_EncryptFinal_ex(ctx, cipher.data() + first, &last);
        benchmark::DoNotOptimize(cipher.data());
    }
    EVP_CIPHER_CTX_free(ctx);
}
BENCHMARK(BM_RawDeflateAes16K);

// The same floor with one deflate stream kept and reset between frames, as the codec keeps
// its own: compress2 sets up and frees deflate's buffers on every call, which costs more
// than the deflating itself when the C library returns that memory to the kernel each time.
void BM_RawKeptDeflateAes16K(benchmark::State& state)
{
    const std::string text = document();
    std::vector<uint8_t> packed(compressBound(text.size()));
    std::vector<uint8_t> cipher(packed.size() + 32);
    const uint8_t key[32] = {1, 2, 3};
    const uint8_t iv[16] = {4, 5, 6};
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    z_stream stream{};
    deflateInit(&stream, 6);
    for (auto _ : state) {
        deflateReset(&stream);
        stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
        stream.avail_in = static_cast<uInt>(text.size());
        stream.next_out = packed.data();
        stream.avail_out = static_cast<uInt>(packed.size());
        if (deflate(&stream, Z_FINISH) != Z_STREAM_END)
            state.SkipWithError("deflate did not finish");
        int first = 0, last = 0;
        EVP_EncryptInit_ex(ctx, EVP_aes_256_cbc(), nullptr, key, iv);
        EVP_EncryptUpdate(ctx, cipher.data(), &first, packed.data(), static_cast<int>(stream.total_out));
        EVP_EncryptFinal_ex(ctx, cipher.data() + first, &last);
        benchmark::DoNotOptimize(cipher.data());
    }
    deflateEnd(&stream);
    EVP_CIPHER_CTX_free(ctx);
}
BENCHMARK(BM_RawKeptDeflateAes16K);

void BM_OpenResponse16K(benchmark::State& state)
{
    // An answer frame is a request frame with the result code and length in its header;
    // build one by hand from a request frame's body.
    const std::string text = document();
    std::string request;
    codec().makeRequestData(text, 0u, request);
    // Re-frame under an answer header (the header is the vector, so encrypt again).
    std::string packed;
    codec().compress(text, packed);
    uint32_t table[256];
    util::crc32MakeTable(table);
    const uint32_t crc = util::crc32Calc(table, static_cast<int32_t>(text.size()), text.data(), 0);
    uint8_t header[16] = {1, 1, 0, 0, uint8_t(crc >> 24), uint8_t(crc >> 16), uint8_t(crc >> 8), uint8_t(crc),
                          0, 0, uint8_t(text.size() >> 8), uint8_t(text.size()), 9, 9, 9, 9};
    std::string cipher;
    codec().encrypt(packed, cipher, header);
    const std::string frame = std::string(reinterpret_cast<char*>(header), 16) + cipher;
    std::string payload;
    uint16_t code = 0;
    if (codec().makeResponseData(frame, payload, code) != 0 || payload != text)
        state.SkipWithError("answer did not open");
    for (auto _ : state) {
        codec().makeResponseData(frame, payload, code);
        benchmark::DoNotOptimize(payload.data());
    }
}
BENCHMARK(BM_OpenResponse16K);

void BM_Crc32(benchmark::State& state)
{
    std::vector<uint8_t> bytes(1 << 20);
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<uint8_t>(i * 31 + 7);
    uint32_t table[256];
    util::crc32MakeTable(table);
    for (auto _ : state)
        benchmark::DoNotOptimize(util::crc32Calc(table, static_cast<int32_t>(bytes.size()), bytes.data(), 0));
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
}
BENCHMARK(BM_Crc32);

} // namespace

BENCHMARK_MAIN();
