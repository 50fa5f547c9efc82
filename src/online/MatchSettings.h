#pragma once

#include <cstddef>
#include <cstdint>

namespace Nubi::Replay {
struct ReplayHeader;
}

// The settings of the match being prepared or played: what kind of scene plays it, whether it
// is an ordinary, network or replay match, the rule family, the local slot, the slots in use,
// and one entry per slot with the player's names, control, character, handicap, team and
// profile values. The preparing screens write it, mostly through the set-up functions of match/MatchSetup.h;
// the match scene, manager, game mode, players and presentation read it. A replay stores the
// entries byte for byte, so the entry layout is fixed.

// One slot of a match (120 bytes, little-endian in memory).
struct MatchEntry {
    static constexpr int kNameUnits = 18;  // at most 17 characters and a terminating 0

    char16_t name[kNameUnits];
    char16_t secondName[kNameUnits];
    uint8_t reserved72[8];
    uint16_t slotFlags;   // see the kSlot* masks
    uint16_t gameWins;    // games won in the current set
    uint16_t setWins;     // sets won
    uint16_t rating;
    uint8_t reserved88[2];
    uint16_t comFlags;    // see the kCom* masks
    uint16_t options;     // bit 0 the alternative voice, bits 1-3 handicap level; see kOption*
    uint8_t reserved94[2];
    int32_t character;    // 0-23, -1 none
    uint32_t rankingValueA;
    uint32_t rankingValueB;
    uint8_t decorationBytes[3];
    uint8_t inputSlot;    // input-service slot of a human slot in scene kind 4; 4 or more: none
    uint8_t homeRegion;   // 1-182
    uint8_t reserved113;
    uint16_t ratedMatches;
    uint8_t league;       // 1-15
    uint8_t keyLayout;    // bits 0-6 key layout 0-8; bit 7 computer substitute for this scene
    uint8_t reserved118[2];
};
static_assert(sizeof(MatchEntry) == 120, "replays store the entry as 120 bytes");
static_assert(offsetof(MatchEntry, secondName) == 36);
static_assert(offsetof(MatchEntry, slotFlags) == 80);
static_assert(offsetof(MatchEntry, rating) == 86);
static_assert(offsetof(MatchEntry, comFlags) == 90);
static_assert(offsetof(MatchEntry, options) == 92);
static_assert(offsetof(MatchEntry, character) == 96);
static_assert(offsetof(MatchEntry, rankingValueA) == 100);
static_assert(offsetof(MatchEntry, decorationBytes) == 108);
static_assert(offsetof(MatchEntry, inputSlot) == 111);
static_assert(offsetof(MatchEntry, homeRegion) == 112);
static_assert(offsetof(MatchEntry, ratedMatches) == 114);
static_assert(offsetof(MatchEntry, league) == 116);
static_assert(offsetof(MatchEntry, keyLayout) == 117);

// Bits of MatchEntry::slotFlags.
constexpr uint16_t kSlotKindMask = 0x0007;       // level the players apply (0-7)
constexpr uint16_t kSlotComputerMask = 0x0078;   // computer number (0 = human)
constexpr int kSlotComputerShift = 3;
constexpr uint16_t kSlotDrawMask = 0x0180;       // character draw
constexpr uint16_t kSlotEmpty = 0x0200;
constexpr uint16_t kSlotTeamMask = 0x3C00;
constexpr int kSlotTeamShift = 10;
constexpr uint16_t kSlotSetWinner = 0x4000;
// Bits of MatchEntry::comFlags.
constexpr uint16_t kComStrongest = 0x0001;
constexpr uint16_t kComOneGame = 0x0002;         // also the computer-substitute bit of the player
constexpr uint16_t kComStrengthMask = 0x003C;
constexpr int kComStrengthShift = 2;
// Bits of MatchEntry::options and keyLayout.
constexpr uint16_t kOptionAlternativeVoice = 0x0001;  // the character's other voice, chosen at select
constexpr uint16_t kOptionHandicapMask = 0x000E;
constexpr int kOptionHandicapShift = 1;
constexpr uint8_t kKeyLayoutMask = 0x7F;
constexpr uint8_t kKeySubstitute = 0x80;

inline int entryComputerNumber(const MatchEntry& e) { return (e.slotFlags & kSlotComputerMask) >> kSlotComputerShift; }
inline int entryTeam(const MatchEntry& e) { return (e.slotFlags & kSlotTeamMask) >> kSlotTeamShift; }
inline int entryHandicap(const MatchEntry& e) { return (e.options & kOptionHandicapMask) >> kOptionHandicapShift; }
inline bool entryIsEmpty(const MatchEntry& e) { return (e.slotFlags & kSlotEmpty) != 0; }

struct MatchSettings {
    static constexpr int kEntries = 4;
    static constexpr int kOptionBytes = 16;
    static constexpr int kListPlaybackOption = 8;    // set by the online replay-posting list
    static constexpr int kReplayCheckOption = 9;
    static constexpr int kPlaybackPresentationOption = 10;
    static constexpr int kTitleDecisionOption = 12;

    int32_t sceneKind;    // 0 solo, 1 versus, 2 endless, 3 attract demo, 4 roster games
    int32_t matchKind;    // 0 ordinary, 2 network, 3 replay playback
    int32_t rule;         // 0 Blaze, 1 classic
    uint8_t localSlot;
    uint8_t playerCount;  // 1-4
    uint8_t entryScreen;  // 2 after the title, 1 after the select screens
    uint8_t reserved15;
    uint8_t options[kOptionBytes];
    MatchEntry entries[kEntries];

    // Prepare the playback of a replay: match kind 3, the header's rule and player count, and
    // the two replay flags (`endAtList`: the playback ends into the replay list's step;
    // `recordedOwnName`: the recording cabinet's own slot also takes its recorded name).
    // Returns the scene that plays it (6 or 23 for an endless replay, 9 or 20 otherwise, the
    // second from three players). Headers also come from downloads: one without the replay
    // magic or with a player count outside 1-4 changes nothing and answers 29, no scene.
    int matchSetupReplay(const Nubi::Replay::ReplayHeader& header, uint8_t endAtList, uint8_t recordedOwnName);
};
static_assert(sizeof(MatchSettings) == 32 + 4 * 120);
static_assert(offsetof(MatchSettings, options) == 16);

// The roster of the roster game (the tournament): a 56-byte header, the eight entries and an
// 8-byte trailer. The setup screens fill the counter and the three counts of the header; the
// tournament keeps its state across the match scene in the other header bytes and the
// trailer's first four (TournamentSaveBlock), and four entries are copied into the match
// settings per game.
struct MatchRoster {
    static constexpr int kEntries = 8;
    static constexpr int kHeaderBytes = 56;
    static constexpr int kTrailerBytes = 8;

    uint8_t tournament0[16];
    uint16_t setupCounter;   // cleared by the setup screens; the tournament's current match
    uint8_t entrantCount;    // 2-8 participants
    uint8_t computerCount;   // the last ones are computer players
    uint8_t tournament20;
    uint8_t thirdPlace;      // non-zero: a match for third place is played
    uint8_t tournament22[34];
    MatchEntry entries[kEntries];
    uint8_t tournamentTrailer[4];
    uint8_t slotTable[4];  // roster entry of each match slot (read by the replay recorder)
};
static_assert(sizeof(MatchRoster) == MatchRoster::kHeaderBytes + MatchRoster::kEntries * sizeof(MatchEntry) +
                                         MatchRoster::kTrailerBytes);
static_assert(offsetof(MatchRoster, setupCounter) == 16);
static_assert(offsetof(MatchRoster, entrantCount) == 18);
static_assert(offsetof(MatchRoster, computerCount) == 19);
static_assert(offsetof(MatchRoster, thirdPlace) == 21);
static_assert(offsetof(MatchRoster, entries) == MatchRoster::kHeaderBytes);
static_assert(offsetof(MatchRoster, slotTable) == sizeof(MatchRoster) - 4);

// The process-wide blocks (zero at start).
extern MatchSettings matchSettings;
extern MatchRoster matchRoster;

// The profile values a network match's matching service writes into the entries of the
// matched players. Null until the online services provide one.
class MatchProfileSource {
public:
    virtual ~MatchProfileSource() = default;
    virtual void writeMatchedProfiles(MatchSettings& settings) = 0;
};
void matchSetProfileSource(MatchProfileSource* source);
// The source installed, or null.
MatchProfileSource* matchProfileSource();
