/*
 * Fills the date and time texts through viewTextCopy.
 */
#include "ranking/OwnerData.h"

#include "ranking/ViewText.h"

void OwnerData::setDateText(const char16_t* text, int length)
{
    // A negative length would turn huge as size_t, so it counts as 0.
    viewTextCopy(dateText, kTextUnits, text, length < 0 ? 0 : static_cast<size_t>(length));
}

void OwnerData::setTimeText(const char16_t* text, int length)
{
    viewTextCopy(timeText, kTextUnits, text, length < 0 ? 0 : static_cast<size_t>(length));
}
