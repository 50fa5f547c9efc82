#pragma once

// AES-256 in CBC mode with the library's own PKCS#7 padding (the cipher itself never pads).

#include "kesto/util/Base.h"

#include <cstdint>

typedef struct evp_cipher_st EVP_CIPHER;
typedef struct evp_cipher_ctx_st EVP_CIPHER_CTX;

namespace util::crypt {

class Aes : public Base {
public:
    // The key holder: one encrypting and one decrypting cipher context carrying the key
    // schedule. The raw key bytes are not kept; the contexts are wiped when freed.
    class CryptKey : public Base {
    public:
        CryptKey();
        ~CryptKey() override;
        CryptKey(const CryptKey&) = delete;
        CryptKey& operator=(const CryptKey&) = delete;

        // Open the cipher; false when the crypto library has no AES-256-CBC.
        bool open();
        // Replace the key: 0, or -5 when the key cannot be installed.
        int setKey(const uint8_t* keyBytes, uint32_t length);
        // Drop the key and wipe its schedule.
        void destroyKey();

        EVP_CIPHER* algorithm = nullptr;
        EVP_CIPHER_CTX* encryptContext = nullptr;
        EVP_CIPHER_CTX* decryptContext = nullptr;
        bool keySet = false;
    };

    // Throws a runtime error when the cipher cannot be opened.
    Aes();
    ~Aes() override;
    Aes(const Aes&) = delete;
    Aes& operator=(const Aes&) = delete;

    // Install a 32-byte key (AES-256): 0, or -5.
    int setKey(const uint8_t* keyBytes);

    // Encrypt `inLength` bytes. With no output buffer only the needed length is stored in
    // `outLength`. Without padding the length must be a whole number of blocks and `iv`
    // receives the last cipher block, so consecutive calls chain; with padding `iv` stays.
    // 0; -1 cipher failure; -2 missing pointer; -3 output too small; -4 no key.
    int encryptCbc(const uint8_t* in, uint32_t inLength, uint8_t* out, uint32_t* outLength,
                   uint8_t* iv, bool padding);
    // Decrypt; with padding the pad bytes are zeroed and cut from `outLength`.
    // 0; -1 cipher failure or a pad byte above 16; -2 missing pointer; -3 output smaller
    // than the input; -4 no key.
    int decryptCbc(const uint8_t* in, uint32_t inLength, uint8_t* out, uint32_t* outLength,
                   uint8_t* iv, bool padding);

private:
    CryptKey* key;
};

} // namespace util::crypt
