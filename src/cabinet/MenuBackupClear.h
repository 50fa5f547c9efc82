#pragma once

#include "cabinet/MenuPageBase.h"

namespace gameTestMode {

// The backup clear: clears the platform's bookkeeping and the play counters.
class MenuBackupClear : public MenuPageBase {
public:
    explicit MenuBackupClear(const PageTexts& texts);
    bool input(const Input& in) override;
    // The page shows that the data was cleared and waits for a decide.
    bool cleared() const { return cleared_; }

private:
    bool cleared_ = false;
};

} // namespace gameTestMode
