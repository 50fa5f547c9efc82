#include "online/LobbyTexts.h"

#include <cstdint>

namespace {

constexpr int kNoneEntry = 74;
constexpr int kHometownCodes = 183;
constexpr int kAffiliationBase = 387;

// The hometown texts do not stand in code order: those of codes 19 and 20 come before those
// of 16 to 18, and that of code 100 before those of 48 to 99.
constexpr int hometownEntry(int code)
{
    if (code <= 0) return kNoneEntry;
    if (code <= 15) return code + 26;
    if (code <= 18) return code + 28;
    if (code <= 20) return code + 23;
    if (code <= 47) return code + 26;
    if (code <= 99) return code + 29;
    if (code == 100) return 76;
    return code + 28;
}

struct HometownTable {
    uint32_t entries[kHometownCodes];
    constexpr HometownTable() : entries()
    {
        for (int code = 0; code < kHometownCodes; ++code) entries[code] = static_cast<uint32_t>(hometownEntry(code));
    }
};

constexpr HometownTable kHometowns;

} // namespace

int internetHometownTextId(int code)
{
    if (code < 0 || code >= kHometownCodes) return kNoneEntry;
    return static_cast<int>(kHometowns.entries[code]);
}

int internetAffiliationTextId(int code)
{
    if (code < 1 || code > 15) return kNoneEntry;
    return kAffiliationBase + code;
}
