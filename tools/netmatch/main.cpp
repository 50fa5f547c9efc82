// netmatch: plays one network match between two cabinet processes joined over UDP on
// loopback through a proxy that drops, delays and jitters datagrams, paced like the cabinets'
// screens at 60 Hz, and prints what each cabinet saw.
//
//   netmatch [--drop PERMILLE] [--delay MS] [--jitter MS] [--games N] [--seed S] [--rule 0|1]
//            [--via local|internet] [--relay]
//
// --drop is the chance in 1/1000 that the proxy loses a datagram (each way), --delay the
// one-way delay it adds, --jitter a further 0..MS drawn per datagram; --games the game wins
// that decide the set; --seed the match seed (the scripted hands and the proxy's losses follow
// from it, so a run can be repeated); --rule the rule family (0 Blaze, 1 classic, the
// default). --via internet joins the cabinets through the internet
// matching object and the real peer link instead of the least matching object: the link-server
// stand-in pairs their searches, the coturn relay allocates, and the proxy stands on the
// direct path between the two links; --relay blocks the direct path, so the match runs through
// the relay as it is (the link tells a peer's relayed packets by that peer's own address, so
// no proxy can stand on that path). For each cabinet it prints:
//
//   cabinet N
//   completed yes|no   the set was decided and the match was not aborted
//   identical yes|no   both cabinets played the same games (each game's hash, taken on the
//                      frame its winner was decided, and the winners)
//   path P             the path the match was played on: direct (through the proxy), relay,
//                      "direct, then relay", or none (no turn of play on a link path)
//   progress F         frames of play per second of real time
//   stall MS           the longest time in play without a frame of progress
//   left MS            the time between the two cabinets leaving
//   lead F             the lead (and attack delay less one) agreed at the hand-shake, in
//                      frames, and after it the slowest round trip the host measured (ms)
//
// Status 0 when both cabinets completed identical games, 1 otherwise, 2 for bad options.
// --drop, --delay and --jitter reach the direct path only: with --relay they are refused, and
// a match that moved to the relay while they were set ends with status 1 and a line that says
// so, whatever it printed.

#include "formats/ToolOutput.h"
#include "online/MatchingInet_Win.h"
#include "support/InetCabinetPair.h"
#include "support/NetCabinetProcess.h"
#include "support/NetCabinetReport.h"
#include "support/ProxiedUdpPair.h"

#include <getopt.h>

#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>

namespace {

int usage()
{
    std::fprintf(stderr, "usage: netmatch [--drop PERMILLE] [--delay MS] [--jitter MS] [--games N] [--seed S] "
                         "[--rule 0|1] [--via local|internet] [--relay]\n");
    return 2;
}

// A whole decimal number within 0..maximum, nothing else in the text.
bool readNumber(const char* text, uint32_t maximum, uint32_t* out)
{
    if (!text) return false;
    const char* end = text + std::strlen(text);
    uint32_t value = 0;
    const auto [at, error] = std::from_chars(text, end, value);
    if (error != std::errc() || at != end || at == text || value > maximum) return false;
    *out = value;
    return true;
}

// Both cabinets over the internet matching: each searches, opens the match as the transit
// does (the match's slots, then frame sync running), plays it and leaves.
bool runInternet(const support::UdpProxy::Rules& rules, bool relayOnly, uint32_t seed,
                 const std::function<Nubi::NetCabinet::Config(int slot)>& configFor, unsigned alarmSeconds,
                 support::NetCabinetReport reports[2], bool reported[2])
{
    support::InetCabinetPair pair;
    support::InetCabinetPair::Options options;
    options.rules = rules;
    options.relayOnly = relayOnly;
    options.proxySeed = seed;
    // The link checks the line for as long as the game's does: loss on the direct path decides
    // the path as it would in play.
    options.linkPauses = ux::kesto::LinkPauses{};
    if (!pair.start(options)) {
        std::fprintf(stderr, "netmatch: %s\n", pair.failure().c_str());
        return false;
    }
    const auto body = [&](support::InetCabinet& cabinet, int fd) {
        support::NetCabinetReport report;
        MatchingInet_Win& matching = cabinet.matching();
        if (cabinet.search(1, 60000) && matching.beginMatch(1, 1) &&
            cabinet.runUntil([&] { return matching.isFrameSyncRunning(); }, 20000, 16)) {
            Nubi::NetCabinet::Config config = configFor(matching.getLocalPlayerIndex());
            config.matching = &matching;
            config.network = &cabinet.network();
            uint32_t directTurns = 0, relayTurns = 0;
            config.onTurn = [&](uint32_t) {
                cabinet.updateServices();
                const support::InetCabinet::PeerPath path = cabinet.peerPath();
                if (path == support::InetCabinet::PeerPath::Direct) ++directTurns;
                if (path == support::InetCabinet::PeerPath::Relay) ++relayTurns;
            };
            report.take(Nubi::NetCabinet::run(config));
            report.directTurns = directTurns;
            report.relayTurns = relayTurns;
            cabinet.network().matching = &matching;
            matching.cancelMatching();
            cabinet.runUntil([&] { return matching.isIdle(); }, 5000);
        }
        return support::writeReport(fd, &report, sizeof report);
    };
    auto cabinets = pair.spawn(alarmSeconds, body);
    for (int i = 0; i < 2; ++i)
        reported[i] = support::collectReport(cabinets[i], reports[i], static_cast<int>(alarmSeconds) + 10);
    if (!pair.failure().empty()) std::fprintf(stderr, "netmatch: %s\n", pair.failure().c_str());
    return true;
}

// The long name of the option whose value getopt_long answered with `value`.
const char* optionName(const option* options, int value)
{
    for (; options->name; ++options)
        if (options->val == value) return options->name;
    return "?";
}

} // namespace

int main(int argc, char** argv)
{
    enum Option { kDrop = 1, kDelay, kJitter, kGames, kSeed, kRule, kVia, kRelay };
    static const option kOptions[] = {
        {"drop", required_argument, nullptr, kDrop},   {"delay", required_argument, nullptr, kDelay},
        {"jitter", required_argument, nullptr, kJitter}, {"games", required_argument, nullptr, kGames},
        {"seed", required_argument, nullptr, kSeed},   {"rule", required_argument, nullptr, kRule},
        {"via", required_argument, nullptr, kVia},     {"relay", no_argument, nullptr, kRelay},
        {nullptr, 0, nullptr, 0},
    };
    support::UdpProxy::Rules rules;
    uint32_t games = 2;
    uint32_t seed = 1;
    uint32_t rule = 1;
    bool internet = false;
    bool relay = false;
    opterr = 0;
    int c;
    while ((c = getopt_long(argc, argv, "", kOptions, nullptr)) != -1) {
        bool ok = false;
        const char* allowed = nullptr;  // what the option takes, named when its value is refused
        switch (c) {
        case kDrop:
            ok = readNumber(optarg, 1000, &rules.dropPerMille);
            allowed = "a whole number of datagrams per thousand, from 0 to 1000";
            break;
        case kDelay:
            ok = readNumber(optarg, 10000, &rules.delayMs);
            allowed = "a whole number of milliseconds from 0 to 10000";
            break;
        case kJitter:
            ok = readNumber(optarg, 10000, &rules.jitterMs);
            allowed = "a whole number of milliseconds from 0 to 10000";
            break;
        case kGames:
            ok = readNumber(optarg, support::NetCabinetReport::kGames, &games) && games > 0;
            break;
        case kSeed:
            ok = readNumber(optarg, 0xFFFFFFFFu, &seed);
            allowed = "a whole number from 0 to 4294967295";
            break;
        case kRule:
            ok = readNumber(optarg, 1, &rule);
            allowed = "0 (classic) or 1 (Blaze)";
            break;
        case kVia:
            ok = std::strcmp(optarg, "local") == 0 || std::strcmp(optarg, "internet") == 0;
            internet = ok && std::strcmp(optarg, "internet") == 0;
            allowed = "local or internet";
            break;
        case kRelay: ok = relay = true; break;
        default: break;
        }
        if (!ok && c == kGames)
            std::fprintf(stderr, "netmatch: --games %s is refused: it takes a whole number of games from 1 to %u\n",
                         optarg, unsigned(support::NetCabinetReport::kGames));
        else if (!ok && allowed)
            std::fprintf(stderr, "netmatch: --%s %s is refused: it takes %s\n", optionName(kOptions, c), optarg, allowed);
        if (!ok) return usage();
    }
    if (optind != argc || (relay && !internet)) return usage();
    const bool lossy = rules.dropPerMille != 0 || rules.delayMs != 0 || rules.jitterMs != 0;
    if (relay && lossy) {
        // The proxy stands on the direct path only: a run through the relay would play as if
        // the line were clean and say nothing about the loss asked for.
        std::fprintf(stderr, "netmatch: --drop, --delay and --jitter act on the direct path; with --relay the match "
                             "plays through the relay, which none of them reaches\n");
        return 2;
    }

    // Play may last some minutes a game at 60 Hz; a cabinet still running after the
    // frame limit's time (and a margin for the hand-shakes) is ended by its alarm.
    constexpr uint32_t kPaceHz = 60;
    constexpr uint32_t kFrameLimit = kPaceHz * 60 * 5;
    const uint32_t turnLimit = kFrameLimit * games;
    const unsigned alarmSeconds = turnLimit / kPaceHz + 120;
    auto configFor = [&](int slot) {
        Nubi::NetCabinet::Config config;
        config.rule = static_cast<int>(rule);
        config.localSlot = slot;
        config.seed = seed;
        config.gamesPerSet = static_cast<uint16_t>(games);
        config.inputSeed = seed * 2654435761u + static_cast<uint32_t>(slot) * 7919u + 1u;
        config.frameLimit = turnLimit;
        config.paceHz = kPaceHz;
        return config;
    };
    support::NetCabinetReport reports[2];
    bool reported[2] = {false, false};
    if (internet) {
        // The search and the link's checks take their seconds before the match.
        if (!runInternet(rules, relay, seed, configFor, alarmSeconds + 120, reports, reported)) return 1;
    } else {
        support::ProxiedUdpPair link(seed);
        if (!link.ok) {
            std::fprintf(stderr, "netmatch: cannot set up the proxied loopback link\n");
            return 1;
        }
        link.proxy.setRules(rules);
        support::ForkedChild cabinets[2] = {
            support::spawnNetCabinet(link.fdA, link.fdB, configFor(0), alarmSeconds),
            support::spawnNetCabinet(link.fdB, link.fdA, configFor(1), alarmSeconds),
        };
        for (int i = 0; i < 2; ++i)
            reported[i] = support::collectReport(cabinets[i], reports[i], static_cast<int>(alarmSeconds) + 10);
    }

    const bool identical = reported[0] && reported[1] && support::sameGames(reports[0], reports[1]);
    bool allCompleted = true;
    bool relayed = false;
    for (int i = 0; i < 2; ++i) {
        const support::NetCabinetReport& r = reports[i];
        const support::NetCabinetReport& other = reports[1 - i];
        const bool completed = reported[i] && r.ran && r.finished && !r.aborted;
        allCompleted = allCompleted && completed;
        const double progress = r.playUs ? r.playFrames * 1e6 / static_cast<double>(r.playUs) : 0.0;
        std::printf("cabinet %d\n", i);
        std::printf("completed %s\n", completed ? "yes" : "no");
        std::printf("identical %s\n", identical ? "yes" : "no");
        // The path the match was played on: the loss options reach the direct path only.
        const char* path = !internet                        ? "direct"
                           : r.directTurns && r.relayTurns  ? "direct, then relay"
                           : r.relayTurns                   ? "relay"
                           : r.directTurns                  ? "direct"
                                                            : "none";
        relayed = relayed || (internet && r.relayTurns != 0);
        std::printf("path %s\n", path);
        std::printf("progress %.2f\n", progress);
        std::printf("stall %llu\n", static_cast<unsigned long long>(r.longestStallUs / 1000));
        if (reported[0] && reported[1]) {
            const uint64_t gap = r.leftAtUs > other.leftAtUs ? r.leftAtUs - other.leftAtUs : other.leftAtUs - r.leftAtUs;
            std::printf("left %llu\n", static_cast<unsigned long long>(gap / 1000));
        } else {
            std::printf("left unknown\n");
        }
        std::printf("lead %u", r.lead);
        if (r.roundTripUs) std::printf(" (round trip %.1f ms)", r.roundTripUs / 1000.0);
        std::printf("\n");
    }
    if (!Formats::finishStdout("netmatch")) return 1;
    if (lossy && relayed) {
        std::fprintf(stderr, "netmatch: the match moved to the relay, which --drop, --delay and --jitter do not reach: "
                             "its result says nothing about them\n");
        return 1;
    }
    return allCompleted && identical ? 0 : 1;
}
