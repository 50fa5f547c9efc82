#include "platform/ComInit.h"

#include "platform/CriticalSection.h"

namespace com {

namespace {

// Counts successful initialisations of every holder together.
int32_t processCount = 0;

// The service itself does not exist here: starting it always succeeds, stopping it does
// nothing.
bool startService(void*) { return true; }
void stopService() {}

// Lower the count; the holder that takes it from 1 stops the service.
void lowerCount()
{
    const int32_t before = processCount--;
    if (before == 1) stopService();
    if (processCount < 0) processCount = 0;
}

} // namespace

ComInit::ComInit() : lock_(new CriticalSection::CriticalSectionObj) {}

ComInit::~ComInit()
{
    lowerCount();
    delete lock_;
    lock_ = nullptr;
}

bool ComInit::initialize(void* reserved)
{
    CriticalSection::CriticalSectionObj::ScopedLock guard(lock_);
    if (processCount > 0) {
        ++processCount;
        return true;
    }
    if (!startService(reserved)) return false;
    processCount = 1;
    return true;
}

void ComInit::uninitialize()
{
    CriticalSection::CriticalSectionObj::ScopedLock guard(lock_);
    lowerCount();
}

int32_t ComInit::count()
{
    return processCount;
}

} // namespace com
