#pragma once

#include "mydata/MydataRowTab.h"

class MydataOptionTask;

namespace MydataOptionTab {

// A tab of the option screen: the row-editing tab with the mascot "nubi", which comes in
// with the tab and goes out when the screen is left.
class MydataOption_TabBase : public MydataRowTab {
public:
    // Row kinds of the option tabs: 0 a long panel (the nine key layouts, values 9-17), 1 a
    // short panel (on 0, off 1).
    static constexpr int32_t kLongRow = 0;
    static constexpr int32_t kShortRow = 1;
    static const MydataRowKind kRowKinds[2];

    MydataOption_TabBase(MydataOptionTask* owner, const MydataRowTabSpec* spec);

    void playTabOut() override;
    // The mascot shows and loops; once out it comes in again.
    void updateTabAnimations() override;
};

} // namespace MydataOptionTab
