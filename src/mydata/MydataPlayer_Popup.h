#pragma once

#include "mydata/MydataRowPopup.h"

// The player screen's popup: the discard, reset and save questions, the saving window and the
// saved and nothing-changed notices (the row screens' popup).
class MydataPlayer_Popup : public MydataRowPopup {
public:
    using MydataRowPopup::MydataRowPopup;
};
