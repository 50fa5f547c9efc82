#include "FieldHarness.h"

#include "rules/ChainSimulate.h"
#include "rules/FieldTasks.h"
#include "rules/OjamaNubi.h"
#include "runtime/Random.h"

#include <algorithm>
#include <memory>

namespace field_state_test {

using namespace Nubi;

namespace {

RuleRecord withoutShuffle()
{
    RuleRecord rule = GameMode::classicDefaultRuleRecord();
    rule.flags &= ~static_cast<uint32_t>(kRuleShuffleGarbageColumns);
    return rule;
}

// The objects of a column list from the bottom.
std::vector<Obj::NubiObjBase*> columnObjects(Field::NubiFieldBase* field, int column)
{
    std::vector<Obj::NubiObjBase*> out;
    for (Obj::NubiObjBase* o = field->columnHead(column); o; o = o->getNextInColumn()) out.push_back(o);
    return out;
}

class FieldStateTest : public FieldHarness {};

// ---------------------------------------------------------------------------------------
// Garbage
// ---------------------------------------------------------------------------------------

TEST_F(FieldStateTest, SevenGarbageBlobsFollowTheColumnOrderAndTheCursorCarriesOver)
{
    build(false, withoutShuffle());
    field->start();
    gauge->addFalling(1, 7);
    load(bottomRows({}));
    runUntilIdle();
    // Order 0, 3, 2, 5, 1, 4 = playing columns 1, 4, 3, 6, 2, 5, then 1 again.
    EXPECT_EQ(field->getColumnHeight(1), 2);
    for (int c = 2; c <= 6; ++c) EXPECT_EQ(field->getColumnHeight(c), 1) << c;
    EXPECT_EQ(field->getColumnCursor(), 1);
    EXPECT_EQ(listener.log, std::vector<std::string>({"event2"}));
    // The next drop goes on from the cursor: playing column 4.
    gauge->addFalling(1, 1);
    field->beginChainPhase(false);
    runUntilIdle();
    EXPECT_EQ(field->getColumnHeight(4), 2);
    EXPECT_EQ(field->getColumnHeight(1), 2);
}

TEST_F(FieldStateTest, ThirtyBlobsMakeFivePerColumnAndOnlyTheFirstCarriesTheDamage)
{
    build(false, withoutShuffle());
    field->placeGarbage(kKindOjama, 30);
    // damageLevel(30) = min(1, 30 / 30) * 255 = 255; fall power = int(255 * 0.13) = 33.
    EXPECT_EQ(field->damageLevel(30), 255);
    EXPECT_EQ(field->damageLevel(15), 127);
    for (int c = 1; c <= 6; ++c) {
        const auto objects = columnObjects(field, c);
        ASSERT_EQ(objects.size(), 5u) << c;
        for (size_t i = 0; i < objects.size(); ++i) {
            auto* blob = static_cast<Obj::OjamaBase*>(objects[i]);
            EXPECT_EQ(blob->fallPower, i == 0 ? 33 : 0);
            EXPECT_EQ(blob->landSound, 11);
            EXPECT_EQ(blob->getRow(), -1);
        }
    }
}

TEST_F(FieldStateTest, AFullColumnLosesItsGarbage)
{
    build(false, withoutShuffle());
    field->columnHeights[1] = 14;
    field->placeGarbage(kKindOjama, 6);
    EXPECT_TRUE(columnObjects(field, 1).empty());
    for (int c = 2; c <= 6; ++c) EXPECT_EQ(columnObjects(field, c).size(), 1u);
    // Six blobs asked for: the louder landing sound 11.
    EXPECT_EQ(static_cast<Obj::OjamaBase*>(field->columnHead(2))->landSound, 11);
}

// A drop raises the garbage-drop effect once per column it reaches: for the column's first
// blob, where it lands on the stack below; the blobs above it in the same column land
// without one.
TEST_F(FieldStateTest, OnlyTheFirstGarbageBlobOfEachColumnRaisesTheDropEffect)
{
    struct Case {
        bool classic;
        int count;
        Layout stack;
    };
    const Case cases[] = {
        {false, 30, {}},
        {true, 30, {}},
        {false, 7, {"RG.B.."}},
        {true, 3, {"R..G..", "B..Y.."}},
        {true, 12, {"..R...", "..G..Y"}},
    };
    // Columns in the fixed order, playing columns 1, 4, 3, 6, 2, 5.
    const int order[6] = {1, 4, 3, 6, 2, 5};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.classic ? "classic" : "base") + " field, " + std::to_string(c.count) + " blobs");
        build(c.classic, withoutShuffle());
        field->start();
        gauge->addFalling(1, c.count);
        load(bottomRows(c.stack));
        runUntilIdle();
        ASSERT_EQ(field->countCells(kKindOjama), c.count);

        // Expected: one effect per reached column, at the cell on top of its stack.
        std::vector<std::pair<float, float>> expected;
        for (int i = 0; i < std::min(c.count, 6); ++i) {
            const int column = order[i];
            int height = 0;
            for (const std::string& row : c.stack) height += row[column - 1] != '.';
            expected.push_back({static_cast<float>(column - 1), static_cast<float>(14 - height - 3)});
        }
        std::vector<std::pair<float, float>> raised;
        for (const RecordingEffect::Drop& d : effect.garbageDrops) {
            EXPECT_EQ(d.slot, 0);
            raised.push_back({d.x, d.y});
        }
        std::sort(expected.begin(), expected.end());
        std::sort(raised.begin(), raised.end());
        EXPECT_EQ(raised, expected);
        TearDown();
        SetUp();
    }
}

TEST_F(FieldStateTest, ShuffledColumnsTakeSixDrawsFromThePlayersSource)
{
    build();
    const uint32_t start = player->seed;
    field->shuffleGarbageColumns(6);
    uint32_t expected = start;
    for (int i = 0; i < 6; ++i) expected = randStep(expected);
    EXPECT_EQ(player->seed, expected);
    // Worked from the same seed: each draw picks index random(pool size) of what is left.
    uint8_t pool[6] = {0, 1, 2, 3, 4, 5};
    int left = 6;
    uint32_t seed = start;
    for (int i = 0; i < 6; ++i) {
        seed = randStep(seed);
        const int pick = static_cast<int>((static_cast<uint32_t>(left) * (seed >> 16)) >> 16);
        EXPECT_EQ(field->getColumnOrder()[i], pool[pick]);
        for (int k = pick; k + 1 < left; ++k) pool[k] = pool[k + 1];
        --left;
    }
}

TEST_F(FieldStateTest, GarbageFallsFromAboveTheGridWithoutTouchingCellsOutsideIt)
{
    build(false, withoutShuffle());
    field->start();
    gauge->addFalling(1, 30);
    load(bottomRows({}));
    runUntilIdle();
    for (int c = 1; c <= 6; ++c) EXPECT_EQ(field->getColumnHeight(c), 5);
    EXPECT_EQ(field->countCells(kKindOjama), 30);
    for (int r = 0; r < 16; ++r) {
        EXPECT_EQ(field->cellAt(0, r)->kind, kKindWall);
        EXPECT_EQ(field->cellAt(7, r)->kind, kKindWall);
    }
}

// A press walks down its column, 0.68 of it a row; a resting blob linked sideways passes 0.48
// of what it got into its neighbour's column, from the neighbour down, and that side press does
// not come back along the link (which is there again afterwards).
TEST_F(FieldStateTest, ALinkedRestingBlobPressesItsNeighboursColumnFromTheNeighbourDown)
{
    build();
    load(bottomRows({"RR....", "BG...."}));
    Obj::NubiObjBase* leftRed = field->cellAt(1, 13)->object;
    Obj::NubiObjBase* rightRed = field->cellAt(2, 13)->object;
    Obj::NubiObjBase* blue = field->cellAt(1, 14)->object;
    Obj::NubiObjBase* green = field->cellAt(2, 14)->object;
    ASSERT_TRUE(leftRed && rightRed && blue && green);
    for (Obj::NubiObjBase* o : {leftRed, rightRed, blue, green}) {
        o->clearLinks();
        ASSERT_EQ(o->getState(), kStateRest);
    }
    leftRed->addLinks(kLinkRight);
    rightRed->addLinks(kLinkLeft);
    for (Obj::NubiObjBase* o : {leftRed, rightRed, blue, green}) o->bounceScale = o->bounceTarget = 1.0f;
    field->pressColumn(1, 12, 0.5f);
    // What each blob was pressed by: its squash (the scale while it moves, the target at rest)
    // falls from 1 by that much.
    struct Row {
        const char* what;
        Obj::NubiObjBase* blob;
        float pressed;
    };
    const Row rows[] = {
        {"the pressed blob", leftRed, 0.5f},
        {"its linked neighbour", rightRed, 0.5f * 0.48f},
        {"below the neighbour", green, 0.5f * 0.48f * 0.68f},
        {"below the pressed blob", blue, 0.5f * 0.68f},
    };
    for (const Row& row : rows)
        EXPECT_NEAR((1.0f - row.blob->bounceTarget) + (1.0f - row.blob->bounceScale), row.pressed, 1e-5f) << row.what;
    EXPECT_TRUE(rightRed->hasLinks(kLinkLeft)) << "the link back is restored";
}

TEST_F(FieldStateTest, PressAndShakeStopAtTheEdgesOfTheGrid)
{
    build();
    load(bottomRows({"RGBYPR"}));
    field->pressColumn(1, 14, 2.0f);
    field->pressColumn(1, -8, 2.0f);
    field->pressColumn(6, 20, 2.0f);
    field->shakeColumn(1, 14, 8.0f);
    field->shakeColumn(1, 0, 8.0f);
    field->shakeColumn(6, -3, 8.0f);
    field->setColumnShake(0, 100);
    field->setColumnShake(7, 100);
    field->setColumnShake(1, 100);
    EXPECT_EQ(field->columnShakes[0].amplitude, 100);
    EXPECT_EQ(field->columnShakes[1].amplitude, 50);
    EXPECT_EQ(field->cellAt(1, 15)->kind, kKindWall);
    EXPECT_EQ(field->cellAt(1, 14)->kind, 1);
}

// ---------------------------------------------------------------------------------------
// Top-out, losing and collapse
// ---------------------------------------------------------------------------------------

TEST_F(FieldStateTest, SpawnCellsDecideTheTopOut)
{
    build();
    field->start();
    Layout rows(13, "......");
    rows[0] = "..R...";  // row 2 alone
    load(rows);
    EXPECT_FALSE(field->isSpawnBlocked());
    rows[0] = "......";
    rows[1] = "...R..";  // column 4, row 3
    load(rows);
    EXPECT_FALSE(field->isSpawnBlocked());
    rows[1] = "..R...";  // column 3, row 3
    load(rows);
    EXPECT_TRUE(field->isSpawnBlocked());

    RuleRecord rule = GameMode::classicDefaultRuleRecord();
    rule.flags |= kRulePerCharacter;
    TearDown();
    SetUp();
    build(false, rule);
    field->start();
    rows[1] = "...R..";
    load(rows);
    EXPECT_TRUE(field->isSpawnBlocked());
}

TEST_F(FieldStateTest, AFullSpawnColumnLosesAndCollapses)
{
    build();
    field->start();
    Layout rows(13, "......");
    for (int r = 1; r < 13; ++r) rows[static_cast<size_t>(r)] = r % 2 ? "..R..." : "..G...";
    load(rows);
    int ticks = 0;
    while (field->getFieldState() != Field::kFieldFinished && ticks < 500) {
        tick();
        ++ticks;
    }
    EXPECT_EQ(field->getFieldState(), Field::kFieldFinished);
    EXPECT_TRUE(field->isToppedOut());
    EXPECT_FALSE(field->isVisible());
    EXPECT_EQ(field->getObjectCount(), 0);
    EXPECT_EQ(player->loseFrame > 0, true);
    // The loss reaches the listeners before the collapse hides the chain hint.
    EXPECT_EQ(listener.log, std::vector<std::string>({"lost", "hideHint"}));
    EXPECT_TRUE(manager->isPlayerVoiceFlagged(0));
    EXPECT_EQ(manager->getStickyLevel(0), 7);
}

TEST_F(FieldStateTest, CollapseDealsEachDelayOnceAndEndsWhenProgressPassesFour)
{
    build();
    field->start();
    randSeed(99);
    field->collapse();
    EXPECT_EQ(field->getFieldState(), Field::kFieldCollapsing);
    std::vector<int> delays;
    for (int c = 1; c <= 6; ++c) delays.push_back(field->getCollapseDelay(c));
    std::sort(delays.begin(), delays.end());
    EXPECT_EQ(delays, std::vector<int>({-10, -8, -6, -4, -2, 0}));
    // The progress speed starts at 0 and grows by 0.02: after n ticks the progress is
    // 0.01 n (n - 1), past 4 first at n = 21 (4.2; 3.8 after 20).
    int ticks = 0;
    while (!field->isFinished() && ticks < 100) {
        tick();
        ++ticks;
    }
    EXPECT_EQ(ticks, 21);
    EXPECT_FLOAT_EQ(field->getCollapseProgress(), 4.0f);
}

TEST_F(FieldStateTest, HidingTheChainHintStopsAndClearsTheSearch)
{
    build();
    field->start();
    auto search = std::make_unique<ChainSimulate::Entertainment>(nullptr, player.get());
    player->entertainment = search.get();
    // A search in the middle of its walk, with a hint of five cells found.
    search->active = 1;
    search->scanColumn = 3;
    search->scanRow = 9;
    search->stepCount = 4;
    for (int index : {17, 18, 25, 26, 33}) search->hint.cells[index] = 1;
    search->hint.bestLength = 5;
    search->hint.scanDone = 1;

    field->collapse();

    EXPECT_EQ(listener.log, std::vector<std::string>({"hideHint"}));
    EXPECT_EQ(search->active, 0);
    EXPECT_EQ(search->scanColumn, 0);
    EXPECT_EQ(search->scanRow, 0);
    EXPECT_EQ(search->stepCount, 0);
    EXPECT_EQ(search->hint.bestLength, 0);
    EXPECT_EQ(search->hint.scanDone, 0);
    EXPECT_TRUE(std::all_of(std::begin(search->hint.cells), std::end(search->hint.cells), [](uint8_t b) { return b == 0; }));
    player->entertainment = nullptr;
}

// The rest estimate: the larger of the longest erasure left and the fire wait (30), plus the
// settling and landing of the column top with the longest fall, plus the tick, plus 1.
TEST_F(FieldStateTest, RestEstimateAddsTheLongestFallToTheErasureOrFireWait)
{
    struct Case {
        const char* what;
        Layout rows;
        bool steppedFall;
    };
    const Case cases[] = {
        {"empty field", {}, false},
        {"erasing blob", {".", ".", ".", ".", ".", ".", ".", ".", ".", ".", ".", ".", "R"}, false},
        {"run of two in the air", {".", ".", ".R", ".R"}, false},
        {"run of two, stepped fall", {".", ".", ".R", ".R"}, true},
    };
    int runValue[2] = {};
    for (const Case& c : cases) {
        RuleRecord rule = GameMode::classicDefaultRuleRecord();
        if (c.steppedFall) rule.flags |= kRuleSteppedFall;
        else rule.flags &= ~static_cast<uint32_t>(kRuleSteppedFall);
        build(false, rule);
        load(c.rows);
        player->frame = 100;
        int expected = 30 + 100 + 1;
        if (std::string(c.what) == "erasing blob") {
            // An erasure of delay 10 from its start outlasts the fire wait; its ticks left
            // but one count.
            Obj::NubiObjBase* blob = field->cellAt(1, 14)->object;
            ASSERT_NE(blob, nullptr);
            blob->setFallDelay(10.0f);
            blob->setState(kStateErase);
            const int eraseLeft = blob->framesToErase() - 1;
            ASSERT_GT(eraseLeft, 30);
            expected = eraseLeft + 100 + 1;
        } else if (!c.rows.empty()) {
            // The top blob (row 4) has one blob below it and falls 14 - 2 - 1 - 4 = 7 cells,
            // one step of delay behind the one below; the run bonus of its place (1) is added
            // unless the fall is stepped.
            Obj::NubiObjBase* top = field->cellAt(2, 4)->object;
            ASSERT_NE(top, nullptr);
            const int land = top->framesToLand(7.0f, 1.0f);
            const int bonus = c.steppedFall ? 0 : 1;
            expected = 30 + top->framesToSettle() + land + bonus + 100 + 1;
            runValue[c.steppedFall ? 1 : 0] = field->estimateRest();
        }
        EXPECT_EQ(field->estimateRest(), expected) << c.what;
        TearDown();
        SetUp();
    }
    EXPECT_EQ(runValue[0] - runValue[1], 1);

    // Kept when a link's launch is the last link the hint expected, and only then.
    build();
    player->frame = 100;
    Fire::AttackRecord record;
    record.linkCount = 3;
    record.linksNeeded = 4;
    field->onOffsetAttack(record, 0);
    EXPECT_EQ(field->getRestEstimate(), 0);
    record.linksNeeded = 3;
    field->onOffsetAttack(record, 0);
    EXPECT_EQ(field->getRestEstimate(), 30 + 100 + 1);
}

TEST_F(FieldStateTest, LateRequestsChangeNothing)
{
    build();
    field->start();
    field->setFieldState(Field::kFieldCollapsing);
    field->lose();
    EXPECT_EQ(field->getFieldState(), Field::kFieldCollapsing);
    field->requestOver();
    EXPECT_EQ(field->getFieldState(), Field::kFieldCollapsing);
    field->collapse();
    EXPECT_TRUE(listener.log.empty());
    field->setFieldState(Field::kFieldPlaying);
    field->requestOver();
    EXPECT_TRUE(field->isOverRequested());
    tick();
    // Over collapses without telling the listeners of a loss.
    EXPECT_EQ(field->getFieldState(), Field::kFieldCollapsing);
    EXPECT_EQ(listener.log, std::vector<std::string>({"hideHint"}));
}

TEST_F(FieldStateTest, StopAndDestructionReachTheListeners)
{
    build();
    field->start();
    field->requestStop();
    tick();
    EXPECT_TRUE(field->isStopped());
    EXPECT_EQ(player->finishFrame, player->frame);
    RecordingListener late;
    field->addListener(&late);
    field->removeListener(&listener);
    TaskBase::kill(field);
    taskManagerUpdate();
    taskDeleteDead();
    field = nullptr;
    EXPECT_EQ(late.log, std::vector<std::string>({"destroyed"}));
    EXPECT_EQ(listener.log, std::vector<std::string>({"stopped"}));
}

TEST_F(FieldStateTest, WonPlayerStopsItsField)
{
    build();
    field->start();
    player->won = true;
    tick();
    EXPECT_EQ(field->getFieldState(), Field::kFieldStopped);
    EXPECT_FALSE(field->isPieceMachineEnabled());
}

TEST_F(FieldStateTest, ScatterSendsEveryBlobFlyingAndSettles)
{
    build();
    field->start();
    load(bottomRows({"RGBY.."}));
    runUntilIdle();
    field->scatterAll();
    EXPECT_EQ(field->getChainPhase(), Field::kChainGarbageLanded);
    for (int c = 1; c <= 4; ++c) EXPECT_EQ(field->columnHead(c)->getState(), kStateScatter);
    runUntilIdle(2000);
    EXPECT_EQ(field->getFieldState(), Field::kFieldPlaying);
    EXPECT_EQ(field->getObjectCount(), 0);
}

// ---------------------------------------------------------------------------------------
// Speed and tuning
// ---------------------------------------------------------------------------------------

TEST_F(FieldStateTest, LevelsBeyondNinetyNineCountOverflowAndUseTheTopSpeed)
{
    build();
    // Level 5: 10 / 256 cells a tick.
    EXPECT_FLOAT_EQ(field->getFallSpeed(), 10.0f / 256.0f);
    EXPECT_EQ(field->getLockDelay(), 32);
    field->applyLevel(100);
    EXPECT_EQ(field->getLevelOverflow(), 1);
    // 3072 / 256 = 12 cells a tick; lock delay (280 - 0) / 10 + 32 = 60.
    EXPECT_FLOAT_EQ(field->getFallSpeed(), 12.0f);
    EXPECT_EQ(field->getLockDelay(), 60);
    // 1536: (280 - 1536 * 28 / 256) / 10 + 32 = (280 - 168) / 10 + 32 = 43.
    field->setLevel(88);
    EXPECT_EQ(field->getLockDelay(), 43);
    EXPECT_EQ(field->getLevel(), 88);
}

// A standard field (12 rows under the base hidden-row limit) never scales its fall speed,
// the classic field (whose own hidden-row limit is one row higher) included: x / 256 cells a
// tick, lock delay (280 - (3072 - x) * 28 / 256) / 10 + 32, truncated.
TEST_F(FieldStateTest, FastLevelsFallAtTheTableSpeedOnBothFields)
{
    struct Case {
        int level;
        float x;
        int lockDelay;
    };
    const Case cases[] = {
        {78, 1024.0f, 37},   // (280 - 224) / 10 + 32 = 37.6
        {88, 1536.0f, 43},   // (280 - 168) / 10 + 32
        {99, 3072.0f, 60},   // (280 - 0) / 10 + 32
        {120, 3072.0f, 60},  // above 99: the level-99 speed
    };
    for (bool classic : {false, true}) {
        build(classic);
        for (const Case& c : cases) {
            field->setLevel(c.level);
            EXPECT_FLOAT_EQ(field->getFallSpeed(), c.x / 256.0f) << "classic " << classic << " level " << c.level;
            EXPECT_EQ(field->getLockDelay(), c.lockDelay) << "classic " << classic << " level " << c.level;
            field->applyLevel(c.level);
            EXPECT_FLOAT_EQ(field->getFallSpeed(), c.x / 256.0f) << "classic " << classic << " applied " << c.level;
        }
        TearDown();
        SetUp();
    }
}

// The classic field starts its loose objects slowly and lets them gather speed; the base
// field drops them at the fall cap at once.
TEST_F(FieldStateTest, ClassicFieldKeepsItsThreeSpeedsFromConstruction)
{
    build(true);
    // Until the player applies its level the piece falls at the level-0 speed.
    EXPECT_FLOAT_EQ(field->getFallSpeed(), 0.03125f);
    EXPECT_FLOAT_EQ(field->initialFallSpeed(), 0.0625f);
    EXPECT_FLOAT_EQ(field->initialFallAccel(), 0.01171875f);
    TearDown();
    SetUp();
    build(false);
    EXPECT_FLOAT_EQ(field->initialFallSpeed(), 0.5f);
    EXPECT_FLOAT_EQ(field->initialFallAccel(), 0.5f);
}

TEST_F(FieldStateTest, TuningCopiesKeepTheirValuesWhenTheTableIsMissing)
{
    build();
    field->start();
    for (int i = 0; i < 5; ++i) tick();
    EXPECT_EQ(field->getSeWaitFrame(), 22);
    EXPECT_EQ(field->getFireWaitFrame(), 30);
    EXPECT_EQ(field->getEffectWaitFrame(), 24);
    EXPECT_EQ(field->getControllWaitFrame(), 1);
    EXPECT_FLOAT_EQ(field->getOjamaFallPowerRatio(), 0.13f);
}

// The chain effect ends after the fire and effect waits also when the speed is not positive.
TEST_F(FieldStateTest, ChainEffectEndsAtAnySpeed)
{
    for (float speed : {1.0f, 2.0f, 0.0f, -1.0f}) {
        SCOPED_TRACE(speed);
        build();
        field->start();
        Field::ChainEffectTask::Inputs in;
        in.player = player.get();
        in.field = field;
        in.speed = speed;
        in.startTick = player->frame;
        in.record.kind = 1;
        field->setEffectBusy(true);
        new Field::ChainEffectTask(field->getWorkTask(0), in);
        int ticks = 0;
        while (field->isEffectBusy() && ticks < 200) {
            ++player->frame;
            field->runAllWorks();
            ++ticks;
        }
        // (30 + 24) / speed ticks, speed taken as 1 when not positive.
        EXPECT_EQ(ticks, speed == 2.0f ? 27 : 54);
        EXPECT_EQ(field->getWorkTask(0)->firstWork, nullptr);
        TearDown();
        SetUp();
    }
}

// ---------------------------------------------------------------------------------------
// End of a chain at another player
// ---------------------------------------------------------------------------------------

class ReleasingPlayer : public Player::RulesPlayer {
public:
    using RulesPlayer::RulesPlayer;
    bool isSourceBlocked(int) const override { return blocked; }
    void setSourceDelayBase(int source, uint32_t f) override { delayBases.push_back({source, f}); }
    void releaseAt(int slot) override { releases.push_back(slot); }
    bool blocked = false;
    std::vector<std::pair<int, uint32_t>> delayBases;
    std::vector<int> releases;
};

TEST_F(FieldStateTest, EndChainTaskReleasesOnceTheTargetReachesTheFrame)
{
    ReleasingPlayer source(0, 0, 0, GameMode::classicDefaultRuleRecord());
    ReleasingPlayer target(1, 1, 0, GameMode::classicDefaultRuleRecord());
    manager->attachPlayer(0, &source);
    manager->attachPlayer(1, &target);
    auto* host = new Field::WorkExecTask(scene);
    new Field::EndChainTask(host, 10, 0, 1);
    auto run = [&] {
        for (TaskBase::Work* w = host->firstWork; w;) {
            TaskBase::Work* next = static_cast<TaskBase::Work*>(w->nextLink);
            w->update();
            w = next;
        }
    };
    target.frame = 9;
    run();
    EXPECT_TRUE(source.releases.empty());
    target.frame = 10;
    source.blocked = true;
    run();
    EXPECT_TRUE(source.releases.empty());
    source.blocked = false;
    run();
    EXPECT_EQ(source.releases, std::vector<int>({1}));
    EXPECT_EQ(target.delayBases, (std::vector<std::pair<int, uint32_t>>{{0, 10u}}));
    run();  // done: it deletes itself
    EXPECT_EQ(host->firstWork, nullptr);
    manager->attachPlayer(1, nullptr);
    manager->attachPlayer(0, nullptr);
}

// ---------------------------------------------------------------------------------------
// The classic field
// ---------------------------------------------------------------------------------------

TEST_F(FieldStateTest, ClassicGarbageAcceleratesByColumnFromRest)
{
    build(true, withoutShuffle());
    field->placeGarbage(kKindOjama, 6);
    EXPECT_FLOAT_EQ(field->columnHead(4)->fallAccel, 84.0f / 8192.0f);
    EXPECT_FLOAT_EQ(field->columnHead(3)->fallAccel, 64.0f / 8192.0f);
    EXPECT_FLOAT_EQ(field->columnHead(1)->fallAccel, 72.0f / 8192.0f);
    EXPECT_FLOAT_EQ(field->columnHead(4)->getFallSpeed(), 0.0f);
    EXPECT_EQ(field->getTopRow(), 1);
    EXPECT_EQ(field->chainVoiceIndex(1), 16);
    EXPECT_EQ(field->chainVoiceIndex(3), 13);
    EXPECT_EQ(field->chainVoiceIndex(6), 15);
}

TEST_F(FieldStateTest, ClassicChainAndAllClearBonus)
{
    build(true);
    field->start();
    load(bottomRows({"G.....", "RGG...", "RRRG.."}));
    runUntilIdle();
    EXPECT_EQ(field->getLastChain(), 2);
    // 360 from the two links (as on the base field) + 30 x 70 for the all clear.
    EXPECT_EQ(score->getScore(), 360u + 2100u);
    EXPECT_EQ(field->getAllClearCount(), 1);
    EXPECT_EQ(effect.allClearClassicFonts, 1);
    EXPECT_EQ(effect.allClearFonts, 0);
}

TEST_F(FieldStateTest, BaseFieldVoiceIndexOfAttacks)
{
    build();
    EXPECT_EQ(field->chainVoiceIndex(3), 16);
    EXPECT_EQ(field->chainVoiceIndex(4), 12);
    EXPECT_EQ(field->chainVoiceIndex(7), 15);
    EXPECT_EQ(field->chainVoiceIndex(8), 15);
}

// ---------------------------------------------------------------------------------------
// Presentation values
// ---------------------------------------------------------------------------------------

TEST_F(FieldStateTest, StateSevenRaisesItsTwoValuesThenShowsTheResult)
{
    build();
    field->start();
    field->setFieldState(Field::kFieldState7);
    // The first value rises by 682 a tick (16384 reached in tick 25); the second rises from
    // the tick the first passes 12288 (tick 19: 12958) and reaches 16384 in tick 43.
    const struct {
        int tick;
        int first, second;
    } marks[] = {{1, 682, 0}, {18, 12276, 0}, {19, 12958, 682}, {25, 16384, 4774}, {42, 16384, 16368}};
    int t = 0;
    for (const auto& m : marks) {
        while (t < m.tick) {
            tick();
            ++t;
        }
        SCOPED_TRACE(m.tick);
        EXPECT_EQ(field->stateSevenA, m.first);
        EXPECT_EQ(field->stateSevenB, m.second);
        EXPECT_EQ(field->getFieldState(), Field::kFieldState7);
        EXPECT_TRUE(field->isVisible());
    }
    tick();
    EXPECT_EQ(field->getFieldState(), Field::kFieldResultShown);
    EXPECT_TRUE(field->isWinShown());
    EXPECT_FALSE(field->isVisible());
}

TEST_F(FieldStateTest, IdleSpriteBlinksAtRandomAndRestsTwoSecondsAfter)
{
    build();
    randSeed(4242);
    // At rest with no countdown the global generator is drawn once a tick until it gives 0.
    int ticks = 0;
    while (field->getIdleSprite() == 160 && ticks < 5000) {
        const uint32_t before = randState;
        tick();
        ASSERT_EQ(randState, randStep(before));
        ++ticks;
    }
    ASSERT_EQ(field->getIdleSprite(), 161);
    // 161, then by counter / 4 of the next ticks: 161 x3, 162 x8, 161 x4, back to 160; the
    // generator is left alone meanwhile and for the 120 ticks of the countdown.
    std::vector<int> codes;
    const uint32_t state = randState;
    for (int i = 0; i < 16; ++i) {
        tick();
        codes.push_back(field->getIdleSprite());
    }
    EXPECT_EQ(codes, std::vector<int>({161, 161, 161, 162, 162, 162, 162, 162, 162, 162, 162, 161, 161, 161, 161, 160}));
    for (int i = 0; i < 120; ++i) {
        tick();
        ASSERT_EQ(field->getIdleSprite(), 160);
    }
    EXPECT_EQ(randState, state);
    tick();
    EXPECT_EQ(randState, randStep(state));
}

} // namespace

} // namespace field_state_test
