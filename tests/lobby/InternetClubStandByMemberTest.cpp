// The club standby room's member panels over the room's own layout (a room of two, outside
// the menu sequence, against the kit's matching object): the shown name, the line-quality
// icon at its thresholds, the rank text, a state set while the panel animates, and the
// balloon's time when greetings follow each other.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "graphic/Fade.h"
#include "graphic/Flitmark/Cast.h"
#include "graphic/Flitmark/Layer.h"
#include "graphic/FlitmarkCastOps.h"
#include "graphic/MessageManager.h"
#include "lobby/InternetClubStandByMember.h"
#include "lobby/InternetClubStandByTask.h"
#include "menu/PopupLayer.h"
#include "runtime/PlayerTable.h"
#include "support/MenuHarness.h"
#include "KitStandByMatching.h"

namespace internet_club_stand_by_member_test {
namespace {

using lobby_test::KitStandByMatching;
using Room = InternetClubStandByTask;
using Member = InternetClubStandByMember;

class MemberPanelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::memset(&playerTable, 0, sizeof playerTable);
        fadeLevel = 0.0f;
        // The scene is not drawn here: the room's before-draw step runs as a draw would.
        h.afterTasks = [this] {
            room.step();
            if (screen) screen->onSceneDraw(screen->scenePlayer);
        };
        room.linkTwo(0);
        screen = new Room(nullptr);
        h.adopt(screen);
        ASSERT_TRUE(h.runUntil([&] { return screen->inputReady && screen->roomState == Room::kRoom; }, 300));
        ASSERT_TRUE(h.runUntil([&] { return panel()->state == Member::kOccupied && !panel()->isBusy(); }, 300));
    }
    Member* panel() const { return screen->member(1); }
    // A fresh profile on the peer's panel, as the room fills it.
    void fill(const std::u16string& name, uint32_t latency, int32_t rank)
    {
        panel()->setProfile(name.c_str(), name.size() + 1, 13, rank, latency, 0, 1500);
        h.frame();
    }
    // A message of the pop-up table (row 0) at the cast.
    bool textAt(const std::string& cast, int32_t id) const
    {
        return std::any_of(h.texts.begin(), h.texts.end(), [&](const MenuHarness::TextPut& t) {
            return t.cast == cast && t.row == 0 && t.column == id;
        });
    }
    bool literalAt(const std::string& cast, const std::u16string& text) const
    {
        return std::any_of(h.texts.begin(), h.texts.end(),
                           [&](const MenuHarness::TextPut& t) { return t.cast == cast && t.text == text; });
    }

    KitStandByMatching room;
    MenuHarness h{5, 25};
    Room* screen = nullptr;
};

TEST_F(MemberPanelTest, ANameOfSeventeenShowsSixteenAndTheEllipsis)
{
    fill(u"ABCDEFGHIJKLMNOP", 0, 1);
    EXPECT_EQ(std::u16string(panel()->nameText), u"ABCDEFGHIJKLMNOP");
    fill(u"ABCDEFGHIJKLMNOPQ", 0, 1);
    EXPECT_EQ(std::u16string(panel()->nameText), u"ABCDEFGHIJKLMNOP\u2026");
}

TEST_F(MemberPanelTest, TheLineQualityIconFollowsTheLatencyThresholds)
{
    struct Case {
        uint32_t latency;
        int32_t pattern;
    };
    const Case cases[] = {{0, -1},      {1, 3},      {149999, 3}, {150000, 2}, {199999, 2},
                          {200000, 1}, {449999, 1}, {450000, 0}};
    for (const Case& c : cases) {
        fill(u"Peer", c.latency, 1);
        EXPECT_EQ(panel()->latencyShown(), c.pattern) << c.latency;
        ASSERT_TRUE(panel()->latencyLayer);
        EXPECT_EQ(panel()->latencyLayer->isHidden(), c.pattern < 0) << c.latency;
    }
}

TEST_F(MemberPanelTest, RankZeroShowsADashAndRankOneItsText)
{
    h.texts.clear();
    fill(u"Peer", 0, 0);
    EXPECT_TRUE(literalAt("machiuke_2p_sysfont2", u"-"));
    h.texts.clear();
    fill(u"Peer", 0, 1);
    EXPECT_TRUE(textAt("machiuke_2p_sysfont2", 211));
    EXPECT_TRUE(textAt("machiuke_2p_sysfont3", 39)) << "hometown 13's text";
    EXPECT_TRUE(literalAt("machiuke_2p_sysfont4", u"1500"));
}

// A member who joins fills the panel at once and the panel rides in: while it animates its
// texts are placed on their casts again every frame, so they move in with it, and they stay
// shown, as does the line-quality icon (only a latency of 0 hides it).
TEST_F(MemberPanelTest, TheTextsAndTheIconRideInWithThePanel)
{
    Member* m = panel();
    auto shownTexts = [m] {
        int shown = 0;
        for (const MessageManager* area : {m->hometownArea, m->rankArea, m->ratingArea, m->name.text})
            shown += area && area->visible ? 1 : 0;
        return shown;
    };
    room.kit.latency[1] = 90000;  // what the room reads again for the panel
    m->setState(Member::kEmpty, false);
    ASSERT_TRUE(h.runUntil([&] { return !m->isBusy(); }, 300));
    fill(u"Peer", 90000, 1);
    m->setState(Member::kOccupied, false);
    const Flitmark::CastHandle root = flitFindCast(m->infoLayer, "info_root_2p");
    ASSERT_TRUE(root);
    int fadingFrames = 0;
    for (int frame = 0; frame < 300 && m->isBusy(); ++frame) {
        h.texts.clear();
        h.frame();
        const uint32_t alpha = root->getWorldColor() >> 24;
        if (alpha == 0 || alpha == 0xFFu) continue;
        ++fadingFrames;
        EXPECT_EQ(shownTexts(), 4) << "frame " << frame;
        EXPECT_FALSE(m->latencyLayer->isHidden()) << "frame " << frame;
        // What the room filled the panel with, placed again this frame.
        EXPECT_TRUE(literalAt("machiuke_2p_sysfont4", m->ratingText)) << "frame " << frame << ": the rating";
        EXPECT_TRUE(textAt("machiuke_2p_sysfont2", 210 + m->rankCode)) << "frame " << frame << ": the rank";
    }
    EXPECT_GT(fadingFrames, 0) << "the panel fades in over several frames";
    ASSERT_FALSE(m->isBusy());
    h.frame();
    EXPECT_EQ(shownTexts(), 4);
    EXPECT_FALSE(m->latencyLayer->isHidden());
}

TEST_F(MemberPanelTest, AStateSetWhileThePanelAnimatesHasNoEffect)
{
    panel()->setState(Member::kEmpty, false);
    ASSERT_NE(panel()->phase, Member::kPhaseIdle);
    for (int32_t next : {int32_t(Member::kOccupied), int32_t(Member::kGreeting), int32_t(Member::kInitial)}) {
        const int32_t phase = panel()->phase;
        panel()->setState(next, false);
        EXPECT_EQ(panel()->state, Member::kEmpty) << next;
        EXPECT_EQ(panel()->phase, phase) << next;
    }
    ASSERT_TRUE(h.runUntil([&] { return !panel()->isBusy(); }, 200));
    panel()->setState(Member::kOccupied, false);
    EXPECT_EQ(panel()->state, Member::kOccupied) << "at rest it takes the state";
}

TEST_F(MemberPanelTest, AGreetingDuringTheBalloonStartsItsTimeAgainButNotWhileItComesOrGoes)
{
    screen->showGreeting(1, 2);
    panel()->setState(Member::kGreeting, false);
    ASSERT_TRUE(h.runUntil([&] { return panel()->balloon.running(); }, 60));
    h.frames(200);
    const int32_t left = panel()->balloon.frames;
    EXPECT_LE(left, 100);
    // A second greeting while the balloon shows: a fresh 300 frames.
    screen->showGreeting(1, 4);
    panel()->setState(Member::kGreeting, false);
    ASSERT_TRUE(h.runUntil([&] { return panel()->balloon.frames > left; }, 60));
    EXPECT_GE(panel()->balloon.frames, 290);
    EXPECT_EQ(panel()->shownGreeting, 4);
    // Let it run out: the balloon leaves (phase 2); a greeting then only changes the picture.
    ASSERT_TRUE(h.runUntil([&] { return panel()->phase == Member::kPhaseGreetingOut; }, 400));
    screen->showGreeting(1, 5);
    panel()->setState(Member::kGreeting, false);
    EXPECT_EQ(panel()->phase, Member::kPhaseGreetingOut);
    EXPECT_FALSE(panel()->balloon.running());
}

} // namespace
} // namespace internet_club_stand_by_member_test
