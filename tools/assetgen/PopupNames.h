#pragma once

#include "formats/MtxWriter.h"

#include <string>
#include <vector>

// The names of the hometown and affiliation codes (a ".names" file beside the popup text
// table's ".messages" source): one section per kind, one "<code> <name>" line per code in
// code order. The names go into the table at the entries the game's own mapping gives each
// code, so the text of a code and its entry cannot disagree; the region-name pictures are
// drawn from the same lines.
namespace PopupNames {

struct Names {
    std::vector<std::string> hometowns;     // codes 0-182
    std::vector<std::string> affiliations;  // codes 1-15
};

// Read a ".names" source; false with the line and reason of the first fault (a code out of
// order, a missing or repeated name, a name longer than 8 characters or outside printable
// ASCII, a count that is not the codes').
bool parse(const std::string& text, Names& names, std::string* error);

// Write the names into row 0 of the table. Every entry they go to must be an empty message
// of the source, so a word written by hand is never replaced unseen.
bool fill(const Names& names, std::vector<Formats::MtxRow>& rows, std::string* error);

} // namespace PopupNames
