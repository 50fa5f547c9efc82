#pragma once

// Reading a generated layout's JSON: a cast by name anywhere in a tree of casts.

#include <picojson.h>

#include <string>

namespace support {

// A cast by name among `casts` and their children; null when none has it.
inline const picojson::value* findLayoutCast(const picojson::array& casts, const std::string& name)
{
    for (const picojson::value& cast : casts) {
        if (cast.get("name").to_str() == name) return &cast;
        if (cast.contains("children"))
            if (const picojson::value* found = findLayoutCast(cast.get("children").get<picojson::array>(), name))
                return found;
    }
    return nullptr;
}

} // namespace support
