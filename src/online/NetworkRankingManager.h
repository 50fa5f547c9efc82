#pragma once

// Least form until the ranking manager lands: the ranking list manager an internet
// connection owns. The ranking object of this platform never answers, so there is nothing
// to fetch; the manager only counts its steps.
class NetworkRankingManager {
public:
    // One step, every running frame of the connection.
    void update() { ++steps; }

    unsigned steps = 0;
};
