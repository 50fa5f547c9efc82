/*
 * Builds replay headers with known profile values, hands them to the replay info display and reads
 * back what its panels hold: texts, colours, places and animation states. Nothing is rendered;
 * even the text writer check collects glyph quads in memory instead of pixels. Tests call the
 * update methods themselves, so the state between two steps can be checked. The display, its
 * panels and the button hints hang on an owner task and on global input state, which the fixture
 * sets up before a test body runs.
 */
#include "match/ReplayInfoDisp.h"
#include "online/LobbyTexts.h"
#include "match/MatchSetup.h"
#include "online/RankTable.h"
#include "online/ReplayFormat.h"
#include "runtime/FileArchive.h"
#include "runtime/Input.h"
#include "runtime/SceneId.h"
#include "runtime/TaskBase.h"
#include "graphic/ResArchiveFont.h"
#include "graphic/ResText.h"
#include "graphic/TextWriter.h"
#include "support/TextTestFont.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace replay_info_disp_test {

namespace {

namespace Replay = Nubi::Replay;
using Panel = Replay::LayerControlReplayInfo;

// Three U+30FC marks, which is why the masked panel in the writer test is expected to produce
// three quads.
const std::u16string kPlaceholder = u"\u30FC\u30FC\u30FC";

// Adds the slot number to the rating, hometown and both rankings, so a panel reading another
// slot's block shows a wrong number. Slot 1 gets rating 1201, hometown 4, nationwide 41 and
// regional 8. Four blocks are filled whatever the player count, and homeRegionWide stays 0 from
// the initialiser.
Replay::ReplayHeader makeHeader(int players, int sceneKind = SceneKind::Versus)
{
    Replay::ReplayHeader h{};
    h.magic = Replay::kReplayMagic;
    h.version = Replay::kReplayVersion;
    h.sceneKind = static_cast<uint8_t>(sceneKind);
    h.playerCount = static_cast<uint8_t>(players);
    for (int i = 0; i < 4; ++i) {
        Replay::ReplayPlayerBlock& p = h.players[i];
        p.rating = static_cast<uint16_t>(1200 + i);
        p.homeRegion = static_cast<uint8_t>(3 + i);
        p.league = 2;
        p.rankingA = 40u + i;   // nationwide
        p.rankingB = 7u + i;    // regional
    }
    return h;
}

// The buffer starts uninitialised, so this relies on the panel writing a terminator even for an
// index it does not have; one test below reads index 9 and expects an empty string.
std::u16string textOf(const Panel& panel, int index)
{
    char16_t out[32];
    panel.textOf(index, out, 32);
    return out;
}

class InfoDisplay : public ::testing::Test {
protected:
    void SetUp() override
    {
        taskSystemInit();
        owner = new TaskBase(1, nullptr);
        matchSetupLocal(1, 4, 0);
        // Clears buttons left pressed by an earlier test, which could otherwise toggle the display
        // on its first update.
        std::memset(::Input::inputPlayerStates, 0, sizeof ::Input::inputPlayerStates);
        ::menuInputPlayer = 0;
    }
    void TearDown() override { taskSystemTerm(); }

    // Takes the header as raw bytes, the form setup expects. Several callers pass a temporary, so
    // h is valid only until the calling statement ends. With entries left null, no slot is marked
    // as a computer.
    Replay::InfoDispTask* build(const Replay::ReplayHeader& h, const MatchEntry* entries = nullptr)
    {
        auto* d = new Replay::InfoDispTask(owner);
        d->setup(reinterpret_cast<const uint8_t*>(&h), entries);
        return d;
    }

    TaskBase* owner = nullptr;
};

TEST_F(InfoDisplay, PanelsShowEachPlayersProfile)
{
    Replay::InfoDispTask* d = build(makeHeader(2));
    EXPECT_EQ(Replay::infoDisp, d);
    const Panel& p = *d->controls[1];
    EXPECT_EQ(textOf(p, 1), u"1201");
    // The two rankings sit in the opposite order to the header: rankingB (7 + 1) goes to text 4
    // and rankingA (40 + 1) to text 5.
    EXPECT_EQ(textOf(p, 4), u"8") << "regional ranking";
    EXPECT_EQ(textOf(p, 5), u"41") << "nationwide ranking";
    EXPECT_EQ(p.texts[0].mode, Panel::kModeLiteral);
    EXPECT_EQ(p.texts[0].value, 7 + Panel::kGradeTextBase) << "1201 lies in rank 7 (1200-1399)";
    // The hometown's table entry lies 26 above its number: 4 gives 30 here, and 15 gives 41 in the
    // test on assets.
    EXPECT_EQ(p.texts[2].value, 30) << "hometown 4";
    EXPECT_EQ(p.texts[3].value, 389) << "affiliation 2";
    EXPECT_EQ(p.colorIndex, 1);
    EXPECT_EQ(p.panelColor, 0xFFA8A8FFu);
    EXPECT_EQ(p.frameColor, 0xE0658AFFu);
    EXPECT_TRUE(p.logoShown);
    EXPECT_EQ(p.fourPlayers, 0);
}

// The display on the generated asset root (the tests run in the build folder).
class InfoDisplayOnAssets : public InfoDisplay {
protected:
    // The file system has to be up before a display is built, because the popup text is loaded
    // from a file. TearDown goes the other way round, ending the tasks while the file system still
    // exists.
    void SetUp() override
    {
        fileSystemInit();
        InfoDisplay::SetUp();
    }
    void TearDown() override
    {
        InfoDisplay::TearDown();
        fileSystemTerm();
    }
};

// With the game's popup text the panel names the grade, hometown and affiliation in words.
TEST_F(InfoDisplayOnAssets, PanelsNameGradeHometownAndAffiliationInWords)
{
    Replay::ReplayHeader h = makeHeader(2);
    h.players[1].homeRegion = 15;
    Replay::InfoDispTask* d = build(h);
    ASSERT_NE(d->popupTexts, nullptr);
    ASSERT_FALSE(d->popupTexts->empty()) << "vost/text/network/networkpopJapanese.mtx did not load";
    const Panel& p = *d->controls[1];
    EXPECT_EQ(textOf(p, 0), u"Pebble 2") << "rank 7";
    // Hometown 15 is entry 41 of the table, whose words are the 15th home area's.
    EXPECT_EQ(p.texts[2].value, 41);
    EXPECT_EQ(textOf(p, 2), u"Oakwood");
    EXPECT_EQ(textOf(p, 3), u"Sapling");
}

// Each row masks slot 1 for a different reason: a computer player, the scene kind, or league 0.
// Slot 0 keeps its rating of 1200 in the first and third rows, so those reasons act per panel,
// while scene kind 4 masks both.
TEST_F(InfoDisplay, MaskedPanelsShowOnlyPlaceholders)
{
    struct Row { const char* what; int players; int sceneKind; bool computer; uint8_t league; bool allMasked; };
    const Row rows[] = {
        {"computer in a two-player replay", 2, 1, true, 2, false},
        {"roster games", 2, 4, false, 2, true},
        {"no affiliation", 2, 1, false, 0, false},
    };
    for (const Row& r : rows) {
        Replay::ReplayHeader h = makeHeader(r.players, r.sceneKind);
        h.players[1].league = r.league;
        MatchEntry entries[4] = {};
        if (r.computer) entries[1].slotFlags = static_cast<uint16_t>(1u << kSlotComputerShift);
        Replay::InfoDispTask* d = build(h, entries);
        const Panel& p = *d->controls[1];
        for (int i = 0; i < Panel::kTexts; ++i) EXPECT_EQ(textOf(p, i), kPlaceholder) << r.what << " text " << i;
        EXPECT_FALSE(p.logoShown) << r.what;
        EXPECT_EQ(textOf(*d->controls[0], 1), r.allMasked ? kPlaceholder : u"1200") << r.what << ": the other panel";
        // Ends this row's display before the next row builds its own under the same owner.
        TaskBase::kill(d);
    }
}

TEST_F(InfoDisplay, RankingsOfZeroAndNegativeValuesShowThePlaceholder)
{
    Replay::ReplayHeader h = makeHeader(2);
    // The placeholders have separate causes. Text 5 is masked because the nationwide ranking is 0,
    // while text 4 is masked although rankingB is still 7, because the slot has no hometown.
    h.players[0].rankingA = 0;
    h.players[0].homeRegion = 0;
    h.players[0].homeRegionWide = 0;  // no hometown: no regional ranking either
    Replay::InfoDispTask* d = build(h);
    Panel& p = *d->controls[0];
    EXPECT_EQ(textOf(p, 4), kPlaceholder);
    EXPECT_EQ(textOf(p, 5), kPlaceholder);
    p.setInfo(1, -1, false);
    EXPECT_EQ(textOf(p, 1), kPlaceholder);
    p.setInfo(1, 1500, false);
    EXPECT_EQ(textOf(p, 1), kPlaceholder) << "a negative value shows the placeholder from then on";
    p.setInfo(9, 5, false);  // outside the panel: ignored
    EXPECT_EQ(textOf(p, 9), u"");
}

TEST_F(InfoDisplay, ThreePlayersArePlacedOverTheFieldsAndTheFourthStaysUnbound)
{
    // Three players already use the four-player layout, hence fourPlayers is 1. The expected
    // places come from replayInfoPanelPlace itself, so the loop does not check its formula; the
    // comparison after it rules out the first two panels sharing one x.
    Replay::InfoDispTask* d = build(makeHeader(3));
    for (int slot = 0; slot < 3; ++slot) {
        float x = 0, y = 0;
        Replay::replayInfoPanelPlace(slot, 3, 360.0f, 96.0f, &x, &y);
        EXPECT_EQ(d->controls[slot]->panelX, x) << slot;
        EXPECT_EQ(d->controls[slot]->panelY, y) << slot;
        EXPECT_EQ(d->controls[slot]->fourPlayers, 1);
    }
    EXPECT_NE(d->controls[0]->panelX, d->controls[1]->panelX) << "each over its own field";
    d->show(true);
    for (int slot = 0; slot < 3; ++slot) EXPECT_EQ(d->controls[slot]->animState, Panel::kPlayingIn) << slot;
    // Showing the display must skip the panel without a player: it neither starts its animation
    // nor becomes visible.
    EXPECT_EQ(d->controls[3]->animState, Panel::kIdle);
    EXPECT_FALSE(d->controls[3]->layerVisible);
}

TEST_F(InfoDisplay, TwoPlayerPanelsSitLeftAndRight)
{
    float x0, y0, x1, y1;
    Replay::replayInfoPanelPlace(0, 2, 100.0f, 50.0f, &x0, &y0);
    Replay::replayInfoPanelPlace(1, 2, 100.0f, 50.0f, &x1, &y1);
    // Only the distance is checked, 1174 - 198 = 976, so an offset common to both panels cancels
    // out.
    EXPECT_EQ(x1 - x0, 1174.0f - 198.0f);
    EXPECT_EQ(y0, y1);
}

TEST_F(InfoDisplay, ToggleButtonOpensAndClosesAndCanCloseDuringIn)
{
    Replay::InfoDispTask* d = build(makeHeader(2));
    ::Input::inputPlayerStates[0].trigger = 1u << 11;
    d->update();
    EXPECT_TRUE(d->shown);
    EXPECT_EQ(d->controls[0]->animState, Panel::kPlayingIn);
    // The trigger bit is still set from the first update, so this one counts as a second press.
    d->update();  // pressed again while "in" plays
    EXPECT_FALSE(d->shown);
    EXPECT_EQ(d->controls[0]->animState, Panel::kPlayingOut) << "out starts at once";
    ::Input::inputPlayerStates[0].trigger = 0;
    // The panel is stepped by hand. Without a layout to play, one update finishes "out" here, and
    // one finishes "in" below.
    d->controls[0]->update();
    EXPECT_EQ(d->controls[0]->animState, Panel::kIdle);
    EXPECT_FALSE(d->controls[0]->layerVisible);
    d->show(true);
    d->controls[0]->update();
    EXPECT_EQ(d->controls[0]->animState, Panel::kLooping);
    EXPECT_TRUE(d->controls[0]->layerVisible);
    d->show(true);  // no change: nothing happens
    EXPECT_EQ(d->controls[0]->animState, Panel::kLooping);
}

TEST_F(InfoDisplay, ButtonHintsFadeOnceTheMatchRuns)
{
    auto* hints = new Replay::InfoButtonDisp(owner, 0xFFFFFFFFu);
    EXPECT_EQ(Replay::infoButtonDisp, hints);
    // Passing true holds the hints at full strength. Ten steps with false bring the counter to 21,
    // and the forty after that are more than enough to show that it stops at 0.
    for (int i = 0; i < 5; ++i) hints->stepFade(true);
    EXPECT_EQ(hints->fade, Replay::InfoButtonDisp::kFadeFrames);
    for (int i = 0; i < 10; ++i) hints->stepFade(false);
    EXPECT_EQ(hints->fade, 21);
    for (int i = 0; i < 40; ++i) hints->stepFade(false);
    EXPECT_EQ(hints->fade, 0);
    hints->hintIndex = 2;
    hints->reset();
    EXPECT_EQ(hints->fade, Replay::InfoButtonDisp::kFadeFrames);
    EXPECT_EQ(hints->hintIndex, 0u);
    delete hints;
    EXPECT_EQ(Replay::infoButtonDisp, nullptr);
}

// Collects the glyph quads a writer's walk produces.
struct QuadSink : TextGlyphSink {
    // Texture pages don't matter here, since the checks look at quad positions and counts.
    void page(ResTex*) override {}
    void quad(const TextQuad& q) override { quads.push_back(q); }
    std::vector<TextQuad> quads;
};

TEST_F(InfoDisplay, ShownPanelWritesItsTextsAtTheirPlacesAndAHiddenOneNothing)
{
    TextTestFont font;
    // These numbers give the widths checked below: a glyph 8 wide becomes 6.4 at scale 0.8, and an
    // advance of 10 becomes 8. The set covers the digits and the placeholder mark, all that the
    // checked texts contain.
    for (char16_t c : std::u16string(u"0123456789\u30FC")) font.glyphs[c] = {0, 8, 10, 0};
    Replay::ReplayHeader h = makeHeader(2);
    h.players[0].league = 0;  // panel 0 masked: placeholders
    Replay::InfoDispTask* d = build(h);
    // Lays the text out afresh into a new sink on each call, so the result reflects the writer's
    // font, place and hidden state at that moment.
    auto glyphs = [](TextWriter* w) {
        QuadSink sink;
        w->layout(sink);
        return sink.quads;
    };
    Panel& p = *d->controls[1];
    // Has to come before setFont, which replaces the font this checks.
    EXPECT_EQ(p.writers[1]->font, d->font ? static_cast<ResFontBase*>(d->font) : fontGetDefault())
        << "the panels' font once set up (the default font without its archive)";
    p.setFont(&font);
    for (int i = 0; i < Panel::kTexts; ++i) {
        EXPECT_TRUE(p.writers[i]->isHidden()) << i;
        EXPECT_TRUE(glyphs(p.writers[i]).empty()) << "a hidden panel writes nothing, text " << i;
    }

    d->show(true);
    for (Panel* c : {d->controls[0], d->controls[1]}) c->update();  // places the texts
    const struct { Panel* panel; int index; size_t glyphs; } rows[] = {
        {d->controls[1], 1, 4},  // "1201"
        {d->controls[1], 4, 1},  // "8"
        {d->controls[1], 5, 2},  // "41"
        {d->controls[0], 1, 3},  // the placeholder
    };
    d->controls[0]->setFont(&font);
    for (const auto& r : rows) {
        TextWriter* w = r.panel->writers[r.index];
        EXPECT_FALSE(w->isHidden());
        const std::vector<TextQuad> q = glyphs(w);
        ASSERT_EQ(q.size(), r.glyphs) << "text " << r.index << " of panel " << r.panel->colorIndex;
        const float x = r.panel->texts[r.index].x, y = r.panel->texts[r.index].y;
        EXPECT_NE(x, 0.0f) << "offset by the panel position";
        EXPECT_FLOAT_EQ(q[0].x[0], x);
        EXPECT_FLOAT_EQ(q[0].y[0], y);
        EXPECT_NEAR(q[0].x[1] - q[0].x[0], 8 * 0.8f, 1e-3) << "scaled 0.8";
        // The regional ranking "8" yields a single quad, so it has no second glyph to measure the
        // advance with.
        if (q.size() > 1) {
            EXPECT_NEAR(q[1].x[0] - q[0].x[0], 10 * 0.8f, 1e-3);
        }
    }

    d->show(false);
    // Panel 1 alone is stepped, so the loop below checks its writers and not those of panel 0.
    d->controls[1]->update();  // "out" ends at once without a layout
    for (int i = 0; i < Panel::kTexts; ++i) {
        EXPECT_TRUE(p.writers[i]->isHidden()) << i;
        EXPECT_TRUE(glyphs(p.writers[i]).empty()) << "closed panel, text " << i;
    }
}

// The hometown and affiliation words come after the grades' in the popup table.
TEST(LobbyTexts, AffiliationsFollowTheGrades)
{
    // Affiliation 1 is the lowest that names one, as league 0 means none, so its entry is the one
    // closest to the grades.
    EXPECT_GT(lobbyAffiliationTextEntry(1), Panel::kGradeTextBase + 60) << "no overlap with the grades";
}

} // namespace

} // namespace replay_info_disp_test
