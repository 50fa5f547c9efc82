#include "RulesFixture.h"

#include "rules/ColorBuf.h"
#include "rules/GameMode.h"
#include "rules/Next.h"
#include "rules/RulesPlayer.h"

#include <cstring>
#include <vector>

namespace next_queue_test {

using Nubi::Next::Normal;

namespace {

RuleRecord classicRecord() { return Nubi::GameMode::classicDefaultRuleRecord(); }

// A queue drawing from a buffer whose colour order is 1..5 and whose sequences are 0,1,2,...
class NextQueueTest : public ::testing::Test {
protected:
    NextQueueTest() : player(0, 0, 0, classicRecord()), buffer(nullptr), queue(nullptr, &player)
    {
        for (int k = 0; k < 3; ++k)
            for (int i = 0; i < 256; ++i)
                buffer.sequences[k][i] = static_cast<uint8_t>(i % (3 + k));
        queue.setColourBuffer(&buffer);
    }

    Nubi::Player::RulesPlayer player;
    Nubi::ColorBuf::Base buffer;
    Normal queue;
};

} // namespace

TEST_F(NextQueueTest, PieceColoursByShape)
{
    struct Case {
        const char* name;
        uint32_t shape;
        std::vector<int32_t> draws;
        int colourCount;
        int32_t colours[4];
    };
    const Case cases[] = {
        {"pair may repeat", 0x200, {3, 3}, 4, {3, 3, 3, 3}},
        {"pair", 0x201, {1, 2}, 4, {1, 2, 1, 1}},
        {"three, two and two", 0x300, {1, 2}, 4, {1, 1, 2, 2}},
        {"three, crossed", 0x301, {1, 2}, 4, {1, 2, 1, 2}},
        {"three, other form", 0x302, {4}, 4, {4, 4, 4, 4}},
        {"four of one colour", 0x400, {5}, 4, {5, 5, 5, 5}},
        {"four, d moved off c", 0x401, {2, 2}, 4, {2, 2, 3, 3}},
        // d = 2 is moved on to 3; e = 3 then equals d and is moved on to 4.
        {"four, c c d e", 0x402, {2, 2, 3}, 4, {2, 2, 3, 4}},
        {"four, c c c e", 0x403, {1, 1}, 4, {1, 1, 1, 2}},
        // d and e only avoid c (both become 2); f avoids d and e: 2 -> 3.
        {"four, c d e f", 0x404, {1, 1, 1, 2}, 4, {1, 2, 2, 3}},
        {"four, other form", 0x40F, {3}, 4, {3, 3, 3, 3}},
        // Within three colours the order wraps: 3 -> 1.
        {"wraps within the count", 0x401, {3, 3}, 3, {3, 3, 1, 1}},
        // One colour cannot make any colour different: the search gives up after one round.
        {"one colour in play", 0x402, {1, 1, 1}, 1, {1, 1, 1, 1}},
        // Two colours cannot give e different from both c and d: e stays a colour in play.
        {"two colours in play", 0x402, {1, 1, 1}, 2, {1, 1, 2, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Normal q(nullptr, &player);
        q.setColourBuffer(&buffer);
        q.setColourCount(c.colourCount);
        q.setShapeOverride(1, &c.shape);
        q.setColourOverride(static_cast<int>(c.draws.size()), c.draws.data());
        NextPiece piece;
        q.makePiece(piece);
        EXPECT_EQ(piece.shape, c.shape);
        EXPECT_EQ(std::memcmp(piece.colours, c.colours, sizeof c.colours), 0)
            << piece.colours[0] << piece.colours[1] << piece.colours[2] << piece.colours[3];
        EXPECT_EQ(q.colourOverride, nullptr) << "every listed colour was drawn";
    }
}

TEST_F(NextQueueTest, WalksSharedSequenceAndShapeList)
{
    const uint32_t shapes[16] = {0x200, 0x300, 0x201, 0x400, 0x200, 0x200, 0x200, 0x200,
                                 0x200, 0x200, 0x200, 0x200, 0x200, 0x200, 0x200, 0x401};
    queue.setShapeList(shapes);
    queue.setColourCount(3);
    // Sequence of count 3 is 0,1,2,0,... -> ids 1,2,3,1,...
    EXPECT_EQ(queue.drawColour(), 1);
    EXPECT_EQ(queue.drawColour(), 2);
    EXPECT_EQ(queue.drawColour(), 3);
    queue.colourPos = 300;  // read modulo 256 without renewal: entry 44 -> 44 mod 3 = 2 -> id 3
    EXPECT_EQ(queue.drawColour(), 3);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(queue.drawShape(), shapes[i]);
    EXPECT_EQ(queue.drawShape(), shapes[0]);
}

TEST_F(NextQueueTest, OverrideLists)
{
    // A short shape list is used once; the walk continues in the family list at its length.
    const uint32_t three[3] = {0x400, 0x401, 0x402};
    const uint32_t family[16] = {0x200, 0x201, 0x300, 0x301, 0x200, 0x200, 0x200, 0x200,
                                 0x200, 0x200, 0x200, 0x200, 0x200, 0x200, 0x200, 0x200};
    queue.setShapeList(family);
    queue.setShapeOverride(3, three);
    EXPECT_EQ(queue.drawShape(), 0x400u);
    EXPECT_EQ(queue.drawShape(), 0x401u);
    EXPECT_EQ(queue.drawShape(), 0x402u);
    EXPECT_EQ(queue.shapeOverride, nullptr);
    EXPECT_EQ(queue.drawShape(), 0x301u);  // shapes[3]

    // A list of 20 repeats forever.
    uint32_t twenty[20];
    for (int i = 0; i < 20; ++i) twenty[i] = 0x400u + i;
    queue.setShapeOverride(20, twenty);
    queue.shapeIndex = 0;
    for (int round = 0; round < 3; ++round)
        for (int i = 0; i < 20; ++i)
            EXPECT_EQ(queue.drawShape(), 0x400u + i);

    // A colour list of 2 puts the walk back to the start of the shared sequence.
    const int32_t two[2] = {5, 4};
    queue.setColourCount(3);
    queue.colourPos = 0;
    queue.setColourOverride(2, two);
    EXPECT_EQ(queue.drawColour(), 5);
    EXPECT_EQ(queue.drawColour(), 4);
    EXPECT_EQ(queue.colourPos, 0);
    EXPECT_EQ(queue.drawColour(), 1);

    // A list set while the walk stands past its end is read from its start.
    queue.colourPos = 100;
    queue.setColourOverride(2, two);
    EXPECT_EQ(queue.drawColour(), 5);
    EXPECT_EQ(queue.drawColour(), 4);
    queue.shapeIndex = 9;
    queue.setShapeOverride(3, three);
    EXPECT_EQ(queue.drawShape(), 0x400u);

    // Empty lists set no override and end one that runs.
    queue.setColourOverride(2, two);
    queue.setColourOverride(0, two);
    EXPECT_EQ(queue.colourOverride, nullptr);
    queue.setShapeOverride(-4, three);
    queue.setShapeOverride(3, nullptr);
    EXPECT_EQ(queue.shapeOverride, nullptr);
}

TEST_F(NextQueueTest, ShiftAnimation)
{
    queue.setColourCount(3);
    queue.reset();
    const NextPiece first = queue.followingPiece(0);
    const NextPiece second = queue.followingPiece(1);
    player.shiftDuration = 8.0f;
    player.frame = 10;
    queue.advance(false);
    EXPECT_TRUE(queue.isShifting());
    const NextPiece third = queue.followingPiece(2);
    player.frame = 14;
    queue.updateShift();
    EXPECT_FLOAT_EQ(queue.getShiftProgress(), 0.5f);
    player.frame = 18;
    queue.updateShift();
    EXPECT_FALSE(queue.isShifting());
    EXPECT_EQ(queue.getShiftProgress(), 0.0f);
    EXPECT_EQ(std::memcmp(&queue.currentPiece(), &first, sizeof first), 0);
    EXPECT_EQ(std::memcmp(&queue.followingPiece(0), &second, sizeof second), 0);
    EXPECT_EQ(std::memcmp(&queue.followingPiece(1), &third, sizeof third), 0);

    // Skipping the animation completes on the next update.
    queue.advance(true);
    queue.updateShift();
    EXPECT_FALSE(queue.isShifting());
    EXPECT_EQ(queue.getShiftProgress(), 0.0f);
    EXPECT_EQ(std::memcmp(&queue.currentPiece(), &second, sizeof second), 0);
}

TEST_F(NextQueueTest, RestartAtSetsBothPositions)
{
    queue.setColourCount(3);
    queue.restartAt(2, 17);
    EXPECT_EQ(queue.shapeIndex, 3);  // two pieces drawn from index 1 (17 mod 16)
    EXPECT_EQ(queue.followingPiece(0).colours[0], 3);  // position 2 -> id 3
    EXPECT_EQ(queue.followingPiece(0).colours[1], 1);
}

using NextQueueMatchTest = MatchFixture;

TEST_F(NextQueueMatchTest, RenewedBufferGivesColour256FromPositionZero)
{
    new Nubi::GameMode::Nubi2Mode(scene);
    manager->setupRuleRecord();
    manager->setSeed(31337);
    manager->resetColourBuffers();
    Nubi::ColorBuf::Base* buffer = manager->getColourBuffer(0);
    Nubi::Player::RulesPlayer player(0, 0, 0, manager->getRuleRecord());
    Normal queue(nullptr, &player);
    ASSERT_EQ(queue.colourBuffer(), buffer);
    queue.setColourCount(4);
    queue.renewBuffer = 1;
    uint8_t before[256];
    std::memcpy(before, buffer->sequences[1], 256);
    for (int i = 0; i < 256; ++i)
        EXPECT_EQ(queue.drawColour(), buffer->colourIds[before[i]]);
    EXPECT_EQ(queue.colourPos, 0);
    EXPECT_NE(std::memcmp(before, buffer->sequences[1], 256), 0);
    EXPECT_EQ(queue.drawColour(), buffer->colourAt(4, 0));
}

} // namespace next_queue_test
