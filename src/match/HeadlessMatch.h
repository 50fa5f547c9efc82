#pragma once

#include <cstdint>
#include <string>
#include <vector>

// A whole match without a window: the match settings are prepared for local versus play,
// a scene task holds the manager and the rule family's game mode, and every frame the
// scripted button words of each slot are put into the input service's records before the
// task manager runs the frame. Games follow one another until the set is decided (or a frame
// limit is reached). After every frame a hash of every player's state is folded into a
// running hash, so two runs can be compared tick by tick. The match tool and the tests use it.

class TaskBase;

namespace Nubi {

class HeadlessMatch {
public:
    // One change of a slot's held buttons: from `frame` on, `slot` holds `buttons`.
    struct ScriptEvent {
        uint32_t frame;
        int slot;
        uint16_t buttons;
    };

    struct Config {
        int rule = 1;            // 0 Blaze, 1 classic
        int players = 2;         // 1-4
        int computers = 0;       // the last slots are computer players
        uint32_t seed = 1;
        float speedFactor = 1.0f;
        uint32_t frameLimit = 60 * 60 * 10;
        uint16_t gamesPerSet = 0;  // 0 keeps the rule family's count
        std::vector<ScriptEvent> script;
        // When set, the script repeats with this period (frames) for every game.
        uint32_t scriptPeriod = 0;
        // The level (0-9) of a computer slot's opponent; -1 keeps the set-up's choice.
        int comLevels[4] = {-1, -1, -1, -1};
        // The character of a slot; -1 keeps the set-up's choice.
        int characters[4] = {-1, -1, -1, -1};
        // Reads a count of the C library's allocations of the calling thread (a test program
        // that counts them supplies it); null counts none.
        uint64_t (*libcAllocationCount)() = nullptr;
        // Called once the match's root task and manager exist, before the first game (a
        // tool attaches its scripted-match director here); null: nothing.
        void (*sceneReady)(TaskBase* scene, void* context) = nullptr;
        void* sceneReadyContext = nullptr;
    };

    struct PlayerResult {
        int slot = -1;
        int team = -1;
        uint32_t score = 0;
        int maxChain = 0;
        uint16_t gameWins = 0;
        uint16_t setWins = 0;
        bool lost = false;
        int objects = 0;            // objects in the field
        uint32_t frame = 0;         // the player's frame counter
        int phase = 0;
    };

    struct Result {
        bool finished = false;      // the set was decided within the frame limit
        uint32_t frames = 0;        // frames run
        int games = 0;              // games decided
        int draws = 0;
        int winnerTeam = -1;        // of the last game
        int finishKind = 0;
        uint64_t hash = 0;          // the running hash of every frame's state
        std::vector<uint64_t> frameHashes;  // kept when asked for
        // Each decided game's hash (match/GameHash.h).
        std::vector<uint64_t> gameHashes;
        std::vector<PlayerResult> players;
        // Blocks the game's heap handed out inside the frames' task passes (a match tick
        // should need none).
        uint64_t tickAllocations = 0;
        // The C library's allocations inside the same passes, through the configuration's
        // counter (0 without one).
        uint64_t tickLibcAllocations = 0;
    };

    // Run a match from a configuration. `keepFrameHashes` keeps each frame's hash.
    static Result run(const Config& config, bool keepFrameHashes = false);

    // The button word that produces a command byte under key layout 0 (0 when none does).
    static uint16_t buttonsFor(uint8_t command);

    // Parse a script: one event a line, "frame slot buttons", where buttons is a hexadecimal
    // word (0x...) or letters L R U D A B (left, right, up, down, turn counter-clockwise,
    // turn clockwise) or "-" for none; '#' starts a comment. False with a message on a bad line.
    static bool parseScript(const std::string& text, std::vector<ScriptEvent>& out, std::string& error);

    // A printable summary of a result.
    static std::string describe(const Result& result);
};

} // namespace Nubi
