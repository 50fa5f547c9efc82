#include "PlayerHarness.h"
#include "support/CountingNew.h"

#include <atomic>
#include <cstdlib>
#include <new>

// Players steered by button words through the input service records: the input source turns
// them into commands, the operator moves the pieces, the field takes them.

namespace {

class Pipeline : public PlayerHarness {
protected:
    // Frames until the player's operator has locked `pieces` pieces (or a limit).
    int runUntilLocked(Nubi::Player::NubiPlayerBase* p, uint32_t pieces, int limit = 3000)
    {
        int n = 0;
        while (n < limit && p->getOperator()->getPieceCounter() < pieces) {
            frame();
            ++n;
        }
        return n;
    }

    // The column heights of a field, columns 1-6.
    static std::vector<int> heights(Nubi::Field::NubiFieldBase* field)
    {
        std::vector<int> h;
        for (int c = 1; c <= 6; ++c) {
            int n = 0;
            for (int r = 2; r <= 14; ++r)
                if (field->cellAt(c, r)->kind != Nubi::kKindEmpty) ++n;
            h.push_back(n);
        }
        return h;
    }
};

} // namespace

TEST_F(Pipeline, HeldRightSendsThePairsToTheRightWall)
{
    auto* p = addPlayer(0);
    startAll();
    press(0, ::Input::kButtonRight | ::Input::kButtonDown);
    ASSERT_LT(runUntilLocked(p, 2), 3000);
    // Released, the next pair falls slowly: it does not land in these frames.
    press(0, 0);
    for (int i = 0; i < 30; ++i) frame();
    EXPECT_EQ(p->getOperator()->getPieceCounter(), 2u);
    // Two standing pairs in column 6, nothing elsewhere.
    EXPECT_EQ(heights(p->getField()), (std::vector<int>{0, 0, 0, 0, 0, 4}));
    EXPECT_EQ(p->getPhase(), Nubi::Player::kPhasePlaying);
}

TEST_F(Pipeline, TurnedPairsLieAcrossTwoColumns)
{
    auto* p = addPlayer(0);
    startAll();
    // Tap clockwise once per piece and hold left and down: each pair lies flat at the left.
    int frames = 0;
    uint32_t locked = 0;
    while (locked < 3 && frames < 3000) {
        const bool newPiece = p->getOperator()->isActive() && p->getOperator()->getRotation() == 0 &&
                              !p->getOperator()->isTurning();
        press(0, ::Input::kButtonLeft | ::Input::kButtonDown | (newPiece && frames % 2 == 0 ? ::Input::kButtonKey1 : 0u));
        frame();
        ++frames;
        locked = p->getOperator()->getPieceCounter();
    }
    ASSERT_EQ(locked, 3u);
    press(0, 0);
    for (int i = 0; i < 30; ++i) frame();
    const std::vector<int> h = heights(p->getField());
    EXPECT_EQ(h[0] + h[1], 6) << "three flat pairs in the two left columns";
    EXPECT_EQ(h[2] + h[3] + h[4] + h[5], 0);
}

TEST_F(Pipeline, TwoPlayersRunInLockStepOnTheirOwnRecords)
{
    auto* a = addPlayer(0);
    auto* b = addPlayer(1);
    startAll();
    press(0, ::Input::kButtonLeft | ::Input::kButtonDown);
    press(1, ::Input::kButtonRight | ::Input::kButtonDown);
    runUntilLocked(a, 1);
    runUntilLocked(b, 1);
    press(0, 0);
    press(1, 0);
    for (int i = 0; i < 30; ++i) frame();
    EXPECT_EQ(a->getFrame(), b->getFrame());
    EXPECT_EQ(heights(a->getField())[0], 2);
    EXPECT_EQ(heights(b->getField())[5], 2);
}

TEST_F(Pipeline, APlayerFrameDoesNotTouchTheHeapWhileItsPieceFalls)
{
    auto* a = addPlayer(0);
    auto* b = addPlayer(1);
    startAll();
    // Let the first pieces enter and fall a while: everything that is made once is made.
    for (int i = 0; i < 30; ++i) frame();
    ASSERT_TRUE(a->getOperator()->isActive());
    ASSERT_TRUE(b->getOperator()->isActive());
    const uint32_t locked = a->getOperator()->getPieceCounter();
    const long before = g_allocations.load();
    // Move, turn and fall for a while without locking.
    for (int i = 0; i < 40; ++i) {
        press(0, (i % 8 < 4 ? ::Input::kButtonLeft : ::Input::kButtonRight) | (i % 5 == 0 ? ::Input::kButtonKey1 : 0u));
        press(1, i % 3 == 0 ? ::Input::kButtonKey0 : 0u);
        frame();
    }
    EXPECT_EQ(g_allocations.load() - before, 0);
    EXPECT_EQ(a->getOperator()->getPieceCounter(), locked) << "the measured frames did not lock a piece";
}
