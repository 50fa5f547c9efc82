#pragma once

// The wait screens' view of the kit's scripted matching object: busy, success, profile and
// error code come from the kit's object; kind, rule choice and cancellation are recorded
// (a cancellation keeps the object busy for its script's frames, as the real one's leave
// drain does). Installed for the life of the object; the kit's object steps once a frame.

#include <string>
#include <vector>

#include "lobby/InternetMatchingFace.h"
#include "support/ScriptedMatching.h"

namespace lobby_test {

struct KitMatchingFace final : InternetMatchingFace {
    KitMatchingFace() { internetMatchingFaceOverride(this); }
    ~KitMatchingFace() override { internetMatchingFaceOverride(nullptr); }
    KitMatchingFace(const KitMatchingFace&) = delete;
    KitMatchingFace& operator=(const KitMatchingFace&) = delete;

    bool isBusy() override { return kit.isBusy() || objectBusy; }
    // The kit's busy script is a search that is out; a test sets objectBusy for the object's
    // own work (leaving, restarting, uploading).
    bool isObjectBusy() override { return objectBusy; }
    bool isSucceeded() override { return kit.isSucceeded(); }
    bool isPeerProfileReceived() override { return kit.isPeerProfileReceived(); }
    // A test sets linkKept for a link a match kept for the lobby.
    bool isLinkKept() override { return linkKept; }
    // A test sets meeting for a linked peer whose profiles are still being exchanged.
    bool isMeetingUnderWay() override { return meeting; }
    void setMatchKind(int32_t kind) override { calls.push_back("kind " + std::to_string(kind)); }
    void setRuleChoice(int32_t choice) override
    {
        calls.push_back("rule " + std::to_string(choice));
        kit.setRuleChoice(choice);
    }
    void setRoomOwner(bool owns) override { calls.push_back(owns ? "owner" : "member"); }
    void cancelMatching() override
    {
        calls.push_back("cancel");
        kit.script.begin();
    }
    int32_t lastErrorCode() override { return kit.lastResult; }

    int count(const std::string& call) const
    {
        int n = 0;
        for (const std::string& c : calls) n += c == call;
        return n;
    }
    // A linked opponent whose profile has come (two players, the peer in slot 1).
    void linkPeer()
    {
        kit.script.succeeds = true;
        kit.playerCount = 2;
        kit.profileReceived[1] = true;
    }

    support::ScriptedMatching kit;
    std::vector<std::string> calls;
    bool objectBusy = false;
    bool meeting = false;
    bool linkKept = false;
};

} // namespace lobby_test
