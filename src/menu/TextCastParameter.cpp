/*
 * Turns a cast's world transform, colour and text settings into screen values and hands them to a
 * message manager. readFromCast fills the fields, applyTo pushes them out, and sameAs compares two
 * readings so that a caller can skip needless layout. displayIndex has to be set before reading,
 * since it selects the camera that is subtracted.
 */
#include "menu/TextCastParameter.h"

#include "graphic/Display.h"
#include "graphic/Flitmark/Cast.h"
#include "graphic/Flitmark/Cast2D.h"
#include "graphic/Flitmark/Cast3D.h"
#include "graphic/FlitmarkCastOps.h"
#include "graphic/Graphic.h"
#include "graphic/MessageManager.h"
#include "graphic/TextWriter.h"
#include "menu/MenuText.h"

void TextCastParameter::readFromCast(const Flitmark::CastHandle& cast)
{
    // The fields keep their earlier values here, so a fresh object stays at its defaults.
    if (!cast) return;
    Flitmark::Cast* c = cast.get();
    fontType = menuCastUserValue(cast, "font_type", 0);
    alignH = menuCastAlign(cast, "font_align_h");
    alignV = menuCastAlign(cast, "font_align_v");

    float wx = 0.0f, wy = 0.0f;
    if (c->is3D) {
        auto* c3 = static_cast<Flitmark::Cast3D*>(c);
        const Flitmark::Vec3 p = c3->getWorldPosition();
        wx = p.x;
        wy = p.y;
        angle = menuAngleUnits(c3->getWorldRotation().z);
        const Flitmark::Vec3 s = c3->getWorldScale();
        scaleX = s.x;
        scaleY = s.y;
    } else {
        auto* c2 = static_cast<Flitmark::Cast2D*>(c);
        const Flitmark::Vec2 p = c2->getWorldPosition();
        wx = p.x;
        wy = p.y;
        // A 2D cast's rotation is not carried over to the text.
        angle = 0;
        const Flitmark::Vec2 s = c2->getWorldScale();
        scaleX = s.x;
        scaleY = s.y;
    }
    float ox = 0.0f, oy = 0.0f;
    if (graphic) {
        if (Display* display = graphic->getDisplay(displayIndex)) {
            ox = display->getCameraXY()[0];
            oy = display->getCameraXY()[1];
        }
    }
    // World coordinates have their origin at the centre with y upwards, screen coordinates at the
    // top left with y downwards. With the camera at 0, world (0, 0) becomes (960, 540) and world y
    // 100 becomes 440.
    x = wx + 960.0f - ox;
    y = 540.0f - wy - oy;

    float size[2] = {0.0f, 0.0f};
    flitGetCastBounds(cast, nullptr, size);
    width = size[0];
    height = size[1];
    const uint32_t c32 = c->getColor();
    // Reverses the byte order, since the cast keeps red in its lowest byte: 0x80112233 becomes
    // 0x33221180.
    colour = ((c32 & 0xFFu) << 24) | (((c32 >> 8) & 0xFFu) << 16) | (((c32 >> 16) & 0xFFu) << 8) | (c32 >> 24);
}

void TextCastParameter::applyTo(MessageManager* manager) const
{
    if (!manager) return;
    manager->mode = displayIndex;
    if (TextWriter* writer = manager->writer()) {
        writer->setScale(scaleX, scaleY);
        // A negative angle wraps into the unsigned range: -16384 becomes 49152.
        writer->angle = static_cast<uint16_t>(angle);
    }
    manager->color = manager->defaultColor = colour;
    manager->setAlignH(x, alignH);
    manager->setAlignV(y, alignV);
}

bool TextCastParameter::sameAs(const TextCastParameter& o) const
{
    // Width, height and font type count as changes too, although applyTo doesn't pass them on.
    return x == o.x && y == o.y && angle == o.angle && scaleX == o.scaleX && scaleY == o.scaleY &&
           width == o.width && height == o.height && colour == o.colour && fontType == o.fontType &&
           alignH == o.alignH && alignV == o.alignV;
}
