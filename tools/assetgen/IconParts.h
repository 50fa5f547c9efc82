#pragma once

#include "formats/MtxWriter.h"

#include <cstdint>
#include <string>
#include <vector>

// The one table of the player icon's parts: what each frame, character picture and
// background is called on the icon tab and what it looks like. The icon-name text table
// ("vost/text/mydata/myiconJapanese.mtx") and the icon archives' pictures are both made
// from it, so a part's name and its picture cannot disagree.
//
// Character pictures: each character's own icon (the picture a match shows for it) is that
// character smiling; the character's other five faces take the free pictures below 144 in
// character order; pictures 144-155 are things. The roster's names and colour order are the
// character select's.
namespace IconParts {

constexpr int kFrames = 30;
constexpr int kPictures = 156;
constexpr int kBackgrounds = 30;
constexpr int kCharacters = 24;
constexpr int kFaces = 6;
constexpr int kThings = 12;

// The roster's names, by character index.
extern const char* const kCharacterNames[kCharacters];

enum class Face : int { Smiling, Cheering, Thinking, Winking, Surprised, Sleepy };
enum class Thing : int { RedPiece, GreenPiece, BluePiece, YellowPiece, PurplePiece, GarbagePiece, Crown, Trophy, Star, Moon, Sun, Cloud };

// What a character picture shows: a character with a face, or a thing.
struct Picture {
    int character = -1;  // 0-23, or -1 for a thing
    Face face = Face::Smiling;
    Thing thing = Thing::RedPiece;
};
Picture picture(int index);

// Frames: a metal (0 silver, 1 gold, 2 ruby) and a style (ten, in name order).
enum class FrameStyle : int { Plain, Round, Square, Double, Dotted, Striped, Star, Heart, Leaf, Wave };
struct Frame {
    int metal = 0;
    FrameStyle style = FrameStyle::Plain;
    uint32_t colour = 0;  // 0xRRGGBB of the metal
};
Frame frame(int index);

// Backgrounds: a sky-to-ground wash of two colours and a motif over it.
enum class Motif : int { Plain, Stripes, Dots, Waves, Stars, Bands, Blocks };
struct Background {
    const char* name;
    uint32_t top, bottom;  // 0xRRGGBB
    Motif motif;
};
const Background& background(int index);

// The shown names, one per part.
std::string frameName(int index);
std::string pictureName(int index);
std::string backgroundName(int index);

// The icon-name text table: row 0 the frames, row 1 the pictures, row 2 the backgrounds.
std::vector<Formats::MtxRow> nameRows();

} // namespace IconParts
