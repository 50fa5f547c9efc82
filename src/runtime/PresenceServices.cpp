#include "runtime/PresenceServices.h"

#include "runtime/SystemInit.h"

namespace {

PresenceServices g_builtIn;
PresenceServices* g_installed = nullptr;

} // namespace

const char16_t* PresenceServices::systemText(int index)
{
    return systemTextWide(index);
}

// No player save data is loaded yet.
bool PresenceServices::firstPlayerRatings(int*, int*) { return false; }

// No user table exists yet.
bool PresenceServices::askPrimaryUser() { return false; }

PresenceServices& presenceServices()
{
    return g_installed ? *g_installed : g_builtIn;
}

void setPresenceServices(PresenceServices* services)
{
    g_installed = services;
}
