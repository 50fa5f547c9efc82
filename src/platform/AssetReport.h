#pragma once

#include <cstdint>

// Every name the game looks up in its assets passes through here: the archive and file
// layer, archive members, the UI library's scenes, layers, casts and animations, text
// tables, sound effects and music, and the layouts' stand-in textures drawn unreplaced. A recorder installed by a test sees every lookup; a
// lookup that finds nothing, and an asset found broken, is reported once on stderr with
// its name, and the reader goes on down its own failure path.

enum class AssetLookupKind : uint8_t {
    Archive,    // name: archive path
    File,       // name: file path below the asset root
    Member,     // container: archive path; index: member
    Scene,      // name: scene name
    Layer,      // container: scene name; name: layer name
    Cast,       // container: layer name; name: cast name
    Animation,  // container: layer name; name: animation name
    Text,       // container: table; index: message (row * 65536 + column)
    Sound,      // index: sound-effect id
    Music,      // index: music id; name: the file when known
    Texture,    // name: the texture a layout's list names in its texture pack
    StandIn,    // container: the layout's texture list; name: a stand-in texture ("dummy_...")
                // drawn as it stands because nothing put its picture in its place (never found)
};

struct AssetLookup {
    AssetLookupKind kind;
    const char* container;  // may be null
    const char* name;       // may be null for lookups by number
    int32_t index;          // -1 for lookups by name
    bool found;
};

// Sees every lookup while installed (tests install one; the game runs without).
class AssetLookupRecorder {
public:
    virtual ~AssetLookupRecorder() = default;
    virtual void lookup(const AssetLookup& lookup) = 0;
};

// The installed recorder; null (the game) costs one test per lookup that found its name.
extern AssetLookupRecorder* assetLookupRecorder;

// Record a lookup (and report it when it found nothing).
void assetLookupRecord(const AssetLookup& lookup);
inline void assetLookup(AssetLookupKind kind, const char* container, const char* name, int32_t index, bool found)
{
    if (assetLookupRecorder || !found) assetLookupRecord(AssetLookup{kind, container, name, index, found});
}

// A layout texture drawn as the layout holds it. The layouts carry stand-ins named "dummy_..."
// for pictures the game puts in their place when it draws them (characters, player icons);
// one drawn as it stands is a picture the game failed to supply, reported like a missing
// asset, once per name.
void assetNoteLayoutTexture(const char* list, const char* name);

// Report an asset that was found but cannot be used, once per name.
void assetReportBroken(const char* name, const char* why);

// The name of a lookup kind ("archive", "member", ...).
const char* assetLookupKindName(AssetLookupKind kind);

// Forget what was reported (tests).
void assetReportReset();
