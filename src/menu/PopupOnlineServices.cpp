#include "menu/PopupOnlineServices.h"

namespace {

PopupOnlineServices leastServices;
PopupOnlineServices* installed = nullptr;

} // namespace

PopupOnlineServices* popupOnlineServices() { return installed ? installed : &leastServices; }

void popupSetOnlineServices(PopupOnlineServices* services) { installed = services; }
