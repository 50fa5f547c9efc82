#pragma once

// What the presence status needs from other services: the system texts, the first player's
// network save data and the user service. The built-in form answers with the loaded system
// texts and "nothing there" for the services that do not exist yet (no player save data,
// no user table); PresenceStatus then leaves the ratings alone and asks no one.
class PresenceServices {
public:
    virtual ~PresenceServices() = default;

    // The wide system text of `index`; null when there is none.
    virtual const char16_t* systemText(int index);
    // The first player's rating and the second value of its network save data; false when
    // no player save data is loaded.
    virtual bool firstPlayerRatings(int* rating, int* second);
    // Let the user table fill a user record and ask its user-id manager for the primary
    // user; false when the user table or its manager does not exist.
    virtual bool askPrimaryUser();
};

// The services in use: the one installed, else the built-in form.
PresenceServices& presenceServices();
// Install `services` (owned by the caller; null puts the built-in form back).
void setPresenceServices(PresenceServices* services);
