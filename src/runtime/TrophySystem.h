#pragma once

#include <cstdint>

// The trophy and share services and the current user. This system has no trophies and no
// sharing back end and its users are fixed local ones; until the user services exist no
// user is signed in, the services are only made and deleted.

class TrophySystem {
public:
    static TrophySystem* create();
    static TrophySystem* instance();
    static void destroy();
};

class Share {
public:
    static Share* create();
    static Share* instance();
    static void destroy();
};

// The current user of the user-id service; false when no user is signed in.
bool userIdCurrentUser(uint64_t* user);
