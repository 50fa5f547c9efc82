/*
 * Computes message digests and HMACs through OpenSSL's EVP interface. Calcurator passes each call
 * on to the CNG object it owns, which holds the algorithm, the running context and the result
 * buffer. A digest runs through init, any number of execute calls and one getResult; getResult
 * frees the context, so another digest has to begin with init again.
 */
#include "kesto/util/Hash.h"

#include <openssl/core_names.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/params.h>

#include <cstring>

namespace util {
const char* const bannerHash = "Util_Hash Build:Nov  9 2018 13:58:07 ($Rev: 97 $)\n";
}

namespace util::hash {

namespace {

// The name is what OpenSSL is asked for, and the length is in bytes. getResult compares the length
// with what was written, so the two must agree; the largest, 64, fills the digest buffer.
struct Algorithm {
    const char* name;
    uint32_t length;
};

Algorithm algorithmOf(int type)
{
    switch (type) {
    case MD5: return {"MD5", 16};
    case SHA1: return {"SHA1", 20};
    case SHA256: return {"SHA256", 32};
    case SHA384: return {"SHA384", 48};
    default: return {"SHA512", 64};
    }
}

// Any failure of the provider is shown as one status value.
constexpr unsigned kProviderFailure = 0xC0000001u;

} // namespace

Calcurator::CNG::CNG(int type, bool hmacForm)
    : algorithmName(algorithmOf(type).name), digestLength(algorithmOf(type).length), hmac(hmacForm)
{
    std::memset(digest, 0, sizeof digest);
}

Calcurator::CNG::~CNG()
{
    release();
    OPENSSL_cleanse(digest, sizeof digest);
}

// The OpenSSL free functions ignore null, so this works at any stage of a partly failed init.
// Clearing the pointers prevents a second free and lets execute and getResult see that no digest
// is running.
void Calcurator::CNG::release()
{
    EVP_MD_CTX_free(digestContext);
    EVP_MAC_CTX_free(macContext);  // cleanses the HMAC key
    EVP_MD_free(digestAlgorithm);
    EVP_MAC_free(macAlgorithm);
    digestContext = nullptr;
    macContext = nullptr;
    digestAlgorithm = nullptr;
    macAlgorithm = nullptr;
}

int Calcurator::CNG::init(const uint8_t* key, int32_t keyLength)
{
    static const char* const kName = "util::hash::Calcurator::CNG::init";
    // Starting again drops an unfinished digest. Whatever a failing init has already created stays
    // in the members until the next init or the destructor releases it.
    release();
    std::memset(digest, 0, sizeof digest);
    if (hmac && (!key || keyLength <= 0)) {
        KESTO_REPORT(kName, "Error: invalid parameter.\n");
        return -2;
    }
    if (hmac) {
        macAlgorithm = EVP_MAC_fetch(nullptr, "HMAC", nullptr);
        if (!macAlgorithm) {
            // The text names a BCrypt call, but the failure is in OpenSSL's fetch, and the code
            // printed is the fixed kProviderFailure, not an OpenSSL error number.
            KESTO_REPORT(kName, "ERROR: BCryptOpenAlgorithmProvider 0x%08x\n", kProviderFailure);
            return -3;
        }
        macContext = EVP_MAC_CTX_new(macAlgorithm);
        // HMAC learns its hash from this parameter. Size 0 makes OpenSSL measure the string
        // itself, and the end marker closes the array.
        OSSL_PARAM params[2] = {
            OSSL_PARAM_construct_utf8_string(OSSL_MAC_PARAM_DIGEST, algorithmName.data(), 0),
            OSSL_PARAM_construct_end()};
        if (!macContext || EVP_MAC_init(macContext, key, static_cast<size_t>(keyLength), params) != 1) {
            KESTO_REPORT(kName, "ERROR: BCryptCreateHash 0x%08x \n", kProviderFailure);
            return -3;
        }
        return 0;
    }
    digestAlgorithm = EVP_MD_fetch(nullptr, algorithmName.c_str(), nullptr);
    if (!digestAlgorithm) {
        KESTO_REPORT(kName, "ERROR: BCryptOpenAlgorithmProvider 0x%08x\n", kProviderFailure);
        return -3;
    }
    digestContext = EVP_MD_CTX_new();
    if (!digestContext || EVP_DigestInit_ex2(digestContext, digestAlgorithm, nullptr) != 1) {
        KESTO_REPORT(kName, "ERROR: BCryptCreateHash 0x%08x \n", kProviderFailure);
        return -3;
    }
    return 0;
}

int Calcurator::CNG::execute(const uint8_t* data, int32_t length)
{
    // Empty input is refused without a report. The digest of an empty message comes from calling
    // getResult straight after init.
    if (!data || length <= 0)
        return -2;
    const bool ok = hmac ? macContext && EVP_MAC_update(macContext, data, static_cast<size_t>(length)) == 1
                         : digestContext && EVP_DigestUpdate(digestContext, data, static_cast<size_t>(length)) == 1;
    if (!ok) {
        KESTO_REPORT("util::hash::Calcurator::CNG::execute", "ERROR: BCryptHashData 0x%08x \n", kProviderFailure);
        return -3;
    }
    return 0;
}

const uint8_t* Calcurator::CNG::getResult()
{
    bool ok;
    if (hmac) {
        size_t written = 0;
        ok = macContext && EVP_MAC_final(macContext, digest, &written, sizeof digest) == 1
             && written == digestLength;
        // The context goes whether or not finishing worked, so a second getResult returns null,
        // although the earlier digest bytes stay in the buffer until init clears them.
        EVP_MAC_CTX_free(macContext);
        macContext = nullptr;
    } else {
        unsigned written = 0;
        ok = digestContext && EVP_DigestFinal_ex(digestContext, digest, &written) == 1
             && written == digestLength;
        EVP_MD_CTX_free(digestContext);
        digestContext = nullptr;
    }
    // A finished digest takes no more data: a new one needs init.
    if (!ok) {
        KESTO_REPORT("util::hash::Calcurator::CNG::getResult", "ERROR: BCryptFinishHash 0x%08x \n", kProviderFailure);
        return nullptr;
    }
    return digest;
}

Calcurator::Calcurator(int type, bool hmacForm) : Base(bannerHash), cng(new CNG(type, hmacForm)) {}

Calcurator::~Calcurator() { delete cng; }

int Calcurator::init(const uint8_t* key, int32_t keyLength)
{
    // Reports inside CNG test its own log level, so the outer level is copied before each
    // forwarded call and a change takes effect at the next one.
    cng->setLogLevel(logLevel);
    return cng->init(key, keyLength);
}

int Calcurator::execute(const uint8_t* data, int32_t length)
{
    cng->setLogLevel(logLevel);
    return cng->execute(data, length);
}

const uint8_t* Calcurator::getResult()
{
    cng->setLogLevel(logLevel);
    return cng->getResult();
}

uint32_t Calcurator::getLength() const { return cng->getLength(); }

} // namespace util::hash
