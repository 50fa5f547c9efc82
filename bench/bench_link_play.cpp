// Two whole links on loopback against the stand-in link server and the coturn relay: the
// one-way time of application packets (p50, p99) on the direct path and through the relay,
// a steady stream of 10,000 packets at 120 a second with nothing lost, and what an idle
// link standing by costs in processor time. Each benchmark runs once and reports counters.

#include "kesto/gs/GsConfig.h"
#include "kesto/link/LinkMain.h"
#include "kesto/link/LinkMainImpl.h"
#include "platform/SysThread.h"
#include "platform/SysTime.h"

#include "support/LinkServerStandIn.h"
#include "support/TurnServerFixture.h"
#include "support/UdpProxy.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

using namespace ux::kesto;

namespace {

bool waitFor(const std::function<bool()>& done, int limitMs)
{
    for (int waited = 0; waited < limitMs; waited += 2) {
        if (done())
            return true;
        sysSleepMs(2);
    }
    return done();
}

double processCpuSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

// Processor seconds used so far by this process's threads named `name` (or, with
// `prefix`, whose name starts with it): the run time the scheduler keeps per thread in
// nanoseconds, or the user and system ticks where that is not kept. The link's threads are
// "KestoLink" (the state machine) and "KestoLinkReceiv" (the receive thread).
double threadsCpuSeconds(const std::string& name, bool prefix)
{
    double total = 0;
    DIR* tasks = opendir("/proc/self/task");
    if (!tasks)
        return 0;
    const double tick = double(sysconf(_SC_CLK_TCK));
    while (dirent* entry = readdir(tasks)) {
        if (entry->d_name[0] == '.')
            continue;
        const std::string base = std::string("/proc/self/task/") + entry->d_name;
        std::string comm;
        std::getline(std::ifstream(base + "/comm"), comm);
        if (prefix ? comm.compare(0, name.size(), name) != 0 : comm != name)
            continue;
        unsigned long long runNs = 0;
        if (std::ifstream(base + "/schedstat") >> runNs) {
            total += double(runNs) / 1e9;
            continue;
        }
        // Fields after the parenthesised name: state is field 3, utime 14 and stime 15.
        std::string line;
        std::getline(std::ifstream(base + "/stat"), line);
        const size_t close = line.rfind(')');
        if (close == std::string::npos || tick <= 0)
            continue;
        std::istringstream fields(line.substr(close + 2));
        std::string field;
        unsigned long long user = 0, system = 0;
        for (int index = 3; index <= 15 && fields >> field; ++index) {
            if (index == 14)
                user = std::stoull(field);
            if (index == 15)
                system = std::stoull(field);
        }
        total += double(user + system) / tick;
    }
    closedir(tasks);
    return total;
}

std::string replaceEntry(std::string route, uint16_t from, uint16_t to)
{
    const std::string old = "127.0.0.1:" + std::to_string(from);
    const size_t at = route.find(old);
    if (at != std::string::npos && (at + old.size() == route.size() || route[at + old.size()] == ','))
        route.replace(at, old.size(), "127.0.0.1:" + std::to_string(to));
    return route;
}

// Two links standing by against a stand-in server and a relay of their own.
struct LinkPair {
    bool ready = false;
    support::TurnServerFixture relay;
    std::unique_ptr<standin::LinkServerStandIn> server;
    std::unique_ptr<support::UdpProxy> proxy;
    std::unique_ptr<LinkMain> a, b;

    LinkPair()
    {
        if (!relay.start())
            return;
        KestoSettings settings;
        std::vector<uint8_t> mix, mask;
        if (!parseHex(settings.linkKeyMixHex, mix) || !parseHex(settings.linkKeyMaskHex, mask) || mask.empty())
            return;
        server = std::make_unique<standin::LinkServerStandIn>("TBLO", mix, mask[0]);
        if (!server->start())
            return;
        server->setTurnInfo("127.0.0.1", relay.port(), support::TurnServerFixture::kUser,
                            support::TurnServerFixture::kPassword);
        server->setPolling(1);
        settings.linkServerPort = server->port();
        LinkSetupConfig config;
        config.serverUri = "127.0.0.1";
        config.gameId = "TBLO";
        config.majorVersion = 1;
        config.countryCode = "JPN";
        config.zentikId = "ABCDEFGHIJK";
        config.mainId = "01234567890";
        a = std::make_unique<LinkMain>(settings);
        b = std::make_unique<LinkMain>(settings);
        for (LinkMain* link : {a.get(), b.get()}) {
            link->getImpl()->getContext().retryWaitSeconds[0] = 0;
            if (link->setup(config, LinkReceiveHandler{}) != 0)
                return;
        }
        ready = waitFor([&] { return a->isEnded() && b->isEnded(); }, 30000);
    }

    // Start a match; with `relayOnly` the direct path is blocked by a proxy.
    bool match(bool relayOnly)
    {
        if (relayOnly) {
            const uint16_t portA = a->getImpl()->getContext().localPort;
            const uint16_t portB = b->getImpl()->getContext().localPort;
            proxy = std::make_unique<support::UdpProxy>(3);
            if (!proxy->start(portA, portB))
                return false;
            support::UdpProxy::Rules blocked;
            blocked.blockAtoB = blocked.blockBtoA = true;
            proxy->setRules(blocked);
            const uint16_t towardsB = proxy->portFacingA(), towardsA = proxy->portFacingB();
            server->setRouteRewrite([=](size_t member, size_t viewer, const std::string& route) {
                return member == viewer ? route : replaceEntry(replaceEntry(route, portB, towardsB), portA, towardsA);
            });
        }
        LinkStartConfig start;
        start.minPlayer = start.maxPlayer = 1;
        start.worstLatency = 100;
        if (a->start(start) != 0 || b->start(start) != 0)
            return false;
        return waitFor([&] { return a->isConnected() && b->isConnected(); }, 60000);
    }

    void end()
    {
        a->end();
        b->end();
        waitFor([&] { return a->isEnded() && b->isEnded(); }, 20000);
    }
};

// Send `count` stamped packets from A to B, one every `gapUs`, and collect each one's
// one-way time in microseconds (the receiver polls continuously). Returns the packets lost.
uint32_t measure(LinkPair& pair, uint32_t count, uint64_t gapUs, std::vector<double>& latenciesUs)
{
    struct Stamp {
        uint32_t index;
        uint64_t sentUs;
    };
    std::vector<uint8_t> payload(64), buffer(1023);
    uint32_t sent = 0, received = 0;
    uint64_t nextSend = sysMonotonicUs();
    const uint64_t deadline = nextSend + uint64_t(count) * gapUs + 5'000'000;
    while (received < count && sysMonotonicUs() < deadline) {
        const uint64_t now = sysMonotonicUs();
        if (sent < count && now >= nextSend) {
            Stamp stamp{sent, now};
            std::memcpy(payload.data(), &stamp, sizeof stamp);
            pair.a->sendPacket(0, payload.data(), payload.size());
            sent += 1;
            nextSend += gapUs;
        }
        while (pair.b->getReceivePacketSize(0) > 0) {
            if (pair.b->receivePacket(0, buffer.data(), buffer.size()) != 0)
                break;
            Stamp stamp{};
            std::memcpy(&stamp, buffer.data(), sizeof stamp);
            latenciesUs.push_back(double(sysMonotonicUs() - stamp.sentUs));
            received += 1;
        }
        sysSleepUs(50);
    }
    return count - received;
}

double percentile(std::vector<double> values, double fraction)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[size_t(fraction * double(values.size() - 1))];
}

void reportLatency(benchmark::State& state, bool relayOnly)
{
    LinkPair pair;
    if (!pair.ready || !pair.match(relayOnly)) {
        state.SkipWithError("the links could not be matched");
        return;
    }
    std::vector<double> latencies;
    uint32_t lost = 0;
    for (auto _ : state)
        lost = measure(pair, 2000, 2000, latencies);
    state.counters["p50_ms"] = percentile(latencies, 0.50) / 1000.0;
    state.counters["p99_ms"] = percentile(latencies, 0.99) / 1000.0;
    state.counters["lost"] = lost;
    pair.end();
}

void BM_LinkPacketDirect(benchmark::State& state) { reportLatency(state, false); }
BENCHMARK(BM_LinkPacketDirect)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_LinkPacketRelayed(benchmark::State& state) { reportLatency(state, true); }
BENCHMARK(BM_LinkPacketRelayed)->Iterations(1)->Unit(benchmark::kMillisecond);

// 10,000 packets at 120 a second (about 83 s).
void BM_LinkStream120Hz(benchmark::State& state)
{
    LinkPair pair;
    if (!pair.ready || !pair.match(false)) {
        state.SkipWithError("the links could not be matched");
        return;
    }
    std::vector<double> latencies;
    uint32_t lost = 0;
    for (auto _ : state)
        lost = measure(pair, 10000, 1000000 / 120, latencies);
    state.counters["lost"] = lost;
    state.counters["p99_ms"] = percentile(latencies, 0.99) / 1000.0;
    pair.end();
}
BENCHMARK(BM_LinkStream120Hz)->Iterations(1)->Unit(benchmark::kMillisecond);

// Processor time while one link stands by, as a share of one core: of the whole process
// (the stand-in server included) and of the link's own two threads.
void BM_LinkIdleStandby(benchmark::State& state)
{
    LinkPair pair;
    if (!pair.ready) {
        state.SkipWithError("the links could not be set up");
        return;
    }
    pair.b.reset();
    double share = 0, linkShare = 0, stateShare = 0, turnsPerSecond = 0;
    for (auto _ : state) {
        const uint64_t turns = pair.a->getImpl()->getTurnCount();
        const double cpu = processCpuSeconds();
        const double linkCpu = threadsCpuSeconds("KestoLink", true);
        const double stateCpu = threadsCpuSeconds("KestoLink", false);
        const uint64_t wall = sysMonotonicUs();
        sysSleepMs(5000);
        const double seconds = double(sysMonotonicUs() - wall) / 1e6;
        share = (processCpuSeconds() - cpu) / seconds;
        linkShare = (threadsCpuSeconds("KestoLink", true) - linkCpu) / seconds;
        stateShare = (threadsCpuSeconds("KestoLink", false) - stateCpu) / seconds;
        turnsPerSecond = double(pair.a->getImpl()->getTurnCount() - turns) / seconds;
    }
    state.counters["core_percent"] = share * 100.0;
    state.counters["link_threads_percent"] = linkShare * 100.0;
    state.counters["state_thread_percent"] = stateShare * 100.0;
    state.counters["state_turns_per_s"] = turnsPerSecond;
}
BENCHMARK(BM_LinkIdleStandby)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
