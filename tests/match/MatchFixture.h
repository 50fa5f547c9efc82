#pragma once

#include "match/MatchSound.h"
#include "match/NubiManager.h"
#include "match/Player.h"
#include "match/MatchSetup.h"
#include "rules/GameMode.h"
#include "rules/MatchServices.h"
#include "runtime/FileArchive.h"
#include "runtime/PlayerTable.h"
#include "runtime/ResDat.h"
#include "runtime/SceneId.h"
#include "runtime/TaskBase.h"
#include "runtime/Random.h"

#include "support/TempAssetRoot.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

// What the manager asked of the sound front end, in order.
class RecordingSound : public Nubi::MatchSound {
public:
    void channelPlay(int c) override { log.push_back("play" + std::to_string(c)); paused[c] = false; }
    void channelRelease(int c) override
    {
        log.push_back("release" + std::to_string(c));
        paused[c] = false;
        countdown[c] = 0;
    }
    void channelFadeIn(int c, int f) override
    {
        log.push_back("fadeIn" + std::to_string(c) + ":" + std::to_string(f));
        paused[c] = false;
        countdown[c] = 0;
    }
    void channelFadeOut(int c, int f) override
    {
        log.push_back("fadeOut" + std::to_string(c) + ":" + std::to_string(f));
        countdown[c] = f;
    }
    void channelPause(int c) override
    {
        log.push_back("pause" + std::to_string(c));
        paused[c] = true;
    }
    bool isChannelPaused(int c) const override { return paused[c]; }
    int channelCountdown(int c) const override { return countdown[c]; }
    void setChannelCountdown(int c, int f) override { countdown[c] = f; }
    bool isVoiceBusy(int c) const override { return c >= 0 && c < 4 && voiceBusy[c]; }
    void playVoice(int c, int32_t cue) override { log.push_back("voice" + std::to_string(c) + ":" + std::to_string(cue)); }
    int32_t playSe(int32_t id) override
    {
        log.push_back("se" + std::to_string(id));
        return 1;
    }
    void stopSe(int32_t) override {}

    std::string joined() const
    {
        std::string s;
        for (const std::string& e : log) s += (s.empty() ? "" : " ") + e;
        return s;
    }

    std::vector<std::string> log;
    bool paused[5] = {};
    int countdown[5] = {};
    bool voiceBusy[4] = {};
};

// Sound effects allowed, so the manager's voice and win-sound paths run.
class OpenSoundGate : public Nubi::SoundGate {
public:
    bool isSeAllowed() override { return true; }
    int playSe(int) override { return 1; }
    void voicePlayCharacter(int slot, int voice) override { voices.push_back(slot * 100 + voice); }
    std::vector<int> voices;
};

class SceneStandIn : public TaskBase {
public:
    SceneStandIn() : TaskBase(0, nullptr) {}
};

// A match scene stand-in with a manager, a game mode and the players of the match settings.
class ManagerFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        playerTableClear();
        matchSettings = MatchSettings{};
        Nubi::setMatchSound(&sound);
        Nubi::setSoundGate(&gate);
        taskSystemInit();
        // The process-wide generator (collapse order, idle sprites, pre-built chains) starts
        // the same whatever ran before in this program.
        randSeed(1);
    }

    void TearDown() override
    {
        taskSystemTerm();
        Nubi::setMatchSound(nullptr);
        Nubi::setSoundGate(nullptr);
        matchSettings = MatchSettings{};
    }

    // Build a local match of `players` (classic unless rule 0) with every player created.
    void build(int players, int rule = 1, int sceneKind = SceneKind::Versus)
    {
        matchSetupLocal(rule, players, 0);
        matchSettings.sceneKind = sceneKind;
        adjustEntries();
        scene = new SceneStandIn();
        manager = new Nubi::P2P::ManagerDS(scene, rule, players);
        manager->setEffectDispatcher(&effects);
        manager->setCutInDisplay(&cutIns);
        manager->setSeed(99);
        if (rule == 1) new Nubi::GameMode::Nubi2Mode(scene);
        else new Nubi::GameMode::BlazeMode(scene);
        // The rule options give two games a set; the tests decide a set with one.
        manager->setGamesPerSet(1);
        manager->beginSet();
        manager->setupMatch();
    }

    // Change the entries after the local set-up, before the players are made.
    virtual void adjustEntries() {}

    Nubi::Player::NubiPlayerBase* player(int slot) { return manager->getMatchPlayer(slot); }

    // Put a player's field into its finished state as of a lose frame.
    void lose(int slot, uint32_t frame)
    {
        Nubi::Player::NubiPlayerBase* p = player(slot);
        ASSERT_NE(p, nullptr);
        p->getField()->setFieldState(Nubi::Field::kFieldFinished);
        p->loseFrame = frame;
    }

    RecordingSound sound;
    OpenSoundGate gate;
    Nubi::Effect::Null effects;
    Nubi::CutIn::Null cutIns;
    SceneStandIn* scene = nullptr;
    Nubi::Manager* manager = nullptr;
};

// A match on an asset root of its own that holds chain-seed pattern files for 3 to 5 colours,
// written by `seedFile`: the game mode reads them when the match is built, and the players'
// seeds drop what they hold.
class SeedRootFixture : public ManagerFixture {
protected:
    using SeedFile = std::vector<uint8_t> (*)(int colours);
    explicit SeedRootFixture(SeedFile seedFile) : seedFile_(seedFile) {}

    void SetUp() override
    {
        ManagerFixture::SetUp();
        fileSystemInit();
        resDatSystemInit();
        for (int c = 3; c <= 5; ++c) root.write("chain_seed/drop" + std::to_string(c) + ".dat", seedFile_(c));
    }
    void TearDown() override
    {
        // The game mode's pattern files are records of the resource list: the task tree (and
        // the mode with it) goes before the list is emptied.
        ManagerFixture::TearDown();
        resDatSystemTerm();
        fileSystemTerm();
    }

    // Run frames until a condition holds; the frames it took (limit + 1 when it never did).
    template <class Pred> int runUntil(Pred done, int limit)
    {
        for (int n = 0; n <= limit; ++n) {
            if (done()) return n;
            manager->update();
        }
        return limit + 1;
    }

    TempAssetRoot root;

private:
    SeedFile seedFile_;
};
