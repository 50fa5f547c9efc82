#pragma once

#include <cstdint>
#include <string>

struct DisconnectPenaltyRule;

// The profile of the player who paid for the arcade play: a card player, or a guest (id 0).
// The online service stores the fields under the savedata keys in CardPlayerKeys; the loader
// of the savedata document clamps ratings to kMaxRating and ignores out-of-range picture
// choices.
struct CardPlayerRecord {
    static constexpr uint16_t kDefaultRating = 2000;
    static constexpr uint16_t kMaxRating = 50000;
    static constexpr int kNameLimit = 17;  // characters written into the player table
    static constexpr uint8_t kFavouriteCharaCount = 24;
    static constexpr uint8_t kIconCharaCount = 156;
    static constexpr uint8_t kIconBgCount = 30;
    static constexpr uint8_t kIconFrameCount = 30;
    static constexpr uint16_t kMaxPieceSkin = 14;

    // Pending disconnect penalties.
    enum PenaltyKind : uint8_t { kPenaltyNone = 0, kPenaltyClassic = 1, kPenaltyBlaze = 2 };

    uint32_t playerId = 0;             // card user id; 0 for a guest
    std::u16string name = u"NO NAME";  // display name
    uint8_t favouriteChara = 0;        // 0-23
    uint8_t iconChara = 0;             // 0-155
    uint8_t iconBg = 0;                // 0-29
    uint8_t iconFrame = 0;             // 0-29
    uint16_t pieceSkin = 0;            // 0-14
    uint8_t penaltyKind = kPenaltyNone;
    uint8_t penaltyPoints = 0;         // accumulated disconnect points
    uint32_t disconnects = 0;          // disconnections counted by the penalty
    uint32_t penalties = 0;            // penalties applied
    uint16_t classicRating = kDefaultRating;
    uint16_t blazeRating = kDefaultRating;
    uint32_t classicGames = 0;
    uint32_t classicWins = 0;
    uint32_t blazeGames = 0;
    uint32_t blazeWins = 0;
    uint32_t classicSaScore = 0;       // best classic score-attack score
    uint32_t classicSaWins = 0;
    uint32_t blazeSaScore = 0;
    uint32_t blazeSaWins = 0;
    uint8_t gameMode = 0;              // 1 once the service accepted the start of this play; the
                                       // match then writes the play's mode code (2 to 7)
    int64_t lastBonusTime = 0;         // seconds since 1970 of the last card bonus
    int64_t lastPlayTime = 0;          // seconds since 1970 when the current play started
    uint32_t credits = 1;              // credits spent on the play: 1, plus one per continue
    uint8_t bonusUsedToday = 0;        // the card bonus was given on the current service day
    // The values before the last rated match, for the result screens.
    uint8_t prevPenaltyKind = kPenaltyNone;
    uint8_t prevPenaltyPoints = 0;
    uint16_t prevClassicRating = kDefaultRating;
    uint16_t prevBlazeRating = kDefaultRating;
    std::string seqId;                 // sequence id of the play given by the service
    // A disconnect penalty that a game-server answer reported, waiting to be copied into the
    // fields above by the network error screen: its state (1 classic, 2 Blaze), points and
    // both ratings.
    struct WaitingPenalty {
        uint8_t waiting = 0;
        uint8_t penaltyKind = 0;
        uint8_t penaltyPoints = 0;
        uint16_t classicRating = 0;
        uint16_t blazeRating = 0;
    };
    WaitingPenalty waitingPenalty;

    // Every field back to its start value, with `id` as the player id.
    void reset(uint32_t id);
    // A rating as the records keep it: 0 to kMaxRating (the savedata loader and the online
    // result handling store through this).
    static uint16_t clampRating(int64_t rating);
    // Bring both ratings and their "prev" copies to at most kMaxRating.
    void clampRatings();
    // Copy the profile into the local player's save data at the start of a play.
    void applyToLocalPlayer() const;
    // Apply a pending disconnect penalty with the server's penalty settings; true when a
    // penalty was applied.
    bool applyDisconnectPenalty();
};

// The savedata keys of the fields (bonusUsedToday and the "prev" fields are not stored).
namespace CardPlayerKeys {
inline constexpr const char* playerId = "user_id";
inline constexpr const char* name = "name";
inline constexpr const char* favouriteChara = "mycharaid";
inline constexpr const char* iconChara = "iconbody";
inline constexpr const char* iconBg = "iconbg";
inline constexpr const char* iconFrame = "iconframe";
inline constexpr const char* pieceSkin = "nubi_skin";
inline constexpr const char* penaltyKind = "discnct_flg";
inline constexpr const char* penaltyPoints = "discnct_cnt";
inline constexpr const char* disconnects = "illegal_discnct_num";
inline constexpr const char* penalties = "illegal_penalty_num";
inline constexpr const char* classicRating = "rating_nubi2";
inline constexpr const char* blazeRating = "rating_blaze";
inline constexpr const char* classicGames = "games_nubi2";
inline constexpr const char* classicWins = "wins_nubi2";
inline constexpr const char* blazeGames = "games_blaze";
inline constexpr const char* blazeWins = "wins_blaze";
inline constexpr const char* classicSaScore = "sa_score_nubi2";
inline constexpr const char* classicSaWins = "sa_wins_nubi2";
inline constexpr const char* blazeSaScore = "sa_score_blaze";
inline constexpr const char* blazeSaWins = "sa_wins_blaze";
inline constexpr const char* gameMode = "game_mode";
inline constexpr const char* lastBonusTime = "lastkardbonustime";
inline constexpr const char* lastPlayTime = "lastplaytime";
inline constexpr const char* credits = "credit";
inline constexpr const char* seqId = "seq_id";
} // namespace CardPlayerKeys

// Apply a pending penalty of `record` under `rule`; true when a penalty was applied.
bool applyDisconnectPenalty(CardPlayerRecord& record, const DisconnectPenaltyRule& rule);
