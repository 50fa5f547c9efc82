#include "platform/vyn/VynTest.h"

#include "platform/vyn/VynState.h"

#include "platform/SysTime.h"

#include <atomic>

using namespace Vyn;

namespace VynTest {

namespace {

template <typename F>
void withState(F change)
{
    State& s = state();
    std::lock_guard<std::mutex> guard(s.lock);
    change(s);
}

} // namespace

void reset(const char* dataDir)
{
    resetState(dataDir);
}

void insertCoin(int32_t kind)
{
    withState([kind](State& s) {
        if (s.coinsWaitingCount < kCoinQueueSize)
            s.coinsWaiting[s.coinsWaitingCount++] = kind == 2 ? 2 : 1;
    });
}

void setCredits(int32_t credits, int32_t remain)
{
    withState([credits, remain](State& s) {
        s.credits = credits < 0 ? 0 : credits;
        s.remain = remain < 0 ? 0 : remain % s.settings.coinsPerCredit;
        saveBookkeeping(s);
    });
}

void setCreditText(const char16_t* text)
{
    withState([text](State& s) { s.creditTextOverride = text ? text : u""; });
}

uint32_t endedPlays()
{
    uint32_t ended = 0;
    withState([&ended](State& s) { ended = s.book[kStoreEndedPlays]; });
    return ended;
}

void setClock(int64_t unixSeconds, int32_t utcOffsetSeconds)
{
    withState([unixSeconds, utcOffsetSeconds](State& s) {
        sysTimeTestSetWallClock(unixSeconds, utcOffsetSeconds);
        sysTimeTestFreezeMonotonic(static_cast<uint64_t>(unixSeconds) * 1000000u);
        // A reading of the system clock means nothing on the fixed one.
        if (!s.testClock)
            s.lastStepMs = -1;
        s.testClock = true;
    });
}

void setLinkFirstPort(uint16_t port) { Vyn::linkFirstPort = port; }

namespace {
std::atomic<bool> drawsSkipped{false};
} // namespace

void setDrawSkipped(bool skipped) { drawsSkipped.store(skipped, std::memory_order_relaxed); }

bool drawSkipped() { return drawsSkipped.load(std::memory_order_relaxed); }

void useRealClock()
{
    withState([](State& s) {
        sysTimeTestClearWallClock();
        sysTimeTestReleaseMonotonic();
        s.lastStepMs = -1;
        s.testClock = false;
    });
}

void setClosingTime(int hour, int minute)
{
    withState([hour, minute](State& s) {
        bool valid = hour >= 0 && hour < 24 && minute >= 0 && minute < 60;
        s.settings.closingMinute = valid ? hour * 60 + minute : -1;
    });
}

void press(uint32_t id)
{
    if (id >= kVynInputCount)
        return;
    withState([id](State& s) {
        if (!s.forced[id])
            s.latched[id] = true;
        s.forced[id] = true;
    });
}

void release(uint32_t id)
{
    if (id >= kVynInputCount)
        return;
    withState([id](State& s) { s.forced[id] = false; });
}

void touchCard()
{
    withState([](State& s) { s.kard.touched = true; });
}

void setCardDbAlive(bool alive)
{
    withState([alive](State& s) { s.kard.dbAlive = alive; });
}

void setCardReaderDetected(bool detected)
{
    withState([detected](State& s) { s.kard.readerDetected = detected; });
}

void setCardConfirmKind(int32_t kind)
{
    withState([kind](State& s) { s.kard.confirmKind = kind; });
}

void setCardErrorCategory(int32_t category)
{
    withState([category](State& s) { s.kard.errorCategory = category; });
}

Led cardLed()
{
    Led led = Led::None;
    withState([&led](State& s) {
        led = s.kard.led == KardLed::Success ? Led::Success : s.kard.led == KardLed::Error ? Led::Error : Led::None;
    });
    return led;
}

void setEmoneyWindowOpen(bool open)
{
    withState([open](State& s) { s.emoneyOpen = open; });
}

void setPlatformError(bool error)
{
    withState([error](State& s) { s.platformError = error; });
}

void setBookkeeping(const uint32_t* words, int count)
{
    withState([words, count](State& s) {
        for (int i = 0; i < kBookWords; ++i) s.book[i] = words && i < count ? words[i] : 0;
    });
}

void setExitNeeded(bool needed)
{
    withState([needed](State& s) { s.exitNeeded = needed; });
}

void setWriteStageHook(Vyn::WriteStageHook hook)
{
    Vyn::setWriteStageHook(hook);
}

} // namespace VynTest
