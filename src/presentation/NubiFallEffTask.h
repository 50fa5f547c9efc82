#pragma once

#include "presentation/EffectBlockPool.h"
#include "runtime/TaskBase.h"

#include <cstdint>

// The drop trail of one player's quick drop: it keeps the streak's draw object and ends as
// soon as the same player drops again or the streak has faded.

namespace Nubi::P2P {

class NubiField2P;
class NubiFallEffDraw;

class NubiFallEffTask : public TaskBase {
public:
    // Effect tasks live in the effect block pool.
    static void* operator new(size_t size) noexcept { return EffectBlockPool::allocate(size); }
    static void operator delete(void* block) { EffectBlockPool::release(block); }

    // A trail under a field view for a drop serial; the draw object is filled by the caller.
    NubiFallEffTask(NubiField2P* view, int slot, int serial);

    void update() override;

    NubiFallEffDraw* draw = nullptr;
    uint8_t slot;
    int32_t serial;
};

} // namespace Nubi::P2P
