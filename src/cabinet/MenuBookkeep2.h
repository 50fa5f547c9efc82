#pragma once

#include "cabinet/MenuPageBase.h"

namespace gameTestMode {

// Bookkeeping 2: plays by the time they lasted, one row per range of the platform's.
class MenuBookkeep2 : public MenuPageBase {
public:
    explicit MenuBookkeep2(const PageTexts& texts);
    void refresh() override;
    bool input(const Input& in) override;

private:
    Item rows_[kMaxItems];
};

} // namespace gameTestMode
