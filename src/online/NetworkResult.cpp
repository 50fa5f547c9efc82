#include "online/NetworkResult.h"

#include "runtime/Scene.h"
#include "runtime/SoundSystemXAudio2.h"
#include "runtime/Stats.h"
#include "runtime/UserIdManager.h"

int32_t networkErrorScreenId = 0;
int32_t networkPendingErrorCode = 0;

namespace {


// A connection that ends silences the game before the error scene takes over.
void stopEverySound()
{
    if (!soundSystem) return;
    soundSystem->stopAllStreams();
    soundSystem->stopAllSe();
    soundSystem->stopAllVoices();
}

void countForCurrentUser(const char* counter)
{
    uint64_t user = 0;
    if (!userIdCurrentUser(&user)) return;
    if (IStats* stats = statsService()) stats->countEvent(user, counter);
}

// The screen the other side's end (or a forced end) shows.
int32_t cutOtherScreen(int32_t code)
{
    switch (code) {
    case -24: return 16;  // this side left an unrated match
    case -23: return 15;  // this side left a rated match and took the loss
    case -22: return 12;  // the opponent went silent; this side got the win
    case -20: return 11;
    default: return 1;
    }
}

// The screen of an end on this side; codes without a screen of their own are shown with it.
int32_t cutMeScreen(int32_t code, bool* showCode)
{
    *showCode = false;
    if (code >= -20 && code <= -12) return -code - 9;  // -20 → 11 ... -12 → 3
    if (code >= -11 && code <= -1) return 0;
    *showCode = true;
    return 2;
}

} // namespace

void NetworkResult::setHook(Hook function, void* context)
{
    hook = function;
    hookContext = context;
}

void NetworkResult::consume(Entry& entry)
{
    entry.code = clearedCode;
    entry.level = 0;
}

void NetworkResult::push(int32_t code, int32_t level)
{
    if (level < kLevelHook || level > kLevelHighest) return;
    if (writeIndex < 0) {
        if (level >= kLevelCutOther) stopEverySound();
        writeIndex = 0;
        entries[0].code = code;
    } else {
        if (entries[writeIndex].level >= level) return;
        if (networkPendingErrorCode == 0) {
            // Levels strictly increase, so four entries at most ever wait; the bound only
            // guards the table.
            if (writeIndex + 1 >= kEntries) return;
            ++writeIndex;
        }
        entries[writeIndex].code = code;
    }
    entries[writeIndex].level = level;
    if (readIndex == writeIndex) dispatch();
}

void NetworkResult::dispatch()
{
    if (writeIndex < 0) return;
    Entry* entry = &entries[readIndex];
    while (entry->level == kLevelHook) {
        if (hook) hook(entry->code, kLevelHook, true, hookContext);
        consume(*entry);
        if (readIndex >= writeIndex) {
            writeIndex = -1;
            readIndex = 0;
            return;
        }
        entry = &entries[++readIndex];
    }
    if (entry->level == kLevelCutOther) {
        networkPendingErrorCode = 0;
        networkErrorScreenId = cutOtherScreen(entry->code);
        countForCurrentUser("NetworkCutOther");
        sceneChangeUnwind(kErrorScene);
        return;
    }
    if (entry->level == 3 || entry->level == 4) {
        bool showCode = false;
        networkErrorScreenId = cutMeScreen(entry->code, &showCode);
        networkPendingErrorCode = showCode ? entry->code : 0;
        if (entry->code >= -11 && entry->code <= -1) countForCurrentUser("NetworkCutMe");
        sceneChangeUnwind(kErrorScene);
    }
}

void NetworkResult::next()
{
    if (writeIndex < 0) return;
    consume(entries[readIndex]);
    if (readIndex < writeIndex) {
        ++readIndex;
        dispatch();
    } else {
        writeIndex = -1;
        readIndex = 0;
    }
}
