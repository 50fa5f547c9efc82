#pragma once

#include <cstddef>
#include <cstdint>

// The blocks the match's effect tasks live in: a chain on both fields makes and frees
// hundreds of them within a few frames, so they come from a free list of fixed blocks
// instead of the general heap. A request the pool cannot serve (too large, or every block
// taken) goes to the heap as before; a null answer from there skips that one effect.

namespace Nubi::P2P {

class EffectBlockPool {
public:
    static constexpr size_t kBlockBytes = 640;
    static constexpr int kBlocks = 2048;

    // A block for an effect task of `size` bytes (the heap beyond the pool; null when
    // neither has room).
    static void* allocate(size_t size) noexcept;
    // Give a block back, to the pool or to the heap it came from.
    static void release(void* block);
    // Blocks of the pool in use (for tests and the benchmark).
    static int blocksInUse();
};

} // namespace Nubi::P2P
