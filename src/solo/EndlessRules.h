#pragma once

#include <cstdint>

struct PlayerSaveGame;

// The rules of endless play that do not need a running match: who the next opponent is,
// how strong it plays, the best record kept per rule, and the level watch of the flash
// behind the fields. The scene and its opponent loader put them to work.

namespace Nubi::Endless {

constexpr int kCharacters = 24;
constexpr int kGroups = 6;
constexpr int kRecentOpponents = 3;
constexpr int kMaxWins = 999;

// A number below n from the match's generator (the context is the caller's).
using RandomBelow = uint32_t (*)(void* context, uint32_t n);

// The group weights of a win count (6 and more share the last row; each row sums to 100).
const uint8_t* opponentWeights(int wins);
// The characters of a group and their number (null and 0 outside 0 to 5).
const uint8_t* opponentGroup(int group, int* count);
// How the opponent draw sees a character: ids 24 and 25 count as 2 and 6, any other id
// outside 0 to 23 as none (-1).
int opponentIdentity(int character);

// The next opponent: a group drawn by the weights of the win count, then a character of that
// group other than the human's and the three recent opponents. A group with no candidate is
// drawn again; after a thousand empty draws any free character is taken, so the draw always
// ends.
int chooseOpponent(int wins, int humanCharacter, const int32_t recent[kRecentOpponents], RandomBelow random,
                   void* context);

// The computer strength of an opponent: its default, one more from 5 wins on, two more from
// 10 wins on (kept within the four bits the entry holds).
int opponentStrength(int defaultStrength, int wins);

// One best record of 16 bytes.
struct Record {
    uint16_t wins = 0;
    uint16_t maxChain = 0;
    uint32_t seconds = 0;
    uint8_t hundredths = 0;
    uint8_t character = 0;  // stored as the character id + 1 (0: none)

    // From a run: its wins (capped at 999), player 0's longest chain, the play time in
    // frames and player 0's character id.
    static Record fromRun(int wins, int maxChain, uint32_t playFrames, int character);
    void write(uint8_t out[16]) const;
    static Record read(const uint8_t in[16]);
};

// The record of a rule in the save data; false for a rule without one (only 0 Blaze and
// 1 classic keep records).
bool loadRecord(const PlayerSaveGame& save, int rule, Record* out);
// Store a run's record when its wins beat the rule's stored wins; true when it was stored.
// Another rule stores nothing.
bool storeIfBetter(PlayerSaveGame& save, int rule, const Record& record);

// The level watch behind the fields: a short white flash each time the player's level
// reaches the next multiple of ten, up to 190.
class LevelWatch {
public:
    // One frame; `level` is the local player's level. True when the flash's sound is due.
    bool step(bool matchRunning, int level);
    // The flash's opacity, 0 to 1.
    float alpha() const { return alpha_; }
    int state() const { return state_; }
    int threshold() const { return threshold_; }
    bool armed() const { return armed_ != 0; }

private:
    int state_ = 0;
    int threshold_ = 0;
    int hold_ = 0;
    float alpha_ = 0.0f;
    uint8_t armed_ = 0;
};

} // namespace Nubi::Endless
