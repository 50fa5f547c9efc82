#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// The peer packets' fuzz entry (fuzz/ wraps it as a libFuzzer program): byte 0 picks the
// reader, the rest is one packet: 0 the reliable block channel's packet, whose delivered
// blocks are then split into matching messages and handed to a running frame-sync object and
// a readiness manager; 1 the network input buffer's packet, on a four-slot buffer. Answers 0.
extern "C" int peerPacketFuzzTestOneInput(const uint8_t* data, size_t size);

// Seed packets made by the project's packet writer, each behind its reader byte.
std::vector<std::vector<uint8_t>> peerPacketFuzzSeeds();
