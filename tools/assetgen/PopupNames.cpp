/*
 * Reads a two-section list of names and puts each name into the first row of a message table.
 * `parse` checks the form, order and count of the source while collecting the names; `fill` then
 * asks the lobby mapping for each code's entry and writes the name there. Both keep the same
 * numbering: a hometown's code is its index, an affiliation's code is its index plus one. `fill`
 * copies the characters without checking them, so it relies on names that passed `parse`.
 */
#include "PopupNames.h"

#include "online/LobbyTexts.h"

#include <set>
#include <sstream>

namespace PopupNames {

namespace {

constexpr size_t kLongestName = 8;  // what the replay profile panel's box holds

bool failAt(int line, const std::string& why, std::string* error)
{
    if (error) *error = "line " + std::to_string(line) + ": " + why;
    return false;
}

// ASCII only, so the size in bytes is also the number of characters, and `fill` can widen each
// byte to one UTF-16 unit.
bool plainName(const std::string& name)
{
    if (name.empty() || name.size() > kLongestName || name.front() == ' ' || name.back() == ' ') return false;
    for (unsigned char c : name)
        if (c < 0x20 || c > 0x7E || c == '{') return false;
    return true;
}

} // namespace

bool parse(const std::string& text, Names& names, std::string* error)
{
    names = {};
    std::istringstream in(text);
    std::string line;
    std::vector<std::string>* section = nullptr;
    int first = 0;
    // One set serves both sections, so a name cannot be a hometown and an affiliation at once.
    std::set<std::string> seen;
    int number = 0;
    while (std::getline(in, line)) {
        ++number;
        // getline leaves the '\r' of a CRLF ending, which would spoil the heading comparison and
        // the last character of a name.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() || line[0] == '#') continue;
        if (line == "[hometowns]" || line == "[affiliations]") {
            const bool hometowns = line == "[hometowns]";
            section = hometowns ? &names.hometowns : &names.affiliations;
            if (!section->empty()) return failAt(number, "the section " + line + " comes twice", error);
            first = hometowns ? 0 : 1;
            continue;
        }
        if (!section) return failAt(number, "a name before [hometowns] or [affiliations]", error);
        const size_t space = line.find(' ');
        if (space == std::string::npos) return failAt(number, "expected \"<code> <name>\"", error);
        const std::string code = line.substr(0, space);
        const std::string name = line.substr(space + 1);
        const int expected = first + static_cast<int>(section->size());
        // The count of names so far gives the next code: after two affiliations, 1 + 2 accepts
        // only 3. Comparing as text also refuses "03".
        if (code != std::to_string(expected)) return failAt(number, "expected code " + std::to_string(expected), error);
        if (!plainName(name)) return failAt(number, "a name is 1-" + std::to_string(kLongestName) + " printable ASCII characters without braces", error);
        if (!seen.insert(name).second) return failAt(number, "\"" + name + "\" names two codes", error);
        section->push_back(name);
    }
    if (names.hometowns.size() != size_t(kLobbyHometownCodes))
        return failAt(number, "[hometowns] needs codes 0-" + std::to_string(kLobbyHometownCodes - 1), error);
    if (names.affiliations.size() != size_t(kLobbyAffiliationCodes))
        return failAt(number, "[affiliations] needs codes 1-" + std::to_string(kLobbyAffiliationCodes), error);
    return true;
}

bool fill(const Names& names, std::vector<Formats::MtxRow>& rows, std::string* error)
{
    auto put = [&](int entry, const std::string& name, const char* kind, int code) {
        // A written entry is no longer empty, so two codes mapped to one entry stop here too.
        // Names put before a failure stay in the row.
        if (rows.empty() || entry < 0 || size_t(entry) >= rows[0].size() || !rows[0][size_t(entry)].empty()) {
            if (error)
                *error = std::string(kind) + " " + std::to_string(code) + " goes to entry " + std::to_string(entry) +
                         ", which the messages must hold as an empty message ({})";
            return false;
        }
        rows[0][size_t(entry)] = std::u16string(name.begin(), name.end());
        return true;
    };
    for (size_t code = 0; code < names.hometowns.size(); ++code)
        if (!put(lobbyHometownTextEntry(int(code)), names.hometowns[code], "hometown", int(code))) return false;
    for (size_t i = 0; i < names.affiliations.size(); ++i)
        if (!put(lobbyAffiliationTextEntry(int(i) + 1), names.affiliations[i], "affiliation", int(i) + 1)) return false;
    return true;
}

} // namespace PopupNames
