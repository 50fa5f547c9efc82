/*
 * Plays the game's sound effects, voice lines and music. Effects and voice lines take their
 * samples from wave banks held in memory, and makeEntryVoice() turns one bank entry into a mixer
 * voice; music streams from files through one AudioKit player per slot. init() sets all of this up
 * and term() takes it down, while each update() call steps the music fades and frees voices that
 * have played out. Effects and voice lines are known by serial numbers, which start again from 0
 * once none is playing. The free functions at the end work on the global soundSystem and add the
 * attract-mode mute.
 */
#include "runtime/SoundSystemXAudio2.h"

#include "platform/audio/AudioMixer.h"
#include "platform/SysFile.h"
#include "platform/vyn/Vyn.h"
#include "platform/AssetReport.h"
#include "runtime/FileInputStream.h"
#include "runtime/Memory.h"
#include "runtime/FrameState.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>

// The free functions below test this for null, so they can be called before a sound system exists.
SoundSystemXAudio2* soundSystem = nullptr;
// Writing this alone changes nothing heard; init() and soundApplyMasterVolume() pass it on to the
// mastering voice.
float soundMasterVolume = 0.8f;
// Tested in soundPlayVoice(), not in playVoice(), so a direct call to the latter ignores it.
bool soundVoicesMuted = false;
// The state asked for per music slot (paused, fading out), kept apart from the StreamSlot that
// holds the player and the running fade.
SoundStreamChannel soundStreamChannels[kSoundStreamSlots] = {};

// The two ".." steps cancel "ps4\\gameAsset", so the path comes down to
// .\gameAsset\sound\se\se_bank.xwb.
const char kSoundSeBankPath[] = ".\\gameAsset\\ps4\\gameAsset\\..\\..\\sound\\se\\se_bank.xwb";

namespace {

constexpr char kVoiceFolder[] = ".\\gameAsset\\ps4\\gameAsset\\..\\..\\sound\\voice\\";
constexpr uint32_t kOutputSpeakers = 6;
// Effects that play through and are never cut short by the same effect.
constexpr int32_t kSeNoRestartA = 51;
constexpr int32_t kSeNoRestartB = 52;

// The music table: entry i names "bgmNN.wav" with NN = i + 1, as wide text.
constexpr size_t kBgmNameLength = 64;
using BgmName = std::array<char16_t, kBgmNameLength>;

// Runs at compile time. A name has 51 characters, 45 of folder and prefix plus 6, so it fits the
// 64 of a BgmName; one that did not fit would fail the build.
constexpr std::array<BgmName, kSoundBgmCount> makeBgmTable()
{
    // The zero fill also terminates each name, since no terminator is written below.
    std::array<BgmName, kSoundBgmCount> table{};
    constexpr char16_t folder[] = u".\\gameAsset\\ps4\\gameAsset\\..\\..\\sound\\bgm\\bgm";
    for (int i = 0; i < kSoundBgmCount; ++i) {
        size_t n = 0;
        for (size_t k = 0; folder[k] != 0; ++k) table[i][n++] = folder[k];
        // Entry 0 gives "01" and entry 11 gives "12". Two digits are written, so the scheme holds
        // up to number 99.
        const int number = i + 1;
        table[i][n++] = static_cast<char16_t>(u'0' + number / 10);
        table[i][n++] = static_cast<char16_t>(u'0' + number % 10);
        for (char16_t c : {u'.', u'w', u'a', u'v'}) table[i][n++] = c;
    }
    return table;
}

constexpr std::array<BgmName, kSoundBgmCount> kBgmFiles = makeBgmTable();

// Read a whole wave bank onto the game's heap and parse it into `bank`; false (nothing kept,
// the problem reported) when it cannot be read whole or is not a bank the game reads.
bool loadBankFile(const char* path, uint8_t** data, size_t* size, WaveBankRecord* bank);

// Read a whole file onto the game's heap; false (nothing kept) when it cannot be read whole.
bool readWholeFile(const char* path, uint8_t** data, size_t* size)
{
    File::FileInputStream file(2);  // the path is complete as given
    if (!file.openOk(path))
        return false;
    const int64_t length = file.getSize();
    // An empty file counts as unreadable, and the upper limit keeps the length within the 32-bit
    // count that read() takes.
    if (length <= 0 || length > 0x7FFFFFFF)
        return false;
    void* buffer = memAlloc(static_cast<size_t>(length), 0, 128, 1);
    if (!buffer)
        return false;
    // A short read is a failure: the buffer goes back to the heap and the outputs stay untouched,
    // so the caller has nothing to free.
    if (file.read(buffer, static_cast<uint32_t>(length)) != static_cast<uint32_t>(length)) {
        memFree(buffer);
        return false;
    }
    *data = static_cast<uint8_t*>(buffer);
    *size = static_cast<size_t>(length);
    // The buffer now belongs to the caller, who gives it back with memFree().
    return true;
}

// On success the caller owns *data and must keep it for as long as a voice plays from the bank. A
// bank with some entries past the end of the file is still a success; those entries fail one by
// one in makeEntryVoice().
bool loadBankFile(const char* path, uint8_t** data, size_t* size, WaveBankRecord* bank)
{
    if (!readWholeFile(path, data, size)) {
        assetReportBroken(path, "is missing or cannot be read");
        return false;
    }
    if (parseWaveBank(*data, *size, bank) != kWaveBankOk) {
        assetReportBroken(path, "is not a wave bank the game reads");
        freeWaveBank(bank);  // a half-read header must not pass for a loaded bank
        memFree(*data);
        *data = nullptr;
        *size = 0;
        return false;
    }
    // The entries that still lie inside play; the file is named once for those that do not.
    if (const uint32_t past = waveBankEntriesPastEnd(*bank, *size)) {
        // Even two ten-digit counts fit: 47 fixed characters plus 20 digits and the terminator
        // make 68.
        char why[96];
        std::snprintf(why, sizeof why, "is cut short: %u of its %u entries lie past its end", past, bank->entryCount);
        assetReportBroken(path, why);
    }
    return true;
}

// Report entry `index` of the bank at `bankPath` as broken, once.
void reportBrokenEntry(const char* bankPath, uint32_t index, const char* why)
{
    char name[300];
    std::snprintf(name, sizeof name, "%s entry %u", bankPath, index);
    assetReportBroken(name, why);
}

// A voice for one entry: made, routed to the six speakers and given the entry's samples,
// looping over the entry's loop region when it has one. An entry that cannot be played is
// reported under the bank's file name; so is a loop region outside the entry's sound, and the
// entry then plays once.
AudioVoice* makeEntryVoice(const WaveBankRecord& bank, uint32_t index, const uint8_t* data, size_t size,
                           const char* bankPath)
{
    AudioWaveFormat format;
    const uint8_t* samples = nullptr;
    uint32_t bytes = 0;
    // The samples are handed on without a copy, so the bank's data must outlive the voice made
    // here. That is why voices are released before their bank is freed.
    if (!waveBankEntrySamples(bank, index, data, size, &format, &samples, &bytes)) {
        reportBrokenEntry(bankPath, index, "has a format or a play region the game cannot use");
        return nullptr;
    }
    uint32_t loopBegin = 0;
    uint32_t loopLength = 0;
    // The loop region is checked in sample frames against the length of this entry, hence the
    // conversion from bytes.
    if (waveBankEntryLoop(bank, index, audioFrameCount(format, bytes), &loopBegin, &loopLength) == WaveBankLoop::Outside)
        reportBrokenEntry(bankPath, index, "has a loop region outside its sound; it plays once");
    AudioVoice* voice = audioVoiceCreate(format, 2.0f);
    if (!voice)
        return nullptr;
    // Mono feeds front and back on both sides; stereo keeps its sides front and back. The
    // centre and low-frequency speakers get nothing.
    float levels[kOutputSpeakers * 2] = {};
    // The matrix is indexed as speaker * source channels + source channel. With one source channel
    // that is just the speaker number: 0 and 1 are the front pair, 4 and 5 the back pair.
    if (format.channels == 1) {
        for (uint32_t speaker : {0u, 1u, 4u, 5u}) levels[speaker] = 1.0f;
    } else {
        // With two source channels, speaker 4 and channel 0 land on index 8, which sends left to
        // back left. Speaker 5 and channel 1 land on index 11, right to back right.
        levels[0 * 2 + 0] = 1.0f;
        levels[4 * 2 + 0] = 1.0f;
        levels[1 * 2 + 1] = 1.0f;
        levels[5 * 2 + 1] = 1.0f;
    }
    audioVoiceSetOutputMatrix(voice, format.channels, kOutputSpeakers, levels);
    // The voice is returned loaded but not started, so that playSe() can set its volume before the
    // first sample is heard.
    audioVoiceSubmitBuffer(voice, samples, bytes, loopBegin, loopLength);
    return voice;
}

// The next serial after `serial`, never the "none" value.
uint32_t advanceSerial(uint32_t serial)
{
    // kSoundNoSerial marks an idle voice, so a running sound must not carry it; the count skips to
    // 0 instead.
    uint32_t next = serial + 1;
    return next == kSoundNoSerial ? 0 : next;
}

bool validSlot(int slot) { return slot >= 0 && slot < kSoundStreamSlots; }

// The stream player configuration every slot uses.
AudioKit::PlayerConfig streamPlayerConfig()
{
    AudioKit::PlayerConfig config;
    config.voiceAllocationMethod = 0;
    config.maxPathStrings = 1;
    // Well above the 64 characters that playPrepared() allows for a stream name.
    config.maxPath = 256;
    config.maxAisacs = 8;
    config.updatesTime = true;
    return config;
}

// The kit places its own objects (which hold pointers) in these blocks; the heap aligns
// exactly as asked, so ask for the general alignment.
void* kitAllocHook(void*, uint32_t size) { return memAlloc(size, kHeapThreadDefault, kMemGeneralAlignment, 0); }
// Pairs with kitAllocHook(): both go through the game's heap, so one must not be changed without
// the other.
void kitFreeHook(void*, void* memory) { memFree(memory); }
// Errors the kit reports are dropped; a failure shows only in what its calls return.
void kitErrorCallback(const char*, uint32_t, uint32_t, uint32_t*) {}

// Set once both the engine and the mastering voice exist. While it is set, init() stops after
// resetting the ids; term() clears it so that init() can build everything again.
bool g_engineMade = false;

// Resume a paused player, stop it and forget its playback.
void haltStream(SoundSystemXAudio2::StreamSlot& s)
{
    if (!s.player)
        return;
    // The player itself survives a halt and playPrepared() does not lift a pause, so the pause is
    // lifted here or the next start on this player would inherit it.
    if (AudioKit::PlayerIsPaused(s.player))
        AudioKit::PlayerPause(s.player, false);
    AudioKit::PlayerStop(s.player);
    // Without a playback id, later volume changes skip PlayerUpdate(). The slot keeps its
    // preparedId, so playPrepared() can start the same music again.
    s.playbackId = AudioKit::kInvalidPlaybackId;
    s.fadeFrames = 0;
}

} // namespace

// [SECTION] Lifetime

SoundSystemXAudio2::SoundSystemXAudio2() { resetIds(); }

// Does not call term(), which has to run first to release the voices, players and banks.
SoundSystemXAudio2::~SoundSystemXAudio2() = default;

// Resets the bookkeeping only: no voice, player or bank is released here, so anything still
// playing would lose the ids by which it can be stopped.
void SoundSystemXAudio2::resetIds()
{
    for (StreamSlot& s : streams) {
        s.playbackId = AudioKit::kInvalidPlaybackId;
        s.preparedId = -1;
        s.volume = 1.0f;
        s.fadeTarget = 1.0f;
        s.fadeStep = 0.0f;
        s.fadeFrames = 0;
    }
    for (int32_t& g : seGroups) g = -1;
    for (int i = 0; i < kSoundSeVoices; ++i) {
        seIds[i] = -1;
        seSerials[i] = kSoundNoSerial;
    }
    // A next serial of 0 doubles as the mark that nothing is playing; update() and the stop-all
    // methods skip their scans on it.
    nextSeSerial = 0;
    for (VoiceBankSlot& v : voiceBanks) {
        v.bankId = -1;
        v.lastSerial = kSoundNoSerial;
    }
    for (VoiceChannel& c : voiceChannels) {
        c.cue = -1;
        c.serial = kSoundNoSerial;
        c.bankSlot = -1;
    }
    nextVoiceSerial = 0;
}

void SoundSystemXAudio2::init()
{
    resetIds();
    if (g_engineMade)
        return;

    // The engine and its output; without them nothing is heard but every call stays safe.
    if (audioEngineCreate() && audioMasteringVoiceCreate()) {
        g_engineMade = true;
        audioMasteringVoiceSetVolume(soundMasterVolume);
    } else {
        audioEngineDestroy();
    }

    // The sound-effect bank; without it the streaming player is not started either.
    uint8_t* data = nullptr;
    size_t size = 0;
    // The mixer engine stays up when the bank fails to load, so voice banks can still be loaded
    // and played.
    if (!loadBankFile(kSoundSeBankPath, &data, &size, &seBanks[0]))
        return;
    seData[0] = data;
    seDataSize[0] = size;

    AudioKit::LibrarySetXAudio2Engine(g_engineMade);
    AudioKit::LibrarySetMasteringVoice(g_engineMade);
    AudioKit::ErrorSetCallback(&kitErrorCallback);
    // The hooks go in before LibraryInitializePc(), so that memory taken during initialisation
    // already comes from the game's heap and goes back to it.
    AudioKit::LibrarySetAllocHook(&kitAllocHook, nullptr);
    AudioKit::LibrarySetFreeHook(&kitFreeHook, nullptr);
    AudioKit::LibraryConfig config;
    config.serverFrequency = 60.0f;
    config.outputSampleRate = 48000;
    if (!AudioKit::LibraryInitializePc(&config))
        return;
    // The voice pool and the streaming budget below match: 8 voices of at most 2 channels at 48000
    // Hz, and 8 streams with 8 times the bit rate of one such ADX stream. Raise them together.
    AudioKit::StandardVoicePoolConfig pool;
    pool.numVoices = 8;
    pool.maxChannels = 2;
    pool.maxSamplingRate = 48000;
    pool.streamingFlag = true;
    voicePool = AudioKit::VoicePoolAllocateStandard(&pool);
    AudioKit::DbasConfig dbas;
    dbas.maxStreams = 8;
    dbas.maxBps = 8 * AudioKit::CalculateAdxBitrate(2, 48000);
    dbasId = AudioKit::DbasCreate(&dbas);
}

void SoundSystemXAudio2::term()
{
    // Players go first, then the streaming and voice resources they draw on, and the library last.
    AudioKit::PlayerStopAll();
    for (StreamSlot& s : streams) {
        AudioKit::PlayerDestroy(s.player);
        s.player = nullptr;
        s.playbackId = AudioKit::kInvalidPlaybackId;
    }
    AudioKit::DbasDestroy(dbasId);
    dbasId = AudioKit::kInvalidDbasId;
    AudioKit::VoicePoolFree(voicePool);
    voicePool = nullptr;
    AudioKit::LibraryFinalizePc();

    // Effect and voice-line voices read straight from the bank data, so they are released before
    // that data is freed. The mastering voice and the engine go last, once no source voice is
    // left.
    for (int c = 0; c < kSoundVoiceChannels; ++c) releaseChannel(c);
    nextVoiceSerial = 0;
    for (int i = 0; i < kSoundSeVoices; ++i) releaseSeVoice(i);
    nextSeSerial = 0;
    for (int b = 0; b < kSoundSeBanks; ++b) {
        memFree(seData[b]);
        seData[b] = nullptr;
        seDataSize[b] = 0;
        freeWaveBank(&seBanks[b]);
    }
    unloadVoiceBanks();
    audioMasteringVoiceDestroy();
    audioEngineDestroy();
    g_engineMade = false;
}

void SoundSystemXAudio2::update()
{
    AudioKit::LibraryExecuteMain();

    for (StreamSlot& s : streams) {
        // A fade counts down only while its player reports that it is playing; otherwise the
        // remaining frames wait.
        if (!s.player || s.fadeFrames <= 0 || AudioKit::PlayerGetStatus(s.player) != AudioKit::kPlayerPlaying)
            continue;
        --s.fadeFrames;
        // The last frame lands on the target itself, whatever the steps added up to.
        s.volume = s.fadeFrames == 0 ? s.fadeTarget : s.volume + s.fadeStep;
        AudioKit::PlayerSetVolume(s.player, s.volume);
        // Passes the volume just set on to the playback already running.
        if (s.playbackId != AudioKit::kInvalidPlaybackId)
            AudioKit::PlayerUpdate(s.player, s.playbackId);
    }

    // An empty queue means the voice has played out, so it is released and its place becomes free.
    // Once no effect is left the numbering restarts at 0, so a serial kept from before that point
    // may later name a different effect.
    if (nextSeSerial != 0) {
        bool playing = false;
        for (int i = 0; i < kSoundSeVoices; ++i) {
            if (seSerials[i] == kSoundNoSerial)
                continue;
            if (audioVoiceBuffersQueued(seVoices[i]) == 0)
                releaseSeVoice(i);
            else
                playing = true;
        }
        if (!playing)
            nextSeSerial = 0;
    }

    // The same sweep for voice lines, with its own serial count.
    if (nextVoiceSerial != 0) {
        bool playing = false;
        for (int c = 0; c < kSoundVoiceChannels; ++c) {
            if (voiceChannels[c].serial == kSoundNoSerial)
                continue;
            if (audioVoiceBuffersQueued(voiceChannels[c].voice) == 0)
                releaseChannel(c);
            else
                playing = true;
        }
        if (!playing)
            nextVoiceSerial = 0;
    }
}

// [SECTION] Sound effects

void SoundSystemXAudio2::releaseSeVoice(int index)
{
    // term() and playSe() call this for idle places as well, so the pointer passed here can be
    // null.
    audioVoiceDestroy(seVoices[index]);
    seVoices[index] = nullptr;
    seIds[index] = -1;
    seSerials[index] = kSoundNoSerial;
}

// Starts bank entry `id` and returns its serial, or -1 when nothing was started. The scan takes
// the first place that is free or already plays this id, which restarts the effect. With ids 7, 12
// and a free place, id 12 takes the second place and id 30 the third. When every place is busy
// with other ids, the one with the lowest serial gives way.
int32_t SoundSystemXAudio2::playSe(int32_t id, float volume)
{
    int chosen = -1;
    int oldest = 0;
    uint32_t lowest = kSoundNoSerial;
    for (int i = 0; i < kSoundSeVoices; ++i) {
        // Idle places hold kSoundNoSerial, the starting value of `lowest`, so they do not count as
        // the oldest.
        if (seSerials[i] < lowest) {
            lowest = seSerials[i];
            oldest = i;
        }
        if (seIds[i] == -1 || seIds[i] == id) {
            // These two effects are left to finish, and the new request is dropped.
            if (seIds[i] == id && id != -1 && (id == kSeNoRestartA || id == kSeNoRestartB))
                return -1;
            chosen = i;
            break;
        }
    }
    if (chosen < 0)
        chosen = oldest;
    // Stops whatever the chosen place was playing, so its voice is destroyed before the pointer is
    // overwritten.
    releaseSeVoice(chosen);

    const WaveBankRecord& bank = seBanks[0];
    if (id < 0 || static_cast<uint32_t>(id) >= bank.entryCount)
        return -1;
    AudioVoice* voice = makeEntryVoice(bank, static_cast<uint32_t>(id), seData[0], seDataSize[0], kSoundSeBankPath);
    if (!voice)
        return -1;
    const uint32_t serial = nextSeSerial;
    nextSeSerial = advanceSerial(nextSeSerial);
    seVoices[chosen] = voice;
    seIds[chosen] = id;
    seSerials[chosen] = serial;
    // Volume is set before the start so that the first samples already play at the right level.
    audioVoiceSetVolume(voice, volume);
    audioVoiceStart(voice);
    return static_cast<int32_t>(serial);
}

void SoundSystemXAudio2::stopSe(int32_t serial)
{
    // -1 is what playSe() returns when it started nothing, so its result can be passed here
    // unchecked.
    if (serial == -1)
        return;
    for (int i = 0; i < kSoundSeVoices; ++i) {
        if (seSerials[i] == static_cast<uint32_t>(serial))
            releaseSeVoice(i);
    }
}

bool SoundSystemXAudio2::isSePlaying(int32_t serial) const
{
    if (serial == -1)
        return false;
    for (int i = 0; i < kSoundSeVoices; ++i) {
        // A finished effect keeps its serial until the next update(), so the queue is checked as
        // well.
        if (seSerials[i] == static_cast<uint32_t>(serial) && seVoices[i] && audioVoiceBuffersQueued(seVoices[i]) != 0)
            return true;
    }
    return false;
}

void SoundSystemXAudio2::stopAllSe()
{
    if (nextSeSerial == 0)
        return;
    for (int i = 0; i < kSoundSeVoices; ++i) {
        if (seSerials[i] != kSoundNoSerial)
            releaseSeVoice(i);
    }
    nextSeSerial = 0;
}

// [SECTION] Voices

void SoundSystemXAudio2::releaseChannel(int channel)
{
    // Clearing bankSlot cuts the tie to the bank, so freeing that bank later leaves this channel
    // alone. playVoice() and term() also call this for idle channels, whose voice is null.
    VoiceChannel& c = voiceChannels[channel];
    audioVoiceDestroy(c.voice);
    c.voice = nullptr;
    c.cue = -1;
    c.serial = kSoundNoSerial;
    c.bankSlot = -1;
}

// Leaves bankId as it is: loadVoiceBank() writes the new id after a successful load, and
// unloadVoiceBanks() sets it to -1.
void SoundSystemXAudio2::freeVoiceBankSlot(int slot)
{
    VoiceBankSlot& v = voiceBanks[slot];
    // A voice still reading this data would read freed memory: it stops first.
    for (int c = 0; c < kSoundVoiceChannels; ++c) {
        if (voiceChannels[c].bankSlot == slot)
            releaseChannel(c);
    }
    // An image handed in by the caller stays the caller's to free.
    if (!v.callerOwned)
        memFree(v.data);
    v.data = nullptr;
    v.dataSize = 0;
    v.callerOwned = false;
    freeWaveBank(&v.bank);
}

void SoundSystemXAudio2::loadVoiceBank(int slot, int32_t bankId, const void* image, size_t imageSize)
{
    if (slot < 0 || slot >= kSoundVoiceBankSlots)
        return;
    for (const VoiceBankSlot& v : voiceBanks) {
        if (v.bankId == bankId && bankId != -1) {
            voiceBanks[slot].bankId = bankId;
            return;
        }
    }
    freeVoiceBankSlot(slot);
    VoiceBankSlot& v = voiceBanks[slot];
    if (!image) {
        char path[256];
        soundVoiceBankPath(bankId, path, sizeof path);
        uint8_t* data = nullptr;
        size_t size = 0;
        if (!loadBankFile(path, &data, &size, &v.bank))
            return;
        v.data = data;
        v.dataSize = size;
    } else {
        // The caller's image must be a whole, sound bank; its size bounds every read.
        if (parseWaveBank(static_cast<const uint8_t*>(image), imageSize, &v.bank) != kWaveBankOk)
            return;
        // The image is used in place, so the caller must keep it unchanged until this slot is
        // freed or loaded again.
        v.data = static_cast<uint8_t*>(const_cast<void*>(image));
        v.dataSize = imageSize;
        v.callerOwned = true;
    }
    v.bankId = bankId;
}

void SoundSystemXAudio2::unloadVoiceBanks()
{
    for (int slot = 0; slot < kSoundVoiceBankSlots; ++slot) {
        freeVoiceBankSlot(slot);
        voiceBanks[slot].bankId = -1;
    }
}

// The thousands of a cue pick the bank and the rest picks the entry: cue 3012 means bank id 2,
// entry 12. Returns the serial, or -1 when nothing was started.
int32_t SoundSystemXAudio2::playVoice(int channel, int32_t cue)
{
    // The slot with the channel's own number must have a bank id, even though the samples may come
    // from another slot.
    if (channel < 0 || channel >= kSoundVoiceChannels || voiceBanks[channel].bankId == -1)
        return -1;
    int found = -1;
    for (int i = 0; i < kSoundVoiceBankSlots && found < 0; ++i) {
        // The id is offset by one, so cues 0 to 999 would need bank id -1, which marks an empty
        // slot, and match nothing.
        if (voiceBanks[i].bankId != -1 && voiceBanks[i].bankId + 1 == cue / 1000)
            found = i;
    }
    if (found < 0 || !voiceBanks[found].data)
        return -1;
    // A channel plays one line at a time. The old line is cut only once the new cue's bank is
    // found, so a cue without a bank leaves it playing.
    releaseChannel(channel);

    const VoiceBankSlot& bank = voiceBanks[found];
    if (bank.bank.entryCount == 0)
        return -1;
    // An entry number past the end falls back to the last entry: entry 12 of a 10-entry bank plays
    // entry 9.
    const uint32_t entry = std::min(static_cast<uint32_t>(cue % 1000), bank.bank.entryCount - 1);
    char path[256];
    soundVoiceBankPath(bank.bankId, path, sizeof path);
    AudioVoice* voice = makeEntryVoice(bank.bank, entry, bank.data, bank.dataSize, path);
    if (!voice)
        return -1;
    const uint32_t serial = nextVoiceSerial;
    nextVoiceSerial = advanceSerial(nextVoiceSerial);
    VoiceChannel& c = voiceChannels[channel];
    c.voice = voice;
    c.cue = cue;
    c.serial = serial;
    // Lets freeVoiceBankSlot() find and stop this line before its samples are freed.
    c.bankSlot = found;
    voiceBanks[found].lastSerial = serial;
    audioVoiceStart(voice);
    return static_cast<int32_t>(serial);
}

void SoundSystemXAudio2::stopVoice(int channel, int32_t cue)
{
    if (channel < 0 || channel >= kSoundVoiceChannels)
        return;
    const VoiceChannel& c = voiceChannels[channel];
    // The cue must match too, so a late stop for an earlier line does not cut the one that
    // replaced it.
    if (c.serial != kSoundNoSerial && c.cue == cue)
        releaseChannel(channel);
}

void SoundSystemXAudio2::stopAllVoices()
{
    if (nextVoiceSerial == 0)
        return;
    for (int c = 0; c < kSoundVoiceChannels; ++c) {
        if (voiceChannels[c].serial != kSoundNoSerial)
            releaseChannel(c);
    }
    // The serials are about to restart at 0, so the banks must not keep one from the old count.
    for (VoiceBankSlot& v : voiceBanks) v.lastSerial = kSoundNoSerial;
    nextVoiceSerial = 0;
}

// [SECTION] Music

void SoundSystemXAudio2::prepareStream(int slot, int32_t musicId)
{
    if (!validSlot(slot))
        return;
    StreamSlot& s = streams[slot];
    // The old player is destroyed, not reused, so no file, volume or pause carries over to the new
    // music.
    if (s.player) {
        haltStream(s);
        AudioKit::PlayerDestroy(s.player);
        s.player = nullptr;
    }
    const AudioKit::PlayerConfig config = streamPlayerConfig();
    s.player = AudioKit::PlayerCreate(&config);
    // Nothing plays yet; playPrepared() turns this id into a file name and starts it.
    s.preparedId = musicId;
    s.volume = 1.0f;
}

void SoundSystemXAudio2::stopAllStreams()
{
    for (StreamSlot& s : streams) haltStream(s);
}

void SoundSystemXAudio2::playPrepared(int slot)
{
    if (!validSlot(slot))
        return;
    StreamSlot& s = streams[slot];
    if (s.preparedId == -1)
        return;
    // A slot can have music prepared but no player, for instance after term() destroyed it, so one
    // is made here.
    if (!s.player) {
        const AudioKit::PlayerConfig config = streamPlayerConfig();
        s.player = AudioKit::PlayerCreate(&config);
    }
    char name[kBgmNameLength];
    if (!s.player || !soundBgmStreamName(s.preparedId, name, sizeof name))
        return;
    AudioKit::PlayerSetFile(s.player, nullptr, name);
    AudioKit::PlayerSetVolume(s.player, s.volume);
    // Channel 0 to the left speakers, channel 1 to the right.
    AudioKit::PlayerSetSendLevel(s.player, 0, 0, 1.0f);
    AudioKit::PlayerSetSendLevel(s.player, 0, 4, 1.0f);
    AudioKit::PlayerSetSendLevel(s.player, 1, 1, 1.0f);
    AudioKit::PlayerSetSendLevel(s.player, 1, 5, 1.0f);
    // Cancels any fade still pending, so update() leaves the starting volume alone.
    s.fadeTarget = s.volume;
    s.fadeFrames = 0;
    s.playbackId = AudioKit::PlayerStart(s.player);
}

void SoundSystemXAudio2::setStreamVolume(int slot, float volume)
{
    if (!validSlot(slot))
        return;
    StreamSlot& s = streams[slot];
    // Kept in the slot as well, because fades start from this value and playPrepared() applies it
    // again.
    s.volume = volume;
    AudioKit::PlayerSetVolume(s.player, volume);
    if (s.playbackId != AudioKit::kInvalidPlaybackId)
        AudioKit::PlayerUpdate(s.player, s.playbackId);
}

// [SECTION] Names

bool soundBgmStreamName(int32_t musicId, char* out, size_t size)
{
    if (musicId < 0 || musicId >= kSoundBgmCount || size == 0)
        return false;
    // Music id 0 gives "bgm01.wav" from the table, and the name returned ends in "bgm01.adx".
    const BgmName& wide = kBgmFiles[static_cast<size_t>(musicId)];
    size_t n = 0;
    for (; n + 1 < size && wide[n] != 0; ++n) out[n] = static_cast<char>(wide[n] & 0x7F);
    out[n] = '\0';
    // A buffer too small for the whole name loses the extension, which makes the call fail here
    // instead of returning a cut name.
    char* dot = std::strstr(out, ".wav");
    if (!dot)
        return false;
    // Both extensions have four characters, so the terminator stays in place.
    std::memcpy(dot, ".adx", 4);
    return true;
}

void soundVoiceBankPath(int32_t bankId, char* out, size_t size)
{
    if (bankId < 0 || bankId >= kSoundVoiceBankIds)
        bankId = 0;
    // Four ranges share the id: 0 to 23, 24 to 47, 48 to 71, and the rest. Id 30 gives
    // voice06c_bank.xwb and id 50 gives title02_bank.xwb. An id out of range has already become 0.
    if (bankId < 24)
        std::snprintf(out, size, "%svoice%02d_bank.xwb", kVoiceFolder, bankId);
    else if (bankId < 48)
        std::snprintf(out, size, "%svoice%02dc_bank.xwb", kVoiceFolder, bankId - 24);
    else if (bankId < 72)
        std::snprintf(out, size, "%stitle%02d_bank.xwb", kVoiceFolder, bankId - 48);
    else
        std::snprintf(out, size, "%stitle_set_bank.xwb", kVoiceFolder);
}

// [SECTION] Free functions

void soundApplyMasterVolume() { audioMasteringVoiceSetVolume(soundMasterVolume); }

// The operator's advertise sound setting counts only in the idle scene; elsewhere sound is not
// muted by it.
bool soundIsAttractMuted()
{
    if (!frameIsIdleScene())
        return false;
    // Starts as true, so sound stays on if the call does not write a value.
    bool on = true;
    VynSystemSetting_getAdvertizeSound(&on);
    return !on;
}

// Plays an effect at full volume and returns its serial, or -1 without a sound system, while
// muted, or when playSe() starts nothing.
int32_t soundPlaySe(int32_t id)
{
    // An id the loaded bank lacks is reported here. A bank that is missing or broken was
    // reported when it was loaded, and headless runs have no bank: those ids are only recorded.
    const uint32_t entries = soundSystem ? soundSystem->seBanks[0].entryCount : 0;
    if (entries > 0)
        assetLookup(AssetLookupKind::Sound, kSoundSeBankPath, nullptr, id, id >= 0 && uint32_t(id) < entries);
    else if (assetLookupRecorder)
        assetLookupRecorder->lookup(AssetLookup{AssetLookupKind::Sound, kSoundSeBankPath, nullptr, id, false});
    if (!soundSystem || soundIsAttractMuted())
        return -1;
    return soundSystem->playSe(id, 1.0f);
}

void soundPlayBgm(int32_t musicId)
{
    // Only recorded: the music player names a file it cannot open or read, once.
    if (assetLookupRecorder) {
        char name[kBgmNameLength];
        char path[kSysPathMax + 1];
        const bool named = soundBgmStreamName(musicId, name, sizeof name);
        const bool found = named && sysFileResolve(name, path, sizeof path) && sysFileExists(path);
        assetLookupRecorder->lookup(AssetLookup{AssetLookupKind::Music, nullptr, named ? name : nullptr, musicId, found});
    }
    if (!soundSystem)
        return;
    SoundSystemXAudio2::StreamSlot& s = soundSystem->streams[0];
    // Asking again for the music already playing lets it run on instead of starting it over.
    if (s.preparedId == musicId && AudioKit::PlayerGetStatus(s.player) == AudioKit::kPlayerPlaying)
        return;
    // Done even while muted: the old music stops and the new id is remembered, so a later
    // soundStreamChannelPlay() can start it.
    soundSystem->prepareStream(0, musicId);
    if (soundIsAttractMuted())
        return;
    soundSystem->playPrepared(0);
}

int32_t soundPlayVoice(int channel, int32_t cue)
{
    if (soundSystem && !soundVoicesMuted && !soundIsAttractMuted())
        soundSystem->playVoice(channel, cue);
    // The serial is dropped: callers get 0 whether or not a line started.
    return 0;
}

void soundStreamChannelPlay(int slot)
{
    if (!soundSystem || !validSlot(slot))
        return;
    SoundSystemXAudio2::StreamSlot& s = soundSystem->streams[slot];
    SoundStreamChannel& channel = soundStreamChannels[slot];
    if (channel.paused)
        AudioKit::PlayerPause(s.player, false);  // the flag itself stays set
    channel.fadeOutFrames = 0;
    // Undoes an earlier fade-out, since playPrepared() starts at the slot's stored volume and
    // would otherwise begin silent.
    if (s.player) {
        soundSystem->setStreamVolume(slot, 1.0f);
        s.fadeTarget = s.volume;
        s.fadeFrames = 0;
    }
    if (!soundIsAttractMuted())
        soundSystem->playPrepared(slot);
}

void soundStreamChannelRelease(int slot)
{
    if (!soundSystem || !validSlot(slot))
        return;
    // Clears the pause and fade flags and stops the music, but the player and prepared id stay, so
    // the slot can be played again.
    soundStreamChannels[slot] = SoundStreamChannel{};
    haltStream(soundSystem->streams[slot]);
}

// Raises the volume of music already started; it does not start any. The fade begins at the
// current volume, not at 0.
void soundStreamChannelFadeIn(int slot, int frames)
{
    if (!soundSystem || !validSlot(slot))
        return;
    SoundSystemXAudio2::StreamSlot& s = soundSystem->streams[slot];
    if (AudioKit::PlayerIsPaused(s.player))
        AudioKit::PlayerPause(s.player, false);
    soundStreamChannels[slot].paused = 0;
    soundStreamChannels[slot].fadeOutFrames = 0;
    if (!s.player)
        return;
    // Zero frames means at once, and is kept apart because the step below divides by the count.
    if (frames == 0) {
        soundSystem->setStreamVolume(slot, 1.0f);
        s.fadeTarget = s.volume;
        s.fadeFrames = 0;
    } else {
        s.fadeTarget = 1.0f;
        s.fadeFrames = frames;
        // From volume 0.4 over 30 frames the step is 0.6 / 30 = 0.02 per update().
        s.fadeStep = (1.0f - s.volume) / static_cast<float>(frames);
    }
}

void soundStreamChannelPause(int slot, bool pause)
{
    if (!validSlot(slot))
        return;
    // The flag is recorded even without a sound system.
    soundStreamChannels[slot].paused = pause ? 1 : 0;
    if (soundSystem)
        AudioKit::PlayerPause(soundSystem->streams[slot].player, pause);
}

// Lowers the volume to 0 but does not stop the player, which plays on silently until it is halted
// or its volume is raised.
void soundStreamChannelFadeOut(int slot, int frames)
{
    if (!soundSystem || !validSlot(slot))
        return;
    soundStreamChannels[slot].fadeOutFrames = static_cast<uint16_t>(frames);
    SoundSystemXAudio2::StreamSlot& s = soundSystem->streams[slot];
    if (!s.player)
        return;
    if (frames == 0) {
        soundSystem->setStreamVolume(slot, 0.0f);
        s.fadeTarget = 0.0f;
        s.fadeFrames = 0;
    } else {
        s.fadeTarget = 0.0f;
        s.fadeFrames = frames;
        // From volume 1.0 over 4 frames the step is -0.25: update() sets 0.75, 0.5, 0.25 and then
        // the target 0.
        s.fadeStep = (0.0f - s.volume) / static_cast<float>(frames);
    }
}

// Adds the effect groups that belong to `kind` to the list and removes none. After kind 4 the list
// holds 0 and 3; kind 22 then adds only 2. Kinds without a case or range here add nothing.
void soundLoadSeGroup(int kind)
{
    if (!soundSystem)
        return;
    int32_t* list = soundSystem->seGroups;
    auto add = [list](int32_t group) {
        // Used places sit together at the front, so the first -1 ends the list. A group already
        // listed is skipped, and so is one that finds the list full.
        int empty = 0;
        while (empty < kSoundSeGroupSlots && list[empty] != -1) ++empty;
        for (int i = 0; i < empty; ++i) {
            if (list[i] == group)
                return;
        }
        if (empty < kSoundSeGroupSlots)
            list[empty] = group;
    };
    switch (kind) {
    case 1: add(2); break;
    case 2: add(1); add(2); break;
    case 3: add(0); add(2); add(5); break;
    case 4: add(0); add(3); break;
    case 22: add(0); add(3); add(2); break;
    default:
        if (kind >= 5 && kind <= 14)
            add(0);
        break;
    }
}

// Calls playSe() directly, past the attract-mode mute in soundPlaySe(), so a coin is heard even
// when attract sound is off. Other coin kinds are silent, and the result is true in each case.
bool soundCoinInHook(int32_t coinKind)
{
    if (soundSystem) {
        if (coinKind == 1)
            soundSystem->playSe(kSeCoin1, 1.0f);
        else if (coinKind == 2)
            soundSystem->playSe(kSeCoin2, 1.0f);
    }
    return true;
}
