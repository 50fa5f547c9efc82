/*
 * Turns a two-bit selection into the three options of this screen and keeps the card ones locked
 * while card play is unavailable. Each update steps the records, asks for availability once, tints
 * the options to match and passes the same answer to updateChoice. The remaining methods are
 * overrides that hold this screen's rules for entering, moving, drawing, pressing and closing the
 * choice.
 */
#include "cabinet/Vyn3KardModeFlitmarkPrjScene.h"

#include "online/KestoManager.h"
#include "platform/vyn/Vyn.h"

void Vyn3KardModeFlitmarkPrjScene::makeRecords()
{
    addChoiceRecords("kard", "guest", "access_code");
}

bool Vyn3KardModeFlitmarkPrjScene::cardPlayAvailable()
{
    const KestoManager* manager = kestoManager;
    return Kard_isDBAlive() && manager && manager->serverOk != 0 && manager->slotFree(KestoManager::kSlotUser);
}

void Vyn3KardModeFlitmarkPrjScene::setChoicePhases(int phase, const char* prefix)
{
    const uint32_t chosen = selection();
    // The access code bit outranks the card bit, so a selection of 3 lights the access code alone.
    const bool access = (chosen & kAccessCode) != 0;
    setOptionPhase(kKardRecord, phase, prefix, !access && (chosen & kCard) != 0);
    setOptionPhase(kGuestRecord, phase, prefix, !access && (chosen & kCard) == 0);
    setOptionPhase(kAccessRecord, phase, prefix, access);
}

uint32_t Vyn3KardModeFlitmarkPrjScene::enteredSelection(uint32_t selection, bool available) const
{
    return available ? selection : 0;
}

const char* Vyn3KardModeFlitmarkPrjScene::inPrefix(bool returning) const
{
    return returning ? "back_in_" : "in_";
}

bool Vyn3KardModeFlitmarkPrjScene::closesChoice(int32_t s) const
{
    return s == 2 || s == 20 || s == kLeavingEntry;
}

int Vyn3KardModeFlitmarkPrjScene::pressedRecord(uint32_t selection) const
{
    return (selection & kAccessCode) ? kAccessRecord : (selection & kCard) ? kKardRecord : kGuestRecord;
}

uint32_t Vyn3KardModeFlitmarkPrjScene::movedSelection(uint32_t selection, uint32_t keys, bool available) const
{
    if (!available) return 0;
    if ((selection & kAccessCode) && (keys & kUpDown)) return selection & ~kAccessCode;
    // The card bit survives a trip to the access code: card (1) goes up to 3 and back to 1, while
    // left or right on 3 gives 2, which returns to guest.
    if (keys & kLeftRight) return selection ^ kCard;
    if (keys & kUpDown) return selection | kAccessCode;
    return selection;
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
    updateChoice(s, kChoosing, enabled);
}
