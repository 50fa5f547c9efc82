#pragma once

#include <cstdint>

#include "menu/OutgameTask.h"

class LayoutHolder;
class MessageManager;

// The generic part of the network error screen: the menu background, the error panel with
// its text and OK button, the menu music and the OK button's enabling, press and decoration.
class ErrorBase : public OutgameTask {
public:
    explicit ErrorBase(TaskBase* parent);
    ~ErrorBase() override;

    void onDecide(int32_t cursor) override;
    bool canLeave() override { return exitRequested != 0; }

    // Message `id` of the error table on the panel's text cast.
    void showMessage(int32_t id);
    void setOkEnabled(bool on);
    // The OK button's four decoration casts shown or hidden.
    void setOkDecor(bool visible);
    bool isOkPressEnded() const;
    // OK was pressed and its press animation has ended.
    bool isOkConfirmed() const { return okPressed && isOkPressEnded(); }
    // Whether both layer animations of the panel and the button have ended.
    bool areScenesIdle() const;

    LayoutHolder* menuBackground = nullptr;  // owned
    MessageManager* text = nullptr;          // a child task
    int32_t layoutKind = 1;
    uint8_t exitRequested = 0;
    uint8_t okEnabled = 0;
    uint8_t okPressed = 0;

protected:
    bool layerDone(const char* layerName) const;
};
