/*
 * Maps a three-bit selection to nationwide, in-shop and single play, and narrows it by the
 * operator's settings and the link server. update asks availabilityQuery once per call and uses
 * the answer for both the tint and updateChoice. The single bit can sit on top of a versus bit,
 * which then remembers where to return when single is left.
 */
#include "cabinet/Vyn3MatchModeFlitmarkPrjScene.h"

#include "kesto/link/LinkMain.h"
#include "online/BackupRecords.h"
#include "online/KestoManager.h"

namespace {

bool nationwideAllowed() { return operatorSettings.nationwideEnabled != 0; }
bool inStoreAllowed() { return operatorSettings.inStoreEnabled != 0; }

} // namespace

bool (*Vyn3MatchModeFlitmarkPrjScene::availabilityQuery)() = &Vyn3MatchModeFlitmarkPrjScene::versusAvailable;

void Vyn3MatchModeFlitmarkPrjScene::makeRecords()
{
    addChoiceRecords("zenkoku", "tennai", "single");
}

bool Vyn3MatchModeFlitmarkPrjScene::versusAvailable()
{
    const KestoManager* manager = kestoManager;
    return manager && manager->linkClient && manager->linkClient->isServerAvailable();
}

void Vyn3MatchModeFlitmarkPrjScene::setChoicePhases(int phase, const char* prefix)
{
    const uint32_t chosen = selection();
    const bool single = (chosen & kSingle) != 0;
    setOptionPhase(kZenkokuRecord, phase, prefix, !single && (chosen & kNationwide) != 0);
    setOptionPhase(kTennaiRecord, phase, prefix, !single && (chosen & kInStore) != 0);
    setOptionPhase(kSingleRecord, phase, prefix, single);
}

uint32_t Vyn3MatchModeFlitmarkPrjScene::limited(uint32_t selection, bool available) const
{
    if (!nationwideAllowed()) selection &= ~kNationwide;
    if (!inStoreAllowed()) selection &= ~kInStore;
    // The versus bit stays beside single, so the kind chosen earlier is kept while the server is
    // away.
    if (!available) selection |= kSingle;
    return selection;
}

uint32_t Vyn3MatchModeFlitmarkPrjScene::enteredSelection(uint32_t selection, bool available) const
{
    if (!nationwideAllowed()) {
        // Unlike limited, entry swaps a forbidden kind for the other allowed one: nationwide (2)
        // becomes in-shop (1), or single (4) when both are forbidden.
        selection &= ~kNationwide;
        if (inStoreAllowed()) selection |= kInStore;
    }
    if (!inStoreAllowed()) {
        selection &= ~kInStore;
        if (nationwideAllowed()) selection |= kNationwide;
    }
    if (!available || (selection & (kInStore | kNationwide)) == 0) selection |= kSingle;
    return selection;
}

bool Vyn3MatchModeFlitmarkPrjScene::closesChoice(int32_t s) const
{
    return s == 22 || s == kLeavingEntry;
}

int Vyn3MatchModeFlitmarkPrjScene::pressedRecord(uint32_t selection) const
{
    // Single is tested first because a versus bit may be set with it, as in 6.
    if (selection & kSingle) return kSingleRecord;
    if (selection & kNationwide) return kZenkokuRecord;
    if (selection & kInStore) return kTennaiRecord;
    return -1;
}

uint32_t Vyn3MatchModeFlitmarkPrjScene::movedSelection(uint32_t selection, uint32_t keys, bool available) const
{
    uint32_t next = selection;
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
        // The shifts swap the two versus bits: 2 becomes 1 and 1 becomes 2, while single is kept.
        // With single off, a move to a forbidden kind is cleared by limited and the old selection
        // is returned.
        next = (next & kSingle) | ((versus & kInStore) << 1) | ((versus & kNationwide) >> 1);
    }
    next = limited(next, available);
    // A selection of nothing keeps the previous one.
    return next == 0 ? selection : next;
}

void Vyn3MatchModeFlitmarkPrjScene::update(int32_t s)
{
    stepRecords();
    const bool available = availabilityQuery();
    if (s == kChoosing) {
        setRootColour(record(kZenkokuRecord).layer(), available && nationwideAllowed() ? kWhite : kGrey);
        setRootColour(record(kTennaiRecord).layer(), available && inStoreAllowed() ? kWhite : kGrey);
    }
    updateChoice(s, kChoosing, available);
}
