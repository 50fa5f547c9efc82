/*
 * Remembers which players had a match start reported, so that pause, resume and end reach the same
 * ones. statsSystemInit has to come first; statsMatchBegin then fills g_match from the registered
 * source. The later calls take mode, rule and kind from there, so an end is reported under the
 * same values as its start.
 */
#include "runtime/Stats.h"

#include "runtime/Clock.h"
#include "runtime/SceneId.h"

#include <cstring>

namespace {

IStats* g_stats = nullptr;
bool g_ready = false;
StatsMatchState g_match;
StatsMatchInfoSource g_source = nullptr;
StatsUserPresent g_userPresent = nullptr;

constexpr int kResultAborted = 2;
constexpr int kResultWon = 1;
constexpr int kResultLost = 0;
constexpr uint16_t kResultLostBit = 1u << 14;
// Covers bits 3 to 6; one of them set is enough to leave a slot out. Flags 0x0A are excluded,
// while 0x82 passes with kind 2.
constexpr uint8_t kSlotExcluded = 0x78;

int64_t nowSeconds()
{
    return static_cast<int64_t>(msClock() / 1000);
}

bool readInfo(StatsMatchInfo& info)
{
    return g_source && g_source(&info);
}

} // namespace

void statsSetMatchInfoSource(StatsMatchInfoSource source)
{
    g_source = source;
}

void statsSetUserPresent(StatsUserPresent present)
{
    g_userPresent = present;
}

void statsSystemInit()
{
    // A service already in place is kept, but the match state is cleared either way.
    if (!g_stats) g_stats = new Stats;
    std::memset(&g_match, 0, sizeof g_match);
    g_ready = true;
}

void statsSystemTerm()
{
    // Must come before the two steps below: statsMatchEnd returns at once without the ready mark
    // or a service.
    if (g_match.recorded) statsMatchEnd(true);
    g_ready = false;
    delete g_stats;
    g_stats = nullptr;
}

IStats* statsService()
{
    return g_stats;
}

IStats* statsSwapService(IStats* service)
{
    IStats* previous = g_stats;
    g_stats = service;
    return previous;
}

const StatsMatchState& statsMatchState()
{
    return g_match;
}

void statsMatchBegin()
{
    if (!g_ready || !g_stats) return;
    StatsMatchInfo info;
    if (!readInfo(info)) return;

    // Versus with an ordinary match is local and offline, mode 1; with a network match it is
    // online, mode 3 or 5, and just the local slot is recorded.
    const bool localMulti =
        (info.sceneKind == SceneKind::Versus || info.sceneKind == SceneKind::Roster) && info.matchKind == MatchKind::Ordinary;
    g_match.offline = info.sceneKind == SceneKind::Single || info.sceneKind == SceneKind::Endless ||
                      info.sceneKind == SceneKind::Roster ||
                      (info.sceneKind == SceneKind::Versus && info.matchKind == MatchKind::Ordinary);
    if (info.matchKind == MatchKind::Ordinary) g_match.mode = localMulti ? 1 : 0;
    else if (info.matchKind == MatchKind::Network) g_match.mode = info.networkMissingOrFlagged ? 5 : 3;
    else return;
    if (info.rule == 0) g_match.rule = 5;
    else if (info.rule == 1) g_match.rule = 0;

    // The bounds test also covers localSlot, which comes unchecked from the source.
    auto recordSlot = [&](int slot) {
        if (slot < 0 || slot >= 4 || !info.hasUser[slot]) return;
        g_match.players[slot] = {info.userId[slot], info.slotFlags[slot] & 7, true};
    };
    if (localMulti) {
        for (int i = 0; i < info.playerCount && i < 4; ++i)
            if (!(info.slotFlags[i] & kSlotExcluded)) recordSlot(i);
    } else {
        recordSlot(info.localSlot);
    }

    g_match.startSeconds = nowSeconds();
    // Set even when no slot had a user.
    g_match.recorded = true;
    for (int i = 0; i < 4; ++i) {
        const StatsMatchRecord& p = g_match.players[i];
        if (!p.recorded) continue;
        if (!g_match.offline) g_stats->reportOnlineMatchStart(i, 0, g_match.mode, g_match.rule, p.kind);
        g_stats->reportMatchStart(i, g_match.rule, p.kind);
    }
}

void statsMatchEnd(bool aborted)
{
    if (!g_ready || !g_stats) return;
    if (!g_match.recorded && aborted) return;
    StatsMatchInfo info;
    const bool haveInfo = readInfo(info);
    // Both times are whole seconds, so 12900 ms to 14100 ms counts as 14 - 12 = 2.
    const float elapsed = static_cast<float>(nowSeconds() - g_match.startSeconds);
    for (int i = 0; i < 4; ++i) {
        StatsMatchRecord& p = g_match.players[i];
        // With no presence test registered, users count as present. A player who has left gets no
        // result, yet the record is still cleared below.
        if (p.recorded && (!g_userPresent || g_userPresent(p.userId))) {
            int result = kResultAborted;
            // Without match information a finished match counts as won; with it, word 0x4000 gives
            // 0 and 0x3FFF gives 1.
            if (!aborted) result = haveInfo && (info.resultWord[i] & kResultLostBit) ? kResultLost : kResultWon;
            g_stats->reportResult(i, g_match.rule, p.kind, result);
            if (!g_match.offline)
                g_stats->reportOnlineMatchEnd(i, 0, g_match.mode, g_match.rule, p.kind, elapsed, result);
        }
        p.recorded = false;
    }
    g_match.paused = false;
    g_match.recorded = false;
}

void statsMatchPause()
{
    // The paused flag turns repeated pauses into one report, and lets statsMatchResume answer only
    // a reported pause.
    if (!g_ready || !g_stats || !g_match.recorded || g_match.paused) return;
    for (int i = 0; i < 4; ++i)
        if (g_match.players[i].recorded) g_stats->reportPause(i);
    g_match.paused = true;
}

void statsMatchResume()
{
    if (!g_ready || !g_stats || !g_match.recorded || !g_match.paused) return;
    for (int i = 0; i < 4; ++i)
        if (g_match.players[i].recorded) g_stats->reportResume(i, g_match.rule, g_match.players[i].kind);
    g_match.paused = false;
}
