// The tournament scene at rest and its question windows: one frame of scene 24 waiting on its
// champion page (the task pass with the bracket screen's step), as CPU time per frame; and
// opening the match's message window and the tournament's question window up to their input,
// with the archive and file look-ups made on the way counted (none are expected: the windows
// load their layouts when they are made, not when they open). Run in the build folder, where
// the asset root is.

#include "online/MatchSettings.h"
#include "platform/AssetReport.h"
#include "solo/ReplaySaveDialog.h"
#include "runtime/Input.h"
#include "runtime/TaskBase.h"
#include "solo/HeadlessTournament.h"
#include "solo/SystemDialog.h"
#include "solo/TournamentTask.h"
#include "support/MenuHarness.h"

#include "BenchMenuFrame.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <string>

namespace {

// Counts the archive and file look-ups while installed, handing every look-up on.
class FileReadCounter final : public AssetLookupRecorder {
public:
    explicit FileReadCounter(AssetLookupRecorder* next) : next_(next) {}
    void lookup(const AssetLookup& l) override
    {
        if (l.kind == AssetLookupKind::Archive || l.kind == AssetLookupKind::File) ++reads;
        if (next_) next_->lookup(l);
    }
    long reads = 0;

private:
    AssetLookupRecorder* next_;
};

void BM_TournamentAtRest(benchmark::State& state)
{
    HeadlessTournament::setupRoster(1, 2, 2, false);
    MenuHarness h(24, 8);
    auto* task = new TournamentTask(nullptr);
    h.adopt(task);
    // Run on to the champion page (every question answered with its first button). Bound by
    // the clock against a hang rather than by a number of frames: in one whole suite's run on
    // a loaded machine 3000 frames (microseconds each here) did not reach it, which runs alone
    // have always done; the error names the state where it stopped.
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (task->model.state != 23 && std::chrono::steady_clock::now() < giveUp) {
        if (task->dialog->state == SysDlg::SystemDialog::kStateInput) {
            task->dialog->cursor = 0;
            h.hold(0, ::Input::kButtonKey0);
            h.frame();
            h.release(0, ::Input::kButtonKey0);
        }
        h.frame();
    }
    if (task->model.state != 23) {
        const std::string error = "the champion page was not reached (state " + std::to_string(task->model.state) + ")";
        state.SkipWithError(error.c_str());
    }
    for (auto _ : state) benchMenuFrame();
    state.counters["tournament_state"] = task->model.state;
}
BENCHMARK(BM_TournamentAtRest);

// The bracket screen at rest with its layouts built: eight entrants seated and the
// confirmation question waiting, one task pass (the view's step, its layers shown from the
// cache, its scene players advanced) per iteration.
void BM_BracketViewAtRest(benchmark::State& state)
{
    HeadlessTournament::setupRoster(1, 8, 6, false);
    MenuHarness h(24, 8);
    auto* task = new TournamentTask(nullptr);
    h.adopt(task);
    for (int i = 0; i < 3000 && !(task->model.state == 6 && task->view.viewIdle()); ++i) {
        if (task->model.state == 2 && task->view.viewIdle()) {
            h.hold(0, 0x8);  // everyone seated at random
            h.frame();
            h.release(0, 0x8);
        }
        h.frame();
    }
    if (task->model.state != 6 || !task->view.layers.built()) state.SkipWithError("the bracket was not reached");
    for (auto _ : state) benchMenuFrame();
    state.counters["tournament_state"] = task->model.state;
}
BENCHMARK(BM_BracketViewAtRest);

void BM_QuestionWindowsOpen(benchmark::State& state)
{
    MenuHarness h(24, 8);
    auto* owner = new TaskBase(1, nullptr);
    h.adopt(owner);
    auto* replay = new ReplayDlg::ReplaySaveDialog(owner);
    auto* question = new SysDlg::SystemDialog(owner, 1);
    h.frame();
    FileReadCounter counter(assetLookupRecorder);
    AssetLookupRecorder* before = assetLookupRecorder;
    assetLookupRecorder = &counter;
    for (auto _ : state) {
        replay->open(2, ReplayDlg::ReplaySaveDialog::kButtonsTwo, nullptr, 0);
        question->open(TournamentTask::kMessageConfirm);
        question->start(1);
        for (int i = 0; i < 60 && replay->state != ReplayDlg::ReplaySaveDialog::kStateInput; ++i) benchMenuFrame();
        replay->close();
        replay->state = ReplayDlg::ReplaySaveDialog::kStateIdle;
        question->state = SysDlg::SystemDialog::kStateIdle;
        question->busy = 0;
    }
    assetLookupRecorder = before;
    state.counters["file_reads"] = benchmark::Counter(static_cast<double>(counter.reads), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_QuestionWindowsOpen);

} // namespace

BENCHMARK_MAIN();
