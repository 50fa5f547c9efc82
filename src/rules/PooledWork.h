#pragma once

#include "runtime/TaskBase.h"

// A work item that can live in a field's pool of slots. The short-lived items of a match (a
// chain link's effect, projectiles, garbage releases, gauge, time and voice timers) are made
// many times a game, each in the middle of a tick; the field that hosts them makes its pool
// once when it is set up. Made with `new (pool) Kind(...)` an item takes a free slot of that
// pool (the heap when none is free or the pool is null), with plain `new` the heap; a word in
// front of it names the pool, so `delete` gives every item back where it was made. As for any
// work item, a new-expression yields null when the heap has no room.
//
// An item must be made in the pool of the field that owns its host task: the host deletes
// its items before the field and its pool go.

namespace Nubi::Obj { class NubiObjPool; }

namespace Nubi::Field {

class PooledWork : public TaskBase::WorkClass {
public:
    explicit PooledWork(TaskBase* host) : WorkClass(host) {}

    static void* operator new(size_t size) noexcept;
    static void* operator new(size_t size, Obj::NubiObjPool* pool) noexcept;
    static void operator delete(void* pointer);
    static void operator delete(void* pointer, Obj::NubiObjPool* pool);
};

} // namespace Nubi::Field
