/*
 * Keeps the one attached director and sends hooks and error reports to it; attaching also sets or
 * clears the match core's hook runner, so the two change together.
 */
#include "solo/ScriptDirector.h"

#include "rules/ScriptHook.h"
#include "solo/TNubiScript.h"

namespace Nubi::Script {

namespace {

ScriptDirector* slot = nullptr;

bool runner(const char* label) { return runHook(label); }

} // namespace

ScriptDirector::~ScriptDirector()
{
    // A director that was already replaced must not empty the slot its successor holds.
    if (slot == this) attachDirector(nullptr);
}

void attachDirector(ScriptDirector* director)
{
    slot = director;
    scriptHookRunner = director ? &runner : nullptr;
}

ScriptDirector* currentDirector() { return slot; }

void reportUnknownCommand(const char* word)
{
    if (slot) slot->onUnknownCommand(word);
}

void reportUnknownLabel(const char* label)
{
    if (slot) slot->onUnknownLabel(label);
}

bool runHook(const char* label)
{
    if (!slot || !slot->script) return false;
    TNubiScript* script = slot->script;
    // A task no longer valid or flagged killed gets neither onHook nor its label.
    if (!TaskBase::isValid(script) || (script->flags & TaskBase::kFlagKilled)) return false;
    slot->onHook(label);
    return script->runLabel(label);
}

} // namespace Nubi::Script
