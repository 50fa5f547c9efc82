/*
 * Turns the erasures of each chain link into points, and points into garbage blobs. A link runs
 * beginStep, then countErased for its groups and garbage, endCount for the colour bonus, and
 * scoreStep, which multiplies the points and adds them to both the total and the garbage account.
 * garbageFromScore then empties that account by whole target points and keeps the remainder.
 * stepBonus changes meaning on the way: it collects bonuses until scoreStep replaces it with the
 * multiplier in 1/32 units, which splitStepDigits reads.
 */
#include "rules/Score.h"

#include "rules/MatchContext.h"
#include "rules/MatchServices.h"
#include "rules/PlayerInterface.h"
#include "rules/VoiceGate.h"

namespace Nubi::Score {

namespace {

constexpr uint32_t kHandicapPercent[6] = {0, 50, 120, 150, 180, 200};
constexpr uint32_t kMinMultiplier = 32;      // x1 in 1/32 units
constexpr uint32_t kMaxMultiplier = 31968;   // x999
constexpr uint32_t kMaxStepPoints = 9990;

uint16_t addCapped16(uint16_t a, uint32_t b, uint32_t cap)
{
    // Capping b first keeps the 32-bit sum from wrapping.
    const uint32_t sum = a + (b > cap ? cap : b);
    return static_cast<uint16_t>(sum > cap ? cap : sum);
}

uint32_t clampMultiplier(uint64_t m)
{
    if (m < kMinMultiplier) return kMinMultiplier;
    return m > kMaxMultiplier ? kMaxMultiplier : static_cast<uint32_t>(m);
}

uint32_t saturateGarbage(uint64_t g) { return g > kGarbageCeiling ? kGarbageCeiling : static_cast<uint32_t>(g); }

const RuleRecord& fallbackRule()
{
    static const RuleRecord record = {};
    return record;
}

} // namespace

uint32_t garbageHandicapPercent(int level)
{
    if (level < 0) level = 0;
    return kHandicapPercent[level > 5 ? 5 : level];
}

Base::Base(TaskBase* owner, Player::IPlayer* owningPlayer) : WorkClass(owner), player(owningPlayer) {}

const RuleRecord& Base::ruleRecord() const
{
    // Before the first beginStep there is no stored record, so the player's own is read, or an
    // all-zero one without a player.
    if (rule) return *rule;
    return player ? player->getRuleRecord() : fallbackRule();
}

uint32_t Base::targetPoints() const
{
    // A target of 0 would divide by zero: at least one point per blob.
    const uint32_t t = player ? player->getTargetPoints() : 1;
    return t != 0 ? t : 1;
}

uint32_t Base::handicapPercent() const { return garbageHandicapPercent(handicapLevel); }

void Base::beginStep()
{
    if (player) rule = &player->getRuleRecord();
    stepBonus = 0;
    stepErased = 0;
    garbageErased = 0;
    specialErased = 0;
    stepColourMask = 0;
    stepColourCount = 0;
    extraAmount = 0;
    Field::IAttackField* field = player ? player->getField() : nullptr;
    eraseFactor = field ? field->getEraseFactor() : 1;
}

void Base::addExtra(uint32_t n)
{
    extraTotal = addCapped16(extraTotal, n, 9999);
    extraAmount = static_cast<uint16_t>(n > 0xFFFF ? 0xFFFF : n);
    // Bit 6 lies outside the five colour bits: it reaches the match mask but earns no colour
    // bonus.
    stepColourMask |= 1u << 6;
}

void Base::countErased(int kind, uint32_t n)
{
    // Only coloured groups earn the group bonus and enter the running totals. Kind 7 counts as six
    // garbage blobs and adds 1 to the bonus; kind 8 scores no points but adds garbage in
    // garbageFromScore.
    if (kind >= 1 && kind <= 5) {
        stepErased = addCapped16(stepErased, n, 0xFFFF);
        totalErased = addCapped16(totalErased, n, 9999);
        colourErased[kind - 1] = addCapped16(colourErased[kind - 1], n, 9999);
        stepColourMask |= static_cast<uint16_t>(1u << (kind - 1));
        stepBonus += ruleRecord().groupBonusFor(n);
    } else if (kind == 6) {
        garbageErased = addCapped16(garbageErased, 1, 0xFFFF);
    } else if (kind == 7) {
        garbageErased = addCapped16(garbageErased, 6, 0xFFFF);
        stepBonus += 1;
    } else if (kind == 8) {
        specialErased = addCapped16(specialErased, 1, 0xFFFF);
    }
}

void Base::endCount()
{
    if (stepColourMask != 0) {
        matchColourMask |= stepColourMask;
        uint16_t count = 0;
        for (int bit = 0; bit < 5; ++bit)
            count += (stepColourMask >> bit) & 1;
        stepColourCount = count;
        stepBonus += ruleRecord().colourBonusFor(count);
    }
    if (stepErased > maxStepErased) maxStepErased = stepErased;
    if (stepColourCount > maxColourCount) maxColourCount = static_cast<uint8_t>(stepColourCount);
}

// Needs the finished bonus from endCount and must run once per link, because it overwrites
// stepBonus. Example: four blobs, bonus 2 and chain power 256 give (256 + 64) = 320, which is x10,
// so 40 points become 400. A powerPercent of 50 raises that to 480, x15, and 600 points.
void Base::scoreStep(int chain)
{
    const uint32_t link = chain < 1 ? 1 : (chain > 99 ? 99 : static_cast<uint32_t>(chain));
    const uint64_t bonus32 = static_cast<uint64_t>(stepBonus) * 32;
    const uint64_t power = player ? player->chainPower(link - 1) : 0;
    const uint32_t m = clampMultiplier((power + bonus32) * (powerPercent + 100u) / 100u);
    stepBonus = m;
    // Counted in 32 bits before the cap, so that a huge erase cannot wrap to a small score.
    uint64_t points = (static_cast<uint64_t>(stepErased) + garbageErased) * 10u;
    if (ruleRecord().flags & kRuleEraseFactor) points *= eraseFactor;
    stepPoints = static_cast<uint16_t>(points > kMaxStepPoints ? kMaxStepPoints : points);
    lastStepScore = static_cast<uint32_t>(static_cast<uint64_t>(stepPoints) * m / 32u);
    addScore(lastStepScore, true);
}

uint32_t Base::garbageFromScore(int chain, bool force)
{
    const uint32_t t = targetPoints();
    // A chain below the minimum loses its points for good instead of saving them for a later link,
    // unless forced.
    if (chain < ruleRecord().minAttackChain && !force) {
        garbagePoints = 0;
        return 0;
    }
    // With 750 points and a target of 70, 10 blobs result and 50 points stay. The handicap is
    // added after the division, so it costs no points: at level 2 the 10 blobs become 10 + 12 =
    // 22.
    uint64_t g = garbagePoints / t;
    garbagePoints %= t;
    g += g * handicapPercent() / 100u;
    if (specialErased != 0) {
        const uint64_t s = specialErased;
        // Each special object adds 3 blobs at link 1, 6 at link 2 and 12 at link 3, on top of the
        // handicap.
        g += chain <= 1 ? 3u * s : (6u * static_cast<uint64_t>(chain) - 6u) * s;
    }
    return saturateGarbage(g);
}

uint32_t Base::garbageForChain(int chain) const
{
    const uint32_t t = targetPoints();
    const uint32_t link = chain < 1 ? 1 : static_cast<uint32_t>(chain);
    const uint32_t m = clampMultiplier(player ? player->chainPower(link - 1) : 0);
    // The 40 is four blobs at 10 points each. A power of 256 gives 320 points, or 4 blobs at a
    // target of 70.
    const uint64_t g = (static_cast<uint64_t>(m) * 40u / 32u) / t;
    return saturateGarbage(g + g * handicapPercent() / 100u);
}

uint32_t Base::addScore(uint32_t points, bool toGarbage)
{
    // The sum is widened to 64 bits so that it reaches the cap instead of wrapping.
    score = static_cast<uint32_t>(score + static_cast<uint64_t>(points) > kScoreCap ? kScoreCap : score + points);
    if (toGarbage)
        garbagePoints = static_cast<uint32_t>(garbagePoints + static_cast<uint64_t>(points) > kScoreCap ? kScoreCap
                                                                                                        : garbagePoints + points);
    return score;
}

void Base::resetForGame()
{
    // The erased totals per colour survive this; clearErasedCounts resets them separately.
    score = 0;
    garbagePoints = 0;
    maxStepErased = 0;
    maxColourCount = 0;
    matchColourMask = 0;
}

void Base::clearErasedCounts()
{
    totalErased = 0;
    for (uint16_t& count : colourErased)
        count = 0;
}

void Base::setColourErased(int k, uint32_t n)
{
    if (k >= 0 && k < 5) colourErased[k] = static_cast<uint16_t>(n > 9999 ? 9999 : n);
}

// Call after scoreStep. For 40 points at x10 (stepBonus 320) the digits are 0, 0, 5, 1, 11, 0, 2,
// 1: leading zeros are blank, but the last digit of each number is shown even when it is 0.
void Base::splitStepDigits()
{
    const uint32_t p = stepPoints;
    const uint32_t thousands = p / 1000 % 10, hundreds = p / 100 % 10, tens = p / 10 % 10;
    digits[0] = thousands ? static_cast<int32_t>(thousands + 1) : 0;
    digits[1] = (hundreds || thousands) ? static_cast<int32_t>(hundreds + 1) : 0;
    digits[2] = (tens || hundreds || thousands) ? static_cast<int32_t>(tens + 1) : 0;
    digits[3] = static_cast<int32_t>(p % 10 + 1);
    digits[4] = 11;
    const uint32_t x = stepBonus;
    const uint32_t multiplier = x / 32;
    // 3200 is 100 in 1/32 units; the x999 cap keeps this to one digit.
    const uint32_t h = x / 3200;
    const uint32_t t = multiplier / 10 % 10;
    digits[5] = h ? static_cast<int32_t>(h + 1) : 0;
    digits[6] = (t || h) ? static_cast<int32_t>(t + 1) : 0;
    digits[7] = static_cast<int32_t>(multiplier % 10 + 1);
}

void Base::splitScoreDigits()
{
    uint32_t value = score;
    // Filled from the right into the array splitStepDigits also uses, so each split replaces the
    // other. Leading zeros are drawn here, and kScoreCap fits the eight places exactly.
    for (int i = 7; i >= 0; --i) {
        digits[i] = static_cast<int32_t>(value % 10 + 1);
        value /= 10;
    }
}

IBase* Base::clone() const
{
    // The copy starts with empty counts, score and garbage account, and has no owner task.
    Base* copy = new Base(nullptr, player);
    copy->handicapLevel = handicapLevel;
    // The power handicap raises every garbage count: the chain simulator's copy (chain hint,
    // computer judgement) must count with it too.
    copy->powerPercent = powerPercent;
    return copy;
}

void chainVoice(Player::IPlayer* player, int link, int chainLength)
{
    if (!player || player->getCharacter() < 0) return;
    const int slot = player->getSlot();
    // Only the closing link of a chain of 3 or more takes this branch, and it returns without a
    // character voice even when there is no match context.
    if (chainLength >= 3 && link == chainLength) {
        if (matchContext()) {
            if (CutIn::Base* cutIn = matchContext()->getCutInDisplay()) {
                const int level = link <= 5 ? 2 : (link <= 8 ? 3 : 4);
                cutIn->chainCutIn(static_cast<uint8_t>(slot), level, 5, 30);
            }
            // Voice and count by link: 1-3, 4, 5, 6, 7, 8, 9, 10, 11, 12 and more.
            static constexpr uint8_t kVoice[12] = {22, 22, 22, 23, 24, 25, 25, 25, 26, 26, 26, 26};
            static constexpr uint8_t kCount[12] = {1, 1, 1, 1, 1, 1, 2, 3, 1, 2, 3, 4};
            const int index = link - 1 < 11 ? link - 1 : 11;
            uint8_t* record = matchContext()->voiceSequence(slot);
            if (record) {
                // The low bit marks the sequence as pending and the count sits above it: link 10
                // has count 2, so 5 is stored with voice 26.
                record[0] = static_cast<uint8_t>(2 * kCount[index] + 1);
                record[1] = kVoice[index];
                record[2] = 8;
                record[3] = 8;
            }
        }
        return;
    }
    // Links 1 to 20 use voices 0 to 19, links 21 to 24 share 20, and longer ones use 21.
    const int voice = link <= 20 ? link - 1 : (link <= 24 ? 20 : 21);
    voicePlayCharacter(slot, voice < 0 ? 0 : voice);
}

} // namespace Nubi::Score
