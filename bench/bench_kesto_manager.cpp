// The online-service manager's platform step against the game-server stand-in on loopback:
// idle, and with four transfers running on slots 0-3; and the exit with a card player, against
// a server that answers and one that stalls (bounded by the 3000 ms wait).
//
// Targets: update idle at most 5 us, with four transfers at most 200 us; exit at most 3.0 s.

#include "online/KestoManager.h"
#include "kesto/gs/GsMain.h"
#include "platform/vyn/Vyn.h"
#include "platform/vyn/VynTest.h"
#include "support/ClosedPort.h"
#include "support/KestoTestKeys.h"

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <stdlib.h>
#include <string>
#include <thread>

namespace {

// A data folder whose settings point the game server at the stand-in, and a manager whose
// clients are set up on it.
struct OnlineCabinet {
    // On the stand-in, or on `port` when it is given.
    explicit OnlineCabinet(uint16_t port = 0)
    {
        if (!server.start()) throw std::runtime_error("the stand-in did not start");
        char pattern[] = "/tmp/tumbalo-bench-kesto-XXXXXX";
        if (!mkdtemp(pattern)) throw std::runtime_error("mkdtemp failed");
        folder = std::string(pattern) + "/";
        std::ofstream(folder + "cabinet_settings.txt") << "game_server_port = " << (port ? port : server.port()) << "\n";
        VynTest::reset(folder.c_str());
        manager.update();
        if (!manager.gsClient) throw std::runtime_error("no game-server client");
    }
    ~OnlineCabinet()
    {
        vynShutdown();
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }

    standin::GameServerStandIn server{standInKeys(defaultTitleConfig())};
    std::string folder;
    KestoManager manager;
};

// A loopback server that takes connections into its backlog and never reads them: every
// transfer to it stays running (the stand-in serves one connection at a time).
class SilentListener {
public:
    SilentListener()
    {
        fd_ = listenOnLoopback(&port_, 16);
        if (fd_ < 0) throw std::runtime_error("no listener");
    }
    ~SilentListener() { close(fd_); }
    uint16_t port() const { return port_; }

private:
    int fd_ = -1;
    uint16_t port_ = 0;
};

// A handler that keeps its slot whatever happens, so the transfer stays the slot's.
bool keepSlot(int32_t, uint32_t, void*) { return false; }

void BM_KestoManagerUpdateIdle(benchmark::State& state)
{
    OnlineCabinet cabinet;
    KestoManager& manager = cabinet.manager;
    // Settings taken and the server answering: the next check is 18000 frames away.
    manager.settings.valid = 1;
    manager.serverOk = 1;
    manager.requestTimer = 0;
    int64_t frames = 0;
    for (auto _ : state) {
        manager.update();
        if (++frames % 10000 == 0) manager.requestTimer = 0;
    }
    if (!manager.slotFree(KestoManager::kSlotServerAlive)) state.SkipWithError("a request left while idle");
}
BENCHMARK(BM_KestoManagerUpdateIdle);

void BM_KestoManagerUpdateFourTransfers(benchmark::State& state)
{
    SilentListener listener;
    OnlineCabinet cabinet(listener.port());
    KestoManager& manager = cabinet.manager;
    manager.settings.valid = 1;
    manager.serverOk = 1;
    manager.requestTimer = -1;
    std::string answers[4];
    ux::kesto::GsMain& client = *manager.gsClient;
    bool queued = client.requestServerAlive(0) == 0;
    queued = queued && client.requestUserLoad(1, false, "{\"user\":{\"user_id\":1}}", answers[1]) == 0;
    queued = queued && client.requestUserLoad(2, false, "{\"user\":{\"user_id\":2}}", answers[2]) == 0;
    queued = queued && client.requestDataLoad(3, "{\"free_buckets\":{}}", answers[3]) == 0;
    if (!queued) {
        state.SkipWithError("the four requests were not queued");
        return;
    }
    for (int slot = 0; slot < 4; ++slot) manager.setSlot(slot, keepSlot, nullptr);
    // The four connect and send before timing starts.
    for (int i = 0; i < 200; ++i) {
        manager.update();
        std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    for (auto _ : state) manager.update();
    uint16_t status[2];
    for (uint8_t slot = 0; slot < 4; ++slot) {
        if (client.getResult(slot, status) != 1) state.SkipWithError("a transfer ended while measured");
    }
    for (int slot = 0; slot < 4; ++slot) manager.clearSlot(slot);
}
BENCHMARK(BM_KestoManagerUpdateFourTransfers);

void exitWithCardPlayer(benchmark::State& state, bool stall)
{
    for (auto _ : state) {
        state.PauseTiming();
        {
            OnlineCabinet cabinet;
            if (stall) cabinet.server.queueReply(standin::Reply::stall());
            cabinet.manager.currentUserId = 4242;
            const auto start = std::chrono::steady_clock::now();
            cabinet.manager.shutdown();
            const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
            state.SetIterationTime(took.count());
            if (cabinet.server.requestCount() != 1) state.SkipWithError("the end of the play was not sent");
        }
        state.ResumeTiming();
    }
}

void BM_KestoManagerExitAnswered(benchmark::State& state) { exitWithCardPlayer(state, false); }
BENCHMARK(BM_KestoManagerExitAnswered)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_KestoManagerExitStalled(benchmark::State& state) { exitWithCardPlayer(state, true); }
BENCHMARK(BM_KestoManagerExitStalled)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(2);

} // namespace

BENCHMARK_MAIN();
