// matchrun: plays a whole match without a window from a seed and a script of held buttons,
// and prints the result (and the hash of every frame's state, so that two runs can be
// compared).
//
//   matchrun [--rule 0|1] [--players N] [--computers N] [--seed N] [--speed X]
//            [--frames N] [--games N] [--period N] [--script FILE|-]
//            [--level SLOT=LEVEL]...
//
// --level sets the level (0-9) of a computer slot's opponent, so that two computers can be
// played against each other (--players 2 --computers 2 --level 0=9 --level 1=0).
// Script lines are "frame slot buttons" (see HeadlessMatch::parseScript); frames count from
// the start of each game.

#include "match/HeadlessMatch.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

namespace {

int usage()
{
    std::fprintf(stderr,
                 "usage: matchrun [--rule 0|1] [--players 1-4] [--computers N] [--seed N] [--speed X]\n"
                 "                [--frames N] [--games N] [--period N] [--script FILE|-]\n"
                 "                [--level SLOT=LEVEL]...\n");
    return 2;
}

bool parseUnsigned(const char* text, unsigned long maximum, unsigned long* out)
{
    if (!text || !*text || *text == '-') return false;
    char* end = nullptr;
    errno = 0;
    const unsigned long v = std::strtoul(text, &end, 10);
    if (errno || *end || v > maximum) return false;
    *out = v;
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    Nubi::HeadlessMatch::Config config;
    std::string scriptPath;
    for (int i = 1; i < argc; ++i) {
        const std::string option = argv[i];
        const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
        unsigned long n = 0;
        if (option == "--script" && value) {
            scriptPath = value;
        } else if (option == "--speed" && value) {
            char* end = nullptr;
            config.speedFactor = std::strtof(value, &end);
            if (*end) return usage();
        } else if (option == "--rule" && parseUnsigned(value, 1, &n)) {
            config.rule = static_cast<int>(n);
        } else if (option == "--players" && parseUnsigned(value, 4, &n) && n >= 1) {
            config.players = static_cast<int>(n);
        } else if (option == "--computers" && parseUnsigned(value, 4, &n)) {
            config.computers = static_cast<int>(n);
        } else if (option == "--seed" && parseUnsigned(value, 0xFFFFFFFFul, &n)) {
            config.seed = static_cast<uint32_t>(n);
        } else if (option == "--frames" && parseUnsigned(value, 0xFFFFFFFFul, &n)) {
            config.frameLimit = static_cast<uint32_t>(n);
        } else if (option == "--games" && parseUnsigned(value, 0xFFFF, &n)) {
            config.gamesPerSet = static_cast<uint16_t>(n);
        } else if (option == "--level" && value) {
            // SLOT=LEVEL, slot 0-3, level 0-9.
            const std::string text = value;
            const size_t eq = text.find('=');
            unsigned long slot = 0, level = 0;
            if (eq == std::string::npos || !parseUnsigned(text.substr(0, eq).c_str(), 3, &slot) ||
                !parseUnsigned(text.substr(eq + 1).c_str(), 9, &level))
                return usage();
            config.comLevels[slot] = static_cast<int>(level);
        } else if (option == "--period" && parseUnsigned(value, 0xFFFFFFFFul, &n)) {
            config.scriptPeriod = static_cast<uint32_t>(n);
        } else {
            return usage();
        }
        ++i;
    }

    if (!scriptPath.empty()) {
        std::stringstream text;
        if (scriptPath == "-") {
            text << std::cin.rdbuf();
        } else {
            std::ifstream file(scriptPath);
            if (!file) {
                std::fprintf(stderr, "matchrun: cannot read %s\n", scriptPath.c_str());
                return 1;
            }
            text << file.rdbuf();
        }
        std::string error;
        if (!Nubi::HeadlessMatch::parseScript(text.str(), config.script, error)) {
            std::fprintf(stderr, "matchrun: %s\n", error.c_str());
            return 1;
        }
    }

    const Nubi::HeadlessMatch::Result result = Nubi::HeadlessMatch::run(config);
    std::fputs(Nubi::HeadlessMatch::describe(result).c_str(), stdout);
    return result.finished ? 0 : 3;
}
