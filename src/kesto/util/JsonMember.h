#pragma once

// Members that the request layers add to a JSON body the caller passes as text: picojson
// writes the names and the values, so no value can close its string and add members.

#include <picojson.h>

#include <string>
#include <utility>
#include <vector>

namespace util::json {

// A JSON object whose members are written in the order they were added (picojson's own
// objects are sorted maps, which write them by name). A default one is no object at all:
// a member holding it is left out.
class Members {
public:
    Members() = default;
    // An object's members, in picojson's (name) order; null or any other value is no object.
    Members(const picojson::value& value);  // NOLINT(google-explicit-constructor): picojson values pass as members
    // A present object with no members yet.
    static Members object();

    Members& add(std::string name, picojson::value value);
    bool present() const { return present_; }
    // The member's value; null when there is no such member.
    const picojson::value& get(const std::string& name) const;
    // `{"name":value,...}`, without blanks, in the members' order.
    void serialize(std::string& out) const;

private:
    bool present_ = false;
    std::vector<std::pair<std::string, picojson::value>> members_;
};

// Append `"name":value` to `json`, both written by picojson without blanks.
void appendMember(std::string& json, const char* name, const picojson::value& value);
// Append `"name":{...}` with the object's members in their own order.
void appendMember(std::string& json, const char* name, const Members& value);

} // namespace util::json
