// Ticks rolled back in a two-player network match. This cabinet plays slot 0; slot 1 is the
// copy of the other cabinet's player, fed by hand-made input packets through the message
// exchange. The other cabinet reports its player far ahead but its command bytes are held
// back, so every tick the copy's field comes to a falling piece without its byte and undoes
// the tick. One iteration is 30 such ticks of the whole match (the local player running on up
// to the lead meanwhile); the second bench then releases the 30 bytes and runs 30 more ticks,
// in which the copy catches up (a few steps a tick) and is held again. Target: at most 1 ms
// of CPU for the 30 ticks. ticks_ending_rolled_back counts the ticks (per iteration) whose last
// step of the copy was undone (in a catch-up tick the copy may have stepped before that);
// copy_bytes_read the bytes the copy has replayed in the game now in play.

#include "BenchMatchSetup.h"

#include <cstddef>
#include "match/MatchSetup.h"
#include "match/NetPlay.h"
#include "match/NetPlayMessage.h"
#include "match/NubiManager.h"
#include "match/Player.h"
#include "rules/GameMode.h"
#include "rules/MatchServices.h"
#include "runtime/Input.h"
#include "runtime/TaskBase.h"
#include "support/NetPlayLoop.h"
#include "support/RecordingNetworkManager.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

namespace {

class SceneTask : public TaskBase {
public:
    SceneTask() : TaskBase(0, nullptr) {}
};

constexpr int kRolledTicks = 30;
constexpr uint32_t kReportedAhead = 100000;

struct NetBenchMatch {
    BenchMatchParts parts;
    support::LoopMatching matching;
    support::RecordingNetworkManager network;
    Nubi::NetPlay::ManagerHooks hooks;
    Nubi::NetPlay::Exchange* exchange = nullptr;
    Nubi::Manager* manager = nullptr;
    uint32_t delivered = 0;  // command bytes of slot 1 handed to the exchange
    uint64_t rolledBack = 0;

    void build()
    {
        taskSystemInit();
        matchSetupOnline(2, 0);
        matchSettings.rule = 1;
        for (int slot = 2; slot < 4; ++slot) matchSettings.entries[slot].slotFlags = 0x200;
        auto* scene = new SceneTask();
        Nubi::NetPlay::ExchangeConfig config;
        config.playerCount = 2;
        config.localSlot = 0;
        for (int slot = 0; slot < 4; ++slot) config.slotFlags[slot] = matchSettings.entries[slot].slotFlags;
        config.matching = &matching;
        config.network = &network;
        config.hooks = &hooks;
        exchange = new Nubi::NetPlay::Exchange(nullptr, 1, config);
        manager = benchBuildManager(scene, parts, 2);
        newGame();
    }

    void newGame()
    {
        exchange->resetInputs();
        delivered = 0;
        benchStartGame(manager);
        // The first piece of the copy enters; from then on its bytes are held back.
        release(0);
        for (int i = 0; i < 60; ++i) tick();
    }

    // One packet from the other cabinet: its player reported far ahead, with `count` more
    // command bytes of slot 1 (no command pressed).
    void release(uint32_t count)
    {
        uint8_t packet[Nubi::NetPlay::kInputPacketMax] = {};
        count = count > 64 ? 64 : count;
        Nubi::NetPlay::putU32(packet, count ? delivered + 1 : 0);
        Nubi::NetPlay::putU32(packet + 4, exchange->inputFrame(0));
        Nubi::NetPlay::putU16(packet + 8, static_cast<uint16_t>(count));
        packet[10] = exchange->inputGeneration();
        packet[11] = 0x01;  // to channel 0, from channel 1
        Nubi::NetPlay::Message m;
        Nubi::NetPlay::buildInputPacket(1, kReportedAhead, packet, 12 + count, m);
        matching.deliver(1, std::vector<uint8_t>(m.bytes, m.bytes + m.length));
        delivered += count;
    }

    // One tick of the match; whether the copy's field undid it.
    bool tick()
    {
        manager->update();
        exchange->update();
        matching.sent.clear();
        const Nubi::Player::NubiPlayerBase* copy = manager->getMatchPlayer(1);
        return copy && copy->isStalled();
    }
};

void runRollBack(benchmark::State& state, bool releaseAfter)
{
    std::memset(::Input::inputPlayerStates, 0, sizeof ::Input::inputPlayerStates);
    NetBenchMatch match;
    match.build();
    uint64_t ticks = 0;
    match.rolledBack = 0;
    for (auto _ : state) {
        if (!match.manager->isInPlay()) {
            state.PauseTiming();
            match.newGame();
            state.ResumeTiming();
        }
        for (int i = 0; i < kRolledTicks; ++i) match.rolledBack += match.tick() ? 1 : 0;
        ticks += kRolledTicks;
        if (releaseAfter) {
            match.release(kRolledTicks);
            for (int i = 0; i < kRolledTicks && match.manager->isInPlay(); ++i) {
                match.rolledBack += match.tick() ? 1 : 0;
                ++ticks;
            }
        }
    }
    state.counters["ticks_ending_rolled_back"] =
        benchmark::Counter(static_cast<double>(match.rolledBack), benchmark::Counter::kAvgIterations);
    state.counters["ticks"] = benchmark::Counter(static_cast<double>(ticks), benchmark::Counter::kAvgIterations);
    state.counters["aborts"] = static_cast<double>(match.network.abortCalls);
    state.counters["drops"] = static_cast<double>(match.exchange->totalDrops());
    const NetInputBuffer::Channel* channel = match.exchange->inputs().channel(1);
    state.counters["copy_bytes_read"] = channel ? channel->read : -1.0;
    delete match.exchange;
    taskSystemTerm();
}

void BM_NetPlayRollBack30Ticks(benchmark::State& state) { runRollBack(state, false); }
void BM_NetPlayRollBack30TicksThenRelease(benchmark::State& state) { runRollBack(state, true); }

} // namespace

BENCHMARK(BM_NetPlayRollBack30Ticks)->Unit(benchmark::kMicrosecond)->MeasureProcessCPUTime();
BENCHMARK(BM_NetPlayRollBack30TicksThenRelease)->Unit(benchmark::kMicrosecond)->MeasureProcessCPUTime();

BENCHMARK_MAIN();
