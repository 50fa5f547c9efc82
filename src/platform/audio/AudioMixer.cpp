/*
 * Sums a fixed set of voices into interleaved stereo floats, reading PCM, MS ADPCM or a ring that
 * a decoder fills, and resampling by linear interpolation. The engine has to exist before the
 * mastering voice or a source voice can be created; a voice then gets its buffer or ring, its
 * levels and a start. SDL's callback and audioMixRender both pull output through mixLocked, which
 * advances each playing voice. One mutex guards the engine state, the voices and the scratch
 * buffer, while a ring's counters are atomics shared with its producer outside that mutex.
 */
#include "platform/audio/AudioMixer.h"

#include <SDL.h>

#include <algorithm>
#include <cstring>
#include <mutex>

// [SECTION] Voice state

struct AudioVoice {
    bool inUse = false;
    bool running = false;
    bool isStream = false;
    float volume = 1.0f;
    // Levels of source channels 0 and 1 to speakers 0 and 1 (the stereo output); the other
    // speakers have no output here.
    float level[kAudioOutputChannels][kAudioMaxChannels] = {};
    // Set for buffer voices only. A stream voice keeps whatever the slot held before, so isStream
    // has to be tested before the format is looked at.
    AudioWaveFormat format;
    uint32_t channels = 0;
    uint64_t step = 0;  // source frames per output frame, 32.32 fixed point

    // One buffer.
    const uint8_t* data = nullptr;
    uint32_t bytes = 0;
    uint64_t totalFrames = 0;
    // Stays set after the buffer has played out; taking the slot anew clears it, so a voice
    // accepts one buffer in its life.
    bool queued = false;
    uint64_t fetched = 0;  // source frames taken from the buffer or ring
    // The frames loopBegin .. loopEnd - 1 repeat while the voice plays; loopEnd 0: no loop.
    uint64_t loopBegin = 0;
    uint64_t loopEnd = 0;

    // ADPCM: the decoded block the next frames come from.
    int16_t block[kMsAdpcmMaxBlockSamples * kAudioMaxChannels];
    uint32_t blockSamples = 0;  // frames of a whole block
    // Frames the last decode gave, which can be fewer than blockSamples when the buffer ends in a
    // short block.
    uint32_t blockFrames = 0;
    uint32_t blockNext = 0;
    // The block to decode next, one past the block now held in `block`.
    uint64_t blockIndex = 0;

    // A stream ring.
    AudioRing* ring = nullptr;

    // The resampler: s0 is the current source frame, s1 the next, pos the fraction between.
    float s0[kAudioMaxChannels] = {};
    float s1[kAudioMaxChannels] = {};
    bool s0Valid = false;
    bool s1Valid = false;
    // Set once the last source frame has been passed; only resetPlayback clears it.
    bool ended = false;
    // 32.32 fixed point like step. A value of kOne or more means whole source frames are still to
    // be fetched before the next output frame.
    uint64_t pos = 0;
    uint64_t played = 0;
};

namespace {

constexpr uint64_t kOne = 1ull << 32;
constexpr uint32_t kMixChunk = 1024;

// Everything here except the lock itself is read and written under the lock, and the voices live
// in place, so a voice handle is a pointer into this array.
struct Mixer {
    std::mutex lock;
    bool engine = false;
    bool mastering = false;
    bool sdlAudioStarted = false;
    SDL_AudioDeviceID device = 0;
    float masterVolume = 1.0f;
    AudioVoice voices[kAudioVoiceCount];
    float scratch[kMixChunk * kAudioOutputChannels];
};

Mixer& mixer()
{
    static Mixer* instance = new Mixer();  // lives for the process: the audio thread may outlast statics
    return *instance;
}

bool g_offline = false;

// Underrun means no frame yet, try again later; End is final. Only the stream reader returns
// Underrun.
enum class Fetch { Frame, End, Underrun };

// Source frame readers, one per kind of voice, so the mixing loop has no format branches.
inline float pcm16Sample(const uint8_t* frame, uint32_t channel)
{
    // The two bytes are joined low byte first and the int16_t cast brings the sign back: bytes 00
    // 80 give 0x8000, which is -32768 and so -1.0.
    return static_cast<float>(static_cast<int16_t>(frame[2 * channel] | (frame[2 * channel + 1] << 8))) *
           (1.0f / 32768.0f);
}

inline float pcm8Sample(const uint8_t* frame, uint32_t channel)
{
    // 8-bit samples are unsigned with silence at 128: 0 becomes -1.0, 128 becomes 0 and 255
    // becomes about 0.992.
    return static_cast<float>(static_cast<int32_t>(frame[channel]) - 128) * (1.0f / 128.0f);
}

// Whole PCM frames in memory, each channel's sample read by `Sample`.
template <float (*Sample)(const uint8_t*, uint32_t)>
struct FetchPcm {
    static Fetch next(AudioVoice& v, float out[kAudioMaxChannels])
    {
        // Tested before the end check, so a loop that reaches the buffer's last frame wraps
        // instead of ending. With a loop of 100 to 400, frame 399 is followed by frame 100.
        if (v.loopEnd != 0 && v.fetched == v.loopEnd)
            v.fetched = v.loopBegin;
        if (v.fetched >= v.totalFrames)
            return Fetch::End;
        const uint8_t* p = v.data + v.fetched * v.format.blockAlign;
        for (uint32_t c = 0; c < v.channels; ++c)
            out[c] = Sample(p, c);
        ++v.fetched;
        return Fetch::Frame;
    }
};

using FetchPcm16 = FetchPcm<pcm16Sample>;
using FetchPcm8 = FetchPcm<pcm8Sample>;

struct FetchAdpcm {
    // Decode the block at blockIndex and make it the current one; false when it holds nothing.
    static bool decodeBlock(AudioVoice& v)
    {
        // The offset must lie inside the buffer, because the unsigned subtraction below would wrap
        // otherwise. With 1024-byte blocks and 2500 bytes, block 2 starts at 2048 and gets the
        // remaining 452 bytes.
        const uint64_t offset = v.blockIndex * v.format.blockAlign;
        const uint64_t bytes = std::min<uint64_t>(v.format.blockAlign, v.bytes - offset);
        v.blockFrames = msAdpcmDecodeBlock(v.data + offset, static_cast<size_t>(bytes), v.channels, v.block);
        v.blockNext = 0;
        ++v.blockIndex;
        return v.blockFrames != 0;
    }

    static Fetch next(AudioVoice& v, float out[kAudioMaxChannels])
    {
        if (v.loopEnd != 0 && v.fetched == v.loopEnd) {
            // Back to the loop's first frame: every block starts afresh from its preamble, so
            // decoding the block that holds it and skipping to it gives exactly that frame.
            v.blockIndex = v.loopBegin / v.blockSamples;
            if (!decodeBlock(v))
                return Fetch::End;
            // With 500 frames a block and loopBegin 1200, block 2 is decoded and its first 200
            // frames are skipped.
            v.blockNext = static_cast<uint32_t>(v.loopBegin % v.blockSamples);
            v.fetched = v.loopBegin;
        }
        if (v.fetched >= v.totalFrames)
            return Fetch::End;
        // resetPlayback leaves both counts at 0, so the first fetch comes through here and decodes
        // block 0.
        if (v.blockNext >= v.blockFrames && !decodeBlock(v))
            return Fetch::End;
        const int16_t* s = v.block + v.blockNext * v.channels;
        for (uint32_t c = 0; c < v.channels; ++c)
            out[c] = static_cast<float>(s[c]) * (1.0f / 32768.0f);
        ++v.blockNext;
        ++v.fetched;
        return Fetch::Frame;
    }
};

struct FetchStream {
    static Fetch next(AudioVoice& v, float out[kAudioMaxChannels])
    {
        AudioRing& ring = *v.ring;
        const uint64_t read = ring.read.load(std::memory_order_relaxed);
        if (read >= ring.written.load(std::memory_order_acquire))
            return ring.finished.load(std::memory_order_acquire) ? Fetch::End : Fetch::Underrun;
        // The counters run on without wrapping at the capacity; the remainder picks the slot. With
        // a capacity of 16384, read 20000 is slot 3616.
        const float* s = ring.samples + (read % ring.capacity) * ring.channels;
        for (uint32_t c = 0; c < v.channels; ++c)
            out[c] = s[c];
        // Stored with release order after the samples are copied out, so a producer that loads
        // `read` with acquire order cannot reuse the slot while it is still being read.
        ring.read.store(read + 1, std::memory_order_release);
        ++v.fetched;
        return Fetch::Frame;
    }
};

// Add `frames` output frames of one voice into `out`.
template <typename Source>
void mixVoiceFrom(AudioVoice& v, float* out, uint32_t frames)
{
    const uint32_t channels = v.channels;
    // The first index is the speaker and the second the source channel, so g01 carries the right
    // source channel to the left speaker.
    const float g00 = v.volume * v.level[0][0];
    const float g01 = v.volume * v.level[0][1];
    const float g10 = v.volume * v.level[1][0];
    const float g11 = v.volume * v.level[1][1];
    for (uint32_t i = 0; i < frames; ++i) {
        // Each pass shifts s1 into s0 and fetches a new s1. At the start pos is 2.0: the first
        // pass puts frame 0 in s1, the second moves it to s0 and loads frame 1, leaving pos at 0.
        while (v.pos >= kOne) {
            float next[kAudioMaxChannels] = {};
            const Fetch got = Source::next(v, next);
            // Nothing of the voice has changed yet, so the next mix repeats this same fetch. The
            // rest of this chunk gets nothing from the voice.
            if (got == Fetch::Underrun)
                return;  // the decoder is behind: hold here and go on when it catches up
            v.pos -= kOne;
            v.s0[0] = v.s1[0];
            v.s0[1] = v.s1[1];
            v.s0Valid = v.s1Valid;
            v.s1[0] = next[0];
            v.s1[1] = next[1];
            // At the end s1 becomes zeros marked invalid: the last frame fades towards silence,
            // and the next shift makes s0 invalid, which ends the voice.
            v.s1Valid = got == Fetch::Frame;
            if (v.s0Valid)
                ++v.played;
        }
        if (!v.s0Valid) {
            v.ended = true;
            return;
        }
        // A 48 kHz source has no fraction: its samples pass through exactly.
        const float frac = static_cast<float>(static_cast<uint32_t>(v.pos)) * (1.0f / 4294967296.0f);
        // pos is below kOne here, so its low 32 bits are the whole fraction. With s0 at 0.2, s1 at
        // 0.6 and a fraction of 0.25, the result is 0.3.
        const float x0 = v.s0[0] + (v.s1[0] - v.s0[0]) * frac;
        const float x1 = channels > 1 ? v.s0[1] + (v.s1[1] - v.s0[1]) * frac : 0.0f;
        out[2 * i] += g00 * x0 + g01 * x1;
        out[2 * i + 1] += g10 * x0 + g11 * x1;
        // A step of 1.5 makes the following output frames take one source frame, then two, and so
        // on in turn.
        v.pos += v.step;
    }
}

// The reader is chosen once per voice and chunk. The stream test comes first because a stream
// voice's format is not its own.
void mixVoice(AudioVoice& v, float* out, uint32_t frames)
{
    if (v.isStream)
        mixVoiceFrom<FetchStream>(v, out, frames);
    else if (v.format.codec == AudioCodec::MsAdpcm)
        mixVoiceFrom<FetchAdpcm>(v, out, frames);
    else if (v.format.bitsPerSample == 8)
        mixVoiceFrom<FetchPcm8>(v, out, frames);
    else
        mixVoiceFrom<FetchPcm16>(v, out, frames);
}

// Rewinds the voice's own position but leaves its ring's read counter alone.
void resetPlayback(AudioVoice& v)
{
    v.fetched = 0;
    v.blockFrames = v.blockNext = 0;
    v.blockIndex = 0;
    v.s0Valid = v.s1Valid = false;
    v.ended = false;
    v.pos = 2 * kOne;  // the first output fetches the first two source frames
    v.played = 0;
}

// Mix under the lock; `out` is overwritten.
void mixLocked(Mixer& m, float* out, uint32_t frames)
{
    while (frames > 0) {
        // Scratch holds kMixChunk frames, so a request for 2500 is mixed as 1024, 1024 and 452.
        // Voices carry their position from one chunk to the next.
        const uint32_t chunk = std::min(frames, kMixChunk);
        std::memset(m.scratch, 0, sizeof(float) * chunk * kAudioOutputChannels);
        for (AudioVoice& v : m.voices) {
            if (v.inUse && v.running && !v.ended && (v.isStream || v.queued))
                mixVoice(v, m.scratch, chunk);
        }
        const float master = m.masterVolume;
        // Clamping comes after the sum and the master volume, so voices may exceed full scale
        // together and still be brought back by a lower master volume.
        for (uint32_t i = 0; i < chunk * kAudioOutputChannels; ++i)
            out[i] = std::clamp(m.scratch[i] * master, -1.0f, 1.0f);
        out += chunk * kAudioOutputChannels;
        frames -= chunk;
    }
}

void SDLCALL audioCallback(void*, Uint8* stream, int length)
{
    Mixer& m = mixer();
    std::lock_guard<std::mutex> guard(m.lock);
    // SDL gives the length in bytes; a stereo float frame takes 8, so 8192 bytes are 1024 frames.
    mixLocked(m, reinterpret_cast<float*>(stream),
              static_cast<uint32_t>(length) / (sizeof(float) * kAudioOutputChannels));
}

// Call with the lock held; null when every slot is taken. Levels start at zero, so a voice is
// silent until its output matrix is set. Format, channels and step are left for the creator to
// fill.
AudioVoice* takeVoice(Mixer& m)
{
    for (AudioVoice& v : m.voices) {
        if (!v.inUse) {
            v.inUse = true;
            v.running = false;
            v.volume = 1.0f;
            std::memset(v.level, 0, sizeof v.level);
            v.data = nullptr;
            v.bytes = 0;
            v.totalFrames = 0;
            v.loopBegin = v.loopEnd = 0;
            v.queued = false;
            v.ring = nullptr;
            v.isStream = false;
            resetPlayback(v);
            return &v;
        }
    }
    return nullptr;
}

// Shifting before dividing keeps the fraction: 24000 Hz gives 0x80000000, half a source frame per
// output frame. The widening cast keeps the shift from losing the rate's bits.
uint64_t stepFor(uint32_t sampleRate) { return (static_cast<uint64_t>(sampleRate) << 32) / kAudioOutputRate; }

} // namespace

// [SECTION] Engine and mastering voice

void audioSetOfflineMode(bool offline) { g_offline = offline; }
bool audioOfflineMode() { return g_offline; }

// Returns true at once when the engine exists. Offline mode is read here, so changing it later has
// no effect until the engine is created again.
bool audioEngineCreate()
{
    Mixer& m = mixer();
    {
        std::lock_guard<std::mutex> guard(m.lock);
        if (m.engine)
            return true;
    }
    bool sdl = false;
    if (!g_offline) {
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0)
            return false;
        sdl = true;
    }
    std::lock_guard<std::mutex> guard(m.lock);
    m.engine = true;
    m.sdlAudioStarted = sdl;
    m.masterVolume = 1.0f;
    for (AudioVoice& v : m.voices)
        v.inUse = false;
    return true;
}

void audioEngineDestroy()
{
    // The device closes first, so its callback has stopped before the voices are released and SDL
    // audio is shut down.
    audioMasteringVoiceDestroy();
    Mixer& m = mixer();
    bool quitSdl = false;
    {
        std::lock_guard<std::mutex> guard(m.lock);
        if (!m.engine)
            return;
        for (AudioVoice& v : m.voices)
            v.inUse = false;
        m.engine = false;
        quitSdl = m.sdlAudioStarted;
        m.sdlAudioStarted = false;
    }
    if (quitSdl)
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

bool audioEngineExists()
{
    Mixer& m = mixer();
    std::lock_guard<std::mutex> guard(m.lock);
    return m.engine;
}

// Needs the engine. When that was created offline no device is opened, and the output is fetched
// through audioMixRender instead.
bool audioMasteringVoiceCreate()
{
    Mixer& m = mixer();
    bool useDevice = false;
    {
        std::lock_guard<std::mutex> guard(m.lock);
        if (!m.engine)
            return false;
        if (m.mastering)
            return true;
        useDevice = m.sdlAudioStarted;
    }
    SDL_AudioDeviceID device = 0;
    if (useDevice) {
        SDL_AudioSpec want{};
        want.freq = static_cast<int>(kAudioOutputRate);
        // Native-endian floats, since the callback casts SDL's byte buffer straight to float.
        want.format = AUDIO_F32SYS;
        want.channels = kAudioOutputChannels;
        want.samples = 1024;
        want.callback = audioCallback;
        SDL_AudioSpec have{};
        device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);  // SDL converts if it must
        if (device == 0)
            return false;
    }
    {
        std::lock_guard<std::mutex> guard(m.lock);
        m.mastering = true;
        m.device = device;
    }
    // SDL opens a device paused, so callbacks begin only here, after the device id has been stored
    // for the destroy call.
    if (device != 0)
        SDL_PauseAudioDevice(device, 0);
    return true;
}

void audioMasteringVoiceDestroy()
{
    Mixer& m = mixer();
    SDL_AudioDeviceID device = 0;
    {
        std::lock_guard<std::mutex> guard(m.lock);
        // Taking the id out under the lock means a repeated destroy finds 0 and closes nothing.
        device = m.device;
        m.device = 0;
        m.mastering = false;
    }
    // Outside the lock: closing waits for a callback that may be waiting for the lock.
    if (device != 0)
        SDL_CloseAudioDevice(device);
}

bool audioMasteringVoiceExists()
{
    Mixer& m = mixer();
    std::lock_guard<std::mutex> guard(m.lock);
    return m.mastering;
}

void audioMasteringVoiceSetVolume(float volume)
{
    Mixer& m = mixer();
    std::lock_guard<std::mutex> guard(m.lock);
    m.masterVolume = volume;
}

float audioMasteringVoiceGetVolume()
{
    Mixer& m = mixer();
    std::lock_guard<std::mutex> guard(m.lock);
    return m.masterVolume;
}

// [SECTION] Source voices

namespace {

// Take a free voice under the mixer's lock and let `setUp` fill it before the mixing thread
// can see it; null without an engine or a free voice.
template <typename SetUp>
AudioVoice* createVoice(SetUp setUp)
{
    // The lock is held through setUp, so setUp must not call functions that lock the mixer: the
    // mutex is not recursive.
    Mixer& m = mixer();
    std::lock_guard<std::mutex> guard(m.lock);
    if (!m.engine)
        return nullptr;
    AudioVoice* v = takeVoice(m);
    if (v)
        setUp(*v);
    return v;
}

} // namespace

// The unnamed float argument has no effect; the volume starts at 1. Null for a format that cannot
// be played, without an engine or when no slot is free.
AudioVoice* audioVoiceCreate(const AudioWaveFormat& format, float)
{
    if (!audioFormatPlayable(format))
        return nullptr;
    return createVoice([&](AudioVoice& v) {
        v.format = format;
        v.channels = format.channels;
        v.blockSamples = format.codec == AudioCodec::MsAdpcm ? msAdpcmSamplesPerBlock(format.blockAlign, format.channels) : 0;
        v.step = stepFor(format.sampleRate);
    });
}

// The ring is kept by pointer, so it and its samples must outlive the voice. The rate is passed
// apart because the step is worked out from it once, here.
AudioVoice* audioStreamVoiceCreate(AudioRing* ring, uint32_t sampleRate)
{
    if (!ring || !ring->samples || ring->capacity == 0 || ring->channels == 0 || ring->channels > kAudioMaxChannels
        || sampleRate < kAudioMinSampleRate || sampleRate > kAudioMaxSampleRate)
        return nullptr;
    return createVoice([&](AudioVoice& v) {
        v.isStream = true;
        v.ring = ring;
        v.channels = ring->channels;
        v.step = stepFor(sampleRate);
    });
}

// Waits for a mix in progress to finish; once this returns, the mixer no longer reads the voice's
// buffer or ring through it.
void audioVoiceDestroy(AudioVoice* voice)
{
    if (!voice)
        return;
    Mixer& m = mixer();
    std::lock_guard<std::mutex> guard(m.lock);
    voice->running = false;
    voice->inUse = false;
    voice->data = nullptr;
    voice->ring = nullptr;
}

bool audioVoiceSetOutputMatrix(AudioVoice* voice, uint32_t sourceChannels, uint32_t speakers, const float* levels)
{
    if (!voice || !levels || speakers < kAudioOutputChannels)
        return false;
    Mixer& m = mixer();
    std::lock_guard<std::mutex> guard(m.lock);
    if (!voice->inUse || sourceChannels != voice->channels)
        return false;
    for (int speaker = 0; speaker < kAudioOutputChannels; ++speaker) {
        // Levels are laid out speaker by speaker: for a stereo source, levels[2] and levels[3]
        // feed the right speaker. A mono source gets zero for its missing channel, and speakers
        // past the first two are ignored.
        for (uint32_t c = 0; c < kAudioMaxChannels; ++c)
            voice->level[speaker][c] = c < sourceChannels ? levels[speaker * sourceChannels + c] : 0.0f;
    }
    return true;
}

// The data is not copied and must stay in place until the voice is destroyed. Submitting does not
// start the voice, and a stream voice is refused.
bool audioVoiceSubmitBuffer(AudioVoice* voice, const void* data, uint32_t bytes, uint32_t loopBegin, uint32_t loopLength)
{
    if (!voice || !data)
        return false;
    Mixer& m = mixer();
    std::lock_guard<std::mutex> guard(m.lock);
    if (!voice->inUse || voice->isStream || voice->queued)
        return false;
    voice->data = static_cast<const uint8_t*>(data);
    voice->bytes = bytes;
    voice->totalFrames = audioFrameCount(voice->format, bytes);
    // A region that is empty or reaches past the buffer's frames is no loop: the buffer plays once.
    const bool loops = loopLength != 0 && loopBegin < voice->totalFrames && loopLength <= voice->totalFrames - loopBegin;
    // With 1000 frames and loopBegin 600, a length of 400 loops up to frame 1000, while 401 is no
    // loop. Comparing against the frames left avoids a sum that could overflow.
    voice->loopBegin = loops ? loopBegin : 0;
    voice->loopEnd = loops ? static_cast<uint64_t>(loopBegin) + loopLength : 0;
    voice->queued = true;
    resetPlayback(*voice);
    return true;
}

// Goes on from where the voice stopped; it does not rewind, and an ended voice stays ended.
void audioVoiceStart(AudioVoice* voice)
{
    if (!voice)
        return;
    Mixer& m = mixer();
    std::lock_guard<std::mutex> guard(m.lock);
    if (voice->inUse)
        voice->running = true;
}

void audioVoiceStop(AudioVoice* voice)
{
    if (!voice)
        return;
    Mixer& m = mixer();
    std::lock_guard<std::mutex> guard(m.lock);
    voice->running = false;
}

void audioVoiceSetVolume(AudioVoice* voice, float volume)
{
    if (!voice)
        return;
    Mixer& m = mixer();
    std::lock_guard<std::mutex> guard(m.lock);
    voice->volume = volume;
}

float audioVoiceGetVolume(const AudioVoice* voice)
{
    if (!voice)
        return 0.0f;
    Mixer& m = mixer();
    std::lock_guard<std::mutex> guard(m.lock);
    return voice->volume;
}

// Stays 1 while the voice is stopped or its ring has run dry, and drops to 0 only when the voice
// has ended or was released.
uint32_t audioVoiceBuffersQueued(const AudioVoice* voice)
{
    if (!voice)
        return 0;
    Mixer& m = mixer();
    std::lock_guard<std::mutex> guard(m.lock);
    if (!voice->inUse || voice->ended)
        return 0;
    return voice->isStream || voice->queued ? 1 : 0;
}

// Counts source frames, not output frames. Looping sends the fetch position back but not this
// count, so it keeps growing across repeats.
uint64_t audioVoiceFramesPlayed(const AudioVoice* voice)
{
    if (!voice)
        return 0;
    Mixer& m = mixer();
    std::lock_guard<std::mutex> guard(m.lock);
    return voice->played;
}

// [SECTION] Output

void audioMixRender(float* out, uint32_t frames)
{
    // Advances the same voices as the device callback, so frames rendered here are not heard again
    // there. It needs no mastering voice; with nothing playing, the output is zeros.
    if (!out)
        return;
    Mixer& m = mixer();
    std::lock_guard<std::mutex> guard(m.lock);
    mixLocked(m, out, frames);
}

// Stopped and ended voices count too, as they hold their slot until destroyed.
int audioVoicesInUse()
{
    Mixer& m = mixer();
    std::lock_guard<std::mutex> guard(m.lock);
    int count = 0;
    for (const AudioVoice& v : m.voices)
        count += v.inUse ? 1 : 0;
    return count;
}
