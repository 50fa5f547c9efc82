#include "presentation/EffectBlockPool.h"

#include "runtime/TaskBase.h"

namespace Nubi::P2P {

namespace {

struct alignas(32) Block {
    union {
        Block* next;
        unsigned char bytes[EffectBlockPool::kBlockBytes];
    };
};

Block blocks[EffectBlockPool::kBlocks];
Block* freeList = nullptr;
// Blocks from here on have never been handed out; they are taken in order, so the pool's
// pages are touched only as far as the busiest moment of the program needed.
int firstUnused = 0;
int handedOut = 0;

bool inPool(const void* p)
{
    const auto* b = static_cast<const Block*>(p);
    return b >= blocks && b < blocks + EffectBlockPool::kBlocks;
}

} // namespace

void* EffectBlockPool::allocate(size_t size) noexcept
{
    if (size > kBlockBytes) return TaskBase::operator new(size);
    Block* b = freeList;
    if (b) freeList = b->next;
    else if (firstUnused < kBlocks) b = &blocks[firstUnused++];
    else return TaskBase::operator new(size);
    ++handedOut;
    return b;
}

void EffectBlockPool::release(void* block)
{
    if (!block) return;
    if (!inPool(block)) {
        TaskBase::operator delete(block);
        return;
    }
    auto* b = static_cast<Block*>(block);
    b->next = freeList;
    freeList = b;
    --handedOut;
}

int EffectBlockPool::blocksInUse() { return handedOut; }

} // namespace Nubi::P2P
