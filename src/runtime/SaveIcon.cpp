#include "runtime/SaveIcon.h"

#include "runtime/GameMain.h"

#include <atomic>

namespace {

std::atomic<bool> g_shown{false};

} // namespace

SaveIconBase::SaveIconBase() : TaskBase(0, nullptr)
{
}

SaveIconBase::~SaveIconBase()
{
    if (saveIconTask.get() == this || !saveIconTask.get()) g_shown.store(false, std::memory_order_release);
}

void SaveIconBase::drawSprites()
{
    // The sprites have no texture to draw yet (see the header).
}

bool saveIconShown()
{
    return g_shown.load(std::memory_order_acquire);
}

void saveIconSetShown(bool shown)
{
    g_shown.store(shown && saveIconTask.get() != nullptr, std::memory_order_release);
}
