// matchrun: plays a whole match without a window from a seed and a script of held buttons,
// and prints the result (and the hash of every frame's state, so that two runs can be
// compared).
//
//   matchrun [--rule 0|1] [--players N] [--computers N] [--seed N] [--speed X]
//            [--frames N] [--games N] [--period N] [--script FILE|-]
//            [--level SLOT=LEVEL]... [--event-script FILE]
//
// --level sets the level (0-9) of a computer slot's opponent, so that two computers can be
// played against each other (--players 2 --computers 2 --level 0=9 --level 1=0).
// Script lines are "frame slot buttons" (see HeadlessMatch::parseScript); frames count from
// the start of each game. --frames is at most 3,932,100 (65,535 seconds of play, the longest
// a replay can hold). Bad options give status 2, an unreadable script status 1.
// --event-script attaches a test director holding an interpreter of that event script: its
// "main" routine runs as the match starts, and every hook the match runs is printed as
// "hook FRAME LABEL" before the result. A statement that names no command, or a call or
// thread of a label the script lacks, is an error of the script: each is told once on stderr
// and the run ends with status 1 (the game's interpreter passes them over in silence).

#include "formats/ToolOutput.h"
#include "match/HeadlessMatch.h"
#include "match/NubiManager.h"
#include "platform/TextUtil.h"
#include "solo/ScriptDirector.h"
#include "solo/TNubiScript.h"

#include <getopt.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <set>
#include <sstream>
#include <string>

namespace {

int usage()
{
    std::fprintf(stderr,
                 "usage: matchrun [--rule 0|1] [--players 1-4] [--computers N] [--seed N] [--speed X]\n"
                 "                [--frames N] [--games N] [--period N] [--script FILE|-]\n"
                 "                [--level SLOT=LEVEL]... [--event-script FILE]\n");
    return 2;
}

bool parseUnsigned(const char* text, unsigned long maximum, unsigned long* out)
{
    if (!text || !*text || *text == '-' || *text == '+' || *text == ' ') return false;
    char* end = nullptr;
    errno = 0;
    const unsigned long v = std::strtoul(text, &end, 10);
    if (errno || *end || v > maximum) return false;
    *out = v;
    return true;
}

// A speed factor: a finite number above 0.
bool parseSpeed(const char* text, float* out)
{
    if (!text || !*text) return false;
    char* end = nullptr;
    errno = 0;
    const float v = std::strtof(text, &end);
    if (errno || *end || !std::isfinite(v) || !(v > 0.0f)) return false;
    *out = v;
    return true;
}

// A refused value, named with what its option takes; then the usage.
int refused(const char* option, const char* value, const char* allowed)
{
    std::fprintf(stderr, "matchrun: --%s %s is refused: it takes %s\n", option, value, allowed);
    return usage();
}

int readScript(const std::string& path, std::string& text)
{
    std::stringstream buffer;
    if (path == "-") {
        buffer << std::cin.rdbuf();
        text = buffer.str();
        return 0;
    }
    std::error_code ec;
    // A folder opens as a stream on some systems and reads as nothing or never ends.
    if (!std::filesystem::is_regular_file(path, ec)) {
        std::fprintf(stderr, "matchrun: %s is not a readable file\n", textEscapeForLog(path).c_str());
        return 1;
    }
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        std::fprintf(stderr, "matchrun: cannot read %s\n", textEscapeForLog(path).c_str());
        return 1;
    }
    buffer << file.rdbuf();
    text = buffer.str();
    return 0;
}

// The longest match --frames runs: 65,535 seconds at 60 frames a second.
constexpr unsigned long kMaxFrames = 65535ul * 60ul;

// Event scripts are short texts; a larger file is refused unread.
constexpr std::uintmax_t kMaxEventScriptBytes = 1u << 20;

// The test director: holds the interpreter and prints each hook with the frame it ran in. A
// clear or fail the script reports is printed with the player's slot and ends the match, as a
// lesson ends there (the reporting field only stands still).
class TraceDirector final : public Nubi::Script::ScriptDirector {
public:
    void onHook(const char* label) override
    {
        const uint32_t frame = Nubi::managerInstance ? Nubi::managerInstance->getPlayFrames() : 0;
        std::printf("hook %u %s\n", frame, label);
    }
    void reportClear(int slot) override { report("clear", slot); }
    void reportFail(int slot) override { report("fail", slot); }
    void onUnknownCommand(const char* word) override { fault("names no command", word); }
    void onUnknownLabel(const char* label) override { fault("is a label the script does not have", label); }
    std::string text;
    int faults = 0;

private:
    void report(const char* outcome, int slot)
    {
        std::printf("%s %d\n", outcome, slot);
        if (Nubi::managerInstance) Nubi::managerInstance->finishMatch();
    }
    void fault(const char* what, const char* word)
    {
        const std::string shown = textEscapeForLog(word);
        if (!told.insert(shown).second) return;
        ++faults;
        std::fprintf(stderr, "matchrun: event script: \"%s\" %s\n", shown.c_str(), what);
    }
    std::set<std::string> told;
};

void attachEventScript(TaskBase* scene, void* context)
{
    auto* director = static_cast<TraceDirector*>(context);
    director->script = TNubiScript::fromText(scene, director->text.data(), director->text.size());
    Nubi::Script::attachDirector(director);
    // The match scene runs "main" as it starts.
    Nubi::Script::runHook("main");
}

} // namespace

int main(int argc, char** argv)
{
    enum Option { kRule = 1, kPlayers, kComputers, kSeed, kSpeed, kFrames, kGames, kPeriod, kScript, kLevel, kEvent };
    static const option kOptions[] = {
        {"rule", required_argument, nullptr, kRule},       {"players", required_argument, nullptr, kPlayers},
        {"computers", required_argument, nullptr, kComputers}, {"seed", required_argument, nullptr, kSeed},
        {"speed", required_argument, nullptr, kSpeed},     {"frames", required_argument, nullptr, kFrames},
        {"games", required_argument, nullptr, kGames},     {"period", required_argument, nullptr, kPeriod},
        {"script", required_argument, nullptr, kScript},   {"level", required_argument, nullptr, kLevel},
        {"event-script", required_argument, nullptr, kEvent},
        {nullptr, 0, nullptr, 0},
    };
    Nubi::HeadlessMatch::Config config;
    std::string scriptPath;
    std::string eventPath;
    opterr = 0;
    int c;
    while ((c = getopt_long(argc, argv, "", kOptions, nullptr)) != -1) {
        unsigned long n = 0;
        switch (c) {
        case kScript: scriptPath = optarg; break;
        case kEvent: eventPath = optarg; break;
        case kSpeed:
            if (!parseSpeed(optarg, &config.speedFactor)) {
                std::fprintf(stderr, "matchrun: --speed takes a finite number above 0\n");
                return 2;
            }
            break;
        case kRule:
            if (!parseUnsigned(optarg, 1, &n)) return refused("rule", optarg, "0 (classic) or 1 (Blaze)");
            config.rule = static_cast<int>(n);
            break;
        case kPlayers:
            if (!parseUnsigned(optarg, 4, &n) || n < 1) return refused("players", optarg, "a whole number from 1 to 4");
            config.players = static_cast<int>(n);
            break;
        case kComputers:
            if (!parseUnsigned(optarg, 4, &n)) return refused("computers", optarg, "a whole number from 0 to 4");
            config.computers = static_cast<int>(n);
            break;
        case kSeed:
            if (!parseUnsigned(optarg, 0xFFFFFFFFul, &n))
                return refused("seed", optarg, "a whole number from 0 to 4294967295");
            config.seed = static_cast<uint32_t>(n);
            break;
        case kFrames:
            // A match longer than a replay can tell (its duration is 16-bit seconds) is no
            // match the game plays, and a number past it would run for hours.
            if (!parseUnsigned(optarg, kMaxFrames, &n)) {
                std::fprintf(stderr, "matchrun: --frames takes a whole number from 0 to %lu (%lu seconds of play)\n",
                             kMaxFrames, kMaxFrames / 60);
                return 2;
            }
            config.frameLimit = static_cast<uint32_t>(n);
            break;
        case kGames:
            // 0 would quietly mean the rule family's own count: a set has at least one game.
            if (!parseUnsigned(optarg, 0xFFFF, &n) || n < 1)
                return refused("games", optarg, "a whole number of games from 1 to 65535");
            config.gamesPerSet = static_cast<uint16_t>(n);
            break;
        case kPeriod:
            // 0 would quietly mean a script that never repeats.
            if (!parseUnsigned(optarg, 0xFFFFFFFFul, &n) || n < 1)
                return refused("period", optarg, "a whole number of frames from 1 to 4294967295");
            config.scriptPeriod = static_cast<uint32_t>(n);
            break;
        case kLevel: {
            // SLOT=LEVEL, slot 0-3, level 0-9.
            const std::string text = optarg;
            const size_t eq = text.find('=');
            unsigned long slot = 0, level = 0;
            if (eq == std::string::npos || !parseUnsigned(text.substr(0, eq).c_str(), 3, &slot) ||
                !parseUnsigned(text.substr(eq + 1).c_str(), 9, &level))
                return refused("level", optarg, "SLOT=LEVEL, a slot from 0 to 3 and a level from 0 to 9");
            config.comLevels[slot] = static_cast<int>(level);
            break;
        }
        default: return usage();
        }
    }
    if (optind != argc) return usage();
    if (config.computers > config.players) {
        std::fprintf(stderr, "matchrun: %d computers do not fit in %d players\n", config.computers, config.players);
        return 2;
    }

    if (!scriptPath.empty()) {
        std::string text;
        if (const int status = readScript(scriptPath, text)) return status;
        std::string error;
        if (!Nubi::HeadlessMatch::parseScript(text, config.script, error)) {
            std::fprintf(stderr, "matchrun: %s\n", textEscapeForLog(error).c_str());
            return 1;
        }
    }

    TraceDirector director;
    if (!eventPath.empty()) {
        std::error_code ec;
        if (eventPath != "-" && std::filesystem::is_regular_file(eventPath, ec) &&
            std::filesystem::file_size(eventPath, ec) > kMaxEventScriptBytes) {
            std::fprintf(stderr, "matchrun: %s is too large for an event script\n", textEscapeForLog(eventPath).c_str());
            return 1;
        }
        if (const int status = readScript(eventPath, director.text)) return status;
        if (director.text.size() > kMaxEventScriptBytes) {
            std::fprintf(stderr, "matchrun: the event script is too large\n");
            return 1;
        }
        config.sceneReady = &attachEventScript;
        config.sceneReadyContext = &director;
    }

    const Nubi::HeadlessMatch::Result result = Nubi::HeadlessMatch::run(config);
    Nubi::Script::attachDirector(nullptr);
    std::fputs(Nubi::HeadlessMatch::describe(result).c_str(), stdout);
    if (!Formats::finishStdout("matchrun")) return 1;
    if (director.faults) return 1;
    return result.finished ? 0 : 3;
}
