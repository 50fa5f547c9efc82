#pragma once

#include "runtime/SceneId.h"

#include <cstdint>

// The statistics service: named counters and match starts, pauses and ends for the
// platform's statistics. This system has no statistics back end: every report answers
// false and stores nothing. The match functions keep the bookkeeping that feeds it.

class IStats {
public:
    virtual ~IStats() = default;
    virtual bool reportMatchStart(int record, int rule, int kind) = 0;
    virtual bool reportPause(int record) = 0;
    virtual bool reportResume(int record, int rule, int kind) = 0;
    virtual bool reportResult(int record, int rule, int kind, int result) = 0;
    virtual bool reportOnlineMatchStart(int record, int zero, int mode, int rule, int kind) = 0;
    virtual bool reportOnlineMatchEnd(int record, int zero, int mode, int rule, int kind, float elapsedSeconds,
                                      int result) = 0;
    // Count one event of a named counter ("TotalStartUp", "TotalReplaySave", ...).
    virtual bool countEvent(uint64_t user, const char* counter) = 0;
    // Count one element of a keyed counter, and report a value under a key.
    virtual bool countElement(uint64_t user, const char* key, int element)
    {
        (void)user, (void)key, (void)element;
        return false;
    }
    virtual bool reportValue(uint64_t user, const char* key, int value)
    {
        (void)user, (void)key, (void)value;
        return false;
    }
};

class Stats : public IStats {
public:
    bool reportMatchStart(int, int, int) override { return false; }
    bool reportPause(int) override { return false; }
    bool reportResume(int, int, int) override { return false; }
    bool reportResult(int, int, int, int) override { return false; }
    bool reportOnlineMatchStart(int, int, int, int, int) override { return false; }
    bool reportOnlineMatchEnd(int, int, int, int, int, float, int) override { return false; }
    bool countEvent(uint64_t, const char*) override { return false; }
};

// What a match tells the statistics at its start and end: the match settings and the
// user table seen from here.
struct StatsMatchInfo {
    int sceneKind = SceneKind::Single;
    int matchKind = MatchKind::Ordinary;
    int rule = 0;
    int localSlot = 0;
    int playerCount = 0;
    uint8_t slotFlags[4] = {};
    bool hasUser[4] = {};        // the user table holds a user for the slot (slot 4 never)
    uint64_t userId[4] = {};
    bool networkMissingOrFlagged = true;
    uint16_t resultWord[4] = {}; // the word of each player's match entry read at the end
};

// Where the match information comes from; until the match settings and the user table
// exist nobody provides it, and statsMatchBegin records nothing.
using StatsMatchInfoSource = bool (*)(StatsMatchInfo* out);
void statsSetMatchInfoSource(StatsMatchInfoSource source);
// Whether a user is still among the user table's users at the end of a match.
using StatsUserPresent = bool (*)(uint64_t user);
void statsSetUserPresent(StatsUserPresent present);

// Create the service, clear the match flags and mark it ready.
void statsSystemInit();
// End an open match as aborted, mark the service not ready and delete it.
void statsSystemTerm();
// The service while it exists, else null.
IStats* statsService();
// Put another service in place of the current one (owned by the caller; the one it replaces
// is not deleted) and return the one it replaced. Tests count what the game reports.
IStats* statsSwapService(IStats* service);

// Match bookkeeping, per player and for the match.
struct StatsMatchRecord {
    uint64_t userId;
    int kind;
    bool recorded;
};
struct StatsMatchState {
    StatsMatchRecord players[4];
    int64_t startSeconds;
    bool recorded;
    bool paused;
    bool offline;
    int mode;
    int rule;
};
const StatsMatchState& statsMatchState();

void statsMatchBegin();
void statsMatchEnd(bool aborted);
void statsMatchPause();
void statsMatchResume();
