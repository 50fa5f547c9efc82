#pragma once

#include "runtime/TaskBase.h"

#include <cstdint>

// The services of the presentation, sound, network and computer opponents that the rules
// engine calls. The rules engine runs headless (tests, tools, replays checked on a server),
// so each service is a small interface with a null form that does nothing, or a pointer that
// is null while the service is absent; the match scene puts the real ones in place.

namespace Nubi::Effect {

// The match's effect dispatcher: the rules engine raises visual effects through it and
// never waits on them. The presentation derives its dispatcher from this class; the
// operations that only the presentation raises itself are its own and not listed here.
// Player arguments are player slots.
class Base : public TaskBase::WorkClass {
public:
    explicit Base(TaskBase* owner) : WorkClass(owner) {}
    // Clear the per-player counters and fades (every new game of a match).
    virtual void reset() = 0;
    // End the match-start and boost announcements that still run (the players are removed).
    virtual void clearStartEffects() {}
    // The chain number (or count) of a link at a cell position, in a style (0 to 4); a set
    // shrink flag makes the font shrink away instead of rising.
    virtual void chainFont(int, float, float, int, int, int) {}
    // One colour of a link flies from a cell of a player's field to another's: from slot, to
    // slot, cell position, flight frames, count, colour channel.
    virtual void fireNubi(int, int, float, float, int, int, int) {}
    // The single flight of a link from a player's field to another's: from slot, to slot,
    // flight frames, count, colour channel.
    virtual void fireNubiFromField(int, int, int, int, int) {}
    // An attack projectile hit its target: sender and target slots, attack kind, colour index
    // of the sender's link (1 to 5, 0 for none) and the sender field's value at launch.
    virtual void fireHit(int sender, int target, int kind, int colourIndex, int32_t senderValue) = 0;
    // The in-game scene's start of play, and whether its show has ended.
    virtual void gameStart() {}
    virtual bool isGameStartDone() { return true; }
    virtual void loseFont(int) {}
    virtual void winFont(int) {}
    // A player of the winning side gets a game's win point shown (its star flies in).
    virtual void addWinPoint(int) {}
    // One colour erased in a link, at its erase position.
    virtual void erase(int, float, float, int) {}
    // An object's erase pop at a position, by kind; answers the player's count of living
    // pop fragments.
    virtual int pop(int, float, float, int) { return 0; }
    virtual void damageField(int) {}
    virtual void allClearFont(int) {}
    virtual void allClearFontClassic(int) {}
    // A falling piece's drop trail (piece operator): slot, piece kind, cell position, the row
    // the drop started at, fade frames.
    virtual void fall(int, int, float, float, float, int) {}
    // The eye of a destroyed hard garbage blob.
    virtual void hardOjamaEye(int, float, float) {}
    // A field blown away by an attack, for a duration in ticks.
    virtual void loseByAttack(int, float) {}
    // The streak beside falling heavy garbage (slot, cell position, x offset in cells from
    // the cell: positive on the blob's right), and garbage hitting the stack.
    virtual void ojamaFall(int, float, float, float) {}
    virtual void ojamaDrop(int, float, float) {}
};

// The dispatcher of a headless match: nothing is shown.
class Null : public Base {
public:
    explicit Null(TaskBase* owner = nullptr) : Base(owner) {}
    void reset() override {}
    void fireHit(int, int, int, int, int32_t) override {}
};

} // namespace Nubi::Effect

namespace Nubi::CutIn {

// The match scene's cut-ins: the short animations laid over the match when a player
// finishes a long chain, counter-attacks, enters the Blaze phase, offsets a large attack, or
// when the match is decided. The match core starts them here and never waits on them. Slot
// arguments are player slots 0 to 3.
class Base {
public:
    virtual ~Base() = default;
    // Per-frame step of the chain and Blaze cut-ins.
    virtual void update() = 0;
    // The match manager's per-match reset.
    virtual void onMatchReset() = 0;
    // Remove every cut-in of every slot (the match ends).
    virtual void resetAll() = 0;
    // Prepare each player's slot (the manager sets up play).
    virtual void prepareAll() = 0;
    // Remove the chain and Blaze cut-ins of all four slots (the manager clears the
    // presentation).
    virtual void clearScenePlayers() = 0;
    // A chain cut-in of a kind: 0 lose, 1 win, 2 to 4 the last link of a chain of 3-5, 6-8
    // or 9 and more links, 5 counter-attack, 6 the player's own event. The two further
    // values are timings every caller passes as 5 and 30.
    virtual void chainCutIn(uint8_t slot, int kind, int a, int b) = 0;
    // The slot's Blaze phase starts.
    virtual void blazeCutIn(uint8_t slot) = 0;
    // The match is decided.
    virtual void finishCutIn() = 0;
    // The slot's chain offsets an attack with this much garbage pending against it; whether
    // the offset cut-in was accepted.
    virtual bool offsetCutIn(uint8_t slot, int amount) = 0;
    // Whether the slot's extra cut-in runs, and stopping it.
    virtual bool isExtraCutInActive(uint8_t slot) = 0;
    virtual void stopExtraCutIn(uint8_t slot) = 0;
    virtual void prepareSlot(uint8_t slot) = 0;
    // The match scene restarts the match in place (a new match follows in the same scene);
    // the display keeps nothing of the match for it by default.
    virtual void matchRestart() {}
    // A set begins (the manager's set start); the display keeps nothing of a set by default.
    virtual void setStart() {}

    uint32_t modeWord = 0;  // 1 in classic matches
};

// No cut-ins in a headless match.
class Null : public Base {
public:
    void update() override {}
    void onMatchReset() override {}
    void resetAll() override {}
    void prepareAll() override {}
    void clearScenePlayers() override {}
    void chainCutIn(uint8_t, int, int, int) override {}
    void blazeCutIn(uint8_t) override {}
    void finishCutIn() override {}
    bool offsetCutIn(uint8_t, int) override { return false; }
    bool isExtraCutInActive(uint8_t) override { return false; }
    void stopExtraCutIn(uint8_t) override {}
    void prepareSlot(uint8_t) override {}
};

} // namespace Nubi::CutIn

namespace Nubi {

// The sound and voice gate: sound effects and character voices play only when the player's
// settings allow them.
class SoundGate {
public:
    virtual ~SoundGate() = default;
    // Whether the rule's sound option lets game sound effects play.
    virtual bool isSeAllowed() = 0;
    // Play a sound effect by id; the sound serial, or -1.
    virtual int playSe(int soundId) = 0;
    // Play a character voice of a slot (voice index relative to the character's base cue).
    virtual void voicePlayCharacter(int slot, int voiceIndex) = 0;
};

// Silence: nothing plays, every request answers -1.
class NullSoundGate : public SoundGate {
public:
    bool isSeAllowed() override { return false; }
    int playSe(int) override { return -1; }
    void voicePlayCharacter(int, int) override {}
};

// The gate the rules engine plays through (the null gate until one is set).
SoundGate& soundGate();
// Put a gate in place; null restores the null gate.
void setSoundGate(SoundGate* gate);

} // namespace Nubi

namespace Nubi::NetPlay {

// Whether the in-match message exchange of a network match runs. While it runs, timing
// follows the players' frame counters so that every cabinet lands attacks on one frame.
bool isExchangeRunning();
// Set by the message exchange when it starts and stops.
void setExchangeRunning(bool running);

// While the exchange runs, what one player does to another (garbage announced, garbage
// released at the end of a chain) takes effect effectDelay() frames later on the other
// player's own frame counter, and no player in play runs more than leadLimit() frames ahead of
// another: so the other player has never passed that frame when the effect is made, on any
// cabinet, and every cabinet applies it on the same frame of the receiving player.
//
// The lead is what lets a cabinet play on while the other cabinet's inputs are on their way:
// the local player runs ahead of the copy of a remote player by about the round trip (the
// cabinets start a game up to one trip apart, and the inputs take another). So the lead is
// agreed at the hand-shake of each match from the round trip the host measured (see
// chooseLeadFrames), and both cabinets keep it for the whole match: it decides on which frame
// an attack lands, so it is as much a part of the game as the seed. A short line gets a short
// lead, and its attacks show on their targets soon; a long one a longer lead, so that its
// latency never holds the local player back.
constexpr uint32_t kLeadMin = 10;
// Two and two thirds seconds: a line slower than that is no line to play on.
constexpr uint32_t kLeadMax = 160;
// The lead before a match has agreed one (and of tests that run the exchange's timing alone).
constexpr uint32_t kLeadDefault = 30;
// Frames added to the measured round trip: the jitter the few samples did not see, and the
// frames a lost input packet costs until the next one repeats its bytes.
constexpr uint32_t kLeadMargin = 8;

uint32_t leadLimit();
inline uint32_t effectDelay() { return leadLimit() + 1; }
// Set the agreed lead (a value outside kLeadMin..kLeadMax is clamped into it); 0 restores
// the default.
void setLeadLimit(uint32_t frames);
// Whether a lead received from a peer is one this game ever agrees on.
constexpr bool isValidLead(uint32_t frames) { return frames >= kLeadMin && frames <= kLeadMax; }
// The lead for a measured round trip (microseconds) at 60 frames a second: the trip in
// frames, rounded up, plus the margin, clamped to the valid range.
uint32_t chooseLeadFrames(uint64_t roundTripUs);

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
    // Whether the walk over the placements runs (a decision held does not count).
    virtual bool isBusy() const = 0;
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
