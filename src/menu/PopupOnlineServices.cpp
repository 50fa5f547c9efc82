/*
 * Holds the program-wide pointer to the installed services, which it does not own, and a static
 * base-class object that answers while that pointer is null.
 */
#include "menu/PopupOnlineServices.h"

#include "runtime/PlayerSaveFile.h"

namespace {

PopupOnlineServices leastServices;
PopupOnlineServices* installed = nullptr;

} // namespace

PopupOnlineServices* popupOnlineServices() { return installed ? installed : &leastServices; }

void popupSetOnlineServices(PopupOnlineServices* services) { installed = services; }

bool PopupOnlineServices::storeData() { return PlayerSaveFile::store(); }
