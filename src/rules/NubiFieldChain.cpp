#include "rules/NubiFieldBase.h"
#include "rules/ScriptHook.h"


#include "rules/ChainSeed.h"
#include "rules/ChainSimulate.h"
#include "rules/FieldTasks.h"
#include "rules/Fire.h"
#include "rules/MatchContext.h"
#include "rules/MatchServices.h"
#include "rules/NubiFieldListener.h"
#include "rules/NubiObjBase.h"
#include "rules/OjamaGauge.h"
#include "rules/RuleRecord.h"
#include "rules/Score.h"
#include "rules/VoiceGate.h"

#include <algorithm>
#include <cstring>

namespace Nubi::Field {

namespace {

// Rule bit that keeps the attack threshold from being marked by the chain link.
constexpr uint32_t kRuleNoThresholdMark = 0x1000000u;

} // namespace

// ---------------------------------------------------------------------------------------
// Links between equal neighbours
// ---------------------------------------------------------------------------------------

void NubiFieldBase::updateLinks(Obj::NubiObjBase* object)
{
    if (!object->canConnect() || object->getRow() < firstVisibleRow) return;
    object->clearLinks();
    const int c = object->getColumn();
    const int r = object->getRow();
    const int32_t kind = object->getKind();
    auto partner = [&](int nc, int nr) -> Obj::NubiObjBase* {
        FieldCell* cell = cellAt(nc, nr);
        if (!cell || cell->kind != kind || !cell->object || cell->object == object) return nullptr;
        return cell->object->canConnect() ? cell->object : nullptr;
    };
    // A blob resting in the hidden row (y = -1) is never linked from below.
    if (Obj::NubiObjBase* up = partner(c, r - 1); up && up->getPosition().y >= -0.5f) {
        object->addLinks(kLinkUp);
        up->addLinks(kLinkDown);
    }
    if (Obj::NubiObjBase* down = partner(c, r + 1)) {
        object->addLinks(kLinkDown);
        down->addLinks(kLinkUp);
    }
    if (Obj::NubiObjBase* left = partner(c - 1, r)) {
        object->addLinks(kLinkLeft);
        left->addLinks(kLinkRight);
    }
    if (Obj::NubiObjBase* right = partner(c + 1, r)) {
        object->addLinks(kLinkRight);
        right->addLinks(kLinkLeft);
    }
}

void NubiFieldBase::removeLinks(Obj::NubiObjBase* object)
{
    const int c = object->getColumn();
    const int r = object->getRow();
    if (r >= 1) {
        struct Side {
            uint8_t bit;
            int dc, dr;
            uint8_t opposite;
        };
        static constexpr Side kSides[4] = {
            {kLinkUp, 0, -1, kLinkDown}, {kLinkDown, 0, 1, kLinkUp}, {kLinkLeft, -1, 0, kLinkRight}, {kLinkRight, 1, 0, kLinkLeft}};
        for (const Side& s : kSides) {
            if (!object->hasLinks(s.bit)) continue;
            FieldCell* cell = cellAt(c + s.dc, r + s.dr);
            if (cell && cell->object) cell->object->removeLinks(s.opposite);
        }
    }
    object->clearLinks();
}

void NubiFieldBase::updateAllLinks()
{
    for (int r = firstVisibleRow; r <= playingRows; ++r)
        for (int c = firstColumn; c < storedWidth - 1; ++c)
            if (Obj::NubiObjBase* object = cells[c + r * storedWidth].object) updateLinks(object);
}

void NubiFieldBase::removeAllLinks()
{
    for (int r = firstVisibleRow; r <= playingRows; ++r)
        for (int c = firstColumn; c < storedWidth - 1; ++c)
            if (Obj::NubiObjBase* object = cells[c + r * storedWidth].object) removeLinks(object);
}

// ---------------------------------------------------------------------------------------
// Group search and erasure
// ---------------------------------------------------------------------------------------

void NubiFieldBase::clearVisitedMap() { std::memset(visited, 0, sizeof visited); }

int NubiFieldBase::groupSearch(FieldCell* start)
{
    found[0] = start;
    visited[start->index] = 1;
    int count = 1;
    for (int i = 0; i < count; ++i) {
        const FieldCell* entry = found[i];
        const Obj::NubiObjBase* o = entry->object;
        if (!o) continue;
        const int32_t k = entry->kind;
        const int c = entry->column;
        const int r = entry->row;
        auto visit = [&](int nc, int nr) {
            FieldCell* cell = cellAt(nc, nr);
            if (!cell || visited[cell->index] || cell->kind != k || count >= kCellCount) return;
            visited[cell->index] = 1;
            found[count++] = cell;
        };
        if (o->hasLinks(kLinkDown)) visit(c, r + 1);
        if (o->hasLinks(kLinkUp) && r > 2) visit(c, r - 1);
        if (o->hasLinks(kLinkRight)) visit(c + 1, r);
        if (o->hasLinks(kLinkLeft)) visit(c - 1, r);
    }
    foundCount = count;
    return count;
}

bool NubiFieldBase::eraseCheck(bool testOnly)
{
    if (isOver()) return false;
    clearVisitedMap();
    const int eraseSize = player ? player->getRuleRecord().eraseCount : 4;
    Score::IBase* score = player ? player->getScore() : nullptr;
    if (!testOnly) {
        if (score) score->beginStep();
        erasedThisLink = 0;
        std::memset(linkColours, 0, sizeof linkColours);
    }
    bool erased = false;
    for (int r = firstVisibleRow; r <= playingRows; ++r)
        for (int c = firstColumn; c < storedWidth - 1; ++c) {
            FieldCell* cell = &cells[c + r * storedWidth];
            Obj::NubiObjBase* object = cell->object;
            if (!object || visited[cell->index] || !object->canConnect() || !object->getLinks()) continue;
            const int count = groupSearch(cell);
            if (count < eraseSize) continue;
            if (testOnly) return true;
            if (isColourKind(cell->kind)) linkColours[cell->kind - 1] = 1;
            eraseGroup(cell, count);
            fieldChanged = 1;
            erased = true;
        }
    if (!erased) return false;

    if (score) score->endCount();
    setChainCount(chainCount + 1);
    maxPerStep = std::max(maxPerStep, erasedThisLink);
    stats.totalErased += erasedThisLink;
    int colours = 0;
    for (uint8_t flag : linkColours) colours += flag;
    if (colours == 2) ++stats.twoColourLinks;
    else if (colours == 3) ++stats.threeColourLinks;
    else if (colours == 4) ++stats.fourColourLinks;
    if (chainCount == 1) {
        std::memcpy(firstLinkColours, linkColours, sizeof linkColours);
        logReplayEvent(0, 0);
    } else if (chainCount == 2) {
        for (int k = 0; k < 5; ++k)
            if (firstLinkColours[k]) ++stats.firstLinkColour[k];
    }
    return true;
}

void NubiFieldBase::eraseGroup(FieldCell* start, int count)
{
    if (Score::IBase* score = player ? player->getScore() : nullptr)
        score->countErased(start->kind, static_cast<uint32_t>(count));
    const float x = static_cast<float>(start->column - 1) + 0.5f;
    const float y = static_cast<float>(start->row - 3) + 0.5f;
    const int entry = isColourKind(start->kind) ? start->kind : 0;
    erasePositions[entry][0] = x;
    erasePositions[entry][1] = y;
    erasePositions[0][0] = x;
    erasePositions[0][1] = y;
    // The found list is the search's; eraseCell may create objects but never searches.
    for (int i = 0; i < count && i < foundCount; ++i) eraseCell(found[i], 2 * (i % 5));
}

void NubiFieldBase::eraseCell(FieldCell* cell, int delay)
{
    eraseNeighbourGarbage(cellAt(cell->column, cell->row - 1));
    eraseNeighbourGarbage(cellAt(cell->column, cell->row + 1));
    eraseNeighbourGarbage(cellAt(cell->column - 1, cell->row));
    eraseNeighbourGarbage(cellAt(cell->column + 1, cell->row));
    if (Obj::NubiObjBase* object = cell->object) {
        object->setFallDelay(static_cast<float>(delay));
        object->setState(kStateErase);
        countErased();
    }
    if (eraseCallback) eraseCallback(this, cell);
}

void NubiFieldBase::eraseNeighbourGarbage(FieldCell* cell)
{
    if (!cell || !cell->object || !cell->object->isOjama()) return;
    // Already erasing: it stays so, but each further erased neighbour counts it again.
    cell->object->setState(kStateErase);
    countErased();
}

// ---------------------------------------------------------------------------------------
// Chain bookkeeping
// ---------------------------------------------------------------------------------------

void NubiFieldBase::setChainCount(int n)
{
    maxChain = std::max(maxChain, chainCount);
    if (n == 0) endChainBookkeeping();
    chainCount = static_cast<uint8_t>(std::clamp(n, 0, 99));
}

void NubiFieldBase::endChainBookkeeping()
{
    lastChainAtBookkeeping = chainCount;
    chainHintSize = 0;
    offsetReversal = 0;
    offsetFlag = 0;
}

void NubiFieldBase::scoreChain()
{
    if (Score::IBase* score = player ? player->getScore() : nullptr) {
        score->scoreStep(chainCount);
        score->splitStepDigits();
    }
}

uint32_t NubiFieldBase::chainGarbage()
{
    Score::IBase* score = player ? player->getScore() : nullptr;
    return score ? score->garbageFromScore(chainCount, false) : 0;
}

void NubiFieldBase::chainStep()
{
    const uint32_t a = chainGarbage();
    chainGarbageTotal += a;
    onGarbageSent(a);
    reversalThisLink = 0;
    if (chainCount >= 3 && player) {
        const uint32_t p = player->pendingTotal();
        offsetReversal = std::max(offsetReversal, p);
        if ((ruleFlags() & kRuleOffsetProjectile) && p < a && offsetReversal >= 6) {
            reversalThisLink = 1;
            offsetReversal = 0;
        }
    }
    ChainEffectTask::Inputs in;
    in.record.attackFlag = a != 0 ? 1 : 0;
    in.record.amount = a;
    in.record.sentAmount = a;
    in.record.kind = chainCount;
    in.record.hintSize = chainHintSize;
    in.record.chainsCounted = chainsCounted;
    in.record.linkCount = chainCount;
    in.record.linksNeeded = chainHintSize;
    in.player = player;
    in.field = this;
    in.position[0] = erasePositions[0][0];
    in.position[1] = erasePositions[0][1];
    in.reversal = reversalThisLink;
    in.startTick = player ? player->getFrame() : tickCounter;
    in.speed = speedFactor;
    in.seWait = seWaitFrame;
    in.effectWait = effectWaitFrame;
    in.fireWait = fireWaitFrame;
    // Without its task the effect would never clear the busy flag and the chain would
    // stop: a failed creation leaves the flag clear.
    if (new (&workPool) ChainEffectTask(workTasks[0], in)) setEffectBusy(true);
}

void NubiFieldBase::onGarbageSent(uint32_t amount)
{
    const bool blaze = matchContext() && matchContext()->getRule() == 0;
    const bool set = blaze || (amount != 0 && ((player ? player->pendingTotal() : 0) == 0 ||
                                               !(ruleFlags() & kRuleOffsetProjectile)));
    if (set && !offsetFlag) {
        offsetFlag = 1;
        readOpponents();
    }
}

void NubiFieldBase::readOpponents()
{
    offsetReversal = player ? player->pendingTotal() : 0;
    for (int slot = 0; slot < 4; ++slot) {
        Player::IPlayer* p = matchContext() ? matchContext()->getPlayer(slot) : nullptr;
        opponentGauges[slot] = static_cast<uint8_t>(p ? p->getActiveGauge() : 0);
    }
}

void NubiFieldBase::onOffsetAttack(Fire::AttackRecord& record, uint32_t argument)
{
    if (!player) return;
    const uint32_t pending = player->pendingTotal();
    const uint32_t tick = player->getFrame();
    Fire::Manager* launcher = Fire::fireManager();
    // The chain's last hinted link: the field will be still again once its falls are done.
    if (record.linkCount == record.linksNeeded) restEstimate = estimateRest();
    if ((ruleFlags() & kRuleOffsetProjectile) && pending > 0) {
        if (!record.attackFlag) {
            if (record.linkCount < player->getRuleRecord().minAttackChain || !(ruleFlags() & kRuleFieldStartsAttack))
                return;
            record.attackFlag = 1;
        }
        if (matchContext()) matchContext()->setSyncPhase(player->getSlot(), 2);
        if (launcher) launcher->launchOffset(player, record, tick, argument);
        if (!offsetEventLogged) {
            offsetEventLogged = 1;
            logReplayEvent(2, garbageTotalValue());
        }
        if (matchContext())
            if (CutIn::Base* cutIn = matchContext()->getCutInDisplay()) cutIn->offsetCutIn(static_cast<uint8_t>(player->getSlot()), static_cast<int>(pending));
        return;
    }
    if (record.attackFlag) {
        if (matchContext()) matchContext()->setSyncPhase(player->getSlot(), 3);
        if (launcher) launcher->attackAll(player, false, record, tick, argument);
    }
    // In network play (and the replay of a network match) the other players are told when
    // this field is expected to be still, from the chain's last hinted link, instead of when
    // the chain really ends: that frame is known as soon as the link is sent.
    if (NetPlay::isExchangeRunning() && record.linkCount == record.linksNeeded) {
        player->endChainAll(static_cast<uint32_t>(restEstimate));
        restHanded = 1;
    }
}

int32_t NubiFieldBase::estimateRest()
{
    // Extra ticks a column's k-th object of a falling run takes to settle behind the ones below.
    static constexpr int kRunBonus[12] = {0, 1, 2, 4, 5, 6, 7, 8, 9, 8, 10, 9};
    const float step = getSizeScale();
    int eraseMax = 0;
    int bestValue = 0;
    Obj::NubiObjBase* winner = nullptr;
    for (int c = firstColumn; c < storedWidth - 1; ++c) {
        int k = 0;
        float d = 0.0f;
        for (Obj::NubiObjBase* object = heads[c]; object; object = object->getNextInColumn()) {
            const int state = object->getState();
            if (state == kStateErase) {
                k = 0;
                d = 0.0f;
                eraseMax = std::max(eraseMax, object->framesToErase() - 1);
            } else if (state == kStateRest || state == kStateFall) {
                if (!object->getNextInColumn()) {
                    int below = 0;
                    for (Obj::NubiObjBase* o = heads[c]; o && o != object; o = o->getNextInColumn()) {
                        const int s = o->getState();
                        if (s != kStateErase && s != kStateRemoved && s != kStateScatter) ++below;
                    }
                    const int h = playingRows - 2 - below - object->getRow();
                    if (h > 0) {
                        int value = object->framesToLand(static_cast<float>(h), d);
                        if (!(ruleFlags() & kRuleSteppedFall)) value += kRunBonus[std::min(k, 11)];
                        if (!winner || value > bestValue) {
                            winner = object;
                            bestValue = value;
                        }
                    }
                }
                ++k;
                d += step;
            }
            // A gap of a cell and a half or more starts a new run.
            if (Obj::NubiObjBase* above = object->getNextInColumn())
                if (object->getPosition().y - (above->getPosition().y + above->height()) >= 1.5f) {
                    k = 0;
                    d = 0.0f;
                }
        }
    }
    const int settle = winner ? winner->framesToSettle() : 0;
    const uint32_t tick = player ? player->getFrame() : tickCounter;
    return std::max(eraseMax, fireWaitFrame) + settle + bestValue + static_cast<int32_t>(tick) + 1;
}

void NubiFieldBase::refreshChainHint()
{
    ChainSimulate::NubiChainSimulateBase* sim = player ? player->getChainSimulator() : nullptr;
    if (!sim) {
        chainHintShown = 0;
        return;
    }
    // How far the chain now on the field would run from its current link.
    sim->copyFromField(this);
    int32_t garbage = 0;
    const int size = sim->simulate(chainCount, &garbage, nullptr);
    chainHintSize = static_cast<uint8_t>(size < 0 ? 0 : (size > 255 ? 255 : size));
    chainHintGarbage = garbage < 0 ? 0 : static_cast<uint32_t>(garbage);
    if (size > 2) chainHintShown = 0;
    if (size != 0) {
        // The think plans on the field the chain leaves, which the simulator now holds.
        restartThink(2);
        if (ChainSimulate::Entertainment* search = player->getEntertainment()) {
            search->clearSearch();
            search->restart(this);
        }
    }
}

void NubiFieldBase::countErasedForLevel()
{
    if (!player || player->isComputer() || !(ruleFlags() & kRuleFieldCounter)) return;
    const Score::IBase* score = player->getScore();
    if (!score) return;
    const uint32_t sum = levelCounter + score->getStepErased();
    levelCounter = static_cast<uint8_t>(sum > 255 ? 255 : sum);
    // A link may carry the counter past 15 in one step; it still levels up.
    if (levelCounter >= 15) levelUp();
}

const float* NubiFieldBase::getErasePosition(int index) const
{
    return index >= 0 && index < 6 ? erasePositions[index] : erasePositions[0];
}

void NubiFieldBase::clearStats()
{
    stats = Stats{};
    std::memset(firstLinkColours, 0, sizeof firstLinkColours);
}

void NubiFieldBase::endChain()
{
    lastChain = chainCount;
    if (Think::IThink* think = player && player->isComputer() ? player->getThink() : nullptr) {
        think->setExtraDelay(chainCount);
    }
    if (chainCount > 0) {
        logReplayEvent(1, garbageTotalValue());
        ++chainsCounted;
        offsetCredit = 0;
        // In network play the players heard of the rest estimate instead. A chain whose
        // length its hint did not give (no chain simulator, or one that looked less far), or
        // whose last hinted link offset instead of attacking, handed none: without this the
        // garbage its links sent would wait at the other players for ever.
        if (player && !(NetPlay::isExchangeRunning() && restHanded)) player->endChainAll(player->getFrame());
        scriptHook(player && player->isInBlazePhase() ? "phase_blaze_chain_end" : "phase_chain_end");
    }
    for (int k = 0; k < 5; ++k)
        if (chainCount > 2 + k) ++stats.chainsAtLeast[k];
    setChainCount(0);
    chainGarbageTotal = 0;
    offsetEventLogged = 0;
    restHanded = 0;
}

// ---------------------------------------------------------------------------------------
// All clear
// ---------------------------------------------------------------------------------------

bool NubiFieldBase::isAllClear()
{
    if (!(ruleFlags() & kRuleAllClear)) return false;
    const int top = getTopRow();
    for (int c = firstColumn; c < storedWidth - 1; ++c)
        for (Obj::NubiObjBase* object = heads[c]; object; object = object->getNextInColumn())
            if (object->isFieldPiece() && !object->isFalling() && object->getRow() >= top) return false;
    return true;
}

void NubiFieldBase::countAllClear()
{
    if (allClearCount < 999) ++allClearCount;
    allClearFlag = 1;
}

void NubiFieldBase::allClear()
{
    playVoice(18);
    if (lastChain <= 2 && player) voicePlayCharacter(player->getSlot(), 27);
    if (Effect::Base* effect = effects()) effect->allClearFont(playerSlot());
    ++stats.allClears;
    logReplayEvent(7, garbageTotalValue());
    // A pre-built chain of four links waits for the turn's end (not in the Blaze phase).
    if (player && !noAllClearReaction && !player->isInBlazePhase())
        if (ChainSeed::NubiChainSeedBase* seed = seedToCreate()) seed->prepare(4, -1);
}

ChainSeed::NubiChainSeedBase* NubiFieldBase::seedToCreate() const
{
    return player && chainSeedCreation ? player->getChainSeed() : nullptr;
}

void NubiFieldBase::chainAllClearCheck()
{
    if (erasedThisDrop && isAllClear()) {
        countAllClear();
        allClear();
    } else {
        allClearFlag = 0;
    }
    chainPhase = kChainGarbageDrop;
    erasedThisDrop = 0;
    droppedThisPass = 0;
}

// ---------------------------------------------------------------------------------------
// The chain phase machine
// ---------------------------------------------------------------------------------------

void NubiFieldBase::setWait(float ticks)
{
    chainWait = ticks;
    chainWaitStart = ticks;
    chainWaitEnd = static_cast<float>(waitTicks) * speedFactor + ticks;
}

bool NubiFieldBase::tickWait()
{
    ++waitTicks;
    const float f = speedFactor;
    if (f >= 0.0f) {
        if (chainWait <= 0.0f) {
            chainWait = 0.0f;
            return true;
        }
        chainWait -= f;
        return false;
    }
    chainWait -= f;
    return chainWait >= chainWaitEnd;
}

bool NubiFieldBase::isChainPhase(int phase) const
{
    return chainPhase == phase && tickActive && isChainMachineActive() && chainWait <= 0.0f;
}

// A link erases and its effect sends only while no other player is further behind than the
// lead. Everything a link does to another player takes effect a fixed delay later on that
// player's own frame counter (see effectDelay), so a copy still on its way to this frame
// cannot see it early; waiting for it to reach this very frame would stall the local player
// at every link by the time the other cabinet's inputs take to come.
bool NubiFieldBase::lockstepChainGate()
{
    if (!NetPlay::isExchangeRunning() || !matchContext() || !player) return true;
    return matchContext()->isWithinLead(player->getSlot(), static_cast<int>(NetPlay::leadLimit()), false);
}

bool NubiFieldBase::garbageGate()
{
    if (!NetPlay::isExchangeRunning() || !matchContext() || !player) return true;
    return matchContext()->isWithinLead(player->getSlot(), 23, false);
}

void NubiFieldBase::stepChainMachine()
{
    if (!tickWait()) return;
    // Each handler that moves on to the phase its row names lets that phase run at once.
    for (int guard = 0; guard < 12; ++guard) {
        int next;
        switch (chainPhase) {
        case kChainEffectWait: chainEffectWait(); next = kChainFallStart; break;
        case kChainFallStart: chainFallStart(); next = kChainErase; break;
        case kChainErase: chainEraseStep(); next = kChainAllClear; break;
        case kChainAllClear:
            chainAllClearCheck();
            onChainHook(kChainHookA);
            onChainHook(kChainHookB);
            return;
        case kChainHookA: onChainHook(kChainHookA); chainPhase = kChainHookB; next = kChainHookB; break;
        case kChainHookB: onChainHook(kChainHookB); chainPhase = kChainGarbageDrop; next = kChainGarbageDrop; break;
        case kChainGarbageDrop: chainGarbageDrop(); next = kChainGarbageWait; break;
        case kChainGarbageWait: chainPhase = kChainGarbageLanded; next = kChainGarbageLanded; break;
        case kChainGarbageLanded:
            if (!garbageSuppressed && chainGarbageLanded()) handBack();
            return;
        case kChainHandBackWhenStill: chainHandBackWhenStill(); return;
        default: stepExtraChainPhase(chainPhase); return;
        }
        if (!isChainPhase(next)) return;
    }
}

void NubiFieldBase::chainEffectWait()
{
    if (!effectBusy) chainPhase = kChainFallStart;
}

void NubiFieldBase::chainFallStart()
{
    if (erasingPresent || fieldChanged) return;
    startFalls(false);
    if (Score::IBase* score = player ? player->getScore() : nullptr) score->splitScoreDigits();
    chainPhase = kChainErase;
}

void NubiFieldBase::chainEraseStep()
{
    if (fieldChanged) return;
    // Only a step that erases acts on the other players (its link, its attack), so in network
    // play only such a step waits for the others; a plain landing goes on. Outside network
    // play the gate always passes.
    if ((!NetPlay::isExchangeRunning() || eraseCheck(true)) && !lockstepChainGate()) {
        rollbackTick();
        return;
    }
    joinBigGarbage();
    if (!eraseCheck(false)) {
        chainPhase = kChainAllClear;
        endChain();
        return;
    }
    erasedThisDrop = 1;
    droppedThisPass = 1;
    scoreChain();
    chainStep();
    const uint32_t flags = ruleFlags();
    if ((flags & kRuleFieldStartsAttack) && !(flags & kRuleNoThresholdMark) && player &&
        chainCount >= player->getRuleRecord().minAttackChain) {
        player->setChainThreshold(true);
        ++stats.thresholdLinks;
    }
    // A scripted match hears every link of a chain, once the link is scored and sent.
    scriptHook(player && player->isInBlazePhase() ? "phase_blaze_chain_start" : "phase_chain_start");
    chainPhase = kChainEffectWait;
}

void NubiFieldBase::chainGarbageDrop()
{
    if (!garbageGate()) {
        rollbackTick();
        return;
    }
    OjamaGauge::NubiOjamaGaugeBase* gauge = player ? player->getGauge(player->getActiveGauge()) : nullptr;
    if (garbageSuppressed) {
        if (player && player->pendingTotal() > 0) notifyFieldEvent(kFieldEventGarbageDrop, dropMaximum);
    } else {
        previousDropDropped = lastDropDropped;
        lastDropDropped = 0;
        std::memset(sourceCounts, 0, sizeof sourceCounts);
        if (player && !player->getChainThreshold() && gauge && gauge->allFalling() > 0) {
            dropGarbage(garbageKind, dropMaximum);
            lastDropDropped = 1;
        }
    }
    chainPhase = kChainGarbageWait;
}

bool NubiFieldBase::chainGarbageLanded()
{
    if (fieldChanged || !areShakesDone()) return false;
    if (dropChainSeed()) {
        chainPhase = kChainHandBackWhenStill;
        return false;
    }
    return true;
}

bool NubiFieldBase::dropChainSeed()
{
    if (!player || fieldState >= kFieldStopped) return false;
    ChainSeed::NubiChainSeedBase* seed = player->getChainSeed();
    if (!seed || !seed->drop()) return false;
    restartThink(0);
    // The search for the chain hint starts again on the new contents.
    if (ChainSimulate::Entertainment* search = player->getEntertainment()) {
        search->clearSearch();
        search->restart(this);
    }
    return true;
}

void NubiFieldBase::chainHandBackWhenStill()
{
    if (!erasingPresent && !fieldChanged) handBack();
}

void NubiFieldBase::handBack()
{
    joinBigGarbage();
    beginChainPhase(true);
}

} // namespace Nubi::Field
