// The attract demo's ranking panel: which stored ranking a demo shows (alternating with a
// home region, the nationwide one when the home-region one is empty, nothing without any),
// the rows' texts (names cut to 16 units with an ellipsis, control codes left out, "-----"
// past the ranking's count), the header, the pages turning 4, 3, 2, 1 every 300 frames on the
// generated layout, and the demo scene that shows it.
#include "DrawnSceneFixture.h"
#include "match/MatchSetup.h"

#include "graphic/Flitmark/Layer.h"
#include "graphic/FlitmarkScenePlayer.h"
#include "graphic/DrawList.h"
#include "graphic/MessageManager.h"
#include "graphic/TextWriter.h"
#include "presentation/AdvRanking.h"
#include "runtime/PlayerTable.h"
#include "runtime/SceneId.h"
#include "runtime/shell/SystemInit.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

namespace adv_ranking_test {
namespace {

using Nubi::P2P::AdvRanking;

std::u16string text(const char16_t* s) { return s ? std::u16string(s) : std::u16string(); }

void setName(RankingCache& table, int entry, const char16_t* name)
{
    std::memset(table.names[entry], 0, sizeof table.names[entry]);
    for (int i = 0; name[i] && i < RankingCache::kNameUnits; ++i) table.names[entry][i] = name[i];
}

// A ranking of `count` entries named "P<n>" rated 1000 + n, dated 2026-12-13 (year 26).
void fillRanking(RankingCache& table, int count)
{
    std::memset(&table, 0, sizeof table);
    table.count = static_cast<uint16_t>(count);
    for (int i = 0; i < count && i < RankingCache::kEntries; ++i) {
        const std::u16string name = u"P" + std::u16string(1, static_cast<char16_t>(u'A' + i));
        setName(table, i, name.c_str());
        table.values[i] = static_cast<uint16_t>(1000 + i);
    }
    table.rankingId = (26u << 20) | (12u << 16) | (13u << 11);
}

TEST(AdvRankingChoice, HomeRegionAlternatesAndFallsBack)
{
    RankingCache tables[2];
    fillRanking(tables[0], 20);
    fillRanking(tables[1], 5);
    struct Case {
        const char* name;
        bool home;
        int nationwide, regional;
        uint8_t toggle;
        int table;
        uint8_t toggleAfter;
    };
    for (const Case& c : {Case{"no home region", false, 20, 5, 0, 0, 1},
                          Case{"home region, toggle 0: nationwide", true, 20, 5, 0, 0, 1},
                          Case{"home region, toggle 1: regional", true, 20, 5, 1, 1, 0},
                          Case{"regional table empty", true, 20, 0, 1, 0, 1},
                          Case{"nothing stored", false, 0, 0, 0, -1, 1},
                          Case{"only a regional ranking, toggle 1", true, 0, 5, 1, 1, 0},
                          Case{"only a regional ranking, toggle 0", true, 0, 5, 0, -1, 1}}) {
        tables[0].count = static_cast<uint16_t>(c.nationwide);
        tables[1].count = static_cast<uint16_t>(c.regional);
        uint8_t toggle = c.toggle;
        EXPECT_EQ(AdvRanking::chooseTable(c.home, toggle, tables), c.table) << c.name;
        EXPECT_EQ(toggle, c.toggleAfter) << c.name;
    }
    // Successive demos with a home region and both tables: regional, nationwide, regional.
    tables[0].count = 20;
    tables[1].count = 5;
    uint8_t toggle = 1;
    EXPECT_EQ(AdvRanking::chooseTable(true, toggle, tables), 1);
    EXPECT_EQ(AdvRanking::chooseTable(true, toggle, tables), 0);
    EXPECT_EQ(AdvRanking::chooseTable(true, toggle, tables), 1);
}

TEST(AdvRankingTexts, NamesAreCutCleanedAndEllipsed)
{
    char16_t out[18];
    struct Case {
        std::u16string stored;
        std::u16string shown;
    };
    const std::u16string sixteen = u"ABCDEFGHIJKLMNOP";
    for (const Case& c : {Case{u"Short", u"Short"}, Case{sixteen, sixteen}, Case{sixteen + u"Q", sixteen + u"\u2026"},
                          Case{u"A\xF801" u"B\xF8FF" u"C", u"ABC"},
                          Case{u"\xF800" + sixteen, sixteen}}) {
        char16_t stored[17] = {};
        for (size_t i = 0; i < c.stored.size() && i < 17; ++i) stored[i] = c.stored[i];
        AdvRanking::shownName(stored, out);
        EXPECT_EQ(text(out), c.shown);
    }
    // A full 17-unit name without a terminator never reads past its field.
    char16_t full[17];
    for (char16_t& u : full) u = u'Z';
    AdvRanking::shownName(full, out);
    EXPECT_EQ(text(out), std::u16string(16, u'Z') + u"\u2026");
}

TEST(AdvRankingTexts, HeaderRatingAndPlaces)
{
    char16_t header[128];
    AdvRanking::formatHeader((26u << 20) | (7u << 16) | (4u << 11), u"Ranking", header, 128);
    EXPECT_EQ(text(header), u" 26/07/04 Ranking");
    AdvRanking::formatHeader(0, nullptr, header, 128);
    EXPECT_EQ(text(header), u" 00/00/00 ");
    char16_t rating[20];
    AdvRanking::formatRating(u"Rating", 1234, rating, 20);
    EXPECT_EQ(text(rating), u"Rating 1234");
    AdvRanking::formatRating(u"A very long rating label", 65535, rating, 20);
    EXPECT_EQ(text(rating), u"A very long r 65535") << "the number always fits";
    // Rows 1-5 of pages 0-3 hold entries 0-19; regions 1-182 pick crops 0-181.
    EXPECT_EQ(AdvRanking::entryOf(3, 5), 19);
    EXPECT_EQ(AdvRanking::entryOf(3, 1), 15);
    EXPECT_EQ(AdvRanking::entryOf(0, 1), 0);
    EXPECT_EQ(AdvRanking::homeRegionCrop(1), 0);
    EXPECT_EQ(AdvRanking::homeRegionCrop(182), 181);
    EXPECT_EQ(AdvRanking::homeRegionCrop(183), 0);
    EXPECT_EQ(AdvRanking::homeRegionCrop(0), 0);
}

class AdvRankingPanel : public DrawnSceneFixture {
protected:
    void SetUp() override
    {
        DrawnSceneFixture::SetUp();
        saved = std::make_unique<PlayerTableEntry>(playerTable.entries[0]);
        AdvRanking::tableToggle = 0;
        // The title and the rating label are system texts.
        systemTextLoad();
    }
    void TearDown() override
    {
        systemTextFree();
        playerTable.entries[0] = *saved;
        AdvRanking::tableToggle = 0;
        DrawnSceneFixture::TearDown();
    }
    std::unique_ptr<PlayerTableEntry> saved;
};

TEST_F(AdvRankingPanel, PagesTurnEveryThreeHundredFramesAndShortRankingsShowDashes)
{
    PlayerTableEntry& owner = playerTable.entries[0];
    owner.game.profileFlags &= ~(1u << 8);
    fillRanking(owner.net.rankingCaches[0], 13);
    setName(owner.net.rankingCaches[0], 2, u"ABCDEFGHIJKLMNOPQ");
    auto* parent = new TaskBase(1, nullptr);
    auto* panel = new AdvRanking(parent);
    ASSERT_NE(panel->scenePlayer(), nullptr) << "the generated layout opens";
    EXPECT_EQ(panel->mode(), 1);
    EXPECT_EQ(panel->table(), 0);
    EXPECT_EQ(text(panel->headerText()), u" 26/12/13 Ranking");
    EXPECT_EQ(text(panel->nameText(0)), u"PA");
    EXPECT_EQ(text(panel->ratingText(0)), u"Rating 1000");
    EXPECT_EQ(text(panel->nameText(2)), u"ABCDEFGHIJKLMNOP\u2026");
    EXPECT_EQ(text(panel->ratingText(12)), u"Rating 1012");
    for (int e = 13; e < 20; ++e) {
        EXPECT_EQ(text(panel->nameText(e)), u"-----") << e;
        EXPECT_EQ(text(panel->ratingText(e)), u"-----") << e;
    }
    // The nationwide heading, not the home region's.
    Flitmark::LayerHandle nationwide = panel->scenePlayer()->findLayer("Ranking_panel");
    Flitmark::LayerHandle regional = panel->scenePlayer()->findLayer("Ranking_panel2");
    ASSERT_TRUE(nationwide && regional);
    EXPECT_FALSE(nationwide->isHidden());
    EXPECT_TRUE(regional->isHidden());
    // Page 4 (entries 15-19) first, then 3, 2, 1 and 4 again, 300 frames each.
    struct Step {
        int frames, page, firstShown;
    };
    EXPECT_EQ(panel->pageIndex(), 3);
    for (const Step& s : {Step{299, 3, 15}, Step{1, 2, 10}, Step{300, 1, 5}, Step{300, 0, 0}, Step{300, 3, 15}}) {
        for (int f = 0; f < s.frames; ++f) panel->update();
        EXPECT_EQ(panel->pageIndex(), s.page);
        for (int e = 0; e < 20; ++e) EXPECT_EQ(panel->entryShown(e), e >= s.firstShown && e < s.firstShown + 5) << e;
        Flitmark::LayerHandle shownPage = panel->scenePlayer()->findLayer(("Rank" + std::to_string(s.page + 1)).c_str());
        ASSERT_TRUE(shownPage);
        EXPECT_FALSE(shownPage->isHidden());
    }
    TaskBase::kill(parent);
    frame();
}

// What a player sees of the panel while its pages turn, frame by frame through the task
// system (the layout's animations run): once a turn's animations have played, only the new
// page's rows and texts are seen, and the texts are drawn over the panel, not under it.
class AdvRankingSeen : public AdvRankingPanel {
protected:
    // The place of a draw object in this frame's draw pass (layers 127 down to 1, then 0;
    // each layer from its head); -1 when it is not queued.
    static int drawPlace(const DrawList::Obj* object)
    {
        int place = 0;
        for (int i = 0; i < kDrawListLayers; ++i) {
            const int layer = i < kDrawListLayers - 1 ? kDrawListLayers - 1 - i : 0;
            for (const DrawList::Obj* o = drawListHeads[layer]; o; o = o->nextInLayer, ++place)
                if (o == object) return place;
        }
        return -1;
    }
    // A text is seen when its writer is drawn this frame, not hidden, with some opacity.
    static bool seen(const SystemTextControl* control)
    {
        const MessageManager* text = control ? control->text : nullptr;
        const TextWriter* writer = text ? text->writer() : nullptr;
        return writer && drawPlace(writer) >= 0 && !writer->isHidden() && writer->anchor.shown() && text->visible &&
               (text->color & 0xFFu) != 0;
    }
    // A page's rows are seen when its layer is shown and a row has some opacity.
    static bool rowsSeen(FlitmarkScenePlayer* player, int page)
    {
        Flitmark::LayerHandle layer = player->findLayer(("Rank" + std::to_string(page + 1)).c_str());
        if (!layer || layer->isHidden()) return false;
        for (int row = 1; row <= 5; ++row) {
            Flitmark::CastHandle cast = layer->findCast(("row" + std::to_string(row)).c_str());
            if (cast && (cast->getWorldColor() >> 24) != 0) return true;
        }
        return false;
    }
};

TEST_F(AdvRankingSeen, AfterEachTurnOnlyTheNewPageIsSeenWithItsTextsOverThePanel)
{
    PlayerTableEntry& owner = playerTable.entries[0];
    owner.game.profileFlags &= ~(1u << 8);
    fillRanking(owner.net.rankingCaches[0], 20);
    auto* parent = new TaskBase(1, nullptr);
    auto* panel = new AdvRanking(parent);
    ASSERT_NE(panel->scenePlayer(), nullptr);
    // Turns at frames 300, 600, 900 and 1200 (pages 4, 3, 2, 1, then 4 again); each looked at
    // 30 frames after it began, when its animations are over.
    struct Look {
        int frame, page;
    };
    int at = 0;
    for (const Look& look : {Look{30, 3}, Look{330, 2}, Look{630, 1}, Look{930, 0}, Look{1230, 3}}) {
        for (; at < look.frame; ++at) frame();
        SCOPED_TRACE("frame " + std::to_string(look.frame));
        ASSERT_EQ(panel->pageIndex(), look.page);
        const int board = drawPlace(panel->scenePlayer());
        ASSERT_GE(board, 0) << "the panel is drawn";
        for (int e = 0; e < AdvRanking::kEntries; ++e) {
            const bool current = e / AdvRanking::kRows == look.page;
            for (const SystemTextControl* control : {panel->nameControl(e), panel->ratingControl(e)}) {
                EXPECT_EQ(seen(control), current) << "entry " << e;
                if (current && seen(control)) {
                    EXPECT_GT(drawPlace(control->text->writer()), board) << "entry " << e << " under the panel";
                }
            }
        }
        for (int page = 0; page < AdvRanking::kPages; ++page)
            EXPECT_EQ(rowsSeen(panel->scenePlayer(), page), page == look.page) << "the rows of page " << page + 1;
    }
    TaskBase::kill(parent);
    frame();
}

TEST_F(AdvRankingPanel, WithoutAStoredRankingEveryLayerIsHidden)
{
    PlayerTableEntry& owner = playerTable.entries[0];
    owner.game.profileFlags &= ~(1u << 8);
    std::memset(&owner.net.rankingCaches[0], 0, sizeof owner.net.rankingCaches[0]);
    auto* parent = new TaskBase(1, nullptr);
    auto* panel = new AdvRanking(parent);
    ASSERT_NE(panel->scenePlayer(), nullptr);
    EXPECT_EQ(panel->mode(), 0);
    for (const char* name : {"Base", "Ranking_panel", "Ranking_panel2", "Rank1", "Rank2", "Rank3", "Rank4", "Start_Button",
                             "Fade"}) {
        Flitmark::LayerHandle layer = panel->scenePlayer()->findLayer(name);
        ASSERT_TRUE(layer) << name;
        EXPECT_TRUE(layer->isHidden()) << name;
    }
    for (int f = 0; f < 400; ++f) panel->update();
    EXPECT_EQ(panel->pageIndex(), 3) << "a hidden panel turns no pages";
    TaskBase::kill(parent);
    frame();
}

TEST_F(AdvRankingPanel, HomeRegionRankingShowsItsRegionPicture)
{
    PlayerTableEntry& owner = playerTable.entries[0];
    owner.game.profileFlags |= 1u << 8;
    owner.net.hometownPrefecture = 0;
    owner.net.hometownRegion = 150;
    fillRanking(owner.net.rankingCaches[0], 20);
    fillRanking(owner.net.rankingCaches[1], 3);
    AdvRanking::tableToggle = 1;
    auto* parent = new TaskBase(1, nullptr);
    auto* panel = new AdvRanking(parent);
    ASSERT_NE(panel->scenePlayer(), nullptr);
    EXPECT_EQ(panel->table(), 1);
    EXPECT_EQ(panel->homeCrop(), 149);
    EXPECT_TRUE(panel->scenePlayer()->findLayer("Ranking_panel")->isHidden());
    EXPECT_FALSE(panel->scenePlayer()->findLayer("Ranking_panel2")->isHidden());
    EXPECT_EQ(text(panel->nameText(3)), u"-----");
    // The next demo shows the nationwide ranking.
    auto* next = new AdvRanking(parent);
    EXPECT_EQ(next->table(), 0);
    EXPECT_FALSE(next->scenePlayer()->findLayer("Ranking_panel")->isHidden());
    TaskBase::kill(parent);
    frame();
}

TEST_F(AdvRankingPanel, TheAttractDemoShowsThePanel)
{
    fillRanking(playerTable.entries[0].net.rankingCaches[0], 20);
    playerTable.entries[0].game.profileFlags &= ~(1u << 8);
    matchSetupLocal(1, 2, 2);
    matchSettings.sceneKind = SceneKind::AttractDemo;
    ASSERT_TRUE(sceneSwitchStart(SceneId::Match2P));
    ASSERT_TRUE(runUntil([] { return Nubi::Main::inGameScene && !livingChildrenOf<AdvRanking>(Nubi::Main::inGameScene).empty(); },
                         120));
    AdvRanking* panel = livingChildrenOf<AdvRanking>(Nubi::Main::inGameScene)[0];
    EXPECT_EQ(panel->mode(), 1);
    for (int f = 0; f < 30; ++f) frame();
    Nubi::Main::inGameScene->exitMatch(ExitReason::MainMenu);
    for (int f = 0; f < 60 && Nubi::Main::inGameScene; ++f) frame();
}

} // namespace
} // namespace adv_ranking_test
