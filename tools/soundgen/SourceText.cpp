/*
 * Reads source files and breaks them into numbered lines of words and into numbers, for parsers to
 * build on.
 */
#include "SourceText.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace SoundGen {

std::vector<SourceLine> splitSourceLines(const std::string& text)
{
    std::vector<SourceLine> lines;
    std::istringstream in(text);
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        // Counted before comments and blanks are dropped, so numbers match the file.
        ++number;
        // A comment starts with a word that starts with '#', so that sharps ("f#4") stay notes.
        for (size_t i = 0; i < line.size(); ++i) {
            if (line[i] == '#' && (i == 0 || line[i - 1] == ' ' || line[i - 1] == '\t')) {
                line.erase(i);
                break;
            }
        }
        std::istringstream words(line);
        SourceLine l;
        l.number = number;
        for (std::string w; words >> w;) l.words.push_back(w);
        if (!l.words.empty())
            lines.push_back(std::move(l));
    }
    return lines;
}

bool parseNumber(const std::string& word, double* out)
{
    // Without this test an empty word would pass, since strtod stops at its start, which is also
    // its end. "12x" fails below because parsing stops at the x.
    if (word.empty())
        return false;
    char* end = nullptr;
    const double v = std::strtod(word.c_str(), &end);
    if (end != word.c_str() + word.size())
        return false;
    *out = v;
    return true;
}

bool readTextFile(const std::string& path, std::string* out)
{
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return false;
    std::ostringstream s;
    // An empty file sets the fail bit on s, not on file, so it still reads as an empty text.
    s << file.rdbuf();
    if (file.bad())
        return false;
    *out = s.str();
    return true;
}

} // namespace SoundGen
