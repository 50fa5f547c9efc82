#pragma once

#include <cstdint>

// The services of the match that players, operators and input sources call but that live
// in other parts of match control: the in-match message exchange between cabinets, the
// replay recorder and player, and the computer opponent's think interface. Each is a small
// interface; a null pointer means the service is absent, which is the normal state of a
// local match (and of every headless run).

namespace Nubi::NetPlay {

// The in-match message exchange of a network match, as the players and the network
// operator use it.
class IMessageExchange {
public:
    // The byte a computer's channel carries for a frame on which its piece waits for its
    // think; the other machines let that frame pass without an operator step.
    static constexpr uint8_t kComputerWaitByte = 0xF0;

    virtual ~IMessageExchange() = default;
    // Process the messages that concern the player of a slot (once per player frame).
    virtual void processPlayerMessages(int slot) = 0;
    // Whether the exchange runs in state-sync mode (operator states are exchanged).
    virtual bool isStateSyncMode() const = 0;
    // The exchange's mode number (1: input exchange).
    virtual int getMode() const = 0;
    // The slot this machine's link plays.
    virtual int getLinkSlot() const = 0;
    // Whether a slot is owned by this machine (its commands are sent from here).
    virtual bool isOwnedHere(int slot) const = 0;
    // Whether a slot is marked empty in the match settings.
    virtual bool isSlotEmpty(int slot) const = 0;
    // Append a command byte to the input channel of a slot (owner side).
    virtual void pushInput(int slot, uint8_t command) = 0;
    // Append a wait byte to the channel of a computer slot owned here.
    virtual void pushComputerWait(int slot) { pushInput(slot, kComputerWaitByte); }
    // Take the next unread command byte of a slot's channel; false when none is there.
    virtual bool readInput(int slot, uint8_t* command) = 0;
    // The next unread command byte of a slot's channel, left unread; false when none is there.
    virtual bool peekInput(int, uint8_t*) const { return false; }
    // Whether a slot's channel holds a command byte not yet read.
    virtual bool hasUnreadInput(int) const { return false; }
    // Whether the channel of a slot owned here can take the next command byte (the peers have
    // confirmed enough of what it holds).
    virtual bool hasRoomForInput(int) const { return true; }
    // Owner side: send a slot's end message (type 9) for a frame: its input ended, or its
    // field is to end. False when it cannot be queued now (try again).
    virtual bool sendPlayerEnd(int, uint32_t, bool, bool) { return false; }
    // Other machines: take the slot's pending end message when it is the next one (only an
    // over request when onlyOver); false while none has come.
    virtual bool applyPlayerEnd(int, bool) { return false; }
    // Whether the owner of a slot has sent its end message.
    virtual bool hasSentEnd(int slot) const = 0;
    // Frames a network operator waits for a remote byte before the match is aborted.
    virtual int waitLimit() const { return 1800; }
    // Mark the input channels for sending at once (a piece of this machine locked).
    virtual void sendInputsNow() = 0;
};

// The live exchange, null when none runs.
IMessageExchange* messageExchange();
void setMessageExchange(IMessageExchange* exchange);

} // namespace Nubi::NetPlay

namespace Nubi::Replay {

// What the operators and players ask of the replay recorder and player.
class IReplayPort {
public:
    // A frame on which a peer's wait byte skipped the operator's step is recorded as the wait
    // byte within the stream's seven value bits; no command sets both turn bits, so the
    // value stands for nothing else, and playback skips the step on the same frame.
    static constexpr uint8_t kSkippedStep = NetPlay::IMessageExchange::kComputerWaitByte & 0x7F;

    virtual ~IReplayPort() = default;
    // A replay is being played back.
    virtual bool isPlaying() const = 0;
    // A replay is being recorded.
    virtual bool isRecording() const = 0;
    // The command byte the replay holds for a slot at this frame.
    virtual uint8_t playbackCommands(int slot) = 0;
    // Record the command byte that took effect for a slot this frame.
    virtual void recordCommands(int slot, uint8_t commands) = 0;
};

// The live replay port, null when no replay records or plays.
IReplayPort* replayPort();
void setReplayPort(IReplayPort* port);
// Whether a replay exists (recorded or played).
bool replayExists();
// Whether a replay is being played back.
bool replayPlaying();

} // namespace Nubi::Replay

namespace Nubi::Think {

// The think interface of a computer opponent: how the player wakes and steps it and how the
// computer operator takes its command bits.
class IThink {
public:
    virtual ~IThink() = default;
    // Start thinking about the current piece (type 0 fresh, 1 after a decision, 2 simulator
    // already fresh); ignored while a think runs.
    virtual void startThink(int type) = 0;
    virtual void stopThink() = 0;
    virtual bool isThinking() const = 0;
    virtual bool hasDecision() const = 0;
    virtual bool getFinishedFlag() const = 0;
    virtual void takeDecision() = 0;
    // One frame of thinking.
    virtual void step() = 0;
    // The command bits of this frame.
    virtual uint16_t commands() = 0;
    virtual uint32_t random(uint32_t n) = 0;
    virtual void setChainKey(int column, int row, int chainLength) = 0;
    virtual void setExtraDelay(int chainLength) = 0;
    virtual bool getFastDrop() const { return false; }
};

} // namespace Nubi::Think
