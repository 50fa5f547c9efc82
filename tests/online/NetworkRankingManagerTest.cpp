// The ranking manager: lists copied from the ranking object, capped at 20 entries, and the
// player's own ranking values kept in the saved player data.

#include "online/NetworkRankingManager.h"

#include "online/Ranking_Win.h"
#include "runtime/PlayerTable.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace network_ranking_manager_test {
namespace {

// Counts calls through countFlush; SetUp zeroes it, so each test sees only its own flushes.
int g_flushes = 0;
bool countFlush()
{
    ++g_flushes;
    return true;
}

// A ranking answer of `count` entries: entry i is named "P<i>..." (20 units, longer than a
// cache keeps), has the 32-bit value 1000 + i at 56 and the byte i at 60.
void answer(Ranking_Win& ranking, uint32_t count, int32_t ownIndex)
{
    delete[] ranking.entries;
    ranking.entries = new uint8_t[count * Ranking_Win::kEntryBytes]();
    for (uint32_t i = 0; i < count; ++i) {
        uint8_t* e = ranking.entries + i * Ranking_Win::kEntryBytes;
        // 6 + 1 + 11 = 18 units, which fill the first 36 bytes of the entry and leave no
        // terminator.
        const std::u16string name = u"PLAYER" + std::u16string(1, char16_t(u'A' + i)) + u"LONGNAMEXYZ";
        std::memcpy(e, name.data(), name.size() * 2);
        // Above 65535 on purpose: a 16-bit copy of 70003 becomes 4467, so a truncated value can be
        // told from a whole one.
        const uint32_t value = 70000 + i;
        std::memcpy(e + 56, &value, 4);
        e[60] = static_cast<uint8_t>(i);
    }
    ranking.entryCount = count;
    ranking.total = 500;
    ranking.rankingId = 183;
    ranking.ownIndex = ownIndex;
    ranking.result = 1;
}

// Drives the manager by hand: answer() fills the ranking object, request() runs the one update
// that takes the answer, and a further update performs the flush if a cache changed. Results are
// read from lists and from the caches of player 0.
class NetworkRankingManagerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        playerTableClear();
        playerTable.count = 1;
        std::memset(&playerTable.entries[0], 0, sizeof playerTable.entries[0]);
        const char16_t name[] = u"ME";
        std::memcpy(playerTable.entries[0].secondName, name, sizeof name);
        lists.resize(NetworkRankingManager::kLists);
        // The fill makes writes visible: an untouched 16-bit count reads 0xEEEE, and a zero proves
        // the manager wrote it.
        std::memset(lists.data(), 0xEE, lists.size() * sizeof(RankingList));
        // The manager keeps a raw pointer into the vector, so lists must not be resized after
        // this.
        manager.listBuffer = lists.data();
        manager.flushSave = countFlush;
        g_flushes = 0;
    }
    void TearDown() override { playerTableClear(); }

    // Overwrites the state, so a flush still pending from an earlier request is dropped.
    void request(int index)
    {
        manager.listIndex = index;
        manager.state = NetworkRankingManager::kRequested;
        manager.ready = 1;
        manager.update();
    }

    RankingCache& cache(int i) { return playerTable.entries[0].net.rankingCaches[i]; }

    // Declared before the manager, which holds its address, so it is destroyed after it.
    Ranking_Win ranking;
    NetworkRankingManager manager{&ranking};
    std::vector<RankingList> lists;
};

TEST_F(NetworkRankingManagerTest, WithoutARankingObjectTheResultIsOne)
{
    NetworkRankingManager none;
    none.update();
    EXPECT_EQ(none.result, 1);
}

TEST_F(NetworkRankingManagerTest, AnUnansweredRequestEndsWithAnEmptyList)
{
    ranking.requestWord = 1;  // busy: nothing happens
    request(0);
    EXPECT_EQ(manager.state, NetworkRankingManager::kRequested);
    ranking.requestWord = 0;
    manager.update();
    EXPECT_EQ(manager.state, NetworkRankingManager::kIdle);
    EXPECT_EQ(lists[0].count, 0);
    EXPECT_EQ(lists[0].total, 0u);
    EXPECT_EQ(lists[0].result, 0);
    EXPECT_EQ(g_flushes, 0);
    EXPECT_EQ(cache(0).count, 0) << "a failed answer leaves the caches";
}

TEST_F(NetworkRankingManagerTest, MoreThanTwentyEntriesAreCutAndCachedWithShortNames)
{
    answer(ranking, 25, 22);  // the own entry lies past what a list keeps
    // Own index 22 is cut off by the 20-entry cap, so the list reports -1 and this earlier value
    // must survive.
    cache(0).ownValue = 77;
    request(0);
    const RankingList& list = lists[0];
    EXPECT_EQ(list.count, 20);
    EXPECT_EQ(list.total, 500u);
    EXPECT_EQ(list.rankingId, 183u);
    EXPECT_EQ(list.ownIndex, -1);
    EXPECT_EQ(list.result, 1);
    EXPECT_EQ(lists[1].count, 0xEEEE) << "the next list is untouched";
    EXPECT_EQ(ranking.entries, nullptr) << "the object's answer is released";
    EXPECT_EQ(ranking.entryCount, 0u);
    EXPECT_EQ(ranking.ownIndex, -1);

    const RankingCache& c = cache(0);
    EXPECT_EQ(c.count, 20);
    EXPECT_EQ(c.rankingId, 183u);
    EXPECT_EQ(std::u16string(c.names[3]), u"PLAYERDLONGNAMEX") << "16 characters";
    // Cached values are 16 bits wide, so 70003 is kept as 4467; only ownValue holds all 32 bits.
    EXPECT_EQ(c.values[3], uint16_t(70003));
    EXPECT_EQ(c.bytes[19], 19);
    EXPECT_EQ(c.ownValue, 77u);
    EXPECT_EQ(manager.state, NetworkRankingManager::kFlushing);
    manager.update();
    EXPECT_EQ(g_flushes, 1);
    EXPECT_EQ(manager.state, NetworkRankingManager::kIdle);
}

TEST_F(NetworkRankingManagerTest, TheOwnEntryCarriesTheOwnNameAndValueUnlessItIsFirst)
{
    answer(ranking, 5, 3);
    // List 2 feeds cache 1, while list 0 feeds cache 0.
    request(2);
    EXPECT_EQ(lists[2].ownIndex, 3);
    EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(lists[2].entries[3])), u"ME");
    EXPECT_EQ(cache(1).ownValue, 70003u) << "the whole 32-bit value";
    EXPECT_EQ(cache(1).ownIndex, 3);

    // List 3 copies no cache but moves the own value of cache 2.
    answer(ranking, 5, 4);
    // The own value goes from 70003 to 70004, and that change alone is enough to ask for a flush.
    request(3);
    EXPECT_EQ(cache(1).ownValue, 70004u);
    EXPECT_EQ(manager.state, NetworkRankingManager::kFlushing);
    manager.update();

    // Own index 0 keeps the cached value; nothing changed, nothing to store.
    answer(ranking, 5, 0);
    request(1);
    EXPECT_EQ(cache(0).ownValue, 0u);
    EXPECT_EQ(manager.state, NetworkRankingManager::kIdle);
}

TEST_F(NetworkRankingManagerTest, NamesLoseControlCodesAndHalvesOfSurrogatePairsInTheListAndTheCache)
{
    const struct {
        std::u16string sent;   // the entry's 18 units as the service sends them
        std::u16string list;   // what the list keeps (17 units at most)
        std::u16string cache;  // what the cache keeps (16 at most)
    } cases[] = {
        {{u'A', 0xF800, 0x0005, u'B', 0xF8FF, u'C'}, u"ABC", u"ABC"},
        {{u'A', 0x1B, u'[', u'2', u'J', 0x7F, 0x85}, u"A[2J", u"A[2J"},
        {{u'A', 0xD83D, u'B', 0xDE00, u'C'}, u"ABC", u"ABC"},
        {{u'A', 0xD83D, 0xDE00, u'B'}, {u'A', 0xD83D, 0xDE00, u'B'}, {u'A', 0xD83D, 0xDE00, u'B'}},
        // A pair split by the cache's cut at 16 units loses its first half there.
        {u"ABCDEFGHIJKLMNO" + std::u16string{0xD83D, 0xDE00, u'Z'}, u"ABCDEFGHIJKLMNO" + std::u16string{0xD83D, 0xDE00},
         u"ABCDEFGHIJKLMNO"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::vector<int>(c.sent.begin(), c.sent.end())));
        // Without an own entry, the player's name cannot replace the one under test.
        answer(ranking, 2, -1);
        uint8_t* e = ranking.entries;
        std::memset(e, 0xFF, 36);
        std::memcpy(e, c.sent.data(), std::min<size_t>(c.sent.size(), 18) * 2);
        // Zeroes the rest of a short name: 6 units take 12 bytes and the other 24 are cleared. An
        // 18-unit name stays unterminated.
        if (c.sent.size() < 18) std::memset(e + c.sent.size() * 2, 0, 36 - c.sent.size() * 2);
        request(0);
        const char16_t* listed = reinterpret_cast<const char16_t*>(lists[0].entries[0]);
        EXPECT_EQ(std::u16string(listed), c.list);
        EXPECT_EQ(listed[17], 0) << "terminated within the name";
        EXPECT_EQ(std::u16string(cache(0).names[0]), c.cache);
        // Completes the flush this case left pending before the next request.
        manager.update();
    }
}

TEST_F(NetworkRankingManagerTest, ABusyWriterIsRetriedForABoundedTime)
{
    answer(ranking, 2, 1);
    request(0);
    // Swapped in after the request, whose single update only reaches the flushing state, so every
    // try counted below meets the refusing writer.
    manager.flushSave = [] { return false; };
    int frames = 0;
    // The 1000-frame limit keeps a manager that never gives up from hanging the test.
    while (manager.state != NetworkRankingManager::kIdle && frames < 1000) {
        manager.update();
        ++frames;
    }
    EXPECT_EQ(frames, NetworkRankingManager::kFlushTries);
}

TEST_F(NetworkRankingManagerTest, AListIndexOutsideTheBufferIsNotWritten)
{
    answer(ranking, 2, 1);
    // The index is refused before the answer is consumed, so the entry count stays at 2 and the
    // state returns to idle.
    request(4);
    EXPECT_EQ(manager.state, NetworkRankingManager::kIdle);
    EXPECT_EQ(ranking.entryCount, 2u) << "nothing was taken";
}

} // namespace
} // namespace network_ranking_manager_test
