/*
 * Turns the index of a frame, picture or background into its look and its name. Frames are
 * computed from the index, backgrounds are read from a fixed table, and pictures come from a table
 * built on first use around the characters' default icons. The name functions go through the same
 * lookups as the looks, and nameRows() collects their results for the text table. An index out of
 * range falls back to a default part instead of failing.
 */
#include "IconParts.h"

#include "presentation/PlayerIconCode.h"

#include <array>

namespace IconParts {

// The position is the character index also given to defaultIcon(), so moving a name puts it on
// another character's picture. Too few names would still compile and leave null pointers that
// pictureName() would read.
const char* const kCharacterNames[kCharacters] = {
    "Pim",  "Tobo", "Rilla", "Mizu", "Kaspo", "Nell", "Quor", "Bixi", "Oda",  "Vell", "Juno", "Fenn",
    "Arlo", "Sima", "Toru",  "Wren", "Lumo",  "Ziva", "Cade", "Hopi", "Rune", "Mako", "Elby", "Dax"};

namespace {

// Indexed by the value of Face, so the order must follow that enum; the thing names follow Thing
// in the same way.
const char* const kFaceNames[kFaces] = {"Smiling", "Cheering", "Thinking", "Winking", "Surprised", "Sleepy"};
const char* const kThingNames[kThings] = {"Red Piece", "Green Piece", "Blue Piece", "Yellow Piece",
                                          "Purple Piece", "Garbage Piece", "Crown", "Trophy",
                                          "Star", "Moon", "Sun", "Cloud"};
const char* const kMetalNames[3] = {"Silver", "Gold", "Ruby"};
// Indexed by metal together with kMetalNames, so the two must keep one order.
constexpr uint32_t kMetalColours[3] = {0xB8C0CC, 0xE8B020, 0xC8283C};
// Indexed by the value of FrameStyle.
const char* const kFrameStyleNames[10] = {"Plain", "Round",   "Square", "Double", "Dotted",
                                          "Striped", "Star",  "Heart",  "Leaf",   "Wave"};

// Each background's colours say its name: a sky is blue, a forest green, a night dark.
const Background kBackgroundLooks[kBackgrounds] = {
    {"Sky", 0x9BD4F5, 0x4A9BE0, Motif::Dots},       {"Sea", 0x3A8FD0, 0x16507E, Motif::Waves},
    {"Grass", 0x9AD67A, 0x3E8E3A, Motif::Stripes},  {"Sand", 0xF4DDA6, 0xD8B06A, Motif::Dots},
    {"Snow", 0xF6FAFE, 0xD2DEEA, Motif::Dots},      {"Dusk", 0xF08A5D, 0x5E3C8C, Motif::Plain},
    {"Night", 0x1A2142, 0x0B1026, Motif::Stars},    {"Dawn", 0xFFD7A8, 0xF49AB4, Motif::Plain},
    {"Rose", 0xF8B4C8, 0xD8457A, Motif::Dots},      {"Lemon", 0xFFF38A, 0xF0CC30, Motif::Stripes},
    {"Mint", 0xC2F2DC, 0x5CC89C, Motif::Stripes},   {"Lilac", 0xDCCAF2, 0xA482D6, Motif::Dots},
    {"Peach", 0xFFD6BA, 0xF49C72, Motif::Plain},    {"Slate", 0x8490A4, 0x4A5466, Motif::Blocks},
    {"Ember", 0xF46A36, 0x9A2218, Motif::Dots},     {"Forest", 0x3E8050, 0x173C22, Motif::Stripes},
    {"Harbour", 0x6A9CC0, 0x28506E, Motif::Waves},  {"Meadow", 0xD2EC90, 0x84BC58, Motif::Dots},
    {"Canyon", 0xE08E58, 0x8A4024, Motif::Bands},   {"Glacier", 0xE2F6FC, 0x86CCE6, Motif::Blocks},
    {"Orchard", 0xBCE08A, 0x6E9E3C, Motif::Dots},   {"Lagoon", 0x58D8CC, 0x158C96, Motif::Waves},
    {"Market", 0xF4BC5A, 0xC4623A, Motif::Stripes}, {"Garden", 0xB4E68A, 0x4E9A48, Motif::Dots},
    {"Tower", 0xBCC4D4, 0x646E88, Motif::Blocks},   {"Bridge", 0xE8A070, 0x4E5E82, Motif::Bands},
    {"Station", 0xA8B2C2, 0x404A5C, Motif::Blocks}, {"Festival", 0xFF8494, 0xFFCC56, Motif::Stars},
    {"Stardust", 0x2E2460, 0x0E0A2C, Motif::Stars}, {"Rainbow", 0xF0F4FA, 0xF0F4FA, Motif::Bands},
};

// The table of pictures, worked out once: the characters' own icons first, then the other
// faces in order, then the things.
struct PictureTable {
    std::array<Picture, kPictures> pictures{};
    PictureTable()
    {
        // Marks the slots held by a character's own icon, so that the other faces flow around
        // them.
        std::array<bool, kPictures> taken{};
        // This pass has to finish first, because an own icon may sit at any slot the next pass
        // would otherwise fill. The default icons must be distinct and below 144: 24 own icons and
        // 24 x 5 other faces fill exactly 144 slots.
        for (int c = 0; c < kCharacters; ++c) {
            const int own = Nubi::P2P::PlayerIconCode::defaultIcon(c).picture;
            pictures[size_t(own)] = Picture{c, Face::Smiling, Thing::RedPiece};
            taken[size_t(own)] = true;
        }
        int next = 0;
        for (int c = 0; c < kCharacters; ++c)
            for (int f = 1; f < kFaces; ++f) {
                while (taken[size_t(next)]) ++next;
                // If slots 0 and 3 were own icons, character 0 would get Cheering at 1, Thinking
                // at 2 and Winking at 4.
                pictures[size_t(next)] = Picture{c, Face(f), Thing::RedPiece};
                taken[size_t(next)] = true;
            }
        // The things take the last 12 slots, 144 to 155; character -1 is what tells them from
        // faces.
        for (int t = 0; t < kThings; ++t) pictures[size_t(kPictures - kThings + t)] = Picture{-1, Face::Smiling, Thing(t)};
    }
};

const PictureTable& pictureTable()
{
    // Built on the first call and kept for the rest of the run, so it does not depend on the order
    // in which globals are initialised.
    static const PictureTable table;
    return table;
}

} // namespace

Picture picture(int index)
{
    // The default Picture is a thing, so a bad index shows and is named as "Red Piece".
    return index >= 0 && index < kPictures ? pictureTable().pictures[size_t(index)] : Picture{};
}

Frame frame(int index)
{
    if (index < 0 || index >= kFrames) index = 0;
    // The tens give the metal and the units the style: 17 is metal 1 and style 7, "Gold Heart". A
    // bad index has already become 0, "Silver Plain".
    return Frame{index / 10, FrameStyle(index % 10), kMetalColours[index / 10]};
}

const Background& background(int index)
{
    // The reference points into the constant table, so it stays valid; a bad index gives the first
    // entry, "Sky".
    return kBackgroundLooks[index >= 0 && index < kBackgrounds ? index : 0];
}

std::string frameName(int index)
{
    const Frame f = frame(index);
    return std::string(kMetalNames[f.metal]) + " " + kFrameStyleNames[int(f.style)];
}

std::string pictureName(int index)
{
    const Picture p = picture(index);
    // Must come before the character lookup, which -1 would send outside the name array.
    if (p.character < 0) return kThingNames[int(p.thing)];
    return std::string(kCharacterNames[p.character]) + " " + kFaceNames[int(p.face)];
}

std::string backgroundName(int index) { return background(index).name; }

std::vector<Formats::MtxRow> nameRows()
{
    // Widens byte by byte, which is right only for ASCII. An accented letter in UTF-8 would become
    // two wrong characters.
    const auto wide = [](const std::string& s) { return std::u16string(s.begin(), s.end()); };
    std::vector<Formats::MtxRow> rows(3);
    // The column in each row is the part's index, so names must be added in index order with none
    // left out.
    for (int i = 0; i < kFrames; ++i) rows[0].push_back(wide(frameName(i)));
    for (int i = 0; i < kPictures; ++i) rows[1].push_back(wide(pictureName(i)));
    for (int i = 0; i < kBackgrounds; ++i) rows[2].push_back(wide(backgroundName(i)));
    return rows;
}

} // namespace IconParts
