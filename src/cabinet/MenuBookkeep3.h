#pragma once

#include "cabinet/MenuPageBase.h"

namespace gameTestMode {

// Bookkeeping 3: the game's own play counters by rule, mode and continue.
class MenuBookkeep3 : public MenuPageBase {
public:
    explicit MenuBookkeep3(const PageTexts& texts);
    void refresh() override;
    bool input(const Input& in) override;
};

} // namespace gameTestMode
