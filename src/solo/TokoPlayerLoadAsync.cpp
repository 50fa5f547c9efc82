#include "solo/TokoPlayerLoadAsync.h"

#include "match/MatchSetup.h"
#include "match/NubiManager.h"
#include "match/Player.h"
#include "presentation/CutIn2P.h"
#include "presentation/ResultResourceCache.h"
#include "presentation/ResultWindowManager.h"
#include "rules/ColorBuf.h"
#include "rules/NubiFieldBase.h"
#include "rules/VoiceGate.h"
#include "runtime/FileArchive.h"
#include "runtime/SoundSystemXAudio2.h"
#include "solo/TokoPlayerAppear.h"
#include "solo/cNubiToko.h"

#include <cstring>

namespace Nubi::P2P {

namespace {

uint32_t managerBelow(void*, uint32_t n) { return managerInstance ? managerInstance->random(n) : 0; }

} // namespace

TokoPlayerLoadAsync::TokoPlayerLoadAsync(cNubiToko* scene, int carriedWins)
    : TaskBase(2, scene), wins(carriedWins < 0 ? 0 : (carriedWins > Endless::kMaxWins ? Endless::kMaxWins : carriedWins)),
      scene_(scene)
{
    matchSettings.entries[kSlot].character = chooseNext();
    firstOpponent = 1;
    if (scene_) scene_->voiceImages.loadMissing();
}

TokoPlayerLoadAsync::~TokoPlayerLoadAsync()
{
    releaseReads();
    resultWindowsRelease();
}

bool TokoPlayerLoadAsync::isReading() const
{
    for (int i = 0; i < readCount; ++i)
        if (fileIsArchiveBusy(reads[i])) return true;
    return false;
}

void TokoPlayerLoadAsync::releaseReads()
{
    // The archives stay cached for the scene, which holds its own references by now.
    for (int i = 0; i < readCount; ++i) fileCloseArchive(reads[i]);
    readCount = 0;
}

int TokoPlayerLoadAsync::chooseNext() const
{
    return Endless::chooseOpponent(wins, matchSettings.entries[0].character, recent, &managerBelow, nullptr);
}

void TokoPlayerLoadAsync::setUpOpponent()
{
    MatchEntry entry = matchSettings.entries[kSlot];
    entry.slotFlags &= static_cast<uint16_t>(~kSlotEmpty);
    if (firstOpponent) {
        // The carried count shows at once, on the first opponent of the run.
        if (wins > 0 && callback) callback(wins, context);
        firstOpponent = 0;
    } else {
        entry.character = chooseNext();
    }
    entry.options &= static_cast<uint16_t>(~1u);
    const MatchEntry& local = matchSettings.entries[matchSettings.localSlot & 3];
    if (local.comFlags & kComStrongest) {
        entry.comFlags |= kComStrongest;
    } else {
        const int strength = Endless::opponentStrength(characterClass(entry.character), wins);
        entry.comFlags = static_cast<uint16_t>((entry.comFlags & ~kComStrengthMask) | (strength << kComStrengthShift));
    }
    matchSettings.entries[kSlot] = entry;
    nameOpponent();
    if (soundSystem && scene_ && entry.character >= 0 && entry.character < Endless::VoiceImages::kCount) {
        const int c = entry.character;
        // Without an image the bank has nothing to load: the opponent stays silent.
        if (scene_->voiceImages.data[c]) soundSystem->loadVoiceBank(kSlot, c, scene_->voiceImages.data[c], scene_->voiceImages.size[c]);
    }
}

void TokoPlayerLoadAsync::nameOpponent()
{
    // The single play's set-up left entry 1 empty, names and all: the opponent's plate shows
    // the computer name every set-up gives a computer entry. The other entries keep theirs.
    MatchEntry kept[MatchSettings::kEntries];
    std::memcpy(kept, matchSettings.entries, sizeof kept);
    matchSetupFillNames();
    for (int i = 0; i < MatchSettings::kEntries; ++i) {
        if (i == kSlot) continue;
        std::memcpy(matchSettings.entries[i].name, kept[i].name, sizeof kept[i].name);
        std::memcpy(matchSettings.entries[i].secondName, kept[i].secondName, sizeof kept[i].secondName);
    }
}

void TokoPlayerLoadAsync::bringIn()
{
    Manager* manager = scene_ ? scene_->getManager() : nullptr;
    if (!manager) return;
    if (ColorBuf::Base* own = manager->getColourBuffer(1)) {
        ColorBuf::Base* shared = manager->getColourBuffer(0);
        if (firstSequence && shared) own->copyFrom(*shared);
        else own->generateAll(false);
    }
    firstSequence = 0;
    manager->createPlayer(kSlot);
    scene_->createFieldView(kSlot);
    Player::NubiPlayerBase* player = manager->getMatchPlayer(kSlot);
    auto* view = scene_->getFieldView(kSlot);
    if (player && player->getField() && view) new TokoPlayerAppear(view, kSlot);
    else TokoPlayerAppear::startOpponent(kSlot);
    voicePlayCharacter(kSlot, kEntryVoice);
}

void TokoPlayerLoadAsync::update()
{
    Manager* manager = scene_ ? scene_->getManager() : nullptr;
    if (!manager) return;
    switch (state) {
    case kSetUp:
        setUpOpponent();
        // The game played while the network looks for an opponent shows the computer's icon
        // in its result; the seat was empty when the scene loaded its icons.
        scene_->loadArrivingIcon(kSlot);
        // The opponent's pictures are read in the background while the match goes on.
        releaseReads();
        static_assert(cNubi2P::kPlayerArchiveReads <= 4);
        readCount = scene_->loadCharacterResources(kSlot, reads);
        state = kLoading;
        [[fallthrough]];
    case kLoading:
        if (isReading()) return;
        scene_->killFieldView(kSlot);
        manager->removePlayer(kSlot);
        if (CutIn2P* cutIns = scene_->getCutIns()) cutIns->clearSlot(kSlot);
        // The archives are in memory now: opening them reads nothing.
        scene_->openPlayerArchive(kSlot);
        scene_->createPlayerPanel(kSlot);
        // The run ends on this opponent's win: its result picture is read while it plays.
        scene_->preloadResultCharacter(matchSettings.entries[kSlot].character);
        releaseReads();
        state = kWaitMatch;
        [[fallthrough]];
    case kWaitMatch:
        if (!manager->isRunning()) return;
        bringIn();
        state = kPlaying;
        break;
    case kPlaying: {
        Player::NubiPlayerBase* player = manager->getMatchPlayer(kSlot);
        if (!manager->isRunning() || !player || !player->hasLost()) return;
        if (wins < Endless::kMaxWins) ++wins;
        if (callback) callback(wins, context);
        recent[ringIndex] = matchSettings.entries[kSlot].character;
        ringIndex = (ringIndex + 1) % Endless::kRecentOpponents;
        state = kDefeatShown;
        break;
    }
    case kDefeatShown: {
        // Only bit 0 of the sequence counts: the count beside it may stay behind once the queue
        // has taken the voice over, and must not hold the next opponent. The match sound's
        // wait gives up on a voice that never ends (a stalled device).
        if (manager->isSlotVoiceBusy(kSlot)) return;
        state = kSettle;
        break;
    }
    case kSettle: {
        // The human's chain and its attack still flying at the defeated field play out first.
        Player::NubiPlayerBase* human = manager->getMatchPlayer(0);
        const Field::NubiFieldBase* field = human ? human->getFieldConst() : nullptr;
        if (field && field->getChainCount() != 0) return;
        if (human && human->isAttacking(kSlot)) return;
        // The defeated opponent's pictures are let go: the next one's large picture is read
        // for it, not the first opponent's kept for the whole run.
        scene_->resetPlayerFlag(kSlot);
        state = kSetUp;
        break;
    }
    default:
        state = kSetUp;
        break;
    }
}

} // namespace Nubi::P2P
