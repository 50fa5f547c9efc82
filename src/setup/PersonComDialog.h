#pragma once

#include <cstdint>

#include "graphic/Flitmark/Handle.h"
#include "runtime/TaskBase.h"

class FlitmarkScenePlayer;
class MessageManager;
class ResFlitmarkProject;

// The dialog in which the players of a multi-player game choose how many take part and how
// many of them the computer plays: two number selectors stepped with left and right and an
// OK button. The owner opens it with a range and an enabled flag per selector, may tie one
// selector's range to the other's value through the change callback, waits until the state
// is closed again and reads the result and both values.
class PersonComDialog : public TaskBase {
public:
    enum State : int32_t { kStateClosed = 0, kStateOpening = 1, kStateShowing = 2, kStateActive = 3, kStateOkPressed = 4,
                           kStateClosing = 6 };
    enum Result : int32_t { kResultDecided = 0, kResultCancelled = 1 };
    enum Focus : int8_t { kFocusPlayers = 0, kFocusComputers = 1, kFocusButton = 2 };
    using ChangeCallback = void (*)(PersonComDialog* dialog, void* context);

    // {enabled, minimum, maximum} of one selector.
    struct Range {
        uint8_t enabled;
        int8_t minimum;
        int8_t maximum;
    };

    class Selector {
    public:
        Selector(PersonComDialog* owner, uint8_t index);
        virtual ~Selector();
        // A range whose maximum lies below its minimum collapses to the minimum; the value is
        // clamped into it.
        void setRange(int32_t minimum, int32_t maximum);
        // Change the value (clamped); true when it changed.
        bool setValue(int32_t value);
        void step();

        PersonComDialog* owner;
        Flitmark::LayerHandle window;
        Flitmark::LayerHandle selector;  // this selector's own copy
        Flitmark::LayerHandle arrow;     // this selector's own copy
        MessageManager* label = nullptr;
        uint8_t index;
        int8_t minimum = 0;
        int8_t maximum = 0;
        int8_t value = 0;
        int32_t labelBase;
        uint8_t enabled = 1;
        uint8_t focused = 0;
        uint8_t labelDirty = 0;

    private:
        void place(const char* targetFormat, const Flitmark::LayerHandle& copy, const char* castName);
    };

    class Button {
    public:
        virtual ~Button() = default;
        void step();

        Flitmark::LayerHandle layer;
        uint8_t selected = 0;
        uint8_t active = 0;
    };

    static constexpr int32_t kLabelBaseComputers = 9;

    PersonComDialog(TaskBase* parent, uint8_t drawLayer, ChangeCallback callback, void* context);
    ~PersonComDialog() override;

    void update() override;
    void open(const Range& players, const Range& computers, int32_t helpMode);
    void close();
    void setFocus(int32_t focus);

    ChangeCallback changeCallback;
    void* callbackContext;
    ResFlitmarkProject* project = nullptr;  // owned
    FlitmarkScenePlayer* player = nullptr;  // owned
    Flitmark::LayerHandle window;
    Selector* selectors[2] = {};
    Button button;
    MessageManager* help = nullptr;
    int32_t helpMode = 0;
    int32_t state = kStateClosed;
    int32_t result = kResultCancelled;
    int8_t focus = kFocusPlayers;

private:
    bool windowDone() const;
    void inputStep();
    void moveFocus(int32_t direction);
    void refreshHelp();
};
