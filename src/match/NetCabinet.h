#pragma once

#include <cstdint>
#include <functional>
#include <vector>

class BaseMatching;
class NetworkManager;

// One cabinet's side of a whole network match, without a window: the match settings are
// prepared for network play, the in-match message exchange is joined to the peer through a
// matching object, and the match runs in lock-step with the other cabinet. The host hands
// over the seed and the rule options while the hand-shake is open; every game begins after a
// start barrier with fresh input channels and ends with another barrier once the manager has
// stopped. The human slot this cabinet owns is played by scripted hands (a seeded sequence of
// held buttons that follows its game frames), a computer slot it owns by its computer opponent; the other slots replay
// the peer's inputs. After each game its hash (match/GameHash.h: every player's state on the
// frame its game ended) is kept, so the two cabinets can be compared game by game.

namespace Nubi {

class Manager;

class NetCabinet {
public:
    struct Config {
        int rule = 1;                // 0 Blaze, 1 classic
        int localSlot = 0;           // 0 or 1; slot 0's cabinet is the host
        uint32_t seed = 1;           // the host's seed (the peer takes the host's)
        uint16_t gamesPerSet = 1;
        uint32_t inputSeed = 1;      // of the scripted hands at this cabinet's controls
        bool idleHands = false;      // no hands at the controls: the pieces only fall
        uint32_t frameLimit = 60 * 60 * 10;  // loop turns, the hand-shake's included
        // Nonzero: the first game is played only up to this frame of this cabinet's player, and
        // the run then ends as after a decided set (a last meeting point, the link updated until
        // settled). Both cabinets stop on the same game frame however the machine schedules
        // them, where a bound in loop turns stops a cabinet that waited for its peer early.
        uint32_t stopAtFrame = 0;
        // Real time the host's seed and rule options may take to come (or to be taken by the
        // link) before the match is aborted through the network manager. The barriers keep
        // the exchange's own limit, and a silent peer is ended sooner by the frame loop's
        // watchdog, which runs every loop turn.
        uint32_t handshakeLimitMs = 30000;
        // The host: 0 chooses the lead from the round trip it measures; any other value is
        // taken as the lead instead (a test compares the games of two lines on one lead).
        uint32_t lead = 0;
        uint32_t sleepMillis = 0;    // real time given to the link every loop turn
        // Loop turns a second (60 paces the cabinet like its screen); 0 runs unpaced, each turn
        // giving the link sleepMillis.
        uint32_t paceHz = 0;
        // Loop turns each game waits after its start barrier before it starts, the link kept
        // updated all along: the start call of the match scene, which a cabinet that runs
        // slower than its peer shows that much longer in real time.
        uint32_t startCallTurns = 0;
        // Two computer players join the two humans (slots 2 and 3, four players in all):
        // slot 2's computer is run from the host's cabinet, slot 3's from the peer's.
        bool computers = false;
        BaseMatching* matching = nullptr;  // updated every loop turn
        NetworkManager* network = nullptr;
        // Called every loop turn with the number of turns so far (a test mutes links here).
        std::function<void(uint32_t turn)> onTurn;
        // Called as each game has stopped, with the number of games played so far (a test
        // makes a peer vanish between games here).
        std::function<void(int games)> onGameEnd;
        // Desyncs a test plants, to show that whatever compares two cabinets' games sees them.
        // plantedSeed: nonzero, this cabinet sets its match up with it instead of the seed the
        // host handed over. plantedInputFrame: nonzero, each soft drop the peer's player begins
        // at or after this frame of the first game is replayed here a frame late.
        uint32_t plantedSeed = 0;
        uint32_t plantedInputFrame = 0;
    };

    static constexpr uint32_t kDigestBytes = 64;
    // After the last barrier a cabinet keeps its link updated until the link is settled (the
    // peer acknowledged every reliable message, the confirm of the barrier among them, and
    // stopped sending its own again) or this long has passed, so the peer is not left waiting
    // for a message or an acknowledgement nobody sends again.
    static constexpr uint64_t kLingerMs = 2000;

    struct Result {
        bool handshakeDone = false;
        bool finished = false;       // the set was decided
        bool stoppedAtFrame = false; // the first game reached Config::stopAtFrame
        bool aborted = false;        // the network manager's result ended the match
        uint32_t turns = 0;          // loop turns run
        uint32_t seed = 0;           // the seed the match used
        uint32_t lead = 0;           // the lead agreed at the hand-shake (0: none)
        uint32_t roundTripUs = 0;    // the host: the slowest round trip it measured
        int games = 0;
        std::vector<uint64_t> gameHashes;
        std::vector<int> winners;    // winner team of each game
        uint32_t exchangeDrops = 0;
        uint32_t abortCalls = 0;
        bool silenceAbort = false;   // a player's silence watchdog ended the match
        bool watchdogAbort = false;  // the frame loop's watchdog of a silent link ended it
        uint32_t pushed = 0;         // command bytes this cabinet's player sent in the last game
        uint32_t replayed = 0;       // command bytes of the peer's player replayed here
        uint32_t maxFrame = 0;       // the highest player frame reached
        // Digests of the first kDigestBytes command bytes of the first game: sent by this
        // cabinet's player, and replayed here for the peer's (0 until that many came).
        uint64_t pushedDigest = 0;
        uint64_t replayedDigest = 0;
        // Digests of every command byte of every game played: sent by this cabinet's player,
        // and replayed here for the peer's. The games follow from the seed, the lead and these
        // bytes alone; which bytes a player sends depends on how its frames were paced (held
        // keys repeat and presses register by the loop's turns, which go on while the player
        // waits for the other cabinet).
        uint64_t pushedStreams = 0;
        uint64_t replayedStreams = 0;
        // Real time of play (from each game's start to its stop), the frames this cabinet's
        // player advanced in it, and the longest time in it without one frame of advance.
        uint64_t playUs = 0;
        uint32_t playFrames = 0;
        uint64_t longestStallUs = 0;
        // When the run ended, on the monotonic clock (shared by the processes of a machine).
        uint64_t leftAtUs = 0;
    };

    // Run this cabinet's match. The network manager is installed as the singleton for the
    // run and marked connected (internet), so the watchdogs are live.
    static Result run(const Config& config);
};

} // namespace Nubi
