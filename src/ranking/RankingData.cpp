/*
 * Copies text into the three fixed arrays of a row, with one helper supplying the shared size
 * limit.
 */
#include "ranking/RankingData.h"

#include "ranking/ViewText.h"

namespace {

void copyText(char16_t* out, const char16_t* text, int length)
{
    // A negative length counts as 0 instead of becoming a huge size_t.
    viewTextCopy(out, RankingData::kTextUnits, text, length < 0 ? 0 : static_cast<size_t>(length));
}

} // namespace

void RankingData::setText1(const char16_t* text, int length) { copyText(text1, text, length); }
void RankingData::setText2(const char16_t* text, int length) { copyText(text2, text, length); }
void RankingData::setText3(const char16_t* text, int length) { copyText(text3, text, length); }
