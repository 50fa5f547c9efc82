#pragma once

class OwnerData;
class PlayerData;

// A replay as the broadcast station shows it: its owner record and its four players. A record
// that could not be made stays null.
class ReplayData {
public:
    static constexpr int kPlayers = 4;

    ReplayData();
    virtual ~ReplayData();
    ReplayData(const ReplayData&) = delete;
    ReplayData& operator=(const ReplayData&) = delete;

    virtual OwnerData* getOwner() const { return owner; }
    // Null for an index outside 0-3.
    virtual PlayerData* getPlayer(int index) const;

private:
    OwnerData* owner = nullptr;
    PlayerData* players[kPlayers] = {};
};
