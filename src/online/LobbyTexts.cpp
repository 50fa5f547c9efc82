#include "online/LobbyTexts.h"

namespace {

constexpr int kHometownCodes = 183;
// The grades take the entries 211-270; the affiliations follow them.
constexpr int kAffiliationFirstEntry = 271;

} // namespace

int internetHometownTextId(int code)
{
    if (code < 0 || code >= kHometownCodes) return 0;
    return code;
}

int internetAffiliationTextId(int code)
{
    if (code < 0 || code > 255) return kAffiliationFirstEntry;
    return kAffiliationFirstEntry + code;
}

bool lobbyPopupText(int entry, char16_t* out, int capacity)
{
    (void)entry;
    if (out && capacity > 0) out[0] = 0;
    return false;
}
