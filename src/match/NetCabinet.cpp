#include "match/NetCabinet.h"

#include "match/GameHash.h"
#include "match/HeadlessMatch.h"
#include "match/Input.h"
#include "match/NetPlay.h"
#include "match/NubiManager.h"
#include "match/Player.h"
#include "match/MatchSetup.h"
#include "online/NetInputBuffer.h"
#include "online/NetworkManager.h"
#include "online/NetworkWatchdog.h"
#include "platform/SysThread.h"
#include "platform/SysTime.h"
#include "rules/GameMode.h"
#include "rules/OjamaGauge.h"
#include "rules/RuleOptions.h"
#include "rules/Score.h"
#include "runtime/FrameState.h"
#include "runtime/Input.h"
#include "runtime/TaskBase.h"

#include <cstring>

namespace Nubi {

namespace {

class CabinetTask : public TaskBase {
public:
    CabinetTask() : TaskBase(0, nullptr) {}
};

// The manager's hooks, counting what the host handed over.
class CabinetHooks : public NetPlay::ManagerHooks {
public:
    void onSeed(uint32_t value) override
    {
        NetPlay::ManagerHooks::onSeed(value);
        seed = value;
        seedTaken = true;
    }
    uint32_t seed = 0;
    bool seedTaken = false;
};

} // namespace

namespace {

// The hands at this cabinet's controls: a seeded sequence of held buttons, each held for a
// few frames, mostly moving, turning and dropping the piece. The sequence follows the local
// player's game frames, not the loop's turns: how many turns a frame waits for the peer
// depends on how the two processes are scheduled, and hands that moved with the turns played
// a different match on every run. Each game starts its own sequence: the frame on which a
// winner is declared depends on how far ahead its cabinet ran, so a sequence carried over from
// the last game would start the next one at a different place on every run.
class ScriptedHands {
public:
    explicit ScriptedHands(uint32_t seed) : seed(seed) {}
    // Start the sequence of game `game` (0 the first): its frames count from 0.
    void beginGame(uint32_t game)
    {
        const uint32_t start = seed ^ game * 0x9E3779B9u;
        state = start ? start : 1;
        held = 0;
        holdLeft = 0;
        framesDrawn = 0;
    }
    // The buttons held on the game frame `frame`.
    uint16_t atFrame(uint32_t frame)
    {
        while (framesDrawn <= frame) {
            next();
            ++framesDrawn;
        }
        return held;
    }

private:
    uint16_t next()
    {
        if (holdLeft == 0) {
            static constexpr uint8_t kChoices[] = {
                Input::kCommandLeft, Input::kCommandRight, Input::kCommandTurnLeft, Input::kCommandTurnRight,
                Input::kCommandDown, Input::kCommandDown, Input::kCommandDown, 0,
            };
            const uint32_t r = draw();
            held = HeadlessMatch::buttonsFor(kChoices[r % 8]);
            holdLeft = 2 + (r >> 8) % 6;
        }
        --holdLeft;
        return held;
    }
    uint32_t draw()
    {
        state = state * 1103515245u + 12345u;
        return state >> 8;
    }
    uint32_t seed;
    uint32_t state = 1;
    uint16_t held = 0;
    uint32_t holdLeft = 0;
    uint32_t framesDrawn = 0;
};

// Folds a channel's command bytes, in frame order, into a digest as they are written (or
// read); the bytes are taken from the channel's ring within a few frames, long before the
// ring comes round to them again.
// Without a limit it takes every byte of the game.
class ChannelDigest {
public:
    explicit ChannelDigest(uint32_t limit = UINT32_MAX) : limit(limit) {}
    void take(NetPlay::Exchange& exchange, int slot, uint32_t upTo)
    {
        const NetInputBuffer::Channel* c = exchange.inputs().channel(slot);
        if (!c) return;
        while (taken < upTo && taken < limit) {
            ++taken;
            hasher.add(c->ring[(taken * c->frameSize) % c->ringSize]);
        }
    }
    uint64_t done() const { return taken == limit ? hasher.h : 0; }
    // The digest of what was taken so far, with its length.
    uint64_t sofar() const
    {
        Fnv1a h = hasher;
        h.add(taken);
        return h.h;
    }

private:
    uint32_t limit;
    Fnv1a hasher;
    uint32_t taken = 0;
};

// The planted desync of inputs: each soft drop the peer's player begins at or after frame
// `from` begins a frame later here. The peer's command bytes are looked at once each, after
// they came and before they are replayed, up to the newest that came; `examined` keeps how
// far, past the frame after a moved beginning, which begins the drop now. The newest byte was
// once left for the next turn: a copy that waits for each of the peer's bytes replays it in
// the turn it came, so on a cabinet that ran ahead of a slower peer no drop was ever moved,
// and the two cabinets of a planted desync were reported identical.
void delayDropOnsets(const NetInputBuffer::Channel& c, uint32_t from, uint32_t& examined)
{
    if (!c.ringSize) return;
    auto at = [&c](uint32_t frame) -> uint8_t& { return c.ring[(frame * c.frameSize) % c.ringSize]; };
    uint32_t f = examined + 1;
    if (f < from) f = from;
    if (f <= c.read) f = c.read + 1;
    for (; f > 1 && f <= c.written; ++f) {
        if ((at(f) & Input::kCommandDown) && !(at(f - 1) & Input::kCommandDown)) {
            at(f) = at(f - 1);
            ++f;  // the drop's new beginning
        }
    }
    if (f - 1 > examined) examined = f - 1;
}

// The match ends when the network manager is asked to abort it or reports a result.
bool networkEnded(const NetworkManager& network)
{
    return network.abortCalls > 0 || (network.results && !network.results->empty());
}

} // namespace

NetCabinet::Result NetCabinet::run(const Config& config)
{
    Result result;
    if (!config.matching || !config.network || config.localSlot < 0 || config.localSlot > 1) return result;
    BaseMatching& matching = *config.matching;
    NetworkManager& network = *config.network;
    NetworkManager* const previousManager = networkManager;
    networkManager = &network;
    network.phase = NetworkManager::kPhaseRunning;
    network.connectionOpen = 1;
    if (!network.results) network.results = new NetworkResult;
    network.connectionKind = NetworkManager::kConnectionInternet;
    network.matching = &matching;

    const int rule = config.rule == 0 ? 0 : 1;
    const int players = config.computers ? 4 : 2;
    matchSetupOnline(players, config.localSlot);
    matchSettings.rule = rule;
    for (int slot = players; slot < kMaxPlayers; ++slot) matchSettings.entries[slot].slotFlags = kSlotEmpty;
    // Computer number 1 in the computer slots (the owner's cabinet gives it its think).
    for (int slot = 2; slot < players; ++slot)
        matchSettings.entries[slot].slotFlags =
            static_cast<uint16_t>((matchSettings.entries[slot].slotFlags & ~kSlotComputerMask) | (1u << kSlotComputerShift));
    std::memset(::Input::inputPlayerStates, 0, sizeof ::Input::inputPlayerStates);

    taskSystemInit();
    auto* scene = new CabinetTask();
    CabinetHooks hooks;
    NetPlay::ExchangeConfig exchangeConfig;
    exchangeConfig.playerCount = players;
    exchangeConfig.localSlot = config.localSlot;
    for (int slot = 0; slot < kMaxPlayers; ++slot) exchangeConfig.slotFlags[slot] = matchSettings.entries[slot].slotFlags;
    exchangeConfig.matching = &matching;
    exchangeConfig.network = &network;
    exchangeConfig.hooks = &hooks;
    auto* exchange = new NetPlay::Exchange(nullptr, 1, exchangeConfig);

    auto* manager = new P2P::ManagerDS(scene, rule, players);
    Effect::Null effects;
    CutIn::Null cutIns;
    manager->setEffectDispatcher(&effects);
    manager->setCutInDisplay(&cutIns);
    GameMode::Base* mode = rule == 1 ? static_cast<GameMode::Base*>(new GameMode::Nubi2Mode(scene))
                                     : static_cast<GameMode::Base*>(new GameMode::BlazeMode(scene));
    hooks.gameMode = mode;
    if (config.gamesPerSet) manager->setGamesPerSet(config.gamesPerSet);

    uint32_t turn = 0;
    uint32_t plantExamined = 0;
    ScriptedHands hands(config.inputSeed);
    const uint64_t tickUs = config.paceHz ? 1000000u / config.paceHz : 0;
    uint64_t nextTickUs = sysMonotonicUs();
    // Wait for the next tick of the pace; a cabinet that fell more than a tick behind starts
    // the pace again from now instead of running turns back to back to catch up.
    auto pace = [&]() {
        if (!tickUs) {
            // Without a sleep the turn still yields, so two cabinets on one core both get to run.
            sysSleepMs(config.sleepMillis);
            return;
        }
        nextTickUs += tickUs;
        uint64_t now = sysMonotonicUs();
        if (now > nextTickUs + tickUs) nextTickUs = now;
        while (now < nextTickUs) {
            sysSleepMs(static_cast<uint32_t>((nextTickUs - now + 999) / 1000));
            now = sysMonotonicUs();
        }
    };
    // One loop turn of the link: take in what came, let the exchange send.
    netWatchdogFrames = 0;
    // The game's silence limits count its frames, 60 a second. Unpaced, this loop turns many
    // times a frame, which would make a second of silence (a cabinet kept off a busy
    // processor) look like a quarter of a minute: the frame loop's watchdog runs once per
    // frame period of real time, and a turn that waits for the peer lasts a frame period.
    constexpr uint64_t kFramePeriodUs = 16667;
    uint64_t watchdogAtUs = sysMonotonicUs();
    auto pump = [&]() {
        if (config.onTurn) config.onTurn(turn);
        ++turn;
        matching.update();
        // The frame loop's watchdog, as the game runs it every frame: in play, at barriers
        // and in every wait between.
        const uint32_t abortsBefore = network.abortCalls;
        const uint64_t nowUs = sysMonotonicUs();
        if (tickUs) {
            frameNetworkWatchdog(network);
        } else {
            for (; nowUs - watchdogAtUs >= kFramePeriodUs; watchdogAtUs += kFramePeriodUs) frameNetworkWatchdog(network);
        }
        if (network.abortCalls != abortsBefore) result.watchdogAbort = true;
        exchange->update();
        pace();
    };
    // A barrier ends when the peers have met, or through the network manager: the exchange's
    // real-time limit, or the watchdog of a silent link.
    auto barrier = [&]() {
        while (!networkEnded(network)) {
            pump();
            if (exchange->runStartBarrier()) return true;
        }
        return false;
    };
    // The hand-shake's own waits have a real-time limit too.
    uint64_t waitStartMs = 0;
    auto waitExpired = [&]() {
        if (sysMonotonicMs() - waitStartMs < config.handshakeLimitMs) return false;
        network.abortMatch();
        return true;
    };

    // The hand-shake: meet, the host hands over the seed and the rule options, meet again.
    bool ok = barrier();
    if (ok && matching.isHost()) {
        manager->setSeed(config.seed);
        hooks.seed = config.seed;
        RuleOptionsExchange options{};
        mode->getRuleOptions(options);
        // A send the link cannot take now is tried again on the next turns.
        bool seedSent = false, optionsSent = false;
        if (config.lead) exchange->fixLead(config.lead);
        waitStartMs = sysMonotonicMs();
        while (!(seedSent && optionsSent) && !networkEnded(network) && !waitExpired()) {
            if (!seedSent) seedSent = exchange->sendSeed(config.seed);
            // The options carry the lead, chosen once the round trip has been measured.
            if (seedSent && !optionsSent && exchange->agreeLead()) optionsSent = exchange->sendRuleOptions(options, 1);
            if (!(seedSent && optionsSent)) pump();
        }
        ok = seedSent && optionsSent;
    } else if (ok) {
        ok = false;
        waitStartMs = sysMonotonicMs();
        while (!networkEnded(network) && !waitExpired()) {
            pump();
            if (hooks.seedTaken && hooks.ruleOptionCount > 0) {
                ok = true;
                break;
            }
        }
    }
    ok = ok && barrier() && exchange->requireAgreedLead();
    exchange->closeHandshake();
    result.handshakeDone = ok;
    result.seed = hooks.seed;
    result.lead = exchange->agreedLead();
    result.roundTripUs = exchange->slowestRoundTripUs();

    if (ok && config.plantedSeed) manager->setSeed(config.plantedSeed);
    if (ok) {
        manager->beginSet();
        bool more = true;
        while (more && turn < config.frameLimit) {
            if (!barrier()) break;
            // Met at the game's start: the match is being played, as the match scene marks it.
            matching.notePlayBegun();
            for (uint32_t call = 0; call < config.startCallTurns && !networkEnded(network); ++call) pump();
            if (networkEnded(network)) break;
            exchange->resetInputs();
            manager->setupMatch();
            manager->start();
            hands.beginGame(static_cast<uint32_t>(result.games));
            ChannelDigest pushed(kDigestBytes), replayed(kDigestBytes);
            ChannelDigest pushedGame, replayedGame;
            const uint64_t playStartUs = sysMonotonicUs();
            uint64_t lastAdvanceUs = playStartUs;
            uint32_t lastFrame = 0;
            while (!manager->isStopped() && turn < config.frameLimit && !networkEnded(network)) {
                if (config.stopAtFrame && result.games == 0 && lastFrame >= config.stopAtFrame) {
                    result.stoppedAtFrame = true;
                    break;
                }
                const NetInputBuffer::Channel* c = exchange->inputs().channel(1 - config.localSlot);
                if (result.games == 0) {
                    pushed.take(*exchange, config.localSlot, exchange->inputFrame(config.localSlot));
                    replayed.take(*exchange, 1 - config.localSlot, c ? c->read : 0);
                }
                pushedGame.take(*exchange, config.localSlot, exchange->inputFrame(config.localSlot));
                replayedGame.take(*exchange, 1 - config.localSlot, c ? c->read : 0);
                const uint64_t turnStartUs = sysMonotonicUs();
                pump();
                // Between their coming and their replay.
                if (config.plantedInputFrame && result.games == 0 && c)
                    delayDropOnsets(*c, config.plantedInputFrame, plantExamined);
                // Every player of a network match reads the first input device; only the
                // player this cabinet owns takes its commands from it.
                const Player::NubiPlayerBase* own = manager->getMatchPlayer(config.localSlot);
                ::Input::inputPlayerStates[0].held = config.idleHands || !own ? 0 : hands.atFrame(own->getFrame());
                taskManagerUpdate();
                taskDeleteDead();
                const Player::NubiPlayerBase* stepped = manager->getMatchPlayer(config.localSlot);
                const uint32_t frame = stepped ? stepped->getFrame() : 0;
                uint64_t now = sysMonotonicUs();
                if (frame > lastFrame) {
                    result.playFrames += frame - lastFrame;
                    lastFrame = frame;
                    lastAdvanceUs = now;
                } else if (!tickUs) {
                    // A stalled turn counts towards the players' silence limit: a frame's worth.
                    const uint64_t until = turnStartUs + kFramePeriodUs;
                    if (now < until) sysSleepUs(until - now);
                    now = sysMonotonicUs();
                }
                if (now - lastAdvanceUs > result.longestStallUs) result.longestStallUs = now - lastAdvanceUs;
            }
            result.playUs += sysMonotonicUs() - playStartUs;
            if (result.games == 0) {
                result.pushedDigest = pushed.done();
                result.replayedDigest = replayed.done();
            }
            // The bytes written and read after the last turn of play.
            const NetInputBuffer::Channel* c = exchange->inputs().channel(1 - config.localSlot);
            pushedGame.take(*exchange, config.localSlot, exchange->inputFrame(config.localSlot));
            replayedGame.take(*exchange, 1 - config.localSlot, c ? c->read : 0);
            result.pushedStreams = result.pushedStreams * 1099511628211ull ^ pushedGame.sofar();
            result.replayedStreams = result.replayedStreams * 1099511628211ull ^ replayedGame.sofar();
            if (!manager->isStopped()) break;
            ++result.games;
            if (config.onGameEnd) config.onGameEnd(result.games);
            result.gameHashes.push_back(hashGame(*manager));
            result.winners.push_back(manager->getWinnerTeam());
            more = !manager->isSetDecided();
            result.finished = !more;
            manager->endMatch();
            taskDeleteDead();
        }
        // The last barrier lets the peer finish its game before this side leaves; the link
        // stays updated until the peer has what it needs to pass the barrier too (this
        // side's confirm, and the acknowledgement of its own).
        if ((result.finished || result.stoppedAtFrame) && barrier()) {
            const uint64_t lingerStartMs = sysMonotonicMs();
            while (!matching.isLinkSettled() && sysMonotonicMs() - lingerStartMs < kLingerMs) pump();
        }
    }
    {
        const int remote = 1 - config.localSlot;
        result.pushed = exchange->inputFrame(config.localSlot);
        const NetInputBuffer::Channel* c = exchange->inputs().channel(remote);
        result.replayed = c ? c->read : 0;
        for (int slot = 0; slot < kMaxPlayers; ++slot)
            if (Player::NubiPlayerBase* p = manager->getMatchPlayer(slot)) {
                if (p->silenceAborted) result.silenceAbort = true;
                if (p->getFrame() > result.maxFrame) result.maxFrame = p->getFrame();
            }
    }
    result.aborted = networkEnded(network);
    result.leftAtUs = sysMonotonicUs();
    result.turns = turn;
    result.exchangeDrops = exchange->totalDrops();
    result.abortCalls = network.abortCalls;

    delete exchange;
    taskSystemTerm();
    std::memset(::Input::inputPlayerStates, 0, sizeof ::Input::inputPlayerStates);
    network.matching = nullptr;
    networkManager = previousManager;
    return result;
}

} // namespace Nubi
