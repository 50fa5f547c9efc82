/*
 * Settles the paying player's pending disconnect and lays the record over the local player's entry
 * in the player table. penaltyKind carries a pending disconnect: applyDisconnectPenalty turns it
 * into points and, at the threshold, into a rating loss, then clears it so that one disconnect is
 * settled once. applyToLocalPlayer leaves the record untouched; it first puts the entry's save
 * fields back to fixed start values, then writes the record's values over them, so that order
 * matters.
 */
#include "online/CardPlayerRecord.h"

#include "online/DisconnectPenaltyRule.h"
#include "online/KestoManager.h"
#include "runtime/PlayerTable.h"
#include "runtime/UserIdManager.h"

#include <algorithm>

void CardPlayerRecord::reset(uint32_t id)
{
    *this = CardPlayerRecord{};
    playerId = id;
}

uint16_t CardPlayerRecord::clampRating(int64_t rating)
{
    // The wide input is clamped before it is narrowed: 70000 gives 50000, where narrowing first
    // would give 4464.
    return uint16_t(std::clamp<int64_t>(rating, 0, kMaxRating));
}

void CardPlayerRecord::clampRatings()
{
    classicRating = clampRating(classicRating);
    blazeRating = clampRating(blazeRating);
    prevClassicRating = clampRating(prevClassicRating);
    prevBlazeRating = clampRating(prevBlazeRating);
}

bool applyDisconnectPenalty(CardPlayerRecord& record, const DisconnectPenaltyRule& rule)
{
    if (record.penaltyKind == CardPlayerRecord::kPenaltyNone) return false;

    // Computed wide: the points stop at 255 rather than wrap back to a few.
    const uint32_t points = uint32_t(record.penaltyPoints) + rule.pointsPerDisconnect;
    record.penaltyPoints = uint8_t(std::min<uint32_t>(points, 255));
    ++record.disconnects;
    // Below the threshold the points stay and only the pending mark goes. With 1 point per
    // disconnect and a threshold of 3, the first two leave 1 and 2 points and the third brings the
    // penalty. Points stopped at 255 still reach any 8-bit threshold.
    if (record.penaltyPoints < rule.threshold) {
        record.penaltyKind = CardPlayerRecord::kPenaltyNone;
        return false;
    }

    ++record.penalties;
    uint16_t* rating = record.penaltyKind == CardPlayerRecord::kPenaltyClassic ? &record.classicRating
                     : record.penaltyKind == CardPlayerRecord::kPenaltyBlaze   ? &record.blazeRating
                                                                               : nullptr;
    // With step 32 and floor 1000, 2000 becomes 1968 and 1010 becomes 1000. A rating already at or
    // under the floor is left alone, not raised to it.
    if (rating && *rating > rule.ratingFloor) {
        // Signed and wide, so a step larger than the rating stops at the floor.
        const int32_t lowered = int32_t(*rating) - int32_t(rule.ratingStep);
        *rating = uint16_t(std::max<int32_t>(lowered, rule.ratingFloor));
    }
    record.penaltyPoints = 0;
    record.penaltyKind = CardPlayerRecord::kPenaltyNone;
    return true;
}

bool CardPlayerRecord::applyDisconnectPenalty()
{
    // The leading :: is needed: inside the class the plain name finds this member, which takes no
    // arguments.
    return ::applyDisconnectPenalty(*this, currentGameSettings().penalty);
}

void CardPlayerRecord::applyToLocalPlayer() const
{
    PlayerTableEntry& local = playerTable.entries[0];

    PlayerSaveNet& net = local.net;
    net.rating = kDefaultRating;
    net.value1514 = 20;
    net.value1516 = 0;
    net.league = 1;
    net.value1520 = 0;
    net.hometownPrefecture = 0;
    net.hometownRegion = 0;
    net.onlineFlags &= uint8_t(~0x03u);
    net.value1526[0] = 0;
    net.value1526[1] = 0;

    // Every play starts from a fresh game section: the cabinet keeps no player's settings
    // between plays, the main menu's first-visit notice included.
    playerSaveReset(&local.game);

    uint64_t user = 0;
    if (userIdCurrentUser(&user)) {
        // Only the first entry of the current user is renamed. Both arrays are zeroed first so
        // that nothing of a longer earlier name stays behind a shorter one.
        for (PlayerTableEntry& entry : playerTable.entries) {
            if (entry.userId != user) continue;
            const size_t length = std::min<size_t>(name.size(), kNameLimit);
            std::fill(std::begin(entry.firstName), std::end(entry.firstName), u'\0');
            std::fill(std::begin(entry.secondName), std::end(entry.secondName), u'\0');
            std::copy_n(name.data(), length, entry.firstName);
            std::copy_n(name.data(), length, entry.secondName);
            break;
        }
    }

    if (penaltyKind != kPenaltyNone) net.onlineFlags |= 0x01;
    net.penaltyPoints = penaltyPoints;

    PlayerSaveGame& game = local.game;
    game.profileFlags = (game.profileFlags & ~0xFFu) | favouriteChara;
    // Bits 7-14 take the character, 15-22 the background and 23-30 the frame; bits 0-6 and 31 are
    // kept. This must follow playerSaveReset, which works on the same section.
    game.profileFlags2 = (game.profileFlags2 & ~(0xFFFFFFu << 7)) | (uint32_t(iconChara) << 7) |
                         (uint32_t(iconBg) << 15) | (uint32_t(iconFrame) << 23);
    // The card holds one piece skin, worn in both rules' decoration records.
    game.decoration[kDecorationBlaze].pieceSkin = int16_t(pieceSkin);
    game.decoration[kDecorationClassic].pieceSkin = int16_t(pieceSkin);
}
