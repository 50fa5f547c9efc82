/*
 * Commits save data through the extended save utility when an instance exists, and otherwise
 * stores the player save file directly.
 */
#include "menu/SaveDataCommit.h"

#include "runtime/ExtSaveDataUtility.h"
#include "runtime/PlayerSaveFile.h"

void saveDataCommit()
{
    if (ExtSaveDataUtility* utility = ExtSaveDataUtility::instance()) {
        utility->requestCommit();
        return;
    }
    PlayerSaveFile::store();
}
