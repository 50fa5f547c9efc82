/*
 * Passes what happens in a field on to its listeners, the replay log, effects, voices and cut-ins.
 * notifyFieldEvent tells the listeners first and then hands events 1 and 2 to logReplayEvent,
 * which builds a record only while a log is recording. The raise and show methods look up the
 * effects, score or match context at the time of the call and skip what is absent, so callers need
 * no checks of their own. Of the field's own state only the listener list, chainHintShown,
 * fieldState and settleWait change here.
 */
#include "rules/NubiFieldBase.h"

#include "rules/ChainSimulate.h"
#include "rules/FieldEventLog.h"
#include "rules/MatchContext.h"
#include "rules/MatchServices.h"
#include "rules/NubiFieldListener.h"
#include "rules/NubiObjBase.h"
#include "rules/Score.h"
#include "rules/VoiceGate.h"
#include "runtime/SceneId.h"

#include <algorithm>

namespace Nubi::Field {

void NubiFieldBase::addListener(NubiFieldListener* listener)
{
    // Null and a full list are ignored without telling the caller. The same listener added twice
    // is stored twice and hears each event twice.
    if (!listener || listenerCount >= kMaxListeners) return;
    listeners[listenerCount++] = listener;
}

void NubiFieldBase::removeListener(NubiFieldListener* listener)
{
    for (int i = 0; i < listenerCount; ++i)
        if (listeners[i] == listener) {
            // The gap is closed by shifting, so the remaining listeners keep their calling order.
            // Only the first match goes.
            for (int k = i; k + 1 < listenerCount; ++k) listeners[k] = listeners[k + 1];
            listeners[--listenerCount] = nullptr;
            return;
        }
}

void NubiFieldBase::notifyFieldEvent(int type, int value)
{
    for (int i = 0; i < listenerCount; ++i) listeners[i]->onFieldEvent(type);
    // Events 1 and 2 go into the replay as kinds 3 and 4; a negative value stands for the
    // chain's garbage total.
    if (type == 1 || type == 2)
        logReplayEvent(type + 2, value < 0 ? garbageTotalValue() : value);
}

void NubiFieldBase::fillFieldEventRecord(Replay::FieldEventRecord& record, int kind, int value)
{
    // Kinds 2 and 3 describe the current link, the other kinds the chain's first link.
    const uint8_t* colours = (kind == 2 || kind == 3) ? linkColours : firstLinkColours;
    int32_t mask = 0;
    // Entry k sets bit k: entries 0 and 2 filled give 1 + 4 = 5.
    for (int k = 0; k < 5; ++k)
        if (colours[k]) mask |= 1 << k;
    record.frame = player ? static_cast<int32_t>(player->getFrame()) : 0;
    record.pieceStartFrame = static_cast<int32_t>(pieceStartTick);
    record.slot = playerSlot();
    record.value = value;
    record.chainCount = chainCount;
    record.colourMask = mask;
    record.kind = kind;
}

void NubiFieldBase::logReplayEvent(int kind, int value)
{
    Replay::FieldEventLog* log = Replay::fieldEventLog();
    // Tested before the record is filled, so a match that is not recorded does none of that work.
    if (!log || !log->isRecording()) return;
    Replay::FieldEventRecord record;
    fillFieldEventRecord(record, kind, value);
    log->logEvent(record);
}

void NubiFieldBase::hideChainHint()
{
    chainHintShown = 0;
    // The search that drew the hint stops with it: a collapsed or blown-away field must not
    // go on to show a hint found on its old contents.
    if (ChainSimulate::Entertainment* search = player ? player->getEntertainment() : nullptr) search->clearSearch();
    for (int i = 0; i < listenerCount; ++i) listeners[i]->onHideChainHint();
}

int NubiFieldBase::playVoice(int index) { return voicePlayGated(index); }

void NubiFieldBase::raisePop(Obj::NubiObjBase* object)
{
    if (Effect::Base* effect = effects())
        effect->pop(playerSlot(), object->getPosition().x, object->getPosition().y, object->getKind());
}

void NubiFieldBase::raiseChainFont(const float* position, int chain)
{
    Effect::Base* effect = effects();
    if (!effect) return;
    const Score::IBase* score = player ? player->getScore() : nullptr;
    // The number is capped to what each style is given: 99 for chains and colour counts, 255 for
    // erased objects. Modes 1 and 2 need a score; without one the plain chain number is shown.
    int number = std::min(chain, 99);
    int style = 0;
    if (chainFontMode == 1 && score) {
        number = static_cast<int>(std::min<uint32_t>(score->getStepColourCount(), 99));
        style = 3;
    } else if (chainFontMode == 2 && score) {
        number = static_cast<int>(std::min<uint32_t>(score->getStepErased(), 255));
        style = 2;
    }
    effect->chainFont(playerSlot(), position[0], position[1], number, style, 0);
}

void NubiFieldBase::raiseFireEffects(int target, int b, int c, bool single)
{
    Effect::Base* effect = effects();
    if (!effect) return;
    if (single) {
        effect->fireNubiFromField(playerSlot(), target, c, b, 0);
        return;
    }
    const Score::IBase* score = player ? player->getScore() : nullptr;
    const uint32_t mask = score ? score->getStepColourMask() : 0;
    for (int colour = 1; colour <= 5; ++colour) {
        // Bit colour - 1 stands for a colour, while erasePositions is indexed by the colour
        // itself: mask 5 fires from positions 1 and 3.
        if (!(mask & (1u << (colour - 1)))) continue;
        const float* p = erasePositions[colour];
        effect->erase(playerSlot(), p[0], p[1], b);
        effect->fireNubi(playerSlot(), target, p[0], p[1], c, b, colour);
    }
}

void NubiFieldBase::raiseChainVoice(int link, int finalLink) { Score::chainVoice(player, link, finalLink); }

void NubiFieldBase::raiseReversalReaction()
{
    if (matchContext() && player)
        if (CutIn::Base* cutIn = matchContext()->getCutInDisplay()) cutIn->chainCutIn(static_cast<uint8_t>(player->getSlot()), 5, 5, 30);
    // The counter-attack voice takes over from a big-chain sequence still waiting to speak.
    if (player) voicePlayCharacter(player->getSlot(), 36, true);
}

void NubiFieldBase::showWin()
{
    if (Effect::Base* effect = effects()) effect->winFont(playerSlot());
    if (matchContext())
        if (CutIn::Base* cutIn = matchContext()->getCutInDisplay()) cutIn->chainCutIn(static_cast<uint8_t>(playerSlot()), 1, 5, 30);
    fieldState = kFieldResultShown;
    settleWait = 0;
}

void NubiFieldBase::showLose()
{
    // In endless play only the local player's field shows it, whichever slot that player has.
    if (matchContext() && matchContext()->getSceneKind() == SceneKind::Endless && playerSlot() != matchContext()->getLocalSlot()) return;
    if (Effect::Base* effect = effects()) effect->loseFont(playerSlot());
    if (matchContext())
        if (CutIn::Base* cutIn = matchContext()->getCutInDisplay()) cutIn->chainCutIn(static_cast<uint8_t>(playerSlot()), 0, 5, 30);
}

int NubiFieldBase::chainVoiceIndex(int kind)
{
    // Kinds 4 to 7 give 12 to 15, smaller kinds give 16 and larger ones stay at 15.
    if (kind < 4) return 16;
    if (kind <= 7) return kind + 8;
    return 15;
}

} // namespace Nubi::Field
