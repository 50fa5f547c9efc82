// replaydump: prints a replay block's header, players, games and events.
//
//   replaydump [--no-events] [--frames] replay.bin
//
// The block may be in either byte order. An invalid block is refused with the reason and
// exit status 1; a missing or unreadable file gives status 2.

#include "formats/ReplayReader.h"
#include "formats/ToolOutput.h"

#include <getopt.h>

#include <cstdio>
#include <filesystem>
#include <cstring>
#include <string>
#include <vector>

using namespace Nubi::Replay;

namespace {

// Returns the exit status as well as printing, so main can end with a single "return usage()". The
// value 2 is the one readBlock gives for a file it cannot read.
int usage()
{
    std::fprintf(stderr, "usage: replaydump [--no-events] [--frames] replay.bin\n");
    return 2;
}

// Call this only after readReplay has succeeded: playerCount bounds the loop over h.players and
// d.slots without a check here, so it must not exceed either. The casts to unsigned make each
// variadic argument match its %u, whatever width the struct gives the field.
void printHeader(const Formats::ReplayDump& d)
{
    const ReplayHeader& h = d.header;
    std::printf("replay: %s form, version %u\n", d.stored ? "stored" : "native", unsigned(h.version));
    std::printf("scene kind %u, rule %s, players %u, local slot %u, network kind %u\n", unsigned(h.sceneKind),
                h.rule == 1 ? "classic" : "Blaze", unsigned(h.playerCount), unsigned(h.localSlot),
                unsigned(h.networkKind));
    if (h.lead) std::printf("network play, lead %u frames\n", unsigned(h.lead));
    // The "20" comes from the format, so the year field holds only the last two digits: 7 prints
    // as 2007.
    std::printf("games %u of %u per set, duration %u s, saved 20%02u-%02u-%02u %02u:%02u, clock %u ms, random %u\n",
                unsigned(h.gameCount), unsigned(h.gamesPerSet), unsigned(h.duration), unsigned(h.year),
                unsigned(h.month), unsigned(h.day), unsigned(h.hour), unsigned(h.minute), unsigned(h.clockMs),
                unsigned(h.randomValue));
    std::printf("tags %u %u, protection 0x%x, saved kind %u, option bits 0x%x\n", unsigned(h.tags[0]),
                unsigned(h.tags[1]), unsigned(h.protection), unsigned(h.savedKind), unsigned(h.optionBits));
    std::printf("rule options A %u B %u C %u D %u E %u F %u\n", unsigned(h.ruleA), unsigned(h.ruleB),
                unsigned(h.ruleC), unsigned(h.ruleD), unsigned(h.ruleE), unsigned(h.ruleF));
    std::printf("music %u, background %u kind %u\n", unsigned(h.musicIndex), unsigned(h.backgroundIndex),
                unsigned(h.backgroundKind));
    // An empty owner name leaves the whole line out. The temporary string behind c_str() lives
    // until the printf statement ends, so the pointer must not be kept in a variable for later.
    if (h.ownerName[0])
        std::printf("owner \"%s\" (%u, %u) 20%02u-%02u-%02u\n", Formats::replayNameText(h.ownerName).c_str(),
                    unsigned(h.ownerValue1), unsigned(h.ownerValue2), unsigned(h.ownerYear), unsigned(h.ownerMonth),
                    unsigned(h.ownerDay));
    for (int i = 0; i < h.playerCount; ++i) {
        const ReplayPlayerBlock& p = h.players[i];
        const ReplaySlotBlock& s = d.slots[i];
        // The character goes through int16_t so that its sign survives: a stored 0xffff prints as
        // -1, not 65535.
        std::printf("player %d: \"%s\" / \"%s\" character %d rating %u team %u%s computer %u kind %u set wins %u "
                    "rankings %u/%u\n",
                    i, Formats::replayNameText(p.name).c_str(), Formats::replayNameText(s.name).c_str(),
                    int(int16_t(s.character)), unsigned(p.rating), unsigned(p.team), p.winnerTeam ? " (winner)" : "",
                    unsigned(s.computer), unsigned(s.slotKind), unsigned(s.setWins), unsigned(p.rankingA),
                    unsigned(p.rankingB));
    }
}

// `players` must not exceed the per-slot arrays of the game. The event count and the slot lines
// are printed whatever the flags say; `frames` adds the frame bytes and `events` the event list.
void printGame(const Formats::ReplayGameDump& g, int index, int players, bool events, bool frames)
{
    std::printf("game %d: seed 0x%08x halt frame %u, %zu events\n", index, unsigned(g.entry.seed),
                unsigned(g.entry.haltFrame), g.events.size());
    for (int p = 0; p < players; ++p) {
        std::printf("  slot %d: %u bytes, %zu frames", p, unsigned(g.entry.streamLength[p]), g.frames[p].size());
        // Zero means that no winner was declared for this slot, so the text is left out. The
        // newline is printed separately to end the line in both cases.
        if (g.entry.declaredFrame[p]) std::printf(", declared the winner on frame %u", unsigned(g.entry.declaredFrame[p]));
        std::printf("\n");
        if (!frames) continue;
        std::printf("   ");
        for (uint8_t v : g.frames[p]) std::printf(" %02x", unsigned(v));
        std::printf("\n");
    }
    if (!events) return;
    for (uint64_t word : g.events) {
        const ReplayEventFields f = unpackReplayEvent(word);
        std::printf("  event: slot %u kind %u value %u delta %u chain %u colours 0x%02x piece time %u\n",
                    unsigned(f.slot), unsigned(f.kind), unsigned(f.value), unsigned(f.delta),
                    unsigned(f.chainCount), unsigned(f.colourMask), unsigned(f.pieceTime));
    }
}

// Read at most one block and one byte (enough to tell a larger file from a block), so that
// a device or a pipe that never ends cannot hold the tool; a folder is refused.
int readBlock(const char* path, std::vector<uint8_t>& bytes)
{
    // The error_code overload does not throw. If the path cannot be examined, the result is false
    // and fopen below reports the failure. The folder test comes first because some platforms let
    // fopen open a folder and fail only at the read.
    std::error_code ec;
    if (std::filesystem::is_directory(path, ec)) {
        std::fprintf(stderr, "replaydump: %s is a folder\n", path);
        return 2;
    }
    std::FILE* file = std::fopen(path, "rb");
    if (!file) {
        std::fprintf(stderr, "replaydump: cannot open %s\n", path);
        return 2;
    }
    bytes.resize(kReplayBytes + 1);
    const size_t got = std::fread(bytes.data(), 1, bytes.size(), file);
    // The error flag has to be fetched before fclose, after which the stream may no longer be
    // used. A short count alone is no failure here: a small file simply ends early.
    const bool failed = std::ferror(file) != 0;
    std::fclose(file);
    if (failed) {
        std::fprintf(stderr, "replaydump: cannot read %s\n", path);
        return 2;
    }
    // Shrink to what arrived, so that bytes.size() gives readReplay the real length and not the
    // size of the buffer.
    bytes.resize(got);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    enum Option { kNoEvents = 1, kFrames };
    static const option kOptions[] = {
        {"no-events", no_argument, nullptr, kNoEvents},
        {"frames", no_argument, nullptr, kFrames},
        {nullptr, 0, nullptr, 0},
    };
    bool events = true;
    bool frames = false;
    // Silences getopt's own messages, so a bad option prints only the usage line.
    opterr = 0;
    int c;
    // With a null flag pointer in the table, getopt_long returns the entry's last member, here
    // kNoEvents or kFrames. An unknown option yields '?', which falls through to usage().
    while ((c = getopt_long(argc, argv, "", kOptions, nullptr)) != -1) {
        if (c == kNoEvents) events = false;
        else if (c == kFrames) frames = true;
        else return usage();
    }
    // optind now points at the first argument that is not an option, so this refuses both a
    // missing path and a second one.
    if (argc - optind != 1) return usage();
    const char* path = argv[optind];
    std::vector<uint8_t> bytes;
    if (const int status = readBlock(path, bytes)) return status;
    Formats::ReplayDump dump;
    std::string error;
    if (!Formats::readReplay(bytes.data(), bytes.size(), dump, &error)) {
        std::fprintf(stderr, "replaydump: %s: %s\n", path, error.c_str());
        return 1;
    }
    printHeader(dump);
    for (size_t g = 0; g < dump.games.size(); ++g)
        printGame(dump.games[g], int(g), dump.header.playerCount, events, frames);
    return Formats::finishStdout("replaydump") ? 0 : 1;
}
