/*
 * Runs the link as a state machine on its own thread, fed by a receive thread and by the game's
 * commands. A turn takes the received packets and at most one command, lets the current state
 * work, publishes the status bytes, renews the relay and sends what is due; the thread then sleeps
 * until a deadline or a wake. The game's threads meet it in the command queue, under commandLock,
 * and in the status snapshot, peer table and receive queues, under statusLock. setup has to
 * succeed before start or end is accepted.
 */
#include "kesto/link/LinkMainImpl.h"

#include "kesto/link/LinkClock.h"
#include "kesto/link/LinkHttpData.h"
#include "kesto/link/LinkRoute.h"
#include "platform/SysSocket.h"
#include "platform/SysThread.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <stdexcept>

namespace ux::kesto {

namespace {

// How long start and end may block the game while the link thread gets round to their command.
constexpr uint32_t kCommandWaitMs = 1000;
constexpr uint32_t kThreadEndWaitMs = 3000;
// Relay allocations and channel bindings live 600 s; both are renewed after 540.
constexpr int64_t kRefreshAfterSeconds = 540;
// A renewal is first due at 541 s, so a lifetime of 600 leaves 59 s for its requests and answers
// before the old one runs out.
constexpr uint32_t kRefreshLifetime = 600;
constexpr uint64_t kMaxPacketBytes = 1023;
// The socket's receive buffer. The default (about 200 KiB, under 100 full datagrams) fills
// while the receive thread is kept off a busy processor for a few milliseconds during a burst,
// and every datagram after that is dropped until it catches up.
constexpr int32_t kReceiveBufferBytes = 1 << 20;
// The longest the state-machine thread sleeps even with no timer due: the link server's
// transfers move on only while they are pumped, and one left running by a match that ended
// before its answer came is still carried to its end.
constexpr int64_t kLongestSleepMs = 100;

// Tests a range of state ids, so it depends on their numbering: a state given an id between the
// two ends counts as holding an allocation.
bool allocationLives(int32_t id)
{
    return id == kStatePlaying || (id >= kStateMatchingMatch && id <= kStateMatchingQualityCheck);
}

// Names its states one by one. kStateMatchingMatch is not among them, so in that state the
// allocation is renewed but channel bindings are not.
bool channelsLive(int32_t id)
{
    return id == kStatePlaying || id == kStateMatchingWaitReady || id == kStateMatchingConnectivityCheck ||
           id == kStateMatchingQualityCheck;
}

// Plain ranges keep the country code to A-Z and a-z whatever the locale, and cope with negative
// char values.
bool isAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// The wildcard IPv4 address with `port`, as the socket is bound.
bool anyAddress(uint16_t port, UdpPortConfig& config)
{
    SysResolveHints hints;
    hints.ipv4Only = true;
    hints.datagram = true;
    hints.numericHost = true;
    hints.numericService = true;
    std::vector<SysResolvedAddress> found;
    if (sysResolve("0.0.0.0", std::to_string(port).c_str(), hints, found) != kSysResolveOk || found.empty())
        return false;
    // The address must fit the fixed buffer in the port record, so a longer one is refused before
    // the copy.
    if (found[0].length > sizeof config.address)
        return false;
    std::memcpy(config.address, found[0].bytes, found[0].length);
    config.addressLength = int32_t(found[0].length);
    return true;
}

} // namespace

// [SECTION] Construction

LinkMain::ImplLink::ImplLink(const KestoSettings& cabinetSettings) : settings(cabinetSettings)
{
    // The state objects are made once and used again for every match; threadBody calls reset() on
    // a state as it leaves it.
    states[kStateStartup] = std::make_shared<LinkMainStateStartup>();
    states[kStateSetup] = std::make_shared<LinkMainStateSetup>();
    states[kStateStandby] = std::make_shared<LinkMainStateStandby>();
    states[kStatePlaying] = std::make_shared<LinkMainStatePlaying>();
    states[kStatePlayEnd] = std::make_shared<LinkMainStatePlayEnd>();
    states[kStateMatchingAllocate] = std::make_shared<LinkMainStateMatchingAllocate>();
    states[kStateMatchingMatch] = std::make_shared<LinkMainStateMatchingMatch>();
    states[kStateMatchingChannelBind] = std::make_shared<LinkMainStateMatchingChannelBind>();
    states[kStateMatchingWaitReady] = std::make_shared<LinkMainStateMatchingWaitReady>();
    states[kStateMatchingConnectivityCheck] = std::make_shared<LinkMainStateMatchingConnectivityCheck>();
    states[kStateMatchingQualityCheck] = std::make_shared<LinkMainStateMatchingQualityCheck>();
    states[kStateCleanupMatch] = std::make_shared<LinkMainStateCleanupMatch>();
    states[kStateUnavailable] = std::make_shared<LinkMainStateUnavailable>();
    currentState = states[kStateStartup];
    const LinkPauses& pauses = settings.linkPauses;
    for (size_t i = 0; i < pauses.retryWaitSeconds.size(); ++i)
        context.retryWaitSeconds[i] = pauses.retryWaitSeconds[i];
    context.qualityRunSeconds = pauses.qualityRunSeconds;
}

LinkMain::ImplLink::~ImplLink()
{
    if (quitEvent) {
        // Quit is set before the wake, so a thread roused from its sleep finds the quit event
        // signalled at the top of its next pass and does not go back to sleep.
        sysEventSet(quitEvent);
        sysEventSet(wakeEvent);
        sysEventWait(threadEndEvent, kThreadEndWaitMs);
        // The thread is stopped cooperatively: it leaves at the end of its current turn.
        thread.stop(true);
        // The thread looks at this event on every pass and sets threadEndEvent as its last act, so
        // both are destroyed after the stop.
        sysEventDestroy(quitEvent);
        quitEvent = nullptr;
    }
    if (threadEndEvent) {
        sysEventDestroy(threadEndEvent);
        threadEndEvent = nullptr;
    }
    // The receive thread may call back into this object (the peer lookup): stop it before
    // anything it reads goes away.
    context.receiver.reset();
    // Only now: the receive thread sets it whenever it queues a packet.
    if (wakeEvent) {
        sysEventDestroy(wakeEvent);
        wakeEvent = nullptr;
    }
}

// Null for an id without a state. The pointer stays owned by the map, so the caller must not
// delete it or keep it beyond the link's life.
LinkMainStateBase* LinkMain::ImplLink::getState(int32_t id)
{
    auto found = states.find(id);
    return found == states.end() ? nullptr : found->second.get();
}

int32_t LinkMain::ImplLink::getCurrentStateId()
{
    // threadBody swaps currentState under this lock, so reading it from another thread needs the
    // lock too.
    std::lock_guard<std::recursive_mutex> guard(context.statusLock);
    return currentState->getStateId();
}

// [SECTION] Set-up

// LinkMain's own calls below (start, end, the packets, the peer state) read and change the
// implementation's state through `impl`: one declaration of each, in LinkMain.h.

int LinkMain::ImplLink::setup(const LinkSetupConfig& config, const LinkReceiveHandler& handler)
{
    static const char* const kName = "ux::kesto::LinkMain::ImplLink::setup";
    // isSetup is set at the very end, so a set-up that failed on the way may be called again; one
    // that succeeded may not.
    if (isSetup) {
        KESTO_REPORT(kName, "Error: setup() is already called.\n");
        return -3;
    }
    if (config.serverUri.empty()) {
        KESTO_REPORT(kName, "Error: server URI is empty\n");
        return -2;
    }
    if (config.gameId.size() != 4) {
        KESTO_REPORT(kName, "Error: game id (%s) is invalid\n", config.gameId.c_str());
        return -2;
    }
    if (config.majorVersion > 99) {
        KESTO_REPORT(kName, "Error: majorVersion (%u) is invalid\n", unsigned(config.majorVersion));
        return -2;
    }
    if (config.minorVersion > 99) {
        KESTO_REPORT(kName, "Error: minorVersion (%u) is invalid\n", unsigned(config.minorVersion));
        return -2;
    }
    if (config.zentikId.size() != 11) {
        KESTO_REPORT(kName, "Error: zentik id (%s) is invalid\n", config.zentikId.c_str());
        return -2;
    }
    if (config.mainId.size() != 11) {
        KESTO_REPORT(kName, "Error: main id (%s) is invalid\n", config.mainId.c_str());
        return -2;
    }
    if (config.countryCode.size() != 3) {
        KESTO_REPORT(kName, "Error: country code (%s) is invalid\n", config.countryCode.c_str());
        return -2;
    }
    for (char c : config.countryCode) {
        if (!isAsciiLetter(c)) {
            KESTO_REPORT(kName, "Error: country code (%s) include not alphabet\n", config.countryCode.c_str());
            return -2;
        }
    }
    // Read without statusLock, because no state-machine thread runs until a set-up has got as far
    // as starting it.
    if (currentState->getStateId() != kStateStartup)
        return -1;

    // 1-2: the configuration and the link-server client.
    context.setupConfig = config;
    LinkHttpConfig http;
    http.timeoutSec = 15;
    http.maxSpeedKiB = 128;
    http.moduleName = "kestolink";
    http.useCompression = true;
    http.useEncryption = true;
    LinkTitleServerConfig title;
    applyLinkKeySettings(settings, title);  // a bad constant leaves the key empty: refused below
    // Must follow applyLinkKeySettings, which has just written the settings' host here. The game's
    // own host, checked above not to be empty, wins; the port still comes from the settings.
    title.serverUri = config.serverUri;
    title.serverPort = settings.linkServerPort;
    title.gameId = config.gameId;
    title.majorVersion = config.majorVersion;
    title.minorVersion = config.minorVersion;
    LinkClientConfig client;
    client.locationId = config.locationId;
    client.zentikId = config.zentikId;
    const int param = context.linkServer.setLinkParam(http, title, client);
    if (param != 0) {
        KESTO_REPORT(kName, "Error : setLinkParam() %d.\n", param);
        return -1;
    }
    context.receiveUserData = handler.userData;
    // Made once and kept: the receive thread of a set-up being repeated may still set it.
    if (!wakeEvent)
        wakeEvent = sysEventCreate(false, false);
    if (!wakeEvent) {
        KESTO_REPORT(kName, "Error : CreateEventA() %u.\n", 0u);
        return -1;
    }

    // 4: the socket, on the first free port of the link's ten (or where the system says).
    auto udp = std::make_shared<Udp>();
    int opened = -1;
    const uint32_t firstPort = settings.linkFirstPort;
    // A first port of 0 makes both ends 0, so the loop runs once and the system picks the port.
    // Otherwise a count of 0 is taken as 1 and the range stops at 65535: a first port of 65530
    // with a count of 10 tries 65530 to 65535.
    const uint32_t lastPort = firstPort == 0 ? 0 : std::min<uint32_t>(65535, firstPort + std::max<uint16_t>(settings.linkPortCount, 1) - 1);
    for (uint32_t port = firstPort; port <= lastPort; ++port) {
        UdpPortConfig portConfig;
        portConfig.family = sysSocketFamilyInet();
        // Without address reuse, a port already held by another socket makes open fail, and the
        // loop moves on to the next one.
        portConfig.reuseAddress = false;
        portConfig.receiveTimeoutMs = 60000;
        portConfig.sendTimeoutMs = 60000;
        portConfig.receiveBufferBytes = kReceiveBufferBytes;
        if (!anyAddress(static_cast<uint16_t>(port), portConfig))
            continue;
        opened = udp->open(portConfig);
        if (opened == 0) {
            // Read back from the socket, since with port 0 the number is not known until the
            // socket is open.
            context.localPort = udp->localPort();
            break;
        }
    }
    if (opened != 0) {
        KESTO_REPORT(kName, "Error : open() %d.\n", opened);
        return -1;
    }

    // 5-6: the send queue and the receive thread.
    const int64_t startTicks = linkNowTicks();
    // In a repeated set-up the earlier receiver is let go here, before the sender and the
    // callbacks are made anew.
    context.receiver.reset();
    context.sender = std::make_shared<LinkSend>(udp, startTicks);
    // The game's packets go from the receive thread straight to the game's handler, or to
    // the queue receivePacket reads: never through a turn of the state-machine thread.
    LinkReceiveHandler::Callback onReceive = handler.onReceive;
    // The handler is captured by value, because the caller's record need not outlive setup. When
    // it is empty the payload goes to the per-peer queue instead.
    LinkReceiveThread::AppDataCallback callback = [this, onReceive](int32_t peer, const uint8_t* data, uint64_t size,
                                                                    void* user) {
        if (onReceive)
            onReceive(uint32_t(peer), data, size, user);
        else
            queuePayload(peer, data, size);
    };
    context.receiver = std::make_shared<LinkReceiveThread>(
        udp, startTicks,
        [this](const ReceivePacketPtr& packet) {
            const int32_t index = findSenderIndex(packet);
            // The lookup answers -1 for a stranger, while the receiver works with unsigned indexes
            // and its own mark for no peer.
            return index < 0 ? LinkReceiveThread::kNoPeer : uint32_t(index);
        },
        callback, handler.userData);
    context.sender->setLogLevel(logLevel);
    context.receiver->setLogLevel(logLevel);
    // The raw event is captured, which holds because wakeEvent is made once and the destructor
    // destroys it after the receiver.
    SysEvent* wake = wakeEvent;
    context.receiver->setQueuedNotify([wake] { sysEventSet(wake); });
    // Started after its log level and notify are in place. Packets that arrive before the
    // dispatcher exists wait in the receiver's queue, since the state-machine thread that collects
    // them starts later.
    context.receiver->start();

    // 7-9: the packet processors and the dispatcher that feeds them.
    const LinkSendFunction send = [this](const std::shared_ptr<SendPacket>& packet) { sendThroughLink(packet); };
    // The five processors share one send function, which looks up context.sender at the moment of
    // the call and so does not hold a sender of its own.
    context.turn = std::make_shared<TurnPacketProcessor>(send);
    context.connectivityChecker = std::make_shared<ConnectivityChecker>(send);
    context.connectivityResponder = std::make_shared<ConnectivityResponder>(send);
    context.lineQualityChecker = std::make_shared<LineQualityChecker>(send);
    context.stunChecker = std::make_shared<StunChecker>(send);
    context.stunChecker->setResendTicks(int64_t(settings.linkPauses.stunResendMs) * kTicksPerMs);
    dispatcher = std::make_unique<LinkPacketDispatcher>();
    auto turn = context.turn;
    auto checker = context.connectivityChecker;
    auto responder = context.connectivityResponder;
    auto quality = context.lineQualityChecker;
    auto stun = context.stunChecker;
    // Each handler holds its own shared pointer, so a processor lives at least as long as the
    // dispatcher that may call it, whatever becomes of the context's pointer.
    dispatcher->addHandler([turn](const ReceivePacketPtr& packet) { return turn->recvPacket(packet); });
    dispatcher->addHandler([checker](const ReceivePacketPtr& packet) { return checker->recvResponseConnectivity(packet); });
    dispatcher->addHandler([responder](const ReceivePacketPtr& packet) { return responder->recvCheckConnectivity(packet); });
    dispatcher->addHandler([quality](const ReceivePacketPtr& packet) { return quality->onPacket(packet); });
    dispatcher->addHandler([stun](const ReceivePacketPtr& packet) { return stun->onReceive(packet); });
    context.turn->setLogLevel(logLevel);
    context.connectivityChecker->setLogLevel(logLevel);
    context.connectivityResponder->setLogLevel(logLevel);
    context.lineQualityChecker->setLogLevel(logLevel);
    context.stunChecker->setLogLevel(logLevel);

    // 10-13: the state-machine thread.
    currentState = states[kStateStartup];
    // A set-up that failed after making its events is being repeated: make them afresh.
    if (quitEvent)
        sysEventDestroy(quitEvent);
    if (threadEndEvent)
        sysEventDestroy(threadEndEvent);
    // Nulled at once: if quitEvent cannot be made, setup returns before this one is made again,
    // and the destructor would otherwise destroy the old event a second time.
    threadEndEvent = nullptr;
    quitEvent = sysEventCreate(true, false);
    if (!quitEvent) {
        KESTO_REPORT(kName, "Error : CreateEventA() %u.\n", 0u);
        return -1;
    }
    threadEndEvent = sysEventCreate(true, false);
    if (!threadEndEvent) {
        KESTO_REPORT(kName, "Error : CreateEventA() %u.\n", 0u);
        // The destructor waits on threadEndEvent whenever quitEvent is set, so quitEvent must not
        // remain without it.
        sysEventDestroy(quitEvent);
        quitEvent = nullptr;
        return -1;
    }
    // The thread may run its first turn before this call returns, so everything a turn reads has
    // to be built by now.
    const int started = thread.start(&ImplLink::threadEntry, this, "KestoLink");
    if (started != 0) {
        KESTO_REPORT(kName, "Error : start() %d.\n", started);
        return -1;
    }
    isSetup = 1;
    return 0;
}

void LinkMain::ImplLink::sendThroughLink(const std::shared_ptr<SendPacket>& packet)
{
    // A packet handed over before there is a sender is dropped without a report. Otherwise it is
    // queued and leaves with the next sendAll, at the end of a turn or in a game's sendPacket
    // call.
    if (context.sender)
        context.sender->send(packet, 0);
}

// [SECTION] Commands

int LinkMain::ImplLink::checkStartConfig(const LinkStartConfig& config)
{
    // The checks stop at the first field out of range. They read nothing but the record and the
    // log level, so start calls this before taking a lock.
    static const char* const kName = "ux::kesto::LinkMain::ImplLink::start";
    if (config.minPlayer == 0 || config.maxPlayer == 0 || config.minPlayer > 4 || config.maxPlayer > 4) {
        KESTO_REPORT(kName, "Error : player number is invalid. minPlayer:%u, maxPlayer:%u\n", unsigned(config.minPlayer),
                     unsigned(config.maxPlayer));
        return -2;
    }
    if (config.scope > 2) {
        KESTO_REPORT(kName, "Error : Location scope is invalid. scope:%d\n", int(config.scope));
        return -2;
    }
    if (config.topology > 1) {
        KESTO_REPORT(kName, "Error : Topology is invalid. topology:%d\n", int(config.topology));
        return -2;
    }
    for (const std::string& key : config.titleKeys) {
        if (key.size() > LinkStartConfig::kTitleKeyMaxLength) {
            KESTO_REPORT(kName, "Error : parameter (%s) is long\n", key.c_str());
            return -2;
        }
    }
    if (config.worstLatency < 100 || config.worstLatency > 500) {
        KESTO_REPORT(kName, "Error : worstLatency is invalid. worstLatency:%d\n", int(config.worstLatency));
        return -2;
    }
    if (config.acceptableLossRate < 10 || config.acceptableLossRate > 30) {
        KESTO_REPORT(kName, "Error : acceptableLossRate is invalid. acceptableLossRate:%d\n", int(config.acceptableLossRate));
        return -2;
    }
    if (config.qcInterval < 100 || config.qcInterval > 5000) {
        KESTO_REPORT(kName, "Error : qcInterval is invalid. qcInterval:%d\n", int(config.qcInterval));
        return -2;
    }
    if (config.qcFailedCount > 20) {
        KESTO_REPORT(kName, "Error : qcFailedCount is invalid. qcFailedCount:%d\n", int(config.qcFailedCount));
        return -2;
    }
    // The address is looked at for scope 2 alone, and an empty one passes there; with scope 0 or 1
    // it may hold any text.
    if (config.scope == 2 && !config.localIpAddress.empty() && !isDottedIpv4(config.localIpAddress)) {
        KESTO_REPORT(kName, "Error : localIpAddress is invalid. localIpAddress:%s\n", config.localIpAddress.c_str());
        return -2;
    }
    for (uint32_t i = 0; i < LinkStartConfig::kAccessControls; ++i) {
        const LinkAccessControl& entry = config.accessControl[i];
        if (entry.list.size() > LinkAccessControl::kMaxList) {
            // Reports number the entries from 1, so index 0 appears as accessControl1.
            KESTO_REPORT(kName, "Error : accessControl%u list size is over.\n", i + 1);
            return -2;
        }
        if (entry.type != 1 && entry.type != 2) {
            KESTO_REPORT(kName, "Error : accessControl%u type is undefined.\n", i + 1);
            return -2;
        }
    }
    return 0;
}

// Checks the record, sees that the link stands by, stores the record and then waits for the link
// thread to take the command. startConfig is written after the standby check, so a start that is
// refused as busy cannot change the settings of a match under way.
int LinkMain::start(const LinkStartConfig& config)
{
    static const char* const kName = "ux::kesto::LinkMain::ImplLink::start";
    const int32_t logLevel = impl->logLevel; // KESTO_REPORT reads it
    if (!impl->isSetup) {
        KESTO_REPORT(kName, "Error: not setup\n");
        return -3;
    }
    const int checked = impl->checkStartConfig(config);
    if (checked != 0)
        return checked;
    {
        std::lock_guard<std::recursive_mutex> guard(impl->context.statusLock);
        const int32_t id = impl->currentState->getStateId();
        if (id < kStateStandby) {
            KESTO_REPORT(kName, "Error : can't start by state : %d\n", id);
            return -3;
        }
        bool idle = false;
        {
            // commandLock is taken inside statusLock here. Code that needs both must keep this
            // order, or two threads could each wait for the lock the other holds.
            std::lock_guard<std::mutex> commands(impl->commandLock);
            idle = impl->commandQueue.empty();
        }
        // The queue counts as well as the state: after a start that timed out, the link can still
        // be standing by with that command waiting, and a second start must not overwrite its
        // settings.
        if (impl->statusSnapshot[kStatusEnded] != 1 || id != kStateStandby || !idle) {
            KESTO_REPORT(kName, "Error : can't start by busy.\n");
            return 1;
        }
    }
    impl->context.startConfig = config;
    const int queued = impl->queueCommand(kCommandStart, kName);
    if (queued != 0)
        return queued;
    // Both copies are cleared: the snapshot so that isEnded() answers no as soon as start returns,
    // the context so that the next copy does not put the old 1 back.
    std::lock_guard<std::recursive_mutex> guard(impl->context.statusLock);
    impl->context.ended = 0;
    impl->statusSnapshot[kStatusEnded] = 0;
    // Payloads the game left unread belong to the last match's peers: the new match's
    // peer 0 must not receive them.
    for (auto& queue : impl->receiveQueues)
        queue.clear();
    return 0;
}

// Does not look at the state: the command is queued whatever the link is doing, and the current
// state's notify decides what it means.
int LinkMain::end()
{
    static const char* const kName = "ux::kesto::LinkMain::ImplLink::end";
    const int32_t logLevel = impl->logLevel; // KESTO_REPORT reads it
    if (!impl->isSetup) {
        KESTO_REPORT(kName, "Error: not setup\n");
        return -3;
    }
    return impl->queueCommand(kCommandEnd, kName);
}

// Queues a command and blocks until the link thread has handed it to the current state. Call it
// without statusLock or commandLock: the thread needs both to finish a turn and reach the queue,
// so holding either could use up the whole wait.
int LinkMain::ImplLink::queueCommand(int32_t kind, const char* functionName)
{
    auto command = std::make_shared<Command>();
    command->kind = kind;
    command->fence = std::make_shared<Fence>();
    // The fence is shared with the queued command, so after a timeout here the link thread can
    // still take the command and signal a fence that exists.
    const std::shared_ptr<Fence> fence = command->fence;
    {
        std::lock_guard<std::mutex> commands(commandLock);
        commandQueue.push_back(command);
    }
    // Set after the push. The other way round, the thread could wake, find the queue empty and go
    // back to sleep with the command waiting.
    sysEventSet(wakeEvent);
    if (!fence->wait(kCommandWaitMs)) {
        KESTO_REPORT(functionName, "Error : timeout WaitForSingleObject\n");
        return -1;
    }
    fence->reset();
    return 0;
}

// [SECTION] Packets

int LinkMain::sendPacket(uint32_t peerIndex, const void* data, uint64_t size)
{
    static const char* const kName = "ux::kesto::LinkMain::ImplLink::sendPacket";
    const int32_t logLevel = impl->logLevel; // KESTO_REPORT reads it
    // Only the low byte of the index counts, here and in the other calls by peer: 256 means peer 0
    // and 257 means peer 1.
    const uint32_t peer = peerIndex & 0xFFu;
    if (peer >= kMaxPeers || !data || size > kMaxPacketBytes)
        return -2;
    RemoteAddressPtr destination;
    uint16_t channel = 0;
    {
        std::lock_guard<std::recursive_mutex> guard(impl->context.statusLock);
        // Both counts are needed. clearMatch drops memberCount at once, while the snapshot follows
        // after the state's turn, so between the two the snapshot still counts peers whose paths
        // are gone.
        if (int32_t(peer) >= impl->context.memberCount || peer >= impl->statusSnapshot[kStatusConnectedPeers])
            return -2;
        // Address and channel are copied under one lock, so a path change on the link thread
        // cannot pair the old address with the new channel.
        destination = impl->context.peers[peer].address;
        channel = impl->context.peers[peer].channelNumber;
    }
    auto packet = std::make_shared<SendPacket>();
    // A size of 0 is allowed and sends a packet on which no payload was set; `data` must still not
    // be null.
    if (size > 0)
        packet->setPayload(data, size_t(size));
    // A channel other than 0 means the relayed path: the packet goes to the relay server marked
    // with the channel, and the peer's own address is not used.
    if (channel != 0) {
        packet->addAttribute(LinkPacketAttrChannelNumber{channel});
        destination = impl->context.turnServerAddress;
    }
    if (!destination)
        return -2;
    packet->remoteAddress = destination;
    LinkPacketAppData record;
    int drawn = 0;
    {
        // The generator is shared by all threads that send. It has its own lock, so drawing bytes
        // does not hold up users of statusLock.
        std::lock_guard<std::mutex> guard(impl->randomLock);
        drawn = impl->random.GenRandom(record.tid, sizeof record.tid);
    }
    if (drawn != 0) {
        KESTO_REPORT(kName, "ERROR: GenRandom (%d)\n", drawn);
        return -1;
    }
    packet->addAttribute(record);
    // Sent from this call, with anything else due before it, rather than on the state-machine
    // thread's next turn.
    impl->context.sender->send(packet, 0);
    impl->context.sender->sendAll();
    return 0;
}

// An answer of 0 can also mean that an empty payload is queued. receivePacket tells the two apart,
// with 0 for the empty payload and -1 for no payload.
uint64_t LinkMain::getReceivePacketSize(uint32_t peerIndex)
{
    const uint32_t peer = peerIndex & 0xFFu;
    if (peer >= kMaxPeers)
        return 0;
    std::lock_guard<std::recursive_mutex> guard(impl->context.statusLock);
    if (peer >= impl->statusSnapshot[kStatusConnectedPeers] || impl->receiveQueues[peer].empty())
        return 0;
    return impl->receiveQueues[peer].front().size();
}

int LinkMain::receivePacket(uint32_t peerIndex, void* buffer, uint64_t size)
{
    const uint32_t peer = peerIndex & 0xFFu;
    if (peer >= kMaxPeers || !buffer)
        return -2;
    std::lock_guard<std::recursive_mutex> guard(impl->context.statusLock);
    if (int32_t(peer) >= impl->context.memberCount || peer >= impl->statusSnapshot[kStatusConnectedPeers])
        return -2;
    std::deque<std::vector<uint8_t>>& queue = impl->receiveQueues[peer];
    if (queue.empty())
        return -1;
    // Compared before anything is taken off the queue: with 300 bytes waiting, a buffer of 200
    // gives -2 and a later call with 300 still gets them.
    if (size < queue.front().size())
        return -2;
    // Moved out first, because pop_front destroys the element that `queue.front()` refers to.
    const std::vector<uint8_t> payload = std::move(queue.front());
    queue.pop_front();
    // An empty vector may have a null data pointer, which memcpy must not be given even for zero
    // bytes.
    if (!payload.empty())
        std::memcpy(buffer, payload.data(), payload.size());
    return 0;
}

void LinkMain::ImplLink::queuePayload(int32_t peer, const uint8_t* data, uint64_t size)
{
    std::lock_guard<std::recursive_mutex> guard(context.statusLock);
    // The peer count may have fallen since the sender was looked up.
    if (peer < 0 || peer >= int32_t(statusSnapshot[kStatusConnectedPeers]) || peer >= int32_t(kMaxPeers))
        return;
    // The bytes are copied, so `data` need not outlast this call. The lock is still held, as the
    // game reads the same queues under it.
    pushReceived(peer, std::vector<uint8_t>(data, data + size));
}

// Appends a payload and, when the queue is full, drops the oldest and counts it, so a game that
// stops reading later finds the newest kReceiveQueueLimit payloads. The caller holds statusLock
// and has checked `peer`; neither is done here.
void LinkMain::ImplLink::pushReceived(int32_t peer, std::vector<uint8_t> payload)
{
    std::deque<std::vector<uint8_t>>& queue = receiveQueues[peer];
    if (queue.size() >= kReceiveQueueLimit) {
        queue.pop_front();
        ++droppedPayloads[peer];
    }
    queue.push_back(std::move(payload));
}

// Neither this call nor start sets the count back, so a new match goes on from the last one's
// figure.
uint64_t LinkMain::ImplLink::getDroppedPayloadCount(uint32_t peerIndex)
{
    const uint32_t peer = peerIndex & 0xFFu;
    if (peer >= kMaxPeers)
        return 0;
    std::lock_guard<std::recursive_mutex> guard(context.statusLock);
    return droppedPayloads[peer];
}

// An index without a connected peer also gives 0, the same as a linked one, so 0 alone does not
// prove that the peer exists.
uint8_t LinkMain::getPlayerState(uint32_t peerIndex)
{
    const uint32_t peer = peerIndex & 0xFFu;
    if (peer >= kMaxPeers)
        return 0;
    std::lock_guard<std::recursive_mutex> guard(impl->context.statusLock);
    if (peer >= impl->statusSnapshot[kStatusConnectedPeers])
        return 0;
    return impl->context.peers[peer].disconnected;
}

// `index` must be a LinkStatusByte below kStatusBytes and is not checked. The snapshot is read
// rather than the context, so the game does not see a state halfway through its changes.
uint8_t LinkMain::ImplLink::snapshotByte(uint32_t index)
{
    std::lock_guard<std::recursive_mutex> guard(context.statusLock);
    return statusSnapshot[index];
}

// Finds the peer that sent an application packet by the path it came on: the channel when relayed,
// the source address otherwise. All paths recorded for a peer are compared, not just the current
// one, so packets still arriving on another of them are recognised. Anything else gives -1.
int32_t LinkMain::ImplLink::findSenderIndex(const ReceivePacketPtr& packet)
{
    if (!packet || !packet->hasAttribute<LinkPacketAppData>())
        return -1;
    // The receive thread comes here without the lock and takeReceivedPackets with it already held,
    // which works because the lock is recursive.
    std::lock_guard<std::recursive_mutex> guard(context.statusLock);
    // Held to the table's size, so the loops below stay inside `peers` whatever the status byte
    // says.
    const uint32_t count = statusSnapshot[kStatusConnectedPeers] < kMaxPeers ? statusSnapshot[kStatusConnectedPeers] : kMaxPeers;
    if (packet->hasAttribute<LinkPacketAttrChannelNumber>()) {
        // Relayed: known by its channel. Channel 0 is no channel and names no relay path.
        const uint16_t channel = packet->getAttribute<LinkPacketAttrChannelNumber>().channelNumber;
        if (channel == 0)
            return -1;
        for (uint32_t i = 0; i < count; ++i)
            for (const PeerPath& path : context.peers[i].paths)
                if (path.channelNumber == channel)
                    return int32_t(i);
        return -1;
    }
    if (!packet->remoteAddress)
        return -1;
    for (uint32_t i = 0; i < count; ++i)
        for (const PeerPath& path : context.peers[i].paths)
            if (path.address && path.address->equals(*packet->remoteAddress))
                return int32_t(i);
    return -1;
}

// [SECTION] State-machine thread

uint32_t LinkMain::ImplLink::threadEntry(void* argument)
{
    auto* self = static_cast<ImplLink*>(argument);
    self->threadBody();
    // Set once threadBody has returned, so a signalled event means that no turn is running any
    // more.
    sysEventSet(self->threadEndEvent);
    return 0;
}

void LinkMain::ImplLink::threadBody()
{
    for (;;) {
        // Asked once per pass. A quit skips the turn's work but still goes through sendAll below,
        // so packets already due leave before the thread does.
        const bool quitting = sysEventWait(quitEvent, 0) == kSysWaitSignalled;
        if (!quitting) {
            // Packets and the command come before the state's turn, so the state works on the
            // newest answers and acts on a command in the same pass.
            takeReceivedPackets();
            takeCommand();
            // Runs without statusLock held here, so the state takes it itself where it changes
            // what other threads read. The result is the id of the state for the next pass.
            const int32_t next = currentState->turn(context);
            {
                std::lock_guard<std::recursive_mutex> guard(context.statusLock);
                // Status and state change under one lock, so start judges both from the same turn.
                // An id without a state leaves the current one in place.
                context.copyStatus(statusSnapshot);
                if (next != currentState->getStateId()) {
                    auto found = states.find(next);
                    if (found != states.end()) {
                        currentState->reset();
                        currentState = found->second;
                    }
                }
            }
            // Comes after the switch, so the new state decides whether the relay is still to be
            // renewed.
            refreshRelay();
        }
        if (context.sender)
            context.sender->sendAll();
        turnCount += 1;
        if (quitting)
            return;
        waitForNextTurn();
    }
}

// Sleeps until the next deadline unless work is already waiting. The wake event, set for a queued
// command or packet, cuts the sleep short.
void LinkMain::ImplLink::waitForNextTurn()
{
    {
        // Two commands may share one wake while a turn takes just one, so the queue itself is
        // asked. A command pushed after this look leaves the event set, and the sleep below ends
        // at once.
        std::lock_guard<std::mutex> commands(commandLock);
        if (!commandQueue.empty())
            return;
    }
    // More packets came in than one turn takes.
    if (context.receiver && context.receiver->queuedCount() > 0)
        return;
    // Also the wait when a deadline has already passed, so a state that reports an overdue time
    // does not make the thread spin.
    uint32_t waitMs = 1;
    // A stepped clock may be moved past any deadline at any moment: turn once a millisecond.
    if (!linkClockStepped()) {
        const int64_t now = linkNowTicks();
        const int64_t next = std::min(currentState->nextTurnTicks(context, now), nextRefreshTicks(now));
        if (next > now) {
            const int64_t ahead = next - now;
            // Rounded up, so the thread does not wake just short of the deadline: 25001 ticks
            // ahead gives 3 ms. A deadline 12 s ahead is cut to 100 ms.
            waitMs = uint32_t(std::clamp<int64_t>((ahead + kTicksPerMs - 1) / kTicksPerMs, 1, kLongestSleepMs));
        }
    }
    sysEventWait(wakeEvent, waitMs);
}

// Says when refreshRelay next has work, by the same states and times that it tests. Change the two
// together, or the thread sleeps past a renewal or wakes for nothing. The largest value means that
// no renewal is pending.
int64_t LinkMain::ImplLink::nextRefreshTicks(int64_t now) const
{
    if (!context.turn)
        return std::numeric_limits<int64_t>::max();
    // A renewal under way moves on only when refreshRelay is run, so it is polled at short
    // intervals until it finishes.
    if (allocationRefreshBusy || channelBindRefreshBusy)
        return now + kLinkPollTicks;
    // Renewal is due once more than kRefreshAfterSeconds whole seconds have passed.
    const int32_t id = currentState->getStateId();
    int64_t next = std::numeric_limits<int64_t>::max();
    // Whole seconds drop the fraction, so 540.9 s still counts as 540 and is not more than 540;
    // the renewal is first due at 541 s.
    if (allocationLives(id))
        next = context.allocationTime + (kRefreshAfterSeconds + 1) * kTicksPerSecond;
    if (channelsLive(id))
        next = std::min(next, context.channelBindTime + (kRefreshAfterSeconds + 1) * kTicksPerSecond);
    return next;
}

void LinkMain::ImplLink::takeReceivedPackets()
{
    intake.clear();
    if (!context.receiver)
        return;
    context.receiver->getReceivePackets(intake);
    for (const ReceivePacketPtr& packet : intake) {
        // Dispatched before statusLock is taken here, so the handlers do not run under this
        // function's hold of it.
        if (dispatcher)
            dispatcher->dispatch(packet);
        std::lock_guard<std::recursive_mutex> guard(context.statusLock);
        // Looked up again on this thread under the lock that also covers the push, so the index
        // and the queue belong to the same set of peers. Packets without application data give -1
        // and end here.
        const int32_t index = findSenderIndex(packet);
        if (index >= 0 && index < int32_t(statusSnapshot[kStatusConnectedPeers]))
            pushReceived(index, packet->payload);
    }
    // Cleared again at the end, so handled packets are not kept alive through the sleep.
    intake.clear();
}

// Takes one command per turn. It is popped under commandLock but handed over outside it, so the
// game can queue another while the state is being told.
void LinkMain::ImplLink::takeCommand()
{
    std::shared_ptr<Command> command;
    {
        std::lock_guard<std::mutex> commands(commandLock);
        if (commandQueue.empty())
            return;
        command = commandQueue.front();
        commandQueue.pop_front();
    }
    currentState->notify(command->kind);
    // Signalled after notify, so when start or end returns 0 the state already knows of the
    // command; acting on it is left to the turn that follows.
    command->fence->signal();
}

// Renews the relay allocation and the channel bindings, one exchange at a time: neither is begun
// while the other is running. Both are carried on over many turns, a step in each, so the thread
// does not block on an answer.
void LinkMain::ImplLink::refreshRelay()
{
    TurnPacketProcessor* turn = context.turn.get();
    if (!turn)
        return;
    const int32_t id = currentState->getStateId();
    const int64_t now = linkNowTicks();
    if (!channelBindRefreshBusy && allocationLives(id) &&
        linkWholeSeconds(now, context.allocationTime) > kRefreshAfterSeconds && !allocationRefreshBusy) {
        // When the request cannot be made the busy flag stays 0, and the next turn tries again.
        if (turn->requestRefresh(kRefreshLifetime))
            allocationRefreshBusy = 1;
    }
    // The state is not asked here, so a renewal begun in one state is carried on after the link
    // has moved to another.
    if (allocationRefreshBusy) {
        turn->update();
        bool finished = false;
        if (turn->getRefreshResult(finished)) {
            context.allocationTime = now;
            allocationRefreshBusy = 0;
        }
        // Bindings wait until the allocation's exchange is over; if it ended just now, they may
        // begin in this same turn.
        if (allocationRefreshBusy)
            return;
    }
    if (channelsLive(id) && linkWholeSeconds(now, context.channelBindTime) > kRefreshAfterSeconds && !channelBindRefreshBusy) {
        // The count is signed, so a negative one is made 0 before the cast, which would otherwise
        // turn it into a huge number of peers.
        channelBindRefresher.setup(context.turn, context.peers, uint64_t(context.memberCount > 0 ? context.memberCount : 0));
        channelBindRefreshBusy = 1;
    }
    if (channelBindRefreshBusy) {
        channelBindRefresher.execute();
        if (channelBindRefresher.isDone()) {
            // The next period counts from the end of the renewal: one finished at 545 s makes the
            // next due at 1086 s.
            context.channelBindTime = now;
            channelBindRefreshBusy = 0;
        }
    }
}

} // namespace ux::kesto
