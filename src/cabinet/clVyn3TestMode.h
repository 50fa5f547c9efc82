#pragma once

#include "runtime/TaskBase.h"

#include "cabinet/MenuPageBase.h"

class ResArchiveFont;
class ResText;

// The operator test mode (scene 28): a text-only menu of seven pages over the bookkeeping,
// the game assignments, the sound volume and the backup clear, left through the platform's
// exit call. Driven by the cabinet's test and service inputs and player 1's controls.
class clVyn3TestMode : public TaskBase {
public:
    // The pages, in the order of `pages`.
    enum Page { kTop, kBookkeep, kBookkeep2, kBookkeep3, kGameAssign, kSoundSetting, kBackupClear, kPageCount };

    // The task's states.
    enum State {
        kStart = 0,
        kTopPage = 1,
        kBookkeepPage = 2,
        kBookkeep2Page = 3,
        kBookkeep3Page = 4,
        kGameAssignPage = 5,
        kSoundPage = 6,
        kBackupClearPage = 7,
        kExit = 8,            // the platform's exit with false, every frame
        kExitToTestMode = 9,  // the platform's exit with true, every frame
    };

    static constexpr const char* kFontPath = "vost/text/vyn3/vyn3_test_mode_F0Japanese.narc";
    static constexpr const char* kTextPath = "vost/text/vyn3/vyn3_test_modeJapanese.mtx";

    // The scene factory of scene 28.
    static TaskBase* create(TaskBase* parent);

    // A task of group 1 under `parent`, with its font, its text table and the seven pages.
    explicit clVyn3TestMode(TaskBase* parent);
    // Deletes the pages; the text boxes, the font and the table go with the task.
    ~clVyn3TestMode() override;

    // One frame: hide every page, then run the state's page.
    void update() override;

    // The operator's commands of this frame, from the platform's inputs 0 (test) and 1
    // (service) and player 1's input words.
    static gameTestMode::Input readInput();

    int state() const { return state_; }
    gameTestMode::MenuPageBase& page(Page which) { return *pages_[which]; }

private:
    int state_ = kStart;
    ResArchiveFont* font_ = nullptr;
    ResText* table_ = nullptr;
    gameTestMode::MenuPageBase* pages_[kPageCount] = {};
};
