#pragma once

#include <cstdint>

struct SysSemaphore;

namespace SubThreadMainLoop {

// A counting semaphore.
class LocalSemaphore {
public:
    // `initial` tokens (0..maximum); the name only labels the semaphore for diagnostics.
    LocalSemaphore(int32_t initial, int32_t maximum, const char* name);
    // Closes the semaphore.
    virtual ~LocalSemaphore();

    LocalSemaphore(const LocalSemaphore&) = delete;
    LocalSemaphore& operator=(const LocalSemaphore&) = delete;

    // Add one token; false when the semaphore is already at its maximum.
    virtual bool release();
    // Take one token, waiting as long as it takes. Returns the wait status (0 on success).
    virtual uint32_t wait();

private:
    SysSemaphore* semaphore_ = nullptr;
};

} // namespace SubThreadMainLoop
