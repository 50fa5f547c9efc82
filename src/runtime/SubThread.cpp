#include "runtime/SubThread.h"

uint32_t subThreadEnterBlocking()
{
    return 0;
}

void subThreadLeaveBlocking(uint32_t)
{
}
