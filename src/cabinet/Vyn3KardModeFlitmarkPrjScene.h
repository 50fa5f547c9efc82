#pragma once

#include "cabinet/Vyn3EntryPrjScene.h"

// The entry's first choice (scene "vyn3_kard_or_guest"): play with the player card, as a
// guest, or show the card's access code. Without the card database or the online service
// the card options are grey and the choice stays on guest.
class Vyn3KardModeFlitmarkPrjScene : public Vyn3EntryPrjScene {
public:
    // Bits of the selection; neither is the guest.
    static constexpr uint32_t kCard = 1u << 0;
    static constexpr uint32_t kAccessCode = 1u << 1;
    // The entry state this screen chooses in.
    static constexpr int32_t kChoosing = 1;

    Vyn3KardModeFlitmarkPrjScene() : Vyn3EntryPrjScene(kCard) {}

    void update(int32_t entryState) override;

    // Whether the card options can be chosen now.
    static bool cardPlayAvailable();

protected:
    void makeRecords() override;
    void setChoicePhases(int phase, const char* prefix) override;
    uint32_t enteredSelection(uint32_t selection, bool available) const override;
    const char* inPrefix(bool returning) const override;
    bool closesChoice(int32_t s) const override;
    int pressedRecord(uint32_t selection) const override;
    uint32_t movedSelection(uint32_t selection, uint32_t keys, bool available) const override;

private:
    enum Record { kKardRecord, kGuestRecord, kAccessRecord, kMessageRecord, kIndexRecord };
};
