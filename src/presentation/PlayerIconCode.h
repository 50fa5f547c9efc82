#pragma once

#include <cstdint>

struct MatchEntry;

// The player icon a match shows for an entry (character picture, frame, background): the
// computer's and the remote player's character default, the entry's own bytes in link and
// network matches, else the local player's profile icon; and the archive members that draw
// it, where a byte out of range takes the first member of its group.

namespace Nubi::P2P {

class PlayerIconCode {
public:
    struct Icon {
        uint8_t picture, frame, background;
    };
    // A character's own icon (ids outside 0 to 23: character 0's).
    static Icon defaultIcon(int character);
    // Write the icon bytes of an entry (decoration bytes: picture, frame, background).
    static void fill(MatchEntry& entry, int sceneKind, int matchKind, uint32_t profileFlags2);
    // The archive members of an entry's picture, background and frame.
    static void members(const MatchEntry& entry, int out[3]);
};

} // namespace Nubi::P2P
