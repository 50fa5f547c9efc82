#pragma once

#include <cstdint>

#include "menu/OutgameTask.h"
#include "solo/TournamentModel.h"
#include "solo/TournamentView.h"

namespace SysDlg {
class SystemDialog;
}

// Scene 24: a single-elimination tournament of two to eight entrants. The task steps the
// bracket model (TournamentModel) through the tournament states, shows it on the bracket
// screen (TournamentView), asks its questions in a two-button window, and leaves for the
// match scene before every played match; it is entered again from there and resumes from the
// state kept in the roster. The pause button during the bracket pages opens a window whose
// second option ends the tournament.
class TournamentTask : public OutgameTask {
public:
    static constexpr int kWaitFrames = 80;  // states 7 and 21 wait this long unless decided
    static constexpr uint32_t kDecideMask = 0x2001;
    static constexpr uint32_t kPauseButton = 0x8;
    static constexpr int32_t kMusic = 45;
    static constexpr int32_t kSeDecide = 72;
    static constexpr int32_t kSePause = 74;
    static constexpr int32_t kSeCursor = 75;
    static constexpr int kCaptionSeating = 34;
    static constexpr int kCaptionResult = 35;
    static constexpr int kCaptionEnd = 36;
    static constexpr int kCaptionNone = 27;
    static constexpr uint16_t kMessageConfirm = 3;
    static constexpr uint16_t kMessageComputerMatch = 5;

    explicit TournamentTask(TaskBase* parent);
    ~TournamentTask() override;

    void update() override;
    int32_t hitTestPointer(int16_t x, int16_t y) override;
    void onDecide(int32_t cursor) override;
    void onBack(int32_t) override {}
    bool canLeave() override { return model.state == TournamentModel::kStateLeaving; }

    // One step of the tournament state table.
    void stepState();
    // The pause window: opened from the bracket pages, then run instead of the state table.
    void checkPause();
    void updatePause();
    // Leave for a scene with a fade to black (the champion page's end and the pause window).
    void leaveFor(int scene);
    // Hand the tournament to another scene (a match, or the settings when the seating is
    // backed out): the music stops and the screen fades to white.
    void handOff(int scene);

    TournamentModel model;
    TournamentView view;
    SysDlg::SystemDialog* dialog = nullptr;
    // The pause window.
    bool pauseOpen = false;
    bool pauseConfirmed = false;
    int pauseCursor = 0;
    int pauseCloseFrames = 0;

private:
    void go(int state);
    bool decidePressed() const;
    bool dialogAnswered(int32_t& answer) const;
    void openDialog(uint16_t message, uint32_t mask);
    void startMusic();
};

// The factory of scene 24: the task, or null when it cannot be made.
TaskBase* makeTournamentTask(TaskBase* parent);
