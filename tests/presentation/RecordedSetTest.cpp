// A whole set (first to two games, so at most three) of the 2-player match scene run headless
// with every recorder installed: the archive members the presentation draws from, the
// announcement and win-point voices, the music streams, and what the decided match reports
// to the trophy service. Slot 0 is a scripted player and slot 1 a strong computer: a match
// of computers alone reports no trophies at all, so the counted side has to be a person's.
#include "DrawnSceneFixture.h"
#include "match/MatchSetup.h"

#include "../support/RecordingSoundGate.h"

#include "match/NubiManager.h"
#include "presentation/MatchAchievements.h"
#include "presentation/cNubi2P.h"
#include "rules/MatchServices.h"
#include "rules/RuleOptions.h"
#include "platform/AssetReport.h"
#include "platform/audio/AudioMixer.h"
#include "match/MatchSound.h"
#include "rules/VoiceGate.h"
#include "runtime/PlayerTable.h"
#include "runtime/SoundSystemXAudio2.h"
#include "runtime/Stats.h"
#include "runtime/UserIdManager.h"
#include "runtime/UserIdTable.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace recorded_set_test {
namespace {

// Every lookup the scene makes, kept by kind.
class Lookups : public AssetLookupRecorder {
public:
    void lookup(const AssetLookup& l) override
    {
        if (!l.found) misses.insert(std::string(assetLookupKindName(l.kind)) + " " + (l.container ? l.container : "") +
                                    " " + (l.name ? l.name : "") + " #" + std::to_string(l.index));
        if (l.kind == AssetLookupKind::Archive && l.name) archives.insert(l.name);
        if (l.kind == AssetLookupKind::Member && l.container) members.insert({l.container, l.index});
    }
    bool member(const char* archive, int index) const { return members.count({archive, index}) != 0; }
    std::set<std::string> misses;
    std::set<std::string> archives;
    std::set<std::pair<std::string, int>> members;
};

class TrophyRecorder : public Nubi::P2P::MatchAchievements::Sink {
public:
    struct Event {
        uint64_t user;
        int32_t kind, value;
        bool operator==(const Event& o) const { return user == o.user && kind == o.kind && value == o.value; }
    };
    void trophy(uint64_t user, int32_t kind, int32_t value) override { events.push_back({user, kind, value}); }
    void count(uint64_t, const char* key) override { keys.push_back(key); }
    void countElement(uint64_t, const char* key, int32_t) override { keys.push_back(key); }
    void reportValue(uint64_t, const char* key, int32_t) override { keys.push_back(key); }
    std::vector<Event> events;
    std::vector<std::string> keys;
};

int countOf(const std::vector<int>& v, int x) { return static_cast<int>(std::count(v.begin(), v.end(), x)); }

class RecordedSet : public DrawnSceneFixture {
protected:
    void SetUp() override
    {
        DrawnSceneFixture::SetUp();
        soundSystem = new SoundSystemXAudio2;
        soundSystem->init();
        users.initialize();
        table.sync();
        table.pollSignIn();  // user1 at slot 0
        savedTable = userIdTable;
        savedDecoration = playerTable.entries[0].game.decoration[kDecorationClassic];
        userIdTable = &table;
        Nubi::P2P::cNubi2P::achievementSink = &trophies;
        assetLookupRecorder = &lookups;
    }
    void TearDown() override
    {
        assetLookupRecorder = nullptr;
        Nubi::P2P::cNubi2P::achievementSink = nullptr;
        DrawnSceneFixture::TearDown();
        Nubi::setSoundGate(nullptr);
        userIdTable = savedTable;
        playerTable.entries[0].game.decoration[kDecorationClassic] = savedDecoration;
        delete soundSystem;
        soundSystem = nullptr;
    }

    UserIdManagerWin users;
    UserIdTable table{&users};
    UserIdTable* savedTable = nullptr;
    DecorationSetting savedDecoration{};
    TrophyRecorder trophies;
    Lookups lookups;
    RecordingSoundGate gate;
};

TEST_F(RecordedSet, ASetOfThreeRecordsItsPicturesVoicesStreamsAndTrophies)
{
    ASSERT_EQ(classicRuleOptions.gamesToWin, 2) << "a classic set is won with two games";
    // The classic decoration: music on, music 3 chosen, no random music.
    DecorationSetting& decoration = playerTable.entries[0].game.decoration[kDecorationClassic];
    decoration.enabled = 1;
    decoration.background = 3;
    decoration.flags = static_cast<uint8_t>(decoration.flags & ~kDecorationRandomMusic);
    matchSetupLocal(1, 2, 1);
    MatchEntry& computer = matchSettings.entries[1];
    computer.comFlags = static_cast<uint16_t>(9 * 4);
    scriptHumans();
    Nubi::Main::matchReturnSceneId = SceneId::CharacterSelect;
    ASSERT_TRUE(sceneSwitchStart(SceneId::Match2P));
    // The scene puts its own gate in place when it is made; the recorder goes over it.
    ASSERT_TRUE(runUntil([] { return Nubi::Main::inGameScene != nullptr; }, 5));
    Nubi::setSoundGate(&gate);
    ASSERT_TRUE(runUntilStatePassingResults(Nubi::Main::SceneState::Menu, 60 * 60 * 20));
    auto* scene = dynamic_cast<Nubi::P2P::cNubi2P*>(Nubi::Main::inGameScene);
    ASSERT_NE(scene, nullptr);
    Nubi::Manager* manager = scene->getManager();
    ASSERT_NE(manager, nullptr);
    ASSERT_TRUE(manager->isSetDecided());
    const int wins0 = manager->getGameWins(0), wins1 = manager->getGameWins(1);
    const int games = wins0 + wins1;
    EXPECT_EQ(std::max(wins0, wins1), 2);
    ASSERT_GE(games, 2);
    ASSERT_LE(games, 3);

    EXPECT_TRUE(lookups.misses.empty()) << *lookups.misses.begin();

    // Pictures: the start call's project and pack, the boost marks, the name plates, the
    // win bar, the chain hint; each player's large and small icons and result picture.
    const char* main = "nubi/nubi2P/nubi2P.narc";
    for (int entry : {8, 9, 26, 27, 29, 30, 34, 40, 47}) EXPECT_TRUE(lookups.member(main, entry)) << entry;
    for (const char* archive : {"common/playericon_M.narc", "common/playericon_S.narc",
                                "nubi/vyn3_name_position/vyn3_name_position.narc"})
        EXPECT_TRUE(lookups.archives.count(archive)) << archive;
    int resultPictures = 0;
    for (const std::string& a : lookups.archives) resultPictures += a.rfind("common/chara_tex_LL_", 0) == 0;
    EXPECT_GE(resultPictures, 1);
    EXPECT_EQ(lookups.member(main, 52), false) << "no link mark outside a link match";

    // Voices: each game's start call sounds entry 23 (sound 62) and entry 22 (sound 148);
    // each landed win point entry 17 (sound 60).
    EXPECT_EQ(countOf(gate.played, 62), games);
    EXPECT_EQ(countOf(gate.played, 148), games);
    EXPECT_EQ(countOf(gate.played, 60), games);
    // Sound 55 is not counted: the all-clear bonus sounds it, and so does the hit of an attack
    // of one chain length (entry 14), which the set's later games may or may not bring.

    // Streams: the main music on channel 0, the third stream (11) on channel 1, the
    // match-start stream (15) on channel 2; nothing asks for a second stream. Each player's
    // voice bank is its character's, in the voice slot of its index.
    EXPECT_EQ(soundSystem->streams[0].preparedId, 3);
    EXPECT_EQ(soundSystem->streams[1].preparedId, 11);
    EXPECT_EQ(soundSystem->streams[2].preparedId, 15);
    EXPECT_EQ(soundSystem->streams[4].preparedId, -1);
    for (int p = 0; p < 2; ++p) {
        const MatchEntry& e = matchSettings.entries[p];
        EXPECT_EQ(soundSystem->voiceBanks[p].bankId, e.character + ((e.options & 1) ? 24 : 0)) << p;
    }

    // Trophies: the scripted player (user1, the main user) gets its match record's events,
    // then event 1 with 0 for the classic rule, then the played-match step; nothing for the
    // computer, nothing network-only, and the flow reports no statistics keys.
    const uint64_t user = UserIdManagerWin::user1();
    const auto* record = manager->getGameRecordB(0);
    ASSERT_NE(record, nullptr);
    std::vector<TrophyRecorder::Event> expected;
    const uint32_t* v = record->counters;
    expected.push_back({user, 38, static_cast<int32_t>(v[0])});
    for (int k = 0; k < 5; ++k) expected.push_back({user, 6 + k, static_cast<int32_t>(v[1 + k])});
    expected.push_back({user, 23, static_cast<int32_t>(v[6])});
    static constexpr int kIfAbove0[8] = {11, 12, 13, 17, 26, 29, 32, 35};
    for (int k = 0; k < 8; ++k)
        if (static_cast<int32_t>(v[7 + k]) > 0) expected.push_back({user, kIfAbove0[k], static_cast<int32_t>(v[7 + k])});
    expected.push_back({user, 1, 0});
    expected.push_back({user, 2, -1});
    EXPECT_TRUE(trophies.events == expected) << "got " << trophies.events.size() << " events, expected "
                                             << expected.size();
    EXPECT_TRUE(trophies.keys.empty());

    scene->menu.chosen = 7;
    ASSERT_TRUE(runUntilScene(SceneId::CharacterSelect, 60));
}

// The match scene with the game's sound system on the offline mixer (what a player would hear,
// rendered into a buffer) and the generated voice banks.
class HeardMatch : public DrawnSceneFixture {
protected:
    void SetUp() override
    {
        audioSetOfflineMode(true);
        DrawnSceneFixture::SetUp();
        soundSystem = new SoundSystemXAudio2;
        soundSystem->init();
        soundVoicesMuted = false;
        savedDecoration = playerTable.entries[0].game.decoration[kDecorationClassic];
    }
    void TearDown() override
    {
        DrawnSceneFixture::TearDown();
        playerTable.entries[0].game.decoration[kDecorationClassic] = savedDecoration;
        soundSystem->term();
        delete soundSystem;
        soundSystem = nullptr;
        audioSetOfflineMode(false);
    }
    // The loudness of the next `frames` sample frames of the mix.
    static double loudness(uint32_t frames)
    {
        std::vector<float> out(frames * 2);
        audioMixRender(out.data(), frames);
        double sum = 0;
        for (float v : out) sum += double(v) * v;
        return std::sqrt(sum / double(out.size()));
    }
    DecorationSetting savedDecoration{};
};

// Player 1 chose its character's alternative voice at character select, player 2 did not:
// each player's voices are heard from the bank the scene loaded for it, whichever way the
// match asks for them (the voice queue, the rules engine's character voices).
TEST_F(HeardMatch, APlayersChosenVoiceAnswersItsCues)
{
    playerTable.entries[0].game.decoration[kDecorationClassic].voicesOn = 1;
    matchSetupLocal(1, 2, 0);
    matchSettings.entries[0].character = 3;
    matchSettings.entries[0].options |= 1;
    matchSettings.entries[1].character = 5;
    matchSettings.entries[1].options &= static_cast<uint16_t>(~1u);
    ASSERT_TRUE(sceneSwitchStart(SceneId::Match2P));
    ASSERT_TRUE(runUntilState(Nubi::Main::SceneState::Play, 600));
    auto* match = dynamic_cast<Nubi::P2P::cNubi2P*>(Nubi::Main::inGameScene);
    ASSERT_NE(match, nullptr);
    Nubi::Manager* manager = match->getManager();
    ASSERT_NE(manager, nullptr);
    EXPECT_EQ(soundSystem->voiceBanks[0].bankId, 3 + 24) << "the alternative voice of character 3";
    EXPECT_EQ(soundSystem->voiceBanks[1].bankId, 5);
    // Quiet: no music, and what the start call played has rung out.
    manager->musicStop();
    for (int slot = 0; slot < 2; ++slot) soundSystem->stopVoice(slot, soundSystem->voiceChannels[slot].cue);
    loudness(48000);
    ASSERT_LT(loudness(4800), 1e-4) << "the mix is quiet before the voices";

    struct Row {
        const char* what;
        int slot;
        int voice;
        bool queued;
    };
    const Row rows[] = {
        {"player 1's win voice, queued", 0, 32, true},
        {"player 1's all-clear voice from the rules engine", 0, 27, false},
        {"player 2's lose voice, queued", 1, 33, true},
        {"player 2's chain voice from the rules engine", 1, 28, false},
    };
    const int banks[2] = {3 + 24, 5};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        if (r.queued) {
            ASSERT_TRUE(manager->queueVoice(r.slot, r.voice));
            manager->stepVoiceQueue();
        } else {
            Nubi::voicePlayCharacter(r.slot, r.voice);
        }
        const SoundSystemXAudio2::VoiceChannel& channel = soundSystem->voiceChannels[r.slot];
        EXPECT_NE(channel.serial, kSoundNoSerial) << "a bank answered the cue";
        EXPECT_EQ(channel.cue, (banks[r.slot] + 1) * 1000 + r.voice);
        EXPECT_EQ(channel.bankSlot, r.slot) << "the slot's own bank speaks";
        EXPECT_GT(loudness(4800), 1e-3) << "the voice is heard";
        soundSystem->stopVoice(r.slot, channel.cue);
        for (int i = 0; i < 2 && manager->getVoiceQueueCount() > 0; ++i) manager->stepVoiceQueue();
        loudness(4800);
    }
}

} // namespace
} // namespace recorded_set_test
