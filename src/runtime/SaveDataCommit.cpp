#include "runtime/SaveDataCommit.h"

#include "runtime/ExtSaveDataUtility.h"
#include "runtime/PlayerSaveFile.h"

void saveDataCommit()
{
    if (ExtSaveDataUtility* utility = ExtSaveDataUtility::instance()) {
        utility->requestCommit();
        return;
    }
    // Without the utility nothing would try again: a busy writer is waited for.
    if (!PlayerSaveFile::store()) PlayerSaveFile::storeAndFlush();
}
