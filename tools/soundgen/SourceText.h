#pragma once

#include <string>
#include <vector>

// The lines of a source text (scores, effect recipes) as words: a word that starts with '#'
// starts a comment (a sharp inside a note, "f#4", does not), blank
// lines are dropped, every line keeps its number for error messages.

namespace SoundGen {

struct SourceLine {
    int number = 0;
    std::vector<std::string> words;
};

std::vector<SourceLine> splitSourceLines(const std::string& text);

// A decimal number that fills the whole word.
bool parseNumber(const std::string& word, double* out);

// Read a whole file; false when it cannot be read.
bool readTextFile(const std::string& path, std::string* out);

} // namespace SoundGen
