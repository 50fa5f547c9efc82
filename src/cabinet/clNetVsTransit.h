#pragma once

#include "runtime/TaskBase.h"

#include <cstdint>

struct OnlineRuleRecord;

// Between the online matching and a network-versus match (scene 27): a found opponent is
// given the link's ten seconds to become ready and then meets the player in character
// select (scene 7) with the rule and options of the match; without an opponent the player
// plays on alone against the computer (scene 6) from the saved match entry.
class clNetVsTransit : public TaskBase {
public:
    enum State : int32_t {
        kStart = 0,       // wait for the matching, then found (2) or not (1)
        kSingle = 1,      // single play against the computer
        kWaitReady = 2,   // wait for the link, aborting once its time is up
        kAborting = 3,    // the match was aborted: wait for the network result
    };
    // Frames the link has to become ready after a match was found.
    static constexpr int32_t kReadyFrames = 600;
    // Frames the transit waits for a busy matching, or for the network result after an
    // abort, before it gives up and plays on alone.
    static constexpr int32_t kGiveUpFrames = 600;

    // The scene factory of scene 27.
    static TaskBase* create(TaskBase* parent);

    explicit clNetVsTransit(TaskBase* parent);
    // One frame of the state table.
    void update() override;

    int32_t state() const { return state_; }
    int32_t readyCountdown() const { return readyCountdown_; }

private:
    void setState(int32_t state);
    // Rule, options and slots of the online match; false when the matching's numbers do not
    // make a match (the transit aborts).
    bool setupOnlineMatch();

    int32_t state_ = kStart;
    int32_t readyCountdown_ = 0;
    int32_t waitFrames_ = 0;
};

// Copy the rule options of `record` into the family's options of the match ("classic" or
// Blaze), each brought into the range the setup screens allow.
void netVsApplyRuleOptions(const OnlineRuleRecord& record, bool classic);
