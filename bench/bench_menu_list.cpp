// The list widget of the online screens on a list screen of 20 rows: one frame at rest (the
// rows shown, nothing moving, the screen and its layout advanced and queued), and one scroll
// of a 1000-item list by a row (the window moves, every row is refilled and its cell text
// placed again), as CPU time and blocks left on the game's heaps. Run in the build folder.

#include "graphic/Flitmark/Layer.h"
#include "graphic/FlitmarkScenePlayer.h"
#include "menu/InternetFlitmarkExt.h"
#include "menu/InternetListObject.h"
#include "menu/InternetListOwnerBase.h"
#include "menu/MenuText.h"
#include "support/MenuHarness.h"
#include "support/MenuLayoutJson.h"

#include "BenchMenuFrame.h"

#include <benchmark/benchmark.h>

namespace {

constexpr int32_t kRows = 20;

// Rows that show a text in their date column, as the lobby's lists do.
class TextRows : public InternetListObject {
public:
    using InternetListObject::InternetListObject;
    void refreshRow(int32_t row) override
    {
        if (rowHasItem(row)) placeCellString(u"12/13 08:00", row, 1, "date_txt");
    }
};

// A list screen: its layout, the row copies and the list, updated in the screen's frame.
class ListScreen : public InternetListOwnerBase {
public:
    explicit ListScreen(int32_t items) : InternetListOwnerBase(nullptr)
    {
        noButtonGuide = 1;
        project = MenuHarness::projectFromJson(menuJsonInternetListLayout(), this);
        scenePlayer = new FlitmarkScenePlayer(this, project, nullptr);
        layerCache = new InternetFlitmarkExt(1);
        layerCache->addList(scenePlayer, "list", kRows, nullptr);
        list = new TextRows(this, kRows);
        for (int32_t i = 0; i < kRows; ++i) {
            Flitmark::LayerHandle row = layerCache->getLayer("list", i);
            Flitmark::CastHandle a = row ? row->findCast("anchor_a") : Flitmark::CastHandle();
            Flitmark::CastHandle b = row ? row->findCast("anchor_b") : Flitmark::CastHandle();
            list->bindRow(i, row, a, b);
            list->setRowText(i, 1, nullptr, nullptr);
        }
        list->setItemCount(items);
    }
    void update() override
    {
        InternetListOwnerBase::update();
        list->update();
    }
    bool settled() const { return list->inOutProgress == -2 && list->pendingAction == -1; }
};

void BM_MenuListAtRest(benchmark::State& state)
{
    MenuHarness harness;
    auto* screen = new ListScreen(kRows);
    harness.adopt(screen);
    if (!harness.runUntil([&] { return screen->settled(); }, 600)) {
        state.SkipWithError("the rows did not settle");
        return;
    }
    harness.frames(10);
    const long before = benchLiveBlocks();
    for (auto _ : state) benchMenuFrame();
    state.counters["blocks_left"] = static_cast<double>(benchLiveBlocks() - before);
    TaskBase::kill(screen);
    harness.frame();
}
BENCHMARK(BM_MenuListAtRest)->Unit(benchmark::kMicrosecond);

void BM_MenuListScrollOneRow(benchmark::State& state)
{
    MenuHarness harness;
    auto* screen = new ListScreen(1000);
    harness.adopt(screen);
    if (!harness.runUntil([&] { return screen->settled(); }, 600)) {
        state.SkipWithError("the rows did not settle");
        return;
    }
    InternetListObject* list = screen->list;
    list->setCursor(kRows - 1, false);
    // The game runs without the harness's text recorder (it keeps every text put).
    menuTextRecorder = nullptr;
    const long before = benchLiveBlocks();
    for (auto _ : state) {
        if (list->scroll + list->cursor >= list->itemCount - 1) {
            state.PauseTiming();
            list->scroll = 0;
            list->setCursor(kRows - 1, false);
            state.ResumeTiming();
        }
        benchmark::DoNotOptimize(list->moveCursor(InternetListObject::kDown));
    }
    state.counters["blocks_left"] = static_cast<double>(benchLiveBlocks() - before);
    TaskBase::kill(screen);
    harness.frame();
}
BENCHMARK(BM_MenuListScrollOneRow)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
