#include "MatchFixture.h"

#include "formats/ChainSeedWriter.h"
#include "rules/BlazeField.h"
#include "rules/ChainSeed.h"
#include "runtime/FileArchive.h"
#include "runtime/ResDat.h"
#include "support/TempAssetRoot.h"

#include <array>
#include <string>
#include <vector>

// The pre-built chains of a real match: the game mode must hold the pattern files the players'
// seeds read, or every seed of the game silently drops nothing.

namespace game_chain_seed_test {

namespace {

// A pattern whose only blobs are its two bottom rows in the given pattern columns: colour 1
// in the left one, colour 2 in the right one.
Formats::ChainSeedPattern twoColumns(int left)
{
    Formats::ChainSeedPattern p;
    p.keyColumn = static_cast<uint8_t>(left);
    p.keyRow = 9;
    p.cells.assign(6 * 12, 0);
    for (int row = 10; row <= 11; ++row) {
        p.cells[static_cast<size_t>(row * 6 + left)] = 1;
        p.cells[static_cast<size_t>(row * 6 + left + 1)] = 2;
    }
    return p;
}

// Lengths 2 to 5. Every length but 4 stands in the two left-hand columns; length 4 has three
// patterns, all in the two right-hand columns, so what lands there can only be a 4-link seed.
std::vector<uint8_t> seedFile(int colours)
{
    Formats::ChainSeedSet set;
    set.colours = colours;
    set.width = 6;
    set.height = 12;
    for (int length = 2; length <= 5; ++length)
        set.byLength[length] = length == 4 ? std::vector<Formats::ChainSeedPattern>(3, twoColumns(4))
                                           : std::vector<Formats::ChainSeedPattern>{twoColumns(0)};
    return Formats::buildChainSeed(set);
}

int kindAt(Nubi::Field::NubiFieldBase* field, int column, int row)
{
    const Nubi::FieldCell* cell = field->cellAt(column, row);
    return cell ? cell->kind : Nubi::kKindEmpty;
}

class GameChainSeed : public SeedRootFixture {
protected:
    GameChainSeed() : SeedRootFixture(seedFile) {}
};

} // namespace

// Each rule family's mode holds the pattern files while it lives: they are the ones of the
// asset root, the players' seeds read them, and they go with the mode.
TEST_F(GameChainSeed, TheGameModeHoldsThePatternFilesWhileTheMatchLives)
{
    for (int rule : {0, 1}) {
        SCOPED_TRACE(rule == 0 ? "Blaze" : "classic");
        build(2, rule);
        Nubi::ChainSeed::Manager* patterns = Nubi::ChainSeed::defaultManager();
        ASSERT_NE(patterns, nullptr) << "the match has pattern files";
        EXPECT_FALSE(patterns->isSingleFile());
        for (int colourIndex = 0; colourIndex < 3; ++colourIndex) {
            EXPECT_EQ(patterns->findGroup(colourIndex, 4).count, 3);
            EXPECT_EQ(patterns->findGroup(colourIndex, 5).count, 1);
        }
        Nubi::ChainSeed::NubiChainSeedBase* seed = player(0)->getChainSeed();
        ASSERT_NE(seed, nullptr);
        EXPECT_EQ(seed->patternCount(4), 3);
        // The match ends with its task tree: nothing is left pointing at its files.
        taskSystemTerm();
        EXPECT_EQ(Nubi::ChainSeed::defaultManager(), nullptr);
        taskSystemInit();
        randSeed(1);
    }
}

// A Blaze field's all clear outside the Blaze phase prepares a 4-link seed, which drops when the
// turn would come back to the player: the pattern from the game's own files lands in the field.
TEST_F(GameChainSeed, AnAllClearInABlazeMatchDropsAFourLinkSeedFromTheGamesFiles)
{
    build(2, 0);
    Nubi::Player::NubiPlayerBase* p = player(0);
    ASSERT_NE(p, nullptr);
    auto* field = dynamic_cast<Nubi::Field::BlazeField*>(p->getField());
    ASSERT_NE(field, nullptr);
    Nubi::ChainSeed::NubiChainSeedBase* seed = p->getChainSeed();
    ASSERT_NE(seed, nullptr);
    manager->start();
    ASSERT_LT(runUntil([&] { return field->isPlaying() && field->isPieceMachineActive(); }, 600), 601);
    ASSERT_FALSE(p->isInBlazePhase());

    field->allClear();
    ASSERT_TRUE(seed->isPrepared()) << "the all clear prepares a seed";
    EXPECT_EQ(seed->getChainLength(), 4);
    EXPECT_LT(seed->getPatternIndex(), 3);
    // The right-hand columns are empty until the seed drops: the idle player's pieces fall
    // in the middle.
    for (int c = 5; c <= 6; ++c)
        for (int r = 3; r <= 14; ++r) ASSERT_EQ(kindAt(field, c, r), Nubi::kKindEmpty) << c << "," << r;

    ASSERT_LT(runUntil([&] { return seed->getDropCount() == 1; }, 1200), 1201)
        << "the prepared seed drops when the landed piece hands the turn back";
    EXPECT_FALSE(seed->isPrepared());
    // The blobs fall from above the field: once all four stand on the floor, a few more
    // frames let nothing else move there.
    ASSERT_LT(runUntil([&] {
                  for (int c = 5; c <= 6; ++c)
                      for (int r = 13; r <= 14; ++r)
                          if (kindAt(field, c, r) == Nubi::kKindEmpty) return false;
                  return true;
              }, 600),
              601)
        << "the seed lands";
    for (int i = 0; i < 60; ++i) manager->update();
    // Two columns of two, one colour each and the two colours apart, the rows above empty.
    EXPECT_NE(kindAt(field, 5, 14), Nubi::kKindEmpty);
    EXPECT_EQ(kindAt(field, 5, 14), kindAt(field, 5, 13));
    EXPECT_EQ(kindAt(field, 6, 14), kindAt(field, 6, 13));
    EXPECT_NE(kindAt(field, 5, 14), kindAt(field, 6, 14));
    EXPECT_EQ(kindAt(field, 5, 12), Nubi::kKindEmpty);
    EXPECT_EQ(kindAt(field, 6, 12), Nubi::kKindEmpty);
    // The left-hand columns, where the other lengths stand, got nothing.
    EXPECT_EQ(kindAt(field, 1, 14), Nubi::kKindEmpty);
    EXPECT_EQ(kindAt(field, 2, 14), Nubi::kKindEmpty);
}

// A player who starts a game behind has a pre-built chain ready when the match is built: by
// the handicap value of its entry, 3 links for 1 and 2, 4 for 3 and 4, 5 for 5, and length 0
// (the shortest group the files hold) for 6 and 7; none without a handicap.
class HandicapSeed : public GameChainSeed, public ::testing::WithParamInterface<std::array<int, 4>> {
protected:
    void adjustEntries() override
    {
        for (int slot = 0; slot < 4; ++slot) {
            MatchEntry& entry = matchSettings.entries[slot];
            entry.options = static_cast<uint16_t>((entry.options & ~kOptionHandicapMask) |
                                                  (GetParam()[static_cast<size_t>(slot)] << kOptionHandicapShift));
        }
    }
};

TEST_P(HandicapSeed, EachEntryStartsWithTheSeedItsHandicapAsksFor)
{
    static constexpr int kLength[8] = {0, 3, 3, 4, 4, 5, 0, 0};
    for (int rule : {1, 0}) {
        SCOPED_TRACE(rule == 1 ? "classic" : "Blaze");
        build(4, rule);
        for (int slot = 0; slot < 4; ++slot) {
            const int value = GetParam()[static_cast<size_t>(slot)];
            Nubi::ChainSeed::NubiChainSeedBase* seed = player(slot)->getChainSeed();
            ASSERT_NE(seed, nullptr);
            EXPECT_EQ(seed->isPrepared(), value != 0) << "handicap " << value;
            if (value != 0) {
                EXPECT_EQ(seed->getChainLength(), kLength[value]) << "handicap " << value;
            }
        }
        ManagerFixture::TearDown();
        ManagerFixture::SetUp();
    }
}

INSTANTIATE_TEST_SUITE_P(Values, HandicapSeed,
                         ::testing::Values(std::array<int, 4>{0, 1, 2, 3}, std::array<int, 4>{4, 5, 6, 7}));

} // namespace game_chain_seed_test
