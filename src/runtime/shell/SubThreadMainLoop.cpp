#include "runtime/shell/SubThreadMainLoop.h"

#include "cabinet/TrickDisp.h"
#include "cabinet/Vyn3SystemDisp.h"
#include "graphic/Fade.h"
#include "graphic/Graphic.h"
#include "graphic/NowloadingScreen.h"
#include "graphic/SaveIcon.h"
#include "platform/MainWindow.h"
#include "platform/SysThread.h"
#include "platform/SysTime.h"
#include "runtime/Input.h"
#include "runtime/SubThread.h"
#include "runtime/shell/FrameLoop.h"
#include "runtime/shell/GameMain.h"

namespace SubThreadMainLoop {

namespace {

constexpr uint32_t kPollSleepMs = 4;
constexpr uint32_t kIdleSleepMs = 8;
// A loading frame's period where the frame schedule cannot pace it (a test's frozen clock).
constexpr uint32_t kStillClockFrameMs = 16;

} // namespace

ExecuteSubThreadMainLoop::ExecuteSubThreadMainLoop()
{
    mainThreadLock_.enter();
    setStackSize(kStackBytes);
    setName("Vost Sub Thread Main Loop");
    started_ = start() != 0 && kick() == 0;
}

ExecuteSubThreadMainLoop::~ExecuteSubThreadMainLoop()
{
    stop_.store(true);
    wake_.release();
    if (started_) {
        while (!exited_.load()) sysSleepMs(1);
    }
    mainThreadLock_.leave();
    stop();
}

bool ExecuteSubThreadMainLoop::callerIsMainThread()
{
    if (!mainThreadLock_.tryEnter()) return false;
    mainThreadLock_.leave();
    return true;
}

uint32_t ExecuteSubThreadMainLoop::enterBlocking()
{
    int index = -1;
    bool byMain = false;
    {
        CriticalSection::CriticalSectionObj::ScopedLock guard(&registryLock_);
        for (int i = 0; i < kRegistrySize; ++i) {
            if (!registry_[i].inUse) {
                index = i;
                break;
            }
        }
        // A seventeenth simultaneous call is simply not tracked.
        if (index < 0) return 0;
        Entry& entry = registry_[index];
        entry.inUse = true;
        entry.kind = 0;
        byMain = callerIsMainThread();
        entry.byMainThread = byMain;
        if (byMain && mainThreadCalls_.fetch_add(1) == 0 && graphic && somethingToShow()) {
            // The loading frames draw with the GL context, which can be current on one thread
            // only: the main thread gives it away for as long as it is blocked. Whether a
            // frame is to be shown cannot change meanwhile (only the main thread changes it).
            graphic->lock();
            graphicsDeviceReleaseCurrent();
            contextHandedOut_.store(true);
            graphic->unlock();
        }
        callsPerKind_[0].fetch_add(1);
        pendingCalls_.fetch_add(1);
    }
    wake_.release();
    return kTokenMarker + static_cast<uint32_t>(index);
}

void ExecuteSubThreadMainLoop::leaveBlocking(uint32_t token)
{
    if (token == 0 || token - kTokenMarker >= kRegistrySize) return;
    const int index = static_cast<int>(token - kTokenMarker);
    bool lastMainCall = false;
    {
        CriticalSection::CriticalSectionObj::ScopedLock guard(&registryLock_);
        Entry& entry = registry_[index];
        if (!entry.inUse) return;
        if (entry.byMainThread) lastMainCall = mainThreadCalls_.fetch_sub(1) == 1;
        callsPerKind_[entry.kind & 1].fetch_sub(1);
        pendingCalls_.fetch_sub(1);
        entry = Entry{};
    }
    if (!lastMainCall) return;
    // A loading frame being drawn finishes before the main thread goes on; the registry lock
    // is not held here, so the loading-time thread never waits for it.
    frameLock_.enter();
    frameLock_.leave();
    if (contextHandedOut_.exchange(false)) {
        graphic->lock();
        graphicsDeviceAcquire();
        graphic->unlock();
    }
}

bool ExecuteSubThreadMainLoop::somethingToShow()
{
    NowloadingScreen* screen = NowloadingScreen::instance();
    return (screen && screen->requested()) || saveIconShown();
}

void ExecuteSubThreadMainLoop::run()
{
    if (stop_.load()) {
        exited_.store(true);
        return;
    }
    for (;;) {
        wake_.wait();
        if (stop_.load()) break;
        while (pendingCalls_.load() > 0 && !stop_.load()) {
            if (quitRequested.load()) {
                stop_.store(true);
                break;
            }
            polls_.fetch_add(1);
            const bool wanted = (callsPerKind_[0].load() > 0 || callsPerKind_[1].load() > 0) && somethingToShow();
            if (!wanted || mainThreadCalls_.load() == 0) {
                sysSleepMs(kPollSleepMs);
                continue;
            }
            // A loading frame is drawn once it is due, and the thread waits for that outside the
            // locks: a blocking call that ends first (most file calls do) costs the main thread
            // nothing. Drawn at once, every call waited for a whole loading frame and its pace
            // step, and a set-up of some dozens of small reads took most of a second. The
            // schedule is read under the frame lock while the main thread is blocked, as only
            // then does it leave the schedule alone.
            uint64_t due = 0;
            frameLock_.enter();
            if (mainThreadCalls_.load() > 0) due = framePaceNextDue();
            frameLock_.leave();
            if (due > sysMonotonicUs()) framePaceSleepUntil(due);
            bool idle = false;
            if (graphic) graphic->lock();
            frameLock_.enter();
            if (mainThreadCalls_.load() > 0) {
                if (inUpdateSection.load() && somethingToShow() && (!graphic || contextHandedOut_.load())) {
                    loadingFrame();
                } else {
                    PlatformStep();
                    // The step takes the platform's latched presses; the poll keeps them for
                    // the main thread, whose own step would find them gone.
                    if (Input::InputPf* input = Input::InputPf::instance()) input->pollWhileMainBlocked();
                    idle = true;
                }
            }
            frameLock_.leave();
            if (graphic) graphic->unlock();
            // Sleeping outside the locks: the main thread can leave its call meanwhile.
            if (idle) {
                idleSteps_.fetch_add(1);
                sysSleepMs(kIdleSleepMs);
            } else if (framePaceStandsStill()) {
                // On a test's frozen clock no loading frame ever waits for its turn: they
                // would follow one another on the processor for as long as the main thread's
                // call lasts, taking the processor from the thread that call waits for (on a
                // busy machine, tens of seconds of a test's time). A frame period, as in the game.
                sysSleepMs(kStillClockFrameMs);
            }
        }
        if (stop_.load()) break;
    }
    exited_.store(true);
}

void ExecuteSubThreadMainLoop::loadingFrame()
{
    const bool drawing = graphic && graphicsDeviceAcquire();
    if (drawing) graphic->beginFrame();
    if (TaskBase* icon = saveIconTask.get()) icon->update();
    if (NowloadingScreen* screen = NowloadingScreen::instance()) screen->step();
    if (drawing) {
        loadingFrameDraw();
        graphic->present(0);
        graphicsDeviceReleaseCurrent();
    } else {
        // No device to present to: the frame is still paced.
        framePace(0, 0);
    }
    loadingFrames_.fetch_add(1);
    PlatformStep();
    // Not pollAll: the main thread is inside its frame's update and reads the records.
    if (Input::InputPf* input = Input::InputPf::instance()) input->pollWhileMainBlocked();
}

void loadingFrameDraw()
{
    if (graphic) graphic->selectTarget(0, true);
    fadeDraw(0);
    nowloadingOverlayDraw();
    if (TaskBase* overlay = trickDispTask.get()) static_cast<TrickDisp*>(overlay)->draw();
    if (TaskBase* icon = saveIconTask.get()) static_cast<SaveIconBase*>(icon)->drawSprites();
    if (TaskBase* display = systemDispTasks[0].get()) static_cast<Vyn3SystemDisp*>(display)->draw();
}

} // namespace SubThreadMainLoop
