#include "menu/InternetTopMenuMemory.h"

int32_t internetMenuLastCursor = 0;
int32_t internetMenuTransition = 0;
int32_t clubPrevTransition = 0;
int32_t clubRuleFamily = 0;
bool roomSettingsSaved = false;

void internetTopMenuMemoryClear()
{
    internetMenuLastCursor = 0;
    internetMenuTransition = 0;
}

void internetResetMenuState(bool)
{
    internetTopMenuMemoryClear();
    clubPrevTransition = 0;
    clubRuleFamily = 0;
    roomSettingsSaved = false;
}
