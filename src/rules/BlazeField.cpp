/*
 * Takes a field into the Blaze phase and back, and animates its background and camera.
 * chainGarbageLanded picks the start or end phase, stepExtraChainPhase runs it, and both go
 * through prepare, begin, turned and done, counted by turnStep. The swap happens in begin, between
 * two quarter turns: the built field is saved and cleared on the way in and put back on the way
 * out. During the phase chainAllClearCheck sizes the next chain seed from the last chain and
 * dropChainSeed drops it. RushField holds the shared steps; BlazeField calls them first and adds
 * its own work.
 */
#include "rules/BlazeField.h"
#include "rules/ScriptHook.h"

#include "rules/BlazeGauge.h"
#include "rules/ChainSeed.h"
#include "rules/ColorNubi.h"
#include "rules/FieldTasks.h"
#include "rules/GameMode.h"
#include "rules/MatchContext.h"
#include "rules/MatchServices.h"
#include "rules/NubiObjBase.h"
#include "rules/OjamaGauge.h"
#include "rules/VoiceGate.h"

#include <algorithm>
#include <cmath>

namespace Nubi::Field {

namespace {

constexpr int kTurnFrames = 15;
// 15 x 1092 is 16380, 4 short of a quarter of 65536; the begin and turned steps then set the exact
// angle.
constexpr uint16_t kTurnPerFrame = 1092;  // a quarter turn in 15 frames
constexpr uint16_t kQuarterBack = 0xC000;
constexpr int kSoundBlazeStart = 93;
constexpr int kSoundBlazeEnd = 148;
constexpr int kVoiceFirstBlaze = 30;
constexpr int kVoiceSeedLonger = 34;
constexpr int kVoiceSeedShorter = 35;
constexpr float kTimerEffect = 30.0f;

void playGatedSound(int id)
{
    if (voiceIsEnabled()) soundGate().playSe(id);
}

GameMode::BlazeMode* blazeMode() { return dynamic_cast<GameMode::BlazeMode*>(GameMode::currentMode()); }

} // namespace

// ---------------------------------------------------------------------------------------
// RushField
// ---------------------------------------------------------------------------------------

RushField::RushField(TaskBase* parent, Player::IPlayer* player, int visibleWidth, int visibleHeight)
    : NubiFieldBase(parent, player, visibleWidth, visibleHeight)
{
    // A random order of the five colour indices from the player's own sequence.
    uint8_t left[5] = {0, 1, 2, 3, 4};
    int remaining = 5;
    // Each draw takes one index out of the list: picks 2 and then 0 give colours 2 and 0 and leave
    // 1, 3, 4. Without a player the order is 0 to 4.
    for (int i = 0; i < 5; ++i) {
        const int pick = player ? static_cast<int>(player->random(static_cast<uint32_t>(remaining))) % remaining : 0;
        blazeColours[i] = left[pick];
        for (int k = pick; k + 1 < remaining; ++k) left[k] = left[k + 1];
        --remaining;
    }
}

Obj::NubiObjBase* RushField::createObject(int column, int row, int kind)
{
    if (isColourKind(kind)) return new (&objectPool) Obj::ColorNubiBlaze(this, column, row, kind);
    return NubiFieldBase::createObject(column, row, kind);
}

void RushField::scatterAll()
{
    // As the base field, but the player's chain-threshold byte keeps its value.
    if (fieldState == kFieldPlaying) {
        releaseBigGarbage();
        for (int c = firstColumn; c < storedWidth - 1; ++c)
            for (Obj::NubiObjBase* object = heads[c]; object; object = object->getNextInColumn())
                if (object->isFieldPiece()) object->setState(kStateScatter);
        beginChainPhase(false);
        fieldState = kFieldSettling;
        settleWait = 0;
        tilt = 0;
    }
    // Set in every field state: outside play nothing scatters, but the phase still moves on.
    chainPhase = kChainGarbageLanded;
}

float RushField::timeScale() const { return matchContext() ? matchContext()->getSpeedFactor() : 1.0f; }

bool RushField::isBlazeRule() const { return !matchContext() || matchContext()->getRule() == 0; }

int32_t RushField::framesInStep() const
{
    const uint32_t now = player ? player->getFrame() : tickCounter;
    // Unsigned subtraction keeps the difference right when the frame counter wraps around.
    return static_cast<int32_t>(now - static_cast<uint32_t>(turnStart));
}

void RushField::beginStep() { turnStart = static_cast<int32_t>(player ? player->getFrame() : tickCounter); }

// True tells the caller that the phase was handled here; false leaves it to the caller.
bool RushField::stepExtraChainPhase(int phase)
{
    if (phase == kChainBlazeStart) {
        blazeStartStep();
        return true;
    }
    if (phase == kChainBlazeEnd) {
        blazeEndStep();
        return true;
    }
    return false;
}

// Sets the angle from the frames since beginStep and returns true after 15. Frame 5 of a first
// quarter gives 5460. The clamp holds the angle at the quarter's end if the caller has to wait
// longer.
bool RushField::turnQuarter(uint16_t offset, bool secondQuarter)
{
    const int32_t frames = std::clamp(framesInStep(), 0, kTurnFrames);
    if (secondQuarter) turnFlag = 1;
    turnAngle = static_cast<uint16_t>(frames * kTurnPerFrame + offset);
    return framesInStep() >= kTurnFrames;
}

// Does at most one step per call. The begin and turned methods advance turnStep themselves, so an
// override has to call the base version or the sequence would stand still. beginStep after each
// one restarts the 15-frame count.
void RushField::blazeStartStep()
{
    switch (turnStep) {
    case 0:
        beginStep();
        blazeStartPrepare();
        turnStep = 1;
        beginStep();
        return;
    case 1:
        // The gate is asked only once the quarter is complete; until it opens the field stays
        // turned and nothing is swapped.
        if (!turnQuarter(0, false) || !lockstepChainGate()) return;
        blazeStartBegin();
        beginStep();
        return;
    case 2:
        if (!turnQuarter(kQuarterBack, true)) return;
        blazeStartTurned();
        beginStep();
        return;
    default:
        blazeStartDone();
        return;
    }
}

void RushField::blazeStartPrepare()
{
    if (firstVoicePending) {
        if (player) voicePlayCharacter(player->getSlot(), kVoiceFirstBlaze);
        firstVoicePending = 0;
    }
    for (int i = 0; i < 2; ++i)
        if (OjamaGauge::NubiOjamaGaugeBase* g = player ? player->getGauge(i) : nullptr) g->startSlide();
    if (matchContext() && player) matchContext()->setStickyLevel(player->getSlot(), 5);
}

void RushField::blazeStartBegin()
{
    logReplayEvent(5, 0);
    boostTime = 0.0f;
    scrollSpeed = 4.0f;
    scrollAccel = 0.0f;
    scrollNear = 0;
    scrollFar = 0;
    if (player) player->setActiveGauge(1);
    playGatedSound(kSoundBlazeStart);
    turnFlag = 0;
    inBlazeView = 1;
    // The angle jumps from a quarter forward to a quarter back, so the second quarter ends at 0.
    turnAngle = kQuarterBack;
    ++turnStep;
}

void RushField::blazeStartTurned()
{
    turnAngle = 0;
    setWait(12.0f);
    gaugeWord = 0;
    ++turnStep;
}

void RushField::blazeStartDone()
{
    chainPhase = dropChainSeed() ? kChainHandBackWhenStill : kChainGarbageLanded;
    turnStep = 0;
}

void RushField::chainHandBackWhenStill()
{
    if (erasingPresent || fieldChanged) return;
    scriptHook("phase_blaze_fall_tane");
    handBack();
}

void RushField::blazeEndStep()
{
    switch (turnStep) {
    case 0:
        beginStep();
        blazeEndPrepare();
        beginStep();
        return;
    case 1:
        if (!turnQuarter(0, false) || !lockstepChainGate()) return;
        blazeEndBegin();
        beginStep();
        return;
    case 2:
        if (!turnQuarter(kQuarterBack, true)) return;
        blazeEndTurned();
        beginStep();
        return;
    default:
        blazeEndDone();
        return;
    }
}

void RushField::blazeEndPrepare()
{
    if (OjamaGauge::NubiOjamaGaugeBase* g = player ? player->getGauge(0) : nullptr) g->startSlide();
    gaugeWord = 1;
    // Unlike at the start, prepare itself advances turnStep here.
    ++turnStep;
}

void RushField::blazeEndBegin()
{
    logReplayEvent(6, 0);
    if (player) player->setActiveGauge(0);
    playGatedSound(kSoundBlazeEnd);
    OjamaGauge::NubiOjamaGaugeBase* first = player ? player->getGauge(0) : nullptr;
    OjamaGauge::NubiOjamaGaugeBase* second = player ? player->getGauge(1) : nullptr;
    if (first && second) first->absorb(*second);
    if (second) second->resetSlide();
    turnFlag = 0;
    inBlazeView = 0;
    turnAngle = kQuarterBack;
    ++turnStep;
    // The reset comes before BlazeField writes the saved field back; done later, it would lose the
    // restored pieces.
    reset();
}

void RushField::blazeEndTurned()
{
    // The second quarter's flag stays set, as it does after turning in.
    turnAngle = 0;
    setSpeedMultiplier(1.0f);
    ++turnStep;
    scriptHook("phase_blaze_end");
}

void RushField::blazeEndDone()
{
    // Under the Blaze rule the phase goes on with the garbage drop; under another rule the field
    // hands back at once.
    if (isBlazeRule()) chainPhase = kChainGarbageDrop;
    else handBack();
    turnStep = 0;
}

void RushField::boost()
{
    colourStep = static_cast<uint8_t>((colourStep + 1) % 5);
    boostTime = 8.0f;
    scrollAccel = 0.0f;
}

void RushField::backgroundStep()
{
    const float s = timeScale();
    // From rest at time scale 1 the acceleration runs 2, 4, 6, then 8 for five steps, less 0.2 a
    // step: the 8-step boost ends at a speed of 54.4, under the cap of 56.
    if (boostTime > 0.0f) {
        scrollAccel = std::min(scrollAccel + 2.0f * s, 8.0f);
        scrollSpeed = std::min(scrollSpeed + std::floor(scrollAccel) * s, 56.0f);
        boostTime -= s;
    }
    if (scrollSpeed > 4.0f) scrollSpeed = std::max(scrollSpeed - s / 5.0f, 4.0f);
    // At time scale 1 the resting speed of 4 rounds down to 0 here, so scrollFar stands still
    // until the speed reaches 16.
    scrollFar += static_cast<int32_t>(std::floor(scrollSpeed * s * 0.0625f));
    scrollNear += static_cast<int32_t>(std::floor(std::clamp(scrollSpeed, 10.0f, 12.0f) * s));
}

// ---------------------------------------------------------------------------------------
// BlazeField
// ---------------------------------------------------------------------------------------

BlazeField::BlazeField(TaskBase* parent, Player::IPlayer* player) : RushField(parent, player, 6, 12), blazePlayer(player)
{
    chainPhase = kChainGarbageDrop;
    ruleCopy = matchContext() ? matchContext()->getRule() : 0;
    sceneKindCopy = matchContext() ? matchContext()->getSceneKind() : 0;
    if (sceneKindCopy == 2 && player && player->getSlot() == 1) firstVoicePending = 0;
}

void BlazeField::setSeedLengths(int n)
{
    // pendingSeedLength is the request for the next seed and goes to 0 once used; seedLength stays
    // as the floor under later ones.
    pendingSeedLength = n;
    seedLength = n;
}

BlazeGauge* BlazeField::gauge() const { return player ? player->getBlazeGauge() : nullptr; }

uint32_t BlazeField::blazeTimeLeft() const
{
    const BlazeGauge* g = gauge();
    return g ? g->time : 0;
}

void BlazeField::reportTimeAdded(uint32_t amount)
{
    if (GameMode::BlazeMode* mode = blazeMode(); mode && player) mode->showTimeAdd(player->getSlot(), static_cast<int>(amount));
}

void BlazeField::timerEffect(float value)
{
    if (GameMode::BlazeMode* mode = blazeMode(); mode && player) mode->onBlazeStateChange(player->getSlot(), value);
}

void BlazeField::blazeStartPrepare()
{
    RushField::blazeStartPrepare();
    if (isBlazeRule() && gauge()) timerEffect(kTimerEffect);
}

void BlazeField::blazeStartBegin()
{
    RushField::blazeStartBegin();
    if (isBlazeRule() && gauge()) gaugeWord = 1;
    // The field the player built waits here until the phase ends.
    for (int r = 0; r <= storedHeight - 2; ++r)
        for (int c = 1; c <= storedWidth - 2; ++c) {
            // Saved before the reset below. Big garbage is stored as single pieces, which
            // joinBigGarbage puts together again on return.
            const int32_t kind = cells[cellIndex(c, r)].kind;
            savedCells[cellIndex(c, r)] = kind == kKindBigOjama ? kKindOjama : kind;
        }
    reset();
    if (player) player->setInBlazePhase(true);
    if (BlazeGauge* g = gauge()) g->startCounting();
    if (matchContext() && player)
        if (CutIn::Base* cutIn = matchContext()->getCutInDisplay()) cutIn->blazeCutIn(static_cast<uint8_t>(player->getSlot()));
}

void BlazeField::blazeStartTurned()
{
    RushField::blazeStartTurned();
    setSpeedMultiplier(static_cast<float>(blazeSpeedPercent) / 100.0f);
    if (isBlazeRule() && gauge()) gaugeWord = 2;
    // A set allClearFlag lengthens only this request: with seedLength 5 it is 7, and seedLength
    // stays 5.
    pendingSeedLength = seedLength + (allClearFlag ? 2 : 0);
    scriptHook("phase_blaze_start");
}

void BlazeField::blazeStartDone() { RushField::blazeStartDone(); }

void BlazeField::blazeEndPrepare()
{
    RushField::blazeEndPrepare();
    if (isBlazeRule() && gauge()) timerEffect(kTimerEffect);
}

void BlazeField::blazeEndBegin()
{
    RushField::blazeEndBegin();
    for (int r = storedHeight - 2; r >= 1; --r)
        for (int c = 1; c <= storedWidth - 2; ++c) {
            const int32_t kind = savedCells[cellIndex(c, r)];
            if (kind != kKindEmpty && kind != kKindWall) setCell(c, r, kind, kStateRest);
        }
    joinBigGarbage();
    // A think that is not walking holds nothing or a plan for the Blaze field: it starts over
    // on the field that came back.
    if (Think::IThink* think = player && player->isComputer() ? player->getThink() : nullptr)
        if (!think->isBusy()) restartThink(0);
    if (player) player->setInBlazePhase(false);
    if (BlazeGauge* g = gauge()) {
        g->counting = 0;
        if (isBlazeRule()) g->endPhase();
    }
    if (isBlazeRule()) gaugeWord = 0;
}

void BlazeField::blazeEndTurned() { RushField::blazeEndTurned(); }

// Starts a camera glide toward the first erase position, taken relative to the middle of the
// field. With a stored width of 8, column 4 gives 4 + 0.5 - 3 = 1.5. Starting from the current
// offset keeps a boost during a glide from making the camera jump.
void BlazeField::boost()
{
    RushField::boost();
    cameraTime = 60.0f;
    cameraEase = 8.0f;
    cameraStart[0] = cameraOffset[0];
    cameraStart[1] = cameraOffset[1];
    const float* at = getErasePosition(0);
    cameraTarget[0] = at[0] + 0.5f - static_cast<float>(storedWidth - 2) / 2.0f;
    cameraTarget[1] = at[1] + 0.5f - static_cast<float>(storedHeight - 4) / 2.0f;
}

void BlazeField::backgroundStep()
{
    RushField::backgroundStep();
    const float s = timeScale();
    if (cameraTime > 0.0f) {
        // From the start (ease 8: a quarter turn, factor 1) to the target (ease 0).
        cameraEase = std::max(cameraEase - 8.0f * s / 60.0f, 0.0f);
        // Halfway, ease 4 gives 8192, an eighth of a turn and a factor of about 0.71, so the
        // camera has covered only 29% of the way and speeds up toward the target.
        const float factor = tableSine(static_cast<uint16_t>(cameraEase * 2048.0f));
        for (int i = 0; i < 2; ++i) cameraOffset[i] = cameraTarget[i] + (cameraStart[i] - cameraTarget[i]) * factor;
        cameraTime -= s;
        if (cameraTime <= 0.0f) {
            // The end point becomes the start of the return, and cameraEase then counts its time
            // from 0.
            cameraStart[0] = cameraOffset[0];
            cameraStart[1] = cameraOffset[1];
            cameraEase = 0.0f;
        }
        return;
    }
    if (cameraOffset[0] == 0.0f && cameraOffset[1] == 0.0f) return;
    cameraEase += s;
    const float decay = std::pow(0.98f, cameraEase);
    for (int i = 0; i < 2; ++i) {
        cameraOffset[i] = cameraStart[i] * decay;
        // The decay alone would take very long to reach 0; the cut-off brings the camera exactly
        // home and lets the test above end the work.
        if (std::fabs(cameraOffset[i]) < 0.001f) cameraOffset[i] = 0.0f;
    }
}

void BlazeField::chainStep()
{
    // Every link after the first: the first link starts from a still background.
    if (chainCount > 1) boost();
    NubiFieldBase::chainStep();
}

void BlazeField::chainAllClearCheck()
{
    RushField::chainAllClearCheck();
    const int made = lastChain;
    if (made == 0 || !player || !player->isInBlazePhase()) return;

    BlazeGauge* g = gauge();
    const int pending = std::min(made + (allClearFlag ? 3 : 1), seedLengthMax);
    // The length falls by at most 2 per chain: from 7, a chain of 3 without an all clear asks for
    // 4, but seedLength becomes 5, and 5 is what dropChainSeed uses. A chain of 7 asks for 8 and
    // gets it if seedLengthMax allows.
    const int lowest = std::max(seedLengthMin, seedLength - 2);
    // Compares with the old seedLength, so it has to come before the update below. An unchanged
    // length of 3 or less stays silent, as does a gauge with 30 or less left; an unchanged longer
    // one gets kVoiceSeedShorter.
    if ((pending != seedLength || seedLength > 3) && (!g || g->time > 30))
        new (&workPool) VoicePlayTask(workTasks[0], player, pending > seedLength ? kVoiceSeedLonger : kVoiceSeedShorter);
    pendingSeedLength = pending;
    seedLength = std::max(pending, lowest);

    if (isBlazeRule() && g) {
        if (g->time == 0) {
            pendingSeedLength = 0;
        } else if (!g->frozen && made > 2) {
            // Each link past the second adds 30: a chain of 5 adds 90.
            const uint32_t gain = static_cast<uint32_t>(made - 2) * 30u;
            g->addTime(gain);
            reportTimeAdded(gain);
        }
    }
    if (blazeChains < 999) ++blazeChains;
    // Scatters what is left on the field and leads into the garbage-landed phase, where the next
    // seed drops or the Blaze phase ends.
    scatterAll();
    setWait(30.0f);
    // Keeps the same chain from being counted again.
    lastChain = 0;
}

// Chooses what follows once everything is still: wait, start, end, or a new seed. True lets the
// caller go on; false means the field still waits or another phase was chosen.
bool BlazeField::chainGarbageLanded()
{
    if (fieldChanged || !areShakesDone()) return false;
    BlazeGauge* g = gauge();
    if (!isSpawnBlocked() && isBlazeRule() && g && player) {
        if (!player->isInBlazePhase()) {
            if (g->isPendingFull()) {
                // The last gains are still flying: the field waits for them.
                if (g->isFull()) {
                    chainPhase = kChainBlazeStart;
                    turnStep = 0;
                }
                return false;
            }
        } else if (g->tickTime()) {
            chainPhase = kChainBlazeEnd;
            turnStep = 0;
            return false;
        }
    }
    if (dropChainSeed()) {
        chainPhase = kChainHandBackWhenStill;
        return false;
    }
    return true;
}

bool BlazeField::garbageGate()
{
    // Only a running network exchange can close the gate.
    if (!NetPlay::isExchangeRunning() || !matchContext() || !player) return true;
    return matchContext()->isWithinLead(player->getSlot(), 17, false);
}

bool BlazeField::dropChainSeed()
{
    if (pendingSeedLength > 0) {
        // The seed is as long as the clamped length, which is never shorter than the one just
        // asked for: a short chain never brings the next seed below its floor.
        if (!noAllClearReaction && player)
            if (ChainSeed::NubiChainSeedBase* seed = seedToCreate())
                seed->prepare(std::max(pendingSeedLength, seedLength), -1);
        // Cleared even when no seed could be made, so a request is used only once.
        pendingSeedLength = 0;
    }
    return NubiFieldBase::dropChainSeed();
}

void BlazeField::allClear()
{
    if (player && player->isBlazeEnabled()) new (&workPool) AllClearExecTask(workTasks[0], player, player->getFrame());
    playVoice(18);
    if (lastChain <= 2 && player) voicePlayCharacter(player->getSlot(), 27);
    if (Effect::Base* effect = effects()) effect->allClearFont(playerSlot());
    ++stats.allClears;
    logReplayEvent(7, garbageTotalValue());
    // Outside the phase an all clear prepares a seed of 4; inside it, chainAllClearCheck sets the
    // lengths.
    if (player && !noAllClearReaction && !player->isInBlazePhase())
        if (ChainSeed::NubiChainSeedBase* seed = seedToCreate()) seed->prepare(4, -1);
}

} // namespace Nubi::Field
