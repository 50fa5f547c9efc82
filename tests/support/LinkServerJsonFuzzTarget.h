#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The link server's answer parsers' fuzz entry (fuzz/ wraps it as a libFuzzer program): the
// bytes as text go to the TURN-server, match-setting and match-result parsers; it traps when
// a parser answers anything but 0 or -1 or a result holds more members than a match. Answers 0.
extern "C" int linkServerJsonFuzzTestOneInput(const uint8_t* data, size_t size);

// Seed answers in the link server's JSON, as text.
std::vector<std::string> linkServerJsonSeedTexts();
// The same seeds as bytes.
std::vector<std::vector<uint8_t>> linkServerJsonFuzzSeeds();

// How many texts the match-result parser accepted since the program started.
size_t linkServerJsonFuzzParsed();
