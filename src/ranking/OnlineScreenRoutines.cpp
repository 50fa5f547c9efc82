/*
 * Picks image frames for character and tag codes, and copies out or checks the saved room rule
 * block.
 */
#include "ranking/OnlineScreenRoutines.h"

#include "menu/RoomRuleTable.h"

#include <cstring>

int32_t roomOptionBlock[kRoomOptionWords] = {};
int32_t savedFamily = 0;

int internetCharaFrame(int character) { return character >= 1 && character <= 23 ? character : 0; }

int internetUserTagFrame(int code) { return code >= 0 && code <= 10 ? code : -1; }

int32_t roomOptionCopyBlock(int32_t* buffer)
{
    // A null buffer skips the copy but still gets the family.
    if (buffer) std::memcpy(buffer, roomOptionBlock, sizeof roomOptionBlock);
    return savedFamily;
}

bool roomOptionBlockUsable(const int32_t* block)
{
    if (!block) return false;
    const int32_t rows = block[kRoomOptionRowCountWord];
    // Bounds the loop's reads: at 9 rows the last is word 54 + 8 = 62, the block's end. Zero rows
    // pass.
    if (rows < 0 || rows > kRoomRuleMaxRows) return false;
    for (int32_t i = 0; i < rows; ++i) {
        const int32_t entry = block[kRoomOptionEntryWords + i];
        if (entry < 0 || entry >= kRoomRuleEntries) return false;
    }
    return true;
}
