#pragma once

#include <string>

// The guide captions of the keyboard, drawn from the pad's caption sheet: each round button
// mark of the pad (A, B, X, Y, S for start, 5 for the cabinet's fifth button, which a pad does
// not have) becomes a key cap of the keyboard key that is the same cabinet button by default
// (Z, X, A, S, Return for start, D for the fifth), at the same place, so
// the two sheets show the same actions row for row and only the marks differ. The recipe
// (".keycaps") names the pad sheet beside it: "pad button_captions.dds.svg".
namespace KeyCaptions {

// The pad sheet's file name from the recipe text; false with "line N: reason" otherwise.
bool parseRecipe(const std::string& text, std::string& padSheet, std::string* error);

// The key cap label of the keyboard key for a pad mark's letter, from the game's default
// key table; empty when the letter is not a pad button the sheet may show.
std::string keyOfPadMark(const std::string& letter);

// The keyboard's sheet from the pad's SVG. False with the reason when the pad sheet has no
// mark, a round mark without its letter, or a letter that is no pad button.
bool fromPadSheet(const std::string& padSvg, std::string& keysSvg, std::string* error);

} // namespace KeyCaptions
