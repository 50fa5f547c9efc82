// The four-player team window as the players see it, from the generated layouts: while it is
// up the character grid and its cursors are gone, every team cursor stands on the place the
// layout gives its player and team, inside the window and clear of the other cursors, with
// only its own label; the panels show each player's team only once teams are chosen. A
// second test draws the window with the real renderer and keeps the frame in the build folder
// as "charaselect_teams.ppm" for people to look at.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "graphic/Flitmark/Cast.h"
#include "graphic/Flitmark/Cast3D.h"
#include "graphic/Flitmark/ImageCast.h"
#include "graphic/Flitmark/Layer.h"
#include "graphic/FlitmarkCastOps.h"
#include "match/MatchSetup.h"
#include "runtime/PlayerTable.h"
#include "runtime/Scene.h"
#include "setup/CharacterSelect.h"
#include "support/HeadlessGraphics.h"
#include "support/MenuHarness.h"
#include "support/MenuRendererTest.h"

namespace character_select_team_window_test {

namespace {

constexpr uint32_t kDecide = 0x1, kCancel = 0x2, kRight = 0x10;
constexpr int kGridLayer = 18, kTeamBgLayer = 0, kTeamPlacesLayer = 1, kInfoLayer = 38;

int teamCursorLayer(int slot) { return 2 + slot; }
int cursorLayer(int slot) { return 20 + slot; }
int cursorLabelLayer(int slot) { return 28 + slot; }

// A rectangle in layout coordinates (y up).
struct Box {
    float left, top, right, bottom;
    bool overlaps(const Box& o) const { return left < o.right && o.left < right && bottom < o.top && o.bottom < top; }
    bool inside(const Box& o) const { return left >= o.left && right <= o.right && top <= o.top && bottom >= o.bottom; }
};

Flitmark::CastHandle castOf(const CharacterSelect& screen, int layer, const char* name)
{
    return screen.layers[layer] ? screen.layers[layer]->findCast(name) : Flitmark::CastHandle();
}

bool boxOf(const Flitmark::CastHandle& cast, Box* box)
{
    float corner[2], size[2];
    if (!cast || !flitGetCastBounds(cast, corner, size)) return false;
    *box = {corner[0], corner[1], corner[0] + size[0], corner[1] - size[1]};
    return true;
}

uint32_t alphaOf(const Flitmark::CastHandle& cast) { return cast->getWorldColor() >> 24; }

// Shown on screen: its layer, itself and every cast above it shown, and not faded out.
bool visible(const CharacterSelect& screen, int layer, const char* name)
{
    const Flitmark::CastHandle cast = castOf(screen, layer, name);
    if (!cast || screen.layers[layer]->isHidden() || !cast->isWorldDisplayed() || alphaOf(cast) == 0) return false;
    for (const Flitmark::Cast* c = cast.get(); c; c = c->parent)
        if (c->isHidden()) return false;
    return true;
}

void worldPosition(const Flitmark::CastHandle& cast, float* x, float* y)
{
    const Flitmark::Vec3 p = static_cast<Flitmark::Cast3D*>(cast.get())->getWorldPosition();
    *x = p.x;
    *y = p.y;
}

// Two people and two computers in the four-player layout, as the multi-player select sets
// them up; both people decide a character and a key layout, player 1 picks for the
// computers, and the team window opens and settles.
struct TeamWindow {
    TeamWindow() : h(7, 5)
    {
        std::memset(&matchSettings, 0, sizeof matchSettings);
        std::memset(&matchRoster, 0, sizeof matchRoster);
        std::memset(&playerTable, 0, sizeof playerTable);
        matchSetupLocal(0, 4, 2);
        sceneHistory.reset(SceneId::MainMenu);
        screen = new CharacterSelect(nullptr);
        h.adopt(screen);
    }
    ~TeamWindow() { close(); }
    void close()
    {
        if (!screen) return;
        TaskBase::kill(screen);
        h.frame();
        screen = nullptr;
    }
    bool openCharacters() { return h.runUntil([&] { return screen->step == CharacterSelect::kStepCharacters; }, 80); }
    bool openTeams()
    {
        for (int i = 0; i < 600 && screen->step < CharacterSelect::kStepCharactersDone; ++i) {
            for (int p = 0; p < 2; ++p) (i & 1) ? h.release(p, kDecide) : h.hold(p, kDecide);
            h.frame();
        }
        for (int p = 0; p < 2; ++p) h.release(p, kDecide);
        if (!h.runUntil([&] { return screen->step == CharacterSelect::kStepTeams; }, 120)) return false;
        // The grid's and the window's fades are ten frames long.
        h.frames(20);
        return true;
    }

    MenuHarness h;
    CharacterSelect* screen = nullptr;
};

TEST(CharaSelectTeamWindowTest, CharaSelectTeamWindowHidesTheGridAndItsCursors)
{
    TeamWindow w;
    ASSERT_TRUE(w.openCharacters());
    w.h.frames(20);
    ASSERT_TRUE(visible(*w.screen, kGridLayer, "icon1"));
    ASSERT_TRUE(w.openTeams());
    ASSERT_TRUE(visible(*w.screen, kTeamBgLayer, "board")) << "the team window is up";
    for (int cell = 1; cell <= 24; ++cell) {
        char name[16];
        std::snprintf(name, sizeof name, "icon%d", cell);
        EXPECT_FALSE(visible(*w.screen, kGridLayer, name)) << "grid cell " << cell << " still shows";
    }
    for (int slot = 0; slot < 8; ++slot) {
        EXPECT_TRUE(!w.screen->layers[cursorLayer(slot)] || w.screen->layers[cursorLayer(slot)]->isHidden()) << slot;
        EXPECT_TRUE(!w.screen->layers[cursorLabelLayer(slot)] || w.screen->layers[cursorLabelLayer(slot)]->isHidden())
            << slot;
    }
}

TEST(CharaSelectTeamWindowTest, CharaSelectTeamCursorsStandApartInTheWindow)
{
    TeamWindow w;
    ASSERT_TRUE(w.openCharacters());
    ASSERT_TRUE(w.openTeams());
    // Player 2 moves one team on: its cursor follows to that team's place.
    w.h.pulse(1, kRight);
    w.h.frames(2);
    ASSERT_EQ(w.screen->slots[1].team, 2);

    const CharacterSelect& s = *w.screen;
    Box window{};
    ASSERT_TRUE(boxOf(castOf(s, kTeamBgLayer, "board"), &window));
    std::vector<Box> parts;  // every icon and label shown, to be kept apart
    for (int slot = 0; slot < 4; ++slot) {
        const int layer = teamCursorLayer(slot);
        const int team = s.slots[slot].team;
        // Where the layout puts this player's cursor on this team.
        char place[24];
        std::snprintf(place, sizeof place, "pos_cursor%d", team + slot * 4 + 1);
        const Flitmark::CastHandle spot = castOf(s, kTeamPlacesLayer, place);
        ASSERT_TRUE(spot) << place;
        float px, py, ix, iy;
        worldPosition(spot, &px, &py);
        const Flitmark::CastHandle icon = castOf(s, layer, "team_icon");
        ASSERT_TRUE(icon);
        worldPosition(icon, &ix, &iy);
        EXPECT_FLOAT_EQ(ix, px) << "slot " << slot;
        EXPECT_FLOAT_EQ(iy, py) << "slot " << slot;
        ASSERT_TRUE(visible(s, layer, "team_icon")) << slot;

        // Its own label only: neither the other players' labels nor the tournament's.
        char label[24];
        for (int other = 1; other <= 8; ++other) {
            std::snprintf(label, sizeof label, "cursor%dp_team", other);
            EXPECT_EQ(visible(s, layer, label), other == slot + 1) << "slot " << slot << " " << label;
            std::snprintf(label, sizeof label, "cursor%dp_bracket", other);
            EXPECT_FALSE(visible(s, layer, label)) << "slot " << slot << " " << label;
        }
        // Nobody has decided: no OK on the cursors.
        EXPECT_FALSE(visible(s, layer, "icon_ok")) << slot;

        Box iconBox{}, labelBox{};
        ASSERT_TRUE(boxOf(icon, &iconBox));
        std::snprintf(label, sizeof label, "cursor%dp_team", slot + 1);
        ASSERT_TRUE(boxOf(castOf(s, layer, label), &labelBox));
        EXPECT_TRUE(iconBox.inside(window)) << "slot " << slot << "'s icon leaves the window";
        EXPECT_TRUE(labelBox.inside(window)) << "slot " << slot << "'s label leaves the window";
        parts.push_back(iconBox);
        parts.push_back(labelBox);
    }
    for (size_t a = 0; a < parts.size(); ++a)
        for (size_t b = a + 1; b < parts.size(); ++b)
            EXPECT_FALSE(parts[a].overlaps(parts[b])) << "parts " << a << " and " << b << " overlap";
    // The panels below stay in view: the window covers none of them.
    for (int seat = 1; seat <= 4; ++seat) {
        char name[16];
        std::snprintf(name, sizeof name, "bg_%dp", seat);
        Box panel{};
        ASSERT_TRUE(boxOf(castOf(s, kInfoLayer, name), &panel)) << name;
        EXPECT_FALSE(window.overlaps(panel)) << "the team window covers panel " << seat;
    }
}

TEST(CharaSelectTeamWindowTest, CharaSelectPanelsShowTeamsOnlyOnceChosen)
{
    TeamWindow w;
    ASSERT_TRUE(w.openCharacters());
    w.h.frame();
    char name[16];
    for (int seat = 1; seat <= 4; ++seat) {
        std::snprintf(name, sizeof name, "team_%dp", seat);
        EXPECT_FALSE(visible(*w.screen, kInfoLayer, name)) << "a team shows before teams are chosen: " << name;
    }
    ASSERT_TRUE(w.openTeams());
    for (int seat = 1; seat <= 4; ++seat) {
        std::snprintf(name, sizeof name, "team_%dp", seat);
        ASSERT_TRUE(visible(*w.screen, kInfoLayer, name)) << name;
        const Flitmark::CastHandle team = castOf(*w.screen, kInfoLayer, name);
        // Each player starts in the team of its own number.
        EXPECT_EQ(Flitmark::asImageCast(team.get())->cropIndex(0), seat - 1) << name;
    }
    // Player 1 decides: the OK shows beside its icon, clear of its neighbours.
    w.h.hold(0, kDecide);
    w.h.frames(12);
    EXPECT_TRUE(visible(*w.screen, teamCursorLayer(0), "icon_ok"));
    EXPECT_FALSE(visible(*w.screen, teamCursorLayer(1), "icon_ok"));
}

// A person's panel shows a key layout only once its person chose one, through the team
// window and after it; a computer's panel keeps its key layout text in view from the start.
TEST(CharaSelectTeamWindowTest, CharaSelectPanelsHideAPersonsKeyLayoutUntilChosenButNotAComputers)
{
    TeamWindow w;
    ASSERT_TRUE(w.openCharacters());
    w.h.frames(20);
    char name[24];
    // Seats 1 and 2 are the people, 3 and 4 the computers.
    for (int seat = 1; seat <= 4; ++seat) {
        std::snprintf(name, sizeof name, "control_txt_%dp", seat);
        EXPECT_EQ(visible(*w.screen, kInfoLayer, name), seat > 2) << "before any choice: " << name;
    }
    ASSERT_TRUE(w.openTeams());
    const auto check = [&](const char* when) {
        for (int seat = 1; seat <= 4; ++seat) {
            std::snprintf(name, sizeof name, "control_txt_%dp", seat);
            EXPECT_TRUE(visible(*w.screen, kInfoLayer, name)) << when << ": " << name;
        }
    };
    check("in the team window");
    // Everybody decides a team; the window closes and the screen leaves.
    for (int i = 0; i < 120 && w.screen->step < CharacterSelect::kStepForward; ++i) {
        (i & 1) ? w.h.release(0, kDecide) : w.h.hold(0, kDecide);
        (i & 1) ? w.h.release(1, kDecide) : w.h.hold(1, kDecide);
        w.h.frame();
    }
    ASSERT_GE(w.screen->step, CharacterSelect::kStepForward);
    check("after the team window");
}

TEST(CharaSelectTeamWindowTest, CharaSelectBackFromTheTeamWindowGivesTheGridBack)
{
    TeamWindow w;
    ASSERT_TRUE(w.openCharacters());
    ASSERT_TRUE(w.openTeams());
    ASSERT_EQ(w.screen->controllingSlot, 0);
    // Player 1 backs out of the team window: everybody chooses characters again.
    w.h.hold(0, kCancel);
    w.h.frame();
    w.h.release(0, kCancel);
    ASSERT_TRUE(w.h.runUntil([&] { return w.screen->step == CharacterSelect::kStepCharacters; }, 120));
    w.h.frames(20);
    const CharacterSelect& s = *w.screen;
    EXPECT_FALSE(visible(s, kTeamBgLayer, "board"));
    for (int cell = 1; cell <= 24; ++cell) {
        char name[16];
        std::snprintf(name, sizeof name, "icon%d", cell);
        EXPECT_TRUE(visible(s, kGridLayer, name)) << "grid cell " << cell;
    }
    for (int slot = 0; slot < 4; ++slot) {
        EXPECT_FALSE(visible(s, teamCursorLayer(slot), "team_icon")) << slot;
        char name[24];
        std::snprintf(name, sizeof name, "team_%dp", slot + 1);
        EXPECT_FALSE(visible(s, kInfoLayer, name)) << name;
    }
    EXPECT_TRUE(visible(s, cursorLayer(0), "ring"));
}

// The four-player grid reaches up to the title bar: a cursor's player label stays inside its
// ring, off the bar, on every cell the cursor can stand on.
TEST(CharaSelectTeamWindowTest, CharaSelectCursorLabelsStayOffTheTitleBar)
{
    TeamWindow w;
    ASSERT_TRUE(w.openCharacters());
    w.h.frames(20);
    const CharacterSelect& s = *w.screen;
    constexpr int kTitleLayer = 36;
    Box bar{};
    ASSERT_TRUE(boxOf(castOf(s, kTitleLayer, "title_bar"), &bar));
    for (int slot = 0; slot < 2; ++slot) {
        char label[16];
        std::snprintf(label, sizeof label, "cursor%dp", slot + 1);
        // Along the top row and down the grid, one cell at a time.
        for (int move = 0; move < 9; ++move) {
            w.h.frame();
            ASSERT_TRUE(visible(s, cursorLabelLayer(slot), label)) << label << " move " << move;
            Box tag{}, ring{};
            ASSERT_TRUE(boxOf(castOf(s, cursorLabelLayer(slot), label), &tag));
            ASSERT_TRUE(boxOf(castOf(s, cursorLayer(slot), "ring"), &ring));
            EXPECT_FALSE(tag.overlaps(bar)) << label << " stands on the title bar, move " << move;
            EXPECT_TRUE(tag.inside(ring)) << label << " leaves its ring, move " << move;
            w.h.pulse(slot, move < 4 ? kRight : 0x80u);
            w.h.frames(3);
        }
    }
}

// A player's OK mark, in character select and in the team window, leaves the panel's name,
// character name, player tag, picture and team in view.
TEST(CharaSelectTeamWindowTest, CharaSelectOkMarksLeaveThePanelsNamesInView)
{
    TeamWindow w;
    ASSERT_TRUE(w.openCharacters());
    int seen = 0;
    const auto check = [&](const char* when) {
        const CharacterSelect& s = *w.screen;
        for (int slot = 0; slot < 4; ++slot) {
            if (!visible(s, 39 + slot, "mark_ok")) continue;
            ++seen;
            Box mark{}, panel{};
            ASSERT_TRUE(boxOf(castOf(s, 39 + slot, "mark_ok"), &mark));
            char name[24];
            std::snprintf(name, sizeof name, "bg_%dp", slot + 1);
            ASSERT_TRUE(boxOf(castOf(s, kInfoLayer, name), &panel)) << name;
            EXPECT_TRUE(mark.inside(panel)) << when << ": the OK of slot " << slot << " leaves its panel";
            for (const char* part : {"chara_name", "sysfont", "player", "chara", "team", "control_txt"}) {
                std::snprintf(name, sizeof name, "%s_%dp", part, slot + 1);
                Box box{};
                if (!visible(s, kInfoLayer, name) || !boxOf(castOf(s, kInfoLayer, name), &box)) continue;
                EXPECT_FALSE(mark.overlaps(box)) << when << ": the OK of slot " << slot << " covers " << name;
            }
        }
    };
    // The people decide their characters and key layouts, then their teams.
    for (int i = 0; i < 600 && w.screen->step < CharacterSelect::kStepCharactersDone; ++i) {
        for (int p = 0; p < 2; ++p) (i & 1) ? w.h.release(p, kDecide) : w.h.hold(p, kDecide);
        w.h.frame();
        if (i % 10 == 0) check("character select");
    }
    for (int p = 0; p < 2; ++p) w.h.release(p, kDecide);
    ASSERT_TRUE(w.h.runUntil([&] { return w.screen->step == CharacterSelect::kStepTeams; }, 120));
    w.h.frames(20);
    for (int i = 0; i < 40 && w.screen->step == CharacterSelect::kStepTeams; ++i) {
        (i & 1) ? w.h.release(0, kDecide) : w.h.hold(0, kDecide);
        w.h.frame();
        if (i % 4 == 0) check("the team window");
    }
    EXPECT_GT(seen, 0) << "an OK mark was shown";
}

class CharaSelectTeamWindowDrawTest : public MenuRendererTest {
protected:
    bool drawing = false;
};

TEST_F(CharaSelectTeamWindowDrawTest, CharaSelectTeamWindowDrawnWithoutTheGrid)
{
    if (noRenderer()) return;
    TeamWindow w;
    drawWhile(w.h, drawing);
    loadSystemFont();
    ASSERT_TRUE(w.openCharacters());
    ASSERT_TRUE(w.openTeams());
    drawing = true;
    w.h.frame();
    const std::string shot = std::filesystem::current_path().string() + "/charaselect_teams.ppm";
    EXPECT_TRUE(headlessWriteScreenshot(shot)) << shot;

    // The middle of the screen, where the grid's middle pictures stood and no team cursor
    // stands (between the second and third teams): only the window's pale plate.
    const PixelRgb plate{0xdf, 0xe6, 0xf5};
    const int left = 960 - 80, top = 540 - 170 - 150, right = 960 + 80, bottom = 540 - 170 + 150;
    EXPECT_GT(pixelsNear(left, top, right, bottom, plate, 24), (right - left) * (bottom - top) * 95 / 100);
    // Player 1's icon on team A's place: a character picture, not the plate.
    Box icon{};
    ASSERT_TRUE(boxOf(castOf(*w.screen, teamCursorLayer(0), "team_icon"), &icon));
    const int x0 = 960 + int(icon.left), y0 = 540 - int(icon.top), x1 = 960 + int(icon.right), y1 = 540 - int(icon.bottom);
    EXPECT_LT(pixelsNear(x0, y0, x1, y1, plate, 24), (x1 - x0) * (y1 - y0) / 2);
    EXPECT_TRUE(w.h.misses.empty()) << *w.h.misses.begin();
    w.close();
    systemMessageManagerTask.reset();
}

} // namespace

} // namespace character_select_team_window_test
