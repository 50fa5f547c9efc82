#pragma once

#include "runtime/UserIdManager.h"

#include <cstdint>

// The trophy service: 42 achievements of the local player. Progress counters and unlock
// dates live in the game section of player entry 0; addProgress applies the rule of each
// event kind (count up, cap, unlock at thresholds). Main thread only.

struct PlayerSaveGame;

// A trophy's unlock date; all 0 while it is locked.
struct TrophyDate {
    uint32_t year = 0;
    uint32_t month = 0;
    uint32_t day = 0;
    uint32_t hour = 0;
    uint32_t minute = 0;
};

class TrophySystem {
public:
    static constexpr int kTrophies = 42;
    static constexpr int32_t kLastKind = 41;

    // The one service (made by SystemInit); making it marks the trophies changed.
    static TrophySystem* create();
    static TrophySystem* instance();
    static void destroy();

    virtual ~TrophySystem() = default;
    // Clears the suspension (the platform start-up calls it).
    virtual void start();
    virtual TrophyDate getUnlockDate(uint64_t user, int32_t trophy) { (void)user; return getUnlockDateAt(trophy); }
    virtual bool isChanged();
    // Take the unlocked flags from the dates when they changed and the service runs.
    virtual void refresh();
    virtual const uint8_t* getUnlockedFlags(uint64_t user) { (void)user; return getUnlockedFlagsAt(); }
    virtual bool query0() { return false; }
    virtual bool query1() { return false; }
    virtual void notify(uint64_t user, int32_t kind, int32_t value) { (void)user, (void)kind, (void)value; }
    virtual bool unlock(uint64_t user, int32_t trophy) { (void)user; return unlockAt(trophy); }
    virtual TrophyDate getUnlockDateAt(int32_t trophy);
    // The 42 flags, or null while suspended.
    virtual const uint8_t* getUnlockedFlagsAt();
    // Write the current local time into a locked trophy's date; true when newly unlocked.
    virtual bool unlockAt(int32_t trophy);

    // Apply an event: kind 0 unlocks trophy 0; kinds 1-41 count and unlock by their rule.
    // Counters add without wrapping and stop at their cap. False for kinds outside 0-41.
    bool addProgress(uint64_t user, int32_t kind, int32_t value);

    uint8_t unlockedFlags[kTrophies] = {};
    int32_t unlockedCount = 0;

private:
    // The game section the counters and dates live in (entry 0's).
    static PlayerSaveGame& save();
};

// Set when a trophy unlocks and when the service is made; cleared by refresh.
extern bool trophyChanged;
// Set at program start, cleared by TrophySystem::start.
extern bool trophySuspended;

// The share service: nothing to share with on this platform.
class Share {
public:
    static Share* create();
    static Share* instance();
    static void destroy();

    virtual ~Share() = default;
    virtual void operation0() {}
    virtual void operation1() {}
    virtual void operation2() {}
    virtual void operation3() {}

    int32_t value = 0;
};
