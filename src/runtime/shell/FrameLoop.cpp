#include "runtime/shell/FrameLoop.h"

#include "cabinet/TrickDisp.h"
#include "graphic/DrawList.h"
#include "graphic/Graphic.h"
#include "graphic/NowloadingScreen.h"
#include "online/MatchSettings.h"
#include "online/KestoManager.h"
#include "online/NetworkManager.h"
#include "online/NetworkWatchdog.h"
#include "platform/MainWindow.h"
#include "platform/MessagePump.h"
#include "platform/SysThread.h"
#include "platform/SysTime.h"
#include "platform/vyn/Vyn.h"
#include "presentation/CurrentSkin.h"
#include "runtime/Clock.h"
#include "runtime/ExtSaveDataUtility.h"
#include "runtime/FileArchive.h"
#include "runtime/FrameTimeLog.h"
#include "runtime/Input.h"
#include "runtime/Scene.h"
#include "runtime/SceneId.h"
#include "runtime/SoundSystemXAudio2.h"
#include "runtime/StartupTrace.h"
#include "runtime/shell/GameMain.h"
#include "runtime/shell/MenuStopNote.h"
#include "runtime/shell/SystemInit.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>

namespace {

// The sleep ends a margin before the deadline and the rest is waited out. On a quiet
// machine a sleep wakes tens of microseconds late, so the margin starts small; on a busy
// or virtual one wake-ups late by half a millisecond or more are common, and each would
// start its frame late. So the margin grows to cover the latest wake-up seen (with some
// headroom, up to a limit: a longer stall is past helping) and shrinks again by a
// microsecond a frame while the wake-ups are punctual.
constexpr uint64_t kPaceMarginMinUs = 200;
constexpr uint64_t kPaceMarginMaxUs = 2000;
constexpr uint64_t kPaceMarginHeadroomUs = 100;

// A wait that ends late although it began in time was held up by an interrupt right at
// the deadline. On a busy core that is mostly the kernel's timer tick, and the tick comes
// back at the same point of the schedule every few frames for seconds on end (six frames
// are within a microsecond of 25 ticks at 250 Hz). The schedule then moves a little
// earlier, so that the tick falls into the frame's work instead of its start; at most once
// a second, so that a machine interrupted on every frame keeps the period.
constexpr uint64_t kPaceInterruptedUs = 20;
constexpr uint64_t kPaceMoveUs = 100;
constexpr uint32_t kPaceMoveEveryFrames = 60;

// The pace step's state. The schedule is kept in microseconds times 4096, in which the
// period (68266/4096 ms) is a whole number, so it never drifts.
struct PaceState {
    bool started = false;
    uint64_t deadlineScaled = 0;  // where the previous pace step was due to end
    uint64_t marginUs = kPaceMarginMinUs;
    uint32_t framesSinceMove = kPaceMoveEveryFrames;
    void (*sleepUntil)(uint64_t us) = nullptr;
    bool unwatched = false;
};

PaceState pace;

// Wait until the monotonic clock reads `us` (the test hook moves a frozen clock instead).
// A frozen clock without the hook never gets there by itself: no wait then.
void paceSleepUntil(uint64_t us)
{
    if (pace.sleepUntil)
        pace.sleepUntil(us);
    else if (!sysTimeTestMonotonicFrozen())
        sysSleepUntilUs(us);
}

} // namespace

// [SECTION] Frame

void FrameLoop()
{
    startupTrace("FrameLoop.begin");
    frameLoopOpenLog();
    while (frameLoopTurn()) {
    }
    frameTimeLog.close();
    Nubi::P2P::currentSkin.release();
    startupTrace("FrameLoop.end");
}

void frameLoopOpenLog()
{
    if (!vynFrameLog() || frameTimeLog.isOpen()) return;
    const std::string path = std::string(vynDataDir()) + "frame_times.txt";
    frameTimeLog.open(path.c_str());
}

bool frameLoopTurn()
{
    // The quit message ends the loop before anything else of the turn runs.
    if (!platformPumpMessages()) return false;

    if (graphic) graphic->lock();
    PlatformStep();
    if (graphic) graphic->unlock();
    if (quitRequested) return false;
    // Failed saves ask for the info overlay from whichever thread stepped the platform.
    if (kestoManager && kestoManager->takeOverlayRequest())
        if (TrickDisp* banner = trickDisp()) banner->show();

    FrameStart();
    if (Input::InputPf* input = Input::InputPf::instance()) input->pollAll();
    if (soundSystem) soundSystem->update();
    filePumpRequests();
    frameNetworkStep();

    if (nowloadingHolder && nowloadingHolder->screen) nowloadingHolder->screen->step();

    inUpdateSection = true;
    if (ExtSaveDataUtility* saveData = ExtSaveDataUtility::instance()) saveData->update();
    if (systemErrorDialog) systemErrorDialog->update();
    if (sceneSwitchEnabled) sceneSwitchStep();
    taskManagerUpdate();
    FrameEnd();
    inUpdateSection = false;

    taskDeleteDead();
    return true;
}

void frameNetworkStep()
{
    NetworkManager* manager = networkManager;
    if (!manager || manager->phase == NetworkManager::kPhaseIdle) return;
    manager->update();
    frameNetworkWatchdog(*manager);
}

void PlatformStep()
{
    // The loading thread steps the platform too while the main thread waits in a long load;
    // the online-service manager's step must never run on both at once.
    static std::mutex stepLock;
    std::lock_guard<std::mutex> guard(stepLock);
    Core_execute();
    if (kestoManager) kestoManager->update();

    // The operator test mode ends the game itself.
    if (Sequence_isTest()) return;

    if (Error_isOccurred()) {
        Core_exitGame(false);
        quitRequested = true;
        return;
    }
    if (Input_isOnNow(kVynInputTest)) {
        Core_exitGame(true);
        quitRequested = true;
        return;
    }
    if (!frameIsIdleScene()) return;

    if (Core_isExitNeeded()) {
        Core_exitGame(false);
        quitRequested = true;
        return;
    }
    const bool titleExit = Input_isOnNow(kVynInputTitleExit);
    uint8_t fixedTitle = 0;
    if (VynSystemSetting_getFixedTitle(&fixedTitle) && fixedTitle == 0 && titleExit) {
        Core_exitGame(false);
        quitRequested = true;
    }
}

void FrameStart()
{
    // Presents and paces only when a frame was begun since the last present.
    if (graphic) graphic->present(0);
    frameStartTime = msClock();
    frameTimeLog.frameStarted(sysMonotonicUs(), currentSceneId);
    // Each scene's rule family beside its frames: a tool walking the game reads which rule
    // its match played (1 classic, 0 Blaze).
    static int32_t notedScene = SceneId::None;
    if (frameTimeLog.isOpen() && currentSceneId != notedScene) {
        notedScene = currentSceneId;
        char line[48];
        std::snprintf(line, sizeof line, "scene %d rule %d", int(currentSceneId), int(matchSettings.rule));
        frameTimeLog.note(line);
    }
    // Where the menus stand, each time it changes: a tool walking the menus by keys follows it.
    if (frameTimeLog.isOpen()) {
        static char notedStop[96];
        char stop[96];
        // Outside the menus the line is empty, so a return to the same screen is noted again.
        // In a match, where its menu stands (the result menu, the replay save's questions).
        const bool noted = menuStopNote(currentSceneId, stop, sizeof stop) || matchMenuNote(stop, sizeof stop);
        if (std::strcmp(stop, notedStop) != 0) {
            std::memcpy(notedStop, stop, sizeof stop);
            if (noted) frameTimeLog.note(stop);
        }
        // Each game's hash as its manager stops.
        char game[64];
        if (gameEndNote(game, sizeof game)) frameTimeLog.note(game);
    }
}

void FrameEnd()
{
    NowloadingScreen* loading = NowloadingScreen::instance();
    if (!loading || !loading->requested()) {
        if (graphic) graphic->beginFrame();
        drawListRender(&nowloadingOverlayDraw);
        drawListClearHeads();
        return;
    }
    // Only the loading screen: nothing queued on the draw list this frame is drawn.
    drawListClearHeads();
    if (graphic) {
        graphic->beginFrame();
        graphic->selectTarget(0, true);
    }
    nowloadingOverlayDraw();
    if (TaskBase* overlay = trickDispTask.get()) static_cast<TrickDisp*>(overlay)->draw();
}

// [SECTION] Pacing

void framePace(int, int)
{
    // The period in microseconds times 4096, so that it is exact in integers.
    constexpr uint64_t kPeriodScaled = kFramePeriodUnits * 1000u;
    // Lateness up to half a period is made up by the next frames; beyond it (a stall, a
    // slow frame) the schedule starts again from now and nothing is caught up.
    constexpr uint64_t kCarriedLatenessScaled = kPeriodScaled / 2;

    // Every thread that paces wakes from its sleeps on time (the main thread, and the
    // loading-time thread while it draws), and runs ahead of other work where the system
    // allows it: on a busy machine a wake-up otherwise waits for a time slice, and the wait
    // out of the last part of the frame is pre-empted. The GL driver's threads, which
    // rasterise the frame on a software renderer while this thread waits, go with it.
    static thread_local bool preciseTimers = false;
    if (!preciseTimers) {
        sysSetTimerSlackNs(1);
        if (!pace.sleepUntil) {
            const SysThreadClass obtained = sysRaiseThreadPriority();
            const int32_t drivers = graphicsDeviceRaiseDriverThreads();
            // What the system granted, for a tool reading the log: the figures of a raised
            // game and an ordinary one are not to be mixed up.
            if (frameTimeLog.isOpen()) {
                const char* name = obtained == SysThreadClass::RealTime ? "realtime"
                                   : obtained == SysThreadClass::Raised ? "raised"
                                                                        : "normal";
                char line[80];
                std::snprintf(line, sizeof line, "priority %s driver threads raised %d", name, int(drivers));
                frameTimeLog.note(line);
            }
        }
        preciseTimers = true;
    }

    uint64_t now = sysMonotonicUs();
    frameTimeLog.workEnded(now);
    if (!pace.started) {
        pace.deadlineScaled = now * 4096u;
        pace.started = true;
    }
    const uint64_t deadlineScaled = pace.deadlineScaled + kPeriodScaled;
    // The first microsecond at or after the deadline.
    const uint64_t deadline = (deadlineScaled + 4095u) / 4096u;
    if (pace.marginUs > kPaceMarginMinUs) --pace.marginUs;
    // An unwatched frame sleeps straight to its deadline below: waking a margin early only to
    // sleep again would cost it a second wake-up, which a busy machine charges dearly.
    if (!pace.unwatched && now + pace.marginUs < deadline) {
        const uint64_t wakeAt = deadline - pace.marginUs;
        paceSleepUntil(wakeAt);
        now = sysMonotonicUs();
        const uint64_t wanted = now - wakeAt + kPaceMarginHeadroomUs;
        if (now > wakeAt && wanted > pace.marginUs) pace.marginUs = std::min(wanted, kPaceMarginMaxUs);
    }
    const bool waitsOut = now < deadline;
    while (now < deadline) {
        if (pace.sleepUntil)
            pace.sleepUntil(deadline);
        else if (sysTimeTestMonotonicFrozen())
            break;
        else if (pace.unwatched)
            sysSleepUntilUs(deadline);
        else
            sysSpinPause();
        now = sysMonotonicUs();
    }
    const uint64_t nowScaled = now * 4096u;
    const bool onSchedule = nowScaled < deadlineScaled || nowScaled - deadlineScaled <= kCarriedLatenessScaled;
    pace.deadlineScaled = onSchedule ? deadlineScaled : nowScaled;
    if (pace.framesSinceMove < kPaceMoveEveryFrames) ++pace.framesSinceMove;
    if (onSchedule && waitsOut && now > deadline + kPaceInterruptedUs && pace.framesSinceMove == kPaceMoveEveryFrames) {
        pace.deadlineScaled -= kPaceMoveUs * 4096u;
        pace.framesSinceMove = 0;
    }
}

void framePaceReset()
{
    pace.started = false;
    pace.deadlineScaled = 0;
    pace.marginUs = kPaceMarginMinUs;
    pace.framesSinceMove = kPaceMoveEveryFrames;
}

uint64_t framePaceLastEnd()
{
    return (pace.deadlineScaled + 4095u) / 4096u;
}

uint64_t framePaceNextDue()
{
    if (!pace.started) return 0;
    return (pace.deadlineScaled + kFramePeriodUnits * 1000u + 4095u) / 4096u;
}

void framePaceSleepUntil(uint64_t us)
{
    paceSleepUntil(us);
}

void framePaceSetSleepForTest(void (*sleepUntil)(uint64_t us))
{
    pace.sleepUntil = sleepUntil;
}

bool framePaceStandsStill()
{
    return !pace.sleepUntil && sysTimeTestMonotonicFrozen();
}

void framePaceSetUnwatched(bool unwatched)
{
    pace.unwatched = unwatched;
}
