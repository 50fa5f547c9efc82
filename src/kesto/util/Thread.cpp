#include "kesto/util/Thread.h"

#include "platform/SysThread.h"

#include <atomic>

namespace util {

const char* const bannerThread = "Util_Thread Build:Nov  9 2018 13:58:07 ($Rev$)\n";

struct Thread::Launch {
    Procedure procedure = nullptr;
    void* argument = nullptr;
    std::atomic<bool> finished{false};
    std::atomic<uint32_t> exitCode{0};
};

namespace {

unsigned trampoline(void* argument)
{
    // The thread keeps its own reference, so a thread that is let go still has its record.
    auto* held = static_cast<std::shared_ptr<Thread::Launch>*>(argument);
    std::shared_ptr<Thread::Launch> launch = *held;
    delete held;
    const uint32_t code = launch->procedure(launch->argument);
    launch->exitCode.store(code);
    launch->finished.store(true, std::memory_order_release);
    return code;
}

} // namespace

Thread::Thread() : Base(bannerThread) {}

Thread::~Thread()
{
    if (handle)
        stop(true);
}

int Thread::start(Procedure procedure, void* argument, const char* name)
{
    if (handle)
        return -2;
    if (!procedure)
        return -1;
    auto record = std::make_shared<Launch>();
    record->procedure = procedure;
    record->argument = argument;
    auto* held = new std::shared_ptr<Launch>(record);
    SysThread* created = sysThreadCreate(name, 0, trampoline, held, nullptr);
    if (!created) {
        delete held;
        return -1;
    }
    handle = created;
    launch = record;
    return 0;
}

int Thread::stop(bool terminate)
{
    if (!handle)
        return -1;
    if (terminate) {
        // No thread is ever killed: its procedure may still use what its owner is about to
        // free, so wait until it has returned. The link's procedures notice a stop request
        // within about 50 ms.
        sysThreadWait(handle);
        exitCode = launch->exitCode.load();
    }
    sysThreadClose(handle);
    handle = nullptr;
    launch.reset();
    return 0;
}

} // namespace util
