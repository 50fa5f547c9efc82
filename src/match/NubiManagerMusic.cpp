/*
 * Picks the match's background track from the players' states and paces the voices and the end and
 * win sounds, all played through the shared MatchSound. The track choice, the fades and the stops
 * share currentTrack, fadeNesting and musicStopped; once musicStopped is set, selection and fades
 * do nothing. Voices come either from a first-in, first-out queue or from per-slot repeating
 * sequences, and the queue's head waits until its slot is silent in both. The step methods and the
 * track hold-off count calls, so their timing relies on one call a frame.
 */
#include "match/NubiManager.h"

#include "match/MatchSound.h"
#include "match/Player.h"
#include "online/MatchSettings.h"
#include "rules/VoiceGate.h"
#include "runtime/Scene.h"
#include "runtime/SceneId.h"
#include "runtime/SoundSystemXAudio2.h"

#include <initializer_list>

namespace Nubi {

namespace {

constexpr int kTrackNone = 5;
constexpr int kTrackHoldOff = 30;
constexpr int kTrackFade = 16;
constexpr int32_t kSeGameEnd = 59;
constexpr int32_t kSeWin = 58;

} // namespace

// The music request of a player: 1 while it is in its Blaze time, 2 while it is in danger.
int Manager::musicRequestFor(const Player::NubiPlayerBase* player) const
{
    const int level = player->getWarningLevel();
    // Clamps the level to the three known requests: -1 gives 0, and 5 gives 2.
    return level < 0 ? 0 : (level > 2 ? 2 : level);
}

bool Manager::voicesAllowedForRule() const
{
    return matchKind == MatchKind::Replay || sceneKind == SceneKind::AttractDemo || voiceIsEnabled();
}

void Manager::selectMusic()
{
    if (sceneKind == SceneKind::Endless) return;
    // After a track change the next 30 calls only count down, so a request that flickers cannot
    // switch the track every frame.
    if (trackHoldOff > 0) {
        --trackHoldOff;
        return;
    }
    if (musicStopped || !musicOn) return;
    int wanted = 0;
    bool first = false;
    for (Player::NubiPlayerBase* player : matchPlayers) {
        if (!player) continue;
        const int request = musicRequestFor(player);
        // Danger counts only for players on the local team, and only with the team music option
        // on.
        if (request == 2 && !(teamMusicOption && player->getTeam() == localTeam)) continue;
        if (request == 1) first = true;
        else if (request != 0) wanted = request;
    }
    // A request of 1 from any player beats danger, whatever the slot order.
    if (first) wanted = 1;
    if (wanted != currentTrack && fadeNesting == 0) {
        trackHoldOff = kTrackHoldOff;
        MatchSound& sound = matchSound();
        // Only track 0 is faded; the others are released and started outright. The range test
        // skips a currentTrack that has no channel.
        if (currentTrack != 0 && currentTrack < MatchSound::kTracks) sound.channelRelease(currentTrack);
        else if (currentTrack == 0) sound.channelFadeOut(0, kTrackFade);
        if (wanted == 0) sound.channelFadeIn(0, kTrackFade);
        else sound.channelPlay(wanted);
    }
    // Also recorded while a fade-out is held, when nothing is played: musicFadeIn then brings in
    // the newest choice.
    currentTrack = wanted;
}

// Fade-outs nest: only the outermost one touches the sound, and each needs its own musicFadeIn.
// The count stops at 255, since wrapping to 0 would look like no fade at all.
void Manager::musicFadeOut(int frames)
{
    if (musicStopped) return;
    MatchSound& sound = matchSound();
    if (fadeNesting == 0 && currentTrack < MatchSound::kTracks && !sound.isChannelPaused(currentTrack))
        sound.channelFadeOut(currentTrack, frames);
    if (fadeNesting < 0xFF) ++fadeNesting;
}

void Manager::musicFadeIn(int frames)
{
    if (musicStopped || fadeNesting == 0) return;
    --fadeNesting;
    if (fadeNesting != 0 || currentTrack >= MatchSound::kTracks) return;
    MatchSound& sound = matchSound();
    // A paused track resumes with a fade; one chosen during the fade-out is not paused and is
    // started instead.
    if (sound.isChannelPaused(currentTrack)) sound.channelFadeIn(currentTrack, frames);
    else sound.channelPlay(currentTrack);
    if (currentTrack != 0) sound.channelPause(0);
    for (int channel : {2, 3, 1})
        if (channel != currentTrack) sound.channelRelease(channel);
}

void Manager::musicStopAll(bool force)
{
    if (!musicOn) return;
    // Without force, track 0 is left playing.
    if (!force && (musicStopped || currentTrack == 0)) return;
    for (int channel = 0; channel < MatchSound::kTracks; ++channel) matchSound().channelRelease(channel);
    musicStopped = 1;
}

void Manager::musicStop()
{
    if (musicStopped) return;
    musicStopped = 1;
    for (int channel : {0, 4, 2, 3, 1}) matchSound().channelRelease(channel);
}

void Manager::stepChannelCountdowns()
{
    MatchSound& sound = matchSound();
    for (int channel = 0; channel < MatchSound::kTracks; ++channel) {
        const int countdown = sound.channelCountdown(channel);
        if (countdown <= 0) continue;
        sound.setChannelCountdown(channel, countdown - 1);
        // The step from 1 to 0 pauses the channel, so a countdown of 3 pauses on the third call; 0
        // means none is running.
        if (countdown == 1) sound.channelPause(channel);
    }
}

void Manager::stepVoiceSequences()
{
    for (int slot = 0; slot < kMaxPlayers; ++slot) {
        // Byte 0 holds an active bit below the plays left, byte 1 the voice, byte 2 the countdown
        // and byte 3 the interval. Flags of 7 give three plays: 7, 5, 3, then 0.
        uint8_t* record = voiceSequences[slot];
        if (!(record[0] & 1)) continue;
        if (record[2] > 0) --record[2];
        if (record[2] != 0) continue;
        record[2] = record[3];
        voicePlayCharacter(slot, record[1]);
        const int left = (record[0] >> 1) - 1;
        record[0] = left > 0 ? static_cast<uint8_t>((left << 1) | 1) : 0;
    }
}

bool Manager::isSlotVoiceBusy(int slot) const
{
    if (slot < 0 || slot >= kMaxPlayers) return false;
    return (voiceSequences[slot][0] & 1) != 0 || matchSound().isVoiceBusy(slot);
}

bool Manager::queueVoice(int slot, int voice)
{
    // The queue holds four pairs: a fifth is dropped rather than written past the queue.
    if (slot < 0 || slot >= kMaxPlayers || voiceQueueCount >= kVoiceQueueSize) return false;
    voiceQueue[voiceQueueCount++] = {static_cast<uint8_t>(slot), static_cast<uint8_t>(voice)};
    return true;
}

void Manager::stepVoiceQueue()
{
    MatchSound& sound = matchSound();
    if (voiceQueueState == 1 && voiceQueueCount > 0) {
        const int headSlot = voiceQueue[0].slot;
        // The spoken entry keeps its place in the queue until its slot falls silent; the next one
        // can then start in this same call.
        if (!isSlotVoiceBusy(headSlot)) {
            for (int i = 1; i < voiceQueueCount; ++i) voiceQueue[i - 1] = voiceQueue[i];
            --voiceQueueCount;
            voiceQueueState = 0;
        }
    } else if (voiceQueueState == 1) {
        voiceQueueState = 0;
    }
    if (voiceQueueState == 0 && voiceQueueCount > 0) {
        if (voicesOn && voicesAllowedForRule()) {
            const QueuedVoice& head = voiceQueue[0];
            // Cancels the slot's repeating sequence, which would otherwise talk over this voice
            // and keep the slot busy.
            voiceSequences[head.slot][0] &= static_cast<uint8_t>(~1u);
            const Player::IPlayer* player = getPlayer(head.slot);
            const int bank = slotVoiceBank(head.slot, player ? player->getCharacter() : matchSettings.entries[head.slot].character);
            if (bank >= 0) sound.playVoice(head.slot, matchVoiceCue(bank, head.voice));
        }
        // Set even when nothing was played, so muted entries still leave the queue.
        voiceQueueState = 1;
    }
    for (int slot = 0; slot < kMaxPlayers; ++slot) {
        if (!voiceRequests[slot]) continue;
        playGameEndSound();
        voiceRequests[slot] = 0;
    }
}

void Manager::playGameEndSound()
{
    int team = winnerTeam;
    if (team < 0) {
        // A probe may fill in winnerTeam; on a draw it stays negative and the end sound plays.
        decide(true);
        team = winnerTeam;
    }
    const Player::NubiPlayerBase* local = getMatchPlayer(localSlot);
    if (local && team >= 0 && local->getTeam() == team &&
        static_cast<uint32_t>(getGameWins(localSlot)) + 1 >= gamesPerSet && winSoundFlag)
        return;  // the win sound follows
    if (voicesAllowedForRule()) matchSound().playSe(kSeGameEnd);
}

void Manager::playWinSound()
{
    // Set before the tests, so a silent outcome counts as handled too.
    winSoundPlayed = 1;
    const Player::NubiPlayerBase* local = getMatchPlayer(localSlot);
    if (!local || winnerTeam < 0 || local->getTeam() != winnerTeam || !winSoundFlag) return;
    if (!voiceIsEnabled()) return;
    // Attract scenes stay silent when the operator switched attract sound off.
    if (soundIsAttractMuted()) return;
    if (soundSerial >= 0) matchSound().stopSe(soundSerial);
    soundSerial = -1;
    matchSound().playSe(kSeWin);
}

} // namespace Nubi
