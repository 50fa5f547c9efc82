/*
 * Runs the result windows as a short table of steps, each with an operation that starts it and one
 * that is polled until it reports true. start() creates the windows and fills the table for the
 * sequence type, then runs the first start operation; poll() repeats the current wait each frame
 * and lets advanceStep() move on. The windows are tasks reached through handles, so every
 * operation allows for a window that does not exist.
 */
#include "presentation/ResultWindowManager.h"

#include "presentation/PointGet.h"
#include "presentation/PointGetTypeSetMatch.h"
#include "presentation/ResultResourceCache.h"
#include "presentation/WinDialogue.h"
#include "runtime/SceneId.h"

#include <initializer_list>

namespace Nubi::P2P {

ResultWindowManager* resultWindowManager = nullptr;

ResultWindowManager::ResultWindowManager(TaskBase* owner) : owner_(owner)
{
    resultWindowManager = this;
}

ResultWindowManager::~ResultWindowManager()
{
    // The dialogue gives up its parts while it still exists; the cached records are released only
    // after the windows have been killed.
    if (WinDialogue* d = dialogue()) d->releaseParts();
    killWindows();
    resultWindowsRelease();
    if (resultWindowManager == this) resultWindowManager = nullptr;
}

WinDialogue* ResultWindowManager::dialogue() const { return static_cast<WinDialogue*>(dialogue_.get()); }
PointGet* ResultWindowManager::pointDisplay() const { return static_cast<PointGet*>(point_.get()); }
PointGet* ResultWindowManager::setDisplay() const { return static_cast<PointGet*>(set_.get()); }

void ResultWindowManager::killWindows()
{
    for (TaskHandle* handle : {&dialogue_, &point_, &set_}) {
        if (TaskBase* task = handle->get()) TaskBase::kill(task);
        handle->reset();
    }
}

int ResultWindowManager::sequenceType(bool noResult, const ResultContext& context)
{
    if (noResult) return 0;
    return context.matchKind == MatchKind::Network && context.leagueMatch ? 7 : 2;
}

void ResultWindowManager::start(int type, const ResultContext& context)
{
    context_ = context;
    killWindows();
    for (Step& step : steps_) step = Step();
    done_ = 0;
    stepIndex_ = -1;
    currentWait_ = kNone;
    // Type 0 leaves the table empty, so advanceStep() finds no start operation and the sequence is
    // done before the first poll.
    if (type == 2 || type == 7) {
        dialogue_.set(winDialogueCreate(owner_, context.winnerCharacter, 12));
        point_.set(pointGetCreate(owner_, context.localWon, context.winStreak));
        steps_[0] = {kOpenDialogue, kWaitDialogue};
        if (type == 2) {
            steps_[1] = {kOpenPoint, kWaitPoint};
            // A set length of 2 or more uses all four steps; with 1 or 0 the close follows the
            // point display directly as the third step.
            if (context.setLength >= 2) {
                set_.set(new SetMatch::PointGetTypeSetMatch(owner_, context.localWon));
                steps_[2] = {kOpenSet, kWaitSet};
                steps_[3] = {kCloseAll, kWaitAllClosed};
            } else {
                steps_[2] = {kCloseAll, kWaitAllClosed};
            }
        } else {
            // The league display is opened and, during the wait, replaced by the normal one in the
            // same handle, so the second kOpenPoint opens a different window.
            steps_[1] = {kOpenPoint, kLeagueThenNormal};
            steps_[2] = {kOpenPoint, kWaitPoint};
            steps_[3] = {kCloseAll, kWaitAllClosed};
        }
    }
    done_ = advanceStep() ? 1 : 0;
}

// Returns true when the sequence is over, either after step 3 or at the first step without a start
// operation. The result of the start operation is ignored; only waits use it.
bool ResultWindowManager::advanceStep()
{
    const int old = stepIndex_;
    ++stepIndex_;
    // The index is signed: the first step follows -1.
    if (old >= kSteps - 1) {
        currentWait_ = kNone;
        return true;
    }
    const Step& step = steps_[stepIndex_];
    if (step.start == kNone) {
        currentWait_ = kNone;
        return true;
    }
    run(step.start);
    currentWait_ = step.wait;
    return false;
}

bool ResultWindowManager::poll(bool confirm)
{
    if (done_) return true;
    if (currentWait_ == kNone) {
        done_ = 1;
        return true;
    }
    confirm_ = confirm ? 1 : 0;
    // A finished wait starts the next step within the same poll, but the new wait is first tested
    // on the next one.
    if (run(currentWait_)) done_ = advanceStep() ? 1 : 0;
    return done_ != 0;
}

bool ResultWindowManager::closePanels()
{
    PointGet* point = pointDisplay();
    if (!point) return false;
    point->close();
    return true;
}

bool ResultWindowManager::run(Operation operation)
{
    WinDialogue* dialogueWindow = dialogue();
    PointGet* point = pointDisplay();
    PointGet* set = setDisplay();
    // A skipped dialogue carries over to the windows after it: they open in their end state
    // instead of playing their opening.
    const bool skipped = dialogueWindow && dialogueWindow->skipped();
    switch (operation) {
    case kNone:
        return true;
    case kOpenDialogue:
        if (dialogueWindow) dialogueWindow->setState(1);
        return false;
    case kWaitDialogue:
        if (!dialogueWindow || dialogueWindow->state() == 4) return true;
        if (confirm_ && (dialogueWindow->state() == 2 || dialogueWindow->state() == 3)) dialogueWindow->skip();
        return false;
    case kOpenPoint:
    case kOpenSet: {
        PointGet* window = operation == kOpenPoint ? point : set;
        if (!window) return false;
        if (skipped) window->openAtEnd();
        else window->open();
        return false;
    }
    case kWaitPoint:
    case kWaitSet: {
        PointGet* window = operation == kWaitPoint ? point : set;
        // A missing window counts as ready, otherwise the sequence would stop here for good.
        if (!window || window->isReadyToClose()) return true;
        if (confirm_ && window->canSkip()) window->skip();
        return false;
    }
    case kLeagueThenNormal:
        // Takes several polls: confirm may skip the league display, then it is closed, then killed
        // once done. The poll after that finds no window, creates the normal display and ends the
        // wait.
        if (point) {
            if (point->isDone()) {
                TaskBase::kill(point);
                point_.reset();
            } else if (point->isReadyToClose()) {
                point->close();
            } else if (confirm_ && point->canSkip()) {
                point->skip();
            }
            return false;
        }
        point_.set(pointGetCreateNormal(owner_, context_.localWon));
        return true;
    case kCloseAll:
        if (set) set->close();
        if (point) point->close();
        if (dialogueWindow) dialogueWindow->setState(5);
        return false;
    case kWaitAllClosed:
        // All windows were told to close together, so the slowest decides; the dialogue has closed
        // when its state goes from 5 to 6.
        return (!set || set->isDone()) && (!point || point->isDone()) && (!dialogueWindow || dialogueWindow->state() == 6);
    }
    return false;
}

} // namespace Nubi::P2P
