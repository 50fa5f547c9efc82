#include "PieceAtlas.h"

#include "CairoImage.h"
#include "RecipeText.h"
#include "presentation/CurrentSkin.h"
#include "presentation/PieceCellTable.h"
#include "presentation/PieceDraw.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace PieceAtlas {

uint32_t shade(uint32_t rgb, double factor)
{
    uint32_t out = 0;
    for (int shift = 16; shift >= 0; shift -= 8) {
        const double c = double((rgb >> shift) & 0xFF);
        const double v = factor < 1.0 ? c * factor : c + (255.0 - c) * (factor - 1.0);
        out |= uint32_t(std::clamp(std::lround(v), 0L, 255L)) << shift;
    }
    return out;
}

namespace {

using PieceCellTable::CellInfo;
using PieceCellTable::CellRole;

constexpr double kPi = 3.14159265358979323846;

struct Rect {
    double x, y, w, h;
};

const char* const kMarkNames[] = {"ring", "triangle", "diamond", "star", "cross", "square", "heart"};

bool parseColour(const std::string& text, uint32_t& out)
{
    if (text.size() != 7 || text[0] != '#') return false;
    char* end = nullptr;
    const unsigned long v = std::strtoul(text.c_str() + 1, &end, 16);
    if (*end != '\0') return false;
    out = uint32_t(v);
    return true;
}

void setColour(cairo_t* cr, uint32_t rgb, double alpha = 1.0)
{
    cairo_set_source_rgba(cr, ((rgb >> 16) & 0xFF) / 255.0, ((rgb >> 8) & 0xFF) / 255.0, (rgb & 0xFF) / 255.0, alpha);
}


void roundedRect(cairo_t* cr, double x, double y, double w, double h, double r)
{
    r = std::min({r, w / 2, h / 2});
    cairo_new_sub_path(cr);
    cairo_arc(cr, x + w - r, y + r, r, -kPi / 2, 0);
    cairo_arc(cr, x + w - r, y + h - r, r, 0, kPi / 2);
    cairo_arc(cr, x + r, y + h - r, r, kPi / 2, kPi);
    cairo_arc(cr, x + r, y + r, r, kPi, 3 * kPi / 2);
    cairo_close_path(cr);
}

// The path of a blob body inside `r` (inset by `grow` less than the plain body), with
// bridges to the cell edges its links point at: 1 below, 2 above, 4 right, 8 left.
void bodyPath(cairo_t* cr, const Rect& r, int links, double corner, double grow)
{
    const double inset = 4.0 - grow;
    const double bx = r.x + inset, by = r.y + inset, bw = r.w - 2 * inset, bh = r.h - 2 * inset;
    roundedRect(cr, bx, by, bw, bh, corner * std::min(r.w, r.h) + grow);
    const double bridgeW = r.w * 0.56 + 2 * grow, bridgeH = r.h * 0.56 + 2 * grow;
    const double cx = r.x + r.w / 2, cy = r.y + r.h / 2;
    if (links & 1) cairo_rectangle(cr, cx - bridgeW / 2, cy, bridgeW, r.y + r.h - cy);
    if (links & 2) cairo_rectangle(cr, cx - bridgeW / 2, r.y, bridgeW, cy - r.y);
    if (links & 4) cairo_rectangle(cr, cx, cy - bridgeH / 2, r.x + r.w - cx, bridgeH);
    if (links & 8) cairo_rectangle(cr, r.x, cy - bridgeH / 2, cx - r.x, bridgeH);
}

// A lighter crescent near the top-left corner of a blob's body.
void highlight(cairo_t* cr, const Rect& r, uint32_t colour, double alpha)
{
    const double inset = 4.0;
    cairo_save(cr);
    cairo_translate(cr, r.x + inset + (r.w - 2 * inset) * 0.32, r.y + inset + (r.h - 2 * inset) * 0.26);
    cairo_scale(cr, (r.w - 2 * inset) * 0.22, (r.h - 2 * inset) * 0.13);
    cairo_arc(cr, 0, 0, 1, 0, 2 * kPi);
    cairo_restore(cr);
    setColour(cr, shade(colour, 1.55), 0.55 * alpha);
    cairo_fill(cr);
}

// A flat body: dark outline, fill, and a soft highlight at the upper left.
void body(cairo_t* cr, const Rect& r, int links, uint32_t colour, const Style& style, double alpha = 1.0)
{
    cairo_save(cr);
    cairo_rectangle(cr, r.x, r.y, r.w, r.h);
    cairo_clip(cr);
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
    bodyPath(cr, r, links, style.corner, 3.0);
    setColour(cr, shade(colour, 0.45), alpha);
    cairo_fill(cr);
    bodyPath(cr, r, links, style.corner, 0.0);
    setColour(cr, colour, alpha);
    cairo_fill(cr);
    highlight(cr, r, colour, alpha);
    cairo_restore(cr);
}

void starPath(cairo_t* cr, double cx, double cy, double outer, double inner, int points, double turn)
{
    for (int i = 0; i < points * 2; ++i) {
        const double a = turn - kPi / 2 + kPi * i / points;
        const double rad = (i & 1) ? inner : outer;
        if (i == 0)
            cairo_move_to(cr, cx + rad * std::cos(a), cy + rad * std::sin(a));
        else
            cairo_line_to(cr, cx + rad * std::cos(a), cy + rad * std::sin(a));
    }
    cairo_close_path(cr);
}

// The colour's own mark, so players who cannot tell the hues apart still tell the blobs
// apart: a light shape with a dark rim, `size` across.
void mark(cairo_t* cr, double cx, double cy, double size, const std::string& kind, uint32_t colour, double alpha = 1.0)
{
    const double s = size / 2;
    cairo_new_path(cr);
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
    if (kind == "ring") {
        cairo_arc(cr, cx, cy, s, 0, 2 * kPi);
        cairo_new_sub_path(cr);
        cairo_arc(cr, cx, cy, s * 0.5, 0, 2 * kPi);
    } else if (kind == "triangle") {
        cairo_move_to(cr, cx, cy - s);
        cairo_line_to(cr, cx + s * 0.95, cy + s * 0.75);
        cairo_line_to(cr, cx - s * 0.95, cy + s * 0.75);
        cairo_close_path(cr);
    } else if (kind == "diamond") {
        cairo_move_to(cr, cx, cy - s);
        cairo_line_to(cr, cx + s * 0.8, cy);
        cairo_line_to(cr, cx, cy + s);
        cairo_line_to(cr, cx - s * 0.8, cy);
        cairo_close_path(cr);
    } else if (kind == "star") {
        starPath(cr, cx, cy + s * 0.08, s * 1.05, s * 0.45, 5, 0.0);
    } else if (kind == "cross") {
        const double t = s * 0.36;
        cairo_move_to(cr, cx - t, cy - s);
        cairo_line_to(cr, cx + t, cy - s);
        cairo_line_to(cr, cx + t, cy - t);
        cairo_line_to(cr, cx + s, cy - t);
        cairo_line_to(cr, cx + s, cy + t);
        cairo_line_to(cr, cx + t, cy + t);
        cairo_line_to(cr, cx + t, cy + s);
        cairo_line_to(cr, cx - t, cy + s);
        cairo_line_to(cr, cx - t, cy + t);
        cairo_line_to(cr, cx - s, cy + t);
        cairo_line_to(cr, cx - s, cy - t);
        cairo_line_to(cr, cx - t, cy - t);
        cairo_close_path(cr);
    } else if (kind == "square") {
        roundedRect(cr, cx - s * 0.8, cy - s * 0.8, s * 1.6, s * 1.6, s * 0.2);
    } else {  // heart
        cairo_move_to(cr, cx, cy + s);
        cairo_curve_to(cr, cx - s * 1.3, cy + s * 0.1, cx - s * 0.9, cy - s * 1.1, cx, cy - s * 0.4);
        cairo_curve_to(cr, cx + s * 0.9, cy - s * 1.1, cx + s * 1.3, cy + s * 0.1, cx, cy + s);
        cairo_close_path(cr);
    }
    cairo_path_t* path = cairo_copy_path(cr);
    setColour(cr, shade(colour, 0.35), alpha);
    cairo_set_line_width(cr, std::max(1.5, size * 0.09));
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    cairo_stroke(cr);
    cairo_append_path(cr, path);
    cairo_path_destroy(path);
    setColour(cr, 0xFFFFFF, 0.92 * alpha);
    cairo_fill(cr);
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
}

Rect cellRect(const SpriteCell& c)
{
    return Rect{c.u, c.v, c.width, c.height};
}

// A rectangle scaled about the bottom centre (squash and stretch frames stand on the floor).
Rect squash(const Rect& r, double sx, double sy)
{
    const double w = r.w * sx, h = r.h * sy;
    return Rect{r.x + (r.w - w) / 2, r.y + r.h - h, w, h};
}

void colourFrame(cairo_t* cr, const Rect& r, int cell, uint32_t colour, const std::string& kind, const Style& style)
{
    const double markSize = std::min(r.w, r.h) * 0.46;
    switch (cell) {
    case 16: {  // second frame: a slight squash
        const Rect s = squash(r, 1.04, 0.92);
        body(cr, s, 0, colour, style);
        mark(cr, s.x + s.w / 2, s.y + s.h * 0.54, markSize, kind, colour);
        break;
    }
    case 23: {
        const Rect s = squash(r, 1.1, 0.8);
        body(cr, s, 0, colour, style);
        mark(cr, s.x + s.w / 2, s.y + s.h * 0.55, markSize * 0.9, kind, colour);
        break;
    }
    case 24: {
        const Rect s = squash(r, 0.86, 1.0);
        body(cr, s, 0, colour, style);
        mark(cr, s.x + s.w / 2, s.y + s.h * 0.5, markSize, kind, colour);
        break;
    }
    case 25:  // flash before the erase
        body(cr, r, 0, shade(colour, 1.45), style);
        mark(cr, r.x + r.w / 2, r.y + r.h / 2, markSize, kind, colour);
        break;
    case 27: {
        const Rect s{r.x + r.w * 0.12, r.y + r.h * 0.12, r.w * 0.76, r.h * 0.76};
        body(cr, s, 0, colour, style);
        mark(cr, s.x + s.w / 2, s.y + s.h / 2, markSize * 0.8, kind, colour);
        break;
    }
    case 28:  // glow ring
        body(cr, r, 0, colour, style, 0.55);
        mark(cr, r.x + r.w / 2, r.y + r.h / 2, markSize * 1.1, kind, colour);
        break;
    case 29:  // burst
        starPath(cr, r.x + r.w / 2, r.y + r.h / 2, r.w * 0.48, r.w * 0.2, 8, 0.0);
        setColour(cr, shade(colour, 1.3));
        cairo_fill(cr);
        mark(cr, r.x + r.w / 2, r.y + r.h / 2, markSize * 0.7, kind, colour);
        break;
    case 30:  // a blob held in its colour but marked darker
        body(cr, r, 0, shade(colour, 0.8), style);
        mark(cr, r.x + r.w / 2, r.y + r.h / 2, markSize, kind, colour);
        break;
    case 31: {  // tall frame: stretched upward
        body(cr, r, 0, colour, style);
        mark(cr, r.x + r.w / 2, r.y + r.h * 0.6, markSize * 0.9, kind, colour);
        break;
    }
    default:
        break;
    }
}

void garbageBody(cairo_t* cr, const Rect& r, uint32_t colour, const Style& style, int variant)
{
    body(cr, r, 0, colour, style);
    // Three dark spots in a slant: garbage reads as neutral and dotted, never as a colour.
    const uint32_t dot = shade(colour, 0.55);
    for (int i = 0; i < 3; ++i) {
        const double t = (i + 1) / 4.0;
        const double cx = r.x + r.w * (0.25 + 0.5 * t), cy = r.y + r.h * (0.72 - 0.44 * t);
        cairo_arc(cr, cx, cy, std::min(r.w, r.h) * (variant == 2 ? 0.07 : 0.09), 0, 2 * kPi);
        setColour(cr, dot);
        cairo_fill(cr);
    }
}

void hardBody(cairo_t* cr, const Rect& r, const Style& style, int cracks)
{
    Style square = style;
    square.corner = 0.12;
    body(cr, r, 0, style.hard, square);
    const uint32_t rivet = shade(style.hard, 1.5);
    const double in = 11;
    const double pts[4][2] = {{r.x + in, r.y + in}, {r.x + r.w - in, r.y + in}, {r.x + in, r.y + r.h - in},
                              {r.x + r.w - in, r.y + r.h - in}};
    for (const auto& p : pts) {
        cairo_arc(cr, p[0], p[1], 3.2, 0, 2 * kPi);
        setColour(cr, rivet);
        cairo_fill(cr);
    }
    setColour(cr, shade(style.hard, 0.4));
    cairo_set_line_width(cr, 2.0);
    if (cracks >= 1) {
        cairo_move_to(cr, r.x + r.w * 0.5, r.y + 6);
        cairo_line_to(cr, r.x + r.w * 0.42, r.y + r.h * 0.4);
        cairo_line_to(cr, r.x + r.w * 0.58, r.y + r.h * 0.6);
        cairo_stroke(cr);
    }
    if (cracks >= 2) {
        cairo_move_to(cr, r.x + 6, r.y + r.h * 0.55);
        cairo_line_to(cr, r.x + r.w * 0.35, r.y + r.h * 0.5);
        cairo_line_to(cr, r.x + r.w * 0.45, r.y + r.h - 6);
        cairo_stroke(cr);
    }
}

void silhouette(cairo_t* cr, const Rect& r, uint32_t colour, const Style& style)
{
    bodyPath(cr, r, 0, style.corner, 0.0);
    setColour(cr, colour, 0.85);
    cairo_fill(cr);
}

void spark(cairo_t* cr, const Rect& r, double share, uint32_t colour)
{
    const double cx = r.x + r.w / 2, cy = r.y + r.h / 2;
    const double outer = std::min(r.w, r.h) * share;
    starPath(cr, cx, cy, outer, outer * 0.28, 4, 0.0);
    setColour(cr, colour);
    cairo_fill(cr);
}

// A joined sprite: the blob it turns about at its anchor, the eyed blob where the skin's
// eye table puts the eyes at rest (the drawers lay the eyes cell there), for the triple the
// third blob beside the first and for the double the blob above it; one outlined body over
// all of them, cut to the cell.
void joinedBody(cairo_t* cr, const Rect& r, const CellInfo& info, uint32_t colour, const Style& style)
{
    const int inBlock = info.role == CellRole::JoinedPair ? 18 : info.role == CellRole::JoinedTriple ? 19 : 20;
    const SpriteCell& eyesCell = PieceCellTable::normalCells()[size_t(PieceCellTable::kBlockCells * (info.colour - 1) + 17)];
    double ex = r.w / 2, ey = r.h / 4;
    float px, py;
    if (Nubi::P2P::joinedEyePoint(Nubi::P2P::builtInSkinEyes(style.skin), info.colour, inBlock, float(r.w),
                                  float(r.h), eyesCell.width, eyesCell.height, &px, &py)) {
        ex = px;
        ey = py;
    }
    constexpr double kBlobW = 64.0, kBlobH = 60.0;
    float fx = 0.5f, fy = 0.75f;
    Nubi::P2P::joinedAnchor(inBlock, &fx, &fy);
    const double anchorX = r.w * fx, anchorY = r.h * fy;
    // The double of the four-blob piece turns about a point a third of a cell in from the
    // block's middle, a sixth of a cell right of the middle of the column it fills: its blobs
    // stand on that column, and its eyed blob keeps inside it (the other colour's double
    // fills the next one).
    const double columnX = inBlock == 20 ? anchorX - kBlobW / 6 : anchorX;
    const double left = inBlock == 20 ? std::max(0.0, columnX - kBlobW / 2) : 0.0;
    const double right = inBlock == 20 ? std::min(r.w, columnX + kBlobW / 2) : r.w;
    // The eyed blob keeps its centre on the eyes and shrinks rather than be cut.
    const double eyedW = 2 * std::max(0.0, std::min({kBlobW / 2, ex - left, right - ex})), eyedH = 2 * std::min({kBlobH / 2, ey, r.h - ey});
    Rect blobs[3] = {{r.x + columnX - kBlobW / 2, r.y + anchorY - kBlobH / 2, kBlobW, kBlobH},
                     {r.x + ex - eyedW / 2, r.y + ey - eyedH / 2, eyedW, eyedH},
                     {r.x + anchorX + kBlobW / 2, r.y + anchorY - kBlobH / 2, kBlobW, kBlobH}};
    // The double's upper blob: on its column, one cell up (the eyed blob may sit off it).
    if (inBlock == 20) blobs[2] = {r.x + columnX - kBlobW / 2, r.y + anchorY - 3 * kBlobH / 2, kBlobW, kBlobH};
    const int count = inBlock == 18 ? 2 : 3;
    cairo_save(cr);
    cairo_rectangle(cr, r.x + left, r.y, right - left, r.h);
    cairo_clip(cr);
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
    // Each blob and each bridge (a band from the first blob's centre to each other blob's)
    // is filled on its own: one opaque colour, so the shapes simply add up.
    auto fillBody = [&](double grow, uint32_t rgb) {
        setColour(cr, rgb);
        const double inset = 4.0 - grow;
        for (int i = 0; i < count; ++i) {
            const Rect& b = blobs[i];
            roundedRect(cr, b.x + inset, b.y + inset, b.w - 2 * inset, b.h - 2 * inset,
                        style.corner * std::min(b.w, b.h) + grow);
            cairo_fill(cr);
        }
        const double cx = blobs[0].x + kBlobW / 2, cy = blobs[0].y + kBlobH / 2;
        const double half = kBlobW * 0.28 + grow;
        for (int i = 1; i < count; ++i) {
            const double ox = blobs[i].x + kBlobW / 2, oy = blobs[i].y + kBlobH / 2;
            const double length = std::hypot(ox - cx, oy - cy);
            if (length <= 0.0) continue;
            const double nx = -(oy - cy) / length * half, ny = (ox - cx) / length * half;
            cairo_move_to(cr, cx + nx, cy + ny);
            cairo_line_to(cr, ox + nx, oy + ny);
            cairo_line_to(cr, ox - nx, oy - ny);
            cairo_line_to(cr, cx - nx, cy - ny);
            cairo_close_path(cr);
            cairo_fill(cr);
        }
    };
    fillBody(3.0, shade(colour, 0.45));
    fillBody(0.0, colour);
    for (int i = 0; i < count; ++i) highlight(cr, blobs[i], colour, 1.0);
    cairo_restore(cr);
}

void paintCell(cairo_t* cr, const SpriteCell& cell, const CellInfo& info, const Style& style)
{
    const Rect r = cellRect(cell);
    const int c = info.colour;
    const uint32_t colour = c ? style.colours[c - 1] : 0;
    const std::string kind = c ? style.marks[c - 1] : std::string();
    const double markSize = std::min(r.w, r.h) * 0.46;
    switch (info.role) {
    case CellRole::Unused:
        break;
    case CellRole::Blob:
        body(cr, r, info.detail, colour, style);
        mark(cr, r.x + r.w / 2, r.y + r.h / 2, markSize, kind, colour);
        break;
    case CellRole::Frame:
        colourFrame(cr, r, info.detail, colour, kind, style);
        break;
    case CellRole::Eyes:
        mark(cr, r.x + r.w / 2, r.y + r.h / 2, markSize, kind, colour);
        break;
    case CellRole::JoinedPair:
    case CellRole::JoinedTriple:
    case CellRole::JoinedDouble:
        joinedBody(cr, r, info, colour, style);
        break;
    case CellRole::BigBlob: {
        // The falling big blob is drawn with its picture's centre a quarter cell above the
        // centre of the 2 x 2 cells it fills, so those cells start an eighth of the picture
        // down and their lowest quarter cell lies past the picture's lower edge: the body
        // stands from the cells' top to that edge and settles the last quarter as it lands.
        const Rect block{r.x, r.y + r.h / 8, r.w, r.h - r.h / 8};
        body(cr, block, 0, colour, style);
        mark(cr, block.x + block.w / 2, block.y + block.h / 2, markSize, kind, colour);
        break;
    }
    case CellRole::Guide:
        cairo_arc(cr, r.x + r.w / 2, r.y + r.h / 2, r.w * 0.3, 0, 2 * kPi);
        setColour(cr, colour, 0.9);
        cairo_set_line_width(cr, 5.0);
        cairo_stroke(cr);
        mark(cr, r.x + r.w / 2, r.y + r.h / 2, r.w * 0.3, kind, colour);
        break;
    case CellRole::Shadow:
        silhouette(cr, r, shade(colour, 0.5), style);
        break;
    case CellRole::Garbage:
        garbageBody(cr, info.detail == 1 ? squash(r, 1.06, 0.88) : r,
                    info.detail == 2 ? shade(style.garbage, 1.4) : style.garbage, style, info.detail);
        break;
    case CellRole::GarbageShadow:
        silhouette(cr, r, shade(style.garbage, 0.45), style);
        break;
    case CellRole::HardGarbage:
        hardBody(cr, r, style, info.detail);
        break;
    case CellRole::HardShadow:
        silhouette(cr, r, shade(style.hard, 0.5), style);
        break;
    case CellRole::Wall: {
        setColour(cr, style.wall);
        cairo_rectangle(cr, r.x, r.y, r.w, r.h);
        cairo_fill(cr);
        setColour(cr, shade(style.wall, 1.25));
        cairo_set_line_width(cr, 2.0);
        for (int row = 0; row < 3; ++row) {
            const double y = r.y + r.h * row / 3.0;
            cairo_move_to(cr, r.x, y + 1);
            cairo_line_to(cr, r.x + r.w, y + 1);
            const double off = (row & 1) ? r.w / 4 : r.w * 3 / 4;
            cairo_move_to(cr, r.x + off, y);
            cairo_line_to(cr, r.x + off, y + r.h / 3.0);
        }
        cairo_stroke(cr);
        break;
    }
    case CellRole::Special: {
        body(cr, r, 0, style.special, style);
        cairo_save(cr);
        starPath(cr, r.x + r.w / 2, r.y + r.h / 2, markSize * 0.62, markSize * 0.26, 4, info.detail * kPi / 12);
        setColour(cr, style.bonus);
        cairo_fill(cr);
        cairo_restore(cr);
        break;
    }
    case CellRole::Bonus:
        body(cr, r, 0, info.detail ? shade(style.bonus, 1.3) : style.bonus, style);
        mark(cr, r.x + r.w / 2, r.y + r.h / 2, markSize * 0.8, "cross", style.bonus);
        break;
    case CellRole::Ring:
        cairo_arc(cr, r.x + r.w / 2, r.y + r.h / 2, r.w * 0.4, 0, 2 * kPi);
        setColour(cr, 0xFFFFFF, 0.95);
        cairo_set_line_width(cr, 6.0);
        cairo_stroke(cr);
        break;
    case CellRole::SmallMark:
    case CellRole::TinyBlob: {
        const int d = info.detail;
        if (d < 5) {
            body(cr, r, 0, style.colours[d], style);
            mark(cr, r.x + r.w / 2, r.y + r.h / 2, std::min(r.w, r.h) * 0.46, style.marks[d], style.colours[d]);
        } else if (d == 5) {
            garbageBody(cr, r, style.garbage, style, 0);
        } else if (d == 6) {
            hardBody(cr, r, style, 0);
        } else {
            spark(cr, r, 0.2 + 0.07 * (d - 7), 0xFFFFFF);
        }
        break;
    }
    case CellRole::Spark:
        spark(cr, r, 0.3 + 0.09 * info.detail, info.detail == 2 ? style.bonus : 0xFFFFFF);
        break;
    case CellRole::Drop:
        cairo_move_to(cr, r.x + r.w / 2, r.y + 1);
        cairo_curve_to(cr, r.x + r.w, r.y + r.h * 0.6, r.x + r.w * 0.9, r.y + r.h - 1, r.x + r.w / 2, r.y + r.h - 1);
        cairo_curve_to(cr, r.x + r.w * 0.1, r.y + r.h - 1, r.x, r.y + r.h * 0.6, r.x + r.w / 2, r.y + 1);
        setColour(cr, 0xFFFFFF, 0.9);
        cairo_fill(cr);
        break;
    case CellRole::AnimatedFrame:
        garbageBody(cr, squash(r, 1.0, 0.84 + 0.016 * info.detail), style.garbage, style, info.detail % 3);
        break;
    }
}

// The chip the garbage pop throws: a broken corner of a garbage blob.
void paintGarbageFragment(cairo_t* cr, const Style& style)
{
    const SpriteCell& f = PieceCellTable::kGarbageFragment;
    const double x = f.u, y = f.v;
    cairo_move_to(cr, x + 14, y + 10);
    cairo_line_to(cr, x + 50, y + 16);
    cairo_line_to(cr, x + 44, y + 48);
    cairo_line_to(cr, x + 20, y + 54);
    cairo_line_to(cr, x + 10, y + 32);
    cairo_close_path(cr);
    cairo_path_t* path = cairo_copy_path(cr);
    setColour(cr, style.garbage);
    cairo_fill_preserve(cr);
    setColour(cr, shade(style.garbage, 0.45));
    cairo_set_line_width(cr, 3.0);
    cairo_stroke(cr);
    cairo_path_destroy(path);
}

// The loss mark over a losing column: a red badge with a white cross, turning about its
// upright axis. Step 0 faces the player; each further step has turned a sixteenth of a turn
// more, so step 4 is seen edge on (the drawers mirror the steps for the far side).
void paintLossMark(cairo_t* cr, const Rect& r, int step, const Style& style)
{
    constexpr uint32_t kAlarm = 0xE5383B;
    const double turn = std::cos(step * kPi / 8.0);
    const double sx = std::max(turn, 0.14);
    const double cx = r.x + r.w / 2, cy = r.y + r.h / 2, rad = std::min(r.w, r.h) / 2 - 2;
    cairo_save(cr);
    cairo_translate(cr, cx, cy);
    cairo_scale(cr, sx, 1.0);
    cairo_arc(cr, 0, 0, rad, 0, 2 * kPi);
    setColour(cr, style.outline);
    cairo_fill(cr);
    cairo_arc(cr, 0, 0, rad - 4, 0, 2 * kPi);
    // The turned-away face darkens a little, so the turn reads even on the symmetric cross.
    setColour(cr, shade(kAlarm, 1.0 - 0.1 * step));
    cairo_fill(cr);
    const double arm = rad * 0.5;
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_width(cr, 8.0);
    cairo_move_to(cr, -arm, -arm);
    cairo_line_to(cr, arm, arm);
    cairo_move_to(cr, arm, -arm);
    cairo_line_to(cr, -arm, arm);
    setColour(cr, 0xFFFFFF);
    cairo_stroke(cr);
    cairo_restore(cr);
}

// A garbage-warning icon: code 1 (the largest amount) a garbage boulder under a crown,
// 2 a gold star, 3 a pale star, 4 a large garbage blob, 5 a heap of three, 6 a blob and 7 a
// small blob; the sizes fall with the amounts they stand for.
// Fill the current path in `colour` and draw it round with the skin's outline.
void fillOutlined(cairo_t* cr, uint32_t colour, const Style& style)
{
    setColour(cr, colour);
    cairo_fill_preserve(cr);
    setColour(cr, style.outline);
    cairo_set_line_width(cr, 3.0);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    cairo_stroke(cr);
}

void paintWarningIcon(cairo_t* cr, const Rect& r, int code, const Style& style)
{
    const double cx = r.x + r.w / 2, cy = r.y + r.h / 2;
    switch (code) {
    case 1: {
        const Rect rock{r.x + 4, r.y + 40, r.w - 8, r.h - 44};
        garbageBody(cr, rock, style.garbage, style, 0);
        cairo_move_to(cr, r.x + 18, r.y + 42);
        cairo_line_to(cr, r.x + 14, r.y + 8);
        cairo_line_to(cr, r.x + 36, r.y + 24);
        cairo_line_to(cr, cx, r.y + 4);
        cairo_line_to(cr, r.x + r.w - 36, r.y + 24);
        cairo_line_to(cr, r.x + r.w - 14, r.y + 8);
        cairo_line_to(cr, r.x + r.w - 18, r.y + 42);
        cairo_close_path(cr);
        fillOutlined(cr, style.bonus, style);
        break;
    }
    case 2:
    case 3: {
        starPath(cr, cx, cy + 2, std::min(r.w, r.h) / 2 - 3, std::min(r.w, r.h) / 4.4, 5, 0.0);
        fillOutlined(cr, code == 2 ? style.bonus : style.garbage, style);
        break;
    }
    case 4:
        garbageBody(cr, r, style.garbage, style, 0);
        break;
    case 5: {
        const double w = r.w * 0.5, h = r.h * 0.5;
        garbageBody(cr, Rect{r.x + w / 2, r.y + 2, w, h}, style.garbage, style, 2);
        garbageBody(cr, Rect{r.x, r.y + h - 2, w, h}, style.garbage, style, 2);
        garbageBody(cr, Rect{r.x + w, r.y + h - 2, w, h}, style.garbage, style, 2);
        break;
    }
    default: {
        const double share = code == 6 ? 0.75 : 0.5;
        garbageBody(cr, Rect{cx - r.w * share / 2, cy - r.h * share / 2, r.w * share, r.h * share}, style.garbage, style,
                    code == 6 ? 0 : 2);
        break;
    }
    }
}

// The small blob an attack trail carries at its head: a plain blob of the skin's special
// colour (the trail's colour lies around it).
void paintTrailPiece(cairo_t* cr, const SpriteCell& cell, const Style& style)
{
    paintBlob(cr, cell.u + 4, cell.v + 4, cell.width - 8, cell.height - 8, style.special, std::string(), style);
}

// One of six frames of the little figure that the animated-figure skin's pops throw: a round
// body with two eyes and feet, squashing and stretching through a hop.
void paintFigureFrame(cairo_t* cr, const Rect& r, int frame, const Style& style)
{
    const double phase = std::sin(frame * kPi / 3.0);
    const double sx = 1.0 + 0.12 * phase, sy = 1.0 - 0.12 * phase;
    const double cx = r.x + r.w / 2, cy = r.y + r.h / 2 + 2;
    const double rx = (r.w / 2 - 8) * sx, ry = (r.h / 2 - 10) * sy;
    cairo_save(cr);
    cairo_translate(cr, cx, cy);
    cairo_scale(cr, rx, ry);
    cairo_arc(cr, 0, 0, 1.0, 0, 2 * kPi);
    cairo_restore(cr);
    fillOutlined(cr, style.bonus, style);
    const double feet = cy + ry - 2;
    for (int side = -1; side <= 1; side += 2) {
        cairo_arc(cr, cx + side * rx * 0.5, feet + 2 * (side == (frame % 2 ? 1 : -1) ? 1 : 0), 5, 0, 2 * kPi);
        fillOutlined(cr, shade(style.bonus, 0.8), style);
        cairo_arc(cr, cx + side * rx * 0.35, cy - ry * 0.2, 4, 0, 2 * kPi);
        setColour(cr, style.outline);
        cairo_fill(cr);
    }
}

} // namespace

void paintBlob(cairo_t* cr, double x, double y, double w, double h, uint32_t colour, const std::string& markKind,
               const Style& style)
{
    const Rect r{x, y, w, h};
    body(cr, r, 0, colour, style);
    if (!markKind.empty()) mark(cr, x + w / 2, y + h / 2, std::min(w, h) * 0.46, markKind, colour);
}

int skinOfRecipe(const std::string& label)
{
    for (int id = 0; id < Nubi::P2P::kBuiltInSkins; ++id) {
        const std::string file = Nubi::P2P::builtInSkinFile(id);
        if (label.size() > file.size() && label.compare(0, file.size(), file) == 0 && label[file.size()] == '.') return id;
    }
    return 0;
}

bool parseStyle(const std::string& text, Style& style, std::string* error)
{
    bool colourSeen[5] = {};
    bool markSeen[5] = {};
    const bool read = RecipeText::read(text, [&](const std::string& key, const std::string& value, std::string& why) {
        if (key.size() == 7 && key.compare(0, 6, "colour") == 0 && key[6] >= '1' && key[6] <= '5') {
            const int i = key[6] - '1';
            colourSeen[i] = true;
            return parseColour(value, style.colours[i]) || (why = "\"" + value + "\" is not a colour #rrggbb", false);
        }
        if (key.size() == 5 && key.compare(0, 4, "mark") == 0 && key[4] >= '1' && key[4] <= '5') {
            const int i = key[4] - '1';
            if (std::find(std::begin(kMarkNames), std::end(kMarkNames), value) == std::end(kMarkNames))
                return why = "unknown mark \"" + value + "\"", false;
            style.marks[i] = value;
            markSeen[i] = true;
            return true;
        }
        if (key == "animated") {
            if (value != "yes" && value != "no") return why = "animated is \"yes\" or \"no\"", false;
            style.animated = value == "yes";
            return true;
        }
        if (key == "corner") {
            char* end = nullptr;
            style.corner = std::strtod(value.c_str(), &end);
            return (*end == '\0' && style.corner >= 0.0 && style.corner <= 0.5) || (why = "corner must be 0 to 0.5", false);
        }
        uint32_t* target = key == "garbage" ? &style.garbage
                           : key == "hard"  ? &style.hard
                           : key == "wall"  ? &style.wall
                           : key == "special" ? &style.special
                           : key == "bonus" ? &style.bonus
                           : key == "outline" ? &style.outline
                                              : nullptr;
        if (!target) return why = "unknown key \"" + key + "\"", false;
        return parseColour(value, *target) || (why = "\"" + value + "\" is not a colour #rrggbb", false);
    }, error);
    if (!read) return false;
    std::string missing;
    for (int i = 0; i < 5 && missing.empty(); ++i) {
        if (!colourSeen[i]) missing = "colour" + std::to_string(i + 1) + " is missing";
        else if (!markSeen[i]) missing = "mark" + std::to_string(i + 1) + " is missing";
        for (int j = 0; j < i && missing.empty(); ++j)
            if (style.marks[j] == style.marks[i])
                missing = "colours " + std::to_string(j + 1) + " and " + std::to_string(i + 1) + " share a mark";
    }
    if (!missing.empty() && error) *error = missing;
    return missing.empty();
}

namespace {

// The four frames of an animated cell: the same picture redrawn with a little wobble each
// time (turned, stretched and shifted by a texel or two), the way a hand-drawn loop boils.
void paintAnimatedStrip(cairo_t* cr, int index, const Style& style)
{
    static constexpr double kTurn[PieceCellTable::kAnimatedFrames] = {0.0, 0.035, -0.02, -0.04};
    static constexpr double kStretch[PieceCellTable::kAnimatedFrames][2] = {{1.0, 1.0}, {0.97, 1.03}, {1.03, 0.96}, {0.98, 1.01}};
    static constexpr double kShift[PieceCellTable::kAnimatedFrames][2] = {{0.0, 0.0}, {1.0, -1.0}, {-1.0, 0.5}, {0.5, 1.0}};
    const SpriteCell& at = PieceCellTable::animatedCells()[size_t(index)];
    const CellInfo& info = PieceCellTable::cellInfo()[size_t(index)];
    const int step = PieceCellTable::animatedFrameStep(index);
    for (int f = 0; f < PieceCellTable::kAnimatedFrames; ++f) {
        const SpriteCell frame{at.u + float(step * f), at.v, at.width, at.height};
        const double cx = frame.u + frame.width / 2.0, cy = frame.v + frame.height / 2.0;
        cairo_save(cr);
        // Each frame stays inside its own cell, so no frame shows a neighbour's edge.
        cairo_rectangle(cr, frame.u, frame.v, frame.width, frame.height);
        cairo_clip(cr);
        cairo_translate(cr, cx + kShift[f][0], cy + kShift[f][1]);
        cairo_rotate(cr, kTurn[f]);
        cairo_scale(cr, kStretch[f][0], kStretch[f][1]);
        cairo_translate(cr, -cx, -cy);
        paintCell(cr, frame, info, style);
        cairo_restore(cr);
    }
}

} // namespace

Formats::RgbaImage paint(const Style& style)
{
    CairoImage canvas(style.animated ? PieceCellTable::kAnimatedAtlasWidth : PieceCellTable::kAtlasWidth,
                      style.animated ? PieceCellTable::kAnimatedAtlasHeight : PieceCellTable::kAtlasHeight);
    cairo_t* cr = canvas.context();
    const auto& cells = PieceCellTable::normalCells();
    const auto& info = PieceCellTable::cellInfo();
    for (int i = 0; i < PieceCellTable::kCells; ++i) {
        if (style.animated && PieceCellTable::animatedFrameStep(i) > 0) {
            paintAnimatedStrip(cr, i, style);
            continue;
        }
        // The animated skin's linked blob forms share their colour's strip.
        if (style.animated && i < PieceCellTable::kColours * PieceCellTable::kBlockCells) continue;
        cairo_save(cr);
        paintCell(cr, cells[size_t(i)], info[size_t(i)], style);
        cairo_restore(cr);
    }
    paintGarbageFragment(cr, style);
    for (int k = 0; k < PieceCellTable::kLossMarkCells; ++k) {
        cairo_save(cr);
        paintLossMark(cr, cellRect(PieceCellTable::lossMarkCells()[size_t(k)]), k, style);
        cairo_restore(cr);
    }
    for (int k = 0; k < PieceCellTable::kWarningCells; ++k) {
        cairo_save(cr);
        paintWarningIcon(cr, cellRect(PieceCellTable::warningCells()[size_t(k)]), k + 1, style);
        cairo_restore(cr);
    }
    for (const SpriteCell& cell : {PieceCellTable::kTrailPiece, PieceCellTable::kTrailPieceLarge}) {
        cairo_save(cr);
        paintTrailPiece(cr, cell, style);
        cairo_restore(cr);
    }
    if (style.animated)
        for (const SpriteCell& cell : {PieceCellTable::kAnimatedTrailPiece, PieceCellTable::kAnimatedTrailPieceLarge}) {
            cairo_save(cr);
            paintTrailPiece(cr, cell, style);
            cairo_restore(cr);
        }
    for (int k = 0; k < PieceCellTable::kDashFigureCells; ++k) {
        cairo_save(cr);
        paintFigureFrame(cr, cellRect(PieceCellTable::dashFigureCells()[size_t(k)]), k, style);
        cairo_restore(cr);
    }
    return canvas.take();
}

} // namespace PieceAtlas
