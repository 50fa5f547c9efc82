/*
 * Records text as a stream of 16-bit words, in which state codes with their arguments stand
 * between characters, and later walks it to place glyph quads. The setters and writeText append to
 * the stream; layout replays it from the start, overwrites the members with each state code it
 * meets, and passes pages and quads to the sink. reset starts a new text by writing the current
 * state first, so that repeated walks begin alike whatever the last one left in the members.
 */
#include "graphic/TextCodeBuffer.h"

#include "graphic/TextCodes.h"
#include "runtime/Memory.h"
#include "runtime/SineTable.h"

#include <bit>
#include <cstring>

namespace {

constexpr int kDefaultTextLength = 256;
constexpr int kCodesPerCharacter = 8;
constexpr uint16_t kLineFeed = 0x000A;
constexpr uint16_t kCarriageReturn = 0x000D;

// Low word first, the order appendWord32 writes: 0x5678, 0x1234 gives 0x12345678.
uint32_t word32(const uint16_t* words) { return uint32_t(words[0]) | uint32_t(words[1]) << 16; }

} // namespace

TextCodeBuffer::TextCodeBuffer(int textLength)
{
    const size_t length = size_t(textLength > 0 ? textLength : kDefaultTextLength);
    buffer_ = static_cast<uint16_t*>(memAlloc(sizeof(uint16_t) * kCodesPerCharacter * length, kHeapThreadDefault, 4, 1));
    // After a failed allocation the capacity is 0, so append refuses every code and character and
    // never touches the null buffer.
    capacity_ = buffer_ ? kCodesPerCharacter * length : 0;
}

TextCodeBuffer::~TextCodeBuffer()
{
    memFree(buffer_);
    memFree(custom_);
}

bool TextCodeBuffer::append(const uint16_t* words, size_t count)
{
    // A code and its arguments go in whole or not at all, so a walk never meets half a code.
    if (capacity_ - used_ < count) return false;
    std::memcpy(buffer_ + used_, words, count * sizeof(uint16_t));
    used_ += count;
    return true;
}

// The result of append is not passed on: when the buffer is full the code is dropped, although a
// setter may already have changed its member.
void TextCodeBuffer::appendWord32(uint16_t code, uint32_t value)
{
    const uint16_t words[3] = {code, uint16_t(value), uint16_t(value >> 16)};
    append(words, 3);
}

void TextCodeBuffer::appendFloat(uint16_t code, float value) { appendWord32(code, std::bit_cast<uint32_t>(value)); }

void TextCodeBuffer::reset()
{
    // The state written below takes 47 words, 5 for the font and 3 for each of 14 other codes. A
    // text length of 6, which gives 48 words, is the least that holds it whole.
    used_ = 0;
    charCount = 0;
    cursorX = 0.0f;
    // Only the font's address is stored, split into four words from the low end, so the font must
    // live as long as the stream may be walked.
    const uint64_t fontBits = reinterpret_cast<uintptr_t>(font);
    const uint16_t fontCode[5] = {kFont, uint16_t(fontBits), uint16_t(fontBits >> 16), uint16_t(fontBits >> 32),
                                  uint16_t(fontBits >> 48)};
    append(fontCode, 5);
    appendWord32(kColor, color);
    appendFloat(kCursorX, 0.0f);
    // Unlike cursorX, the height is kept: the new text starts at the present cursorY.
    appendFloat(kCursorY, cursorY);
    appendFloat(kScaleX, scaleX);
    appendFloat(kScaleY, scaleY);
    appendFloat(kLineSpacing, lineSpacing);
    appendFloat(kExtraSpacing, extraSpacing);
    appendFloat(kWrapWidth, wrapWidth);
    appendFloat(kFixedAdvance, fixedAdvance);
    appendWord32(kShadowColor, shadowColor);
    appendFloat(kShadowX, shadowX);
    appendFloat(kShadowY, shadowY);
    appendFloat(kShadowDepth, shadowDepth);
    appendWord32(kOutlineColor, outlineColor);
}

void TextCodeBuffer::setColor32(uint32_t value)
{
    color = value;
    appendWord32(kColor, value);
}

void TextCodeBuffer::setOutlineColor(uint32_t value)
{
    outlineColor = value;
    appendWord32(kOutlineColor, value);
}

// The cursor members do not move here. layout sets them when it meets the codes and adds the
// offsets then: x 100 with offsetX 20 starts at 120.
void TextCodeBuffer::setPosition(float x, float y)
{
    appendFloat(kCursorX, x);
    appendFloat(kCursorY, y);
}

void TextCodeBuffer::setScale(float sx, float sy)
{
    scaleX = sx;
    scaleY = sy;
    appendFloat(kScaleX, sx);
    appendFloat(kScaleY, sy);
}

void TextCodeBuffer::writeFloatCode(int kind, float value)
{
    // The font's code carries four words, not a float's two: written here it would make the
    // walk read the next codes as its argument. Kinds past 0xFF would name no state code and
    // the value's words would be drawn as characters.
    if (kind < 0 || kind > 0xFF || kind == kFont - kCursorX) return;
    // The scale members change at once as well, because writeText measures with scaleX before any
    // layout runs.
    if (kind == 2) scaleX = value;
    if (kind == 3) scaleY = value;
    appendFloat(uint16_t(kCursorX + kind), value);
}

// Returns the summed advances of the characters that were stored, without extraSpacing. When the
// buffer fills up, the rest of the text is dropped and the sum covers only what fitted.
float TextCodeBuffer::writeText(const char16_t* text)
{
    float total = 0.0f;
    if (!text) return total;
    for (; *text; ++text) {
        const uint16_t code = uint16_t(*text);
        // A control code from the text would make layout take the characters after it as
        // arguments.
        if (TextCode::isControl(code)) continue;
        if (!append(&code, 1)) break;
        ++charCount;
        total += glyphAdvance(code);
    }
    return total;
}

float TextCodeBuffer::glyphAdvance(uint16_t code) const
{
    // A fixed advance wins over any glyph and is not scaled: 20 stays 20 at scaleX 0.5, where a
    // font advance of 24 becomes 12.
    if (fixedAdvance > 0.0f) return fixedAdvance;
    if (const TextCustomGlyph* custom = findCustom(code)) return float(custom->width) * scaleX;
    if (!font) return 0.0f;
    return float(font->advanceOf(code)) * scaleX;
}

void TextCodeBuffer::newline()
{
    cursorX = 0.0f;
    // lineSpacing is added unscaled: a line advance of 30 at scaleY 0.5 with spacing 4 moves down
    // 19.
    cursorY += float(font ? font->lineAdvance() : 0) * scaleY + lineSpacing;
}

// Copies the table, which must be sorted by ascending code for findCustom's binary search.
// lastIndex is an index, not a count: 2 copies three entries. The old copy is freed first, so
// table must not point into it.
bool TextCodeBuffer::setCustomGlyphs(const TextCustomGlyph* table, int lastIndex)
{
    memFree(custom_);
    custom_ = nullptr;
    customLast_ = -1;
    if (!table || lastIndex < 0) return true;
    const size_t count = size_t(lastIndex) + 1;
    custom_ = static_cast<TextCustomGlyph*>(memAlloc(sizeof(TextCustomGlyph) * count, kHeapThreadDefault, 8, 0));
    if (!custom_) return false;
    std::memcpy(custom_, table, sizeof(TextCustomGlyph) * count);
    customLast_ = lastIndex;
    return true;
}

const TextCustomGlyph* TextCodeBuffer::findCustom(uint16_t code) const
{
    int low = 0, high = customLast_;
    // With customLast_ at -1 the loop does not run, so a null custom_ is never read. The pointer
    // returned is good until the next setCustomGlyphs.
    while (low <= high) {
        const int middle = (low + high) / 2;
        if (custom_[middle].code == code) return &custom_[middle];
        if (custom_[middle].code < code) low = middle + 1;
        else high = middle - 1;
    }
    return nullptr;
}

// Supplies no record; on this answer layout skips the character and leaves the cursor where it
// was.
bool TextCodeBuffer::customGlyphRecord(const TextCustomGlyph&, FontGlyph&) { return false; }

void TextCodeBuffer::layout(TextGlyphSink& sink)
{
    bool havePage = false;
    ResTex* currentPage = nullptr;
    // A stored origin of (-1, -1) means the first glyph's top-left corner, for this walk only.
    bool haveOrigin = !(originX == -1.0f && originY == -1.0f);
    float ox = originX, oy = originY;
    float sine = 0.0f, cosine = 1.0f;
    if (angle != 0) sineTable256SinCos16(angle, &sine, &cosine);

    size_t i = 0;
    while (i < used_) {
        const uint16_t code = buffer_[i];
        if (TextCode::isControl(code)) {
            const size_t args = code == kFont ? 4 : 2;
            // Stop if the arguments would run past the used words; reading them would take in
            // stale data.
            if (used_ - i - 1 < args) break;
            const uint16_t* a = buffer_ + i + 1;
            const float value = std::bit_cast<float>(word32(a));
            switch (code) {
            case kCursorX: cursorX = value + offsetX; break;
            case kCursorY: cursorY = value + offsetY; break;
            case kScaleX: scaleX = value; break;
            case kScaleY: scaleY = value; break;
            case kColor: color = word32(a); break;
            case kFont:
                // Joins the four words in the order reset split them.
                font = reinterpret_cast<ResFontBase*>(uintptr_t(word32(a)) | uintptr_t(uint64_t(word32(a + 2)) << 32));
                break;
            case kLineSpacing: lineSpacing = value; break;
            case kExtraSpacing: extraSpacing = value; break;
            case kWrapWidth: wrapWidth = value; break;
            case kFixedAdvance: fixedAdvance = value; break;
            case kShadowX: shadowX = value; break;
            case kShadowY: shadowY = value; break;
            case kShadowDepth: shadowDepth = value; break;
            case kShadowColor: shadowColor = word32(a); break;
            case kOutlineColor: outlineColor = word32(a); break;
            default: break;  // other codes of the range carry two words that mean nothing here
            }
            i += 1 + args;
            continue;
        }
        if (code == kLineFeed) {
            newline();
            ++i;
            continue;
        }
        // CR LF counts as one line break; a carriage return on its own goes on to the glyph
        // lookup.
        if (code == kCarriageReturn && i + 1 < used_ && buffer_[i + 1] == kLineFeed) {
            newline();
            i += 2;
            continue;
        }
        // Step past the character before the lookup, so that skipping an undrawable one cannot
        // loop forever.
        ++i;

        FontGlyph g;
        bool found = false;
        const TextCustomGlyph* custom = findCustom(code);
        // A custom entry without a texture falls through to the font's glyph.
        if (custom && custom->texture) found = customGlyphRecord(*custom, g);
        else if (font) {
            font->getGlyph(g, code);
            found = true;
        }
        if (!found || !g.block) continue;  // nothing drawn, cursor unchanged

        // havePage is needed because a glyph's texture may itself be null, which would equal the
        // initial currentPage and leave the first page unannounced.
        if (!havePage || g.texture != currentPage) {
            sink.page(g.texture);
            havePage = true;
            currentPage = g.texture;
        }

        const float sx = scaleX, sy = scaleY;
        const float mx = float(g.marginX), my = float(g.marginY);
        float dx = (float(g.left) + mx) * sx;
        // Centres the glyph in its fixed cell. At scale 1 with fixedAdvance 40, advance 20,
        // marginX 2 and left 3, dx is 5 + (40 - 24) / 2 = 13.
        if (fixedAdvance > 0.0f) dx += (fixedAdvance - (float(g.advance) + 2.0f * mx) * sx) / 2.0f;
        const float x0 = cursorX + dx;
        const float x1 = x0 + (float(g.width) + 2.0f * mx) * sx;
        const float y0 = cursorY + my * sy;
        const float y1 = y0 + (float(g.height) + 2.0f * my) * sy;
        const float u0 = float(g.sourceX), v0 = float(g.sourceY);
        const float u1 = u0 + float(g.width) + 2.0f * mx, v1 = v0 + float(g.height) + 2.0f * my;

        // Later glyphs turn about this same point, so the text rotates as one block.
        if (angle != 0 && !haveOrigin) {
            ox = x0;
            oy = y0;
            haveOrigin = true;
        }
        TextQuad q;
        const float cx[4] = {x0, x1, x0, x1};
        const float cy[4] = {y0, y0, y1, y1};
        const float cu[4] = {u0, u1, u0, u1};
        const float cv[4] = {v0, v0, v1, v1};
        // The offset is added before the rotation, so shadow and outline turn with the text. With
        // sine 1 and cosine 0, a point 10 to the right of the origin lands 10 above it.
        auto place = [&](float offX, float offY) {
            for (int k = 0; k < 4; ++k) {
                float px = cx[k] + offX, py = cy[k] + offY;
                if (angle != 0) {
                    const float rx = px - ox, ry = py - oy;
                    px = ox + cosine * rx + sine * ry;
                    py = oy + cosine * ry - sine * rx;
                }
                q.x[k] = px;
                q.y[k] = py;
                q.u[k] = cu[k];
                q.v[k] = cv[k];
            }
        };
        // The low byte decides whether there is a shadow: 0xFFFFFF00 draws none. The outline below
        // follows the same rule.
        if ((shadowColor & 0xFF) > 0) {
            place(shadowX, shadowY);
            q.z = shadowDepth;
            q.color = shadowColor;
            sink.quad(q);
        }
        if ((outlineColor & 0xFF) > 0) {
            static constexpr float kAround[8][2] = {{-1, -1}, {0, -1}, {1, -1}, {-1, 0}, {1, 0}, {-1, 1}, {0, 1}, {1, 1}};
            // One copy for each neighbouring direction, so a glyph with shadow and outline sends 1
            // + 8 + 1 = 10 quads.
            for (const auto& d : kAround) {
                place(d[0] * kOutlineWidth, d[1] * kOutlineWidth);
                q.z = shadowDepth;
                q.color = outlineColor;
                sink.quad(q);
            }
        }
        // The glyph itself goes last, after the copies meant to lie behind it.
        place(0.0f, 0.0f);
        q.z = 0.0f;
        q.color = color;
        sink.quad(q);

        cursorX += (fixedAdvance > 0.0f ? fixedAdvance : float(g.advance) * sx) + extraSpacing;
        // The check follows the advance, so the glyph that crosses the limit stays on its line:
        // from 90, an advance of 20 reaches 110, and with wrapWidth 100 the next glyph starts a
        // new line.
        if (wrapWidth > 0.0f && cursorX >= wrapWidth) newline();
    }
}
