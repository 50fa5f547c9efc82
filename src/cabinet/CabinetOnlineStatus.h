#pragma once

// What the cabinet overlays ask of the online services: whether the game server's last
// answer was good and whether the link reports the matching server available.
//
// Least working form until the online-service manager reports these itself: the manager's
// side sets the two flags here; both stay false until it does, so the cabinet shows the
// services as unavailable rather than pretending they are up.
struct CabinetOnlineStatus {
    bool serverAnswerGood = false;
    bool linkPresent = false;
    bool matchingServerAvailable = false;
};

extern CabinetOnlineStatus cabinetOnlineStatus;

// The game server's last answer was good (false without an online-service manager).
bool cabinetServerOk();
// The link exists and reports the matching server available (false without a manager).
bool cabinetMatchingAvailable();
