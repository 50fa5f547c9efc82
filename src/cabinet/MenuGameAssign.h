#pragma once

#include "cabinet/MenuPageBase.h"
#include "online/OperatorSettings.h"

namespace gameTestMode {

// The game assignments: the operator settings, edited on a copy stored at the exit item.
class MenuGameAssign : public MenuPageBase {
public:
    explicit MenuGameAssign(const PageTexts& texts);
    bool input(const Input& in) override;
    // The copy the page edits.
    const OperatorSettings& copy() const { return copy_; }

private:
    void setValuesFromCopy();
    void writeValuesToCopy();

    OperatorSettings copy_;
};

} // namespace gameTestMode
