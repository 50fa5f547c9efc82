// The music of a match: the stream each kind of match prepares, a replay's stored music
// (built-in, downloadable while installed, unknown), the decoration's own and random music,
// and the index a replay stores; and the gate of the match's sounds on the voices switch.
// Scene 9 itself plays what the pre-game page drew and previewed, and a roster match its own
// music and its result sound twice.
#include "GeneratedMatchScene.h"
#include "../match/MatchFixture.h"

#include "match/InGameScene.h"
#include "match/MatchSound.h"
#include "online/MatchSettings.h"
#include "presentation/DecoChoiceLists.h"
#include "presentation/Bg2P.h"
#include "presentation/MatchMusic.h"
#include "presentation/cNubi2P.h"
#include "runtime/Clock.h"
#include "runtime/Random.h"
#include "runtime/PlayerTable.h"
#include "runtime/SceneId.h"
#include "runtime/SoundSystemXAudio2.h"

#include <gtest/gtest.h>

namespace match_music_test {
namespace {

using Nubi::P2P::DecoChoiceLists;
using Nubi::P2P::MatchMusic;

uint32_t highest(uint16_t n) { return n ? n - 1u : 0; }
uint32_t lowest(uint16_t) { return 0; }

TEST(MatchMusicChoice, EachKindOfMatchPlaysItsMusic)
{
    Nubi::P2P::DecoChoiceListsHolder lists;
    Nubi::P2P::decoBuildChoiceLists(&lists, nullptr);
    uint8_t status[701] = {};
    status[101] = 2;  // downloadable music index 43 (id 47) installed
    struct Row {
        const char* what;
        MatchMusic::Choice c;
        int main;
        bool on;
    };
    auto base = [&](int scene, int match, int rule) {
        MatchMusic::Choice c;
        c.sceneKind = scene;
        c.matchKind = match;
        c.rule = rule;
        c.lists = &lists;
        c.contentStatus = status;
        c.hasDecoration = rule == 0 || rule == 1;
        c.decorationMusic = 3;
        return c;
    };
    Row rows[] = {
        {"the decoration's music", base(1, 0, 1), 3, true},
        {"music switched off", base(1, 0, 1), 3, false},
        {"attract demo", base(3, 0, 1), 6, true},
        {"scene kind 4 without roster music", base(4, 0, 1), 6, true},
        {"scene kind 4 with roster music", base(4, 0, 1), 44, true},
        {"replay index 5", base(1, 3, 1), 5, true},
        {"replay index 0 is no music: the default", base(1, 3, 1), 6, true},
        {"replay of installed downloadable music", base(1, 3, 1), 47, true},
        {"replay of downloadable music no longer installed", base(1, 3, 1), 6, true},
        {"replay index beyond every table", base(1, 3, 1), 6, true},
        {"replay without a player", base(1, 3, 1), 6, true},
        {"endless classic", base(2, 0, 1), 21, true},
        {"endless Blaze", base(2, 0, 0), 17, true},
        {"single arcade play", base(2, 0, 1), 44, true},
        {"a negative choice", base(1, 0, 1), 6, true},
        {"random: the per-match pick", base(1, 0, 1), 12, true},
        {"random: the last of the list", base(1, 0, 1), 47, true},
        {"random: the first of the list is no music", base(1, 0, 1), 6, true},
        {"a rule without decoration", base(1, 0, 5), 6, true},
    };
    rows[1].c.decorationMusicOn = false;
    rows[4].c.rosterMusic = true;
    for (int i = 5; i <= 10; ++i) rows[i].c.hasReplay = i != 10;
    rows[5].c.replayIndex = 5;
    rows[6].c.replayIndex = 0;
    rows[7].c.replayIndex = 43;
    rows[8].c.replayIndex = 44;
    rows[9].c.replayIndex = 0xFFFFFFF0u;
    rows[10].c.replayIndex = 5;
    rows[13].c.singlePlay = true;
    rows[14].c.decorationMusic = -1;
    rows[15].c.randomMusic = true;
    rows[15].c.perMatchMusic = 12;
    rows[16].c.randomMusic = true;
    rows[16].c.random = &highest;
    rows[17].c.randomMusic = true;
    rows[17].c.random = &lowest;
    Nubi::P2P::DecoChoiceListsHolder withDownload;
    Nubi::P2P::decoBuildChoiceLists(&withDownload, status);
    rows[16].c.lists = &withDownload;
    for (const Row& r : rows) {
        const MatchMusic::Streams s = MatchMusic::choose(r.c);
        EXPECT_EQ(s.main, r.main) << r.what;
        EXPECT_EQ(s.on, r.on) << r.what;
        EXPECT_EQ(s.second, -1) << r.what;
        EXPECT_EQ(s.third, 11) << r.what;
    }
}

TEST(MatchMusicChoice, ReplaysStoreTheMenuIndexOfTheMusic)
{
    EXPECT_EQ(MatchMusic::replayIndexOf(6), 6u);
    EXPECT_EQ(MatchMusic::replayIndexOf(16), 15u);
    EXPECT_EQ(MatchMusic::replayIndexOf(45), 42u);
    EXPECT_EQ(MatchMusic::replayIndexOf(15), 0u) << "music 15 is in no menu";
    EXPECT_EQ(MatchMusic::replayIndexOf(47), 43u);
    EXPECT_EQ(MatchMusic::replayIndexOf(146), 142u);
    // Stored and read back, every built-in index plays its own music again.
    for (int i = 1; i < Nubi::P2P::kDecoBuiltinMusicCount; ++i) {
        MatchMusic::Choice c;
        c.matchKind = MatchKind::Replay;
        c.hasReplay = true;
        c.replayIndex = MatchMusic::replayIndexOf(Nubi::P2P::decoBuiltinMusic[i]);
        EXPECT_EQ(MatchMusic::choose(c).main, Nubi::P2P::decoBuiltinMusic[i]) << i;
    }
}

TEST(MatchSoundGateVoices, TheRulesVoicesSwitchOpensTheGate)
{
    Nubi::MatchSoundGate gate;
    const PlayerTableEntry saved = playerTable.entries[0];
    const int savedRule = matchSettings.rule;
    // The game section's decoration records at 80, 100 and 120 are the classic rule's, the
    // Blaze rule's and the third rule's; the voices switch is byte 17 of a record.
    uint8_t* game = reinterpret_cast<uint8_t*>(&playerTable.entries[0].game);
    game[80 + 17] = 0;
    game[100 + 17] = 1;
    game[120 + 17] = 0;
    matchSettings.rule = 0;
    EXPECT_TRUE(gate.isSeAllowed()) << "Blaze reads the second record";
    matchSettings.rule = 1;
    EXPECT_FALSE(gate.isSeAllowed()) << "classic reads the first record";
    matchSettings.rule = 5;
    EXPECT_TRUE(gate.isSeAllowed()) << "a rule without a decoration has no voices switch";
    EXPECT_EQ(Nubi::matchVoiceCue(0, 28), 1028);
    EXPECT_EQ(Nubi::matchVoiceCue(23, 0), 24000);
    EXPECT_EQ(Nubi::characterVoiceBank(40, false), 0) << "an unknown character speaks with character 0's voice";
    EXPECT_EQ(Nubi::characterVoiceBank(40, true), 24);
    playerTable.entries[0] = saved;
    matchSettings.rule = savedRule;
}

TEST(MatchSoundGateVoices, AVoiceThatNeverEndsStopsHoldingTheMatch)
{
    SoundSystemXAudio2* saved = soundSystem;
    SoundSystemXAudio2 system;  // never started: its voices never play out
    soundSystem = &system;
    Nubi::FrontEndMatchSound sound;
    EXPECT_FALSE(sound.isVoiceBusy(0));
    system.voiceChannels[0].serial = 7;
    uint32_t busy = 0;
    while (sound.isVoiceBusy(0) && busy < 5000) ++busy;
    EXPECT_EQ(busy, Nubi::FrontEndMatchSound::kVoiceWaitPolls);
    EXPECT_FALSE(sound.isVoiceBusy(0));
    // The next voice is waited for again.
    system.voiceChannels[0].serial = 8;
    EXPECT_TRUE(sound.isVoiceBusy(0));
    system.voiceChannels[0].serial = kSoundNoSerial;
    EXPECT_FALSE(sound.isVoiceBusy(0));
    EXPECT_FALSE(sound.isVoiceBusy(9)) << "no such channel";
    soundSystem = saved;
}


// Scene 9 on the generated asset root with a sound system whose prepared streams are read.
class MatchMusicScene : public GeneratedMatchScene {
protected:
    void SetUp() override
    {
        GeneratedMatchScene::SetUp();
        savedSystem = soundSystem;
        // Never started: it only keeps what the scene prepares (a started one would leave the
        // audio back end running for the tests after this one).
        soundSystem = new SoundSystemXAudio2;
        for (int i = 0; i < 3; ++i) savedDecoration[i] = playerTable.entries[0].game.decoration[i];
        savedRoster = matchRoster;
    }
    void TearDown() override
    {
        GeneratedMatchScene::TearDown();
        Nubi::setMatchSound(nullptr);
        delete soundSystem;
        soundSystem = savedSystem;
        for (int i = 0; i < 3; ++i) playerTable.entries[0].game.decoration[i] = savedDecoration[i];
        matchRoster = savedRoster;
    }
    // Scene 9 of the match settings as they stand, in play.
    Nubi::P2P::cNubi2P* startScene()
    {
        if (!sceneSwitchStart(SceneId::Match2P) || !runUntilState(Nubi::Main::SceneState::Play, 600)) return nullptr;
        return dynamic_cast<Nubi::P2P::cNubi2P*>(Nubi::Main::inGameScene);
    }

    SoundSystemXAudio2* savedSystem = nullptr;
    DecorationSetting savedDecoration[3] = {};
    MatchRoster savedRoster{};
};

TEST_F(MatchMusicScene, TheMatchShowsAndPlaysWhatThePreGamePageDrew)
{
    // The classic decoration as the pre-game page leaves it when everything is random: the
    // page drew skin 11, stage 17 and music 33, showed and played them.
    DecorationSetting& d = playerTable.entries[0].game.decoration[kDecorationClassic];
    d.flags = kDecorationRandomBackground | kDecorationRandomSkin | kDecorationRandomMusic;
    d.fieldPattern = -1;
    d.drawnBackground = 17;
    d.pieceSkin = -1;
    d.drawnSkin = 11;
    d.background = -1;
    d.alternate = 33;
    d.enabled = 1;
    randSeed(5);
    matchSetupLocal(1, 2, 2);
    Nubi::P2P::cNubi2P* scene = startScene();
    ASSERT_NE(scene, nullptr);
    EXPECT_EQ(scene->getSkinId(), 11);
    ASSERT_NE(Nubi::P2P::bg2P, nullptr);
    EXPECT_EQ(Nubi::P2P::bg2P->index(), 17);
    EXPECT_EQ(soundSystem->streams[0].preparedId, 33);
    // The picks stay the page's for the scene's matches; leaving the scene forgets them.
    EXPECT_EQ(d.drawnSkin, 11);
    EXPECT_EQ(d.drawnBackground, 17);
    EXPECT_EQ(d.alternate, 33);
    stopSystems();
    startSystems();
    EXPECT_EQ(d.drawnSkin, -1);
    EXPECT_EQ(d.drawnBackground, -1);
    EXPECT_EQ(d.alternate, -1);
}

TEST_F(MatchMusicScene, MusicOffLeavesAStreamThatDoesNotPlayAndTheVoicesAreRequested)
{
    // The classic decoration with its music switched off. The sound system was never
    // started, so no stream player exists: there is nothing playing to release.
    DecorationSetting& d = playerTable.entries[0].game.decoration[kDecorationClassic];
    d.enabled = 0;
    struct Case {
        std::vector<int32_t> before, after;
    };
    const Case cases[] = {
        {{-1, -1, -1, -1, -1, -1}, {0, -1, -1, -1, -1, -1}},
        {{2, 5, -1, -1, -1, -1}, {2, 5, 0, -1, -1, -1}},
        {{2, 0, -1, -1, -1, -1}, {2, 0, -1, -1, -1, -1}},  // asked for already
        {{1, 2, 3, 4, 5, 6}, {1, 2, 3, 4, 5, 6}},          // no room
    };
    for (const Case& c : cases) {
        for (int i = 0; i < kSoundSeGroupSlots; ++i) soundSystem->seGroups[i] = c.before[size_t(i)];
        RecordingSound sound;
        Nubi::setMatchSound(&sound);
        matchSetupLocal(1, 2, 2);
        Nubi::P2P::cNubi2P* scene = startScene();
        ASSERT_NE(scene, nullptr);
        EXPECT_FALSE(scene->getManager()->isMusicOn());
        for (const std::string& e : sound.log) EXPECT_NE(e, "release0");
        for (int i = 0; i < kSoundSeGroupSlots; ++i) EXPECT_EQ(soundSystem->seGroups[i], c.after[size_t(i)]) << i;
        Nubi::setMatchSound(nullptr);
        stopSystems();
        startSystems();
    }
}

TEST_F(MatchMusicScene, ARosterMatchPlaysItsOwnMusicAndSoundsItsResultTwice)
{
    matchSetupLocal(1, 2, 2);
    matchSettings.sceneKind = SceneKind::Roster;
    // Byte 4 of the roster's header set and byte 6 clear: the roster's own music.
    matchRoster.tournament0[4] = 1;
    matchRoster.tournament0[6] = 0;
    Nubi::P2P::cNubi2P* scene = startScene();
    ASSERT_NE(scene, nullptr);
    EXPECT_EQ(soundSystem->streams[0].preparedId, 44);
    // The result of a decided match: sound 75 at once and again 3000 ms later.
    ASSERT_TRUE(scene->matchIsDecided()) << "a match of one set is decided with its game";
    RecordingSound sound;
    Nubi::setMatchSound(&sound);
    const uint64_t start = msClock();
    scene->setState(Nubi::Main::SceneState::Result);
    frame();
    const auto played = [&] {
        int n = 0;
        for (const std::string& e : sound.log) n += e == "se75" ? 1 : 0;
        return n;
    };
    EXPECT_EQ(played(), 1);
    while (played() < 2 && msClock() - start < 20000) frame();
    EXPECT_EQ(played(), 2);
    EXPECT_GE(msClock() - start, Nubi::P2P::cNubi2P::kResultSoundRepeatMs);
    for (int f = 0; f < 10; ++f) frame();
    EXPECT_EQ(played(), 2) << "twice, not more";
    Nubi::setMatchSound(nullptr);
}

} // namespace
} // namespace match_music_test
