#include "lobby/InternetClubMatchingTask.h"

#include "graphic/Flitmark/Layer.h"
#include "lobby/InternetMatchingFace.h"
#include "lobby/InternetMenuStatics.h"
#include "menu/PopupLayer.h"

namespace {

uint8_t clubSearchArmed = 0;

} // namespace

void internetClubMatchingArm() { clubSearchArmed = 1; }
bool internetClubMatchingArmed() { return clubSearchArmed != 0; }

bool internetClubSearchStart(int32_t family)
{
    InternetMatchingFace* matching = internetMatchingFace();
    if (!matching) return false;
    matching->setMatchKind(1);
    matching->setRuleChoice(family);
    internetClubMatchingArm();
    return true;
}

bool internetClubSearchStart(int32_t family, bool ownsRoom)
{
    InternetMatchingFace* matching = internetMatchingFace();
    if (!matching) return false;
    matching->setRoomOwner(ownsRoom);
    return internetClubSearchStart(family);
}

InternetClubMatchingTask::InternetClubMatchingTask(TaskBase* parent, MessageManager* const* managers)
    : InternetMatchingTask(parent, managers)
{
    searchArmed = clubSearchArmed;
    clubSearchArmed = 0;
    if (Flitmark::LayerHandle index = popupFindLayer(scenePlayer, "index_matching")) {
        popupSetImageCell(index->findCast("index_matching_logo"), 1);
        popupSetImageCell(index->findCast("index_matching_logo_shadow"), 1);
    }
}

InternetClubMatchingTask::~InternetClubMatchingTask() = default;

int32_t InternetClubMatchingTask::failurePopup(int32_t code)
{
    switch (code) {
    case -14: return kPopupRoomClosed;
    case -15: return kPopupRoomFull;
    case -16: return kPopupPeerGone;
    case -21: return kPopupPeerLeft;
    default: return kPopupFailed;
    }
}

void InternetClubMatchingTask::stepMatching()
{
    InternetMatchingFace* matching = internetMatchingFace();
    const bool busy = matching && matching->isBusy();
    const bool objectBusy = matching && matching->isObjectBusy();
    switch (matchingState) {
    case kClubWait:
        if (busy) {
            countTimeOut();
            break;
        }
        if (!searchArmed && !searchStarted && matching && !matching->isSucceeded() &&
            (clubRuleFamily == 1 || clubRuleFamily == 2)) {
            // Reached with no search running and no peer linked: a club match's result menu
            // searches again in the club area it was played in. Without this the wait would
            // explain a failure that never happened. The search is this wait's own, so its
            // success counts.
            searchStarted = 1;
            if (internetClubSearchStart(clubRuleFamily)) {
                clubSearchArmed = 0;
                searchArmed = 1;
                countTimeOut();
                break;
            }
        }
        // The peer's profile is what the standby shows: a link without it is no match yet. The
        // link is this wait's own search's, or the one a club match kept to play again in the
        // room (its success is older than this wait, but it is the meeting the wait is for).
        if (matching && (searchArmed || matching->isLinkKept()) && matching->isSucceeded() &&
            matching->isPeerProfileReceived()) {
            matchingState = kClubLinked;
            break;
        }
        matchingState = kClubFailed;
        openPopup(failurePopup(matching ? matching->lastErrorCode() : 0));
        countTimeOut();
        break;
    case kClubLinked:
        leaveResult = 0;
        playInOut(false);
        matchingState = kClubIdle;
        return;
    case kClubCancel:
        // The object is left to finish its own work, but not for ever. A search still out is
        // called off at once: left to run, it could link the other cabinet after this one has
        // given up, and that cabinet would stand in a room nobody comes to.
        if (objectBusy && ++stallFrames < kWaitBoundFrames) return;
        // The time-out notice called the search off as it opened: nothing has searched since.
        if (matching && !calledOff) matching->cancelMatching();
        stallFrames = 0;
        matchingState = kClubCancelled;
        return;
    case kClubCancelled:
        if (objectBusy && ++stallFrames < kWaitBoundFrames) return;
        stallFrames = 0;
        leaveResult = -1;
        playInOut(false);
        matchingState = kClubIdle;
        return;
    default:
        return;
    }
    if (matchingState == kClubWait) boundWait();
}

void InternetClubMatchingTask::onPopupClosed(int32_t index, int32_t)
{
    const bool failure = index >= kPopupRoomClosed && index <= kPopupPeerLeft;
    if (index == kPopupTimeOut || failure || (index == kPopupFailed && matchingState == kClubFailed))
        matchingState = kClubCancel;
}

int32_t InternetClubMatchingTask::chooseMessage() { return clubRuleFamily == 2 ? 1 : 0; }

void InternetClubMatchingTask::leave(bool success)
{
    if (!inSequencer) {
        fadeOutOfScene();
        return;
    }
    if (success)
        replaceWith(kScreenClubStandby);
    else
        requestBack();
}
