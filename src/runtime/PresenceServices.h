#pragma once

// What the presence status needs from other services: the system texts, the first player's
// network save data and the user service. Each answers "nothing there" until its service
// exists; PresenceStatus then formats no line and asks no one.

// The wide system text of `index`; null when there is none.
const char16_t* presenceSystemText(int index);
// The first player's rating and the second value of its network save data; false when no
// player save data is loaded.
bool presenceFirstPlayerRatings(int* rating, int* second);
// Let the user table fill a user record and ask its user-id manager for the primary user;
// false when the user table or its manager does not exist.
bool presenceAskPrimaryUser();
