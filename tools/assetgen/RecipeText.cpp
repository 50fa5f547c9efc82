/*
 * Splits recipe text into whitespace-separated pairs and passes them to a callback in line order,
 * stopping at the first bad line.
 */
#include "RecipeText.h"

#include <sstream>

namespace RecipeText {

bool read(const std::string& text, const std::function<bool(const std::string& key, const std::string& value, std::string& why)>& take,
          std::string* error)
{
    std::istringstream in(text);
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        ++number;
        std::istringstream fields(line);
        std::string key, value, extra, why;
        // Extraction skips leading blanks, so an indented '#' line is a comment too.
        if (!(fields >> key) || key[0] == '#') continue;
        if (!(fields >> value))
            why = "\"" + key + "\" has no value";
        else if (fields >> extra)
            why = "more than one value after \"" + key + "\"";
        else if (take(key, value, why))
            continue;
        // Pairs from earlier lines have already been taken by now.
        if (error) *error = "line " + std::to_string(number) + ": " + why;
        return false;
    }
    return true;
}

} // namespace RecipeText
