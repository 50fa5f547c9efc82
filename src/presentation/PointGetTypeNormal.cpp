/*
 * Shows how a match was finished, the network reward, or the score and win count of single arcade
 * play, by layout kind. The constructor picks the scene and the one layer to watch, writes its
 * numbers and hides the player; opening and closing are left to the base class. Once shown, update
 * loops the single-play scene, sounds a new record once and decides when the display is ready to
 * close. Set matches pass through at once, others wait for the timer or, with manual close, for a
 * skip.
 */
#include "presentation/PointGetTypeNormal.h"

#include "graphic/Flitmark/Cast.h"
#include "graphic/Flitmark/Layer.h"
#include "graphic/FlitmarkCastMessage.h"
#include "graphic/ResFlitmarkProject.h"
#include "match/NubiManager.h"
#include "online/ArcadePlayState.h"
#include "online/MatchSettings.h"
#include "presentation/ResultResourceCache.h"
#include "presentation/WinDialogue.h"
#include "runtime/SoundSystemXAudio2.h"

#include <cstring>

namespace Nubi::PointGetNormal {

// Points at the display built last; a display clears it on destruction only if it still points
// there, so an older one cannot wipe out a newer one.
PointGetTypeNormal* pointGetTypeNormalInstance = nullptr;

namespace {

bool singlePlay() { return (arcadePlayState.flags & ArcadePlayState::kSingleMode) != 0; }

int setLength() { return managerInstance ? managerInstance->getSetsToWin() : 0; }

} // namespace

// Kind 1 splits by value: 1 gives frame 0, any other value frame 1, the one frame whose number the
// constructor also writes. Kind 1 with value 7 thus poses frame 1 and shows 7.
int PointGetTypeNormal::finishPattern(int kind, int value)
{
    switch (kind) {
    case 1: return value != 1 ? 1 : 0;
    case 2: return 3;
    case 3: return 2;
    case 4: return 5;
    default: return 0;
    }
}

PointGetTypeNormal::PointGetTypeNormal(TaskBase* owner, int layoutKind, bool localWon, int winStreak)
    : PointGet(owner, layoutKind, localWon, kDone), winStreak_(winStreak), manualClose_(pointGetManualClose() ? 1 : 0)
{
    pointGetTypeNormalInstance = this;
    const bool single = layoutKind == 4;
    project_ = P2P::resultLayoutProject(this, P2P::kResultPointLayout, 1,
                                        single ? "nubi/result/result_05/result_05.narc" : "nubi/result/result_02/result_02.narc");
    buildPlayer(single ? "result_05" : "result_02");
    if (!player_) return;
    // The finish and reward layouts share one scene: only the one this display shows is seen.
    if (layoutKind != 4)
        if (Flitmark::LayerHandle other = player_->findLayer(layoutKind == 1 ? "finish" : "reward")) other->setHidden(true);
    if (layoutKind == 0) {
        // showNumber looks for its cast in watchedLayer_, so each branch sets the layer before it
        // writes a number.
        watchedLayer_ = "finish";
        const int kind = managerInstance ? managerInstance->getFinishKind() : 0;
        const int value = managerInstance ? managerInstance->getFinishChain() : 0;
        const int pattern = finishPattern(kind, value);
        player_->applyAnimationPose(player_->findLayer("finish"), "pattern", true, static_cast<float>(pattern));
        if (pattern == 1) showNumber("num_info_rensa", "%d", value);
    } else if (layoutKind == 1) {
        watchedLayer_ = "reward";
    } else {
        watchedLayer_ = "result05";
        // Capped to the eight digits of the format, which also keeps the value within int: 12345
        // shows as 00012345.
        const uint32_t score = arcadePlayState.saScore > 99999999u ? 99999999u : arcadePlayState.saScore;
        showNumber("num_score", "%08d", static_cast<int>(score));
        const bool record = isNewRecord(arcadePlayState);
        Flitmark::LayerHandle layer = player_->findLayer("result05");
        if (Flitmark::CastHandle mark = layer ? layer->findCast("new_score") : Flitmark::CastHandle()) mark->setHidden(!record);
        // Held between 0 and 999, so a count of 1200 shows as 999; winStreak() still returns the
        // uncapped count.
        showNumber("num_kachinuki", "%d", winStreak_ > 999 ? 999 : (winStreak_ < 0 ? 0 : winStreak_));
    }
    // Hidden last, after the pose: a hidden player is not updated and the pose would not reach its
    // casts.
    player_->setVisible(false);
    watch(watchedLayer_, 1, false);
}

PointGetTypeNormal::~PointGetTypeNormal()
{
    if (pointGetTypeNormalInstance == this) pointGetTypeNormalInstance = nullptr;
    for (FlitmarkCastMessage*& text : texts_) {
        delete text;
        text = nullptr;
    }
}

bool PointGetTypeNormal::isNewRecord(const ArcadePlayState& play)
{
    return play.currentBeatsBest();
}

// Fills the first free of two text slots and does nothing once both are taken. A missing cast uses
// up no slot.
void PointGetTypeNormal::showNumber(const char* castName, const char* format, int value)
{
    Flitmark::LayerHandle layer = player_ ? player_->findLayer(watchedLayer_) : Flitmark::LayerHandle();
    Flitmark::CastHandle cast = layer ? layer->findCast(castName) : Flitmark::CastHandle();
    if (!cast) return;
    FlitmarkCastMessage*& slot = texts_[texts_[0] ? 1 : 0];
    if (slot) return;
    slot = new FlitmarkCastMessage(this, 11);
    if (!slot) return;
    slot->attachCast(cast, true);
    slot->loadFontArchive(false);
    slot->setTextF(format, value);
    slot->refresh();
}

void PointGetTypeNormal::update()
{
    if (state_ != kShown) return;
    if (singlePlay() && player_) {
        Flitmark::LayerHandle layer = player_->findLayer(watchedLayer_);
        const char* current = layer ? layer->getCurrentAnimationName() : nullptr;
        // Started only when another animation, or none, is current; doing it each frame would
        // start the loop over and over.
        if (!current || std::strcmp(current, "loop") != 0) player_->playAnimationAllByName("loop", false);
        if (!recordSoundPlayed_ && isNewRecord(arcadePlayState)) {
            recordSoundPlayed_ = 1;
            soundPlaySe(kRecordSound);
        }
    }
    // A match of several sets skips the minimum time and the timer: the first shown update already
    // makes it ready to close.
    if (setLength() > 1) {
        state_ = kReadyToClose;
        return;
    }
    if (minimumTime_ > 0) --minimumTime_;
    // With manual close the timer is not even counted. Otherwise the state changes on update 241,
    // or 601 in single play.
    if (!manualClose_ && ++displayTimer_ > (singlePlay() ? kAutoCloseSingle : kAutoClose)) state_ = kReadyToClose;
}

void PointGetTypeNormal::skip()
{
    // The skip itself takes effect inside skipStep; a refused sound does not undo it.
    if (skipStep() && P2P::resultSkipSoundAllowed()) soundPlaySe(kSkipSound);
}

} // namespace Nubi::PointGetNormal
