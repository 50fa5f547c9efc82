#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Writer of UI layout files ("SWIF"): the exact inverse of the game's layout reader.
//
// What the reader leaves open is pinned down here: the header is 24 bytes (the first
// chunk starts at offset 24); the texture lists chunk comes first, then the project chunk,
// then any extra chunks; every record and every pointer field is 8-aligned; strings follow
// the records of their chunk; a texture record carries its cell count at offset 0x08; the
// relocation table comes last, as a "SWRL" block that is not counted among the chunks,
// with its entries in ascending order. Key values are given as numbers and stored by the
// track's value kind: f32 (0x10), i32 (0x20, 0x40), one byte (0x30, 0x80), packed RGBA
// with red in the low byte (0x50), u32 (0x60), f64 (0x70).

namespace swif {

struct Camera {
    std::string name = "camera";
    uint32_t id = 0;
    float eye[3] = {0.0f, 0.0f, 1000.0f};
    float target[3] = {0.0f, 0.0f, 0.0f};
    int32_t fov = 0x2000; // 65536 units per turn
    float nearPlane = 1.0f;
    float farPlane = 10000.0f;
};

struct Key {
    int32_t frame = 0;
    double value = 0.0;
    float inSlope = 0.0f;
    float outSlope = 0.0f;
    uint32_t interpolation = 1; // per-key tracks: 0 hold, 2 Hermite, other linear
};

struct Track {
    uint16_t property = 0;
    uint32_t flags = 0x11; // interpolation | value kind | repeat
    int32_t first = 0;
    int32_t last = 0;
    std::vector<Key> keys;
};

struct Binding {
    uint16_t castId = 0;
    std::vector<Track> tracks;
};

struct Animation {
    std::string name;
    uint32_t id = 0;
    int32_t endFrame = 0;
    bool loop = false;
    std::vector<Binding> bindings;
};

// Texture list, texture and cell; -1 names nothing.
struct CellRef {
    int16_t list = -1;
    int16_t texture = -1;
    int16_t cell = -1;
};

struct BlurData {
    uint32_t length = 4;
    float interval = 1.0f;
    uint32_t flags = 0;
    uint32_t tint = 0xffffffff;
};

struct ReflectData {
    float mirror = 0.0f;
    float length = 100.0f;
    float fadeStart = 1.0f;
    float fadeEnd = 0.0f;
    uint32_t flags = 0;
    uint8_t tint[4] = {255, 255, 255, 255};
};

struct Effect {
    uint32_t kind = 0; // 1 blur, 2 reflection, else none
    BlurData blur;
    ReflectData reflect;
};

struct Glyph {
    uint16_t code = 0;
    CellRef cell;
};

struct TextData {
    uint32_t flags = 0;
    std::string string;
    float scaleX = 1.0f;
    float scaleY = 1.0f;
    int16_t margins[4] = {0, 0, 0, 0}; // left, right, top, bottom
    int16_t spacing = 0;
    int16_t lineHeight = 0;
    bool hasGlyphMap = false;
    std::vector<Glyph> glyphs;
};

struct ImageData {
    uint32_t flags = 0;
    float width = 0.0f;
    float height = 0.0f;
    float pivotX = 0.0f;
    float pivotY = 0.0f;
    uint32_t vertexColors[4] = {0xffffffff, 0xffffffff, 0xffffffff, 0xffffffff};
    int16_t initialCrop[2] = {-1, -1};
    std::vector<CellRef> crops[2];
    bool hasText = false;
    TextData text;
    Effect effect;
};

struct GridCell {
    uint32_t flags = 0;
    float width = 0.0f;
    float height = 0.0f;
    uint32_t color = 0xffffffff;
    uint32_t illumination = 0;
    uint32_t vertexColors[4] = {0xffffffff, 0xffffffff, 0xffffffff, 0xffffffff};
    uint16_t crop = 0xffff;
};

struct SliceData {
    uint32_t flags = 0;
    float width = 0.0f;
    float height = 0.0f;
    float pivotX = 0.0f;
    float pivotY = 0.0f;
    uint32_t gradient[4] = {0xffffffff, 0xffffffff, 0xffffffff, 0xffffffff};
    float fixedWidth = 0.0f;
    float fixedHeight = 0.0f;
    uint16_t columns = 1;
    uint16_t rows = 1;
    uint16_t fixedColumns = 0;
    uint16_t fixedRows = 0;
    std::vector<CellRef> crops;
    Effect effect;
    std::vector<GridCell> cells; // row by row, columns × rows (missing cells are written default)
};

struct ReferenceData {
    int32_t layer = 0; // index of the shown layer in the same scene
    uint32_t kept = 0;
    int32_t keptValue = 0;
};

struct CastData {
    uint32_t color = 0xffffffff;
    uint32_t illumination = 0;
    uint8_t display = 1;
    float position[3] = {0.0f, 0.0f, 0.0f};
    int32_t rotation[3] = {0, 0, 0};
    float scale[3] = {1.0f, 1.0f, 1.0f};
    uint16_t fit[2] = {0, 0};
};

struct UserEntry {
    std::string name;
    uint32_t value = 0;
};

struct Cast {
    std::string name;
    uint32_t id = 0;
    uint32_t flags = 0; // the kind in bits 0-3
    int16_t firstChild = -1;
    int16_t nextSibling = -1;
    CastData data;
    ImageData image;         // kind 1
    SliceData slice;         // kind 2
    ReferenceData reference; // kind 3
    bool hasUserData = false;
    std::vector<UserEntry> userData;
};

struct Layer {
    std::string name;
    uint32_t id = 0;
    uint32_t flags = 0; // bit 0 3D, 0x100 hidden
    std::vector<Cast> casts;
    std::vector<Animation> animations;
    uint32_t initialAnimation = 0;
};

struct Scene {
    std::string name;
    uint32_t id = 0;
    uint32_t flags = 0;
    std::vector<Layer> layers;
    std::vector<Camera> cameras; // none: the scene uses the project's camera
    uint16_t cameraIndex = 0;
    float width = 1920.0f;
    float height = 1080.0f;
};

struct Cell {
    float left = 0.0f, top = 0.0f, right = 1.0f, bottom = 1.0f;
};

struct Texture {
    std::string name;
    uint16_t width = 0;
    uint16_t height = 0;
    uint32_t flags = 0;
    std::vector<Cell> cells;
};

struct TextureList {
    std::string name;
    std::vector<Texture> textures;
};

struct ExtraChunk {
    uint32_t tag = 0;
    std::vector<uint8_t> payload;
};

struct Layout {
    Camera defaultCamera;
    float frameRate = 60.0f;
    uint16_t startScene = 0;
    std::vector<Scene> scenes;
    std::vector<TextureList> textureLists;
    // Chunks after the project chunk: further texture list chunks (each replaces the
    // lists before it), then raw chunks the reader steps over.
    std::vector<std::vector<TextureList>> laterTextureLists;
    std::vector<ExtraChunk> extraChunks;
};

// The value kind a track of this property id carries: floats for positions, scales, sizes
// and colour channels (channels are evaluated as fractions of 255), 32-bit angle words for
// rotations (0x40, interpolated), whole RGBA words for colours, illumination and vertex
// colours (0x50), a held word for the display field (0x20), and pattern tracks (kind 0)
// for the two crops.
uint32_t defaultTrackKind(uint16_t property);

// Property ids by name, for readable descriptions; -1 for an unknown name.
int propertyId(const std::string& name);

// Append `cast` to the layer and link it as the last child of cast `parent` (-1: as the
// last root). Returns the new cast's index.
int addCast(Layer& layer, const Cast& cast, int parent = -1);

// The file bytes of a layout.
std::vector<uint8_t> writeSwif(const Layout& layout);

// Four characters as the little-endian tag word the reader compares.
constexpr uint32_t tag(const char (&text)[5])
{
    return uint32_t(uint8_t(text[0])) | uint32_t(uint8_t(text[1])) << 8 | uint32_t(uint8_t(text[2])) << 16 |
           uint32_t(uint8_t(text[3])) << 24;
}

} // namespace swif
