/*
 * Turns the state of one headless match into text and decides when to write it to stderr. The
 * owner calls turn() once per loop turn, which compares a progress value with the last one and
 * reports a stall. If the loop never comes back to turn(), the SIGALRM handler installed by
 * takeAlarm() writes the same description, using file-level globals that turn() keeps current.
 * Both ways go through describeNetCabinet, which reads the match through its global instances and
 * skips those that are null.
 */
#include "NetCabinetWatch.h"

#include "match/NetPlay.h"
#include "match/NubiManager.h"
#include "match/Player.h"
#include "online/LocalMatching.h"
#include "online/NetworkManager.h"
#include "platform/SysTime.h"
#include "rules/MatchServices.h"

#include <execinfo.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>

namespace support {

namespace {

// Appends formatted text, never past the end.
class Line {
public:
    Line(char* out, size_t size) : out(out), size(size) { out[0] = '\0'; }
    void add(const char* format, ...) __attribute__((format(printf, 2, 3)))
    {
        if (used + 1 >= size) return;
        va_list args;
        va_start(args, format);
        const int n = std::vsnprintf(out + used, size - used, format, args);
        va_end(args);
        // vsnprintf returns the length the text would have had, not what fitted, hence the clamp:
        // size 16, used 10 and n 9 give 15, not 19, and the next add() then drops its text. A
        // negative n leaves used as it was.
        if (n > 0) used = std::min(size - 1, used + static_cast<size_t>(n));
    }
    size_t length() const { return used; }

private:
    char* out;
    size_t size;
    size_t used = 0;
};

const char* phaseOf(const Nubi::Manager* manager, const Nubi::NetPlay::Exchange* exchange)
{
    if (!manager || !exchange) return "none";
    // The first test that holds names the phase, so an open hand-shake hides a barrier that is
    // also pending.
    if (exchange->isHandshakeOpen()) return "handshake";
    if (exchange->barrierState() != 0) return "barrier";
    if (manager->isIdle()) return "between games";
    if (manager->isStopped()) return "stopped";
    if (manager->isDecided()) return "deciding";
    return "play";
}

// What a player's step waits for, by the checks the manager's lock-step makes: a copy of a
// remote player never plays past the frame its owner reported nor without its owner's byte,
// and no player in play runs the lead ahead of another.
const char* waitOf(const Nubi::Player::NubiPlayerBase* p, int slot, Nubi::NetPlay::Exchange* exchange)
{
    // The order matters here too: a step held for two reasons shows just the earlier one.
    if (p->hasLost()) return "lost";
    if (p->getPhase() > 1) return "declared";
    const bool remote = exchange && !exchange->isOwnedHere(slot) && !exchange->isSlotEmpty(slot);
    // A copy at frame 40 waits while its owner has reported 40, and passes this check once 41 is
    // reported.
    if (remote && p->getFrame() >= exchange->ownerFrame(slot)) return "owner frame";
    for (int j = 0; j < Nubi::kMaxPlayers; ++j) {
        const Nubi::Player::NubiPlayerBase* other = Nubi::managerInstance->getMatchPlayer(j);
        if (!other || other == p || other->getPhase() > 1 || other->hasLost()) continue;
        // Widened to 64 bits so that the sum cannot wrap at the top of the 32-bit range. With a
        // lead of 8 and the other at frame 100, this player waits from frame 108 on.
        if (uint64_t{p->getFrame()} >= uint64_t{other->getFrame()} + Nubi::NetPlay::leadLimit()) return "lead";
    }
    if (remote && !exchange->inputs().hasUnread(slot)) return "owner byte";
    if (exchange && exchange->isOwnedHere(slot) && !exchange->hasRoomForInput(slot)) return "channel room";
    if (!p->canStep()) return "step held";
    return "-";
}

} // namespace

size_t describeNetCabinet(char* out, size_t size, int localSlot, uint32_t turn, const LocalMatching* link)
{
    if (!out || size == 0) return 0;
    Line line(out, size);
    Nubi::Manager* manager = Nubi::managerInstance;
    Nubi::NetPlay::Exchange* exchange = Nubi::NetPlay::exchangeInstance();
    const char* head = "cabinet %d state: ";
    line.add(head, localSlot);
    line.add("phase %s, turn %u", phaseOf(manager, exchange), turn);
    if (manager) {
        int games = 0;
        for (int slot = 0; slot < Nubi::kMaxPlayers; ++slot) games += manager->getGameWins(slot);
        line.add(", manager state %d, games won %d, halt %d\n", manager->getState(), games, manager->getHaltState());
        for (int slot = 0; slot < Nubi::kMaxPlayers; ++slot) {
            const Nubi::Player::NubiPlayerBase* p = manager->getMatchPlayer(slot);
            if (!p) continue;
            line.add(head, localSlot);
            line.add("slot %d %s: frame %u, confirmed %u, declared %u, phase %d, may step %d, waits for %s", slot,
                     exchange && exchange->isOwnedHere(slot) ? "here" : "remote", p->getFrame(), p->getConfirmedFrame(),
                     p->getDeclaredFrame(), p->getPhase(), p->canStep() ? 1 : 0, waitOf(p, slot, exchange));
            if (exchange) {
                const NetInputBuffer::Channel* c = exchange->inputs().channel(slot);
                uint32_t endFrame = 0;
                line.add(", owner frame %u, input frame %u, channel written %u read %u, end %s%u, queue %d",
                         exchange->ownerFrame(slot), exchange->inputFrame(slot), c ? c->written : 0, c ? c->read : 0,
                         exchange->ownerEndFrame(slot, &endFrame) ? "at " : "none ", endFrame,
                         exchange->queueA(slot).count);
            }
            line.add("\n");
        }
    } else {
        line.add("\n");
    }
    if (exchange) {
        line.add(head, localSlot);
        line.add("exchange: barrier %u step %u, lead %u, ring %d, peers 0x%x, generation %u, ceiling %u, drops %u\n",
                 exchange->barrierNumber(), exchange->barrierState(), exchange->agreedLead(), exchange->ringCount(),
                 exchange->countedPeers(), exchange->inputGeneration(), exchange->getReceiveCeiling(),
                 exchange->totalDrops());
    }
    if (const NetworkManager* network = networkManager) {
        line.add(head, localSlot);
        line.add("network: phase %d, aborts %u", network->phase, network->abortCalls);
        if (link)
            line.add(", link open %d, settled %d, unacknowledged %d, received %u, dropped %u, duplicates %u, resent %u",
                     link->isGameLinkOpen() ? 1 : 0, link->isLinkSettled() ? 1 : 0, link->unacknowledged(),
                     link->received, link->dropped, link->duplicates, link->resent);
        line.add("\n");
    }
    return line.length();
}

namespace {

// The one watch the alarm's handler reads (a cabinet process runs one match).
NetCabinetWatch* g_alarmWatch = nullptr;
int g_alarmSlot = 0;
const LocalMatching* g_alarmLink = nullptr;
// volatile, since the handler interrupts the loop: the stores in turn() must reach memory although
// the loop never reads them back.
volatile uint32_t g_alarmTurn = 0;
volatile uint64_t g_alarmTurnUs = 0;

// write() may take only part of the text, so the rest is offered again; an error or a zero return
// gives up.
void writeAll(const char* text, size_t length)
{
    while (length > 0) {
        const ssize_t n = write(STDERR_FILENO, text, length);
        if (n <= 0) return;
        text += n;
        length -= static_cast<size_t>(n);
    }
}

// The process ends anyway: the state is read as it lies, whatever the loop was doing, and
// the stack tells where a turn that never came back is stuck.
void onAlarm(int)
{
    static char text[4096];
    const uint64_t idleMs = (sysMonotonicUs() - g_alarmTurnUs) / 1000;
    int n = std::snprintf(text, sizeof text, "cabinet %d state: alarm, %llu ms since turn %u began\n", g_alarmSlot,
                          static_cast<unsigned long long>(idleMs), g_alarmTurn);
    writeAll(text, static_cast<size_t>(n));
    writeAll(text, describeNetCabinet(text, sizeof text, g_alarmSlot, g_alarmTurn, g_alarmLink));
    void* frames[32];
    const int depth = backtrace(frames, 32);
    // Writes straight to the descriptor, without the malloc that backtrace_symbols does for its
    // strings: the interrupted code may be holding the heap's lock.
    backtrace_symbols_fd(frames, depth, STDERR_FILENO);
    // _exit runs no atexit handlers or static destructors and flushes no stdio, any of which could
    // block on a lock the interrupted code holds.
    _exit(3);
}

} // namespace

// The stall time is widened before the multiplication: 60 seconds become 60000000, and in 32 bits
// anything from 4295 seconds up would wrap.
NetCabinetWatch::NetCabinetWatch(int localSlot, unsigned stallSeconds, const LocalMatching* link)
    : localSlot(localSlot), stallUs(uint64_t{stallSeconds} * 1000000u), link(link)
{
    lastTurnUs = markUs = sysMonotonicUs();
    mark = progressMark();
}

// The default action comes back before the pointer is cleared, so a later alarm ends the process
// plainly and does not read a link object that may be gone. A watch that does not hold the alarm
// leaves it alone.
NetCabinetWatch::~NetCabinetWatch()
{
    if (g_alarmWatch == this) {
        signal(SIGALRM, SIG_DFL);
        g_alarmWatch = nullptr;
    }
}

// Folds state, wins, frames, barrier and aborts into one number that is compared for equality
// alone; it may fall as well as rise. With no manager, barrier 3 at step 2 gives 3 * 7 + 2 = 23
// and step 3 gives 24, before the aborts are folded in.
uint64_t NetCabinetWatch::progressMark()
{
    uint64_t m = 0;
    if (const Nubi::Manager* manager = Nubi::managerInstance) {
        m = static_cast<uint64_t>(manager->getState());
        for (int slot = 0; slot < Nubi::kMaxPlayers; ++slot) {
            m = m * 31 + manager->getGameWins(slot);
            if (const Nubi::Player::NubiPlayerBase* p = manager->getMatchPlayer(slot)) m = m * 1000003 + p->getFrame();
        }
    }
    if (const Nubi::NetPlay::Exchange* exchange = Nubi::NetPlay::exchangeInstance())
        m = (m * 257 + exchange->barrierNumber()) * 7 + exchange->barrierState();
    if (const NetworkManager* network = networkManager) m = m * 31 + network->abortCalls;
    return m;
}

void NetCabinetWatch::turn(uint32_t number)
{
    const uint64_t now = sysMonotonicUs();
    lastTurn = number;
    lastTurnUs = now;
    if (g_alarmWatch == this) {
        g_alarmTurn = number;
        g_alarmTurnUs = now;
    }
    const uint64_t m = progressMark();
    if (m != mark) {
        mark = m;
        markUs = now;
        return;
    }
    // told is never cleared, so a watch reports one stall at most, even if the match moves on and
    // stops again. With a limit of 60 s and the last change at 5000000, the report comes at the
    // first turn from 65000000 on.
    if (told || now - markUs < stallUs) return;
    told = true;
    char text[4096];
    const int n = std::snprintf(text, sizeof text, "cabinet %d state: no progress for %llu s\n", localSlot,
                                static_cast<unsigned long long>((now - markUs) / 1000000));
    writeAll(text, static_cast<size_t>(n));
    writeAll(text, describeNetCabinet(text, sizeof text, localSlot, number, link));
}

void NetCabinetWatch::takeAlarm()
{
    // backtrace loads its unwinder on first use, which is no business for a signal handler.
    void* warm[1];
    backtrace(warm, 1);
    // Everything the handler reads is filled in before signal() installs it, as the timer is
    // already running and could go off at once.
    g_alarmWatch = this;
    g_alarmSlot = localSlot;
    g_alarmLink = link;
    g_alarmTurn = lastTurn;
    g_alarmTurnUs = lastTurnUs;
    signal(SIGALRM, onAlarm);
}

} // namespace support
