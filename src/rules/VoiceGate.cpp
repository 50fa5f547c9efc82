/*
 * Decides whether a voice may sound and passes it to the sound gate. voicePlayGated looks up a
 * sound id by table index, while voicePlayCharacter works from a slot and also needs a running
 * match with voices on and a player with a character. Both depend on voiceIsEnabled.
 */
#include "rules/VoiceGate.h"

#include "rules/MatchContext.h"
#include "rules/MatchServices.h"
#include "rules/PlayerInterface.h"
#include "runtime/SceneId.h"

namespace Nubi {

namespace {

// Entry 11 is the damage sound, 18 the all clear, 26 every tenth speed level; 12 to 16 are
// the hits of attacks by chain length.
constexpr uint16_t kSoundTable[kVoiceTableEntries] = {
    39, 40, 41, 42, 43, 44, 45, 46, 47, 48, 51, 52, 53, 54, 55, 56,
    49, 60, 61, 93, 146, 147, 148, 62, 59, 58, 146, 146, 146, 142, 142, 79,
    80, 81, 82, 83, 84, 85, 86, 87, 88, 89, 90, 91, 92, 143, 144, 145,
};

} // namespace

uint32_t voiceSoundId(int index)
{
    if (index < 0 || index >= kVoiceTableEntries) return kNoSound;
    return kSoundTable[index];
}

bool voiceIsEnabled()
{
    // Replays and the attract demo bypass the sound gate's own setting.
    if (matchContext() && (matchContext()->getMatchKind() == MatchKind::Replay || matchContext()->getSceneKind() == SceneKind::AttractDemo))
        return true;
    return soundGate().isSeAllowed();
}

int voicePlayGated(int index)
{
    const uint32_t id = voiceSoundId(index);
    if (id == kNoSound || !voiceIsEnabled()) return -1;
    return soundGate().playSe(static_cast<int>(id));
}

void voicePlayCharacter(int slot, int voiceIndex, bool clearPending)
{
    if (!matchContext() || !matchContext()->getVoicesOn() || !voiceIsEnabled()) return;
    Player::IPlayer* player = matchContext()->getPlayer(slot);
    if (!player || player->getCharacter() < 0) return;
    // Clears only the pending bit, so a stored 5 becomes 4, and only once the checks above have
    // passed.
    if (clearPending)
        if (uint8_t* sequence = matchContext()->voiceSequence(slot)) sequence[0] &= static_cast<uint8_t>(~1u);
    soundGate().voicePlayCharacter(slot, voiceIndex);
}

void voicePlayChainLink(int slot, int link)
{
    // Links 6 to 17 share voice 28. From 18 on the cut-in appears even when the voice itself is
    // held back.
    if (link < 6) return;
    if (link <= 17) {
        voicePlayCharacter(slot, 28);
        return;
    }
    if (matchContext())
        if (CutIn::Base* cutIn = matchContext()->getCutInDisplay()) cutIn->chainCutIn(static_cast<uint8_t>(slot), 6, 5, 30);
    voicePlayCharacter(slot, 29);
}

} // namespace Nubi
