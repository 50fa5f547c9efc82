/*
 * Turns a Layout held in memory into the bytes of a binary layout file. writeSwif drives the work:
 * it reserves the header, writes the chunks in order, then appends the relocation table and
 * patches its place into the header. The chunk writers nest from scene to layer to cast or
 * animation, each reserving a zeroed block, filling it by offset and linking it from its parent's
 * pointer field. They share one Out, which gathers pointer positions and holds strings back until
 * endChunk. The public helpers at the end serve code that builds a Layout: track kinds, property
 * ids and cast links.
 */
#include "SwifWriter.h"

#include <algorithm>
#include <bit>

namespace swif {

namespace {

// The file being built: little-endian fields, pointer fields recorded for the relocation
// table, strings collected per chunk and written after its records.
class Out {
public:
    // Writers address this by offset and never keep a pointer into it, because a later reserve may
    // reallocate the storage.
    std::vector<uint8_t> bytes;
    // File offsets of the pointer fields, in the order they were filled. String fields are filled
    // late, so the list is not ascending until writeSwif sorts a copy.
    std::vector<uint32_t> relocations;

    // Pads with zeros up to a multiple of 8 and returns the new size: 13 bytes become 16, while 16
    // stay 16.
    size_t align()
    {
        while (bytes.size() % 8)
            bytes.push_back(0);
        return bytes.size();
    }
    // Padding goes before the block, not after it: at 20 bytes, reserve(6) returns 24 and leaves
    // the size at 30. The block is zero-filled, so a field that a writer skips, such as the
    // pointer to an empty list, reads as zero.
    size_t reserve(size_t count)
    {
        size_t at = align();
        bytes.resize(at + count, 0);
        return at;
    }
    void u8(size_t at, uint8_t v) { bytes[at] = v; }
    void u16(size_t at, uint16_t v) { put(at, v, 2); }
    void s16(size_t at, int16_t v) { put(at, static_cast<uint16_t>(v), 2); }
    void u32(size_t at, uint32_t v) { put(at, v, 4); }
    void s32(size_t at, int32_t v) { put(at, static_cast<uint32_t>(v), 4); }
    void f32(size_t at, float v) { put(at, std::bit_cast<uint32_t>(v), 4); }
    void f64(size_t at, double v) { put(at, std::bit_cast<uint64_t>(v), 8); }
    // Stores the target's file offset in 8 bytes and records where the field lies. A pointer that
    // is left null must not come through here, or it would get a relocation entry.
    void pointer(size_t field, size_t target)
    {
        put(field, target, 8);
        relocations.push_back(static_cast<uint32_t>(field));
    }
    // Only queues the text; the field stays zero until flushStrings runs, so strings end up behind
    // the records of their chunk instead of between them.
    void string(size_t field, const std::string& text) { strings_.push_back({field, text}); }
    // Texts are packed without alignment in queue order, each closed by a zero byte. Equal texts
    // are stored once per field, and an empty text still gets its own zero byte and a valid
    // pointer. The final align makes the chunk end on a multiple of 8.
    void flushStrings()
    {
        for (const auto& pending : strings_) {
            size_t at = bytes.size();
            bytes.insert(bytes.end(), pending.text.begin(), pending.text.end());
            bytes.push_back(0);
            pointer(pending.field, at);
        }
        strings_.clear();
        align();
    }

private:
    // Writes the lowest byte first whatever the host's byte order: 0x0102 with width 2 becomes 02
    // 01. Nothing is grown or checked here, so the range must already be reserved.
    void put(size_t at, uint64_t v, int width)
    {
        for (int i = 0; i < width; ++i)
            bytes[at + static_cast<size_t>(i)] = static_cast<uint8_t>(v >> (8 * i));
    }
    struct Pending {
        size_t field;
        std::string text;
    };
    std::vector<Pending> strings_;
};

// Fills the first 0x30 bytes at an offset the caller has reserved: a 64-byte record in a scene's
// camera array, or a place inside the project block.
void writeCamera(Out& o, size_t at, const Camera& camera)
{
    o.string(at + 0x00, camera.name);
    o.u32(at + 0x08, camera.id);
    for (size_t i = 0; i < 3; ++i) {
        o.f32(at + 0x0c + 4 * i, camera.eye[i]);
        o.f32(at + 0x18 + 4 * i, camera.target[i]);
    }
    o.s32(at + 0x24, camera.fov);
    o.f32(at + 0x28, camera.nearPlane);
    o.f32(at + 0x2c, camera.farPlane);
}

void writeCellRef(Out& o, size_t at, const CellRef& ref)
{
    o.s16(at, ref.list);
    o.s16(at + 2, ref.texture);
    o.s16(at + 4, ref.cell);
}

// Packs the references 6 bytes apart. An empty list leaves the pointer null; the element count is
// the caller's job, since it sits elsewhere in the caller's record.
void writeCellRefs(Out& o, size_t field, const std::vector<CellRef>& refs)
{
    if (refs.empty())
        return;
    size_t at = o.reserve(6 * refs.size());
    for (size_t i = 0; i < refs.size(); ++i)
        writeCellRef(o, at + 6 * i, refs[i]);
    o.pointer(field, at);
}

// The whole kind word is stored, but only its low four bits choose the payload: 1 for blur, 2 for
// reflect. With other values the data pointer stays null. Both payloads leave their first 12 bytes
// zero.
void writeEffect(Out& o, size_t wordField, size_t dataField, const Effect& effect)
{
    o.u32(wordField, effect.kind);
    if ((effect.kind & 0xf) == 1) {
        size_t at = o.reserve(40);
        o.u32(at + 12, effect.blur.length);
        o.f32(at + 16, effect.blur.interval);
        o.u32(at + 20, effect.blur.flags);
        o.u32(at + 24, effect.blur.tint);
        o.pointer(dataField, at);
    } else if ((effect.kind & 0xf) == 2) {
        size_t at = o.reserve(48);
        o.f32(at + 12, effect.reflect.mirror);
        o.f32(at + 16, effect.reflect.length);
        o.f32(at + 20, effect.reflect.fadeStart);
        o.f32(at + 24, effect.reflect.fadeEnd);
        o.u32(at + 28, effect.reflect.flags);
        for (size_t i = 0; i < 4; ++i)
            o.u8(at + 32 + i, effect.reflect.tint[i]);
        o.pointer(dataField, at);
    }
}

void writeText(Out& o, size_t field, const TextData& text)
{
    size_t at = o.reserve(48);
    o.pointer(field, at);
    o.u32(at + 0, text.flags);
    o.string(at + 8, text.string);
    o.f32(at + 16, text.scaleX);
    o.f32(at + 20, text.scaleY);
    for (size_t i = 0; i < 4; ++i)
        o.s16(at + 24 + 2 * i, text.margins[i]);
    o.s16(at + 32, text.spacing);
    o.s16(at + 34, text.lineHeight);
    if (!text.hasGlyphMap)
        return;
    // A glyph map without glyphs still gets its header and a pointer to it, with count 0, so it
    // can be told apart from a text that has no map at all.
    size_t map = o.reserve(32);
    o.pointer(at + 40, map);
    o.u16(map + 16, static_cast<uint16_t>(text.glyphs.size()));
    if (text.glyphs.empty())
        return;
    // Each entry takes 8 bytes: a 2-byte code followed by a 6-byte cell reference.
    size_t glyphs = o.reserve(8 * text.glyphs.size());
    o.pointer(map + 24, glyphs);
    for (size_t i = 0; i < text.glyphs.size(); ++i) {
        o.u16(glyphs + 8 * i, text.glyphs[i].code);
        writeCellRef(o, glyphs + 8 * i + 2, text.glyphs[i].cell);
    }
}

void writeColors(Out& o, size_t at, const uint32_t (&colors)[4])
{
    for (size_t i = 0; i < 4; ++i)
        o.u32(at + 4 * i, colors[i]);
}

// The record is reserved and linked first; crop lists, text and effect are reserved after it and
// linked from its fields. Both crop counts are written even when a list is empty and its pointer
// stays null.
void writeImage(Out& o, size_t field, const ImageData& image)
{
    size_t at = o.reserve(88);
    o.pointer(field, at);
    o.u32(at + 0, image.flags);
    o.f32(at + 4, image.width);
    o.f32(at + 8, image.height);
    o.f32(at + 12, image.pivotX);
    o.f32(at + 16, image.pivotY);
    writeColors(o, at + 20, image.vertexColors);
    o.s16(at + 36, image.initialCrop[0]);
    o.s16(at + 38, image.initialCrop[1]);
    o.u16(at + 40, static_cast<uint16_t>(image.crops[0].size()));
    o.u16(at + 42, static_cast<uint16_t>(image.crops[1].size()));
    writeCellRefs(o, at + 48, image.crops[0]);
    writeCellRefs(o, at + 56, image.crops[1]);
    if (image.hasText)
        writeText(o, at + 64, image.text);
    writeEffect(o, at + 72, at + 80, image.effect);
}

// The grid cells are not behind a pointer but follow the 80-byte head directly, so head and cells
// must be reserved in one call. A 3 by 3 grid takes 80 + 40 * 9 = 440 bytes.
void writeSlice(Out& o, size_t field, const SliceData& slice)
{
    const size_t cells = static_cast<size_t>(slice.columns) * slice.rows;
    size_t at = o.reserve(80 + 40 * cells);
    o.pointer(field, at);
    o.u32(at + 0, slice.flags);
    o.f32(at + 4, slice.width);
    o.f32(at + 8, slice.height);
    o.f32(at + 12, slice.pivotX);
    o.f32(at + 16, slice.pivotY);
    writeColors(o, at + 20, slice.gradient);
    o.f32(at + 36, slice.fixedWidth);
    o.f32(at + 40, slice.fixedHeight);
    o.u16(at + 44, slice.columns);
    o.u16(at + 46, slice.rows);
    o.u16(at + 48, slice.fixedColumns);
    o.u16(at + 50, slice.fixedRows);
    o.u16(at + 52, static_cast<uint16_t>(slice.crops.size()));
    for (size_t i = 0; i < cells; ++i) {
        // The grid size decides how many cells are written. Missing ones are filled with a default
        // GridCell, and those beyond columns * rows are ignored.
        GridCell cell = i < slice.cells.size() ? slice.cells[i] : GridCell();
        size_t c = at + 80 + 40 * i;
        o.u32(c + 0, cell.flags);
        o.f32(c + 4, cell.width);
        o.f32(c + 8, cell.height);
        o.u32(c + 12, cell.color);
        o.u32(c + 16, cell.illumination);
        writeColors(o, c + 20, cell.vertexColors);
        o.u16(c + 36, cell.crop);
    }
    writeCellRefs(o, at + 56, slice.crops);
    writeEffect(o, at + 64, at + 72, slice.effect);
}

// An empty list still produces the 16-byte head with count 0; writeLayer leaves the field null
// only when the cast has no user data.
void writeUserData(Out& o, size_t field, const std::vector<UserEntry>& entries)
{
    size_t at = o.reserve(16);
    o.pointer(field, at);
    o.u32(at, static_cast<uint32_t>(entries.size()));
    if (entries.empty())
        return;
    size_t list = o.reserve(24 * entries.size());
    o.pointer(at + 8, list);
    for (size_t i = 0; i < entries.size(); ++i) {
        o.string(list + 24 * i, entries[i].name);
        // Each value has its own 8-byte block outside the list. The list was reserved whole
        // beforehand, so these blocks cannot break up its 24-byte stride.
        size_t value = o.reserve(8);
        o.u32(value, entries[i].value);
        o.pointer(list + 24 * i + 16, value);
    }
}

// Bytes per key, by the interpolation in the low two bits. A four-byte value needs 8 bytes with
// its frame, 16 with the two slopes and 20 with a per-key interpolation. For kind 0x70 the last
// case uses 28 bytes and is rounded up to 32, which keeps the 8-byte values aligned in an array.
size_t keySize(uint32_t flags)
{
    static const size_t kFourByte[4] = {8, 8, 16, 20};
    static const size_t kEightByte[4] = {16, 16, 24, 32};
    return (flags & 0xf0) == 0x70 ? kEightByte[flags & 3] : kFourByte[flags & 3];
}

// The offsets used here must stay within the size keySize gives for the same flags, because
// writeAnimations spaces the keys by that size.
void writeKey(Out& o, size_t at, uint32_t flags, const Key& key)
{
    const uint32_t kind = flags & 0xf0, interpolation = flags & 3;
    o.s32(at, key.frame);
    // The 8-byte value starts at 8 to stay aligned, so bytes 4 to 7 after the frame remain zero
    // and the later fields move up by 8.
    if (kind == 0x70) {
        o.f64(at + 8, key.value);
        if (interpolation >= 2) {
            o.f32(at + 16, key.inSlope);
            o.f32(at + 20, key.outSlope);
        }
        if (interpolation == 3)
            o.u32(at + 24, key.interpolation);
        return;
    }
    switch (kind) {
    case 0x10:
        o.f32(at + 4, static_cast<float>(key.value));
        break;
    case 0x30:
    case 0x80:
        // Going through int64_t drops the fraction and then wraps to one byte: 254.9 gives 254 and
        // -1 gives 255. A direct conversion of a negative or too large double to uint8_t would be
        // undefined.
        o.u8(at + 4, static_cast<uint8_t>(static_cast<int64_t>(key.value)));
        break;
    case 0x50:
    case 0x60:
        // int64_t holds the full unsigned 32-bit range, so 4294967295 survives, and -1 becomes
        // 0xffffffff.
        o.u32(at + 4, static_cast<uint32_t>(static_cast<int64_t>(key.value)));
        break;
    default: // i32 kinds and pattern tracks
        o.s32(at + 4, static_cast<int32_t>(static_cast<int64_t>(key.value)));
        break;
    }
    if (interpolation >= 2) {
        o.f32(at + 8, key.inSlope);
        o.f32(at + 12, key.outSlope);
    }
    if (interpolation == 3)
        o.u32(at + 16, key.interpolation);
}

// Writes four levels of arrays: animations, bindings, tracks and keys. Each array is reserved
// whole before its elements' children, so it stays contiguous. An empty level leaves its pointer
// null and ends that branch; the number of animations is stored by writeLayer.
void writeAnimations(Out& o, size_t field, const std::vector<Animation>& animations)
{
    if (animations.empty())
        return;
    size_t records = o.reserve(48 * animations.size());
    o.pointer(field, records);
    for (size_t a = 0; a < animations.size(); ++a) {
        const Animation& animation = animations[a];
        size_t at = records + 48 * a;
        o.string(at + 0x00, animation.name);
        o.u32(at + 0x08, animation.id);
        o.u32(at + 0x0c, static_cast<uint32_t>(animation.bindings.size()));
        o.s32(at + 0x10, animation.endFrame);
        o.u8(at + 0x28, animation.loop ? 1 : 0);
        if (animation.bindings.empty())
            continue;
        size_t bindings = o.reserve(16 * animation.bindings.size());
        o.pointer(at + 0x18, bindings);
        for (size_t b = 0; b < animation.bindings.size(); ++b) {
            const Binding& binding = animation.bindings[b];
            o.u16(bindings + 16 * b, binding.castId);
            o.u16(bindings + 16 * b + 2, static_cast<uint16_t>(binding.tracks.size()));
            if (binding.tracks.empty())
                continue;
            size_t tracks = o.reserve(24 * binding.tracks.size());
            o.pointer(bindings + 16 * b + 8, tracks);
            for (size_t t = 0; t < binding.tracks.size(); ++t) {
                const Track& track = binding.tracks[t];
                size_t tr = tracks + 24 * t;
                o.u16(tr + 0, track.property);
                o.u16(tr + 2, static_cast<uint16_t>(track.keys.size()));
                o.u32(tr + 4, track.flags);
                o.s32(tr + 8, track.first);
                o.s32(tr + 12, track.last);
                if (track.keys.empty())
                    continue;
                // The stride depends on the track's flags, so all keys of a track share one
                // layout. Two hermite keys with a four-byte value take 2 * 16 = 32 bytes.
                size_t size = keySize(track.flags);
                size_t keys = o.reserve(size * track.keys.size());
                o.pointer(tr + 16, keys);
                for (size_t k = 0; k < track.keys.size(); ++k)
                    writeKey(o, keys + size * k, track.flags, track.keys[k]);
            }
        }
    }
}

// sceneLayers and sceneLayerCount describe the layer array of the whole scene, which reference
// casts need to compute the offset of their target.
void writeLayer(Out& o, size_t at, const Layer& layer, size_t sceneLayers, size_t sceneLayerCount)
{
    o.string(at + 0x00, layer.name);
    o.u32(at + 0x08, layer.id);
    o.u32(at + 0x0c, layer.flags);
    o.u32(at + 0x10, static_cast<uint32_t>(layer.casts.size()));
    o.u32(at + 0x28, static_cast<uint32_t>(layer.animations.size()));
    o.u32(at + 0x38, layer.initialAnimation);
    // The lowest flag bit selects the form of the cast data below, so flags and data must agree
    // for a reader to use the right stride.
    const bool is3D = (layer.flags & 1) != 0;
    if (!layer.casts.empty()) {
        const size_t n = layer.casts.size();
        size_t casts = o.reserve(40 * n);
        o.pointer(at + 0x18, casts);
        const size_t dataSize = is3D ? 48 : 36;
        // Runs parallel to the cast array: entry i belongs to cast i, with no link between the two
        // but the index. The 36-byte stride needs no padding, as no field in it is wider than 4
        // bytes.
        size_t data = o.reserve(dataSize * n);
        o.pointer(at + 0x20, data);
        for (size_t i = 0; i < n; ++i) {
            const Cast& cast = layer.casts[i];
            size_t c = casts + 40 * i;
            o.string(c + 0, cast.name);
            o.u32(c + 8, cast.id);
            o.u32(c + 12, cast.flags);
            o.s16(c + 24, cast.firstChild);
            o.s16(c + 26, cast.nextSibling);
            size_t d = data + dataSize * i;
            o.u32(d + 0, cast.data.color);
            o.u32(d + 4, cast.data.illumination);
            // One byte only; the three after it stay zero so that the position starts at a
            // multiple of 4.
            o.u8(d + 8, cast.data.display);
            if (is3D) {
                for (size_t k = 0; k < 3; ++k) {
                    o.f32(d + 12 + 4 * k, cast.data.position[k]);
                    o.s32(d + 24 + 4 * k, cast.data.rotation[k]);
                    o.f32(d + 36 + 4 * k, cast.data.scale[k]);
                }
            } else {
                // The flat form keeps two positions, two scales and a single angle, rotation[0],
                // and uses the last 4 bytes for fit. The 3D form has no place for fit.
                o.f32(d + 12, cast.data.position[0]);
                o.f32(d + 16, cast.data.position[1]);
                o.s32(d + 20, cast.data.rotation[0]);
                o.f32(d + 24, cast.data.scale[0]);
                o.f32(d + 28, cast.data.scale[1]);
                o.u16(d + 32, cast.data.fit[0]);
                o.u16(d + 34, cast.data.fit[1]);
            }
            // The low four bits of the flags name the cast's kind. Kinds other than 1, 2 and 3
            // leave the data pointer at c + 16 null, even if the Cast holds image or slice data.
            switch (cast.flags & 0xf) {
            case 1:
                writeImage(o, c + 16, cast.image);
                break;
            case 2:
                writeSlice(o, c + 16, cast.slice);
                break;
            case 3: {
                size_t ref = o.reserve(24);
                o.pointer(c + 16, ref);
                // The target's offset is computed, not looked up, so a reference may name a layer
                // that has not been filled in yet: layer 2 lies at sceneLayers + 144. An index
                // that is negative or too large leaves the pointer null.
                if (cast.reference.layer >= 0 && static_cast<size_t>(cast.reference.layer) < sceneLayerCount)
                    o.pointer(ref, sceneLayers + 72 * static_cast<size_t>(cast.reference.layer));
                o.u32(ref + 12, cast.reference.kept);
                o.s32(ref + 16, cast.reference.keptValue);
                break;
            }
            default:
                break;
            }
            if (cast.hasUserData)
                writeUserData(o, c + 32, cast.userData);
        }
    }
    writeAnimations(o, at + 0x30, layer.animations);
}

void writeScene(Out& o, size_t at, const Scene& scene)
{
    o.string(at + 0x00, scene.name);
    o.u32(at + 0x08, scene.id);
    o.u32(at + 0x0c, scene.flags);
    o.u32(at + 0x10, static_cast<uint32_t>(scene.layers.size()));
    o.u16(at + 0x22, scene.cameraIndex);
    o.u32(at + 0x30, static_cast<uint32_t>(scene.cameras.size()));
    o.f32(at + 0x34, scene.width);
    o.f32(at + 0x38, scene.height);
    if (!scene.cameras.empty()) {
        size_t cameras = o.reserve(64 * scene.cameras.size());
        o.pointer(at + 0x28, cameras);
        for (size_t i = 0; i < scene.cameras.size(); ++i)
            writeCamera(o, cameras + 64 * i, scene.cameras[i]);
    }
    if (scene.layers.empty())
        return;
    // All layer records are reserved before the first one is written. This fixes their offsets,
    // which reference casts in earlier layers rely on.
    size_t layers = o.reserve(72 * scene.layers.size());
    o.pointer(at + 0x18, layers);
    for (size_t i = 0; i < scene.layers.size(); ++i)
        writeLayer(o, layers + 72 * i, scene.layers[i], layers, scene.layers.size());
}

// A chunk: tag, size (patched at the end), then the chunk's own fields and records.
size_t beginChunk(Out& o, uint32_t tag, size_t headerSize)
{
    // The start is aligned by reserve. The size field at 4 stays zero until endChunk, so the
    // returned offset has to be kept for that call.
    size_t at = o.reserve(headerSize);
    o.u32(at, tag);
    return at;
}

// Strings must be flushed before the size is taken, so that they and the padding are counted. The
// size leaves out the tag and the size field themselves: a chunk from 24 to 104 stores 72.
void endChunk(Out& o, size_t at)
{
    o.flushStrings();
    o.u32(at + 4, static_cast<uint32_t>(o.bytes.size() - at - 8));
}

// Nests lists, textures and cells in the same way as the animations: each array is reserved whole,
// counts are always written, and a list or texture without children keeps a null pointer.
void writeTextureChunk(Out& o, const std::vector<TextureList>& lists)
{
    size_t chunk = beginChunk(o, tag("SWTL"), 16);
    o.u32(chunk + 8, 16);
    o.u32(chunk + 12, static_cast<uint32_t>(lists.size()));
    size_t records = o.reserve(32 * lists.size());
    for (size_t l = 0; l < lists.size(); ++l) {
        const TextureList& list = lists[l];
        size_t at = records + 32 * l;
        o.string(at + 0x00, list.name);
        o.u32(at + 0x08, static_cast<uint32_t>(list.textures.size()));
        if (list.textures.empty())
            continue;
        size_t textures = o.reserve(40 * list.textures.size());
        o.pointer(at + 0x10, textures);
        for (size_t t = 0; t < list.textures.size(); ++t) {
            const Texture& texture = list.textures[t];
            size_t tex = textures + 40 * t;
            o.string(tex + 0x00, texture.name);
            o.u32(tex + 0x08, static_cast<uint32_t>(texture.cells.size()));
            o.u16(tex + 0x0c, texture.width);
            o.u16(tex + 0x0e, texture.height);
            o.u32(tex + 0x10, texture.flags);
            if (texture.cells.empty())
                continue;
            size_t cells = o.reserve(16 * texture.cells.size());
            o.pointer(tex + 0x18, cells);
            for (size_t c = 0; c < texture.cells.size(); ++c) {
                o.f32(cells + 16 * c + 0, texture.cells[c].left);
                o.f32(cells + 16 * c + 4, texture.cells[c].top);
                o.f32(cells + 16 * c + 8, texture.cells[c].right);
                o.f32(cells + 16 * c + 12, texture.cells[c].bottom);
            }
        }
    }
    endChunk(o, chunk);
}

// The list count is passed in because it can differ from layout.textureLists.size(); see
// writeSwif. The default camera lies inside the project block at 0x28, unlike scene cameras, which
// sit behind a pointer.
void writeProjectChunk(Out& o, const Layout& layout, size_t textureListCount)
{
    size_t chunk = beginChunk(o, tag("SWPR"), 16);
    o.u32(chunk + 8, 16);
    size_t project = o.reserve(0x78);
    o.u16(project + 0x08, static_cast<uint16_t>(layout.scenes.size()));
    o.u16(project + 0x0a, layout.startScene);
    o.u16(project + 0x0c, static_cast<uint16_t>(textureListCount));
    writeCamera(o, project + 0x28, layout.defaultCamera);
    o.f32(project + 0x70, layout.frameRate);
    if (!layout.scenes.empty()) {
        size_t scenes = o.reserve(72 * layout.scenes.size());
        o.pointer(project + 0x10, scenes);
        for (size_t i = 0; i < layout.scenes.size(); ++i)
            writeScene(o, scenes + 72 * i, layout.scenes[i]);
    }
    endChunk(o, chunk);
}

} // namespace

// Returns the kind bits of a track's flags, in the form keySize and writeKey test them. Ids 3 to 5
// (the rotations) give 0x40, a signed integer, and colours such as id 9 give 0x50, an unsigned
// one. An id not listed here, known or not, falls through to 0x10, a float.
uint32_t defaultTrackKind(uint16_t property)
{
    if (property >= 3 && property <= 5)
        return 0x40;
    if (property == 9 || property == 20 || (property >= 13 && property <= 16))
        return 0x50;
    if (property == 10)
        return 0x20;
    if (property == 17 || property == 18)
        return 0x00;
    return 0x10;
}

// Returns -1 for an unknown name. Matching is exact and case-sensitive.
int propertyId(const std::string& name)
{
    // The position in this table is the id, so entries must not be reordered or removed:
    // "positionX" is 0 and "alpha" is 24.
    static const char* const kNames[] = {
        "positionX", "positionY", "positionZ", "rotationX", "rotationY", "rotation", "scaleX", "scaleY",
        "scaleZ", "color", "display", "width", "height", "vertexColorTopLeft", "vertexColorTopRight",
        "vertexColorBottomLeft", "vertexColorBottomRight", "crop0", "crop1", "", "illumination", "red",
        "green", "blue", "alpha"};
    static const char* const kIllumination[] = {"illuminationRed", "illuminationGreen", "illuminationBlue",
                                                "illuminationAlpha"};
    // Empty entries only hold the place of an id without a name. Skipping them keeps an empty name
    // from matching one.
    for (int i = 0; i < static_cast<int>(sizeof(kNames) / sizeof(kNames[0])); ++i)
        if (*kNames[i] && name == kNames[i])
            return i;
    // The illumination channels are not contiguous with the table above and start at 41, so
    // "illuminationAlpha" gives 44.
    for (int i = 0; i < 4; ++i)
        if (name == kIllumination[i])
            return 41 + i;
    return -1;
}

// Appends a copy of the cast as the last child of `parent`, or as the last root if `parent` is
// negative, and returns its index. A parent must already be in the layer. Adding a root, two
// children of it and a second root gives casts 0 to 3, with cast 0's firstChild 1, cast 1's
// nextSibling 2 and cast 0's nextSibling 3.
int addCast(Layer& layer, const Cast& cast, int parent)
{
    const int index = static_cast<int>(layer.casts.size());
    layer.casts.push_back(cast);
    // Links copied from the caller would be indices into some other list, so both start as -1,
    // which marks the end of a chain.
    layer.casts.back().firstChild = -1;
    layer.casts.back().nextSibling = -1;
    // Must be taken after the push_back above, which may move the casts and leave earlier pointers
    // dangling.
    int16_t* link = nullptr;
    if (parent >= 0) {
        link = &layer.casts[static_cast<size_t>(parent)].firstChild;
    } else if (index > 0) {
        // The roots are cast 0 and its run of siblings.
        link = &layer.casts[0].nextSibling;
    }
    if (link) {
        // Follows the siblings to the end, so casts keep the order in which they were added. The
        // first root has no link to follow and skips this.
        while (*link != -1)
            link = &layer.casts[static_cast<size_t>(*link)].nextSibling;
        *link = static_cast<int16_t>(index);
    }
    return index;
}

// Texture lists come before the project chunk, later sets and extra chunks after it, and the
// relocation table last, once all pointers are known.
std::vector<uint8_t> writeSwif(const Layout& layout)
{
    Out o;
    // Reserved first so that it lies at offset 0. The chunk count at 8 and the table offset at 20
    // are filled in further down, when they are known.
    size_t header = o.reserve(24);
    o.u32(header + 0, tag("SWIF"));
    o.u32(header + 4, 16);
    uint32_t chunks = 0;
    // The project chunk is written before the later sets, so its count has to be worked out ahead.
    // The last later set decides: with 2 lists at first and later sets of 3 and 5, the count is 5.
    size_t listCount = layout.laterTextureLists.empty() ? layout.textureLists.size()
                                                         : layout.laterTextureLists.back().size();
    if (!layout.textureLists.empty()) {
        writeTextureChunk(o, layout.textureLists);
        ++chunks;
    }
    writeProjectChunk(o, layout, listCount);
    ++chunks;
    for (const auto& lists : layout.laterTextureLists) {
        writeTextureChunk(o, lists);
        ++chunks;
    }
    for (const ExtraChunk& extra : layout.extraChunks) {
        size_t chunk = beginChunk(o, extra.tag, 8);
        // The payload is copied as it is, and offsets inside it get no relocation entries.
        // endChunk pads it and counts the padding: 5 payload bytes give a stored size of 8.
        o.bytes.insert(o.bytes.end(), extra.payload.begin(), extra.payload.end());
        endChunk(o, chunk);
        ++chunks;
    }
    o.u32(header + 8, chunks);

    // String pointers were recorded at the end of their chunks, after fields with higher offsets,
    // so sorting is what puts the table in ascending order.
    std::vector<uint32_t> entries = o.relocations;
    std::sort(entries.begin(), entries.end());
    // The table is not included in the chunk count. Its size field leaves out the first 8 bytes,
    // as in endChunk: 3 entries take 28 bytes and store 20.
    size_t table = o.reserve(16 + 4 * entries.size());
    o.u32(table + 0, tag("SWRL"));
    o.u32(table + 4, static_cast<uint32_t>(8 + 4 * entries.size()));
    o.u32(table + 8, static_cast<uint32_t>(entries.size()));
    o.u32(table + 12, 0);
    for (size_t i = 0; i < entries.size(); ++i)
        o.u32(table + 16 + 4 * i, entries[i]);
    o.u32(header + 20, static_cast<uint32_t>(table));
    // A member of a local object is not moved implicitly on return, so without std::move the whole
    // buffer would be copied.
    return std::move(o.bytes);
}

} // namespace swif
