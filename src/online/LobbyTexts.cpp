/*
 * Maps hometown and affiliation codes to popup text entries, hometowns through a table filled at
 * compile time from hometownEntry, and copies an entry's words into a caller's buffer.
 */
#include "online/LobbyTexts.h"

#include "graphic/ResText.h"
#include "graphic/TextCodes.h"

#include <cstdint>

namespace {

constexpr int kAffiliationBase = 387;

// The hometown texts do not stand in code order: those of codes 19 and 20 come before those
// of 16 to 18, and that of code 100 before those of 48 to 99.
constexpr int hometownEntry(int code)
{
    if (code <= 0) return kLobbyNoneTextEntry;
    if (code <= 15) return code + 26;
    if (code <= 18) return code + 28;
    // Codes 19 and 20 give 42 and 43, between 41 for code 15 and 44 for code 16.
    if (code <= 20) return code + 23;
    if (code <= 47) return code + 26;
    if (code <= 99) return code + 29;
    // Code 100 sits just before code 48's 77, so 99 gives 128 and 101 goes on at 129.
    if (code == 100) return 76;
    return code + 28;
}

struct HometownTable {
    uint32_t entries[kLobbyHometownCodes];
    constexpr HometownTable() : entries()
    {
        for (int code = 0; code < kLobbyHometownCodes; ++code) entries[code] = static_cast<uint32_t>(hometownEntry(code));
    }
};

constexpr HometownTable kHometowns;

} // namespace

int lobbyHometownTextEntry(int code)
{
    if (code < 0 || code >= kLobbyHometownCodes) return kLobbyNoneTextEntry;
    return static_cast<int>(kHometowns.entries[code]);
}

int lobbyAffiliationTextEntry(int code)
{
    if (code < 1 || code > kLobbyAffiliationCodes) return kLobbyNoneTextEntry;
    return kAffiliationBase + code;
}

void lobbyPopupText(const ResText* table, int entry, char16_t* out, int capacity)
{
    if (!out || capacity <= 0) return;
    out[0] = 0;
    const char16_t* text = table ? table->message(0, entry) : nullptr;
    if (!text) return;
    int i = 0;
    // The table's end is tested before text[i] is read, and capacity - 1 keeps a unit for the
    // terminator.
    for (; text + i < table->textEnd() && text[i] && text[i] != TextCode::kTagEnd && i < capacity - 1; ++i)
        out[i] = text[i];
    out[i] = 0;
}
