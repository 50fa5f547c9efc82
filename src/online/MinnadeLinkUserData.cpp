/*
 * Defines the shared pointer, which starts null until an exchange is installed.
 */
#include "online/MinnadeLinkUserData.h"

MinnadeLinkUserData* minnadeLinkUserData = nullptr;
