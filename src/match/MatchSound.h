#pragma once

#include "rules/MatchServices.h"

#include <cstdint>

struct MatchEntry;

// What the match manager asks of the sound front end for its music and voices: the five
// stream channels (0 the match music, 1-4 the alternative tracks), the four voice channels
// (one per slot) and sound effects. The front-end form forwards to the sound system; tests
// put a recording form in place.

namespace Nubi {

class MatchSound {
public:
    static constexpr int kTracks = 5;

    virtual ~MatchSound() = default;
    // Start (or resume) a stream channel at full level.
    virtual void channelPlay(int channel) = 0;
    // Stop a channel and clear its state.
    virtual void channelRelease(int channel) = 0;
    virtual void channelFadeIn(int channel, int frames) = 0;
    // Ramp a channel to silence; its pause countdown is set to the frames.
    virtual void channelFadeOut(int channel, int frames) = 0;
    // Pause a channel's player at once (its paused flag is set).
    virtual void channelPause(int channel) = 0;
    virtual bool isChannelPaused(int channel) const = 0;
    // The channel's pause countdown in frames (0 none).
    virtual int channelCountdown(int channel) const = 0;
    virtual void setChannelCountdown(int channel, int frames) = 0;
    // Whether the voice channel of a slot still has sound queued.
    virtual bool isVoiceBusy(int channel) const = 0;
    virtual void playVoice(int channel, int32_t cue) = 0;
    // A sound effect; its serial or -1.
    virtual int32_t playSe(int32_t id) = 0;
    virtual void stopSe(int32_t serial) = 0;
};

// The form that drives the game's sound front end (silent when no sound system runs).
class FrontEndMatchSound : public MatchSound {
public:
    void channelPlay(int channel) override;
    void channelRelease(int channel) override;
    void channelFadeIn(int channel, int frames) override;
    void channelFadeOut(int channel, int frames) override;
    void channelPause(int channel) override;
    bool isChannelPaused(int channel) const override;
    int channelCountdown(int channel) const override;
    void setChannelCountdown(int channel, int frames) override;
    bool isVoiceBusy(int channel) const override;
    void playVoice(int channel, int32_t cue) override;
    int32_t playSe(int32_t id) override;
    void stopSe(int32_t serial) override;

    // How often one voice is reported busy at most (the match asks a few times a frame).
    static constexpr uint32_t kVoiceWaitPolls = 1200;

private:
    struct VoiceWait {
        uint32_t serial = 0xFFFFFFFFu;
        uint32_t polls = 0;
    };
    mutable VoiceWait voiceWaits_[4];
};

// Characters 0 to 23 each have two voices: bank n is character n's own, bank n + 24 the
// alternative one a player can choose at character select.
constexpr int kCharacterVoices = 24;
// The voice bank of a character, with its alternative voice or not (a character outside 0 to
// 23 speaks with character 0's voice).
int characterVoiceBank(int character, bool alternative);
// The voice bank of a match entry's character (option bit 0 chooses the alternative voice);
// -1 for an entry without a character.
int entryVoiceBank(const MatchEntry& entry);
// The voice bank that speaks for `character` playing in `slot`: the half of the voice table
// that the slot's match entry's alternative-voice bit chooses; -1 without a character.
int slotVoiceBank(int slot, int character);
// The cue of a voice of a bank: (bank + 1) * 1000 + voice (so a loaded bank answers the cues
// of its own thousand).
int32_t matchVoiceCue(int bank, int voice);

// The gate of the match's sound effects and voices as the rules engine plays them: open in
// replays and the attract demo (where the cabinet's attract-sound setting still mutes them),
// otherwise as the voices switch of the local player's decoration for the match's rule says.
class MatchSoundGate : public SoundGate {
public:
    bool isSeAllowed() override;
    int playSe(int soundId) override;
    void voicePlayCharacter(int slot, int voiceIndex) override;
};

// The sound the match plays through (the front-end form until another is set).
MatchSound& matchSound();
// Put a form in place; null restores the front-end form.
void setMatchSound(MatchSound* sound);

} // namespace Nubi
