/*
 * Draws the result mark, name plate and name of each player of a 3- or 4-field stage in one pass.
 * The match seat p selects the player and the name, while the display position selects the field
 * origin and the plate's cell. The two static helpers keep no state: one filters the name, the
 * other turns a mark byte into a sheet cell.
 */
#include "presentation/NameDisp8P.h"

#include "graphic/Graphic.h"
#include "graphic/ResArchiveFont.h"
#include "match/NubiManager.h"
#include "match/Player.h"
#include "online/MatchSettings.h"
#include "presentation/Layout8PCells.h"
#include "presentation/cNubi8P.h"
#include "presentation/PresentGfx.h"

#include <algorithm>

namespace Nubi::P8P {

NameDisp8P::NameDisp8P(TaskBase* owner, cNubi8P* owningScene) : DrawList::Obj(owner, 0), scene(owningScene)
{
    layer = kLayer;
}

// The input may be null or unterminated, since capacity bounds the read; null gives an empty
// string and 0. For example, two spaces, "Al", a tab and "x" come out as "Alx" with 3 units.
int NameDisp8P::shownName(const char16_t* name, int capacity, char16_t out[kNameUnits + 1])
{
    int n = 0;
    for (int i = 0; name && i < capacity && name[i] != 0 && n < kNameUnits; ++i) {
        const char16_t c = name[i];
        if (c < 0x20 || c == 0x7F) continue;
        // Testing the units kept, not the input index, also drops spaces that follow a leading
        // control character.
        if (c == u' ' && n == 0) continue;
        out[n++] = c;
    }
    while (n > 0 && out[n - 1] == u' ') --n;
    out[n] = 0;
    return n;
}

bool NameDisp8P::resultMark(uint8_t markByte, Cell8P* cell)
{
    static constexpr Cell8P kMarks[4] = {{4, 4, 72, 56}, {84, 4, 72, 56}, {4, 68, 72, 56}, {84, 68, 72, 56}};
    // The range test guards the table index, and a refused byte leaves the cell untouched. Byte 5
    // picks entry 1, at (84, 4).
    if (markByte < 4 || markByte > 7) return false;
    *cell = kMarks[markByte - 4];
    return true;
}

void NameDisp8P::draw()
{
    Graphic_if* g = presentGfx();
    Manager* manager = scene ? scene->getManager() : nullptr;
    if (!g || !manager) return;
    const int count = std::min(manager->getPlayerCount(), Layout8PCells::kPositions);
    for (int p = 0; p < count; ++p) {
        if (!manager->getPlayer(p)) continue;
        // The mask keeps the position within the four fields whatever the manager answers.
        const int position = static_cast<int>(manager->getPosition(p)) & 3;
        const Vec2f o = Layout8PCells::fieldOrigin(position);
        const Vec2f at{o.x + Layout8POffsets::kNamePlate.x, o.y + Layout8POffsets::kNamePlate.y};
        const Cell8P plate = Layout8PCells::namePlate(position);
        g->setBlendMode(1);
        g->setAlpha(1.0f);
        g->setColor(1.0f, 1.0f, 1.0f);
        Player::NubiPlayerBase* player = manager->getMatchPlayer(p);
        Cell8P mark{};
        if (player && resultMark(player->getMarkByte(), &mark)) {
            if (ResTex* marks = scene->getTextureSlot(21)) {
                const float x = o.x + Layout8POffsets::kResultMark.x, y = o.y + Layout8POffsets::kResultMark.y;
                g->setTexture(marks);
                // The 72 x 56 cell is shrunk into a 40 x 32 area.
                g->drawTexRectCorners(x, y, x + 40.0f, y + 32.0f, 0.0f, mark.u, mark.v, mark.w, mark.h);
            }
        }
        // The frame sheet is bound again for each player because the mark may have left its own
        // sheet bound.
        g->setTexture(scene->getFrameTexture());
        g->drawTexRect(at.x, at.y, 0.0f, plate.u, plate.v, plate.w, plate.h);
        char16_t name[kNameUnits + 1];
        // An empty name still leaves its plate drawn.
        if (shownName(matchSettings.entries[p].name, MatchEntry::kNameUnits, name) == 0) continue;
        const float size = 32.0f, scale = 0.85f;
        // The text is 32 * 0.85 = 27.2 high, so a plate 40 high would put its top 6.4 below the
        // plate's.
        fontDrawText(at.x + plate.w * 0.5f, at.y + (plate.h - size * scale) * 0.5f, size, scale, 1, name);
    }
}

} // namespace Nubi::P8P
