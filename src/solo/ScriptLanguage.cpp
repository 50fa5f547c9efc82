/*
 * Implements the language's own words as handlers that take their arguments from the shared cursor
 * and act on the interpreter in shared.current. Control flow is done by moving through the script
 * text: conditions and choices skip ahead, loops save and restore positions in shared.loops, and
 * returns pop the interpreter's frame stack. Arguments must be read in their written order,
 * because each read moves the cursor on.
 */
#include "solo/ScriptCommands.h"
#include "solo/ScriptDirector.h"
#include "solo/TNubiScript.h"

#include <cstdint>
#include <cstring>
#include <new>

// The words of the script language itself: conditions, loops, choices, routines, variables,
// arithmetic, waits, comments and threads.

namespace Nubi::Script {

namespace {

// A name argument, cut to a variable name's length.
void readName(char out[kNameBytes])
{
    const char* word = readWord();
    size_t n = 0;
    // Stops one byte short of the buffer so that the terminator fits.
    for (; n + 1 < static_cast<size_t>(kNameBytes) && word[n]; ++n) out[n] = word[n];
    out[n] = '\0';
}

// The value of an "if" operand: an integer variable, else a number, else 0.
int32_t operandValue(const char* word)
{
    if (shared.current)
        if (const TNubiScript::Variable* v = shared.current->findVariable(word, kTypeInt)) return v->intValue;
    if ((word[0] >= '0' && word[0] <= '9') || word[0] == '-') return parseInt(word);
    return 0;
}

// Overflow wraps because the sum is taken unsigned, where signed overflow would be undefined:
// INT_MAX + 1 gives INT_MIN.
int32_t wrapAdd(int32_t a, int32_t b) { return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b)); }
int32_t wrapSub(int32_t a, int32_t b) { return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b)); }
int32_t wrapMul(int32_t a, int32_t b) { return static_cast<int32_t>(static_cast<uint32_t>(a) * static_cast<uint32_t>(b)); }

enum class Op { kAdd, kSub, kMul };

// The first word names the destination, and its type decides how both operands are read. The old
// value takes part only if the script names it again as an operand. Subtracting with operands 7
// and 10 stores -3.
int32_t arithmetic(Op op)
{
    TNubiScript* s = shared.current;
    if (!s) return 0;
    char name[kNameBytes];
    readName(name);
    const int32_t type = typeOf(name);
    if (type == kTypeInt) {
        const int32_t a = readInt();
        const int32_t b = readInt();
        s->setInt(name, op == Op::kAdd ? wrapAdd(a, b) : (op == Op::kSub ? wrapSub(a, b) : wrapMul(a, b)));
    } else if (type == kTypeFloat) {
        const float a = readFloat();
        const float b = readFloat();
        s->setFloat(name, op == Op::kAdd ? a + b : (op == Op::kSub ? a - b : a * b));
    }
    return 0;
}

} // namespace

int32_t cmdNothing() { return 0; }

int32_t cmdIf()
{
    char left[kNameBytes], op[kNameBytes], right[kNameBytes];
    readName(left);
    readName(op);
    readName(right);
    // Stays false for an operand that is not an integer or an operator not listed below, so the
    // body is skipped.
    bool holds = false;
    if (typeOf(left) == kTypeInt && typeOf(right) == kTypeInt) {
        const int32_t a = operandValue(left);
        const int32_t b = operandValue(right);
        if (std::strcmp(op, "<") == 0) holds = a < b;
        else if (std::strcmp(op, "<=") == 0) holds = a <= b;
        else if (std::strcmp(op, ">") == 0) holds = a > b;
        else if (std::strcmp(op, ">=") == 0) holds = a >= b;
        else if (std::strcmp(op, "=") == 0) holds = a == b;
        else if (std::strcmp(op, "!=") == 0) holds = a != b;
    }
    if (!holds) skipConditional();
    return 0;
}

int32_t cmdElse()
{
    skipConditional();
    return 0;
}

int32_t cmdWhile()
{
    if (!shared.argumentCursor) return 0;
    if (shared.loopCount >= kLoopDepth) {
        // No room to come back here: the loop is passed over.
        skipLoop();
        return 0;
    }
    // The cursor stands just after the word, which takes no arguments, so cmdLoop comes back to
    // the first statement of the body. No condition is tested here; cmdBreak drops the entry.
    shared.loops[shared.loopCount++] = *shared.argumentCursor;
    return 0;
}

int32_t cmdLoop()
{
    // The entry stays on the stack, so the innermost loop can repeat; with no open loop the word
    // does nothing.
    if (shared.loopCount > 0 && shared.argumentCursor) *shared.argumentCursor = shared.loops[shared.loopCount - 1];
    return 0;
}

int32_t cmdBreak()
{
    // The count indexes shared.loops, so it must not drop below zero.
    if (shared.loopCount <= 0) return 0;
    skipLoop();
    --shared.loopCount;
    return 0;
}

int32_t cmdSwitch()
{
    skipSwitch(readInt());
    return 0;
}

int32_t cmdEndCase()
{
    skipToEndSwitch();
    return 0;
}

namespace {

// Suspend the routine for the frames of the next argument (0 or fewer: for good).
int32_t suspendFor(bool stopStatement)
{
    TNubiScript* s = shared.current;
    // Read before the null test, so the argument is consumed either way.
    const int32_t n = readInt();
    if (!s) return 0;
    s->waitCount = n;
    s->waiting = true;
    // The one difference between the two wait words: cmdWait also raises shared.stop,
    // cmdWaitFrames leaves it as it is.
    if (stopStatement) shared.stop = true;
    return 0;
}

} // namespace

int32_t cmdWait() { return suspendFor(true); }
int32_t cmdWaitFrames() { return suspendFor(false); }

int32_t cmdReturn()
{
    TNubiScript* s = shared.current;
    if (!s) return 0;
    if (s->depth > 0) {
        // The caller's cursor and wait state come back together, so a wait pending at the call
        // carries on. At depth 2, stack[1] is restored and the depth becomes 1.
        TNubiScript::Frame& f = s->stack[--s->depth];
        s->cursor = f.cursor;
        s->waiting = f.waiting;
        s->waitCount = f.waitCount;
        s->resume = f.resume;
        std::memset(&f, 0, sizeof f);
        return 0;
    }
    // Outermost level: the null cursor leaves no position to continue from. A thread's task is
    // killed as well, while any other interpreter stays alive.
    s->cursor = nullptr;
    if (s->thread) TaskBase::kill(s);
    return 0;
}

int32_t cmdInt()
{
    char name[kNameBytes];
    readName(name);
    const int32_t value = readInt();
    if (shared.current) shared.current->setInt(name, value);
    return 0;
}

int32_t cmdFloat()
{
    char name[kNameBytes];
    readName(name);
    const float value = readFloat();
    if (shared.current) shared.current->setFloat(name, value);
    return 0;
}

int32_t cmdString()
{
    char name[kNameBytes];
    readName(name);
    const char* value = readWord();
    if (shared.current) shared.current->setString(name, value);
    return 0;
}

// Unlike the declaring words, this one takes the type from the name itself; a name of no known
// type leaves the value unread.
int32_t cmdSet()
{
    TNubiScript* s = shared.current;
    if (!s) return 0;
    char name[kNameBytes];
    readName(name);
    switch (typeOf(name)) {
    case kTypeInt: s->setInt(name, readInt()); break;
    case kTypeFloat: s->setFloat(name, readFloat()); break;
    case kTypeString: s->setString(name, readWord()); break;
    default: break;
    }
    return 0;
}

int32_t cmdCall()
{
    char label[kWordBytes];
    // Copies a fixed kWordBytes rather than up to the terminator, so readWord must return a buffer
    // at least that large.
    std::memcpy(label, readWord(), sizeof label);
    if (!TNubiScript::gotoLabel(label, nullptr) && shared.current) reportUnknownLabel(label);
    return 0;
}

int32_t cmdLineComment()
{
    if (!shared.argumentCursor || !*shared.argumentCursor) return 0;
    const char* p = *shared.argumentCursor;
    // A comment on the last line has no newline, so the cursor then rests on the text's
    // terminator.
    const char* newline = std::strchr(p, '\n');
    *shared.argumentCursor = newline ? newline + 1 : p + std::strlen(p);
    return 0;
}

int32_t cmdBlockComment()
{
    if (!shared.argumentCursor || !*shared.argumentCursor) return 0;
    char word[kWordBytes];
    // The read itself advances the cursor, hence the empty body. Only a whole word closes the
    // comment, and an unclosed one runs until no word is left.
    while (readWordAt(shared.argumentCursor, word, sizeof word) && std::strcmp(word, "*/") != 0) {
    }
    return 0;
}

int32_t cmdAdd() { return arithmetic(Op::kAdd); }
int32_t cmdDec() { return arithmetic(Op::kSub); }
int32_t cmdMul() { return arithmetic(Op::kMul); }

int32_t cmdDiv()
{
    TNubiScript* s = shared.current;
    if (!s) return 0;
    char name[kNameBytes];
    readName(name);
    // Integers only: for another type the variable keeps its value and both operands stay unread.
    if (typeOf(name) != kTypeInt) return 0;
    const int32_t a = readInt();
    const int32_t b = readInt();
    // Stays 0 when the divisor is 0; other quotients drop the fraction, so -7 / 2 gives -3.
    int32_t q = 0;
    if (b == -1) q = wrapSub(0, a);  // INT_MIN / -1 wraps to INT_MIN
    else if (b != 0) q = a / b;
    s->setInt(name, q);
    return 0;
}

int32_t cmdCreateThread()
{
    char label[kWordBytes];
    std::memcpy(label, readWord(), sizeof label);
    TNubiScript* creator = shared.current;
    if (!creator || !creator->text) return 0;
    if (!TNubiScript::findLabel(label, creator)) reportUnknownLabel(label);
    auto* child = new TNubiScript(creator, creator->text);
    if (!child) return 0;
    // Set before the run, so that a cmdReturn reached inside runLabel at the outermost level kills
    // the child.
    child->thread = true;
    // Its cursor is null: the jump saves nothing. The run happens inside this statement, so
    // the runner keeps the creator's shared state.
    child->runLabel(label);
    return 0;
}

} // namespace Nubi::Script
