#pragma once

#include "rules/NubiFieldBase.h"

// The Blaze rule family's field. `RushField` carries the machinery of the timed Blaze phase
// (the background scroll, the boost of every chain link after the first, and the turn of the
// field into and out of the phase); `BlazeField` adds the gauge's rules: a full gauge turns
// the field into the Blaze phase, where the field holds only pre-built chains dropped one
// after the other, each one link longer than the chain just made; chains and all clears add
// time; when the time is up the field turns back and the saved contents return.

namespace Nubi { class BlazeGauge; }

namespace Nubi::Field {

// The chain phases of the two turning sequences.
enum BlazeChainPhase : int32_t {
    kChainBlazeStart = 12,
    kChainBlazeEnd = 13,
};

class RushField : public NubiFieldBase {
public:
    RushField(TaskBase* parent, Player::IPlayer* player, int visibleWidth, int visibleHeight);

    // The background step runs once a frame.
    void update() override { backgroundStep(); }
    Obj::NubiObjBase* createObject(int column, int row, int kind) override;
    int getSecondTopRow() override { return 1; }
    void scatterAll() override;
    // As the base field; a scripted match hears of the turn's hand-back after a seed drop.
    void chainHandBackWhenStill() override;

    int getTurnStep() const { return turnStep; }
    // One frame of the start and the end sequence (chain phases 12 and 13).
    virtual void blazeStartStep();
    virtual void blazeStartPrepare();
    virtual void blazeStartBegin();
    virtual void blazeStartTurned();
    virtual void blazeStartDone();
    virtual void blazeEndStep();
    virtual void blazeEndPrepare();
    virtual void blazeEndBegin();
    virtual void blazeEndTurned();
    virtual void blazeEndDone();
    // A chain link after the first speeds the background up and moves the colour step on.
    virtual void boost();
    virtual void backgroundStep();
    virtual bool isRushQuery() const { return false; }

    uint8_t blazeColours[5] = {0, 1, 2, 3, 4};
    uint8_t colourStep = 0;
    float boostTime = 0.0f;
    float scrollSpeed = 4.0f;
    float scrollAccel = 0.0f;
    int32_t scrollNear = 0;
    int32_t scrollFar = 0;
    uint8_t inBlazeView = 0;
    int32_t turnStep = 0;
    int32_t turnStart = 0;
    uint8_t firstVoicePending = 1;
    // What the presentation turns the field by: a 16-bit angle, the flag of the second
    // quarter, and the gauge display word (0 normal, 1 turning, 2 Blaze phase).
    uint16_t turnAngle = 0;
    uint8_t turnFlag = 0;
    uint8_t gaugeWord = 0;

protected:
    bool stepExtraChainPhase(int phase) override;
    // Frames of the player's counter since the current step began.
    int32_t framesInStep() const;
    void beginStep();
    // The match plays the Blaze rule (the manager's rule 0, or no manager).
    bool isBlazeRule() const;
    // The time scale of the background: the match's speed factor (1 without a match).
    float timeScale() const;
    // The quarter turn of step 1 or 2 (frames since the step began, 1092 a frame).
    bool turnQuarter(uint16_t offset, bool secondQuarter);
};

class BlazeField : public RushField {
public:
    static constexpr int kSeedLengthStart = 5;
    static constexpr int kTurnFrames = 15;
    static constexpr uint32_t kShortTime = 360;

    // A 6 x 12 field of a player; the chain phase starts at 8.
    BlazeField(TaskBase* parent, Player::IPlayer* player);
    ~BlazeField() override = default;

    // Both seed lengths.
    void setSeedLengths(int n);
    // Frames left of the Blaze time (0 without a gauge) and whether 360 or fewer are left.
    uint32_t blazeTimeLeft() const;
    bool isBlazeTimeShort() const { return blazeTimeLeft() <= kShortTime; }

    void blazeStartBegin() override;
    void blazeStartTurned() override;
    void blazeStartDone() override;
    void blazeStartPrepare() override;
    void blazeEndPrepare() override;
    void blazeEndBegin() override;
    void blazeEndTurned() override;
    void boost() override;
    void backgroundStep() override;
    void allClear() override;
    void chainStep() override;

    Player::IPlayer* blazePlayer;
    int32_t pendingSeedLength = 0;
    int32_t seedLength = kSeedLengthStart;
    float cameraTime = 0.0f;
    float cameraOffset[2] = {};
    float cameraTarget[2] = {};
    float cameraStart[2] = {};
    float cameraEase = 0.0f;
    int32_t seedLengthMin = 3;
    int32_t seedLengthMax = 15;
    int32_t blazeSpeedPercent = 131;
    uint16_t blazeChains = 0;
    int32_t ruleCopy = 0;
    int32_t sceneKindCopy = 0;
    int32_t savedCells[kCellCount] = {};

protected:
    void chainAllClearCheck() override;
    bool chainGarbageLanded() override;
    bool garbageGate() override;
    bool dropChainSeed() override;
    BlazeGauge* gauge() const;
    // The mode's hooks: time added, and the turn into or out of the Blaze state.
    void reportTimeAdded(uint32_t amount);
    void timerEffect(float value);
};

} // namespace Nubi::Field
