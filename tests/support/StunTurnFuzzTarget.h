#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// The fuzz entry of the STUN/TURN client's answer handling (fuzz/ wraps it as a libFuzzer
// program; tests/kesto runs it over mutated seeds). The bytes are a run of datagrams, each
// a 16-bit big-endian length and that many bytes (the last one may be cut short). A NAT
// check and a TURN client run side by side; each datagram answers what each of them sent
// last: it gets that request's transaction ID (when it is long enough to hold one), comes
// from the server, is decoded by the link's codec and handed to both. The TURN client asks
// for a channel and a refresh once its allocation stands. Answers 0.
extern "C" int stunTurnAnswerFuzzTestOneInput(const uint8_t* data, size_t size);

// Seeds made by the project's STUN writer: the Binding answers of a NAT check, and an
// allocation refused for its nonce, granted, then a channel bound and a refresh answered.
std::vector<std::vector<uint8_t>> stunTurnAnswerFuzzSeeds();

// How many datagrams the entry decoded, and how many allocations it saw finish well, since
// the program started (for tests that check the seeds reach the handlers).
size_t stunTurnAnswerFuzzDecoded();
size_t stunTurnAnswerFuzzAllocated();
