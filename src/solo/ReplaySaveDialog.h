#pragma once

#include "runtime/TaskBase.h"

#include <cstdint>

#include "graphic/Flitmark/Handle.h"
#include "match/MatchDialog.h"
#include "menu/PopupPointerPress.h"

class FlitmarkScenePlayer;
class MessageManager;
class NetworkIndicator;
class ResFlitmarkProject;

// The match's message window: one message of the replay text table, an optional short text
// line under it, and no, one or two buttons ("nubi/popup/sys_window02.narc"). The in-game
// scene shows the notices of network play in it; the replay recorder and the replay player
// ask the questions of replay saving. The owner opens it with a message and a kind, then
// reads the chosen button once `closed` is set, or closes a button-less window itself.
//
// Kinds: 0 a notice without buttons (its own window animations), 1 one button (button 2),
// 2 and 3 two buttons (the cursor starts on button 0 or 1), 4 a notice with the busy icon.
// Button 0 accepts, button 1 declines, button 2 ends a notice, so the chosen button is the
// answer the owners read (kResultYes, kResultNo, kResultDone).

namespace ReplayDlg {

class ReplaySaveDialog : public TaskBase, public MatchDialog {
public:
    enum State : int32_t {
        kStateCreated = 0,
        kStateIdle = 1,
        kStateOpening = 2,  // written by the owner (open does it)
        kStateOpenAnim = 3,
        kStateInput = 4,
        kStatePressed = 5,
        kStateClose = 6,  // written by the owner to close a button-less window
        kStateClosing = 7,
        kStateNoInput = 8,
        kStateClosed = 10,
        // The names the owners and their tests use.
        kStateReady = kStateIdle,
        kStateShowing = kStateInput,
    };
    enum Kind : int32_t { kKindNotice = 0, kKindOneButton = 1, kKindTwoOnYes = 2, kKindTwoOnNo = 3, kKindBusy = 4 };

    static constexpr int kKinds = 5;
    static constexpr int32_t kNoCursor = 3;
    static constexpr int kBusyMessage = 20;  // the waiting notice shows the busy icon
    static constexpr int32_t kSeDecide = 72;
    static constexpr int32_t kSeCancel = 73;
    static constexpr int32_t kSeCursor = 75;

    // Registers itself as the dialog (both pointers).
    explicit ReplaySaveDialog(TaskBase* owner);
    // The maker the shell installs for the match (setMatchDialogMaker).
    static void make(TaskBase* owner);
    // Start reading the window's, the font's and the busy icon's archives into the archive
    // cache, so that a dialog made a few frames later (with its match scene) opens them
    // without reading them on its frame.
    static void readAhead();
    ~ReplaySaveDialog() override;

    // Open a message with one of the owners' button sets: two buttons ask with the cursor on
    // "no", one button ends a notice, none shows a notice (with the busy icon for the
    // waiting message). The text line keeps at most min(length - 1, 10) units.
    void open(int message, int buttons, const char16_t* text, int textLength) override;
    // Open a message in a kind 0-4; false (nothing changes) for any other kind.
    bool openKind(int message, int kind, const char16_t* text, int textLength);
    // Close a button-less window (the owners' "write 6"); ignored unless it is open.
    void close() override;
    void listenTo(int player) override { inputPlayer = player; }
    // Press a button as the player would: 0 accepts, 1 declines, anything else ends a
    // notice. Ignored unless the window waits for input.
    void answer(int chosen);
    // Whether the window is open (opening, shown, or waiting for input).
    bool isOpen() const override;
    // Whether it is still coming up (its window not yet shown in full).
    bool isOpening() const override { return state == kStateOpening || state == kStateOpenAnim; }
    int32_t chosenButton() const override { return closed ? cursor : -1; }
    void dismiss() override { TaskBase::kill(this); }
    // The visible button under a screen point (pixels from the top left), or -1.
    int32_t hitTestButtons(float x, float y) const;
    void update() override;

    int32_t state = kStateCreated;
    int32_t closed = 0;
    int32_t kind = kKindNotice;
    int32_t cursor = kNoCursor;  // after closing, the chosen button
    int32_t shownCursor = kNoCursor;
    char16_t text[kTextUnits] = {};
    int32_t textLength = 0;
    uint16_t messageGroup = 0;
    uint16_t message = 0;
    int32_t opened = 0;  // how many times a message was opened
    int32_t inputPlayer = 0;  // whose buttons answer the window

    ResFlitmarkProject* project = nullptr;
    FlitmarkScenePlayer* player = nullptr;
    Flitmark::LayerHandle window;
    Flitmark::LayerHandle buttons[3];
    MessageManager* messageBox = nullptr;
    MessageManager* lineBox = nullptr;
    NetworkIndicator* busyIcon = nullptr;
    PopupPointerPress pointer;

private:
    void prepareButtons();
    void refreshButtons();
    void layoutMessage();
    void press(int button, bool cancelled);
    void startClosing();
    bool buttonShown(int i) const;
};

// The dialog of the match scene, the recorder or the replay player (null while none exists).
extern ReplaySaveDialog* replaySaveDialog;

} // namespace ReplayDlg
