/*
 * Turns a payload into a framed request body and opens the frames that come back. Writing goes
 * CRC, deflate, encrypt, then header and body are joined; reading goes header checks, decrypt,
 * inflate, then CRC. After the two marks the headers differ: a request carries version, game id,
 * CRC and random bytes, an answer a result code, CRC and payload length. setParam must succeed
 * before a request can be framed. The flags must suit the other end, since the request header does
 * not tell which steps were used.
 */
#include "kesto/gs/HttpData.h"

#include "kesto/util/Checksum.h"
#include "platform/ByteReader.h"

#include <openssl/crypto.h>

#include <cstring>
#include <new>

namespace ux::kesto {

namespace {

// Equal to the AES block size, which lets the whole header serve as the vector.
constexpr uint32_t kHeaderBytes = 16;
// The most a deflate stream can expand: about 1032 output bytes per input byte.
constexpr uint64_t kMaxInflateRatio = 1032;

// Summed over the plain payload, so the reader's check covers inflating and decrypting too. The
// cast to int32_t holds because makeRequestData bounds the length at 0x7FFFFFFF and
// makeResponseData at kMaxPayloadBytes.
uint32_t payloadCrc(const void* bytes, size_t length)
{
    // Built once: the table never changes (and a static's set-up is thread-safe).
    static const struct Table {
        uint32_t entries[256];
        Table() { util::crc32MakeTable(entries); }
    } table;
    return util::crc32Calc(table.entries, static_cast<int32_t>(length), bytes, 0);
}

void writeBig32(uint8_t* p, uint32_t value)
{
    p[0] = static_cast<uint8_t>(value >> 24);
    p[1] = static_cast<uint8_t>(value >> 16);
    p[2] = static_cast<uint8_t>(value >> 8);
    p[3] = static_cast<uint8_t>(value);
}

uint8_t* bytesOf(std::string& text) { return reinterpret_cast<uint8_t*>(text.data()); }
const uint8_t* bytesOf(const std::string& text) { return reinterpret_cast<const uint8_t*>(text.data()); }

} // namespace

HttpData::HttpData() : aes(new util::crypt::Aes) {}

HttpData::~HttpData() { delete aes; }

int HttpData::setParam(uint8_t major, uint8_t minor, const std::string& id,
                       const std::vector<uint8_t>& titleKey, const GsKeyMask& mask)
{
    majorVersion = major;
    minorVersion = minor;
    std::memset(gameId, 0, sizeof gameId);
    // A shorter id keeps the zeros above as filling, a longer one is cut: "AB" becomes 41 42 00
    // 00.
    std::memcpy(gameId, id.data(), id.size() < 4 ? id.size() : 4);
    int ret = -5;
    if (titleKey.size() >= 32 && mask.table.size() >= 32) {
        // The key exists only here, on the stack, and is wiped before returning.
        uint8_t key[32];
        // Each key byte is title byte, mask byte and constant XORed: with 0x5A, 0x0F and 0xFF, the
        // mask part is 0xF0 and the key byte 0xAA.
        for (int i = 0; i < 32; ++i)
            key[i] = static_cast<uint8_t>(titleKey[i] ^ (mask.table[i] ^ mask.constant));
        aes->setLogLevel(logLevel);
        ret = aes->setKey(key);
        // A plain memset of a buffer about to go out of scope may be optimised away; this call is
        // made to stay.
        OPENSSL_cleanse(key, sizeof key);
    }
    if (ret != 0) {
        // Version and game id are already replaced, so the flag must drop, or frames could pair
        // them with an older key.
        paramSet = false;
        KESTO_REPORT("ux::kesto::HttpData::setParam", "ERROR: set encrypt key (%d)\n", ret);
        return -1;
    }
    paramSet = true;
    return 0;
}

void HttpData::setFlags(bool compression, bool encryption)
{
    useCompression = compression;
    useEncryption = encryption;
}

int HttpData::makeRequestData(const std::string& payload, std::string& frame)
{
    if (!paramSet)
        return -4;
    uint8_t drawn[4] = {};
    random.setLogLevel(logLevel);
    if (random.GenRandom(drawn, 4) != 0)
        std::memset(drawn, 0, sizeof drawn);
    // Read as big-endian and written back by writeBig32 in the same order, so the header carries
    // the four bytes as they were drawn.
    return makeRequestData(payload, ByteReader(drawn, sizeof drawn, ByteReader::Order::Big).u32(), frame);
}

int HttpData::makeRequestData(const std::string& payload, uint32_t randomBytes, std::string& frame)
{
    static const char* const kName = "ux::kesto::HttpData::makeRequestData";
    if (!paramSet)
        return -4;
    // Keeps the later casts exact: payloadCrc takes the length as int32_t, compress as uint32_t.
    if (payload.size() > 0x7FFFFFFFu)
        return -1;
    uint8_t header[kHeaderBytes];
    header[0] = 0x01;
    header[1] = 0x01;
    header[2] = majorVersion;
    header[3] = minorVersion;
    std::memcpy(header + 4, gameId, 4);
    writeBig32(header + 8, payloadCrc(payload.data(), payload.size()));
    writeBig32(header + 12, randomBytes);

    std::string packed;
    // Points at the output of the last step that ran. packed and cipher are declared outside their
    // blocks so that it stays valid until the final copy.
    const std::string* body = &payload;
    if (useCompression) {
        if (compress(payload, packed) != 0) {
            KESTO_REPORT(kName, "ERROR: makeRequestData compress data\n");
            return -1;
        }
        body = &packed;
    }
    std::string cipher;
    if (useEncryption) {
        // The header is the vector, so it must be complete before this step. It travels
        // unencrypted in front of the body because the receiver needs it to decrypt.
        if (encrypt(*body, cipher, header) != 0) {
            KESTO_REPORT(kName, "ERROR: makeRequestData encrypt data\n");
            return -1;
        }
        body = &cipher;
    }
    try {
        frame.resize(kHeaderBytes + body->size());
        std::memcpy(frame.data(), header, kHeaderBytes);
        std::memcpy(frame.data() + kHeaderBytes, body->data(), body->size());
    } catch (const std::bad_alloc& error) {
        KESTO_REPORT(kName, "ERROR: exception happened %s.\n", error.what());
        return -1;
    }
    return 0;
}

int HttpData::compress(const std::string& payload, std::string& packed)
{
    try {
        // Sized by zlib's own bound: a short or incompressible payload deflates to more
        // than its own length and must still fit.
        const uint32_t inLength = static_cast<uint32_t>(payload.size());
        uint32_t room = util::compression::Zlib::compressBound(inLength);
        packed.resize(room);
        deflater.setLogLevel(logLevel);
        // `room` goes in as the capacity and comes back as the length written, to which the string
        // is then cut.
        if (deflater.compress(bytesOf(payload), inLength, bytesOf(packed), &room, inLength) != 0)
            return -1;
        packed.resize(room);
    } catch (const std::bad_alloc& error) {
        KESTO_REPORT("ux::kesto::HttpData::compress", "ERROR: exception happened %s.\n", error.what());
        return -1;
    }
    return 0;
}

int HttpData::encrypt(const std::string& plain, std::string& cipher, const uint8_t iv[16])
{
    static const char* const kName = "ux::kesto::HttpData::encrypt";
    uint8_t vector[16];
    std::memcpy(vector, iv, sizeof vector);
    const uint32_t length = static_cast<uint32_t>(plain.size());
    uint32_t needed = 0;
    aes->setLogLevel(logLevel);
    // With a null output this call only asks for the size. Padding brings it to whole 16-byte
    // blocks: 20 plain bytes need 32.
    int ret = aes->encryptCbc(bytesOf(plain), length, nullptr, &needed, vector, true);
    if (ret != 0) {
        KESTO_REPORT(kName, "ERROR: encrypt 1st (%d)\n", ret);
        return -1;
    }
    try {
        cipher.resize(needed);
    } catch (const std::bad_alloc& error) {
        KESTO_REPORT(kName, "ERROR: exception happened %s.\n", error.what());
        return -1;
    }
    ret = aes->encryptCbc(bytesOf(plain), length, bytesOf(cipher), &needed, vector, true);
    if (ret != 0) {
        KESTO_REPORT(kName, "ERROR: encrypt 2nd (%d)\n", ret);
        return -1;
    }
    cipher.resize(needed);
    return 0;
}

int HttpData::makeResponseData(const std::string& frame, std::string& payload, uint16_t& resultCode)
{
    static const char* const kName = "ux::kesto::HttpData::makeResponseData";
    if (frame.size() < kHeaderBytes) {
        KESTO_REPORT(kName, "ERROR: srcData size is invalid.\n");
        return -1;
    }
    uint8_t header[kHeaderBytes];
    ByteReader reader(frame.data(), frame.size(), ByteReader::Order::Big);
    reader.bytes(header, kHeaderBytes);
    reader.seek(0);
    if (reader.u8() != 0x01)
        return -6;
    if (reader.u8() != 0x01)
        return -7;
    resultCode = reader.u16();
    // A non-zero result code or a bare header ends here with 0 and `payload` untouched, so the
    // caller has to look at resultCode as well.
    if (resultCode != 0 || frame.size() == kHeaderBytes)
        return 0;
    const uint32_t expectedCrc = reader.u32();
    const uint32_t payloadLength = reader.u32();

    const uint8_t* body = bytesOf(frame) + kHeaderBytes;
    const size_t bodyLength = frame.size() - kHeaderBytes;
    // The claimed length is judged before anything is allocated for it: never more than the
    // cap, and never more than the body could hold.
    const uint64_t possible = useCompression ? uint64_t(bodyLength) * kMaxInflateRatio : uint64_t(kMaxPayloadBytes);
    // With compression on, a 16-byte body can hold at most 16 * 1032 = 16512 bytes, so a claim of
    // 20000 is refused although it is far below the cap. The last test keeps the casts of
    // bodyLength to uint32_t exact.
    if (payloadLength > kMaxPayloadBytes || payloadLength > possible || bodyLength > 0xFFFFFFFFu) {
        KESTO_REPORT(kName, "ERROR: srcData size is invalid.\n");
        return -1;
    }
    try {
        std::vector<uint8_t> plain;
        uint32_t plainLength = static_cast<uint32_t>(bodyLength);
        if (useEncryption) {
            plain.resize(bodyLength);
            aes->setLogLevel(logLevel);
            const int ret = aes->decryptCbc(body, plainLength, plain.data(), &plainLength, header, true);
            if (ret != 0) {
                KESTO_REPORT(kName, "ERROR: decrypt (%d)\n", ret);
                KESTO_REPORT(kName, "ERROR: makeResponseData decrypt data\n");
                return -1;
            }
            // The pad bytes were zeroed; the buffer keeps its length for the inflater.
            body = plain.data();
        }
        // `payload` is overwritten from here on, so its contents mean nothing after a later -1 or
        // -8.
        payload.resize(payloadLength);
        if (useCompression) {
            inflater.setLogLevel(logLevel);
            uint32_t room = payloadLength;
            if (inflater.uncompress(body, static_cast<uint32_t>(bodyLength), bytesOf(payload), &room,
                                static_cast<uint32_t>(bodyLength)) != 0) {
                KESTO_REPORT(kName, "ERROR: makeResponseData uncompress data\n");
                return -1;
            }
            // A shorter stream leaves zero bytes behind it, which the CRC then judges.
            std::memset(bytesOf(payload) + room, 0, payloadLength - room);
        } else {
            // With encryption on, bodyLength includes the padding, and the header's length cuts it
            // off: 20 payload bytes arrive as 32, and 20 are copied.
            const size_t copied = bodyLength < payloadLength ? bodyLength : payloadLength;
            std::memcpy(bytesOf(payload), body, copied);
            std::memset(bytesOf(payload) + copied, 0, payloadLength - copied);
        }
    } catch (const std::bad_alloc& error) {
        KESTO_REPORT(kName, "ERROR: exception happened %s.\n", error.what());
        return -1;
    }
    return payloadCrc(payload.data(), payload.size()) == expectedCrc ? 0 : -8;
}

} // namespace ux::kesto
