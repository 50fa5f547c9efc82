/*
 * Forwards the file layer's blocking-call announcements to whatever object the atomic pointer
 * names, loading it afresh in each call and answering with a neutral result when it is null.
 */
#include "runtime/SubThread.h"

std::atomic<SubThreadBlockingCalls*> subThreadMainLoop{nullptr};

uint32_t subThreadEnterBlocking()
{
    SubThreadBlockingCalls* loop = subThreadMainLoop.load(std::memory_order_acquire);
    return loop ? loop->enterBlocking() : 0;
}

void subThreadLeaveBlocking(uint32_t token)
{
    SubThreadBlockingCalls* loop = subThreadMainLoop.load(std::memory_order_acquire);
    if (loop) loop->leaveBlocking(token);
}

bool subThreadCallerIsMain()
{
    SubThreadBlockingCalls* loop = subThreadMainLoop.load(std::memory_order_acquire);
    return !loop || loop->callerIsMainThread();
}
