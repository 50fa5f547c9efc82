#include "FieldHarness.h"

#include "formats/ChainSeedWriter.h"
#include "rules/BlazeField.h"
#include "rules/BlazeGauge.h"
#include "rules/ChainSeed.h"
#include "rules/FieldTasks.h"
#include "rules/Next.h"
#include "rules/ScriptHook.h"
#include "rules/VoiceGate.h"
#include "runtime/FileArchive.h"
#include "runtime/ResDat.h"
#include "support/TempAssetRoot.h"

namespace blaze_test {

using namespace Nubi;

namespace {

// Every sound and voice, in order.
class RecordingSound : public SoundGate {
public:
    bool isSeAllowed() override { return true; }
    int playSe(int id) override
    {
        sounds.push_back(id);
        return 1;
    }
    void voicePlayCharacter(int, int voice) override { voices.push_back(voice); }
    std::vector<int> sounds;
    std::vector<int> voices;
};

// Blaze time reported to the mode, and timer effects.
class RecordingBlazeMode : public GameMode::BlazeMode {
public:
    explicit RecordingBlazeMode(TaskBase* parent) : BlazeMode(parent) {}
    void showTimeAdd(int, int amount) override { added.push_back(amount); }
    void onBlazeStateChange(int, float value) override { effects.push_back(value); }
    std::vector<int> added;
    std::vector<float> effects;
};

class RecordingCutIn : public CutIn::Null {
public:
    void blazeCutIn(uint8_t slot) override { blaze.push_back(slot); }
    std::vector<int> blaze;
};

// The field's protected checks, for the rules that need chains hard to build by hand.
class OpenBlazeField : public Field::BlazeField {
public:
    using BlazeField::BlazeField;
    using BlazeField::chainAllClearCheck;
    using BlazeField::chainGarbageLanded;
    using BlazeField::dropChainSeed;
};

// ---------------------------------------------------------------------------------------
// The gauge
// ---------------------------------------------------------------------------------------

class BlazeGaugeTest : public ::testing::Test {
protected:
    void SetUp() override { setSoundGate(&sound); }
    void TearDown() override { setSoundGate(nullptr); }

    Player::RulesPlayer player{0, 0, 0, GameMode::blazeDefaultRuleRecord()};
    BlazeGauge gauge{nullptr, &player};
    RecordingSound sound;
};

TEST_F(BlazeGaugeTest, StartsWithItsValues)
{
    EXPECT_EQ(gauge.level, 0);
    EXPECT_EQ(gauge.pendingLevel, 0);
    EXPECT_EQ(gauge.maxLevel, 7);
    EXPECT_EQ(gauge.time, 960u);
    EXPECT_EQ(gauge.startTime, 960u);
    EXPECT_EQ(gauge.maxTime, 1860u);
    EXPECT_FALSE(gauge.counting);
    EXPECT_FALSE(gauge.frozen);
}

TEST_F(BlazeGaugeTest, CountdownPlaysItsVoicesInTheLastSixSecondsAndEnds)
{
    gauge.time = 350;
    player.frame = 1000;
    gauge.startCounting();
    EXPECT_EQ(gauge.endFrame, 1350u);
    std::vector<uint32_t> voicedAt;
    bool over = false;
    for (uint32_t f = 1001; f <= 1350 && !over; ++f) {
        player.frame = f;
        const size_t before = sound.sounds.size();
        over = gauge.tickTime();
        if (sound.sounds.size() != before) voicedAt.push_back(1350 - f);
    }
    EXPECT_TRUE(over);
    EXPECT_EQ(voicedAt, (std::vector<uint32_t>{299, 239, 179, 119, 59, 0}));
    ASSERT_EQ(sound.sounds.size(), 6u);
    EXPECT_EQ(sound.sounds[0], static_cast<int>(voiceSoundId(20)));
    EXPECT_EQ(sound.sounds[5], static_cast<int>(voiceSoundId(21)));
    EXPECT_EQ(gauge.time, 0u);
    // Already over: true again, and no voice.
    EXPECT_TRUE(gauge.tickTime());
    EXPECT_EQ(sound.sounds.size(), 6u);
}

TEST_F(BlazeGaugeTest, EndFrameCountsAcrossTheCounterWrapAndNeverGoesNegative)
{
    gauge.time = 120;
    player.frame = 0xFFFFFFC0u;  // 64 frames before the wrap
    gauge.startCounting();
    player.frame = 0xFFFFFFC0u + 100;  // past the wrap, 20 frames left
    EXPECT_FALSE(gauge.tickTime());
    EXPECT_EQ(gauge.time, 20u);
    player.frame += 500;  // long past the end
    EXPECT_TRUE(gauge.tickTime());
    EXPECT_EQ(gauge.time, 0u);
}

TEST_F(BlazeGaugeTest, FrozenGaugeNeverEndsAndGainsNothing)
{
    gauge.startCounting();
    gauge.frozen = 1;
    for (int i = 0; i < 3000; ++i) {
        ++player.frame;
        EXPECT_FALSE(gauge.tickTime());
    }
    EXPECT_EQ(gauge.time, 960u);
    EXPECT_EQ(gauge.endFrame, player.frame + 960);
    EXPECT_EQ(gauge.addTime(60), 0u);
    EXPECT_EQ(gauge.time, 960u);
}

TEST_F(BlazeGaugeTest, TimeGainsStopAtTheMaximumAndMoveTheEnd)
{
    gauge.time = 1850;
    EXPECT_EQ(gauge.addTime(60), 10u);
    EXPECT_EQ(gauge.time, 1860u);
    EXPECT_EQ(gauge.addTime(60), 0u);
    gauge.time = 500;
    gauge.startCounting();
    const uint32_t end = gauge.endFrame;
    EXPECT_EQ(gauge.addTime(90), 90u);
    EXPECT_EQ(gauge.endFrame, end + 90);
    EXPECT_EQ(gauge.addTime(0xFFFFFFFFu), 1860u - 590u);
    EXPECT_EQ(gauge.time, 1860u);
}

TEST_F(BlazeGaugeTest, LevelGainsAreCountedWideAndStopAtSeven)
{
    for (int i = 0; i < 8; ++i) gauge.addPendingGain(1);
    EXPECT_EQ(gauge.pendingLevel, 7);
    EXPECT_TRUE(gauge.isPendingFull());
    EXPECT_FALSE(gauge.isFull());
    // A gain that would wrap an 8-bit level: 6 + 250 is still 7, not 0.
    gauge.level = 6;
    gauge.addLevelGain(250);
    EXPECT_EQ(gauge.level, 7);
    gauge.level = 0;
    gauge.addLevelGain(0xFFFFFFFFu);
    EXPECT_EQ(gauge.level, 7);
    gauge.setStartLevel(3);
    gauge.time = 17;
    gauge.counting = 1;
    gauge.endPhase();
    EXPECT_EQ(gauge.level, 3);
    EXPECT_EQ(gauge.pendingLevel, 3);
    EXPECT_EQ(gauge.time, 960u);
    EXPECT_FALSE(gauge.counting);
    gauge.setStartLevel(40);
    EXPECT_EQ(gauge.startLevel, 7);
}

// ---------------------------------------------------------------------------------------
// The field
// ---------------------------------------------------------------------------------------

Formats::ChainSeedPattern pattern(int keyColumn, int keyRow, const std::vector<std::string>& bottom)
{
    std::vector<std::string> rows(12 - bottom.size(), "......");
    rows.insert(rows.end(), bottom.begin(), bottom.end());
    Formats::ChainSeedPattern p;
    p.keyColumn = static_cast<uint8_t>(keyColumn);
    p.keyRow = static_cast<uint8_t>(keyRow);
    for (const std::string& row : rows)
        for (char ch : row) p.cells.push_back(ch == '.' ? 0 : static_cast<uint8_t>(ch - '0'));
    return p;
}

// One pattern for every length 2 to 15 (a 2-link pattern; its length is only a label here).
std::vector<uint8_t> seedFile(int colours)
{
    Formats::ChainSeedSet set;
    set.colours = colours;
    set.width = 6;
    set.height = 12;
    for (int length = 2; length <= 15; ++length) set.byLength[length] = {pattern(1, 11, {"..3...", "..3...", "11133."})};
    return Formats::buildChainSeed(set);
}

class BlazeFieldTest : public FieldHarness {
protected:
    void SetUp() override
    {
        FieldHarness::SetUp();
        fileSystemInit();
        resDatSystemInit();
        setSoundGate(&sound);
        manager->setRule(0);
        manager->setCutInDisplay(&cutIn);
        // The pattern files are in place before the mode reads them: a file it missed would
        // stay missing for the seeds' own manager too (the records are shared by name).
        for (int c = 3; c <= 5; ++c) root.write("chain_seed/drop" + std::to_string(c) + ".dat", seedFile(c));
        mode = new RecordingBlazeMode(scene);
    }
    void TearDown() override
    {
        seed.reset();
        seeds.reset();
        blazeGauge.reset();
        secondGauge.reset();
        queue.reset();
        setSoundGate(nullptr);
        manager->setCutInDisplay(nullptr);
        // The game mode's pattern files are records of the resource list: the task tree (and
        // the mode with it) goes before the list is emptied.
        FieldHarness::TearDown();
        blaze = nullptr;
        resDatSystemTerm();
        fileSystemTerm();
    }

    void buildBlaze()
    {
        launcher = new RecordingLauncher(scene);
        manager->setEffectDispatcher(&effect);
        player = std::make_unique<Player::RulesPlayer>(0, 0, 0, GameMode::blazeDefaultRuleRecord());
        player->setChainPower(GameMode::classicChainPower(), 32);
        player->seed = 777;
        player->blazeEnabled = true;
        score = std::make_unique<Score::Base>(nullptr, player.get());
        gauge = std::make_unique<OjamaGauge::NubiOjamaGaugeBase>(nullptr, player.get(), false, 0);
        secondGauge = std::make_unique<OjamaGauge::NubiOjamaGaugeBase>(nullptr, player.get(), false, 0);
        blazeGauge = std::make_unique<BlazeGauge>(nullptr, player.get());
        queue = std::make_unique<Next::Normal>(nullptr, player.get());
        queue->setColourCount(4);
        player->score = score.get();
        player->gauges[0] = gauge.get();
        player->gauges[1] = secondGauge.get();
        player->blazeGauge = blazeGauge.get();
        player->nextQueue = queue.get();
        blaze = new OpenBlazeField(scene, player.get());
        field = blaze;
        player->field = field;
        seeds = std::make_unique<ChainSeed::Manager>(nullptr);
        seed = std::make_unique<ChainSeed::NubiChainSeedBase>(nullptr, player.get(), seeds.get());
        player->chainSeed = seed.get();
        op = std::make_unique<ScriptedOperator>(field);
        player->pieceOperator = op.get();
        manager->attachPlayer(0, player.get());
        field->addListener(&listener);
        field->start();
    }

    // Tick until the chain machine reaches a phase (or a limit); the ticks run.
    int runUntilPhase(int phase, int limit = 2000)
    {
        int n = 0;
        while (n < limit && field->getChainPhase() != phase) {
            tick();
            ++n;
        }
        return n;
    }

    // The kinds of rows 3 to 14.
    std::vector<std::string> rows()
    {
        std::vector<std::string> out;
        for (int r = 3; r <= 14; ++r) {
            std::string s;
            for (int c = 1; c <= 6; ++c) {
                const int k = field->cellAt(c, r)->kind;
                s += k == 0 ? '.' : static_cast<char>('0' + k);
            }
            out.push_back(s);
        }
        return out;
    }

    TempAssetRoot root;
    RecordingSound sound;
    RecordingCutIn cutIn;
    RecordingBlazeMode* mode = nullptr;
    std::unique_ptr<OjamaGauge::NubiOjamaGaugeBase> secondGauge;
    std::unique_ptr<BlazeGauge> blazeGauge;
    std::unique_ptr<Next::Normal> queue;
    std::unique_ptr<ChainSeed::Manager> seeds;
    std::unique_ptr<ChainSeed::NubiChainSeedBase> seed;
    OpenBlazeField* blaze = nullptr;
};

TEST_F(BlazeFieldTest, BuiltWithItsStartValues)
{
    buildBlaze();
    EXPECT_EQ(blaze->getStoredWidth(), 8);
    EXPECT_EQ(blaze->seedLength, 5);
    EXPECT_EQ(blaze->seedLengthMin, 3);
    EXPECT_EQ(blaze->seedLengthMax, 15);
    EXPECT_EQ(blaze->blazeSpeedPercent, 131);
    EXPECT_EQ(blaze->getSecondTopRow(), 1);
    // A permutation of the five colour indices.
    int seen = 0;
    for (uint8_t c : blaze->blazeColours) seen |= 1 << c;
    EXPECT_EQ(seen, 0x1F);
}

// A whole Blaze phase: the full gauge turns the field, the saved contents wait, a seed
// drops, the time runs out, the field turns back with its contents and the gauge restarts.
TEST_F(BlazeFieldTest, FullGaugeRunsTheTimedPhaseAndReturnsToTheField)
{
    buildBlaze();
    load({"......", "......", "......", "......", "......", "......", "......", "......", "......",
          "......", "......", "o.....", "RG.BYo"});
    blazeGauge->setStartLevel(2);
    blazeGauge->pendingLevel = 7;  // the last gain still flies
    blazeGauge->time = 200;
    seed->setColourOverride(1);
    // The field waits for the gain to land.
    runUntilPhase(Field::kChainGarbageLanded);
    for (int i = 0; i < 30; ++i) tick();
    EXPECT_EQ(field->getChainPhase(), Field::kChainGarbageLanded);
    EXPECT_FALSE(player->inBlazePhase);
    blazeGauge->level = 7;
    ASSERT_LT(runUntilPhase(Field::kChainBlazeStart), 50);
    // Turning in: two quarter turns, the first-time voice, the timer effect.
    int n = 0;
    while (!player->inBlazePhase && n++ < 100) tick();
    EXPECT_TRUE(player->inBlazePhase);
    EXPECT_EQ(player->activeGauge, 1);
    EXPECT_EQ(blaze->inBlazeView, 1);
    EXPECT_EQ(blazeGauge->counting, 1);
    EXPECT_EQ(blazeGauge->endFrame, player->frame + 200);
    EXPECT_EQ(cutIn.blaze, std::vector<int>{0});
    EXPECT_NE(std::find(sound.voices.begin(), sound.voices.end(), 30), sound.voices.end());
    EXPECT_NE(std::find(sound.sounds.begin(), sound.sounds.end(), 93), sound.sounds.end());
    EXPECT_EQ(mode->effects, std::vector<float>{30.0f});
    EXPECT_EQ(blaze->savedCells[field->cellIndex(1, 14)], kKindColour1);
    EXPECT_EQ(blaze->savedCells[field->cellIndex(6, 14)], kKindOjama);
    EXPECT_EQ(blaze->savedCells[field->cellIndex(1, 13)], kKindOjama);
    // The seed drops after the second quarter and lands: the pattern, unrotated. (The next
    // queue's shift is not stepped here: the turn waits at the start of the next piece.)
    for (int i = 0; i < 300; ++i) tick();
    EXPECT_FLOAT_EQ(field->getSpeedFactor(), 1.31f);
    EXPECT_EQ(seed->getDropCount(), 1);
    EXPECT_EQ(seed->getChainLength(), 5);
    const auto now = rows();
    EXPECT_EQ(now[11], "11133.");
    EXPECT_EQ(now[10], "..3...");

    // The time runs out; at the end of the next turn the field turns back.
    player->frame += 300;
    op->pieces = {{4, 4, 6, true}};
    for (int i = 0; i < 400 && player->inBlazePhase; ++i) {
        queue->updateShift();
        tick();
    }
    EXPECT_EQ(op->locked, 1);
    EXPECT_FALSE(player->inBlazePhase);
    runUntilPhase(Field::kChainGarbageDrop, 100);
    EXPECT_EQ(player->activeGauge, 0);
    EXPECT_EQ(blaze->inBlazeView, 0);
    EXPECT_EQ(blazeGauge->level, 2);
    EXPECT_EQ(blazeGauge->pendingLevel, 2);
    EXPECT_EQ(blazeGauge->time, 960u);
    EXPECT_FALSE(blazeGauge->counting);
    EXPECT_NE(std::find(sound.sounds.begin(), sound.sounds.end(), 148), sound.sounds.end());
    EXPECT_FLOAT_EQ(field->getSpeedFactor(), 1.0f);
    const auto back = rows();
    EXPECT_EQ(back[11], "12.346");
    EXPECT_EQ(back[10], "6.....");
    // A second Blaze start plays no first-time voice.
    const size_t firstVoices = std::count(sound.voices.begin(), sound.voices.end(), 30);
    blaze->setChainPhase(Field::kChainBlazeStart);
    for (int i = 0; i < 5; ++i) tick();
    EXPECT_EQ(std::count(sound.voices.begin(), sound.voices.end(), 30), static_cast<long>(firstVoices));
}

// The rules after a chain in the Blaze phase: the next seed's length and the time gained.
TEST_F(BlazeFieldTest, ChainsSetTheNextSeedLengthAndAddTime)
{
    struct Case {
        const char* name;
        int seedBefore;
        int chain;
        bool allClear;
        int seedAfter;
        uint32_t timeAdded;
    };
    const Case cases[] = {
        {"one link after seven: not shorter than seven minus two", 7, 1, false, 5, 0},
        {"two links add no time", 5, 2, false, 3, 0},
        {"five links add 90 frames", 5, 5, false, 6, 90},
        {"six links add 120 frames", 5, 6, false, 7, 120},
        {"twenty links: fifteen at most", 5, 20, false, 15, 540},
        {"an all clear adds three links", 5, 4, true, 7, 60},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        buildBlaze();
        player->inBlazePhase = true;
        blazeGauge->time = 600;
        blaze->seedLength = c.seedBefore;
        blaze->lastChain = static_cast<uint8_t>(c.chain);
        blaze->erasedThisDrop = c.allClear ? 1 : 0;
        if (!c.allClear) load({"......", "......", "......", "......", "......", "......", "......", "......",
                               "......", "......", "......", "......", "Y....."});
        const uint32_t before = blazeGauge->time;
        mode->added.clear();
        blaze->chainAllClearCheck();
        EXPECT_EQ(blaze->seedLength, c.seedAfter);
        EXPECT_EQ(blazeGauge->time - before, c.timeAdded);
        if (c.timeAdded) {
            EXPECT_EQ(mode->added, std::vector<int>{static_cast<int>(c.timeAdded)});
        }
        EXPECT_EQ(blaze->getLastChain(), 0);
        EXPECT_EQ(blaze->blazeChains, 1);
        // The next seed is prepared at the clamped length and dropped.
        blaze->setFieldState(Field::kFieldPlaying);
        EXPECT_TRUE(blaze->dropChainSeed());
        EXPECT_EQ(blaze->pendingSeedLength, 0);
        EXPECT_EQ(seed->getChainLength(), c.seedAfter);
        TearDown();
        SetUp();
    }
}

TEST_F(BlazeFieldTest, TimeUpLeavesNoSeedAndBlazeChainsStopAt999)
{
    buildBlaze();
    player->inBlazePhase = true;
    blazeGauge->time = 0;
    blaze->blazeChains = 999;
    blaze->lastChain = 4;
    blaze->chainAllClearCheck();
    EXPECT_EQ(blaze->pendingSeedLength, 0);
    EXPECT_EQ(blaze->blazeChains, 999);
    EXPECT_EQ(blazeGauge->time, 0u);
    // Outside the Blaze phase nothing of this applies.
    player->inBlazePhase = false;
    blaze->seedLength = 5;
    blaze->lastChain = 9;
    blaze->chainAllClearCheck();
    EXPECT_EQ(blaze->seedLength, 5);
    EXPECT_EQ(blaze->getLastChain(), 9);
}

TEST_F(BlazeFieldTest, BoostComesWithEveryLinkAfterTheFirst)
{
    buildBlaze();
    load({"......", "......", "......", "......", "......", "......", "......", "B.....", "BG....",
          "GB....", "GB....", "GR....", "RRR..."});
    runUntilIdle(2000);
    ASSERT_EQ(field->getLastChain(), 3);
    // Three links: the second and the third boost.
    EXPECT_EQ(blaze->colourStep, 2);
    // The boost speeds the background up, then it falls back to 4.
    EXPECT_FLOAT_EQ(blaze->boostTime, 8.0f);
    blaze->backgroundStep();
    EXPECT_GT(blaze->scrollSpeed, 4.0f);
    EXPECT_GT(blaze->scrollNear, 0);
    for (int i = 0; i < 2000; ++i) blaze->backgroundStep();
    EXPECT_FLOAT_EQ(blaze->scrollSpeed, 4.0f);
    EXPECT_EQ(blaze->cameraOffset[0], 0.0f);
    EXPECT_EQ(blaze->cameraOffset[1], 0.0f);
}

// The labels a scripted match hears, with the speed the field had when each one ran.
std::vector<std::pair<std::string, float>> heardLabels;
Field::NubiFieldBase* labelledField = nullptr;

bool hearLabel(const char* label)
{
    heardLabels.emplace_back(label, labelledField ? labelledField->getSpeedFactor() : -1.0f);
    return true;
}

// Turning back out of the Blaze phase: the script hears "phase_blaze_end" in the frame the
// second quarter turn ends and the speed returns to normal, before the turn is handed back.
TEST_F(BlazeFieldTest, TurningBackRunsTheEndLabelWhenTheSecondQuarterEnds)
{
    buildBlaze();
    heardLabels.clear();
    labelledField = field;
    scriptHookRunner = &hearLabel;
    player->inBlazePhase = true;
    // The turn back runs on the chain machine, which a freshly loaded field starts.
    load({"......", "......", "......", "......", "......", "......", "......", "......", "......",
          "......", "......", "......", "R....."});
    field->setSpeedMultiplier(1.31f);
    blaze->setChainPhase(Field::kChainBlazeEnd);
    int ticks = 0;
    while (ticks < 200 && field->getSpeedFactor() != 1.0f) {
        tick();
        ++ticks;
    }
    scriptHookRunner = nullptr;
    labelledField = nullptr;
    ASSERT_LT(ticks, 200);
    // The frame that set the speed back is the frame of the label; the hand-back comes later.
    EXPECT_EQ(blaze->getTurnStep(), 3);
    EXPECT_EQ(field->getChainPhase(), Field::kChainBlazeEnd);
    EXPECT_EQ(blaze->turnAngle, 0);
    EXPECT_EQ(blaze->turnFlag, 1) << "the flag of the second quarter stays set";
    bool heard = false;
    for (const auto& [label, speed] : heardLabels)
        if (label == "phase_blaze_end") {
            heard = true;
            EXPECT_FLOAT_EQ(speed, 1.0f);
        }
    EXPECT_TRUE(heard);
}

TEST_F(BlazeFieldTest, AllClearAddsTimeSixteenFramesLaterAndVoicesWaitForTheirTurn)
{
    buildBlaze();
    player->inBlazePhase = true;
    blazeGauge->time = 500;
    new Field::AllClearExecTask(field->getWorkTask(0), player.get(), player->frame);
    for (int i = 0; i < 15; ++i) {
        ++player->frame;
        field->runWorks(0);
    }
    EXPECT_EQ(blazeGauge->time, 500u);
    ++player->frame;
    field->runWorks(0);
    EXPECT_EQ(blazeGauge->time, 800u);
    EXPECT_EQ(mode->added, std::vector<int>{300});
    // Frozen: the task ends without time.
    blazeGauge->frozen = 1;
    new Field::AllClearExecTask(field->getWorkTask(0), player.get(), player->frame);
    for (int i = 0; i < 20; ++i) {
        ++player->frame;
        field->runWorks(0);
    }
    EXPECT_EQ(blazeGauge->time, 800u);

    // A voice waits 20 frames and for the player's own voice; it gives up after 240.
    sound.voices.clear();
    new Field::VoicePlayTask(field->getWorkTask(0), player.get(), 34);
    player->voiceBusy = true;
    for (int i = 0; i < 30; ++i) {
        ++player->frame;
        field->runWorks(0);
    }
    EXPECT_TRUE(sound.voices.empty());
    player->voiceBusy = false;
    ++player->frame;
    field->runWorks(0);
    EXPECT_EQ(sound.voices, std::vector<int>{34});
    new Field::VoicePlayTask(field->getWorkTask(0), player.get(), 35);
    player->voiceBusy = true;
    for (int i = 0; i < 300; ++i) {
        ++player->frame;
        field->runWorks(0);
    }
    player->voiceBusy = false;
    ++player->frame;
    field->runWorks(0);
    EXPECT_EQ(sound.voices, std::vector<int>{34});
}

} // namespace

} // namespace blaze_test
