#pragma once

#include "match/MatchLinks.h"
#include "match/NetPlayMessage.h"
#include "online/NetInputBuffer.h"
#include "platform/CriticalSection.h"
#include "runtime/TaskBase.h"

#include <cstdint>

class BaseMatching;
namespace Nubi::GameMode { class Base; }
struct RuleOptionsExchange;
class NetworkManager;

// The in-match message exchange of a network match. Every cabinet runs every player; each
// slot has one owning cabinet, which produces its inputs while the others replay them. The
// exchange runs the start barrier, carries the seed and rule options from the host, the
// players' ends, the menus' traffic and the halt proposals, and the per-slot input channels.
//
// What arrives from a peer is checked before it has any effect: the datagram must decode
// (length fits type, see NetPlayMessage.h), its sender slot must be below the player count
// and owned by the connection it came on, seed and rule options are taken only from the
// host's connection and only while the hand-shake is open, and every queue checks for room
// before inserting. A check that fails drops the message and counts it.

namespace Nubi::NetPlay {

// What a received message changes outside the exchange.
class ExchangeHooks {
public:
    virtual ~ExchangeHooks() = default;
    virtual void onSeed(uint32_t seed) = 0;
    // Rule-option record: byte 0 zero, byte 1 the host's option counter, five 16-bit values.
    virtual void onRuleOptions(const uint8_t record[12]) = 0;
    // The player of a slot run elsewhere takes a frame counter reported by its owner.
    virtual void setPlayerFrame(int slot, uint32_t frame) = 0;
    // ... and hands it to its operator as the frame its input ended on.
    virtual void syncOperatorFrame(int slot, uint32_t frame) = 0;
    virtual void requestFieldOver(int slot) = 0;
    // The frame counter of a slot's player (0 when it has none); false when there is none.
    virtual bool playerFrame(int slot, uint32_t* frame) = 0;
};

// The hooks of a running match: the manager's seed and players.
class ManagerHooks : public ExchangeHooks {
public:
    // The game mode that takes the host's rule options (null: the record is only kept).
    GameMode::Base* gameMode = nullptr;

    void onSeed(uint32_t seed) override;
    void onRuleOptions(const uint8_t record[12]) override;
    void setPlayerFrame(int slot, uint32_t frame) override;
    void syncOperatorFrame(int slot, uint32_t frame) override;
    void requestFieldOver(int slot) override;
    bool playerFrame(int slot, uint32_t* frame) override;

    uint8_t lastRuleOptions[12] = {};
    uint32_t ruleOptionCount = 0;
};

struct ExchangeConfig {
    int playerCount = 2;
    int localSlot = 0;
    uint16_t slotFlags[4] = {};  // the match entries' slot flags (0x200 empty, 0x78 computer)
    BaseMatching* matching = nullptr;
    NetworkManager* network = nullptr;
    ExchangeHooks* hooks = nullptr;
};

class Exchange : public TaskBase::WorkClass, public IMessageExchange {
public:
    static constexpr int kRingEntries = 64;
    static constexpr int kQueueEntries = 16;
    static constexpr int kSendTriesPerFrame = 4;
    static constexpr int kBarrierRetryLimit = 239;
    // Real time one start barrier may wait for its peers before the match is aborted (a peer
    // that has gone silent is ended sooner by the frame loop's watchdog; this ends a wait on a
    // peer that still answers but never arrives).
    static constexpr uint64_t kBarrierLimitMs = 30000;
    static constexpr int kInputWaitLimit = 1800;
    static constexpr int kSlotEmpty = 512;
    // The round trip is measured by the machine that leads: a probe every kProbeInterval
    // frames to every peer while the hand-shake is open, each echoed at once. An echo counts
    // while its probe is among the last kProbeSlots sent, so a trip as long as the longest
    // lead is still measured. The lead is chosen from the slowest of kLeadSamples round
    // trips, or from what came once kLeadMeasureMs have passed since the choice was first
    // asked for (the longest lead when nothing came).
    static constexpr int kProbeInterval = 2;
    static constexpr int kProbeSlots = 128;
    static constexpr int kLeadSamples = 8;
    static constexpr uint64_t kLeadMeasureMs = 2000;

    enum class Drop : uint8_t {
        kDecode = 0,     // the datagram did not decode
        kSender,         // sender slot not below the player count
        kNotOwner,       // sender not owned by the connection
        kNotHost,        // seed or rule options from a machine that does not lead
        kHandshakeOver,  // seed or rule options after the hand-shake
        kBadTarget,      // a menu message naming a slot outside the match
        kBadPacket,      // an input packet the input-buffer service refused
        kBeyondLead,     // an input packet with frames further ahead than the lead allows
        kBadLead,        // rule options without a valid lead, or with another than agreed
        kBadProbe,       // a line probe from a machine that does not lead, or an unknown echo
        kDuplicate,      // a player's end of a kind already waiting in the player's queue
        kCount,
    };

    // A message queue kept in frame order: a new message goes behind every message of an
    // equal or earlier frame up to the first frameless one.
    struct Queue {
        int32_t head = 0;
        int32_t count = 0;
        uint8_t entries[kQueueEntries][kMessageSize] = {};

        // False (nothing changes) when the queue is full.
        bool push(const uint8_t* message, size_t length);
        const uint8_t* at(int i) const { return entries[(head + i) % kQueueEntries]; }
        void clear();
    };

    Exchange(TaskBase* parent, int mode, const ExchangeConfig& config);
    ~Exchange() override;

    // Once a frame after the task updates: pending input packets, then up to four ring sends.
    void update() override;

    bool runStartBarrier();
    void reset();
    // Empty the handicap and pause menus' queues and latest values (after a handicap menu).
    void clearMenuQueues();
    // The hand-shake is open from construction and reset until the match begins playing.
    void closeHandshake() { handshakeOpen = 0; }
    // Open it again without emptying anything (a game has stopped; the next seed may come).
    void openHandshake() { handshakeOpen = 1; }
    bool isHandshakeOpen() const { return handshakeOpen != 0; }

    // 512 for a slot marked empty; else whether this machine owns the slot.
    int isOwnedLocally(int slot) const;
    bool sendToPeers(const Message& message);
    bool sendDirect(const Message& message);
    bool peekMessage(int queue, int type, uint8_t* out, bool take);
    bool applyPlayerEnd(int slot, bool onlyOver) override;
    // Owner side: queue the slot's type-9 message (input ended or lost).
    bool sendPlayerEnd(int slot, uint32_t frame, bool inputEnded, bool overRequest) override;
    void pushInputByte(int slot, uint8_t byte);
    // The byte a waiting computer writes (kept even though it is not a command).
    void pushComputerWait(int slot) override;
    bool sendMenuCommand(int sender, uint8_t command, bool queued, uint32_t value);
    // Host side: the seed and the rule options go to every peer. The rule options carry the
    // agreed lead: they are refused (false) until agreeLead has chosen one.
    bool sendSeed(uint32_t seed);
    bool sendRuleOptions(const uint16_t values[5], uint8_t counter);
    // The same from a rule family's options record (its five values).
    bool sendRuleOptions(const RuleOptionsExchange& options, uint8_t counter);
    // -- The lead of the match --------------------------------------------------------------
    // The machine that leads: the lead chosen from the measured round trip, once enough of
    // it has been measured (0 until then; every later call answers the same value). It is
    // the rules' lead from then on. Other machines: the lead the host's rule options
    // carried (0 until they came).
    uint32_t agreeLead();
    // The machine that leads: take this lead instead of measuring one (clamped into the valid
    // range); false when one is already agreed or this machine does not lead.
    bool fixLead(uint32_t frames);
    uint32_t agreedLead() const { return agreed; }
    // Play may start: a lead is agreed. Without one the match is aborted (once) through the
    // network manager, and false is answered.
    bool requireAgreedLead();
    // The slowest round trip measured so far (microseconds) and how many were measured.
    uint32_t slowestRoundTripUs() const { return roundTripMaxUs; }
    int roundTripSamples() const { return roundTrips; }

    // Halt agreement: send the proposal and store proposal + 2 for the local slot.
    bool proposeHalt(uint32_t frame);
    uint32_t haltProposal(int slot) const { return slot >= 0 && slot < 4 ? haltProposals[slot] : 0; }
    void clearHaltProposals();

    // -- Pause menu traffic ----------------------------------------------------------------
    // One pause announcement per machine slot: the pause frame and the opening player + 1
    // (0: none). A slot keeps the earliest frame it announced, ties to the smaller player.
    struct PauseAnnouncement {
        uint32_t frame = 0;
        uint8_t openerPlusOne = 0;
    };
    // Send this machine's announcement to every peer and record it for the local slot; false
    // (nothing recorded) when it could not be queued or the opener is outside the match.
    bool announcePause(uint32_t pauseFrame, int opener);
    PauseAnnouncement pauseAnnouncement(int slot) const;
    // The opener of the first announcement a peer made (slot order), or -1.
    int pendingPauseOpener() const;
    void clearPauseAnnouncements();
    // The next menu command: the queued (decided) ones first, then the single pending one,
    // which is consumed. Byte 6 of what is returned is 1 only when the command came from the
    // machine that leads the match (the receiver decides that, not the sender's byte).
    bool takeMenuCommand(uint8_t out[8]);
    // The command byte of the first decided command the leading machine sent that waits in
    // the queue (a result menu's item), left there; 0 when none waits.
    int queuedLeaderCommand() const;
    void clearMenuCommands();
    // The pending (plain) handicap block of a slot, bytes 4-7 of its message; consumed.
    bool takeHandicapValue(int slot, uint8_t out[4]);
    // This machine leads the match (its matching object is the host; true without one).
    bool isLeader() const;
    // The matching object the exchange speaks through (null without one).
    BaseMatching* matchingObject() const { return matching; }
    // The machine that plays this slot is still connected (the local slot always is).
    bool isSlotMachineConnected(int slot) const;

    // The receive callback registered with the matching object.
    void onReceive(int connection, const uint8_t* message, size_t length);
    static void receiveThunk(int connection, const uint8_t* message, size_t length, void* user);

    // -- IMessageExchange ------------------------------------------------------------------
    void processPlayerMessages(int slot) override;
    bool isStateSyncMode() const override { return false; }
    int getMode() const override { return mode; }
    int getLinkSlot() const override { return localSlot; }
    bool isOwnedHere(int slot) const override;
    bool isSlotEmpty(int slot) const override;
    void pushInput(int slot, uint8_t command) override { pushInputByte(slot, command); }
    bool readInput(int slot, uint8_t* command) override;
    bool peekInput(int slot, uint8_t* command) const override;
    bool hasUnreadInput(int slot) const override { return !isOwnedHere(slot) && inputBuffer.hasUnread(slot); }
    bool hasRoomForInput(int slot) const override { return isOwnedHere(slot) && inputBuffer.hasRoom(slot); }
    bool hasSentEnd(int slot) const override;
    // A slot run elsewhere: the frame its owner's end message named (the frame its player was
    // declared the winner on); false until that message came.
    bool ownerEndFrame(int slot, uint32_t* frame) const;
    // A slot run elsewhere: the highest frame its owner reported reaching (the frame field of
    // its input packets). The copy here never plays past it, so it cannot run ahead of a
    // decision its owner makes.
    uint32_t ownerFrame(int slot) const { return slot >= 0 && slot < 4 ? ownerFrames[slot] : 0; }
    int waitLimit() const override { return inputWaitLimit; }
    void sendInputsNow() override { inputBuffer.sendNow = 1; }
    // The furthest input frame a peer may have sent: its player never runs more than the
    // lead ahead of its copy of this cabinet's players, which never passes them. Input
    // packets carrying a later frame are refused. Set by the match every tick; no limit
    // (UINT32_MAX) while none of this cabinet's players is in play.
    void setReceiveCeiling(uint32_t frame) { receiveCeiling = frame; }
    uint32_t getReceiveCeiling() const { return receiveCeiling; }

    // -- state read by the scene and by tests ----------------------------------------------
    int owner(int slot) const { return slot >= 0 && slot < 4 ? ownerTable[slot] : -1; }
    uint8_t localMask() const { return localChannels; }
    uint32_t inputFrame(int slot) const { return slot >= 0 && slot < 4 ? inputFrames[slot] : 0; }
    // The slots (other than the local one) whose machine is connected.
    uint8_t countedPeers() const;
    int ringCount() const { return ringSize; }
    const Queue& queueA(int slot) const { return queuesA[slot & 3]; }
    const Queue& queueB(int slot) const { return queuesB[slot & 3]; }
    const Queue& queueC() const { return queueCMenu; }
    const uint8_t* handicapValue(int slot) const { return handicapValues[slot & 3]; }
    uint8_t handicapStep(int slot) const { return handicapSteps[slot & 3]; }
    const uint8_t* pauseMenuValue() const { return pauseValue; }
    uint32_t dropCount(Drop why) const { return drops[static_cast<int>(why)]; }
    uint32_t totalDrops() const;
    bool hasAborted() const { return aborted != 0; }
    // Steps a remote player that fell behind may take in one tick.
    int catchUpCount() const { return catchUpPasses; }
    // A new game: every input channel starts again from frame 1 under the next generation,
    // so what is still in flight from the last game is ignored on both sides.
    void resetInputs();
    uint8_t inputGeneration() const { return inputBuffer.generation(); }
    NetInputBuffer& inputs() { return inputBuffer; }
    uint8_t barrierNumber() const { return barrier; }
    uint8_t barrierState() const { return barrierStep; }

    uint8_t sceneFlag = 0;

private:
    class Gate : public PacketMediator {
    public:
        explicit Gate(Exchange* exchange) : owner(exchange) {}
        bool send(int sourceChannel, int destination, const uint8_t* data, size_t length) override;
        Exchange* owner;
    };

    struct RingEntry {
        uint8_t destination;
        int32_t length;
        uint8_t message[kMessageSize];
    };

    void drop(Drop why) { ++drops[static_cast<int>(why)]; }
    // Probes out (the leading machine, while measuring) and echoes back (every machine).
    void sendLineProbes();
    void takeLineProbe(int peer, const Message& m);
    // Take a lead received from the host; false (and the match aborted) when it is refused.
    bool takeLead(uint32_t lead);
    void abortOnce();
    uint8_t connectedMask() const;
    // Whether a player's end of the message's kind already waits in the queue.
    static bool queuedPlayerEnd(const Queue& queue, const Message& message);
    bool pushOrAbort(Queue& queue, const Message& message);
    uint8_t slotsOwnedBy(int machineSlot) const;
    // The remote input channels this machine serves: those of the connected peer machines.
    uint8_t servedChannels() const;
    void storeInputByte(int slot, uint8_t byte);

    int32_t mode;
    int32_t catchUpPasses = 4;
    int32_t inputWaitLimit = kInputWaitLimit;
    int32_t ringHead = 0;
    int32_t ringSize = 0;
    RingEntry ring[kRingEntries] = {};
    Queue queuesA[4];
    uint8_t barrier = 0;
    uint8_t barrierStep = 0;
    uint16_t readyMask = 0;
    uint16_t nextReadyMask = 0;
    uint16_t confirmedMask = 0;
    uint16_t barrierRetries = 0;
    uint64_t barrierStartMs = 0;  // when this machine entered the current barrier
    Queue queuesB[4];
    uint8_t handicapValues[4][8] = {};
    uint8_t handicapSteps[4] = {};
    Queue queueCMenu;
    uint8_t pauseValue[8] = {};
    PauseAnnouncement pauseAnnouncements[4];
    uint32_t haltProposals[4] = {};
    int8_t ownerTable[4] = {-1, -1, -1, -1};
    uint8_t inputEnded[4] = {};
    uint32_t endFrames[4] = {};
    uint32_t ownerFrames[4] = {};
    Gate gate{this};
    NetInputBuffer inputBuffer;
    uint32_t inputFrames[4] = {};
    uint32_t receiveCeiling = UINT32_MAX;

    uint32_t agreed = 0;
    uint32_t probeNumber = 0;
    uint32_t probeTurns = 0;
    uint32_t probeClocks[kProbeSlots] = {};  // the clock of probe n at n % kProbeSlots
    uint32_t roundTripMaxUs = 0;
    int32_t roundTrips = 0;
    uint64_t measureStartMs = 0;  // when the lead was first asked for (0: not yet)
    // One echo owed to each peer machine: the newest probe it sent.
    struct Echo {
        uint8_t pending = 0;
        uint32_t number = 0;
        uint32_t clockUs = 0;
    };
    Echo echoes[4];

    int32_t playerCount;
    int32_t localSlot;
    uint16_t slotFlags[4] = {};
    uint8_t localChannels = 0;
    uint8_t handshakeOpen = 1;
    uint8_t aborted = 0;
    uint8_t callbackRegistered = 0;
    BaseMatching* matching;
    NetworkManager* network;
    ExchangeHooks* hooks;
    uint32_t drops[static_cast<int>(Drop::kCount)] = {};
};

// The core lock of the exchange (one per process, like the exchange; it is over-aligned, so
// it is not a member of the heap-allocated exchange).
CriticalSection::CriticalSectionObj& coreLock();

// The live exchange, null when none exists.
Exchange* exchangeInstance();

} // namespace Nubi::NetPlay
