#pragma once

// The posting screen's popup over a chosen replay: two buttons side by side, post (0) and
// watch (1), with a line of help for the focused one. Its owner opens it, hands it the input
// while it is open and reads its result once it has closed: 0 post, 1 watch, -1 cancelled.

#include <cstdint>

#include "graphic/Flitmark/Handle.h"
#include "menu/PopupController.h"

class FlitmarkScenePlayer;
class InternetFlitmarkExt;
class MessageManager;
class TaskBase;

class ToukouPopupMenu : public PopupController {
public:
    static constexpr int32_t kButtons = 2;
    // Animation sets of playButtons.
    enum Set : int32_t { kSetIn = 0, kSetLoop = 1, kSetMove = 2, kSetOut = 3 };
    // Actions of the awaited animations.
    enum Action : int32_t { kActionPressed = 4, kActionMoved = 5 };
    // Help messages of the two buttons in the network popup text table: row 1, entries 5
    // and 6 (the common popups' network codes 5 and 6 have entries of their own, see
    // popupMapNetworkMessage).
    static constexpr int32_t kMessageRow = 1;
    static constexpr int32_t kMessages[kButtons] = {5, 6};

    // `owner` keeps the message text; the popup owns `player` (scene "window03_popup").
    ToukouPopupMenu(TaskBase* owner, FlitmarkScenePlayer* player);
    ~ToukouPopupMenu() override;

    void update() override;
    void onOpen() override;
    void onClose() override;
    void onOpened() override;
    void onAnimationEnd(int32_t action) override;
    bool setCursor(int32_t cursor) override;
    void onButton(int32_t kind, int32_t cursor) override;

    void playButtons(int32_t set, int32_t cursor);
    void showMessage(int32_t button);

    static const CursorTable& cursorTableButtons();

    InternetFlitmarkExt* buttons = nullptr;  // owned
    MessageManager* message = nullptr;       // a child task of the owner
    int32_t focusedButton = 0;
    bool layoutPending = false;

private:
    Flitmark::LayerHandle windowLayer() const;
};
