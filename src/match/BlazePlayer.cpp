/*
 * Gives a player the Blaze rules on top of the classic ones, and sends pad events to a human
 * player's input device. An offset normally acts later: it puts a task in the field's work pool,
 * which waits until the player's own frame counter reaches the landing frame and then adds gauge
 * level or time. While Blaze time runs, chain power comes from a separate table and the danger and
 * warning levels change. In a network match, time gained from another player's offset takes its
 * own path.
 */
#include "match/Player.h"

#include "match/NubiManager.h"
#include "rules/BlazeField.h"
#include "rules/BlazeGauge.h"
#include "rules/GameMode.h"
#include "rules/MatchServices.h"
#include "rules/OjamaGauge.h"
#include "rules/RuleOptions.h"
#include "rules/VoiceGate.h"
#include "runtime/Input.h"
#include "runtime/PlayerTable.h"
#include "runtime/SceneId.h"

#include <algorithm>

namespace Nubi::Player {

static_assert(sizeof(BlazeGaugeAddTask) <= Obj::NubiObjPool::kObjectBytes && sizeof(BlazeTimeAddTask) <= Obj::NubiObjPool::kObjectBytes,
              "the Blaze timers fit a slot of their field's pool");

namespace {

constexpr int kGaugeGainSound = 60;
constexpr uint32_t kOffsetTimeGain = 60;

// Null when no mode is current or the current one is not a Blaze mode, so callers test the result.
GameMode::BlazeMode* blazeMode() { return dynamic_cast<GameMode::BlazeMode*>(GameMode::currentMode()); }

} // namespace

// ---------------------------------------------------------------------------------------
// The classic player's pad events
// ---------------------------------------------------------------------------------------

bool NubiPlayer::padEventsAllowed() const
{
    if (computer) return false;
    // Entry 0 is read whatever this player's slot is, so its bit 9 switches pad events for all
    // players alike.
    if (!(playerTable.entries[0].game.profileFlags & (1u << 9))) return false;
    if (NetPlay::IMessageExchange* exchange = NetPlay::messageExchange())
        if (internetConnected() && exchange->getMode() == 1 && exchange->getLinkSlot() != slot) return false;
    return !Replay::replayPlaying();
}

void NubiPlayer::padEvent(int kind)
{
    if (!padEventsAllowed() || !input) return;
    if (::Input::InputPf* service = ::Input::InputPf::instance())
        service->deviceRequest(static_cast<int>(input->getDeviceIndex()), kind);
}

void NubiPlayer::padEventEx(int kind, int value, int count)
{
    if (!padEventsAllowed() || !input) return;
    if (::Input::InputPf* service = ::Input::InputPf::instance())
        service->deviceRequestEx(static_cast<int>(input->getDeviceIndex()), kind, value, count);
}

// ---------------------------------------------------------------------------------------
// The Blaze player
// ---------------------------------------------------------------------------------------

BlazePlayer::BlazePlayer(TaskBase* parent, int slotNumber, int teamNumber, int characterId)
    : NubiPlayer(parent, slotNumber, teamNumber, characterId)
{
    // Without a manager the rule reads 0, the value the offset code and scaleChainPower() test
    // for.
    ruleByte = static_cast<uint8_t>(managerInstance ? managerInstance->getRule() : 0);
}

void BlazePlayer::setupForMatch()
{
    NubiPlayerBase::setupForMatch();
    // Loads the table afresh, dropping what scaleChainPower() did in place. A table entry of 10
    // becomes 320; without a table the old values stay.
    if (GameMode::BlazeMode* mode = blazeMode())
        if (const uint16_t* table = mode->blazePhaseChainPowerTable(*this))
            for (int i = 0; i < kChainPowerLinks; ++i) blazeChainPower[i] = table[i] * 32u;
}

// Outside Blaze time the base class answers. Past the table's end the power grows in a straight
// line, by chainPowerStep * 32 for each further link.
uint32_t BlazePlayer::chainPower(uint32_t link) const
{
    if (!inBlazeTime) return NubiPlayerBase::chainPower(link);
    if (link < kChainPowerLinks) return blazeChainPower[link];
    return blazeChainPower[kChainPowerLinks - 1] + (link - 23) * chainPowerStep * 32;
}

void BlazePlayer::scaleChainPower(uint32_t percent)
{
    NubiPlayerBase::scaleChainPower(percent);
    if (ruleByte != 0) return;
    // The two percentages are folded first, in 64 bits to hold products beyond 32: 150 with a
    // blazePowerPercent of 80 gives 120, and a value of 320 becomes 384.
    const uint64_t p = uint64_t{percent} * blazeRuleOptions.blazePowerPercent / 100;
    for (uint32_t& value : blazeChainPower) value = static_cast<uint32_t>(p * value / 100);
}

// Callers divide 32 by this, so a missing field or a factor of zero or less counts as 1.
float BlazePlayer::travelSpeed() const
{
    const float s = field ? field->getSpeedFactor() : 1.0f;
    return s > 0.0f ? s : 1.0f;
}

void BlazePlayer::raiseBlazeLevel()
{
    if (blazeEnabled && blazeGauge) blazeGauge->addPendingGain(blazeRuleOptions.blazeGaugeGain);
}

void BlazePlayer::offsetReturned()
{
    // At speed 2 the flight is 16 frames, so an offset on frame 100 raises the gauge on frame 116.
    // The mode is told the same flight.
    if (ruleByte == 0 && blazeGauge && blazeEnabled && blazeGauge->level < blazeGauge->maxLevel && field) {
        const int32_t flight = static_cast<int32_t>(32.0f / travelSpeed());
        new (field->getWorkPool()) BlazeGaugeAddTask(field->getWorkTask(1), this, static_cast<int32_t>(frameCounter) + flight);
        if (GameMode::BlazeMode* mode = blazeMode()) mode->onGaugeAdd(slot, flight);
    }
}

void BlazePlayer::onOffsetBy(NubiPlayerBase* offsetter)
{
    if (ruleByte != 0 || !blazeGauge || !blazeEnabled || !offsetter || offsetter == this) return;
    if (NetPlay::isExchangeRunning()) {
        offsetByInNetworkMatch(offsetter);
        return;
    }
    if (!takesOffsetTime()) return;
    const float flight = 32.0f / travelSpeed();
    // The landing frame is counted from the offsetter's frame but compared with this player's
    // counter, which may already have passed it; then the time is added at once.
    const float act = static_cast<float>(offsetter->getFrame()) + flight;
    if (static_cast<float>(frameCounter) >= act) addOffsetTime();
    else if (field) new (field->getWorkPool()) BlazeTimeAddTask(field->getWorkTask(1), this, act);
    if (GameMode::BlazeMode* mode = blazeMode()) mode->onTimeAdd(offsetter->getSlot(), slot, flight);
}

// The offset is made on the offsetter's frame, which every cabinet plays alike; this player's
// copy is then at another frame on each cabinet (its own cabinet runs it up to the lead ahead).
// So nothing of this player's present state decides the time: it lands as every other effect
// on another player does, on a frame of this player's own counter that no cabinet has passed
// (at least effectDelay() after the offsetter's frame, whatever the lead), and whether it is
// taken is decided on that frame. The flight is counted at the offsetter's speed, which both
// cabinets hold alike on that frame.
void BlazePlayer::offsetByInNetworkMatch(NubiPlayerBase* offsetter)
{
    Field::NubiFieldBase* from = offsetter->getField();
    const float speed = from && from->getSpeedFactor() > 0.0f ? from->getSpeedFactor() : 1.0f;
    // A fast field must not undercut the effect delay: speed 4 gives 8 frames, but with a delay of
    // 12 the flight becomes 12.
    const float flight = std::max(32.0f / speed, static_cast<float>(NetPlay::effectDelay()));
    const float act = static_cast<float>(offsetter->getFrame()) + flight;
    if (static_cast<float>(frameCounter) >= act) {
        if (takesOffsetTime()) addOffsetTime();
    } else if (field) {
        auto* task = new (field->getWorkPool()) BlazeTimeAddTask(field->getWorkTask(1), this, act);
        // Makes the task ask takesOffsetTime() on its landing frame; a task without this flag was
        // settled in onOffsetBy().
        if (task) task->decidedOnLanding = 1;
    }
    // Decides only whether the mode hears of the flight; the task still makes its own decision on
    // landing.
    if (takesOffsetTime())
        if (GameMode::BlazeMode* mode = blazeMode()) mode->onTimeAdd(offsetter->getSlot(), slot, flight);
}

bool BlazePlayer::takesOffsetTime() const
{
    return blazeGauge && !inBlazeTime && blazeGauge->time < blazeGauge->maxTime;
}

void BlazePlayer::addOffsetTime()
{
    // A gauge that is frozen when the time lands loses that time, and nothing is shown.
    if (!blazeGauge || blazeGauge->frozen) return;
    blazeGauge->addTime(kOffsetTimeGain);
    if (GameMode::BlazeMode* mode = blazeMode()) mode->showTimeAdd(slot, static_cast<int>(kOffsetTimeGain));
}

int BlazePlayer::fieldClockKind() const
{
    const auto* blaze = dynamic_cast<const Field::BlazeField*>(field);
    return blaze ? blaze->gaugeWord : 0;
}

int32_t BlazePlayer::fieldRemainingTime() const
{
    const auto* blaze = dynamic_cast<const Field::BlazeField*>(field);
    return blaze ? static_cast<int32_t>(blaze->blazeTimeLeft()) : 0;
}

int BlazePlayer::getWarningLevel() const
{
    if (!hasLost() && inBlazeTime) return 1;
    return NubiPlayerBase::getWarningLevel();
}

void BlazePlayer::applyHandicap(int level, bool full)
{
    const int scene = managerInstance ? managerInstance->getSceneKind() : 0;
    // The start level is fixed at 6 in the attract demo and read from the handicap row elsewhere;
    // the endless scene leaves it alone.
    if (scene != SceneKind::Endless && blazeGauge) {
        if (scene == SceneKind::AttractDemo) {
            blazeGauge->setStartLevel(6);
        } else if (GameMode::Base* mode = GameMode::currentMode()) {
            blazeGauge->setStartLevel(static_cast<uint8_t>(mode->handicapRow(level).blazeGaugeStart));
        }
    }
    NubiPlayerBase::applyHandicap(level, full);
}

void BlazePlayer::stepBlazeGauge()
{
    // Outside Blaze time blazeTimeUp keeps its last value.
    if (inBlazeTime && blazeGauge) blazeTimeUp = blazeGauge->tickTime() ? 1 : 0;
}

void BlazePlayer::updateDangerLevel()
{
    NubiPlayerBase::updateDangerLevel();
    const bool runs = managerInstance && managerInstance->isRunning();
    // Needs the base result first: 3 drops to 2, and any other level, 0 included, becomes 1.
    if (runs && ((field && field->getChainPhase() == 12) || inBlazeTime)) dangerLevel = dangerLevel == 3 ? 2 : 1;
}

bool BlazePlayer::updateDanger()
{
    if (field && field->getChainPhase() == 12) {
        heightDanger = 0;
        garbageDanger = 0;
        return false;
    }
    return NubiPlayerBase::updateDanger();
}

bool BlazePlayer::updateHeightDanger()
{
    if (inBlazeTime) {
        heightDanger = 0;
        return false;
    }
    return NubiPlayerBase::updateHeightDanger();
}

// ---------------------------------------------------------------------------------------
// The Blaze gauge tasks
// ---------------------------------------------------------------------------------------

BlazeGaugeAddTask::BlazeGaugeAddTask(TaskBase* host, BlazePlayer* owner, int32_t frame)
    : PooledWork(host), player(owner), actFrame(frame)
{
}

void BlazeGaugeAddTask::update()
{
    if (!player) {
        delete this;
        return;
    }
    // Widened so that the signed landing frame is compared by value with the unsigned counter.
    if (static_cast<int64_t>(player->getFrame()) < actFrame) return;
    if (voiceIsEnabled()) soundGate().playSe(kGaugeGainSound);
    if (BlazeGauge* gauge = player->getBlazeGauge()) gauge->addLevelGain(blazeRuleOptions.blazeGaugeGain);
    delete this;
}

BlazeTimeAddTask::BlazeTimeAddTask(TaskBase* host, BlazePlayer* owner, float frame)
    : PooledWork(host), player(owner), actFrame(frame)
{
}

void BlazeTimeAddTask::update()
{
    // The task outlives its landing by one update: done is set below and the next call deletes it.
    if (done || !player) {
        delete this;
        return;
    }
    // The landing frame keeps its fraction, so 110.67 lands on frame 111.
    if (static_cast<float>(player->getFrame()) < actFrame) return;
    if (!decidedOnLanding || player->takesOffsetTime()) player->addOffsetTime();
    done = 1;
}

// ---------------------------------------------------------------------------------------
// The dummy player
// ---------------------------------------------------------------------------------------

bool Dummy::stepFrame()
{
    // Takes over the local player's frame instead of counting its own, before the field and gauges
    // are stepped.
    if (managerInstance)
        if (NubiPlayerBase* local = playerAt(managerInstance->getLocalSlot()); local && local != this)
            frameCounter = local->getFrame();
    if (field) field->tick();
    for (OjamaGauge::NubiOjamaGaugeBase* gauge : gauges)
        if (gauge) gauge->step();
    return false;
}

} // namespace Nubi::Player
