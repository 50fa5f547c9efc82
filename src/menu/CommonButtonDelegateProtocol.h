#pragma once

#include <cstdint>

// Asked by the button-guide bar whether a press on one of its own buttons is welcome now.
class CommonButtonDelegateProtocol {
public:
    virtual ~CommonButtonDelegateProtocol() = default;
    virtual bool canAcceptButton() { return false; }
    // Whether the screen offers button `kind` (0 decide, 1 back, 2-5 the others) just now; a
    // button it refuses is not delivered to the screen.
    virtual bool isButtonAvailable(int32_t) { return true; }
    virtual void onGuideNotify() {}
};
