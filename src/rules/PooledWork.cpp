#include "rules/PooledWork.h"

#include "rules/NubiObjPool.h"
#include "runtime/Memory.h"

namespace Nubi::Field {

namespace {

// Work items keep the task system's 16-byte alignment on the heap; pool slots have it too.
void* heapAllocate(size_t bytes) { return memAlloc(bytes, kHeapThreadDefault, 16, 0); }

} // namespace

void* PooledWork::operator new(size_t size) noexcept { return operator new(size, nullptr); }

void* PooledWork::operator new(size_t size, Obj::NubiObjPool* pool) noexcept
{
    return Obj::NubiObjPool::allocate(pool, size, &heapAllocate);
}

void PooledWork::operator delete(void* pointer) { Obj::NubiObjPool::release(pointer, &memFree); }

void PooledWork::operator delete(void* pointer, Obj::NubiObjPool*) { operator delete(pointer); }

} // namespace Nubi::Field
