#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Writer of the game's text tables (".mtx"): the exact inverse of ResText, and the reader
// of the readable sources the tables are made from.
//
// Source text (UTF-8): lines starting with '#' are comments and blank lines are skipped; a
// line "[row]" (optionally "[row anything]") starts the next row; every other line is one
// message of the current row. Inline tags are written as names in braces:
//   {br} newline          {clear} page clear       {pause} wait for the owner
//   {end} end here        {nop} nothing            {default-color}
//   {color:N} palette colour N    {speed:N} frames per character    {delay:N} wait N frames
//   {placeholder:N} {placeholder2:N} a spot that fillPlaceholder overwrites
//   {} nothing (a line "{}" is an empty message)    {{ a literal '{'
// Characters outside the basic multilingual plane and the tag range 0xF800-0xF8FF are
// refused; every message gets its end tag.
namespace Formats {

using MtxRow = std::vector<std::u16string>;

struct MtxOptions {
    uint32_t headerWord = 0;
    bool appendEndTags = true;  // off only for fixtures of broken tables
};

// The ".mtx" file of the rows. Needs at least one message; rows may be empty.
std::vector<uint8_t> buildMtx(const std::vector<MtxRow>& rows, const MtxOptions& options = {});

// Read a source into rows; false with a message naming the line on the first error.
bool parseMtxSource(const std::string& source, std::vector<MtxRow>& rows, std::string* error);

// One message's tags and text from its source form (as one message line).
bool parseMtxMessage(const std::string& line, std::u16string& message, std::string* error);

// The code points of UTF-8 text; false on malformed, overlong or cut sequences.
bool decodeUtf8(const std::string& text, std::vector<uint32_t>& codePoints);

} // namespace Formats
