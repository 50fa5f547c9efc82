#pragma once

// What every refused source must say: its file and line first, then what is wrong.

#include <gtest/gtest.h>

#include <string>

// A source that must be refused: its text, the line the error names and what it says.
struct SourceMistake {
    const char* text;
    int line;
    const char* says;
};

inline void expectSourceError(const std::string& error, const std::string& path, int line, const char* says)
{
    EXPECT_EQ(error.rfind(path + ":" + std::to_string(line) + ": ", 0), 0u) << error;
    EXPECT_NE(error.find(says), std::string::npos) << error;
}
