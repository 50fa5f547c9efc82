/*
 * Fills the text fields and the character of one ranked player's record. Each text setter hands
 * its own 20-unit buffer to viewTextCopy, which cuts at 19 units and terminates, so the getters
 * can return the buffers as they are. A returned pointer stays the same, and the next set
 * overwrites what it shows.
 */
#include "ranking/RateUserData.h"

#include "ranking/ViewText.h"

namespace {

constexpr size_t kUnits = RateUserData::kTextUnits;

// A negative length counts as 0 and gives an empty text; cast directly it would become a huge
// size_t.
size_t lengthOf(int length) { return length > 0 ? static_cast<size_t>(length) : 0; }

} // namespace

void RateUserData::setName(const char16_t* text, int length) { viewTextCopy(name, kUnits, text, lengthOf(length)); }
void RateUserData::setName(const char16_t* text) { viewTextCopy(name, kUnits, text, kUnits); }

// Values below 24 are stored as they are, negatives too, so setting -1 makes the row empty again.
void RateUserData::setCharacter(int value)
{
    // The two characters past the ordinary 24 show as the pictures of their base characters.
    if (value == 24) character = 2;
    else if (value == 25) character = 6;
    else if (value > 25) character = 0;
    else character = value;
}

void RateUserData::setDanText(const char16_t* text, int length) { viewTextCopy(danText, kUnits, text, lengthOf(length)); }
void RateUserData::setDanText(const char16_t* text) { viewTextCopy(danText, kUnits, text, kUnits); }
void RateUserData::setRatingText(const char16_t* text, int length) { viewTextCopy(ratingText, kUnits, text, lengthOf(length)); }
void RateUserData::setRatingText(const char16_t* text) { viewTextCopy(ratingText, kUnits, text, kUnits); }
void RateUserData::setLeagueText(const char16_t* text, int length) { viewTextCopy(leagueText, kUnits, text, lengthOf(length)); }
void RateUserData::setLeagueText(const char16_t* text) { viewTextCopy(leagueText, kUnits, text, kUnits); }
void RateUserData::setRegionalRankText(const char16_t* text, int length)
{
    viewTextCopy(regionalRankText, kUnits, text, lengthOf(length));
}
void RateUserData::setRegionalRankText(const char16_t* text) { viewTextCopy(regionalRankText, kUnits, text, kUnits); }
void RateUserData::setNationalRankText(const char16_t* text, int length)
{
    viewTextCopy(nationalRankText, kUnits, text, lengthOf(length));
}
void RateUserData::setNationalRankText(const char16_t* text) { viewTextCopy(nationalRankText, kUnits, text, kUnits); }
