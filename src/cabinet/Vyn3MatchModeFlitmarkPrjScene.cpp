#include "cabinet/Vyn3MatchModeFlitmarkPrjScene.h"

#include "kesto/link/LinkMain.h"
#include "online/BackupRecords.h"
#include "online/KestoManager.h"
#include "runtime/SoundSystemXAudio2.h"

namespace {

bool nationwideAllowed() { return operatorSettings.nationwideEnabled != 0; }
bool inStoreAllowed() { return operatorSettings.inStoreEnabled != 0; }

} // namespace

bool (*Vyn3MatchModeFlitmarkPrjScene::availabilityQuery)() = &Vyn3MatchModeFlitmarkPrjScene::versusAvailable;

void Vyn3MatchModeFlitmarkPrjScene::makeRecords()
{
    addChoiceRecords("zenkoku", "tennai", "single");
    lastState_ = 0;
    selection_ = kNationwide;
    decided_ = false;
    result_ = -1;
}

bool Vyn3MatchModeFlitmarkPrjScene::versusAvailable()
{
    const KestoManager* manager = kestoManager;
    return manager && manager->linkClient && manager->linkClient->isServerAvailable();
}

void Vyn3MatchModeFlitmarkPrjScene::setChoicePhases(int phase, const char* prefix)
{
    const bool single = (selection_ & kSingle) != 0;
    setOptionPhase(kZenkokuRecord, phase, prefix, !single && (selection_ & kNationwide) != 0);
    setOptionPhase(kTennaiRecord, phase, prefix, !single && (selection_ & kInStore) != 0);
    setOptionPhase(kSingleRecord, phase, prefix, single);
}

uint32_t Vyn3MatchModeFlitmarkPrjScene::limited(uint32_t selection, bool available) const
{
    if (!nationwideAllowed()) selection &= ~kNationwide;
    if (!inStoreAllowed()) selection &= ~kInStore;
    if (!available) selection |= kSingle;
    return selection;
}

void Vyn3MatchModeFlitmarkPrjScene::update(int32_t s)
{
    stepRecords();
    const bool available = availabilityQuery();
    if (s == kChoosing) {
        setRootColour(record(kZenkokuRecord).layer(), available && nationwideAllowed() ? kWhite : kGrey);
        setRootColour(record(kTennaiRecord).layer(), available && inStoreAllowed() ? kWhite : kGrey);
    }
    if (s != lastState_) {
        if (s == kChoosing) {
            if (!nationwideAllowed()) {
                selection_ &= ~kNationwide;
                if (inStoreAllowed()) selection_ |= kInStore;
            }
            if (!inStoreAllowed()) {
                selection_ &= ~kInStore;
                if (nationwideAllowed()) selection_ |= kNationwide;
            }
            if (!available || (selection_ & (kInStore | kNationwide)) == 0) selection_ |= kSingle;
            openChoice("in_");
        } else {
            if (s == 22 || s == 27) closeChoice(s == 27);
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
        int pressed = -1;
        if (selection_ & kSingle) pressed = kSingleRecord;
        else if (selection_ & kNationwide) pressed = kZenkokuRecord;
        else if (selection_ & kInStore) pressed = kTennaiRecord;
        if (pressed < 0) return;
        record(pressed).setPhaseAnimation(0, "press");
        open(pressed);
        decided_ = true;
        soundPlaySe(kSeDecide);
        return;
    }
    const uint32_t before = selection_;
    uint32_t next = selection_;
    if ((next & kSingle) && (keys & kUpDown)) {
        next &= ~kSingle;
        // Leaving single with nothing else chosen lands on nationwide (in-shop when only
        // that is allowed).
        if (next == 0) next = nationwideAllowed() ? kNationwide : kInStore;
    } else if (!(keys & kLeftRight) && (keys & kUpDown)) {
        next |= kSingle;
    }
    if (keys & kLeftRight) {
        const uint32_t versus = next & (kInStore | kNationwide);
        next = (next & kSingle) | ((versus & kInStore) << 1) | ((versus & kNationwide) >> 1);
    }
    next = limited(next, available);
    // A selection of nothing keeps the previous one.
    selection_ = next == 0 ? before : next;
    if (selection_ != before) {
        setChoicePhases(1, "loop_");
        soundPlaySe(kSeCursor);
    }
}
