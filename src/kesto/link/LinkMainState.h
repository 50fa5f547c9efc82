#pragma once

// The thirteen states of the link's state machine. Each runs only on the state-machine
// thread: `execute` makes one step and returns the id of the state to run next (its own id
// to stay), and `turn`, the thread's call, notes when the link turned before it executes;
// `notify` takes a start or end command; `reset` is called on the state that is
// left, so a state entered again starts from the beginning; `nextTurnTicks` says when the
// state next has something to do, so that the thread can sleep until then.

#include "kesto/link/LinkClock.h"
#include "kesto/link/LinkContext.h"
#include "kesto/link/TurnBind.h"
#include "kesto/util/Base.h"

#include <cstdint>
#include <string>

namespace ux::kesto {

enum LinkStateId : int32_t {
    kStateStartup = 0,
    kStateSetup = 1,
    kStateStandby = 2,
    kStatePlaying = 3,
    kStatePlayEnd = 4,
    kStateMatchingAllocate = 5,
    kStateMatchingMatch = 6,
    kStateMatchingChannelBind = 7,
    kStateMatchingWaitReady = 8,
    kStateMatchingConnectivityCheck = 9,
    kStateMatchingQualityCheck = 10,
    kStateCleanupMatch = 11,
    kStateUnavailable = 16,
};

// A state that polls (a transfer, a relay request, a check in progress) wants a turn this
// often.
constexpr int64_t kLinkPollTicks = kTicksPerMs;

class LinkMainStateBase : public util::Base {
public:
    ~LinkMainStateBase() override {}
    virtual int32_t getStateId() const = 0;
    virtual int32_t execute(LinkContext& context) = 0;
    // One turn as the state-machine thread takes it: `execute`, once the turn's time is noted.
    virtual int32_t turn(LinkContext& context)
    {
        noteTurn(context);
        return execute(context);
    }
    virtual void notify(int32_t command) { (void)command; }
    virtual void reset() {}
    // The link-clock tick of the state's next turn, asked right after a turn at `now`, when
    // no command and no received packet wakes the thread sooner: its earliest timer, or the
    // polling interval while it waits on something that does not wake the thread.
    virtual int64_t nextTurnTicks(const LinkContext& context, int64_t now) const
    {
        (void)context;
        return now + kLinkPollTicks;
    }
    virtual void setLogLevel(int32_t level) { util::Base::setLogLevel(level); }

protected:
    // Note the start of this turn in the context: true when the link stood still (its
    // process stopped, its machine froze) since its last turn for longer than the link server
    // keeps a member that has gone quiet. The thread turns at least every tenth of a second
    // otherwise.
    static bool noteTurn(LinkContext& context);
};

// The states that an end command sends to PlayEnd.
class LinkMainStateBasePlayEndReceivable : public LinkMainStateBase {
public:
    void notify(int32_t command) override
    {
        if (command == kCommandEnd)
            endRequested = true;
    }
    void reset() override { endRequested = false; }
    bool isEndRequested() const { return endRequested; }

protected:
    bool endRequested = false;
};

// The states of a match attempt, from the first match request to the line-quality check.
// A link that stood still in one of them for longer than the link server keeps a quiet
// member has lost the attempt, whatever it was waiting for: the server has forgotten its
// search or ended its match, or, when every member was ready, the peers' checks heard nothing
// from it and they have given the match up while the server still calls it ready. Going on
// would pass the line to a peer that has moved on and stand linked to nobody. So the state
// winds down what it has in flight as for an end command (the link server's answer, the
// relay's, the checker's run), and the link then throws the match away and searches anew
// (CleanupMatch) rather than standing by. An end command from the game meanwhile still ends
// the link.
class LinkMainStateBaseMatchAttempt : public LinkMainStateBasePlayEndReceivable {
public:
    int32_t turn(LinkContext& context) override;
    void notify(int32_t command) override;

private:
    bool searchAnew = false;
};

// [SECTION] Set-up and standby

class LinkMainStateStartup : public LinkMainStateBase {
public:
    int32_t getStateId() const override { return kStateStartup; }
    int32_t execute(LinkContext& context) override;
};

class LinkMainStateSetup : public LinkMainStateBase {
public:
    enum Phase : int32_t {
        kRequestTurnInfo = 0,
        kResponseTurnInfo = 1,
        kRequestMatchSetting = 2,
        kResponseMatchSetting = 3,
        kRequestCheckNatType = 4,
        kAwaitCheckNatType = 5,
    };

    int32_t getStateId() const override { return kStateSetup; }
    int32_t execute(LinkContext& context) override;
    void reset() override;
    int64_t nextTurnTicks(const LinkContext& context, int64_t now) const override;

    int32_t getPhase() const { return phase; }
    int32_t getRetryCount() const { return retryCount; }

private:
    int32_t requestTurnInfo(LinkContext& context, int64_t now);
    int32_t responseTurnInfo(LinkContext& context, int64_t now);
    int32_t requestMatchSetting(LinkContext& context, int64_t now);
    int32_t responseMatchSetting(LinkContext& context, int64_t now);
    int32_t requestCheckNatType(LinkContext& context);
    int32_t awaitCheckNatType(LinkContext& context);
    void retryFrom(int32_t backToPhase);

    int32_t phase = kRequestTurnInfo;
    int32_t retryCount = 0;
    std::string answerText;
    bool natCheckDone = false;
};

class LinkMainStateStandby : public LinkMainStateBase {
public:
    enum Phase : int32_t {
        kIdle = 0,
        kSendCheckServer = 1,
        kRecvCheckServer = 2,
    };

    int32_t getStateId() const override { return kStateStandby; }
    int32_t execute(LinkContext& context) override;
    void notify(int32_t command) override;
    void reset() override;
    int64_t nextTurnTicks(const LinkContext& context, int64_t now) const override;

    int32_t getPhase() const { return phase; }

private:
    void sendCheckServer(LinkContext& context, int64_t now);
    void recvCheckServer(LinkContext& context, int64_t now);

    int32_t phase = kIdle;
    bool startRequested = false;
};

// [SECTION] Matching

class LinkMainStateMatchingAllocate : public LinkMainStateBasePlayEndReceivable {
public:
    LinkMainStateMatchingAllocate();
    int32_t getStateId() const override { return kStateMatchingAllocate; }
    int32_t execute(LinkContext& context) override;
    void reset() override;

private:
    bool allocating = false;
    int32_t retryCount = 0;
    int64_t lastAttemptTime;
};

class LinkMainStateMatchingMatch : public LinkMainStateBaseMatchAttempt {
public:
    int32_t getStateId() const override { return kStateMatchingMatch; }
    int32_t execute(LinkContext& context) override;
    void reset() override;

    // Take in a match answer of status 1: the match key, the peers with their candidates
    // and paths, the host flag.
    static void takeMatch(LinkContext& context, const LinkMatchResult& answer);
    // Fill the context's match request from the start configuration and the NAT results.
    static void fillMatchRequest(LinkContext& context, const std::string& reqId);
    // This machine's two route entries: public and relayed address, each "host:port".
    static void ownRoute(const LinkContext& context, std::string& publicEntry, std::string& relayedEntry);

private:
    bool requestSent = false;
    std::string requestBody;
    std::string answerText;
    LinkMatchResult answer;
};

class LinkMainStateMatchingChannelBind : public LinkMainStateBaseMatchAttempt {
public:
    int32_t getStateId() const override { return kStateMatchingChannelBind; }
    int32_t execute(LinkContext& context) override;
    void reset() override;
    void setLogLevel(int32_t level) override;

private:
    bool started = false;
    TurnBind binder;
};

class LinkMainStateMatchingWaitReady : public LinkMainStateBaseMatchAttempt {
public:
    int32_t getStateId() const override { return kStateMatchingWaitReady; }
    int32_t execute(LinkContext& context) override;
    void reset() override;

private:
    bool requestSent = false;
    std::string requestBody;
    std::string answerText;
};

// [SECTION] Connectivity and line-quality checks

class LinkMainStateMatchingConnectivityCheck : public LinkMainStateBaseMatchAttempt {
public:
    int32_t getStateId() const override { return kStateMatchingConnectivityCheck; }
    int32_t execute(LinkContext& context) override;
    void reset() override;

private:
    bool started = false;
};

class LinkMainStateMatchingQualityCheck : public LinkMainStateBaseMatchAttempt {
public:
    struct PeerStats {
        uint32_t received = 0;
        uint32_t lost = 0;
        uint32_t latencySum = 0;
        int64_t lastResponseTime = 0;
    };

    int32_t getStateId() const override { return kStateMatchingQualityCheck; }
    int32_t execute(LinkContext& context) override;
    void reset() override;

    // The evaluation of a finished run: true when every peer answered and each one's
    // average latency and loss are within the start configuration's limits; marks the
    // peers that passed, in index order up to the first that failed.
    bool evaluate(LinkContext& context);

    bool isStarted() const { return started; }
    bool isRetried() const { return retried; }
    const PeerStats& getStats(uint32_t peer) const { return stats[peer < kMaxPeers ? peer : 0]; }
    uint8_t isPassed(uint32_t peer) const { return peer < kMaxPeers ? passed[peer] : 0; }
    // For tests of the evaluation.
    void setStats(uint32_t peer, const PeerStats& value)
    {
        if (peer < kMaxPeers)
            stats[peer] = value;
    }

private:
    void startRun(LinkContext& context, int64_t now);
    void measure(LinkContext& context, int64_t now);

    bool started = false;
    bool retried = false;
    int64_t startTime = 0;
    int64_t lastTurnTime = 0;  // the run's last turn
    int64_t probeIntervalMs = 300;
    PeerStats stats[kMaxPeers];
    uint8_t passed[kMaxPeers] = {};
};

// [SECTION] Play, play end, clean-up and unavailable

class LinkMainStatePlaying : public LinkMainStateBasePlayEndReceivable {
public:
    int32_t getStateId() const override { return kStatePlaying; }
    int32_t execute(LinkContext& context) override;
    // Also drops the probe cycle: a cycle left active by the last match would otherwise keep
    // the next match from ever probing.
    void reset() override;
    int64_t nextTurnTicks(const LinkContext& context, int64_t now) const override;

    bool isCycleActive() const { return cycleActive; }

private:
    bool cycleActive = false;
    int64_t lastCycleTime = 0;
    int64_t cycleStartTime = 0;
};

class LinkMainStatePlayEnd : public LinkMainStateBase {
public:
    int32_t getStateId() const override { return kStatePlayEnd; }
    int32_t execute(LinkContext& context) override;

private:
    int32_t phase = 0;
};

class LinkMainStateCleanupMatch : public LinkMainStateBasePlayEndReceivable {
public:
    int32_t getStateId() const override { return kStateCleanupMatch; }
    int32_t execute(LinkContext& context) override;
    void reset() override;

    int32_t getAttemptsLeft() const { return attemptsLeft; }

private:
    void attemptFailed();

    int32_t phase = 0;
    int32_t attemptsLeft = 3;
    int64_t deadline = 0;
};

class LinkMainStateUnavailable : public LinkMainStateBasePlayEndReceivable {
public:
    int32_t getStateId() const override { return kStateUnavailable; }
    int32_t execute(LinkContext& context) override;
    void reset() override;

    int32_t getAttemptsLeft() const { return attemptsLeft; }

private:
    int32_t phase = 0;
    int32_t attemptsLeft = 3;
    int64_t deadline = 0;
};

} // namespace ux::kesto
