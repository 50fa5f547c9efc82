#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// The internet matching object's peer messages' fuzz entry (fuzz/ wraps it as a libFuzzer
// program): a host linked to a peer takes the input as the peer's link packets (split at
// 0xFF 0xFE marks; the first byte of each part chooses an unreliable packet, a block of the
// block channel or the messages handed in directly), with profile, pause, leave and user
// data messages among them. It traps when a user message longer than a message can hold
// reaches the handler, or the pause table holds anything but the peer's own entry. Answers 0.
extern "C" int matchingPeerMessageFuzzTestOneInput(const uint8_t* data, size_t size);

// Seeds: a profile, pauses on and off, a leave, user data, a keep-alive and runs of them,
// as packets and as blocks.
std::vector<std::vector<uint8_t>> matchingPeerMessageFuzzSeeds();

// How many user messages reached the handler since the program started.
size_t matchingPeerMessageFuzzDelivered();
