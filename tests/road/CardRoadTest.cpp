// The road of a card player's rated match with two whole games: the lab's servers run in the
// test process, each cabinet is the whole game in a forked process of its own with its own
// data folder and card, its buttons pressed by the road walker. From the title each starts a
// play at the cabinet entry, touches its card when the reader waits for it, plays nationwide,
// chooses the rule and a character and searches from the endless game; the two meet, play
// the rated match to its end (one side drops its pieces straight down and loses) and each
// uploads its player's data. The game server then keeps each card's new rating and counts.
// (The online lobby's players are guests of the service: their matches upload nothing.)

#include "cabinet/Vyn3SystemDialog.h"
#include "cabinet/clVyn3Entry.h"
#include "online/ArcadePlayState.h"
#include "online/KestoManager.h"
#include "online/MatchSettings.h"
#include "online/NetworkManager.h"
#include "platform/vyn/Vyn.h"
#include "platform/vyn/VynTest.h"
#include "runtime/Scene.h"
#include "runtime/SceneId.h"

#include "support/ForkedChild.h"
#include "support/OnlineLabServices.h"
#include "support/OnlineRoadWalker.h"
#include "support/RoadSpeed.h"
#include "support/ShortLinkPauses.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

namespace card_road_test {
namespace {

using support::OnlineRoadWalker;

constexpr unsigned kAlarmSeconds = 150;
constexpr int kMaxStops = 32;

struct Report {
    int32_t started;
    int32_t walked;      // a match was booked and its upload answered
    int32_t touched;     // frames the card was held to a waiting reader
    int32_t rule;        // the match's rule family (0 Blaze, 1 classic)
    int32_t games;
    int32_t winners[8];
    int32_t stopCount;
    int32_t scenes[kMaxStops];
    char failure[160];
};

// The lab writes its cabinets to start at the main menu: these start at the attract screens,
// where a player presses start to begin a play at the entry.
bool startAtTheTitle(const std::string& folder)
{
    const std::string path = folder + "/cabinet_settings.txt";
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    std::string settings = text.str();
    const std::string shortcut = "start_menu = 1\n";
    const size_t at = settings.find(shortcut);
    if (at == std::string::npos) return false;
    settings.replace(at, shortcut.size(), "start_menu = 0\n");
    std::ofstream out(path, std::ios::trunc);
    out << settings;
    return static_cast<bool>(out);
}

bool walkCabinet(int fd, const std::string& folder, int number)
{
    Report report{};
    OnlineRoadWalker::Options options;
    options.dataDir = folder;
    options.seconds = int(kAlarmSeconds) - 10;
    options.log = false;
    // Cabinet 2 drops its pieces and loses; cabinet 1 lets them fall.
    options.hands = number == 2 ? OnlineRoadWalker::Hands::Drop : OnlineRoadWalker::Hands::Idle;
    options.saveReplay = false;
    // Nothing here looks at the pictures.
    options.drawFrame = [](int64_t) { return false; };
    bool leftHeld = false;
    options.afterFrame = [&](int32_t scene, int32_t, int64_t framesThere) {
        if (framesThere == 1 && report.stopCount < kMaxStops) report.scenes[report.stopCount++] = scene;
        if (scene == SceneId::Match2P) report.rule = matchSettings.rule;
        auto* entry = scene == SceneId::CabinetEntry ? dynamic_cast<clVyn3Entry*>(currentSceneTask) : nullptr;
        if (!entry) return;
        // The player holds the card to the reader once the entry waits for it, and answers
        // yes (on the left; the question starts on no) when a new card asks to be registered.
        if (Kard_isBusy() && !Kard_hasConfirm()) {
            VynTest::touchCard();
            ++report.touched;
        }
        vyn3SystemDlg::Vyn3SystemDialog* question = entry->confirmDialog();
        if (leftHeld) VynTest::release(kVynInputLeft);
        leftHeld = question && question->isShown() && question->getChoice() == 1 && !leftHeld;
        if (leftHeld) VynTest::press(kVynInputLeft);
    };
    // The links pause only as briefly as the road allows (in this cabinet's process): the walk
    // checks where the cabinets go, not how long their links wait.
    KestoManager::setLinkPauses(support::shortLinkPauses());
    options.speed = support::kRoadSpeed;
    OnlineRoadWalker walker(options);
    report.started = walker.start() ? 1 : 0;
    if (report.started) {
        // Until the first match is booked on the card and its upload has been answered (the
        // matching idle again, the request slot free).
        report.walked = walker.walkUntil([&](const OnlineRoadWalker&) {
            const CardPlayerRecord& card = arcadePlayState.cardPlayer;
            return card.classicGames + card.blazeGames >= 1 && networkManager && networkManager->isMatchingIdle() &&
                   kestoManager && kestoManager->slotFree(KestoManager::kSlotUser);
        });
    }
    report.games = int32_t(walker.gameWinners().size());
    for (int g = 0; g < report.games && g < 8; ++g) report.winners[g] = walker.gameWinners()[g];
    std::snprintf(report.failure, sizeof report.failure, "%s", walker.failure().c_str());
    return support::writeReport(fd, &report, sizeof report);
}

std::string listed(const Report& report)
{
    std::string out;
    for (int i = 0; i < report.stopCount; ++i) out += " " + std::to_string(report.scenes[i]);
    return out;
}

TEST(CardRoadTest, TwoCardPlayersPlayARatedMatchAndTheGameServerKeepsBothResults)
{
    const std::string root = std::filesystem::current_path().string() + "/card_road_cabinets";
    std::filesystem::remove_all(root);
    support::OnlineLabServices lab;
    ASSERT_TRUE(lab.start()) << lab.failure();
    const std::string folders[2] = {root + "/cabinet1", root + "/cabinet2"};
    for (int i = 0; i < 2; ++i) {
        ASSERT_TRUE(lab.writeCabinet(folders[i], i + 1));
        ASSERT_TRUE(startAtTheTitle(folders[i]));
    }
    support::ForkedChild children[2];
    for (int i = 0; i < 2; ++i) {
        children[i] = support::forkChild(-1, kAlarmSeconds, [&, i](int fd) { return walkCabinet(fd, folders[i], i + 1); });
        ASSERT_GT(children[i].pid, 0);
    }
    Report reports[2]{};
    bool collected[2] = {};
    for (int i = 0; i < 2; ++i) collected[i] = support::collectReport(children[i], reports[i], kAlarmSeconds + 10);
    lab.stop();

    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE("cabinet " + std::to_string(i + 1) + ":" + listed(reports[i]) + " " + reports[i].failure);
        ASSERT_TRUE(collected[i]);
        ASSERT_TRUE(reports[i].started) << "no window or device for the cabinet";
        EXPECT_TRUE(reports[i].walked);
        EXPECT_GT(reports[i].touched, 0) << "the entry never waited for the card";
    }
    ASSERT_EQ(reports[0].rule, reports[1].rule);
    ASSERT_GT(reports[0].games, 0);
    EXPECT_EQ(reports[0].winners[0], reports[1].winners[0]);
    // Both cards started at 2000 (new players): the first set's winner (cabinet 1) has
    // floor((1.05 - 0.5) x 32 + 2000.5) = 2018, the loser floor((-0.05 - 0.5) x 32 + 2000.5)
    // = 1982, each one match of the rule played, the winner one win.
    const bool classic = reports[0].rule == 1;
    const std::string rating = classic ? "rating_nubi2" : "rating_blaze";
    const std::string games = classic ? "games_nubi2" : "games_blaze";
    const std::string wins = classic ? "wins_nubi2" : "wins_blaze";
    const struct {
        uint32_t card;
        const char* rating;
        const char* wins;
    } expected[2] = {{101, "2018", "1"}, {102, "1982", "0"}};
    for (const auto& e : expected) {
        SCOPED_TRACE("card " + std::to_string(e.card));
        const standin::GameServerDocuments::User user = lab.documents().user(e.card);
        const auto value = [&](const std::string& key) {
            const auto found = user.savedata.find(key);
            return found == user.savedata.end() ? std::string("(none)") : found->second;
        };
        EXPECT_EQ(value(rating), e.rating);
        EXPECT_EQ(value(games), "1");
        EXPECT_EQ(value(wins), e.wins);
    }
    EXPECT_TRUE(lab.documents().refused().empty()) << lab.documents().refused().front();
}

} // namespace
} // namespace card_road_test
