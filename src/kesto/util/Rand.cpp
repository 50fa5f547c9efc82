/*
 * Fills buffers with random bytes from OpenSSL's generator, whose readiness is checked once, on
 * construction.
 */
#include "kesto/util/Rand.h"

#include <openssl/err.h>
#include <openssl/rand.h>

#include <stdexcept>

namespace util {
const char* const bannerRand = "Util_Rand Build:Nov  9 2018 14:00:17 ($Rev$)\n";
}

namespace util::rand {

Bcrypt::Bcrypt()
{
    if (RAND_status() != 1)
        throw std::runtime_error("Error: BCryptOpenAlgorithmProvider.\n");
}

int Bcrypt::GenRandom(uint8_t* buffer, int32_t length)
{
    if (!buffer || length <= 0) {
        KESTO_REPORT("util::rand::Bcrypt::GenRandom", "Error: invalid argument.\n");
        return -2;
    }
    if (RAND_bytes(buffer, length) != 1) {
        // ERR_get_error takes the oldest entry off OpenSSL's queue, but the macro evaluates it
        // only at log level 1 or more. The buffer must not be used after -5.
        KESTO_REPORT("util::rand::Bcrypt::GenRandom", "Error: BCryptGenRandom. ErrCode %d.\n",
                     static_cast<int>(ERR_get_error()));
        return -5;
    }
    return 0;
}

} // namespace util::rand
