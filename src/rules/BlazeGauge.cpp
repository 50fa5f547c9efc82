#include "rules/BlazeGauge.h"

#include "rules/PlayerInterface.h"
#include "rules/VoiceGate.h"

namespace Nubi {

namespace {

constexpr int kVoiceCountdown = 20;
constexpr int kVoiceTimeUp = 21;

// A level plus a gain, counted wide so that no gain can wrap past the limit.
uint8_t raisedLevel(uint8_t level, uint32_t gain, uint8_t limit)
{
    const uint64_t sum = static_cast<uint64_t>(level) + gain;
    return static_cast<uint8_t>(sum > limit ? limit : sum);
}

} // namespace

BlazeGauge::BlazeGauge(TaskBase* owner, Player::IPlayer* owningPlayer) : WorkClass(owner), player(owningPlayer) {}

uint32_t BlazeGauge::frameNow() const { return player ? player->getFrame() : 0; }

bool BlazeGauge::tickTime()
{
    const uint32_t now = frameNow();
    if (frozen) {
        endFrame = now + time;
        return false;
    }
    const uint32_t old = time;
    // The difference is taken signed: a frame counter past the end frame leaves nothing,
    // and frame counters near the 32-bit wrap still count down.
    const int32_t left = static_cast<int32_t>(endFrame - now);
    const uint32_t r = left > 0 ? static_cast<uint32_t>(left) : 0;
    if (r == 0 && old == 0) return true;
    time = r;
    const bool playing = player && player->getPhase() == 1;
    if (r > 0) {
        if (playing && r <= kWarningFrames && r / 60 < old / 60) voicePlayGated(kVoiceCountdown);
        return false;
    }
    if (playing) voicePlayGated(kVoiceTimeUp);
    time = 0;
    return true;
}

void BlazeGauge::addPendingGain(uint32_t gain) { pendingLevel = raisedLevel(pendingLevel, gain, maxLevel); }

void BlazeGauge::addLevelGain(uint32_t gain) { level = raisedLevel(level, gain, maxLevel); }

uint32_t BlazeGauge::addTime(uint32_t amount)
{
    if (frozen || time >= maxTime) return 0;
    const uint64_t sum = static_cast<uint64_t>(time) + amount;
    const uint32_t next = sum > maxTime ? maxTime : static_cast<uint32_t>(sum);
    const uint32_t added = next - time;
    time = next;
    if (counting) endFrame += added;
    return added;
}

uint32_t BlazeGauge::takeTime(uint32_t amount)
{
    const uint32_t taken = amount < time ? amount : time;
    time -= taken;
    // The countdown reads the end frame, so it moves with the store.
    if (counting) endFrame -= taken;
    return taken;
}

void BlazeGauge::setStartLevel(uint8_t value)
{
    const uint8_t v = value > maxLevel ? maxLevel : value;
    level = pendingLevel = startLevel = v;
}

void BlazeGauge::startCounting()
{
    counting = 1;
    endFrame = frameNow() + time;
}

void BlazeGauge::endPhase()
{
    counting = 0;
    level = pendingLevel = startLevel;
    time = startTime;
}

} // namespace Nubi
