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

    void update(int32_t entryState) override;

    // The chosen selection once decided, -1 before.
    int32_t result() const { return result_; }
    uint32_t selection() const { return selection_; }
    // Whether the card options can be chosen now.
    static bool cardPlayAvailable();

protected:
    void makeRecords() override;
    void setChoicePhases(int phase, const char* prefix) override;

private:
    enum Record { kKardRecord, kGuestRecord, kAccessRecord, kMessageRecord, kIndexRecord };

    int32_t lastState_ = 0;
    uint32_t selection_ = kCard;
    bool decided_ = false;
    int32_t result_ = -1;
};
