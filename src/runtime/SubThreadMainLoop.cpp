/*
 * Names the thread and sets its stack size before starting it, and stops it again on destruction.
 */
#include "runtime/SubThreadMainLoop.h"

SubThreadMainLoop::ExecuteSubThreadMainLoop* subThreadMainLoop = nullptr;

namespace SubThreadMainLoop {

ExecuteSubThreadMainLoop::ExecuteSubThreadMainLoop()
{
    setName("SubThreadMainLoop");
    setStackSize(256 * 1024);
    start();
}

ExecuteSubThreadMainLoop::~ExecuteSubThreadMainLoop()
{
    stop();
}

} // namespace SubThreadMainLoop
