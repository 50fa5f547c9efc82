#pragma once

#include "presentation/cNubi2P.h"
#include "solo/EndlessVoiceImages.h"

#include <cstdint>

class ResFlitmarkProject;
class ResTex;

// Scene 6, endless play: the human in slot 0 against an endless line of computer opponents
// in slot 1. Each defeated opponent is a win; the run ends when the human loses, shows the
// count and keeps the best run per rule. The arcade flows play it as the single play and
// while online matching looks for an opponent (the waiting use).
//
// The hooks of the match scene it answers (the in-game scene base's names): killGameTasks
// (pause task groups), endMatch, restartMatch, exitMatch, allPlayersDone, isRecordScreenDone
// (shows the result, then checks for a new record and waits for its effect), singleRecordCount
// (the win count), resultWinStreak (the same count for the result windows), createBackground;
// the opponent's readiness holds the start of play.

namespace Nubi::P2P {

class cNubiToko : public cNubi2P {
public:
    explicit cNubiToko(TaskBase* parent);
    ~cNubiToko() override;

    void update() override;
    void restartMatch() override;
    void endMatch() override;
    void killGameTasks() override;
    void exitMatch(int reason) override;
    bool allPlayersDone() override;
    bool isRecordScreenDone() override;
    uint32_t singleRecordCount() const override;
    int resultWinStreak() const override;
    void createBackground() override;

    // The loader reports a new win count.
    static void onWins(int wins, cNubiToko* scene);
    // The run's record is a new best for the rule: stored, the effect started.
    bool checkNewRecord();
    bool isNewRecordShown() const;
    bool isOpponentReady() const;
    int getWins() const { return wins; }
    bool isEnded() const { return ended != 0; }

    // The carried win count: the single play's count in a single play, else the waiting count.
    static int carriedWins();
    // Entry 1 back to an empty slot (its owner bits cleared, bit 3 and the empty bit set).
    static void makeEntryEmpty(MatchEntry& entry);

    Endless::VoiceImages voiceImages;

private:
    void stopVoices();

    ResFlitmarkProject* project_ = nullptr;
    ResTex* texture_ = nullptr;
    int32_t wins = 0;
    uint8_t ended = 0;
    TaskHandle scoreDisp_;
    TaskHandle loader_;
    TaskHandle newRecord_;
    uint8_t background_ = 0;
    uint8_t backgroundChosen_ = 0;
    // The record screen's steps: 0 not shown, 1 result shown, 2 new-record effect.
    uint8_t recordStep_ = 0;
};

} // namespace Nubi::P2P

// The scene table's factory of scene 6.
TaskBase* endlessSceneCreate(TaskBase* parent);
