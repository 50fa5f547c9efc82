#include "AssetBuilder.h"

#include "ContactSheet.h"

#include "FontRaster.h"
#include "GreetingPictures.h"
#include "IconParts.h"
#include "KeyCaptions.h"
#include "PieceAtlas.h"
#include "PlayerIcons.h"
#include "PopupNames.h"
#include "RecipeText.h"
#include "SvgRaster.h"

#include "formats/ByteWriter.h"
#include "formats/ChainSeedWriter.h"
#include "formats/FontWriter.h"
#include "formats/MtxWriter.h"
#include "formats/NarcWriter.h"
#include "formats/SwifJson.h"
#include "formats/SwifWriter.h"
#include "presentation/CurrentSkin.h"
#include "presentation/PieceCellTable.h"
#include "ranking/InternetGreetingData.h"
#include "soundgen/ScoreRenderer.h"
#include "soundgen/SoundGen.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>

namespace fs = std::filesystem;

// A font recipe (".font" sources).
// The faces in archive order, the size and page, the characters.
struct FontRecipe {
    std::vector<std::string> faces;
    int size = 24;
    int page = 256;
    std::vector<uint32_t> codes;
    std::vector<std::string> textFiles;  // beside the recipe
};

namespace {

// Raised whenever a recipe's output changes for the same sources, so every output of the
// older generator is made again.
constexpr uint64_t kGeneratorVersion = 13;

// The greeting pictures are BC3 images, as their names say.
constexpr uint32_t kFormatBc3 = 77;

bool endsWith(const std::string& text, const std::string& tail)
{
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

struct Hasher {
    uint64_t value = 1469598103934665603ull;
    void add(const void* data, size_t size)
    {
        const uint8_t* p = static_cast<const uint8_t*>(data);
        for (size_t i = 0; i < size; ++i) {
            value ^= p[i];
            value *= 1099511628211ull;
        }
    }
    void add(const std::string& text) { add(text.data(), text.size() + 1); }
    void add(uint64_t v) { add(&v, sizeof v); }
};

// The icon-part table is an input of the icon names and of the icon pictures.
void hashIconNames(Hasher& h)
{
    for (const Formats::MtxRow& row : IconParts::nameRows())
        for (const std::u16string& name : row) h.add(name.data(), name.size() * sizeof(char16_t) + 1);
}

// Files under a folder (or the file itself), in name order, so a hash does not depend on
// the order the file system lists them in.
std::vector<fs::path> filesUnder(const fs::path& path)
{
    std::vector<fs::path> files;
    std::error_code ec;
    if (fs::is_directory(path, ec)) {
        for (const auto& entry : fs::recursive_directory_iterator(path, ec))
            if (entry.is_regular_file()) files.push_back(entry.path());
    } else {
        files.push_back(path);
    }
    std::sort(files.begin(), files.end());
    return files;
}

// Entries of one folder in name order.
std::vector<fs::directory_entry> entriesOf(const fs::path& folder)
{
    std::vector<fs::directory_entry> entries;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(folder, ec)) entries.push_back(entry);
    std::sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) { return a.path() < b.path(); });
    return entries;
}

// The member index of an archive member's name "NN-label...": -1 when it has none.
long memberIndex(const std::string& name)
{
    size_t digits = 0;
    while (digits < name.size() && name[digits] >= '0' && name[digits] <= '9') ++digits;
    if (digits == 0 || digits > 5 || digits >= name.size() || name[digits] != '-') return -1;
    return std::stol(name.substr(0, digits));
}



bool parseFontRecipe(const std::string& text, const fs::path& folder, FontRecipe& recipe, std::string* error)
{
    const bool read = RecipeText::read(text, [&](const std::string& key, const std::string& value, std::string& why) {
        if (key == "font") {
            recipe.faces.push_back(value);
        } else if (key == "size" || key == "page") {
            char* end = nullptr;
            const long v = std::strtol(value.c_str(), &end, 10);
            if (*end != '\0' || v < 4 || v > (key == "size" ? 255 : 4096)) return why = "bad " + key + " \"" + value + "\"", false;
            (key == "size" ? recipe.size : recipe.page) = int(v);
        } else if (key == "codes") {
            if (!FontRaster::parseRanges(value, recipe.codes)) return why = "bad code list \"" + value + "\"", false;
        } else if (key == "text") {
            // Only files of the source tree next to the recipe: no way out of it.
            if (value.find('/') != std::string::npos || value == "." || value == "..")
                return why = "\"text\" names a file in the recipe's own folder", false;
            recipe.textFiles.push_back((folder / value).string());
        } else {
            return why = "unknown key \"" + key + "\"", false;
        }
        return true;
    }, error);
    if (read && recipe.faces.empty() && error) *error = "no \"font\" line";
    return read && !recipe.faces.empty();
}

} // namespace

AssetBuilder::AssetBuilder(Options options) : options_(std::move(options)) {}

AssetBuilder::Recipe AssetBuilder::recipeOf(const std::string& path, bool directory)
{
    if (directory) {
        if (endsWith(path, ".narc")) return Recipe::Archive;
        if (endsWith(path, ".texpack")) return Recipe::TexturePack;
        if (endsWith(path, ".greetings")) return Recipe::Greetings;
        return Recipe::Folder;
    }
    if (endsWith(path, ".svg")) return Recipe::Svg;
    if (endsWith(path, ".json")) return Recipe::Layout;
    if (endsWith(path, ".messages")) return Recipe::Messages;
    if (endsWith(path, ".font")) return Recipe::Font;
    if (endsWith(path, ".pieces")) return Recipe::Pieces;
    if (endsWith(path, ".icons")) return Recipe::Icons;
    if (endsWith(path, ".iconnames")) return Recipe::IconNames;
    if (endsWith(path, ".chainseed")) return Recipe::ChainSeed;
    if (endsWith(path, ".keycaps")) return Recipe::KeyCaptions;
    if (!SoundGen::soundOutputName(path).empty()) return Recipe::Sound;
    return Recipe::Copy;
}

std::string AssetBuilder::outputName(const std::string& name, Recipe recipe)
{
    std::string out;
    switch (recipe) {
    case Recipe::Copy:
    case Recipe::Archive:
    case Recipe::Folder:
        out = name;
        break;
    case Recipe::Sound:
        out = SoundGen::soundOutputName(name);
        break;
    default:
        out = name.substr(0, name.rfind('.'));
        break;
    }
    // "X.packed" names the packed form of X.
    return endsWith(out, ".packed") ? out.substr(0, out.size() - 7) : out;
}

bool AssetBuilder::fail(const Item& item, const std::string& why)
{
    // "file:line: reason" where the reason names a line, as compilers report, so an editor
    // jumps to it.
    size_t digits = 5;
    while (digits < why.size() && why[digits] >= '0' && why[digits] <= '9') ++digits;
    if (why.compare(0, 5, "line ") == 0 && digits > 5 && why.compare(digits, 2, ": ") == 0)
        error_ = item.source + ":" + why.substr(5);
    else
        error_ = item.source + ": " + why;
    return false;
}

bool AssetBuilder::readText(const Item& item, std::string& text)
{
    std::vector<uint8_t> bytes;
    if (!Formats::readFileBytes(item.source, bytes)) return fail(item, "cannot be read");
    text.assign(bytes.begin(), bytes.end());
    return true;
}

bool AssetBuilder::run()
{
    loadState();
    std::error_code ec;
    if (!fs::is_directory(options_.sources, ec)) {
        error_ = options_.sources + ": no such source folder";
        return false;
    }
    if (!walk(options_.sources, "")) return false;
    return saveState();
}

bool AssetBuilder::walk(const std::string& folder, const std::string& relative)
{
    for (const auto& entry : entriesOf(folder)) {
        const std::string name = entry.path().filename().string();
        const std::string rel = relative.empty() ? name : relative + "/" + name;
        if (name[0] == '.') continue;
        // Notes for people and the build's own files are not assets; a ".names" file is a
        // source of the text table beside it.
        if (name == "README.md" || (relative.empty() && name == "CMakeLists.txt") || endsWith(name, ".names")) continue;
        const bool directory = entry.is_directory();
        Item item{entry.path().string(), rel, recipeOf(name, directory), name.find(".packed.") != std::string::npos};
        if (item.recipe == Recipe::Folder) {
            if (!walk(item.source, rel)) return false;
            continue;
        }
        if (item.recipe == Recipe::Greetings) {
            if (!buildGreetings(item)) return false;
            continue;
        }
        const std::string out = relative.empty() ? outputName(name, item.recipe) : relative + "/" + outputName(name, item.recipe);
        if (!buildRootItem(item, out)) return false;
    }
    return true;
}

bool AssetBuilder::buildRootItem(const Item& item, const std::string& outputRelative)
{
    uint64_t hash = 0;
    if (!inputHash(item, hash)) return false;
    current_[outputRelative] = hash;
    // The sound folder sits beside the root ("gameAsset/sound/", reached from the root as
    // "../../sound/"), not inside it.
    const bool sound = outputRelative.compare(0, 6, "sound/") == 0;
    const std::string target = options_.root + (sound ? "/../../" : "/") + outputRelative;
    std::error_code ec;
    const auto old = previous_.find(outputRelative);
    // A contact sheet needs every texture drawn again, but no music rendered again.
    const bool drawAgain = options_.keepTextures && item.recipe != Recipe::Sound;
    if (!options_.force && !drawAgain && old != previous_.end() && old->second == hash && fs::exists(target, ec)) {
        ++skipped_;
        return true;
    }
    std::vector<uint8_t> bytes;
    try {
        if (!make(item, bytes)) return false;
        // A packed file is read back through the same container as a packed archive member.
        if (item.packed) bytes = Formats::packComp(bytes);
    } catch (const std::length_error& e) {
        // Too large for its container (a packed file holds at most 16 MiB - 1).
        return fail(item, e.what());
    }
    // Written beside and renamed over, so an interrupted build never leaves half a file
    // that a later build would take for finished.
    const std::string temporary = target + ".part";
    // The target's folder is part of the tree this build lays out.
    std::string error;
    if (!Formats::writeFileBytesMakingFolders(temporary, bytes, &error)) return fail(item, "cannot write " + error);
    fs::rename(temporary, target, ec);
    if (ec) return fail(item, "cannot write " + target);
    ++built_;
    return true;
}

bool AssetBuilder::buildGreetings(const Item& item)
{
    using namespace Internet::Greeting;
    std::vector<std::string> drawings;
    std::string why;
    if (!GreetingPictures::findDrawings(item.source, int(kBuiltInGreetings), drawings, &why)) return fail(item, why);
    for (uint32_t number = 0; number < kBuiltInGreetings; ++number) {
        const std::string label = item.label + "/" + fs::path(drawings[number]).filename().string();
        if (!buildRootItem(Item{drawings[number], label + " balloon", Recipe::GreetingBalloon, false},
                           greetingBalloonPath(greetingId(0, number))))
            return false;
        // The built-in list gives greeting n thumbnail n; only the first few have one.
        const char* thumbnail = greetingThumbnailPath(0, number);
        if (thumbnail && !buildRootItem(Item{drawings[number], label + " thumbnail", Recipe::GreetingThumbnail, false},
                                        thumbnail))
            return false;
    }
    return true;
}

bool AssetBuilder::make(const Item& item, std::vector<uint8_t>& bytes)
{
    switch (item.recipe) {
    case Recipe::Copy:
        if (!Formats::readFileBytes(item.source, bytes)) return fail(item, "cannot be read");
        return true;
    case Recipe::Svg: {
        std::string text;
        if (!readText(item, text)) return false;
        Formats::RgbaImage image;
        std::string why;
        if (!SvgRaster::render(text, image, &why)) return fail(item, why);
        return makeTexture(item, image, bytes);
    }
    case Recipe::KeyCaptions: {
        std::string text, padSheet, padSvg, keysSvg, why;
        if (!readText(item, text)) return false;
        if (!KeyCaptions::parseRecipe(text, padSheet, &why)) return fail(item, why);
        const Item pad{(fs::path(item.source).parent_path() / padSheet).string(), item.label, Recipe::Svg, false};
        if (!readText(pad, padSvg)) return false;
        if (!KeyCaptions::fromPadSheet(padSvg, keysSvg, &why)) return fail(pad, why);
        Formats::RgbaImage image;
        if (!SvgRaster::render(keysSvg, image, &why)) return fail(item, why);
        return makeTexture(item, image, bytes);
    }
    case Recipe::Layout: {
        std::string text;
        if (!readText(item, text)) return false;
        swif::Layout layout;
        std::string why;
        if (!swif::layoutFromJson(text, layout, why)) return fail(item, why);
        bytes = swif::writeSwif(layout);
        return true;
    }
    case Recipe::Messages: {
        std::string text;
        if (!readText(item, text)) return false;
        std::vector<Formats::MtxRow> rows;
        std::string why;
        if (!Formats::parseMtxSource(text, rows, &why)) return fail(item, why);
        if (!fillNames(item, rows)) return false;
        bytes = Formats::buildMtx(rows);
        return true;
    }
    case Recipe::Font: {
        std::string text;
        if (!readText(item, text)) return false;
        return makeFont(item, text, bytes);
    }
    case Recipe::Pieces: {
        std::string text;
        if (!readText(item, text)) return false;
        PieceAtlas::Style style;
        std::string why;
        if (!PieceAtlas::parseStyle(text, style, &why)) return fail(item, why);
        style.skin = PieceAtlas::skinOfRecipe(item.label);
        return makeTexture(item, PieceAtlas::paint(style), bytes);
    }
    case Recipe::Icons: {
        std::string text;
        if (!readText(item, text)) return false;
        return makeIcons(item, text, bytes);
    }
    case Recipe::IconNames: {
        // The icon-part names come from the same table the icon pictures are painted from;
        // the source only says where the table goes, so anything but comments is a mistake.
        std::string text;
        if (!readText(item, text)) return false;
        std::string why;
        if (!RecipeText::read(text, [](const std::string& key, const std::string&, std::string& no) {
                return no = "unknown key \"" + key + "\": the names come from the icon-part table", false;
            }, &why))
            return fail(item, why);
        bytes = Formats::buildMtx(IconParts::nameRows());
        return true;
    }
    case Recipe::ChainSeed: {
        std::string text;
        if (!readText(item, text)) return false;
        Formats::ChainSeedSet set;
        std::string why;
        if (!Formats::parseChainSeedSource(text, set, &why) || !Formats::checkChainSeedSet(set, &why))
            return fail(item, why);
        bytes = Formats::buildChainSeed(set);
        return true;
    }
    case Recipe::Sound: {
        // The sound generator names the file and line of a fault itself.
        std::string why;
        if (!SoundGen::makeSoundFile(item.source, SoundGen::kDefaultSoundFont, &bytes, &why)) {
            error_ = why;
            return false;
        }
        return true;
    }
    case Recipe::GreetingBalloon:
    case Recipe::GreetingThumbnail: {
        std::string text, svg, why;
        if (!readText(item, text)) return false;
        if (!GreetingPictures::compose(text, item.recipe == Recipe::GreetingBalloon, svg, &why)) return fail(item, why);
        Formats::RgbaImage image;
        if (!SvgRaster::render(svg, image, &why)) return fail(item, why);
        return makeTexture(item, image, bytes, true, kFormatBc3);
    }
    case Recipe::Archive:
        return makeArchive(item, bytes);
    case Recipe::TexturePack:
        return makeTexturePack(item, bytes);
    case Recipe::Folder:
    case Recipe::Greetings:
        break;
    }
    return fail(item, "is a folder that is neither an archive nor a texture pack");
}

std::string AssetBuilder::namesBeside(const std::string& messagesSource)
{
    return messagesSource.substr(0, messagesSource.size() - std::string(".messages").size()) + ".names";
}

bool AssetBuilder::fillNames(const Item& item, std::vector<Formats::MtxRow>& rows)
{
    const std::string path = namesBeside(item.source);
    std::error_code ec;
    if (!fs::exists(path, ec)) return true;
    std::vector<uint8_t> bytes;
    if (!Formats::readFileBytes(path, bytes)) return fail(item, "cannot read " + path);
    PopupNames::Names names;
    std::string why;
    if (!PopupNames::parse(std::string(bytes.begin(), bytes.end()), names, &why))
        return fail(Item{path, item.label, item.recipe, false}, why);
    if (!PopupNames::fill(names, rows, &why)) return fail(item, why);
    return true;
}

bool AssetBuilder::makeTexture(const Item& item, const Formats::RgbaImage& image, std::vector<uint8_t>& bytes, bool keep,
                               uint32_t format)
{
    Formats::DdsImage dds;
    dds.format = format;
    dds.width = image.width;
    dds.height = image.height;
    dds.surfaces.push_back(image);
    bytes = Formats::ddsWrite(dds);
    if (keep) keepTexture(item.label, image);
    return true;
}

void AssetBuilder::keepTexture(const std::string& label, const Formats::RgbaImage& image)
{
    if (!options_.keepTextures) return;
    textures_.push_back(Texture{label, ContactSheet::thumbnail(image), image.width, image.height});
}

bool AssetBuilder::readFontRecipe(const Item& item, const std::string& text, FontRecipe& recipe)
{
    std::string why;
    if (!parseFontRecipe(text, fs::path(item.source).parent_path(), recipe, &why)) return fail(item, why);
    for (const std::string& file : recipe.textFiles) {
        std::vector<uint8_t> source;
        if (!Formats::readFileBytes(file, source)) return fail(item, "cannot read " + file);
        if (!FontRaster::codesOfText(std::string(source.begin(), source.end()), recipe.codes))
            return fail(item, file + " is not UTF-8");
    }
    if (recipe.codes.empty()) FontRaster::parseRanges("0x20-0x7E", recipe.codes);
    return true;
}

bool AssetBuilder::makeFont(const Item& item, const std::string& text, std::vector<uint8_t>& bytes)
{
    FontRecipe recipe;
    std::string why;
    if (!readFontRecipe(item, text, recipe)) return false;
    std::vector<Formats::FontArchiveEntry> fonts;
    for (const std::string& face : recipe.faces) {
        FontRaster::Request request;
        request.fontPath = face;
        request.pixelSize = recipe.size;
        request.pageSize = recipe.page;
        request.codes = recipe.codes;
        FontRaster::Result result;
        if (!FontRaster::render(request, result, &why)) return fail(item, face + ": " + why);
        fonts.push_back(FontRaster::archiveEntry(result, recipe.page));
        if (options_.keepTextures) {
            for (size_t p = 0; p < result.pages.size(); ++p) {
                // Coverage shown as white on the sheet's dark ground.
                Formats::RgbaImage page = Formats::makeImage(uint32_t(recipe.page), uint32_t(recipe.page), 0x00FFFFFFu);
                for (size_t i = 0; i < result.pages[p].size(); ++i) page.pixels[i * 4 + 3] = result.pages[p][i];
                keepTexture(item.label + " " + fs::path(face).filename().string() + " page " + std::to_string(p), page);
            }
        }
    }
    bytes = Formats::buildFontArchive(fonts);
    return true;
}

namespace {

// The pictures side by side, `columns` a row, in entry order.
Formats::RgbaImage iconMosaic(const std::vector<Formats::RgbaImage>& images, uint32_t columns)
{
    const uint32_t side = images[0].width;
    const uint32_t rows = uint32_t((images.size() + columns - 1) / columns);
    Formats::RgbaImage mosaic = Formats::makeImage(columns * side, rows * side);
    for (size_t i = 0; i < images.size(); ++i)
        for (uint32_t y = 0; y < side; ++y)
            for (uint32_t x = 0; x < side; ++x)
                std::copy_n(images[i].at(x, y), 4, mosaic.at(uint32_t(i % columns) * side + x, uint32_t(i / columns) * side + y));
    return mosaic;
}

} // namespace

bool AssetBuilder::paintIcons(const Item& item, const std::string& text, std::vector<Formats::RgbaImage>& images)
{
    PlayerIcons::Recipe recipe;
    std::string why;
    if (!PlayerIcons::parseRecipe(text, recipe, &why)) return fail(item, why);
    std::vector<uint8_t> styleBytes;
    const std::string stylePath = options_.sources + "/" + recipe.style;
    if (!Formats::readFileBytes(stylePath, styleBytes)) return fail(item, "cannot read the style " + stylePath);
    PieceAtlas::Style style;
    if (!PieceAtlas::parseStyle(std::string(styleBytes.begin(), styleBytes.end()), style, &why))
        return fail(Item{stylePath, recipe.style, Recipe::Pieces, false}, why);
    images = PlayerIcons::paint(recipe, style);
    if (images.empty()) return fail(item, "the recipe paints no picture");
    return true;
}

bool AssetBuilder::makeIconSheet(const Item& item, const std::string& text, std::vector<uint8_t>& bytes)
{
    std::vector<Formats::RgbaImage> images;
    if (!paintIcons(item, text, images)) return false;
    // Eight a row: the layouts name their cells in that order.
    return makeTexture(item, iconMosaic(images, 8), bytes);
}

bool AssetBuilder::makeIcons(const Item& item, const std::string& text, std::vector<uint8_t>& bytes)
{
    std::vector<Formats::RgbaImage> images;
    if (!paintIcons(item, text, images)) return false;
    Formats::NarcWriter narc;
    for (const Formats::RgbaImage& image : images) {
        std::vector<uint8_t> dds;
        makeTexture(item, image, dds, false);
        // Flat pictures pack to a small part of their size.
        narc.add(std::move(dds), true);
    }
    // One mosaic of every entry, 18 a row, for the contact sheet.
    if (options_.keepTextures) keepTexture(item.label, iconMosaic(images, 18));
    bytes = narc.build();
    return true;
}

namespace {

// Pictures of this size or more are stored packed in their archive even when their name
// does not ask for it: the flat art packs to a small part of its size and every archive
// reader of the game unpacks a packed member the same way. Fonts stay as they are, since
// their reader takes a member's stored bytes.
constexpr size_t kAutoPackBytes = 16 * 1024;

bool packsByItself(bool picture, size_t size)
{
    return picture && size >= kAutoPackBytes;
}

} // namespace

bool AssetBuilder::makeArchive(const Item& item, std::vector<uint8_t>& bytes)
{
    std::map<long, Item> members;
    for (const auto& entry : entriesOf(item.source)) {
        const std::string name = entry.path().filename().string();
        if (name[0] == '.') continue;
        const long index = memberIndex(name);
        Item member{entry.path().string(), item.label + "/" + name, recipeOf(name, entry.is_directory()), false};
        if (index < 0) return fail(member, "an archive member's name starts with its index: \"NN-name\"");
        if (member.recipe == Recipe::Folder || member.recipe == Recipe::Archive)
            return fail(member, "an archive member folder must be a texture pack (\".texpack\")");
        member.packed = name.find(".packed.") != std::string::npos;
        if (!members.emplace(index, member).second) return fail(member, "index " + std::to_string(index) + " is taken twice");
    }
    if (members.empty()) return fail(item, "an archive needs at least one member");
    Formats::NarcWriter writer;
    for (const auto& [index, member] : members) {
        // Indexes nobody uses stay empty members, so the ones that are used keep their number.
        while (long(writer.count()) < index) writer.add({});
        std::vector<uint8_t> memberBytes;
        if (!make(member, memberBytes)) return false;
        const bool picture = member.recipe == Recipe::Svg || member.recipe == Recipe::TexturePack ||
                             member.recipe == Recipe::Pieces || member.recipe == Recipe::KeyCaptions;
        writer.add(std::move(memberBytes), member.packed || packsByItself(picture, memberBytes.size()));
    }
    bytes = writer.build();
    return true;
}

bool AssetBuilder::makeTexturePack(const Item& item, std::vector<uint8_t>& bytes)
{
    std::vector<Formats::TexturePackEntry> entries;
    for (const auto& entry : entriesOf(item.source)) {
        const std::string name = entry.path().filename().string();
        if (name[0] == '.') continue;
        Item member{entry.path().string(), item.label + "/" + name, recipeOf(name, entry.is_directory()), false};
        if (member.recipe != Recipe::Svg && member.recipe != Recipe::Pieces && member.recipe != Recipe::Copy &&
            member.recipe != Recipe::Icons && member.recipe != Recipe::KeyCaptions)
            return fail(member, "a texture pack holds pictures only (\".svg\", \".pieces\", \".icons\", \".keycaps\" or ready DDS files)");
        Formats::TexturePackEntry packEntry;
        packEntry.name = outputName(name, member.recipe);
        if (member.recipe == Recipe::Icons) {
            // In a texture pack the pictures are one sheet, eight a row.
            std::string text;
            if (!readText(member, text) || !makeIconSheet(member, text, packEntry.image)) return false;
        } else if (!make(member, packEntry.image)) {
            return false;
        }
        entries.push_back(std::move(packEntry));
    }
    bytes = Formats::texturePackWrite(entries);
    return true;
}

bool AssetBuilder::inputHash(const Item& item, uint64_t& hash)
{
    Hasher h;
    h.add(kGeneratorVersion);
    h.add(uint64_t(item.recipe));
    const fs::path base(item.source);
    for (const fs::path& file : filesUnder(base)) {
        std::vector<uint8_t> bytes;
        if (!Formats::readFileBytes(file.string(), bytes)) return fail(item, "cannot read " + file.string());
        h.add(fs::relative(file, base.parent_path()).string());
        h.add(bytes.data(), bytes.size());
        const std::string name = file.filename().string();
        if (endsWith(name, ".font")) {
            FontRecipe recipe;
            std::string why;
            if (!parseFontRecipe(std::string(bytes.begin(), bytes.end()), file.parent_path(), recipe, &why))
                return fail(Item{file.string(), item.label, Recipe::Font, false}, why);
            for (const std::string& face : recipe.faces) {
                std::vector<uint8_t> faceBytes;
                if (!Formats::readFileBytes(face, faceBytes)) return fail(item, "cannot read the font " + face);
                h.add(faceBytes.data(), faceBytes.size());
            }
            for (const std::string& text : recipe.textFiles) {
                std::vector<uint8_t> textBytes;
                if (!Formats::readFileBytes(text, textBytes)) return fail(item, "cannot read " + text);
                h.add(textBytes.data(), textBytes.size());
            }
        }
        if (endsWith(name, ".icons")) {
            // The pictures take the look of the skin they name.
            PlayerIcons::Recipe recipe;
            std::string why;
            if (PlayerIcons::parseRecipe(std::string(bytes.begin(), bytes.end()), recipe, &why)) {
                std::vector<uint8_t> styleBytes;
                Formats::readFileBytes(options_.sources + "/" + recipe.style, styleBytes);
                h.add(styleBytes.data(), styleBytes.size());
                // Pictures in the result order follow the game's table.
                for (int i = 0; recipe.resultOrder && i < recipe.count; ++i)
                    h.add(static_cast<uint64_t>(PlayerIcons::characterOfPicture(recipe, i)));
                // Icon pictures follow the icon-part table.
                if (recipe.kind == PlayerIcons::Recipe::Kind::Icons) hashIconNames(h);
            }
        }
        if (endsWith(name, ".iconnames")) hashIconNames(h);
        if (endsWith(name, ".keycaps")) {
            // The key caps follow the game's default keys: a changed key is a changed input.
            for (const char* letter : {"A", "B", "X", "Y", "S", "5"}) h.add(KeyCaptions::keyOfPadMark(letter));
        }
        if (endsWith(name, ".messages")) {
            // The names beside a table are part of it.
            std::vector<uint8_t> namesBytes;
            if (Formats::readFileBytes(namesBeside(file.string()), namesBytes)) h.add(namesBytes.data(), namesBytes.size());
        }
        if (endsWith(name, ".score")) {
            // Music sounds as the SoundFont's instruments do: a changed SoundFont is a changed input.
            std::vector<uint8_t> fontBytes;
            if (!Formats::readFileBytes(SoundGen::kDefaultSoundFont, fontBytes))
                return fail(item, std::string("cannot read the SoundFont ") + SoundGen::kDefaultSoundFont);
            h.add(fontBytes.data(), fontBytes.size());
        }
        if (endsWith(name, ".pieces")) {
            // The atlas follows the game's cell table: a changed table is a changed input.
            h.add(PieceCellTable::normalCells().data(), sizeof(SpriteCell) * PieceCellTable::kCells);
            h.add(PieceCellTable::cellInfo().data(), sizeof(PieceCellTable::CellInfo) * PieceCellTable::kCells);
            h.add(PieceCellTable::lossMarkCells().data(), sizeof(SpriteCell) * PieceCellTable::kLossMarkCells);
            h.add(PieceCellTable::warningCells().data(), sizeof(SpriteCell) * PieceCellTable::kWarningCells);
            h.add(PieceCellTable::dashFigureCells().data(), sizeof(SpriteCell) * PieceCellTable::kDashFigureCells);
            h.add(&PieceCellTable::kTrailPiece, sizeof(SpriteCell));
            h.add(&PieceCellTable::kTrailPieceLarge, sizeof(SpriteCell));
            h.add(&PieceCellTable::kAnimatedTrailPiece, sizeof(SpriteCell));
            h.add(&PieceCellTable::kAnimatedTrailPieceLarge, sizeof(SpriteCell));
            // The joined sprites follow the skin's eye table.
            h.add(Nubi::P2P::builtInSkinEyes(PieceAtlas::skinOfRecipe(item.label)), Nubi::P2P::kEyeTableBytes);
        }
    }
    hash = h.value;
    return true;
}

void AssetBuilder::loadState()
{
    previous_.clear();
    if (options_.statePath.empty()) return;
    std::ifstream in(options_.statePath);
    std::string line;
    while (std::getline(in, line)) {
        const size_t space = line.find(' ');
        if (space == std::string::npos) continue;
        previous_[line.substr(space + 1)] = std::strtoull(line.substr(0, space).c_str(), nullptr, 16);
    }
}

bool AssetBuilder::saveState()
{
    if (options_.statePath.empty()) return true;
    std::ostringstream out;
    for (const auto& [name, hash] : current_) {
        char word[24];
        std::snprintf(word, sizeof word, "%016llx", static_cast<unsigned long long>(hash));
        out << word << ' ' << name << '\n';
    }
    const std::string text = out.str();
    std::string error;
    if (!Formats::writeFileBytes(options_.statePath, std::vector<uint8_t>(text.begin(), text.end()), &error)) {
        error_ = "cannot write the build state: " + error;
        return false;
    }
    return true;
}
