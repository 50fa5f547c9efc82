/*
 * Places menu text by reading a layout cast and handing its box, colour and alignment to a message
 * manager. Each put function takes a snapshot of the cast through readBox, converts it to screen
 * pixels, resets the manager with prepare, sets a literal or a table message, and then aligns it
 * and ties it to the cast. The cast must stay held until anchorTo and the recorder have used it,
 * so its release comes last. The offset helpers compute shifts in layout units, and the font
 * functions choose the archive the manager draws with.
 */
#include "menu/MenuText.h"

#include <cmath>

#include "graphic/Flitmark/Cast.h"
#include "graphic/Flitmark/Cast2D.h"
#include "graphic/Flitmark/Cast3D.h"
#include "graphic/Flitmark/Records.h"
#include "graphic/FlitmarkCastOps.h"
#include "graphic/MessageManager.h"
#include "graphic/TextWriter.h"

MenuTextRecorder* menuTextRecorder = nullptr;

namespace {

constexpr float kHalfWidth = 960.0f;
constexpr float kHalfHeight = 540.0f;
constexpr uint32_t kMinimumMessageAlpha = 48;

// What the put functions read of a cast.
struct CastBox {
    float x = 0.0f, y = 0.0f;        // world position, or the box's top-left corner
    float width = 0.0f, height = 0.0f;
    float scaleX = 1.0f, scaleY = 1.0f;
    int16_t angle = 0;
    uint32_t castColour = 0;  // bytes R, G, B, A from the low end
    int32_t alignH = 0, alignV = 0, alignLines = 0;
};

// The cast must not be null. The is3D flag decides which class the pointer is cast to, and the
// depth of a 3D cast is dropped.
Flitmark::Vec2 worldPosition(Flitmark::Cast* cast)
{
    if (cast->is3D) {
        const Flitmark::Vec3 p = static_cast<Flitmark::Cast3D*>(cast)->getWorldPosition();
        return {p.x, p.y};
    }
    return static_cast<Flitmark::Cast2D*>(cast)->getWorldPosition();
}

// `offset` (may be null) moves the position.
CastBox readBox(const Flitmark::CastHandle& cast, bool fromCorner, const float* offset = nullptr)
{
    CastBox box;
    Flitmark::Cast* c = cast.get();
    float corner[2] = {0.0f, 0.0f}, size[2] = {0.0f, 0.0f};
    // Without bounds the size stays 0 and the corner is ignored, so the box shrinks to the cast's
    // position and alignment shifts nothing.
    const bool bounded = flitGetCastBounds(cast, corner, size);
    const Flitmark::Vec2 position = worldPosition(c);
    box.x = fromCorner && bounded ? corner[0] : position.x;
    box.y = fromCorner && bounded ? corner[1] : position.y;
    box.width = size[0];
    box.height = size[1];
    if (c->is3D) {
        const auto* c3 = static_cast<Flitmark::Cast3D*>(c);
        // Only the turn about z matters on the flat screen; a 2D cast keeps the default angle of
        // 0.
        box.angle = menuAngleUnits(c3->getRotation().z);
        const Flitmark::Vec3 s = c3->getScale();
        box.scaleX = s.x;
        box.scaleY = s.y;
    } else {
        const Flitmark::Vec2 s = static_cast<Flitmark::Cast2D*>(c)->getScale();
        box.scaleX = s.x;
        box.scaleY = s.y;
    }
    box.castColour = c->getColor();
    box.alignH = menuCastAlign(cast, "font_align_h");
    box.alignV = menuCastAlign(cast, "font_align_v");
    box.alignLines = menuCastAlign(cast, "font_align_nl");
    if (offset) {
        box.x += offset[0];
        box.y += offset[1];
    }
    return box;
}

// 0xRRGGBB00 of the cast's colour bytes with an alpha byte.
uint32_t textColour(uint32_t castColour, uint32_t alpha)
{
    // The byte order is reversed between the two formats: a cast colour of 0x80332211 has red
    // 0x11, green 0x22 and blue 0x33, and gives 0x112233FF with alpha 0xFF. The cast's own alpha
    // is dropped unless the caller passes it in.
    const uint32_t r = castColour & 0xFFu, g = (castColour >> 8) & 0xFFu, b = (castColour >> 16) & 0xFFu;
    return (r << 24) | (g << 16) | (b << 8) | (alpha & 0xFFu);
}

float screenX(const CastBox& box)
{
    // Moves from the box's left edge to its centre or right edge. A centred box at x -100 with
    // width 200 gives -100 + 100 + 960 = 960, the middle of the screen.
    const float shift = box.alignH == 1 ? box.width / 2.0f : box.alignH == 2 ? box.width : 0.0f;
    return box.x + shift + kHalfWidth;
}

float screenY(const CastBox& box)
{
    // Layout y points up, so going down the box subtracts from y before the flip. A box at y 100
    // with height 40, aligned to the middle, gives 540 - (100 - 20) = 460.
    const float shift = box.alignV == 1 ? box.height / 2.0f : box.alignV == 2 ? box.height : 0.0f;
    return kHalfHeight - (box.y - shift);
}

// The steps every put shares before the text is chosen: typing restarted, glyph scale and
// angle, message cleared and writer reset.
void prepare(MessageManager* m, const CastBox& box, bool wrapped, uint8_t drawLayer)
{
    m->wait = 0.0f;
    TextWriter* writer = m->writer();
    if (wrapped) {
        m->layer = drawLayer;
        if (writer) writer->layer = drawLayer;
        // A box without a width leaves the manager's wrap width as it was, rather than wrapping at
        // 0.
        if (box.width > 0.0f) m->wrapWidth = box.width;
    }
    if (writer) {
        writer->setScale(box.scaleX, box.scaleY);
        writer->angle = static_cast<uint16_t>(box.angle);
    }
    m->setMessageText(nullptr, nullptr);
    if (writer) writer->reset();
}

void placeLiteral(MessageManager* m, const char16_t* text, uint8_t display, float x, float y, uint32_t colour)
{
    // A null text leaves both ends null, the same pair prepare uses to clear the message.
    const char16_t* end = text;
    while (end && *end) ++end;
    m->setMessageText(text, end);
    m->mode = display;
    // The line start and the cursor are set together so that the first line begins at the same
    // point as the lines after it.
    m->lineStartX = m->cursorX = x;
    m->lineStartY = m->cursorY = y;
    m->color = m->defaultColor = colour;
}

void record(const Flitmark::CastHandle& cast, const char16_t* text, int32_t row, int32_t column, float x, float y,
            uint32_t colour)
{
    // The cast's name is read here, so this has to run before the put function releases the
    // handle.
    if (menuTextRecorder) menuTextRecorder->textPut(cast->getName(), text, row, column, x, y, colour);
}

} // namespace

int16_t menuAngleUnits(float radians)
{
    const float units = radians / 3.14159265358979f * 32768.0f;
    // Tested before the cast because converting a float that does not fit is undefined. Truncation
    // goes toward zero, so values just above -32769 still become -32768. A quarter turn gives
    // 16384, while a positive half turn would be 32768, does not fit and gives 0.
    if (!std::isfinite(units) || units <= -32769.0f || units >= 32768.0f) return 0;
    return static_cast<int16_t>(static_cast<int32_t>(units));
}

uint16_t menuAngleTurn(float radians)
{
    const float units = radians / 3.1415927f * 32768.0f;
    if (!std::isfinite(units) || units <= -2147483648.0f || units >= 2147483648.0f) return 0;
    // Goes through the signed type because a negative float cannot be converted straight to
    // unsigned. The narrowing then wraps: minus a quarter turn is -16384, which becomes 49152.
    return static_cast<uint16_t>(static_cast<uint32_t>(static_cast<int32_t>(units)));
}

int32_t menuCastUserValue(const Flitmark::CastHandle& cast, const char* name, int32_t fallback)
{
    // An empty handle is treated like a missing entry, so callers need not check the cast first.
    const uint8_t* entry = cast ? cast->findUserData(name) : nullptr;
    return entry ? Flitmark::rec::s32(entry, 0) : fallback;
}

int32_t menuCastAlign(const Flitmark::CastHandle& cast, const char* name)
{
    const int32_t value = menuCastUserValue(cast, name, 0);
    return value >= 0 && value <= 2 ? value : 0;
}

void menuTextPutString(MessageManager* manager, Flitmark::CastHandle& cast, int32_t displayIndex,
                       const char16_t* text, const float* offset)
{
    if (manager && cast) {
        const CastBox box = readBox(cast, false, offset);
        const float x = screenX(box), y = screenY(box);
        // Literals are drawn with full alpha whatever the cast's own alpha is.
        const uint32_t colour = textColour(box.castColour, 0xFF);
        prepare(manager, box, false, 0);
        placeLiteral(manager, text, static_cast<uint8_t>(displayIndex), x, y, colour);
        manager->setAlignH(x, box.alignH);
        manager->setAlignV(y, box.alignV);
        manager->anchorTo(cast);
        record(cast, text, -1, -1, x, y, colour);
    }
    cast.release();
}

void menuTextPutMessage(MessageManager* manager, Flitmark::CastHandle& cast, uint8_t displayIndex, int32_t row,
                        int32_t column, const float* offset)
{
    if (manager && cast) {
        const CastBox box = readBox(cast, false, offset);
        const float x = screenX(box), y = screenY(box);
        const uint32_t alpha = box.castColour >> 24;
        // Alpha 48 is kept as it is, while 47 becomes 0 and the message is fully transparent.
        const uint32_t colour = textColour(box.castColour, alpha >= kMinimumMessageAlpha ? alpha : 0);
        // Line alignment is set by the two message functions only; the literal ones do not pass on
        // the cast's value.
        manager->alignMode = box.alignLines;
        prepare(manager, box, false, 0);
        manager->setMessageAt(row, column, displayIndex, x, y, colour);
        manager->setAlignH(x, box.alignH);
        manager->setAlignV(y, box.alignV);
        manager->anchorTo(cast);
        record(cast, nullptr, row, column, x, y, colour);
    }
    cast.release();
}

void menuTextPutMessageWrapped(MessageManager* manager, Flitmark::CastHandle& cast, int32_t row, int32_t column,
                               uint8_t drawLayer)
{
    if (manager && cast) {
        // Wrapped text starts from the box's corner, since wrapping at the box's width only fits
        // the box when the lines begin at its edge.
        const CastBox box = readBox(cast, true);
        const float x = screenX(box), y = screenY(box);
        const uint32_t colour = textColour(box.castColour, 0xFF);
        manager->alignMode = box.alignLines;
        prepare(manager, box, true, drawLayer);
        manager->setMessageAt(row, column, 0, x, y, colour);
        manager->setAlignH(x, box.alignH);
        manager->setAlignV(y, box.alignV);
        manager->anchorTo(cast);
        record(cast, nullptr, row, column, x, y, colour);
    }
    cast.release();
}

void menuTextPutStringWrapped(MessageManager* manager, Flitmark::CastHandle& cast, const char16_t* text,
                              uint8_t drawLayer)
{
    if (manager && cast) {
        const CastBox box = readBox(cast, true);
        const float x = screenX(box), y = screenY(box);
        const uint32_t colour = textColour(box.castColour, 0xFF);
        prepare(manager, box, true, drawLayer);
        placeLiteral(manager, text, 0, x, y, colour);
        manager->setAlignH(x, box.alignH);
        // Measured only now, after prepare has set the scale and wrap width. The height then
        // replaces the setAlignV call of the other put functions: with y 460 and a height of 60,
        // middle alignment starts the text at 430 and bottom alignment at 400.
        const float height = manager->measureHeight(text);
        const float top = box.alignV == 1 ? y - height / 2.0f : box.alignV == 2 ? y - height : y;
        manager->lineStartY = manager->cursorY = top;
        manager->anchorTo(cast);
        record(cast, text, -1, -1, x, top, colour);
    }
    cast.release();
}

void menuCastBoxOffset(float out[2], Flitmark::CastHandle& cast)
{
    out[0] = out[1] = 0.0f;
    if (cast) {
        float corner[2] = {0.0f, 0.0f};
        const Flitmark::Vec2 position = worldPosition(cast.get());
        if (flitGetCastBounds(cast, corner, nullptr)) {
            // Passed as the offset of an unwrapped put, this moves the text from the cast's
            // position to the box's corner. It stays (0, 0) when the cast has no bounds.
            out[0] = corner[0] - position.x;
            out[1] = corner[1] - position.y;
        }
    }
    cast.release();
}

void menuCastAnchorOffset(float out[2], Flitmark::CastHandle& cast, int32_t anchor)
{
    out[0] = out[1] = 0.0f;
    float size[2] = {0.0f, 0.0f};
    if (cast && anchor >= 0 && anchor <= 8 && flitGetCastBounds(cast, nullptr, size)) {
        // Anchor 5 is column 1, row 2. For a box of 200 by 80 the offset is (-100, 80): added to a
        // point, it gives the top-left corner of a box whose bottom centre lies on that point.
        const int32_t column = anchor / 3, row = anchor % 3;
        out[0] = -size[0] * static_cast<float>(column) / 2.0f;
        out[1] = size[1] * static_cast<float>(row) / 2.0f;
    }
    cast.release();
}

const char* menuTextFontArchive(int32_t area, int32_t fontType)
{
    // Font types without an archive of their own fall back to the area's F0 archive, and unknown
    // areas use the main menu's. The names are string literals, so the caller frees nothing.
    switch (area) {
    case 1:
        return fontType == 1 || fontType == 2 ? "vost/text/network/network_Matchingclub_F1Japanese.narc"
                                              : "vost/text/network/network_F0Japanese.narc";
    case 2:
    case 4:
        switch (fontType) {
        case 1: return "vost/text/network/networkpop_F1Japanese.narc";
        case 2: return "vost/text/network/networkpop_F2Japanese.narc";
        case 3: return "vost/text/network/networkpop_F3Japanese.narc";
        default: return "vost/text/network/networkpop_F0Japanese.narc";
        }
    case 3: return "vost/text/network/network_F0Japanese.narc";
    case 5: return "vost/text/network/networkpop_F0Japanese.narc";
    case 6: return "vost/text/network/networkpop_F1Japanese.narc";
    case 7: return "";
    case 8: return fontType == 1 ? "vost/text/mydata/mydata_F1Japanese.narc" : "vost/text/mydata/mydata_F0Japanese.narc";
    default: return "vost/text/menu/mainmenu_F0Japanese.narc";
    }
}

void menuTextLoadFont(MessageManager* manager, Flitmark::CastHandle& cast, int32_t area, int32_t fontType)
{
    // The cast is consulted only for -1, and a cast without the entry counts as type 0.
    const int32_t type = fontType == -1 ? menuCastUserValue(cast, "font_type", 0) : fontType;
    const char* name = menuTextFontArchive(area, type);
    // Area 7 names no archive: the manager keeps the font it has.
    if (manager && name[0]) manager->setFont(name);
    cast.release();
}
