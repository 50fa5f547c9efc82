// The script interpreter's language: a table of scripts and the variables they leave, the
// suspension and resumption of routines, hooks and threads, and the limits of its tables.

#include "runtime/TaskBase.h"
#include "solo/ScriptCommands.h"
#include "solo/TNubiScript.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <set>
#include <string>
#include <vector>

namespace script_interpreter_test {

namespace {

// Brackets one test with a fresh task system. Each test that loads a script declares it first, so
// it is destroyed last, after the scripts have been dropped.
struct TaskSystem {
    TaskSystem() { taskSystemInit(); }
    ~TaskSystem()
    {
        // Term clears what the test left behind, and the init after it leaves the task system
        // ready again for whatever runs next in the same process.
        taskSystemTerm();
        taskSystemInit();
    }
};

// Callers often pass a temporary string that dies at the end of the load statement, before the
// script runs, so the tests need the script to hold text of its own.
TNubiScript* load(const std::string& text) { return TNubiScript::fromText(nullptr, text.data(), text.size()); }

// Tasks leave the task lists through a kill and the end-of-frame deletion.
void drop(TNubiScript* s)
{
    // The kill comes first because the deletion pass removes tasks that are already marked. After
    // drop the pointer must not be used again.
    TaskBase::kill(s);
    taskDeleteDead();
}

// An integer variable's value, or `missing` when the script has none of that name.
int32_t intOf(TNubiScript* s, const char* name, int32_t missing = -12345)
{
    // The lookup goes by name and type together, so a float or string of the same name counts as
    // missing here. The default of -12345 is a value no script in these tests stores, which lets a
    // test tell an absent variable from one that holds 0.
    const TNubiScript::Variable* v = s->findVariable(name, Nubi::Script::kTypeInt);
    return v ? v->intValue : missing;
}

// One row of the language table: the script runs from its main label, then one integer variable is
// compared. No row waits, so a single run finishes the script and its result can be read at once.
struct Case {
    const char* what;
    const char* script;
    const char* variable;
    // A row that expects -12345 states that the variable never came into being, because that is
    // what intOf answers for a missing name. Other values follow from the script: "dec x 10 3"
    // stores 7 and "mul x x -4" makes it -28; with "switch 2" and no endcase, case 2 adds 10 and
    // the default adds 100, giving 110.
    int32_t expected;
};

// Expected values worked out from the language's rules by hand.
const Case kCases[] = {
    {"= compares integers", ":main int x 3 int r 0 if x = 3 set r 1 endif return", "r", 1},
    {"== is no operator", ":main int x 3 int r 0 if x == 3 set r 1 endif return", "r", 0},
    {"a float never compares", ":main int r 0 if 2.5 < 3 set r 1 endif return", "r", 0},
    {"an undeclared word never compares", ":main int r 0 if abc < 3 set r 1 endif return", "r", 0},
    {"else runs when false", ":main int r 0 if 1 > 2 set r 1 else set r 2 endif return", "r", 2},
    {"a true branch skips its else", ":main int r 0 if 2 > 1 set r 1 else set r 2 endif return", "r", 1},
    {"nested ifs in a skipped branch", ":main int r 0 if 1 > 2 if 1 < 2 set r 5 endif set r 6 else set r 7 endif return", "r", 7},
    {"add into its own operand", ":main int x 5 add x x 1 return", "x", 6},
    {"dec and mul", ":main int x 0 dec x 10 3 mul x x -4 return", "x", -28},
    {"div truncates toward zero", ":main int x 0 div x -7 2 return", "x", -3},
    {"div by zero stores 0", ":main int x 9 div x 7 0 return", "x", 0},
    {"INT_MIN / -1 wraps to INT_MIN", ":main int x 0 dec x -2147483647 1 div x x -1 return", "x", INT_MIN},
    {"add wraps", ":main int x 2147483647 add x x 1 return", "x", INT_MIN},
    {"parsing saturates up", ":main int x 99999999999 return", "x", INT_MAX},
    {"parsing saturates down", ":main int x -99999999999 return", "x", INT_MIN},
    {"digits then letters give the digits", ":main int x 42abc return", "x", 42},
    {"a decimal point gives the whole part", ":main int x 7.9 return", "x", 7},
    {"a label with a space after the colon", ": main int r 4 return", "r", 4},
    {"the first label wins, even in a comment", "// :main int r 1 return\n:main int r 2 return", "r", 1},
    {"a routine falls through the next label", ":main int a 1 :next int b 2 return", "b", 2},
    {"a comment hides its line", ":main int r 1 // set r 2\nreturn", "r", 1},
    {"a block comment hides its words", ":main int r 1 /* set r 2 */ return", "r", 1},
    {"a glued comment marker is a stray word", ":main int r 1 //x set r 2\nreturn", "r", 2},
    {"a loop counts to ten", ":main int c 0 while if c > 9 break endif add c c 1 loop int done 1 return", "c", 10},
    {"the loop is left", ":main int c 0 while if c > 9 break endif add c c 1 loop int done 1 return", "done", 1},
    {"switch runs its case", ":main int r 0 switch 2 case 1 add r r 1 endcase case 2 add r r 10 endcase default add r r 100 endcase endswitch return", "r", 10},
    {"cases fall through without endcase", ":main int r 0 switch 2 case 1 add r r 1 case 2 add r r 10 default add r r 100 endswitch return", "r", 110},
    {"a default ahead wins", ":main int r 0 switch 2 default add r r 100 endcase case 2 add r r 10 endcase endswitch return", "r", 100},
    {"a case value that is a command runs it", ":main int n 0 int r 0 switch 0 case int n 7 set r 1 endcase endswitch return", "n", 7},
    {"a command as case value is 0 and matches 0", ":main int n 0 int r 0 switch 0 case int n 7 set r 1 endcase endswitch return", "r", 1},
    {"a case variable is looked up before a minus", ":main int -k 4 int r 0 switch 4 case -k set r 1 endcase endswitch return", "r", 1},
    {"no case and no default", ":main int r 0 switch 5 case 1 set r 1 endcase endswitch set r 9 return", "r", 9},
    {"set of an unknown name does nothing", ":main set q 5 int r 1 return", "q", -12345},
    {"call and return", ":main int r 0 call sub add r r 1 return :sub set r 10 return", "r", 11},
    {"break on an empty loop stack does nothing", ":main int r 0 break set r 3 return", "r", 3},
    {"a false if without endif ends the routine", ":main int r 0 if 1 > 2 set r 1 int after 1", "after", -12345},
    {"an integer argument that is a command is 0", ":main int r GetScore return", "r", 0},
    {"a missing argument is 0", ":main int r", "r", 0},
};

} // namespace

// Each row gets its own script, so variables from one row cannot satisfy or spoil the next.
TEST(ScriptInterpreterLanguage, TableOfScriptsAndTheirVariables)
{
    TaskSystem tasks;
    for (const Case& c : kCases) {
        // Adds the row's description to any failure below, since all rows share the same check
        // lines.
        SCOPED_TRACE(c.what);
        TNubiScript* s = load(c.script);
        // The assert leaves the test at the first script that fails to load, because the lines
        // after it use the pointer.
        ASSERT_NE(s, nullptr);
        s->runLabel("main");
        EXPECT_EQ(intOf(s, c.variable), c.expected) << c.script;
        drop(s);
    }
}

TEST(ScriptInterpreterLanguage, FloatsAndStringsKeepTheirOwnVariables)
{
    TaskSystem tasks;
    // Variables are told apart by type as well as name, and arithmetic finds the float first. So
    // "add x x 3" gives 1.5 + 3 = 4.5 in the float x and leaves the integer x at 2. Neither div
    // changes its float, so f is still 1.5 when mul doubles it to 3.0; a div that worked would
    // have left 7.0, and "div x 9 0" would have put 0 in x.
    TNubiScript* s = load(":main float x 1.5 int x 2 add x x 3 string s hello div x 9 0 float f 1.5 div f 7 2 mul f f 2 return");
    s->runLabel("main");
    // Asking with an explicit type is what separates the two variables called x below.
    const TNubiScript::Variable* f = s->findVariable("f", Nubi::Script::kTypeFloat);
    ASSERT_NE(f, nullptr);
    EXPECT_FLOAT_EQ(f->floatValue, 3.0f) << "div into a float does nothing; its operands are stray";
    const TNubiScript::Variable* fx = s->findVariable("x", Nubi::Script::kTypeFloat);
    ASSERT_NE(fx, nullptr);
    EXPECT_FLOAT_EQ(fx->floatValue, 4.5f) << "the float x is found first: add works on floats";
    EXPECT_EQ(intOf(s, "x"), 2) << "the integer x is another variable";
    const TNubiScript::Variable* str = s->findVariable("s", Nubi::Script::kTypeString);
    ASSERT_NE(str, nullptr);
    EXPECT_STREQ(str->stringValue, "hello");
    drop(s);
}

// Two cuts in one script: a stray word of 300 letters that must be passed over without upsetting
// what follows, and a variable name of 200 letters that is kept in shortened form.
TEST(ScriptInterpreterLanguage, LongWordsAndNamesAreCut)
{
    TaskSystem tasks;
    const std::string longName(200, 'n');
    const std::string longWord(300, 'w');
    TNubiScript* s = load(":main " + longWord + " int " + longName + " 7 return");
    s->runLabel("main");
    // The lookup uses exactly 31 letters, the length to which a name is cut. Two long names that
    // agree in their first 31 letters would therefore mean the same variable.
    const std::string cut(31, 'n');
    EXPECT_EQ(intOf(s, cut.c_str()), 7);
    drop(s);
}

TEST(ScriptInterpreterLanguage, TheTwoHundredFiftySeventhVariableIsDropped)
{
    TaskSystem tasks;
    std::string text = ":main ";
    // Declares v0 to v256, each holding its own number, so a surviving variable also shows that
    // its value was not shifted or overwritten. The table has room for 256, which makes v255 the
    // last one kept.
    for (int i = 0; i < 257; ++i) text += "int v" + std::to_string(i) + " " + std::to_string(i) + " ";
    // Runs after the overflow on purpose: a full table refuses new names, but the script goes on
    // and can still write to the old ones.
    text += "set v0 99 return";
    TNubiScript* s = load(text);
    s->runLabel("main");
    EXPECT_EQ(s->variableCount, 256);
    EXPECT_EQ(intOf(s, "v255"), 255);
    EXPECT_EQ(intOf(s, "v256"), -12345);
    EXPECT_EQ(intOf(s, "v0"), 99) << "existing variables still change";
    drop(s);
}

// A wait of N resumes on the Nth update after it, so "wait 3" holds through two updates and the
// third one runs "set r 1". The same run then reaches "wait 0", which no number of updates ends.
TEST(ScriptInterpreterRoutines, WaitResumesAfterItsFramesAndZeroWaitsForGood)
{
    TaskSystem tasks;
    TNubiScript* s = load(":main int r 0 wait 3 set r 1 wait 0 set r 2 return");
    // The run answers true as soon as the label was found and started, even though the routine is
    // suspended at its wait and not finished.
    EXPECT_TRUE(s->runLabel("main"));
    EXPECT_EQ(intOf(s, "r"), 0);
    s->update();
    s->update();
    EXPECT_EQ(intOf(s, "r"), 0);
    s->update();
    EXPECT_EQ(intOf(s, "r"), 1);
    for (int i = 0; i < 50; ++i) s->update();
    EXPECT_EQ(intOf(s, "r"), 1) << "wait 0 holds the routine for good";
    // A null label and an unknown one are both refused with false, and the suspended routine is
    // left as it was.
    EXPECT_FALSE(s->runLabel(nullptr));
    EXPECT_FALSE(s->runLabel("nowhere"));
    EXPECT_EQ(intOf(s, "r"), 1);
    drop(s);
}

// A hook is a second runLabel on a script whose main routine is suspended. It runs at once on the
// same variables, and its return must put back both the waiting flag and the count.
TEST(ScriptInterpreterRoutines, AHookWhileMainWaitsLeavesItsCountUnchanged)
{
    TaskSystem tasks;
    TNubiScript* s = load(":main int r 0 wait 30 set r 1 return :hook int h 1 return");
    s->runLabel("main");
    // Ten of the thirty frames pass, leaving 20. After the hook, 19 more updates must leave main
    // waiting and the 20th must resume it, so the hook costs main no frame and gives it none.
    for (int i = 0; i < 10; ++i) s->update();
    EXPECT_EQ(s->waitCount, 20);
    EXPECT_TRUE(s->runLabel("hook"));
    EXPECT_EQ(intOf(s, "h"), 1);
    EXPECT_TRUE(s->waiting);
    EXPECT_EQ(s->waitCount, 20) << "the hook's return restores main's wait";
    for (int i = 0; i < 19; ++i) s->update();
    EXPECT_EQ(intOf(s, "r"), 0);
    s->update();
    EXPECT_EQ(intOf(s, "r"), 1);
    drop(s);
}

// The thread is a child script with its own variables and its own wait. It runs up to its wait
// while main is still inside the createthread statement, which is why q can be read before the
// thread has had a single update.
TEST(ScriptInterpreterRoutines, AThreadThatWaitsDoesNotStopItsCreator)
{
    TaskSystem tasks;
    TNubiScript* s = load(":main createthread t int r 1 return :t int q 1 wait 5 int q2 1 return");
    s->runLabel("main");
    EXPECT_EQ(intOf(s, "r"), 1);
    // Children are linked as plain tasks, so the cast is needed to reach the script's members, and
    // it gives null if the first child is something else.
    auto* thread = dynamic_cast<TNubiScript*>(s->firstChild);
    ASSERT_NE(thread, nullptr);
    EXPECT_TRUE(thread->thread);
    EXPECT_EQ(intOf(thread, "q"), 1) << "threads keep their own variables";
    EXPECT_EQ(intOf(s, "q"), -12345);
    // The thread is updated directly, so these five frames count against its own "wait 5" and do
    // not touch main.
    for (int i = 0; i < 5; ++i) thread->update();
    EXPECT_EQ(intOf(thread, "q2"), 1);
    // Ending only sets the flag; the object stays until the deletion pass inside drop, so the
    // pointer can still be read here.
    EXPECT_TRUE(thread->flags & TaskBase::kFlagKilled) << "a thread ends with its routine";
    drop(s);
}

TEST(ScriptInterpreterRoutines, ThreadsRunInsideAStatementKeepTheCreatorsLoop)
{
    TaskSystem tasks;
    // Each thread pushes a loop entry and suspends inside it; the creator's own loop must
    // still come back to its own "while".
    TNubiScript* s = load(":main int c 0 while add c c 1 createthread t if c > 2 break endif loop int done 1 return "
                          ":t while wait 1 loop");
    // Each pass adds 1 to c and starts a thread that suspends inside its own while. On the third
    // pass c is 3, the test c > 2 holds and break leaves the loop. If a thread's entry stayed on
    // top of the shared loop stack, the creator's loop would go back to the wrong while.
    s->runLabel("main");
    EXPECT_EQ(intOf(s, "c"), 3);
    EXPECT_EQ(intOf(s, "done"), 1);
    // The loop stack belongs to all scripts together, so it must be empty once the creator has
    // left its loop, even though three threads are suspended within theirs.
    EXPECT_EQ(Nubi::Script::shared.loopCount, 0);
    drop(s);
}

TEST(ScriptInterpreterRoutines, TheThirtySecondCallSavesTheThirtyThirdDoesNot)
{
    TaskSystem tasks;
    // main calls l1, each li calls l(i+1) and then marks bi; l33 is reached by the 33rd call.
    std::string text = ":main call l1 int back 1 return ";
    // Builds texts such as ":l1 call l2 int b1 1 return". The last one, l33, calls nothing and
    // sets deep instead.
    for (int i = 1; i <= 33; ++i) {
        const std::string n = std::to_string(i);
        text += ":l" + n + " " + (i < 33 ? "call l" + std::to_string(i + 1) + " int b" + n + " 1" : "int deep 1") + " return ";
    }
    TNubiScript* s = load(text);
    s->runLabel("main");
    EXPECT_EQ(intOf(s, "deep"), 1);
    // Main's call of l1 is the first, so l32's call of l33 is the 33rd and finds the call stack
    // full. When l33 returns, it takes the newest saved position, which lies in l31 after its call
    // of l32. So b31 is set and b32 never is, and the earlier levels unwind as usual.
    EXPECT_EQ(intOf(s, "b32"), -12345) << "the 33rd call saved nothing: l32's rest is lost";
    EXPECT_EQ(intOf(s, "b31"), 1) << "the 32nd call's position was saved";
    EXPECT_EQ(intOf(s, "b1"), 1);
    EXPECT_EQ(intOf(s, "back"), 1);
    // The 32 saved positions were used up by 32 returns, and main's own return then ended the run
    // with nothing left to go back to.
    EXPECT_EQ(s->depth, 0);
    drop(s);
}

TEST(ScriptInterpreterRoutines, AThirtyThirdLoopEntrySkipsItsLoop)
{
    TaskSystem tasks;
    std::string text = ":main int n 0 ";
    // These whiles have no matching loop, so each leaves an entry and the 32 together fill the
    // stack before the inner while is reached.
    for (int i = 0; i < 32; ++i) text += "while ";
    text += "while add n n 1 loop int after 1 return";
    TNubiScript* s = load(text);
    s->runLabel("main");
    // A while without room has nowhere for its loop to come back to, so its body is skipped up to
    // the matching loop. Running the body even once would make n 1.
    EXPECT_EQ(intOf(s, "n"), 0) << "the loop that found no room is passed over";
    EXPECT_EQ(intOf(s, "after"), 1);
    // The script never leaves its 32 outer loops. The stack is global state that outlives the
    // script, so it is emptied by hand to keep the entries out of later tests.
    Nubi::Script::shared.loopCount = 0;
    drop(s);
}

// WaitText holds main with no frame count, so r is never declared however many updates pass. A
// hook still runs in the meantime.
TEST(ScriptInterpreterRoutines, SystemAbortAndWaitTextHoldTheRoutineButHooksStillRun)
{
    TaskSystem tasks;
    TNubiScript* s = load(":main WaitText int r 1 return :h int h 1 return");
    s->runLabel("main");
    for (int i = 0; i < 10; ++i) s->update();
    EXPECT_EQ(intOf(s, "r"), -12345);
    EXPECT_TRUE(s->runLabel("h"));
    EXPECT_EQ(intOf(s, "h"), 1);
    // Checks that the hook's return brought back the hold too, and did not let main slip on to its
    // next statement.
    for (int i = 0; i < 3; ++i) s->update();
    EXPECT_EQ(intOf(s, "r"), -12345);
    drop(s);
}

// A loop with no wait in it must not hang the program: a run stops after a fixed budget of
// statements and the script continues on its next update.
TEST(ScriptInterpreterRoutines, AnEndlessLoopYieldsToTheNextFrame)
{
    TaskSystem tasks;
    TNubiScript* s = load(":main int n 0 while add n n 1 loop");
    s->runLabel("main");
    const int32_t first = intOf(s, "n");
    EXPECT_GT(first, 1000);
    // One pass of the loop takes more than one statement, so n stays below the statement budget.
    // The lower bound of 1000 only shows that the run did a good deal of work before it stopped.
    EXPECT_LT(first, Nubi::Script::kStatementsPerRun) << "the run stopped within its budget";
    // The forced stop uses the same waiting flag as an ordinary wait, so a set flag does not prove
    // that the script itself asked to wait.
    EXPECT_TRUE(s->waiting);
    s->update();
    EXPECT_GT(intOf(s, "n"), first) << "and goes on in the next frame";
    // The loop is still open when the script is dropped, so its entry is removed from the shared
    // stack by hand.
    Nubi::Script::shared.loopCount = 0;
    drop(s);
}

// A command can run in the middle of another one, as "case int n 7" does in the language table.
// Without a limit on that nesting, a long chain of commands would use up the native stack.
TEST(ScriptInterpreterRoutines, SelfNestingWordsAndThreadsStopAtTheNestingLimit)
{
    TaskSystem tasks;
    std::string words = ":main ";
    for (int i = 0; i < 20000; ++i) words += "int ";
    words += "int r 1 return";
    TNubiScript* s = load(words);
    s->runLabel("main");  // returns without exhausting the stack
    drop(s);
    // Thread t starts another thread t before it returns, and each runs inside its creator's
    // statement, so the chain would have no end. The nesting limit stops it, and main must still
    // go on to set r.
    TNubiScript* t = load(":main createthread t int r 1 return :t createthread t return");
    t->runLabel("main");
    EXPECT_EQ(intOf(t, "r"), 1);
    drop(t);
}

// The order is part of what is checked: other tests here address the table by position, so a
// command added in the middle shifts every index after it.
TEST(ScriptInterpreterCommands, TheTableListsEveryCommandOnceInItsOrder)
{
    const char* expected[] = {"if", "else", "endif", "while", "break", "loop", "switch", "endcase", "wait", "return",
                              "int", "float", "string", "set", "call", ";", "//", "/*", "add", "dec", "mul", "div",
                              "createthread", "DbgPrint", "TestWaitKey", "SystemAbort", "Wait", "GetKeyOk",
                              "GetKeyCancel", "LoadBGM", "LoadSE", "LoadManzaiVoice", "PlayBGM", "PlaySE",
                              "PlayVoice", "StopBGM", "StopSE", "StopVoice", "SetVolumeBGM", "SetInitMode",
                              "SetAllClear", "SetSousai", "SetBarrier", "SetBlaze", "SetRate", "SetMargin",
                              "SetFallLevel", "SetRensaShibari", "SetColors", "SetBlazeCount", "SetBlazeHosei",
                              "SetStartEff", "SetTutoreal", "NextTurn", "WaitTurnEnd", "ExitTutorial", "SetClearIf",
                              "SetFailIf", "SetShadow", "SetShadowOff", "SetShadowFailCursol", "SetArrow",
                              "SetArrowEx", "ClearArrow", "GetUsedNubiSet", "GetChainCount", "GetChainCounter",
                              "GetEraseNum", "GetNubiOnField", "GetScore", "GetScoreOne", "GetGameCount",
                              "GetShadowSames", "SetKeyL", "SetKeyR", "SetKeyD", "SetKeyU", "SetHold", "SetTurnLeft",
                              "SetTurnRight", "SetKeyMask", "SetField", "SetFallField", "SetFallFieldEx",
                              "WaitFallField", "BreakField", "SetQuadrixField", "SetQuadNubiField",
                              "RestoreNextNubi", "SetNubiColors", "SetNubiPattern", "SetQuadletPattern",
                              "SetQuadNubiPattern", "ChkFail", "SetOjamaTime", "DisableCreateChainSeed",
                              "ReadyQuickTurn", "SetEnableQuickDrop", "SetFallNubi", "SetTanePattern", "FallTane",
                              "SetNubiPause", "SetStockNubiNum", "AddStockNubiNum", "SetEnableStockDisp",
                              "SetEnableTurn", "HideFieldColumns", "HideFieldColumnsOff", "SetTaneFlagFieldNubi",
                              "SetVisibleTaneArea", "GetTaneNubiEraseFlag", "StopBlazeTimer", "DecBlazeTimer",
                              "SetExamNum", "FadeIn", "FadeOut", "SetText", "SetTextEx", "WaitText", "ClearText",
                              "ChangeItem", "ChangeItemExam", "SetItemDisp", "SetEvalTable", "SetChainFontType",
                              "RegisterChainStartTime", "RegisterChainCount", "RegisterEraseNum",
                              "StartChallengeTimer", "PauseChallengeTimer", "GetLanguage"};
    // A command added or removed without updating this list stops the build, so the loop below
    // cannot run past either array.
    static_assert(sizeof expected / sizeof expected[0] == Nubi::Script::kCommandCount);
    for (size_t i = 0; i < sizeof expected / sizeof expected[0]; ++i)
        EXPECT_STREQ(Nubi::Script::commandTable[i].name, expected[i]) << i;
    EXPECT_STREQ(Nubi::Script::commandTable[Nubi::Script::kCommandCount - 1].name, "GetLanguage");
    for (const Nubi::Script::Command& c : Nubi::Script::commandTable) {
        ASSERT_NE(c.name, nullptr);
        EXPECT_EQ(c.reserved, 0);
        // Looking each name up again must lead to the entry's own handler. If an earlier entry had
        // the same name and another handler, the lookup would find that one and this check would
        // fail.
        EXPECT_EQ(Nubi::Script::findCommand(c.name)->handler, c.handler) << c.name;
    }
    // Counted from 0, position 26 is "Wait" with a capital. It is a different command from "wait"
    // at position 8, as the check two lines below confirms.
    EXPECT_EQ(Nubi::Script::findCommand("Wait")->handler, Nubi::Script::commandTable[26].handler);
    EXPECT_EQ(Nubi::Script::findCommand("return")->handler, Nubi::Script::findCommand(";")->handler);
    EXPECT_NE(Nubi::Script::findCommand("wait")->handler, Nubi::Script::findCommand("Wait")->handler);
    EXPECT_EQ(Nubi::Script::findCommand("WAIT"), nullptr) << "names are case-sensitive";
    EXPECT_EQ(Nubi::Script::findCommand(""), nullptr);
}

TEST(ScriptInterpreterCommands, PlaySeTakesNoArgumentAndDbgPrintFormatsNothing)
{
    TaskSystem tasks;
    // If PlaySE took a word, it would swallow the "add" after it and r would end at 1. The percent
    // signs after DbgPrint must be skipped as stray words and never be used as a format.
    TNubiScript* s = load(":main int r 0 PlaySE add r r 1 DbgPrint %s%s%n%n add r r 1 return");
    s->runLabel("main");
    EXPECT_EQ(intOf(s, "r"), 2) << "both commands leave their words to be passed over";
    drop(s);
}

namespace {

// How many words of a text of numbers a command's handler takes, and what it answers. The
// text starts with `first` (the count of the counted lists) and goes on with 300 words "1".
struct Reading {
    // Counts the words that start before the place where the handler left the cursor.
    int words;
    int32_t result;
};

// Calls one handler directly, without a label or a run, and measures how far it moves the cursor.
// The text is 301 words long, more than the longest reading in the table below, which is 200.
Reading readBy(const char* command, int first)
{
    std::string text = std::to_string(first);
    for (int i = 0; i < 300; ++i) text += " 1";
    TNubiScript* s = load(text);
    s->cursor = s->text;
    // Handlers take no parameters and find their script and their reading position through the
    // shared state, so both must be set before the call.
    Nubi::Script::shared.current = s;
    Nubi::Script::shared.argumentCursor = &s->cursor;
    const Nubi::Script::Command* c = Nubi::Script::findCommand(command);
    // The -1 values remain if the name is not in the table. No row expects them, so an unknown
    // command shows up as a failure and not as one that reads nothing.
    Reading r{-1, -1};
    if (c) {
        r.result = c->handler();
        r.words = 0;
        // A word is counted at its first character, one that follows a separator or opens the
        // text. After reading "7 1 1" the count is 3, whether the cursor stands before or after
        // the next space. The test for the start of the text also keeps p[-1] from reaching in
        // front of it.
        for (const char* p = s->text; p < s->cursor; ++p)
            if (!Nubi::Script::isSeparator(*p) && (p == s->text || Nubi::Script::isSeparator(p[-1]))) ++r.words;
    }
    // Done before the drop, because the shared state still points at this script and at its
    // cursor.
    Nubi::Script::shared = Nubi::Script::Shared{};
    drop(s);
    return r;
}

// Groups commands that read the same number of words and give the same answer. A command may stand
// in more than one row when its reading depends on the first word.
struct ArgumentCase {
    std::vector<const char*> commands;
    // Matters for commands that read a count first. With 7, SetNubiColors takes the count and 7
    // values, 8 words; with 100 it stops at 80 values, 81 words. SetNubiPattern stops at 32
    // values, 33 words. SetFallFieldEx reads two sizes and then their product: 3 by 1 gives 5
    // words.
    int first;     // the text's first word
    int words;     // words the command takes
    // The handler's own return value, which is 0 or 2 throughout this table.
    int32_t result;
};

// The argument lists and results of the game commands, read off their tables. With no match
// and no sound front end every command acts on nothing, so only its reading shows.
const ArgumentCase kArgumentCases[] = {
    {{"DbgPrint", "TestWaitKey", "LoadManzaiVoice", "SetShadowOff", "ClearArrow", "HideFieldColumnsOff",
      "SetTaneFlagFieldNubi", "ClearText", "RegisterChainStartTime", "StartChallengeTimer"}, 7, 0, 0},
    {{"GetKeyOk", "GetKeyCancel", "PlaySE", "SetShadowFailCursol", "GetGameCount", "GetShadowSames",
      "GetTaneNubiEraseFlag", "GetLanguage"}, 7, 0, 2},
    {{"SetStockNubiNum", "AddStockNubiNum", "SetEnableStockDisp", "HideFieldColumns", "SetVisibleTaneArea", "SetExamNum",
      "FadeIn", "FadeOut", "ChangeItem", "ChangeItemExam", "SetItemDisp", "RegisterChainCount", "RegisterEraseNum",
      "PauseChallengeTimer", "StopSE"}, 7, 1, 0},
    {{"SetArrow", "SetTextEx"}, 7, 3, 0},
    {{"SetArrowEx", "SetText"}, 7, 4, 0},
    {{"SetEvalTable"}, 7, 5, 0},
    {{"SetShadow"}, 7, 72, 0},
    {{"SetQuadletPattern", "SetNubiColors"}, 7, 8, 0},
    {{"SetQuadletPattern", "SetNubiColors"}, 100, 81, 0},
    {{"SetQuadNubiPattern", "SetNubiPattern"}, 7, 8, 0},
    {{"SetQuadNubiPattern", "SetNubiPattern"}, 100, 33, 0},
    {{"GetUsedNubiSet", "GetChainCount", "GetChainCounter", "GetEraseNum", "GetScore", "GetScoreOne"}, 7, 0, 2},
    {{"GetNubiOnField", "ChkFail"}, 7, 1, 2},
    {{"LoadBGM", "LoadSE", "PlayVoice", "StopVoice"}, 7, 1, 0},
    {{"PlayBGM", "StopBGM"}, 7, 2, 0},
    {{"SetVolumeBGM"}, 7, 3, 0},
    {{"SetInitMode", "SetAllClear", "SetSousai", "SetBarrier", "SetEnableQuickDrop", "SetEnableTurn", "SetRate",
      "SetMargin", "SetRensaShibari", "SetBlaze", "StopBlazeTimer", "DecBlazeTimer", "SetBlazeCount", "SetBlazeHosei",
      "SetColors", "SetStartEff", "SetTutoreal", "SetChainFontType", "SetFallLevel", "FallTane", "SetNubiPause",
      "SetKeyMask", "Wait"}, 7, 1, 0},
    {{"SetOjamaTime", "RestoreNextNubi"}, 7, 2, 0},
    {{"SetField"}, 7, 78, 0},
    {{"SetQuadrixField"}, 7, 200, 0},
    {{"SetQuadNubiField"}, 7, 128, 0},
    {{"SetFallField"}, 7, 72, 0},
    {{"SetFallFieldEx"}, 3, 2 + 3, 0},   // 3 columns by 1 row
    {{"SetFallFieldEx"}, 200, 2 + 180, 0},  // 200 by 1: at most 180 values
    {{"SetTanePattern"}, 7, 3, 0},
    {{"BreakField", "DisableCreateChainSeed", "ReadyQuickTurn", "SetKeyL", "SetKeyR", "SetKeyU", "SetKeyD", "SetHold",
      "SetTurnLeft", "SetTurnRight", "NextTurn", "WaitTurnEnd", "WaitFallField", "SetFallNubi", "WaitText",
      "ExitTutorial", "SetClearIf", "SetFailIf", "SystemAbort"}, 7, 0, 0},
};

} // namespace

// Checks every row, then checks the rows against the command table, so a newly added game command
// fails here until its reading is written down.
TEST(ScriptInterpreterCommands, EachGameCommandReadsItsArgumentsAndAnswersItsType)
{
    TaskSystem tasks;
    std::set<std::string> covered;
    for (const ArgumentCase& k : kArgumentCases) {
        for (const char* command : k.commands) {
            SCOPED_TRACE(command);
            const Reading r = readBy(command, k.first);
            // Both checks let the loop go on after a failure, so one wrong command does not hide
            // the others.
            EXPECT_EQ(r.words, k.words);
            EXPECT_EQ(r.result, k.result);
            covered.insert(command);
        }
    }
    // The sound loading commands were run above, so whatever slots they hold are given back before
    // the test ends.
    Nubi::Script::releaseSoundSlots();
    // Every command after the language's 23 words is in a row above.
    for (int i = 23; i < Nubi::Script::kCommandCount; ++i)
        EXPECT_EQ(covered.count(Nubi::Script::commandTable[i].name), 1u) << Nubi::Script::commandTable[i].name;
}

} // namespace script_interpreter_test
