/*
 * Keeps the shown flag without knowing any sprite: the task receives the same value through the
 * virtual setSpritesShown.
 */
#include "runtime/SaveIconBase.h"

#include "runtime/SystemTasks.h"

#include <atomic>

namespace {

std::atomic<bool> g_shown{false};

} // namespace

SaveIconBase::SaveIconBase() : TaskBase(0, nullptr) {}

SaveIconBase::~SaveIconBase()
{
    if (saveIconTask.get() == this || !saveIconTask.get()) g_shown.store(false, std::memory_order_release);
}

bool saveIconShown()
{
    return g_shown.load(std::memory_order_acquire);
}

void saveIconSetShown(bool shown)
{
    TaskBase* task = saveIconTask.get();
    // Without a task, a request to show is dropped, not remembered for a later icon.
    const bool on = shown && task != nullptr;
    g_shown.store(on, std::memory_order_release);
    if (task) static_cast<SaveIconBase*>(task)->setSpritesShown(on);
}
