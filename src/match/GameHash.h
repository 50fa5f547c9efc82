#pragma once

#include <cstddef>
#include <cstdint>

// What two runs of one game must agree on, folded into 64 bits. A game's hash is made by its
// manager on the frame the winner is decided, from each player's state on the frame that
// player's game ended (a loser's on the frame it went out, the winner's on the frame it was
// declared): those frames are the same on every cabinet of a network match and in every
// replay of a game, while the frame a cabinet notices the end on is not. Two runs that played
// different pieces, or the same pieces on different frames, differ in it even when their
// scenes have cleared the fields by the time the hash is read.

namespace Nubi {

// FNV-1a over the bytes of values: the one hash every comparison of games and inputs folds
// its values with.
struct Fnv1a {
    uint64_t h = 1469598103934665603ull;
    void bytes(const void* p, size_t n)
    {
        const auto* b = static_cast<const uint8_t*>(p);
        for (size_t i = 0; i < n; ++i) {
            h ^= b[i];
            h *= 1099511628211ull;
        }
    }
    template <typename T> void add(T v) { bytes(&v, sizeof v); }
};

class Manager;
namespace Player { class NubiPlayerBase; }

// One player's state: its phase, its random source's position, every field cell with the
// object in it, the piece in play, the next queue, the score, the garbage gauges (announced,
// waiting, held and falling garbage), and in Blaze the gauge and its time.
uint64_t hashPlayerState(const Player::NubiPlayerBase& player);

// The hash of the game the manager decided last (0 before the set's first decision). Every
// tool that compares games compares this.
uint64_t hashGame(const Manager& manager);

} // namespace Nubi
