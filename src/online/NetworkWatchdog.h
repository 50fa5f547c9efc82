#pragma once

// The watchdog of a silent lock-step link: the frame loop runs it every frame after the
// network manager's update, and a headless cabinet runs it the same way.

class NetworkManager;

// Count a frame whose matching object has nothing from its peer (runtime/FrameState.h's
// netWatchdogFrames), and abort the match once the count reaches the limit of the
// connection's kind. A result waiting to be reported resets the count.
void frameNetworkWatchdog(NetworkManager& manager);
