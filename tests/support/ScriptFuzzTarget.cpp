/*
 * Feeds the input as an event script to a headless match that outlives a single call. The match is
 * built on the first input and again once it has ended or left play, so what one script does to
 * the field can still be there for the next. Each input gets its own script task, reached through
 * the one static director while the hooks and a few frames run. Afterwards the director is
 * detached before the script is killed, and a last frame clears it away.
 */
#include "ScriptFuzzTarget.h"

#include "match/InGameScene.h"
#include "match/MatchSetup.h"
#include "runtime/Input.h"
#include "runtime/Random.h"
#include "runtime/TaskBase.h"
#include "solo/ScriptDirector.h"
#include "solo/TNubiScript.h"

#include <cstring>
#include <string>

namespace {

// A longer input is cut to this length, not refused.
constexpr size_t kMaxScript = 64 * 1024;
constexpr int kFrames = 6;

const char* const kHooks[] = {"main",
                              "phase_player_init",
                              "phase_nubi_main",
                              "phase_fall_start",
                              "phase_landing",
                              "phase_chain_start",
                              "phase_chain_end",
                              "phase_blaze_start",
                              "phase_blaze_fall_tane",
                              "phase_blaze_chain_start",
                              "phase_blaze_chain_end",
                              "phase_blaze_end",
                              "phase_manzai_init",
                              "phase_manzai_main",
                              "phase_chapter_init",
                              "phase_stage_init"};

Nubi::Main::HeadlessScene* scene = nullptr;
size_t runs = 0;
Nubi::Script::ScriptDirector director;

void frame()
{
    // Dead tasks are deleted in the same frame, so a task pointer has to be checked again after
    // each call.
    taskManagerUpdate();
    taskDeleteDead();
}

// A running game of a classic match with a computer opponent (made again when a script has
// ended or changed it).
bool ensureMatch()
{
    // The pointer comparison comes before the state is read: a scene that is no longer the current
    // one may already be gone.
    if (scene && Nubi::Main::inGameScene == scene && scene->state == Nubi::Main::SceneState::Play && scene->getManager())
        return true;
    Nubi::Script::attachDirector(nullptr);
    taskSystemTerm();
    taskSystemInit();
    matchSetupLocal(1, 2, 1);
    std::memset(::Input::inputPlayerStates, 0, sizeof ::Input::inputPlayerStates);
    // A fixed seed starts every rebuilt match from the same random state.
    randSeed(9);
    scene = new Nubi::Main::HeadlessScene(nullptr);
    // If play is not reached within 2000 frames, the input is skipped and the next one builds
    // afresh.
    for (int f = 0; f < 2000 && scene->state != Nubi::Main::SceneState::Play; ++f) frame();
    return scene->state == Nubi::Main::SceneState::Play;
}

} // namespace

extern "C" int scriptFuzzTestOneInput(const uint8_t* data, size_t size)
{
    if (!data) return 0;
    if (size > kMaxScript) size = kMaxScript;
    if (!ensureMatch()) return 0;
    // The input has no terminating zero, so its length goes with it.
    TNubiScript* script = TNubiScript::fromText(scene, reinterpret_cast<const char*>(data), size);
    if (!script) return 0;
    director.script = script;
    Nubi::Script::attachDirector(&director);
    // A hook can end the script, so it is checked before every label. One input adds at most 16 to
    // the count, one for each label that ran.
    for (const char* hook : kHooks)
        if (TaskBase::isValid(script) && !(script->flags & TaskBase::kFlagKilled) && script->runLabel(hook)) ++runs;
    // Stops early when the script's commands or the match itself bring the scene to an end.
    for (int f = 0; f < kFrames && Nubi::Main::inGameScene == scene; ++f) frame();
    Nubi::Script::attachDirector(nullptr);
    director.script = nullptr;
    if (Nubi::Main::inGameScene == scene && TaskBase::isValid(script)) TaskBase::kill(script);
    // One more frame lets the killed script be deleted, so scripts do not pile up in the kept
    // match.
    frame();
    // The shared statement state belongs to no statement between inputs.
    Nubi::Script::shared = Nubi::Script::Shared{};
    return 0;
}

std::vector<std::vector<uint8_t>> scriptFuzzSeeds()
{
    // Adjacent literals join, so these are five scripts. The fourth starts from 2147483647 and
    // adds 1, to reach the edge of integer arithmetic.
    const char* const scripts[] = {
        ":main int n 0 float f 1.5 string s hi while add n n 1 if n >= 3 break endif loop SetFallLevel 30 return\n"
        ":phase_fall_start SetKeyL SetTurnRight SetKeyD return\n"
        ":phase_landing switch n case 3 add n n 1 endcase default set n 0 endswitch return",
        ":main createthread t LoadBGM 1 PlayBGM 1 0 SetVolumeBGM 1 64 10 PlayVoice 1001 return\n"
        ":t wait 2 SetEnableTurn 0 SetAllClear 1 SetRate 70 SetMargin 96 return",
        ":main SetFallFieldEx 3 2 1 2 3 4 5 1 SetFallField 0 0 0 0 0 1 // comment\n"
        "/* block */ SetOjamaTime 0.5 6 SetColors 4 RestoreNextNubi 3 1 SetNubiPattern 2 1 2 call x return :x ; ",
        ":main int a 2147483647 add a a 1 div a a -1 mul a a a dec a 0 a SetBlaze 1 DecBlazeTimer 99 StopBlazeTimer 1 "
        "SetSousai 1 SetBarrier 0 SetEnableQuickDrop 1 SetRensaShibari 2 SetStartEff 0 GetScore ChkFail 0 return",
        ": main Wait 3 WaitText return :phase_nubi_main NextTurn WaitFallField SetFallNubi ReadyQuickTurn return",
    };
    std::vector<std::vector<uint8_t>> seeds;
    for (const char* s : scripts) seeds.emplace_back(reinterpret_cast<const uint8_t*>(s), reinterpret_cast<const uint8_t*>(s) + std::strlen(s));
    for (std::vector<uint8_t>& finding : scriptFuzzFindings()) seeds.push_back(std::move(finding));
    return seeds;
}

std::vector<std::vector<uint8_t>> scriptFuzzFindings()
{
    // After this input (the one that built the match) libFuzzer's leak check found the
    // match's players lost: they live in the allocator's arenas, which that check did not see.
    static const char kRebuildsTheMatch[] = ":main SetFallFieldEx 3 2 1 2 3 4 5\xa0""1 SetFallField 0 0 0 0 0 1 // commet/n*\n block */ SetOja: main WaitmaTime 0.5 6 SetColors 4 RestoreNtNxubei 3 WaitText return :pha 3 1 SetNs";
    // The size less one drops the literal's terminating zero. The literal is split after \xa0
    // because the hex escape would otherwise take in the following 1.
    return {std::vector<uint8_t>(kRebuildsTheMatch, kRebuildsTheMatch + sizeof kRebuildsTheMatch - 1)};
}

size_t scriptFuzzRuns() { return runs; }
