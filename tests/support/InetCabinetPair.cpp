#include "InetCabinetPair.h"

#include "FreshCardPlayer.h"
#include "support/KestoTestKeys.h"
#include "support/RouteEntries.h"

#include "cabinet/clNetVsTransit.h"
#include "kesto/gs/GsConfig.h"
#include "kesto/link/LinkMain.h"
#include "kesto/link/LinkMainImpl.h"
#include "online/ArcadePlayState.h"
#include "online/KestoManager.h"
#include "online/MatchingInet_Win.h"
#include "platform/SysThread.h"
#include "platform/SysTime.h"
#include "platform/vyn/Vyn.h"
#include "platform/vyn/VynTest.h"
#include "runtime/PlayerTable.h"
#include "runtime/Scene.h"
#include "runtime/TaskBase.h"

#include <ftw.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

namespace support {

namespace {

constexpr const char* kGameId = "TMBL";

// The threads of this process other than the calling one, by name, on standard error: a
// forked cabinet has none of them, and waits for ever on a lock one of them held or on a
// condition it was waiting on; the note says which thread to look at when a child hangs.
void warnOfRunningThreads()
{
    std::vector<std::string> names;
    std::error_code error;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task", error)) {
        if (task.path().filename() == std::to_string(gettid())) continue;
        std::string name;
        std::getline(std::ifstream(task.path() / "comm"), name);
        names.push_back(name);
    }
    if (names.empty()) return;
    std::string list;
    for (const std::string& name : names) list += (list.empty() ? "" : ", ") + name;
    std::fprintf(stderr, "cabinet pair: %zu other thread(s) running at the fork: %s\n", names.size(), list.c_str());
}

void removeFolder(const std::string& folder)
{
    if (folder.empty()) return;
    nftw(folder.c_str(), [](const char* path, const struct stat*, int, FTW*) { return ::remove(path); }, 8, FTW_DEPTH | FTW_PHYS);
}

} // namespace

// -- The cabinet ------------------------------------------------------------------------------

InetCabinet::InetCabinet(const std::string& folder, int slot) : slotIndex(slot)
{
    VynTest::reset(folder.c_str());
    kesto = std::make_unique<KestoManager>();
    kestoManager = kesto.get();
    networkManager = &networkObject;
    // The match runs as an internet connection: results reach the network error scene, and a
    // silent opponent of a rated match is settled through the data store.
    networkObject.results = new NetworkResult;
    networkObject.dataStore = &store;
    matchingObject = std::make_unique<MatchingInet_Win>(networkObject.results);
    matchingObject->start();
    networkObject.matching = matchingObject.get();
}

InetCabinet::~InetCabinet()
{
    networkObject.matching = nullptr;
    networkObject.dataStore = nullptr;
    matchingObject.reset();
    networkManager = nullptr;
    kestoManager = nullptr;
    kesto.reset();
}

void InetCabinet::updateServices() { kesto->update(); }

int InetCabinet::linkState() const
{
    return kesto->linkClient ? static_cast<int>(kesto->linkClient->getImpl()->getCurrentStateId()) : -1;
}

InetCabinet::PeerPath InetCabinet::peerPath() const
{
    if (!kesto->linkClient) return PeerPath::None;
    ux::kesto::LinkContext& context = kesto->linkClient->getImpl()->getContext();
    std::lock_guard<std::recursive_mutex> guard(context.statusLock);
    PeerPath path = PeerPath::None;
    for (const ux::kesto::PeerRecord& peer : context.peers) {
        if (!peer.address) continue;
        // A relayed peer is reached through a channel of the relay; the direct path has none.
        if (peer.channelNumber != 0) return PeerPath::Relay;
        path = PeerPath::Direct;
    }
    return path;
}

void InetCabinet::frame()
{
    kesto->update();
    matchingObject->update();
}

bool InetCabinet::runUntil(const std::function<bool()>& done, int limitMs, int frameMs)
{
    for (int waited = 0; waited < limitMs; waited += frameMs) {
        frame();
        if (done()) return true;
        sysSleepMs(static_cast<uint32_t>(frameMs));
    }
    return done();
}

bool InetCabinet::search(int ruleChoice, int limitMs)
{
    // The wait screen starts the search once the link client stands by.
    if (!runUntil([&] { return kesto->linkClient && kesto->linkClient->isEnded() && kesto->linkClient->isServerAvailable(); },
                  limitMs))
        return false;
    matchingObject->setRuleChoice(ruleChoice);
    // Frames at the game's pace while the peers link.
    return runUntil([&] { return matchingObject->isPeerProfileReceived(); }, limitMs, 16);
}

int32_t InetCabinet::runTransit(int limitFrames)
{
    taskSystemInit();
    nextSceneId = -1;
    auto* transit = new clNetVsTransit(nullptr);
    // The transit gives the link its ready time in frames (600: 10 s on a cabinet). Frames of
    // a couple of milliseconds made that about a second, and a peer kept off a busy processor
    // that long had its match aborted before it began: each frame lasts a frame period here.
    constexpr uint64_t kFramePeriodUs = 16667;
    uint64_t frameStartUs = sysMonotonicUs();
    for (int frame = 0; frame < limitFrames && nextSceneId < 0; ++frame) {
        this->frame();
        transit->update();
        frameStartUs += kFramePeriodUs;
        // A frame that ran late starts the pace again from now: nothing is caught up.
        const uint64_t now = sysMonotonicUs();
        if (now > frameStartUs) frameStartUs = now;
        sysSleepUntilUs(frameStartUs);
    }
    TaskBase::kill(transit);
    taskDeleteDead();
    taskSystemTerm();
    return nextSceneId;
}

// -- The pair -----------------------------------------------------------------------------------

InetCabinetPair::~InetCabinetPair()
{
    if (links) links->stop();
    if (games) games->stop();
    if (directProxy) directProxy->stop();
    relay.reset();
    for (const std::string& folder : folders) removeFolder(folder);
}

bool InetCabinetPair::start(const Options& chosen)
{
    options = chosen;
    relay = std::make_unique<TurnServerFixture>();
    if (!relay->start()) {
        reason = "the relay is needed: " + relay->failure();
        return false;
    }
    std::vector<uint8_t> mix;
    uint8_t mask = 0;
    if (!defaultLinkKeys(mix, mask)) {
        reason = "the link key settings do not read";
        return false;
    }
    // The stand-ins are made here and started once the cabinets are forked (see spawn).
    links = std::make_unique<standin::LinkServerStandIn>(kGameId, mix, mask);
    links->useRelay(*relay);
    links->setPolling(1);
    links->setRouteRewrite([this](size_t member, size_t viewer, const std::string& route) { return rewrite(member, viewer, route); });
    games = std::make_unique<standin::GameServerStandIn>(standInKeys(defaultTitleConfig()));
    for (std::string& folder : folders) {
        char pattern[] = "/tmp/tumbalo-inet-cabinet-XXXXXX";
        if (!mkdtemp(pattern)) {
            reason = "no data folder";
            return false;
        }
        folder = std::string(pattern) + "/";
    }
    return true;
}

bool InetCabinetPair::startStandIns()
{
    if (!links->start()) {
        reason = "the link-server stand-in does not start";
        return false;
    }
    if (!games->start()) {
        reason = "the game-server stand-in does not start";
        return false;
    }
    return true;
}

std::string InetCabinetPair::rewrite(size_t member, size_t viewer, const std::string& route)
{
    std::lock_guard<std::mutex> guard(proxyLock);
    if (member < 2) routes[member] = route;
    if (member == viewer || member > 1 || viewer > 1) return route;
    if (!directProxy && !routes[0].empty() && !routes[1].empty()) {
        // Both routes are known: put the proxy between the two direct entries (A is member 0,
        // B member 1). The relayed entries stay as they are: the link tells a peer's relayed
        // packets by that peer's own address, which a proxy in between would change.
        directProxy = std::make_unique<UdpProxy>(options.proxySeed);
        directProxy->start(routeEntryPort(routes[0], 0), routeEntryPort(routes[1], 0));
        UdpProxy::Rules direct = options.rules;
        if (options.relayOnly) direct.blockAtoB = direct.blockBtoA = true;
        directProxy->setRules(direct);
    }
    if (!directProxy) return route;
    // Member 1 as member 0 sees it: through the side facing A; member 0 as member 1 sees it:
    // through the side facing B.
    return routeWithEntry(route, 0, viewer == 0 ? directProxy->portFacingA() : directProxy->portFacingB());
}

uint64_t InetCabinetPair::proxyDrops() const
{
    std::lock_guard<std::mutex> guard(proxyLock);
    return directProxy ? directProxy->dropped() : 0;
}

uint64_t InetCabinetPair::proxyForwarded() const
{
    std::lock_guard<std::mutex> guard(proxyLock);
    return directProxy ? directProxy->forwarded() : 0;
}

std::array<ForkedChild, 2> InetCabinetPair::spawn(unsigned alarmSeconds, const std::function<bool(InetCabinet&, int fd)>& body)
{
    std::array<ForkedChild, 2> children;
    // An earlier test of this program may have left the cabinet platform up, with its backup
    // writer thread waiting on a condition: a child would inherit the condition with a waiter
    // that does not exist in it, and its own platform reset waits for that waiter for ever.
    vynShutdown();
    warnOfRunningThreads();
    // The gate: each child waits for the stand-ins' ports before it does anything else.
    int gate[2];
    if (!links || pipe(gate) != 0) return children;
    for (int slot = 0; slot < 2; ++slot) {
        const std::string folder = folders[slot];
        children[static_cast<size_t>(slot)] = forkChild(gate[1], alarmSeconds, [&](int fd) {
            uint16_t ports[2] = {0, 0};
            size_t got = 0;
            while (got < sizeof ports) {
                const ssize_t n = read(gate[0], reinterpret_cast<char*>(ports) + got, sizeof ports - got);
                if (n <= 0) break;
                got += static_cast<size_t>(n);
            }
            close(gate[0]);
            if (got < sizeof ports) return false;  // the stand-ins did not start
            std::ofstream(folder + "cabinet_settings.txt")
                << "game_server_port = " << ports[0] << "\nlink_server_port = " << ports[1] << "\n";
            PlayerTableEntry& own = seatFreshCardPlayer(kPlayerIdBase + static_cast<uint32_t>(slot));
            own.game.profileFlags = static_cast<uint32_t>(slot == 0 ? 5 : 9);  // favourite character
            bool ok = false;
            KestoManager::setLinkPauses(options.linkPauses);
            {
                InetCabinet cabinet(folder, slot);
                ok = body(cabinet, fd);
            }
            vynShutdown();
            return ok;
        });
    }
    close(gate[0]);
    if (startStandIns()) {
        // One message a child; a write this small reaches the pipe whole.
        const uint16_t ports[2] = {games->port(), links->port()};
        for (int slot = 0; slot < 2; ++slot)
            if (write(gate[1], ports, sizeof ports) != static_cast<ssize_t>(sizeof ports)) break;
    }
    close(gate[1]);
    return children;
}

} // namespace support
