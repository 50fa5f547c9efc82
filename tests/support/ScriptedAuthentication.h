#pragma once

// An authentication object for screen tests: busy for a scripted number of frames after its
// start and stop (or never idle), succeeded or not as scripted, and counting its calls.

#include "ScriptedBusy.h"

#include "online/AuthenticationInet_Win.h"

#include <cstdint>

namespace support {

class ScriptedAuthentication : public AuthenticationInet_Win {
public:
    bool isBusy() override { return script.busy(); }
    bool isSucceeded() override { return script.succeeds; }
    void start() override
    {
        ++starts;
        script.begin();
    }
    void stop() override
    {
        ++stops;
        script.begin();
    }
    void update() override
    {
        ++updates;
        script.step();
    }
    // The sign-in check: refused while `refuseSessionChecks` is above 0 (each refusal counts
    // it down; -1 refuses for ever), else begun (busy as the script says) and answered with
    // `sessionValid`.
    bool beginSessionCheck() override
    {
        ++sessionChecks;
        if (refuseSessionChecks != 0) {
            if (refuseSessionChecks > 0) --refuseSessionChecks;
            return false;
        }
        script.begin();
        return true;
    }
    bool isSessionValid() const override { return sessionValid; }

    ScriptedBusy script;
    uint32_t starts = 0;
    uint32_t stops = 0;
    uint32_t updates = 0;
    int32_t refuseSessionChecks = 0;
    bool sessionValid = true;
    uint32_t sessionChecks = 0;
};

} // namespace support
