// A whole 8-entrant tournament without a screen: the roster read, the bracket built, the
// seats drawn, the computers' characters chosen and every match simulated to the champion
// (target: at most 100 µs). The third-place match is on, so eight matches are decided, each
// under the classic rule's default of two games to win one set, and under three sets of three
// games as a heavier case.

#include "online/MatchSettings.h"
#include "rules/RuleOptions.h"
#include "runtime/Random.h"
#include "solo/HeadlessTournament.h"
#include "solo/TournamentHost.h"
#include "solo/TournamentModel.h"

#include <benchmark/benchmark.h>

namespace {

void BM_WholeTournament(benchmark::State& state)
{
    resetRuleOptions(classicRuleOptions);
    classicRuleOptions.gamesToWin = static_cast<uint8_t>(state.range(0));
    classicRuleOptions.setsToWin = static_cast<uint8_t>(state.range(1));
    HeadlessTournament::setupRoster(1, 8, 6, true);
    NullTournamentHost host;
    TournamentModel model;
    HeadlessTournament run;
    uint32_t seed = 1;
    for (auto _ : state) {
        randSeed(seed++);
        run.run(model, host);
        benchmark::DoNotOptimize(run.champion);
    }
}
BENCHMARK(BM_WholeTournament)->Args({2, 1})->Args({3, 3})->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
