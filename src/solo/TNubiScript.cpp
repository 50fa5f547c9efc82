/*
 * Interprets event-script text word by word, with no separate parsing pass. runLabel jumps to a
 * label and runLoop repeats step, which looks up a word's command and lets the handler pull its
 * arguments through shared.argumentCursor, a pointer to the script's own position. Handlers answer
 * through shared.stop and shared.rewind, and update later resumes a suspended routine. Because the
 * shared state is global, a run started inside another statement saves and restores it.
 */
#include "solo/TNubiScript.h"

#include "runtime/Memory.h"
#include "solo/ScriptCommands.h"
#include "solo/ScriptDirector.h"

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>

namespace Nubi::Script {

Shared shared;

namespace {

// How deeply runs and word dispatches are nested right now.
int nesting = 0;

// Holds one nesting level for the lifetime of the object, so early returns give it back too;
// full() has to be asked before a Nest is made.
struct Nest {
    Nest() { ++nesting; }
    ~Nest() { --nesting; }
    static bool full() { return nesting >= kNestingLimit; }
};

// A copy of the shared state while a hook or a thread runs inside another statement.
struct SharedSave {
    explicit SharedSave(bool nested) : active(nested)
    {
        if (active) std::memcpy(&saved, &shared, sizeof shared);
    }
    ~SharedSave()
    {
        if (active) std::memcpy(&shared, &saved, sizeof shared);
    }
    bool active;
    Shared saved;
};

void copyName(char* out, const char* in)
{
    size_t n = 0;
    for (; n + 1 < static_cast<size_t>(kNameBytes) && in[n]; ++n) out[n] = in[n];
    out[n] = '\0';
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

} // namespace

// Stops on the separator after the word without consuming it, which lets the "//" skip still find
// a newline that directly follows the slashes.
bool readWordAt(const char** cursor, char* out, size_t capacity)
{
    const char* p = *cursor;
    while (*p && isSeparator(*p)) ++p;
    size_t n = 0;
    while (*p && !isSeparator(*p)) {
        if (n + 1 < capacity) out[n++] = *p;
        ++p;
    }
    if (capacity) out[n] = '\0';
    *cursor = p;
    return n > 0;
}

int32_t parseInt(const char* word)
{
    const char* p = word;
    bool negative = false;
    if (*p == '-' || *p == '+') negative = *p++ == '-';
    int64_t value = 0;
    for (; isDigit(*p); ++p) {
        value = value * 10 + (*p - '0');
        // Holding the value at 2147483648 keeps long digit strings from overflowing the 64-bit
        // sum, yet leaves room for INT_MIN: "-2147483648" stays exact, while "2147483648" is cut
        // to 2147483647 below.
        if (value > int64_t(INT_MAX) + 1) value = int64_t(INT_MAX) + 1;
    }
    if (negative) value = -value;
    if (value > INT_MAX) return INT_MAX;
    if (value < INT_MIN) return INT_MIN;
    return static_cast<int32_t>(value);
}

namespace {

float parseFloat(const char* word)
{
    errno = 0;
    const double d = std::strtod(word, nullptr);
    return static_cast<float>(d);
}

// A word used as a value that is no number and no variable runs as a command.
void dispatchNested(const char* word)
{
    if (Nest::full()) return;
    Nest nest;
    if (const Command* command = findCommand(word)) command->handler();
}

} // namespace

const char* readWord()
{
    if (!shared.argumentCursor || !*shared.argumentCursor) {
        shared.word[0] = '\0';
        return shared.word;
    }
    readWordAt(shared.argumentCursor, shared.word, sizeof shared.word);
    return shared.word;
}

// Variables are tried before the minus sign, so one whose name starts with '-' wins over the
// number. A float variable does not match here.
int32_t readInt()
{
    const char* word = readWord();
    if (!word[0]) return 0;
    if (isDigit(word[0])) return parseInt(word);
    if (shared.current)
        if (const TNubiScript::Variable* v = shared.current->findVariable(word, kTypeInt)) return v->intValue;
    if (word[0] == '-') return parseInt(word);
    char copy[kWordBytes];
    // The word lives in shared.word, which a command reading its own arguments overwrites, hence
    // the private copy.
    std::memcpy(copy, word, sizeof copy);
    dispatchNested(copy);
    return 0;
}

float readFloat()
{
    const char* word = readWord();
    if (!word[0]) return 0.0f;
    if (isDigit(word[0])) return parseFloat(word);
    if (shared.current)
        if (const TNubiScript::Variable* v = shared.current->findVariable(word, kTypeFloat)) return v->floatValue;
    if (word[0] == '-') return parseFloat(word);
    char copy[kWordBytes];
    std::memcpy(copy, word, sizeof copy);
    dispatchNested(copy);
    return 0.0f;
}

// Asks the variables first and takes the oldest of that name, whatever its type. Otherwise "1.5"
// is float, "-3" is int and "abc" has no type.
int32_t typeOf(const char* word)
{
    if (shared.current)
        if (const TNubiScript::Variable* v = shared.current->findAnyVariable(word)) return v->type;
    if (isDigit(word[0]) || word[0] == '-') return std::strchr(word, '.') ? kTypeFloat : kTypeInt;
    return kTypeNone;
}

namespace {

// A forward skip over words with a nesting depth and the two comment forms. `step` answers
// for each word outside comments: the depth change, or that the skip stops here.
enum class SkipAnswer { kGoOn, kStop };

// Moves the script's own cursor, since argumentCursor points at it. Depth starts at 1 for the
// block being skipped. Comment marks count only as separate words: "//if" reaches step as an
// ordinary word.
template <typename Step>
void skipForward(Step step)
{
    const char** cursor = shared.argumentCursor;
    if (!cursor || !*cursor) return;
    char word[kWordBytes];
    int depth = 1;
    while (readWordAt(cursor, word, sizeof word)) {
        if (std::strcmp(word, "//") == 0) {
            const char* newline = std::strchr(*cursor, '\n');
            *cursor = newline ? newline + 1 : *cursor + std::strlen(*cursor);
            continue;
        }
        if (std::strcmp(word, "/*") == 0) {
            while (readWordAt(cursor, word, sizeof word) && std::strcmp(word, "*/") != 0) {
            }
            continue;
        }
        if (step(word, depth) == SkipAnswer::kStop) return;
    }
    // The end of the text ends the skip; the routine ends with it.
}

} // namespace

// In "if a else b endif else" the inner else is met at depth 2 and passed over; the last one, back
// at depth 1, stops the skip with the cursor just after it.
void skipConditional()
{
    skipForward([](const char* word, int& depth) {
        if (std::strcmp(word, "if") == 0) {
            ++depth;
        } else if (std::strcmp(word, "else") == 0) {
            if (depth == 1) return SkipAnswer::kStop;
        } else if (std::strcmp(word, "endif") == 0) {
            if (--depth == 0) return SkipAnswer::kStop;
        }
        return SkipAnswer::kGoOn;
    });
}

void skipLoop()
{
    skipForward([](const char* word, int& depth) {
        if (std::strcmp(word, "while") == 0) ++depth;
        else if (std::strcmp(word, "loop") == 0 && --depth == 0) return SkipAnswer::kStop;
        return SkipAnswer::kGoOn;
    });
}

// For value 2, "case 1 ... case 2" reads the 1 through the same cursor, goes on, then stops right
// after the 2. Depth keeps the cases of nested switches from being compared.
void skipSwitch(int32_t value)
{
    skipForward([value](const char* word, int& depth) {
        if (std::strcmp(word, "switch") == 0) {
            ++depth;
        } else if (std::strcmp(word, "endswitch") == 0) {
            if (--depth == 0) return SkipAnswer::kStop;
        } else if (depth == 1 && std::strcmp(word, "default") == 0) {
            return SkipAnswer::kStop;
        } else if (depth == 1 && std::strcmp(word, "case") == 0) {
            // A case value is an integer argument like any other: a command word there runs.
            if (readInt() == value) return SkipAnswer::kStop;
        }
        return SkipAnswer::kGoOn;
    });
}

void skipToEndSwitch()
{
    skipForward([](const char* word, int& depth) {
        if (std::strcmp(word, "switch") == 0) ++depth;
        else if (std::strcmp(word, "endswitch") == 0 && --depth == 0) return SkipAnswer::kStop;
        return SkipAnswer::kGoOn;
    });
}

} // namespace Nubi::Script

using namespace Nubi::Script;

TNubiScript::TNubiScript(TaskBase* parent, char* ownText) : TaskBase(2, parent), text(ownText) { clearState(); }

TNubiScript::~TNubiScript()
{
    if (!thread) {
        memFree(text);
        text = nullptr;
        // Sound slots the script took and the options it changed go with its top-level
        // interpreter.
        releaseSoundSlots();
        restoreRuleOptions();
    }
    cursor = nullptr;
    if (shared.current == this) shared.current = nullptr;
}

// The word and label scans rely on the closing NUL, so one byte more than length is allocated;
// length 0 gives an empty script and leaves source unread.
TNubiScript* TNubiScript::fromText(TaskBase* parent, const char* source, size_t length)
{
    auto* copy = static_cast<char*>(memAlloc(length + 1, 0, 16, 0));
    if (!copy) return nullptr;
    if (length) std::memcpy(copy, source, length);
    copy[length] = '\0';
    auto* script = new TNubiScript(parent, copy);
    if (!script) memFree(copy);
    return script;
}

// Resets the variables and the return stack but leaves cursor, waiting, waitCount and resume as
// they are.
void TNubiScript::clearState()
{
    std::memset(variables, 0, sizeof variables);
    variableCount = 0;
    std::memset(stack, 0, sizeof stack);
    depth = 0;
}

TNubiScript::Variable* TNubiScript::findVariable(const char* name, int32_t type)
{
    for (int i = 0; i < variableCount; ++i)
        if (variables[i].type == type && std::strcmp(variables[i].name, name) == 0) return &variables[i];
    return nullptr;
}

const TNubiScript::Variable* TNubiScript::findAnyVariable(const char* name) const
{
    for (int i = 0; i < variableCount; ++i)
        if (std::strcmp(variables[i].name, name) == 0) return &variables[i];
    return nullptr;
}

namespace {

// Name and type together identify a variable, so setInt and setFloat on one name create two
// entries.
TNubiScript::Variable* makeVariable(TNubiScript& s, const char* name, int32_t type)
{
    if (TNubiScript::Variable* v = s.findVariable(name, type)) return v;
    if (s.variableCount >= kVariables) return nullptr;  // the assignment is dropped
    TNubiScript::Variable& v = s.variables[s.variableCount++];
    std::memset(&v, 0, sizeof v);
    copyName(v.name, name);
    v.type = type;
    return &v;
}

} // namespace

void TNubiScript::setInt(const char* name, int32_t value)
{
    if (Variable* v = makeVariable(*this, name, kTypeInt)) v->intValue = value;
}

void TNubiScript::setFloat(const char* name, float value)
{
    if (Variable* v = makeVariable(*this, name, kTypeFloat)) v->floatValue = value;
}

void TNubiScript::setString(const char* name, const char* value)
{
    if (Variable* v = makeVariable(*this, name, kTypeString)) copyName(v->stringValue, value);
}

bool TNubiScript::step()
{
    shared.current = this;
    // Both flags are cleared here so that a request made by an earlier statement does not affect
    // this one.
    shared.stop = false;
    shared.rewind = false;
    const char* start = cursor;
    if (!cursor || !*cursor) {
        shared.current = nullptr;
        return false;
    }
    if (!readWordAt(&cursor, shared.word, sizeof shared.word)) {
        shared.current = nullptr;
        return false;
    }
    if (const Command* command = findCommand(shared.word)) {
        shared.argumentCursor = &cursor;
        command->handler();
    } else if (shared.word[0] != ':') {
        // Passed over as the language says; a director may want to hear of a misspelt command.
        reportUnknownCommand(shared.word);
    }
    // The statement is to run again: the cursor goes back to where it was before the command word,
    // and resume lets update retry it once the run is suspended.
    if (shared.rewind) {
        cursor = start;
        resume = true;
    }
    const bool go = !shared.stop;
    shared.current = nullptr;
    return go;
}

int TNubiScript::runLoop()
{
    int ran = 0;
    bool ok = true;
    while (!waiting && ok) {
        if (!cursor || !*cursor) break;
        if (ran >= kStatementsPerRun) {
            // Yield: the routine goes on with this statement in the next frame.
            waiting = true;
            resume = true;
            break;
        }
        ok = step();
        ++ran;
        // A failed step with text left means the routine is suspended; at the closing NUL it has
        // ended, and waiting stays false.
        if (!ok && cursor && *cursor) waiting = true;
        // A thread whose routine ended is gone from the tree: it runs nothing more.
        if (flags & kFlagKilled) break;
    }
    return ran;
}

void TNubiScript::continueRun()
{
    if (Nest::full()) return;
    Nest nest;
    SharedSave save(shared.current != nullptr);
    runLoop();
}

bool TNubiScript::runLabel(const char* label)
{
    if (!label || Nest::full()) return false;
    Nest nest;
    // A hook run inside another statement must leave that statement's state as it was.
    SharedSave save(shared.current != nullptr);
    if (!gotoLabel(label, this)) return false;
    return runLoop() > 0;
}

// Looks for ':' anywhere in the text, comments included, and the first match wins. For ":start
// wait" the result points just after "start", so the next step reads "wait".
const char* TNubiScript::findLabel(const char* label, const TNubiScript* script)
{
    if (!script || !script->text || !label) return nullptr;
    const char* p = script->text;
    char word[kWordBytes];
    while ((p = std::strchr(p, ':')) != nullptr) {
        ++p;
        readWordAt(&p, word, sizeof word);
        if (std::strcmp(word, label) == 0) return p;
    }
    return nullptr;
}

bool TNubiScript::gotoLabel(const char* label, TNubiScript* script)
{
    if (!script) script = shared.current;
    const char* p = findLabel(label, script);
    if (!p) return false;
    // Pushes the position and wait state, then lets the new routine start unsuspended; a hook
    // called on a waiting script would otherwise not run, because runLoop stops at once while
    // waiting is set. Without a cursor there is no position to save.
    if (script->cursor && script->depth < kCallDepth) {
        Frame& f = script->stack[script->depth++];
        f.cursor = script->cursor;
        f.waiting = script->waiting;
        f.waitCount = script->waitCount;
        f.resume = script->resume;
        script->waiting = false;
        script->waitCount = 0;
        script->resume = false;
    }
    script->cursor = p;
    return true;
}

// A waitCount of 3 becomes 2, 1, 0 over three updates, and the third continues the run. If resume
// is set when the count reaches zero, the second block does the restart; with frames still left,
// resume is just cleared and the count decides later. waiting is cleared before continueRun
// because runLoop does nothing while it is set.
void TNubiScript::update()
{
    if (waitCount > 0) {
        --waitCount;
        if (waitCount == 0 && !resume && waiting) {
            waiting = false;
            continueRun();
        }
    }
    if (resume) {
        resume = false;
        if (waitCount == 0 && waiting) {
            waiting = false;
            continueRun();
        }
    }
}
