#pragma once

// Scene 6 through the scene switcher, headless, with its presentation and a silent sound
// system (the tests of the endless scene share it).

#include "online/ArcadePlayState.h"
#include "graphic/DrawList.h"
#include "match/InGameSceneFixture.h"
#include "match/MatchSetup.h"
#include "match/NubiManager.h"
#include "match/Player.h"
#include "platform/SysThread.h"
#include "rules/NubiFieldBase.h"
#include "runtime/FileArchive.h"
#include "runtime/PlayerTable.h"
#include "runtime/ResDat.h"
#include "runtime/Scene.h"
#include "runtime/SoundSystemXAudio2.h"
#include "solo/TokoPlayerLoadAsync.h"
#include "solo/cNubiToko.h"
#include "support/ScopedCabinetFolder.h"

#include <gtest/gtest.h>

#include <cstring>

namespace endless_scene_fixture {

class EndlessSceneFixture : public ::testing::Test, protected SwitchedSceneFixture {
protected:
    void SetUp() override
    {
        fileSystemInit();
        resDatSystemInit();
        soundSystem = new SoundSystemXAudio2;
        soundSystem->init();
        startSystems();
        // Finished background reads are delivered before the task pass, as the frame loop does.
        // The frames here run unpaced, hundreds a second, and a reader thread on a busy machine
        // can take longer than a test's frame limit: while the opponent's reads are out, a
        // frame waits for them (up to 5 s), as 16-ms frames give them time in the game.
        beforeTasks = [] {
            drawListClearHeads();
            Nubi::P2P::TokoPlayerLoadAsync* l = loader();
            for (int waited = 0; l && l->getState() == Nubi::P2P::TokoPlayerLoadAsync::kLoading && l->isReading() &&
                                 waited < 5000;
                 ++waited) {
                sysSleepMs(1);
                filePumpRequests();
            }
            filePumpRequests();
        };
        arcadePlayState.reset();
        std::memset(playerTable.entries[0].game.endlessRecords, 0, sizeof playerTable.entries[0].game.endlessRecords);
    }
    void TearDown() override
    {
        stopSystems();
        drawListClearHeads();
        delete soundSystem;
        soundSystem = nullptr;
        resDatSystemTerm();
        fileSystemTerm();
        matchSettings = MatchSettings{};
        arcadePlayState.reset();
    }

    // Endless play of a rule as the character select leaves it, the human slot played by a
    // computer so that nothing needs pressing.
    static void setUpRun(int rule)
    {
        matchSetupSingle(rule);
        MatchEntry& human = matchSettings.entries[0];
        human.slotFlags = static_cast<uint16_t>((human.slotFlags & ~kSlotComputerMask) | (1 << kSlotComputerShift));
        matchSettings.playerCount = 2;
    }

    static Nubi::P2P::cNubiToko* scene() { return dynamic_cast<Nubi::P2P::cNubiToko*>(Nubi::Main::inGameScene); }

    static Nubi::P2P::TokoPlayerLoadAsync* loader()
    {
        for (TaskBase* t = scene() ? scene()->firstChild : nullptr; t; t = t->nextSibling)
            if (auto* l = dynamic_cast<Nubi::P2P::TokoPlayerLoadAsync*>(t)) return l;
        return nullptr;
    }

    // The opponent in play loses at once (a computer match would take minutes).
    // The opponent has slid in and joined: it plays from its creation, but its field's turns
    // begin as it joins.
    static bool opponentJoined()
    {
        const Nubi::Player::NubiPlayerBase* p = scene()->getManager()->getMatchPlayer(1);
        const Nubi::Field::NubiFieldBase* f = p ? p->getFieldConst() : nullptr;
        return f && (f->isPieceMachineEnabled() || f->isChainMachineActive());
    }

    bool defeatOpponent()
    {
        if (!runUntil([] { return loader() && loader()->getState() == Nubi::P2P::TokoPlayerLoadAsync::kPlaying &&
                                  opponentJoined(); },
                      60 * 20))
            return false;
        scene()->getManager()->getMatchPlayer(1)->loseField();
        return true;
    }

    // The human loses the run in play, and its record screen (the count shown) is pressed
    // through.
    bool loseRunAndPassTheRecord()
    {
        scene()->getManager()->getMatchPlayer(0)->loseField();
        if (!runUntil([] { return scene()->isEnded(); }, 60 * 20)) return false;
        if (!runUntilState(Nubi::Main::SceneState::RecordScreen, 60 * 30)) return false;
        return runUntil([this] {
            if (frame_ % 20 == 0) pressOnce(menuInputPlayer, ::Input::kButtonKey0);
            return scene()->state != Nubi::Main::SceneState::RecordScreen;
        }, 60 * 20);
    }

    // The same, and the run is played again from the result menu, up to the fade that brings
    // the new run in.
    bool loseRunAndPlayAgain()
    {
        if (!loseRunAndPassTheRecord()) return false;
        if (!runUntilStatePassingResults(Nubi::Main::SceneState::Menu, 60 * 30)) return false;
        scene()->menu.chosen = 1;  // play again
        return runUntil([] { return scene()->state == Nubi::Main::SceneState::FadeIn; }, 60 * 20);
    }

    ScopedCabinetFolder cabinet_;
};


} // namespace endless_scene_fixture
