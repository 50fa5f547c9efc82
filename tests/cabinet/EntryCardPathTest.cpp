// The cabinet entry's card path against the game-server stand-in on loopback: a card player
// logs in, sees the profile, agrees, pays and starts; a new card registers; refused, failed,
// stalled and short answers end in their error notice within the network bound. Then the
// countdown time-ups of every choosing screen, with the system display counting, and the
// e-money notice.
#include "support/ArcadeSceneFixture.h"
#include "support/GameServerDocuments.h"
#include "support/KestoTestKeys.h"
#include "support/ScopedNetworkManager.h"

#include "cabinet/CabinetStartup.h"
#include "cabinet/Vyn3CreditFlitmarkPrjScene.h"
#include "cabinet/Vyn3KardModeFlitmarkPrjScene.h"
#include "cabinet/Vyn3KardPlInfoFlitmarkPrjScene.h"
#include "cabinet/Vyn3KardReadFlitmarkPrjScene.h"
#include "cabinet/Vyn3SystemDialog.h"
#include "cabinet/Vyn3SystemDisp.h"
#include "cabinet/clGameOver.h"
#include "cabinet/clVyn3Entry.h"
#include "kesto/gs/GsMain.h"
#include "menu/PopupLayer.h"
#include "runtime/shell/FrameLoop.h"
#include "runtime/shell/GameMain.h"
#include "runtime/shell/SystemStartupTask.h"
#include "runtime/Input.h"
#include "runtime/PlayerSaveFile.h"
#include "runtime/PlayerTable.h"
#include "runtime/UserIdManager.h"
#include "runtime/UserIdTable.h"
#include "platform/SysThread.h"

#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace entry_card_path_test {
namespace {

constexpr uint32_t kDecide = 0x01;
constexpr uint32_t kCancel = 0x02;
constexpr uint32_t kDown = 0x80;
constexpr uint32_t kCardId = 4321;
// The stand-in's answers take real time: while a request runs frames are paced so that an
// answer arrives well within the entry's 600-frame bound, as it would at 60 frames a second.
constexpr auto kFramePace = std::chrono::microseconds(250);

bool isStartGame(const standin::RecordedRequest& request)
{
    return request.frame.payload.find("\"start_game\":1") != std::string::npos;
}

class EntryCardPathTest : public ArcadeSceneFixture {
protected:
    std::string extraSettings() const override
    {
        return "game_server_port = " + std::to_string(server.port()) + "\ncard_id = " + std::to_string(kCardId) + "\n";
    }
    void SetUp() override
    {
        ASSERT_TRUE(server.start());
        documents = std::make_unique<standin::GameServerDocuments>(server);
        ArcadeSceneFixture::SetUp();
        manager = std::make_unique<KestoManager>();
        manager->update();
        ASSERT_NE(manager->gsClient, nullptr);
        manager->requestTimer = -1;  // no periodic request between the entry's own
        manager->serverOk = 1;       // the card choice is offered
        kestoManager = manager.get();
        beforeFrame = [this] {
            manager->update();
            for (int slot = 0; slot < KestoManager::kRequestSlots; ++slot) {
                if (manager->slotFree(slot)) continue;
                std::this_thread::sleep_for(kFramePace);
                break;
            }
        };
    }
    void TearDown() override
    {
        h.reset();
        for (auto& task : systemDispTasks) task.reset();
        beforeFrame = nullptr;
        kestoManager = nullptr;
        manager.reset();
        ArcadeSceneFixture::TearDown();
        server.stop();
    }

    clVyn3Entry* entry() const { return static_cast<clVyn3Entry*>(task); }
    int32_t state() const { return entry()->state(); }
    void startEntry() { start(SceneId::CabinetEntry, &clVyn3Entry::create); }

    // Before a row queues its scripted reply: the manager's own requests have had their
    // answers, its server check is held off and the server counts as up. The stand-in gives a
    // queued reply to whichever request it reads next, and the last row's failed request
    // brought the manager's server check 60 frames nearer: on a loaded machine that check
    // could still be on its way when the next row queued its reply, take that reply, and leave
    // the entry's own request the stand-in's ordinary answer (a new player of the card).
    void quietManager()
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        const auto busy = [&] {
            for (int slot = 0; slot < KestoManager::kRequestSlots; ++slot)
                if (!manager->slotFree(slot)) return true;
            return false;
        };
        while (busy() && std::chrono::steady_clock::now() < deadline) {
            manager->update();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        ASSERT_FALSE(busy()) << "the manager's requests never ended";
        manager->requestTimer = -1;
        manager->serverOk = 1;
    }
    // From the first choice to the card read, the card touched.
    void touchCard()
    {
        ASSERT_TRUE(until([&] { return state() == clVyn3Entry::kChooseKard && entry()->kardModeScene()->isIdle(); }));
        ASSERT_EQ(entry()->kardModeScene()->selection(), Vyn3KardModeFlitmarkPrjScene::kCard);
        press(kDecide);
        ASSERT_TRUE(until([&] { return state() == clVyn3Entry::kKardReading; }));
        VynTest::touchCard();
    }
    // Frames from the touch until the entry settles on a state after the profile's load.
    int framesToProfileAnswer()
    {
        int frames = 0;
        while (frames < 2000) {
            const int32_t s = state();
            if (s == clVyn3Entry::kPlayerInfo || s == clVyn3Entry::kRegister || s == clVyn3Entry::kErrorNotice) break;
            step();
            ++frames;
        }
        return frames;
    }
    // Agree in the player information, take single play and pay one coin.
    void agreeAndPay()
    {
        ASSERT_TRUE(until([&] { return state() == clVyn3Entry::kPlayerInfo && entry()->plInfoScene()->isIdle(); }));
        press(kDecide);
        ASSERT_TRUE(until([&] { return state() == clVyn3Entry::kMatchMode && entry()->matchModeScene()->isIdle(); }));
        press(kDecide);
        ASSERT_TRUE(until([&] { return state() == clVyn3Entry::kPayment && entry()->creditScene()->isIdle(); }));
        VynTest::insertCoin(1);
        step();
        press(kDecide);
    }
    std::vector<std::string> paths() const
    {
        std::vector<std::string> out;
        for (const auto& request : server.requests()) out.push_back(request.path + (isStartGame(request) ? "+start" : ""));
        return out;
    }

    standin::GameServerStandIn server{standInKeys(defaultTitleConfig())};
    std::unique_ptr<standin::GameServerDocuments> documents;
    std::unique_ptr<KestoManager> manager;
};

} // namespace

// [SECTION] Card path

TEST_F(EntryCardPathTest, CardPathKnownPlayerLogsInAgreesPaysAndStarts)
{
    standin::GameServerDocuments::User ann;
    ann.name = "Ann";
    ann.savedata = {{"rating_nubi2", "2100"}, {"lastplaytime", "1"}};
    documents->putUser(kCardId, ann);

    startEntry();
    touchCard();
    ASSERT_LT(framesToProfileAnswer(), 2000);
    ASSERT_EQ(state(), clVyn3Entry::kPlayerInfo) << "error " << entry()->errorCode();
    EXPECT_FALSE(entry()->newPlayer());
    EXPECT_EQ(entry()->pending().playerId, kCardId);
    EXPECT_EQ(entry()->pending().name, u"Ann");
    EXPECT_EQ(entry()->pending().classicRating, 2100);
    EXPECT_EQ(VynTest::cardLed(), VynTest::Led::Success);

    agreeAndPay();
    ASSERT_TRUE(until([&] { return left(); }, 2000));
    EXPECT_EQ(h->sceneRequests.front().scene, SceneId::MainMenu);
    EXPECT_EQ(Credit_getCredit(), 0) << "the one credit was charged";

    // The keys load, the start of the play, then the start's save data, in that order; the
    // play begins only once the save has finished.
    const std::vector<std::string> expected = {"/api/user/load", "/api/user/load+start", "/api/user/save"};
    EXPECT_EQ(paths(), expected);
    EXPECT_TRUE(manager->slotFree(KestoManager::kSlotUser));
    EXPECT_EQ(documents->startedPlays(), std::vector<uint32_t>{kCardId});
    EXPECT_TRUE(documents->refused().empty());
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_NE(requests[2].frame.payload.find("\"seq_id\":\"SEQ-0001\""), std::string::npos) << requests[2].frame.payload;

    EXPECT_EQ(arcadePlayState.cardPlayer.playerId, kCardId);
    EXPECT_EQ(arcadePlayState.cardPlayer.name, u"Ann");
    EXPECT_EQ(arcadePlayState.cardPlayer.seqId, "SEQ-0001");
    EXPECT_EQ(manager->currentUserId, kCardId);
    EXPECT_TRUE(arcadePlayState.hasFlag(ArcadePlayState::kPlayActive));
}

TEST_F(EntryCardPathTest, CardPathNewCardRegistersThenStarts)
{
    startEntry();
    touchCard();
    ASSERT_LT(framesToProfileAnswer(), 2000);
    ASSERT_EQ(state(), clVyn3Entry::kRegister) << "error " << entry()->errorCode();
    EXPECT_TRUE(entry()->newPlayer());
    EXPECT_EQ(entry()->pending().playerId, kCardId);
    EXPECT_EQ(entry()->pending().name, u"NEW PLAYER");

    // The question opens on its second button (no); the first registers.
    ASSERT_TRUE(until([&] { return entry()->confirmDialog()->isShown(); }));
    steps(30);
    EXPECT_EQ(entry()->confirmDialog()->getChoice(), 1);
    press(Input::kButtonLeft);
    ASSERT_EQ(entry()->confirmDialog()->getChoice(), 0);
    press(kDecide);
    agreeAndPay();
    ASSERT_TRUE(until([&] { return left(); }, 2000));
    EXPECT_EQ(h->sceneRequests.front().scene, SceneId::MainMenu);
    EXPECT_EQ(documents->startedPlays(), std::vector<uint32_t>{kCardId});
    // The new player's save data now stands on the server.
    EXPECT_FALSE(documents->user(kCardId).savedata.empty());
    EXPECT_EQ(arcadePlayState.cardPlayer.playerId, kCardId);
}

TEST_F(EntryCardPathTest, CardPathPendingPenaltyIsAppliedNoticedThenThePlayerShown)
{
    // A disconnect left pending on the classic rating: with the default rule (one point, a
    // threshold of one, 32 down to 1000) the load applies it at once, 1010 becoming 1000.
    standin::GameServerDocuments::User bob;
    bob.name = "Bob";
    bob.savedata = {{"rating_nubi2", "1010"}, {"discnct_flg", "1"}, {"discnct_cnt", "0"}, {"lastplaytime", "1"}};
    documents->putUser(kCardId, bob);

    frameStartTime = 5000000;
    startEntry();
    Vyn3SystemDisp* display = vyn3SystemDispCreate();
    ASSERT_NE(display, nullptr);
    touchCard();
    ASSERT_TRUE(until([&] { return state() == clVyn3Entry::kPenaltyNotice; }, 2000)) << "error " << entry()->errorCode();
    EXPECT_EQ(entry()->pending().classicRating, 1000);
    EXPECT_EQ(entry()->pending().penaltyKind, CardPlayerRecord::kPenaltyNone);
    EXPECT_EQ(entry()->pending().penalties, 1u);
    // The notice of a penalty applied, with its five seconds in the menu corner.
    vyn3SystemDlg::Vyn3SystemDialog* notice = entry()->noticeDialog();
    EXPECT_TRUE(notice->isShown());
    EXPECT_EQ(notice->singleMessage(), 13);
    EXPECT_EQ(display->timerAnchor(), Vyn3SystemDisp::kAnchorMenu);
    EXPECT_EQ(display->shownSeconds(), 5);

    // The player's button closes it and calls nothing: the countdown stands until the
    // player information starts its own twenty seconds.
    ASSERT_TRUE(until([&] { return notice->getState() == vyn3SystemDlg::Vyn3SystemDialog::kWaiting; }));
    press(kDecide);
    int frames = 0;
    while (state() == clVyn3Entry::kPenaltyNotice && frames < 600) {
        EXPECT_FALSE(popupIsCurrent(display->timerLayer(), "out")) << "frame " << frames;
        step();
        ++frames;
    }
    ASSERT_EQ(state(), clVyn3Entry::kPlayerInfo);
    EXPECT_EQ(display->shownSeconds(), 20);
    h.reset();
    for (auto& task : systemDispTasks) task.reset();
}

TEST_F(EntryCardPathTest, CardPathRefusedOrFailedProfileGivesItsErrorWithinTheBound)
{
    using standin::Reply;
    struct Case {
        const char* name;
        Reply reply;
        int32_t error;
    };
    const Case cases[] = {
        {"service 100", Reply::resultCodeOnly(100), clVyn3Entry::kErrorCardOnline},
        {"service 107", Reply::resultCodeOnly(107), clVyn3Entry::kErrorService107},
        {"card marked online", Reply::frame(R"({"control":{"online":1},"user":{"user_id":4321,"name":"A","savedata":{}}})"),
         clVyn3Entry::kErrorCardOnline},
        {"no user id", Reply::frame(R"({"control":{"online":0},"user":{"name":"Bob","savedata":{}}})"), clVyn3Entry::kErrorOnline},
        {"http 500", Reply::status(500), clVyn3Entry::kErrorOnline},
        {"short frame", Reply::rawBytes({0x01, 0x02, 0x03}), clVyn3Entry::kErrorOnline},
        {"closed", Reply::close(), clVyn3Entry::kErrorOnline},
        {"stall", Reply::stall(), clVyn3Entry::kErrorOnline},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        quietManager();
        server.queueReply(c.reply);
        startEntry();
        touchCard();
        ASSERT_TRUE(until([&] { return state() == clVyn3Entry::kWaitProfile; }));
        const int frames = framesToProfileAnswer();
        EXPECT_LE(frames, clVyn3Entry::kNetworkWaitFrames + 1);
        EXPECT_EQ(state(), clVyn3Entry::kErrorNotice);
        EXPECT_EQ(entry()->errorCode(), c.error);
        EXPECT_EQ(entry()->pending().playerId, 0u) << "nothing of the answer is taken";
        EXPECT_TRUE(manager->slotFree(KestoManager::kSlotEntry));
        EXPECT_EQ(VynTest::cardLed(), VynTest::Led::Error);
        // The notice's button leads back to the title.
        ASSERT_TRUE(until([&] { return entry()->noticeDialog()->isShown(); }));
        steps(40);
        press(kDecide);
        ASSERT_TRUE(until([&] { return left(); }, 700));
        EXPECT_EQ(h->sceneRequests.front().scene, SceneId::Title);
        EXPECT_FALSE(arcadePlayState.hasFlag(ArcadePlayState::kPlayActive));
        h.reset();
    }
}

TEST_F(EntryCardPathTest, CardPathFailedStartOfThePlayChargesNothing)
{
    using standin::Reply;
    struct Case {
        const char* name;
        Reply reply;
        int32_t error;
    };
    const Case cases[] = {
        {"service 100", Reply::resultCodeOnly(100), clVyn3Entry::kErrorCardOnline},
        {"service 107", Reply::resultCodeOnly(107), clVyn3Entry::kErrorService107},
        {"http 500", Reply::status(500), clVyn3Entry::kErrorOnline},
        {"stall", Reply::stall(), clVyn3Entry::kErrorOnline},
    };
    standin::GameServerDocuments::User ann;
    ann.name = "Ann";
    ann.savedata = {{"rating_nubi2", "2100"}, {"lastplaytime", "1"}};
    documents->putUser(kCardId, ann);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        quietManager();  // the last case's failure marked the server down
        startEntry();
        touchCard();
        ASSERT_LT(framesToProfileAnswer(), 2000);
        ASSERT_EQ(state(), clVyn3Entry::kPlayerInfo);
        server.queueReply(c.reply);
        agreeAndPay();
        ASSERT_TRUE(until([&] { return state() >= clVyn3Entry::kBeginPlay || state() == clVyn3Entry::kErrorNotice; }));
        int frames = 0;
        while (state() != clVyn3Entry::kErrorNotice && frames < 2000 && !left()) {
            step();
            ++frames;
        }
        EXPECT_LE(frames, clVyn3Entry::kNetworkWaitFrames + 1);
        EXPECT_EQ(state(), clVyn3Entry::kErrorNotice);
        EXPECT_EQ(entry()->errorCode(), c.error);
        EXPECT_EQ(Credit_getCredit(), 1) << "no play was booked";
        EXPECT_FALSE(arcadePlayState.hasFlag(ArcadePlayState::kPlayActive));
        EXPECT_TRUE(manager->slotFree(KestoManager::kSlotUser));
        h.reset();
        VynTest::setCredits(0, 0);
    }
}

// A network manager whose connection takes `busyFrames` frames to come up.
class SlowNetwork final : public NetworkManager {
public:
    bool isBusy() const override { return busyLeft > 0 && busyLeft-- > 0; }
    mutable int busyLeft = 0;
};

// Another play's end-of-play save, which holds slot 1 until `framesLeft` frames after the
// connection came up.
struct EarlierSave {
    const SlowNetwork* network = nullptr;
    int framesLeft = 0;
    static bool step(int32_t, uint32_t, void* context)
    {
        auto* save = static_cast<EarlierSave*>(context);
        return save->network->busyLeft == 0 && --save->framesLeft <= 0;
    }
};

TEST_F(EntryCardPathTest, CardPathSlowConnectLeavesTheSaveWaitItsOwnBound)
{
    // A connect of nearly the whole bound, then another play's save that needs a few seconds
    // more: each wait is within its own bound, so the play starts.
    standin::GameServerDocuments::User ann;
    ann.name = "Ann";
    ann.savedata = {{"rating_nubi2", "2100"}, {"lastplaytime", "1"}};
    documents->putUser(kCardId, ann);
    SlowNetwork network;
    network.phase = NetworkManager::kPhaseRunning;
    network.connectionOpen = 1;
    support::ScopedNetworkManager scoped(&network);
    startEntry();
    touchCard();
    ASSERT_LT(framesToProfileAnswer(), 2000);
    ASSERT_EQ(state(), clVyn3Entry::kPlayerInfo);
    EarlierSave save{&network, 300};
    network.busyLeft = clVyn3Entry::kNetworkWaitFrames - 10;
    manager->setSlot(KestoManager::kSlotUser, &EarlierSave::step, &save);
    agreeAndPay();
    ASSERT_TRUE(until([&] { return left() || state() == clVyn3Entry::kErrorNotice; }, 4000));
    EXPECT_NE(state(), clVyn3Entry::kErrorNotice) << "error " << entry()->errorCode();
    ASSERT_TRUE(left());
    EXPECT_EQ(h->sceneRequests.front().scene, SceneId::MainMenu);
    EXPECT_EQ(save.framesLeft, 0) << "the earlier save finished first";
    EXPECT_EQ(documents->startedPlays(), std::vector<uint32_t>{kCardId});
    EXPECT_EQ(network.connectionOpen, 0) << "no network match runs before the transit opens one";
}

// [SECTION] Game over

TEST_F(EntryCardPathTest, GameOverSendsTheCabinetPropertiesAfterTheStatistics)
{
    // The statistics take a while to be answered, as a real server's do: the scene is over
    // long before, and the properties still follow them on the same slot.
    server.setRouteHandler("/api/data/save", [](const standin::RecordedRequest&) {
        std::this_thread::sleep_for(std::chrono::milliseconds(80));
        return std::string("{}");
    });
    VynTest::setCredits(1, 0);
    uint8_t out[4];
    ASSERT_TRUE(Sequence_beginPlay(VynPlayKind{1, 101}, 0, out, 1));
    CardPlayerRecord guest;
    guest.reset(0);
    arcadePlayState.startPlay(guest, true, false, false);

    start(SceneId::GameOver, &clGameOver::create);
    step();
    ASSERT_FALSE(manager->slotFree(KestoManager::kSlotData)) << "the statistics were queued";
    steps(20);
    press(kDecide);
    ASSERT_TRUE(until([&] { return left(); }, 200));
    EXPECT_EQ(h->sceneRequests.front().scene, SceneId::Title);
    EXPECT_FALSE(manager->slotFree(KestoManager::kSlotData)) << "the statistics are still on their way";
    EXPECT_TRUE(manager->slotFree(KestoManager::kSlotUser)) << "a guest sends no save data";

    std::vector<standin::RecordedRequest> saves;
    for (int frame = 0; frame < 3000 && saves.size() < 2; ++frame) {
        manager->update();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        saves.clear();
        for (const auto& request : server.requests())
            if (request.path == "/api/data/save") saves.push_back(request);
    }
    ASSERT_EQ(saves.size(), 2u);
    EXPECT_NE(saves[0].frame.payload.find("\"collections\""), std::string::npos) << saves[0].frame.payload;
    EXPECT_NE(saves[1].frame.payload.find("\"cabinet_properties\""), std::string::npos) << saves[1].frame.payload;
    for (const auto& request : server.requests()) EXPECT_NE(request.path, "/api/user/save");
}

// [SECTION] The platform user's save

namespace {

bool versusOffered() { return true; }

// The platform user's data as a player leaves it: records, trophies and settings of every
// section, each a value no fresh player has.
void writeOwnersData(PlayerTableEntry& owner)
{
    owner.game.trophyDates[3] = 0x5A5A1234u;
    owner.game.endlessRecords[1][0] = 0x77;
    owner.game.profileFlags = (owner.game.profileFlags & ~0xFFu) | 11u;
    owner.net.ratedWins = 321;
    owner.net.league = 9;
    owner.system.value8 = 4242;
}

void expectOwnersData(const PlayerTableEntry& owner)
{
    EXPECT_EQ(std::u16string(owner.firstName), u"user1");
    EXPECT_EQ(owner.game.trophyDates[3], 0x5A5A1234u);
    EXPECT_EQ(owner.game.endlessRecords[1][0], 0x77);
    EXPECT_EQ(owner.game.profileFlags & 0xFFu, 11u);
    EXPECT_EQ(owner.net.ratedWins, 321);
    EXPECT_EQ(owner.net.league, 9);
    EXPECT_EQ(owner.system.value8, 4242);
}

} // namespace

// Every road that puts another player into the local player's place (a guest's single or
// in-shop play, a new card registering at the game server, a card player it knows) is
// walked from the entry through the play's saves to the game over; the cabinet then restarts
// on its folder. The platform user's records, trophies and settings are still there, under the
// platform user's name, and nothing was set aside as another player's data.
TEST_F(EntryCardPathTest, ThePlatformUsersSaveOutlivesEveryPlayStartedAtTheEntry)
{
    standin::GameServerDocuments::User ann;
    ann.name = "Ann";
    ann.savedata = {{"rating_nubi2", "2100"}, {"lastplaytime", "1"}};
    struct Road {
        const char* name;
        std::function<void()> walk;  // from the entry's first choice to its leaving
        ArcadePlayState::Flag mode;  // the play's mode flag
    };
    const auto payFor = [&](uint32_t modeKey) {
        ASSERT_TRUE(until([&] { return state() == clVyn3Entry::kMatchMode && entry()->matchModeScene()->isIdle(); }));
        if (modeKey != 0) {
            press(modeKey);
            until([&] { return entry()->matchModeScene()->isIdle(); });
        }
        press(kDecide);
        ASSERT_TRUE(until([&] { return state() == clVyn3Entry::kPayment && entry()->creditScene()->isIdle(); }));
        VynTest::insertCoin(1);
        step();
        press(kDecide);
    };
    const auto asGuest = [&](uint32_t modeKey) {
        ASSERT_TRUE(until([&] { return state() == clVyn3Entry::kChooseKard && entry()->kardModeScene()->isIdle(); }));
        press(Input::kButtonRight);  // from the card to the guest
        until([&] { return entry()->kardModeScene()->isIdle(); });
        press(kDecide);
        payFor(modeKey);
    };
    const Road roads[] = {
        {"a guest's single play", [&] { asGuest(kDown); }, ArcadePlayState::kSingleMode},
        {"a guest's in-shop play", [&] { asGuest(Input::kButtonRight); }, ArcadePlayState::kInStoreMode},
        {"a new card's play",
         [&] {
             touchCard();
             ASSERT_LT(framesToProfileAnswer(), 2000);
             ASSERT_EQ(state(), clVyn3Entry::kRegister);
             ASSERT_TRUE(until([&] { return entry()->confirmDialog()->isShown(); }));
             steps(30);
             press(Input::kButtonLeft);
             press(kDecide);
             agreeAndPay();
         },
         ArcadePlayState::kPlayActive},
        {"a card player's play",
         [&] {
             documents->putUser(kCardId, ann);
             touchCard();
             ASSERT_LT(framesToProfileAnswer(), 2000);
             ASSERT_EQ(state(), clVyn3Entry::kPlayerInfo);
             agreeAndPay();
         },
         ArcadePlayState::kPlayActive},
    };
    UserIdManagerWin users;
    users.initialize();
    for (const Road& road : roads) {
        SCOPED_TRACE(road.name);
        // The start-up made the platform user's data; the player has played and saved since.
        playerTableClear();
        playerSaveCreate(UserIdManagerWin::user1(), u"user1");
        writeOwnersData(playerTable.entries[0]);
        PlayerSaveFile::storeAndFlush();

        Vyn3MatchModeFlitmarkPrjScene::availabilityQuery = &versusOffered;
        manager->serverOk = 1;
        startEntry();
        road.walk();
        if (HasFatalFailure()) return;
        ASSERT_TRUE(until([&] { return left(); }, 2000));
        ASSERT_EQ(h->sceneRequests.front().scene, SceneId::MainMenu);
        ASSERT_TRUE(arcadePlayState.hasFlag(ArcadePlayState::kPlayActive));
        EXPECT_TRUE(arcadePlayState.hasFlag(road.mode));
        EXPECT_NE(std::u16string(playerTable.entries[0].firstName), u"user1") << "the play's player is the local player";
        // Saves during the play (my data, a ranking, the game's end) and the game over.
        PlayerSaveFile::storeAndFlush();
        h.reset();
        start(SceneId::GameOver, &clGameOver::create);
        steps(20);
        press(kDecide);
        ASSERT_TRUE(until([&] { return left(); }, 2000));
        EXPECT_EQ(h->sceneRequests.front().scene, SceneId::Title);
        h.reset();
        expectOwnersData(playerTable.entries[0]);
        PlayerSaveFile::storeAndFlush();

        // The restart: the start-up's save task on the same folder.
        PlayerSaveFile::shutdown();
        playerTableClear();
        std::memset(&playerTable.entries[0], 0, sizeof playerTable.entries[0]);
        UserIdTable table(&users);
        table.sync();
        userIdTable = &table;
        auto* load = new PlatformStartupSaveTask(nullptr, UserIdManagerWin::user1());
        for (int i = 0; i < 5000 && load->done == PlatformStartupSaveTaskBase::kRunning; ++i) {
            load->update();
            sysSleepMs(1);
        }
        const int32_t done = load->done;
        TaskBase::kill(load);
        taskDeleteDead();
        userIdTable = nullptr;
        EXPECT_EQ(done, PlatformStartupSaveTaskBase::kLoaded) << "the platform user's data was found again";
        expectOwnersData(playerTable.entries[0]);
        EXPECT_FALSE(exists(std::string(PlayerSaveFile::kFileName) + ".damaged")) << "nothing was set aside";
        if (HasFailure()) return;
        VynTest::setCredits(0, 0);
    }
}

// [SECTION] Time-ups and the e-money notice

TEST_F(EntryCardPathTest, EntryTimeUpOfEveryCountdownLeavesForTheTitle)
{
    // Each screen's countdown, counted by the system display on the frame clock: one second
    // before its end the entry is still there; at its end it leaves for the title.
    struct Case {
        const char* name;
        int32_t seconds;
        std::function<void()> reach;
        int32_t waitingState;
    };
    standin::GameServerDocuments::User ann;
    ann.name = "Ann";
    ann.savedata = {{"rating_nubi2", "2100"}, {"lastplaytime", "1"}};
    documents->putUser(kCardId, ann);
    const auto choice = [&] {
        ASSERT_TRUE(until([&] { return state() == clVyn3Entry::kChooseKard && entry()->kardModeScene()->isIdle(); }));
    };
    const auto reading = [&] {
        choice();
        press(kDecide);
        ASSERT_TRUE(until([&] { return state() == clVyn3Entry::kKardReading; }));
    };
    const auto accessCode = [&] {
        choice();
        press(kDown);
        until([&] { return entry()->kardModeScene()->isIdle(); });
        press(kDecide);
        ASSERT_TRUE(until([&] { return state() == clVyn3Entry::kKardReading; }));
        VynTest::touchCard();
        ASSERT_TRUE(until([&] { return state() == clVyn3Entry::kAccessCode; }));
    };
    const auto playerInfo = [&] {
        touchCard();
        framesToProfileAnswer();
        ASSERT_TRUE(until([&] { return state() == clVyn3Entry::kPlayerInfo && entry()->plInfoScene()->isIdle(); }));
    };
    const auto matchMode = [&] {
        playerInfo();
        press(kDecide);
        ASSERT_TRUE(until([&] { return state() == clVyn3Entry::kMatchMode && entry()->matchModeScene()->isIdle(); }));
    };
    const auto payment = [&] {
        matchMode();
        press(kDecide);
        ASSERT_TRUE(until([&] { return state() == clVyn3Entry::kPayment && entry()->creditScene()->isIdle(); }));
    };
    const auto errorNotice = [&] {
        server.queueReply(standin::Reply::status(500));
        touchCard();
        framesToProfileAnswer();
        ASSERT_TRUE(until([&] { return state() == clVyn3Entry::kErrorNotice && entry()->noticeDialog()->isShown(); }));
    };
    const Case cases[] = {
        {"card or guest", 60, choice, clVyn3Entry::kChooseKard},
        {"card reading", 60, reading, clVyn3Entry::kKardReading},
        {"access code", 60, accessCode, clVyn3Entry::kAccessCode},
        {"player info", 20, playerInfo, clVyn3Entry::kPlayerInfo},
        {"match mode", 20, matchMode, clVyn3Entry::kMatchMode},
        {"payment", 20, payment, clVyn3Entry::kPayment},
        {"error notice", 5, errorNotice, clVyn3Entry::kErrorNotice},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        frameStartTime = 5000000;
        startEntry();
        Vyn3SystemDisp* display = vyn3SystemDispCreate();
        ASSERT_NE(display, nullptr);
        ASSERT_NE(display->scenePlayer(), nullptr);
        c.reach();
        if (HasFatalFailure()) return;
        ASSERT_EQ(state(), c.waitingState);
        ASSERT_TRUE(display->isTimerShown());
        EXPECT_EQ(display->timerAnchor(), c.seconds == 5 ? Vyn3SystemDisp::kAnchorWindow1 : Vyn3SystemDisp::kAnchorMenu);
        // Restarted when the state began: its full time is left.
        EXPECT_GE(display->shownSeconds(), c.seconds - 1);
        EXPECT_LE(display->shownSeconds(), c.seconds);
        const uint64_t began = frameStartTime;
        frameStartTime = began + uint64_t(c.seconds - 2) * 1000;
        steps(3);
        EXPECT_FALSE(left()) << "time is left";
        EXPECT_FALSE(display->isTimeUp());
        frameStartTime = began + uint64_t(c.seconds) * 1000 + 50;
        ASSERT_TRUE(until([&] { return left(); }, 400));
        EXPECT_EQ(h->sceneRequests.front().scene, SceneId::Title);
        EXPECT_FALSE(arcadePlayState.hasFlag(ArcadePlayState::kPlayActive));
        h.reset();
        for (auto& task : systemDispTasks) task.reset();
    }
}

TEST_F(EntryCardPathTest, EntryEmoneyWindowHoldsTheCardReadBehindItsNotice)
{
    startEntry();
    Vyn3SystemDisp* display = vyn3SystemDispCreate();
    ASSERT_NE(display, nullptr);
    ASSERT_TRUE(until([&] { return state() == clVyn3Entry::kChooseKard && entry()->kardModeScene()->isIdle(); }));
    VynTest::setEmoneyWindowOpen(true);
    press(kDecide);
    ASSERT_TRUE(until([&] { return entry()->noticeDialog()->isShown(); }));
    steps(20);
    // The notice without a button, no countdown, no card read, no reading message.
    EXPECT_EQ(state(), clVyn3Entry::kKardStart);
    EXPECT_EQ(entry()->noticeDialog()->buttonCount(), 0);
    EXPECT_FALSE(display->isTimerShown());
    EXPECT_NE(entry()->shownMessage(), 4);
    VynTest::touchCard();
    steps(5);
    EXPECT_EQ(state(), clVyn3Entry::kKardStart) << "no card is read while the window is open";

    VynTest::setEmoneyWindowOpen(false);
    ASSERT_TRUE(until([&] { return state() == clVyn3Entry::kKardReading; }));
    EXPECT_TRUE(display->isTimerShown()) << "the read's countdown runs again";
    ASSERT_TRUE(until([&] { return !entry()->noticeDialog()->isShown(); }));
    press(kCancel);
    ASSERT_TRUE(until([&] { return state() == clVyn3Entry::kChooseKard; }));
}

} // namespace entry_card_path_test
