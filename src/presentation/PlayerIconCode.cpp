#include "presentation/PlayerIconCode.h"

#include "menu/PlayerIconResource.h"
#include "online/MatchSettings.h"
#include "runtime/PlayerTable.h"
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
    const uint8_t* d = kDefaults[character >= 0 && character < 24 ? character : 0];
    return Icon{d[0], d[2], d[1]};
}

void PlayerIconCode::fill(MatchEntry& entry, int sceneKind, int matchKind, const uint32_t* profileFlags2)
{
    Icon icon{};
    if (sceneKind == SceneKind::Versus && (entry.slotFlags & kSlotComputerMask) == 0 &&
        (matchKind == MatchKind::Legacy || matchKind == MatchKind::Network || matchKind == MatchKind::Replay))
        return;  // the entry came with its icon
    if ((entry.slotFlags & kSlotComputerMask) != 0 || sceneKind == SceneKind::Roster || !profileFlags2) {
        // Computers and remote players, the roster's numbered players and a person with no
        // saved player data show the character's own icon.
        icon = defaultIcon(entry.character);
    } else {
        icon.picture = static_cast<uint8_t>(*profileFlags2 >> 7);
        icon.background = static_cast<uint8_t>(*profileFlags2 >> 15);
        icon.frame = static_cast<uint8_t>(*profileFlags2 >> 23);
    }
    entry.decorationBytes[0] = icon.picture;
    entry.decorationBytes[1] = icon.frame;
    entry.decorationBytes[2] = icon.background;
}

const uint32_t* PlayerIconCode::savedIcon(int player, int sceneKind, int matchKind)
{
    if (sceneKind == SceneKind::Versus && matchKind == MatchKind::Ordinary) {
        // A local versus seats several people at the cabinet: each shows the icon saved in
        // the player data of the user at its slot, as its name plate shows that user's name
        // (the owner's icon, shown in endless play, was missing here).
        const PlayerTableEntry* record = playerTableFindBySlot(player);
        return record && record->userId != 0 ? &record->game.profileFlags2 : nullptr;
    }
    // Every other match has one local person, the start-up user of entry 0.
    return &playerTable.entries[0].game.profileFlags2;
}

void PlayerIconCode::fillForSlot(MatchEntry& entry, int player, int sceneKind, int matchKind)
{
    fill(entry, sceneKind, matchKind, savedIcon(player, sceneKind, matchKind));
}

void PlayerIconCode::members(const MatchEntry& entry, int out[3])
{
    out[0] = PlayerIconResource::member(PlayerIconResource::kPicture, entry.decorationBytes[0]);
    out[1] = PlayerIconResource::member(PlayerIconResource::kBackground, entry.decorationBytes[2]);
    out[2] = PlayerIconResource::member(PlayerIconResource::kFrame, entry.decorationBytes[1]);
}

} // namespace Nubi::P2P
