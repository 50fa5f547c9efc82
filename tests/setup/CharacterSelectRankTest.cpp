// Character select's two-player layout shows each player's grade (the rank of the rating,
// named by the network popup table) and rating; other layouts show neither. Also: hiding
// a text hides what it has already typed, not only what it types next.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "graphic/Flitmark/Layer.h"
#include "graphic/Flitmark/Project.h"
#include "graphic/Flitmark/Scene.h"
#include "graphic/MessageManager.h"
#include "graphic/ResFlitmarkProject.h"
#include "graphic/ResText.h"
#include "graphic/TextWriter.h"
#include "match/MatchSetup.h"
#include "runtime/PlayerTable.h"
#include "runtime/Scene.h"
#include "setup/CharacterSelect.h"
#include "support/MenuHarness.h"

namespace character_select_rank_test {

namespace {

// The rank of a rating, modelled from the threshold description: 0, 200 .. 2000 every 200,
// then every 40 to 2600, every 30 to 3200, every 25 to 3400, every 20 to 3500, and 65535.
// Rank n covers T(n-1) <= rating < T(n); a rating no interval covers is rank 1.
int modelRank(int rating)
{
    std::vector<int> t;
    for (int v = 0; v <= 2000; v += 200) t.push_back(v);
    for (int v = 2040; v <= 2600; v += 40) t.push_back(v);
    for (int v = 2630; v <= 3200; v += 30) t.push_back(v);
    for (int v = 3225; v <= 3400; v += 25) t.push_back(v);
    for (int v = 3420; v <= 3500; v += 20) t.push_back(v);
    t.push_back(65535);
    for (size_t n = 1; n < t.size(); ++n)
        if (t[n - 1] <= rating && rating < t[n]) return static_cast<int>(n);
    return 1;
}

// The grade names of the text table: twelve names of five steps each, rank 1 "Sprout 1".
std::string gradeName(int rank)
{
    static const char* const kNames[12] = {"Sprout", "Pebble", "Bubble", "Ripple",  "Spark", "Breeze",
                                           "Comet",  "Tide",   "Thunder", "Aurora", "Nova",  "Legend"};
    return std::string(kNames[(rank - 1) / 5]) + " " + std::to_string((rank - 1) % 5 + 1);
}

std::string narrow(const char16_t* text)
{
    std::string out;
    for (; text && *text; ++text) out.push_back(*text < 0x80 ? static_cast<char>(*text) : '?');
    return out;
}

void prepareLocal(int count, int computers)
{
    std::memset(&matchSettings, 0, sizeof matchSettings);
    std::memset(&matchRoster, 0, sizeof matchRoster);
    std::memset(&playerTable, 0, sizeof playerTable);
    matchSetupLocal(1, count, computers);
}

// Two humans with these ratings in entries 0 and 1.
void prepareTwoPlayers(uint16_t first, uint16_t second)
{
    prepareLocal(2, 0);
    matchSettings.entries[0].rating = first;
    matchSettings.entries[1].rating = second;
}

struct Screen {
    Screen() : h(7, 5)
    {
        sceneHistory.reset(SceneId::MainMenu);
        screen = new CharacterSelect(nullptr);
        h.adopt(screen);
    }
    bool open()
    {
        return h.runUntil([&] { return screen->step == CharacterSelect::kStepCharacters; }, 60);
    }
    MenuHarness h;
    CharacterSelect* screen = nullptr;
};

bool writerShown(const MessageManager* manager)
{
    return manager && manager->writer() && !manager->writer()->isHidden();
}

} // namespace

// The model itself against the documented end points, so a slip in it cannot hide one in
// the game.
TEST(CharaSelectRankModelTest, CharaSelectRankModelEndPoints)
{
    EXPECT_EQ(modelRank(0), 1);
    EXPECT_EQ(modelRank(2000), 11);
    EXPECT_EQ(modelRank(3500), 59);
    EXPECT_EQ(modelRank(65535), 1);
    EXPECT_EQ(gradeName(59), "Legend 4");
}

TEST(CharaSelectRankTest, CharaSelectTwoPlayerPanelsShowEntryZeroAndOnesGradesAndRatings)
{
    prepareTwoPlayers(2000, 3500);
    Screen s;
    ASSERT_TRUE(s.open());
    const auto& info = s.screen->info;
    ASSERT_EQ(info.layoutKind, 1);
    EXPECT_EQ(narrow(info.rankStrings[0]), "Bubble 1"); // rank 11
    EXPECT_EQ(narrow(info.rankStrings[1]), "Legend 4"); // rank 59
    EXPECT_EQ(narrow(info.ratingStrings[0]), "2000");
    EXPECT_EQ(narrow(info.ratingStrings[1]), "3500");
    // The texts sit on the panels' casts and show those strings.
    for (int n = 0; n < 2; ++n) {
        EXPECT_TRUE(info.rankTexts[n].cast) << n;
        EXPECT_TRUE(info.ratingTexts[n].cast) << n;
        EXPECT_EQ(info.rankTexts[n].string, info.rankStrings[n]) << n;
        EXPECT_EQ(info.ratingTexts[n].string, info.ratingStrings[n]) << n;
        EXPECT_TRUE(writerShown(info.rankTexts[n].text)) << n;
        ASSERT_TRUE(info.rankTexts[n].text) << n;
        EXPECT_EQ(info.rankTexts[n].text->layer, 79) << n;
    }
    EXPECT_TRUE(s.h.misses.empty()) << *s.h.misses.begin();
}

TEST(CharaSelectRankTest, CharaSelectGradeAndRatingTable)
{
    prepareLocal(2, 0);
    Screen s;
    ASSERT_TRUE(s.open());
    auto& info = s.screen->info;
    // Band edges, the top, and ratings past the table's last band (up to the 16-bit end,
    // which no band covers).
    const uint16_t ratings[] = {0,    1,    199,  200,  1999, 2000, 2039, 2040,  2599,  2600,  2629,
                                2630, 3199, 3200, 3224, 3225, 3399, 3400, 3419,  3420,  3499,  3500,
                                3501, 9999, 50000, 65534, 65535};
    for (uint16_t rating : ratings) {
        const uint16_t other = static_cast<uint16_t>(65535 - rating);
        info.setRatings(rating, other);
        EXPECT_EQ(narrow(info.rankStrings[0]), gradeName(modelRank(rating))) << rating;
        EXPECT_EQ(narrow(info.rankStrings[1]), gradeName(modelRank(other))) << other;
        EXPECT_EQ(narrow(info.ratingStrings[0]), std::to_string(rating));
        EXPECT_EQ(narrow(info.ratingStrings[1]), std::to_string(other));
        EXPECT_EQ(info.ratings[0], rating);
        EXPECT_EQ(info.ratings[1], other);
    }
}

TEST(CharaSelectRankTest, CharaSelectOtherLayoutsShowNoGrades)
{
    struct Case {
        int count, computers, kind;
    };
    for (const Case c : {Case{3, 0, 2}, Case{4, 0, 2}}) {
        prepareLocal(c.count, c.computers);
        matchSettings.entries[0].rating = 3000;
        Screen s;
        ASSERT_TRUE(s.open());
        auto& info = s.screen->info;
        EXPECT_EQ(info.layoutKind, c.kind);
        info.setRatings(3000, 3000);
        EXPECT_EQ(info.gradeNames, nullptr);
        EXPECT_EQ(info.rankStrings[0][0], u'\0');
        EXPECT_EQ(info.ratingStrings[0][0], u'\0');
        EXPECT_FALSE(info.rankTexts[0].cast);
    }
}

TEST(CharaSelectRankTest, CharaSelectHidingThePanelHidesItsTypedTexts)
{
    prepareTwoPlayers(1200, 2700);
    Screen s;
    ASSERT_TRUE(s.open());
    auto& info = s.screen->info;
    ASSERT_TRUE(writerShown(info.rankTexts[0].text));
    ASSERT_TRUE(writerShown(info.names[0].text));
    info.setHidden(1);
    for (int n = 0; n < 2; ++n) {
        EXPECT_FALSE(writerShown(info.rankTexts[n].text)) << n;
        EXPECT_FALSE(writerShown(info.ratingTexts[n].text)) << n;
        EXPECT_FALSE(writerShown(info.names[n].text)) << n;
    }
    // New ratings while hidden stay hidden.
    info.setRatings(100, 200);
    EXPECT_FALSE(writerShown(info.rankTexts[0].text));
    info.setHidden(0);
    EXPECT_TRUE(writerShown(info.rankTexts[0].text));
    EXPECT_TRUE(writerShown(info.names[1].text));
}

TEST(CharaSelectDescriptionTest, CharaSelectHiddenDescriptionHidesTheTypedText)
{
    std::memset(&matchSettings, 0, sizeof matchSettings);
    std::memset(&playerTable, 0, sizeof playerTable);
    matchSetupSingle(1);
    Screen s;
    ASSERT_TRUE(s.open());
    s.h.frames(30);
    auto& message = s.screen->text.message;
    ASSERT_TRUE(message.shown);
    bool anyShown = false;
    for (MessageManager* m : message.managers) anyShown = anyShown || writerShown(m);
    ASSERT_TRUE(anyShown);
    message.setVisible(false);
    s.h.frames(2);
    for (MessageManager* m : message.managers) {
        ASSERT_TRUE(m);
        EXPECT_FALSE(m->visible);
        EXPECT_FALSE(writerShown(m));
    }
    message.setVisible(true);
    for (MessageManager* m : message.managers) EXPECT_TRUE(writerShown(m));
}

// The description window's text is shown from the moment its layer is bound: when the window's
// text cast moves before any description was chosen, the table's first message (group 0,
// index 0) stands where the cast now is. Once cleared, the text no longer follows the cast.
TEST(CharaSelectDescriptionTest, CharaSelectDescriptionTextFollowsItsCastFromBinding)
{
    MenuHarness h(7, 5);
    ResFlitmarkProject* project = MenuHarness::projectFromJson(R"({"frameRate": 60, "startScene": 0,
      "camera": {"name": "ui", "id": 0, "eye": [0, 0, 1303.6753], "target": [0, 0, 0], "fov": 8192, "near": 1, "far": 10000},
      "scenes": [{"name": "charaselect_1p", "id": 0, "width": 1920, "height": 1080, "layers": [
        {"name": "message_window", "id": 0, "casts": [
          {"name": "sysfont", "id": 1, "kind": "image", "position": [-400, 100, 0], "color": [255, 255, 255, 255],
           "userData": {"font_type": 0}, "image": {"width": 400, "height": 120}}],
         "animations": []}]}]})",
                                                               nullptr);
    ASSERT_NE(project, nullptr);
    Flitmark::SceneHandle scene = project->projectAddress()->getStartScene();
    Flitmark::LayerHandle window = scene->findLayer("message_window");
    ASSERT_TRUE(window);

    CharaSelect::LayerControlCharaText text;
    text.message.load(nullptr, "vost/text/charatext/charatext");
    MessageManager* manager = text.message.managers[0];
    ASSERT_TRUE(manager && manager->table() && manager->table()->rowCount() > 0);
    text.setLayer(&window);
    text.update();
    EXPECT_EQ(manager->message(), nullptr) << "the cast has not moved: nothing to show again";

    // Layout x 200 is screen x 200 + 960; the cast is left aligned.
    CharaSelect::moveLayerCast(&window, "sysfont", 200.0f, 100.0f);
    text.update();
    EXPECT_EQ(manager->message(), manager->table()->message(0, 0));
    EXPECT_FLOAT_EQ(manager->lineStartX, 1160.0f);

    text.message.clear();
    CharaSelect::moveLayerCast(&window, "sysfont", -200.0f, 100.0f);
    text.update();
    EXPECT_EQ(manager->message(), nullptr);
    EXPECT_FLOAT_EQ(manager->lineStartX, 1160.0f);

    for (MessageManager*& m : text.message.managers) {
        TaskBase::kill(m);
        m = nullptr;
    }
    h.frame();
    window.release();
    scene.release();
    delete project;
}

} // namespace character_select_rank_test
