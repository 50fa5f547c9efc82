#include "match/MatchSound.h"

#include "match/NubiManager.h"
#include "online/MatchSettings.h"
#include "rules/PlayerInterface.h"
#include "runtime/PlayerTable.h"
#include "runtime/SoundSystemXAudio2.h"

namespace Nubi {

namespace {

FrontEndMatchSound g_frontEnd;
MatchSound* g_sound = &g_frontEnd;

bool validChannel(int channel) { return channel >= 0 && channel < kSoundStreamSlots; }

} // namespace

MatchSound& matchSound() { return *g_sound; }
void setMatchSound(MatchSound* sound) { g_sound = sound ? sound : &g_frontEnd; }

int characterVoiceBank(int character, bool alternative)
{
    const int c = character >= 0 && character < kCharacterVoices ? character : 0;
    return alternative ? c + kCharacterVoices : c;
}

int entryVoiceBank(const MatchEntry& entry)
{
    if (entry.character < 0) return -1;
    return characterVoiceBank(entry.character, (entry.options & kOptionAlternativeVoice) != 0);
}

int slotVoiceBank(int slot, int character)
{
    if (slot < 0 || slot >= 4 || character < 0) return -1;
    const MatchEntry& entry = matchSettings.entries[slot];
    // The voice loaded for the slot is the entry's half of the voice table (cNubi2P loads
    // entryVoiceBank): a cue of the other half would find no bank.
    return characterVoiceBank(character, (entry.options & kOptionAlternativeVoice) != 0);
}

int32_t matchVoiceCue(int bank, int voice) { return (bank + 1) * 1000 + voice; }

bool MatchSoundGate::isSeAllowed()
{
    // The voices switch of the local player's decoration for the match's rule; a rule without
    // a decoration has no switch, and its voices play.
    const int record = decorationRecordOfRule(matchSettings.rule);
    return record < 0 || playerTable.entries[0].game.decoration[record].voicesOn != 0;
}

int MatchSoundGate::playSe(int soundId) { return matchSound().playSe(soundId); }

void MatchSoundGate::voicePlayCharacter(int slot, int voiceIndex)
{
    if (slot < 0 || slot >= 4) return;
    const Player::IPlayer* player = managerInstance ? managerInstance->getPlayer(slot) : nullptr;
    const int character = player ? player->getCharacter() : matchSettings.entries[slot].character;
    if (character < 0 || character >= kCharacterVoices) return;
    matchSound().playVoice(slot, matchVoiceCue(slotVoiceBank(slot, character), voiceIndex));
}

void FrontEndMatchSound::channelPlay(int channel) { soundStreamChannelPlay(channel); }
void FrontEndMatchSound::channelRelease(int channel) { soundStreamChannelRelease(channel); }
void FrontEndMatchSound::channelFadeIn(int channel, int frames) { soundStreamChannelFadeIn(channel, frames); }
void FrontEndMatchSound::channelFadeOut(int channel, int frames) { soundStreamChannelFadeOut(channel, frames); }

void FrontEndMatchSound::channelPause(int channel)
{
    if (!validChannel(channel)) return;
    soundStreamChannelPause(channel, true);
    soundStreamChannels[channel].fadeOutFrames = 0;
}

bool FrontEndMatchSound::isChannelPaused(int channel) const
{
    return validChannel(channel) && soundStreamChannels[channel].paused != 0;
}

int FrontEndMatchSound::channelCountdown(int channel) const
{
    return validChannel(channel) ? soundStreamChannels[channel].fadeOutFrames : 0;
}

void FrontEndMatchSound::setChannelCountdown(int channel, int frames)
{
    if (validChannel(channel)) soundStreamChannels[channel].fadeOutFrames = static_cast<uint16_t>(frames < 0 ? 0 : frames);
}

bool FrontEndMatchSound::isVoiceBusy(int channel) const
{
    if (!soundSystem || channel < 0 || channel >= kSoundVoiceChannels) return false;
    const uint32_t serial = soundSystem->voiceChannels[channel].serial;
    if (serial == kSoundNoSerial) return false;
    // The game waits for a loser's voice before it goes on. A voice that never ends (an audio
    // device that stopped taking sound, a frame loop that no longer updates the sound) must
    // not hold the match forever: after kVoiceWaitPolls asks about one voice it counts as over.
    VoiceWait& wait = voiceWaits_[channel];
    if (wait.serial != serial) {
        wait.serial = serial;
        wait.polls = 0;
    }
    if (wait.polls >= kVoiceWaitPolls) return false;
    ++wait.polls;
    return true;
}

void FrontEndMatchSound::playVoice(int channel, int32_t cue) { soundPlayVoice(channel, cue); }
int32_t FrontEndMatchSound::playSe(int32_t id) { return soundPlaySe(id); }

void FrontEndMatchSound::stopSe(int32_t serial)
{
    if (soundSystem && serial >= 0) soundSystem->stopSe(serial);
}

} // namespace Nubi
