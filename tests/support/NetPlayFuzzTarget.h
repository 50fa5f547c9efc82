#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// The in-match message decoder's and the exchange's receive path's fuzz entry (fuzz/ wraps
// it as a libFuzzer program): byte 0 picks the connection, the rest is one datagram, fed to
// the decoder and to an exchange of a four-slot match (two humans, two computers), whose
// per-player and per-frame steps then run over what it took in. Answers 0.
extern "C" int netPlayFuzzTestOneInput(const uint8_t* data, size_t size);

// Seed datagrams made by the game's own message builders, each behind its connection byte.
std::vector<std::vector<uint8_t>> netPlayFuzzSeeds();
// How many datagrams the decoder accepted since the program started.
size_t netPlayFuzzDecoded();
