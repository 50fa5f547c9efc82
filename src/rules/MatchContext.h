#pragma once

#include "rules/RuleRecord.h"

#include <cstdint>

// What the rules engine reads of and tells the running match: its players, its services,
// its rule and kinds, the tick counter and random source, and the lock-step checks of network
// play. The match manager implements it and installs itself while it lives; with none
// installed (a field stepped alone by a test or a tool) the rules engine runs on defaults.

namespace Nubi::Player { class IPlayer; }
namespace Nubi::Effect { class Base; }
namespace Nubi::CutIn { class Base; }
namespace Nubi::ColorBuf { class Base; }
namespace Nubi::Field { struct SharedFieldState; }
namespace Nubi::GameMode { class PlayerFactory; }

namespace Nubi {

constexpr int kMaxPlayers = 4;

class MatchContext {
public:
    virtual ~MatchContext() = default;

    // -- the match's rule and kinds --------------------------------------------------------
    // 0 Blaze, 1 classic.
    virtual int getRule() const = 0;
    virtual const RuleRecord& getRuleRecord() const = 0;
    virtual int getSceneKind() const = 0;
    virtual int getMatchKind() const = 0;
    // The slot this cabinet's player has.
    virtual int getLocalSlot() const = 0;
    // The game mode's win counts for the scene kind.
    virtual void setGamesPerSet(uint16_t n) = 0;
    virtual void setSetsToWin(uint16_t n) = 0;

    // -- players and services --------------------------------------------------------------
    virtual int getPlayerCount() const = 0;
    // The player of a slot; null for an empty slot or one outside 0..3.
    virtual Player::IPlayer* getPlayer(int slot) const = 0;
    virtual Effect::Base* getEffectDispatcher() const = 0;
    virtual CutIn::Base* getCutInDisplay() const = 0;
    // The colour buffers of the game mode: 0 for every player, 1 for odd slots in scene kind 2.
    virtual ColorBuf::Base* getColourBuffer(int index) const = 0;
    virtual void setColourBuffer(int index, ColorBuf::Base* buffer) = 0;
    // What builds the players the game mode creates (the match's players, inputs, operators
    // and thinks are the match's own).
    virtual GameMode::PlayerFactory* getPlayerFactory() const = 0;

    // -- time and chance -------------------------------------------------------------------
    // The speed the objects' timers advance by this frame.
    virtual float getSpeedFactor() const = 0;
    // The tick count (the piece blobs' axis blink follows it).
    virtual uint32_t getFrameCounter() const = 0;
    // The match's seeded random source: 0..n-1 (n = 0: raw).
    virtual uint32_t random(uint32_t n) = 0;

    // -- voices and levels -----------------------------------------------------------------
    // A slot's danger/voice level; a level of 6 or more is kept against 5 or less.
    virtual void setStickyLevel(int slot, int level) = 0;
    virtual void flagPlayerVoice(int slot) = 0;
    // Whether the match lets character voices play at all.
    virtual bool getVoicesOn() const { return true; }
    // The voice-sequence record of a slot (flags, voice, countdown, interval); null outside 0..3.
    virtual uint8_t* voiceSequence(int slot) = 0;

    // -- lock-step of network play ---------------------------------------------------------
    virtual void setSyncPhase(int slot, int phase) = 0;
    // Whether a losing player may act now: with two players not while the other one still
    // offsets with a chain.
    virtual bool mayAct(int slot) const = 0;
    // The same as of a frame of the player in `slot`: 1 may act, 0 may not, -1 not known yet.
    virtual int mayActAt(int slot, uint32_t frame) const = 0;
    // Two players: the other player's field as the tick of `slot`'s player on `frame` sees
    // it; 1 with *state filled, 0 when there is none, -1 while not known yet.
    virtual int otherFieldAt(int slot, uint32_t frame, Field::SharedFieldState* state) const = 0;
    // Whether the other players are close enough behind the player of a slot in frames.
    virtual bool isWithinLead(int slot, int margin, bool sameTeamOnly) const = 0;
    // The frame at which the computer players were halted.
    virtual uint32_t getHaltFrame() const = 0;
};

// The context of a field stepped with no match around it: nothing attached, nothing shown, no
// network, every check answering "go on". Tests derive from it to attach what they watch.
class NullMatchContext : public MatchContext {
public:
    explicit NullMatchContext(int ruleValue = 1, const RuleRecord& record = {}) : rule(ruleValue), ruleRecord(record) {}
    int getRule() const override { return rule; }
    const RuleRecord& getRuleRecord() const override { return ruleRecord; }
    int getSceneKind() const override { return 0; }
    int getMatchKind() const override { return 0; }
    int getLocalSlot() const override { return 0; }
    void setGamesPerSet(uint16_t) override {}
    void setSetsToWin(uint16_t) override {}
    int getPlayerCount() const override { return 0; }
    Player::IPlayer* getPlayer(int) const override { return nullptr; }
    Effect::Base* getEffectDispatcher() const override { return nullptr; }
    CutIn::Base* getCutInDisplay() const override { return nullptr; }
    ColorBuf::Base* getColourBuffer(int) const override { return nullptr; }
    void setColourBuffer(int, ColorBuf::Base*) override {}
    GameMode::PlayerFactory* getPlayerFactory() const override { return nullptr; }
    float getSpeedFactor() const override { return 1.0f; }
    uint32_t getFrameCounter() const override { return 0; }
    uint32_t random(uint32_t) override { return 0; }
    void setStickyLevel(int, int) override {}
    void flagPlayerVoice(int) override {}
    uint8_t* voiceSequence(int) override { return nullptr; }
    void setSyncPhase(int, int) override {}
    bool mayAct(int) const override { return true; }
    int mayActAt(int, uint32_t) const override { return 1; }
    int otherFieldAt(int, uint32_t, Field::SharedFieldState*) const override { return 0; }
    bool isWithinLead(int, int, bool) const override { return true; }
    uint32_t getHaltFrame() const override { return 0; }

private:
    int rule;
    RuleRecord ruleRecord;
};

namespace detail {
extern MatchContext* liveMatchContext;
} // namespace detail

// The running match, null when none runs. Read once a call on the tick's paths: it is a plain
// pointer, not a look-up.
inline MatchContext* matchContext() { return detail::liveMatchContext; }
// The match manager puts itself in place when it is built and takes itself out when it goes.
void setMatchContext(MatchContext* context);

} // namespace Nubi
