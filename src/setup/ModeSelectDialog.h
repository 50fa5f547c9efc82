#pragma once

#include <cstdint>

#include "graphic/Flitmark/Handle.h"
#include "runtime/TaskBase.h"

class FlitmarkScenePlayer;
class MessageManager;
class ResFlitmarkProject;

// The multi-player select's style dialog: versus (up to four players) or tournament (an
// eight-player roster), chosen with left and right in a window of two panels. The screen
// opens it, waits until its open flag clears and reads the result and the selection.
class ModeSelectDialog : public TaskBase {
public:
    enum State : int32_t { kStateClosed = 0, kStateOpening = 1, kStateClosing = 2, kStateActive = 3, kStateDecided = 4 };
    enum Result : int32_t { kResultDecided = 0, kResultCancelled = 1 };
    enum Selection : int32_t { kVersus = 0, kTournament = 1 };
    static constexpr int32_t kRows = 3;
    static constexpr int32_t kChoices = 2;
    static constexpr uint8_t kDrawLayer = 39;

    // `project`: the screen's project holding scene "style_select01_popup"; `help`: the
    // manager the help line is written with (not owned, may be null).
    ModeSelectDialog(TaskBase* parent, ResFlitmarkProject* project, MessageManager* help);
    ~ModeSelectDialog() override;

    void update() override;
    // Show the window with the current selection and start its opening.
    void open();
    // Each row takes "on" when it shows the selection, else "off" (the window always
    // "off"); `poseOnly` shows the first frame's pose without changing the row's play.
    void applySelectionPose(bool poseOnly);
    void close();

    FlitmarkScenePlayer* player = nullptr;  // owned
    MessageManager* helpManager = nullptr;
    Flitmark::LayerHandle rows[kRows];
    int32_t choiceCount = kChoices;
    int32_t selection = kVersus;
    int32_t state = kStateClosed;
    int32_t result = kResultCancelled;
    bool openFlag = false;
    uint8_t savedHelpLayer = 0;

private:
    bool rowSelected(int32_t row) const;
    bool rowDone(int32_t row) const;
    void inputStep();
    void pressStep();
    void putHelp();
};
