#include "runtime/InputServices.h"

namespace {
bool g_made = false;
}

// No user-id services exist yet: the pair is only marked as made and released.
bool inputUserServicesCreate()
{
    g_made = true;
    return true;
}

void inputUserServicesUpdate() {}

void inputUserServicesRelease() { g_made = false; }

bool inputUserServicesExist() { return g_made; }
