/*
 * Turns a walk of the code buffer into triangle batches. draw sets up the device and hands the
 * writer itself to layout as the sink; page then opens a batch for each texture, quad adds two
 * triangles to it, and draw ends the last batch. The open-batch flag and the anchor's strength are
 * carried between these calls for one draw.
 */
#include "graphic/TextWriter.h"

#include "graphic/Graphic.h"
#include "graphic/ResArchiveFont.h"
#include "graphic/ResTex.h"

TextWriter::TextWriter(TaskBase* owner, int textLength)
    : DrawList::Obj(owner, DrawList::defaultMode), TextCodeBuffer(textLength), ownFont_(new ResArchiveFont(nullptr))
{
}

TextWriter::~TextWriter()
{
    delete ownFont_;
}

bool TextWriter::customGlyphRecord(const TextCustomGlyph& custom, FontGlyph& out)
{
    ResTex* texture = custom.texture;
    // A texture still holding its image (made while textures kept their data) gets its
    // copy in texture memory now; one without data or room stays undrawable.
    texture->uploadIfNeeded();
    out = FontGlyph{};
    out.texture = texture;
    out.block = texture->block;
    out.left = 0;
    out.width = custom.width;
    out.advance = custom.width;
    out.height = texture->height & 0xFF;
    out.pageWidth = texture->width;
    out.pageHeight = texture->height;
    // A 64-texel texture with a width of 40 is sampled from texel 12, leaving 12 on either side.
    out.sourceX = (int(texture->width) - int(custom.width)) / 2;
    out.sourceY = 0;
    out.pageFormat = texture->format;
    out.page = 0;
    return true;
}

void TextWriter::draw()
{
    if (!graphic || !anchor.shown()) return;
    strength_ = anchor.strength();
    graphic->setBlendMode(blendMode);
    graphic->pushMatrix();
    graphic->loadIdentity();
    batchOpen_ = false;
    layout(*this);
    // A walk that drew no glyph called no page, so there is no batch to end.
    if (batchOpen_) graphic->end();
    batchOpen_ = false;
    graphic->popMatrix(1);
}

void TextWriter::page(ResTex* texture)
{
    if (batchOpen_) graphic->end();
    graphic->setTexture(nullptr);
    graphic->setTexture(texture);
    graphic->setColorMode(0);
    graphic->begin(2);
    batchOpen_ = true;
}

void TextWriter::quad(const TextQuad& q)
{
    graphic->setAlpha(float(q.color & 0xFF) / 255.0f * strength_);
    graphic->setColor(float(q.color >> 24) / 255.0f, float((q.color >> 16) & 0xFF) / 255.0f,
                      float((q.color >> 8) & 0xFF) / 255.0f);
    // Two triangles: top-left, top-right, bottom-left; bottom-left, top-right, bottom-right.
    static constexpr int kCorners[6] = {0, 1, 2, 2, 1, 3};
    for (int k : kCorners) {
        // Quads have y running down the screen, and the sign flip turns it upward for the device.
        graphic->vertex(q.x[k], -q.y[k], q.z);
        graphic->texCoord(q.u[k], q.v[k]);
    }
}
