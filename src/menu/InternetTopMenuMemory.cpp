/*
 * Holds the menu state that outlives single screens as plain globals, with functions that put
 * groups of it back to their starting values. internetResetMenuState is the widest reset and calls
 * the two smaller ones.
 */
#include "menu/InternetTopMenuMemory.h"

#include "online/NetworkManager.h"
#include "online/NetworkRadioManager.h"

int32_t internetMenuLastCursor = 0;
int32_t internetMenuTransition = 0;
int32_t clubPrevTransition = 0;
int32_t clubRuleFamily = 0;
bool roomSettingsSaved = false;
bool clubMemberLeftNotice = false;
int32_t mydataMenuCursor = 0;
uint8_t mydataMenuFirstEntry = 1;
uint8_t radioManagerOwnedByMenu = 0;
int32_t kansyouTabIndex = 0;
int32_t kansyouSavedSoundEntry = 0;
uint8_t kansyouBackFromStaffRoll = 0;
uint8_t replayReturnPending = 0;
int32_t replayReturnTop = 0;
int32_t replayReturnCursor = 0;
void (*replayListsRelease)() = nullptr;

void internetTopMenuMemoryClear()
{
    internetMenuLastCursor = 0;
    internetMenuTransition = 0;
}

void mydataViewingMemoryClear()
{
    kansyouTabIndex = 0;
    kansyouSavedSoundEntry = 0;
    kansyouBackFromStaffRoll = 0;
    replayReturnPending = 0;
    replayReturnTop = 0;
    replayReturnCursor = 0;
    // The hook itself stays set, so a later clear calls it again.
    if (replayListsRelease) replayListsRelease();
}

bool internetResetMenuState(bool force)
{
    if (!force) {
        const NetworkManager* net = networkManager;
        // Any missing link, or an empty result queue, leaves all state as it was.
        if (!net || !net->results || net->results->empty()) return false;
    }
    internetTopMenuMemoryClear();
    clubPrevTransition = 0;
    clubRuleFamily = 0;
    roomSettingsSaved = false;
    clubMemberLeftNotice = false;

    bool deleted = false;
    // The singleton is destroyed only if the flag says a my-data menu made it; clearing the flag
    // stops a second reset from destroying it again.
    if (radioManagerOwnedByMenu == 1) {
        NetworkRadioManager::destroyInstance();
        radioManagerOwnedByMenu = 0;
        deleted = true;
    }
    mydataMenuCursor = 0;
    mydataMenuFirstEntry = 1;
    mydataViewingMemoryClear();
    return deleted;
}
