#pragma once

// Asked by the button-guide bar whether a press on one of its own buttons is welcome now.
class CommonButtonDelegateProtocol {
public:
    virtual ~CommonButtonDelegateProtocol() = default;
    virtual bool canAcceptButton() { return false; }
    virtual bool acceptsGuide() { return true; }
    virtual void onGuideNotify() {}
};
