#pragma once

// MD5, SHA-1 and SHA-2 digests and their HMAC forms.

#include "kesto/util/Base.h"

#include <cstdint>
#include <string>

typedef struct evp_md_st EVP_MD;
typedef struct evp_md_ctx_st EVP_MD_CTX;
typedef struct evp_mac_st EVP_MAC;
typedef struct evp_mac_ctx_st EVP_MAC_CTX;

namespace util::hash {

// The algorithm selector; any value above 3 selects SHA-512.
enum HashType : int { MD5 = 0, SHA1 = 1, SHA256 = 2, SHA384 = 3, SHA512 = 4 };

class Calcurator : public Base {
public:
    // The provider side of one calculator: the algorithm, the running digest and its result.
    class CNG : public Base {
    public:
        CNG(int type, bool hmac);
        ~CNG() override;
        CNG(const CNG&) = delete;
        CNG& operator=(const CNG&) = delete;

        int init(const uint8_t* key, int32_t keyLength);
        int execute(const uint8_t* data, int32_t length);
        const uint8_t* getResult();
        uint32_t getLength() const { return digestLength; }

    private:
        void release();

        EVP_MD* digestAlgorithm = nullptr;
        EVP_MAC* macAlgorithm = nullptr;
        EVP_MD_CTX* digestContext = nullptr;
        EVP_MAC_CTX* macContext = nullptr;
        std::string algorithmName;
        uint32_t digestLength;
        bool hmac;
        uint8_t digest[64];
    };

    Calcurator(int type, bool hmac);
    ~Calcurator() override;
    Calcurator(const Calcurator&) = delete;
    Calcurator& operator=(const Calcurator&) = delete;

    // Start a digest (the key is used by the HMAC form only): 0; -2 HMAC without a key;
    // -3 provider failure.
    int init(const uint8_t* key, int32_t keyLength);
    // Add bytes: 0; -2 null data or length 0; -3 provider failure (also after getResult).
    int execute(const uint8_t* data, int32_t length);
    // Finish: the digest (getLength bytes, inside this object, valid until the next init),
    // or null when no digest runs.
    const uint8_t* getResult();
    uint32_t getLength() const;

private:
    CNG* cng;
};

} // namespace util::hash
