// The scripted ranking service against the connection's ranking object it stands for: the
// same calls and the same answers where no script is set, and a scripted answer read by the
// ranking manager exactly as an answer put into the real object by hand.

#include <gtest/gtest.h>

#include "online/NetworkRankingManager.h"
#include "online/Ranking_Win.h"
#include "runtime/PlayerTable.h"
#include "support/ScriptedRanking.h"

#include <cstring>
#include <vector>

namespace scripted_ranking_test {

namespace {

bool noFlush() { return true; }

// Both objects through the same calls: nothing asked, nothing answered.
TEST(ScriptedRankingTest, UnscriptedItAnswersAsTheRealObject)
{
    Ranking_Win real;
    ScriptedRanking scripted;
    Ranking_Win* objects[] = {&real, &scripted};
    for (Ranking_Win* r : objects) {
        EXPECT_FALSE(r->isBusy());
        EXPECT_FALSE(r->isSucceeded());
        EXPECT_EQ(r->entries, nullptr);
        EXPECT_EQ(r->entryCount, 0u);
        EXPECT_EQ(r->ownIndex, -1);
        r->releaseEntries();
        EXPECT_EQ(r->entries, nullptr);
    }
    // A request for a ranking the script does not know fails after being busy, as a
    // connection without that ranking would.
    scripted.requestRanking(4, 1, 20);
    EXPECT_TRUE(scripted.isBusy());
    EXPECT_FALSE(scripted.isBusy());
    EXPECT_FALSE(scripted.isSucceeded());
    EXPECT_EQ(scripted.entries, nullptr);
    ASSERT_EQ(scripted.calls.size(), 1u);
    EXPECT_EQ(scripted.calls[0][0], 4);
    EXPECT_EQ(scripted.calls[0][1], 1);
    EXPECT_EQ(scripted.calls[0][2], 20);
}

class ManagerReads : public ::testing::Test {
protected:
    void SetUp() override
    {
        playerTableClear();
        playerTable.count = 1;
        std::memset(&playerTable.entries[0], 0, sizeof playerTable.entries[0]);
    }
    void TearDown() override { playerTableClear(); }

    // One list through the manager: request, wait while busy (at most `frames`), read.
    RankingList read(Ranking_Win& ranking, int frames)
    {
        std::vector<RankingList> lists(NetworkRankingManager::kLists);
        std::memset(lists.data(), 0, lists.size() * sizeof(RankingList));
        NetworkRankingManager manager(&ranking);
        manager.flushSave = noFlush;
        manager.listBuffer = lists.data();
        manager.listIndex = 1;
        manager.state = NetworkRankingManager::kRequested;
        manager.ready = 1;
        for (int i = 0; i < frames && manager.state == NetworkRankingManager::kRequested; ++i) manager.update();
        return lists[1];
    }
};

TEST_F(ManagerReads, AScriptedAnswerReadsAsTheRealObjectsAnswer)
{
    std::vector<Formats::RankingEntrySpec> entries(3);
    for (int i = 0; i < 3; ++i) {
        entries[size_t(i)].name = u"P" + std::u16string(1, char16_t(u'A' + i));
        entries[size_t(i)].rating = 1500 + i;
        entries[size_t(i)].position = i + 1;
    }
    const std::vector<uint8_t> bytes = Formats::writeRankingEntries(entries);

    Ranking_Win real;
    real.entries = new uint8_t[bytes.size()];
    std::memcpy(real.entries, bytes.data(), bytes.size());
    real.entryCount = 3;
    real.total = 77;
    real.ownIndex = 2;
    real.rankingId = 9;
    real.result = 1;
    const RankingList fromReal = read(real, 1);

    ScriptedRanking scripted;
    scripted.serve(9, entries, 2, 77);
    scripted.requestRanking(9, 1, 20);
    const RankingList fromScript = read(scripted, 5);

    EXPECT_EQ(std::memcmp(&fromReal, &fromScript, sizeof fromReal), 0);
    EXPECT_EQ(fromScript.count, 3);
    EXPECT_EQ(fromScript.total, 77u);
    EXPECT_EQ(scripted.entries, nullptr) << "the manager released the answer";
}

TEST_F(ManagerReads, AStalledServiceKeepsTheRequestOpen)
{
    ScriptedRanking scripted;
    scripted.serve(3, std::vector<Formats::RankingEntrySpec>(2));
    scripted.stall(3);
    scripted.requestRanking(3, 1, 20);
    for (int i = 0; i < 50; ++i) EXPECT_TRUE(scripted.isBusy());
    scripted.fail(3);
    scripted.requestRanking(3, 1, 20);
    const RankingList failed = read(scripted, 5);
    EXPECT_EQ(failed.count, 0);
    EXPECT_EQ(failed.result, 0);
}

} // namespace

} // namespace scripted_ranking_test
