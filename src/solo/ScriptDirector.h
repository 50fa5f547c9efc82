#pragma once

class TNubiScript;

// The scripted-match director: the one global slot through which the match core reaches the
// match's interpreter. A mode that plays a scripted match attaches a director whose holder
// holds the interpreter; while the slot is empty every hook is skipped. It is told, with the
// player's slot, when the script reports the local player's clear or fail.

namespace Nubi::Script {

class ScriptDirector {
public:
    virtual ~ScriptDirector();
    // The interpreter the director holds (null: none).
    TNubiScript* script = nullptr;
    virtual void reportClear(int /*slot*/) {}
    virtual void reportFail(int /*slot*/) {}
    // A hook label is about to run on the held interpreter.
    virtual void onHook(const char*) {}
    // A statement began with a word that names no command; the interpreter passes it over.
    virtual void onUnknownCommand(const char*) {}
    // A call or thread named a label the script does not have; nothing ran.
    virtual void onUnknownLabel(const char*) {}
};

// Put a director in the slot (null empties it); the match core's hooks follow the slot.
void attachDirector(ScriptDirector* director);
ScriptDirector* currentDirector();
// Run a hook label on the director's interpreter; false when the slot, the holder or the
// interpreter is empty (or the label ran nothing).
bool runHook(const char* label);
// Tell the director (if any) of a word that names no command, or of a label not in the script.
void reportUnknownCommand(const char* word);
void reportUnknownLabel(const char* label);

} // namespace Nubi::Script
