#pragma once

#include <cstdint>

struct MatchEntry;

// The player icon a match shows for an entry (character picture, frame, background): the
// computer's and the remote player's character default, the entry's own bytes in link and
// network matches, else the profile icon of the person playing it; and the archive members
// that draw it, where a byte out of range takes the first member of its group.

namespace Nubi::P2P {

class PlayerIconCode {
public:
    struct Icon {
        uint8_t picture, frame, background;
    };
    // A character's own icon (ids outside 0 to 23: character 0's).
    static Icon defaultIcon(int character);
    // Write the icon bytes of an entry (decoration bytes: picture, frame, background) from
    // the profile word of the person playing it (null: no saved player data).
    static void fill(MatchEntry& entry, int sceneKind, int matchKind, const uint32_t* profileFlags2);
    // The same for the entry of a player slot, with that person's saved icon.
    static void fillForSlot(MatchEntry& entry, int player, int sceneKind, int matchKind);
    // The profile word whose icon the person at a player slot shows: in a local versus the
    // player data of the user seated at that slot (null when the slot has none), in every
    // other match the local player's.
    static const uint32_t* savedIcon(int player, int sceneKind, int matchKind);
    // The archive members of an entry's picture, background and frame.
    static void members(const MatchEntry& entry, int out[3]);
};

} // namespace Nubi::P2P
