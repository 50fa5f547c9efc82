#pragma once

#include "platform/audio/AudioFormat.h"

#include <atomic>
#include <cstdint>

// The mixer: source voices summed into one 48 kHz stereo output. It stands where the game
// expects an audio engine with a mastering voice and source voices.
//
// A voice plays either one buffer of sample data held by its owner (PCM or ADPCM, decoded
// as it is mixed, once or around a loop region until it is stopped) or a stream ring that a decoder thread fills. Every source is resampled
// to 48 kHz by linear interpolation (a 48 kHz source passes through untouched), sent to the
// six speakers of its output matrix, of which speakers 0 and 1 are the stereo output, and
// scaled by the master volume.
//
// The output goes to one SDL audio device, or, in offline mode, only to audioMixRender so
// that tests hear exactly the samples the game would play. All calls are safe from any
// thread; the state is guarded against the audio thread by one lock, and the audio callback
// neither allocates nor waits on anything but that lock.

constexpr uint32_t kAudioOutputRate = 48000;
constexpr int kAudioOutputChannels = 2;
// The speakers an output matrix addresses (front left and right, centre, low frequency,
// back left and right).
constexpr int kAudioMatrixSpeakers = 6;
// Voices that can exist at once.
constexpr int kAudioVoiceCount = 48;

struct AudioVoice;

// A ring of interleaved float sample frames from one writer thread to the mixer.
struct AudioRing {
    float* samples = nullptr;       // capacity * channels floats, owned by the writer's owner
    uint32_t capacity = 0;          // frames
    uint32_t channels = 0;          // 1 or 2
    std::atomic<uint64_t> written{0};  // frames ever written
    std::atomic<uint64_t> read{0};     // frames ever read
    std::atomic<bool> finished{false}; // the writer has written its last frame

    uint32_t available() const { return static_cast<uint32_t>(written.load() - read.load()); }
    uint32_t space() const { return capacity - available(); }
    // Drop everything (only while neither side runs).
    void clear()
    {
        written.store(0);
        read.store(0);
        finished.store(false);
    }
};

// Test hook: true makes audioMasteringVoiceCreate open no device (the output is heard only
// through audioMixRender). Set before the engine is made.
void audioSetOfflineMode(bool offline);
bool audioOfflineMode();

// Start the engine (SDL's audio support unless offline). False when it cannot start.
bool audioEngineCreate();
// Close the device, destroy every voice and stop the engine.
void audioEngineDestroy();
bool audioEngineExists();

// Open the output device (48 kHz stereo); false when none can be opened. In offline mode
// it always succeeds and opens nothing.
bool audioMasteringVoiceCreate();
void audioMasteringVoiceDestroy();
bool audioMasteringVoiceExists();
void audioMasteringVoiceSetVolume(float volume);
float audioMasteringVoiceGetVolume();

// A voice for one buffer in `format`; null when the engine is missing, the format is not
// playable or every voice is taken. It starts stopped, at volume 1.0, with silent outputs.
AudioVoice* audioVoiceCreate(const AudioWaveFormat& format, float maxFrequencyRatio);
// A voice that plays `ring` (sampled at `sampleRate`); the ring must outlive the voice.
AudioVoice* audioStreamVoiceCreate(AudioRing* ring, uint32_t sampleRate);
// Stop the voice and free it; after the call the mixer no longer touches its data.
void audioVoiceDestroy(AudioVoice* voice);
// Levels of the voice's source channels to the speakers: `levels[speaker * sourceChannels
// + channel]`; only the voice's own channel count is accepted.
bool audioVoiceSetOutputMatrix(AudioVoice* voice, uint32_t sourceChannels, uint32_t speakers, const float* levels);
// Queue the voice's one buffer (the data stays the caller's until the voice is destroyed or
// has played it); false when a buffer is already queued or the voice plays a stream. With a
// loop region (`loopLength` frames from frame `loopBegin`), the voice goes back to the
// region's first frame each time it reaches the region's end, for as long as it exists: it
// never plays to its end by itself. A region of length 0 or reaching past the buffer's frames
// is no loop: the buffer plays once.
bool audioVoiceSubmitBuffer(AudioVoice* voice, const void* data, uint32_t bytes, uint32_t loopBegin = 0,
                            uint32_t loopLength = 0);
void audioVoiceStart(AudioVoice* voice);
// Pause the voice where it is; Start resumes it.
void audioVoiceStop(AudioVoice* voice);
void audioVoiceSetVolume(AudioVoice* voice, float volume);
float audioVoiceGetVolume(const AudioVoice* voice);
// Buffers not yet played to their end (0 or 1; a looping buffer counts 1 until the voice is
// destroyed; a stream voice counts 1 until its ring is finished and drained).
uint32_t audioVoiceBuffersQueued(const AudioVoice* voice);
// Source frames the voice has played so far.
uint64_t audioVoiceFramesPlayed(const AudioVoice* voice);

// The offline entry: mix `frames` frames of interleaved stereo float into `out`, exactly as
// the device callback does.
void audioMixRender(float* out, uint32_t frames);
// How many voices exist (for tests).
int audioVoicesInUse();
