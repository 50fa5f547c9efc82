#pragma once

#include "runtime/RefPtr.h"
#include "runtime/ResDat.h"

#include <cstdint>

// The program-wide record of the piece skin a match shows: its id, its atlas data and its
// eye table (where the eyes sit on joined blobs, [size class][joined class][colour], eight
// signed bytes each).

namespace Nubi::P2P {

constexpr int kEyeTableBytes = 240;
constexpr int kBuiltInSkins = 15;
constexpr int kLastSkinId = 59;

class CurrentSkin {
public:
    // Take the skin of an id: a built-in one (0..14), a downloadable one (15..59, which falls
    // back to skin 0 when it is not available), or, above 59, keep everything but the id.
    void select(int id);
    // Drop the data reference and the id (the match scene's tear-down).
    void release();

    int id = 0;
    RefPtr<ResDat> data;
    int8_t eyes[kEyeTableBytes] = {};
};

// The current skin (the match scene's tear-down releases it).
extern CurrentSkin currentSkin;

// The data file of a built-in skin (null outside 0..14).
const char* builtInSkinFile(int id);
// The eye table of a built-in skin (skin 0's for any other id).
const int8_t* builtInSkinEyes(int id);
// Whether downloadable skin n (id n + 14) can be used on this system; the content check
// fails here, so every downloadable skin falls back.
bool downloadSkinAvailable(int n);

} // namespace Nubi::P2P
