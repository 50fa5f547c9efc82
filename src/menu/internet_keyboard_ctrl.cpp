#include "menu/internet_keyboard_ctrl.h"

bool internet_keyboard_ctrl::open(int32_t newKind, int32_t newMaxLength, const char16_t* newTitle)
{
    accepted = aborted = failedToOpen = 0;
    kind = newKind;
    maxLength = newMaxLength;
    title = newTitle;
    return true;
}

bool internet_keyboard_ctrl::poll()
{
    done = 1;
    return true;
}

bool internet_keyboard_ctrl::close()
{
    dialogHandle = -1;
    return true;
}

int32_t internet_keyboard_ctrl::getText(char16_t*, int32_t) { return 0; }
