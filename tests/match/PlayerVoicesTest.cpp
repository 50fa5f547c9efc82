#include "MatchFixture.h"

#include "rules/FieldTasks.h"
#include "rules/NubiFieldBase.h"

#include <algorithm>
#include <string>
#include <vector>

// The character voices of real match players, heard through the match's own sound gate: when
// a voice may speak, what it waits for, and what it silences.

namespace player_voices_test {

namespace {

// A voice channel per slot that keeps sounding for `length` frames of the slot's player after
// each voice it is given (and at least until `quietFrom` of the slot). What every slot said, in
// order, with the frame it was said on.
class SpeakingSound : public RecordingSound {
public:
    struct Spoken {
        int slot;
        int voice;
        uint32_t frame;
    };

    void playVoice(int c, int32_t cue) override
    {
        RecordingSound::playVoice(c, cue);
        const uint32_t now = frameOf(c);
        spoken.push_back({c, cue % 1000, now});
        quietFrom[c] = std::max(quietFrom[c], now + length);
    }
    bool isVoiceBusy(int c) const override { return c >= 0 && c < 4 && frameOf(c) < quietFrom[c]; }

    // The voices of a slot in order, and the frames of one voice of it.
    std::vector<int> voicesOf(int slot) const
    {
        std::vector<int> v;
        for (const Spoken& s : spoken)
            if (s.slot == slot) v.push_back(s.voice);
        return v;
    }
    std::vector<uint32_t> framesOf(int slot, int voice) const
    {
        std::vector<uint32_t> f;
        for (const Spoken& s : spoken)
            if (s.slot == slot && s.voice == voice) f.push_back(s.frame);
        return f;
    }

    uint32_t length = 0;
    uint32_t quietFrom[4] = {};
    std::vector<Spoken> spoken;

private:
    static uint32_t frameOf(int slot)
    {
        const Nubi::Player::NubiPlayerBase* p = Nubi::managerInstance ? Nubi::managerInstance->getMatchPlayer(slot) : nullptr;
        return p ? p->getFrame() : 0;
    }
};

class PlayerVoices : public ManagerFixture {
protected:
    void SetUp() override
    {
        ManagerFixture::SetUp();
        Nubi::setMatchSound(&speaking);
        Nubi::setSoundGate(&matchGate);
    }

    // A running two-player match of the rule (0 Blaze, 1 classic) with the local player's
    // voices switch as given, on a task tree of its own (a table's row starts afresh).
    void start(int rule, bool voicesSwitch = true)
    {
        taskSystemTerm();
        taskSystemInit();
        randSeed(1);
        build(2, rule);
        for (DecorationSetting& d : playerTable.entries[0].game.decoration) d.voicesOn = voicesSwitch ? 1 : 0;
        manager->start();
        for (int i = 0; i < 5; ++i) manager->update();
        speaking.spoken.clear();
        speaking.length = 0;
        for (uint32_t& q : speaking.quietFrom) q = 0;
    }

    Nubi::Field::NubiFieldBase* field(int slot) { return player(slot)->getField(); }

    // The chain voices of a 12-link chain's last link: four times voice 26, 8 frames apart.
    static constexpr int kBigChain = 12;
    static constexpr int kBigChainVoice = 26;

    SpeakingSound speaking;
    Nubi::MatchSoundGate matchGate;
};

// The seed-length voice of the Blaze phase (34 longer, 35 shorter) is queued when a chain
// ends; the chain's last link has just started its big-chain voice sequence. The voice speaks
// from 20 frames on, once the sequence has ended and the player's voice channel is quiet; it
// gives up 240 frames after it was queued.
TEST_F(PlayerVoices, TheSeedLengthVoiceWaitsForTheChainsVoicesAndGivesUpAt240Frames)
{
    constexpr int kSeedLonger = 34;
    struct Case {
        const char* what;
        uint32_t length;        // frames each voice sounds
        int32_t stillSounding;  // a voice sounds until this many frames after the queueing (0 none)
    };
    const Case cases[] = {
        {"voices end at once: it waits for the sequence", 0, 0},
        {"each voice sounds 40 frames", 40, 0},
        {"a voice sounds up to frame 239", 0, 239},
        {"a voice sounds up to frame 240", 0, 240},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        start(0);
        Nubi::Player::NubiPlayerBase* p = player(0);
        Nubi::Field::NubiFieldBase* f = field(0);
        speaking.length = c.length;
        f->raiseChainVoice(kBigChain, kBigChain);
        const uint32_t queued = p->getFrame();
        new (f->getWorkPool()) Nubi::Field::VoicePlayTask(f->getWorkTask(0), p, kSeedLonger);
        if (c.stillSounding) speaking.quietFrom[0] = queued + static_cast<uint32_t>(c.stillSounding);
        for (int i = 0; i < 300; ++i) manager->update();

        const std::vector<uint32_t> sequence = speaking.framesOf(0, kBigChainVoice);
        ASSERT_EQ(sequence.size(), 4u) << "the big chain's sequence speaks four times";
        const std::vector<uint32_t> seed = speaking.framesOf(0, kSeedLonger);
        if (c.stillSounding >= 240) {
            EXPECT_TRUE(seed.empty()) << "spoken on frame " << seed.front() - queued << " after the queueing";
            continue;
        }
        ASSERT_EQ(seed.size(), 1u);
        if (c.stillSounding) {
            EXPECT_EQ(seed[0], queued + static_cast<uint32_t>(c.stillSounding));
        } else if (c.length) {
            EXPECT_EQ(seed[0], sequence.back() + c.length) << "the first quiet frame after the sequence";
        } else {
            EXPECT_GT(seed[0], sequence.back()) << "spoken on frame " << seed[0] - queued << " after the queueing";
            EXPECT_LE(seed[0], sequence.back() + 1);
        }
    }
}

// The chain voice of every link speaks only while the match's voices are on and the local
// player's voices switch for the rule is on.
TEST_F(PlayerVoices, ChainLinkVoicesFollowTheVoicesSwitchAndTheMatchsVoices)
{
    struct Case {
        bool voicesSwitch;
        bool matchVoices;
        bool speaks;
    };
    const Case cases[] = {{true, true, true}, {false, true, false}, {true, false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("voices switch ") + (c.voicesSwitch ? "on" : "off") + ", match voices " + (c.matchVoices ? "on" : "off"));
        start(1, c.voicesSwitch);
        manager->setVoicesOn(c.matchVoices);
        // Links 1 to 4 of a 5-link chain speak their own voice (link - 1).
        for (int link = 1; link <= 4; ++link) field(0)->raiseChainVoice(link, 5);
        EXPECT_EQ(speaking.voicesOf(0), c.speaks ? (std::vector<int>{0, 1, 2, 3}) : std::vector<int>{});
    }
}

// The counter-attack voice (a link that turned garbage back) takes over from the player's own
// big-chain voice sequence: the rest of it is not spoken. Another player's sequence goes on.
TEST_F(PlayerVoices, TheCounterAttackVoiceEndsThePlayersWaitingChainSequence)
{
    constexpr int kCounterAttack = 36;
    start(1);
    field(0)->raiseChainVoice(kBigChain, kBigChain);
    field(1)->raiseChainVoice(kBigChain, kBigChain);
    for (int i = 0; i < 60 && speaking.voicesOf(0).empty(); ++i) manager->update();
    ASSERT_EQ(speaking.voicesOf(0), std::vector<int>{kBigChainVoice});
    field(0)->raiseReversalReaction();
    EXPECT_FALSE(player(0)->isVoiceBusy()) << "nothing of the sequence waits any more";
    for (int i = 0; i < 60; ++i) manager->update();
    EXPECT_EQ(speaking.voicesOf(0), (std::vector<int>{kBigChainVoice, kCounterAttack}));
    EXPECT_EQ(speaking.voicesOf(1), std::vector<int>(4, kBigChainVoice));
}

} // namespace

} // namespace player_voices_test
