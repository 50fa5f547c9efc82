/*
 * Encrypts and decrypts buffers with AES-256-CBC through OpenSSL, adding and removing the padding
 * itself. A key is installed once into two cipher contexts, one per direction, and each call then
 * only loads its own vector into the matching context. Without padding, the caller's vector is
 * moved on after each call so that a long message can be processed in pieces. Calls in the same
 * direction on one object share a context, so they must not overlap, and a key change must not
 * overlap with either direction.
 */
#include "kesto/util/AesCrypt.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>

#include <cstring>
#include <new>
#include <stdexcept>

namespace util {
const char* const bannerAesCrypt = "Util_AesCrypt Build:Nov  9 2018 13:56:55 ($Rev: 87 $)\n";
}

namespace util::crypt {

namespace {
constexpr uint32_t kBlock = 16;
constexpr uint32_t kKeyBytes = 32;
} // namespace

Aes::CryptKey::CryptKey() = default;

// OpenSSL's free functions accept null, so this also works when open() failed or no key was ever
// set.
Aes::CryptKey::~CryptKey()
{
    destroyKey();
    EVP_CIPHER_free(algorithm);
}

bool Aes::CryptKey::open()
{
    algorithm = EVP_CIPHER_fetch(nullptr, "AES-256-CBC", nullptr);
    return algorithm != nullptr;
}

// Nulling the pointers lets this run again, as it does from setKey and then the destructor,
// without a double free.
void Aes::CryptKey::destroyKey()
{
    // Freeing a cipher context cleanses its key schedule.
    EVP_CIPHER_CTX_free(encryptContext);
    EVP_CIPHER_CTX_free(decryptContext);
    encryptContext = nullptr;
    decryptContext = nullptr;
    keySet = false;
}

int Aes::CryptKey::setKey(const uint8_t* keyBytes, uint32_t length)
{
    // The old key goes first, so a failed call leaves no key at all, and encryption and decryption
    // then return -4 instead of working on with the previous one.
    destroyKey();
    if (!keyBytes || length != kKeyBytes || !algorithm) {
        KESTO_REPORT("util::crypt::Aes::CryptKey::setKey", "Error: CryptImportKey(). ErrCode %d.\n", -1);
        return -5;
    }
    encryptContext = EVP_CIPHER_CTX_new();
    decryptContext = EVP_CIPHER_CTX_new();
    // Only a placeholder to complete the set-up; each encrypt or decrypt call loads the caller's
    // vector before it touches data.
    const uint8_t zeroIv[kBlock] = {};
    if (!encryptContext || !decryptContext
        || EVP_EncryptInit_ex2(encryptContext, algorithm, keyBytes, zeroIv, nullptr) != 1
        || EVP_DecryptInit_ex2(decryptContext, algorithm, keyBytes, zeroIv, nullptr) != 1
        || EVP_CIPHER_CTX_set_padding(encryptContext, 0) != 1
        || EVP_CIPHER_CTX_set_padding(decryptContext, 0) != 1) {
        destroyKey();
        KESTO_REPORT("util::crypt::Aes::CryptKey::setKey", "Error: CryptImportKey(). ErrCode %d.\n", -1);
        return -5;
    }
    keySet = true;
    return 0;
}

Aes::Aes() : Base(bannerAesCrypt), key(new CryptKey)
{
    // A constructor that throws does not get its destructor run, so the holder has to be deleted
    // here.
    if (!key->open()) {
        delete key;
        throw std::runtime_error("Error: OpenAlgorithmProvider.\n");
    }
}

Aes::~Aes() { delete key; }

// The length passed on is a constant, so the caller must guarantee that 32 bytes can be read.
int Aes::setKey(const uint8_t* keyBytes)
{
    key->setLogLevel(logLevel);
    return key->setKey(keyBytes, kKeyBytes);
}

int Aes::encryptCbc(const uint8_t* in, uint32_t inLength, uint8_t* out, uint32_t* outLength,
                    uint8_t* iv, bool padding)
{
    static const char* const kName = "util::crypt::Aes::encryptCbc";
    if (!in || !outLength || !iv) {
        KESTO_REPORT(kName, "Error: invalid pointer.\n");
        return -2;
    }
    if (!key->keySet) {
        KESTO_REPORT(kName, "Error: not set crypt key.\n");
        return -4;
    }
    // The part made of full blocks: 20 bytes give 16, with 4 left over. Without padding a
    // remainder cannot be encrypted, so it is refused.
    const uint32_t whole = inLength - inLength % kBlock;
    if (!padding && whole != inLength) {
        KESTO_REPORT(kName, "Error: get needOutputSize. ErrCode %d.\n", -1);
        return -5;
    }
    // Padding always adds 1 to 16 bytes: 20 bytes need 32, 16 bytes also need 32, and 0 bytes need
    // 16. The sum is made in 64 bits because an input close to 4 GiB would wrap around in 32.
    const uint64_t needed64 = padding ? uint64_t(whole) + kBlock : uint64_t(inLength);
    if (needed64 > 0xFFFFFFFFu) {
        KESTO_REPORT(kName, "Error: get needOutputSize. ErrCode %d.\n", -1);
        return -5;
    }
    const uint32_t needed = static_cast<uint32_t>(needed64);
    // The size query comes after the earlier checks, so it too needs a key, an input pointer and a
    // vector.
    if (!out) {
        *outLength = needed;
        return 0;
    }
    if (*outLength < needed) {
        KESTO_REPORT(kName, "Error: outData size is small.\n");
        return -3;
    }

    // The whole blocks go straight from the input; only the last, padded block is built
    // aside, so the input is never copied whole.
    EVP_CIPHER_CTX* ctx = key->encryptContext;
    int written = 0;
    // Null cipher and key arguments keep the installed key schedule and change only the vector,
    // which also drops any chaining state from the previous call.
    bool ok = EVP_EncryptInit_ex2(ctx, nullptr, nullptr, iv, nullptr) == 1;
    if (ok && whole > 0) {
        ok = EVP_EncryptUpdate(ctx, out, &written, in, static_cast<int>(whole)) == 1
             && static_cast<uint32_t>(written) == whole;
    }
    if (ok && padding) {
        uint8_t last[kBlock];
        const uint32_t rest = inLength - whole;
        // Each pad byte holds the pad length: 4 leftover bytes are followed by twelve bytes of 12.
        // With nothing left over, a full block of sixteen 16s is added, so the last byte of the
        // plain text always tells how much to cut.
        const uint8_t pad = static_cast<uint8_t>(kBlock - rest);
        std::memcpy(last, in + whole, rest);
        std::memset(last + rest, pad, pad);
        int lastWritten = 0;
        ok = EVP_EncryptUpdate(ctx, out + whole, &lastWritten, last, kBlock) == 1
             && lastWritten == static_cast<int>(kBlock);
        OPENSSL_cleanse(last, sizeof last);
    }
    if (!ok) {
        KESTO_REPORT(kName, "Error: encrypt. ErrCode %d.\n", -1);
        return -1;
    }
    *outLength = needed;
    // An empty input has no last block, so the vector stays as it was.
    if (!padding && needed >= kBlock)
        std::memcpy(iv, out + needed - kBlock, kBlock);
    return 0;
}

int Aes::decryptCbc(const uint8_t* in, uint32_t inLength, uint8_t* out, uint32_t* outLength,
                    uint8_t* iv, bool padding)
{
    static const char* const kName = "util::crypt::Aes::decryptCbc";
    if (!in || !out || !outLength || !iv) {
        KESTO_REPORT(kName, "Error: invalid pointer.\n");
        return -2;
    }
    if (!key->keySet) {
        KESTO_REPORT(kName, "Error: not set crypt key.\n");
        return -4;
    }
    // The room must cover the whole cipher text even if padding will be cut: 32 bytes that decrypt
    // to 28 still need 32.
    if (*outLength < inLength) {
        KESTO_REPORT(kName, "Error: invalid data size.\n");
        return -3;
    }
    if (inLength % kBlock != 0) {
        KESTO_REPORT(kName, "Error: decrypt. ErrCode %d.\n", -1);
        return -1;
    }
    // The last cipher block is the next vector; keep it before a caller's in-place use.
    uint8_t nextIv[kBlock];
    if (inLength >= kBlock)
        std::memcpy(nextIv, in + inLength - kBlock, kBlock);
    EVP_CIPHER_CTX* ctx = key->decryptContext;
    int written = 0;
    bool ok = EVP_DecryptInit_ex2(ctx, nullptr, nullptr, iv, nullptr) == 1;
    if (ok && inLength > 0)
        ok = EVP_DecryptUpdate(ctx, out, &written, in, static_cast<int>(inLength)) == 1
             && static_cast<uint32_t>(written) == inLength;
    if (!ok) {
        KESTO_REPORT(kName, "Error: decrypt. ErrCode %d.\n", -1);
        return -1;
    }
    uint32_t plainLength = inLength;
    if (padding && plainLength > 0) {
        // Only the last byte is judged; the bytes it covers are wiped and cut. A last byte
        // of 0 cuts nothing: the text comes back whole.
        const uint8_t pad = out[plainLength - 1];
        // With 32 bytes decrypted and a last byte of 12, the final 12 bytes are zeroed and the
        // reported length becomes 20. A value above 16 cannot come from encryptCbc.
        if (pad > kBlock)
            return -1;
        std::memset(out + plainLength - pad, 0, pad);
        plainLength -= pad;
    }
    *outLength = plainLength;
    // The same length condition guarded the copy into nextIv, so it is read only when it was
    // filled.
    if (!padding && inLength >= kBlock)
        std::memcpy(iv, nextIv, kBlock);
    return 0;
}

} // namespace util::crypt
