// Character select drawn by the real renderer under Mesa: the grid of pictures, the labelled
// cursors, the info panels, the OK marks and the timer, read back from the frame buffer. The
// frame is kept in the build folder as "charaselect_2p.ppm" for people to look at; it is not
// compared.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "graphic/DrawList.h"
#include "graphic/Flitmark/draw/pc/DrawInterfaceImpl.h"
#include "graphic/Graphic.h"
#include "graphic/MessageManager.h"
#include "graphic/VramAllocator.h"
#include "match/MatchSetup.h"
#include "runtime/PlayerTable.h"
#include "runtime/shell/GameMain.h"
#include "setup/CharacterSelect.h"
#include "setup/SetupScreenReadBack.h"

namespace character_select_read_back_test {

namespace {

class CharaSelectReadBackTest : public SetupScreenReadBackTest {
protected:
    CharaSelectReadBackTest() { tolerance = 40; }
};

TEST_F(CharaSelectReadBackTest, CharaSelectTwoPlayerScreenShowsGridCursorsPanelsAndTimer)
{
    if (noRenderer()) return;
    MenuHarness& h = startHarness(7, 5);
    matchSetupLocal(0, 2, 0);
    matchSettings.entries[0].character = 0;
    matchSettings.entries[1].character = 6;
    matchSettings.entries[0].rating = 2000;
    matchSettings.entries[1].rating = 3500;
    const std::u16string names[2] = {u"Hana", u"Moss"};
    for (int i = 0; i < 2; ++i) std::copy(names[i].begin(), names[i].end(), matchSettings.entries[i].name);

    auto* screen = new CharacterSelect(nullptr);
    h.adopt(screen);
    ASSERT_TRUE(h.runUntil([&] { return screen->step == CharacterSelect::kStepCharacters; }, 80));
    h.frames(30);
    // Player 2 decides: its key layout control opens on its panel.
    h.hold(1, 0x1);
    h.frames(40);
    drawAndKeep("charaselect_2p.ppm");

    // Slot 0's cursor ring (orange) around the top-left cell, slot 1's around cell 6.
    const PixelRgb ring{0xf0, 0xa0, 0x20};
    EXPECT_GT(pixelsNear(640, 90, 785, 235, ring), 200);
    EXPECT_GT(pixelsNear(764, 214, 909, 359, ring), 0);
    // The grid's pictures fill the middle; the panels' pale plates both sides.
    const PixelRgb plate{0xee, 0xf1, 0xf8};
    EXPECT_GT(pixelsNear(60, 200, 480, 800, plate), 20000);
    EXPECT_GT(pixelsNear(1440, 200, 1860, 800, plate), 20000);
    // Each panel's grade name and rating in ink under the character's class, and nothing
    // below them down to the panel's foot.
    const PixelRgb ink{0x1c, 0x21, 0x33};
    EXPECT_GT(pixelsNear(140, 620, 290, 665, ink), 120);   // "Bubble 1"
    EXPECT_GT(pixelsNear(355, 620, 445, 665, ink), 120);   // "2000"
    EXPECT_GT(pixelsNear(1515, 620, 1670, 665, ink), 120); // "Legend 4"
    EXPECT_GT(pixelsNear(1735, 620, 1830, 665, ink), 120); // "3500"
    EXPECT_LT(pixelsNear(140, 680, 440, 760, ink), 20);
    // Each person's name in ink at the top of their pale panel, where white would vanish.
    EXPECT_GT(pixelsNear(250, 165, 380, 215, ink), 100);   // "Hana"
    EXPECT_GT(pixelsNear(1630, 165, 1760, 215, ink), 100); // "Moss"
    // The timer's dark digits in its box at the top right.
    EXPECT_GT(pixelsNear(1720, 80, 1830, 160, ink), 300);
    finish(screen);
}

} // namespace

namespace {

TEST_F(CharaSelectReadBackTest, CharaSelectOnePlayerScreenShowsTheDescription)
{
    if (noRenderer()) return;
    MenuHarness& h = startHarness(7, 5);
    matchSetupSingle(1);
    matchSettings.entries[0].character = 3;

    auto* screen = new CharacterSelect(nullptr);
    h.adopt(screen);
    ASSERT_TRUE(h.runUntil([&] { return screen->step == CharacterSelect::kStepCharacters; }, 80));
    h.frames(30);
    drawAndKeep("charaselect_1p.ppm");
    // The description window at the left holds dark running text inside its border.
    const PixelRgb ink{0x1c, 0x21, 0x33};
    EXPECT_GT(pixelsNear(90, 430, 470, 530, ink), 200);
    // Hidden, the text already typed leaves the screen too.
    screen->text.message.setVisible(false);
    h.frame();
    EXPECT_LT(pixelsNear(90, 430, 470, 530, ink), 20);
    finish(screen);
}

} // namespace

} // namespace character_select_read_back_test
