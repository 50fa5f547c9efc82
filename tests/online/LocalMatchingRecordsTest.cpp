// The exchange records and barriers of the least matching object: each machine's record
// reaches the other whenever it changes, a barrier passes on both machines only once both
// have reached it (as often), ordinary messages keep their order with the records, and
// blocks that claim to be records or barriers but do not check out change nothing.

#include "online/LocalMatching.h"

#include "platform/SysSocket.h"
#include "support/ProxiedUdpPair.h"

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

namespace local_matching_records_test {

namespace {

// Keeps a copy of each delivered message in arrival order. The receiver is static because the
// callback is a plain function; the object itself comes back through the user pointer, so it must
// still exist at any update that can deliver.
struct Collected {
    std::vector<std::vector<uint8_t>> messages;
    static void receive(int, const uint8_t* m, size_t n, void* user)
    {
        static_cast<Collected*>(user)->messages.emplace_back(m, m + n);
    }
};

// Joins two matching objects by a local socket pair, a as slot 0 and b as slot 1, each naming the
// other as its peer. No update has run when a test starts, so nothing has crossed yet and each
// test decides when it does.
class RecordsPair : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(sysDatagramPairCreate(fds_));
        a_ = new LocalMatching(fds_[0], 0, 1, 0);
        b_ = new LocalMatching(fds_[1], 1, 0, 0);
        a_->useExchangeRecords(true);
        b_->useExchangeRecords(true);
    }
    void TearDown() override
    {
        // The objects go before the descriptors they were given. If SetUp stopped at its
        // assertion, the pointers are still null and deleting them does nothing.
        delete a_;
        delete b_;
        sysSocketClose(fds_[0]);
        sysSocketClose(fds_[1]);
    }
    // The order within a turn matters: what a sends in its update is waiting when b updates in the
    // same turn, but what b sends is read by a only in the next one. That is why the tests pump at
    // least two turns for a full exchange.
    void pump(int turns = 1)
    {
        for (int i = 0; i < turns; ++i) {
            a_->update();
            b_->update();
        }
    }
    // Send one raw reliable block from a's socket, as a peer would.
    void sendRaw(uint16_t sequence, const std::vector<uint8_t>& message)
    {
        // The header is a zero for the reliable path, then the sequence and the length, each low
        // byte first. Sequence 1 with a 3-byte message gives 1, 0, 3, 0 after the zero. The high
        // length byte is fixed at 0, so a message may have at most 255 bytes.
        std::vector<uint8_t> block = {0, static_cast<uint8_t>(sequence), static_cast<uint8_t>(sequence >> 8),
                                      static_cast<uint8_t>(message.size()), 0};
        block.insert(block.end(), message.begin(), message.end());
        ASSERT_EQ(sysSocketSendTo(fds_[0], block.data(), static_cast<uint32_t>(block.size()), nullptr, 0),
                  static_cast<int64_t>(block.size()));
    }

    int fds_[2] = {-1, -1};
    LocalMatching* a_ = nullptr;
    LocalMatching* b_ = nullptr;
};

TEST_F(RecordsPair, EachRecordReachesThePeerWhenItChanges)
{
    // Before the first update the peer's record is a null pointer, not a zeroed record, so callers
    // must check for it.
    EXPECT_FALSE(a_->isRecordExchangeReady());
    EXPECT_EQ(a_->peerExchangeRecord(1), nullptr);
    EXPECT_EQ(a_->peerExchangeRecord(0), a_->ownExchangeRecord()) << "its own slot reads its own record";
    pump(2);
    ASSERT_TRUE(a_->isRecordExchangeReady());
    ASSERT_TRUE(b_->isRecordExchangeReady());
    // The record is written in place with no send call; the next updates notice the change and
    // carry it over.
    uint8_t* own = a_->ownExchangeRecord();
    own[0] = 17;
    own[1] = 2;
    own[2] = 5;
    own[4] = 0x78;
    own[7] = 0x12;
    own[19] = 0xEE;
    pump(2);
    const uint8_t* seen = b_->peerExchangeRecord(0);
    ASSERT_NE(seen, nullptr);
    EXPECT_EQ(std::memcmp(seen, own, BaseMatching::kExchangeRecordSize), 0);
    EXPECT_EQ(b_->peerExchangeRecord(2), nullptr) << "no machine plays slot 2";
    // The game fields go; the flags and the value stay.
    a_->resetGameRecord();
    // The pointer taken before the reset is read again afterwards, so this also checks that a
    // newer record lands in the same storage.
    pump(2);
    EXPECT_EQ(seen[0], 0);
    EXPECT_EQ(seen[2], 0);
    EXPECT_EQ(seen[19], 0);
    EXPECT_EQ(seen[1], 2);
    EXPECT_EQ(seen[4], 0x78);
    EXPECT_EQ(seen[7], 0x12);
}

TEST_F(RecordsPair, ABarrierPassesOnBothSidesOnlyOnceBothReachedIt)
{
    pump(2);
    EXPECT_FALSE(a_->barrier(19));
    pump(3);
    // Asking again while waiting is a poll, not a second arrival. Had it counted twice, b's second
    // call for 19 further down would pass at once instead of waiting.
    EXPECT_FALSE(a_->barrier(19)) << "the peer has not reached it";
    EXPECT_TRUE(b_->barrier(19)) << "the other machine is there already";
    pump(2);
    EXPECT_TRUE(a_->barrier(19));
    // The same id again is a new meeting; an early arrival is remembered; ids stay apart.
    EXPECT_FALSE(b_->barrier(19));
    pump(2);
    EXPECT_FALSE(a_->barrier(26));
    pump(2);
    EXPECT_FALSE(b_->barrier(19)) << "a waits at another barrier";
    // b's second arrival at 19 is already here, so a passes on its first call, even though its own
    // wait at 26 is still open.
    EXPECT_TRUE(a_->barrier(19));
    pump(2);
    EXPECT_TRUE(b_->barrier(19));
    EXPECT_FALSE(a_->barrier(26)) << "b never reached 26";
    // Valid ids run from 0 to kBarrierIds - 1; the values just outside both ends are refused.
    EXPECT_FALSE(a_->barrier(-1));
    EXPECT_FALSE(a_->barrier(LocalMatching::kBarrierIds));
}

TEST_F(RecordsPair, ARecordWrittenBeforeABarrierIsThereWhenThePeerPassesIt)
{
    pump(2);
    for (uint32_t round = 1; round <= 5; ++round) {
        a_->ownExchangeRecord()[4] = static_cast<uint8_t>(round);
        b_->ownExchangeRecord()[4] = static_cast<uint8_t>(round * 3);
        bool passedA = false, passedB = false;
        for (int turn = 0; turn < 20 && !(passedA && passedB); ++turn) {
            // A side that has passed must not call again in the same round: with the same id that
            // would be its arrival at the next meeting, and the two sides would fall out of step.
            if (!passedA) passedA = a_->barrier(16);
            if (!passedB) passedB = b_->barrier(16);
            pump();
        }
        ASSERT_TRUE(passedA && passedB) << round;
        EXPECT_EQ(b_->peerExchangeRecord(0)[4], round);
        EXPECT_EQ(a_->peerExchangeRecord(1)[4], round * 3);
    }
}

TEST_F(RecordsPair, OrdinaryMessagesStillReachTheCallbackInOrderBetweenRecords)
{
    Collected got;
    b_->setReceiveCallback(&Collected::receive, &got);
    const uint8_t one[4] = {0x01, 1, 2, 3};
    const uint8_t two[2] = {0x1E, 9};  // type 14 with a sender: not a record
    ASSERT_TRUE(a_->sendToAll(one, sizeof one));
    // The record changes between two ordinary messages, so it travels among them, yet the callback
    // must see exactly two messages.
    a_->ownExchangeRecord()[4] = 42;
    pump(2);
    ASSERT_TRUE(a_->sendToPeer(1, two, sizeof two));
    pump(2);
    ASSERT_EQ(got.messages.size(), 2u);
    EXPECT_EQ(got.messages[0], std::vector<uint8_t>(one, one + 4));
    EXPECT_EQ(got.messages[1], std::vector<uint8_t>(two, two + 2));
    EXPECT_EQ(b_->peerExchangeRecord(0)[4], 42);
}

TEST_F(RecordsPair, RecordsAndBarriersThatDoNotCheckOutChangeNothing)
{
    // b has taken nothing yet: the raw blocks below are numbered from 0.
    const std::vector<std::vector<uint8_t>> bad = {
        {LocalMatching::kControlRecord, 0, 0, 0, 1, 2, 3},                 // record too short
        std::vector<uint8_t>(4 + BaseMatching::kExchangeRecordSize, 0),    // slot 2: not the peer
        {LocalMatching::kControlBarrier, 40, 0, 0, 1, 0, 0, 0},           // barrier id out of range
        {LocalMatching::kControlBarrier, 19, 0, 0, 1, 0, 0},              // barrier block too short
        {0x2F, 19, 0, 0, 1, 0, 0, 0},                                       // an unknown control kind
    };
    std::vector<std::vector<uint8_t>> blocks = bad;
    blocks[1][0] = LocalMatching::kControlRecord;
    blocks[1][1] = 2;
    Collected got;
    b_->setReceiveCallback(&Collected::receive, &got);
    // Consecutive numbers from 0 make each block the one b expects next, so it is refused for its
    // content and not for being out of turn. a never updates here, so it sends nothing that would
    // compete for these numbers.
    for (uint16_t i = 0; i < blocks.size(); ++i) sendRaw(i, blocks[i]);
    b_->update();
    EXPECT_EQ(b_->controlDropped, blocks.size());
    EXPECT_TRUE(got.messages.empty()) << "control blocks never reach the game's callback";
    EXPECT_FALSE(b_->isRecordExchangeReady());
    // The shortened block named barrier 19 with a count of 1. Had it been taken, b's first arrival
    // would pass here.
    EXPECT_FALSE(b_->barrier(19)) << "no peer reached barrier 19";
}

TEST(LocalMatchingRecords, SwitchedOffEveryReliableMessageGoesToTheCallback)
{
    int fds[2];
    ASSERT_TRUE(sysDatagramPairCreate(fds));
    {
        LocalMatching a(fds[0], 0, 1, 0);
        LocalMatching b(fds[1], 1, 0, 0);
        Collected got;
        b.setReceiveCallback(&Collected::receive, &got);
        // These bytes have the full length and a valid id, so with records switched on they would
        // be consumed as a barrier arrival.
        const uint8_t looksLikeARecord[8] = {LocalMatching::kControlBarrier, 19, 0, 0, 1, 0, 0, 0};
        ASSERT_TRUE(a.sendToAll(looksLikeARecord, sizeof looksLikeARecord));
        a.update();
        b.update();
        // The second update lets a read b's acknowledgement; without it the message would still
        // count as unacknowledged below.
        a.update();
        ASSERT_EQ(got.messages.size(), 1u);
        EXPECT_FALSE(a.barrier(19));
        EXPECT_FALSE(b.isRecordExchangeReady());
        EXPECT_EQ(a.unacknowledged(), 0) << "no record went out after the message";
    }
    sysSocketClose(fds[0]);
    sysSocketClose(fds[1]);
}

TEST(LocalMatchingRecords, BarriersAndRecordsCrossALossyReorderingLink)
{
    support::ProxiedUdpPair link(31);
    ASSERT_TRUE(link.ok);
    support::UdpProxy::Rules rules;
    rules.delayMs = 1;
    rules.jitterMs = 3;
    rules.dropPerMille = 300;
    // Set before either object exists, so even the first datagrams face the delay and the 30
    // percent loss.
    link.proxy.setRules(rules);
    {
        LocalMatching a(link.fdA, 0, 1, 0);
        LocalMatching b(link.fdB, 1, 0, 0);
        a.useExchangeRecords(true);
        b.useExchangeRecords(true);
        for (uint32_t round = 1; round <= 10; ++round) {
            a.ownExchangeRecord()[4] = static_cast<uint8_t>(round);
            b.ownExchangeRecord()[5] = static_cast<uint8_t>(round + 100);
            bool passedA = false, passedB = false;
            for (int step = 0; step < 5000 && !(passedA && passedB); ++step) {
                // The ids cycle: rounds 1, 2 and 3 use 17, 18 and 16, and round 4 returns to 17
                // for its second meeting, so repeated and changing ids are both covered.
                if (!passedA) passedA = a.barrier(static_cast<int>(16 + round % 3));
                if (!passedB) passedB = b.barrier(static_cast<int>(16 + round % 3));
                a.update();
                b.update();
                // Gives delayed datagrams time to arrive; 5000 steps allow each round at least a
                // second for lost blocks to be sent again.
                std::this_thread::sleep_for(std::chrono::microseconds(200));
            }
            ASSERT_TRUE(passedA && passedB) << "round " << round;
            EXPECT_EQ(b.peerExchangeRecord(0)[4], round);
            EXPECT_EQ(a.peerExchangeRecord(1)[5], round + 100);
        }
        // Makes sure the link really lost something, since otherwise the rounds would prove
        // nothing about resending.
        EXPECT_GT(link.proxy.dropped(), 0u);
    }
}

} // namespace

} // namespace local_matching_records_test
