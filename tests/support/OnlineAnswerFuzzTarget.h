#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The game-server answer readers' fuzz entry (fuzz/ wraps it as a libFuzzer program): the
// bytes as text go to the settings reader, the online-control and user-document readers and
// the sequence-id reader; it traps when a reader breaks a promise (a refused settings answer
// that changed the record, a value outside its range, a name longer than 17 units or with a
// text-writer control code). Answers 0.
extern "C" int onlineAnswerFuzzTestOneInput(const uint8_t* data, size_t size);

// Seed answers of the game server, as text.
std::vector<std::string> onlineAnswerSeedTexts();
// The same seeds as bytes.
std::vector<std::vector<uint8_t>> onlineAnswerFuzzSeeds();

// How many texts the settings and user readers took since the program started.
size_t onlineAnswerFuzzTaken();
