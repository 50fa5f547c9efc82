#pragma once

#include "runtime/TaskBase.h"

#include <cstdint>

#include "graphic/Flitmark/Handle.h"

class FlitmarkScenePlayer;
class MessageManager;
class ResArchiveFont;
class ResDatPrefetch;
class ResFlitmarkProject;

namespace vyn3SystemDlg {

// The cabinet's popup window: a framed window with no, one or two buttons, chosen with the
// left/right and decide inputs of the accepted players or by touching a button, and an
// insert-coin balloon over the first button's place. The owner opens it, enables or
// disables buttons, reads the choice or forces one; the dialog animates, reads the input,
// plays the sounds and calls the owner's handler once when a choice closes it.
//
// Kind 0: notices and one-button questions; kind 1: two-button questions; kind 2: the
// match's question with a title and a text box of its own.
class Vyn3SystemDialog : public TaskBase {
public:
    enum State : int32_t {
        kReset = 0,
        kOpening = 1,
        kOpened = 2,
        kWaiting = 3,
        kChosen = 4,
        kClosing = 5,
        kClosed = 6,
        kNotice = 7,
        kFadingOut = 8,
        kHiding = 9,
        kIdle = 10,
    };
    enum BalloonState : int32_t {
        kBalloonReset = 0,
        kBalloonOpening = 1,
        kBalloonOpened = 2,
        kBalloonClosing = 3,
        kBalloonClosed = 4,
        kBalloonIdle = 5,
        kBalloonFadingOut = 6,
        kBalloonHidden = 7,
    };
    static constexpr int32_t kNoCursor = 3;
    static constexpr int32_t kSeCursor = 75;
    static constexpr int32_t kSeDecide = 72;
    static constexpr int32_t kSeCancel = 73;
    static constexpr int32_t kSeRefused = 33;

    // What a choice calls: a function with the owner's context.
    struct Handler {
        void (*call)(void* context) = nullptr;
        void* context = nullptr;
        explicit operator bool() const { return call != nullptr; }
    };

    // A task of group 0 under its owner. With both paths the dialog keeps a text box of
    // its own with that font and message table; given a font already loaded (which the
    // owner keeps while the dialog lives), the box writes with it instead of loading one.
    Vyn3SystemDialog(TaskBase* owner, int32_t kind, const char* fontPath = nullptr, const char* messagePath = nullptr,
                     ResArchiveFont* font = nullptr);
    // Empties the sound service's list of needed effect groups.
    ~Vyn3SystemDialog() override;

    // Queue the window's layout and texture pack to be read ahead by an owner that makes
    // dialogs later.
    static void prefetch(ResDatPrefetch& reads);

    void update() override;

    // Button count (a kind-0 dialog shows one for two), cursor and the single message; the
    // handlers are cleared. Does not open the window.
    void prepare(uint16_t message, int32_t buttonCount);
    // Two buttons with the first and second messages and a logo row. Does not open it.
    void open(uint16_t firstMessage, uint16_t secondMessage, int32_t logo);
    // Open the window.
    void start();
    // The handler of the buttons (one for both of two; the owner reads the choice). False,
    // and dropped, with no buttons.
    bool setResultHandler(Handler handler);
    // Choose the second of two buttons; only while waiting for a choice.
    bool cancel();
    // Press the button under the cursor.
    void press();
    // Close: the handler of the chosen button is called as the window goes.
    void close();
    void setButtonEnabled(int32_t index, bool enabled);
    void setAcceptedPlayers(uint32_t mask) { acceptedPlayers_ = mask; }
    void openBalloon();
    void closeBalloon();
    void setDrawLayers(uint8_t window, uint8_t text, uint8_t balloon);

    int32_t getChoice() const { return cursor_; }
    bool isShown() const { return shown_; }
    int32_t getState() const { return state_; }
    // The message a dialog of one button or none shows.
    uint16_t singleMessage() const { return singleMessage_; }
    bool isIdle() const { return state_ == kReset || state_ == kIdle; }
    int32_t balloonState() const { return balloonState_; }
    int32_t buttonCount() const { return buttonCount_; }
    // The visible button under a screen point (pixels from the top left), or -1.
    int32_t hitTestButtons(float x, float y) const;

    FlitmarkScenePlayer* windowPlayer() const { return window_; }
    FlitmarkScenePlayer* balloonPlayer() const { return balloon_; }
    const Flitmark::LayerHandle& buttonLayer(int i) const { return buttons_[i]; }
    const Flitmark::LayerHandle& balloonLayer() const { return balloonLayer_; }
    MessageManager* textBox() const { return box_; }

private:
    void placeButtons();
    void showCursor();
    void showText();
    void selectLogos();
    void stepWindow();
    void stepBalloon();
    void choose();
    void pointerStep();
    Flitmark::CastHandle windowCast(const char* name) const;
    bool buttonVisible(int i) const;

    int32_t state_ = kIdle;
    int32_t balloonState_ = kBalloonIdle;
    bool shown_ = false;
    bool balloonShown_ = false;
    int32_t buttonCount_ = 0;
    int32_t cursor_ = kNoCursor;
    int32_t logo_ = 0;
    uint16_t messageRow_ = 0;
    uint16_t firstMessage_ = 0;
    uint16_t secondMessage_ = 0;
    uint16_t singleMessage_ = 0;
    ResFlitmarkProject* project_ = nullptr;
    FlitmarkScenePlayer* window_ = nullptr;
    FlitmarkScenePlayer* balloon_ = nullptr;
    Flitmark::LayerHandle windowLayer_;
    Flitmark::LayerHandle balloonLayer_;
    int32_t kind_ = 0;
    Flitmark::LayerHandle buttons_[3];
    MessageManager* box_ = nullptr;
    bool enabled_[3] = {true, true, true};
    Handler handlers_[3];
    int32_t lastHit_ = -1;
    int32_t pressedButton_ = -1;
    int32_t currentButton_ = -1;
    uint32_t acceptedPlayers_ = 1;
};

} // namespace vyn3SystemDlg
