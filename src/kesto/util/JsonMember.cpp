/*
 * Keeps JSON members in a vector so that they are written in insertion order, and appends single
 * members to JSON text. Members::serialize and appendMember call each other's code, with picojson
 * quoting the names and writing the values.
 */
#include "kesto/util/JsonMember.h"

#include <iterator>

namespace util::json {

Members::Members(const picojson::value& value)
{
    if (!value.is<picojson::object>())
        return;
    present_ = true;
    for (const auto& [name, member] : value.get<picojson::object>())
        members_.emplace_back(name, member);
}

Members Members::object()
{
    Members members;
    members.present_ = true;
    return members;
}

Members& Members::add(std::string name, picojson::value value)
{
    // Adding makes a default object present. A repeated name is not replaced: get returns the
    // first entry, while serialize writes both.
    present_ = true;
    members_.emplace_back(std::move(name), std::move(value));
    return *this;
}

const picojson::value& Members::get(const std::string& name) const
{
    // Static, so the returned reference stays valid after the call. A reference to a real member
    // lasts only until add makes the vector grow.
    static const picojson::value none;
    for (const auto& member : members_)
        if (member.first == name)
            return member.second;
    return none;
}

void Members::serialize(std::string& out) const
{
    out += '{';
    for (size_t i = 0; i < members_.size(); ++i) {
        if (i != 0)
            out += ',';
        appendMember(out, members_[i].first.c_str(), members_[i].second);
    }
    out += '}';
}

void appendMember(std::string& json, const char* name, const picojson::value& value)
{
    auto out = std::back_inserter(json);
    picojson::value(name).serialize(out);
    json += ':';
    value.serialize(out);
}

void appendMember(std::string& json, const char* name, const Members& value)
{
    auto out = std::back_inserter(json);
    picojson::value(name).serialize(out);
    json += ':';
    // present() is not tested here: an absent object would be written as {}, so the caller decides
    // whether to leave it out.
    value.serialize(json);
}

} // namespace util::json
