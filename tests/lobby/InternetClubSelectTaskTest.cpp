// The club room list in the menu sequence, frame by frame: the load on entry, the tabs and
// their wrap, the reload delay, the focus between the setting panel and the list, the exits
// (back, room making, a chosen room with its club search), the pointer hits, the rows, the
// bounded waits and the ranking manager's list buffer.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <tuple>
#include <vector>

#include "graphic/Fade.h"
#include "menu/ButtonGuide.h"
#include "menu/PopupController.h"
#include "menu/PopupFactory.h"
#include "graphic/Flitmark/ImageCast.h"
#include "graphic/Flitmark/Layer.h"
#include "graphic/Flitmark/Scene.h"
#include "graphic/FlitmarkCastOps.h"
#include "menu/PopupLayer.h"
#include "lobby/ClubSelectList.h"
#include "lobby/InternetClubMatchingTask.h"
#include "lobby/InternetClubSelectTask.h"
#include "lobby/InternetMenuStatics.h"
#include "graphic/FlitmarkScenePlayer.h"
#include "lobby/KitMatchingFace.h"
#include "menu/InfoRuleSlot.h"
#include "menu/MainMenuSeq.h"
#include "menu/MainMenuTask.h"
#include "menu/MenuResumeState.h"
#include "online/NetworkRankingManager.h"
#include "runtime/PlayerTable.h"
#include "runtime/SystemTextTable.h"
#include "runtime/shell/SystemInit.h"
#include "support/CastRect.h"
#include "support/WaitingLogoPlace.h"
#include "support/WrittenText.h"
#include "support/MenuHarness.h"
#include "support/ScopedNetworkManager.h"
#include "support/ScriptedNetworkManager.h"

namespace internet_club_select_task_test {
namespace {

using Screen = InternetClubSelectTask;

constexpr uint32_t kDecide = OutgameTask::kButtonDecide, kBack = OutgameTask::kButtonBack;
constexpr uint32_t kRight = OutgameTask::kButtonRight, kLeft = OutgameTask::kButtonLeft;
constexpr uint32_t kUp = OutgameTask::kButtonUp, kDown = OutgameTask::kButtonDown;
constexpr uint32_t kRoomMaking = OutgameTask::kButtonKey2, kReload = OutgameTask::kButtonKey3;
constexpr int32_t kSeDecide = 72, kSeCancel = 73, kSeCursor = 75;
constexpr int32_t kListScreen = 13;

// The kit's network manager, which the test can hold busy.
class HeldNetwork : public support::ScriptedNetworkManager {
public:
    bool isBusy() const override { return held || support::ScriptedNetworkManager::isBusy(); }
    bool held = false;
};

class ClubSelectTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        menuResumeState = MenuResumeState{};
        std::memset(&playerTable, 0, sizeof playerTable);
        playerTable.entries[0].game.noticeBits = MainMenuTask::kNoticeShownBit;
        fadeLevel = 0.0f;
        clubRuleFamily = 1;
        clubMemberLeftNotice = false;
        systemTextLoad();  // the empty-list message
        ASSERT_TRUE(network.connect(NetworkManager::kConnectionInternet));
        for (int frame = 0; frame < 10 && network.phase != NetworkManager::kPhaseRunning; ++frame) network.update();
        ASSERT_EQ(network.phase, NetworkManager::kPhaseRunning);
        h.afterTasks = [this] {
            face.kit.update();
            if (Screen* s = screen(); s && (states.empty() || states.back() != s->screenState))
                states.push_back(s->screenState);
            if (seq && (stacks.empty() || stacks.back() != stack())) stacks.push_back(stack());
        };
    }
    void TearDown() override
    {
        fadeLevel = 0.0f;
        systemTextFree();
    }

    std::vector<int32_t> stack() const { return std::vector<int32_t>(seq->screenStack, seq->screenStack + seq->depth); }
    Screen* screen() const { return seq ? dynamic_cast<Screen*>(seq->currentScreen()) : nullptr; }
    ClubSelectList* rows() const { return screen()->roomList; }

    // The main menu's sequence, which then goes on to the room list.
    void openList()
    {
        // A case before leaves its sequence: it must not take this one's input.
        if (seq) {
            TaskBase::kill(seq);
            seq = nullptr;
            h.frame();
        }
        states.clear();
        stacks.clear();
        seq = new MainMenuSeq(nullptr, MainMenuSeq::kScreenMainMenu);
        h.adopt(seq);
        h.frames(2);
        seq->requestScreen(kListScreen);
        seq->currentScreen()->state = OutgameTask::kStateLeave;
        ASSERT_TRUE(h.runUntil([&] { return screen() != nullptr; }, 20));
    }
    // Until the screen is at rest: loaded, no popup, input on, the rows still.
    bool untilIdle(int limit = 600)
    {
        return h.runUntil(
            [&] {
                Screen* s = screen();
                return s && s->screenState == Screen::kIdle && s->openIndex < 0 && s->inputEnabled &&
                       !s->roomList->animating && !s->pressPending &&
                       s->roomList->pendingAction == InternetListObject::kActionNone;
            },
            limit);
    }
    void openIdle()
    {
        openList();
        ASSERT_TRUE(untilIdle());
    }
    // Keeps the network manager, or else the matching object, busy until releaseBusy.
    void holdBusy(bool networkManager)
    {
        network.held = networkManager;
        if (!networkManager) {
            face.kit.script.frames = support::ScriptedBusy::kForever;
            face.kit.script.begin();
        }
    }
    void releaseBusy()
    {
        network.held = false;
        face.kit.script.left = 0;
        face.kit.script.frames = 0;
    }
    // How many rule rows of the info panel show a value.
    int rulesShown() const
    {
        int shown = 0;
        for (const InfoRuleSlot& slot : screen()->infoSlots)
            for (const Flitmark::LayerHandle& layer : slot.formLayers)
                if (layer && !layer->isHidden()) ++shown;
        return shown;
    }
    // Whether the screen states `wanted` followed one another (others may come between).
    bool passed(const std::vector<int32_t>& wanted, size_t from) const
    {
        size_t next = 0;
        for (size_t i = from; i < states.size() && next < wanted.size(); ++i)
            if (states[i] == wanted[next]) ++next;
        return next == wanted.size();
    }

    HeldNetwork network;
    support::ScopedNetworkManager installed{&network};
    lobby_test::KitMatchingFace face;
    MenuHarness h{5, 25};
    MainMenuSeq* seq = nullptr;
    std::vector<int32_t> states;
    std::vector<std::vector<int32_t>> stacks;
};

TEST_F(ClubSelectTest, EntryLoadsTheFirstTabWithThreeRoomsOnTheClubKind)
{
    openList();
    ASSERT_TRUE(h.runUntil([&] { return screen()->screenState != Screen::kConstructed; }, 60));
    EXPECT_EQ(screen()->openIndex, Screen::kPopupWaiting) << "the waiting logo covers the load";
    ASSERT_TRUE(untilIdle());
    EXPECT_TRUE(passed({Screen::kLoading, Screen::kShowing, Screen::kIdle}, 0));
    EXPECT_EQ(face.count("kind 1"), 1);
    EXPECT_EQ(face.count("rule 1") + face.count("rule 2"), 0) << "entering starts no search";
    EXPECT_EQ(screen()->tab, 0);
    EXPECT_EQ(rows()->itemCount, 3);
    EXPECT_FALSE(screen()->emptyTab);
    EXPECT_FALSE(rows()->emptyMessageShown());
    EXPECT_FALSE(screen()->listFocus) << "the focus starts on the setting panel";
}

TEST_F(ClubSelectTest, TabsWrapAndEachChangeLoadsTheList)
{
    struct Case {
        std::vector<uint32_t> presses;
        int32_t tab;
        int32_t rooms;
    };
    const Case cases[] = {
        {{kRight}, 1, 0}, {{kLeft}, 5, 0}, {{kLeft, kRight}, 0, 3},
        {{kRight, kRight, kRight, kRight, kRight, kRight}, 0, 3}, {{kRight, kRight, kRight, kRight, kRight}, 5, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.presses));
        openIdle();
        for (uint32_t bits : c.presses) {
            const size_t from = states.size();
            const size_t sounds = h.sounds.size();
            h.press(bits);
            ASSERT_TRUE(untilIdle());
            EXPECT_TRUE(passed({Screen::kLoading, Screen::kShowing, Screen::kIdle}, from)) << "a load per change";
            EXPECT_EQ(h.soundCount(kSeCursor, sounds), 1);
        }
        EXPECT_EQ(screen()->tab, c.tab);
        EXPECT_EQ(rows()->itemCount, c.rooms);
        EXPECT_EQ(screen()->emptyTab, c.rooms == 0);
        EXPECT_EQ(rows()->emptyMessageShown(), c.rooms == 0) << "the message shows only on an empty load";
    }
}

// An empty tab blanks the rows it does not fill; coming back to the first tab (by the tabs
// or by the reload) shows its three rooms with their names again, not near marks beside
// empty names.
TEST_F(ClubSelectTest, TheFirstTabShowsItsRoomsByNameAfterAnEmptyTab)
{
    // The name each row's text control shows.
    const auto shownNames = [&] {
        std::vector<std::u16string> names;
        for (int32_t v = 0; v < ClubSelectList::kVisibleRows; ++v) names.push_back(writtenText(rows()->rowTexts[v].text));
        return names;
    };
    const std::u16string names[3] = {u"abc", u"いいい", u"ううう"};
    struct Case {
        const char* name;
        std::vector<uint32_t> presses;
    };
    const Case cases[] = {
        {"as entered", {}},
        {"right and back", {kRight, kLeft}},
        {"left and back", {kLeft, kRight}},
        {"all the way round", {kRight, kRight, kRight, kRight, kRight, kRight}},
        {"an empty tab, then the reload on the first", {kRight, kLeft, kReload}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        openIdle();
        for (uint32_t bits : c.presses) {
            h.press(bits);
            ASSERT_TRUE(untilIdle());
        }
        ASSERT_EQ(screen()->tab, 0);
        ASSERT_EQ(rows()->itemCount, 3);
        const std::vector<std::u16string> shown = shownNames();
        ASSERT_EQ(shown.size(), 5u);
        for (int32_t row = 0; row < 3; ++row) {
            EXPECT_EQ(shown[size_t(row)], names[row]) << "row " << row;
            EXPECT_EQ(std::u16string(rows()->rows[row].name), names[row]) << "record " << row;
        }
        EXPECT_EQ(shown[3], u"") << "no room below the three";
        EXPECT_EQ(shown[4], u"");
    }
}

// Back from a club standby room the other member left, the list says so once it is loaded
// (its popup 4, whose words the popup words test reads: the other player left the room);
// decide closes the notice and the list takes input again. The next entry shows no notice.
TEST_F(ClubSelectTest, AMemberWhoLeftTheRoomIsToldOfOnTheListOnce)
{
    clubMemberLeftNotice = true;
    openList();
    ASSERT_TRUE(h.runUntil(
        [&] {
            return screen()->openIndex == Screen::kPopupMemberLeft && !screen()->currentPopup()->isAnimating();
        },
        600));
    EXPECT_EQ(screen()->screenState, Screen::kIdle);
    EXPECT_FALSE(clubMemberLeftNotice);
    h.press(kDecide);
    ASSERT_TRUE(untilIdle());
    EXPECT_EQ(screen()->openIndex, -1);
    EXPECT_EQ(rows()->itemCount, 3);

    openList();
    ASSERT_TRUE(untilIdle());
    EXPECT_EQ(screen()->openIndex, -1) << "told once";
}

// The waiting logo stands where its own layout puts it, and the room list's layout leaves
// that place free: no picture or text box of the screen lies under the logo, with either
// family's rule rows, and hidden ones count too (the marks that a room would show).
TEST_F(ClubSelectTest, TheWaitingLogoKeepsItsOwnPlaceAndCoversNothingOfTheList)
{
    for (const int32_t family : {1, 2}) {
        SCOPED_TRACE(family);
        clubRuleFamily = family;
        openIdle();
        expectWaitingLogoCoversNothing(screen()->popups[Screen::kPopupWaiting], screen(),
                                       screen()->scenePlayer->scene(), seq->buttonGuide());
    }
}

// While the rows slide in at the entry, a row without a room shows no name on any frame, the
// placeholder its record still holds included; the rooms' rows end with their names.
TEST_F(ClubSelectTest, ARowWithoutARoomShowsNoNameOnAnyFrameOfTheEntry)
{
    const auto nameOn = [&](int32_t v) { return writtenText(rows()->rowTexts[v].text); };
    for (const int32_t family : {1, 2}) {
        SCOPED_TRACE(family);
        clubRuleFamily = family;
        openList();
        std::vector<std::string> named;
        bool slidWithRooms = false;
        for (int frame = 0; frame < 600; ++frame) {
            h.frame();
            slidWithRooms = slidWithRooms || (rows()->animating && rows()->itemCount == 3);
            for (int32_t v = 0; v < ClubSelectList::kVisibleRows; ++v)
                if (!rows()->rowHasItem(v) && !nameOn(v).empty())
                    named.push_back("frame " + std::to_string(frame) + " row " + std::to_string(v));
            if (screen()->screenState == Screen::kIdle && !rows()->animating &&
                rows()->pendingAction == InternetListObject::kActionNone)
                break;
        }
        ASSERT_TRUE(untilIdle());
        EXPECT_TRUE(slidWithRooms) << "the rooms' rows were seen sliding in";
        EXPECT_TRUE(named.empty()) << testing::PrintToString(named);
        const std::u16string names[3] = {u"abc", u"いいい", u"ううう"};
        for (int32_t v = 0; v < 3; ++v) EXPECT_EQ(nameOn(v), names[v]) << "row " << v;
    }
}

// The rule rows are layers of their own, placed on the info panel: while the panel fades in at
// the entry, and out as the screen leaves, each row that shows is drawn no stronger than the
// panel under it (the scene drawn as the game draws it, the before-draw step included).
TEST_F(ClubSelectTest, TheRuleRowsFadeWithTheInfoPanelUnderThem)
{
    std::vector<std::string> stronger;
    int fading = 0, rowsSeen = 0;
    const char* when = "coming in";
    const auto before = h.afterTasks;
    h.afterTasks = [&, before] {
        before();
        Screen* s = screen();
        if (!s || !s->scenePlayer) return;
        s->onSceneDraw(s->scenePlayer);
        for (int32_t k = 0; k < InternetListOwnerBase::kInfoSlots; ++k) {
            const InfoRuleSlot& slot = s->infoSlots[k];
            const Flitmark::CastHandle& row = slot.formCasts[slot.form];
            if (!slot.visible || !slot.positionCast || !row || slot.formLayers[slot.form]->isHidden()) continue;
            slot.positionCast->refreshTransform();
            row->refreshTransform();
            const uint32_t panel = slot.positionCast->getWorldColor() >> 24, shown = row->getWorldColor() >> 24;
            ++rowsSeen;
            if (panel > 0 && panel < 250) ++fading;
            if (shown > panel + 1)
                stronger.push_back(std::string(when) + ": row " + std::to_string(k) + " at " + std::to_string(shown) +
                                   " over the panel at " + std::to_string(panel));
        }
    };
    openIdle();
    when = "going out";
    h.press(kBack);
    ASSERT_TRUE(h.runUntil([&] { return screen() == nullptr; }, 120));
    h.afterTasks = before;
    EXPECT_GT(rowsSeen, 0);
    EXPECT_GT(fading, 0) << "the panel was seen fading";
    EXPECT_TRUE(stronger.empty()) << stronger.size() << " times, first " << stronger.front();
}

// The list is drawn from the frame it is made in: the guide bar shows the list's own caption
// (19, "roommake_return_decision") on that frame already, not the caption of the screen before.
TEST_F(ClubSelectTest, TheGuideBarShowsTheListsCaptionFromItsFirstFrame)
{
    openList();
    ButtonGuide* guide = seq->buttonGuide();
    ASSERT_NE(guide, nullptr);
    EXPECT_EQ(guide->caption, 19);
}

// The info panel shows no room on every tab here, so it wears the marks of no room (NO KEY,
// no style, no latency filter) on the first tab at the entry as after coming back to that tab,
// and as an empty tab shows them.
TEST_F(ClubSelectTest, ThePanelShowsTheMarksOfNoRoomOnATabAtEveryEntry)
{
    struct Marks {
        bool keyShown, styleShown, filterShown;
        std::string key;
        bool keyDone;
    };
    const auto marks = [&] {
        const auto layer = [&](const char* name) { return popupFindLayer(screen()->scenePlayer, name); };
        const Flitmark::LayerHandle key = layer("roomkey_icon");
        return Marks{key && !key->isHidden(), layer("style_icon") && !layer("style_icon")->isHidden(),
                     layer("latencyfilter_icon") && !layer("latencyfilter_icon")->isHidden(),
                     MenuHarness::currentAnimation(screen()->scenePlayer, "roomkey_icon"),
                     key && menuLayerPlayDone(*key)};
    };
    const auto text = [](const Marks& m) {
        return testing::PrintToString(std::make_tuple(m.keyShown, m.styleShown, m.filterShown, m.key, m.keyDone));
    };
    const Marks noRoom{true, false, false, "in_no_key", true};
    struct Case {
        const char* name;
        std::vector<uint32_t> presses;
        int32_t tab;
    };
    const Case cases[] = {
        {"first tab at the entry", {}, 0},
        {"first tab after an empty one", {kRight, kLeft}, 0},
        {"first tab after the reload", {kReload}, 0},
        {"an empty tab", {kRight}, 1},
        {"the last tab", {kLeft}, 5},
    };
    for (const int32_t family : {1, 2}) {
        clubRuleFamily = family;
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << c.name << ", family " << family);
            openIdle();
            for (uint32_t bits : c.presses) {
                h.press(bits);
                ASSERT_TRUE(untilIdle());
            }
            ASSERT_EQ(screen()->tab, c.tab);
            EXPECT_EQ(text(marks()), text(noRoom));
        }
    }
}

TEST_F(ClubSelectTest, AReloadLoadsOnTheThirtySecondUpdateAndIgnoresAnotherPress)
{
    openIdle();
    h.hold(0, kReload);
    h.frame();  // the button's update is the first
    h.release(0, kReload);
    ASSERT_EQ(screen()->screenState, Screen::kReloadDelay);
    EXPECT_EQ(h.soundCount(kSeDecide), 1);
    h.frames(10);
    h.press(kReload);  // refused: only a screen at rest reloads
    h.frames(30 - 12);
    EXPECT_EQ(screen()->screenState, Screen::kReloadDelay) << "update 31";
    h.frame();
    EXPECT_EQ(screen()->screenState, Screen::kWaitMatching) << "update 32";
    EXPECT_EQ(h.soundCount(kSeDecide), 1);
    ASSERT_TRUE(untilIdle());
    EXPECT_EQ(rows()->itemCount, 3);
    EXPECT_TRUE(rows()->lastInOutDirection) << "the rows come back with their in animation";
}

TEST_F(ClubSelectTest, FocusMovesBetweenPanelAndListAndBackLeavesFromThePanel)
{
    openIdle();
    size_t sounds = h.sounds.size();
    h.press(kDown);
    EXPECT_TRUE(screen()->listFocus);
    EXPECT_EQ(rows()->cursor, 0);
    EXPECT_EQ(h.soundCount(kSeCursor, sounds), 1);

    sounds = h.sounds.size();
    h.press(kBack);
    EXPECT_FALSE(screen()->listFocus) << "back from the list only returns to the panel";
    EXPECT_EQ(h.soundCount(kSeCancel, sounds), 1);
    EXPECT_EQ(seq->topId(), kListScreen);

    h.press(kDecide);
    EXPECT_TRUE(screen()->listFocus) << "decide on a panel with rooms enters the list";
    h.frames(20);
    sounds = h.sounds.size();
    h.press(kUp);
    EXPECT_FALSE(screen()->listFocus) << "a fresh up on the first row leaves the list";
    EXPECT_EQ(h.soundCount(kSeCursor, sounds), 1);

    h.press(kBack);
    EXPECT_EQ(screen()->exitReason, Screen::kExitBack);
    ASSERT_TRUE(h.runUntil([&] { return seq->topId() != kListScreen; }, 240));
    EXPECT_EQ(seq->topId(), MainMenuSeq::kScreenMainMenu);
}

// The info panel shows a room's rules only while the cursor is on a room: however the focus
// comes back to the tab row (up, back, or a reload pressed inside the list), every rule row
// shows STANDARD again, as it does at the entry; going into the list shows the room's values.
TEST_F(ClubSelectTest, TheTabRowShowsTheStandardRulesHoweverTheFocusComesBack)
{
    // Per shown rule row: 'S' for the standard text, 'v' for a value.
    const auto panel = [&] {
        std::string rows;
        for (const InfoRuleSlot& slot : screen()->infoSlots) {
            const Flitmark::LayerHandle& layer = slot.formLayers[slot.form];
            if (!slot.visible || !layer || layer->isHidden()) continue;
            Flitmark::CastHandle text = slot.form == InfoRuleSlot::kFormText ? layer->findCast("rule_txt1")
                                                                             : Flitmark::CastHandle();
            Flitmark::ImageCast* image = text ? Flitmark::asImageCast(text.get()) : nullptr;
            rows += image && image->cropIndex(0) == InfoRuleSlot::kFixedTextImage ? 'S' : 'v';
        }
        return rows;
    };
    struct Case {
        const char* name;
        uint32_t press;
    };
    const Case cases[] = {{"up from the first row", kUp}, {"back", kBack}, {"reload", kReload}};
    for (const int32_t family : {1, 2}) {
        clubRuleFamily = family;
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << c.name << ", family " << family);
            openIdle();
            const std::string standard = panel();
            ASSERT_FALSE(standard.empty());
            ASSERT_EQ(standard.find('v'), std::string::npos) << "the entry shows the standard rules: " << standard;
            h.press(kDown);
            ASSERT_TRUE(untilIdle());
            ASSERT_TRUE(screen()->listFocus);
            ASSERT_NE(panel().find('v'), std::string::npos) << "a room's values show in the list: " << panel();
            h.frames(20);  // a fresh press of up, not a repeat
            h.press(c.press);
            ASSERT_TRUE(untilIdle());
            EXPECT_FALSE(screen()->listFocus);
            EXPECT_EQ(panel(), standard);
        }
    }
}

TEST_F(ClubSelectTest, HeldUpStaysInTheList)
{
    openIdle();
    h.press(kDown);
    ASSERT_TRUE(screen()->listFocus);
    // The auto-repeat of a held up on the first row.
    screen()->movedByRepeat = 1;
    screen()->onCursorMoved(Screen::kMoveUp);
    EXPECT_TRUE(screen()->listFocus);
    screen()->movedByRepeat = 0;
    screen()->onCursorMoved(Screen::kMoveUp);
    EXPECT_FALSE(screen()->listFocus);
}

TEST_F(ClubSelectTest, AnEmptyTabTakesNoDecideAndNoDown)
{
    openIdle();
    h.press(kRight);
    ASSERT_TRUE(untilIdle());
    ASSERT_EQ(rows()->itemCount, 0);
    const size_t sounds = h.sounds.size();
    h.press(kDecide);
    h.press(kDown);
    EXPECT_FALSE(screen()->listFocus);
    EXPECT_EQ(h.sounds.size(), sounds) << "silent";
}

// Back is not offered on the setting panel over an empty tab: the press does nothing there,
// while in the list, with a popup open, or over a tab with rooms it is offered.
TEST_F(ClubSelectTest, BackIsRefusedOnThePanelOverAnEmptyTab)
{
    openIdle();
    EXPECT_TRUE(screen()->isButtonAvailable(CommonMenuFMTask::kButtonKindBack)) << "tab 0 has rooms";
    h.press(kRight);
    ASSERT_TRUE(untilIdle());
    ASSERT_EQ(rows()->itemCount, 0);
    ASSERT_FALSE(screen()->listFocus);
    EXPECT_FALSE(screen()->isButtonAvailable(CommonMenuFMTask::kButtonKindBack));
    for (int32_t kind : {CommonMenuFMTask::kButtonKindDecide, CommonMenuFMTask::kButtonKindKey2, CommonMenuFMTask::kButtonKindKey3})
        EXPECT_TRUE(screen()->isButtonAvailable(kind)) << kind;
    const size_t sounds = h.sounds.size();
    h.press(kBack);
    h.frames(5);
    EXPECT_EQ(screen()->exitReason, Screen::kExitNone);
    EXPECT_EQ(screen()->screenState, Screen::kIdle);
    EXPECT_EQ(h.soundCount(kSeCancel, sounds), 0);

    screen()->showPopup(Screen::kPopupNotice1);
    ASSERT_TRUE(h.runUntil([&] { return screen()->currentPopup() && screen()->currentPopup()->isOpen; }, 60));
    EXPECT_TRUE(screen()->isButtonAvailable(CommonMenuFMTask::kButtonKindBack)) << "the popup takes it";

    // No page before the first nor after it.
    EXPECT_EQ(screen()->requestPage(1), -2);
    EXPECT_EQ(screen()->requestPage(0), -1);
    EXPECT_EQ(screen()->requestPage(2), -1);
}

TEST_F(ClubSelectTest, RoomMakingLeavesForItsScreenUnlessAPopupIsOpen)
{
    openIdle();
    screen()->showPopup(Screen::kPopupNotice1);
    ASSERT_TRUE(h.runUntil([&] { return screen()->openIndex == Screen::kPopupNotice1; }, 60));
    screen()->onButton(CommonMenuFMTask::kButtonKindKey2, 0);
    screen()->onPressFinished("", Screen::kPressRoomMaking);
    EXPECT_EQ(screen()->exitReason, Screen::kExitNone);
    EXPECT_EQ(screen()->screenState, Screen::kIdle);

    screen()->showPopup(-1);
    ASSERT_TRUE(untilIdle());
    h.press(kRoomMaking);
    EXPECT_EQ(screen()->exitReason, Screen::kExitRoomMaking);
    ASSERT_TRUE(h.runUntil([&] { return seq->topId() == Screen::kScreenRoomMaking; }, 240));
}

TEST_F(ClubSelectTest, AChosenRoomWaitsForTheMatchingThenStartsTheClubSearchAndGoesToTheWait)
{
    clubRuleFamily = 2;
    openIdle();
    h.press(kDown);
    ASSERT_TRUE(untilIdle()) << "the cursor has come onto the first row";
    face.kit.script.frames = support::ScriptedBusy::kForever;
    face.kit.script.begin();  // an earlier operation still runs
    const size_t sounds = h.sounds.size();
    h.press(kDecide);
    EXPECT_EQ(h.soundCount(kSeDecide, sounds), 1);
    EXPECT_FALSE(screen()->inputEnabled);
    ASSERT_TRUE(h.runUntil([&] { return screen()->screenState == Screen::kChosenWait; }, 120));
    EXPECT_EQ(screen()->exitReason, Screen::kExitRoomChosen);
    h.frames(60);
    EXPECT_EQ(screen()->screenState, Screen::kChosenWait) << "the matching object is busy";
    EXPECT_EQ(face.count("rule 2"), 0);

    face.kit.script.left = 0;
    face.kit.script.frames = 0;
    ASSERT_TRUE(h.runUntil([&] { return seq->topId() == Screen::kScreenClubWait; }, 240));
    EXPECT_EQ(face.count("rule 2"), 1) << "one club search of the room's family";
    ASSERT_GE(face.calls.size(), 2u);
    EXPECT_EQ(face.calls[face.calls.size() - 2], "kind 1");
    ASSERT_TRUE(h.runUntil([&] { return dynamic_cast<InternetClubMatchingTask*>(seq->currentScreen()); }, 60));
    EXPECT_EQ(dynamic_cast<InternetClubMatchingTask*>(seq->currentScreen())->searchArmed, 1)
        << "the wait takes the search";
}

// Every wait of the screen on the network side ends at rest with the notice after 3600
// frames; one frame before, it still waits.
TEST_F(ClubSelectTest, WaitsOnTheNetworkEndAfterAMinute)
{
    struct Case {
        const char* name;
        int32_t state;
        bool network;  // hold the network manager, else the matching object
    };
    const Case cases[] = {
        {"entered", Screen::kEntered, true},   {"matching", Screen::kWaitMatching, false},
        {"loading", Screen::kLoading, true},   {"closing", Screen::kClosingWait, true},
        {"showing", Screen::kShowing, true},   {"chosen", Screen::kChosenWait, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        openIdle();
        holdBusy(c.network);
        screen()->inputEnabled = 0;
        screen()->screenState = c.state;
        screen()->waitFrames = 0;
        h.frames(Screen::kWaitBoundFrames - 1);
        EXPECT_EQ(screen()->screenState, c.state);
        h.frame();
        EXPECT_EQ(screen()->screenState, Screen::kIdle);
        EXPECT_TRUE(screen()->inputEnabled);
        EXPECT_EQ(screen()->exitReason, Screen::kExitNone);
        ASSERT_TRUE(h.runUntil([&] { return screen()->openIndex == Screen::kPopupTimedOut; }, 120)) << "the notice";
        releaseBusy();
    }
}

// The waiting logo covers the entry's wait alone: a later wait on the network side (a
// reload's, a tab change's, a chosen room's wait for the matching object) opens no popup
// however long it lasts short of the bound, and the screen goes on once the wait ends.
TEST_F(ClubSelectTest, OnlyTheEntryOpensTheWaitingLogo)
{
    struct Case {
        const char* name;
        std::vector<uint32_t> presses;
        bool network;  // hold the network manager, else the matching object
        int32_t waiting;  // the state that waits
    };
    const Case cases[] = {
        {"reload", {kReload}, true, Screen::kLoading},
        {"tab change", {kRight}, true, Screen::kLoading},
        {"tab change, matching", {kLeft}, false, Screen::kWaitMatching},
        {"chosen room", {kDown, kDecide}, false, Screen::kChosenWait},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        openIdle();
        holdBusy(c.network);
        for (uint32_t bits : c.presses) {
            h.press(bits);
            h.frames(20);
        }
        bool opened = false;
        for (int frame = 0; frame < 900; ++frame) {
            h.frame();
            opened = opened || screen()->openIndex >= 0;
        }
        EXPECT_EQ(screen()->screenState, c.waiting);
        EXPECT_FALSE(opened) << "no popup over a later wait";
        releaseBusy();
        if (c.waiting == Screen::kChosenWait) {
            ASSERT_TRUE(h.runUntil([&] { return seq->topId() == Screen::kScreenClubWait; }, 240));
            openList();  // the next case starts from a fresh list
        } else {
            ASSERT_TRUE(untilIdle()) << "the screen goes on once the wait ends";
        }
    }
}

// The rule rows keep what they show while the network manager is busy (after a tab change,
// a reload or a move into the list asked for them again) and are written again once it is
// idle: they never go blank.
TEST_F(ClubSelectTest, TheRuleRowsStayShownWhileTheManagerIsBusy)
{
    struct Case {
        const char* name;
        uint32_t press;
    };
    const Case cases[] = {{"tab change", kRight}, {"reload", kReload}, {"into the list", kDown}};
    for (const int32_t family : {1, 2}) {
        clubRuleFamily = family;
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << c.name << ", family " << family);
            openIdle();
            const int shown = rulesShown();
            ASSERT_GT(shown, 0);
            network.held = true;
            h.press(c.press);
            int fewest = shown;
            for (int frame = 0; frame < 300; ++frame) {
                h.frame();
                fewest = std::min(fewest, rulesShown());
            }
            EXPECT_EQ(fewest, shown) << "the rows stayed shown";
            network.held = false;
            ASSERT_TRUE(untilIdle());
            EXPECT_EQ(rulesShown(), shown);
            EXPECT_FALSE(screen()->ruleTextsDirty) << "written again once the manager is idle";
        }
    }
}

// The waits of one load count together: a manager busy for most of the bound, and then a
// matching object that stays busy, still end within one bound with the notice.
TEST_F(ClubSelectTest, TheWaitsOfOneLoadEndWithinOneBound)
{
    openIdle();
    screen()->inputEnabled = 0;
    screen()->screenState = Screen::kEntered;
    screen()->waitFrames = 0;
    network.held = true;
    h.frames(Screen::kWaitBoundFrames - 100);
    network.held = false;
    face.kit.script.frames = support::ScriptedBusy::kForever;
    face.kit.script.begin();
    ASSERT_TRUE(h.runUntil([&] { return screen()->screenState == Screen::kWaitMatching; }, 5));
    EXPECT_TRUE(h.runUntil([&] { return screen()->openIndex == Screen::kPopupTimedOut; }, 220))
        << "the second wait goes on from the first one's count";
    EXPECT_EQ(screen()->screenState, Screen::kIdle);
    face.kit.script.left = 0;
    face.kit.script.frames = 0;
}

// Pointer hits by area: rows 0-4, the tab areas 5 and 6, the panel area 7, the arrows 8 and
// 9; anything else is no area of the screen.
TEST_F(ClubSelectTest, PointerHitsActByAreaAndOutOfRangeHitsDoNothing)
{
    struct Case {
        const char* name;
        bool listFocus;
        int32_t area;
        int32_t event;
        bool focusAfter;
        int32_t tabAfter;
        int32_t cursorAfter;  // -2: not checked
        int sounds;
    };
    const Case cases[] = {
        // The focus comes to the list (a sound), then the cursor onto the row (another).
        {"row onto the list", false, 1, 1, true, 0, 1, 2},
        {"row without a room", false, 4, 1, true, 0, -2, 1},
        {"row past the rows", false, 5, 1, false, 0, -2, 0},
        {"tab right", false, 5, 3, false, 1, -2, 1},
        {"tab left", false, 6, 3, false, 5, -2, 1},
        {"tab area from the list", true, 5, 3, false, 0, -2, 1},
        {"panel area", true, 7, 1, false, 0, -2, 1},
        {"panel area from the panel", false, 7, 1, false, 0, -2, 0},
        {"down arrow", true, 9, 1, true, 0, 1, 1},
        {"negative", true, -1, 3, true, 0, 0, 0},
        {"past the areas", true, 10, 3, true, 0, 0, 0},
        {"far past", true, 100, 3, true, 0, 0, 0},
        {"far past from the panel", false, 100, 3, false, 0, -2, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        openIdle();
        if (c.listFocus) h.press(kDown);
        ASSERT_TRUE(untilIdle());
        ASSERT_EQ(screen()->listFocus, c.listFocus);
        const size_t sounds = h.sounds.size();
        screen()->onListEvent(c.area, c.event);
        EXPECT_EQ(screen()->listFocus, c.focusAfter);
        EXPECT_EQ(screen()->tab, c.tabAfter);
        if (c.cursorAfter != -2) {
            EXPECT_EQ(rows()->cursor, c.cursorAfter);
        }
        EXPECT_EQ(int(h.sounds.size() - sounds), c.sounds);
    }
}

TEST_F(ClubSelectTest, RowsShowMembersOnlyForACapacityOfOneToNineAndFewerThanTenMembers)
{
    openIdle();
    struct Case {
        int32_t members;
        int32_t capacity;
        const char16_t* text;
    };
    const Case cases[] = {
        {3, 4, u"3/4"}, {0, 0, u""}, {1, 10, u""}, {10, 4, u""}, {9, 9, u"9/9"}, {0, 1, u"0/1"},
        {-1, 4, u""},  // none
        {3, -1, u""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.members << "/" << c.capacity);
        rows()->setCellValue(0, ClubSelectList::kMembers, c.members);
        rows()->setCellValue(0, ClubSelectList::kCapacity, c.capacity);
        rows()->refreshRow(0);
        EXPECT_EQ(std::u16string(rows()->rows[0].memberText), std::u16string(c.text));
    }
    EXPECT_EQ(rows()->rows[0].capacity, ClubRoomRow::kNone);
}

TEST_F(ClubSelectTest, RowRecordsTakeValuesAndTextsByKindAndColumn)
{
    openIdle();
    ClubSelectList& list = *rows();
    // A placeholder row: its name, zero values, the near mark, no member text.
    EXPECT_EQ(std::u16string(list.rows[1].name), u"いいい");
    EXPECT_EQ(std::u16string(list.rows[2].name), u"ううう");
    EXPECT_EQ(list.rows[0].capacity, 0);
    EXPECT_EQ(list.rows[0].distanceClass, 0u);

    struct Case {
        int32_t kind;
        int32_t value;
        uint32_t ClubRoomRow::*word;
        uint8_t ClubRoomRow::*byte;
        uint32_t stored;
    };
    const Case cases[] = {
        {ClubSelectList::kTagImage, 4, &ClubRoomRow::tagImage, nullptr, 4},
        {ClubSelectList::kTagImage, -3, &ClubRoomRow::tagImage, nullptr, 0},
        {ClubSelectList::kLatency, 120, &ClubRoomRow::latency, nullptr, 120},
        {ClubSelectList::kLatency, -1, &ClubRoomRow::latency, nullptr, 0},
        {ClubSelectList::kLatencyFilter, 1, nullptr, &ClubRoomRow::latencyFilter, 1},
        {ClubSelectList::kLatencyFilter, -1, nullptr, &ClubRoomRow::latencyFilter, 0},
        {ClubSelectList::kDistanceClass, 3, &ClubRoomRow::distanceClass, nullptr, 3},
        {ClubSelectList::kDistanceClass, -1, &ClubRoomRow::distanceClass, nullptr, 0},
        {ClubSelectList::kMembers, -1, nullptr, &ClubRoomRow::members, 255},
        {ClubSelectList::kCapacity, -7, nullptr, &ClubRoomRow::capacity, 255},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.kind << " " << c.value);
        list.rows[5].tagImage = list.rows[5].latency = list.rows[5].distanceClass = 77;
        list.rows[5].latencyFilter = list.rows[5].members = list.rows[5].capacity = 77;
        list.setCellValue(5, c.kind, c.value);
        EXPECT_EQ(c.word ? list.rows[5].*c.word : list.rows[5].*c.byte, c.stored);
    }
    // Kinds 1, 4, 5 and unknown kinds change nothing.
    const ClubRoomRow before = list.rows[5];
    for (int32_t kind : {1, 4, 5, 9, -1}) list.setCellValue(5, kind, 9);
    EXPECT_EQ(std::memcmp(&before, &list.rows[5], sizeof before), 0);

    list.setCellText(5, 0, u"ABCDEFGHIJKLMNOPQRSTUVWXY");  // 25 units
    EXPECT_EQ(std::u16string(list.rows[5].name), u"ABCDEFGHIJKLMNOPQRS");
    list.setCellText(5, 1, u"second");
    EXPECT_EQ(std::u16string(list.rows[5].text2), u"second");
    const ClubRoomRow named = list.rows[5];
    list.setCellText(5, 2, u"third");
    EXPECT_EQ(std::memcmp(&named, &list.rows[5], sizeof named), 0) << "column 2 is not written";

    // Data indices outside the twenty records are refused: nothing of the list changes.
    std::vector<uint8_t> all(sizeof list);
    std::memcpy(all.data(), static_cast<const void*>(&list), sizeof list);
    for (int32_t index : {-1, 20, 21, 40}) {
        list.setCellText(index, 0, u"outside");
        list.setCellValue(index, ClubSelectList::kMembers, 3);
        EXPECT_FALSE(list.isRowFlagged(index));
        EXPECT_EQ(list.rowType(index, false), 0);
    }
    EXPECT_EQ(std::memcmp(all.data(), static_cast<const void*>(&list), sizeof list), 0);

    list.rows[6].panelState = 2;
    EXPECT_TRUE(list.isRowFlagged(6));
    EXPECT_EQ(list.rowType(6, false), 2);
    EXPECT_EQ(list.rowType(6, true), 1);
    list.rows[6].panelState = 9;
    EXPECT_EQ(list.rowType(6, false), 0) << "above 4 reads as 0";
}

// Rows past the rooms are blanked through the first three value kinds: the name and the
// second text emptied, no tag picture, no members; the capacity and the other values stay.
TEST_F(ClubSelectTest, BlankingTheRowsPastTheRoomsLeavesTheCapacityAndLaterKinds)
{
    openIdle();
    ClubSelectList& list = *rows();
    ASSERT_EQ(list.itemCount, 3);
    ASSERT_EQ(list.scroll, 0);
    for (const int32_t index : {3, 4}) {
        list.setCellText(index, 0, u"room");
        list.setCellText(index, 1, u"second");
        list.setCellValue(index, ClubSelectList::kTagImage, 4);
        list.setCellValue(index, ClubSelectList::kMembers, 3);
        list.setCellValue(index, ClubSelectList::kCapacity, 4);
        list.setCellValue(index, ClubSelectList::kLatency, 120);
        list.setCellValue(index, ClubSelectList::kLatencyFilter, 1);
        list.setCellValue(index, ClubSelectList::kDistanceClass, 3);
    }
    list.redrawRows();
    for (const int32_t index : {3, 4}) {
        SCOPED_TRACE(index);
        const ClubRoomRow& row = list.rows[index];
        EXPECT_EQ(std::u16string(row.name), u"");
        EXPECT_EQ(std::u16string(row.text2), u"");
        EXPECT_EQ(row.tagImage, 0u);
        EXPECT_EQ(row.members, ClubRoomRow::kNone);
        EXPECT_EQ(row.capacity, 4) << "the capacity stays";
        EXPECT_EQ(row.latency, 120u);
        EXPECT_EQ(row.latencyFilter, 1);
        EXPECT_EQ(row.distanceClass, 3u);
    }
    EXPECT_EQ(std::u16string(list.rows[2].name), u"ううう") << "a room's row is not blanked";
}

TEST_F(ClubSelectTest, TheEmptyMessageWaitsForALoad)
{
    openList();
    EXPECT_FALSE(rows()->loaded);
    EXPECT_EQ(rows()->itemCount, 0);
    rows()->refreshRow(0);
    EXPECT_FALSE(rows()->emptyMessageShown()) << "no rows, but not loaded yet";
    ASSERT_TRUE(untilIdle());
    h.press(kLeft);
    ASSERT_TRUE(untilIdle());
    EXPECT_TRUE(rows()->emptyMessageShown());
    h.press(kRight);
    ASSERT_TRUE(untilIdle());
    EXPECT_FALSE(rows()->emptyMessageShown()) << "cleared once rooms are there";
}

// The list buffer the screen gives the ranking manager (64 lists, ready word 2) is its own:
// a buffer that was there stays its owner's, and no request writes into the screen's once it
// is freed.
TEST_F(ClubSelectTest, TheRankingBufferIsTheScreensAndNoRequestOutlivesIt)
{
    NetworkRankingManager* manager = network.rankingList;
    ASSERT_NE(manager, nullptr);
    std::vector<RankingList> earlier(NetworkRankingManager::kLists);
    manager->listBuffer = earlier.data();
    manager->ready = 1;
    manager->state = NetworkRankingManager::kRequested;  // a request for the earlier buffer

    openIdle();
    EXPECT_EQ(sizeof(RankingList) * Screen::kRankingLists, 93440u);
    ASSERT_NE(manager->listBuffer, nullptr);
    EXPECT_NE(manager->listBuffer, earlier.data());
    EXPECT_EQ(manager->ready, 2);
    EXPECT_EQ(manager->state, NetworkRankingManager::kIdle) << "the request for the buffer before is dropped";

    // A request into the screen's buffer is under way when the screen goes.
    manager->ready = 1;
    manager->state = NetworkRankingManager::kRequested;
    h.press(kBack);
    ASSERT_TRUE(h.runUntil([&] { return seq->topId() != kListScreen && !screen(); }, 240));
    h.frames(2);
    EXPECT_EQ(manager->listBuffer, nullptr);
    EXPECT_EQ(manager->ready, 0);
    // The answer comes: nothing is written (under ASan a write into the freed buffer fails).
    manager->ready = 1;
    manager->update();
    EXPECT_EQ(manager->state, NetworkRankingManager::kIdle);
}

} // namespace
} // namespace internet_club_select_task_test
