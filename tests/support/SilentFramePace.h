#pragma once

// Real time for the silent frames of a headless network cabinet. The game counts a peer's
// silence in frames: a player that waits for its peer's inputs ends the match after 600 of
// them, a copy that waits for a byte after 1800, a play-again waits 3600 for the opponent to
// come back. A cabinet shows 60 frames a second, so it gives a silent peer 10 s, 30 s, a
// minute. A headless loop runs its frames as fast as the processor lets it: with only a
// millisecond for a silent frame, a peer kept off a busy processor for one second counted as
// ten seconds silent, and a match the game keeps was aborted. So a frame in which the game
// counted silence lasts a frame period here, as it does on the cabinet; every other frame
// runs at once. A silent frame ends early when something comes from the peer (the frame after
// it takes it in, and a peer that answers ends the silence): a peer that is only late costs
// no more than its lateness, and one that stays silent still counts a frame a period.

#include "match/InGameScene.h"
#include "match/NubiManager.h"
#include "match/Player.h"
#include "platform/SysSocket.h"
#include "platform/SysThread.h"
#include "platform/SysTime.h"

#include <cstdint>

namespace support {

class SilentFramePace {
public:
    static constexpr uint64_t kFramePeriodUs = 16667;

    // At the top of a loop turn, before anything of the frame runs.
    void begin()
    {
        startUs_ = sysMonotonicUs();
        read(before_);
    }

    // After the frame's update: when the game counted silence in it, wait until a frame
    // period has passed since begin(), or until the peer's socket (when given) has something
    // to read. True when the frame was one of silence.
    bool end(int peerSocket = -1)
    {
        Counts after;
        read(after);
        bool counted = false;
        // A player's count of stalled frames that grew (it restarts from 0 when the player
        // moves, so one that is above 0 and changed was counted this frame); one that stands
        // still belongs to a game that has stopped.
        for (int slot = 0; slot < kSlots; ++slot)
            if (after.players[slot] != 0 && after.players[slot] != before_.players[slot]) counted = true;
        if (after.rematch != before_.rematch) counted = true;
        if (!counted) return false;
        ++silentFrames_;
        const uint64_t until = startUs_ + kFramePeriodUs;
        const uint64_t now = sysMonotonicUs();
        if (now >= until) return true;
        if (peerSocket >= 0) sysSocketWaitReadable(peerSocket, static_cast<uint32_t>(until - now));
        else sysSleepUs(until - now);
        return true;
    }

    // Frames paced so far.
    uint32_t silentFrames() const { return silentFrames_; }

private:
    static constexpr int kSlots = 4;
    struct Counts {
        uint32_t players[kSlots] = {};
        int32_t rematch = 0;
    };

    static void read(Counts& out)
    {
        out = Counts{};
        if (const Nubi::Manager* manager = Nubi::managerInstance)
            for (int slot = 0; slot < kSlots; ++slot)
                if (const Nubi::Player::NubiPlayerBase* player = manager->getMatchPlayer(slot))
                    out.players[slot] = player->stalledFrames;
        if (const Nubi::Main::Base* scene = Nubi::Main::inGameScene) out.rematch = scene->rematchRetryFrames;
    }

    uint64_t startUs_ = 0;
    Counts before_;
    uint32_t silentFrames_ = 0;
};

} // namespace support
