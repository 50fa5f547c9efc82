#include "menu/InternetTopMenuMemory.h"

int32_t internetTopMenuMemory[2] = {};

void internetTopMenuMemoryClear()
{
    internetTopMenuMemory[0] = 0;
    internetTopMenuMemory[1] = 0;
}

void internetResetMenuState(bool)
{
    internetTopMenuMemoryClear();
}
