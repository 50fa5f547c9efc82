#pragma once

#include "platform/audio/AudioKit.h"
#include "runtime/SoundWaveBank.h"

#include <cstddef>
#include <cstdint>

// The sound front end: sound effects from the wave bank held in memory on 16 source voices,
// spoken voices from up to four voice banks on 4 channels, and music streamed on 6 stream
// slots with volume fades. Sounds are numbers: sound-effect ids (entries of the effect bank),
// music ids (entries of the 47-entry music table) and voice cues (bank id + 1 in the
// thousands, the entry below). Requests made in the attract scenes stay silent when the
// operator has switched attract sound off.
//
// All calls come from the main thread. With no audio device or no sound files every call is
// safe and silent: plays answer -1, music stays prepared but unheard.

struct AudioVoice;

constexpr int kSoundStreamSlots = 6;
constexpr int kSoundSeBanks = 6;
constexpr int kSoundSeVoices = 16;
constexpr int kSoundVoiceBankSlots = 4;
constexpr int kSoundVoiceChannels = 4;
constexpr int kSoundSeGroupSlots = 6;
constexpr int kSoundBgmCount = 47;
constexpr int kSoundVoiceBankIds = 73;
constexpr uint32_t kSoundNoSerial = 0xFFFFFFFFu;

// Sound effects with a fixed use.
enum SeId : int32_t {
    kSeDecide = 72,
    kSeCancel = 73,
    kSeCursor = 75,
    kSeCoin1 = 152,
    kSeCoin2 = 153,
};

// Music with a fixed use.
enum BgmId : int32_t {
    kBgmMenu = 1,
    kBgmOnlineMenu = 4,
    kBgmGameOver = 46,
};

class SoundSystemXAudio2 {
public:
    // One stream slot's player and fade.
    struct StreamSlot {
        AudioKit::PlayerHn player = nullptr;
        AudioKit::PlaybackId playbackId = AudioKit::kInvalidPlaybackId;
        int32_t preparedId = -1;
        float volume = 1.0f;
        float fadeStep = 0.0f;
        float fadeTarget = 1.0f;
        int32_t fadeFrames = 0;
    };

    struct VoiceBankSlot {
        WaveBankRecord bank;
        uint8_t* data = nullptr;
        size_t dataSize = 0;
        bool callerOwned = false;
        int32_t bankId = -1;
        uint32_t lastSerial = kSoundNoSerial;
    };

    struct VoiceChannel {
        AudioVoice* voice = nullptr;
        int32_t cue = -1;
        uint32_t serial = kSoundNoSerial;
        int bankSlot = -1;  // the voice-bank slot whose data the voice plays
    };

    SoundSystemXAudio2();
    virtual ~SoundSystemXAudio2();

    // Start the mixer, load the sound-effect bank and start the streaming player. Without the
    // bank file the player is not started and music stays silent.
    void init();
    // Stop and release everything init made.
    void term();
    // Once a frame: the player's server step, stream fades, finished voices released.
    void update();

    // Play effect `id` at `volume`; its serial, or -1. An entry with a loop region repeats it
    // until stopSe (or another effect takes its voice); it never finishes by itself.
    int32_t playSe(int32_t id, float volume);
    // Stop the effect with this serial (-1 is ignored).
    void stopSe(int32_t serial);
    // Whether the effect with this serial still plays (-1: no).
    bool isSePlaying(int32_t serial) const;
    void stopAllSe();

    // Load voice bank `bankId` into `slot`: from its file, or from a whole bank file in memory
    // that the caller owns (`image` of `imageSize` bytes).
    void loadVoiceBank(int slot, int32_t bankId, const void* image = nullptr, size_t imageSize = 0);
    void unloadVoiceBanks();
    // Speak `cue` on `channel`; its serial, or -1.
    int32_t playVoice(int channel, int32_t cue);
    // Stop and release the voice `channel` last started when it speaks `cue`.
    void stopVoice(int channel, int32_t cue);
    void stopAllVoices();

    // A fresh player on `slot` for music `musicId` (nothing starts yet).
    void prepareStream(int slot, int32_t musicId);
    void stopAllStreams();
    // Start `slot`'s prepared music at the slot's volume (music id -1: nothing).
    void playPrepared(int slot);
    // Set the slot's volume now and apply it to the playing music.
    void setStreamVolume(int slot, float volume);

    StreamSlot streams[kSoundStreamSlots];
    WaveBankRecord seBanks[kSoundSeBanks];
    uint8_t* seData[kSoundSeBanks] = {};
    size_t seDataSize[kSoundSeBanks] = {};
    int32_t seGroups[kSoundSeGroupSlots];
    AudioVoice* seVoices[kSoundSeVoices] = {};
    int32_t seIds[kSoundSeVoices];
    uint32_t seSerials[kSoundSeVoices];
    uint32_t nextSeSerial = 0;
    VoiceBankSlot voiceBanks[kSoundVoiceBankSlots];
    VoiceChannel voiceChannels[kSoundVoiceChannels];
    uint32_t nextVoiceSerial = 0;
    AudioKit::VoicePoolHn voicePool = nullptr;
    AudioKit::DbasId dbasId = AudioKit::kInvalidDbasId;

private:
    void resetIds();
    void releaseSeVoice(int index);
    void releaseChannel(int channel);
    // Free a voice-bank slot's data (unless the caller owns it) and entry table, silencing
    // the channels that still play from it.
    void freeVoiceBankSlot(int slot);
};

// Per stream slot: whether the match paused its player, and the fade-out frames last asked.
struct SoundStreamChannel {
    uint8_t paused;
    uint16_t fadeOutFrames;
};

extern SoundSystemXAudio2* soundSystem;
// The master volume (0.8 at start); init puts it on the output, soundApplyMasterVolume again.
extern float soundMasterVolume;
// Set by the in-game scene and replay playback: voices stay silent.
extern bool soundVoicesMuted;
extern SoundStreamChannel soundStreamChannels[kSoundStreamSlots];

// Put soundMasterVolume on the output.
void soundApplyMasterVolume();

// Unless attract-muted, play effect `id` at volume 1.0; its serial or -1.
int32_t soundPlaySe(int32_t id);
// Music on stream slot 0; music that already plays there is not restarted.
void soundPlayBgm(int32_t musicId);
// Unless voices are muted or attract-muted, speak `cue` on `channel`; answers 0.
int32_t soundPlayVoice(int channel, int32_t cue);
void soundStreamChannelPlay(int slot);
void soundStreamChannelRelease(int slot);
void soundStreamChannelFadeIn(int slot, int frames);
void soundStreamChannelFadeOut(int slot, int frames);
// Pause or resume a slot's player where it is (its paused flag follows).
void soundStreamChannelPause(int slot, bool pause);
// Record the sound-effect groups of a request kind in the group list (nothing loads them).
void soundLoadSeGroup(int kind);
// The coin-in hook: kind 1 plays effect 152, kind 2 effect 153, without the attract test.
bool soundCoinInHook(int32_t coinKind);
// Sounds are silent: an attract scene with the operator's attract sound off.
bool soundIsAttractMuted();

// The 8-bit stream file name of music `musicId` (".adx" in place of the table's ".wav");
// false for an id outside the table.
bool soundBgmStreamName(int32_t musicId, char* out, size_t size);
// The file of voice bank `bankId` (ids of 73 or more, and below 0, name bank 0).
void soundVoiceBankPath(int32_t bankId, char* out, size_t size);
// The sound-effect bank's file.
extern const char kSoundSeBankPath[];
