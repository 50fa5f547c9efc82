#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// The link's datagram decoder's fuzz entry (fuzz/ wraps it as a libFuzzer program): the
// bytes are decoded with and without a match key, and every record a decoded packet can
// hold is read; it traps when a nonce claims more bytes than its record holds. Answers 0.
extern "C" int linkPacketFuzzTestOneInput(const uint8_t* data, size_t size);

// Seeds: server answers made by the project's STUN writer, and requests and peer messages
// made by the link's encoder.
std::vector<std::vector<uint8_t>> linkPacketFuzzSeeds();

// How many decodes succeeded since the program started.
size_t linkPacketFuzzAccepted();
