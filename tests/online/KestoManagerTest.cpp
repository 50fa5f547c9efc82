// The online-service manager against the game-server stand-in on loopback: client set-up from
// the cabinet settings, the periodic request's timing, the slot handlers and the exit.

#include "kesto/gs/GsConfig.h"
#include "kesto/gs/GsMain.h"
#include "kesto/link/LinkMain.h"
#include "kesto/link/LinkMainImpl.h"
#include "match/ArcadeRules.h"
#include "online/ArcadePlayState.h"
#include "online/GameSettings.h"
#include "online/KestoManager.h"
#include "platform/SysTime.h"
#include "platform/vyn/Vyn.h"
#include "platform/vyn/VynTest.h"
#include "support/KestoTestKeys.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <ftw.h>
#include <stdexcept>
#include <stdlib.h>
#include <string>
#include <thread>
#include <vector>

namespace kesto_manager_test {
namespace {

const char kOtherTitleKey[] = "00112233445566778899aabbccddeeff00112233445566778899aabbccddeeff";
const char kOtherMask[] = "0f1e2d3c4b5a69788796a5b4c3d2e1f00f1e2d3c4b5a69788796a5b4c3d2e1f0";

// A settings answer that holds one settings key.
const char kSettingsAnswer[] = "{\"free_buckets\":{\"misc_hour_of_daystart\":\"5\"}}";

// Key material of a settings file, as the stand-in must hold it.
standin::FrameKeys keysOf(const std::string& titleHex, const std::string& maskHex, const std::string& constantHex)
{
    ux::kesto::KestoSettings settings;
    settings.titleKeyHex = titleHex;
    settings.keyMaskHex = maskHex;
    settings.keyMaskConstantHex = constantHex;
    ux::kesto::GsTitleServerConfig config;
    EXPECT_TRUE(ux::kesto::applyKestoSettings(settings, config));
    return standInKeys(config);
}

// A cabinet data folder of its own whose settings point the game server at the stand-in;
// the platform library is brought up on it once, with the settings already in place.
class Cabinet {
public:
    Cabinet(uint16_t port, const std::string& extraSettings = {}, bool testMode = false)
    {
        char pattern[] = "/tmp/tumbalo-kesto-XXXXXX";
        if (!mkdtemp(pattern)) throw std::runtime_error("mkdtemp failed");
        folder = std::string(pattern) + "/";
        std::ofstream(folder + "cabinet_settings.txt") << "game_server_port = " << port << "\n" << extraSettings;
        if (testMode) std::ofstream(folder + "vyn_test_mode") << "";
        VynTest::reset(folder.c_str());
    }
    ~Cabinet()
    {
        kestoManager = nullptr;
        vynShutdown();
        nftw(folder.c_str(), [](const char* path, const struct stat*, int, FTW*) { return ::remove(path); }, 8,
             FTW_DEPTH | FTW_PHYS);
    }
    Cabinet(const Cabinet&) = delete;
    Cabinet& operator=(const Cabinet&) = delete;

    std::string folder;
};

class KestoManagerOnStandIn : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(server.start()); }

    // Update until `done` holds (a frame per half millisecond at most); the frames it took,
    // -1 when it never held. The bound is real time, as long as a loaded machine may take
    // for a few requests over loopback: a count of frames bounded a slow machine's requests
    // by how fast it turned its frames.
    // With `holdPeriodic` the periodic request stays held off on every frame (as while a check
    // is in flight): a request that fails brings it 60 frames near, and on a loaded machine a
    // resend can take longer than that; the periodic request then took the reply the stand-in
    // kept for the resend.
    template <typename Done>
    int updateUntil(KestoManager& manager, Done done, bool holdPeriodic = false)
    {
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        for (int frame = 1; std::chrono::steady_clock::now() < giveUp; ++frame) {
            if (holdPeriodic) manager.requestTimer = -1;
            manager.update();
            if (done()) return frame;
            std::this_thread::sleep_for(std::chrono::microseconds(500));
        }
        return -1;
    }
    void updateFrames(KestoManager& manager, int frames)
    {
        for (int i = 0; i < frames; ++i) manager.update();
    }
    // Frames until a request is queued on the slot (the frame that queues it counts).
    int framesUntilQueued(KestoManager& manager, int slot, int limit)
    {
        for (int frame = 1; frame <= limit; ++frame) {
            manager.update();
            if (!manager.slotFree(slot)) return frame;
        }
        return -1;
    }
    size_t requestsTo(const std::string& path)
    {
        size_t count = 0;
        for (const auto& request : server.requests()) count += request.path == path;
        return count;
    }

    standin::GameServerStandIn server{standInKeys(defaultTitleConfig())};
};

// [SECTION] Set-up

TEST_F(KestoManagerOnStandIn, BothClientsAreMadeFromThePlatformValues)
{
    Cabinet cabinet(server.port());
    KestoManager manager;
    manager.update();
    ASSERT_NE(manager.gsClient, nullptr);
    EXPECT_NE(manager.linkClient, nullptr);
    EXPECT_EQ(manager.requestTimer, KestoManager::kTimerAfterSetup);
    // The first request carries the cabinet's identity from the settings file.
    server.setRouteAnswer("/api/data/load", kSettingsAnswer);
    ASSERT_GT(updateUntil(manager, [&] { return manager.settings.valid == 1; }), 0);
    const auto requests = server.requests();
    ASSERT_FALSE(requests.empty());
    ASSERT_TRUE(requests[0].frame.ok) << requests[0].frame.error;
    EXPECT_EQ(requests[0].path, "/api/data/load");
    EXPECT_EQ(requests[0].frame.gameId, "TMBL");
    EXPECT_EQ(requests[0].frame.majorVersion, 1);
    EXPECT_EQ(requests[0].frame.minorVersion, 0);
    EXPECT_NE(requests[0].frame.payload.find("\"serial\":\"TMS00000001\""), std::string::npos);
    EXPECT_NE(requests[0].frame.payload.find("\"location_id\":1"), std::string::npos);
    EXPECT_EQ(manager.settings.dayStartHour, 5u);
}


// The link client takes the pauses set for new clients (a test's), and the game's while none
// are set.
TEST_F(KestoManagerOnStandIn, TheLinkClientTakesThePausesSetForNewClients)
{
    struct Restore {
        ~Restore() { KestoManager::setLinkPauses(ux::kesto::LinkPauses{}); }
    } restore;
    Cabinet cabinet(server.port());
    const auto pausesOf = [](const KestoManager& manager) {
        const ux::kesto::LinkContext& context = manager.linkClient->getImpl()->getContext();
        return std::vector<int>{context.retryWaitSeconds[0], context.retryWaitSeconds[4], context.qualityRunSeconds};
    };
    {
        KestoManager manager;
        manager.update();
        ASSERT_NE(manager.linkClient, nullptr);
        EXPECT_EQ(pausesOf(manager), (std::vector<int>{2, 15, 5}));
    }
    ux::kesto::LinkPauses shorter;
    shorter.retryWaitSeconds = {0, 1, 1, 2, 3};
    shorter.qualityRunSeconds = 1;
    KestoManager::setLinkPauses(shorter);
    KestoManager manager;
    manager.update();
    ASSERT_NE(manager.linkClient, nullptr);
    EXPECT_EQ(pausesOf(manager), (std::vector<int>{0, 3, 1}));
}
TEST_F(KestoManagerOnStandIn, InTestModeNoClientExistsAndReadersGetTheBuiltInSettings)
{
    Cabinet cabinet(server.port(), {}, true);
    ASSERT_TRUE(Sequence_isTest());
    KestoManager manager;
    kestoManager = &manager;
    updateFrames(manager, 400);
    EXPECT_EQ(manager.gsClient, nullptr);
    EXPECT_EQ(manager.linkClient, nullptr);
    EXPECT_EQ(server.requestCount(), 0u);
    EXPECT_EQ(currentGameSettings().valid, 0);
    EXPECT_EQ(currentGameSettings().dayStartHour, builtInGameSettings.dayStartHour);
    EXPECT_EQ(currentGameSettings().closeMinutesPlay, builtInGameSettings.closeMinutesPlay);
}

TEST_F(KestoManagerOnStandIn, AnotherKeyFromTheSettingsFileIsAcceptedByAServerWithThatKey)
{
    standin::GameServerStandIn other(keysOf(kOtherTitleKey, kOtherMask, "a5"));
    ASSERT_TRUE(other.start());
    Cabinet cabinet(other.port(), std::string("title_key = ") + kOtherTitleKey + "\nkey_mask = " + kOtherMask +
                                      "\nkey_mask_constant = A5\n");
    other.setRouteAnswer("/api/data/load", kSettingsAnswer);
    KestoManager manager;
    ASSERT_GT(updateUntil(manager, [&] { return manager.settings.valid == 1; }), 0);
    const auto requests = other.requests();
    ASSERT_FALSE(requests.empty());
    EXPECT_TRUE(requests[0].frame.ok) << "opened with the other key: " << requests[0].frame.error;
    EXPECT_EQ(manager.serverOk, 1);
}

TEST_F(KestoManagerOnStandIn, MalformedKeyHexLeavesTheGameOfflineAndIsLoggedWithoutTheKey)
{
    const struct {
        const char* line;
        const char* secret;
    } cases[] = {
        {"title_key = zz112233445566778899aabbccddeeff00112233445566778899aabbccdd1234\n", "zz1122334455"},
        {"title_key = 0011223344556677\n", "0011223344556677"},
        {"key_mask_constant = 5\n", nullptr},
        {"link_key_mix = 12345g\n", "12345g"},
        {"title_key =\n", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        Cabinet cabinet(server.port(), c.line);
        testing::internal::CaptureStderr();
        {
            KestoManager manager;
            updateFrames(manager, 300);
            EXPECT_EQ(manager.gsClient, nullptr);
            EXPECT_EQ(manager.linkClient, nullptr);
        }
        const std::string log = testing::internal::GetCapturedStderr();
        EXPECT_NE(log.find("key settings"), std::string::npos) << log;
        EXPECT_EQ(log.find("key settings"), log.rfind("key settings")) << "logged once, not every frame";
        if (c.secret) {
            EXPECT_EQ(log.find(c.secret), std::string::npos) << "no key bytes in the log";
        }
        EXPECT_EQ(log.find("fc27d104"), std::string::npos) << "nor the built-in key";
    }
    EXPECT_EQ(server.requestCount(), 0u);
}

// [SECTION] Periodic request timing

TEST_F(KestoManagerOnStandIn, TheFirstSettingsRequestLeaves180FramesAfterSetUp)
{
    Cabinet cabinet(server.port());
    KestoManager manager;
    manager.update();
    ASSERT_NE(manager.gsClient, nullptr);
    EXPECT_EQ(framesUntilQueued(manager, KestoManager::kSlotData, 400), 180);
}

TEST_F(KestoManagerOnStandIn, SettingsTakenUploadTheCabinetPropertiesAndTheServerIsCheckedAfter18000Frames)
{
    Cabinet cabinet(server.port());
    KestoManager manager;
    server.setRouteAnswer("/api/data/load", kSettingsAnswer);
    manager.update();
    ASSERT_EQ(framesUntilQueued(manager, KestoManager::kSlotData, 180), 180);
    ASSERT_GT(updateUntil(manager, [&] { return manager.settings.valid == 1; }), 0);
    // The properties go out on the same slot at once.
    EXPECT_FALSE(manager.slotFree(KestoManager::kSlotData));
    EXPECT_EQ(manager.slotHandler[KestoManager::kSlotData], &requestDoneWhenFinished);
    // Up to the frame that sees the upload finish, which counts 1 of the 18000.
    ASSERT_GT(updateUntil(manager, [&] { return manager.slotFree(KestoManager::kSlotData); }), 0);
    ASSERT_EQ(server.requestCount(), 2u);
    EXPECT_EQ(server.requests()[1].path, "/api/data/save");
    EXPECT_NE(server.requests()[1].frame.payload.find("\"cabinet_properties\""), std::string::npos)
        << server.requests()[1].frame.payload;
    EXPECT_EQ(manager.serverOk, 1);
    EXPECT_EQ(framesUntilQueued(manager, KestoManager::kSlotServerAlive, 20000), 18000 - 1);
    EXPECT_EQ(manager.requestTimer, -1) << "held while the check is in flight";
    ASSERT_GT(updateUntil(manager, [&] { return manager.slotFree(KestoManager::kSlotServerAlive); }), 0);
    EXPECT_EQ(requestsTo("/api/server/alive"), 1u);
}

TEST_F(KestoManagerOnStandIn, CabinetPropertiesWaitForATakenDataSlot)
{
    // At game over the play statistics usually still hold slot 3 when the properties are
    // asked for: they go once the slot is free, unless it stays taken past the bound.
    struct Row {
        const char* what;
        int heldFrames;
        bool sent;
    };
    const Row rows[] = {
        {"freed at once", 1, true},
        {"freed after a while", 200, true},
        {"freed on the last frame", KestoManager::kPropertiesWaitFrames, true},
        {"held past the bound", KestoManager::kPropertiesWaitFrames + 1, false},
    };
    Cabinet cabinet(server.port());
    KestoManager manager;
    manager.update();
    ASSERT_NE(manager.gsClient, nullptr);
    manager.requestTimer = -1;  // no periodic request in between
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const size_t before = requestsTo("/api/data/save");
        bool released = false;
        manager.setSlot(
            KestoManager::kSlotData, [](int32_t, uint32_t, void* context) { return *static_cast<bool*>(context); },
            &released);
        EXPECT_FALSE(manager.uploadCabinetProperties()) << "the slot is taken";
        updateFrames(manager, row.heldFrames - 1);
        EXPECT_FALSE(manager.slotFree(KestoManager::kSlotData)) << "the holder keeps its slot";
        released = true;
        manager.update();
        if (!row.sent) {
            EXPECT_TRUE(manager.slotFree(KestoManager::kSlotData)) << "dropped: nothing queued";
            updateFrames(manager, 10);
            EXPECT_EQ(requestsTo("/api/data/save"), before);
            continue;
        }
        EXPECT_EQ(manager.slotHandler[KestoManager::kSlotData], &requestDoneWhenFinished) << "queued the frame it freed";
        ASSERT_GT(updateUntil(manager, [&] { return manager.slotFree(KestoManager::kSlotData); }), 0);
        ASSERT_EQ(requestsTo("/api/data/save"), before + 1);
        const auto all = server.requests();
        EXPECT_NE(all.back().frame.payload.find("\"cabinet_properties\""), std::string::npos);
        updateFrames(manager, 10);
        EXPECT_EQ(requestsTo("/api/data/save"), before + 1) << "sent once";
    }
}

TEST_F(KestoManagerOnStandIn, RetryTimingAfterEachOutcome)
{
    using standin::Reply;
    struct Row {
        const char* what;
        int slot;          // the slot whose request finishes
        Reply reply;       // how the stand-in answers it
        int frames;        // frames to the next periodic request, the finishing frame included
        uint8_t serverOk;
    };
    const Row rows[] = {
        {"slot 2 fails", 2, Reply::status(500), 60, 0},
        {"slot 1 fails with a server code", 1, Reply::resultCodeOnly(107), 60, 0},
        {"slot 0 fails", 0, Reply::status(503), 1800, 0},
        {"slot 2 succeeds", 2, Reply::frame("{}"), 18000, 1},
        {"slot 0 succeeds", 0, Reply::frame("{}"), 18000, 1},
    };
    Cabinet cabinet(server.port());
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        KestoManager manager;
        manager.update();
        ASSERT_NE(manager.gsClient, nullptr);
        server.queueReply(row.reply);
        std::string answer;
        const int queued = row.slot == 0 ? manager.gsClient->requestServerAlive(0)
                                         : manager.gsClient->requestUserLoad(static_cast<uint8_t>(row.slot), false,
                                                                             "{}", answer);
        ASSERT_EQ(queued, 0);
        manager.setSlot(row.slot, requestDoneWhenFinished, &manager);
        // The periodic request is held off while the request runs (as while a check is in
        // flight), however many frames a loaded machine turns meanwhile; the finished request
        // sets the timer the row checks.
        manager.requestTimer = -1;
        ASSERT_GT(updateUntil(manager, [&] { return manager.slotFree(row.slot); }), 0);
        EXPECT_EQ(manager.serverOk, row.serverOk);
        // The settings are not loaded yet: the periodic request is the settings request.
        EXPECT_EQ(framesUntilQueued(manager, KestoManager::kSlotData, 20000), row.frames - 1);
    }
}

TEST_F(KestoManagerOnStandIn, AnAnswerWithoutSettingsKeysIsAskedForAgainAfter18000Frames)
{
    Cabinet cabinet(server.port());
    KestoManager manager;
    server.setRouteAnswer("/api/data/load", "{\"free_buckets\":{\"unrelated\":\"1\"}}");
    manager.update();
    ASSERT_EQ(framesUntilQueued(manager, KestoManager::kSlotData, 180), 180);
    ASSERT_GT(updateUntil(manager, [&] { return manager.slotFree(KestoManager::kSlotData); }), 0);
    EXPECT_EQ(manager.settings.valid, 0);
    EXPECT_EQ(manager.serverOk, 1) << "the exchange itself succeeded";
    EXPECT_EQ(requestsTo("/api/data/save"), 0u) << "no properties without settings";
    EXPECT_EQ(framesUntilQueued(manager, KestoManager::kSlotData, 20000), 18000 - 1);
    EXPECT_EQ(requestsTo("/api/server/alive"), 0u);
}

// [SECTION] Handlers

TEST_F(KestoManagerOnStandIn, AHandlerIsCalledEveryFrameWhileItsRequestRunsAndKeepsItsSlot)
{
    Cabinet cabinet(server.port());
    KestoManager manager;
    manager.update();
    server.queueReply(standin::Reply::stall());
    std::string answer;
    ASSERT_EQ(manager.gsClient->requestUserLoad(2, false, "{}", answer), 0);
    struct Seen {
        int calls = 0;
        int running = 0;
    } seen;
    manager.setSlot(2, [](int32_t result, uint32_t, void* context) {
        auto* s = static_cast<Seen*>(context);
        ++s->calls;
        s->running += result == 1;
        return result != 1;
    }, &seen);
    updateFrames(manager, 30);
    EXPECT_EQ(seen.calls, 30);
    EXPECT_EQ(seen.running, 30);
    EXPECT_FALSE(manager.slotFree(2));
    EXPECT_EQ(manager.requestTimer, KestoManager::kTimerAfterSetup + 30) << "no finished request";
    manager.clearSlot(2);
    EXPECT_TRUE(manager.slotFree(2));
}

TEST_F(KestoManagerOnStandIn, TheEndOfPlaySaveIsSentOnceMoreThenTheOverlayAndUserIdZero)
{
    using standin::Reply;
    struct Row {
        const char* what;
        Reply first;
        Reply second;
        size_t sends;
        bool overlay;
    };
    const Row rows[] = {
        {"two failures", Reply::status(500), Reply::resultCodeOnly(100), 2, true},
        {"failure then success", Reply::status(502), Reply::frame("{}"), 2, false},
        {"success at once", Reply::frame("{}"), Reply::frame("{}"), 1, false},
    };
    Cabinet cabinet(server.port());
    KestoManager manager;
    manager.update();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const size_t before = server.requestCount();
        server.queueReply(row.first);
        server.queueReply(row.second);
        manager.currentUserId = 4321;
        manager.endSaveBody = "{\"user\":{\"user_id\":4321,\"savedata\":{}}}";
        manager.endSaveRetries = 1;
        ASSERT_EQ(manager.gsClient->requestUserSaveEnd(KestoManager::kSlotUser, manager.endSaveBody), 0);
        manager.setSlot(KestoManager::kSlotUser, onEndSaveResult, &manager);
        ASSERT_GT(updateUntil(manager, [&] { return manager.slotFree(KestoManager::kSlotUser); }, true), 0);
        EXPECT_EQ(manager.currentUserId, 0u);
        EXPECT_EQ(manager.overlayPending.load(), row.overlay);
        const auto all = server.requests();
        ASSERT_EQ(all.size() - before, row.sends);
        for (size_t i = before; i < all.size(); ++i) {
            const auto& request = all[i];
            EXPECT_EQ(request.path, "/api/user/save");
            EXPECT_NE(request.frame.payload.find("\"user_id\":4321"), std::string::npos);
        }
        EXPECT_EQ(manager.takeOverlayRequest(), row.overlay);
        EXPECT_FALSE(manager.overlayPending.load()) << "taken by the main thread";
    }
}

TEST_F(KestoManagerOnStandIn, AFailedContinueSaveSetsSaveFailedAndAsksForTheOverlay)
{
    Cabinet cabinet(server.port());
    KestoManager manager;
    EXPECT_FALSE(manager.uploadSavedataContinue()) << "no client yet";
    manager.update();
    // The periodic request is held off (as while a check is in flight), so that the queued
    // replies meet the requests under test however slowly the frames go.
    manager.requestTimer = -1;
    server.queueReply(standin::Reply::status(500));
    ASSERT_TRUE(manager.uploadSavedataContinue());
    ASSERT_GT(updateUntil(manager, [&] { return manager.slotFree(KestoManager::kSlotUser); }), 0);
    EXPECT_EQ(manager.saveFailed, 1);
    EXPECT_TRUE(manager.overlayPending.load());
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].path, "/api/user/save");

    // The next one clears the flag first and succeeds.
    manager.overlayPending = false;
    ASSERT_TRUE(manager.uploadSavedataContinue());
    EXPECT_EQ(manager.saveFailed, 0);
    ASSERT_GT(updateUntil(manager, [&] { return manager.slotFree(KestoManager::kSlotUser); }), 0);
    EXPECT_EQ(manager.saveFailed, 0);
    EXPECT_FALSE(manager.overlayPending.load());
}

// A number in a request's text after "key": (0 when the key is absent).
long numberAfter(const std::string& payload, const std::string& key)
{
    const size_t at = payload.find("\"" + key + "\":");
    if (at == std::string::npos) return 0;
    size_t i = at + key.size() + 3;
    while (i < payload.size() && payload[i] == '"') ++i;
    return std::strtol(payload.c_str() + i, nullptr, 10);
}

TEST_F(KestoManagerOnStandIn, SavesThatFindTheUserSlotTakenWaitForItAndTheNewestGoesOnce)
{
    // A match ends while the save of its beginning (or a heartbeat) still holds slot 1: the
    // booked result goes up once the slot is free. Each row asks for its saves in order while
    // the slot is held; one request leaves after it is freed, carrying the last save asked for.
    struct Save {
        bool end;           // the end-of-play save (else a continue save)
        uint16_t rating;    // the classic rating it carries
    };
    struct Row {
        const char* what;
        Save saves[2];
        int count;
        uint16_t sentRating;
        bool sentEnd;       // the end-of-play save went (it carries the play log)
    };
    const Row rows[] = {
        {"the save after a match", {{false, 2018}}, 1, 2018, false},
        {"a newer save replaces the waiting one", {{false, 1990}, {false, 2018}}, 2, 2018, false},
        {"the end of play replaces a waiting save", {{false, 1990}, {true, 2018}}, 2, 2018, true},
        {"no save of the play after its end", {{true, 2018}, {false, 1990}}, 2, 2018, true},
    };
    Cabinet cabinet(server.port());
    KestoManager manager;
    manager.update();
    ASSERT_NE(manager.gsClient, nullptr);
    manager.requestTimer = -1;  // no periodic request in between
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const size_t before = requestsTo("/api/user/save");
        bool released = false;
        manager.setSlot(
            KestoManager::kSlotUser, [](int32_t, uint32_t, void* context) { return *static_cast<bool*>(context); },
            &released);
        manager.saveFailed = 1;
        for (int i = 0; i < row.count; ++i) {
            CardPlayerRecord record;
            record.playerId = 812;
            record.classicRating = row.saves[i].rating;
            const bool queued = row.saves[i].end ? manager.uploadSavedataEnd(record)
                                                 : manager.uploadSavedataContinue(record);
            EXPECT_FALSE(queued) << "the slot is taken";
        }
        if (!row.saves[0].end) {
            EXPECT_EQ(manager.saveFailed, 0) << "a save during play is under way";
        }
        updateFrames(manager, 30);
        EXPECT_TRUE(manager.savePending());
        EXPECT_EQ(requestsTo("/api/user/save"), before) << "nothing while the holder keeps the slot";
        released = true;
        manager.update();
        EXPECT_FALSE(manager.slotFree(KestoManager::kSlotUser)) << "queued on the frame the slot was freed";
        ASSERT_GT(updateUntil(manager, [&] { return manager.slotFree(KestoManager::kSlotUser); }), 0);
        updateFrames(manager, 10);
        EXPECT_FALSE(manager.savePending());
        ASSERT_EQ(requestsTo("/api/user/save"), before + 1) << "sent once";
        // The freed slot ended no request of the client's: a failure to the manager, which
        // brings the periodic request near; it may have gone since.
        std::string payload;
        for (const auto& request : server.requests())
            if (request.path == "/api/user/save") payload = request.frame.payload;
        EXPECT_EQ(numberAfter(payload, "user_id"), 812) << payload;
        EXPECT_EQ(numberAfter(payload, "rating_nubi2"), row.sentRating) << payload;
        EXPECT_EQ(payload.find("\"playlogs\"") != std::string::npos, row.sentEnd) << payload;
    }
}

TEST_F(KestoManagerOnStandIn, AnEndOfPlaySaveStillWaitingAtExitClosesThePlayWithThePlayersData)
{
    Cabinet cabinet(server.port());
    KestoManager manager;
    manager.update();
    manager.requestTimer = -1;
    manager.currentUserId = 812;
    bool released = false;
    manager.setSlot(
        KestoManager::kSlotUser, [](int32_t, uint32_t, void* context) { return *static_cast<bool*>(context); },
        &released);
    CardPlayerRecord record;
    record.playerId = 812;
    record.classicRating = 2018;
    EXPECT_FALSE(manager.uploadSavedataEnd(record));
    manager.shutdown();
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_NE(requests[0].frame.payload.find("\"playlogs\""), std::string::npos) << "the end-of-play save";
    EXPECT_EQ(numberAfter(requests[0].frame.payload, "rating_nubi2"), 2018)
        << requests[0].frame.payload;
}

// A platform with one credit that books every continue.
struct OneCreditPlatform : Nubi::Main::ArcadePlatform {
    bool isFreePlay() override { return false; }
    bool isGameCostEnough(int32_t plays) override { return credits >= plays; }
    int32_t credit() override { return credits; }
    int32_t remain() override { return 0; }
    int32_t coinToCredit() override { return 1; }
    bool timeToClosing(uint32_t*) override { return false; }
    bool continuePlay() override
    {
        --credits;
        return true;
    }
    int32_t credits = 1;
};

TEST_F(KestoManagerOnStandIn, ALostLifeSendsTheHeartbeatAndABookedContinueTheSaveData)
{
    Cabinet cabinet(server.port());
    KestoManager manager;
    kestoManager = &manager;
    manager.update();
    // The periodic request is held off (as while a check is in flight), so that only the
    // play's requests reach the stand-in however slowly the frames go.
    manager.requestTimer = -1;
    using Nubi::Main::ArcadeRules;
    OneCreditPlatform platform;
    Nubi::Main::ArcadeSettings settings;
    settings.minutesPerLife = 1;
    for (uint32_t player : {0u, 812u}) {
        SCOPED_TRACE(player);
        const size_t before = server.requestCount();
        ArcadePlayState play;
        play.cardPlayer.playerId = player;
        ArcadeRules rules(platform, settings, play);
        rules.beginPlay(2);
        platform.credits = 1;
        ArcadeRules::Event event = ArcadeRules::Event::None;
        while (event == ArcadeRules::Event::None) event = rules.step(1.0f, true);
        ASSERT_EQ(event, ArcadeRules::Event::LifeLost);
        EXPECT_EQ(manager.slotFree(KestoManager::kSlotUser), player == 0) << "a guest has no play on the server";
        ASSERT_GT(updateUntil(manager, [&] { return manager.slotFree(KestoManager::kSlotUser); }), 0);
        event = ArcadeRules::Event::None;
        while (event == ArcadeRules::Event::None) event = rules.step(1.0f, true);
        ASSERT_EQ(event, ArcadeRules::Event::ContinueOffered);
        ASSERT_EQ(rules.answer(true), ArcadeRules::Event::Continued);
        if (player != 0) {
            EXPECT_EQ(manager.slotHandler[KestoManager::kSlotUser], &onContinueSaveResult);
            ASSERT_GT(updateUntil(manager, [&] { return manager.slotFree(KestoManager::kSlotUser); }), 0);
            EXPECT_EQ(manager.saveFailed, 0);
        }
        const auto requests = server.requests();
        if (player == 0) {
            EXPECT_EQ(requests.size(), before);
            continue;
        }
        ASSERT_EQ(requests.size(), before + 2);
        EXPECT_EQ(requests[before].path, "/api/user/heartbeat");
        EXPECT_NE(requests[before].frame.payload.find("\"user_id\":812"), std::string::npos);
        EXPECT_EQ(requests[before + 1].path, "/api/user/save");
        EXPECT_NE(requests[before + 1].frame.payload.find("\"user_id\":812"), std::string::npos);
    }
}

// [SECTION] Exit

TEST_F(KestoManagerOnStandIn, WithoutACardPlayerTheExitSendsNothing)
{
    Cabinet cabinet(server.port());
    KestoManager manager;
    manager.update();
    server.queueReply(standin::Reply::stall());
    ASSERT_EQ(manager.gsClient->requestServerAlive(0), 0);
    manager.setSlot(0, requestDoneWhenFinished, &manager);
    ASSERT_GT(updateUntil(manager, [&] { return server.requestCount() == 1; }), 0);
    manager.shutdown();
    EXPECT_TRUE(manager.slotFree(0)) << "pending requests are abandoned";
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(server.requestCount(), 1u) << "only the abandoned check";
}

TEST_F(KestoManagerOnStandIn, WithACardPlayerTheExitSendsTheEndOfPlayAndWaitsForTheAnswer)
{
    Cabinet cabinet(server.port());
    KestoManager manager;
    manager.update();
    manager.currentUserId = 3000000000u;
    manager.shutdown();
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 1u) << "answered before the exit returned";
    EXPECT_EQ(requests[0].path, "/api/user/save");
    EXPECT_NE(requests[0].frame.payload.find("\"user\":{\"user_id\":3000000000}"), std::string::npos)
        << requests[0].frame.payload;
}

TEST_F(KestoManagerOnStandIn, AStallingServerHoldsTheExitForThreeSecondsAtMost)
{
    Cabinet cabinet(server.port());
    KestoManager manager;
    manager.update();
    manager.currentUserId = 7;
    server.queueReply(standin::Reply::stall());
    // The game clock is frozen while the exit sends the end of the play, and a helper moves
    // it on only once the stand-in holds the request, in steps, up to the bound exactly: the
    // bound is measured in game time, the test does not wait three real seconds, and how long
    // a loaded machine takes to carry the request over or to run the helper changes nothing.
    // An exit that waits past the bound would wait for ever on the stopped clock: after a long
    // real wait the helper moves the clock far on, and the measured wait shows the fault.
    constexpr uint64_t kStartUs = 9000000000ull;
    constexpr uint64_t kStepMs = 50;
    constexpr uint64_t kFarOnMs = 60000;
    sysTimeTestFreezeMonotonic(kStartUs);
    std::atomic<bool> returned{false};
    std::atomic<bool> requestSeen{false};
    std::chrono::steady_clock::time_point seenAt;
    std::thread clock([&] {
        const auto noRequestBy = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!returned.load() && !server.waitForRequests(1, 10)) {
            if (std::chrono::steady_clock::now() > noRequestBy) {
                // Nothing came: the exit is let go, and the test fails below.
                sysTimeTestAdvanceMonotonic(kFarOnMs * 1000);
                return;
            }
        }
        if (returned.load()) return;
        seenAt = std::chrono::steady_clock::now();
        requestSeen = true;
        for (uint64_t ms = 0; ms < KestoManager::kExitWaitMs && !returned.load(); ms += kStepMs) {
            sysTimeTestAdvanceMonotonic(kStepMs * 1000);
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!returned.load() && std::chrono::steady_clock::now() < giveUp)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        if (!returned.load()) sysTimeTestAdvanceMonotonic(kFarOnMs * 1000);
    });
    const uint64_t start = sysMonotonicMs();
    manager.shutdown();
    const uint64_t waited = sysMonotonicMs() - start;
    const auto returnedAt = std::chrono::steady_clock::now();
    returned = true;
    clock.join();
    sysTimeTestReleaseMonotonic();
    ASSERT_TRUE(requestSeen.load()) << "the end of the play never reached the server";
    // The exit returns on the first look at the clock that reads the bound: not before it,
    // and not past it (the clock stood at the bound until the exit had returned).
    EXPECT_EQ(waited, KestoManager::kExitWaitMs);
    // On the game clock, not the real one: sixty steps of the helper take far less than the
    // three real seconds an exit timed on the real clock would have waited.
    EXPECT_LT(returnedAt - seenAt, std::chrono::milliseconds(2500));
    EXPECT_EQ(server.requestCount(), 1u);
}

TEST(KestoManagerText, WideTextThatDoesNotConvertBecomesEmpty)
{
    EXPECT_EQ(wideToNarrow(u"TMS00000001"), "TMS00000001");
    EXPECT_EQ(wideToNarrow(u"TMS0000000\u00e9"), "");
    EXPECT_EQ(wideToNarrow(u"\u4eee"), "");
    EXPECT_EQ(wideToNarrow(u""), "");
    EXPECT_EQ(wideToNarrow(nullptr), "");
}

} // namespace
} // namespace kesto_manager_test
