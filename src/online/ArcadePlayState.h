#pragma once

#include "online/ArcadeMatchStats.h"
#include "online/CardPlayerRecord.h"
#include "online/MatchSettings.h"

#include <cstdint>

// The one record of the arcade play in progress. The entry fills it when a play is bought,
// the match scene and the online result handling update it during the play, the game over
// uploads and resets it; the life-and-timer display and the backup records read it. Main
// thread only.
struct ArcadePlayState {
    // Play flags (bits of `flags`). The cabinet only ever writes bits 0-7; bits 8-31 belong
    // to others and are kept.
    enum Flag : uint32_t {
        kTimerRunning = 1u << 0,        // the play timer runs this frame
        kTimerHeld = 1u << 1,           // ... but not while this is set
        kPlayActive = 1u << 2,          // a paid play is in progress
        kInStoreMode = 1u << 3,         // in-shop versus play
        kSingleMode = 1u << 4,          // single (score-attack) play, bought with time
        kContinued = 1u << 5,           // the play was continued
        kCardBonus = 1u << 6,           // the play got the card player's daily extra life
        kRefillTimeOnResult = 1u << 7,  // the next online result refills the play timer
        kCabinetFlags = 0xFFu,
    };

    static constexpr uint16_t kDefaultOpponentRating = 2000;
    static constexpr int kRecentOpponents = 10;
    static constexpr uint32_t kMaxScore = 99999999;
    static constexpr uint32_t kMaxWins = 999;
    static constexpr int32_t kSingleLives = 3;
    static constexpr int32_t kMaxLives = 3;
    static constexpr uint32_t kSingleMinutes = 6;
    static constexpr float kMaxPlayFrames = 356400.0f;  // 99 minutes

    int32_t lives = 0;            // lives left in a versus play
    float playTimer = 0.0f;       // play time left in frames (60 a second)
    uint32_t saBestScore = 0;     // best score-attack pair of the play (score first)
    uint32_t saBestWins = 0;
    uint32_t saScore = 0;         // current score-attack pair
    uint32_t saWins = 0;
    uint32_t waitingWins = 0;     // endless wins while a versus play waits for an opponent
    uint32_t winStreak = 0;       // consecutive wins of the versus play
    uint8_t matchSceneFlag = 0;
    uint8_t countedMatches = 0;   // matches of this play already counted toward its limit
    uint16_t opponentRating = kDefaultOpponentRating;  // last matched opponent, at most 50000
    uint16_t onlineResultValue = 0;
    int32_t rule = 1;             // rule family of the play: 1 classic, 0 Blaze
    MatchEntry savedEntry{};      // the local player's match entry at the end of the last match
    uint32_t flags = 0;
    CardPlayerRecord cardPlayer;  // the paying player
    int32_t searchStep = -1;      // matching search-widening step in use; -1 none
    int32_t recentOpponents[kRecentOpponents] = {};  // most recent first
    int32_t recentOpponentCount = 0;
    ArcadeMatchStats stats;

    // Back to the start of no play: counters 0, ratings 2000, rule 1, the cabinet's flag
    // bits cleared, a guest card player, no search step, no recent opponents, no statistics.
    // savedEntry and flag bits 8-31 are kept. A play's end: the platform user's data, kept
    // aside while the play had lent the local player, comes back.
    void reset();
    // The start of a paid play (the entry, once the platform booked it): lives and time as
    // the operator settings give them (single play: 3 lives, six minutes), the counters of a
    // fresh play, the flags of its mode, and `pending` as the paying player, whose profile
    // goes into the local player's save data (lent until reset; the save file keeps the
    // platform user's). The card bonus adds a life to a versus play.
    void startPlay(const CardPlayerRecord& pending, bool single, bool inStore, bool bonusGranted);
    // Write the start of a play into the cabinet's flag bits: play active, the mode bits and
    // the card bonus; the other low bits cleared.
    void beginPlayFlags(bool inStore, bool single, bool cardBonus);
    bool hasFlag(Flag flag) const { return (flags & flag) != 0; }
    void setFlag(Flag flag, bool on) { flags = on ? (flags | flag) : (flags & ~uint32_t(flag)); }
    // A match against opponent `id` (-1 ignored): the id moves to the front, dropping an
    // earlier copy of it, or the oldest when the list is full.
    void addRecentOpponent(int32_t id);
    // Whether the current score-attack pair is greater than the best pair (score first).
    bool currentBeatsBest() const { return saScore > saBestScore || (saScore == saBestScore && saWins > saBestWins); }
    // Put the current score-attack pair over the best pair when it is greater.
    void keepBestScoreAttack();
};

// The play in progress, for the whole run.
extern ArcadePlayState arcadePlayState;

// How many matches one play counts toward its limit; 0 means none are counted. In-store
// play takes the operator's limit (0xFFFF when it is 256 or more), other play the server's.
uint16_t getMatchCountLimit();
