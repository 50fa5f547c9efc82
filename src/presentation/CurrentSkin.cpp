#include "presentation/CurrentSkin.h"

#include "platform/AssetReport.h"

#include <cstring>

namespace Nubi::P2P {

CurrentSkin currentSkin;

namespace {

constexpr const char* kBuiltInFiles[kBuiltInSkins] = {
    "nubi/nubi2P/nubi_tide.dat",  "nubi/nubi2P/nubi_blaze.dat", "nubi/nubi2P/nubi_retro.dat",
    "nubi/nubi2P/nubi_season.dat", "nubi/nubi2P/nubi_glyph.dat", "nubi/nubi2P/nubi_pixel.dat",
    "nubi/nubi2P/nubi_plain.dat", "nubi/nubi2P/nubi_pill.dat",  "nubi/nubi2P/nubi_crayon.dat",
    "nubi/nubi2P/nubi_kbd.dat",   "nubi/nubi2P/nubi_murk.dat",  "nubi/nubi2P/nubi_brick.dat",
    "nubi/nubi2P/nubi_face.dat",  "nubi/nubi2P/nubi_dash.dat",  "nubi/nubi2P/nubi_handy.dat",
};

// Skin 0's eye anchors: the fallback of every skin, and the model the others are drawn on.
constexpr int8_t kTideEyes[kEyeTableBytes] = {
    -8, -23, 7, -8, -8, 8, -23, -8, -8, -24, 7, -9, -8, 7, -23, -9,
    -8, -21, 6, -7, -8, 8, -22, -7, -8, -19, 5, -7, -8, 4, -20, -8,
    -8, -22, 6, -8, -8, 8, -23, -8, -8, -23, 7, -8, -8, 8, -23, -8,
    -8, -24, 7, -9, -8, 7, -23, -9, -8, -21, 6, -7, -8, 8, -22, -7,
    -8, -19, 4, -6, -8, 5, -20, -9, -8, -22, 6, -8, -8, 7, -23, -8,
    -6, -23, 7, -5, -10, 8, -22, -10, -6, -23, 7, -5, -9, 7, -23, -10,
    -6, -21, 6, -5, -9, 8, -22, -8, -7, -22, 6, -6, -10, 7, -22, -10,
    -7, -22, 7, -5, -10, 7, -22, -10, -8, -23, 8, -8, -8, 8, -23, -8,
    -8, -23, 8, -9, -8, 7, -22, -9, -8, -22, 8, -8, -8, 8, -22, -8,
    -8, -18, 4, -6, -8, 4, -19, -8, -8, -23, 7, -8, -7, 7, -22, -8,
    -8, -22, 8, -8, -8, 8, -22, -8, -7, -24, 8, -9, -8, 7, -22, -9,
    -8, -21, 8, -8, -8, 8, -22, -8, -8, -19, 5, -5, -8, 5, -18, -9,
    -8, -23, 7, -8, -7, 7, -22, -8, -7, -22, 8, -6, -9, 7, -22, -10,
    -7, -22, 8, -5, -9, 8, -22, -9, -7, -21, 7, -6, -9, 8, -21, -9,
    -8, -21, 7, -6, -9, 7, -21, -9, -8, -21, 7, -6, -9, 7, -21, -10,
};

// Where each built-in skin's joined blobs carry their eyes, against skin 0's: a shift of the
// eyed blob in the joined sprite's own frame, in units of 4 texels (x right, y down). The
// skins' joined sprites are painted with that blob at the shifted place (tools/assetgen).
struct EyeShift {
    int8_t x, y;
};
// The eyed blob only ever sits lower (a squatter sprite) or a little to one side, never
// above its place, where the sprite's cell would cut it.
constexpr EyeShift kEyeShifts[kBuiltInSkins] = {
    {0, 0}, {0, 1}, {1, 0}, {-1, 0}, {0, 2}, {1, 1},  {-1, 1}, {0, 3},
    {1, 2}, {-1, 2}, {0, 4}, {1, 3}, {-1, 3}, {1, 4}, {-1, 4},
};

// An entry holds the eyes' offset for each quarter turn as seen on the screen, (q0, q1) at
// rest, (q2, q3) a quarter on and so on; the eyed blob turns with the sprite, so a shift in
// the sprite's frame turns with it: (x, y) at rest, (-y, x), (-x, -y) and (y, -x).
struct EyeTables {
    int8_t tables[kBuiltInSkins][kEyeTableBytes] = {};
};

constexpr EyeTables buildEyeTables()
{
    EyeTables t;
    for (int skin = 0; skin < kBuiltInSkins; ++skin) {
        const int x = kEyeShifts[skin].x, y = kEyeShifts[skin].y;
        const int shift[8] = {x, y, -y, x, -x, -y, y, -x};
        for (int i = 0; i < kEyeTableBytes; ++i) t.tables[skin][i] = static_cast<int8_t>(kTideEyes[i] + shift[i % 8]);
    }
    return t;
}

constexpr EyeTables kEyeTables = buildEyeTables();

// The smallest image a texture can be made of (a DDS header alone is 128 bytes).
constexpr uint32_t kShortestImage = 128;

// Take a skin file; false (and no record) when it is missing or too short to be an image.
bool takeFile(CurrentSkin& skin, const char* path)
{
    RefPtr<ResDat> record;
    record.assign(resDatGetFile(path, 0));
    if (!record || !record->data || record->byteSize() < kShortestImage) {
        // A missing file was reported by the file layer; one that is there but too short is
        // named here.
        if (record && record->data) assetReportBroken(path, "is too short to be a piece skin; skin 0 is used");
        skin.data.reset();
        return false;
    }
    skin.data = std::move(record);
    return true;
}

void fallBack(CurrentSkin& skin)
{
    takeFile(skin, kBuiltInFiles[0]);
    std::memcpy(skin.eyes, kTideEyes, sizeof skin.eyes);
    skin.id = 0;
}

} // namespace

const char* builtInSkinFile(int id) { return id >= 0 && id < kBuiltInSkins ? kBuiltInFiles[id] : nullptr; }

const int8_t* builtInSkinEyes(int id) { return kEyeTables.tables[id >= 0 && id < kBuiltInSkins ? id : 0]; }

bool downloadSkinAvailable(int) { return false; }

void CurrentSkin::select(int newId)
{
    id = newId;
    if (newId < 0) {
        fallBack(*this);
    } else if (newId < kBuiltInSkins) {
        // A missing or short skin file falls back to skin 0, as an unavailable one does; a
        // missing skin 0 leaves no data, and the pieces are then not drawn.
        if (takeFile(*this, kBuiltInFiles[newId])) std::memcpy(eyes, builtInSkinEyes(newId), sizeof eyes);
        else fallBack(*this);
    } else if (newId <= kLastSkinId) {
        // Downloadable content is never available on this system.
        if (!downloadSkinAvailable(newId - 14)) fallBack(*this);
    }
}

void CurrentSkin::release()
{
    data.reset();
    id = 0;
}

} // namespace Nubi::P2P
