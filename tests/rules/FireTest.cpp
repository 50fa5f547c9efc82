#include "support/RecordingSoundGate.h"
#include "RulesFixture.h"

#include "rules/Fire.h"
#include "rules/GameMode.h"
#include "rules/MatchServices.h"
#include "rules/OjamaGauge.h"
#include "rules/RulesPlayer.h"
#include "rules/Score.h"

#include <memory>
#include <vector>

namespace fire_test {

using Nubi::Fire::AttackRecord;
using Nubi::OjamaGauge::NubiOjamaGaugeBase;

namespace {

// The task that steps the projectiles flying at one field.
class FieldTask : public TaskBase {
public:
    FieldTask() : TaskBase(3, nullptr) {}
};

// A field that records what the projectiles tell it.
class RecordingField : public Nubi::Field::IAttackField {
public:
    struct Sent {
        int slot, kind;
        uint32_t flight;
        bool fromLanding;
    };

    uint8_t getEraseFactor() override { return 1; }
    int32_t currentValue() override { return value; }
    int gaugeChoiceFor(int) override { return gaugeChoice; }
    uint8_t attackFlag() override { return flag; }
    int chainNumber() override { return chain; }
    void onAttackSent(int slot, int kind, uint32_t flight, bool fromLanding) override
    {
        sent.push_back({slot, kind, flight, fromLanding});
    }
    void onAttackArriving(int kind) override { arriving.push_back(kind); }
    bool mayProcessFrame(uint32_t frame) override { return frame <= processedUpTo; }
    void notifyFieldEvent(int type, int v) override { events.push_back({type, v}); }
    int chainVoiceIndex(int kind) override { return kind < 2 ? 16 : (kind <= 5 ? kind + 10 : 15); }
    void restoreAttackValues(AttackRecord&) override { ++restored; }
    void onCounterAttack(uint32_t amount) override { counterAmounts.push_back(amount); }
    bool isCurrentAttack(const AttackRecord&) override { return current; }
    void setLandingFrame(uint32_t frame) override { landingFrame = frame; }
    bool wantsLandedReaction() override { return true; }
    bool agreesToRecordAttack() override { return true; }
    void runWorks(int host) override { works.push_back(host); }
    TaskBase* projectileTask() override { return task; }

    TaskBase* task = nullptr;
    int32_t value = 77;
    int gaugeChoice = 0;
    uint8_t flag = 0;
    int chain = 2;
    bool current = false;
    uint32_t processedUpTo = UINT32_MAX;
    uint32_t landingFrame = 0;
    int restored = 0;
    std::vector<Sent> sent;
    std::vector<int> arriving;
    std::vector<std::pair<int, int>> events;
    std::vector<uint32_t> counterAmounts;
    std::vector<int> works;
};

class RecordingEffect : public Nubi::Effect::Base {
public:
    struct Hit {
        int sender, target, kind, colour;
        int32_t value;
    };
    RecordingEffect() : Base(nullptr) {}
    void reset() override {}
    void fireHit(int sender, int target, int kind, int colour, int32_t value) override
    {
        hits.push_back({sender, target, kind, colour, value});
    }
    std::vector<Hit> hits;
};

using RecordingSound = RecordingSoundGate;

// One player of the harness with its field, gauges and score.
struct Seat {
    Seat(int slot, int team)
        : player(slot, team, 0, Nubi::GameMode::classicDefaultRuleRecord()),
          gauge0(nullptr, &player, true, 0),
          gauge1(nullptr, &player, true, 0),
          score(nullptr, &player)
    {
        field.task = new FieldTask();
        player.field = &field;
        player.gauges[0] = &gauge0;
        player.gauges[1] = &gauge1;
        player.score = &score;
        player.playerCount = 4;
    }

    Nubi::Player::RulesPlayer player;
    RecordingField field;
    NubiOjamaGaugeBase gauge0;
    NubiOjamaGaugeBase gauge1;
    Nubi::Score::Base score;
};

class FireTest : public MatchFixture {
protected:
    void SetUp() override
    {
        MatchFixture::SetUp();
        new Nubi::GameMode::Nubi2Mode(scene);
        manager->setEffectDispatcher(&effect);
        Nubi::setSoundGate(&sound);
    }

    void TearDown() override
    {
        Nubi::setSoundGate(nullptr);
        Nubi::NetPlay::setExchangeRunning(false);
        // The projectiles still flying go with their field tasks.
        MatchFixture::TearDown();
    }

    // Seats by team; slot i gets teams[i].
    void seat(std::initializer_list<int> teams)
    {
        int slot = 0;
        for (int team : teams) {
            seats.push_back(std::make_unique<Seat>(slot, team));
            manager->attachPlayer(slot, &seats.back()->player);
            ++slot;
        }
    }

    Seat& at(int slot) { return *seats[slot]; }

    // One match tick: every player's frame counter moves on, then the projectiles step.
    void tick()
    {
        for (auto& s : seats) ++s->player.frame;
        taskManagerUpdate();
        taskDeleteDead();
    }

    void runTo(uint32_t frame)
    {
        while (seats[0]->player.frame < frame) tick();
    }

    static bool flying(Seat& s) { return s.field.task->firstWork != nullptr; }

    static AttackRecord record(uint32_t amount, uint8_t kind)
    {
        AttackRecord r;
        r.amount = amount;
        r.sentAmount = amount;
        r.kind = kind;
        return r;
    }

    Nubi::Fire::Manager& fire()
    {
        Nubi::Fire::Manager* m = Nubi::Fire::fireManager();
        EXPECT_NE(m, nullptr);
        return *m;
    }

    RecordingEffect effect;
    RecordingSound sound;
    std::vector<std::unique_ptr<Seat>> seats;
};

} // namespace

TEST_F(FireTest, GameModeOwnsTheLauncher)
{
    EXPECT_NE(Nubi::Fire::fireManager(), nullptr);
    TaskBase::kill(Nubi::GameMode::currentMode());
    taskManagerUpdate();
    taskDeleteDead();
    EXPECT_EQ(Nubi::Fire::fireManager(), nullptr);
}

TEST_F(FireTest, AttackFliesAnnouncesHitsAndLands)
{
    seat({0, 1});
    Seat& a = at(0);
    Seat& b = at(1);
    a.player.frame = b.player.frame = 100;
    a.field.flag = 5;
    a.field.chain = 3;
    a.score.stepColourMask = 0x0C;  // colours 3 and 4 in the link: the lowest is 3

    ASSERT_TRUE(fire().attackAll(&a.player, false, record(10, 3), 100, 30));
    // Announced at once in the target's gauge under the sender's slot.
    EXPECT_EQ(b.gauge0.sources[0].incoming, 10u);
    EXPECT_EQ(a.player.attackingMask, 0x2);
    EXPECT_EQ(a.player.attackedTargets, 0x2);
    ASSERT_EQ(a.field.sent.size(), 1u);
    EXPECT_EQ(a.field.sent[0].slot, 1);
    EXPECT_EQ(a.field.sent[0].kind, 3);
    EXPECT_EQ(a.field.sent[0].flight, 30u);
    EXPECT_FALSE(a.field.sent[0].fromLanding);
    EXPECT_TRUE(flying(b));

    runTo(128);
    EXPECT_TRUE(effect.hits.empty());
    runTo(129);  // the launch counted as the first frame flown
    ASSERT_EQ(effect.hits.size(), 1u);
    EXPECT_EQ(effect.hits[0].sender, 0);
    EXPECT_EQ(effect.hits[0].target, 1);
    EXPECT_EQ(effect.hits[0].kind, 3);
    EXPECT_EQ(effect.hits[0].colour, 3);
    EXPECT_EQ(effect.hits[0].value, 77);
    EXPECT_EQ(b.field.arriving, std::vector<int>{3});
    ASSERT_EQ(sound.played.size(), 1u);
    EXPECT_EQ(sound.played[0], 54);  // chain 3 plays table entry 13
    EXPECT_EQ(b.gauge0.sources[0].waiting, 0u);  // not landed yet

    runTo(130);
    EXPECT_EQ(b.gauge0.sources[0].incoming, 0u);
    EXPECT_EQ(b.gauge0.sources[0].waiting, 10u);
    ASSERT_EQ(b.player.history.count, 1);
    EXPECT_EQ(b.player.history.entries[0].sender, 0);
    EXPECT_EQ(b.player.history.entries[0].chain, 3);
    EXPECT_EQ(b.player.history.entries[0].amount, 10u);
    EXPECT_EQ(b.player.history.entries[0].flags, 5u);
    EXPECT_EQ(a.player.endedAttacks, 0x2);
    EXPECT_EQ(a.player.attackingMask, 0);
    EXPECT_EQ(b.field.works, std::vector<int>{2});
    EXPECT_EQ(b.player.attacksLanded, 1);
    EXPECT_FALSE(flying(b));
}

TEST_F(FireTest, StillCurrentAttackDoesNotEndAndSilentGatePlaysNothing)
{
    seat({0, 1});
    at(0).field.current = true;
    sound.allowed = false;
    fire().attackAll(&at(0).player, false, record(4, 1), 0, 5);
    runTo(5);
    EXPECT_EQ(at(1).gauge0.sources[0].waiting, 4u);
    EXPECT_EQ(at(0).player.endedAttacks, 0);
    EXPECT_TRUE(sound.played.empty());
}

TEST_F(FireTest, OffsetProjectileOffsetsAndCountersWhereItLanded)
{
    struct Case {
        const char* name;
        uint32_t amount;
        uint32_t pendingAtLaunch;   // waiting garbage from slot 1 when the link fires
        uint32_t arrivesInFlight;   // garbage from slot 1 that settles during the flight
        uint32_t sent;              // what goes on to slot 1 (0: nothing)
        uint32_t pendingAfter;
        std::vector<std::pair<int, int>> events;
    };
    const Case cases[] = {
        {"partly offset, rest attacks", 10, 6, 0, 4, 0, {{1, -1}}},
        {"fully spent, nothing left pending", 10, 10, 0, 0, 0, {{3, 0}}},
        {"fully spent, garbage still pending", 10, 15, 0, 0, 5, {}},
        {"garbage arriving in flight is offset first", 10, 0, 7, 3, 0, {{1, -1}}},
        {"nothing pending at all", 8, 0, 0, 8, 0, {{1, -1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        seats.clear();
        SetUp();
        seat({0, 1});
        Seat& a = at(0);
        Seat& b = at(1);
        a.gauge0.sources[1].waiting = c.pendingAtLaunch;
        a.gauge0.recount(-1, false);

        ASSERT_TRUE(fire().launchOffset(&a.player, record(c.amount, 2), 0, 20));
        ASSERT_EQ(a.field.sent.size(), 1u);
        EXPECT_EQ(a.field.sent[0].slot, 0);  // the player's own field hears of its offset
        EXPECT_EQ(a.player.blazeLevelRaises, 1);
        runTo(10);
        if (c.arrivesInFlight) {
            a.gauge0.addIncoming(1, c.arrivesInFlight);
            a.gauge0.settleIncoming(1, false);
        }
        EXPECT_EQ(a.player.offsetReturns, 0);
        runTo(20);
        // Every returning offset projectile brings its Blaze gain, also with nothing to offset.
        EXPECT_EQ(a.player.offsetReturns, 1);
        EXPECT_EQ(a.field.events, c.events);
        EXPECT_EQ(a.player.pendingTotal(), c.pendingAfter);
        EXPECT_EQ(b.gauge0.sources[0].incoming, c.sent);
        if (c.sent) {
            EXPECT_EQ(a.field.counterAmounts, std::vector<uint32_t>{c.sent});
            EXPECT_EQ(a.field.restored, 1);
            ASSERT_EQ(a.field.sent.size(), 2u);
            EXPECT_EQ(a.field.sent[1].slot, 1);
            EXPECT_TRUE(a.field.sent[1].fromLanding);
            // The attack starts at the offset's landing frame and flies as long again.
            runTo(39);
            EXPECT_EQ(b.gauge0.sources[0].waiting, 0u);
            runTo(40);
            EXPECT_EQ(b.gauge0.sources[0].waiting, c.sent);
            EXPECT_EQ(b.player.history.entries[0].amount, c.sent);
        } else {
            EXPECT_EQ(a.field.sent.size(), 1u);
            EXPECT_TRUE(a.field.counterAmounts.empty());
        }
        EXPECT_FALSE(flying(a));
    }
}

TEST_F(FireTest, FourPlayerAttackSpread)
{
    struct Case {
        const char* name;
        std::initializer_list<int> teams;
        int sender;
        uint8_t targets;  // slots that get a projectile
    };
    const Case cases[] = {
        {"two teams of two", {0, 0, 1, 1}, 0, 0b1100},
        {"two teams, other side", {0, 1, 0, 1}, 3, 0b0101},
        {"every player alone", {0, 1, 2, 3}, 2, 0b1011},
        {"three against one", {0, 0, 0, 1}, 3, 0b0111},
        {"one of three against one", {0, 0, 0, 1}, 1, 0b1000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        seats.clear();
        SetUp();
        seat(c.teams);
        Seat& s = at(c.sender);
        // An offset with nothing pending: everything goes on as one attack per opponent.
        fire().launchOffset(&s.player, record(12, 4), 0, 16);
        runTo(16);
        int projectiles = 0;
        for (int slot = 0; slot < 4; ++slot) {
            const bool target = (c.targets >> slot) & 1;
            EXPECT_EQ(at(slot).gauge0.sources[c.sender].incoming, target ? 12u : 0u) << slot;
            if (flying(at(slot))) ++projectiles;
        }
        EXPECT_EQ(projectiles, __builtin_popcount(c.targets));
        runTo(32);
        for (int slot = 0; slot < 4; ++slot) {
            const bool target = (c.targets >> slot) & 1;
            EXPECT_EQ(at(slot).gauge0.sources[c.sender].waiting, target ? 12u : 0u) << slot;
            EXPECT_EQ(at(slot).player.history.count, target ? 1 : 0) << slot;
        }
    }
}

TEST_F(FireTest, GaugeOneOnlyWhileTheTargetCollectsInIt)
{
    struct Case {
        int targetActive;
        int wanted;
        int used;
    };
    const Case cases[] = {{0, 0, 0}, {0, 1, 0}, {1, 1, 1}, {1, 0, 0}};
    for (const Case& c : cases) {
        TearDown();
        seats.clear();
        SetUp();
        seat({0, 1});
        at(0).field.gaugeChoice = c.wanted;
        at(1).player.activeGauge = c.targetActive;
        fire().attackAll(&at(0).player, false, record(9, 2), 0, 10);
        NubiOjamaGaugeBase& used = c.used ? at(1).gauge1 : at(1).gauge0;
        NubiOjamaGaugeBase& other = c.used ? at(1).gauge0 : at(1).gauge1;
        EXPECT_EQ(used.sources[0].incoming, 9u);
        EXPECT_EQ(other.sources[0].incoming, 0u);
        runTo(10);
        EXPECT_EQ(used.sources[0].waiting, 9u);
    }
}

TEST_F(FireTest, NetworkTimingFollowsTheTargetsFrameCounter)
{
    seat({0, 1});
    Nubi::NetPlay::setExchangeRunning(true);
    at(1).player.frame = 50;  // the target runs ahead of the sender
    fire().attackAll(&at(0).player, false, record(6, 2), 40, 45);
    EXPECT_TRUE(effect.hits.empty());
    at(1).player.frame = 84;
    taskManagerUpdate();
    EXPECT_TRUE(effect.hits.empty());
    at(1).player.frame = 85;  // hit and landing on the same frame on every cabinet
    taskManagerUpdate();
    taskDeleteDead();
    EXPECT_EQ(effect.hits.size(), 1u);
    EXPECT_EQ(at(1).gauge0.sources[0].waiting, 6u);
    EXPECT_EQ(at(0).player.endedAttacks, 0);  // network play ends attacks through the peers
    EXPECT_FALSE(flying(at(1)));
}

TEST_F(FireTest, NetworkOffsetWaitsUntilTheFieldMayProcessTheFrame)
{
    seat({0, 1});
    Nubi::NetPlay::setExchangeRunning(true);
    Seat& a = at(0);
    a.field.processedUpTo = 0;
    fire().launchOffset(&a.player, record(5, 2), 0, 40);
    runTo(45);
    EXPECT_TRUE(flying(a));
    EXPECT_TRUE(at(1).field.task->firstWork == nullptr);
    a.field.processedUpTo = 40;
    tick();
    EXPECT_FALSE(flying(a));
    EXPECT_TRUE(flying(at(1)));
    // The counter-attack starts at the landing frame, not at the frame it was noticed.
    EXPECT_EQ(a.player.lastAttackFrame, 40u);
    // ... and is announced at the target a fixed delay (31 frames) after that frame.
    at(1).player.frame = 70;
    taskManagerUpdate();
    EXPECT_EQ(at(1).gauge0.sources[0].incoming, 0u);
    at(1).player.frame = 71;
    taskManagerUpdate();
    EXPECT_EQ(at(1).gauge0.sources[0].incoming, 5u);
}

// The lead agreed for a match moves every announcement: launch frame + lead + 1.
TEST_F(FireTest, NetworkAnnouncementFollowsTheAgreedLead)
{
    seat({0, 1});
    Nubi::NetPlay::setExchangeRunning(true);
    Nubi::NetPlay::setLeadLimit(80);
    at(1).player.frame = 40;
    fire().attackAll(&at(0).player, false, record(6, 2), 40, 45);
    at(1).player.frame = 120;
    taskManagerUpdate();
    EXPECT_EQ(at(1).gauge0.sources[0].incoming + at(1).gauge0.sources[0].waiting, 0u);
    at(1).player.frame = 121;  // 40 + 80 + 1; the 45-frame flight lands with it
    taskManagerUpdate();
    taskDeleteDead();
    EXPECT_EQ(at(1).gauge0.sources[0].waiting, 6u);
    Nubi::NetPlay::setLeadLimit(0);
    EXPECT_EQ(Nubi::NetPlay::leadLimit(), Nubi::NetPlay::kLeadDefault);
}

// The history of attacks a target received keeps the sender's chain number and Blaze phase
// as they were when the attack was launched in network play (a cabinet whose copy of the
// sender has played on by the landing records the same as one whose copy has not), and as
// they are at the landing on a single cabinet.
TEST_F(FireTest, AttackHistoryRecordsTheSenderAsAtTheLaunchInNetworkPlay)
{
    for (const bool network : {true, false}) {
        SCOPED_TRACE(network ? "network" : "single cabinet");
        TearDown();
        seats.clear();
        SetUp();
        seat({0, 1});
        manager->setRule(0);
        Nubi::NetPlay::setExchangeRunning(network);
        at(0).field.chain = 3;
        at(0).player.inBlazePhase = false;
        at(0).player.frame = at(1).player.frame = 40;
        fire().attackAll(&at(0).player, false, record(6, 2), 40, 45);
        // The sender plays on before the target reaches the landing.
        at(0).field.chain = 7;
        at(0).player.inBlazePhase = true;
        runTo(40 + 80);
        taskDeleteDead();
        ASSERT_EQ(at(1).player.history.count, 1);
        const AttackHistory::Entry& entry = at(1).player.history.entries[0];
        EXPECT_EQ(entry.chain, network ? 3 : 7);
        EXPECT_EQ((entry.flags >> 8) & 1u, network ? 0u : 1u);
    }
}

// In network play an attack is announced at the target on the target's own frame, the launch
// frame plus a fixed delay, however far the target's copy on this cabinet has played; a
// flight shorter than that delay lands with the announcement, not before it.
TEST_F(FireTest, NetworkAnnouncementAndLandingFollowTheTargetsFrameNotTheLaunchMoment)
{
    const uint32_t delay = Nubi::NetPlay::effectDelay();
    struct Case {
        uint32_t targetAtLaunch;
        uint32_t flight;
    };
    // The sender launches at frame 40; the target trails, is level, or leads by less than
    // the delay (the lead limit keeps it there).
    const Case cases[] = {{33, 20}, {40, 20}, {47, 20}, {36, 2}, {40, 5}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "target at " << c.targetAtLaunch << " flight " << c.flight);
        TearDown();
        seats.clear();
        SetUp();
        seat({0, 1});
        Nubi::NetPlay::setExchangeRunning(true);
        at(1).player.frame = c.targetAtLaunch;
        fire().attackAll(&at(0).player, false, record(6, 2), 40, c.flight);
        const uint32_t announce = 40 + delay;
        const uint32_t landing = 40 + std::max(c.flight, delay);
        for (uint32_t f = c.targetAtLaunch; f <= landing; ++f) {
            at(1).player.frame = f;
            taskManagerUpdate();
            const auto& source = at(1).gauge0.sources[0];
            if (f < announce) {
                EXPECT_EQ(source.incoming + source.waiting, 0u) << f;
            } else if (f < landing) {
                EXPECT_EQ(source.incoming, 6u) << f;
            }
        }
        taskDeleteDead();
        EXPECT_EQ(at(1).gauge0.sources[0].waiting, 6u);
        EXPECT_EQ(at(1).gauge0.sources[0].incoming, 0u);
        Nubi::NetPlay::setExchangeRunning(false);
    }
}

// Two projectiles that land on the same frame of one player take effect in the same order on
// every cabinet, whichever of their senders' copies happened to launch first there: a
// cabinet steps its own player ahead of the copy of the other, so the launch order follows
// the line, not the game. The order is the one of players stepped side by side (slot 0
// launches first on a frame), where garbage landing with the returning offset projectile is
// offset by it.
TEST_F(FireTest, NetworkLandingsOnOneFrameTakeEffectInTheSameOrderWhateverTheLaunchOrder)
{
    const uint32_t delay = Nubi::NetPlay::effectDelay();
    for (const bool attackFirst : {false, true}) {
        SCOPED_TRACE(attackFirst ? "the opponent's attack launched first" : "the offset launched first");
        TearDown();
        seats.clear();
        SetUp();
        seat({0, 1});
        Nubi::NetPlay::setExchangeRunning(true);
        Seat& a = at(0);
        Seat& b = at(1);
        a.player.frame = b.player.frame = 40;
        // On frame 40 player 0's link sends 1 through its offset projectile while player 1's
        // link attacks player 0 with 4; both land on player 0's frame 40 + delay.
        const auto offset = [&] { ASSERT_TRUE(fire().launchOffset(&a.player, record(1, 2), 40, delay)); };
        const auto attack = [&] { fire().attackAll(&b.player, false, record(4, 2), 40, delay); };
        if (attackFirst) {
            attack();
            offset();
        } else {
            offset();
            attack();
        }
        runTo(40 + 2 * delay + 1);
        taskDeleteDead();
        // The attack settled first and the offset took 1 of it: nothing went on to player 1.
        EXPECT_EQ(a.player.pendingTotal(), 3u);
        EXPECT_EQ(b.gauge0.sources[0].incoming + b.gauge0.sources[0].waiting, 0u);
        EXPECT_TRUE(a.field.counterAmounts.empty());
        EXPECT_FALSE(flying(a));
        Nubi::NetPlay::setExchangeRunning(false);
    }
}

TEST_F(FireTest, SelfAndSettleProjectiles)
{
    seat({0, 1});
    Seat& a = at(0);
    // Garbage sent to oneself is announced, then settled on landing; nothing is recorded.
    fire().launchSelf(&a.player, record(7, 1), 0, 8);
    EXPECT_EQ(a.gauge0.sources[0].incoming, 7u);
    runTo(8);
    EXPECT_EQ(a.gauge0.sources[0].waiting, 7u);
    EXPECT_EQ(a.player.history.count, 0);

    // A settling projectile settles even where the gauge discards incoming garbage, lands
    // and tells the target's field where it came from.
    a.gauge0.setDiscardIncoming(true);
    a.gauge0.sources[0].waiting = 0;
    fire().launchSettle(&at(1).player, &a.player, record(3, 1), 8, 4);
    ASSERT_EQ(at(1).field.sent.size(), 1u);
    EXPECT_EQ(at(1).field.sent[0].slot, 0);
    EXPECT_TRUE(at(1).field.sent[0].fromLanding);
    runTo(12);
    EXPECT_EQ(a.gauge0.sources[0].waiting, 3u);
    EXPECT_EQ(a.player.history.count, 1);
}

TEST_F(FireTest, BlazeHistoryCarriesTheSendersPhase)
{
    manager->setRule(0);
    seat({0, 1});
    at(0).field.flag = 1;
    at(0).player.inBlazePhase = true;
    fire().attackAll(&at(0).player, false, record(2, 2), 0, 1);
    runTo(1);
    ASSERT_EQ(at(1).player.history.count, 1);
    EXPECT_EQ(at(1).player.history.entries[0].flags, 0x101u);
}

TEST_F(FireTest, ProjectileOfAVanishedPlayerDeletesItself)
{
    seat({0, 1});
    fire().attackAll(&at(0).player, false, record(5, 2), 0, 30);
    manager->attachPlayer(0, nullptr);
    tick();
    EXPECT_FALSE(flying(at(1)));
    EXPECT_TRUE(effect.hits.empty());
}

TEST_F(FireTest, ImmediateLandingWithoutFlightTime)
{
    seat({0, 1});
    at(1).player.frame = 5;
    fire().attackAll(&at(0).player, false, record(5, 2), 5, 0);
    // Hit and landing happen inside the launch; the projectile is gone already.
    EXPECT_EQ(effect.hits.size(), 1u);
    EXPECT_EQ(at(1).gauge0.sources[0].waiting, 5u);
    EXPECT_FALSE(flying(at(1)));
}

namespace {

// A field that runs its projectile items when a landing asks it to, as a real field does
// (its own pass guard does not cover a projectile stepped by its launch).
class RunningField : public RecordingField {
public:
    void runWorks(int host) override
    {
        RecordingField::runWorks(host);
        for (TaskBase::Work* work = task->firstWork; work;) {
            TaskBase::Work* next = static_cast<TaskBase::Work*>(work->nextLink);
            work->update();
            work = next;
        }
    }
};

} // namespace

TEST_F(FireTest, AProjectileLandingAtItsLaunchLandsOnceWhenItsFieldRunsItsItems)
{
    seat({0, 1});
    RunningField running;
    running.task = at(1).field.task;
    at(1).player.field = &running;
    at(1).player.frame = 5;
    fire().attackAll(&at(0).player, false, record(5, 2), 5, 0);
    EXPECT_EQ(running.works, std::vector<int>{2}) << "one landing asked for one pass";
    EXPECT_EQ(at(1).gauge0.sources[0].waiting, 5u) << "the garbage settled once";
    EXPECT_EQ(at(1).player.attackHistory().count, 1);
    EXPECT_FALSE(flying(at(1)));
    at(1).player.field = &at(1).field;
}

} // namespace fire_test
