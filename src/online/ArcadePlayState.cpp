#include "online/ArcadePlayState.h"

#include "online/BackupRecords.h"
#include "online/KestoManager.h"
#include "runtime/PlayerSaveFile.h"

#include <algorithm>

ArcadePlayState arcadePlayState;

void ArcadePlayState::reset()
{
    // The saved entry and the flag bits above the cabinet's belong to others: they stay.
    const MatchEntry entry = savedEntry;
    const uint32_t otherFlags = flags & ~uint32_t(kCabinetFlags);
    *this = ArcadePlayState{};
    savedEntry = entry;
    flags = otherFlags;
    // The play is over: the platform user's own data comes back into the local player.
    PlayerSaveFile::returnLocalPlayer();
}

void ArcadePlayState::startPlay(const CardPlayerRecord& pending, bool single, bool inStore, bool bonusGranted)
{
    const bool bonus = bonusGranted && !single;
    if (single) {
        lives = kSingleLives;
    } else {
        // Wide and clamped: a stored operator value of any size gives one to three lives.
        const int64_t bought = int64_t(operatorSettings.livesPerCredit) + (bonus ? 1 : 0);
        lives = int32_t(std::clamp<int64_t>(bought, 1, kMaxLives));
    }
    const uint64_t minutes = single ? kSingleMinutes : operatorSettings.playMinutes;
    playTimer = std::min(float(minutes * 3600u), kMaxPlayFrames);
    saBestScore = saBestWins = saScore = saWins = waitingWins = winStreak = 0;
    matchSceneFlag = 0;
    opponentRating = kDefaultOpponentRating;
    onlineResultValue = 0;
    rule = 1;
    beginPlayFlags(inStore && !single, single, bonus);
    searchStep = -1;
    recentOpponentCount = 0;
    stats.reset();
    cardPlayer = pending;
    // Whatever filled the pending record, the play keeps ratings the service can hold.
    cardPlayer.clampRatings();
    // The play's player takes the local player's place until the play ends; the platform
    // user's data is kept aside meanwhile, and the save file goes on holding it.
    PlayerSaveFile::lendLocalPlayer();
    cardPlayer.applyToLocalPlayer();
}

void ArcadePlayState::beginPlayFlags(bool inStore, bool single, bool cardBonus)
{
    uint32_t low = kPlayActive;
    if (inStore) low |= kInStoreMode;
    if (single) low |= kSingleMode;
    if (cardBonus) low |= kCardBonus;
    flags = (flags & ~uint32_t(kCabinetFlags)) | low;
}

void ArcadePlayState::addRecentOpponent(int32_t id)
{
    if (id == -1) return;
    int count = recentOpponentCount < 0 ? 0 : (recentOpponentCount > kRecentOpponents ? kRecentOpponents : recentOpponentCount);
    // Drop an earlier copy; else, when full, the oldest makes room.
    int remove = count == kRecentOpponents ? kRecentOpponents - 1 : count;
    for (int i = 0; i < count; ++i) {
        if (recentOpponents[i] == id) {
            remove = i;
            break;
        }
    }
    if (remove == count) ++count;
    for (int i = remove; i > 0; --i) recentOpponents[i] = recentOpponents[i - 1];
    recentOpponents[0] = id;
    recentOpponentCount = count;
}

void ArcadePlayState::keepBestScoreAttack()
{
    if (currentBeatsBest()) {
        saBestScore = saScore;
        saBestWins = saWins;
    }
}

uint16_t getMatchCountLimit()
{
    if (arcadePlayState.hasFlag(ArcadePlayState::kInStoreMode)) {
        const uint32_t limit = operatorSettings.inStoreMatchLimit;
        return limit < 256 ? uint16_t(limit) : uint16_t(0xFFFF);
    }
    return currentGameSettings().otherLocationWinStreakMax;
}
