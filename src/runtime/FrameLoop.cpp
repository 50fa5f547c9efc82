#include "runtime/FrameLoop.h"

#include "cabinet/TrickDisp.h"
#include "graphic/DrawList.h"
#include "graphic/Graphic.h"
#include "match/MatchSettings.h"
#include "online/KestoManager.h"
#include "online/NetworkManager.h"
#include "platform/MessagePump.h"
#include "platform/SysThread.h"
#include "platform/SysTime.h"
#include "platform/vyn/Vyn.h"
#include "presentation/CurrentSkin.h"
#include "runtime/Clock.h"
#include "runtime/ExtSaveDataUtility.h"
#include "runtime/GameMain.h"
#include "runtime/Nowloading.h"
#include "runtime/FileArchive.h"
#include "runtime/Input.h"
#include "runtime/Scene.h"
#include "runtime/SoundSystemXAudio2.h"
#include "runtime/StartupTrace.h"
#include "runtime/SystemInit.h"

std::atomic<bool> quitRequested{false};
std::atomic<bool> inUpdateSection{false};
uint64_t frameStartTime = 0;
uint32_t netWatchdogFrames = 0;

namespace {

// The pace step's state, in microseconds of the monotonic clock.
struct PaceState {
    bool started = false;
    uint64_t lastEnd = 0;
    void (*sleep)(uint64_t us) = nullptr;
};

PaceState pace;

void paceSleep(uint64_t us)
{
    if (pace.sleep)
        pace.sleep(us);
    else
        sysSleepUs(us);
}

} // namespace

// [SECTION] Frame

void FrameLoop()
{
    startupTrace("FrameLoop.begin");
    while (frameLoopTurn()) {
    }
    Nubi::P2P::currentSkin.release();
    startupTrace("FrameLoop.end");
}

bool frameLoopTurn()
{
    // The quit message ends the loop before anything else of the turn runs.
    if (!platformPumpMessages()) return false;

    if (graphic) graphic->lock();
    PlatformStep();
    if (graphic) graphic->unlock();
    if (quitRequested) return false;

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
    if (!manager->results.empty()) {
        // A result waits to be reported: the scenes end the match through it.
        netWatchdogFrames = 0;
        return;
    }
    if (manager->matching && manager->connectionOpen == 1 &&
        manager->connectionKind == NetworkManager::kConnectionLocal) {
        if (manager->matching->isSyncFrameReady()) {
            netWatchdogFrames = 0;
        } else if (++netWatchdogFrames >= kNetWatchdogLimit) {
            // Asked again every silent frame until data arrives or a result is queued.
            manager->abortMatch();
        }
    }
}

bool frameIsIdleScene()
{
    switch (currentSceneId) {
    case 0:  // logo
    case 1:  // notice
    case 3:  // title
    case 4:  // demo play
        return true;
    case 9:  // the 2-player match, only as the attract demo match
        return matchSettings.sceneKind == 3;
    default:
        return false;
    }
}

void PlatformStep()
{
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
}

void FrameEnd()
{
    NowloadingScreen* loading = NowloadingScreen::instance();
    if (!loading || !loading->requested()) {
        if (graphic) graphic->beginFrame();
        drawListRender();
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

    if (!pace.started) {
        pace.lastEnd = sysMonotonicUs();
        pace.started = true;
    }
    paceSleep(1000);

    uint64_t now = sysMonotonicUs();
    const uint64_t scaled = (now - pace.lastEnd) * 4096u;
    if (scaled >= kPeriodScaled) {
        // A slow frame waits no longer, and nothing is caught up later.
        pace.lastEnd = now;
        return;
    }
    const uint64_t deadline = now + (kPeriodScaled - scaled) / 4096u;
    while (now < deadline) {
        const uint64_t left = deadline - now;
        paceSleep(left < 1000 ? left : 1000);
        now = sysMonotonicUs();
    }
    // A sleep wakes a little late; charging that to the next frame would make every frame
    // longer than the period. A thread kept from running for longer is not caught up.
    pace.lastEnd = now - deadline < 1000 ? deadline : now;
}

void framePaceReset()
{
    pace.started = false;
    pace.lastEnd = 0;
}

uint64_t framePaceLastEnd()
{
    return pace.lastEnd;
}

void framePaceSetSleepForTest(void (*sleep)(uint64_t us))
{
    pace.sleep = sleep;
}
