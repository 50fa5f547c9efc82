/*
 * Pins down the order in which MemberStateMachine runs an owner's leave, enter and update
 * handlers. The owners define their states through bind, tests switch with setState and advance
 * with step, and the handlers append to a log that is compared as a string. A switch runs leave
 * and then enter at once, unless the new state has an enter delay, in which case later steps count
 * down to the enter. Further tests cover switches made inside handlers, refused states,
 * destruction and handlers inherited from a second base.
 */
#include <gtest/gtest.h>

#include <string>

#include "runtime/MemberStateMachine.h"

namespace member_state_machine_test {
namespace {

// An owner that writes every handler call into a log ("u1" update of 1, "e2" enter of 2,
// "l0" leave of 0) and can be told to switch from inside a handler.
struct Owner {
    MemberStateMachine machine{this, 4};
    std::string log;
    // A negative value leaves the handler passive; a state number makes it switch from inside.
    int switchOnEnter1 = -1;
    int switchOnLeave0 = -1;

    void u0() { log += "u0 "; }
    void u1() { log += "u1 "; }
    void u2() { log += "u2 "; }
    void e1()
    {
        log += "e1 ";
        // The log entry is written before the nested switch, so the handlers that switch runs
        // appear after this one.
        if (switchOnEnter1 >= 0) machine.setState(switchOnEnter1);
    }
    void e2() { log += "e2 "; }
    void e3() { log += "e3 "; }
    void l0()
    {
        log += "l0 ";
        if (switchOnLeave0 >= 0) machine.setState(switchOnLeave0);
    }
    void l1() { log += "l1 "; }
    void l2() { log += "l2 "; }

    // The delay applies to state 2 alone; 0 makes its enter run inside setState.
    explicit Owner(int delay2 = 0)
    {
        machine.define(0, MemberStateMachine::bind<&Owner::u0>(), nullptr, MemberStateMachine::bind<&Owner::l0>());
        machine.define(1, MemberStateMachine::bind<&Owner::u1>(), MemberStateMachine::bind<&Owner::e1>(),
                       MemberStateMachine::bind<&Owner::l1>());
        machine.define(2, MemberStateMachine::bind<&Owner::u2>(), MemberStateMachine::bind<&Owner::e2>(),
                       MemberStateMachine::bind<&Owner::l2>(), delay2);
        // State 3 has no update handler.
        machine.define(3, nullptr, MemberStateMachine::bind<&Owner::e3>(), nullptr);
    }
};

TEST(MemberStateMachine, ConstructionRunsNothingAndTheFirstSwitchRunsNoLeave)
{
    Owner o;
    EXPECT_EQ(o.machine.current(), -1);
    EXPECT_EQ(o.machine.previous(), -1);
    o.machine.step();
    EXPECT_EQ(o.log, "") << "no current state: nothing to step";
    EXPECT_EQ(o.machine.setState(1), 1);
    EXPECT_EQ(o.log, "e1 ");
    EXPECT_EQ(o.machine.previous(), -1);
}

TEST(MemberStateMachine, SwitchingToTheCurrentStateRunsNoHandler)
{
    Owner o;
    o.machine.setState(0);
    o.machine.setState(1);
    o.log.clear();
    EXPECT_EQ(o.machine.setState(1), 1);
    EXPECT_EQ(o.log, "");
    EXPECT_EQ(o.machine.previous(), 0) << "previous unchanged";
}

TEST(MemberStateMachine, SwitchRunsLeaveThenEnterThenUpdatesEachStep)
{
    Owner o;
    o.machine.setState(0);
    o.machine.step();
    o.machine.setState(1);
    o.machine.step();
    o.machine.step();
    // State 0 has no enter handler, so the log opens with its update. l0 and e1 come from setState
    // itself, before the next step.
    EXPECT_EQ(o.log, "u0 l0 e1 u1 u1 ");
    EXPECT_EQ(o.machine.previous(), 0);
}

TEST(MemberStateMachine, DelayedEnterRunsOnTheDthStepAndUpdateFromTheNext)
{
    struct Case {
        int delay;
        const char* log;
    };
    // With delay 3 the switch runs l1 at once, steps 1 and 2 run nothing, step 3 enters and step 4
    // updates. With delay 1 the first step enters and the other three update.
    const Case cases[] = {
        {1, "l1 e2 u2 u2 u2 "},
        {3, "l1 - - e2 u2 "},
    };
    for (const Case& c : cases) {
        Owner o(c.delay);
        o.machine.setState(1);
        o.log.clear();
        o.machine.setState(2);
        for (int i = 0; i < 4; ++i) {
            const size_t before = o.log.size();
            o.machine.step();
            // A step that logged nothing is marked with a dash, which makes silent steps countable
            // in the expected string.
            if (o.log.size() == before) o.log += "- ";
        }
        EXPECT_EQ(o.log, c.log) << "delay " << c.delay;
    }
}

TEST(MemberStateMachine, HandlersThatSwitchAgainLeaveTheLastState)
{
    Owner o;
    o.switchOnEnter1 = 2;
    o.machine.setState(0);
    o.log.clear();
    // The inner switch to 2 completes within e1, so by then state 1 is current and gets its leave.
    // The outer call must not put state 1 back, and returns 2.
    EXPECT_EQ(o.machine.setState(1), 2) << "the enter handler's switch wins";
    EXPECT_EQ(o.log, "l0 e1 l1 e2 ");
    EXPECT_EQ(o.machine.current(), 2);
    EXPECT_EQ(o.machine.previous(), 1);

    // A leave handler that switches: its target becomes previous of the final switch, and the
    // leave handler does not run again for its own switch.
    Owner p;
    p.switchOnLeave0 = 2;
    p.machine.setState(0);
    p.log.clear();
    // Here the inner switch enters 2, and the outer one still goes on to 1. State 2's leave
    // handler does not run, so no l2 stands between e2 and e1.
    EXPECT_EQ(p.machine.setState(1), 1);
    EXPECT_EQ(p.log, "l0 e2 e1 ");
    EXPECT_EQ(p.machine.previous(), 2);
}

TEST(MemberStateMachine, AStateWithoutUpdateIsNeverSteppedAndUndefinedStatesAreRefused)
{
    Owner o;
    o.machine.setState(3);
    o.log.clear();
    o.machine.step();
    o.machine.step();
    EXPECT_EQ(o.log, "");
    // The machine was built for 4 states, so 0 to 3 are valid. A refused switch returns the
    // unchanged current state, here 3.
    EXPECT_EQ(o.machine.setState(4), 3) << "beyond the state count";
    EXPECT_EQ(o.machine.setState(-1), 3);
    EXPECT_EQ(o.machine.setState(MemberStateMachine::kCapacity + 5), 3);
    EXPECT_EQ(o.log, "") << "a refused switch runs no handler";
}

// An owner whose leave handler writes outside it, so that the log outlives the machine.
struct OutsideLog {
    std::string* log;
    void leave() { *log += "leave "; }
};

TEST(MemberStateMachine, DestroyingTheMachineRunsNoLeave)
{
    std::string log;
    OutsideLog owner{&log};
    {
        MemberStateMachine machine(&owner, 2);
        machine.define(0, nullptr, nullptr, MemberStateMachine::bind<&OutsideLog::leave>());
        machine.define(1, nullptr, nullptr, nullptr);
        machine.setState(0);
        machine.setState(1);
        ASSERT_EQ(log, "leave ") << "a switch runs it";
        // Ends in state 0, which has a leave handler, so a destructor that ran it would add a
        // second entry. State 1 has none, and this switch logs nothing.
        machine.setState(0);
    }
    EXPECT_EQ(log, "leave ") << "destruction does not";
}

// An owner whose handler is declared in its second base class: the handler must run on that
// base part of the owner, not on the owner's first bytes.
struct Counter {
    int hits = 0;
    // Records the address the handler ran on, so the test can compare it with the owner's Counter
    // part.
    const Counter* seen = nullptr;
    void hit()
    {
        ++hits;
        seen = this;
    }
};
struct Padding {
    virtual ~Padding() = default;
    // Known values at the front of the owner. A handler called with the owner's own address would
    // write over these bytes.
    int words[4] = {1, 2, 3, 4};
};
// Padding comes first, so Counter does not start at the owner's address and the pointer has to be
// adjusted for the call.
struct TwoBases : Padding, Counter {
    MemberStateMachine machine{this, 2};
    TwoBases()
    {
        // The owner type is named explicitly because &TwoBases::hit has the type of a Counter
        // member pointer, from which TwoBases cannot be deduced. The same handler serves as update
        // and enter, which gives two hits below.
        machine.define(0, MemberStateMachine::bind<&TwoBases::hit, TwoBases>(),
                       MemberStateMachine::bind<&TwoBases::hit, TwoBases>(), nullptr);
        machine.define(1, nullptr, nullptr, nullptr);
    }
};

TEST(MemberStateMachine, AnInheritedHandlerRunsOnItsBasePart)
{
    TwoBases owner;
    owner.machine.setState(0);
    owner.machine.step();
    EXPECT_EQ(owner.hits, 2) << "enter, then one update";
    EXPECT_EQ(owner.seen, static_cast<const Counter*>(&owner));
    const int untouched[4] = {1, 2, 3, 4};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(owner.words[i], untouched[i]) << "word " << i;
}

} // namespace
} // namespace member_state_machine_test
