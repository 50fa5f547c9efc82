#pragma once

// The implementation behind the link facade: the context, the thirteen states, the
// state-machine thread that drives them (it sleeps until the current state's next timer or
// until a command, a received packet or stop wakes it), the command queue of start and end,
// the per-peer queues of received payloads and the renewal of the relay allocation and
// channel bindings while a match lives. The game's own packets never wait for that thread:
// they leave from the sending call and are queued for the game by the receive thread.

#include "kesto/link/LinkContext.h"
#include "kesto/link/LinkMain.h"
#include "kesto/link/LinkMainState.h"
#include "kesto/link/TurnBind.h"
#include "kesto/util/Rand.h"
#include "kesto/util/Thread.h"

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

struct SysEvent;

namespace ux::kesto {

class LinkMain::ImplLink {
public:
    explicit ImplLink(const KestoSettings& settings);
    ~ImplLink();
    ImplLink(const ImplLink&) = delete;
    ImplLink& operator=(const ImplLink&) = delete;

    // LinkMain::setup: the context, the transport, the receive thread and the state-machine
    // thread are built here, where the threads' callbacks reach this object.
    int setup(const LinkSetupConfig& config, const LinkReceiveHandler& handler);

    // The peer a received application packet came from: its index, or -1.
    int32_t findSenderIndex(const ReceivePacketPtr& packet);

    // For tests: the running state's id (read under the status lock), the context (only
    // while the link thread is not running, or for fields the test knows to be settled),
    // and the refresh flags.
    int32_t getCurrentStateId();
    LinkContext& getContext() { return context; }
    LinkMainStateBase* getState(int32_t id);
    bool isAllocationRefreshBusy() const { return allocationRefreshBusy != 0; }
    bool isChannelBindRefreshBusy() const { return channelBindRefreshBusy != 0; }
    uint64_t getTurnCount() const { return turnCount; }
    // The link-clock tick at which the relay allocation or the channel bindings are next due
    // for renewal in the current state (INT64_MAX when nothing is), for a turn at `now`.
    int64_t nextRefreshTicks(int64_t now) const;
    // The most payloads a peer's application queue holds: a peer that sends faster than the
    // game reads cannot grow it without end; a full queue drops its oldest payload.
    static constexpr size_t kReceiveQueueLimit = 512;
    // Payloads dropped from the full application queue of a peer since the link started.
    uint64_t getDroppedPayloadCount(uint32_t peerIndex);
    // For tests: held, it keeps the state-machine thread from starting its next turn.
    std::mutex& turnGateForTest() { return commandLock; }

private:
    // The facade's calls (start, end, the packets and the status queries) work on this
    // object's state directly rather than through a second copy of the game's interface.
    friend class LinkMain;

    static uint32_t threadEntry(void* argument);
    void threadBody();
    void takeReceivedPackets();
    // Sleep until the next turn is due: the earliest timer of the current state and of the
    // relay renewal, or sooner when woken.
    void waitForNextTurn();
    // A received application payload from peer `peer`, queued for receivePacket.
    void queuePayload(int32_t peer, const uint8_t* data, uint64_t size);
    // Append a payload to a peer's queue (status lock held); a full queue drops its oldest.
    void pushReceived(int32_t peer, std::vector<uint8_t> payload);
    void takeCommand();
    void refreshRelay();
    void sendThroughLink(const std::shared_ptr<SendPacket>& packet);
    uint8_t snapshotByte(uint32_t index);
    int checkStartConfig(const LinkStartConfig& config);
    int queueCommand(int32_t kind, const char* functionName);

    int32_t logLevel = 0;
    KestoSettings settings;
    util::Thread thread;
    SysEvent* quitEvent = nullptr;
    SysEvent* threadEndEvent = nullptr;
    // Auto-reset: set by a command, a packet queued for the thread and stop.
    SysEvent* wakeEvent = nullptr;
    std::map<int32_t, std::shared_ptr<LinkMainStateBase>> states;
    LinkContext context;
    std::unique_ptr<LinkPacketDispatcher> dispatcher;
    std::deque<std::shared_ptr<Command>> commandQueue;
    std::mutex commandLock;
    std::shared_ptr<LinkMainStateBase> currentState;
    uint8_t statusSnapshot[kStatusBytes] = {};
    std::deque<std::vector<uint8_t>> receiveQueues[kMaxPeers];
    // Payloads dropped from a full queue, per peer.
    uint64_t droppedPayloads[kMaxPeers] = {};
    uint8_t allocationRefreshBusy = 0;
    uint8_t channelBindRefreshBusy = 0;
    uint8_t isSetup = 0;
    TurnBind channelBindRefresher;
    util::rand::Bcrypt random;
    std::mutex randomLock;
    uint64_t turnCount = 0;
    std::vector<ReceivePacketPtr> intake;
};

} // namespace ux::kesto
