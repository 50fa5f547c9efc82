#pragma once

// What the presence status needs from other services: the system texts, the first player's
// network save data and the user service. The built-in form answers from the loaded system
// texts, the player table (the user at slot 0) and the user table; tests install their own.
class PresenceServices {
public:
    virtual ~PresenceServices() = default;

    // The wide system text of `index`; null when there is none.
    virtual const char16_t* systemText(int index);
    // The first player's rating and its second rating; false when no player save data is
    // loaded (no user at slot 0, or no entry of that user).
    virtual bool firstPlayerRatings(int* rating, int* second);
    // Ask the user table's user-id manager for the primary user and take the table's record
    // of it; false when the table, its manager or the record does not exist.
    virtual bool askPrimaryUser();
};

// The services in use: the one installed, else the built-in form.
PresenceServices& presenceServices();
// Install `services` (owned by the caller; null puts the built-in form back).
void setPresenceServices(PresenceServices* services);
