#pragma once

#include "PieceAtlas.h"
#include "menu/PlayerIconResource.h"

#include <string>
#include <vector>

// Pictures for player icons and character pictures, drawn in the skin's look: the icon
// archives hold backgrounds (entries 0-29), character pictures (30-185) and frames
// (186-215) of one size, each the part the icon-part table (IconParts.h) names; the
// character-picture archive holds one large picture per entry. Characters are blobs of the
// five piece colours with their marks and a face that changes with the index.
namespace PlayerIcons {

struct Recipe {
    enum class Kind { Icons, Pictures } kind = Kind::Icons;
    int size = 128;          // square side in texels
    int count = 0;           // pictures only
    int first = 0;           // pictures only: the character of the first picture
    int character = -1;      // pictures only: every picture shows this character (else picture i shows character first + i)
    bool resultOrder = false;  // pictures only: picture i shows the character whose result picture entry is i
    std::string style;       // the ".pieces" source whose look they take (relative to the source tree)
};

// Read a recipe: "kind icons|pictures", "size N", "count N", "first N" and "character N"
// (pictures; 0-155), "code kNN" (pictures: every picture shows the character of that code;
// "kNN_2p" the same character), "order result" (pictures: the members in the order the
// result windows read them), "style PATH".
// False with "line N: reason" on the first error.
bool parseRecipe(const std::string& text, Recipe& recipe, std::string* error);

// The character picture i of a pictures recipe shows.
int characterOfPicture(const Recipe& recipe, int i);

// The character whose per-character archives carry a code ("k04"), by the game's code
// table; -1 for a code no character has.
int characterOfCode(const std::string& code);

// Every picture of the archive, in entry order.
std::vector<Formats::RgbaImage> paint(const Recipe& recipe, const PieceAtlas::Style& style);

// The character pictures of the icon archives (the game's member table).
constexpr int kCharacters = PlayerIconResource::kPartCount[PlayerIconResource::kPicture];

} // namespace PlayerIcons
