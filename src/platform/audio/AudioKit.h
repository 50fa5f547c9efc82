#pragma once

#include <cstdint>

// The streaming player for the game's music: players that each play one ".adx" file into
// the mixer. A decoder thread reads and decodes every started player's file into its ring,
// so music keeps playing while the main thread is busy; the main thread runs one server step
// a frame (LibraryExecuteMain), which starts prepared players, notices ended ones and
// reports errors through the players' status.
//
// Every call is safe before the library is initialised or with null handles: nothing plays.

namespace AudioKit {

struct Player;
using PlayerHn = Player*;
using PlaybackId = uint32_t;
constexpr PlaybackId kInvalidPlaybackId = 0xFFFFFFFFu;

enum PlayerStatus : int32_t {
    kPlayerStop = 0,
    kPlayerPrep = 1,
    kPlayerPlaying = 2,
    kPlayerPlayEnd = 3,
    kPlayerError = 4,
};

constexpr int kSendChannels = 2;
constexpr int kSendSpeakers = 6;

struct LibraryConfig {
    float serverFrequency = 60.0f;
    uint32_t outputSampleRate = 48000;
    uint32_t maxPlayers = 16;
};

struct StandardVoicePoolConfig {
    uint32_t numVoices = 8;
    uint32_t maxChannels = 2;
    uint32_t maxSamplingRate = 48000;
    bool streamingFlag = true;
};

struct DbasConfig {
    uint32_t maxStreams = 8;
    uint32_t maxBps = 0;
};

struct PlayerConfig {
    int32_t voiceAllocationMethod = 0;
    uint32_t maxPathStrings = 1;
    uint32_t maxPath = 256;
    uint32_t maxAisacs = 8;
    bool updatesTime = true;
};

using VoicePoolHn = struct VoicePool*;
using DbasId = int32_t;
constexpr DbasId kInvalidDbasId = -1;

using ErrorCallback = void (*)(const char* message, uint32_t p1, uint32_t p2, uint32_t* parray);
using AllocHook = void* (*)(void* object, uint32_t size);
using FreeHook = void (*)(void* object, void* memory);

// The engine and output the players mix into (the mixer's; kept as handed over).
void LibrarySetXAudio2Engine(bool engineReady);
void LibrarySetMasteringVoice(bool masteringReady);
void ErrorSetCallback(ErrorCallback callback);
// The allocator the library's owner hands in (the sound system hands the game's heap);
// without one the library allocates through the global operator new.
void LibrarySetAllocHook(AllocHook hook, void* object);
void LibrarySetFreeHook(FreeHook hook, void* object);
// Start the library and its decoder thread; false when the engine or output is missing.
bool LibraryInitializePc(const LibraryConfig* config);
// Stop the decoder thread and every player; the library can be initialised again.
void LibraryFinalizePc();
bool LibraryIsInitialized();

// The voice pool and the streaming buffer are bookkeeping: the players own their rings.
VoicePoolHn VoicePoolAllocateStandard(const StandardVoicePoolConfig* config);
void VoicePoolFree(VoicePoolHn pool);
// Bits a second of an ADX stream.
uint32_t CalculateAdxBitrate(uint32_t channels, uint32_t sampleRate);
DbasId DbasCreate(const DbasConfig* config);
void DbasDestroy(DbasId id);

// One server step (main thread, once a frame).
void LibraryExecuteMain();

// A player; null when the library is not initialised or memory is short.
PlayerHn PlayerCreate(const PlayerConfig* config);
void PlayerDestroy(PlayerHn player);
// The file the next start plays ('\' separators are accepted); no binder is supported.
void PlayerSetFile(PlayerHn player, void* binder, const char* path);
// Volume and send levels apply at the next start or PlayerUpdate.
void PlayerSetVolume(PlayerHn player, float volume);
void PlayerSetSendLevel(PlayerHn player, int channel, int speaker, float level);
// Start the set file from its beginning (stopping what plays); the new playback's id.
PlaybackId PlayerStart(PlayerHn player);
// Apply the player's volume and send levels to its playback `id` (when it is the current one).
void PlayerUpdate(PlayerHn player, PlaybackId id);
PlayerStatus PlayerGetStatus(PlayerHn player);
void PlayerPause(PlayerHn player, bool pause);
bool PlayerIsPaused(PlayerHn player);
void PlayerStop(PlayerHn player);
void PlayerStopAll();

// Test hooks.
// Wait until the decoder thread has filled every started player's ring as far as it can
// (or met its file's end or an error); false when that takes longer than `timeoutMs`.
bool kitTestWaitDecoded(uint32_t timeoutMs);
// Source frames the player's current playback has played.
uint64_t kitTestFramesPlayed(PlayerHn player);
// Players that exist.
int kitTestPlayerCount();
// The decoder thread's wake-up between the wakes a new playback gives it: 5 ms unless set
// (0 sets that again). A cabinet nobody listens to (a headless test's) may wake less often:
// each wake costs a busy machine dearly, and a ring holds a third of a second, which a wake
// every few dozen milliseconds keeps filled all the same.
void kitTestSetServerWakeMs(uint32_t ms);

} // namespace AudioKit
