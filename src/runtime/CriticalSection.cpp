#include "runtime/CriticalSection.h"

namespace CriticalSection {

CriticalSectionObj::CriticalSectionObj() : initialised_(true) {}

CriticalSectionObj::~CriticalSectionObj()
{
    counter_ = 0;
    initialised_ = false;
}

void CriticalSectionObj::enter()
{
    mutex_.lock();
    ++counter_;
}

void CriticalSectionObj::leave()
{
    --counter_;
    mutex_.unlock();
}

bool CriticalSectionObj::tryEnter()
{
    if (!mutex_.try_lock()) return false;
    ++counter_;
    return true;
}

} // namespace CriticalSection
