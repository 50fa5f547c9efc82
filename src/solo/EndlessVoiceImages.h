#pragma once

#include <cstddef>
#include <cstdint>

// The memory images of the 24 characters' voice banks, read once per endless scene so that
// each new opponent's voice is ready at once.

namespace Nubi::Endless {

struct VoiceImages {
    static constexpr int kCount = 24;
    // A voice bank larger than this is not a bank the game wrote: it is refused unread.
    static constexpr int64_t kMaxBytes = 8 * 1024 * 1024;

    uint8_t* data[kCount] = {};
    size_t size[kCount] = {};

    // Read every bank not held yet. A file that is missing, too large, short or not a wave
    // bank leaves its character without an image (that opponent then speaks nothing).
    void loadMissing();
    // Free every image. The caller has stopped the voices and unloaded the banks first.
    void release();
    // Read one bank file whole and check it; false (nothing kept) when it is unusable.
    static bool readImage(const char* path, uint8_t** data, size_t* size);
};

} // namespace Nubi::Endless
