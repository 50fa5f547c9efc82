#include "FieldHarness.h"

#include "rules/ChainSimulate.h"

#include <numeric>

namespace chain_simulate_test {

using namespace Nubi;
using Nubi::ChainSimulate::Entertainment;
using Nubi::ChainSimulate::KeyResult;
using Nubi::ChainSimulate::NubiChainSimulateBase;
using Nubi::ChainSimulate::SimCell;

namespace {

// Simulation kinds by character: the field's characters, plus r g (hidden red and green),
// k (an item that clears garbage) and c (a covered item).
int simKindOfChar(char ch)
{
    switch (ch) {
    case 'r': return 14;
    case 'g': return 15;
    case 'k': return 25;
    case 'c': return 34;
    default: return kindOfChar(ch);
    }
}

class ChainSimulateTest : public FieldHarness {
protected:
    // Put a layout (bottom rows, the last is row 14) into the simulator's cells, linked, with
    // every colour cell a candidate.
    static void loadLayout(NubiChainSimulateBase& sim, const Layout& rows)
    {
        const Layout full = bottomRows(rows);
        for (size_t r = 0; r < full.size(); ++r)
            for (size_t c = 0; c < 6; ++c) {
                SimCell& cell = sim.cells[sim.cellIndex(static_cast<int>(c) + 1, static_cast<int>(r) + 2)];
                cell.kind = static_cast<uint8_t>(c < full[r].size() ? simKindOfChar(full[r][c]) : 0);
                cell.links = 0;
            }
        sim.relinkAll(sim.getCells());
        sim.collectColours();
    }

    // The simulation characters of the cells (rows 2 to 14).
    static Layout simGrid(NubiChainSimulateBase& sim)
    {
        Layout rows;
        for (int r = 2; r <= 14; ++r) {
            std::string s;
            for (int c = 1; c <= 6; ++c) {
                const int k = sim.cells[sim.cellIndex(c, r)].kind;
                s += k == 0 ? '.' : (k <= 7 ? ".RGBYPoh"[k] : '?');
            }
            rows.push_back(s);
        }
        return rows;
    }

    std::unique_ptr<NubiChainSimulateBase> makeSim()
    {
        auto sim = std::make_unique<NubiChainSimulateBase>(nullptr, player.get());
        sim->setup(field);
        return sim;
    }
};

// The strongest check: the simulator and the real field play the same layout to the same
// chain length, garbage and score.
struct AgreementCase {
    const char* name;
    Layout rows;
    int chain;
};

TEST_F(ChainSimulateTest, SimulatorAgreesWithTheFieldOnChainGarbageAndScore)
{
    const AgreementCase cases[] = {
        {"nothing to erase", {"RGBY..", "GBYR.."}, 0},
        {"one link", {"RRRR.."}, 1},
        {"two links", {"G.....", "RGG...", "RRRG.."}, 2},
        {"three links", {"G.....", "GY....", "RG....", "RGY...", "RRYY.."}, 3},
        {"eleven at once", {"RRRRR.", "RRRRRR"}, 1},
        {"two colours in one link", {"....GG", "RRRRGG"}, 1},
        {"garbage beside the groups", {"Go....", "RGGo..", "RRRG.."}, 2},
        {"hard garbage hit once stays", {"h.....", "RRRR.."}, 1},
        {"hard garbage hit twice in one link", {"RhR...", "RRRR.."}, 1},
        {"hard garbage hit in two links", {".G.G..", ".GGR..", "hRRR.."}, 2},
        {"three links from two columns", {"B.....", "BG....", "GB....", "GB....", "GR....", "RRR..."}, 3},
        {"blobs above the visible rows fall in", {"G.....", "G.....", "G.....", "RGB...", "RRRG..", "YYYB.."}, 2},
    };
    for (const AgreementCase& c : cases) {
        SCOPED_TRACE(c.name);
        build();
        field->start();
        load(bottomRows(c.rows));
        auto sim = makeSim();
        sim->copyFromField(field);
        int32_t garbage = -1;
        int32_t shape = 1;
        const int chain = sim->simulate(0, &garbage, &shape);
        const uint32_t simScore = sim->getScore();
        runUntilIdle();
        EXPECT_EQ(chain, c.chain);
        EXPECT_EQ(field->getLastChain(), chain);
        uint32_t sent = 0;
        for (const auto& launch : launcher->launches) sent += launch.amount;
        EXPECT_EQ(static_cast<uint32_t>(garbage), sent);
        EXPECT_EQ(simScore, score->getScore());
        EXPECT_LE(shape, 0);
        sim.reset();
        TearDown();
        SetUp();
    }
}

// The field sizes its chain hint with the player's simulator.
TEST_F(ChainSimulateTest, FieldChainHintComesFromThePlayersSimulator)
{
    build();
    field->start();
    load(bottomRows({"B.....", "BG....", "GB....", "GB....", "GR....", "RRR..."}));
    field->refreshChainHint();
    EXPECT_EQ(field->getChainHintSize(), 0);  // no simulator: no hint
    auto sim = makeSim();
    player->chainSimulator = sim.get();
    auto search = std::make_unique<Entertainment>(nullptr, player.get());
    player->entertainment = search.get();
    field->refreshChainHint();
    EXPECT_EQ(field->getChainHintSize(), 3);
    EXPECT_GT(field->chainHintGarbage, 0u);
    // A hint restarts the search on the field.
    EXPECT_TRUE(search->active);
    player->chainSimulator = nullptr;
    player->entertainment = nullptr;
}

TEST_F(ChainSimulateTest, ShapeScoreChargesOversizedGroupsAndColoursPerLink)
{
    struct ShapeCase {
        const char* name;
        Layout rows;
        int32_t shape;
    };
    const ShapeCase cases[] = {
        // A group of exactly four: only the one colour of the link (100 x 1 x 1).
        {"four", {"RRRR.."}, -100},
        // Six blobs: 100 x 2 x 2 for the group and 100 for the colour.
        {"six", {"RRRRRR"}, -500},
        // Two groups of four in two colours in one link: 100 x 2 x 2.
        {"two colours", {"....GG", "RRRRGG"}, -400},
    };
    build();
    for (const ShapeCase& c : cases) {
        SCOPED_TRACE(c.name);
        auto sim = makeSim();
        loadLayout(*sim, c.rows);
        int32_t shape = 0;
        int32_t garbage = 0;
        EXPECT_EQ(sim->simulate(0, &garbage, &shape), 1);
        EXPECT_EQ(shape, c.shape);
    }
}

TEST_F(ChainSimulateTest, HardGarbageIsMarkedOnceAndCountedByWhenItsHitsCame)
{
    build();
    // Hit once: it becomes marked garbage and stays.
    auto once = makeSim();
    loadLayout(*once, {"h.....", "RRRR.."});
    EXPECT_EQ(once->simulate(0, nullptr, nullptr), 1);
    const SimCell& left = once->cells[once->cellIndex(1, 14)];
    EXPECT_EQ(left.kind, kKindOjama);
    EXPECT_EQ(left.links & 0xF0, ChainSimulate::kMarkFromHard);
    // 4 blobs, no garbage counted: 40 points.
    EXPECT_EQ(once->getScore(), 40u);

    // Hit twice in one link (two erased blobs touch it): erased and counted as hard garbage
    // (six garbage blobs' worth of points and one bonus step).
    auto twice = makeSim();
    loadLayout(*twice, {"RhR...", "RRRR.."});
    EXPECT_EQ(twice->simulate(0, nullptr, nullptr), 1);
    EXPECT_EQ(twice->cells[twice->cellIndex(2, 13)].kind, 0);
    // Six reds and the hard blob's six: (6 + 6) x 10 points at least.
    EXPECT_GE(twice->getScore(), 120u);

    // Marked garbage hit in a later link is erased and counted as plain garbage.
    auto later = makeSim();
    loadLayout(*later, {".G.G..", ".GGR..", "hRRR.."});
    EXPECT_EQ(later->simulate(0, nullptr, nullptr), 2);
    EXPECT_EQ(later->cells[later->cellIndex(1, 14)].kind, 0);
}

TEST_F(ChainSimulateTest, HiddenColourTurnsIntoItsColourAndIsRecheckedWithoutAFall)
{
    build();
    auto sim = makeSim();
    // Erasing the greens uncovers the hidden red beside three reds; nothing falls.
    loadLayout(*sim, {"....RR", "GGGGrR"});
    int32_t garbage = 0;
    EXPECT_EQ(sim->simulate(0, &garbage, nullptr), 2);
    for (const std::string& row : simGrid(*sim)) EXPECT_EQ(row, "......");
    EXPECT_TRUE(sim->getIsEmpty());
}

TEST_F(ChainSimulateTest, ItemsUncoverCountAndClearGarbage)
{
    build();
    auto sim = makeSim();
    // The group hits the clearing item (kind 25) and the covered item (34 becomes 24).
    loadLayout(*sim, {"o.o..o", "kRRRRc"});
    EXPECT_EQ(sim->simulate(0, nullptr, nullptr), 1);
    EXPECT_TRUE(sim->getItemErased());
    EXPECT_EQ(sim->cells[sim->cellIndex(6, 14)].kind, 24);
    for (int c = 1; c <= 6; ++c) EXPECT_NE(sim->cells[sim->cellIndex(c, 14)].kind, kKindOjama);
    EXPECT_EQ(simGrid(*sim)[11], "......");
}

TEST_F(ChainSimulateTest, WatchedCellReportsItsErasure)
{
    build();
    auto sim = makeSim();
    loadLayout(*sim, {"Y.....", "RRRR.."});
    sim->setWatch(2, 14);
    sim->simulate(0, nullptr, nullptr);
    EXPECT_TRUE(sim->getWatchErased());
    loadLayout(*sim, {"Y.....", "RRRR.."});
    sim->setWatch(1, 13);
    sim->simulate(0, nullptr, nullptr);
    EXPECT_FALSE(sim->getWatchErased());
}

TEST_F(ChainSimulateTest, BestKeyCompletesTheGroupThatStartsTheLongestChain)
{
    build();
    auto sim = makeSim();
    // Three reds in a well beside three blues: the one free cell above them takes the fourth
    // red, and the blue above falls onto the blues. The blues and the lone blue fire nothing.
    loadLayout(*sim, {"B.....", "......", "RB....", "RB....", "RB...."});
    const Layout before = simGrid(*sim);
    KeyResult result;
    EXPECT_EQ(sim->findBestKey(16, &result), 2);
    EXPECT_EQ(result.chain, 2);
    EXPECT_EQ(result.keyIndex, sim->cellIndex(1, 12));
    // The three reds and the one blob the player would add.
    EXPECT_EQ(result.groupSize, 4);
    EXPECT_TRUE(result.allClear);
    // The search leaves the cells as they were.
    EXPECT_EQ(simGrid(*sim), before);
}

TEST_F(ChainSimulateTest, TiesKeepTheFirstKeyAndNoColourGivesNoKey)
{
    build();
    auto sim = makeSim();
    // Two separate 1-link groups: the upper-left one (smaller row, then column) is kept.
    loadLayout(*sim, {"RR..GG", "RR..GG"});
    KeyResult result;
    EXPECT_EQ(sim->findBestKey(16, &result), 1);
    EXPECT_EQ(result.keyIndex, sim->cellIndex(1, 13));

    loadLayout(*sim, {"oo....", "ooo..."});
    KeyResult untouched;
    untouched.chain = 77;
    EXPECT_EQ(sim->findBestKey(16, &untouched), 0);
    EXPECT_EQ(untouched.chain, 77);
    EXPECT_EQ(sim->simulateCopy(nullptr), 0);
}

TEST_F(ChainSimulateTest, KeyReachabilityNeverLooksOutsideTheGrid)
{
    build();
    auto sim = makeSim();
    loadLayout(*sim, {"R.....", "GB....", "YY...."});
    SimCell* cells = sim->getCells();
    // Open above.
    EXPECT_EQ(sim->isKeyReachable(&cells[sim->cellIndex(1, 12)], 2), 1);
    // Covered, the wall on the left and a blob on the right.
    EXPECT_EQ(sim->isKeyReachable(&cells[sim->cellIndex(1, 13)], 2), -1);
    // Covered, open on the right; a depth past the floor reaches the last row.
    EXPECT_EQ(sim->isKeyReachable(&cells[sim->cellIndex(2, 14)], 20), 1);
    EXPECT_EQ(sim->isKeyReachable(&cells[sim->cellIndex(2, 14)], 1), 1);
    EXPECT_EQ(sim->isKeyReachable(&cells[sim->cellIndex(2, 14)], 0), 0);
    // Walls, the wall row, the top row and cells outside the grid are never reachable.
    EXPECT_EQ(sim->isKeyReachable(&cells[sim->cellIndex(0, 10)], 2), -1);
    EXPECT_EQ(sim->isKeyReachable(&cells[sim->cellIndex(3, 15)], 2), -1);
    EXPECT_EQ(sim->isKeyReachable(&cells[sim->cellIndex(3, 0)], 2), -1);
    EXPECT_EQ(sim->isKeyReachable(nullptr, 2), -1);
    EXPECT_EQ(sim->isKeyReachable(cells + 200, 2), -1);
    EXPECT_EQ(sim->isKeyReachable(&cells[sim->cellIndex(3, 10)], -5), 1);
}

TEST_F(ChainSimulateTest, DropIntoLandsOnTheStackAndRefusesImpossibleDrops)
{
    build();
    auto sim = makeSim();
    loadLayout(*sim, {"R.....", "RR...."});
    sim->setCandidateCount(0);
    EXPECT_EQ(sim->dropInto(1, 0, 1), 12);
    EXPECT_EQ(sim->getCandidateCount(), 1);
    EXPECT_EQ(sim->getCandidates()[0], sim->cellIndex(1, 12));
    EXPECT_TRUE(sim->cells[sim->cellIndex(1, 12)].links & kLinkDown);
    EXPECT_EQ(sim->dropInto(3, 2, 6), 14);
    EXPECT_EQ(sim->getCandidateCount(), 1);  // garbage is no candidate
    // Occupied start cell, walls, rows and columns outside the grid.
    EXPECT_EQ(sim->dropInto(1, 14, 1), -1);
    EXPECT_EQ(sim->dropInto(0, 0, 1), -1);
    EXPECT_EQ(sim->dropInto(7, 0, 1), -1);
    EXPECT_EQ(sim->dropInto(-3, 0, 1), -1);
    EXPECT_EQ(sim->dropInto(2, -1, 1), -1);
    EXPECT_EQ(sim->dropInto(2, 15, 1), -1);
    EXPECT_EQ(sim->dropInto(2, 400, 1), -1);
    EXPECT_EQ(sim->dropInto(2, 0, 0), -1);
}

TEST_F(ChainSimulateTest, FallPassStacksColumnsAndLinksOnlyVisibleRows)
{
    build();
    auto sim = makeSim();
    loadLayout(*sim, {"R.....", "......", "R.....", "......", "RG...."});
    EXPECT_TRUE(sim->fallPass(sim->getCells()));
    const Layout rows = simGrid(*sim);
    EXPECT_EQ(rows[12], "RG....");
    EXPECT_EQ(rows[11], "R.....");
    EXPECT_EQ(rows[10], "R.....");
    EXPECT_EQ(sim->getCandidateCount(), 2);
    // Nothing left to fall: no colour moved.
    EXPECT_FALSE(sim->fallPass(sim->getCells()));
    EXPECT_FALSE(sim->getIsEmpty());
    // A blob left in the hidden row is never linked to the row below.
    loadLayout(*sim, {"R.....", "R.....", "R.....", "R.....", "R....."});
    sim->cells[sim->cellIndex(1, 2)].kind = 1;
    sim->relinkAll(sim->getCells());
    EXPECT_FALSE(sim->cells[sim->cellIndex(1, 3)].links & kLinkUp);
}

TEST_F(ChainSimulateTest, SetupRefusesGridsItCannotHold)
{
    build();
    auto sim = makeSim();
    EXPECT_FALSE(sim->setupGrid(9, 16, 2, 4));
    EXPECT_FALSE(sim->setupGrid(8, 17, 2, 4));
    EXPECT_FALSE(sim->setupGrid(2, 16, 2, 4));
    EXPECT_FALSE(sim->setupGrid(8, 16, 15, 4));
    EXPECT_EQ(sim->getWidth(), 8);
    EXPECT_TRUE(sim->setupGrid(8, 16, 1, 0));
    EXPECT_EQ(sim->getEraseCount(), 2);
    EXPECT_EQ(sim->getTopRow(), 1);
    EXPECT_EQ(sim->cellAt(-1), nullptr);
    EXPECT_EQ(sim->cellAt(128), nullptr);
    // Raw bytes keep the cells' own indices.
    std::vector<uint8_t> bytes(600, 0xAB);
    sim->loadCellBytes(bytes.data(), bytes.size());
    for (int i = 0; i < 128; ++i) EXPECT_EQ(sim->cells[i].index, i);
    // Stray link bits from raw bytes never walk out of the grid.
    sim->collectColours();
    EXPECT_GE(sim->simulate(0, nullptr, nullptr), 0);
}

TEST_F(ChainSimulateTest, EntertainmentSearchFindsTheBestKeyTwoSimulationsATick)
{
    build();
    field->start();
    // Erasing the three reds lets the blue above them fall beside three blues.
    load(bottomRows({"RB....", "RRBBB."}));
    auto search = std::make_unique<Entertainment>(nullptr, player.get());
    search->setup(field);
    search->restart(field);
    EXPECT_TRUE(search->active);
    int calls = 0;
    while (search->active && calls < 100) {
        const int before = search->stepCount;
        search->searchStep();
        EXPECT_LE(search->stepCount - before, 2);
        ++calls;
    }
    EXPECT_TRUE(search->hint.scanDone);
    EXPECT_FALSE(search->active);
    EXPECT_EQ(search->hint.bestLength, 2);
    // The red group is hinted; the blues are not.
    EXPECT_TRUE(search->hint.cells[search->cellIndex(1, 13)]);
    EXPECT_TRUE(search->hint.cells[search->cellIndex(1, 14)]);
    EXPECT_TRUE(search->hint.cells[search->cellIndex(2, 14)]);
    EXPECT_FALSE(search->hint.cells[search->cellIndex(2, 13)]);
    EXPECT_FALSE(search->hint.cells[search->cellIndex(3, 14)]);
    // A restart during a search changes nothing; after clearing, it starts anew.
    search->clearSearch();
    EXPECT_EQ(search->hint.bestLength, 0);
    search->restart(field);
    EXPECT_TRUE(search->active);
}

} // namespace

} // namespace chain_simulate_test
