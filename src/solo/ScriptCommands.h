#pragma once

#include <cstdint>

// The command table of the script interpreter: the language's words ("if", "while", "int",
// "call", ...) and the game commands a tutorial or challenge script uses on the running
// match. Handlers read their arguments through the interpreter's argument cursor and answer
// 0 for statements and 2 (the integer type) for queries, which hand no value over.

namespace Nubi::Script {

struct Command {
    int32_t (*handler)();
    const char* name;
    int32_t reserved;
};

constexpr int kCommandCount = 131;
extern const Command commandTable[kCommandCount];

// The first row whose name equals the word (case-sensitive); null when none does.
const Command* findCommand(const char* word);

// The script sound slots: 4 music slots (a music number, -1 free) and 2 voice slots (a cue).
constexpr int kMusicSlots = 4;
constexpr int kVoiceSlots = 2;
extern int32_t musicSlots[kMusicSlots];
extern int32_t voiceSlots[kVoiceSlots];
// Free every slot (the top-level interpreter's end; what they started stops).
void releaseSoundSlots();
// Put back the rule options scripts changed (the top-level interpreter's end as well).
void restoreRuleOptions();

// The language's handlers (ScriptLanguage.cpp).
int32_t cmdIf();
int32_t cmdElse();
int32_t cmdNothing();
int32_t cmdWhile();
int32_t cmdBreak();
int32_t cmdLoop();
int32_t cmdSwitch();
int32_t cmdEndCase();
int32_t cmdWait();
int32_t cmdWaitFrames();
int32_t cmdReturn();
int32_t cmdInt();
int32_t cmdFloat();
int32_t cmdString();
int32_t cmdSet();
int32_t cmdCall();
int32_t cmdLineComment();
int32_t cmdBlockComment();
int32_t cmdAdd();
int32_t cmdDec();
int32_t cmdMul();
int32_t cmdDiv();
int32_t cmdCreateThread();

} // namespace Nubi::Script
