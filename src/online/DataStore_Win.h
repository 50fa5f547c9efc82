#pragma once

#include "online/NetworkObject.h"

// The data-store object of an internet connection. The player's data travels through the
// game server on this platform, so the store keeps nothing: a save is taken at once and no
// home region is ever stored with it.
class DataStore_Win : public NetworkObject {
public:
    bool isBusy() override { return false; }
    bool isSucceeded() override { return true; }

    // Called after the home region was chosen; true: taken.
    bool beginSave() { return true; }
    bool hasHomeRegion() const { return false; }
};
