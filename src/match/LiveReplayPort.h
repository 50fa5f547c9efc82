#pragma once

#include "match/MatchLinks.h"

// The replay port the operators talk to: it answers for the live recorder while a match is
// recorded and for the live replay player while one plays, and for nothing otherwise.

namespace Nubi::Replay {

class LiveReplayPort : public IReplayPort {
public:
    bool isPlaying() const override;
    bool isRecording() const override;
    uint8_t playbackCommands(int slot) override;
    void recordCommands(int slot, uint8_t commands) override;
};

// The one port; the match scene installs it with `setReplayPort` when it makes a recorder or
// a player.
LiveReplayPort& liveReplayPort();

} // namespace Nubi::Replay
