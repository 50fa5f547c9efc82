// The chain hint a player reads from the match: the opponent's, when its landed field runs
// exactly the chain it was hinted, else its own field's; the field's hint map going up as
// a piece starts.
#include "PlayerHarness.h"

#include "rules/ChainSimulate.h"
#include "rules/NubiFieldListener.h"

#include <cstring>

namespace player_chain_hint_test {

namespace {

class PlayerChainHint : public PlayerHarness {};

class PlayerChainHintFour : public PlayerHarness {
protected:
    PlayerChainHintFour() { matchPlayers = 4; }
};

void setHint(Nubi::Player::NubiPlayerBase* p, int size, int threshold)
{
    p->getField()->chainHintSize = static_cast<uint8_t>(size);
    p->getField()->chainHintThreshold = static_cast<uint8_t>(threshold);
}

TEST_F(PlayerChainHint, TheOpponentsHintCountsWhenItsFieldRunsTheHintedChain)
{
    auto* p0 = addPlayer(0);
    auto* p1 = addPlayer(1);
    struct Case {
        int otherSize, otherThreshold, ownSize;
        int expected;
    };
    const Case cases[] = {
        {5, 5, 2, 5},  // the opponent landed its hinted five-link chain
        {5, 4, 2, 2},  // it runs more than it was hinted: this field's own
        {3, 5, 2, 2},  // it runs less
        {0, 0, 3, 3},  // no hint on either side but this field's
        {0, 0, 0, 0},  // nothing anywhere
        {1, 1, 7, 1},  // a one-link chain it was hinted still is the opponent's
    };
    for (const Case& c : cases) {
        setHint(p1, c.otherSize, c.otherThreshold);
        setHint(p0, c.ownSize, 9);
        EXPECT_EQ(p0->opponentChainHint(), c.expected) << c.otherSize << "/" << c.otherThreshold << " own " << c.ownSize;
        // The rule is the same seen from the other side.
        setHint(p0, c.otherSize, c.otherThreshold);
        setHint(p1, c.ownSize, 9);
        EXPECT_EQ(p1->opponentChainHint(), c.expected) << "slot 1, " << c.otherSize << "/" << c.otherThreshold;
    }
}

TEST_F(PlayerChainHintFour, MoreThanTwoPlayersReadOnlyTheirOwnField)
{
    auto* p0 = addPlayer(0);
    auto* p1 = addPlayer(1);
    addPlayer(2);
    setHint(p1, 6, 6);
    setHint(p0, 2, 0);
    EXPECT_EQ(p0->opponentChainHint(), 2);
}

TEST_F(PlayerChainHint, WithoutAnOpponentItIsThisFieldsOwn)
{
    auto* p0 = addPlayer(0);
    setHint(p0, 4, 4);
    EXPECT_EQ(p0->opponentChainHint(), 4);
}

// Records what the field tells its listeners about the chain hint.
class HintRecorder : public Nubi::Field::NubiFieldListener {
public:
    void onFieldEvent(int) override {}
    void onFieldLost() override {}
    void onFieldStopped() override {}
    void onFieldDestroyed() override {}
    void onChainHint(const uint8_t* map) override
    {
        ++hints;
        std::memcpy(last, map, sizeof last);
    }
    void onHideChainHint() override { ++hides; }
    int hints = 0, hides = 0;
    uint8_t last[130] = {};
};

TEST_F(PlayerChainHint, TheSearchsMapGoesUpWhenAPieceStartsAndSetsTheThreshold)
{
    auto* p0 = addPlayer(0);
    addPlayer(1);
    auto* search = new Nubi::ChainSimulate::Entertainment(p0, p0);
    p0->setEntertainment(search);
    HintRecorder recorder;
    p0->getField()->addListener(&recorder);
    startAll();
    // A stale threshold from before must give way to the map's length.
    p0->getField()->chainHintThreshold = 9;
    p0->getField()->chainHintShown = 1;
    for (int f = 0; f < 30 && recorder.hints == 0; ++f) frame();
    ASSERT_GE(recorder.hints, 1) << "a started piece hands the search's map to the listeners";
    // An empty field hints nothing: length 0, no cell, and the threshold follows it.
    EXPECT_EQ(recorder.last[128], 0);
    for (int i = 0; i < 128; ++i) EXPECT_EQ(recorder.last[i], 0) << i;
    EXPECT_EQ(p0->getField()->chainHintThreshold, 0);
    EXPECT_EQ(p0->getField()->chainHintShown, 0);
    p0->getField()->removeListener(&recorder);
}

} // namespace

} // namespace player_chain_hint_test
