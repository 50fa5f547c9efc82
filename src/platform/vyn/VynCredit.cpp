// Coins, credits and play accounting, with the bookkeeping the test mode shows. Credits
// are stored with the bookkeeping, so coins a player put in survive a restart.

#include "platform/vyn/VynState.h"

#include <climits>
#include <cstdio>
#include <cstring>

namespace Vyn {

namespace {

// Play-time ranges of the bookkeeping, in seconds; the last one is open.
constexpr uint32_t kRangeStarts[kPlayRanges] = {0, 60, 120, 180, 240, 300, 360, 480, 600};
constexpr uint32_t kOpenEnd = 0xFFFFFFFFu;

void setRanges(State& s)
{
    s.book[kBookRangeCount] = kPlayRanges;
    for (int i = 0; i < kPlayRanges; ++i) {
        s.book[kBookRanges + 3 * i] = kRangeStarts[i];
        s.book[kBookRanges + 3 * i + 1] = i + 1 < kPlayRanges ? kRangeStarts[i + 1] : kOpenEnd;
    }
}

uint32_t addSaturated(uint32_t a, uint32_t b)
{
    return a > 0xFFFFFFFFu - b ? 0xFFFFFFFFu : a + b;
}

// Charge `count` plays; false (nothing charged) when the credits do not cover them.
bool charge(State& s, int32_t count)
{
    if (count < 1)
        return false;
    if (s.settings.freePlay)
        return true;
    int64_t cost = static_cast<int64_t>(s.settings.gameCost) * count;
    if (s.credits < cost)
        return false;
    s.credits -= static_cast<int32_t>(cost);
    return true;
}

void bookPlayTime(State& s, uint32_t seconds)
{
    uint32_t ended = ++s.book[kStoreEndedPlays];
    s.book[kBookPlayTime] = addSaturated(s.book[kBookPlayTime], seconds);
    s.book[kBookAveragePlay] = s.book[kBookPlayTime] / ended;
    if (seconds > s.book[kBookLongestPlay])
        s.book[kBookLongestPlay] = seconds;
    if (ended == 1 || seconds < s.book[kBookShortestPlay])
        s.book[kBookShortestPlay] = seconds;
    for (int i = kPlayRanges - 1; i >= 0; --i) {
        if (seconds >= kRangeStarts[i]) {
            ++s.book[kBookRanges + 3 * i + 2];
            break;
        }
    }
}

} // namespace

void saveBookkeeping(State& s)
{
    s.book[kStoreCredits] = static_cast<uint32_t>(s.credits);
    s.book[kStoreRemain] = static_cast<uint32_t>(s.remain);
    uint8_t bytes[kStoreWords * 4];
    for (int i = 0; i < kStoreWords; ++i) {
        uint32_t v = s.book[i];
        bytes[4 * i] = static_cast<uint8_t>(v);
        bytes[4 * i + 1] = static_cast<uint8_t>(v >> 8);
        bytes[4 * i + 2] = static_cast<uint8_t>(v >> 16);
        bytes[4 * i + 3] = static_cast<uint8_t>(v >> 24);
    }
    s.writer.store(s.bookSlot, bytes);
    s.lastBookSaveMs = monotonicMs();
}

void loadBookkeeping(State& s)
{
    uint8_t bytes[kStoreWords * 4];
    std::string path = s.dataDir + "vyn_bookkeeping.bin";
    RecordStatus status = readRecordFile(path, bytes, sizeof bytes);
    std::memset(s.book, 0, sizeof s.book);
    if (status == kRecordIntact) {
        for (int i = 0; i < kStoreWords; ++i) {
            s.book[i] = static_cast<uint32_t>(bytes[4 * i]) | static_cast<uint32_t>(bytes[4 * i + 1]) << 8 |
                        static_cast<uint32_t>(bytes[4 * i + 2]) << 16 | static_cast<uint32_t>(bytes[4 * i + 3]) << 24;
        }
    } else {
        // The counts are not lost with the files: both are kept aside before the zeroed
        // bookkeeping is stored over them.
        const std::string what = recordFileText(path, status);
        const std::string kept = setAsideRecordFiles(path);
        if (status != kRecordMissing || !kept.empty())
            std::fprintf(stderr, "vyn: the bookkeeping record %s is %s; it starts from zero%s\n", path.c_str(),
                         what.c_str(), kept.c_str());
    }
    setRanges(s);
    // Coins and credits; coins per credit may have changed since they were stored.
    uint32_t credits = s.book[kStoreCredits] > INT32_MAX / 2 ? 0 : s.book[kStoreCredits];
    uint32_t remain = s.book[kStoreRemain] > INT32_MAX / 2 ? 0 : s.book[kStoreRemain];
    uint32_t perCredit = static_cast<uint32_t>(s.settings.coinsPerCredit);
    s.credits = static_cast<int32_t>(credits + remain / perCredit);
    s.remain = static_cast<int32_t>(remain % perCredit);
    s.lastBookSaveMs = monotonicMs();
}

int stepCredits(State& s, bool mainThread, int32_t* hooks)
{
    for (int i = 0; i < s.coinsWaitingCount; ++i) {
        if (++s.remain >= s.settings.coinsPerCredit) {
            s.remain = 0;
            if (s.credits < INT32_MAX / 2)
                ++s.credits;
        }
        // A full queue drops the hook call (the coin's sound), never the coin.
        if (s.coinHook && s.hookQueueCount < kCoinQueueSize)
            s.hookQueue[s.hookQueueCount++] = s.coinsWaiting[i];
    }
    if (s.coinsWaitingCount > 0)
        saveBookkeeping(s);
    s.coinsWaitingCount = 0;
    if (!mainThread)
        return 0;
    int count = s.hookQueueCount;
    std::memcpy(hooks, s.hookQueue, sizeof(int32_t) * static_cast<size_t>(count));
    s.hookQueueCount = 0;
    return count;
}

void stepOperatingTime(State& s)
{
    int64_t now = monotonicMs();
    if (s.lastStepMs >= 0 && now > s.lastStepMs) {
        s.operatingMs += now - s.lastStepMs;
        s.book[kBookOperatingTime] = addSaturated(s.book[kBookOperatingTime], static_cast<uint32_t>(s.operatingMs / 1000));
        s.operatingMs %= 1000;
    }
    s.lastStepMs = now;
    // The operating time is stored once a minute; a power cut loses at most that.
    if (now - s.lastBookSaveMs >= 60000)
        saveBookkeeping(s);
}

} // namespace Vyn

using namespace Vyn;

void Credit_setCoinInHook(bool (*hook)(int32_t coinKind))
{
    State& s = state();
    std::lock_guard<std::mutex> guard(s.lock);
    s.coinHook = hook;
}

int32_t Credit_getCredit()
{
    State& s = state();
    std::lock_guard<std::mutex> guard(s.lock);
    return s.credits;
}

int32_t Credit_getRemain()
{
    State& s = state();
    std::lock_guard<std::mutex> guard(s.lock);
    return s.remain;
}

int32_t Credit_getCoinToCredit()
{
    State& s = state();
    std::lock_guard<std::mutex> guard(s.lock);
    return s.settings.coinsPerCredit;
}

bool Credit_isFreePlay()
{
    State& s = state();
    std::lock_guard<std::mutex> guard(s.lock);
    return s.settings.freePlay;
}

bool Credit_isZero()
{
    State& s = state();
    std::lock_guard<std::mutex> guard(s.lock);
    return !s.settings.freePlay && s.credits == 0 && s.remain == 0;
}

bool Credit_isGameCostEnough(int32_t count)
{
    State& s = state();
    std::lock_guard<std::mutex> guard(s.lock);
    return count >= 0 && s.credits >= static_cast<int64_t>(s.settings.gameCost) * count;
}

const char16_t* Credit_toString()
{
    State& s = state();
    std::lock_guard<std::mutex> guard(s.lock);
    if (!s.creditTextOverride.empty())
        return s.creditTextOverride.c_str();
    char text[sizeof s.creditText / sizeof s.creditText[0]];
    if (s.remain > 0)
        std::snprintf(text, sizeof text, "%d %d/%d", s.credits, s.remain, s.settings.coinsPerCredit);
    else
        std::snprintf(text, sizeof text, "%d", s.credits);
    size_t i = 0;
    for (; text[i]; ++i)
        s.creditText[i] = static_cast<char16_t>(text[i]);
    s.creditText[i] = 0;
    return s.creditText;
}

bool Sequence_beginPlay(VynPlayKind kind, uint32_t playerId, void* out4, int32_t count)
{
    (void)playerId;
    State& s = state();
    std::lock_guard<std::mutex> guard(s.lock);
    if (!charge(s, count))
        return false;
    if (out4)
        std::memset(out4, 0, 4);
    s.playActive = true;
    s.playBooked = kind.accounting != 0;
    s.playStartMs = monotonicMs();
    if (s.playBooked)
        s.book[kBookPlays] = addSaturated(s.book[kBookPlays], 1);
    saveBookkeeping(s);
    return true;
}

bool Sequence_continuePlay(VynPlayKind kind, const VynPlayRecord* record, void* out, int32_t count)
{
    (void)kind;
    (void)record;
    (void)out;
    State& s = state();
    std::lock_guard<std::mutex> guard(s.lock);
    if (!s.playActive || !charge(s, count))
        return false;
    saveBookkeeping(s);
    return true;
}

void Sequence_endPlay(const VynPlayRecord* record, void* out)
{
    (void)record;
    (void)out;
    State& s = state();
    std::lock_guard<std::mutex> guard(s.lock);
    if (!s.playActive)
        return;
    s.playActive = false;
    if (!s.playBooked)
        return;
    int64_t ms = monotonicMs() - s.playStartMs;
    bookPlayTime(s, ms > 0 ? static_cast<uint32_t>(ms / 1000 > 0xFFFFFFFFll ? 0xFFFFFFFFll : ms / 1000) : 0u);
    saveBookkeeping(s);
}

static_assert(kBookWords == kVynBookkeepingWords, "the bookkeeping's size is part of the interface");

const uint32_t* Sequence_getBookkeeping(int32_t page)
{
    (void)page;
    State& s = state();
    std::lock_guard<std::mutex> guard(s.lock);
    return s.book;
}

void Sequence_clearBackup()
{
    State& s = state();
    std::lock_guard<std::mutex> guard(s.lock);
    std::memset(s.book, 0, sizeof(uint32_t) * kBookWords);
    s.book[kStoreEndedPlays] = 0;
    s.operatingMs = 0;
    setRanges(s);
    saveBookkeeping(s);
}
