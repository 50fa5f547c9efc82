/*
 * Turns a text string into textured glyph quads for a cast's 2D or 3D draw cells. The base class
 * reads characters, looks them up in the text data's glyph map and measures the string; that glyph
 * count sizes the arrays the template half owns. Rebuilding then lays the string out into local
 * quads, carries their corners through the owner's world transform and fills one cell per quad,
 * and drawing submits the cells of the last rebuild. Glyph sizes come from the owner's textures,
 * so text measured before texture list 0 exists is measured again before it is laid out.
 */
#include "graphic/Flitmark/Text.h"

#include <cstring>

#include "graphic/Flitmark/Cast.h"
#include "graphic/Flitmark/Cast2D.h"
#include "graphic/Flitmark/Cast3D.h"
#include "graphic/Flitmark/Cell.h"
#include "graphic/Flitmark/DrawInterface.h"
#include "graphic/Flitmark/ImageCast.h"
#include "graphic/Flitmark/Records.h"
#include "graphic/Flitmark/TextureList.h"
#include "graphic/Flitmark/Transform.h"

namespace Flitmark {

namespace {

// Text data fields.
constexpr size_t kFlags = 0, kScaleX = 16, kScaleY = 20, kMarginLeft = 24, kMarginRight = 26;
constexpr size_t kMarginTop = 28, kMarginBottom = 30, kSpacing = 32, kLineHeight = 34;
// Image data fields the text reads.
constexpr size_t kImageFlags = 0, kImageWidth = 4, kImageHeight = 8, kPivotX = 12, kPivotY = 16;

// Within a hundred-thousandth of a pixel a glyph still fits its line.
constexpr float kFitSlack = 0.00001f;

bool isLeadByte(uint8_t b) { return (b >= 0x81 && b <= 0x9f) || (b >= 0xe0 && b <= 0xf5); }

float maxOf(float a, float b) { return a < b ? b : a; }

// Where the pivot sits in a quad of this size, by the pivot mode in bits 19-22 of the flags.
Vec2 pivotOffsetOf(uint32_t flags, float width, float height, float customX, float customY)
{
    // The mode counts row by row through a 3 × 3 grid. Mode 5 gives column 5 % 3 = 2 and row 5 / 3
    // = 1, so a 100 × 40 quad has its pivot at (100, 20). Modes 9 to 15 take the custom point,
    // which also keeps both array indices within 0 to 2.
    const uint32_t mode = (flags >> 19) & 0xf;
    if (mode >= 9)
        return {customX, customY};
    const float column[3] = {0.0f, width / 2.0f, width};
    const float row[3] = {0.0f, height / 2.0f, height};
    return {column[mode % 3], row[mode / 3]};
}

} // namespace

// Returns the number of bytes consumed, which callers add to their pointer, and 0 at the end of
// the text or for null. Only the pair 0x0d 0x0a is a line break; either byte alone comes back as
// an ordinary character code.
size_t readTextCharacter(const uint8_t* text, TextCharacter& out)
{
    out = TextCharacter();
    if (!text || text[0] == 0)
        return 0;
    // text[1] exists whenever text[0] is not the terminator.
    if (text[0] == 0x0d && text[1] == 0x0a) {
        out.lineBreak = true;
        return 2;
    }
    // The test on the second byte keeps a lead byte at the very end from swallowing the
    // terminator; it is then returned as a one-byte code. A full pair such as 0x82 0xa0 becomes
    // the code 0x82a0.
    if (isLeadByte(text[0]) && text[1] != 0) {
        out.code = static_cast<uint32_t>(text[0]) << 8 | text[1];
        return 2;
    }
    out.code = text[0];
    return 1;
}

// Measuring here gives the derived constructor the glyph count it needs to size its arrays.
Text::Text(const uint8_t* textData, Cast* owner) : data_(textData), owner_(owner) { measure(); }

Text::~Text()
{
    freeMemory(ownString_);
    ownString_ = nullptr;
}

// A string set at run time takes precedence over the one in the text data. The result can be null
// when there is neither, so callers check it.
const char* Text::string() const
{
    if (ownString_)
        return ownString_;
    return data_ ? rec::str(data_, rec::text::kString) : nullptr;
}

void Text::markOwnerStale()
{
    if (!owner_)
        return;
    if (Transform* t = owner_->getTransform())
        t->setStale(stale::kCellPositions);
}

// Replaces the run-time string with a private copy. Null, or a failed allocation, falls back to
// the string in the text data and returns false; the text is measured again and the owner marked
// for rebuilding in each case.
bool Text::setString(const char* string)
{
    freeMemory(ownString_);
    ownString_ = nullptr;
    bool copied = false;
    if (string) {
        const size_t length = std::strlen(string);
        ownString_ = static_cast<char*>(allocateMemory(length + 1));
        if (ownString_) {
            std::memcpy(ownString_, string, length + 1);
            copied = true;
        }
    }
    const int32_t before = glyphCount_;
    measure();
    // Arrays are replaced only when the count grows. A shorter string keeps the larger ones, since
    // layout stops at the current glyph count.
    if (glyphCount_ > before) {
        freeGlyphs();
        allocateGlyphs();
    }
    markOwnerStale();
    if (owner_)
        owner_->cellsBuilt = false;
    return copied;
}

// A linear search in which the first entry with a matching code wins. Null means the map is
// missing or has no such character.
const uint8_t* Text::findGlyph(uint32_t code) const
{
    const uint8_t* map = data_ ? rec::ptr(data_, rec::text::kGlyphMap) : nullptr;
    const uint8_t* entries = map ? rec::ptr(map, rec::text::kGlyphs) : nullptr;
    if (!entries)
        return nullptr;
    const uint32_t count = rec::u16(map, rec::text::kGlyphCount);
    for (uint32_t i = 0; i < count; ++i) {
        const uint8_t* entry = entries + static_cast<size_t>(i) * rec::text::kGlyphSize;
        if (rec::u16(entry, 0) == code)
            return entry;
    }
    return nullptr;
}

// Gives the unscaled size in pixels of a character's crop, and its texture rectangle if asked for.
// On failure the size is zero, though the map entry is still handed out when one was found.
bool Text::glyphSize(uint32_t code, float& width, float& height, const uint8_t** entryOut, float uv[4]) const
{
    width = height = 0.0f;
    const uint8_t* entry = findGlyph(code);
    if (entryOut)
        *entryOut = entry;
    if (!entry || !owner_)
        return false;
    const int16_t list = rec::s16(entry, 2), texture = rec::s16(entry, 4), cell = rec::s16(entry, 6);
    const TextureList* textures = list >= 0 ? owner_->getTextureList(static_cast<uint32_t>(list)) : nullptr;
    const uint8_t* textureRecord =
        textures && texture >= 0 ? textures->getTexture(static_cast<uint32_t>(texture)) : nullptr;
    float rect[4];
    // The order matters: a missing texture or a negative cell index stops the test before the
    // index is cast to unsigned and looked up.
    if (!textureRecord || cell < 0 || !textures->getCell(static_cast<uint32_t>(texture), static_cast<uint32_t>(cell), rect))
        return false;
    // The crop rectangle is a fraction of the texture, so 0.25 to 0.5 across a texture 256 wide
    // gives a glyph 64 pixels wide.
    width = (rect[2] - rect[0]) * static_cast<float>(rec::u16(textureRecord, rec::texture::kWidth));
    height = (rect[3] - rect[1]) * static_cast<float>(rec::u16(textureRecord, rec::texture::kHeight));
    if (uv)
        std::memcpy(uv, rect, sizeof(rect));
    return true;
}

// The first entry in the glyph map supplies the size used for characters that have no glyph and
// for the height of blank lines.
void Text::defaultGlyphSize(float& width, float& height) const
{
    width = height = 0.0f;
    const uint8_t* map = data_ ? rec::ptr(data_, rec::text::kGlyphMap) : nullptr;
    const uint8_t* entries = map ? rec::ptr(map, rec::text::kGlyphs) : nullptr;
    if (!entries || rec::u16(map, rec::text::kGlyphCount) == 0)
        return;
    glyphSize(rec::u16(entries, 0), width, height, nullptr, nullptr);
}

// Walks the string as layout will, counting glyphs and line breaks and adding up line heights. The
// glyph count is the bound for both the arrays and the layout, so text cut off here is not drawn.
void Text::measure()
{
    lineBreaks_ = 0;
    glyphCount_ = 0;
    const uint8_t* image = owner_ ? owner_->getKindData() : nullptr;
    if (!data_ || !image)
        return;
    availableWidth_ = rec::f32(image, kImageWidth) - rec::s16(data_, kMarginLeft) - rec::s16(data_, kMarginRight);
    availableHeight_ = rec::f32(image, kImageHeight) - rec::s16(data_, kMarginTop) - rec::s16(data_, kMarginBottom);
    const uint32_t flags = rec::u32(data_, kFlags);
    const float scaleX = rec::f32(data_, kScaleX), scaleY = rec::f32(data_, kScaleY);
    const float spacing = static_cast<float>(rec::s16(data_, kSpacing)) * scaleX;
    const float fixedLine = static_cast<float>(rec::s16(data_, kLineHeight));
    const bool fromGlyphs = (flags & textflag::kLineHeightFromGlyphs) != 0;

    float h = fromGlyphs ? 0.0f : fixedLine;
    float total = 0.0f, w = 0.0f;
    int32_t n = 0;
    const auto* p = reinterpret_cast<const uint8_t*>(string());
    TextCharacter c;
    for (size_t step; p && (step = readTextCharacter(p, c)) != 0;) {
        if (c.lineBreak) {
            ++lineBreaks_;
            total += h;
            h = fromGlyphs ? 0.0f : fixedLine;
            w = 0.0f;
            n = 0;
            p += step;
            continue;
        }
        float gw, gh;
        glyphSize(c.code, gw, gh, nullptr, nullptr);
        // Spacing goes between glyphs, so the first on a line adds none. With 100 available,
        // glyphs 40 wide and spacing 5, the line grows to 40, then 85; a third would make 130 and
        // does not fit.
        const float a = gw * scaleX + (n > 0 ? spacing : 0.0f);
        // The first glyph of a line is accepted even if it is too wide. Without the n > 0 test, a
        // wrapping text would retry the same character on a new line forever.
        if (n > 0 && w + a - kFitSlack > availableWidth_) {
            // Without wrapping, measuring ends at the first glyph that does not fit, which also
            // drops any later lines.
            if (!(flags & textflag::kWrap))
                break;
            ++lineBreaks_;
            total += h;
            h = fromGlyphs ? 0.0f : fixedLine;
            w = 0.0f;
            n = 0;
            continue; // the same character again, first on the new line
        }
        ++glyphCount_;
        h = maxOf(h, gh * scaleY);
        w += a;
        ++n;
        p += step;
    }
    textHeight_ = total + h;

    // Without texture list 0 the start position is left unset here, and the flag makes
    // readyToLayOut measure again once the list is there.
    measuredWithTextures_ = owner_->getTextureList(0) != nullptr;
    if (!measuredWithTextures_)
        return;
    startX_ = static_cast<float>(rec::s16(data_, kMarginLeft));
    const float top = static_cast<float>(rec::s16(data_, kMarginTop));
    switch ((flags >> textflag::kAlignVerticalShift) & textflag::kAlignMask) {
    case textflag::kAlignEnd:
        startY_ = top + availableHeight_ - textHeight_;
        break;
    case textflag::kAlignCentre:
        startY_ = top + (availableHeight_ - textHeight_) / 2.0f;
        break;
    default:
        startY_ = top;
        break;
    }
}

// Can change the glyph count through the late measure, so rebuildGlyphs calls it before checking
// the array size.
bool Text::readyToLayOut()
{
    const uint8_t* map = data_ ? rec::ptr(data_, rec::text::kGlyphMap) : nullptr;
    const char* text = string();
    if (!map || !text || text[0] == 0 || !owner_)
        return false;
    if (!measuredWithTextures_) {
        if (!owner_->getTextureList(0))
            return false;
        measure();
    }
    return true;
}

// Writes at most glyphCount_ quads, in local space with y down and relative to the pivot, and
// returns how many it filled. The caller must supply room for that many.
uint32_t Text::layOut(GlyphQuad* out, float sx, float sy) const
{
    const uint8_t* image = owner_ ? owner_->getKindData() : nullptr;
    if (!out || !image || !data_ || glyphCount_ <= 0)
        return 0;
    const uint32_t flags = rec::u32(data_, kFlags);
    const float scaleX = rec::f32(data_, kScaleX), scaleY = rec::f32(data_, kScaleY);
    const bool wrap = (flags & textflag::kWrap) != 0;
    const bool fromGlyphs = (flags & textflag::kLineHeightFromGlyphs) != 0;
    const uint32_t align = (flags >> textflag::kAlignHorizontalShift) & textflag::kAlignMask;
    const float s = static_cast<float>(rec::s16(data_, kSpacing)) * scaleX * sx;
    const float limit = availableWidth_ * sx;
    const float fixedStep = static_cast<float>(rec::s16(data_, kLineHeight)) * scaleY * sy;
    float defaultW, defaultH;
    defaultGlyphSize(defaultW, defaultH);
    defaultW *= scaleX * sx;
    defaultH *= scaleY * sy;
    const Vec2 pivot = pivotOffsetOf(rec::u32(image, kImageFlags), rec::f32(image, kImageWidth) * sx,
                                     rec::f32(image, kImageHeight) * sy, rec::f32(image, kPivotX),
                                     rec::f32(image, kPivotY));

    const auto* p = reinterpret_cast<const uint8_t*>(string());
    const uint32_t wanted = static_cast<uint32_t>(glyphCount_);
    uint32_t filled = 0;
    float y = startY_;
    // Each pass lays out one line; the text running out also ends the layout.
    while (filled < wanted && p && *p) {
        float x = startX_, w = 0.0f, h = 0.0f;
        const uint32_t lineStart = filled;
        uint32_t placed = 0;
        TextCharacter c;
        for (size_t step; filled < wanted && (step = readTextCharacter(p, c)) != 0;) {
            if (c.lineBreak) {
                p += step;
                break;
            }
            GlyphQuad& q = out[filled];
            const uint8_t* entry = nullptr;
            float gw, gh, uv[4];
            if (glyphSize(c.code, gw, gh, &entry, uv)) {
                gw *= scaleX * sx;
                gh *= scaleY * sy;
                const float a = gw + (placed > 0 ? s : 0.0f);
                // Both sides carry the factor sx, so lines break as they did in measure. The
                // pointer has not moved yet, so the next pass reads this character again.
                if (wrap && placed > 0 && w + a - kFitSlack > limit)
                    break; // the character starts the next line
                w += a;
                h = maxOf(h, gh);
                q.textureList = rec::s16(entry, 2);
                q.texture = rec::s16(entry, 4);
                q.uMin = uv[0];
                q.vMin = uv[1];
                q.uMax = uv[2];
                q.vMax = uv[3];
            } else {
                // A character without a usable glyph still takes up a quad of the default size.
                // Its texture indices of -1 mark it as having no image.
                gw = defaultW;
                gh = defaultH;
                q.textureList = q.texture = -1;
                q.uMin = q.vMin = q.uMax = q.vMax = 0.0f;
            }
            const float left = x - pivot.x, bottom = y + h - pivot.y;
            // The corner order is top left, bottom left, top right, bottom right. The texture
            // coordinates set in rebuildGlyphs follow the same order.
            const float corners[4][2] = {{left, bottom - gh}, {left, bottom}, {left + gw, bottom - gh}, {left + gw, bottom}};
            std::memcpy(q.corners, corners, sizeof(corners));
            x += gw + s;
            ++filled;
            ++placed;
            p += step;
        }
        // Alignment needs the finished line width, so the line is placed from the left first and
        // then moved. With a limit of 200 and a width of 120, centring moves it by 40 and end
        // alignment by 80.
        float shift = 0.0f;
        if (align == textflag::kAlignCentre)
            shift = (limit - w) / 2.0f;
        else if (align == textflag::kAlignEnd)
            shift = limit - w;
        if (shift != 0.0f)
            for (uint32_t i = lineStart; i < filled; ++i)
                for (auto& corner : out[i].corners)
                    corner[0] += shift;
        // In glyph-height mode a line with no measured width, such as a blank one, advances by the
        // default glyph height so that it still takes up space.
        if (!fromGlyphs)
            y += fixedStep;
        else
            y += w == 0.0f ? defaultH : h;
    }
    return filled;
}

} // namespace Flitmark

// ---------------------------------------------------------------------------------------
// Glyph cells


namespace Flitmark {

template <typename Cell>
TextOf<Cell>::TextOf(const uint8_t* textData, Cast* owner) : Text(textData, owner)
{
    allocateGlyphs();
}

template <typename Cell>
TextOf<Cell>::~TextOf()
{
    freeGlyphs();
}

// Leaves either both arrays or neither, and counts zero glyphs as success. It does not release
// earlier arrays, so callers run freeGlyphs first.
template <typename Cell>
bool TextOf<Cell>::allocateGlyphs()
{
    const size_t count = glyphCount() > 0 ? static_cast<size_t>(glyphCount()) : 0;
    if (count == 0)
        return true;
    cells_ = newCountedArray<Cell>(count);
    quads_ = static_cast<GlyphQuad*>(allocateCountedArray(count, sizeof(GlyphQuad)));
    if (cells_ && quads_)
        return true;
    freeGlyphs();
    return false;
}

template <typename Cell>
void TextOf<Cell>::freeGlyphs()
{
    deleteCountedArray(cells_);
    freeCountedArray(quads_);
    cells_ = nullptr;
    quads_ = nullptr;
    built_ = 0;
}

// The built count is cleared first, so an early return leaves nothing to draw instead of cells
// from an older string.
template <typename Cell>
void TextOf<Cell>::rebuildGlyphs()
{
    built_ = 0;
    Cast* cast = owner();
    ImageCast* image = asImageCast(cast);
    if (!image || !readyToLayOut())
        return;
    // A measure that found more glyphs than were allocated gets a larger array first.
    if (!cells_ || countedArrayCount(cells_) < static_cast<size_t>(glyphCount())) {
        freeGlyphs();
        if (!allocateGlyphs())
            return;
    }
    const Transform* t = cast->getTransform();
    // The casts below rely on this check: a cell with two floats per position needs a 2D
    // transform, and one with three needs a 3D transform.
    if (!t || t->is3D() != (sizeof(cells_->positions[0]) == 3 * sizeof(float)))
        return;
    uint32_t colors[4];
    // Every glyph gets the same four corner colours, so a gradient set on the image repeats in
    // each character instead of spanning the text.
    for (int i = 0; i < 4; ++i)
        colors[i] = multiplyColor(t->worldColor, image->vertexColor(i));
    const uint32_t flags = image->imageFlags();

    if constexpr (sizeof(Cell::positions[0]) == 2 * sizeof(float)) {
        const Vec2 fit = static_cast<Cast2D*>(cast)->getScreenFitScale();
        built_ = layOut(quads_, fit.x, fit.y);
        const Matrix2D& world = static_cast<const Transform2D*>(t)->world;
        for (uint32_t g = 0; g < built_; ++g)
            for (int v = 0; v < 4; ++v) {
                const Vec2 p = transformPoint(world, Vec2{quads_[g].corners[v][0], quads_[g].corners[v][1]});
                const float xy[2] = {p.x, p.y};
                cells_[g].setPosition(v, xy);
            }
    } else {
        built_ = layOut(quads_, 1.0f, 1.0f);
        const Matrix3D& world = static_cast<const Transform3D*>(t)->world;
        for (uint32_t g = 0; g < built_; ++g)
            for (int v = 0; v < 4; ++v) {
                // Layout has y pointing down while the 3D world transform expects it up, hence the
                // sign change; the text lies in the plane z = 0.
                const Vec3 p = transformPoint(world, Vec3{quads_[g].corners[v][0], -quads_[g].corners[v][1], 0.0f});
                const float xyz[3] = {p.x, p.y, p.z};
                cells_[g].setPosition(v, xyz);
            }
    }
    for (uint32_t g = 0; g < built_; ++g) {
        Cell& c = cells_[g];
        const GlyphQuad& q = quads_[g];
        c.flags = flags;
        c.setVertexColors(colors);
        c.setIllumination(t->worldIllumination);
        c.setCropTexture(0, q.textureList, q.texture);
        c.setTexCoord(0, 0, q.uMin, q.vMin);
        c.setTexCoord(0, 1, q.uMin, q.vMax);
        c.setTexCoord(0, 2, q.uMax, q.vMin);
        c.setTexCoord(0, 3, q.uMax, q.vMax);
    }
}

template <typename Cell>
void TextOf<Cell>::drawGlyphs(DrawInterface& drawInterface)
{
    const TextureListTable* lists = owner() ? owner()->getTextureLists() : nullptr;
    if (!measuredWithTextures() || !lists || !cells_ || built_ == 0)
        return;
    if constexpr (sizeof(Cell::positions[0]) == 2 * sizeof(float))
        drawInterface.drawCell2D(cells_, built_, lists->lists);
    else
        drawInterface.drawCell3D(cells_, built_, lists->lists);
}

// The template bodies are defined in this source file, so these lines generate the code that other
// sources link to. Another cell type would need its own line here.
template class TextOf<FMS_CELL2D>;
template class TextOf<FMS_CELL3D>;

} // namespace Flitmark
