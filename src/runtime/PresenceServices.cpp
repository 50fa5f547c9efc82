#include "runtime/PresenceServices.h"

// No system text table is loaded yet.
const char16_t* presenceSystemText(int) { return nullptr; }

// No player save data is loaded yet.
bool presenceFirstPlayerRatings(int*, int*) { return false; }

// No user table exists yet.
bool presenceAskPrimaryUser() { return false; }
