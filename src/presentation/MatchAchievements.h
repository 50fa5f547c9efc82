#pragma once

#include "runtime/SceneId.h"

#include <cstdint>

// What a finished match reports to the trophy service and to the statistics service: the
// events of each counted player's match record, the played-match event, and the statistics
// keys of network matches and of a player's play record. The match scene fills a context from
// the match settings, the user table and the match manager; the reports go to a sink, which
// the scene points at the two services and tests at a recorder.

namespace Nubi::P2P {

class MatchAchievements {
public:
    static constexpr int kEntries = 4;
    static constexpr int kMatchRecordValues = 15;
    static constexpr int kPlayRecordValues = 21;
    // A trophy event that moves one step.
    static constexpr int32_t kOneStep = -1;
    static constexpr int32_t kNoSlot = 4;

    class Sink {
    public:
        virtual ~Sink() = default;
        virtual void trophy(uint64_t user, int32_t kind, int32_t value) = 0;
        virtual void count(uint64_t user, const char* key) = 0;
        virtual void countElement(uint64_t user, const char* key, int32_t element) = 0;
        virtual void reportValue(uint64_t user, const char* key, int32_t value) = 0;
    };

    // A player's play record: 21 values (value n at values[n - 1]) and two flag bytes.
    struct PlayRecord {
        uint32_t values[kPlayRecordValues] = {};
        uint8_t flags[2] = {};
    };

    struct Entry {
        bool empty = true;
        bool computer = false;
        uint16_t slotFlags = 0;  // bits 0-2: the computer's kind
        uint16_t variant = 0;    // the computer's variant word
        int32_t character = -1;
        uint8_t keyLayout = 0;
    };

    struct Context {
        int sceneKind = SceneKind::Versus;
        int matchKind = MatchKind::Ordinary;  // 2 online, 3 replay playback
        int rule = 1;       // 0 Blaze, 1 classic
        int localSlot = 0;
        Entry entries[kEntries];
        // The users at player slots 0-3 (0: none) and the user table's slot of a user (4 for
        // a user without one).
        uint64_t slotUsers[kEntries] = {};
        int32_t (*userSlot)(const Context& c, uint64_t user) = nullptr;
        uint64_t mainUser = 0;
        bool networkManager = false;
        bool clubMatch = false;
        bool noRecord = false;
        bool gameMode = true;
        // Each player's match record (null: the player has none).
        const uint32_t* matchRecords[kEntries] = {};
    };

    // The whole report at the result of a match.
    static void recordResult(const Context& c, Sink& sink);
    static void trophyNetworkMatch(const Context& c, Sink& sink, uint64_t user);
    static void trophyPlayerRecord(const Context& c, Sink& sink, uint64_t user, bool isMain, int seat);
    static void trophyMatchPlayed(const Context& c, Sink& sink, uint64_t user, bool isMain);
    static void statsNetworkMatch(const Context& c, Sink& sink, uint64_t user, bool localWon);
    static void statsPlayerMatch(const Context& c, Sink& sink, uint64_t user, bool isMain, const PlayRecord& record,
                                 bool playerWon);

    // The level of a computer entry (at most 9).
    static int computerLevel(int sceneKind, const Entry& e);
    // The user slot of a user from the context's slot users (4 when none): the default of
    // Context::userSlot.
    static int32_t slotAmongUsers(const Context& c, uint64_t user);

private:
    static int32_t slotOf(const Context& c, uint64_t user);
    static bool counted(const Context& c, int entry);
    // The player a user's report is about; -1 for none.
    static int reportedPlayer(const Context& c, uint64_t user, bool isMain, int seat);
};

} // namespace Nubi::P2P
