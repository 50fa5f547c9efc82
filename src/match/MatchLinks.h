#pragma once

#include "rules/MatchServices.h"

#include <cstdint>

// The replay recorder and player as the players, operators and input sources of the match
// call them. The in-match message exchange and the computer opponent's think interface, which
// the rules engine calls too, are in rules/MatchServices.h. A null pointer means the service
// is absent, which is the normal state of a local match (and of every headless run).

namespace Nubi::Replay {

// What the operators and players ask of the replay recorder and player.
class IReplayPort {
public:
    // A frame on which a peer's wait byte skipped the operator's step is recorded as the wait
    // byte within the stream's seven value bits; no command sets both turn bits, so the
    // value stands for nothing else, and playback skips the step on the same frame.
    static constexpr uint8_t kSkippedStep = NetPlay::IMessageExchange::kComputerWaitByte & 0x7F;

    virtual ~IReplayPort() = default;
    // A replay is being played back.
    virtual bool isPlaying() const = 0;
    // A replay is being recorded.
    virtual bool isRecording() const = 0;
    // The command byte the replay holds for a slot at this frame.
    virtual uint8_t playbackCommands(int slot) = 0;
    // Record the command byte that took effect for a slot this frame.
    virtual void recordCommands(int slot, uint8_t commands) = 0;
};

// The live replay port, null when no replay records or plays.
IReplayPort* replayPort();
void setReplayPort(IReplayPort* port);
// Whether a replay exists (recorded or played).
bool replayExists();
// Whether a replay is being played back.
bool replayPlaying();

} // namespace Nubi::Replay
