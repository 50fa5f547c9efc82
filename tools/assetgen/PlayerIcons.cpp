/*
 * Turns a text recipe into the images of one archive, each drawn with cairo on its own square
 * canvas. parseRecipe fills a Recipe, and paint then walks the entries and sends each to
 * background, character, thing or frame, according to the recipe's kind and where the entry falls
 * in the member table. Character numbers come from characterOfPicture and, for recipes that give a
 * code, from characterOfCode. The drawing helpers measure in shares of the side, so a picture
 * keeps its proportions at other sizes, though pens stop thinning at one texel. They share the
 * context's current path, colour and pen, so a shape has to be filled or stroked before the next
 * one begins.
 */
#include "PlayerIcons.h"

#include "CairoImage.h"
#include "IconParts.h"
#include "RecipeText.h"
#include "presentation/CutIn2P.h"
#include "rules/RuleTables.h"
#include "presentation/PlayerIconCode.h"
#include "presentation/ResultResourceCache.h"

#include <cmath>
#include <cstdlib>

namespace PlayerIcons {

namespace {

constexpr double kPi = 3.14159265358979323846;

// Splits 0xRRGGBB into cairo's 0 to 1 channels: 0xF49A3A gives 244/255, 154/255 and 58/255. The
// colour stays the context's source for later fills and strokes until another one is set.
void setColour(cairo_t* cr, uint32_t rgb, double alpha = 1.0)
{
    cairo_set_source_rgba(cr, ((rgb >> 16) & 0xFF) / 255.0, ((rgb >> 8) & 0xFF) / 255.0, (rgb & 0xFF) / 255.0, alpha);
}

// A two-colour wash from the top down with the background's motif over it: the colours and
// the motif say the background's name.
void background(cairo_t* cr, int index, int size, const PieceAtlas::Style& style)
{
    const IconParts::Background& b = IconParts::background(index);
    const double s = size;
    cairo_pattern_t* wash = cairo_pattern_create_linear(0, 0, 0, s);
    const auto stop = [&](double at, uint32_t rgb) {
        cairo_pattern_add_color_stop_rgb(wash, at, ((rgb >> 16) & 0xFF) / 255.0, ((rgb >> 8) & 0xFF) / 255.0, (rgb & 0xFF) / 255.0);
    };
    stop(0, b.top);
    stop(1, b.bottom);
    cairo_rectangle(cr, 0, 0, s, s);
    cairo_set_source(cr, wash);
    cairo_fill(cr);
    // cairo_set_source took its own reference to the gradient, so this drops only the local one;
    // without it every background would leak a pattern.
    cairo_pattern_destroy(wash);
    // Light marks on dark grounds, dark marks on light ones.
    const auto light = [](uint32_t rgb) { return ((rgb >> 16) & 0xFF) * 3 + ((rgb >> 8) & 0xFF) * 6 + (rgb & 0xFF) > 1600; };
    // The weights 3, 6 and 1 put brightness on a scale of 0 to 2550, so white scores 2550 and
    // counts as light, while 0x808080 scores 1280 and gets white ink. Only the top colour of the
    // wash decides.
    const uint32_t ink = light(b.top) ? PieceAtlas::shade(b.bottom, 0.8) : 0xFFFFFF;
    switch (b.motif) {
    case IconParts::Motif::Plain:
        break;
    case IconParts::Motif::Stripes:
        setColour(cr, ink, 0.18);
        // A stripe leans left by a whole side on its way down, so stripes that start right of the
        // canvas are needed too: i = 7 starts at 1.75 s and arrives at 0.75 s, covering the lower
        // right.
        for (int i = -4; i < 8; ++i) {
            const double x = i * s / 4;
            cairo_move_to(cr, x, 0);
            cairo_line_to(cr, x + s / 8, 0);
            cairo_line_to(cr, x + s / 8 - s, s);
            cairo_line_to(cr, x - s, s);
            cairo_close_path(cr);
        }
        cairo_fill(cr);
        break;
    case IconParts::Motif::Dots:
        setColour(cr, ink, 0.3);
        for (int row = 0; row < 5; ++row)
            for (int col = 0; col < 5; ++col) {
                // Odd rows shift by half a column: the first dot is at 0.25 of a column in row 0
                // and at 0.75 in row 1. Filling dot by dot also empties the path; otherwise
                // cairo_arc would join each dot to the one before with a line.
                cairo_arc(cr, (col + 0.5 * (row % 2) + 0.25) * s / 5, (row + 0.5) * s / 5, s * 0.03, 0, 2 * kPi);
                cairo_fill(cr);
            }
        break;
    case IconParts::Motif::Waves:
        setColour(cr, ink, 0.35);
        cairo_set_line_width(cr, std::max(1.0, s * 0.025));
        for (int row = 1; row < 5; ++row) {
            const double y = row * s / 5;
            cairo_move_to(cr, 0, y);
            // Each of the four pieces starts and ends on y, with one control point above and one
            // below, so the pieces join into a smooth wave across the full width.
            for (int k = 0; k < 4; ++k)
                cairo_curve_to(cr, (k + 0.25) * s / 4, y - s * 0.04, (k + 0.75) * s / 4, y + s * 0.04, (k + 1) * s / 4, y);
            cairo_stroke(cr);
        }
        break;
    case IconParts::Motif::Stars:
        setColour(cr, ink, 0.85);
        for (int i = 0; i < 9; ++i) {
            // Multiplying by 37 and 53 modulo 97 and 89 scatters the stars without a random
            // generator, so every run draws the same sky. Star 1 lands at about 0.39 s, 0.59 s;
            // the scaling keeps centres between 0.05 s and 0.95 s.
            const double x = ((i * 37) % 97) / 97.0 * s * 0.9 + s * 0.05, y = ((i * 53) % 89) / 89.0 * s * 0.9 + s * 0.05;
            const double r = s * (0.015 + 0.01 * (i % 3));
            for (int k = 0; k < 10; ++k) {
                // The angle runs clockwise from straight up, because x takes the sine and y the
                // negative cosine. Even corners are the tips and odd ones the notches at 0.4 of
                // the radius.
                const double a = k * kPi / 5, rr = k % 2 ? r * 0.4 : r;
                (k ? cairo_line_to : cairo_move_to)(cr, x + rr * std::sin(a), y - rr * std::cos(a));
            }
            cairo_close_path(cr);
            cairo_fill(cr);
        }
        break;
    case IconParts::Motif::Bands: {
        // Canyon and bridge rest their wash on low bands; the rainbow is nothing but bands.
        const bool rainbow = b.top == b.bottom;
        const uint32_t bands[6] = {0xE84A4A, 0xF49A3A, 0xF2D44A, 0x5CC05C, 0x4A86E0, 0x8A5CC8};
        // A wash with the same colour at both ends is the signal for the rainbow: six bands of s /
        // 6 fill the square. Otherwise three bands start at 0.55 s, 0.69 s and 0.83 s, with gaps
        // of 0.04 s between them.
        const int count = rainbow ? 6 : 3;
        for (int i = 0; i < count; ++i) {
            const double h = rainbow ? s / 6 : s * 0.1;
            const double y = rainbow ? i * h : s * 0.55 + i * h * 1.4;
            setColour(cr, rainbow ? bands[i] : PieceAtlas::shade(b.bottom, 0.75 + 0.1 * i), rainbow ? 1.0 : 0.6);
            cairo_rectangle(cr, 0, y, s, h);
            cairo_fill(cr);
        }
        break;
    }
    case IconParts::Motif::Blocks:
        setColour(cr, ink, 0.22);
        for (int i = 0; i < 5; ++i) {
            // (i * 3) % 4 gives 0, 3, 2, 1, 0, so the blocks stand 0.25, 0.55, 0.45, 0.35 and 0.25
            // of the side high, measured up from the bottom edge.
            const double w = s * 0.14, h = s * (0.25 + 0.1 * ((i * 3) % 4));
            cairo_rectangle(cr, s * 0.05 + i * s * 0.19, s - h, w, h);
        }
        cairo_fill(cr);
        break;
    }
    (void)style;
}

// The eyes of a face: the character's own eyes (round, tall or sleepy; far apart or close)
// as the face asks for them.
void eyes(cairo_t* cr, int look, IconParts::Face face, double x, double y, double side, const PieceAtlas::Style& style)
{
    using IconParts::Face;
    // Height, spacing and size take different remainders of the look, so the combination repeats
    // only after 18 looks. Look 7 gives a height of 0.38, a spacing of 0.19 and a radius of 0.065
    // of the side.
    const double eyeY = y + side * (0.36 + 0.02 * (look % 3));
    const double apart = side * (0.13 + 0.03 * (look / 3 % 3));
    const double eyeR = side * (0.055 + 0.01 * (look % 2));
    for (int e = -1; e <= 1; e += 2) {
        const double ex = x + side / 2 + e * apart;
        // e is -1 for the eye on the left of the picture and 1 for the one on the right, so a wink
        // closes the right one only.
        const bool closed = face == Face::Sleepy || face == Face::Cheering || (face == Face::Winking && e == 1);
        if (closed) {
            // A closed eye: a happy arch when cheering or winking, a flat lid when asleep.
            setColour(cr, style.outline);
            cairo_set_line_width(cr, std::max(1.0, side * 0.028));
            cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
            if (face == Face::Sleepy) {
                cairo_move_to(cr, ex - eyeR * 1.3, eyeY + eyeR * 0.3);
                cairo_curve_to(cr, ex - eyeR * 0.5, eyeY + eyeR * 0.9, ex + eyeR * 0.5, eyeY + eyeR * 0.9, ex + eyeR * 1.3,
                               eyeY + eyeR * 0.3);
            } else {
                // With y growing downward, angles from 1.15 pi to 1.85 pi pass over the top of the
                // circle, which makes the arch.
                cairo_arc(cr, ex, eyeY + eyeR * 0.4, eyeR * 1.1, 1.15 * kPi, 1.85 * kPi);
            }
            cairo_stroke(cr);
            continue;
        }
        const double grow = face == Face::Surprised ? 1.3 : 1.0;
        cairo_save(cr);
        cairo_translate(cr, ex, eyeY);
        cairo_scale(cr, 1.0, look % 4 == 3 && face != Face::Surprised ? 0.45 : 1.25);
        cairo_arc(cr, 0, 0, eyeR * 1.5 * grow, 0, 2 * kPi);
        // Path points are transformed as they are added, so the ellipse keeps its shape after the
        // restore, and the pupil below is placed in plain canvas coordinates again.
        cairo_restore(cr);
        setColour(cr, 0xFFFFFF);
        cairo_fill(cr);
        // look % 5 - 2 runs from -2 to 2, so the pupils sit up to 0.3 eyeR left or right of
        // centre, both eyes to the same side. Look 4 puts them fully to the right.
        double px = ex + eyeR * 0.3 * ((look % 5) - 2) / 2.0, py = eyeY;
        double pr = eyeR * 0.8;
        if (face == Face::Thinking) px = ex + eyeR * 0.5, py = eyeY - eyeR * 0.6;  // looking up and away
        if (face == Face::Surprised) px = ex, pr = eyeR * 0.5;
        cairo_arc(cr, px, py, pr, 0, 2 * kPi);
        setColour(cr, style.outline);
        cairo_fill(cr);
    }
}

// A character: a blob of its colour with its mark on the belly and a face whose eyes and
// mouth change with the index, so every index reads as its own character. The smiling face
// is the character's own look (the character select's); the other faces change only the
// eyes and the mouth and add a sign beside the head.
void character(cairo_t* cr, int index, double x, double y, double side, const PieceAtlas::Style& style,
               IconParts::Face face = IconParts::Face::Smiling)
{
    using IconParts::Face;
    // Five neighbouring indices share a look and differ in colour: index 37 has colour 2 and look
    // 7. The mark is picked by the colour number, so a colour and its mark stay together.
    const int colour = index % 5;
    const int look = index / 5;
    const uint32_t fill = style.colours[colour];
    // The empty mark leaves the body bare, as the mark goes on the smaller, lighter blob on the
    // belly. The face has to come after both so that it lies on top.
    PieceAtlas::paintBlob(cr, x + side * 0.08, y + side * 0.12, side * 0.84, side * 0.8, fill, "", style);
    // Mark on the lower body.
    PieceAtlas::paintBlob(cr, x + side * 0.38, y + side * 0.58, side * 0.24, side * 0.24, PieceAtlas::shade(fill, 1.35),
                          style.marks[colour], style);
    eyes(cr, look, face, x, y, side, style);
    // Mouth: the character's own smile, grin or small 'o', or the face's.
    const double mx = x + side / 2, my = y + side * 0.52;
    setColour(cr, style.outline);
    cairo_set_line_width(cr, std::max(1.0, side * 0.025));
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    switch (face) {
    case Face::Smiling:
    case Face::Winking:
        // This is the same remainder that sets the eye height, so the smile goes with the highest
        // eyes, the flat mouth with the middle ones and the 'o' with the lowest.
        switch (look % 3) {
        case 0:
            cairo_arc(cr, mx, my - side * 0.04, side * 0.07, 0.2 * kPi, 0.8 * kPi);
            cairo_stroke(cr);
            break;
        case 1:
            cairo_move_to(cr, mx - side * 0.08, my);
            cairo_line_to(cr, mx + side * 0.08, my);
            cairo_stroke(cr);
            break;
        default:
            cairo_arc(cr, mx, my, side * 0.035, 0, 2 * kPi);
            cairo_stroke(cr);
            break;
        }
        break;
    case Face::Cheering:
        // A wide open mouth.
        cairo_move_to(cr, mx - side * 0.1, my - side * 0.02);
        cairo_line_to(cr, mx + side * 0.1, my - side * 0.02);
        // The arc starts at angle 0, where the line above just ended, and runs through the bottom
        // to the left corner, so the mouth is a half disc with a flat top.
        cairo_arc(cr, mx, my - side * 0.02, side * 0.1, 0, kPi);
        cairo_close_path(cr);
        cairo_fill(cr);
        break;
    case Face::Thinking:
        cairo_move_to(cr, mx - side * 0.02, my + side * 0.01);
        cairo_line_to(cr, mx + side * 0.07, my - side * 0.01);
        cairo_stroke(cr);
        break;
    case Face::Surprised:
        cairo_save(cr);
        cairo_translate(cr, mx, my + side * 0.01);
        cairo_scale(cr, 0.8, 1.0);
        cairo_arc(cr, 0, 0, side * 0.055, 0, 2 * kPi);
        cairo_restore(cr);
        cairo_fill(cr);
        break;
    case Face::Sleepy:
        cairo_arc(cr, mx, my, side * 0.025, 0, 2 * kPi);
        cairo_stroke(cr);
        break;
    }
    // A sign beside the head: thought dots, a cheer's sparkle, a surprise's mark, the sleeper's z.
    const double sx = x + side * 0.86, sy = y + side * 0.14;
    setColour(cr, style.outline);
    switch (face) {
    case Face::Thinking:
        // The dots rise to the right and grow from 0.015 to 0.023 and 0.031 of the side.
        for (int i = 0; i < 3; ++i) {
            cairo_arc(cr, sx - side * 0.1 + i * side * 0.06, sy + side * 0.02 - i * side * 0.03, side * (0.015 + 0.008 * i), 0, 2 * kPi);
            cairo_fill(cr);
        }
        break;
    case Face::Cheering:
        setColour(cr, style.bonus);
        for (int k = 0; k < 8; ++k) {
            const double a = k * kPi / 4, r = k % 2 ? side * 0.025 : side * 0.07;
            (k ? cairo_line_to : cairo_move_to)(cr, sx + r * std::sin(a), sy - r * std::cos(a));
        }
        cairo_close_path(cr);
        // The preserved path is what the outline below strokes; a plain fill would clear it.
        cairo_fill_preserve(cr);
        setColour(cr, style.outline);
        cairo_set_line_width(cr, std::max(1.0, side * 0.012));
        cairo_stroke(cr);
        break;
    case Face::Surprised:
        cairo_set_line_width(cr, std::max(1.0, side * 0.03));
        cairo_move_to(cr, sx, sy - side * 0.06);
        cairo_line_to(cr, sx, sy + side * 0.02);
        cairo_stroke(cr);
        cairo_arc(cr, sx, sy + side * 0.06, side * 0.018, 0, 2 * kPi);
        cairo_fill(cr);
        break;
    case Face::Sleepy:
        cairo_set_line_width(cr, std::max(1.0, side * 0.02));
        // The second z is smaller, 0.035 of the side against 0.05, and sits up and to the right of
        // the first.
        for (int i = 0; i < 2; ++i) {
            const double z = side * (0.05 - 0.015 * i), zx = sx - side * 0.06 + i * side * 0.07, zy = sy + side * 0.03 - i * side * 0.07;
            cairo_move_to(cr, zx, zy);
            cairo_line_to(cr, zx + z, zy);
            cairo_line_to(cr, zx, zy + z);
            cairo_line_to(cr, zx + z, zy + z);
            cairo_stroke(cr);
        }
        break;
    // Smiling and winking faces get no sign.
    default:
        break;
    }
}

// A closed path filled with a colour and outlined in the skin's ink.
void fillOutlined(cairo_t* cr, uint32_t rgb, double side, const PieceAtlas::Style& style)
{
    // Needs a finished path in the context. The fill keeps it for the outline and the stroke then
    // clears it, so the next shape starts empty. The outline is centred on the edge and covers a
    // little of the fill; `side` sets only its width.
    setColour(cr, rgb);
    cairo_fill_preserve(cr);
    setColour(cr, style.outline);
    cairo_set_line_width(cr, std::max(1.0, side * 0.03));
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    cairo_stroke(cr);
}

// Adds a closed five-pointed star with a tip straight up and leaves the painting to the caller.
// `inner` is the notch radius as a share of r: r = 10 with 0.45 alternates between 10 and 4.5.
void starPath(cairo_t* cr, double cx, double cy, double r, double inner)
{
    for (int k = 0; k < 10; ++k) {
        const double a = k * kPi / 5, rr = k % 2 ? r * inner : r;
        (k ? cairo_line_to : cairo_move_to)(cr, cx + rr * std::sin(a), cy - rr * std::cos(a));
    }
    cairo_close_path(cr);
}

// A thing of the icon pictures: a piece of a colour, garbage, or a sign of winning or of the sky.
void thing(cairo_t* cr, IconParts::Thing what, double side, const PieceAtlas::Style& style)
{
    using IconParts::Thing;
    const double s = side, c = side / 2;
    switch (what) {
    case Thing::RedPiece:
    case Thing::GreenPiece:
    case Thing::BluePiece:
    case Thing::YellowPiece:
    case Thing::PurplePiece: {
        // The offset from RedPiece indexes the skin's colours and marks, so the five piece values
        // must stay consecutive in the enum and in the order of style.colours.
        const int colour = int(what) - int(Thing::RedPiece);
        PieceAtlas::paintBlob(cr, s * 0.14, s * 0.14, s * 0.72, s * 0.72, style.colours[colour], style.marks[colour], style);
        break;
    }
    case Thing::GarbagePiece:
        PieceAtlas::paintBlob(cr, s * 0.14, s * 0.14, s * 0.72, s * 0.72, style.garbage, "", style);
        setColour(cr, style.outline, 0.6);
        for (int i = 0; i < 4; ++i) {
            cairo_arc(cr, s * (0.36 + 0.28 * (i % 2)), s * (0.36 + 0.28 * (i / 2)), s * 0.04, 0, 2 * kPi);
            cairo_fill(cr);
        }
        break;
    case Thing::Crown:
        cairo_move_to(cr, s * 0.16, s * 0.74);
        cairo_line_to(cr, s * 0.16, s * 0.34);
        cairo_line_to(cr, s * 0.34, s * 0.52);
        cairo_line_to(cr, c, s * 0.24);
        cairo_line_to(cr, s * 0.66, s * 0.52);
        cairo_line_to(cr, s * 0.84, s * 0.34);
        cairo_line_to(cr, s * 0.84, s * 0.74);
        cairo_close_path(cr);
        fillOutlined(cr, style.bonus, s, style);
        cairo_arc(cr, c, s * 0.6, s * 0.06, 0, 2 * kPi);
        fillOutlined(cr, style.colours[0], s, style);
        break;
    case Thing::Trophy:
        cairo_move_to(cr, s * 0.26, s * 0.18);
        cairo_line_to(cr, s * 0.74, s * 0.18);
        cairo_curve_to(cr, s * 0.74, s * 0.5, s * 0.62, s * 0.58, c, s * 0.58);
        cairo_curve_to(cr, s * 0.38, s * 0.58, s * 0.26, s * 0.5, s * 0.26, s * 0.18);
        cairo_close_path(cr);
        fillOutlined(cr, style.bonus, s, style);
        cairo_rectangle(cr, s * 0.44, s * 0.58, s * 0.12, s * 0.14);
        fillOutlined(cr, style.bonus, s, style);
        cairo_rectangle(cr, s * 0.3, s * 0.72, s * 0.4, s * 0.1);
        fillOutlined(cr, PieceAtlas::shade(style.bonus, 0.7), s, style);
        break;
    case Thing::Star:
        // A star reaches a full radius up but only about 0.81 of it down, so the centre moves down
        // by 0.03 s to leave nearly equal margins, about 0.15 s above and 0.16 s below.
        starPath(cr, c, c + s * 0.03, s * 0.38, 0.45);
        fillOutlined(cr, style.bonus, s, style);
        break;
    case Thing::Moon: {
        // A crescent: a full disc with a shadow's disc cut out of it, outlined along both
        // edges. The shadow stays clear of the middle, so the moon is solid where a
        // picture's body stands.
        const double r = s * 0.34, sx = c + s * 0.22, sy = c - s * 0.16, sr = s * 0.24;
        // The shadow's centre is about 0.27 s from the moon's and its radius is 0.24 s, which is
        // how it misses the middle. Changing either offset or the radius has to keep that distance
        // the larger one.
        cairo_arc(cr, c, c, r, 0, 2 * kPi);
        fillOutlined(cr, 0xF6E7A0, s, style);
        cairo_save(cr);
        // The clip is slightly wider than the disc because the outline just drawn sticks out by
        // half its width, and that part has to be erased as well.
        cairo_arc(cr, c, c, r + s * 0.02, 0, 2 * kPi);
        cairo_clip(cr);
        // CLEAR makes the covered texels transparent whatever the source colour is. It would also
        // remove anything painted beneath, so the moon relies on an otherwise empty canvas.
        cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
        cairo_arc(cr, sx, sy, sr, 0, 2 * kPi);
        cairo_fill(cr);
        cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
        // Clips only ever shrink: this one cuts the region down to the disc itself, so the
        // shadow's outline shows only along the crescent's inner edge. The restore below lifts
        // both clips.
        cairo_arc(cr, c, c, r, 0, 2 * kPi);
        cairo_clip(cr);
        cairo_arc(cr, sx, sy, sr, 0, 2 * kPi);
        setColour(cr, style.outline);
        cairo_set_line_width(cr, std::max(1.0, s * 0.03));
        cairo_stroke(cr);
        cairo_restore(cr);
        break;
    }
    case Thing::Sun:
        setColour(cr, 0xF49A3A);
        // Each ray is a triangle whose base lies on the disc's edge, 0.2 radians to either side of
        // its tip. The disc is painted afterwards and covers the bases, so only the disc has an
        // outline.
        for (int k = 0; k < 12; ++k) {
            const double a = k * kPi / 6;
            cairo_move_to(cr, c + s * 0.26 * std::sin(a - 0.2), c - s * 0.26 * std::cos(a - 0.2));
            cairo_line_to(cr, c + s * 0.42 * std::sin(a), c - s * 0.42 * std::cos(a));
            cairo_line_to(cr, c + s * 0.26 * std::sin(a + 0.2), c - s * 0.26 * std::cos(a + 0.2));
        }
        cairo_fill(cr);
        cairo_arc(cr, c, c, s * 0.26, 0, 2 * kPi);
        fillOutlined(cr, 0xFFD23F, s, style);
        break;
    case Thing::Cloud:
        cairo_new_path(cr);
        // cairo_arc draws a line from the current point to its own start, which joins the three
        // puffs. The first arc starts at its lowest point and the last one ends at its lowest, so
        // closing the path makes the nearly flat base.
        cairo_arc(cr, s * 0.34, s * 0.58, s * 0.16, 0.5 * kPi, 1.5 * kPi);
        cairo_arc(cr, s * 0.5, s * 0.42, s * 0.2, 1.1 * kPi, 1.9 * kPi);
        // The end angle is smaller than the start, so cairo adds a full turn and the arc runs from
        // 1.4 pi to 2.5 pi, round the right side.
        cairo_arc(cr, s * 0.68, s * 0.56, s * 0.16, 1.4 * kPi, 0.5 * kPi);
        cairo_close_path(cr);
        fillOutlined(cr, 0xF4F8FC, s, style);
        break;
    }
}

// A rounded rectangle path inset by `in` with corner radius `r`.
void roundedPath(cairo_t* cr, double s, double in, double r)
{
    // Starting a new sub-path keeps the first arc from being joined to an earlier point. The
    // straight sides are the lines cairo adds between the quarter arcs.
    cairo_new_sub_path(cr);
    cairo_arc(cr, s - in - r, in + r, r, -kPi / 2, 0);
    cairo_arc(cr, s - in - r, s - in - r, r, 0, kPi / 2);
    cairo_arc(cr, in + r, s - in - r, r, kPi / 2, kPi);
    cairo_arc(cr, in + r, in + r, r, kPi, 3 * kPi / 2);
    cairo_close_path(cr);
}

// A frame in its metal and style; the corner signs (star, heart, leaf) sit on the corners.
void frame(cairo_t* cr, int index, int size, const PieceAtlas::Style& style)
{
    using IconParts::FrameStyle;
    const IconParts::Frame f = IconParts::frame(index);
    const double s = size;
    // A stroke is centred on its path, so an inset of half the width puts the band's outer edge on
    // the canvas edge. At 128 texels the band is 8.96 wide and the inset 4.48.
    const double width = s * 0.07, in = width / 2;
    const uint32_t dark = PieceAtlas::shade(f.colour, 0.6);
    cairo_set_line_width(cr, width);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
    switch (f.style) {
    case FrameStyle::Round:
        cairo_arc(cr, s / 2, s / 2, s / 2 - in, 0, 2 * kPi);
        break;
    case FrameStyle::Square:
        cairo_rectangle(cr, in, in, s - width, s - width);
        break;
    case FrameStyle::Wave: {
        // A wavy edge, eight waves a side, crossing the straight edge's line between waves
        // (so the middle of each side lies on the edge as every frame's does).
        const double a = s * 0.018, o = in;
        cairo_move_to(cr, o, o);
        for (int side = 0; side < 4; ++side)
            for (int k = 0; k < 8; ++k) {
                // Waves alternate outward (even k) and inward (odd k), since a positive offset
                // points into the picture on all four sides. The sides run clockwise from the top
                // left, each ending at the corner where the next begins.
                const double t0 = (k + 0.5) / 8, t1 = (k + 1.0) / 8, bump = k % 2 ? a : -a;
                const auto at = [&](double t, double off, double& px, double& py) {
                    const double along = o + t * (s - 2 * o);
                    switch (side) {
                    case 0: px = along, py = o + off; break;
                    case 1: px = s - o - off, py = along; break;
                    case 2: px = s - along, py = s - o - off; break;
                    default: px = o + off, py = s - along; break;
                    }
                };
                double cx, cy, ex, ey;
                // Both control points of the curve are this one point. Such a curve reaches three
                // quarters of the way to it, so an offset of twice the bump gives a wave 1.5 bumps
                // high.
                at(t0, bump * 2, cx, cy);
                at(t1, 0, ex, ey);
                cairo_curve_to(cr, cx, cy, cx, cy, ex, ey);
            }
        cairo_close_path(cr);
        break;
    }
    default:
        // Dotted, striped, double and corner-sign frames all share this rounded path and differ
        // only in what is stroked on or over it.
        roundedPath(cr, s, in, s * 0.16);
        break;
    }
    setColour(cr, f.colour);
    if (f.style == FrameStyle::Dotted) {
        const double dash[] = {width * 1.2, width * 0.8};
        cairo_set_dash(cr, dash, 2, 0);
    }
    // The path is kept so that the striped style can lay dark dashes over the same band. The dash
    // pattern belongs to the context and would break up the later lines too, hence the reset after
    // each use.
    cairo_stroke_preserve(cr);
    cairo_set_dash(cr, nullptr, 0, 0);
    if (f.style == FrameStyle::Striped) {
        const double dash[] = {width * 0.7, width * 1.4};
        cairo_set_dash(cr, dash, 2, 0);
        setColour(cr, dark);
        cairo_stroke_preserve(cr);
        cairo_set_dash(cr, nullptr, 0, 0);
    }
    // The band's path is still there after the preserving strokes; without this the thin line
    // would be drawn along it as well.
    cairo_new_path(cr);
    // A thin dark line inside the band keeps a light metal apart from a light picture.
    setColour(cr, dark);
    cairo_set_line_width(cr, std::max(1.0, s * 0.012));
    // The inset adds half the thin line's width to the band's, so the line begins exactly where
    // the band ends. Wavy frames also get the plain rounded line.
    if (f.style == FrameStyle::Round) cairo_arc(cr, s / 2, s / 2, s / 2 - width - s * 0.006, 0, 2 * kPi);
    else if (f.style == FrameStyle::Square) cairo_rectangle(cr, width + s * 0.006, width + s * 0.006, s - 2 * width - s * 0.012, s - 2 * width - s * 0.012);
    else roundedPath(cr, s, width + s * 0.006, s * 0.12);
    // A double frame strokes its dark line here and leaves a second, half-width band for the
    // stroke below; for the other styles that stroke draws the dark line itself.
    if (f.style == FrameStyle::Double) {
        cairo_stroke(cr);
        setColour(cr, f.colour);
        cairo_set_line_width(cr, width * 0.5);
        roundedPath(cr, s, width * 1.9, s * 0.1);
    }
    cairo_stroke(cr);
    // Corner signs.
    if (f.style == FrameStyle::Star || f.style == FrameStyle::Heart || f.style == FrameStyle::Leaf) {
        // The centres lie one radius in from both edges, so a sign reaches the canvas edge without
        // being cut off.
        const double r = s * 0.085, at[4][2] = {{r, r}, {s - r, r}, {r, s - r}, {s - r, s - r}};
        for (const auto& p : at) {
            const double cx = p[0], cy = p[1];
            if (f.style == FrameStyle::Star) {
                starPath(cr, cx, cy, r, 0.45);
            } else if (f.style == FrameStyle::Heart) {
                cairo_move_to(cr, cx, cy + r * 0.8);
                cairo_curve_to(cr, cx - r * 1.4, cy - r * 0.1, cx - r * 0.6, cy - r * 1.1, cx, cy - r * 0.35);
                cairo_curve_to(cr, cx + r * 0.6, cy - r * 1.1, cx + r * 1.4, cy - r * 0.1, cx, cy + r * 0.8);
                cairo_close_path(cr);
            } else {
                cairo_move_to(cr, cx - r, cy + r);
                cairo_curve_to(cr, cx - r, cy - r * 0.4, cx - r * 0.2, cy - r, cx + r, cy - r);
                cairo_curve_to(cr, cx + r, cy + r * 0.4, cx + r * 0.2, cy + r, cx - r, cy + r);
                cairo_close_path(cr);
            }
            // Passing half the side halves the outline, which suits the small signs. Leaves are
            // green on any metal; stars and hearts take the frame's colour.
            fillOutlined(cr, f.style == FrameStyle::Leaf ? 0x5CB85C : f.colour, s * 0.5, style);
        }
    }
}

} // namespace

bool parseRecipe(const std::string& text, Recipe& recipe, std::string* error)
{
    // The callback handles one key and value at a time. `return why = "...", false` uses the comma
    // operator: it stores the reason and then returns false.
    const bool read = RecipeText::read(text, [&](const std::string& key, const std::string& value, std::string& why) {
        if (key == "kind") {
            if (value == "icons") recipe.kind = Recipe::Kind::Icons;
            else if (value == "pictures") recipe.kind = Recipe::Kind::Pictures;
            else return why = "kind is icons or pictures", false;
        } else if (key == "first") {
            char* end = nullptr;
            // strtol stops at the first character that is not part of the number, so "12x" fails
            // the end check. A number too large for a long comes back as its limit and fails the
            // range check.
            const long v = std::strtol(value.c_str(), &end, 10);
            if (*end != '\0' || v < 0 || v >= kCharacters) return why = "bad first", false;
            recipe.first = int(v);
        } else if (key == "size" || key == "count") {
            char* end = nullptr;
            const long v = std::strtol(value.c_str(), &end, 10);
            // Sizes go up to 1024 and counts up to 1000. Zero is refused for both, which lets a
            // count of 0 mean further down that the recipe had no such line.
            if (*end != '\0' || v < 1 || v > (key == "size" ? 1024 : 1000)) return why = "bad " + key, false;
            (key == "size" ? recipe.size : recipe.count) = int(v);
        } else if (key == "character") {
            char* end = nullptr;
            const long v = std::strtol(value.c_str(), &end, 10);
            if (*end != '\0' || v < 0 || v >= kCharacters) return why = "bad character", false;
            recipe.character = int(v);
        } else if (key == "code") {
            // A per-character archive names its character by code, through the game's code
            // table; "_2p" marks the right-hand variant of the same character.
            const std::string base = value.size() > 3 && value.compare(3, std::string::npos, "_2p") == 0 ? value.substr(0, 3) : value;
            // This fills the same field as the "character" key. An unknown code has to stop here,
            // because a negative character means "not set" and the pictures would fall back to
            // another order.
            recipe.character = characterOfCode(base);
            if (recipe.character < 0) return why = "no character has the code \"" + value + "\"", false;
        } else if (key == "order") {
            if (value != "result") return why = "order is result", false;
            recipe.resultOrder = true;
        } else if (key == "style") {
            // Refuses absolute paths and any value with two dots in a row, so a file name such as
            // "a..b" is turned down too.
            if (value.find("..") != std::string::npos || value[0] == '/') return why = "style names a source of the tree", false;
            recipe.style = value;
        } else {
            return why = "unknown key \"" + key + "\"", false;
        }
        return true;
    }, error);
    if (!read) return false;
    // Checked only after the whole text is read, because the lines may come in any order. A
    // missing style is reported ahead of a missing count.
    const char* missing = recipe.style.empty() ? "no \"style\" line"
                          : recipe.kind == Recipe::Kind::Pictures && recipe.count == 0 ? "pictures need a \"count\""
                                                                                         : nullptr;
    // `error` may be null; the result is false all the same.
    if (missing && error) *error = missing;
    return !missing;
}

int characterOfPicture(const Recipe& recipe, int i)
{
    // A fixed character takes precedence over both the result order and `first`.
    if (recipe.character >= 0) return recipe.character;
    if (recipe.resultOrder) {
        // The game reads a character's result picture at the entry its table gives; entries
        // no character reads keep the plain order.
        for (int c = 0; c < Nubi::GameMode::kCharacterCount; ++c)
            if (Nubi::P2P::characterPictureEntry(c) == i) return c;
    }
    // The remainder wraps past the last character: with 156 of them, first = 150 and i = 10 give
    // character 4.
    return (recipe.first + i) % kCharacters;
}

int characterOfCode(const std::string& code)
{
    // A character without a code has a null entry and is passed over. The first match wins.
    for (int c = 0; c < Nubi::GameMode::kCharacterCount; ++c)
        if (const char* own = Nubi::P2P::characterArchiveCode(c); own && code == own) return c;
    return -1;
}

std::vector<Formats::RgbaImage> paint(const Recipe& recipe, const PieceAtlas::Style& style)
{
    std::vector<Formats::RgbaImage> images;
    // The icon archives follow the game's member table, part by part.
    using Table = PlayerIconResource;
    // Icon archives take their length from the member table, so a "count" line has no effect on
    // them.
    const int n = recipe.kind == Recipe::Kind::Icons ? Table::kMembers : recipe.count;
    for (int i = 0; i < n; ++i) {
        // A new canvas for each entry means that no path, clip or pen setting carries over from
        // the one before.
        CairoImage canvas(recipe.size, recipe.size);
        cairo_t* cr = canvas.context();
        if (recipe.kind == Recipe::Kind::Pictures) {
            character(cr, characterOfPicture(recipe, i), 0, 0, recipe.size, style);
        } else if (i < Table::kPartBase[Table::kPicture]) {
            // The tests rely on the parts lying in the order background, picture, frame.
            // Subtracting the part's base gives the index within it: entry 40 is picture 10 and
            // entry 190 is frame 4.
            background(cr, i - Table::kPartBase[Table::kBackground], recipe.size, style);
        } else if (i < Table::kPartBase[Table::kFrame]) {
            const IconParts::Picture p = IconParts::picture(i - Table::kPartBase[Table::kPicture]);
            // A negative character number means that the picture shows a thing instead.
            if (p.character >= 0) character(cr, p.character, 0, 0, recipe.size, style, p.face);
            else thing(cr, p.thing, recipe.size, style);
        } else {
            frame(cr, i - Table::kPartBase[Table::kFrame], recipe.size, style);
        }
        images.push_back(canvas.take());
    }
    return images;
}

} // namespace PlayerIcons
