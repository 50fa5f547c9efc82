#pragma once

#include <cstdint>

// What the popups read of the network manager's matching, authentication and data-store
// objects: the players of the room or match, their names, the profile and remove requests,
// whether the authentication object is busy, and the send and store of the player's data.
// The application shell installs the network manager's (NetworkPopupServices), which answer
// from the running connection; without services, or while no connection runs, the popups get
// this class's offline answers: no players, never busy, requests ignored, the player's data
// committed to the save.
class PopupOnlineServices {
public:
    static constexpr int kNameUnits = 18;  // at most 17 units and a terminator

    virtual ~PopupOnlineServices() = default;
    virtual bool authenticationBusy() { return false; }
    virtual int32_t playerCount() { return 0; }
    // Copy player `index`'s wide name into `name` (kNameUnits units, terminated); false
    // when the player is absent.
    virtual bool playerName(int32_t, char16_t* name)
    {
        name[0] = 0;
        return false;
    }
    virtual void showProfile(int32_t) {}
    virtual void removePlayer(int32_t) {}
    // Ask the authentication object to send the player's data (offline: nothing to send).
    virtual void sendAuthentication() {}
    // Ask the data store to store the local player's data: offline, the save data is
    // committed at once. False when the store cannot take it now (try again later).
    virtual bool storeData();
};

// The installed services; never null (the offline answers when nothing else is installed).
PopupOnlineServices* popupOnlineServices();
// Install services (null: the offline answers again).
void popupSetOnlineServices(PopupOnlineServices* services);
