#pragma once

#include "cabinet/Vyn3EntryPrjScene.h"

// The entry's payment (scene "vyn3_payment"): lives (versus) or time (single) for a credit,
// the card bonus, and the insert-coin hint. The payment can be pressed once the platform has
// reported enough credit (or free play); that stays so for the rest of the screen.
class Vyn3CreditFlitmarkPrjScene : public Vyn3EntryPrjScene {
public:
    static constexpr int32_t kPaying = 23;

    void update(int32_t entryState) override;

    // Whether the card bonus shows: the lives for a credit count one more.
    void setBonus(bool bonus);
    void setSingle(bool single) { single_ = single; }
    bool single() const { return single_; }
    bool bonus() const { return bonus_; }
    bool enough() const { return enough_; }
    bool paid() const { return paid_; }

protected:
    void makeRecords() override;
    // The option phases in the look the credit gives ("on" once it suffices).
    void setChoicePhases(int phase, const char* prefix) override;

private:
    enum Record { kBuyLife, kBuyTime, kKardBonus, kMessageRecord, kIndexRecord };
    void setOptionPhases(int phase, const char* prefix, bool on);
    // Variant 0 of the insert-coin texts while there is no credit, else variant 1.
    void refreshInsertCoin();
    void setNumber(int record, uint32_t value);

    int32_t lastState_ = 0;
    bool single_ = false;
    bool bonus_ = false;
    bool enough_ = false;
    bool pressed_ = false;
    bool paid_ = false;
};
