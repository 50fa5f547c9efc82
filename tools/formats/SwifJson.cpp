/*
 * Converts a JSON layout description into the swif Layout structures. layoutFromJson parses the
 * text and hands each part down to a read function, which wraps its object in a Reader, fetches
 * members with fallbacks and returns a filled struct. A Reader throws Failure for a value of the
 * wrong type and, when it goes out of scope, for a member that was never asked for. The message
 * starts with a path such as layout.scenes[0].layers[2]. Only layoutFromJson catches it, and the
 * caller's layout is assigned after the whole document has been accepted.
 */
#include "SwifJson.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <stdexcept>

#include <picojson.h>

namespace swif {

namespace {

using Object = picojson::object;
using Array = picojson::array;

// A type of its own lets layoutFromJson catch document errors alone; other exceptions, such as
// std::bad_alloc, pass through to its caller.
struct Failure : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// One JSON object being read, with the path used in messages and a check that every
// member was understood.
class Reader {
public:
    Reader(const picojson::value& value, std::string path) : path_(std::move(path))
    {
        if (!value.is<Object>())
            throw Failure(path_ + ": expected an object");
        object_ = &value.get<Object>();
    }
    // The check for unknown members runs here because only at the end of the Reader's life is it
    // known what was asked for. Destructors are noexcept by default, so without noexcept(false)
    // the throw below would end the program.
    ~Reader() noexcept(false)
    {
        // During unwinding a second exception would call std::terminate. The members not reached
        // yet would also look unknown, although the first error is the one to report.
        if (std::uncaught_exceptions())
            return;
        // picojson keeps members in a sorted map, so with several unknown members the
        // alphabetically first is reported.
        for (const auto& member : *object_)
            if (!used_.count(member.first))
                throw Failure(path_ + "." + member.first + ": unknown member");
    }

    // Asking for a key is what marks it as understood, whether or not it is present. The typed
    // accessors below all come through here, so a member that is read only in some cases counts as
    // unknown in the others.
    const picojson::value* find(const std::string& key)
    {
        used_.insert(key);
        auto it = object_->find(key);
        return it == object_->end() ? nullptr : &it->second;
    }
    std::string at(const std::string& key) const { return path_ + "." + key; }

    // Only a missing member yields the fallback. An explicit null is present and fails the type
    // check, here and in the other typed accessors.
    double number(const std::string& key, double fallback)
    {
        const picojson::value* v = find(key);
        if (!v)
            return fallback;
        if (!v->is<double>())
            throw Failure(at(key) + ": expected a number");
        return v->get<double>();
    }
    // Accepts whole numbers from -2147483648 to 4294967295, the int32_t and uint32_t ranges
    // together. The conversion goes through int64_t because casting a negative double straight to
    // an unsigned type is undefined; as uint32_t, -1 becomes 0xFFFFFFFF.
    template <typename T>
    T integer(const std::string& key, T fallback)
    {
        double v = number(key, static_cast<double>(fallback));
        if (v != std::floor(v) || v < -2147483648.0 || v > 4294967295.0)
            throw Failure(at(key) + ": expected an integer");
        return static_cast<T>(static_cast<int64_t>(v));
    }
    bool boolean(const std::string& key, bool fallback)
    {
        const picojson::value* v = find(key);
        if (!v)
            return fallback;
        if (!v->is<bool>())
            throw Failure(at(key) + ": expected true or false");
        return v->get<bool>();
    }
    std::string string(const std::string& key, const std::string& fallback)
    {
        const picojson::value* v = find(key);
        if (!v)
            return fallback;
        if (!v->is<std::string>())
            throw Failure(at(key) + ": expected a string");
        return v->get<std::string>();
    }
    const Array* array(const std::string& key)
    {
        const picojson::value* v = find(key);
        if (!v)
            return nullptr;
        if (!v->is<Array>())
            throw Failure(at(key) + ": expected an array");
        return &v->get<Array>();
    }
    // Takes a list of `minimum` to N numbers. Elements that the list leaves out, or all of them
    // when the member is missing, keep what `out` held, so defaults survive: with N = 3 and
    // minimum 2, [10, 20] leaves out[2] alone.
    template <typename T, size_t N>
    void numbers(const std::string& key, T (&out)[N], size_t minimum = N)
    {
        const Array* list = array(key);
        if (!list)
            return;
        if (list->size() < minimum || list->size() > N)
            throw Failure(at(key) + ": wrong number of elements");
        for (size_t i = 0; i < list->size(); ++i) {
            if (!(*list)[i].is<double>())
                throw Failure(at(key) + ": expected numbers");
            out[i] = static_cast<T>((*list)[i].get<double>());
        }
    }
    // A colour as [r, g, b, a] (or a packed number, red in the low byte).
    uint32_t color(const std::string& key, uint32_t fallback)
    {
        const picojson::value* v = find(key);
        if (!v)
            return fallback;
        return packColor(*v, at(key));
    }
    // Static, so that colours inside lists can be packed without a Reader of their own. [255, 128,
    // 0, 255] becomes 0xFF0080FF, and a fraction in a channel is dropped. A plain number is taken
    // as already packed.
    static uint32_t packColor(const picojson::value& v, const std::string& where)
    {
        if (v.is<double>())
            return static_cast<uint32_t>(static_cast<int64_t>(v.get<double>()));
        if (!v.is<Array>() || v.get<Array>().size() != 4)
            throw Failure(where + ": expected [r, g, b, a]");
        uint32_t packed = 0;
        for (size_t i = 0; i < 4; ++i) {
            const picojson::value& c = v.get<Array>()[i];
            if (!c.is<double>() || c.get<double>() < 0 || c.get<double>() > 255)
                throw Failure(where + ": channels are 0 to 255");
            packed |= static_cast<uint32_t>(c.get<double>()) << (8 * i);
        }
        return packed;
    }

private:
    // Points into the parsed tree, which must outlive the Reader.
    const Object* object_;
    std::string path_;
    // Keys asked for so far, present or not; the destructor compares the object's members with it.
    std::set<std::string> used_;
};

// For example, "layout.scenes" and 2 give "layout.scenes[2]".
std::string indexed(const std::string& path, size_t i) { return path + "[" + std::to_string(i) + "]"; }

// The Camera's own defaults serve as fallbacks, so a missing member leaves the struct as
// constructed; only the id has its fallback spelled out here.
Camera readCamera(const picojson::value& value, const std::string& path)
{
    Reader r(value, path);
    Camera camera;
    camera.name = r.string("name", camera.name);
    camera.id = r.integer<uint32_t>("id", 0);
    r.numbers("eye", camera.eye);
    r.numbers("target", camera.target);
    camera.fov = r.integer<int32_t>("fov", camera.fov);
    camera.nearPlane = static_cast<float>(r.number("near", camera.nearPlane));
    camera.farPlane = static_cast<float>(r.number("far", camera.farPlane));
    return camera;
}

// All three elements are required. The upper bound is the largest int16_t, so the cast below
// cannot overflow, and -1 is let through as an index.
CellRef readCellRef(const picojson::value& value, const std::string& path)
{
    if (!value.is<Array>() || value.get<Array>().size() != 3)
        throw Failure(path + ": expected [list, texture, cell]");
    int16_t parts[3];
    for (size_t i = 0; i < 3; ++i) {
        const picojson::value& v = value.get<Array>()[i];
        if (!v.is<double>() || v.get<double>() < -1 || v.get<double>() > 32767)
            throw Failure(path + ": indices are -1 to 32767");
        parts[i] = static_cast<int16_t>(v.get<double>());
    }
    return {parts[0], parts[1], parts[2]};
}

// Takes the Reader and the key rather than a value, so that the key is marked as used. A missing
// list gives an empty vector, just as an empty list does.
std::vector<CellRef> readCellRefs(Reader& r, const std::string& key)
{
    std::vector<CellRef> refs;
    if (const Array* list = r.array(key))
        for (size_t i = 0; i < list->size(); ++i)
            refs.push_back(readCellRef((*list)[i], indexed(r.at(key), i)));
    return refs;
}

// Looks "effect" up through the parent's Reader, which marks it as used there; without the member
// the default Effect is returned. The kind decides which members are asked for, so one that
// belongs to another kind is rejected as unknown: "mirror" in a blur effect fails.
Effect readEffect(Reader& parent)
{
    Effect effect;
    const picojson::value* v = parent.find("effect");
    if (!v)
        return effect;
    Reader r(*v, parent.at("effect"));
    // A missing kind means none, so an effect that gives only a "length" fails on that member.
    std::string kind = r.string("kind", "none");
    if (kind == "blur") {
        effect.kind = 1;
        effect.blur.length = r.integer<uint32_t>("length", effect.blur.length);
        effect.blur.interval = static_cast<float>(r.number("interval", effect.blur.interval));
        effect.blur.flags = r.integer<uint32_t>("flags", 0);
        effect.blur.tint = r.color("tint", effect.blur.tint);
    } else if (kind == "reflect") {
        effect.kind = 2;
        effect.reflect.mirror = static_cast<float>(r.number("mirror", 0));
        effect.reflect.length = static_cast<float>(r.number("length", effect.reflect.length));
        effect.reflect.fadeStart = static_cast<float>(r.number("fadeStart", effect.reflect.fadeStart));
        effect.reflect.fadeEnd = static_cast<float>(r.number("fadeEnd", effect.reflect.fadeEnd));
        effect.reflect.flags = r.integer<uint32_t>("flags", 0);
        uint32_t tint = r.color("tint", 0xffffffff);
        // Splits the packed tint into bytes, red first: 0xFF0080FF gives 0xFF, 0x80, 0x00, 0xFF.
        for (int i = 0; i < 4; ++i)
            effect.reflect.tint[i] = static_cast<uint8_t>(tint >> (8 * i));
    } else if (kind != "none") {
        throw Failure(r.at("kind") + ": expected none, blur or reflect");
    }
    return effect;
}

// The list is either left out, which keeps the colours already in `colors`, or holds exactly four.
// Each entry may be an array or a packed number.
void readColors(Reader& r, const std::string& key, uint32_t (&colors)[4])
{
    if (const Array* list = r.array(key)) {
        if (list->size() != 4)
            throw Failure(r.at(key) + ": four corner colours");
        for (size_t i = 0; i < 4; ++i)
            colors[i] = Reader::packColor((*list)[i], indexed(r.at(key), i));
    }
}

ImageData readImage(const picojson::value& value, const std::string& path)
{
    Reader r(value, path);
    ImageData image;
    image.flags = r.integer<uint32_t>("flags", 0);
    image.width = static_cast<float>(r.number("width", 0));
    image.height = static_cast<float>(r.number("height", 0));
    image.pivotX = static_cast<float>(r.number("pivotX", 0));
    image.pivotY = static_cast<float>(r.number("pivotY", 0));
    readColors(r, "vertexColors", image.vertexColors);
    image.crops[0] = readCellRefs(r, "crops");
    image.crops[1] = readCellRefs(r, "crops2");
    // Without an explicit index an image starts on crop 0 if it has crops and on -1 if it has
    // none. The crop lists therefore have to be read before these two lines.
    image.initialCrop[0] = r.integer<int16_t>("initialCrop", image.crops[0].empty() ? -1 : 0);
    image.initialCrop[1] = r.integer<int16_t>("initialCrop2", image.crops[1].empty() ? -1 : 0);
    if (const picojson::value* text = r.find("text")) {
        Reader t(*text, r.at("text"));
        image.hasText = true;
        image.text.flags = t.integer<uint32_t>("flags", 0);
        image.text.string = t.string("string", "");
        image.text.scaleX = static_cast<float>(t.number("scaleX", 1));
        image.text.scaleY = static_cast<float>(t.number("scaleY", 1));
        t.numbers("margins", image.text.margins);
        image.text.spacing = t.integer<int16_t>("spacing", 0);
        image.text.lineHeight = t.integer<int16_t>("lineHeight", 0);
        if (const Array* glyphs = t.array("glyphs")) {
            // An empty "glyphs" list still sets this flag, so it differs from leaving the member
            // out.
            image.text.hasGlyphMap = true;
            for (size_t i = 0; i < glyphs->size(); ++i) {
                Reader g((*glyphs)[i], indexed(t.at("glyphs"), i));
                Glyph glyph;
                glyph.code = g.integer<uint16_t>("code", 0);
                // A glyph without a cell keeps the default CellRef.
                if (const picojson::value* cell = g.find("cell"))
                    glyph.cell = readCellRef(*cell, g.at("cell"));
                image.text.glyphs.push_back(glyph);
            }
        }
    }
    image.effect = readEffect(r);
    return image;
}

SliceData readSlice(const picojson::value& value, const std::string& path)
{
    Reader r(value, path);
    SliceData slice;
    slice.flags = r.integer<uint32_t>("flags", 0);
    slice.width = static_cast<float>(r.number("width", 0));
    slice.height = static_cast<float>(r.number("height", 0));
    slice.pivotX = static_cast<float>(r.number("pivotX", 0));
    slice.pivotY = static_cast<float>(r.number("pivotY", 0));
    readColors(r, "gradient", slice.gradient);
    slice.fixedWidth = static_cast<float>(r.number("fixedWidth", 0));
    slice.fixedHeight = static_cast<float>(r.number("fixedHeight", 0));
    slice.columns = r.integer<uint16_t>("columns", 1);
    slice.rows = r.integer<uint16_t>("rows", 1);
    slice.fixedColumns = r.integer<uint16_t>("fixedColumns", 0);
    slice.fixedRows = r.integer<uint16_t>("fixedRows", 0);
    slice.crops = readCellRefs(r, "crops");
    slice.effect = readEffect(r);
    if (const Array* cells = r.array("cells"))
        for (size_t i = 0; i < cells->size(); ++i) {
            // Each cell gets its own Reader, so an unknown member is reported with the index of
            // its cell and before the next cell is read.
            Reader c((*cells)[i], indexed(r.at("cells"), i));
            GridCell cell;
            cell.flags = c.integer<uint32_t>("flags", 0);
            cell.width = static_cast<float>(c.number("width", 0));
            cell.height = static_cast<float>(c.number("height", 0));
            cell.color = c.color("color", cell.color);
            cell.illumination = c.color("illumination", cell.illumination);
            readColors(c, "vertexColors", cell.vertexColors);
            cell.crop = c.integer<uint16_t>("crop", 0xffff);
            slice.cells.push_back(cell);
        }
    return slice;
}

// Casts are written depth first; reference casts are resolved once the scene's layers
// are all known.
struct PendingReference {
    // Layer and cast are held as indices, not pointers, because the layer is later moved into the
    // scene and both vectors can grow while the reference waits. The path is kept for the message,
    // as the Reader is gone by then.
    size_t layer;
    size_t cast;
    std::string target;
    std::string path;
};

// Adds the cast to the layer first and then recurses into its children, which need its index as
// their parent. Top-level casts are read with parent -1. Names of referenced layers are only
// collected in `references`; readScene turns them into indices.
void readCast(const picojson::value& value, const std::string& path, Layer& layer, int parent, size_t layerIndex,
              std::vector<PendingReference>& references)
{
    Reader r(value, path);
    Cast cast;
    cast.name = r.string("name", "");
    // The default id is the number of casts the layer holds at this point, so the first cast gets
    // 0.
    cast.id = r.integer<uint32_t>("id", static_cast<uint32_t>(layer.casts.size()));
    // The low four bits hold the kind and are cleared here, which leaves "kind" as the only way to
    // set them: flags 0x1003 with kind "image" end up as 0x1001.
    cast.flags = r.integer<uint32_t>("flags", 0) & ~0xfu;
    static const std::map<std::string, uint32_t> kKinds = {{"plain", 0}, {"image", 1}, {"slice", 2}, {"reference", 3}};
    std::string kind = r.string("kind", "plain");
    if (!kKinds.count(kind))
        throw Failure(r.at("kind") + ": expected plain, image, slice or reference");
    cast.flags |= kKinds.at(kind);
    // The switch can only add the bit. "hidden": false does not clear a 0x1000 that came in
    // through "flags".
    if (r.boolean("hidden", false))
        cast.flags |= 0x1000;
    cast.data.color = r.color("color", cast.data.color);
    cast.data.illumination = r.color("illumination", cast.data.illumination);
    cast.data.display = r.boolean("display", true) ? 1 : 0;
    // The last argument is the least number of elements: two for position and scale, one for
    // rotation. Components left out keep the defaults of the cast's data, while "fit" has to be
    // complete.
    r.numbers("position", cast.data.position, 2);
    r.numbers("rotation", cast.data.rotation, 1);
    r.numbers("scale", cast.data.scale, 2);
    r.numbers("fit", cast.data.fit);
    // The image, slice and reference parts are read whatever the kind is, so their presence does
    // not change the kind bits set above.
    if (const picojson::value* image = r.find("image"))
        cast.image = readImage(*image, r.at("image"));
    if (const picojson::value* slice = r.find("slice"))
        cast.slice = readSlice(*slice, r.at("slice"));
    std::string target;
    if (const picojson::value* reference = r.find("reference")) {
        Reader ref(*reference, r.at("reference"));
        target = ref.string("layer", "");
        cast.reference.kept = ref.integer<uint32_t>("kept", 0);
        cast.reference.keptValue = ref.integer<int32_t>("keptValue", 0);
    }
    if ((cast.flags & 0xf) == 3 && target.empty())
        throw Failure(path + ": a reference cast names the layer it shows");
    if (const picojson::value* user = r.find("userData")) {
        if (!user->is<Object>())
            throw Failure(r.at("userData") + ": expected an object of numbers");
        cast.hasUserData = true;
        // The names in userData are free, so the object is walked directly instead of through a
        // Reader, which would reject them. Entries arrive in the map's sorted order, not in the
        // order of the document.
        for (const auto& entry : user->get<Object>()) {
            if (!entry.second.is<double>())
                throw Failure(r.at("userData") + "." + entry.first + ": expected a number");
            cast.userData.push_back({entry.first, static_cast<uint32_t>(static_cast<int64_t>(entry.second.get<double>()))});
        }
    }
    // The cast has to be complete before this call, since `cast` is not touched again. The index
    // it returns serves the pending reference and the children.
    int index = addCast(layer, cast, parent);
    if (!target.empty())
        references.push_back({layerIndex, static_cast<size_t>(index), target, path});
    if (const Array* children = r.array("children"))
        for (size_t i = 0; i < children->size(); ++i)
            readCast((*children)[i], indexed(r.at("children"), i), layer, index, layerIndex, references);
}

// Builds a track's flag word: the value kind in bits 4 to 7, the interpolation in the lowest bits
// and repeat in bit 8. A "color" track with "hermite" and repeat gives 0x50 | 2 | 0x100 = 0x152.
// Without a "kind" the property's default applies, so the property must be known before the call.
uint32_t trackFlags(Reader& r, uint16_t property)
{
    static const std::map<std::string, uint32_t> kKinds = {
        {"float", 0x10}, {"int", 0x20}, {"byte", 0x30}, {"intLinear", 0x40}, {"color", 0x50},
        {"unsigned", 0x60}, {"double", 0x70}, {"byteHeld", 0x80}, {"pattern", 0x00}};
    static const std::map<std::string, uint32_t> kModes = {{"constant", 0}, {"linear", 1}, {"hermite", 2}, {"perKey", 3}};
    uint32_t flags = 0;
    const picojson::value* kind = r.find("kind");
    // The mask keeps a numeric kind out of the interpolation and repeat bits: 53 (0x35) counts as
    // 0x30.
    if (kind && kind->is<double>())
        flags |= static_cast<uint32_t>(kind->get<double>()) & 0xf0;
    else if (kind && kind->is<std::string>() && kKinds.count(kind->get<std::string>()))
        flags |= kKinds.at(kind->get<std::string>());
    else if (kind)
        throw Failure(r.at("kind") + ": unknown value kind");
    else
        flags |= defaultTrackKind(property);
    std::string mode = r.string("interpolation", "linear");
    if (!kModes.count(mode))
        throw Failure(r.at("interpolation") + ": expected constant, linear, hermite or perKey");
    flags |= kModes.at(mode);
    if (r.boolean("repeat", false))
        flags |= 0x100;
    return flags;
}

// Colour, vertex-colour and illumination channels: the player evaluates them as a fraction
// of 255.
bool isChannelProperty(uint16_t property) { return property >= 21 && property <= 44; }

// Reads a key in one of two forms. The short form [frame, value] leaves the slopes and the
// interpolation at the Key's defaults; the object form can set them all. `flags` are the track's
// and decide whether a colour array is allowed as the value.
Key readKey(const picojson::value& value, const std::string& path, uint32_t flags)
{
    // "perKey" is missing here on purpose of the format: it is accepted for a track, not for a
    // single key.
    static const std::map<std::string, uint32_t> kModes = {{"constant", 0}, {"linear", 1}, {"hermite", 2}};
    Key key;
    // An array counts as a colour only in a track of kind 0x50 and is an error in the others. The
    // packed colour is returned as a double, which holds every 32-bit integer exactly.
    auto keyValue = [&](const picojson::value& v, const std::string& where) {
        if ((flags & 0xf0) == 0x50 && v.is<Array>())
            return static_cast<double>(Reader::packColor(v, where));
        if (!v.is<double>())
            throw Failure(where + ": expected a number");
        return v.get<double>();
    };
    if (value.is<Array>()) {
        const Array& pair = value.get<Array>();
        if (pair.size() != 2 || !pair[0].is<double>())
            throw Failure(path + ": expected [frame, value]");
        key.frame = static_cast<int32_t>(pair[0].get<double>());
        key.value = keyValue(pair[1], path);
        return key;
    }
    Reader r(value, path);
    key.frame = r.integer<int32_t>("frame", 0);
    if (const picojson::value* v = r.find("value"))
        key.value = keyValue(*v, r.at("value"));
    key.inSlope = static_cast<float>(r.number("in", 0));
    key.outSlope = static_cast<float>(r.number("out", 0));
    std::string mode = r.string("interpolation", "linear");
    if (!kModes.count(mode))
        throw Failure(r.at("interpolation") + ": expected constant, linear or hermite");
    key.interpolation = kModes.at(mode);
    return key;
}

// Cast names in the bindings are looked up in `layer`, so the layer's casts must have been read
// before its animations.
Animation readAnimation(const picojson::value& value, const std::string& path, const Layer& layer)
{
    Reader r(value, path);
    Animation animation;
    animation.name = r.string("name", "");
    animation.id = r.integer<uint32_t>("id", 0);
    animation.endFrame = r.integer<int32_t>("end", 0);
    animation.loop = r.boolean("loop", false);
    if (const Array* bindings = r.array("bindings"))
        for (size_t b = 0; b < bindings->size(); ++b) {
            Reader br((*bindings)[b], indexed(r.at("bindings"), b));
            Binding binding;
            const picojson::value* cast = br.find("cast");
            if (cast && cast->is<double>()) {
                binding.castId = static_cast<uint16_t>(cast->get<double>());
            } else if (cast && cast->is<std::string>()) {
                // When several casts share the name, the first one in the layer is bound.
                auto found = std::find_if(layer.casts.begin(), layer.casts.end(),
                                          [&](const Cast& c) { return c.name == cast->get<std::string>(); });
                if (found == layer.casts.end())
                    throw Failure(br.at("cast") + ": no cast \"" + cast->get<std::string>() + "\" in the layer");
                // The binding stores the cast's id, not its position; the two can differ when the
                // document sets ids itself.
                binding.castId = static_cast<uint16_t>(found->id);
            } else {
                throw Failure(br.at("cast") + ": expected a cast id or name");
            }
            if (const Array* tracks = br.array("tracks"))
                for (size_t t = 0; t < tracks->size(); ++t) {
                    Reader tr((*tracks)[t], indexed(br.at("tracks"), t));
                    Track track;
                    const picojson::value* property = tr.find("property");
                    if (property && property->is<std::string>()) {
                        int id = propertyId(property->get<std::string>());
                        if (id < 0)
                            throw Failure(tr.at("property") + ": unknown property \"" + property->get<std::string>() + "\"");
                        track.property = static_cast<uint16_t>(id);
                    } else if (property && property->is<double>()) {
                        track.property = static_cast<uint16_t>(property->get<double>());
                    } else if (property) {
                        throw Failure(tr.at("property") + ": expected a property name or id");
                    }
                    // This order is needed: the property picks the default kind, and the resulting
                    // flags tell readKey how to take the values.
                    track.flags = trackFlags(tr, track.property);
                    if (const Array* keys = tr.array("keys"))
                        for (size_t k = 0; k < keys->size(); ++k)
                            track.keys.push_back(readKey((*keys)[k], indexed(tr.at("keys"), k), track.flags));
                    // Channel values are written from 0 to 255 in the document, but a float track
                    // holds the fraction, so 51 becomes 0.2. The slopes are scaled too, or the
                    // curve would no longer match its keys. Tracks of other kinds keep their
                    // numbers.
                    if (isChannelProperty(track.property) && (track.flags & 0xf0) == 0x10)
                        for (Key& key : track.keys) {
                            key.value /= 255.0;
                            key.inSlope /= 255.0f;
                            key.outSlope /= 255.0f;
                        }
                    // The range defaults to the frames of the first and last key and can be set
                    // explicitly. A track without keys gets 0 to 0.
                    track.first = tr.integer<int32_t>("first", track.keys.empty() ? 0 : track.keys.front().frame);
                    track.last = tr.integer<int32_t>("last", track.keys.empty() ? 0 : track.keys.back().frame);
                    // The frames must rise strictly, so two keys on one frame fail as well. This
                    // is what makes front() and back() above the lowest and highest frame.
                    for (size_t k = 1; k < track.keys.size(); ++k)
                        if (track.keys[k].frame <= track.keys[k - 1].frame)
                            throw Failure(tr.at("keys") + ": key frames must rise");
                    binding.tracks.push_back(track);
                }
            animation.bindings.push_back(binding);
        }
    return animation;
}

// Reads the layers in document order and resolves the reference casts afterwards. `references` is
// local, so a cast can only refer to a layer of its own scene.
Scene readScene(const picojson::value& value, const std::string& path)
{
    Reader r(value, path);
    Scene scene;
    scene.name = r.string("name", "");
    scene.id = r.integer<uint32_t>("id", 0);
    scene.flags = r.integer<uint32_t>("flags", 0) | (r.boolean("hidden", false) ? 1u : 0u);
    scene.width = static_cast<float>(r.number("width", scene.width));
    scene.height = static_cast<float>(r.number("height", scene.height));
    if (const Array* cameras = r.array("cameras"))
        for (size_t i = 0; i < cameras->size(); ++i)
            scene.cameras.push_back(readCamera((*cameras)[i], indexed(r.at("cameras"), i)));
    scene.cameraIndex = r.integer<uint16_t>("cameraIndex", 0);
    // The index is checked only when there are cameras, so that the default 0 passes in a scene
    // without any.
    if (!scene.cameras.empty() && scene.cameraIndex >= scene.cameras.size())
        throw Failure(r.at("cameraIndex") + ": no such camera");
    std::vector<PendingReference> references;
    if (const Array* layers = r.array("layers"))
        for (size_t l = 0; l < layers->size(); ++l) {
            Reader lr((*layers)[l], indexed(r.at("layers"), l));
            Layer layer;
            layer.name = lr.string("name", "");
            layer.id = lr.integer<uint32_t>("id", static_cast<uint32_t>(l));
            // The named switches are added to the raw flags: flags 2 with "3d" and "hidden" both
            // true gives 0x103.
            layer.flags = lr.integer<uint32_t>("flags", 0) | (lr.boolean("3d", false) ? 1u : 0u) |
                          (lr.boolean("hidden", false) ? 0x100u : 0u);
            if (const Array* casts = lr.array("casts"))
                for (size_t c = 0; c < casts->size(); ++c)
                    readCast((*casts)[c], indexed(lr.at("casts"), c), layer, -1, l, references);
            if (const Array* animations = lr.array("animations"))
                for (size_t a = 0; a < animations->size(); ++a)
                    layer.animations.push_back(readAnimation((*animations)[a], indexed(lr.at("animations"), a), layer));
            layer.initialAnimation = lr.integer<uint32_t>("initialAnimation", 0);
            // As with the camera index, a layer without animations is accepted with the default 0.
            if (!layer.animations.empty() && layer.initialAnimation >= layer.animations.size())
                throw Failure(lr.at("initialAnimation") + ": no such animation");
            scene.layers.push_back(std::move(layer));
        }
    // With all layers in place, a cast can refer to one that comes later in the list. If layers
    // share a name the first one is taken, and its position in the scene is stored.
    for (const PendingReference& pending : references) {
        auto found = std::find_if(scene.layers.begin(), scene.layers.end(),
                                  [&](const Layer& layer) { return layer.name == pending.target; });
        if (found == scene.layers.end())
            throw Failure(pending.path + ": no layer \"" + pending.target + "\" in the scene");
        scene.layers[pending.layer].casts[pending.cast].reference.layer = static_cast<int32_t>(found - scene.layers.begin());
    }
    return scene;
}

// Textures and their cells are kept in document order, and names are not checked for duplicates.
TextureList readTextureList(const picojson::value& value, const std::string& path)
{
    Reader r(value, path);
    TextureList list;
    list.name = r.string("name", "");
    if (const Array* textures = r.array("textures"))
        for (size_t t = 0; t < textures->size(); ++t) {
            Reader tr((*textures)[t], indexed(r.at("textures"), t));
            Texture texture;
            texture.name = tr.string("name", "");
            texture.width = tr.integer<uint16_t>("width", 0);
            texture.height = tr.integer<uint16_t>("height", 0);
            texture.flags = tr.integer<uint32_t>("flags", 0);
            if (const Array* cells = tr.array("cells"))
                for (size_t c = 0; c < cells->size(); ++c) {
                    const picojson::value& cell = (*cells)[c];
                    // A cell is a bare array, so no Reader watches over it; this test refuses
                    // missing and surplus edges instead.
                    if (!cell.is<Array>() || cell.get<Array>().size() != 4)
                        throw Failure(indexed(tr.at("cells"), c) + ": expected [left, top, right, bottom]");
                    float edges[4];
                    for (size_t e = 0; e < 4; ++e) {
                        if (!cell.get<Array>()[e].is<double>())
                            throw Failure(indexed(tr.at("cells"), c) + ": expected numbers");
                        edges[e] = static_cast<float>(cell.get<Array>()[e].get<double>());
                    }
                    texture.cells.push_back({edges[0], edges[1], edges[2], edges[3]});
                }
            list.textures.push_back(texture);
        }
    return list;
}

} // namespace

// Returns false with picojson's message when the text does not parse, or with the Failure's path
// and reason when the content is refused; `layout` is untouched in both cases. On success `error`
// is empty, as the parser left it.
bool layoutFromJson(const std::string& text, Layout& layout, std::string& error)
{
    picojson::value root;
    error = picojson::parse(root, text);
    if (!error.empty())
        return false;
    try {
        Layout result;
        {
            // The enclosing block ends this Reader's life before the result is handed over. Its
            // destructor can still refuse an unknown top-level member, and that has to happen
            // while `layout` is unchanged.
            Reader r(root, "layout");
            result.frameRate = static_cast<float>(r.number("frameRate", result.frameRate));
            result.startScene = r.integer<uint16_t>("startScene", 0);
            if (const picojson::value* camera = r.find("camera"))
                result.defaultCamera = readCamera(*camera, r.at("camera"));
            if (const Array* lists = r.array("textureLists"))
                for (size_t i = 0; i < lists->size(); ++i)
                    result.textureLists.push_back(readTextureList((*lists)[i], indexed(r.at("textureLists"), i)));
            if (const Array* scenes = r.array("scenes"))
                for (size_t i = 0; i < scenes->size(); ++i)
                    result.scenes.push_back(readScene((*scenes)[i], indexed(r.at("scenes"), i)));
            // This check has to wait until the scenes are read, and it is skipped for a layout
            // that has none.
            if (!result.scenes.empty() && result.startScene >= result.scenes.size())
                throw Failure(r.at("startScene") + ": no such scene");
        }
        layout = std::move(result);
        return true;
    } catch (const Failure& failure) {
        error = failure.what();
        return false;
    }
}

} // namespace swif
