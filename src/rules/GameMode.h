#pragma once

#include "platform/ByteReader.h"
#include "rules/RuleOptions.h"
#include "rules/RuleRecord.h"
#include "rules/RuleTables.h"
#include "runtime/TaskBase.h"

#include <cstdint>

// The rule family of one match. Exactly one game mode lives while a match runs; it owns the
// family's rule constants and tables, creates the shared colour buffers, the chain-seed pattern
// manager and the projectile manager, and reads and writes the family's editable options.

namespace Nubi::ColorBuf { class Base; }
namespace Nubi::Player { class IPlayer; class NubiPlayerBase; }
namespace Nubi::Think { class IThink; }
struct MatchEntry;

namespace Nubi::GameMode {

// The parameters of one computer opponent: 24 bytes, multi-byte values little-endian. The
// rows of the three styles (ten levels each) are in the rule tables.
struct ComParameterRow {
    uint8_t bytes[24];

    uint16_t word(int at) const
    {
        ByteReader reader(bytes, sizeof bytes, ByteReader::Order::Little);
        reader.seek(static_cast<size_t>(at));
        return reader.u16();
    }
    uint16_t thinkFlags() const { return word(0); }
    void setThinkFlags(uint16_t v) { bytes[0] = static_cast<uint8_t>(v); bytes[1] = static_cast<uint8_t>(v >> 8); }
    uint8_t chainTarget() const { return bytes[2]; }
    uint8_t crowdedChainTarget() const { return bytes[3]; }
    uint16_t fireGarbage() const { return word(4); }
    uint16_t garbageCap() const { return word(6); }
    uint16_t blurRange() const { return word(8); }
    uint16_t dropDelay() const { return word(10); }
    uint16_t moveDelay() const { return word(12); }
    uint16_t delayA() const { return word(14); }
    uint16_t delayC() const { return word(18); }
    uint8_t delayPercent() const { return bytes[20]; }
    uint8_t candidateLimit() const { return bytes[21]; }
};
static_assert(sizeof(ComParameterRow) == 24);

// The level of a computer entry: 9 for the strongest play in scene kinds 0 to 2, else the
// slot kind's base (-2 to 2 for kinds 0 to 4, 0 above) plus the variant word / 4, within 0..9.
int comLevelFor(int slotKind, uint16_t variant, int sceneKind);

class Base : public TaskBase {
public:
    // A mode of update group 2 under the match scene; becomes the current mode.
    Base(TaskBase* parent, bool classic);
    // Clears the current-mode pointer; the colour buffers, the chain-seed pattern manager and
    // the projectile manager go with it.
    ~Base() override;

    void update() override {}
    // Called by the match manager when it resets for the next game.
    virtual void resetForNextGame() {}
    // Called by the match scene when a match (re)starts: displays that moved during the
    // last game go back to their places.
    virtual void resetTimers() {}
    // Called by the match manager at set-up.
    virtual void setupStep() {}
    // Write the family's rule record: the defaults (and reset the options to theirs), or
    // with fromOptions the defaults overwritten by the options.
    virtual void fillRuleRecord(RuleRecord& record, bool fromOptions) = 0;
    // The family's handicap row of a level (levels beyond the table use its last row).
    virtual const HandicapRow& handicapRow(int level) const = 0;
    // The chain power (24 links) a player uses in normal play.
    virtual const uint16_t* chainPowerTable(const Player::IPlayer& player) const = 0;
    // The sixteen piece shapes a player's next queue cycles through.
    virtual const uint32_t* pieceShapeTable(const Player::IPlayer& player) const;
    // Fill bytes 2 to 11 of an exchange record from the options.
    virtual bool getRuleOptions(RuleOptionsExchange& exchange) const = 0;
    // Store bytes 2 to 11 of a peer's exchange record into the options.
    virtual bool setRuleOptions(const RuleOptionsExchange& exchange) = 0;
    // The per-tick hook of the match manager.
    virtual void tickHook() { lastHook(); }
    // The in-game scene's hook.
    virtual void sceneHook(int) {}

    // -- the player factory ----------------------------------------------------------------
    // Building a player is the match's work: these operations hand it to the match context's
    // player factory (with no match running they build nothing).
    // Build the player of a slot from its match entry with every part; null when the player
    // itself cannot be made (a part that fails is left absent).
    virtual Player::NubiPlayerBase* createPlayer(int slot) = 0;
    // The player's input source: the peer's records in an internet match without the message
    // exchange, else the local pad (the entry's input slot in scene kind 4, pad 0 while the
    // exchange runs, else the slot).
    virtual void createInput(Player::NubiPlayerBase& player);
    // The player's piece operator: network while the exchange runs, computer for a computer
    // entry, else the plain operator.
    virtual void createOperator(Player::NubiPlayerBase& player);
    virtual void createInputAndOperator(Player::NubiPlayerBase& player);
    // A think for the player from a parameter row (null when none can be made).
    virtual Think::IThink* createThink(Player::NubiPlayerBase& player, const ComParameterRow& row);
    // The parameter row of the player's character style and entry level.
    virtual void comParametersFromEntry(const Player::NubiPlayerBase& player, const MatchEntry& entry,
                                        ComParameterRow& out) const;
    // Give a computer player its think and a computer operator.
    virtual void makeComOperators(Player::NubiPlayerBase& player);
    // Create the think of a player whose entry needs one.
    virtual void applyEntrySettings(Player::NubiPlayerBase& player);

    uint8_t classicPairs;  // 1 in classic: selects the default piece-shape list

protected:
    virtual void lastHook() {}
    // Create the shared colour buffer(s) of the family and register them with the manager.
    void createColourBuffers(bool classic);
    // Hand the family's win counts to the match manager by scene and match kind.
    void giveWinCounts(uint8_t gamesToWin, uint8_t setsToWin);

    ColorBuf::Base* colourBuffers[2] = {};
};

// The classic rule family.
class Nubi2Mode : public Base {
public:
    explicit Nubi2Mode(TaskBase* parent);

    Player::NubiPlayerBase* createPlayer(int slot) override;

    void fillRuleRecord(RuleRecord& record, bool fromOptions) override;
    const HandicapRow& handicapRow(int level) const override { return classicHandicapRow(level); }
    const uint16_t* chainPowerTable(const Player::IPlayer& player) const override;
    bool getRuleOptions(RuleOptionsExchange& exchange) const override;
    bool setRuleOptions(const RuleOptionsExchange& exchange) override;
};

// The Blaze rule family. Its four presentation hooks do nothing here; the presentation's
// subclass shows the gauge, the timer and their flights.
class BlazeMode : public Base {
public:
    explicit BlazeMode(TaskBase* parent);

    Player::NubiPlayerBase* createPlayer(int slot) override;

    void fillRuleRecord(RuleRecord& record, bool fromOptions) override;
    const HandicapRow& handicapRow(int level) const override { return blazeHandicapRow(level); }
    const uint16_t* chainPowerTable(const Player::IPlayer& player) const override;
    // The chain power of the player's Blaze phase.
    const uint16_t* blazePhaseChainPowerTable(const Player::IPlayer& player) const;
    bool getRuleOptions(RuleOptionsExchange& exchange) const override;
    bool setRuleOptions(const RuleOptionsExchange& exchange) override;

    // The four presentation hooks the engine calls through the current mode; the
    // presentation's subclass draws them.
    // Gauge sparks start flying from a player's field to its gauge; they land in `frames`.
    virtual void onGaugeAdd(int, int) {}
    // Blaze time flies from one player's field to another player's timer in `frames`.
    virtual void onTimeAdd(int, int, float) {}
    // Blaze time (frames) was added to a player's timer.
    virtual void showTimeAdd(int, int) {}
    // A player's field turns into or out of the Blaze state; the turn takes `frames`.
    virtual void onBlazeStateChange(int, float) {}
};

// How the match builds the players of a game mode: the player with its field, gauges, next
// queue and score, its input source, its piece operator and a computer's think. The game
// mode's player operations hand their work to it; the match context supplies it.
class PlayerFactory {
public:
    virtual ~PlayerFactory() = default;
    virtual Player::NubiPlayerBase* createClassicPlayer(Nubi2Mode& mode, int slot) = 0;
    virtual Player::NubiPlayerBase* createBlazePlayer(BlazeMode& mode, int slot) = 0;
    virtual void createInput(Base& mode, Player::NubiPlayerBase& player) = 0;
    virtual void createOperator(Base& mode, Player::NubiPlayerBase& player) = 0;
    virtual Think::IThink* createThink(Base& mode, Player::NubiPlayerBase& player, const ComParameterRow& row) = 0;
    virtual void comParametersFromEntry(const Base& mode, const Player::NubiPlayerBase& player,
                                        const MatchEntry& entry, ComParameterRow& out) = 0;
    virtual void makeComOperators(Base& mode, Player::NubiPlayerBase& player) = 0;
    virtual void applyEntrySettings(Base& mode, Player::NubiPlayerBase& player) = 0;
};

// The live game mode, null between matches.
Base* currentMode();

// The default rule records of the two families.
RuleRecord classicDefaultRuleRecord();
RuleRecord blazeDefaultRuleRecord();

} // namespace Nubi::GameMode
