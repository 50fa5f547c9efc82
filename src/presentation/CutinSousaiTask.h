#pragma once

#include <cstddef>
#include <cstdint>

#include "graphic/Flitmark/Handle.h"
#include "rules/NubiFieldListener.h"
#include "runtime/TaskBase.h"

class FlitmarkScenePlayer;
class ResFlitmarkProject;
class ResTex;

namespace Nubi::Field {
class NubiFieldBase;
}

// The offset cut-in: when a player's chain offsets a large incoming attack, a tug-of-war bar
// with the characters' pictures starts in the middle, sways while the exchange of chains goes
// on, follows the share of the offset that is still pending, and at the end slides to the
// winner's side and plays a win, lose or draw ending. It listens to the player's field to
// learn how the exchange ends. Two players share one bar ("sousai_2p"); with more, each player
// has its own ("sousai_4p").

namespace Nubi::P2P {

class CutIn2P;

// What the dispatcher hands an offset cut-in at its start.
struct OffsetSetup {
    ResFlitmarkProject* project = nullptr;
    ResTex* textures[4] = {};
    int drawLayer = 79;
};

class CutinSousaiTask : public TaskBase, public Field::NubiFieldListener {
public:
    enum State : int {
        kIntro = 0,     // "in" playing
        kRunning = 1,   // the exchange runs: the bar follows the pending share and sways
        kSettling = 2,  // sliding to the winner's end
        kEnding = 3,    // the ending animation plays
        kGone = 4,
    };

    CutinSousaiTask(CutIn2P* owner, int slot, int amount);
    ~CutinSousaiTask() override;

    void update() override;
    // Build the scene player and put the pictures in; false when the scene is missing.
    virtual bool setup(const OffsetSetup& setup) = 0;
    virtual const char* winEndingName() const = 0;
    virtual const char* loseEndingName() const = 0;
    // Slide toward the winner's end (true) or the other end.
    virtual void finish(bool towardWinner);
    // The share of the largest pending amount already offset, 0 to 1.
    virtual float ratio();

    // Listen to a field (the listener is registered with it).
    void attachField(Field::NubiFieldBase* field);

    // -- field listener
    void onFieldEvent(int32_t type) override;
    void onFieldLost() override { finish(false); }
    void onFieldStopped() override { finish(true); }
    void onFieldDestroyed() override;
    void onChainHint(const uint8_t*) override {}
    void onHideChainHint() override {}

    int slot() const { return slot_; }
    State state() const { return state_; }
    float displayed() const { return displayed_; }
    float target() const { return target_; }
    float loopTime() const { return loopTime_; }
    float loopPeriod() const { return loopPeriod_; }
    int largestAmount() const { return largest_; }
    FlitmarkScenePlayer* scenePlayer() const { return player_; }
    Field::NubiFieldBase* field() const { return field_; }

    // The bar value a running frame poses: v + 0.007 sin(a) + 0.02 sin(b + 7.5°), clamped
    // to 0..1, through the 16-bit angle and the shared 4096-step sine table.
    static float swayed(float value, float phaseA, float phaseB);
    // v + 0.5^(1/dt) × (target - v), unchanged for a step of (nearly) 0.
    static float eased(float value, float target, float dt);
    // (x + dt) modulo the period (the fractional part of the quotient times the period); a
    // period of 0 or less leaves x + dt as it is.
    static float wrapped(float x, float dt, float period);

protected:
    void createPlayer(const OffsetSetup& setup, const char* sceneName);
    void readLoopPeriod();
    void poseBar(float x);
    void ease(float dt);
    int displayPositionOfSlot() const;

    CutIn2P* owner_;
    Field::NubiFieldBase* field_ = nullptr;
    FlitmarkScenePlayer* player_ = nullptr;
    Flitmark::LayerHandle bar_;
    int slot_;
    int current_ = 0;
    int largest_;
    float displayed_ = 0.5f;
    float target_ = 0.0f;
    float loopTime_ = 0.0f;
    float loopPeriod_ = 0.0f;
    float phaseA_ = 0.0f;
    float phaseB_ = 0.0f;
    int fieldEvent_ = 0;
    State state_ = kIntro;
};

class CutinSousaiTask2p : public CutinSousaiTask {
public:
    using CutinSousaiTask::CutinSousaiTask;
    bool setup(const OffsetSetup& setup) override;
    const char* winEndingName() const override { return "out_win_1p"; }
    const char* loseEndingName() const override { return "out_win_2p"; }
    // The bar measures from the left-hand player: a player on the right mirrors it.
    void finish(bool towardWinner) override;
    float ratio() override;
};

class CutinSousaiTask4p : public CutinSousaiTask {
public:
    using CutinSousaiTask::CutinSousaiTask;
    bool setup(const OffsetSetup& setup) override;
    const char* winEndingName() const override { return "out_win"; }
    const char* loseEndingName() const override { return "out_lose"; }
};

} // namespace Nubi::P2P
