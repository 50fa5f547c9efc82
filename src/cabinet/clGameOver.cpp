/*
 * Ends a paid play through a state table that update() steps once a frame; the layout and music
 * are already set up by the constructor. The fades and the show state last until they are done,
 * while the other states do their work in one frame and move on. The order matters: the uploads
 * and the backup save both read arcadePlayState, so it is reset only in the last state, just
 * before the change to the title. No wait on networking is unbounded, and a missing layout,
 * network manager or online client skips its part instead of stopping the sequence.
 */
#include "cabinet/clGameOver.h"

#include "match/InGameScene.h"

#include "graphic/Fade.h"
#include "graphic/Flitmark/Cast.h"
#include "graphic/Flitmark/Layer.h"
#include "graphic/FlitmarkCastOps.h"
#include "graphic/FlitmarkPrjScene.h"
#include "graphic/FlitmarkScenePlayer.h"
#include "kesto/gs/GsMain.h"
#include "online/ArcadePlayState.h"
#include "online/BackupRecords.h"
#include "online/GameSettings.h"
#include "online/KestoManager.h"
#include "online/NetworkManager.h"
#include "online/ServerDataDocuments.h"
#include "platform/vyn/Vyn.h"
#include "runtime/Input.h"
#include "runtime/Scene.h"
#include "runtime/SceneId.h"
#include "runtime/SoundSystemXAudio2.h"

namespace {

constexpr const char* kArchive = "common/vyn3_gameover.narc";
constexpr uint32_t kDecideOrStart = 0x01 | 0x08;
constexpr uint16_t kFadeInFrames = 16;
constexpr float kFadeOutStep = 0.53333f;  // to white in 30 frames
constexpr int kMusicFadeFrames = 30;

// A missing manager counts as stopped. The idle phase alone is not enough: objects[0] must be gone
// as well.
bool networkStopped()
{
    NetworkManager* manager = networkManager;
    return !manager || (manager->phase == NetworkManager::kPhaseIdle && manager->objects[0] == nullptr);
}

} // namespace

TaskBase* clGameOver::create(TaskBase* parent) { return new clGameOver(parent); }

clGameOver::clGameOver(TaskBase* parent) : TaskBase(1, parent) { load(); }

clGameOver::~clGameOver() { delete layout_; }

void clGameOver::load()
{
    layout_ = new FlitmarkPrjScene();
    layout_->loadFromPath(this, "vyn3_gameover", kArchive, 0, 1);
    // Player id 0 is a guest, who has no card to show.
    if (arcadePlayState.cardPlayer.playerId == 0) {
        if (FlitmarkScenePlayer* player = layout_->player()) {
            const Flitmark::CastHandle kard = flitFindCast(player->findLayer("gameover"), "kard");
            if (kard) kard->setHidden(1);
        }
    }
    soundPlayBgm(kMusic);
}

bool clGameOver::layoutEnded() const
{
    // A missing layout has nothing to wait for.
    FlitmarkScenePlayer* player = layout_ ? layout_->player() : nullptr;
    return !player || player->isAnimationEndAll();
}

void clGameOver::queueUploads()
{
    // Without an online client nothing is queued and the ending simply goes on.
    KestoManager* manager = kestoManager;
    if (!manager || !manager->gsClient) return;
    const CardPlayerRecord& card = arcadePlayState.cardPlayer;
    // A slot still busy (the save after the last match) keeps the end save waiting for it.
    if (card.playerId != 0) manager->uploadSavedataEnd(card);
    if (manager->slotFree(KestoManager::kSlotData)) {
        // A return of 0 means the request was taken; only then is the slot given its handler, so a
        // refused request leaves it free.
        if (manager->gsClient->requestDataSave(KestoManager::kSlotData, buildCollectionsDocument(arcadePlayState)) == 0)
            manager->setSlot(KestoManager::kSlotData, requestDoneWhenFinished, manager);
    }
}

void clGameOver::update()
{
    switch (state_) {
    case kUpload:
        if (networkManager && networkManager->phase != NetworkManager::kPhaseIdle) networkManager->disconnect();
        queueUploads();
        state_ = kFadeIn;
        return;
    case kFadeIn:
        if (fadeStepIn(kFadeInFrames)) state_ = kShow;
        return;
    case kShow: {
        // Networking that never stops must not keep the play from ending.
        if (!networkStopped() && ++stopWait_ < kStopWaitFrames) return;
        const uint32_t trigger = Input::inputPlayerStates[0].trigger;
        // Decide or start skips the rest of the layout, but only once the network wait above has
        // let go.
        if (layoutEnded() || (trigger & kDecideOrStart) != 0) {
            state_ = kFadeOut;
            soundStreamChannelFadeOut(0, kMusicFadeFrames);
        }
        return;
    }
    case kFadeOut:
        if (fadeStep(kFadeOutStep)) state_ = kEndPlay;
        return;
    case kEndPlay: {
        const VynPlayRecord record{{currentGameSettings().platformAccounting, 101}, 1};
        uint8_t out[16] = {};
        Sequence_endPlay(&record, out);
        // Reads the continued flag, so it has to run before kLeave resets the play record.
        backupSaveRecords(!arcadePlayState.hasFlag(ArcadePlayState::kContinued));
        state_ = kLeave;
        return;
    }
    case kLeave:
        if (KestoManager* manager = kestoManager) {
            manager->uploadCabinetProperties();
            manager->currentUserId = 0;
        }
        arcadePlayState.reset();
        Nubi::Main::arcadeEndPlay();
        sceneChangeUnwind(SceneId::Title);
        state_ = kLeave + 1;  // the scene change kills the task; nothing more is done
        return;
    default:
        return;
    }
}
