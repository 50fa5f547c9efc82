#pragma once

// Random bytes from the system's cryptographic generator.

#include "kesto/util/Base.h"

#include <cstdint>

namespace util::rand {

class Bcrypt : public Base {
public:
    // Throws a runtime error when the generator cannot be used.
    Bcrypt();
    ~Bcrypt() override {}

    // Fill `length` bytes: 0; -2 null buffer or length 0; -5 the generator failed.
    int GenRandom(uint8_t* buffer, int32_t length);
};

} // namespace util::rand
