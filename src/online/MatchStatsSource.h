#pragma once

// What the statistics learn of a match: the match settings, the users of the player slots
// and the network manager's state. Game main installs both as the statistics' sources.

#include <cstdint>

struct StatsMatchInfo;

// Fill the match information from the match settings, the user table and the network
// manager; always true.
bool matchStatsInfo(StatsMatchInfo* out);
// Whether a user is still among the user table's users (false without a table).
bool matchStatsUserPresent(uint64_t user);
