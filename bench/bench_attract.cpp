// The attract scenes at rest and the staff roll: one frame of the logo while a picture is
// shown, of the title waiting for a player, and one scroll step of the staff roll's credit
// lines with all 24 line slots on screen, as CPU time per frame. Run in the build folder,
// where the asset root is.

#include "BenchMenuFrame.h"
#include "cabinet/Vyn3SystemDisp.h"
#include "menu/OutgameTask.h"
#include "runtime/shell/SceneTable.h"
#include "solo/AdventureStaffRoll.h"
#include "solo/AdventureStaffRollResourceLoader.h"
#include "solo/StaffRollNameManager.h"
#include "solo/TitleTask.h"
#include "solo/clLogo.h"
#include "support/MenuHarness.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <string>
#include <thread>
#include <vector>

namespace {

void frame() { benchMenuFrame(); }

void BM_LogoAtRest(benchmark::State& state)
{
    MenuHarness harness(0, 1);
    new Vyn3SystemDisp(nullptr, nullptr);
    auto* logo = new clLogo(nullptr);
    harness.adopt(logo);
    logo->state = clLogo::kStateShow;
    logo->counter = 1 << 30;  // the first picture stays
    for (auto _ : state) frame();
}
BENCHMARK(BM_LogoAtRest)->Unit(benchmark::kMicrosecond);

void BM_TitleAtRest(benchmark::State& state)
{
    MenuHarness harness(3, 0);
    new Vyn3SystemDisp(nullptr, nullptr);
    auto* title = new TitleTask(nullptr);
    harness.adopt(title);
    harness.frames(10);
    if (title->state != OutgameTask::kStateInput || !title->scenePlayer) {
        state.SkipWithError("the title did not come up (run in the build folder)");
        return;
    }
    title->idleFrames = -(1 << 30);  // no demo while timing
    for (auto _ : state) frame();
}
BENCHMARK(BM_TitleAtRest)->Unit(benchmark::kMicrosecond);

void BM_StaffRollNamesScroll(benchmark::State& state)
{
    MenuHarness harness(10, 3);
    std::vector<std::u16string> text;
    for (int i = 0; i < 120; ++i) text.push_back(i % 3 == 0 ? u"@@Heading line" : u"@@\tA name on the roll");
    std::vector<const char16_t*> lines;
    for (const std::u16string& t : text) lines.push_back(t.c_str());
    auto* owner = new TaskBase(2, nullptr);
    harness.adopt(owner);
    auto* names = new StaffRollNameManager(owner, lines.data(), static_cast<int32_t>(lines.size()), nullptr, 12000);
    names->running = true;
    // Scroll until every slot is on screen.
    for (int i = 0; i < 20000; ++i) {
        int active = 0;
        for (const auto& slot : names->slots) active += slot.active ? 1 : 0;
        if (active == StaffRollNameManager::kSlots) break;
        names->scroll();
    }
    int active = 0;
    for (const auto& slot : names->slots) active += slot.active ? 1 : 0;
    state.counters["active_lines"] = active;
    // Held where it is: every timed step places and types all the lines on screen.
    names->speed = 0.0f;
    for (auto _ : state) {
        names->scroll();
        frame();
    }
    delete names;
}
BENCHMARK(BM_StaffRollNamesScroll)->Unit(benchmark::kMicrosecond);

// The main thread's CPU time in milliseconds (the file layer's reads run on threads of their
// own; a machine shared with other work stretches wall time, not this).
double threadCpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

// The staff roll as scene 10 frame by frame, section swaps and all: the stage backgrounds
// and character pictures are read in the background while it plays. While a read is under
// way the run pauses 4 ms between frames (a frame of the game lasts 16.7 ms), so the reads
// arrive at the game's pace; their delivery, the unpacking and the building of the projects,
// pictures and players fall in the timed frames. Reported: the mean frame (the benchmark's
// time), the longest frame in CPU time of all and of those while a section's resources were
// read or built, and the frames the show stood waiting for a late resource. No GL: nothing is
// drawn or uploaded.
void BM_StaffRollSectionLoads(benchmark::State& state)
{
    using Adventure::StaffRoll::AdventureStaffRoll;
    using Adventure::StaffRoll::staffRollInstance;
    MenuHarness harness(10, 3);
    double longest = 0.0, longestLoading = 0.0;
    long loadingFrames = 0, stalled = 0;
    auto* roll = static_cast<AdventureStaffRoll*>(sceneTable[10].factory(nullptr));
    harness.adopt(roll);
    for (auto _ : state) {
        if (!staffRollInstance) {
            state.SkipWithError("the roll ended before the run did");
            break;
        }
        const bool loading =
            roll->loader && (roll->loader->busy() || roll->sectionStep == 5 || roll->sectionStep == 6);
        if (roll->loader && roll->loader->busy()) {
            state.PauseTiming();
            std::this_thread::sleep_for(std::chrono::milliseconds(4));
            state.ResumeTiming();
        }
        const double t0 = threadCpuMs();
        frame();
        const double ms = threadCpuMs() - t0;
        longest = std::max(longest, ms);
        if (loading) {
            longestLoading = std::max(longestLoading, ms);
            ++loadingFrames;
        }
        if (roll->stalled) ++stalled;
    }
    state.counters["max_frame_cpu_ms"] = longest;
    state.counters["max_loading_frame_cpu_ms"] = longestLoading;
    state.counters["loading_frames"] = static_cast<double>(loadingFrames);
    state.counters["stalled_frames"] = static_cast<double>(stalled);
    state.counters["last_section"] = staffRollInstance ? staffRollInstance->section : -1;
}
// One roll from its first load to the last section (13 620 frames of show and the loads before).
BENCHMARK(BM_StaffRollSectionLoads)->Unit(benchmark::kMicrosecond)->Iterations(13600);

} // namespace

BENCHMARK_MAIN();
