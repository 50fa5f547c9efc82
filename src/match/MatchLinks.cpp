/*
 * Keeps one borrowed port pointer, null at start; both state questions answer false while it is
 * null.
 */
#include "match/MatchLinks.h"

namespace Nubi::Replay {

namespace {
IReplayPort* livePort = nullptr;
} // namespace

IReplayPort* replayPort() { return livePort; }
void setReplayPort(IReplayPort* port) { livePort = port; }
bool replayExists() { return livePort && (livePort->isPlaying() || livePort->isRecording()); }
bool replayPlaying() { return livePort && livePort->isPlaying(); }

} // namespace Nubi::Replay
