/*
 * Holds the shared link pointer, null at start; MinnadeSelectRelay tests it before each use.
 */
#include "setup/MinnadeLinkUserData.h"

MinnadeLinkUserData* minnadeLinkUserData = nullptr;
