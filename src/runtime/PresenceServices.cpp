#include "runtime/PresenceServices.h"

#include "runtime/SystemInit.h"

const char16_t* presenceSystemText(int index)
{
    return systemTextWide(index);
}

// No player save data is loaded yet.
bool presenceFirstPlayerRatings(int*, int*) { return false; }

// No user table exists yet.
bool presenceAskPrimaryUser() { return false; }
