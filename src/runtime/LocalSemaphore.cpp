/*
 * Wraps one platform semaphore handle, held from construction to destruction.
 */
#include "runtime/LocalSemaphore.h"

#include "platform/SysThread.h"

namespace SubThreadMainLoop {

// The name goes unused; only the two counts reach the platform call.
LocalSemaphore::LocalSemaphore(int32_t initial, int32_t maximum, const char*)
    : semaphore_(sysSemaphoreCreate(initial, maximum))
{
}

LocalSemaphore::~LocalSemaphore() { sysSemaphoreDestroy(semaphore_); }

bool LocalSemaphore::release() { return sysSemaphoreRelease(semaphore_, 1); }

uint32_t LocalSemaphore::wait() { return sysSemaphoreWait(semaphore_, kSysWaitInfinite); }

} // namespace SubThreadMainLoop
