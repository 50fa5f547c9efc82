#pragma once

#include "mydata/MydataRowPopup.h"

// The option screen's popup: the discard and reset questions, the saving window and the
// saved and nothing-changed notices (the row screens' popup).
class MydataOption_Popup : public MydataRowPopup {
public:
    using MydataRowPopup::MydataRowPopup;
};
