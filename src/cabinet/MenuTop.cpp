#include "cabinet/MenuTop.h"

namespace gameTestMode {

namespace {

const Item kItems[] = {
    {1, -1, 0, 0, 1},  // bookkeeping
    {2, -1, 0, 0, 1},  // game assignments
    {3, -1, 0, 0, 1},  // sound settings
    {5, -1, 0, 0, 1},  // backup clear
    {4, -1, 0, 0, 1},  // leave, and start again in test mode's place
    {6, -1, 0, 0, 1},  // leave
};

} // namespace

MenuTop::MenuTop(const PageTexts& texts) : MenuPageBase(texts, 0, 70, kItems, 6) {}

bool MenuTop::input(const Input& in) { return inputFinishingOnDecide(in); }

} // namespace gameTestMode
