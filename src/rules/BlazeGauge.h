#pragma once

#include "runtime/TaskBase.h"

#include <cstdint>

// The Blaze gauge of a player of the Blaze rules: seven steps that offsetting garbage fills,
// and a store of Blaze time. A full gauge sends the field into its timed Blaze phase, where
// the stored time runs down (`tickTime`) while chains and all clears add to it; when it is
// up the gauge falls back to its start level and the store to its start time.
//
// The player, the mode and the field decide when each rule below applies; the gauge keeps
// the values within their limits.

namespace Nubi::Player { class IPlayer; }

namespace Nubi {

class BlazeGauge : public TaskBase::WorkClass {
public:
    static constexpr uint8_t kMaxLevel = 7;
    static constexpr uint32_t kStartTime = 960;   // 16 seconds
    static constexpr uint32_t kMaxTime = 1860;    // 31 seconds
    static constexpr uint32_t kWarningFrames = 360;

    BlazeGauge(TaskBase* owner, Player::IPlayer* player);

    void update() override {}

    // One frame of a running Blaze phase; true when the time is up.
    bool tickTime();

    // An offset was launched: the level the gauge will reach once the gain has flown.
    void addPendingGain(uint32_t gain);
    // A gain arrived at the gauge.
    void addLevelGain(uint32_t gain);
    // Add time to the store (not while frozen), at most up to maxTime; a running phase ends
    // that much later. The amount added.
    uint32_t addTime(uint32_t amount);
    // Take time from the store, not below 0; a running phase ends that much sooner. The
    // amount taken.
    uint32_t takeTime(uint32_t amount);
    // The gauge and the store start a game at a level (all three level values).
    void setStartLevel(uint8_t value);
    // Whether the gauge is full, counting the gains still flying.
    bool isPendingFull() const { return pendingLevel >= maxLevel; }
    bool isFull() const { return level >= maxLevel; }
    // The Blaze phase starts: the countdown runs from the player's frame counter.
    void startCounting();
    // The Blaze phase ended: the countdown stops, the gauge and the store start again.
    void endPhase();
    // Frames left of a running phase (0 with none).
    uint32_t framesLeft() const { return time; }

    Player::IPlayer* player;
    uint8_t level = 0;
    uint8_t pendingLevel = 0;
    uint8_t startLevel = 0;
    uint8_t maxLevel = kMaxLevel;
    uint32_t time = kStartTime;
    uint32_t startTime = kStartTime;
    uint32_t maxTime = kMaxTime;
    uint32_t endFrame = 0;
    uint8_t frozen = 0;
    uint8_t counting = 0;

private:
    uint32_t frameNow() const;
};

} // namespace Nubi
