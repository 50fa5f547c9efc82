#pragma once

#include "rules/RuleRecord.h"
#include "runtime/TaskBase.h"

#include <cstdint>

// A player's score: the field reports each link of a chain (groups erased, garbage erased
// with them); the score turns it into points with the family's chain power and bonuses,
// keeps the total and an account of points not yet turned into garbage, and converts that
// account into garbage blobs at the player's target points, carrying the remainder over.

namespace Nubi::Player { class IPlayer; }

namespace Nubi::Score {

constexpr uint32_t kScoreCap = 99999999u;
constexpr uint32_t kGarbageCeiling = 2147483647u;

// The score as the field, objects, operator, player and computer opponent use it.
class IBase {
public:
    virtual ~IBase() = default;
    // Start a link: clear the link's counts and take the field's erase factor.
    virtual void beginStep() = 0;
    virtual void addExtra(uint32_t n) = 0;
    // One erased group (kinds 1 to 5, n blobs) or one erased garbage object (kinds 6 to 8).
    virtual void countErased(int kind, uint32_t n) = 0;
    // Add the colour bonus and update the maxima.
    virtual void endCount() = 0;
    // Score link n of a chain.
    virtual void scoreStep(int chain) = 0;
    // Convert garbage points into garbage blobs for link n.
    virtual uint32_t garbageFromScore(int chain, bool force) = 0;
    // The garbage a plain four-blob link n would send; changes nothing.
    virtual uint32_t garbageForChain(int chain) const = 0;
    virtual uint32_t addScore(uint32_t points, bool toGarbage) = 0;
    virtual void resetForGame() = 0;
    virtual uint32_t getScore() const = 0;
    virtual void setScore(uint32_t value) = 0;
    virtual uint32_t getGarbagePoints() const = 0;
    virtual void setGarbagePoints(uint32_t value) = 0;
    virtual void clearErasedCounts() = 0;
    virtual uint32_t getStepErased() const = 0;
    virtual uint32_t getMaxStepErased() const = 0;
    virtual uint32_t getTotalErased() const = 0;
    virtual void setTotalErased(uint32_t n) = 0;
    // Blobs of colour index k + 1 erased since the last clear.
    virtual uint32_t getColourErased(int k) const = 0;
    virtual void setColourErased(int k, uint32_t n) = 0;
    virtual uint32_t getStepColourCount() const = 0;
    virtual uint32_t getMaxColourCount() const = 0;
    virtual uint32_t getStepColourMask() const = 0;
    virtual uint32_t getMatchColourMask() const = 0;
    virtual uint32_t getExtraAmount() const = 0;
    virtual uint32_t getExtraTotal() const = 0;
    virtual uint32_t getLastStepScore() const = 0;
    virtual void setPowerPercent(uint32_t percent) = 0;
    virtual uint32_t getPowerPercent() const = 0;
    // The eight sprite indices of the last split (0 blank, d + 1 digit d, 11 the sign).
    virtual const int32_t* getDigits() const = 0;
    // Points of the last link, the sign, its multiplier.
    virtual void splitStepDigits() = 0;
    // The eight digits of the total.
    virtual void splitScoreDigits() = 0;
    // A new score object for the same player and handicap level.
    virtual IBase* clone() const = 0;
    virtual void setHandicapLevel(int level) = 0;
};

class Base : public TaskBase::WorkClass, public IBase {
public:
    Base(TaskBase* owner, Player::IPlayer* player);

    void beginStep() override;
    void addExtra(uint32_t n) override;
    void countErased(int kind, uint32_t n) override;
    void endCount() override;
    void scoreStep(int chain) override;
    uint32_t garbageFromScore(int chain, bool force) override;
    uint32_t garbageForChain(int chain) const override;
    uint32_t addScore(uint32_t points, bool toGarbage) override;
    void resetForGame() override;
    uint32_t getScore() const override { return score; }
    void setScore(uint32_t value) override { score = value > kScoreCap ? kScoreCap : value; }
    uint32_t getGarbagePoints() const override { return garbagePoints; }
    void setGarbagePoints(uint32_t value) override { garbagePoints = value > kScoreCap ? kScoreCap : value; }
    void clearErasedCounts() override;
    uint32_t getStepErased() const override { return stepErased; }
    uint32_t getMaxStepErased() const override { return maxStepErased; }
    uint32_t getTotalErased() const override { return totalErased; }
    void setTotalErased(uint32_t n) override { totalErased = static_cast<uint16_t>(n > 9999 ? 9999 : n); }
    uint32_t getColourErased(int k) const override { return k >= 0 && k < 5 ? colourErased[k] : 0; }
    void setColourErased(int k, uint32_t n) override;
    uint32_t getStepColourCount() const override { return stepColourCount; }
    uint32_t getMaxColourCount() const override { return maxColourCount; }
    uint32_t getStepColourMask() const override { return stepColourMask; }
    uint32_t getMatchColourMask() const override { return matchColourMask; }
    uint32_t getExtraAmount() const override { return extraAmount; }
    uint32_t getExtraTotal() const override { return extraTotal; }
    uint32_t getLastStepScore() const override { return lastStepScore; }
    void setPowerPercent(uint32_t percent) override { powerPercent = static_cast<uint8_t>(percent > 255 ? 255 : percent); }
    uint32_t getPowerPercent() const override { return powerPercent; }
    const int32_t* getDigits() const override { return digits; }
    void splitStepDigits() override;
    void splitScoreDigits() override;
    IBase* clone() const override;
    void setHandicapLevel(int level) override { handicapLevel = level; }

    Player::IPlayer* player;
    const RuleRecord* rule = nullptr;
    uint32_t stepBonus = 0;
    uint16_t stepErased = 0;
    uint16_t maxStepErased = 0;
    uint16_t totalErased = 0;
    uint16_t colourErased[5] = {};
    uint16_t garbageErased = 0;
    uint16_t specialErased = 0;
    uint16_t stepColourMask = 0;
    uint16_t matchColourMask = 0;
    uint16_t stepColourCount = 0;
    uint8_t maxColourCount = 0;
    uint16_t stepPoints = 0;
    uint8_t powerPercent = 0;
    uint8_t eraseFactor = 1;
    uint32_t score = 0;
    uint32_t garbagePoints = 0;
    uint32_t lastStepScore = 0;
    int32_t digits[8] = {};
    uint16_t extraAmount = 0;
    uint16_t extraTotal = 0;
    int32_t handicapLevel = 0;

private:
    uint32_t targetPoints() const;
    uint32_t handicapPercent() const;
    const RuleRecord& ruleRecord() const;
};

// Percent added to the garbage of a conversion by handicap level (levels beyond the table
// use its last entry).
uint32_t garbageHandicapPercent(int level);

// The chain voice of a link: the big-chain cut-in and voice sequence at the last link of a
// chain of 3 or more, else the character's voice for the link number through the voice gate
// (silent while the match's voices are off or the player's voice setting is).
void chainVoice(Player::IPlayer* player, int link, int chainLength);

} // namespace Nubi::Score
