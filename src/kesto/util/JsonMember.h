#pragma once

// Members that the request layers add to a JSON body the caller passes as text: picojson
// writes the name and the value, so no value can close its string and add members.

#include <string>

namespace picojson {
class value;
}

namespace util::json {

// Append `"name":value` to `json`, both written by picojson without blanks.
void appendMember(std::string& json, const char* name, const picojson::value& value);

} // namespace util::json
