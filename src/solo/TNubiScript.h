#pragma once

#include "runtime/TaskBase.h"

#include <cstddef>
#include <cstdint>

// The interpreter of the event scripts of scripted matches: a task that runs a small
// word-oriented language over one script text. The match core runs named routines (labels)
// at match events; a routine can suspend itself for frames or until a match condition holds,
// and the task's update resumes it. Words are separated by tab, line feed, carriage return,
// space and comma; ":name" defines the label "name"; words that name no command are passed
// over. The commands are in ScriptCommands.h.

namespace Nubi::Script {

constexpr int kVariables = 256;
constexpr int kNameBytes = 32;
constexpr int kCallDepth = 32;
constexpr int kWordBytes = 128;
constexpr int kLoopDepth = 32;
// Statements one run may execute before the routine yields to the next frame: a script that
// loops without waiting must not hold the game's frame for ever.
constexpr int kStatementsPerRun = 1 << 16;
// Routines run inside statements (threads, hooks) and words run as values may nest this deep;
// deeper ones do nothing, so that no text can exhaust the stack.
constexpr int kNestingLimit = 16;

enum ValueType : int32_t { kTypeNone = 0, kTypeInt = 2, kTypeFloat = 3, kTypeString = 4 };

} // namespace Nubi::Script

class TNubiScript : public TaskBase {
public:
    struct Variable {
        char name[Nubi::Script::kNameBytes];
        int32_t type;
        int32_t intValue;
        float floatValue;
        char stringValue[Nubi::Script::kNameBytes];
    };
    struct Frame {
        const char* cursor;
        bool waiting;
        int32_t waitCount;
        bool resume;
    };

    // Under `parent` (update group 2) on a text allocated with memAlloc, which the
    // interpreter frees when it is destroyed (a thread shares its creator's text instead).
    TNubiScript(TaskBase* parent, char* text);
    ~TNubiScript() override;
    // An interpreter that owns a copy of `length` bytes of `source` (NUL added); null when
    // the copy cannot be made.
    static TNubiScript* fromText(TaskBase* parent, const char* source, size_t length);

    void update() override;
    // Jump to a label and run until the routine suspends or ends; false for a null label,
    // else true when at least one statement ran.
    bool runLabel(const char* label);
    // Run while the routine is not suspended and text is left.
    void continueRun();
    // One statement; false when the routine must stop.
    bool step();
    // Jump an interpreter (null: the current one) to a label, saving its position when it
    // has one; false when there is no such label.
    static bool gotoLabel(const char* label, TNubiScript* script);
    // Where the routine of a label starts in an interpreter's text; null when it has none.
    static const char* findLabel(const char* label, const TNubiScript* script);
    void clearState();

    // The variables of this interpreter.
    Variable* findVariable(const char* name, int32_t type);
    const Variable* findAnyVariable(const char* name) const;
    void setInt(const char* name, int32_t value);
    void setFloat(const char* name, float value);
    void setString(const char* name, const char* value);

    const char* cursor = nullptr;
    int32_t variableCount = 0;
    Variable variables[Nubi::Script::kVariables];
    char* text = nullptr;
    bool waiting = false;
    int32_t waitCount = 0;
    bool resume = false;
    int32_t depth = 0;
    Frame stack[Nubi::Script::kCallDepth];
    bool thread = false;

private:
    // Statements until the routine suspends, ends or a step fails; how many ran.
    int runLoop();
};

namespace Nubi::Script {

// What every interpreter shares: valid for one statement at a time.
struct Shared {
    TNubiScript* current = nullptr;
    const char** argumentCursor = nullptr;
    char word[kWordBytes] = {};
    bool stop = false;
    bool rewind = false;
    const char* loops[kLoopDepth] = {};
    int32_t loopCount = 0;
};
extern Shared shared;

// The separators between words.
inline bool isSeparator(char c) { return c == '\t' || c == '\n' || c == '\r' || c == ' ' || c == ','; }
// Read the next word at `*cursor` into `out` (cut to `capacity` - 1 characters; the rest of
// a longer word is passed over); false, with an empty word, at the end of the text.
bool readWordAt(const char** cursor, char* out, size_t capacity);

// The argument readers of the commands (through the argument cursor).
const char* readWord();
int32_t readInt();
float readFloat();
int32_t typeOf(const char* word);
// A decimal integer in the manner of the C library (leading digits; saturating).
int32_t parseInt(const char* word);

// The forward skips of the language, from the argument cursor; each ends at the end of the
// text when its closing word is missing.
// To the "else" of this block or past its "endif".
void skipConditional();
// Past the "loop" that closes this loop.
void skipLoop();
// To the "case" of `value`, the "default", or past the "endswitch".
void skipSwitch(int32_t value);
// Past the "endswitch" that closes this switch.
void skipToEndSwitch();

} // namespace Nubi::Script
