// The home-region popup (stepping areas and regions, the cursor table it rewrites, the codes it
// stores when it closes), the on-screen keyboard task and the digit display.

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "graphic/Flitmark/Layer.h"
#include "graphic/FlitmarkScenePlayer.h"
#include "graphic/ResFlitmarkProject.h"
#include "menu/InternetFlitmarkExt.h"
#include "menu/InternetKeyboard.h"
#include "menu/InternetMenuPopupHomeTown.h"
#include "menu/InternetShowDigits.h"
#include "menu/PopupOnlineServices.h"
#include "menu/internet_keyboard_ctrl.h"
#include "runtime/PlayerSaveFile.h"
#include "runtime/PlayerTable.h"
#include "support/MenuHarness.h"
#include "support/MenuLayoutJson.h"
#include "support/ScopedCabinetFolder.h"

namespace online_kit_test {
namespace {

using HomeTown = InternetMenuPopupHomeTown;

// The popup's layout: the window with the arrow and button locators, the two arrow layers,
// the button layer (logos with 200 images) and the OK button.
std::string homeTownLayout()
{
    // The locators ending in 1 lie at y 100 and belong to the area row; those ending in 2 lie at y
    // -50 and belong to the region row. The animations are kept short, so that the few frames
    // given by openFully() and step() are enough to finish them.
    const std::string window = menuJsonLayer(
        "window_popup_bg", 0,
        menuJsonPlainCast("pos_right_arrow1", 1, 300, 100) + "," + menuJsonPlainCast("pos_right_arrow2", 2, 300, -50) +
            "," + menuJsonPlainCast("pos_left_arrow1", 3, -300, 100) + "," +
            menuJsonPlainCast("pos_left_arrow2", 4, -300, -50) + "," +
            menuJsonPlainCast("pos_hometwon_button1", 5, 0, 100) + "," +
            menuJsonPlainCast("pos_hometwon_button2", 6, 0, -50) + "," + menuJsonImageCast("tiiki_logo", 7, 1) + "," +
            menuJsonImageCast("syusin_logo", 8, 1) + "," + menuJsonImageCast("white_box_01_black", 9, 1),
        menuJsonAnimations({{"in", 4}, {"out", 3}, {"loop", 4}}));
    const std::string arrowAnimations =
        menuJsonAnimations({{"in_on", 4}, {"loop", 4}, {"on", 3}, {"press", 3}, {"press_r", 3}, {"press_l", 3}});
    const std::string buttonAnimations =
        menuJsonAnimations({{"in_on", 4}, {"in_off", 4}, {"on", 3}, {"off", 3}, {"loop_on", 4}, {"loop_off", 4},
                            {"press", 3}, {"out_on", 3}, {"out_off", 3}});
    // The popup uses area codes and region list values directly as image numbers. They reach 190,
    // so 200 images leave room for each of them.
    const std::string logos = menuJsonImageCast("hometown_button_logo_on", 2, 200) + "," +
                              menuJsonImageCast("hometown_button_logo_off", 3, 200);
    // Both arrow layers use the same single cast at the origin. It is the point the popup lays
    // over a locator of the window when it places a copy of the layer.
    const std::string arrow = menuJsonPlainCast("null_arrow_button", 1, 0, 0);
    return menuJsonLayout(
        "hometown", window + "," + menuJsonLayer("right_arrow_button", 1, arrow, arrowAnimations) + "," +
                        menuJsonLayer("left_arrow_button", 2, arrow, arrowAnimations) + "," +
                        menuJsonLayer("hometown_button", 3, menuJsonPlainCast("hometown_button", 1, 0, 0) + "," + logos,
                                      buttonAnimations) +
                        "," + menuJsonLayer("hometown_ok_button", 4, menuJsonPlainCast("ok", 1, 0, 0), buttonAnimations));
}

// A task that does nothing, used as the parent that projects, players and keyboards are created
// under.
class Holder : public TaskBase {
public:
    Holder() : TaskBase(1, nullptr) {}
    void update() override {}
};

// Runs one popup on a small layout. Most tests call its stepping methods directly, without opening
// it, because the area and region state does not depend on the window being shown.
class HomeTownTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        holder = new Holder();
        h.adopt(holder);
        project = MenuHarness::projectFromJson(homeTownLayout(), holder);
        ASSERT_NE(project, nullptr);
        popup = make();
    }
    void TearDown() override
    {
        // The second popup stays null except in the test on sharing, and deleting null does
        // nothing. Tests that replace a popup delete the old one themselves and leave the new one
        // for here.
        delete popup;
        delete other;
    }
    HomeTown* make(const CursorTable* table = nullptr)
    {
        // The popup gets a player of its own on the shared project, so two popups can be alive at
        // once without sharing layers.
        return new HomeTown(new FlitmarkScenePlayer(holder, project, nullptr), table);
    }
    // Frames with the popup's update after each, as its owner runs it.
    void step(int frames)
    {
        for (int i = 0; i < frames; ++i) {
            h.frame();
            popup->update();
        }
    }
    void openFully()
    {
        popup->open();
        step(8);
        // Tests that look at sounds or animations start from here. The opening has ended and no
        // animation is pending, so what they observe comes from their own calls.
        ASSERT_EQ(popup->saveState, HomeTown::kSaveOpen);
        ASSERT_FALSE(popup->animating);
    }
    Flitmark::CastHandle windowCast(const char* name) const
    {
        return popup->scenePlayer->findLayer("window_popup_bg")->findCast(name);
    }

    MenuHarness h;
    Holder* holder = nullptr;
    ResFlitmarkProject* project = nullptr;
    HomeTown* popup = nullptr;
    HomeTown* other = nullptr;
};

// -- The area and region tables -----------------------------------------------------------------

TEST(HomeTownTableTest, HomeTownRegionCodes)
{
    // List values 9 to 107 give the value minus 8 and 108 to 189 the value minus 7, for example 55
    // gives 47 and 136 gives 129. The code 100 skipped between the two runs belongs to value 8.
    // Everything tested outside 8 to 189 gives 0, including the special values 190 and 191.
    const int32_t cases[][2] = {{0, 0},    {7, 0},     {8, 100},   {9, 1},     {55, 47},  {56, 48},
                                {106, 98}, {107, 99},  {108, 101}, {136, 129}, {189, 182}, {190, 0},
                                {191, 0},  {-1, 0},    {255, 0},   {100000, 0}, {INT_MIN, 0}};
    for (const auto& c : cases) EXPECT_EQ(HomeTown::homeTownRegionCode(c[0]), c[1]) << "value " << c[0];
}

TEST(HomeTownTableTest, HomeTownAreaTable)
{
    // An area's index is its place in the stepping order and its code is what the popup shows and
    // compares, and they differ: index 1 has code 190 and index 8 has code 1.
    const int32_t codes[9] = {0, 190, 2, 3, 4, 5, 6, 7, 1};
    // Except in area 3 the lists are runs of consecutive values: area 1 goes from 9 to 55, which
    // is 47 entries, and area 2 from 56 to 106, which is 51.
    const int32_t firsts[9] = {0, 9, 56, 107, 108, 137, 154, 170, 174};
    const int32_t lengths[9] = {1, 47, 51, 2, 29, 17, 16, 4, 16};
    for (int a = 0; a < 9; ++a) {
        EXPECT_EQ(HomeTown::areaCodeOf(a), codes[a]) << a;
        EXPECT_EQ(HomeTown::regionListValue(a, 0), firsts[a]) << a;
        EXPECT_EQ(HomeTown::regionListLength(a), lengths[a]) << a;
        EXPECT_EQ(HomeTown::regionListValue(a, lengths[a]), 191) << "the end marker of area " << a;
    }
    // Area 3 is the list that is not a run: 107 is followed by 8.
    EXPECT_EQ(HomeTown::regionListValue(3, 1), 8);
    EXPECT_EQ(HomeTown::regionListValue(1, 46), 55);
    EXPECT_EQ(HomeTown::regionListValue(8, 15), 189);
    // An index outside the table is answered with the end marker, or with a length of 0, so
    // callers need no check of their own.
    EXPECT_EQ(HomeTown::areaCodeOf(9), 191);
    EXPECT_EQ(HomeTown::regionListValue(-1, 0), 191);
    EXPECT_EQ(HomeTown::regionListLength(12), 0);
}

// -- Stepping -----------------------------------------------------------------------------------

TEST_F(HomeTownTest, HomeTownAreaStepsWrapBothWays)
{
    const int32_t codes[9] = {0, 190, 2, 3, 4, 5, 6, 7, 1};
    // Nine steps to the right visit areas 1 to 8 and end at 9 % 9 = 0. Each step also puts the
    // region back to the first entry of the new area, so a slot from a longer list cannot carry
    // over.
    for (int a = 1; a <= 9; ++a) {
        EXPECT_TRUE(popup->stepArea(true));
        EXPECT_EQ(popup->areaIndex, a % 9);
        EXPECT_EQ(popup->areaCode, codes[a % 9]);
        EXPECT_EQ(popup->regionSlot, 0);
        EXPECT_EQ(popup->regionEntry, HomeTown::regionListValue(a % 9, 0));
    }
    EXPECT_TRUE(popup->stepArea(false)) << "left from area 0";
    EXPECT_EQ(popup->areaIndex, 8);
    EXPECT_EQ(popup->areaCode, 1);
    EXPECT_EQ(popup->regionEntry, 174);
    // Holding right stops at the last area, holding left at the first.
    EXPECT_EQ(popup->cells[HomeTown::kCellArea].repeatRight, 1) << "a step left allows right again";
    // This goes from area 8 to 7 and back. Arriving at the last area by a step to the right is
    // what switches the right repeat off; the wrap to the same area from the left had left it on.
    EXPECT_TRUE(popup->stepArea(false));
    EXPECT_TRUE(popup->stepArea(true));
    EXPECT_EQ(popup->cells[HomeTown::kCellArea].repeatRight, 0);
    EXPECT_EQ(popup->cells[HomeTown::kCellArea].repeatLeft, 1);
    while (popup->areaIndex != 0) popup->stepArea(false);
    // The mirror case: a step to the left that reaches area 0 stops the left repeat, and the right
    // one stays allowed.
    EXPECT_EQ(popup->cells[HomeTown::kCellArea].repeatLeft, 0);
    EXPECT_EQ(popup->cells[HomeTown::kCellArea].repeatRight, 1);
}

TEST_F(HomeTownTest, HomeTownNoWrapStopsAtTheEnds)
{
    popup->setNoWrap(true);
    EXPECT_FALSE(popup->stepArea(false));
    EXPECT_EQ(popup->areaIndex, 0);
    // Eight steps lead from area 0 to area 8, the last one. The region is then moved off its first
    // entry, so that the refused step below would show if it reset the region all the same.
    for (int i = 0; i < 8; ++i) EXPECT_TRUE(popup->stepArea(true));
    popup->stepRegion(true);
    const int32_t entry = popup->regionEntry;
    EXPECT_FALSE(popup->stepArea(true));
    EXPECT_EQ(popup->areaIndex, 8);
    EXPECT_EQ(popup->areaCode, 1);
    EXPECT_EQ(popup->regionEntry, entry) << "no move keeps the region";
    popup->stepArea(false);  // area 7: 170 to 173
    EXPECT_FALSE(popup->stepRegion(false));
    EXPECT_EQ(popup->regionSlot, 0);
    // Area 7 has four entries, so three steps reach 173. The repeat to the right is switched off
    // there, and a further step is refused with the slot left at 3.
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(popup->stepRegion(true));
    EXPECT_EQ(popup->regionEntry, 173);
    EXPECT_EQ(popup->cells[HomeTown::kCellRegion].repeatRight, 0);
    EXPECT_FALSE(popup->stepRegion(true));
    EXPECT_EQ(popup->regionSlot, 3);
    EXPECT_EQ(popup->regionEntry, 173);
}

// An arrow cell asks for a step first and reacts only if the step moved. With wrapping off, left
// from area 0 does not move, so the press animation must not start either and animating stays
// false.
TEST_F(HomeTownTest, HomeTownNoWrapArrowAtTheEndIsSilent)
{
    openFully();
    popup->setNoWrap(true);
    // Opening has already played sounds, and only the silence after this point matters.
    h.sounds.clear();
    EXPECT_FALSE(popup->setCursor(HomeTown::kCellAreaLeft));
    EXPECT_TRUE(h.sounds.empty()) << "no move, no sound";
    EXPECT_EQ(menuLayerAnimation(popup->arrows[HomeTown::kArrowAreaLeft]), "on") << "and no press animation";
    EXPECT_FALSE(popup->animating);
}

// Area 3 holds just two regions, so one step reaches the end and the next one wraps. Its values
// 107 and 8 are far apart in the list, yet they give neighbouring codes.
TEST_F(HomeTownTest, HomeTownRegionStepsWrapAndArea3GivesCodes99And100)
{
    for (int i = 0; i < 3; ++i) popup->stepArea(true);
    ASSERT_EQ(popup->areaCode, 3);
    EXPECT_EQ(popup->regionEntry, 107);
    EXPECT_EQ(HomeTown::homeTownRegionCode(popup->regionEntry), 99);
    EXPECT_TRUE(popup->stepRegion(true));
    EXPECT_EQ(popup->regionEntry, 8);
    EXPECT_EQ(HomeTown::homeTownRegionCode(popup->regionEntry), 100);
    EXPECT_TRUE(popup->stepRegion(true)) << "past the last entry: back to the first";
    EXPECT_EQ(popup->regionSlot, 0);
    EXPECT_EQ(popup->regionEntry, 107);
    EXPECT_TRUE(popup->stepRegion(false)) << "before the first: the last";
    EXPECT_EQ(popup->regionSlot, 1);
    EXPECT_EQ(popup->regionEntry, 8);
}

// Area 0 has a single entry, so a region step has nowhere to go in either direction and reports
// false even with wrapping on. Its region row therefore shows no arrows, while the area row still
// does.
TEST_F(HomeTownTest, HomeTownOneEntryAreaNeverMovesAndHidesRegionArrows)
{
    EXPECT_FALSE(popup->stepRegion(true));
    EXPECT_FALSE(popup->stepRegion(false));
    EXPECT_EQ(popup->regionEntry, 0);
    popup->showArrows(HomeTown::kCellRegion);
    for (int a = 0; a < 4; ++a) EXPECT_TRUE(popup->arrows[a]->isHidden()) << a;
    popup->showArrows(HomeTown::kCellArea);
    EXPECT_FALSE(popup->arrows[HomeTown::kArrowAreaRight]->isHidden());
    EXPECT_FALSE(popup->arrows[HomeTown::kArrowAreaLeft]->isHidden());
    EXPECT_TRUE(popup->arrows[HomeTown::kArrowRegionRight]->isHidden());
    // Area 1 has 47 regions, so now the region arrows appear. Just one row has its arrows visible
    // at a time, and the submit row has none.
    popup->stepArea(true);
    popup->showArrows(HomeTown::kCellRegion);
    EXPECT_TRUE(popup->arrows[HomeTown::kArrowAreaRight]->isHidden());
    EXPECT_FALSE(popup->arrows[HomeTown::kArrowRegionRight]->isHidden());
    EXPECT_FALSE(popup->arrows[HomeTown::kArrowRegionLeft]->isHidden());
    popup->showArrows(HomeTown::kCellSubmit);
    for (int a = 0; a < 4; ++a) EXPECT_TRUE(popup->arrows[a]->isHidden()) << a;
}

// -- The cursor table ---------------------------------------------------------------------------

TEST_F(HomeTownTest, HomeTownAreaZeroSkipsTheRegionRow)
{
    // The pointer leads into the popup's live table, so the checks after each step see the
    // neighbours as rewritten by that step. In area 0 there is no region to choose, and the area
    // row and the submit row are linked directly, both ways.
    const CursorTableEntry* cells = popup->cursorTable->entries;
    EXPECT_EQ(cells, popup->cells) << "the popup moves over its own table";
    EXPECT_EQ(cells[HomeTown::kCellArea].down, HomeTown::kCellSubmit);
    EXPECT_EQ(cells[HomeTown::kCellSubmit].up, HomeTown::kCellArea);
    popup->stepArea(true);
    EXPECT_EQ(cells[HomeTown::kCellArea].down, HomeTown::kCellRegion);
    EXPECT_EQ(cells[HomeTown::kCellSubmit].up, HomeTown::kCellRegion);
    popup->stepArea(false);
    EXPECT_EQ(cells[HomeTown::kCellArea].down, HomeTown::kCellSubmit);
    EXPECT_EQ(cells[HomeTown::kCellSubmit].up, HomeTown::kCellArea);
}

TEST_F(HomeTownTest, HomeTownPopupsDoNotShareNeighbours)
{
    const CursorTable& standard = HomeTown::standardCursorTable();
    // The popup from SetUp was made without a table. It is replaced so that both popups start from
    // the same table given by their creator.
    delete popup;
    popup = make(&standard);
    other = make(&standard);
    popup->stepArea(true);
    EXPECT_EQ(popup->cells[HomeTown::kCellArea].down, HomeTown::kCellRegion);
    EXPECT_EQ(other->cells[HomeTown::kCellArea].down, HomeTown::kCellSubmit) << "the other popup is still in area 0";
    EXPECT_EQ(standard.entries[HomeTown::kCellArea].down, HomeTown::kCellSubmit) << "the creator's table is unchanged";
    EXPECT_EQ(standard.entries[HomeTown::kCellSubmit].up, 0);
    // A creator's own table is copied as it is (then patched for area 0).
    CursorTableEntry mine[HomeTown::kCells];
    for (int i = 0; i < HomeTown::kCells; ++i) mine[i] = standard.entries[i];
    // A name that the standard table does not have shows which of the two tables the popup took
    // its cells from.
    mine[HomeTown::kCellRegion].layerName = "MINE";
    const CursorTable table = {mine, HomeTown::kCells};
    delete other;
    other = make(&table);
    EXPECT_STREQ(other->cells[HomeTown::kCellRegion].layerName, "MINE");
    other->stepArea(true);
    // The popup has just stepped out of area 0, which rewrites this neighbour in its own cells.
    // The creator's array must still hold the old value.
    EXPECT_EQ(mine[HomeTown::kCellArea].down, 2);
    // A table too short for the popup's cells gives the standard one.
    const CursorTable shortTable = {mine, 3};
    delete other;
    other = make(&shortTable);
    EXPECT_STREQ(other->cells[HomeTown::kCellRegion].layerName, "SUB_AREA");
}

// -- On screen ----------------------------------------------------------------------------------

TEST_F(HomeTownTest, HomeTownCopiesSitOnTheirLocators)
{
    struct Case {
        const char* layer;
        int copy;
        const char* locator;
        const char* position;
    };
    const Case cases[] = {{"right_arrow_button", 0, "null_arrow_button", "pos_right_arrow1"},
                          {"right_arrow_button", 1, "null_arrow_button", "pos_right_arrow2"},
                          {"left_arrow_button", 0, "null_arrow_button", "pos_left_arrow1"},
                          {"left_arrow_button", 1, "null_arrow_button", "pos_left_arrow2"},
                          {"hometown_button", 0, "hometown_button", "pos_hometwon_button1"},
                          {"hometown_button", 1, "hometown_button", "pos_hometwon_button2"}};
    // A copy is placed correctly when its locator cast and the window's position cast have the
    // same world position. Copy 0 belongs to the area row and copy 1 to the region row, for both
    // the arrows and the buttons.
    for (const Case& c : cases) {
        const Flitmark::LayerHandle copy = popup->copies->getLayer(c.layer, c.copy);
        ASSERT_TRUE(copy) << c.layer << c.copy;
        const Flitmark::Vec2 at = menuCastWorld(copy->findCast(c.locator));
        const Flitmark::Vec2 want = menuCastWorld(windowCast(c.position));
        EXPECT_FLOAT_EQ(at.x, want.x) << c.position;
        EXPECT_FLOAT_EQ(at.y, want.y) << c.position;
    }
    EXPECT_EQ(popup->arrows[HomeTown::kArrowRegionRight], popup->copies->getLayer("right_arrow_button", 1));
    EXPECT_EQ(popup->arrows[HomeTown::kArrowAreaLeft], popup->copies->getLayer("left_arrow_button", 0));
    // The OK button exists once, so the popup uses the layer of the scene itself and not a copy.
    EXPECT_EQ(popup->buttons[2], popup->scenePlayer->findLayer("hometown_ok_button"));
}

// Goes through the rows first and then the arrow cells. A row takes the cursor and setCursor
// returns true; an arrow cell only triggers a step and returns false, so the cursor stays on its
// row.
TEST_F(HomeTownTest, HomeTownCursorOnRowsAndArrows)
{
    openFully();
    EXPECT_FALSE(windowCast("tiiki_logo")->isHidden());
    EXPECT_FALSE(windowCast("white_box_01_black")->isHidden()) << "area 0 shows the black box";
    h.sounds.clear();
    EXPECT_TRUE(popup->setCursor(HomeTown::kCellSubmit));
    EXPECT_EQ(menuLayerAnimation(popup->buttons[2]), "on");
    EXPECT_EQ(menuLayerAnimation(popup->buttons[0]), "loop_off");
    EXPECT_EQ(h.sounds, (std::vector<int32_t>{75}));
    EXPECT_TRUE(popup->arrows[HomeTown::kArrowAreaRight]->isHidden()) << "the area arrows show on the area row only";
    EXPECT_TRUE(popup->setCursor(HomeTown::kCellArea));
    EXPECT_FALSE(popup->arrows[HomeTown::kArrowAreaRight]->isHidden());
    h.sounds.clear();
    // Right on the area row: the arrow cell steps the area and gives the cursor back.
    EXPECT_FALSE(popup->setCursor(HomeTown::kCellAreaRight));
    EXPECT_EQ(popup->areaIndex, 1);
    EXPECT_EQ(menuLayerAnimation(popup->arrows[HomeTown::kArrowAreaRight]), "press_r");
    EXPECT_TRUE(popup->animating);
    EXPECT_EQ(h.sounds, (std::vector<int32_t>{75}));
    // The two buttons are numbered differently: the area button shows the code of area 1, which is
    // 190, and the region button shows the list value 9, not the region code 1.
    EXPECT_EQ(menuCastImage(popup->buttons[0]->findCast("hometown_button_logo_on")), 190) << "the area code";
    EXPECT_EQ(menuCastImage(popup->buttons[1]->findCast("hometown_button_logo_off")), 9) << "the region's list value";
    EXPECT_TRUE(windowCast("white_box_01_black")->isHidden());
    // The press animation has to run out first. After that the arrows return to "loop" together,
    // including those of the row that is hidden.
    step(6);
    EXPECT_FALSE(popup->animating);
    for (int a = 0; a < 4; ++a) EXPECT_EQ(menuLayerAnimation(popup->arrows[a]), "loop") << a;
    EXPECT_TRUE(popup->setCursor(HomeTown::kCellRegion));
    EXPECT_FALSE(popup->setCursor(HomeTown::kCellRegionLeft));
    EXPECT_EQ(popup->regionEntry, 55) << "left from the first region wraps to the last";
    EXPECT_EQ(menuLayerAnimation(popup->arrows[HomeTown::kArrowRegionLeft]), "press_l");
    step(6);
    // A cell number that is neither a row nor an arrow is refused, and the region stays as it was.
    EXPECT_FALSE(popup->setCursor(9));
    EXPECT_EQ(popup->regionEntry, 55);
}

// Deciding on a row only plays the press on that row's button and on both of its arrows. It
// neither closes the popup nor steps the region.
TEST_F(HomeTownTest, HomeTownDecideStaysOpen)
{
    openFully();
    popup->stepArea(true);
    h.sounds.clear();
    // The row comes in as an argument and the cursor itself is still on the area row. That is why,
    // after the press, button 0 goes back to its "on" loop as well as the pressed button 1.
    popup->onButton(PopupController::kButtonDecide, HomeTown::kCellRegion);
    EXPECT_EQ(menuLayerAnimation(popup->arrows[HomeTown::kArrowRegionRight]), "press");
    EXPECT_EQ(menuLayerAnimation(popup->arrows[HomeTown::kArrowRegionLeft]), "press");
    EXPECT_EQ(menuLayerAnimation(popup->buttons[1]), "press");
    EXPECT_EQ(h.sounds, (std::vector<int32_t>{72}));
    step(6);
    EXPECT_EQ(popup->isOpen, 1);
    EXPECT_EQ(menuLayerAnimation(popup->buttons[1]), "loop_on") << "the pressed button";
    EXPECT_EQ(menuLayerAnimation(popup->buttons[0]), "loop_on") << "the button that was on";
    EXPECT_EQ(menuLayerAnimation(popup->buttons[2]), "loop_off") << "the button that was off";
    // Neither the extra button nor a decide on cell 7 does anything here, so the count stays at
    // the one sound from the decide above.
    popup->onButton(PopupController::kButtonExtra1, 0);
    popup->onButton(PopupController::kButtonDecide, 7);
    EXPECT_EQ(h.sounds.size(), 1u);
    EXPECT_EQ(popup->isOpen, 1);
}

// -- Storing ------------------------------------------------------------------------------------

TEST_F(HomeTownTest, HomeTownCloseStoresTheRegionAndCommitsIt)
{
    // Keeps the save data written by this test in a folder of its own. It is declared first, so it
    // is still there when the save file is shut down at the end.
    ScopedCabinetFolder folder;
    playerTableClear();
    playerSaveCreate(77, u"Home");
    openFully();
    popup->setCursor(HomeTown::kCellAreaRight);  // area 1, value 9
    // Each arrow press starts an animation, and it is given time to finish before the next input.
    step(6);
    popup->setCursor(HomeTown::kCellRegionRight);  // value 10: prefecture 2
    step(6);
    h.sounds.clear();
    // Closing moves through states, one for each update here: closing, then storing, then stored.
    // The stored values are written to the player table on the way, while the window is still
    // playing its closing animation.
    popup->onButton(PopupController::kButtonBack, HomeTown::kCellArea);
    EXPECT_EQ(h.sounds, (std::vector<int32_t>{73}));
    EXPECT_EQ(popup->saveState, HomeTown::kSaveClosing);
    step(1);
    EXPECT_EQ(popup->saveState, HomeTown::kSaveStoring);
    step(1);
    EXPECT_EQ(popup->saveState, HomeTown::kSaveStored) << "the least services never keep it waiting";
    // Value 10 gives code 2. Codes up to 47 go into the prefecture field, and the other field is
    // set to 0.
    EXPECT_EQ(playerTable.entries[0].net.hometownPrefecture, 2);
    EXPECT_EQ(playerTable.entries[0].net.hometownRegion, 0);
    step(6);
    EXPECT_EQ(popup->isOpen, 0);
    ASSERT_FALSE(h.saveWrites.empty()) << "the save data is committed";
    PlayerTableEntry read{};
    PlayerSaveFile::LoadReport report;
    // Reading the last write back, with the name the save was created with, shows that the region
    // reached the save data and not just the table in memory.
    ASSERT_TRUE(PlayerSaveFile::decodePayload(h.saveWrites.back().data(), h.saveWrites.back().size(), u"Home", &read,
                                              &report));
    EXPECT_EQ(read.net.hometownPrefecture, 2);

    // Reopened: area 4 starts at value 108, another region (101).
    openFully();
    EXPECT_EQ(popup->saveState, HomeTown::kSaveOpen);
    // The popup reopens with area 1 still chosen, so three steps lead to area 4. Its first value,
    // 108, gives code 101, which belongs in the region field, and the prefecture stored before
    // must be cleared.
    for (int i = 0; i < 3; ++i) popup->stepArea(true);
    ASSERT_EQ(popup->regionEntry, 108);
    popup->close();
    step(8);
    EXPECT_EQ(popup->saveState, HomeTown::kSaveStored);
    EXPECT_EQ(playerTable.entries[0].net.hometownPrefecture, 0);
    EXPECT_EQ(playerTable.entries[0].net.hometownRegion, 101);
    // The save file and the player table are global, so they are put back here and the next test
    // starts without this player.
    PlayerSaveFile::shutdown();
    playerTableClear();
}

// Stands in for the online services with answers the test controls. It stays busy until told
// otherwise, and it counts the calls so that a test can see how often the popup asked.
class SlowServices : public PopupOnlineServices {
public:
    bool authenticationBusy() override { return busy; }
    void sendAuthentication() override { ++sends; }
    // Counts first and compares after: with refusals at 2 the first two calls fail and the third,
    // 3 > 2, succeeds. With 0 the first call already succeeds.
    bool storeData() override { return ++stores > refusals; }
    bool busy = true;
    int refusals = 0;
    int sends = 0;
    int stores = 0;
};

TEST_F(HomeTownTest, HomeTownStoreWaitEndsAfter600Frames)
{
    SlowServices services;
    // The popup reaches the services through a global pointer to this local object, so it has to
    // be set back to null before the test returns.
    popupSetOnlineServices(&services);
    // Setting the state by hand starts the store without opening and closing the window first.
    popup->saveState = HomeTown::kSaveClosing;
    popup->regionEntry = 190;  // outside the codes: stored as 0 and 0
    // Set to 9 so that the zeros expected later can only come from the store.
    playerTable.entries[0].net.hometownPrefecture = 9;
    playerTable.entries[0].net.hometownRegion = 9;
    popup->update();
    EXPECT_EQ(services.sends, 1);
    EXPECT_EQ(services.stores, 1);
    // One update has started the wait. The loop makes one idle update fewer than the limit, so the
    // popup must still be waiting, and the next call is the one that gives up.
    for (int i = 1; i < HomeTown::kAuthenticationWaitFrames; ++i) popup->idleUpdate();
    EXPECT_EQ(popup->saveState, HomeTown::kSaveStoring) << "still waiting for the busy authentication object";
    popup->idleUpdate();
    EXPECT_EQ(popup->saveState, HomeTown::kSaveStored) << "but not for ever";
    EXPECT_EQ(playerTable.entries[0].net.hometownPrefecture, 0);
    EXPECT_EQ(playerTable.entries[0].net.hometownRegion, 0);

    // A store refused twice is asked again; the popup ends once it is taken and the
    // authentication object is idle.
    services = SlowServices();
    services.busy = false;
    services.refusals = 2;
    popup->saveState = HomeTown::kSaveClosing;
    // The store is asked for once by this update and once by each idle update after it. The third
    // call is taken, and since authentication is not busy the state ends there.
    popup->update();
    popup->idleUpdate();
    EXPECT_EQ(popup->saveState, HomeTown::kSaveStoring);
    popup->idleUpdate();
    EXPECT_EQ(popup->saveState, HomeTown::kSaveStored);
    EXPECT_EQ(services.stores, 3);
    popup->idleUpdate();
    EXPECT_EQ(services.stores, 3) << "idle outside the store";
    popupSetOnlineServices(nullptr);
}

// Runs one popup through the store once for each value. Code 47 is the last that counts as a
// prefecture and 48 the first that goes into the other field; values without a code write 0 to
// both, so nothing is left over from the case before.
TEST_F(HomeTownTest, HomeTownStoresAPrefectureOrAnotherRegion)
{
    // List value -> (prefecture code, other-region code).
    const int32_t cases[][3] = {{9, 1, 0},     {55, 47, 0},  {56, 0, 48},  {8, 0, 100}, {107, 0, 99},
                                {108, 0, 101}, {189, 0, 182}, {0, 0, 0},   {191, 0, 0}, {-3, 0, 0}};
    SlowServices services;
    services.busy = false;
    popupSetOnlineServices(&services);
    for (const auto& c : cases) {
        popup->regionEntry = c[0];
        popup->saveState = HomeTown::kSaveClosing;
        // With services that are idle and refuse nothing, two updates are enough: the first starts
        // the store and the second finds it done.
        popup->update();
        popup->update();
        ASSERT_EQ(popup->saveState, HomeTown::kSaveStored);
        EXPECT_EQ(playerTable.entries[0].net.hometownPrefecture, c[1]) << "value " << c[0];
        EXPECT_EQ(playerTable.entries[0].net.hometownRegion, c[2]) << "value " << c[0];
    }
    popupSetOnlineServices(nullptr);
}

// -- The keyboard -------------------------------------------------------------------------------

// A controller that takes two polls to finish, accepts, and fills whatever it is given.
class TypingController : public internet_keyboard_ctrl {
public:
    bool poll() override
    {
        // The first poll leaves the dialog open. The second marks it finished and accepted
        // together, as when the player confirms.
        if (++polls >= 2) {
            done = 1;
            accepted = 1;
        }
        return true;
    }
    int32_t getText(char16_t* buffer, int32_t length) override
    {
        // Fills the whole length and writes no terminator, so a terminated result can only be the
        // work of the keyboard task.
        for (int32_t i = 0; i < length; ++i) buffer[i] = u'x';
        return length;
    }
    int polls = 0;
};

class BrokenController : public internet_keyboard_ctrl {
public:
    // Fails at once and leaves the failure flag set, which takes the keyboard down its abort path.
    bool open(int32_t, int32_t, const char16_t*) override
    {
        failedToOpen = 1;
        return false;
    }
};

// The keyboard is made under the holder and runs with the harness frames. A test that needs other
// behaviour swaps the controller before calling open().
class KeyboardTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        holder = new Holder();
        h.adopt(holder);
        keyboard = new InternetKeyboard(holder);
    }
    MenuHarness h;
    Holder* holder = nullptr;
    InternetKeyboard* keyboard = nullptr;
};

TEST_F(KeyboardTest, KeyboardStaysOpenUntilCancelledThenIdles)
{
    EXPECT_FALSE(keyboard->isBusy());
    EXPECT_EQ(keyboard->maxLength, -1);
    EXPECT_EQ(keyboard->controller->dialogHandle, -1);
    // open() only notes the request. The controller receives the kind and the length during the
    // next frame, which is why they are checked after h.frame().
    ASSERT_TRUE(keyboard->open(2, 8, u"Club number"));
    EXPECT_TRUE(keyboard->isBusy());
    EXPECT_FALSE(keyboard->open(1, 4, u"again")) << "one request at a time";
    // The refused request asked for kind 1, so a 2 here shows that it did not overwrite the one in
    // progress.
    EXPECT_EQ(keyboard->kind, 2);
    h.frame();
    EXPECT_TRUE(keyboard->isBusy());
    EXPECT_EQ(keyboard->controller->kind, 2);
    EXPECT_EQ(keyboard->controller->maxLength, 8);
    h.frames(30);
    EXPECT_TRUE(keyboard->isBusy()) << "the dialog waits for the player";
    // After the key, one frame takes in the cancel and a second one closes. The task counts as
    // busy during both, so a new request cannot slip in between.
    keyboard->controller->pressKey(internet_keyboard_ctrl::kKeyCancel);
    h.frame();
    EXPECT_TRUE(keyboard->isBusy()) << "until the closing frame has run";
    h.frame();
    EXPECT_FALSE(keyboard->isBusy());
    EXPECT_FALSE(keyboard->wasAccepted());
    EXPECT_FALSE(keyboard->wasAborted());
    EXPECT_FALSE(keyboard->query());
    char16_t text[12];
    // Filled beforehand so that the loop below proves all 12 units are cleared, not just the first
    // one, when there is no accepted text.
    for (char16_t& c : text) c = u'#';
    keyboard->getText(text, 12);
    for (char16_t c : text) EXPECT_EQ(c, 0);
    // A null title is allowed and leaves an empty one, so nothing of "Club number" remains.
    EXPECT_TRUE(keyboard->open(0, 4, nullptr)) << "idle again";
    EXPECT_EQ(keyboard->title[0], 0);
}

TEST_F(KeyboardTest, KeyboardTitleIsCutTo31Units)
{
    // A title of 40 units keeps its first 31, and the string still ends properly, since reading it
    // back stops there.
    const std::u16string longTitle(40, u'k');
    keyboard->open(0, 4, longTitle.c_str());
    EXPECT_EQ(std::u16string(keyboard->title), std::u16string(31, u'k'));
}

TEST_F(KeyboardTest, KeyboardTextIsCutAndTerminated)
{
    // The keyboard holds a plain pointer to its controller, so the old one is deleted before the
    // pointer is overwritten.
    delete keyboard->controller;
    auto* typing = new TypingController();
    keyboard->controller = typing;
    keyboard->open(1, 20, u"Name");
    // Four frames are more than the dialog needs. The count of 2 below shows that polling stops
    // once the controller is done.
    h.frames(4);
    EXPECT_FALSE(keyboard->isBusy());
    EXPECT_EQ(typing->polls, 2);
    EXPECT_TRUE(keyboard->wasAccepted());
    // The array is one unit longer than the length passed in. Of the 5 units allowed, four hold
    // text and one the terminator, and the sixth must keep its mark.
    char16_t text[6] = {u'#', u'#', u'#', u'#', u'#', u'#'};
    keyboard->getText(text, 5);
    EXPECT_EQ(std::u16string(text), u"xxxx");
    EXPECT_EQ(text[5], u'#') << "nothing past the given length";
    // A null buffer and a length of 0 must both return without writing. There is no value to
    // compare, so getting past these calls is the check.
    keyboard->getText(nullptr, 5);
    keyboard->getText(text, 0);
}

// The failed open is noticed within the first frame, and the task goes idle at once. It reports
// aborted and not accepted, so a caller can tell this from a cancelled dialog, which sets neither.
TEST_F(KeyboardTest, KeyboardControllerThatCannotOpenAborts)
{
    delete keyboard->controller;
    keyboard->controller = new BrokenController();
    keyboard->open(1, 20, u"Name");
    h.frame();
    EXPECT_FALSE(keyboard->isBusy());
    EXPECT_TRUE(keyboard->wasAborted());
    EXPECT_FALSE(keyboard->wasAccepted());
}

// -- The digit display --------------------------------------------------------------------------

class DigitsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        holder = new Holder();
        h.adopt(holder);
        // Each digit cast has ten images, so the image number is the digit itself. The layer ends
        // at d3, which the tests use to ask for more casts than there are.
        const std::string json = menuJsonLayout(
            "digits", menuJsonLayer("number", 0,
                                    menuJsonImageCast("d0", 1, 10) + "," + menuJsonImageCast("d1", 2, 10) + "," +
                                        menuJsonImageCast("d2", 3, 10) + "," + menuJsonImageCast("d3", 4, 10),
                                    ""));
        project = MenuHarness::projectFromJson(json, holder);
        ASSERT_NE(project, nullptr);
        player = new FlitmarkScenePlayer(holder, project, nullptr);
        number = player->findLayer("number");
        ASSERT_TRUE(number);
    }
    // Each cast: -1 hidden, else its image.
    std::vector<int32_t> shown(int casts) const
    {
        std::vector<int32_t> out;
        for (int i = 0; i < casts; ++i) {
            // The temporary string lives until the end of this statement, long enough for the
            // lookup by name.
            const Flitmark::CastHandle cast = number->findCast(("d" + std::to_string(i)).c_str());
            out.push_back(cast->isHidden() ? -1 : menuCastImage(cast));
        }
        return out;
    }
    MenuHarness h;
    Holder* holder = nullptr;
    ResFlitmarkProject* project = nullptr;
    FlitmarkScenePlayer* player = nullptr;
    Flitmark::LayerHandle number;
};

TEST_F(DigitsTest, DigitsByCountValueAndAlignment)
{
    // Twelve names for a layer with four casts: the walk along the names meets d4, finds no cast
    // and stops.
    const char* const names[12] = {"d0", "d1", "d2", "d3", "d4", "d5", "d6", "d7", "d8", "d9", "d10", "d11"};
    struct Case {
        int32_t count, value;
        bool right;
        std::vector<int32_t> want;
    };
    // A value too large for the count becomes all nines, so 1234 in three digits is 999 and 10000
    // in four is 9999; a negative value becomes 0. Aligned right, the unused leading casts are
    // hidden, and aligned left, the trailing ones. INT_MAX has exactly ten digits, 2147483647, so
    // both alignments start with 2, 1, 4, 7.
    const Case cases[] = {
        {3, 1234, false, {9, 9, 9}},  {3, 7, true, {-1, -1, 7}},   {3, 7, false, {7, -1, -1}},
        {3, 0, false, {0, -1, -1}},   {3, -5, true, {-1, -1, 0}},  {2, 42, true, {4, 2}},
        {4, 305, true, {-1, 3, 0, 5}}, {4, 305, false, {3, 0, 5, -1}}, {1, 99, false, {9}},
        {4, 9999, true, {9, 9, 9, 9}}, {4, 10000, false, {9, 9, 9, 9}},
        // Twelve asked for: ten at most, and the layer has four casts (the walk stops there).
        {12, INT_MAX, false, {2, 1, 4, 7}}, {12, INT_MAX, true, {2, 1, 4, 7}}, {12, 5, false, {5, -1, -1, -1}},
    };
    for (const Case& c : cases) {
        // The cases run one after another on the same layer, so each call must also show again
        // what an earlier one had hidden, and hide what it had shown.
        internetShowDigits(number, names, c.count, c.value, c.right);
        EXPECT_EQ(shown(static_cast<int>(c.want.size())), c.want)
            << "count " << c.count << " value " << c.value << (c.right ? " right" : " left");
    }
}

TEST_F(DigitsTest, DigitsStopAtTheFirstMissingCast)
{
    const char* const all[4] = {"d0", "d1", "d2", "d3"};
    // Gives all four casts an 8 first, so a cast that the next call does not reach can be
    // recognised.
    internetShowDigits(number, all, 4, 8888, false);
    const char* const gap[4] = {"d0", "none", "d2", "d3"};
    internetShowDigits(number, gap, 4, 1234, false);
    // Only d0 takes its digit from 1234. The second name has no cast, and the walk ends there
    // instead of skipping it, so d2 and d3 keep their 8 although they exist.
    EXPECT_EQ(shown(4), (std::vector<int32_t>{1, 8, 8, 8}));
    // An empty layer handle, a null list of names and a count of 0 are each accepted and change
    // nothing, as the unchanged digits show.
    internetShowDigits(Flitmark::LayerHandle(), all, 4, 1, false);
    internetShowDigits(number, nullptr, 4, 1, false);
    internetShowDigits(number, all, 0, 1, false);
    EXPECT_EQ(shown(4), (std::vector<int32_t>{1, 8, 8, 8}));
}

} // namespace
} // namespace online_kit_test
