/*
 * Fills one replay player's fields from a raw record, bounding the name copy and checking values
 * before they index a table.
 */
#include "ranking/PlayerData.h"

#include "ranking/ViewText.h"

#include <cstring>

void PlayerData::setName(const char16_t* text, int length)
{
    viewTextCopy(name, kNameUnits, text, length < 0 ? 0 : static_cast<size_t>(length));
}

void PlayerData::fillFromRecord(const Nubi::Replay::ReplayPlayerBlock& block)
{
    valid = 1;
    computer = block.computer != 0 ? 1 : 0;
    std::memcpy(name, block.name, sizeof name);
    // A name that filled its field keeps a terminator of its own.
    name[kNameUnits - 1] = 0;
    static constexpr int kTeams[] = {4, 0, 1, 2, 3};
    if (block.team < 5) team = kTeams[block.team];
    reserved = 0;
    if (block.character < 24) character = block.character;
    // Masking keeps the slot in 0-7, so a stored 9 becomes 1.
    slot = block.rosterSlot & 7;
    comLevel = block.computer;
}
