// Costs of the link's per-match bookkeeping: the matching poll's JSON built, a match answer
// parsed, the system report written, and one line-quality probe answered and its answer
// taken (the checker's share of every probe of a running match).

#include "kesto/link/LineQualityChecker.h"
#include "kesto/link/LinkServerJson.h"
#include "kesto/link/SystemInfo.h"
#include "support/Ipv4Address.h"

#include <arpa/inet.h>
#include <netinet/in.h>

#include <benchmark/benchmark.h>

#include <cstring>

using namespace ux::kesto;

namespace {

// The request is filled once outside the loop, so each pass costs only the making and freeing of
// the JSON text.
void BM_MatchRequestJson(benchmark::State& state)
{
    LinkMatchRequest request;
    request.route = "203.0.113.5:40900,198.51.100.7:50123";
    request.country = "JPN";
    request.titleKeys[0] = "arcade";
    request.accessControl[0].list = {1, 2, 3};
    for (auto _ : state)
        benchmark::DoNotOptimize(link::makeMatchRequestJson(request));
}
BENCHMARK(BM_MatchRequestJson);

void BM_MatchResultParse(benchmark::State& state)
{
    // The answer is kept consistent: num is 2 for two members, and the key's 64 hex digits stand
    // for 32 bytes.
    const std::string answer =
        "{\"match\":{\"id\":3,\"key\":\"00112233445566778899aabbccddeeff00112233445566778899aabbccddeeff\","
        "\"members\":[{\"ready\":0,\"route\":\"203.0.113.5:40900,198.51.100.7:50123\"},"
        "{\"ready\":0,\"route\":\"203.0.113.9:40901,198.51.100.7:50124\"}],\"num\":2},\"req_id\":\"r42\",\"status\":1}";
    for (auto _ : state) {
        // A new result each pass, so the parse never fills strings or lists that already have room
        // from the pass before.
        LinkMatchResult result;
        benchmark::DoNotOptimize(link::parseMatchResult(answer, result));
    }
}
BENCHMARK(BM_MatchResultParse);

// The SystemInfo object is made anew inside the loop, so its construction is timed together with
// the writing of the report.
void BM_SystemReportOfThisMachine(benchmark::State& state)
{
    for (auto _ : state) {
        std::string json;
        SystemInfo().makeJson(json);
        benchmark::DoNotOptimize(json);
    }
}
BENCHMARK(BM_SystemReportOfThisMachine)->Unit(benchmark::kMicrosecond);

// Plays both ends of a probe exchange with one checker and no socket. What the checker sends lands
// in last, and the loop makes the peer's answer from it by hand.
void BM_ProbeAnsweredAndAnswerTaken(benchmark::State& state)
{
    const auto peer = ipv4Address("203.0.113.5", 40900);
    // The callback holds this by reference, so it is declared before the checker and outlives it.
    std::shared_ptr<SendPacket> last;
    LineQualityChecker checker([&](const std::shared_ptr<SendPacket>& packet) { last = packet; });
    // The path, the probe target and the remote address of both incoming packets all use the same
    // peer address. Change them together, or the packets no longer come from the peer the checker
    // was given.
    checker.setPath(0, 0, peer, 0);
    checker.setProbeTarget(0, peer, 0);
    auto probe = std::make_shared<ReceivePacket>();
    probe->addAttribute(LinkPacketLineQuality{});
    probe->remoteAddress = peer;
    for (auto _ : state) {
        checker.onPacket(probe);  // answer the peer's probe
        // This has to follow the answer to the peer's probe. Both leave through the same callback,
        // and last must end up holding the checker's own probe, whose tid is read below.
        checker.checkQuality(0);  // probe the peer
        auto answer = std::make_shared<ReceivePacket>();
        LinkPacketResponseLineQuality record;
        // The answer repeats the 12 bytes of the probe sent in this very pass, which tie it to
        // that probe. They can't be prepared outside the loop.
        std::memcpy(record.tid, last->getAttribute<LinkPacketLineQuality>().tid, 12);
        answer->addAttribute(record);
        answer->remoteAddress = peer;
        answer->receiveTimeMs = 5;
        checker.onPacket(answer);
        int32_t latency = 0;
        benchmark::DoNotOptimize(checker.getQualityResult(0, latency));
        // Drops the result for index 0, so the next pass doesn't start with this one's answer
        // still recorded.
        checker.clearQualityResult(0);
    }
}
BENCHMARK(BM_ProbeAnsweredAndAnswerTaken);

} // namespace

BENCHMARK_MAIN();
