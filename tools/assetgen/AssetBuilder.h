#pragma once

#include "formats/DdsWriter.h"
#include "formats/MtxWriter.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

struct FontRecipe;

// Builds the asset root from the source tree `assets/` (assets/README.md describes the
// layout): each source file or archive folder becomes one file of the root, through the
// project's format writers. An output is made again only when what it is made from
// changed: the hash of its inputs is kept in a state file beside the build.
class AssetBuilder {
public:
    struct Options {
        std::string sources;    // the source tree (assets/)
        std::string root;       // the asset root to fill (".../gameAsset/ps4/gameAsset")
        std::string statePath;  // hashes of the last build (empty: build everything, keep none)
        bool force = false;     // build everything even when nothing changed
        bool keepTextures = false;  // keep every texture made, for the contact sheet
    };

    // A texture the build made, named by where it went.
    // A texture kept for the contact sheet: only as large as the sheet draws it (a whole
    // root kept at full size is hundreds of megabytes), with the size it has in the root.
    struct Texture {
        std::string label;
        Formats::RgbaImage image;
        uint32_t width = 0;
        uint32_t height = 0;
    };

    explicit AssetBuilder(Options options);

    // Build the root; false on the first error, which error() names with its source file
    // (and line, where the source has lines).
    bool run();
    const std::string& error() const { return error_; }
    std::vector<Texture>& textures() { return textures_; }
    int built() const { return built_; }
    int skipped() const { return skipped_; }

private:
    enum class Recipe {
        Copy, Svg, Layout, Messages, Font, Pieces, Icons, IconNames, ChainSeed, Sound, Archive, TexturePack, Folder,
        // A ".keycaps" recipe: the keyboard's guide captions drawn from the pad's sheet.
        KeyCaptions,
        // A ".greetings" folder, and the two pictures made of each of its drawings.
        Greetings, GreetingBalloon, GreetingThumbnail
    };

    struct Item {
        std::string source;  // path of the source file or folder
        std::string label;   // path relative to the source tree, for messages
        Recipe recipe = Recipe::Copy;
        bool packed = false; // archive members: stored as a packed container
    };

    static Recipe recipeOf(const std::string& path, bool directory);
    static std::string outputName(const std::string& name, Recipe recipe);

    bool walk(const std::string& folder, const std::string& relative);
    bool buildRootItem(const Item& item, const std::string& outputRelative);
    // The balloon and thumbnail of every greeting drawing, at the paths the game reads.
    bool buildGreetings(const Item& item);
    // The bytes of an item; false with error_ set.
    bool make(const Item& item, std::vector<uint8_t>& bytes);
    bool makeArchive(const Item& item, std::vector<uint8_t>& bytes);
    // The ".names" source beside a ".messages" source, and its names written into the rows
    // (nothing when there is none).
    static std::string namesBeside(const std::string& messagesSource);
    bool fillNames(const Item& item, std::vector<Formats::MtxRow>& rows);
    bool makeTexturePack(const Item& item, std::vector<uint8_t>& bytes);
    // The DDS of a picture (RGBA8 unless another DXGI format is named); `keep` puts it on
    // the contact sheet when one is drawn.
    bool makeTexture(const Item& item, const Formats::RgbaImage& image, std::vector<uint8_t>& bytes, bool keep = true,
                     uint32_t format = 28);
    bool makeFont(const Item& item, const std::string& text, std::vector<uint8_t>& bytes);
    bool makeIcons(const Item& item, const std::string& text, std::vector<uint8_t>& bytes);
    // The pictures of an ".icons" recipe, in entry order.
    bool paintIcons(const Item& item, const std::string& text, std::vector<Formats::RgbaImage>& images);
    // The pictures of an ".icons" recipe as one texture of a texture pack, eight a row.
    bool makeIconSheet(const Item& item, const std::string& text, std::vector<uint8_t>& bytes);
    bool readFontRecipe(const Item& item, const std::string& text, struct FontRecipe& recipe);
    // Hash of everything an item is made from (its files, the fonts a recipe names, the
    // cell table an atlas follows, the generator's version).
    bool inputHash(const Item& item, uint64_t& hash);
    bool fail(const Item& item, const std::string& why);
    bool readText(const Item& item, std::string& text);

    void loadState();
    bool saveState();

    Options options_;
    std::string error_;
    // Keep `image` for the contact sheet (when asked to), reduced to the sheet's tile.
    void keepTexture(const std::string& label, const Formats::RgbaImage& image);
    std::vector<Texture> textures_;
    std::map<std::string, uint64_t> previous_;
    std::map<std::string, uint64_t> current_;
    int built_ = 0;
    int skipped_ = 0;
};
