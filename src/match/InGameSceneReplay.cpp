#include "match/InGameScene.h"

#include "match/MatchDialog.h"
#include "match/MatchSetup.h"
#include "match/NubiManager.h"
#include "match/ReplayPlayer.h"
#include "match/LiveReplayPort.h"
#include "match/ReplayRecord.h"
#include "online/MatchSettings.h"
#include "runtime/FileArchive.h"
#include "runtime/Input.h"
#include "runtime/SceneId.h"

// The match scene's side of replays: which scene records, where the recorder and the player
// are told that a match, a game or a set begins or ends, and the start of the save flow.

namespace Nubi::Main {

namespace {

constexpr uint32_t kArchiveFailed = 0xFFFFFFFFu;
// Entry-screen markers above this come from screens whose matches are not recorded.
constexpr uint8_t kLastRecordedEntryScreen = 4;

Replay::Record* recorder() { return Replay::Record::instance(); }

Replay::Player* player()
{
    Replay::Player* p = Replay::replayPlayer;
    return p && p->valid ? p : nullptr;
}

} // namespace

void Base::createReplayWorks()
{
    Replay::setReplayPort(&Replay::liveReplayPort());
    if (matchKind == MatchKind::Replay) {
        const uint32_t archive = fileOpenArchive("nubi/nubi2P/nubi2P.narc", 0, true);
        auto* p = new Replay::Player(this, archive);
        if (archive != kArchiveFailed) fileCloseArchive(archive);
        uint32_t size = 0;
        const uint8_t* block = Replay::replayToPlay(&size);
        if (!p || !p->start(block, size)) {
            // A refused replay is never played: the player takes the scene back to where
            // the replay was chosen, and the scene does nothing more.
            setState(SceneState::Left);
            return;
        }
        // The replay decides the match.
        playerCount = matchSettings.playerCount;
        sceneKind = matchSettings.sceneKind;
        matchKind = matchSettings.matchKind;
        localSlot = matchSettings.localSlot;
        return;
    }
    if (sceneKind == SceneKind::Endless) {
        // A single play always runs as two players: the human and the seat its opponents
        // take, empty until the first one comes.
        matchSettings.playerCount = 2;
        playerCount = 2;
        matchSettings.entryScreen = 2;
        return;
    }
    if (matchSettings.entryScreen <= kLastRecordedEntryScreen && !Replay::replayPlayer) {
        new Replay::Record(this);
        ReplayDlg::createMatchDialog(this);
    }
}

bool Base::replayGameBegin()
{
    if (Replay::Player* p = player()) {
        if (newMatch) p->applySetWins(*manager);
        p->beginGame(*manager);
        return true;
    }
    if (Replay::Record* r = recorder()) {
        if (newMatch) r->beginMatch();
        else r->beginGame();
    }
    return false;
}

void Base::replaySeedChosen()
{
    if (Replay::Record* r = recorder(); r && r->hasOpenGame()) r->setGameSeed(manager->getSeed());
}

void Base::replayEntriesFinal()
{
    if (player()) return;
    if (Replay::Record* r = recorder()) r->snapshotEntries();
}

void Base::replayRuleOptionsFinal()
{
    if (player()) return;
    if (Replay::Record* r = recorder()) r->storeRuleOptions();
}

void Base::replayPlayStart()
{
    if (Replay::Player* p = player()) {
        p->playStart(*manager);
        onReplayPlaybackStart();
    }
}

bool Base::replayPlayCheck()
{
    Replay::Player* p = player();
    if (!p) return false;
    if (p->isSeekRequested()) {
        // The game is played again from its start up to the seek's target.
        manager->stop();
        exitReason = ExitReason::GoOn;
        setState(SceneState::Leaving);
        return true;
    }
    if (p->gameIndex >= p->gameCount) {
        // Nothing left to play: the match ends where the recording ended.
        manager->stop();
        manager->markSetDecided();
        setState(SceneState::GameEnd);
        return true;
    }
    return false;
}

void Base::replayGameEnd()
{
    if (Replay::Player* p = player()) {
        p->endGame();
        return;
    }
    if (Replay::Record* r = recorder(); r && r->hasOpenGame()) r->endGame();
}

void Base::replaySetDecided()
{
    if (player()) return;
    if (Replay::Record* r = recorder()) r->finish();
}

bool Base::replayPlayedLastGame() const
{
    const Replay::Player* p = player();
    return p && p->hasPlayedLastGame();
}

bool Base::replayShownToTheEnd() const
{
    const Replay::Player* p = player();
    return p && p->hasPlayedLastGame() && p->hasDataEnded();
}

void Base::replayStartSave()
{
    const int slot = sceneKind == SceneKind::Roster ? matchLeadInputSlot() : ::menuInputPlayer;
    Replay::ReplayBase* flow = player();
    if (!flow) flow = recorder();
    if (flow && !flow->beginSaveFlow(true, slot)) flow->showSaveFailure(slot);
}

bool Base::replaySaveBusy() const
{
    if (const Replay::Player* p = player()) return p->isSaving();
    if (const Replay::Record* r = recorder()) return r->isSaving();
    return false;
}

void Base::replayStopPlayback()
{
    Replay::Player* p = player();
    if (!p) return;
    // The history stops following the player first: it must not act on the play that stops.
    onReplayPlaybackStop();
    p->stopPlaying();
}

void Base::replayPauseMenu(bool open)
{
    if (Replay::Player* p = player()) {
        p->setPauseMenuOpen(open);
        return;
    }
    if (Replay::Record* r = recorder()) {
        if (open) r->pauseBegin();
        else r->pauseEnd();
    }
}

} // namespace Nubi::Main
