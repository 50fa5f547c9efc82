/*
 * Chooses the three icon bytes of a match entry and maps them to archive members. fill writes the
 * bytes and members reads them back, so both must keep the order picture, frame, background.
 */
#include "presentation/PlayerIconCode.h"

#include "menu/PlayerIconResource.h"
#include "online/MatchSettings.h"
#include "runtime/SceneId.h"

namespace Nubi::P2P {

namespace {

// Character picture, background, frame of each character's own icon.
constexpr uint8_t kDefaults[24][3] = {
    {0, 6, 6},   {2, 0, 0},    {3, 0, 0},    {70, 0, 0},   {68, 24, 24}, {9, 24, 24},
    {5, 6, 6},   {4, 6, 6},    {71, 6, 6},   {69, 12, 12}, {8, 0, 0},    {6, 18, 18},
    {13, 0, 0},  {26, 12, 12}, {31, 24, 24}, {7, 18, 18},  {11, 12, 12}, {12, 18, 18},
    {32, 12, 12}, {30, 6, 6},  {1, 18, 18},  {10, 12, 12}, {72, 12, 12}, {74, 18, 18},
};

} // namespace

PlayerIconCode::Icon PlayerIconCode::defaultIcon(int character)
{
    // The table holds the background before the frame while Icon has the frame first, hence d[2]
    // ahead of d[1]. Character 9 gives picture 69, frame 12, background 12.
    const uint8_t* d = kDefaults[character >= 0 && character < 24 ? character : 0];
    return Icon{d[0], d[2], d[1]};
}

void PlayerIconCode::fill(MatchEntry& entry, int sceneKind, int matchKind, uint32_t profileFlags2)
{
    Icon icon{};
    // Tested first, so a computer gets its character's icon even in a network match.
    if ((entry.slotFlags & kSlotComputerMask) != 0 || (sceneKind == SceneKind::Versus && matchKind == MatchKind::Ordinary) ||
        sceneKind == SceneKind::Roster) {
        // Computers and remote players, and the local versus and roster matches, show the
        // character's own icon.
        icon = defaultIcon(entry.character);
    } else if (sceneKind == SceneKind::Versus &&
               (matchKind == MatchKind::Legacy || matchKind == MatchKind::Network || matchKind == MatchKind::Replay)) {
        return;  // the entry came with its icon
    } else {
        // The casts keep eight bits each: picture from bits 7 to 14, background 15 to 22, frame 23
        // to 30.
        icon.picture = static_cast<uint8_t>(profileFlags2 >> 7);
        icon.background = static_cast<uint8_t>(profileFlags2 >> 15);
        icon.frame = static_cast<uint8_t>(profileFlags2 >> 23);
    }
    entry.decorationBytes[0] = icon.picture;
    entry.decorationBytes[1] = icon.frame;
    entry.decorationBytes[2] = icon.background;
}

void PlayerIconCode::members(const MatchEntry& entry, int out[3])
{
    // The output order differs from the stored one: background comes second here, frame last.
    out[0] = PlayerIconResource::member(PlayerIconResource::kPicture, entry.decorationBytes[0]);
    out[1] = PlayerIconResource::member(PlayerIconResource::kBackground, entry.decorationBytes[2]);
    out[2] = PlayerIconResource::member(PlayerIconResource::kFrame, entry.decorationBytes[1]);
}

} // namespace Nubi::P2P
