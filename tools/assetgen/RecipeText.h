#pragma once

#include <functional>
#include <string>

// The text form every small recipe of the generator shares: one "key value" a line, blank
// lines and lines starting with '#' skipped.
namespace RecipeText {

// Hand each line's key and value to `take`, which answers false with a reason to stop.
// False with "line N: reason" on the first line that has no value or that `take` refuses.
bool read(const std::string& text, const std::function<bool(const std::string& key, const std::string& value, std::string& why)>& take,
          std::string* error);

} // namespace RecipeText
