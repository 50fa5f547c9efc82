#include "runtime/MemberStateMachine.h"

MemberStateMachine::MemberStateMachine(void* owner, int stateCount)
    : owner_(owner), stateCount_(stateCount < 0 ? 0 : (stateCount > kCapacity ? kCapacity : stateCount))
{
}

void MemberStateMachine::define(int index, Handler update, Handler enter, Handler leave, int32_t enterDelay)
{
    if (index < 0 || index >= stateCount_) return;
    State& s = states_[index];
    s.update = update;
    s.enter = enter;
    s.leave = leave;
    s.enterDelay = enterDelay;
    s.enterCountdown = 0;
    s.defined = true;
}

int32_t MemberStateMachine::setState(int32_t n)
{
    if (n == current_) return current_;
    // A state nobody defined would leave the machine with no record to run: refuse it.
    if (n < 0 || n >= stateCount_ || !states_[n].defined) return current_;
    // The record is let go before its leave handler runs, so a leave handler that switches
    // does not run itself again without end.
    State* leaving = currentState_;
    currentState_ = nullptr;
    if (leaving && leaving->leave) leaving->leave(owner_);
    // The leave handler may itself have switched: what is current now becomes previous.
    previous_ = current_;
    State& next = states_[n];
    currentState_ = &next;
    current_ = n;
    currentUpdate_ = next.update;
    if (next.enterDelay != 0) {
        enterPending_ = true;
        next.enterCountdown = next.enterDelay;
        return current_;
    }
    enterPending_ = false;
    if (next.enter) next.enter(owner_);
    return current_;
}

void MemberStateMachine::step()
{
    if (!currentUpdate_) return;
    if (enterPending_) {
        if (--currentState_->enterCountdown <= 0) {
            enterPending_ = false;
            if (currentState_->enter) currentState_->enter(owner_);
        }
        return;
    }
    currentUpdate_(owner_);
}
