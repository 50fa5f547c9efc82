#pragma once

#include "cabinet/MenuPageBase.h"

namespace gameTestMode {

// Bookkeeping 1: plays and times the platform counted.
class MenuBookkeep : public MenuPageBase {
public:
    explicit MenuBookkeep(const PageTexts& texts);
    void refresh() override;
    bool input(const Input& in) override;
};

} // namespace gameTestMode
