#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// The decoder of the link library's own peer messages' fuzz entry (fuzz/ wraps it as a
// libFuzzer program): the first byte is steered to a direct message or channel data around
// one, the rest is decoded with and without the match key, and a decoded application payload
// must encode and decode to the same bytes (it traps when not). Answers 0.
extern "C" int linkPeerMessageFuzzTestOneInput(const uint8_t* data, size_t size);

// Seeds made by the link's encoder: checks, answers, echoes and payloads, framed and not,
// with and without the key.
std::vector<std::vector<uint8_t>> linkPeerMessageFuzzSeeds();

// How many decodes succeeded since the program started.
size_t linkPeerMessageFuzzAccepted();
