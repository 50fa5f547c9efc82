/*
 * Playback outranks recording: the recording test fails while a replay plays, and both command
 * calls test the state first, so with neither running a read gives 0 and a write is dropped.
 */
#include "match/LiveReplayPort.h"

#include "match/ReplayPlayer.h"
#include "match/ReplayRecord.h"

namespace Nubi::Replay {

bool LiveReplayPort::isPlaying() const
{
    // The pointer test must stay first, since the other two read through it.
    return replayPlayer && replayPlayer->valid && replayPlayer->header();
}

bool LiveReplayPort::isRecording() const
{
    // A replay being played is never recorded again.
    if (isPlaying()) return false;
    const Record* recorder = Record::instance();
    return recorder && recorder->isRecording();
}

uint8_t LiveReplayPort::playbackCommands(int slot)
{
    return isPlaying() ? replayPlayer->readInput(slot) : 0;
}

void LiveReplayPort::recordCommands(int slot, uint8_t commands)
{
    if (!isRecording()) return;
    Record::instance()->recordInput(slot, static_cast<uint8_t>(commands & kInputValueMask));
}

LiveReplayPort& liveReplayPort()
{
    static LiveReplayPort port;
    return port;
}

} // namespace Nubi::Replay
