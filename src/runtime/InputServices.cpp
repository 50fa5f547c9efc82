#include "runtime/InputServices.h"

#include "runtime/SubThread.h"
#include "runtime/UserIdManager.h"
#include "runtime/UserIdTable.h"

bool inputUserServicesCreate()
{
    inputUserServicesRelease();
    UserIdManager* manager = new UserIdManagerWin;
    if (manager->initialize() != UserIdManager::kOk) {
        delete manager;
        return false;
    }
    userIdManager = manager;
    userIdTable = new UserIdTable(manager);
    userIdTable->sync();
    return true;
}

void inputUserServicesUpdate()
{
    // The loading-time thread polls input too while the main thread is blocked; the table
    // (its map, the names it reads and its listeners) belongs to the main thread alone.
    if (userIdTable && subThreadCallerIsMain()) userIdTable->pollSignIn();
}

void inputUserServicesRelease()
{
    delete userIdTable;
    userIdTable = nullptr;
    delete userIdManager;
    userIdManager = nullptr;
}

bool inputUserServicesExist()
{
    return userIdTable != nullptr;
}
