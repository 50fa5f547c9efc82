// The pause and result menus: which items a kind shows, the keys of a local menu, and two
// linked cabinets agreeing on the opener, following its cursor and ignoring what a peer may
// not say; a result menu over a layout reporting its item however early it is decided.
#include "MatchMenuTestSupport.h"

#include "match/MatchMenus.h"
#include "presentation/PauseMenu.h"
#include "formats/NarcWriter.h"
#include "formats/SwifJson.h"
#include "graphic/DrawList.h"
#include "graphic/Flitmark/Allocator.h"
#include "presentation/PauseMenuFlitmarkScenePlayer.h"
#include "presentation/PauseMenuItemTask.h"
#include "runtime/FileArchive.h"
#include "runtime/ResDat.h"
#include "support/AssetRootFixture.h"
#include "support/MenuLayoutJson.h"
#include "support/ScopedNetworkManager.h"

#include "graphic/Flitmark/ImageCast.h"
#include "graphic/Flitmark/Layer.h"
#include "graphic/FlitmarkCastOps.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace pause_menu_test {

namespace {

// The task, resource and file systems ended and started again: the next case reads its
// archives afresh.
void restartSystems()
{
    taskSystemTerm();
    resDatSystemTerm();
    fileSystemTerm();
    fileSystemInit();
    resDatSystemInit();
    taskSystemInit();
}

using namespace menutest;
using Nubi::PauseMenu;
using Nubi::PauseMenuFlitmarkScenePlayer;
namespace NP = Nubi::NetPlay;

constexpr uint32_t kKey0 = ::Input::kButtonKey0;
constexpr uint32_t kKey7 = ::Input::kButtonKey7;
constexpr uint32_t kUp = ::Input::kButtonUp;
constexpr uint32_t kDown = ::Input::kButtonDown;

class PauseMenuFixture : public AssetRootFixture {
protected:
    void SetUp() override
    {
        AssetRootFixture::SetUp();
        startMenuTest();
    }
    void TearDown() override
    {
        a.reset();
        b.reset();
        taskSystemTerm();
        taskSystemInit();
        std::memset(::Input::inputPlayerStates, 0, sizeof ::Input::inputPlayerStates);
        AssetRootFixture::TearDown();
    }
    void frame()
    {
        taskManagerUpdate();
        taskDeleteDead();
        for (auto* c : {a.get(), b.get()})
            if (c) c->pump();
        pressFor(0, 0, 0, 0);
    }
    void frames(int n)
    {
        for (int i = 0; i < n; ++i) frame();
    }
    // A scene of this process with its menu (no link).
    PauseMenu* localMenu()
    {
        scene = new StillScene(nullptr);
        return new PauseMenu(scene);
    }
    // Two linked cabinets, each with its menu.
    void link()
    {
        a = std::make_unique<Cabinet>(0, 2);
        b = std::make_unique<Cabinet>(1, 2);
        support::pairLoop(a->matching, b->matching);
        menuA = new PauseMenu(a->scene);
        menuA->useExchange(a->exchange.get());
        menuB = new PauseMenu(b->scene);
        menuB->useExchange(b->exchange.get());
    }

    StillScene* scene = nullptr;
    std::unique_ptr<Cabinet> a, b;
    PauseMenu* menuA = nullptr;
    PauseMenu* menuB = nullptr;
};

TEST(PauseMenuKinds, ItemsLabelsAndTheHiddenReplayItem)
{
    struct Case {
        int kind;
        std::vector<int> items;
        bool network;
        int time;
    };
    const Case cases[] = {
        {0, {1, 7}, false, 0},           {24, {1, 8, 2, 3, 7}, false, 0}, {27, {1, 2, 3, 7}, false, 0},
        {28, {1, 2, 3, 7, 20}, true, 0}, {35, {12, 13, 11}, false, 0},    {39, {1, 17, 16, 7, 20}, true, 30},
        {42, {1, 16}, true, 20},         {44, {1, 19, 20}, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        const Nubi::Menu::MenuKind* k = Nubi::Menu::menuKind(c.kind);
        ASSERT_NE(k, nullptr);
        ASSERT_EQ(k->count, c.items.size());
        for (size_t i = 0; i < c.items.size(); ++i) EXPECT_EQ(k->items[i], c.items[i]);
        EXPECT_EQ(k->result != 0, c.network);
        EXPECT_EQ(k->time, c.time);
    }
    EXPECT_EQ(Nubi::Menu::menuKind(-1), nullptr);
    EXPECT_EQ(Nubi::Menu::menuKind(45), nullptr);
}

TEST_F(PauseMenuFixture, LabelsByItemAndTheReplayItemThatCannotBeSaved)
{
    PauseMenu* menu = localMenu();
    menu->open(0, 27, 0);
    // Item id -> picture; item 20 has its own panel.
    const int labels[][2] = {{1, 0}, {2, 2}, {3, 3}, {4, 5}, {7, 4}, {8, 1}, {9, 6}, {16, 14}, {17, 15}, {19, 17}, {20, -1}};
    for (const auto& l : labels) EXPECT_EQ(menu->labelPattern(l[0]), l[1]) << "item " << l[0];
    // After a local match (kind 28, mode 2) the first item plays the match again: it reads
    // "RETRY" (picture 1), as item 8 does, which starts over too; not "MAIN MENU" (picture 5,
    // item 4's, which leaves the scene), nor item 12's picture, which goes on watching a
    // replay where it stopped.
    menu->close();
    menu->open(0, 28, 0);
    EXPECT_EQ(menu->labelPattern(1), menu->labelPattern(8));
    EXPECT_EQ(menu->labelPattern(1), 1);
    EXPECT_NE(menu->labelPattern(1), menu->labelPattern(12));
    Nubi::Menu::ChoiceContext local;
    local.menuMode = Nubi::Menu::menuKind(28)->mode;
    const Nubi::Menu::Choice again = Nubi::Menu::chooseItem(1, local);
    EXPECT_EQ(again.step, Nubi::Menu::Step::Resume) << "the scene stays and plays on";
    EXPECT_TRUE(again.restartMatch);
    EXPECT_EQ(menu->shownItemCount(), 5);
    menu->replayHidden = 1;
    EXPECT_EQ(menu->shownItemCount(), 4);
    EXPECT_EQ(menu->itemAt(3), 7);
    EXPECT_EQ(menu->itemAt(4), 0) << "the replay item is not offered";
}

TEST_F(PauseMenuFixture, Key7ResumesThroughTheFirstItemAndReleasesTheGroups)
{
    PauseMenu* menu = localMenu();
    scene->menuOpen(0, 27);
    EXPECT_TRUE(scene->menu.open);
    EXPECT_GT(taskPauseCount(0, 2), 0) << "the play is frozen";
    EXPECT_GT(taskPauseCount(0, 7), 0);
    EXPECT_EQ(taskPauseCount(0, 1), 0) << "the menu itself runs";
    frame();
    ASSERT_EQ(menu->state, PauseMenu::kRun);
    pressFor(0, kDown, kDown, kDown);
    frame();
    EXPECT_EQ(menu->cursor, 1);
    pressFor(0, kKey7, 0, kKey7);
    frames(3);
    EXPECT_EQ(menu->cursor, 0);
    EXPECT_EQ(menu->decidedItem, 1);
    EXPECT_EQ(scene->menu.chosen, 1) << "the scene reads the first item";
    scene->menuClose();
    EXPECT_EQ(menu->state, PauseMenu::kClosing);
    for (int g = 2; g <= 7; ++g) EXPECT_EQ(taskPauseCount(0, g), 0) << "group " << g;
}

// Play asks the stick for a firm push before up counts; the menu reads it as menus do, and
// closing it hands play the firm reading back.
TEST_F(PauseMenuFixture, TheMenuReadsTheStickAsMenusDoAndPlayGetsItsFirmUpBack)
{
    const bool owned = ::Input::InputPf::instance() == nullptr;
    ::Input::InputPf* input = owned ? ::Input::InputPf::create() : ::Input::InputPf::instance();
    ASSERT_NE(input, nullptr);
    PauseMenu* menu = localMenu();
    input->setUpThresholdMode(1);
    scene->menuOpen(0, 27);
    EXPECT_EQ(input->upThresholdMode(), 0) << "the open menu";
    frame();
    scene->menuClose();
    EXPECT_EQ(input->upThresholdMode(), 1) << "play again";
    (void)menu;
    if (owned) ::Input::InputPf::destroy();
}

TEST_F(PauseMenuFixture, HeldKeysStopAtTheEndsAndFreshPressesWrap)
{
    PauseMenu* menu = localMenu();
    menu->open(0, 24, 0);  // five items
    frame();
    struct Step {
        uint32_t trigger, repeat;
        int expected;
    };
    const Step steps[] = {
        {0, kUp, 0},         // held up at the top stays
        {kUp, kUp, 4},       // a fresh up wraps to the last
        {0, kDown, 4},       // held down at the bottom stays
        {kDown, kDown, 0},   // a fresh down wraps to the first
        {0, kDown, 1},       // held down moves on inside the list
    };
    for (const Step& s : steps) {
        pressFor(0, s.trigger, s.repeat, s.repeat);
        frame();
        EXPECT_EQ(menu->cursor, s.expected);
    }
    EXPECT_EQ(menu->decidedItem, 0);
    pressFor(0, kKey0, 0, kKey0);
    frame();
    EXPECT_EQ(menu->decidedItem, 8) << "key 0 decides the item under the cursor";
}

TEST_F(PauseMenuFixture, SimultaneousPausesAgreeOnTheEarlierFrameThenTheSmallerPlayer)
{
    struct Case {
        uint32_t frameA, frameB;
        int expected;
    };
    for (const Case& c : {Case{100, 100, 0}, Case{120, 100, 1}, Case{90, 100, 0}}) {
        SCOPED_TRACE(testing::Message() << c.frameA << " vs " << c.frameB);
        link();
        // Each machine's own player pauses in the same frame.
        menuA->open(0, 27, c.frameA);
        menuB->open(1, 27, c.frameB);
        frames(6);
        EXPECT_EQ(menuA->state, PauseMenu::kRun);
        EXPECT_EQ(menuB->state, PauseMenu::kRun);
        EXPECT_EQ(menuA->player, c.expected);
        EXPECT_EQ(menuB->player, c.expected);
        EXPECT_EQ(a->exchange->pauseAnnouncement(0).openerPlusOne, 0) << "the table is spent";
        a.reset();
        b.reset();
        taskSystemTerm();
        taskSystemInit();
    }
}

TEST_F(PauseMenuFixture, AnAnnouncementOpensThePeersMenuAndItFollowsTheOpenersCursor)
{
    link();
    a->scene->pauseMenuService = menuA;
    menuA->open(0, 27, 50);
    frame();
    EXPECT_EQ(b->exchange->pendingPauseOpener(), 0) << "the peer sees who paused";
    menuB->open(b->exchange->pendingPauseOpener(), 27, 52);
    frames(4);
    ASSERT_EQ(menuB->state, PauseMenu::kRun);
    EXPECT_TRUE(menuA->isController());
    EXPECT_FALSE(menuB->isController());
    pressFor(0, kDown, kDown, kDown);
    frames(2);
    EXPECT_EQ(menuA->cursor, 1);
    EXPECT_EQ(menuB->cursor, 1) << "the watcher follows";
    pressFor(0, kKey0, 0, kKey0);
    frames(4);
    EXPECT_EQ(menuA->decidedItem, 2);
    EXPECT_EQ(menuB->decidedItem, 2) << "both end on the opener's choice";
    EXPECT_EQ(a->scene->menu.chosen, 2);
    EXPECT_EQ(b->scene->menu.chosen, 2);
}

TEST_F(PauseMenuFixture, HostileMenuMessagesChangeNothing)
{
    link();
    // Nobody leads: no command may claim to.
    a->matching.host = 5;
    b->matching.host = 5;
    menuB->open(0, 27, 10);
    menuB->state = PauseMenu::kBuild;  // the agreement is another test's
    frame();
    ASSERT_FALSE(menuB->isController());
    const NP::Message hostile[] = {
        NP::buildMenuCommand(7, 1, 1, true, true),   // a slot outside the match
        NP::buildMenuCommand(0, 1, 9, false, true),  // cursor past the items
        NP::buildMenuCommand(0, 1, 9, true, true),
        NP::buildMenuCommand(1, 1, 2, true, true),   // the watcher's own slot, not the opener's
    };
    for (const NP::Message& m : hostile) b->matching.deliver(0, bytesOf(m));
    frames(2);
    EXPECT_EQ(menuB->cursor, 0);
    EXPECT_EQ(menuB->decidedItem, 0);
    // A result menu follows only the leading machine, whatever the message says of itself.
    menuB->close();
    menuB->open(1, 28, 0);
    frame();
    for (const NP::Message& m : {NP::buildMenuCommand(0, 1, 7, true, true), NP::buildMenuCommand(0, 1, 99, true, true)})
        b->matching.deliver(0, bytesOf(m));
    frames(2);
    EXPECT_EQ(menuB->decidedItem, 0) << "forged leader byte and item 99 are ignored";
    EXPECT_EQ(menuB->remoteItem, 0);
    // The same item from the leader is followed.
    b->matching.host = 0;
    b->matching.deliver(0, bytesOf(NP::buildMenuCommand(0, 1, 7, true, false)));
    frames(2);
    EXPECT_EQ(menuB->decidedItem, 7);
    // An announcement naming an opener outside the match is dropped.
    b->matching.deliver(0, bytesOf(NP::buildPauseAnnouncement(0, 5, 3)));
    EXPECT_EQ(b->exchange->pauseAnnouncement(0).openerPlusOne, 0);
    EXPECT_GE(b->exchange->dropCount(NP::Exchange::Drop::kBadTarget), 1u);
}

TEST_F(PauseMenuFixture, ALostPeerEndsTheAgreementAndTheCountdownAndItems1And17Refuse)
{
    link();
    a->matching.machines = 0;  // the peer has gone
    menuA->open(0, 27, 10);
    frames(3);
    EXPECT_EQ(menuA->state, PauseMenu::kRun) << "the agreement does not wait for a machine that left";
    menuA->close();
    frame();
    SoundLog sounds;
    menuA->open(0, 39, 0);  // timed result menu
    frames(3);
    EXPECT_TRUE(menuA->timedOut);
    EXPECT_TRUE(menuA->isRefused(1));
    EXPECT_TRUE(menuA->isRefused(17));
    pressFor(0, kKey0, 0, kKey0);
    frame();
    EXPECT_EQ(menuA->decidedItem, 0);
    EXPECT_TRUE(sounds.played(33));
    pressFor(0, kDown, kDown, kDown);
    frame();
    pressFor(0, kDown, kDown, kDown);
    frame();
    pressFor(0, kKey0, 0, kKey0);
    frame();
    EXPECT_EQ(menuA->decidedItem, 16) << "other items are still chosen";
}

// The menus' archive with a result-menu layout of two plain items and the replay item: the
// index layer comes in over 10 frames and goes out over 12, a panel's press takes 6; with
// `withoutOut` neither the index layer nor the panels have their way out, nor the press; with
// `withTime` the countdown's layer is there too; `introFrames` sets the index layer's way in
// and `indexLayer` its name (the one that frames the kind's count of plain items).
std::vector<uint8_t> resultMenuArchive(bool withoutOut, bool withTime = false, int introFrames = 10,
                                       const std::string& indexLayer = "pause_index_2", bool withBalloon = false)
{
    std::vector<std::pair<std::string, int>> index = {{"in", introFrames}, {"loop", 20}};
    std::vector<std::pair<std::string, int>> panel = {{"in_on", 4}, {"in_off", 4}, {"on", 4}, {"off", 4},
                                                      {"loop_on", 8}, {"loop_off", 8}};
    if (!withoutOut) {
        index.push_back({"out", 12});
        for (const char* name : {"press", "out_on", "out_off"}) panel.push_back({name, name[0] == 'p' ? 6 : 12});
    }
    const std::string panelCasts = menuJsonPlainCast("pos", 1, 0, 0) + "," + menuJsonImageCast("font_on", 2, 1) +
                                   "," + menuJsonImageCast("label", 3, 18);
    std::string layers =
        menuJsonLayer(indexLayer, 0,
                      menuJsonPlainCast("lay_panel_1", 1, 0, -100) + "," + menuJsonPlainCast("lay_panel_2", 2, 0, 0) +
                          "," + menuJsonPlainCast("lay_replay", 3, 0, 100),
                      menuJsonAnimations(index)) +
        "," + menuJsonLayer("pause_panel", 1, panelCasts, menuJsonAnimations(panel)) + "," +
        menuJsonLayer("replay_panel", 2, panelCasts, menuJsonAnimations(panel));
    if (withTime) layers += "," + menuJsonLayer("time", 3, menuJsonPlainCast("time_pos", 4, 0, 0), menuJsonAnimations({{"in", 10}, {"out", 10}}));
    if (withBalloon)
        layers += "," + menuJsonLayer("pause_baloon", 4, menuJsonPlainCast("balloon", 5, 0, 0),
                                      menuJsonAnimations({{"in", 10}, {"loop", 30}, {"out", 10}}));
    swif::Layout layout;
    std::string error;
    EXPECT_TRUE(swif::layoutFromJson(menuJsonLayout("result_menu", layers), layout, error)) << error;
    Formats::NarcWriter narc;
    narc.add(swif::writeSwif(layout));
    return narc.build();
}

// A result menu over a layout of the menus' archive: the scene base opens it and reads what
// it reports.
class PauseMenuLayoutFixture : public PauseMenuFixture {
protected:
    void SetUp() override
    {
        PauseMenuFixture::SetUp();
        previousAllocator = Flitmark::setAllocator(&Flitmark::gameMemAllocator());
        resDatSystemInit();
    }
    void TearDown() override
    {
        taskSystemTerm();
        taskSystemInit();
        resDatSystemTerm();
        Flitmark::setAllocator(previousAllocator);
        PauseMenuFixture::TearDown();
    }
    PauseMenu* menuOver(bool withoutOut)
    {
        root.write("vost/Nubi/menu/vyn3_nubi_menu.narc", resultMenuArchive(withoutOut));
        return localMenu();
    }
    // The menus' archive with the page that frames `kind`'s plain items, the countdown's layer
    // and the balloon.
    void writeArchiveFor(int kind)
    {
        const Nubi::Menu::MenuKind* k = Nubi::Menu::menuKind(kind);
        int plain = 0;
        for (int i = 0; i < k->count; ++i) plain += k->items[i] != PauseMenu::kItemReplay;
        root.write("vost/Nubi/menu/vyn3_nubi_menu.narc",
                   resultMenuArchive(false, true, 10, "pause_index_" + std::to_string(plain), true));
    }
    // The cabinet's network manager in a running match over `connection`.
    static void connect(Cabinet& cabinet, int32_t connection)
    {
        cabinet.network.phase = NetworkManager::kPhaseRunning;
        cabinet.network.connectionOpen = 1;
        cabinet.network.connectionKind = connection;
    }
    // One frame as the game runs it: the tasks, then the draw list's frame end.
    void layoutFrame()
    {
        frame();
        drawListClearHeads();
    }

    Flitmark::MemoryAllocator* previousAllocator = nullptr;
};

// The club's result menu counts 30 seconds down for a play again. When it reaches 0 with the
// peer still there, the match's link is given up, once (both cabinets then leave as after an
// opponent that left); until then nothing is given up.
TEST_F(PauseMenuLayoutFixture, ATimedResultMenuGivesTheLinkUpWhenItsCountdownRunsOut)
{
    // The layout with its countdown's layer, read as each cabinet's menu is made.
    root.write("vost/Nubi/menu/vyn3_nubi_menu.narc", resultMenuArchive(false, true));
    link();
    a->network.phase = NetworkManager::kPhaseRunning;
    support::ScopedNetworkManager installed(&a->network);
    menuA->open(0, 39, 0);
    // 30 seconds of 61 frames, less the menu's way in.
    for (int f = 0; f < 30 * 61 - 120; ++f) layoutFrame();
    EXPECT_FALSE(menuA->timedOut);
    EXPECT_EQ(a->network.cancelMatchingCalls, 0u);
    int more = 0;
    while (!menuA->timedOut && more < 400) {
        layoutFrame();
        ++more;
    }
    ASSERT_TRUE(menuA->timedOut) << "the countdown never ran out";
    EXPECT_EQ(a->network.cancelMatchingCalls, 1u);
    for (int f = 0; f < 120; ++f) layoutFrame();
    EXPECT_EQ(a->network.cancelMatchingCalls, 1u) << "given up once";
}

// Over the internet a result menu shows its waiting balloon ("loop") while the matching
// object's wait flag stands, and sends it off ("out") when it closes; choosing play again
// (item 1, or item 17) tells the matching object, with the flag of item 1. Outside an
// internet match neither happens.
TEST_F(PauseMenuLayoutFixture, OverTheInternetPlayAgainIsToldAndTheBalloonShowsWhileTheOtherSideWaits)
{
    struct Case {
        const char* name;
        int32_t connection;
        int kind;
        int downs;  // cursor moves to the item
        int item;
        std::vector<std::pair<bool, bool>> told;
    };
    const Case cases[] = {
        {"item 1 over the internet", NetworkManager::kConnectionInternet, 40, 0, 1, {{true, true}}},
        {"item 17 over the internet", NetworkManager::kConnectionInternet, 39, 1, 17, {{true, false}}},
        {"item 1 over a local link", NetworkManager::kConnectionLocal, 40, 0, 1, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeArchiveFor(c.kind);
        link();
        connect(*a, c.connection);
        support::ScopedNetworkManager installed(&a->network);
        menuA->open(0, c.kind, 0);
        for (int f = 0; f < 40; ++f) layoutFrame();
        PauseMenuFlitmarkScenePlayer* p = menuA->mainPlayer();
        ASSERT_NE(p, nullptr);
        ASSERT_EQ(p->openState, PauseMenuFlitmarkScenePlayer::kOpen);
        Flitmark::LayerHandle balloon = p->findLayer("pause_baloon");
        ASSERT_TRUE(balloon);
        EXPECT_TRUE(balloon.get()->isHidden()) << "hidden while nothing waits";
        a->matching.pauseWaiting = true;
        layoutFrame();
        const bool internet = c.connection == NetworkManager::kConnectionInternet;
        EXPECT_EQ(balloon.get()->isHidden(), !internet);
        if (internet) {
            EXPECT_STREQ(balloon.get()->getCurrentAnimationName(), "loop");
        }
        for (int d = 0; d < c.downs; ++d) {
            pressFor(0, kDown, kDown, kDown);
            layoutFrame();
        }
        pressFor(0, kKey0, 0, kKey0);
        layoutFrame();
        EXPECT_EQ(menuA->decidedItem, c.item);
        for (int f = 0; f < 60 && a->scene->menu.chosen == 0; ++f) layoutFrame();
        EXPECT_EQ(a->scene->menu.chosen, c.item);
        EXPECT_EQ(a->matching.pauseRequests, c.told);
        if (internet) {
            EXPECT_STREQ(balloon.get()->getCurrentAnimationName(), "out") << "sent off as the menu closes";
        }
        menuA->close();
        balloon = Flitmark::LayerHandle();
        frames(2);
        a.reset();
        b.reset();
        restartSystems();
    }
}

// On the machine that follows (not the link's host) a linked result menu does what the leader
// chose: the follower's own play again, rematch or end is only his wish until the leader's
// choice comes (a play again is told to the peer, and the balloon says that he waits), while
// his own replay save is his alone (a play again he wished before it is taken back). A leader
// that has gone, or that leaves a menu without a countdown unanswered for 30 seconds, lets the
// follower's choice stand as his own.
TEST_F(PauseMenuLayoutFixture, AFollowersOwnChoiceWaitsForTheLeadersAndOnlyHisReplaySaveIsHisAlone)
{
    struct Case {
        const char* name;
        int kind;
        std::vector<int> downs;  // the follower's choices: cursor moves down from the first item, then Z
        bool leaderGone;
        int waitFrames;          // frames after his choice in which his scene must hear nothing
        int leaderItem;          // then the leader's choice (0: none comes)
        int chosen;              // what the follower's scene is told at last
        std::vector<std::pair<bool, bool>> told;
    };
    constexpr int kPatience = PauseMenu::kFollowerPatienceFrames;
    const Case cases[] = {
        {"REMATCH, then the leader ends", 39, {1}, false, 300, 16, 16, {{true, false}}},
        {"RETRY, then the leader rematches", 39, {0}, false, 300, 17, 17, {{true, true}, {true, false}}},
        {"REMATCH, then END: the wish is taken back", 39, {1, 2}, false, 300, 17, 17,
         {{true, false}, {false, false}, {true, false}}},
        {"SAVE REPLAY is his own", 39, {4}, false, 0, 0, 20, {}},
        {"RETRY, then SAVE REPLAY: the play again is taken back", 39, {0, 4}, false, 0, 0, 20,
         {{true, true}, {false, true}}},
        {"the leader gone: END is his own", 39, {2}, true, 0, 0, 16, {}},
        {"the league's menu without a countdown: QUIT stands after the patience", 38, {1}, false, kPatience - 60, 0,
         7, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeArchiveFor(c.kind);
        link();
        // Cabinet b plays slot 1; the link's host, which leads, is slot 0.
        connect(*b, NetworkManager::kConnectionInternet);
        support::ScopedNetworkManager installed(&b->network);
        if (c.leaderGone) b->matching.machines = 0;
        ASSERT_FALSE(b->matching.isHost());
        menuB->open(1, c.kind, 0);
        for (int f = 0; f < 40; ++f) layoutFrame();
        PauseMenuFlitmarkScenePlayer* p = menuB->mainPlayer();
        ASSERT_NE(p, nullptr);
        ASSERT_EQ(p->openState, PauseMenuFlitmarkScenePlayer::kOpen);
        for (int downs : c.downs) {
            for (int moves = 0; menuB->cursor != downs && moves < 8; ++moves) {
                const uint32_t key = menuB->cursor > downs ? ::Input::kButtonUp : kDown;
                pressFor(0, key, key, key);
                layoutFrame();
            }
            pressFor(0, kKey0, 0, kKey0);
            layoutFrame();
        }
        const int own = menuB->itemAt(c.downs.back());
        for (int f = 0; f < c.waitFrames; ++f) {
            layoutFrame();
            if (b->scene->menu.chosen != 0) break;
        }
        if (c.waitFrames > 0) {
            EXPECT_EQ(b->scene->menu.chosen, 0) << "the follower's own choice acted";
            EXPECT_EQ(menuB->decidedItem, 0);
            EXPECT_EQ(p->openState, PauseMenuFlitmarkScenePlayer::kOpen) << "his menu stays for the leader's choice";
            EXPECT_EQ(menuB->wish(), own);
            EXPECT_FALSE(p->findLayer("pause_baloon").get()->isHidden()) << "the balloon says that he waits";
        }
        if (c.leaderItem != 0)
            b->matching.deliver(0, bytesOf(NP::buildMenuCommand(0, 1, static_cast<uint8_t>(c.leaderItem), true, false)));
        for (int f = 0; f < 200 && b->scene->menu.chosen == 0; ++f) layoutFrame();
        EXPECT_EQ(b->scene->menu.chosen, c.chosen);
        EXPECT_EQ(menuB->itemAt(menuB->cursor), c.chosen) << "the decided item's panel plays the press";
        EXPECT_EQ(b->matching.pauseRequests, c.told);
        menuB->close();
        frames(2);
        a.reset();
        b.reset();
        restartSystems();
    }
}

// A replay save that outlasts the result menu's countdown gives the link up as the countdown
// runs out (the time to play again is over), except on a follower whose leader chose in time:
// that choice waits for the menu's return after the save, and is played on that link.
TEST_F(PauseMenuLayoutFixture, ASaveThatOutlastsTheCountdownKeepsTheLinkOnlyForALeaderWhoChoseInTime)
{
    struct Case {
        const char* name;
        int leaderItem;  // the leader's choice, come during the save (0: none)
        uint32_t cancels;
    };
    const Case cases[] = {
        {"nothing from the leader", 0, 1u},
        {"the leader's REMATCH came", 17, 0u},
        {"the leader's RETRY came", 1, 0u},
    };
    constexpr int kSaveReplayIndex = 4;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeArchiveFor(39);
        link();
        // Cabinet b plays slot 1 and follows the link's host.
        connect(*b, NetworkManager::kConnectionInternet);
        support::ScopedNetworkManager installed(&b->network);
        menuB->open(1, 39, 0);
        for (int f = 0; f < 40; ++f) layoutFrame();
        for (int moves = 0; menuB->cursor != kSaveReplayIndex && moves < 8; ++moves) {
            pressFor(0, kDown, kDown, kDown);
            layoutFrame();
        }
        pressFor(0, kKey0, 0, kKey0);
        layoutFrame();
        for (int f = 0; f < 200 && b->scene->menu.chosen == 0; ++f) layoutFrame();
        ASSERT_EQ(b->scene->menu.chosen, PauseMenu::kItemReplay);
        PauseMenuFlitmarkScenePlayer* p = menuB->mainPlayer();
        ASSERT_NE(p, nullptr);
        ASSERT_GT(p->secondsLeft, 0) << "saved while the countdown still ran";
        if (c.leaderItem != 0)
            b->matching.deliver(0, bytesOf(NP::buildMenuCommand(0, 1, static_cast<uint8_t>(c.leaderItem), true, false)));
        for (int f = 0; f < 31 * 61 && !p->countdownTimedOut; ++f) layoutFrame();
        ASSERT_TRUE(p->countdownTimedOut) << "the countdown never ran out";
        for (int f = 0; f < 10; ++f) layoutFrame();
        EXPECT_EQ(b->network.cancelMatchingCalls, c.cancels);
        menuB->close();
        frames(2);
        a.reset();
        b.reset();
        restartSystems();
    }
}

// The countdown is the time left once the menu stands open: a way in that lasts seconds takes
// none of it. It shows the full limit when the intro ends and loses its first second about 61
// frames later.
TEST_F(PauseMenuLayoutFixture, TheResultMenuCountdownStartsWhenItsIntroEnds)
{
    constexpr int kIntro = 200;  // more than three seconds of 61 frames
    const Nubi::Menu::MenuKind* kind = Nubi::Menu::menuKind(39);
    ASSERT_NE(kind, nullptr);
    int plain = 0;
    for (int i = 0; i < kind->count; ++i) plain += kind->items[i] != PauseMenu::kItemReplay;
    root.write("vost/Nubi/menu/vyn3_nubi_menu.narc",
               resultMenuArchive(false, true, kIntro, "pause_index_" + std::to_string(plain)));
    link();
    a->network.phase = NetworkManager::kPhaseRunning;
    support::ScopedNetworkManager installed(&a->network);
    menuA->open(0, 39, 0);
    const int limit = kind->time;
    ASSERT_GT(limit, 4);
    int frames = 0;
    while ((!menuA->mainPlayer() || menuA->mainPlayer()->openState != PauseMenuFlitmarkScenePlayer::kOpen) &&
           frames < kIntro + 100) {
        layoutFrame();
        ++frames;
    }
    PauseMenuFlitmarkScenePlayer* p = menuA->mainPlayer();
    ASSERT_NE(p, nullptr);
    ASSERT_EQ(p->openState, PauseMenuFlitmarkScenePlayer::kOpen) << "the menu never opened";
    ASSERT_GE(frames, kIntro) << "the intro was cut short";
    EXPECT_EQ(p->secondsLeft, limit) << "the countdown ran during the intro";
    EXPECT_TRUE(p->countdownRunning);
    // The frame that opened it may already count as the first of the 61.
    for (int f = 0; f < 59; ++f) layoutFrame();
    EXPECT_EQ(p->secondsLeft, limit);
    for (int f = 0; f < 2; ++f) layoutFrame();
    EXPECT_EQ(p->secondsLeft, limit - 1);
}

// The tournament's result menu (kind 20: next match, quit, save the replay) reports the item
// decided once its way out has played, whether the player decides while it is still coming in
// or after it has opened; a layout that lacks the way out does not keep it open for ever.
TEST_F(PauseMenuLayoutFixture, TheResultMenuReportsItsItemWhenEverItIsDecided)
{
    struct Case {
        const char* name;
        int decideAt;  // frames after opening (the first builds the menu)
        bool withoutOut;
        int earliest;  // frames after the decision before the report: the press, then the way out
    };
    const Case cases[] = {
        {"decided in the first frame of the intro", 2, false, 6 + 12},
        {"decided in the middle of the intro", 5, false, 6 + 12},
        {"decided once open", 40, false, 6 + 12},
        {"a layout without the way out, decided in the intro", 2, true, 0},
        {"a layout without the way out, decided once open", 40, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PauseMenu* menu = menuOver(c.withoutOut);
        ASSERT_NE(menu, nullptr);
        scene->menuOpen(0, 20);
        int reportedAfter = -1;
        for (int f = 1; f <= c.decideAt + 200 && reportedAfter < 0; ++f) {
            if (f == c.decideAt) pressFor(0, kKey0, 0, kKey0);
            layoutFrame();
            if (f == 1) { ASSERT_NE(menu->mainPlayer(), nullptr) << "the layout loads"; }
            if (scene->menu.chosen != 0) {
                EXPECT_EQ(scene->menu.chosen, 18) << "the first item: the next match";
                reportedAfter = f - c.decideAt;
            }
        }
        EXPECT_EQ(menu->decidedItem, 18);
        ASSERT_GE(reportedAfter, 0) << "the scene never hears of the decision";
        EXPECT_GE(reportedAfter, c.earliest) << "the report waits for the way out";
        EXPECT_LE(reportedAfter, 60);
        ASSERT_NE(menu->mainPlayer(), nullptr);
        EXPECT_EQ(menu->mainPlayer()->openState, Nubi::PauseMenuFlitmarkScenePlayer::kClosed);
        scene->menuClose();
        restartSystems();
    }
}

// The match's own menu layout: the item under the cursor stands out by its panel, the lit
// picture, and every other item shows the plain one; the mark moves with the cursor.
class GeneratedPauseMenu : public ::testing::Test {
protected:
    void SetUp() override
    {
        previousAllocator = Flitmark::setAllocator(&Flitmark::gameMemAllocator());
        fileSystemInit();
        resDatSystemInit();
        startMenuTest();
    }
    void TearDown() override
    {
        taskSystemTerm();
        taskSystemInit();
        resDatSystemTerm();
        fileSystemTerm();
        Flitmark::setAllocator(previousAllocator);
        std::memset(::Input::inputPlayerStates, 0, sizeof ::Input::inputPlayerStates);
    }
    void frames(int n, uint32_t repeat = 0)
    {
        for (int i = 0; i < n; ++i) {
            pressFor(0, repeat, repeat, repeat);
            repeat = 0;
            taskManagerUpdate();
            taskDeleteDead();
            drawListClearHeads();
        }
    }
    // The picture each shown item's panel shows now (-1: no panel).
    std::vector<int> panelPictures(PauseMenu* menu)
    {
        std::vector<int> shown;
        for (int i = 0; i < menu->shownItemCount(); ++i) {
            Flitmark::CastHandle panel = flitFindCast(menu->mainPlayer()->panels[i], "panel");
            Flitmark::ImageCast* image = panel ? Flitmark::asImageCast(panel.get()) : nullptr;
            shown.push_back(image ? image->cropIndex(0) : -1);
        }
        return shown;
    }

    Flitmark::MemoryAllocator* previousAllocator = nullptr;
};

TEST_F(GeneratedPauseMenu, TheItemUnderTheCursorShowsTheLitPanelTheOthersThePlainOne)
{
    // A pause menu (kind 27: four items) and a result menu after a local match (kind 28).
    for (int kind : {27, 28}) {
        SCOPED_TRACE(kind);
        auto* scene = new StillScene(nullptr);
        auto* menu = new PauseMenu(scene);
        menu->open(0, kind, 0);
        frames(60);
        ASSERT_NE(menu->mainPlayer(), nullptr) << "the layout loads";
        ASSERT_GE(menu->shownItemCount(), 3);
        std::vector<int> expected(static_cast<size_t>(menu->shownItemCount()), 1);
        expected[0] = 0;
        EXPECT_EQ(panelPictures(menu), expected) << "the first item is marked";
        // Two down: the mark goes with the cursor, also after the panels have settled.
        frames(1, kDown);
        frames(4);
        frames(1, kDown);
        frames(60);
        ASSERT_EQ(menu->cursor, 2);
        std::fill(expected.begin(), expected.end(), 1);
        expected[2] = 0;
        EXPECT_EQ(panelPictures(menu), expected) << "the third item is marked";
        menu->close();
        frames(2);
        TaskBase::kill(scene);
        frames(1);
    }
}

} // namespace

} // namespace pause_menu_test
