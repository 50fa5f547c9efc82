/*
 * Checks which sound a voice table entry leads to and when a voice is let through. A counting
 * sound gate takes the place of the real one and records what reaches it, while the match manager
 * supplies the match kind, scene kind and voice switch. The gate is set globally, so each test
 * installs its own and takes it out again before returning.
 */
#include "RulesFixture.h"

#include "rules/GameMode.h"
#include "rules/MatchServices.h"
#include "rules/RulesPlayer.h"
#include "rules/VoiceGate.h"
#include "runtime/SceneId.h"

#include <vector>

namespace voice_gate_test {

namespace {

// Refuses sounds until allowed is set. playSe returns 7 so that a played sound differs from the -1
// of a refused one.
class CountingSound : public Nubi::SoundGate {
public:
    bool isSeAllowed() override { return allowed; }
    int playSe(int id) override
    {
        played.push_back(id);
        return 7;
    }
    // Packs both numbers into one: slot 1 with voice 27 is recorded as 127.
    void voicePlayCharacter(int slot, int voice) override { voices.push_back(slot * 100 + voice); }
    bool allowed = false;
    std::vector<int> played;
    std::vector<int> voices;
};

} // namespace

using VoiceGateTest = MatchFixture;

TEST_F(VoiceGateTest, TableAndGate)
{
    struct Case { int index; uint32_t id; };
    const Case cases[] = {{0, 39}, {10, 51}, {11, 52}, {16, 49}, {18, 61}, {26, 146}, {27, 146}, {28, 146},
                          {47, 145}, {48, Nubi::kNoSound}, {-1, Nubi::kNoSound}};
    for (const Case& c : cases) EXPECT_EQ(Nubi::voiceSoundId(c.index), c.id) << c.index;

    CountingSound sound;
    Nubi::setSoundGate(&sound);
    // The player's setting is off: nothing plays, whatever the entry.
    for (int i = 0; i < Nubi::kVoiceTableEntries; ++i) EXPECT_EQ(Nubi::voicePlayGated(i), -1);
    // A replay plays regardless of the setting.
    manager->setMatchKind(MatchKind::Replay);
    EXPECT_EQ(Nubi::voicePlayGated(18), 7);
    manager->setMatchKind(MatchKind::Ordinary);
    manager->setSceneKind(SceneKind::AttractDemo);
    EXPECT_EQ(Nubi::voicePlayGated(11), 7);
    // An index outside the table is refused even while the demo scene opens the gate, and nothing
    // reaches the recorder.
    EXPECT_EQ(Nubi::voicePlayGated(99), -1);
    EXPECT_EQ(sound.played, (std::vector<int>{61, 52}));
    // The gate is a local object; the global pointer must not outlive it.
    Nubi::setSoundGate(nullptr);
}

TEST_F(VoiceGateTest, CharacterVoicesNeedTheMatchVoicesOn)
{
    CountingSound sound;
    sound.allowed = true;
    Nubi::setSoundGate(&sound);
    Nubi::Player::RulesPlayer player(1, 1, 5, Nubi::GameMode::classicDefaultRuleRecord());
    manager->attachPlayer(1, &player);

    Nubi::voicePlayCharacter(1, 27);
    manager->setVoicesOn(false);
    Nubi::voicePlayCharacter(1, 36);
    manager->setVoicesOn(true);
    Nubi::voicePlayCharacter(1, 28);
    // The voice asked for while voices were off is dropped, not kept for later.
    EXPECT_EQ(sound.voices, (std::vector<int>{127, 128}));

    manager->attachPlayer(1, nullptr);
    Nubi::setSoundGate(nullptr);
}

} // namespace voice_gate_test
