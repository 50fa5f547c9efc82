/*
 * Runs the card reading display, which is driven by entry state changes and reads no keys. load
 * creates a second scene player from the same project for the registration window and only then
 * adds the records, one of which belongs to that player. update steps both, and when the state
 * differs from lastState_ it opens or closes the records listed for the new state. Callers set the
 * access code text and the window's wording through separate methods.
 */
#include "cabinet/Vyn3KardReadFlitmarkPrjScene.h"

#include "cabinet/Vyn3SystemDisp.h"
#include "graphic/Flitmark/ImageCast.h"
#include "graphic/Flitmark/Text.h"
#include "graphic/FlitmarkCastOps.h"
#include "graphic/FlitmarkScenePlayer.h"
#include "menu/PopupLayer.h"

namespace {

constexpr uint8_t kRegisterDrawLayer = 1;

} // namespace

Vyn3KardReadFlitmarkPrjScene::~Vyn3KardReadFlitmarkPrjScene() { Vyn3KardReadFlitmarkPrjScene::unload(); }

void Vyn3KardReadFlitmarkPrjScene::load(TaskBase* owner, const char* sceneName, uint32_t archive, int layoutEntry,
                                        int packEntry)
{
    unload();
    // The direct base's load is bypassed here, because the window record needs register_ and
    // makeRecords must therefore wait until that player exists.
    FlitmarkPrjScene::load(owner, sceneName, archive, layoutEntry, packEntry);
    if (FlitmarkScenePlayer* scenePlayer = player()) scenePlayer->layer = kDrawLayer;
    if (project()) {
        register_ = new FlitmarkScenePlayer(owner, project(), "vyn3_kard_register");
        register_->layer = kRegisterDrawLayer;
        register_->setVisible(true);
    }
    makeRecords();
}

void Vyn3KardReadFlitmarkPrjScene::unload()
{
    // The records and the register player go before the project they come from.
    Vyn3EntryPrjScene::unload();
    delete register_;
    register_ = nullptr;
}

void Vyn3KardReadFlitmarkPrjScene::makeRecords()
{
    // This order must match the Record enum, and the window is the one record drawn by the
    // register player.
    addRecord("card_waiting", nullptr, nullptr, nullptr);
    addRecord("card_reading", nullptr, nullptr, nullptr);
    addRecord("card_success", "oneshot", nullptr, nullptr);
    addRecord("message_window", nullptr, nullptr, nullptr);
    addRecord("slogo_kard", nullptr, nullptr, nullptr);
    addRecord("window_hint", nullptr, nullptr, nullptr);
    addRecord("index", nullptr, nullptr, nullptr);
    addRecord("index_access_code", nullptr, nullptr, nullptr);
    addRecord("card_access_code", nullptr, nullptr, nullptr);
    addRecord("window", nullptr, nullptr, nullptr, register_);
    lastState_ = 0;
    setAccessCodeText(nullptr);
}

void Vyn3KardReadFlitmarkPrjScene::closeReading(const char* out)
{
    close(kIndexRecord);
    for (int index : {kSlogo, kMessageRecord, kCardWaiting}) {
        // Phase 2 is the out animation, so it has to be chosen before close plays it.
        record(index).setPhaseAnimation(2, out);
        close(index);
    }
}

void Vyn3KardReadFlitmarkPrjScene::closeRegisterWindow() { close(kWindow); }

void Vyn3KardReadFlitmarkPrjScene::update(int32_t s)
{
    stepRecords();
    if (register_) register_->updateScene();
    if (s == lastState_) return;
    switch (s) {
    case 3:
        open(kIndexRecord);
        open(kSlogo);
        open(kMessageRecord);
        break;
    case 5:
        // The card hint opens only when state 5 follows state 3; arriving from elsewhere leaves it
        // as it is.
        if (lastState_ == 3) open(kCardWaiting);
        break;
    case 6:
    case 17:
        open(kWindow);
        break;
    case 8:
        closeReading("out");
        close(kWindow);
        break;
    case 10:
        closeReading("out");
        close(kIndexAccessCode);
        close(kCardAccessCode);
        break;
    case 11:
        close(kIndexRecord);
        closeReading("next");
        break;
    case 16:
        // Same as closeReading with next, except that the index stays open.
        for (int index : {kSlogo, kMessageRecord, kCardWaiting}) {
            record(index).setPhaseAnimation(2, "next");
            close(index);
        }
        break;
    case 12:
        open(kIndexAccessCode);
        open(kCardAccessCode);
        break;
    case 20:
        close(kIndexRecord);
        break;
    case 25:
    case 27:
        closeReading("out");
        close(kIndexAccessCode);
        close(kCardAccessCode);
        close(kWindow);
        if (vyn3SystemDisp) vyn3SystemDisp->closeTimer();
        break;
    default:
        break;
    }
    // States without a case are remembered too, which matters because state 5 looks at the state
    // just before it.
    lastState_ = s;
}

std::string Vyn3KardReadFlitmarkPrjScene::groupAccessCode(const char* text)
{
    // Counted in characters as the code's text cast reads them: a two-byte character of the
    // code page is one, and no blank ever splits it.
    std::string out;
    if (!text) return out;
    const auto* at = reinterpret_cast<const uint8_t*>(text);
    Flitmark::TextCharacter character;
    size_t count = 0;
    for (size_t step; (step = Flitmark::readTextCharacter(at, character)) != 0; at += step, ++count) {
        // The blank goes in before characters 5, 9 and so on, so ABCDEFGHIJ becomes ABCD EFGH IJ
        // and a code of exactly four gets no trailing blank.
        if (count != 0 && count % kCodeGroup == 0) out.push_back(' ');
        out.append(reinterpret_cast<const char*>(at), step);
    }
    return out;
}

void Vyn3KardReadFlitmarkPrjScene::setAccessCodeText(const char* text)
{
    // Stored before the record check, so accessCodeText() gives the grouped code even when there
    // is no cast to draw it.
    codeText_ = groupAccessCode(text);
    if (recordCount() <= kCardAccessCode) return;
    const Flitmark::CastHandle cast = flitFindCast(record(kCardAccessCode).layer(), "access_code_text");
    if (Flitmark::ImageCast* image = cast ? Flitmark::asImageCast(cast.get()) : nullptr) image->setText(codeText_.c_str());
}

void Vyn3KardReadFlitmarkPrjScene::setConfirmText(int variant)
{
    if (recordCount() <= kWindow) return;
    Flitmark::CastHandle cast = flitFindCast(record(kWindow).layer(), "text");
    popupSetImageCell(cast, variant);
}
