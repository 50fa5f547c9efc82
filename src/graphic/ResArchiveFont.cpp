#include "graphic/ResArchiveFont.h"

#include "graphic/Graphic.h"
#include "graphic/ResTex.h"
#include "graphic/VramAllocator.h"
#include "runtime/AssetPath.h"
#include "platform/AssetReport.h"
#include "runtime/FileArchive.h"
#include "runtime/Memory.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace {

// A page texture from a DDS member: the texture resource made from it, its image copied to
// texture memory at once and the data let go. The block is what makes the page drawable;
// without a device (no window yet) the page has no texture and the metrics still answer.
ResTex* makePage(uint32_t archive, uint16_t member)
{
    ResTex* page = ResTex::ResTexFromArchive(nullptr, archive, member, 3);
    if (!page) return nullptr;
    page->allocateMemory();
    page->data.reset();
    return page;
}

// A page's texture owns its memory block and device texture and releases both.
void deletePage(ResTex* page)
{
    delete page;
}

bool hasFntExtension(const char* path)
{
    const char* dot = std::strrchr(path, '.');
    return dot && std::strcmp(dot, ".fnt") == 0;
}

} // namespace

ResArchiveFont::ResArchiveFont(TaskBase* owner) : ResFontBase(owner) {}

ResArchiveFont::~ResArchiveFont()
{
    deleteFonts();
}

void ResArchiveFont::deleteFonts()
{
    for (int i = 0; i < fontCount_; ++i) {
        FifFont& f = fonts_[i];
        for (int p = 0; p < f.pageCount; ++p) deletePage(f.pages[p]);
        delete[] f.pages;
        f.parser.clear();
        memFree(f.data);
    }
    delete[] fonts_;
    fonts_ = nullptr;
    fontCount_ = 0;
}

void ResArchiveFont::detach()
{
    fonts_ = nullptr;
    fontCount_ = 0;
}

bool ResArchiveFont::load(const char* path, int language)
{
    if (!path) return false;
    char resolved[512];
    const char* name = ResolveName_TextFile(path, resolved, language);
    if (!name || hasFntExtension(name)) return false;
    deleteFonts();
    const uint32_t archive = fileOpenArchive(name, language, true);
    if (archive == 0xFFFFFFFFu) return false;
    ArchiveSlot* slot = fileGetArchiveSlot(archive);
    const int members = slot ? slot->memberCount : 0;
    const int capacity = members / 2;
    if (capacity > 0) fonts_ = new (std::nothrow) FifFont[size_t(capacity)];
    int j = 0;
    for (int i = 0; fonts_ && i < capacity && j < members; ++i) {
        uint32_t stored = 0;
        fileQueueArchiveEntry(archive, uint16_t(j), &stored);
        uint8_t* data = static_cast<uint8_t*>(fileReadArchiveEntry(archive, uint16_t(j)));
        ++j;
        FifFont& f = fonts_[fontCount_];
        if (!data || !f.parser.parse(data, stored)) {
            const bool brokenFont = data && FifParser::isFontFile(data, stored);
            memFree(data);
            if (brokenFont) {
                // A font file whose counts do not fit it: where its pages end is unknown, so
                // nothing after it can be trusted either. The load fails with no fonts.
                assetReportBroken(name, "a font's counts do not fit its member; no font of it is used");
                deleteFonts();
                fileCloseArchive(archive);
                return false;
            }
            // Not a font file: its pages are never read and the next member is taken as one.
            // (A member that could not be read at all was named by the file layer.)
            if (data) assetReportBroken(name, "a member where a font belongs is no font");
            continue;
        }
        f.data = data;
        f.pageCount = f.parser.pageCount();
        f.pages = new (std::nothrow) ResTex*[size_t(f.pageCount)]();
        for (int p = 0; p < f.pageCount && j < members; ++p, ++j)
            if (f.pages) f.pages[p] = makePage(archive, uint16_t(j));
        if (!f.pages) f.pageCount = 0;
        ++fontCount_;
    }
    fileCloseArchive(archive);
    return true;
}

int ResArchiveFont::lineHeight() const
{
    return fontCount_ > 0 ? fonts_[0].parser.charHeight() : 24;
}

int ResArchiveFont::charWidth() const
{
    return fontCount_ > 0 ? fonts_[0].parser.charWidth() : 12;
}

bool ResArchiveFont::find(uint16_t code, int* fontIndex, uint16_t* glyph) const
{
    for (int i = 0; i < fontCount_; ++i) {
        const uint16_t g = fonts_[i].parser.find(code);
        if (g != FifParser::kNone) {
            *fontIndex = i;
            *glyph = g;
            return true;
        }
    }
    return false;
}

FontMetrics ResArchiveFont::metrics(uint16_t code) const
{
    int fontIndex = 0;
    uint16_t glyph = 0;
    if (!find(code, &fontIndex, &glyph)) return kUnknownMetrics;
    const FifGlyphRecord r = fonts_[fontIndex].parser.record(glyph);
    return {r.left, r.width, (r.left + r.width + r.right) & 0xFF};
}

void ResArchiveFont::getGlyph(FontGlyph& out, uint16_t code)
{
    out = FontGlyph{};
    int fontIndex = 0;
    uint16_t glyph = 0;
    if (!find(code, &fontIndex, &glyph)) return;
    const FifFont& f = fonts_[fontIndex];
    const FifGlyphRecord r = f.parser.record(glyph);
    if (r.cell >= f.parser.glyphCount()) return;
    const FifCell cell = f.parser.cellOf(r.cell);
    // A cell on a page the font does not have is no picture.
    ResTex* page = cell.page >= 0 && cell.page < f.pageCount ? f.pages[cell.page] : nullptr;
    out.block = page ? page->block : nullptr;
    out.left = r.left;
    out.width = r.width;
    out.advance = (r.left + r.width + r.right) & 0xFF;
    out.height = f.parser.charHeight() & 0xFF;
    out.pageWidth = f.parser.pageWidth();
    out.pageHeight = f.parser.pageHeight();
    out.sourceX = std::max(0, r.left + cell.column * f.parser.cellWidth());
    out.sourceY = cell.row * f.parser.cellHeight();
    out.pageFormat = page ? page->format : 0;
    out.page = cell.page;
    out.marginX = (f.parser.cellWidth() - f.parser.charWidth()) / 2;
    out.marginY = (f.parser.cellHeight() - f.parser.charHeight()) / 2;
    out.fontIndex = fontIndex;
    out.texture = page;
    if (page && usesLinearFilter()) page->setFilter(1);
}

ResTex* ResArchiveFont::pageTexture(int font, int page) const
{
    if (font < 0 || font >= fontCount_ || page < 0 || page >= fonts_[font].pageCount) return nullptr;
    return fonts_[font].pages[page];
}

ResSharedFont::~ResSharedFont()
{
    delete owned_;
}

void ResSharedFont::setOwned(TaskBase::WorkClass* object)
{
    if (object == owned_) return;
    delete owned_;
    owned_ = object;
}

namespace {

ResSharedFont* defaultFont = nullptr;

// Released at static tear-down, after everything that draws with it.
struct DefaultFontOwner {
    ~DefaultFontOwner()
    {
        delete defaultFont;
        defaultFont = nullptr;
    }
} defaultFontOwner;

} // namespace

ResSharedFont* fontGetDefault()
{
    if (!defaultFont) defaultFont = new ResSharedFont(nullptr);
    return defaultFont;
}

// [SECTION] Shared glyph table

namespace {

FontSharedTable sharedTable;

const FontSharedGlyph* findShared(uint16_t code)
{
    for (int i = sharedTable.first; i <= sharedTable.last; ++i)
        if (sharedTable.entries[i].code == code) return &sharedTable.entries[i];
    return nullptr;
}

} // namespace

const FontSharedTable& fontSharedTable() { return sharedTable; }

int fontAddShared(uint16_t code, ResTex* texture, uint8_t advance)
{
    if (!texture || code == 0 || (code >= 0xF800 && code <= 0xF8FF) || findShared(code)) return -1;
    if (sharedTable.last + 1 >= kFontSharedCapacity) return -1;
    // The table owns it now: an owner task must not delete it as well.
    texture->unlink();
    const int index = ++sharedTable.last;
    sharedTable.entries[index] = {code, texture, advance};
    return index;
}

float fontDrawText(float x, float y, float size, float scale, int align, const char16_t* text)
{
    if (!text) return 0.0f;
    const float cell = size * scale;
    auto advanceOf = [cell](const FontSharedGlyph* glyph) {
        return glyph && glyph->advance ? cell * float(glyph->advance) / float(kFontSharedTexels) : cell;
    };
    size_t length = 0;
    float width = 0.0f;
    for (; text[length]; ++length) width += advanceOf(findShared(uint16_t(text[length])));
    if (!graphic || sharedTable.last < sharedTable.first) return width;
    float left = align == 1 ? x - width / 2.0f : x;
    graphic->setBlendMode(1);
    for (size_t i = 0; i < length; ++i) {
        const FontSharedGlyph* glyph = findShared(uint16_t(text[i]));
        const float advance = advanceOf(glyph);
        const float square = left + (advance - cell) / 2.0f;
        left += advance;
        if (!glyph || !glyph->texture->texture.name) continue;
        graphic->setTexture(glyph->texture);
        graphic->drawTexRectCorners(square, y, square + cell, y + cell, 0.0f, 0.0f, 0.0f, float(kFontSharedTexels),
                                    float(kFontSharedTexels));
    }
    graphic->setTexture(nullptr);
    return width;
}

void fontReleaseShared()
{
    for (int i = sharedTable.first; i <= sharedTable.last; ++i) {
        delete sharedTable.entries[i].texture;
        sharedTable.entries[i] = {0, nullptr};
    }
    sharedTable.last = sharedTable.first - 1;
}
