#include "cabinet/Vyn3KardModeFlitmarkPrjScene.h"

#include "online/KestoManager.h"
#include "platform/vyn/Vyn.h"
#include "runtime/SoundSystemXAudio2.h"

void Vyn3KardModeFlitmarkPrjScene::makeRecords()
{
    addChoiceRecords("kard", "guest", "access_code");
    lastState_ = 0;
    selection_ = kCard;
    decided_ = false;
    result_ = -1;
}

bool Vyn3KardModeFlitmarkPrjScene::cardPlayAvailable()
{
    const KestoManager* manager = kestoManager;
    return Kard_isDBAlive() && manager && manager->serverOk != 0 && manager->slotFree(KestoManager::kSlotUser);
}

void Vyn3KardModeFlitmarkPrjScene::setChoicePhases(int phase, const char* prefix)
{
    const bool access = (selection_ & kAccessCode) != 0;
    setOptionPhase(kKardRecord, phase, prefix, !access && (selection_ & kCard) != 0);
    setOptionPhase(kGuestRecord, phase, prefix, !access && (selection_ & kCard) == 0);
    setOptionPhase(kAccessRecord, phase, prefix, access);
}

void Vyn3KardModeFlitmarkPrjScene::update(int32_t s)
{
    stepRecords();
    const bool enabled = cardPlayAvailable();
    if (s == kChoosing) {
        const uint32_t colour = enabled ? kWhite : kGrey;
        setRootColour(record(kKardRecord).layer(), colour);
        setRootColour(record(kAccessRecord).layer(), colour);
    }
    if (s != lastState_) {
        if (s == kChoosing) {
            if (!enabled) selection_ = 0;
            openChoice(lastState_ == 0 ? "in_" : "back_in_");
        } else {
            if (s == 2 || s == 20 || s == 27) closeChoice(s == 27);
            decided_ = false;
            result_ = -1;
        }
        lastState_ = s;
        return;
    }
    if (s != kChoosing || !isIdle()) return;
    if (decided_) {
        result_ = int32_t(selection_);
        return;
    }
    const uint32_t keys = trigger();
    if (keys & kDecide) {
        const int pressed = (selection_ & kAccessCode) ? kAccessRecord : (selection_ & kCard) ? kKardRecord : kGuestRecord;
        record(pressed).setPhaseAnimation(0, "press");
        open(pressed);
        decided_ = true;
        soundPlaySe(kSeDecide);
        return;
    }
    const uint32_t before = selection_;
    if (!enabled) {
        selection_ = 0;
    } else if ((selection_ & kAccessCode) && (keys & kUpDown)) {
        selection_ &= ~kAccessCode;
    } else if (keys & kLeftRight) {
        selection_ ^= kCard;
    } else if (keys & kUpDown) {
        selection_ |= kAccessCode;
    }
    if (selection_ != before) {
        setChoicePhases(1, "loop_");
        soundPlaySe(kSeCursor);
    }
}
