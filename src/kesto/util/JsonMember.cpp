#include "kesto/util/JsonMember.h"

#include <picojson.h>

#include <iterator>

namespace util::json {

void appendMember(std::string& json, const char* name, const picojson::value& value)
{
    auto out = std::back_inserter(json);
    picojson::value(name).serialize(out);
    json += ':';
    value.serialize(out);
}

} // namespace util::json
