/*
 * Drives single field blobs through their states on a stub field and checks what each state does
 * to the blob, its cell and the field. A typical case creates an object with ObjFieldStub::make,
 * presets its values, enters a state with setState and then ticks the field until the state
 * changes or the object is gone. The stub and EffectRecorder keep lists and counts of the calls
 * they receive, which the expectations read afterwards. The field can drop an object during a
 * tick, so loops that run one to its end ask isOwned before touching the pointer.
 */
#include "ObjFieldStub.h"

#include "rules/GameMode.h"
#include "rules/PairObj.h"
#include "rules/RulesPlayer.h"
#include "rules/Score.h"

#include <gtest/gtest.h>

namespace field_object_test {

using namespace Nubi;
using namespace Nubi::Obj;

namespace {

// Stands in for the effect system through field.effect. Each recorded call adds one entry in call
// order, so a list's size is the number of calls and its order shows which came first. The
// remaining overrides do nothing.
class EffectRecorder : public Effect::Base {
public:
    EffectRecorder() : Base(nullptr) {}
    void reset() override {}
    void fireHit(int, int, int, int, int32_t) override {}
    void hardOjamaEye(int slot, float, float) override { eyes.push_back(slot); }
    void ojamaDrop(int slot, float, float) override { drops.push_back(slot); }
    void ojamaFall(int slot, float column, float row, float xOffset) override
    {
        streaks.push_back({slot, column, row, xOffset});
    }
    struct Streak {
        int slot;
        float column, row, xOffset;
    };
    std::vector<int> eyes;
    std::vector<int> drops;
    std::vector<Streak> streaks;
};

// Counts entries into the resting state.
class RestCounter : public ColorNubi {
public:
    RestCounter(Field::IObjField* field, int column, int row, int kind) : ColorNubi(field, column, row, kind) {}
    void onEnterRest() override { ++rests; }
    int rests = 0;
};

// Tick until an object leaves a state; the number of ticks (capped).
int ticksInState(ObjFieldStub& field, NubiObjBase* object, int32_t state, int cap = 400)
{
    int ticks = 0;
    // Ownership is tested first because the object may have been deleted by the last tick, and
    // getState on it would then read freed memory. The cap ends the loop if the state is never
    // left.
    while (field.isOwned(object) && object->getState() == state && ticks < cap) {
        field.tick();
        ++ticks;
    }
    return ticks;
}

} // namespace

TEST(FieldObject, SetStateRunsEntriesAndKeepsRoutines)
{
    ObjFieldStub field;
    auto* blob = field.make<RestCounter>(3, 14, 1);
    blob->setState(kStateRest);
    blob->setState(kStateRest);
    EXPECT_EQ(blob->rests, 2);  // no routine at rest: the entry runs again

    blob->setState(kStateErase);
    const float timer = blob->getTimer();
    // The 5 is a marker: it survives the next setState only if the erase entry does not run again
    // and set the timer afresh.
    blob->timer = 5.0f;
    blob->setState(kStateErase);  // same state with a routine: only the bookkeeping changes
    EXPECT_EQ(blob->getTimer(), 5.0f);
    EXPECT_EQ(blob->getPrevState(), kStateErase);
    EXPECT_EQ(blob->stateJustSet, 1);
    (void)timer;

    // Carried: the erase routine keeps running.
    blob->setState(kStateCarried);
    // Carried is a state without a routine of its own, so the erase routine stays installed. The
    // update that follows clears stateJustSet but leaves the previous state at erase.
    EXPECT_EQ(blob->stateRoutine, &NubiObjBase::updateErase);
    blob->update();
    EXPECT_EQ(blob->stateJustSet, 0);
    EXPECT_EQ(blob->getPrevState(), kStateErase);
}

TEST(FieldObject, FallsCappedLandsAndBounces)
{
    ObjFieldStub field;
    auto* blob = field.make<ColorNubi>(2, 3, 2);
    blob->setState(kStateFall);
    EXPECT_EQ(blob->getFallSpeed(), 0.5f);
    field.tick();
    // Speed and acceleration 0.5: the speed stays at its cap of half a cell a tick.
    EXPECT_FLOAT_EQ(blob->getPosition().y, 0.5f);
    EXPECT_EQ(blob->getFallSpeed(), 0.5f);
    ticksInState(field, blob, kStateFall);
    EXPECT_EQ(blob->getState(), kStateLand);
    EXPECT_EQ(blob->getRow(), 14);
    // The drawn height is the row minus 3, so row 14 is at 11 and the starting row 3 was at 0. In
    // the same way the drawn x is the column minus 1.
    EXPECT_FLOAT_EQ(blob->getPosition().y, 11.0f);
    EXPECT_EQ(field.cells[14][2].object, blob);
    ASSERT_EQ(field.landings.size(), 1u);
    EXPECT_EQ(field.landings[0].sound, 9);

    // The bounce: sinks to 0.5 over five ticks, rises to 1.3 by tick 10, settles at 1.
    const int settle = blob->framesToSettle();
    struct Step { int tick; float squash; };
    // The squash falls by 0.1 a tick to 0.5, rises by 0.16 (0.82 at tick 7, 1.3 at tick 10), then
    // falls by 0.075 (1.15 at tick 12).
    const Step steps[] = {{1, 0.9f}, {5, 0.5f}, {7, 0.82f}, {10, 1.3f}, {12, 1.15f}};
    int tick = 0;
    for (const Step& s : steps) {
        while (tick < s.tick) {
            field.tick();
            ++tick;
        }
        EXPECT_NEAR(blob->getSquash(), s.squash, 1e-4f) << s.tick;
    }
    while (blob->getState() == kStateLand && tick < 40) {
        field.tick();
        ++tick;
    }
    EXPECT_EQ(blob->getState(), kStateRest);
    EXPECT_EQ(tick, settle);
    // From 1.3 at tick 10, four steps of 0.075 reach 1 at tick 14. The range leaves one more tick
    // for float rounding, while the check above still ties the count to the blob's own estimate.
    EXPECT_GE(tick, 14);
    EXPECT_LE(tick, 15);
    EXPECT_EQ(blob->getSquash(), 1.0f);
}

TEST(FieldObject, HeavyGarbageFallingPastStackedNeighboursRaisesStreaksOnBothSides)
{
    ObjFieldStub field;
    EffectRecorder effects;
    field.effect = &effects;
    // Both neighbouring columns are filled with settled blobs (a kind, no falling object).
    for (int r = 0; r < 16; ++r) {
        // Only the kind is set and the object pointer stays null, so the neighbours look occupied
        // without any blob there that could be falling.
        field.cells[r][1].kind = kKindOjama;
        field.cells[r][3].kind = kKindOjama;
    }
    field.rowOffset = 0.25f;  // a shaking row: both streaks follow its offset
    auto* blob = field.make<OjamaNubi>(2, 3);
    blob->setFallPower(128);
    blob->setState(kStateFall);
    ticksInState(field, blob, kStateFall);
    ASSERT_GE(effects.streaks.size(), 2u);
    // The loop below reads entries i and i + 1 as a left and right pair, so an odd count would
    // index past the end. That is why this is an assertion that stops the test.
    ASSERT_EQ(effects.streaks.size() % 2, 0u) << "one streak per side each time";
    for (size_t i = 0; i < effects.streaks.size(); i += 2) {
        const auto& left = effects.streaks[i];
        const auto& right = effects.streaks[i + 1];
        // The cell position is the blob's (column 2 draws at x 1); the left streak sits at
        // the row's offset, the right one 1.125 cells further.
        EXPECT_FLOAT_EQ(left.column, 1.0f);
        EXPECT_FLOAT_EQ(right.column, 1.0f);
        EXPECT_FLOAT_EQ(left.row, right.row);
        EXPECT_FLOAT_EQ(left.xOffset, 0.25f);
        EXPECT_FLOAT_EQ(right.xOffset, 1.375f);
        EXPECT_EQ(left.slot, right.slot);
    }
}

TEST(FieldObject, LandingAboveTheHiddenLimitVanishes)
{
    struct Case { int topRow; int row; bool vanishes; };
    // A blob vanishes when its row number is smaller than topRow. Landing exactly on topRow keeps
    // it, so with topRow 2 row 1 goes and row 2 stays, and with topRow 1 the limit moves up by one
    // row.
    const Case cases[] = {{2, 1, true}, {2, 2, false}, {1, 1, false}, {1, 0, true}};
    for (const Case& c : cases) {
        ObjFieldStub field;
        field.topRow = c.topRow;
        auto* blob = field.make<ColorNubi>(4, c.row, 1);
        blob->setState(kStateLand);
        field.tick();
        EXPECT_EQ(field.isOwned(blob), !c.vanishes) << c.topRow << " " << c.row;
    }
}

TEST(FieldObject, RewindedFallReturnsToItsStart)
{
    ObjFieldStub field;
    auto* blob = field.make<ColorNubi>(5, 4, 3);
    blob->setState(kStateFall);
    for (int i = 0; i < 4; ++i) field.tick();
    EXPECT_GT(blob->getPosition().y, 1.0f);
    // Four ticks at half a cell took the blob from 1 down to 3. A negative factor runs the fall
    // backwards, and it must stop at its starting height and go straight to rest in its old cell,
    // without the landing state.
    field.speedFactor = -1.0f;
    ticksInState(field, blob, kStateFall);
    EXPECT_EQ(blob->getState(), kStateRest);
    EXPECT_FLOAT_EQ(blob->getPosition().y, 1.0f);
    EXPECT_EQ(field.cells[4][5].object, blob);
}

TEST(FieldObject, ErasureTakesTheEstimatedTicks)
{
    struct Case { const char* name; bool classic; float delay; };
    const Case cases[] = {
        {"base, no delay", false, 0.0f}, {"base, delay 8", false, 8.0f},
        {"classic, no delay", true, 0.0f}, {"classic, delay 6", true, 6.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ObjFieldStub field;
        NubiObjBase* blob = c.classic ? static_cast<NubiObjBase*>(field.make<ColorNubiClassic>(3, 10, 4))
                                      : field.make<ColorNubi>(3, 10, 4);
        // At a whole step the estimate's rounding matches the ticks exactly.
        blob->eraseSpeedRatio = 1.0f;
        blob->setFallDelay(c.delay);
        blob->setState(kStateErase);
        // The estimate is taken before the first tick, so it has to cover the whole erasure
        // including any fall delay. The loop then counts the real ticks until the field lets the
        // blob go.
        const int estimate = blob->framesToErase();
        int ticks = 0;
        while (field.isOwned(blob) && ticks < 200) {
            field.tick();
            ++ticks;
        }
        EXPECT_EQ(field.pops, 1);
        EXPECT_EQ(ticks, estimate);
        EXPECT_EQ(field.cells[10][3].object, nullptr);
    }
}

TEST(FieldObject, TicksOverNeverDividesByZero)
{
    struct Case { float n, d; int ticks; };
    // With whole steps a remainder costs a full tick: 13 over 2 gives 7. With a fractional step
    // the result can come out lower, as 12 over 1.03 is 11.65 but gives 11. A step of zero or less
    // returns the first argument unchanged, so 5 over -2 is 5.
    const Case cases[] = {{12, 1, 12}, {12, 2, 6}, {13, 2, 7}, {12, 1.03f, 11}, {0, 1, 0}, {5, 0, 5}, {5, -2, 5}};
    for (const Case& c : cases) EXPECT_EQ(ticksOver(c.n, c.d), c.ticks) << c.n << " " << c.d;
}

TEST(FieldObject, ClassicBlobLinksOnlyAfterItsLandingSequence)
{
    ObjFieldStub field;
    auto* blob = field.make<ColorNubiClassic>(3, 14, 3);
    blob->setState(kStateLand);
    // While it lands a classic blob refuses connections and has asked for no link update. Both
    // change together when the sequence ends on tick 23, so a group cannot form with a blob that
    // is still settling.
    EXPECT_FALSE(blob->canConnect());
    EXPECT_EQ(field.linkUpdates, 0);
    struct Frame { int tick; int offset; };
    // Colour 3's sequence starts 1, 1, 1, 1, 2: +23 four times, then +24.
    const Frame frames[] = {{1, 23}, {4, 24}, {22, 24}};
    int tick = 0;
    for (const Frame& f : frames) {
        while (tick < f.tick) {
            field.tick();
            ++tick;
        }
        EXPECT_EQ(blob->getSprite(), plainSprite(3) + f.offset) << f.tick;
    }
    while (blob->getState() == kStateLand && tick < 40) {
        field.tick();
        ++tick;
    }
    EXPECT_EQ(tick, 23);
    EXPECT_EQ(field.linkUpdates, 1);
    EXPECT_TRUE(blob->canConnect());
    EXPECT_EQ(blob->framesToSettle(), 23);

    // A glint that had finished (time 240) ends the sequence at once.
    auto* glinting = field.make<ColorNubiClassic>(4, 14, 1);
    glinting->setState(kStateLand);
    glinting->setAnimSequence(ColorNubiClassic::kGlintSequence);
    glinting->setAnimTime(240.0f);
    field.tick();
    EXPECT_EQ(glinting->getState(), kStateRest);
}

TEST(FieldObject, ClassicSequencesEndWhereTheyShould)
{
    struct Case { int sequence; int lastTick; };
    // The second number is the last tick that still has a sprite offset; one tick later the lookup
    // returns -1. For the landing sequences that is tick 23, the tick on which the blob in the
    // landing test comes to rest.
    const Case cases[] = {{1, 22}, {5, 22}, {0, 22}, {20, 22}, {ColorNubiClassic::kGlintSequence, 14}};
    for (const Case& c : cases) {
        EXPECT_GE(classicSequenceOffset(c.sequence, c.lastTick), 0) << c.sequence;
        EXPECT_EQ(classicSequenceOffset(c.sequence, c.lastTick + 1), -1) << c.sequence;
    }
    EXPECT_EQ(classicSequenceOffset(1, -1), -1);
    EXPECT_EQ(classicSequenceOffset(1, 24), -1);
}

TEST(FieldObject, HardGarbageOneHitBecomesGarbageTwoHitsDestroy)
{
    Player::RulesPlayer player(1, 1, 0, GameMode::classicDefaultRuleRecord());
    Score::Base score(nullptr, &player);
    player.score = &score;
    EffectRecorder effect;

    ObjFieldStub once;
    once.player = &player;
    auto* hard = once.make<HardOjama>(2, 12);
    hard->setState(kStateErase);
    // 36 ticks at the garbage erase ratio 1.65: 22 ticks.
    for (int i = 0; i < 21; ++i) once.tick();
    EXPECT_TRUE(once.isOwned(hard));
    once.tick();
    EXPECT_FALSE(once.isOwned(hard));
    // The replacement must exist before the cast below dereferences it. A single hit swaps the
    // hard blob for plain garbage in the same cell, and the score counts no erased garbage for it.
    ASSERT_NE(once.cells[12][2].object, nullptr);
    EXPECT_EQ(once.cells[12][2].kind, kKindOjama);
    EXPECT_EQ(static_cast<OjamaBase*>(once.cells[12][2].object)->countOnErase, 1);
    EXPECT_EQ(score.garbageErased, 0);

    ObjFieldStub twice;
    twice.player = &player;
    twice.effect = &effect;
    auto* hard2 = twice.make<HardOjama>(5, 13);
    hard2->setState(kStateErase);
    // For an ordinary blob, setting the erase state twice changes only bookkeeping. Here the
    // repeat is how a second hit is registered, and the count stops at 2.
    hard2->setState(kStateErase);  // the second erased neighbour in the same erasure
    hard2->setState(kStateErase);  // a third changes nothing
    EXPECT_EQ(hard2->hits, 2);
    int ticks = 0;
    while (twice.isOwned(hard2) && ticks < 100) {
        twice.tick();
        ++ticks;
    }
    EXPECT_EQ(twice.voices, std::vector<int>{25});
    EXPECT_EQ(effect.eyes, std::vector<int>{1});
    EXPECT_EQ(twice.cells[13][5].object, nullptr);
    EXPECT_TRUE(twice.created.empty());
    // The three counters are added together, so the test requires that the destroyed blob is
    // counted somewhere without fixing which counter takes it.
    EXPECT_GT(score.getStepErased() + score.garbageErased + score.specialErased, 0u);
}

TEST(FieldObject, HardColourTurnsIntoItsColour)
{
    ObjFieldStub field;
    auto* hard = field.make<NubiHardColor>(4, 11, 11);
    // A blob of kind 11 holds colour 3 inside. Its erasure does not leave an empty cell: the field
    // is asked to create a kind 3 blob in the same place.
    EXPECT_EQ(hard->plainColour, 3);
    EXPECT_EQ(hard->getSprite(), 94);
    hard->setState(kStateErase);
    int ticks = 0;
    while (field.isOwned(hard) && ticks < 100) {
        field.tick();
        ++ticks;
    }
    EXPECT_EQ(ticks, 35);  // 36 ticks at 1.03
    EXPECT_EQ(field.created, std::vector<int>{3});
    EXPECT_EQ(field.cells[11][4].kind, 3);
}

TEST(FieldObject, BigGarbageSplitsWhenAQuarterMoves)
{
    ObjFieldStub field;
    OjamaNubi* q[4] = {field.make<OjamaNubi>(2, 12), field.make<OjamaNubi>(3, 12), field.make<OjamaNubi>(2, 13),
                       field.make<OjamaNubi>(3, 13)};
    for (int t = 0; t < 4; ++t) {
        // The array runs top left, top right, bottom left, bottom right, matching join types 1 to
        // 4, while 0 means not joined. Each quarter links only to its two partners, so the top
        // left one links right and down.
        q[t]->joinBig(t + 1);
        field.cells[q[t]->getRow()][q[t]->getColumn()].kind = kKindBigOjama;
    }
    EXPECT_EQ(q[0]->getLinks(), kLinkRight | kLinkDown);
    EXPECT_EQ(q[3]->getLinks(), kLinkLeft | kLinkUp);
    EXPECT_EQ(q[0]->getSprite(), 164);
    // Erasing the bottom-right quarter turns all four back into plain garbage first.
    q[3]->setState(kStateErase);
    // No tick has run since the erase was set, so the split happens inside setState itself. It
    // reaches all four quarters and the kinds stored in their cells, not only the one that was
    // hit.
    for (OjamaNubi* quarter : q) {
        EXPECT_EQ(quarter->getKind(), kKindOjama);
        EXPECT_EQ(quarter->getJoinType(), 0);
        EXPECT_EQ(quarter->getLinks(), 0);
        EXPECT_EQ(field.cells[quarter->getRow()][quarter->getColumn()].kind, kKindOjama);
    }
}

TEST(FieldObject, GarbageImpactAppliesAlsoWhenItVanishes)
{
    struct Case { int row; int power; bool vanishes; size_t shakes; };
    const Case cases[] = {{14, 200, false, 1}, {1, 200, true, 1}, {14, 0, false, 0}};
    for (const Case& c : cases) {
        ObjFieldStub field;
        EffectRecorder effect;
        field.effect = &effect;
        auto* blob = field.make<OjamaNubi>(6, c.row);
        blob->setFallPower(c.power);
        blob->setLandSound(11);
        // The impact is applied on entry to the landing state, without a tick. The blob in row 1
        // therefore still shakes the field and raises its drop effect, though it reports no
        // landing.
        blob->setState(kStateLand);
        EXPECT_EQ(field.damageShakes.size(), c.shakes);
        EXPECT_EQ(field.columnShakes.size(), c.shakes);
        EXPECT_EQ(blob->fallPower, 0);
        EXPECT_EQ(effect.drops.size(), 1u);  // the drop effect once per blob
        EXPECT_EQ(field.landings.size(), c.vanishes ? 0u : 1u);
        if (!c.vanishes) {
            EXPECT_EQ(field.landings[0].sound, 11);
        }
        // The landing uses up the one-off settings: the power is back to 0 and the sound back to
        // 9. The second landing below then shows that the drop effect is not repeated for the same
        // blob.
        EXPECT_EQ(blob->landSound, 9);
        blob->setState(kStateFall);
        blob->setState(kStateLand);
        EXPECT_EQ(effect.drops.size(), 1u);
    }
}

TEST(FieldObject, ScatterDrawsInAFixedOrderAndLeaves)
{
    ObjFieldStub field;
    auto* blob = field.make<ColorNubi>(1, 10, 2);
    blob->setState(kStateScatter);
    // The draws are made on entry, before any tick, and the comparison covers both their number
    // and their order. An added, missing or swapped draw fails here.
    EXPECT_EQ(field.draws, (std::vector<int>{6, 40, 4096, 40}));
    int ticks = 0;
    while (field.isOwned(blob) && ticks < 500) {
        field.tick();
        ++ticks;
    }
    EXPECT_FALSE(field.isOwned(blob));
    EXPECT_LT(ticks, 500);
}

TEST(FieldObject, ClassicGarbageShowsTheIdleSpriteAndCountsInPlay)
{
    ObjFieldStub field;
    auto* classic = field.make<OjamaNubiClassic>(2, 14);
    classic->setState(kStateRest);
    field.idleSprite = 162;
    field.tick();
    EXPECT_EQ(classic->getSprite(), 162);
    EXPECT_EQ(field.garbageCount, 0);  // only the base field's garbage counts itself

    // This blob rests in row 1 and the next one in row 14. The classic blob is still on the field
    // as well, so the expected count of 1 must come from the row 14 blob alone.
    auto* hidden = field.make<OjamaNubi>(3, 1);
    hidden->setState(kStateRest);
    auto* shown = field.make<OjamaNubi>(4, 14);
    shown->setState(kStateRest);
    field.tick();
    EXPECT_EQ(field.garbageCount, 1);  // resting in row 0 or 1 is not counted
}

TEST(PairBlob, PlaceGlintAndBlink)
{
    ObjFieldStub field;
    // The piece blob is a local object, so the field must not delete it. That is why it has to
    // report itself persistent and not a field piece.
    PairObj blob(&field);
    // The position is truncated before the offsets are added: x 2.9 gives 2 + 1 = column 3, and y
    // 0.5 gives 0 + 3 = row 3. Rounding x would put the blob in column 4.
    blob.place(2, 2.9f, 0.5f);
    EXPECT_EQ(blob.getColumn(), 3);
    EXPECT_EQ(blob.getRow(), 3);
    EXPECT_EQ(blob.getState(), kStateFall);
    EXPECT_EQ(blob.getLandingY(), -1.0f);
    EXPECT_TRUE(blob.isPersistent());
    EXPECT_FALSE(blob.isFieldPiece());
    EXPECT_FALSE(blob.isVisible());

    blob.startGlint();
    const int expected[14] = {23, 0, 24, 24, 24, 0, 23, 23, 0, 24, 24, 24, 0, 0};
    // Fourteen calls show the glint and the fifteenth ends it. The last two offsets are already 0,
    // so the sprite alone cannot tell that the glint is over; isGlintDone can.
    for (int i = 0; i < 14; ++i) {
        blob.animateSprite(true);
        EXPECT_EQ(blob.getSprite(), plainSprite(2) + expected[i]) << i;
        EXPECT_TRUE(blob.isGlinting());
    }
    blob.animateSprite(true);
    EXPECT_TRUE(blob.isGlintDone());
    EXPECT_EQ(blob.getSprite(), plainSprite(2));
    blob.startGlint();  // an active, finished glint stays finished
    EXPECT_TRUE(blob.isGlintDone());

    blob.setGlintFrame(15);
    EXPECT_TRUE(blob.isGlintDone());
    // Unlike startGlint, setting a frame directly can bring a finished glint back into play.
    blob.setGlintFrame(3);
    EXPECT_EQ(blob.getSprite(), plainSprite(2) + 24);
    EXPECT_TRUE(blob.isGlinting());

    // Without a glint the axis blob blinks with the match's frame counter.
    blob.resetGlint();
    blob.animateSprite(true);
    EXPECT_EQ(blob.getSprite(), plainSprite(2));
    blob.animateSprite(false);
    EXPECT_EQ(blob.getSprite(), plainSprite(2));

    // The field never deletes a piece blob, whatever it reports.
    blob.setState(kStateRemoved);
    EXPECT_FALSE(blob.update());
    // Reaching the removed state still sends one deletion request to the field, although update
    // returns false.
    EXPECT_EQ(field.deletions, 1);
}

TEST(FieldObject, ClassicGarbageBlinksThenFades)
{
    ObjFieldStub field;
    auto* blob = field.make<OjamaNubiClassic>(5, 9);
    blob->eraseSpeedRatio = 1.0f;
    blob->setState(kStateErase);
    const int estimate = blob->framesToErase();
    int ticks = 0;
    bool blinked = false;
    while (field.isOwned(blob) && ticks < 200) {
        field.tick();
        ++ticks;
        // The tick just run may have deleted the blob, so its visibility is read only while the
        // field still owns it.
        if (field.isOwned(blob) && !blob->isVisible()) blinked = true;
    }
    EXPECT_TRUE(blinked);
    // Six ticks of waiting, 24 of blinking and 24 of fading, 54 in all at a speed ratio of 1. No
    // pop is reported, unlike the erasure of a colour blob.
    EXPECT_EQ(ticks, 6 + 24 + 24);
    EXPECT_EQ(ticks, estimate);
    EXPECT_EQ(field.pops, 0);
}

// The blink of classic garbage counts on from the blob's own tick count (what its last fall
// left there): shown while bit 1 of the count is clear, two ticks on, two off.
TEST(FieldObject, ClassicGarbageBlinkCountsOnFromItsTickCount)
{
    for (const float start : {0.0f, 2.0f, 5.0f}) {
        SCOPED_TRACE(start);
        ObjFieldStub field;
        auto* blob = field.make<OjamaNubiClassic>(5, 9);
        blob->eraseSpeedRatio = 1.0f;
        blob->animTime = start;
        blob->setState(kStateErase);
        for (int i = 0; i < 6; ++i) field.tick();  // the wait before the blink
        for (int k = 1; k <= 12; ++k) {
            field.tick();
            // The six waiting ticks do not advance the count, so it is the start plus the blink
            // tick. From 5 the first two blink ticks give 6 and 7, both hidden, and the next two
            // give 8 and 9, both shown.
            const int count = static_cast<int>(start) + k;
            EXPECT_EQ(blob->isVisible(), (count & 2) == 0) << "blink tick " << k;
        }
    }
}

} // namespace field_object_test
