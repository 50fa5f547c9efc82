// bracketrun: plays a whole tournament without a screen from a seed and prints it: the
// entrants and their seats, every match with its simulated score, every bye, the match for
// third place and the champion. Every match is decided by the simulation the tournament
// uses for computer matches, people's matches included.
//
//   bracketrun [--entrants 2-8] [--computers N] [--third-place] [--seed N]
//
// Defaults: 8 entrants, no computers, no third place, seed 1; the classic rule with its
// default games and sets. Bad options give status 2.

#include "formats/ToolOutput.h"
#include "online/MatchSettings.h"
#include "rules/RuleOptions.h"
#include "runtime/Random.h"
#include "solo/HeadlessTournament.h"
#include "solo/TournamentHost.h"
#include "solo/TournamentModel.h"

#include <charconv>
#include <cstdio>
#include <cstring>

namespace {

int usage()
{
    std::fprintf(stderr, "usage: bracketrun [--entrants 2-8] [--computers N] [--third-place] [--seed N]\n");
    return 2;
}

// A decimal number from lo to hi, the whole argument.
bool readNumber(const char* text, unsigned long lo, unsigned long hi, unsigned long& out)
{
    if (!text) return false;
    const char* end = text + std::strlen(text);
    unsigned long v = 0;
    const auto [at, error] = std::from_chars(text, end, v);
    if (error != std::errc() || at != end || at == text || v < lo || v > hi) return false;
    out = v;
    return true;
}

// "P3" for a person, "COM2" for a computer player, by roster index.
void entrantName(const TournamentModel& model, int entrant, char* out, size_t size)
{
    const int number = model.entrants[entrant & 7].computerNumber;
    if (number != 0) std::snprintf(out, size, "COM%d", number);
    else std::snprintf(out, size, "P%d", entrant + 1);
}

void printCard(const TournamentModel& model, const HeadlessTournament::Card& c, bool sets)
{
    char a[16], b[16];
    entrantName(model, c.entrants[0], a, sizeof a);
    entrantName(model, c.entrants[1], b, sizeof b);
    if (c.kind == HeadlessTournament::Card::kBye) {
        std::printf("round %d match %d: bye, %s (seat %d) goes on\n", c.round, c.index + 1, a, c.seats[0] + 1);
        return;
    }
    if (c.kind == HeadlessTournament::Card::kThirdPlace) std::printf("third place: ");
    else std::printf("round %d match %d: ", c.round, c.index + 1);
    std::printf("%s (seat %d) vs %s (seat %d): %s %d - %d, %s wins\n", a, c.seats[0] + 1, b, c.seats[1] + 1,
                sets ? "SET" : "WIN", c.shown[0], c.shown[1], c.winner == 0 ? a : b);
}

} // namespace

int main(int argc, char** argv)
{
    unsigned long entrants = 8, computers = 0, seed = 1;
    bool thirdPlace = false;
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
        if (std::strcmp(arg, "--third-place") == 0) {
            thirdPlace = true;
            continue;
        }
        unsigned long* target = nullptr;
        unsigned long lo = 0, hi = 0xFFFFFFFFul;
        if (std::strcmp(arg, "--entrants") == 0) target = &entrants, lo = 2, hi = 8;
        else if (std::strcmp(arg, "--computers") == 0) target = &computers, hi = 8;
        else if (std::strcmp(arg, "--seed") == 0) target = &seed;
        if (!target || !readNumber(value, lo, hi, *target)) return usage();
        ++i;
    }
    if (computers > entrants) {
        std::fprintf(stderr, "bracketrun: --computers is at most --entrants\n");
        return 2;
    }

    resetRuleOptions(classicRuleOptions);
    resetRuleOptions(blazeRuleOptions);
    HeadlessTournament::setupRoster(1, static_cast<int>(entrants), static_cast<int>(computers), thirdPlace);
    randSeed(static_cast<uint32_t>(seed));
    TournamentModel model;
    NullTournamentHost host;
    HeadlessTournament run;
    if (!run.run(model, host)) {
        std::fprintf(stderr, "bracketrun: the roster is no tournament\n");
        return 1;
    }

    const bool sets = tournamentSetsNeeded() > 1;
    std::printf("tournament: %lu entrants, %lu computers, third place %s, seed %lu, %d games a set, %d sets to win\n",
                entrants, computers, thirdPlace ? "on" : "off", seed, tournamentGamesNeeded(), tournamentSetsNeeded());
    for (int e = 0; e < model.entrantCount; ++e) {
        int seat = -1;
        for (int s = 0; s < TournamentModel::kSeats && seat < 0; ++s)
            if (model.seats[s].taken && model.seats[s].entrant == e) seat = s;
        char name[16];
        entrantName(model, e, name, sizeof name);
        std::printf("entrant %s: character %d, seat %d\n", name, model.entrants[e].character, seat + 1);
    }
    for (int i = 0; i < run.cardCount; ++i) printCard(model, run.cards[i], sets);
    if (run.champion >= 0) {
        char name[16];
        entrantName(model, run.champion, name, sizeof name);
        std::printf("champion: %s\n", name);
    } else {
        std::printf("champion: none\n");
    }
    return Formats::finishStdout("bracketrun") ? 0 : 1;
}
