/*
 * Streams ADX files to mixer voices through a ring buffer per player. PlayerStart sets Work::Prep
 * and wakes the decoder thread, whose fillRing opens the file and decodes into the ring;
 * LibraryExecuteMain then makes the voice and later ends it once the ring has drained. `work`
 * carries the state between the two threads, while `status` is what callers see, and the player's
 * own lock guards both. Where the table lock and a player's lock are held together, the table lock
 * is taken first. Players can be made only after LibraryInitializePc has succeeded.
 */
#include "platform/audio/AudioKit.h"

#include "platform/SysFile.h"
#include "platform/SysThread.h"
#include "platform/audio/AdxDecoder.h"
#include "platform/audio/AudioMixer.h"
#include "platform/AssetReport.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>
#include <new>

namespace AudioKit {

// [SECTION] State

namespace {

constexpr int kMaxPlayers = 16;
constexpr uint32_t kRingFrames = 16384;  // about a third of a second at 48 kHz
constexpr uint32_t kDecodeChunk = 1024;
// At 48 kHz a chunk lasts about 21 ms, so the decoder looks in several times for one chunk played.
constexpr uint32_t kServerWakeMs = 5;

std::atomic<uint32_t> serverWakeMs{kServerWakeMs};

} // namespace

// A player's decoding step. It is a member's type of Player, which the header declares, so it
// stays out of the file's anonymous namespace.
enum class Work : int32_t {
    Idle,     // nothing to decode
    Prep,     // the file is to be opened and the ring filled
    Ready,    // the ring is filled: the server step may start the voice
    Playing,  // decoding goes on while the voice plays
    Done,     // the file's last frame is in the ring
    Error,
};

// One stream's settings and playback state. The volume, send levels and paused flag outlive a stop
// and apply to the next playback. The ring's samples are a separate allocation, freed by hand just
// before the player itself.
struct Player {
    // Guards everything below against the decoder thread.
    std::mutex lock;
    PlayerConfig config;
    char path[257] = {};
    float volume = 1.0f;
    float send[kSendChannels][kSendSpeakers] = {};
    bool sendSet = false;
    bool paused = false;
    PlayerStatus status = kPlayerStop;
    PlaybackId playbackId = kInvalidPlaybackId;
    Work work = Work::Idle;
    bool opened = false;
    // Its address is the stream's read context, so the player must stay at one address while the
    // file is open.
    int fd = -1;
    AdxStream stream;
    AudioRing ring;
    AudioVoice* voice = nullptr;
    int16_t pcm[kDecodeChunk * 2] = {};
};

namespace {

struct Library {
    std::mutex lock;  // guards the player table and the library fields
    bool engine = false;
    bool mastering = false;
    bool initialised = false;
    ErrorCallback errorCallback = nullptr;
    AllocHook allocHook = nullptr;
    void* allocObject = nullptr;
    FreeHook freeHook = nullptr;
    void* freeObject = nullptr;
    Player* players[kMaxPlayers] = {};
    PlaybackId nextPlaybackId = 0;
    SysThread* thread = nullptr;
    SysEvent* wake = nullptr;
    std::atomic<bool> stop{false};
    DbasId nextDbas = 0;
};

Library& library()
{
    static Library instance;
    return instance;
}

struct VoicePoolRecord {
    StandardVoicePoolConfig config;
};

// The callback runs with the failing player's lock held, on the decoder thread or inside
// LibraryExecuteMain, so it must not call a Player function that takes the same lock.
void reportError(const char* message)
{
    ErrorCallback callback = library().errorCallback;
    if (callback)
        callback(message, 0, 0, nullptr);
}

void* kitAlloc(uint32_t size)
{
    Library& lib = library();
    if (lib.allocHook)
        return lib.allocHook(lib.allocObject, size);
    // No hook handed in (tools, tests): the global operator new, which the game routes to
    // its own allocator all the same.
    return ::operator new(size, std::align_val_t{16}, std::nothrow);
}

// Decides by the hook set now, not the one the memory came from: both hooks have to be set
// together, before the first allocation, and kept until the last release.
void kitFree(void* memory)
{
    if (!memory)
        return;
    Library& lib = library();
    if (lib.freeHook)
        lib.freeHook(lib.freeObject, memory);
    else
        ::operator delete(memory, std::align_val_t{16});
}

int64_t readFile(void* context, uint64_t offset, void* buffer, size_t count)
{
    return sysFileReadAt(*static_cast<int*>(context), buffer, count, static_cast<int64_t>(offset));
}

// With no file open there is nothing to close, so the stop and error paths call it without asking.
// Clearing `opened` makes the next fillRing of a started player open its file anew.
void closeFile(Player& p)
{
    if (p.fd >= 0)
        sysFileClose(p.fd);
    p.fd = -1;
    p.opened = false;
}

// Open the player's file and read its header (decoder thread, player locked).
bool openStream(Player& p)
{
    char path[kSysPathMax + 1];
    int error = 0;
    int64_t size = -1;
    if (sysFileResolve(p.path, path, sizeof path))
        p.fd = sysFileOpenRead(path, &error, &size);
    if (p.fd < 0 || size < 0) {
        closeFile(p);
        assetReportBroken(p.path, "is missing or cannot be opened");
        reportError("stream file cannot be opened");
        return false;
    }
    if (p.stream.open(&readFile, &p.fd, static_cast<uint64_t>(size)) != AdxError::None) {
        assetReportBroken(p.path, "is not an ADX file the game plays");
        reportError("stream file is not a playable ADX file");
        closeFile(p);
        return false;
    }
    p.opened = true;
    p.ring.clear();
    // The ring's storage is sized for two channels; a mono file packs its frames at a stride of
    // one.
    p.ring.channels = p.stream.header().channels;
    return true;
}

// Top the player's ring up (decoder thread, player locked). True when it did any work.
bool fillRing(Player& p)
{
    if (p.work != Work::Prep && p.work != Work::Ready && p.work != Work::Playing)
        return false;
    if (!p.opened) {
        if (!openStream(p)) {
            p.work = Work::Error;
            return true;
        }
    }
    bool worked = false;
    AudioRing& ring = p.ring;
    // A whole chunk must fit, so frames not yet played are not overwritten.
    while (ring.space() >= kDecodeChunk) {
        const uint32_t frames = p.stream.decode(p.pcm, kDecodeChunk);
        const uint32_t channels = ring.channels;
        uint64_t at = ring.written.load(std::memory_order_relaxed);
        for (uint32_t i = 0; i < frames; ++i, ++at) {
            // `at` is a running count, wrapped only here: with 16384 slots, frame 16390 goes to
            // slot 6.
            float* out = ring.samples + (at % ring.capacity) * channels;
            for (uint32_t c = 0; c < channels; ++c)
                out[c] = static_cast<float>(p.pcm[i * channels + c]) * (1.0f / 32768.0f);
        }
        // Published only after the samples are in place; the release order lets a reader that
        // acquires the count see them.
        ring.written.store(at, std::memory_order_release);
        worked = true;
        if (p.stream.finished()) {
            if (p.stream.error() != AdxError::None) {
                p.work = Work::Error;
                assetReportBroken(p.path, "cannot be read to its end");
                reportError("stream file read failed");
                return true;
            }
            // Set after the last frame count, so a reader that acquires this mark sees the final
            // count as well. A file shorter than the ring goes from Prep straight to Done.
            ring.finished.store(true, std::memory_order_release);
            p.work = Work::Done;
            closeFile(p);
            return true;
        }
    }
    // Reached only with less than a chunk of space left, so the voice starts with a nearly full
    // ring in hand.
    if (p.work == Work::Prep)
        p.work = Work::Ready;
    return worked;
}

unsigned serverBody(void*)
{
    Library& lib = library();
    while (!lib.stop.load()) {
        // The event cuts the wait short after a PlayerStart; the timeout is what keeps playing
        // rings filled.
        sysEventWait(lib.wake, serverWakeMs.load(std::memory_order_relaxed));
        for (int i = 0; i < kMaxPlayers && !lib.stop.load(); ++i) {
            std::unique_lock<std::mutex> tableGuard(lib.lock);
            Player* p = lib.players[i];
            if (!p)
                continue;
            // Taken before the table lock is let go, so PlayerDestroy cannot free the player in
            // between. The table is then free for others while this player decodes.
            std::lock_guard<std::mutex> guard(p->lock);
            tableGuard.unlock();
            fillRing(*p);
        }
    }
    return 0;
}

// Stop the player's playback (player locked).
void stopLocked(Player& p)
{
    // The voice plays from the ring, so it goes before the ring is cleared.
    if (p.voice) {
        audioVoiceDestroy(p.voice);
        p.voice = nullptr;
    }
    closeFile(p);
    p.ring.clear();
    p.work = Work::Idle;
    p.status = kPlayerStop;
}

// Put the player's volume and send levels on its voice (player locked).
void applyParameters(Player& p)
{
    if (!p.voice)
        return;
    const uint32_t channels = p.ring.channels;
    float levels[kSendSpeakers * kSendChannels] = {};
    for (int speaker = 0; speaker < kSendSpeakers; ++speaker) {
        for (uint32_t c = 0; c < channels; ++c) {
            float level;
            if (p.sendSet && channels == 1)
                // The send levels are set per side, as for a stereo file. A mono file is one
                // signal meant for both sides: it takes the levels of both channels, so music
                // routed left and right sounds on both speakers, not on the left alone.
                level = p.send[0][speaker] + p.send[1][speaker];
            else if (p.sendSet)
                level = p.send[c][speaker];
            else  // without send levels a channel goes to its own side, mono to both
                level = (channels == 1 ? speaker < 2 : static_cast<int>(c) == speaker) ? 1.0f : 0.0f;
            // The matrix holds one row per speaker: in stereo, channel 0 to speaker 1 is element
            // 2.
            levels[speaker * channels + c] = level;
        }
    }
    audioVoiceSetOutputMatrix(p.voice, channels, kSendSpeakers, levels);
    audioVoiceSetVolume(p.voice, p.volume);
}

// One player's server step (main thread, player locked).
void serverStep(Player& p)
{
    switch (p.work) {
    case Work::Idle:
        break;
    case Work::Prep:
        break;
    case Work::Ready:
    case Work::Playing:
    case Work::Done:
        // Done counts here too: a short file can be decoded whole before its voice exists.
        if (p.status == kPlayerPrep) {
            p.voice = audioStreamVoiceCreate(&p.ring, p.stream.header().sampleRate);
            if (!p.voice) {
                reportError("no voice for the stream");
                stopLocked(p);
                p.status = kPlayerError;
                break;
            }
            // The levels go on before the start, so the first sound already has them.
            applyParameters(p);
            if (!p.paused)
                audioVoiceStart(p.voice);
            p.status = kPlayerPlaying;
            if (p.work == Work::Ready)
                p.work = Work::Playing;
        } else if (p.status == kPlayerPlaying && p.work == Work::Done && audioVoiceBuffersQueued(p.voice) == 0) {
            // Done only means decoded; the voice ends once it has nothing queued, so the frames
            // still in the ring are heard.
            audioVoiceDestroy(p.voice);
            p.voice = nullptr;
            p.work = Work::Idle;
            p.status = kPlayerPlayEnd;
        }
        break;
    case Work::Error:
        // A read failure in mid-play cuts the voice off here; with Work::Idle set below, the error
        // is handled once.
        if (p.voice) {
            audioVoiceDestroy(p.voice);
            p.voice = nullptr;
        }
        closeFile(p);
        p.work = Work::Idle;
        p.status = kPlayerError;
        break;
    }
}

} // namespace

// [SECTION] Library

void LibrarySetXAudio2Engine(bool engineReady) { library().engine = engineReady; }
void LibrarySetMasteringVoice(bool masteringReady) { library().mastering = masteringReady; }
void ErrorSetCallback(ErrorCallback callback) { library().errorCallback = callback; }

void LibrarySetAllocHook(AllocHook hook, void* object)
{
    library().allocHook = hook;
    library().allocObject = object;
}

void LibrarySetFreeHook(FreeHook hook, void* object)
{
    library().freeHook = hook;
    library().freeObject = object;
}

// Needs LibrarySetXAudio2Engine and LibrarySetMasteringVoice called with true first. A repeated
// call succeeds without a second thread; a failed one undoes what it made and can be tried again.
bool LibraryInitializePc(const LibraryConfig*)
{
    Library& lib = library();
    if (lib.initialised)
        return true;
    if (!lib.engine || !lib.mastering)
        return false;
    // Reset before the thread exists: left true by an earlier LibraryFinalizePc, it would end the
    // new thread at once.
    lib.stop.store(false);
    lib.wake = sysEventCreate(false, false);
    if (!lib.wake)
        return false;
    lib.thread = sysThreadCreate("SoundStream", 256 * 1024, &serverBody, nullptr, nullptr);
    if (!lib.thread) {
        sysEventDestroy(lib.wake);
        lib.wake = nullptr;
        return false;
    }
    lib.initialised = true;
    return true;
}

void LibraryFinalizePc()
{
    Library& lib = library();
    if (!lib.initialised)
        return;
    // Set before the event, so the woken thread sees it. After the wait below the decoder thread
    // is gone, which is why the players are torn down without their locks.
    lib.stop.store(true);
    sysEventSet(lib.wake);
    sysThreadWait(lib.thread);
    sysThreadClose(lib.thread);
    lib.thread = nullptr;
    sysEventDestroy(lib.wake);
    lib.wake = nullptr;
    // Players left behind are destroyed with the library.
    for (Player*& p : lib.players) {
        if (p) {
            stopLocked(*p);
            kitFree(p->ring.samples);
            p->~Player();
            kitFree(p);
            p = nullptr;
        }
    }
    lib.initialised = false;
}

bool LibraryIsInitialized() { return library().initialised; }

VoicePoolHn VoicePoolAllocateStandard(const StandardVoicePoolConfig* config)
{
    if (!library().initialised)
        return nullptr;
    void* memory = kitAlloc(sizeof(VoicePoolRecord));
    if (!memory)
        return nullptr;
    auto* record = new (memory) VoicePoolRecord{config ? *config : StandardVoicePoolConfig{}};
    return reinterpret_cast<VoicePoolHn>(record);
}

void VoicePoolFree(VoicePoolHn pool)
{
    if (pool)
        kitFree(pool);
}

// For example, 48000 Hz stereo gives 48000 * 2 * 18 * 8 / 32 = 432000 bits per second.
uint32_t CalculateAdxBitrate(uint32_t channels, uint32_t sampleRate)
{
    // 18 bytes carry 32 samples of one channel.
    return static_cast<uint32_t>(static_cast<uint64_t>(sampleRate) * channels * kAdxFrameBytes * 8 / kAdxFrameSamples);
}

DbasId DbasCreate(const DbasConfig*)
{
    Library& lib = library();
    if (!lib.initialised)
        return kInvalidDbasId;
    return lib.nextDbas++;
}

void DbasDestroy(DbasId) {}

// Drives the voices: unless this is called again and again, a started player stays in kPlayerPrep,
// and a playing one does not reach kPlayerPlayEnd.
void LibraryExecuteMain()
{
    Library& lib = library();
    if (!lib.initialised)
        return;
    std::lock_guard<std::mutex> tableGuard(lib.lock);
    for (Player* p : lib.players) {
        if (!p)
            continue;
        std::lock_guard<std::mutex> guard(p->lock);
        serverStep(*p);
    }
}

// [SECTION] Players

PlayerHn PlayerCreate(const PlayerConfig* config)
{
    Library& lib = library();
    if (!lib.initialised)
        return nullptr;
    std::lock_guard<std::mutex> tableGuard(lib.lock);
    int slot = -1;
    for (int i = 0; i < kMaxPlayers && slot < 0; ++i) {
        if (!lib.players[i])
            slot = i;
    }
    if (slot < 0)
        return nullptr;
    void* memory = kitAlloc(sizeof(Player));
    void* samples = kitAlloc(kRingFrames * 2 * sizeof(float));
    if (!memory || !samples) {
        kitFree(memory);
        kitFree(samples);
        return nullptr;
    }
    Player* p = new (memory) Player();
    if (config)
        p->config = *config;
    p->ring.samples = static_cast<float*>(samples);
    p->ring.capacity = kRingFrames;
    p->ring.channels = 2;
    lib.players[slot] = p;
    return p;
}

void PlayerDestroy(PlayerHn player)
{
    if (!player)
        return;
    Library& lib = library();
    {
        std::lock_guard<std::mutex> tableGuard(lib.lock);
        for (Player*& p : lib.players) {
            if (p == player)
                p = nullptr;
        }
    }
    // The decoder thread takes a player only under the table lock, then holds the player's
    // own lock: taking it here waits for any pass that still has it.
    {
        std::lock_guard<std::mutex> guard(player->lock);
        stopLocked(*player);
    }
    // stopLocked has destroyed the voice that read these samples, and the guard's block has
    // closed, since the mutex goes with the player.
    kitFree(player->ring.samples);
    player->~Player();
    kitFree(player);
}

// Names the file for the next PlayerStart; a file already open plays on. With no path set,
// PlayerStart ends in kPlayerError.
void PlayerSetFile(PlayerHn player, void*, const char* path)
{
    if (!player)
        return;
    std::lock_guard<std::mutex> guard(player->lock);
    player->path[0] = '\0';
    if (path) {
        // A longer path than the player was made for would name another file: none is set.
        const size_t length = std::strlen(path);
        if (length < sizeof player->path && length <= player->config.maxPath)
            std::memcpy(player->path, path, length + 1);
    }
}

// Stored only: a playing voice takes it at PlayerUpdate, a later one when it is made.
void PlayerSetVolume(PlayerHn player, float volume)
{
    if (!player)
        return;
    std::lock_guard<std::mutex> guard(player->lock);
    player->volume = volume;
}

// Stored until PlayerUpdate, like the volume. The first call replaces the default routing
// altogether: pairs not set stay at 0 and add nothing.
void PlayerSetSendLevel(PlayerHn player, int channel, int speaker, float level)
{
    if (!player || channel < 0 || channel >= kSendChannels || speaker < 0 || speaker >= kSendSpeakers)
        return;
    std::lock_guard<std::mutex> guard(player->lock);
    player->send[channel][speaker] = level;
    player->sendSet = true;
}

// Restarts a player that is still playing and does not wait for sound, which follows when the ring
// is filled and LibraryExecuteMain has run. The two locks are taken one after the other, not
// nested.
PlaybackId PlayerStart(PlayerHn player)
{
    if (!player)
        return kInvalidPlaybackId;
    Library& lib = library();
    PlaybackId id;
    {
        std::lock_guard<std::mutex> tableGuard(lib.lock);
        id = lib.nextPlaybackId++;
        // Skips the value reserved for no playback when the counter comes round to it.
        if (lib.nextPlaybackId == kInvalidPlaybackId)
            lib.nextPlaybackId = 0;
    }
    {
        std::lock_guard<std::mutex> guard(player->lock);
        stopLocked(*player);
        player->playbackId = id;
        if (player->path[0] == '\0') {
            player->status = kPlayerError;
            return id;
        }
        player->status = kPlayerPrep;
        player->work = Work::Prep;
    }
    if (lib.wake)
        sysEventSet(lib.wake);
    return id;
}

// An id from an earlier start is ignored, so a late update cannot touch the playback that replaced
// it.
void PlayerUpdate(PlayerHn player, PlaybackId id)
{
    if (!player)
        return;
    std::lock_guard<std::mutex> guard(player->lock);
    if (id == player->playbackId)
        applyParameters(*player);
}

PlayerStatus PlayerGetStatus(PlayerHn player)
{
    if (!player)
        return kPlayerStop;
    std::lock_guard<std::mutex> guard(player->lock);
    return player->status;
}

// Without a voice only the flag is kept, and serverStep then makes the voice without starting it.
// The status stays as it is, and decoding goes on until the ring is full.
void PlayerPause(PlayerHn player, bool pause)
{
    if (!player)
        return;
    std::lock_guard<std::mutex> guard(player->lock);
    player->paused = pause;
    if (player->voice) {
        if (pause)
            audioVoiceStop(player->voice);
        else
            audioVoiceStart(player->voice);
    }
}

bool PlayerIsPaused(PlayerHn player)
{
    if (!player)
        return false;
    std::lock_guard<std::mutex> guard(player->lock);
    return player->paused;
}

void PlayerStop(PlayerHn player)
{
    if (!player)
        return;
    std::lock_guard<std::mutex> guard(player->lock);
    stopLocked(*player);
}

void PlayerStopAll()
{
    Library& lib = library();
    std::lock_guard<std::mutex> tableGuard(lib.lock);
    for (Player* p : lib.players) {
        if (p) {
            std::lock_guard<std::mutex> guard(p->lock);
            stopLocked(*p);
        }
    }
}

// [SECTION] Test hooks

bool kitTestWaitDecoded(uint32_t timeoutMs)
{
    Library& lib = library();
    // Counts sleeps of about a millisecond, so the limit is approximate; a timeout of 0 still
    // looks once.
    for (uint32_t waited = 0;; ++waited) {
        bool hungry = false;
        {
            std::lock_guard<std::mutex> tableGuard(lib.lock);
            for (Player* p : lib.players) {
                if (!p)
                    continue;
                std::lock_guard<std::mutex> guard(p->lock);
                // The same condition as fillRing's loop; players in Done, Error or Idle wait for
                // no more frames.
                if (p->work == Work::Prep || ((p->work == Work::Ready || p->work == Work::Playing)
                                              && p->ring.space() >= kDecodeChunk))
                    hungry = true;
            }
        }
        if (!hungry)
            return true;
        if (waited >= timeoutMs)
            return false;
        if (lib.wake)
            sysEventSet(lib.wake);
        sysSleepMs(1);
    }
}

uint64_t kitTestFramesPlayed(PlayerHn player)
{
    if (!player)
        return 0;
    std::lock_guard<std::mutex> guard(player->lock);
    return audioVoiceFramesPlayed(player->voice);
}

// 0 brings back the default of 5 ms.
void kitTestSetServerWakeMs(uint32_t ms)
{
    serverWakeMs.store(ms ? ms : kServerWakeMs, std::memory_order_relaxed);
}

int kitTestPlayerCount()
{
    Library& lib = library();
    std::lock_guard<std::mutex> tableGuard(lib.lock);
    int count = 0;
    for (Player* p : lib.players)
        count += p ? 1 : 0;
    return count;
}

} // namespace AudioKit
