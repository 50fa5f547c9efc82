#pragma once

#include "menu/PopupOnlineServices.h"

// The popups' services while the network manager runs an internet connection: the players
// of the matched room as the internet matching object knows them (their count and the names
// of those whose profile is here), the profile button handed to the matching object and the
// authentication object's busy state. Everything else, and every answer while no such
// connection runs, is the offline answer: the data store of this platform keeps nothing, so
// the player's data is still committed to the save.
class NetworkPopupServices : public PopupOnlineServices {
public:
    bool authenticationBusy() override;
    int32_t playerCount() override;
    bool playerName(int32_t index, char16_t* name) override;
    void showProfile(int32_t index) override;
};
