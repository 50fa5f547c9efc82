#pragma once

// What a match's score area shows, read back from the draw calls of its score view, and a
// chain laid out by hand that fills it with a formula per link.

#include "RecordingGraphic.h"

#include "presentation/PieceCells.h"
#include "presentation/Score2P.h"
#include "rules/NubiFieldBase.h"

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

// A 7-link chain of one column pair (rows top first), fired by the 5 at column 2, row 7:
// the links erase 5, 2, 1, 5, 3, 4 and 2, four blobs each, and leave the field empty.
constexpr const char* kSevenLinkChain[12] = {
    "2.....", "24....", "45....", "35....", "33....", "54....",
    "51....", "225...", "555...", "322...", "211...", "241...",
};

inline void loadChainLayout(Nubi::Field::NubiFieldBase& field, const char* const (&rows)[12])
{
    int32_t kinds[13][6] = {};
    for (int r = 0; r < 12; ++r)
        for (int c = 0; c < 6; ++c) kinds[r + 1][c] = rows[r][c] == '.' ? 0 : rows[r][c] - '0';
    field.loadCells(kinds);
}

// The eight places as text: ' ' blank, '0' to '9' the digits, 'x' the multiplication sign,
// '?' a code without a meaning.
inline std::string scoreText(const int32_t* codes)
{
    std::string text(8, '?');
    for (int i = 0; i < 8; ++i)
        if (codes[i] == 0) text[size_t(i)] = ' ';
        else if (codes[i] <= 10) text[size_t(i)] = static_cast<char>('0' + codes[i] - 1);
        else if (codes[i] == 11) text[size_t(i)] = 'x';
    return text;
}

// The same text from what `score` draws with the cells of `cells`: each quad must stand at a
// place of the row (base + place × advance) and show one of the row's cells 0 to 10.
inline std::string drawnScoreText(RecordingGraphic& g, Nubi::P2P::Score2P& score, const SpriteCell* cells)
{
    g.reset();
    score.drawDigits(g);
    std::string text(8, ' ');
    for (size_t q = 0; q + 6 <= g.vertices.size(); q += 6) {
        const RecordingGraphic::Vertex& v = g.vertices[q];
        const float place = (v.x - score.baseX) / score.advance;
        const long i = std::lround(place);
        if (std::fabs(place - static_cast<float>(i)) > 1e-4f || i < 0 || i > 7 || v.y != score.baseY) return "misplaced";
        char glyph = '?';
        for (int c = 0; c <= 10; ++c)
            if (cells[score.row + c].u == v.u && cells[score.row + c].v == v.v) glyph = c < 10 ? static_cast<char>('0' + c) : 'x';
        text[size_t(i)] = glyph;
    }
    return text;
}

// A total as the area shows it, with its leading zeros.
inline std::string totalText(uint32_t total)
{
    char text[9];
    std::snprintf(text, sizeof text, "%08u", total);
    return text;
}

// What the area shows, a line per change, through the seven-link chain laid out on a classic
// field whose counter holds `before` points and whose target is `target` points: each link
// erases four blobs of one colour under the powers 1, 8, 16, 32, 64, 96 and 128, so it shows
// its 40 points times the power, and from the next fall on the total; the empty field's
// all-clear bonus (30 targets) comes with the last.
inline std::vector<std::string> sevenLinkChainShown(uint32_t before, uint32_t target)
{
    static constexpr uint32_t kPowers[7] = {1, 8, 16, 32, 64, 96, 128};
    std::vector<std::string> shown;
    uint32_t total = before;
    for (uint32_t power : kPowers) {
        char formula[9];
        std::snprintf(formula, sizeof formula, "  40x%3u", power);
        shown.push_back(formula);
        total += 40 * power;
        shown.push_back(totalText(power == 128 ? total + 30 * target : total));
    }
    return shown;
}
