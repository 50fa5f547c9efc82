// The my-data page protocol's defaults, the shared my-data texts (held by count, loaded once)
// and the text managers' waiting for a layer's animation, on small layouts.

#include "mydata/Mydata_TabBase.h"
#include "mydata/MydataTextArchives.h"
#include "mydata/Text/TextManagerBase.h"
#include "mydata/Text/TextManagerKansyou.h"

#include "graphic/Flitmark/Layer.h"
#include "graphic/FlitmarkCastMessage.h"
#include "graphic/FlitmarkScenePlayer.h"
#include "graphic/MessageManager.h"
#include "graphic/ResArchiveFont.h"
#include "graphic/ResText.h"
#include "graphic/TextWriter.h"
#include "menu/PopupLayer.h"
#include "runtime/TaskBase.h"
#include "support/MenuHarness.h"
#include "support/MenuLayoutJson.h"

#include <gtest/gtest.h>

#include <string>

namespace mydata_tab_base_test {
namespace {

using MyData::Text::TextManagerBase;
using MyData::Text::Kansyou::TextManagerKansyou;

class Holder : public TaskBase {
public:
    Holder() : TaskBase(1, nullptr) {}
    void update() override {}
};

// A page that overrides nothing.
class PlainPage : public Mydata_TabBase {};

TEST(MydataTabBaseTest, APageThatOverridesNothingAcceptsMovesAndKeepsThePressPending)
{
    PlainPage page;
    Mydata_TabBase& base = page;
    EXPECT_EQ(base.decideByButton, 0);
    for (int32_t cursor : {0, 3, 1025, -1}) EXPECT_TRUE(base.onCursorMoved(cursor)) << cursor;
    for (uint8_t value : {0, 1, 3, 7}) EXPECT_TRUE(base.onPressFinished("index_seiseki", value)) << int(value);
}

// Layers "window_popup_bg" with the text cast "sysfont1" in four popup scenes, each with an
// animation that ends at frame 0 and one that runs 10 frames.
std::string popupLayout(const std::string& scene)
{
    return menuJsonLayout(scene, menuJsonLayer("window_popup_bg", 0, menuJsonImageCast("sysfont1", 1, 0, 0, 100),
                                               menuJsonAnimations({{"still", 0}, {"in", 10}})));
}

class MydataTextTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        holder = new Holder();
        h.adopt(holder);
        for (int p = 0; p < TextManagerKansyou::kPopups; ++p) {
            ResFlitmarkProject* project = MenuHarness::projectFromJson(popupLayout("popup" + std::to_string(p)), holder);
            ASSERT_NE(project, nullptr);
            players[p] = new FlitmarkScenePlayer(holder, project, nullptr);
        }
        mydataLoadTextArchives();
    }
    void TearDown() override
    {
        delete manager;
        manager = nullptr;
        while (mydataTextHolds() > 0) mydataReleaseTextArchives();
    }
    Flitmark::LayerHandle popupLayer(int p, const char* animation) const
    {
        Flitmark::LayerHandle layer = popupFindLayer(players[p], "window_popup_bg");
        popupPlay(layer, animation);
        return layer;
    }

    MenuHarness h;
    Holder* holder = nullptr;
    FlitmarkScenePlayer* players[TextManagerKansyou::kPopups] = {};
    TextManagerKansyou* manager = nullptr;
};

// A second screen's load reads nothing; the resources stay until the last hold is given
// back, so a screen made before the previous one is deleted still draws from them.
TEST_F(MydataTextTest, SharedTextsAreLoadedOnceAndLiveUntilTheLastHold)
{
    ASSERT_NE(mydataFont(), nullptr);
    ASSERT_NE(mydataTextTable(), nullptr);
    ResArchiveFont* font = mydataFont();
    const int32_t reads = mydataTextLoadCount();
    mydataLoadTextArchives();
    EXPECT_EQ(mydataTextLoadCount(), reads);
    EXPECT_EQ(mydataFont(), font);
    mydataReleaseTextArchives();
    EXPECT_EQ(mydataFont(), font);
    ASSERT_NE(mydataTextTable(), nullptr);
    EXPECT_NE(mydataTextTable()->message(3, 14), nullptr);  // the 15th league name
    mydataReleaseTextArchives();
    EXPECT_EQ(mydataFont(), nullptr);
    EXPECT_EQ(mydataTextTable(), nullptr);
    EXPECT_EQ(mydataTextHolds(), 0);
    mydataReleaseTextArchives();  // one too many changes nothing
    EXPECT_EQ(mydataTextHolds(), 0);
}

// The table's rows: the menu's help lines, 128 trophy texts, 60 ranks, 15 leagues.
TEST_F(MydataTextTest, TheTextTableHoldsItsFourRows)
{
    const ResText* table = mydataTextTable();
    ASSERT_NE(table, nullptr);
    EXPECT_GE(table->columnCount(0), 5);
    EXPECT_EQ(table->columnCount(1), 2 + 42 * 3);
    EXPECT_EQ(table->columnCount(2), 60);
    EXPECT_EQ(table->columnCount(3), 15);
}

// watchLayer and showTextAfterLayer follow a running animation and leave a layer whose
// animation ends at frame 0 alone; the handle given is released either way.
TEST_F(MydataTextTest, TextsWaitOnlyForAnAnimationThatRuns)
{
    manager = new TextManagerKansyou(holder, players[0], players);
    for (const char* animation : {"in", "still"}) {
        SCOPED_TRACE(animation);
        const bool runs = std::string(animation) == "in";
        Flitmark::LayerHandle layer = popupLayer(2, animation);
        manager->active = 1;
        manager->watchLayer(layer);
        EXPECT_FALSE(layer);
        EXPECT_EQ(manager->active, runs ? 1 : 0);

        manager->textPending = 1;
        Flitmark::LayerHandle again = popupLayer(2, animation);
        manager->showTextAfterLayer(again, 2);
        EXPECT_FALSE(again);
        EXPECT_EQ(manager->textPending, runs ? 1 : 0);
    }
}

// A held-back text becomes visible when the layer's animation ends, and the manager rests.
TEST_F(MydataTextTest, APendingTextShowsWhenTheLayerStops)
{
    manager = new TextManagerKansyou(holder, players[0], players);
    for (int t = 0; t < TextManagerKansyou::kTexts; ++t) {
        ASSERT_NE(manager->text(t), nullptr) << t;
        EXPECT_FALSE(manager->text(t)->manager()->visible) << t;
    }
    Flitmark::LayerHandle layer = popupLayer(3, "in");
    manager->showTextAfterLayer(layer, 4);
    for (int frame = 0; frame < 5; ++frame) {
        h.frame();
        manager->update();
    }
    EXPECT_FALSE(manager->text(4)->manager()->visible);
    EXPECT_EQ(manager->active, 1);
    for (int frame = 0; frame < 30 && manager->active; ++frame) {
        h.frame();
        manager->update();
    }
    EXPECT_TRUE(manager->text(4)->manager()->visible);
    EXPECT_EQ(manager->active, 0);
}

// The menu popup's line by cursor; any cursor but 1 and 2 shows the line of cursor 0.
TEST_F(MydataTextTest, MenuTextByCursor)
{
    manager = new TextManagerKansyou(holder, players[0], players);
    const struct {
        int32_t cursor;
        int32_t entry;
    } cases[] = {{0, 49}, {1, 48}, {2, 50}, {3, 49}, {-1, 49}};
    for (const auto& c : cases) {
        manager->hideAllTexts();
        manager->showMenuText(c.cursor);
        EXPECT_EQ(manager->text(0)->row, 0) << c.cursor;
        EXPECT_EQ(manager->text(0)->column, c.entry) << c.cursor;
        EXPECT_TRUE(manager->text(0)->manager()->visible) << c.cursor;
    }
    manager->showConfirmText();
    EXPECT_EQ(manager->text(1)->column, 51);
    manager->hideAllTexts();
    for (int t = 0; t < TextManagerKansyou::kTexts; ++t) EXPECT_FALSE(manager->text(t)->manager()->visible) << t;
}

// Texts 3 and 4 stand on the fourth popup's cast; each text draws with the shared font.
TEST_F(MydataTextTest, TextsStandOnTheirPopupsCasts)
{
    manager = new TextManagerKansyou(holder, players[0], players);
    for (int t = 0; t < TextManagerKansyou::kTexts; ++t) {
        const int popup = t < 3 ? t : 3;
        EXPECT_EQ(manager->text(t)->cast().get(), manager->popupTextCasts[popup].get()) << t;
        EXPECT_EQ(manager->text(t)->manager()->writer()->font, mydataFont()) << t;
    }
}

} // namespace
} // namespace mydata_tab_base_test
