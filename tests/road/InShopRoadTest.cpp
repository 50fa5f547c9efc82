// The road of two card players meeting in-shop: two whole games in forked processes of their
// own, each with its own data folder and card, on the lab's servers in the test process, both
// cabinets of the same shop's matching group. From the title each starts a play at the
// cabinet entry, touches its card, chooses IN-SHOP versus, chooses the rule and a character
// and searches from the endless game; the two meet through the link server's local scope and
// play the match to its end (one side drops its pieces straight down and loses). A shop's
// match is booked on neither card: no rating moves, no count grows, no disconnect penalty is
// held open while it runs, and nothing of the player's data goes to the game server. The
// match's start call shows both players' own pictures, never the layout's stand-ins. Three
// pictures of each cabinet are kept in build/in_shop_road/ for people to look at: the entry's
// choice on IN-SHOP, the start call, and the match under way.
//
// The road's second half: the two play on until the loser's lives are gone and its play ends
// at game over. The winner's play goes on: it comes back to its own endless game, which plays
// with its fields and searches again; a fourth picture of it is kept there.

#include "cabinet/Vyn3MatchModeFlitmarkPrjScene.h"
#include "cabinet/Vyn3SystemDialog.h"
#include "cabinet/clVyn3Entry.h"
#include "match/InGameScene.h"
#include "online/ArcadePlayState.h"
#include "match/NubiManager.h"
#include "online/KestoManager.h"
#include "online/MatchingInet_Win.h"
#include "online/MatchSettings.h"
#include "online/NetworkManager.h"
#include "platform/AssetReport.h"
#include "platform/vyn/Vyn.h"
#include "platform/vyn/VynTest.h"
#include "runtime/Scene.h"
#include "runtime/SceneId.h"

#include "support/ForkedChild.h"
#include "support/OnlineLabServices.h"
#include "support/OnlineRoadWalker.h"
#include "support/ScreenPng.h"
#include "support/RoadSpeed.h"
#include "support/ShortLinkPauses.h"

#include <gtest/gtest.h>

#include <sys/mman.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace in_shop_road_test {
namespace {

using support::OnlineRoadWalker;

// The bound of each cabinet's walk: a loaded machine (the suite beside it, other builds) has
// taken 140 seconds for what takes 60 alone, and the second half walks on until the loser's
// play has ended and the winner has played two endless games after it.
constexpr unsigned kAlarmSeconds = 600;
constexpr int kMaxStops = 48;
// Frames walked on after the match closed: a late upload of the player's data would leave
// within them (the matching's booking runs on the frames right after the match).
constexpr int kFramesAfterTheMatch = 180;
// The pictures: the entry's choice once IN-SHOP has been on it this many frames (the walker
// decides about ten frames after it moved there), and the match this many frames after it
// opened.
constexpr int64_t kChoiceFrames = 6;
constexpr int64_t kMatchFrames = 600;
// The match scene's frames up to the end of the first start call are all drawn (a stand-in of
// the layout drawn in place of a player's picture is noted only when drawn), and a picture of
// the call is kept once both players' pictures have come in.
constexpr int64_t kCallFrames = 150;
constexpr int64_t kCallPictureFrame = 60;
// The second half: the frames the winner has, once the loser's play has ended, to be seen
// playing on in its endless game: back there (an error screen on the way waits a countdown,
// the endless game loads), a game against a computer opponent until it ends, and the next
// game begun after it. The frames its games must be seen playing, with their opponent and the
// search on, and the frame of its second game that is kept as a picture. A first game runs
// some 3000 frames, but how long depends on when the scene's reads arrive (they move the
// random draws), so the bound leaves room for one several times as long.
constexpr int64_t kPlayOnLimitFrames = 300 * 60;
constexpr int32_t kPlayOnFrames = 300;
constexpr int32_t kPlayOnGames = 2;
constexpr int32_t kPlayOnPictureFrame = 120;

// What the two cabinets tell each other across their processes.
struct Shared {
    std::atomic<int32_t> playEnded[2];  // the cabinet's play reached game over
};

struct Report {
    int32_t started;
    int32_t walked;         // the match opened, closed and the frames after it were walked
    int32_t touched;        // frames the card was held to a waiting reader
    int32_t inShop;         // the play's in-shop flag was set while the match ran
    int32_t penaltyHeld;    // the largest pending disconnect penalty seen while the match ran
    int32_t rule;           // the match's rule family (0 Blaze, 1 classic)
    int32_t games;
    int32_t winners[8];
    // The card-player record once the match was over.
    int32_t cardGames;      // classic and Blaze matches counted
    int32_t classicRating;
    int32_t blazeRating;
    int32_t penaltyPoints;
    int32_t pictures;       // pictures kept
    int32_t standIns;       // layout stand-ins drawn as they stand (a picture the game failed to put in)
    char standIn[64];       // the first of them
    // The second half.
    int32_t playEnded;      // this cabinet's play reached game over
    int32_t title;          // ... and then the title
    int32_t peerEnded;      // the other cabinet's play had ended while this one walked on
    int32_t playOnFrames;   // frames, after that, of this cabinet's endless game playing
    int32_t opponentFrames; // ... of them with a computer opponent in the game
    int32_t searchFrames;   // ... of them with its search on
    int32_t playOnGames;    // endless games begun after the peer's end
    int32_t playOnAfter;    // frames after the peer's end when that play was first seen
    int32_t stopCount;
    int32_t scenes[kMaxStops];
    char failure[160];
};

bool walkCabinet(int fd, Shared* shared, const std::string& folder, int number)
{
    Report report{};
    report.playOnAfter = -1;
    OnlineRoadWalker::Options options;
    options.dataDir = folder;
    options.seconds = int(kAlarmSeconds) - 10;
    options.log = false;
    options.inShop = true;
    // Cabinet 2 drops its pieces and loses; cabinet 1 lets them fall.
    options.hands = number == 2 ? OnlineRoadWalker::Hands::Drop : OnlineRoadWalker::Hands::Idle;
    options.saveReplay = false;
    bool leftHeld = false;
    bool opened = false;
    bool closed = false;
    int afterClose = 0;
    int64_t choiceShown = 0;   // frames the entry's choice has stood on IN-SHOP
    int64_t matchFrames = 0;   // frames since the match opened
    int64_t callFrames = 0;    // frames since the first start call was raised (0: not yet)
    // Only the pictures' frames and the start call are drawn.
    bool drawNext = false;
    struct StandIns final : AssetLookupRecorder {
        void lookup(const AssetLookup& lookup) override
        {
            if (lookup.kind != AssetLookupKind::StandIn) return;
            if (report->standIns++ == 0) std::snprintf(report->standIn, sizeof report->standIn, "%s", lookup.name ? lookup.name : "");
        }
        Report* report = nullptr;
    } standIns;
    standIns.report = &report;
    options.drawFrame = [&](int64_t) { return drawNext; };
    const auto keep = [&](const char* what) {
        int width = 0, height = 0;
        const std::vector<uint8_t> pixels = screenReadTopDown(&width, &height);
        const std::string folder = std::filesystem::current_path().string() + "/in_shop_road/";
        std::filesystem::create_directories(folder);
        const std::string name = folder + "cabinet" + std::to_string(number) + "_" + what + ".png";
        if (screenPngWrite(name, width, height, pixels)) ++report.pictures;
    };
    options.afterFrame = [&](int32_t scene, int32_t, int64_t framesThere) {
        if (framesThere == 1 && report.stopCount < kMaxStops) report.scenes[report.stopCount++] = scene;
        const BaseMatching* matching = networkManager ? networkManager->matching : nullptr;
        const bool running = matching && matching->isNetworkMatchRunning();
        drawNext = false;
        if (opened || running) {
            if (++matchFrames == kMatchFrames) keep("match");
            drawNext = matchFrames == kMatchFrames - 1;
        }
        // The match scene drawn from its first frame to the end of the first game's start
        // call, as a window shows it; the picture once the call has been up a while.
        const auto* base = scene == SceneId::Match2P ? dynamic_cast<const Nubi::Main::Base*>(currentSceneTask) : nullptr;
        if (base && callFrames == 0 && base->state == Nubi::Main::SceneState::StartCall) callFrames = 1;
        const bool drawn = base && callFrames <= kCallFrames;
        if (callFrames == kCallPictureFrame) keep("match_start_call");
        if (callFrames > 0) ++callFrames;
        drawNext = drawNext || drawn;
        assetLookupRecorder = drawn ? &standIns : nullptr;
        if (running) {
            opened = true;
            report.rule = matchSettings.rule;
            if (arcadePlayState.hasFlag(ArcadePlayState::kInStoreMode)) report.inShop = 1;
            report.penaltyHeld = std::max<int32_t>(report.penaltyHeld, arcadePlayState.cardPlayer.penaltyKind);
        }
        if (opened && !running) closed = true;
        if (closed) ++afterClose;
        auto* entry = scene == SceneId::CabinetEntry ? dynamic_cast<clVyn3Entry*>(currentSceneTask) : nullptr;
        if (!entry) return;
        const Vyn3MatchModeFlitmarkPrjScene* mode = entry->matchModeScene();
        if (entry->state() == clVyn3Entry::kMatchMode && mode &&
            mode->selection() == Vyn3MatchModeFlitmarkPrjScene::kInStore && choiceShown < kChoiceFrames) {
            if (++choiceShown == kChoiceFrames) keep("entry_in_shop");
            drawNext = drawNext || choiceShown == kChoiceFrames - 1;
        }
        // The card is held to the reader once the entry waits for it, and a new card's
        // registration is answered yes (on the left; the question starts on no).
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
    if (report.started)
        report.walked = walker.walkUntil([&](const OnlineRoadWalker&) { return afterClose >= kFramesAfterTheMatch; });
    assetLookupRecorder = nullptr;
    // The second half. The cabinet whose play ends walks to the title and stops there (its
    // walker would begin a new play at the title). The other walks on until, after the
    // loser's play has ended, its own endless game has been seen playing a game to its end and
    // the next one begun, or its bound is up.
    const int self = number - 1;
    int64_t sincePeerEnd = -1;
    bool wasPlaying = false;
    int32_t gameFrames = 0;
    const auto secondHalfDone = [&](const OnlineRoadWalker&) {
        const int32_t scene = currentSceneId;
        if (scene == SceneId::GameOver && !report.playEnded) {
            report.playEnded = 1;
            shared->playEnded[self].store(1);
        }
        if (report.playEnded) {
            report.title = scene == SceneId::Title ? 1 : 0;
            return report.title != 0;
        }
        if (sincePeerEnd < 0 && shared->playEnded[1 - self].load()) {
            report.peerEnded = 1;
            sincePeerEnd = 0;
        }
        if (sincePeerEnd < 0) return false;
        ++sincePeerEnd;
        // Its own endless game, with its fields, the pieces falling.
        const Nubi::Manager* manager = scene == SceneId::Endless ? Nubi::managerReadyInstance : nullptr;
        const bool playing = manager && manager->isRunning();
        auto* matching = networkManager ? dynamic_cast<MatchingInet_Win*>(networkManager->matching) : nullptr;
        if (playing && !wasPlaying) {
            ++report.playOnGames;
            gameFrames = 0;
        }
        wasPlaying = playing;
        if (playing) {
            if (report.playOnAfter < 0) report.playOnAfter = int32_t(sincePeerEnd);
            ++report.playOnFrames;
            ++gameFrames;
            if (manager->getMatchPlayer(1)) ++report.opponentFrames;
            if (matching && (matching->isSearching() || matching->isBusy())) ++report.searchFrames;
        }
        const bool pictureGame = report.playOnGames == kPlayOnGames;
        drawNext = playing && pictureGame && gameFrames == kPlayOnPictureFrame - 1;
        if (playing && pictureGame && gameFrames == kPlayOnPictureFrame) keep("plays_on");
        const bool seen = report.playOnGames >= kPlayOnGames && report.playOnFrames >= kPlayOnFrames &&
                          gameFrames >= kPlayOnPictureFrame;
        return seen || sincePeerEnd >= kPlayOnLimitFrames;
    };
    if (report.walked) walker.walkUntil(secondHalfDone);
    const CardPlayerRecord& card = arcadePlayState.cardPlayer;
    report.cardGames = int32_t(card.classicGames + card.blazeGames);
    report.classicRating = card.classicRating;
    report.blazeRating = card.blazeRating;
    report.penaltyPoints = card.penaltyPoints;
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

TEST(InShopRoadTest, TwoCabinetsOfOneShopMeetInShopAndBookNothingOnTheCards)
{
    const std::string root = std::filesystem::current_path().string() + "/in_shop_road_cabinets";
    std::filesystem::remove_all(root);
    support::OnlineLabServices lab;
    ASSERT_TRUE(lab.start()) << lab.failure();
    const std::string folders[2] = {root + "/cabinet1", root + "/cabinet2"};
    void* memory = mmap(nullptr, sizeof(Shared), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(memory, MAP_FAILED);
    auto* shared = new (memory) Shared{};
    // From the attract screens (a player presses start to begin at the entry), both in the
    // shop's matching group B.
    for (int i = 0; i < 2; ++i)
        ASSERT_TRUE(lab.writeCabinet(folders[i], i + 1, false, "matching_group = B\n"));
    support::ForkedChild children[2];
    for (int i = 0; i < 2; ++i) {
        children[i] = support::forkChild(-1, kAlarmSeconds, [&, i](int fd) { return walkCabinet(fd, shared, folders[i], i + 1); });
        ASSERT_GT(children[i].pid, 0);
    }
    Report reports[2]{};
    bool collected[2] = {};
    for (int i = 0; i < 2; ++i) collected[i] = support::collectReport(children[i], reports[i], kAlarmSeconds + 10);
    lab.stop();
    munmap(memory, sizeof(Shared));

    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE("cabinet " + std::to_string(i + 1) + ":" + listed(reports[i]) + " " + reports[i].failure);
        ASSERT_TRUE(collected[i]);
        ASSERT_TRUE(reports[i].started) << "no window or device for the cabinet";
        ASSERT_TRUE(reports[i].walked);
        EXPECT_GT(reports[i].touched, 0) << "the entry never waited for the card";
        EXPECT_TRUE(reports[i].inShop);
        EXPECT_GE(reports[i].pictures, 3) << "the entry's choice, the start call and the match kept";
        EXPECT_EQ(reports[i].standIns, 0) << "the start call drew the layout's stand-in " << reports[i].standIn;
        EXPECT_EQ(reports[i].penaltyHeld, CardPlayerRecord::kPenaltyNone) << "a shop's match held a penalty open";
        // Both cards are new players: what they hold after the match is what they started with.
        EXPECT_EQ(reports[i].cardGames, 0);
        EXPECT_EQ(reports[i].classicRating, CardPlayerRecord::kDefaultRating);
        EXPECT_EQ(reports[i].blazeRating, CardPlayerRecord::kDefaultRating);
        EXPECT_EQ(reports[i].penaltyPoints, 0);
    }
    ASSERT_EQ(reports[0].rule, reports[1].rule);
    ASSERT_GT(reports[0].games, 0);
    EXPECT_EQ(reports[0].winners[0], reports[1].winners[0]);

    // The second half: cabinet 2 (its pieces dropped) loses until its lives are gone and its
    // play ends at game over and the title; cabinet 1 plays on in its own endless game, with
    // its fields, searching again, once cabinet 2's play has ended.
    {
        SCOPED_TRACE("cabinet 2:" + listed(reports[1]) + " " + reports[1].failure);
        EXPECT_TRUE(reports[1].playEnded) << "the loser's play never reached game over";
        EXPECT_TRUE(reports[1].title) << "the loser's game over never went to the title";
        EXPECT_EQ(reports[1].pictures, 3) << "the entry's choice, the start call and the match kept";
    }
    {
        SCOPED_TRACE("cabinet 1:" + listed(reports[0]) + " " + reports[0].failure);
        EXPECT_FALSE(reports[0].playEnded) << "the winner's play ended";
        ASSERT_TRUE(reports[0].peerEnded) << "the winner never saw the loser's play end";
        EXPECT_GE(reports[0].playOnAfter, 0) << "the winner's endless game never played after the loser's play ended";
        EXPECT_GE(reports[0].playOnGames, kPlayOnGames) << "the winner's endless game began no second game within the bound";
        EXPECT_GE(reports[0].playOnFrames, kPlayOnFrames) << "the winner's endless game stopped playing";
        EXPECT_EQ(reports[0].opponentFrames, reports[0].playOnFrames) << "the winner's endless game had no opponent";
        EXPECT_EQ(reports[0].searchFrames, reports[0].playOnFrames) << "the winner's endless game does not search again";
        EXPECT_EQ(reports[0].pictures, 4) << "the entry's choice, the start call, the match and the endless game kept";
    }

    // The two met through the local scope with the shop's group as a key of the search,
    // over the whole rating range.
    const auto matches = lab.links().matches();
    ASSERT_FALSE(matches.empty());
    ASSERT_EQ(matches.front().requests.size(), 2u);
    for (const auto& request : matches.front().requests) {
        EXPECT_EQ(request.scope, 2);
        EXPECT_NE(std::find(request.titleKeys.begin(), request.titleKeys.end(), "B"), request.titleKeys.end());
        EXPECT_EQ(request.ratingMin, 0);
        EXPECT_EQ(request.ratingMax, CardPlayerRecord::kMaxRating);
    }
    // The cards' data on the game server (saved as each play started) is that of a new
    // player still: no match counted, no rating moved, no disconnect penalty.
    for (uint32_t card : {101u, 102u}) {
        SCOPED_TRACE("card " + std::to_string(card));
        const auto savedata = lab.documents().user(card).savedata;
        const auto value = [&](const std::string& key) {
            const auto found = savedata.find(key);
            return found == savedata.end() ? std::string("(none)") : found->second;
        };
        for (const char* key : {"games_nubi2", "games_blaze", "wins_nubi2", "wins_blaze", "discnct_flg", "discnct_cnt"})
            EXPECT_EQ(value(key), "0") << key;
        for (const char* key : {"rating_nubi2", "rating_blaze"}) EXPECT_EQ(value(key), "2000") << key;
    }
    EXPECT_TRUE(lab.documents().refused().empty()) << lab.documents().refused().front();
}

} // namespace
} // namespace in_shop_road_test
