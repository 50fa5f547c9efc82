#pragma once

#include "cabinet/MenuPageBase.h"

namespace gameTestMode {

// The top page: the other pages and the two ways out.
class MenuTop : public MenuPageBase {
public:
    explicit MenuTop(const PageTexts& texts);
    bool input(const Input& in) override;
};

} // namespace gameTestMode
