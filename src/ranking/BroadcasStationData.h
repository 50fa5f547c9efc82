#pragma once

class RankingData;
class ReplayData;

// The broadcast station's record set: nine list rows and the replay shown beside them.
class BroadcasStationData {
public:
    static constexpr int kRows = 9;

    BroadcasStationData();
    virtual ~BroadcasStationData();
    BroadcasStationData(const BroadcasStationData&) = delete;
    BroadcasStationData& operator=(const BroadcasStationData&) = delete;

    // The row at index + base index; null when that lies outside 0-8.
    virtual RankingData* rankingAt(int index) const;
    virtual ReplayData* getReplay() const { return replay; }

private:
    RankingData* rows[kRows] = {};
    ReplayData* replay = nullptr;
    int baseIndex = 0;
};
