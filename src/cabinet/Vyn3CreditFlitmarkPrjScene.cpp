/*
 * Runs the payment screen from the entry state given to update() each frame. Entering kPaying
 * opens one option with its hints, a decide press plays that option's press animation, and paid()
 * turns true once the layers rest again. Loading rebuilds the records and resets the single and
 * bonus choices, so both must be set after the load and before kPaying is entered.
 */
#include "cabinet/Vyn3CreditFlitmarkPrjScene.h"

#include "graphic/Flitmark/ImageCast.h"
#include "graphic/FlitmarkCastOps.h"
#include "menu/PopupLayer.h"
#include "online/BackupRecords.h"
#include "platform/vyn/Vyn.h"
#include "runtime/SoundSystemXAudio2.h"

#include <cstdio>

namespace {

constexpr uint32_t kSingleMinutesShown = 6;

} // namespace

void Vyn3CreditFlitmarkPrjScene::makeRecords()
{
    // Added in the order of the Record enum, whose values index the table everywhere else.
    addRecord("buy_life", "in_off", "loop_off", "out_off");
    addRecord("buy_time", "in_off", "loop_off", "out_off");
    addRecord("kard_bonus", nullptr, nullptr, nullptr);
    addRecord("message_window", nullptr, nullptr, nullptr);
    addRecord("index_guest", nullptr, nullptr, nullptr);
    lastState_ = 0;
    single_ = false;
    enough_ = pressed_ = paid_ = false;
    // The numbers are written into casts of the layers, so the records must exist first.
    setBonus(false);
    setNumber(kBuyTime, kSingleMinutesShown);
}

void Vyn3CreditFlitmarkPrjScene::setNumber(int index, uint32_t value)
{
    if (index >= recordCount()) return;
    const Flitmark::CastHandle cast = flitFindCast(record(index).layer(), "creadit_num");
    if (Flitmark::ImageCast* image = cast ? Flitmark::asImageCast(cast.get()) : nullptr) {
        // The largest 32-bit value has ten digits, so it fits with its terminator.
        char number[12];
        std::snprintf(number, sizeof number, "%u", value);
        image->setText(number);
    }
}

void Vyn3CreditFlitmarkPrjScene::setBonus(bool bonus)
{
    bonus_ = bonus;
    // The number a credit buys as the play will get it: one to three lives.
    uint64_t lives = uint64_t(operatorSettings.livesPerCredit) + (bonus ? 1 : 0);
    // A setting of 3 with the bonus gives 4 and is held at 3, so the card adds nothing there; a
    // setting of 0 without it is raised to 1.
    if (lives < 1) lives = 1;
    if (lives > 3) lives = 3;
    setNumber(kBuyLife, uint32_t(lives));
}

void Vyn3CreditFlitmarkPrjScene::setOptionPhases(int phase, const char* prefix, bool on)
{
    setOptionPhase(kBuyLife, phase, prefix, on);
    setOptionPhase(kBuyTime, phase, prefix, on);
}

void Vyn3CreditFlitmarkPrjScene::setChoicePhases(int phase, const char* prefix)
{
    setOptionPhases(phase, prefix, enough_);
}

void Vyn3CreditFlitmarkPrjScene::refreshInsertCoin()
{
    const int variant = Credit_isZero() ? 0 : 1;
    for (int index : {kBuyLife, kBuyTime}) {
        if (index >= recordCount()) continue;
        Flitmark::CastHandle cast = flitFindCast(record(index).layer(), "insertcoin_text");
        popupSetImageCell(cast, variant);
    }
}

void Vyn3CreditFlitmarkPrjScene::update(int32_t s)
{
    stepRecords();
    // Kept from before the check so that the frame on which the credit first suffices can be told
    // apart below.
    const bool wasEnough = enough_;
    if (Credit_isFreePlay() || Credit_isGameCostEnough(1)) enough_ = true;
    if (s != lastState_) {
        if (s == kPaying) {
            refreshInsertCoin();
            // The names are set before open(), so the layers come in with the look of the present
            // credit.
            setOptionPhases(0, "in_", enough_);
            setOptionPhases(1, "loop_", enough_);
            open(single_ ? kBuyTime : kBuyLife);
            if (bonus_) open(kKardBonus);
            open(kMessageRecord);
            open(kIndexRecord);
        } else if (s == 24 || s == 27) {
            closeChoice(s == 27);
        }
        // A state change drops any press or payment and ends the frame, so keys are read on a
        // later frame at the earliest.
        pressed_ = paid_ = false;
        lastState_ = s;
        return;
    }
    if (s != kPaying) return;
    // The "on" look as soon as the credit suffices, also while an animation plays.
    if (enough_ && !wasEnough) setOptionPhases(1, "loop_", true);
    // This wait serves twice: no key is taken while the screen comes in, and paid_ is held back
    // until the press has played.
    if (!isIdle()) return;
    refreshInsertCoin();
    if (pressed_) {
        paid_ = true;
        return;
    }
    if ((trigger() & kDecide) && enough_) {
        const int pressed = single_ ? kBuyTime : kBuyLife;
        record(pressed).setPhaseAnimation(0, "press");
        open(pressed);
        pressed_ = true;
        soundPlaySe(kSeDecide);
    }
}
