#pragma once

#include <cstdint>

// A small state machine whose states are described by member operations of its owner: each
// state has an update handler (once a frame while current), an enter handler (when it becomes
// current, optionally after a delay of frames) and a leave handler (when it stops being
// current). Screens define their states in their constructor, switch with setState from their
// handlers and input callbacks, and call step once a frame.
//
// Handlers are plain functions over the owner; `MemberStateMachine::bind<&Owner::op>()` makes
// one from a member operation. State records live inside the machine, so defining and
// switching states never allocates. It stays in runtime/ rather than lobby/: the match's win
// dialogue runs on it too, and presentation sits below the lobby.
class MemberStateMachine {
    // The class that declares a member operation.
    template <typename T>
    struct ClassOf;
    template <typename C, typename R>
    struct ClassOf<R (C::*)()> {
        using Type = C;
    };
    template <auto Member>
    using OwnerOf = typename ClassOf<decltype(Member)>::Type;

public:
    using Handler = void (*)(void* owner);
    static constexpr int kCapacity = 48;

    MemberStateMachine(void* owner, int stateCount);
    MemberStateMachine(const MemberStateMachine&) = delete;
    MemberStateMachine& operator=(const MemberStateMachine&) = delete;

    // Define (or redefine) a state; each handler may be null. Indices outside 0..stateCount-1
    // are ignored.
    void define(int index, Handler update, Handler enter, Handler leave, int32_t enterDelay = 0);
    // Switch to state n: the current state's leave handler, then n's enter handler (or its
    // delay). Switching to the current state does nothing. An index that is not a defined
    // state is refused and the machine stays where it is. Returns the current index after the
    // call (an enter handler may have switched again).
    int32_t setState(int32_t n);
    // The per-frame step: a pending delayed enter counts down (and runs its handler when it
    // reaches 0), otherwise the current update handler runs.
    void step();

    int32_t current() const { return current_; }
    int32_t previous() const { return previous_; }
    int32_t stateCount() const { return stateCount_; }

    // The handler that calls a member operation of the owner class. For an operation that
    // the owner inherits, name the owner class as well (bind<&Screen::op, Screen>()): the
    // machine holds the owner as the class it was given as, and only from that class can the
    // pointer be moved onto the base that declares the operation.
    template <auto Member, class Owner = OwnerOf<Member>>
    static Handler bind()
    {
        return [](void* owner) { (static_cast<Owner*>(owner)->*Member)(); };
    }

private:
    struct State {
        Handler update = nullptr;
        Handler enter = nullptr;
        Handler leave = nullptr;
        int32_t enterDelay = 0;
        int32_t enterCountdown = 0;
        bool defined = false;
    };

    void* owner_ = nullptr;
    int32_t stateCount_ = 0;
    int32_t current_ = -1;
    int32_t previous_ = -1;
    Handler currentUpdate_ = nullptr;
    State* currentState_ = nullptr;
    bool enterPending_ = false;
    State states_[kCapacity];
};
