#pragma once

// The replay library's two lists (own and everyone's replays), built from the replay store's headers: newest first, at most 50 a kind, hostile headers skipped.

#include <cstddef>
#include <cstdint>

class NetworkRadioManager;
class ReplayToukouData;
class ReplayToukouList;

namespace mydata::replay {

constexpr int kKinds = 2;  // 0 own replays, 1 everyone's replays
constexpr int kMaxPerKind = 50;
constexpr int kMaxFavourites = 40;
constexpr int kPositions = 999;
constexpr uint16_t kNoOrdinal = 0xFFFF;

// Header bytes the library reads and writes (the store holds them in the machine's order).
namespace bytes {
constexpr size_t kSceneKind = 5;
constexpr size_t kRule = 6;
constexpr size_t kPlayerCount = 7;
constexpr size_t kLibraryFlags = 0x0c;
constexpr size_t kOrigin = 0x10;
constexpr size_t kDuration = 0x16;
constexpr size_t kTitleBadge = 0x1e;
constexpr size_t kRecordedDate = 0x20;
constexpr size_t kPlayerBlocks = 0x28;
constexpr size_t kPlayerBlockBytes = 64;
constexpr size_t kPlayerComputer = 45;
constexpr size_t kPlayerWinner = 57;
constexpr size_t kPosterName = 0x13c;
constexpr size_t kPostedDate = 0x160;
}  // namespace bytes

constexpr uint32_t kFlagSeen = 1, kFlagFavourite = 2;

// Whether a store header may be listed: the magic and a player count of 1-4. Anything else is
// outside input the list never trusts.
bool replayHeaderUsable(const uint8_t* header);
// The list a header belongs to: 0 (own) for a replay recorded on this cabinet (origin byte 0),
// 1 (everyone's) for any other origin.
int replayKindOf(const uint8_t* header);
// The order key of a date (own list: recorded date; everyone's list: posting date):
// year * 10^8 + month * 10^6 + day * 10^4 + hour * 100 + minute in unsigned 32-bit arithmetic.
// Stored libraries are ordered by it, so a stored year of 43 or more wraps as it always did.
uint32_t replayDateKey(const uint8_t* header, int kind);
uint32_t replayLibraryFlags(const uint8_t* header);
void setReplayLibraryFlags(uint8_t* header, uint32_t flags);
// The scene that plays a replay of this header: 6 or 23 for the endless kind (2), else 9 or 20;
// the first of each pair up to 2 players.
int32_t replayPlayScene(const uint8_t* header);

// The two lists and what goes with them; the process keeps one (`replayLibrary`), which
// outlives the viewing screen while a replay started from it plays.
struct ReplayLibrary {
    ReplayToukouList* lists[kKinds] = {};
    int32_t counts[kKinds] = {};
    int32_t favourites[kKinds] = {};
    // Position p of a kind -> the store ordinal of its replay (kNoOrdinal past the count).
    uint16_t ordinals[kKinds][kPositions] = {};
    // Headers a build skipped as unusable.
    int32_t skipped = 0;
    // Headers a build left out because their kind already had kMaxPerKind newer ones.
    int32_t dropped = 0;

    // Rebuild both lists from the store's headers (nothing without a store). A list is made
    // when its kind first has replays, and made again when a build finds more than it holds.
    // `resetPosition` is set when a list was made (the view then starts at the top).
    void build(NetworkRadioManager* store, bool* resetPosition = nullptr);
    // The record at position p of a kind; null outside the list.
    ReplayToukouData* record(int kind, int position) const;
    // The store header of position p of a kind; null when there is none.
    uint8_t* header(NetworkRadioManager* store, int kind, int position) const;
    int32_t ordinal(int kind, int position) const;
    // Remove position p of a kind from its list (the store's copy is deleted by the caller);
    // false when there is no such position.
    bool removeAt(int kind, int position);
    void deleteList(int kind);
    void clear();
};

extern ReplayLibrary replayLibrary;

}  // namespace mydata::replay
