#include "rules/Fire.h"

#include <algorithm>

#include "rules/MatchContext.h"
#include "rules/MatchServices.h"
#include "rules/NubiObjPool.h"
#include "rules/OjamaGauge.h"
#include "rules/PlayerInterface.h"
#include "rules/Score.h"
#include "rules/VoiceGate.h"

namespace Nubi::Fire {

static_assert(sizeof(Obj) <= Nubi::Obj::NubiObjPool::kObjectBytes, "a projectile fits a slot of its field's pool");

namespace {

Manager* g_fireManager = nullptr;

// Waiting and falling garbage of both gauges: what has already arrived at the player.
uint32_t settledTotal(Player::IPlayer* player)
{
    uint32_t sum = 0;
    for (int i = 0; i < 2; ++i)
        if (OjamaGauge::NubiOjamaGaugeBase* gauge = player->getGauge(i)) sum = gauge->add(sum, gauge->allSettled());
    return sum;
}

// The colour index (1 to 5) of the lowest colour of a player's current link; 0 for none.
int lowestLinkColour(Player::IPlayer* player)
{
    Score::IBase* score = player ? player->getScore() : nullptr;
    const uint32_t mask = score ? score->getStepColourMask() : 0;
    for (int k = 0; k < 5; ++k)
        if (mask & (1u << k)) return k + 1;
    return 0;
}

} // namespace

Manager* fireManager() { return g_fireManager; }

// ---------------------------------------------------------------------------------------
// Launcher
// ---------------------------------------------------------------------------------------

Manager::Manager(TaskBase* owner) : WorkClass(owner), ownerTask(owner)
{
    g_fireManager = this;
}

Manager::~Manager()
{
    if (g_fireManager == this) g_fireManager = nullptr;
}

bool Manager::make(Player::IPlayer* sender, Player::IPlayer* target, const AttackRecord& attack,
                   uint32_t startFrame, uint32_t flightFrames, int gaugeIndex, uint8_t fieldFlag, bool fromChain,
                   bool forceSettle)
{
    if (!sender || !target) return false;
    Field::IAttackField* field = target->getField();
    TaskBase* host = field ? field->projectileTask() : nullptr;
    // The slot comes from the pool of the field whose task steps the projectile.
    Nubi::Obj::NubiObjPool* pool = host ? field->projectilePool() : nullptr;
    // A projectile nobody steps would hold its garbage forever.
    if (!host) host = ownerTask;
    Obj* obj = new (pool) Obj(host, sender->getSlot(), target->getSlot(), attack, startFrame, flightFrames, gaugeIndex,
                       fieldFlag, fromChain);
    if (!obj) return false;
    if (NetPlay::isExchangeRunning()) obj->takeLaunchPlace();
    obj->setForceSettle(forceSettle);
    // The launch may already land the projectile, which then deletes itself.
    obj->launch();
    return true;
}

bool Manager::attackAll(Player::IPlayer* sender, bool fromLanding, const AttackRecord& attack, uint32_t startFrame,
                        uint32_t flightFrames)
{
    if (!sender || !matchContext()) return false;
    Field::IAttackField* field = sender->getField();
    bool result = false;
    for (int slot = 0; slot < kMaxPlayers; ++slot) {
        Player::IPlayer* target = matchContext()->getPlayer(slot);
        if (!target || target->getTeam() == sender->getTeam()) continue;
        const int gauge = field ? field->gaugeChoiceFor(slot) : 0;
        const uint8_t flag = field ? field->attackFlag() : 0;
        result = launchAttack(sender, target, attack, startFrame, flightFrames, gauge, flag);
        if (field) field->onAttackSent(slot, attack.kind, flightFrames, fromLanding);
    }
    return result;
}

bool Manager::launchOffset(Player::IPlayer* player, const AttackRecord& attack, uint32_t startFrame,
                           uint32_t flightFrames)
{
    if (!player) return false;
    const bool result =
        launchAttack(player, player, attack, startFrame, flightFrames, player->getActiveGauge(), 1);
    if (Field::IAttackField* field = player->getField())
        field->onAttackSent(player->getSlot(), attack.kind, flightFrames, false);
    player->raiseBlazeLevel();
    return result;
}

bool Manager::launchSelf(Player::IPlayer* player, const AttackRecord& attack, uint32_t startFrame,
                         uint32_t flightFrames)
{
    if (!player) return false;
    const bool result =
        make(player, player, attack, startFrame, flightFrames, player->getActiveGauge(), 0, false, false);
    if (Field::IAttackField* field = player->getField())
        field->onAttackSent(player->getSlot(), attack.kind, flightFrames, false);
    return result;
}

bool Manager::launchAttack(Player::IPlayer* sender, Player::IPlayer* target, const AttackRecord& attack,
                           uint32_t startFrame, uint32_t flightFrames, int gaugeIndex, uint8_t fieldFlag)
{
    return make(sender, target, attack, startFrame, flightFrames, gaugeIndex, fieldFlag, true, false);
}

bool Manager::launchSettle(Player::IPlayer* target, Player::IPlayer* sender, const AttackRecord& attack,
                           uint32_t startFrame, uint32_t flightFrames)
{
    if (!sender) return false;
    const bool result =
        make(sender, sender, attack, startFrame, flightFrames, sender->getActiveGauge(), 0, false, true);
    if (target)
        if (Field::IAttackField* field = target->getField())
            field->onAttackSent(sender->getSlot(), attack.kind, flightFrames, true);
    return result;
}

// ---------------------------------------------------------------------------------------
// Projectile
// ---------------------------------------------------------------------------------------

Obj::Obj(TaskBase* owner, int senderSlot, int targetSlot, const AttackRecord& record, uint32_t start,
         uint32_t flight, int gauge, uint8_t flag, bool chain)
    : PooledWork(owner),
      attack(record),
      sender(static_cast<uint8_t>(senderSlot)),
      target(static_cast<uint8_t>(targetSlot)),
      gaugeIndex(static_cast<uint8_t>(gauge == 1 ? 1 : 0)),
      flightFrames(flight),
      startFrame(start),
      fromChain(chain ? 1 : 0),
      fieldFlag(flag)
{
}

void Obj::takeLaunchPlace()
{
    // A new item starts at the front of its list. The projectiles behind it are already in
    // this order, so it passes those launched later than itself (a tie stays behind the new
    // one: the same sender launched it earlier on the same frame).
    const auto launchedLater = [this](const Obj& other) {
        return other.startFrame != startFrame ? other.startFrame > startFrame : other.sender > sender;
    };
    TaskBase::Work* last = nullptr;
    for (ListObj* item = nextLink; item; item = item->nextLink) {
        const auto* other = dynamic_cast<const Obj*>(item);
        if (!other) continue;
        if (!launchedLater(*other)) break;
        last = static_cast<TaskBase::Work*>(item);
    }
    if (last) runAfter(last);
}

Player::IPlayer* Obj::playerAt(int slot) const
{
    return matchContext() ? matchContext()->getPlayer(slot) : nullptr;
}

bool Obj::sameTeam(Player::IPlayer* a, Player::IPlayer* b) const { return a->getTeam() == b->getTeam(); }

OjamaGauge::NubiOjamaGaugeBase* Obj::targetGauge(Player::IPlayer* targetPlayer) const
{
    // Gauge 1 only collects during the target's Blaze phase; before that it goes to gauge 0.
    int index = gaugeIndex;
    if (index == 1 && (targetPlayer->getActiveGauge() == 0 || !targetPlayer->getGauge(1))) index = 0;
    return targetPlayer->getGauge(index);
}

void Obj::launch()
{
    Player::IPlayer* senderPlayer = playerAt(sender);
    Player::IPlayer* targetPlayer = playerAt(target);
    if (!senderPlayer || !targetPlayer) return;  // the next update deletes the projectile

    if (Field::IAttackField* field = senderPlayer->getField()) {
        senderValue = field->currentValue();
        launchChain = static_cast<uint8_t>(std::clamp(field->chainNumber(), 0, 255));
    }
    launchBlaze = senderPlayer->isInBlazePhase() ? 1 : 0;
    senderPlayer->setAttacking(target, true);

    if (!sameTeam(senderPlayer, targetPlayer)) {
        if (NetPlay::isExchangeRunning()) incomingAdded = 0;
        else if (OjamaGauge::NubiOjamaGaugeBase* gauge = targetGauge(targetPlayer)) gauge->addIncoming(sender, attack.amount);
        senderPlayer->noteAttackedTarget(target);
        // Must stay last: a projectile with no flight time lands here and deletes itself.
        update();
        return;
    }
    if (fromChain) {
        attack.amount -= targetPlayer->offsetPending(attack.amount);
        return;
    }
    if (OjamaGauge::NubiOjamaGaugeBase* gauge = targetGauge(targetPlayer)) gauge->addIncoming(sender, attack.amount);
}

void Obj::update()
{
    // Landing runs the target field's projectile items, this one among them when it lands
    // at its launch (outside that field's own pass): the nested step must neither land it a
    // second time nor delete it under the step that is landing it.
    if (arriving) return;
    Player::IPlayer* senderPlayer = playerAt(sender);
    Player::IPlayer* targetPlayer = playerAt(target);
    if (!senderPlayer || !targetPlayer) {
        delete this;
        return;
    }
    const bool network = NetPlay::isExchangeRunning();

    if (!incomingAdded && targetPlayer->getFrame() >= announceFrame()) {
        incomingAdded = 1;
        if (OjamaGauge::NubiOjamaGaugeBase* gauge = targetGauge(targetPlayer)) gauge->addIncoming(sender, attack.amount);
    }

    if (!hitShown) {
        bool due;
        if (network) {
            due = targetPlayer->getFrame() >= landingFrame();
        } else {
            flightCounter += 1.0f;
            due = flightCounter >= static_cast<float>(flightFrames);
        }
        if (due) {
            hitShown = 1;
            showHit();
            playHitSound(senderPlayer);
            if (!sameTeam(senderPlayer, targetPlayer))
                if (Field::IAttackField* field = targetPlayer->getField()) field->onAttackArriving(attack.kind);
        }
    }

    if (!landed && targetPlayer->getFrame() >= landingFrame() && canLand(senderPlayer, targetPlayer)) {
        arriving = 1;
        arrive();
        arriving = 0;
        landed = 1;
    }

    if (landed && hitShown) delete this;
}

bool Obj::canLand(Player::IPlayer* senderPlayer, Player::IPlayer* targetPlayer)
{
    if (!sameTeam(senderPlayer, targetPlayer)) return true;
    if (!NetPlay::isExchangeRunning()) return true;
    Field::IAttackField* field = targetPlayer->getField();
    return !field || field->mayProcessFrame(landingFrame());
}

void Obj::arrive()
{
    Player::IPlayer* senderPlayer = playerAt(sender);
    Player::IPlayer* targetPlayer = playerAt(target);
    if (!senderPlayer || !targetPlayer) return;

    if (!sameTeam(senderPlayer, targetPlayer)) {
        land();
        Field::IAttackField* field = targetPlayer->getField();
        if (field && field->wantsLandedReaction()) targetPlayer->onAttackLanded();
        return;
    }

    if (!fromChain) {
        if (OjamaGauge::NubiOjamaGaugeBase* gauge = targetGauge(targetPlayer))
            gauge->settleIncoming(sender, forceSettle != 0);
        if (forceSettle) land();
        return;
    }

    // The offset projectile is back: garbage that arrived during its flight is offset before
    // anything goes on to the opponents.
    Player::IPlayer* player = targetPlayer;
    Field::IAttackField* field = player->getField();
    player->offsetReturned();
    if (attack.amount != 0 && settledTotal(player) != 0) {
        attack.amount -= player->offsetPending(attack.amount);
        player->recountGauges(-1);
        player->afterOffset();
    }
    if (attack.amount != 0) {
        attack.sentAmount = attack.amount;
        if (field) {
            field->restoreAttackValues(attack);
            field->notifyFieldEvent(1, -1);
        }
        counterAttack(player);
    } else if (settledTotal(player) == 0) {
        if (field) field->notifyFieldEvent(3, 0);
    }
}

void Obj::land()
{
    Player::IPlayer* senderPlayer = playerAt(sender);
    Player::IPlayer* targetPlayer = playerAt(target);
    if (!senderPlayer || !targetPlayer) return;
    Field::IAttackField* senderField = senderPlayer->getField();

    if (OjamaGauge::NubiOjamaGaugeBase* gauge = targetGauge(targetPlayer))
        gauge->settleIncoming(sender, forceSettle != 0);

    uint32_t flags = fieldFlag;
    // The Blaze family also records whether the sender was in its Blaze phase. A network
    // match records the sender as it was at the launch, the same on every cabinet; a single
    // cabinet as it is now.
    const bool network = NetPlay::isExchangeRunning();
    const bool blazePhase = network ? launchBlaze != 0 : senderPlayer->isInBlazePhase();
    if (matchContext() && matchContext()->getRule() == 0 && blazePhase) flags |= 1u << 8;
    const int chain = network ? launchChain : (senderField ? senderField->chainNumber() : 0);
    targetPlayer->attackHistory().push(sender, chain, attack.amount, flags);

    if (!NetPlay::isExchangeRunning()) {
        const bool stillCurrent = senderField && senderField->isCurrentAttack(attack);
        if (!(stillCurrent && !forceSettle)) senderPlayer->attackEnded(target);
    } else if (forceSettle && senderField) {
        senderField->setLandingFrame(landingFrame());
    }

    senderPlayer->setAttacking(target, false);
    if (Field::IAttackField* targetField = targetPlayer->getField()) targetField->runWorks(2);
}

void Obj::counterAttack(Player::IPlayer* senderPlayer)
{
    if (!senderPlayer) return;
    Field::IAttackField* field = senderPlayer->getField();
    if (field) field->onCounterAttack(attack.amount);
    // The attacks start where the offset projectile landed and fly as long.
    const uint32_t start = landingFrame();
    if (Manager* manager = fireManager()) manager->attackAll(senderPlayer, true, attack, start, flightFrames);
    if (NetPlay::isExchangeRunning() && field && field->agreesToRecordAttack()) senderPlayer->recordAttackFrame(start);
}

void Obj::showHit()
{
    if (!matchContext()) return;
    Effect::Base* effect = matchContext()->getEffectDispatcher();
    if (!effect) return;
    effect->fireHit(sender, target, attack.kind, lowestLinkColour(playerAt(sender)), senderValue);
}

void Obj::playHitSound(Player::IPlayer* senderPlayer)
{
    Field::IAttackField* field = senderPlayer ? senderPlayer->getField() : nullptr;
    if (!field) return;
    voicePlayGated(field->chainVoiceIndex(attack.kind));
}

} // namespace Nubi::Fire
