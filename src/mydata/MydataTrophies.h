#pragma once

#include <cstdint>

// The trophies as the records screen shows them: display position to trophy id (gold 0-13,
// silver 14-27, bronze 28-41), and the trophy service's flags for the player.

constexpr int kMydataTrophies = 42;
extern const uint8_t mydataTrophyDisplayOrder[kMydataTrophies];

// The service's 42 unlocked flags (by trophy id) for the cabinet's primary user, after the
// service took them from the save data; null when there is no user or the service has none
// (suspended). `user` receives the user.
const uint8_t* mydataTrophyFlags(uint64_t* user);
