#include "kesto/link/LinkServerJson.h"

#include <picojson.h>

#include <cmath>
#include <exception>

namespace ux::kesto {

namespace {

// A number read from an answer, truncated toward zero and cut to the field's width. Values
// outside the 64-bit range, infinities and NaN (picojson refuses the last two anyway) are
// cut to 0 rather than converted with undefined behaviour.
template <class T>
T cutNumber(const picojson::value& value)
{
    int64_t whole = 0;
    const double number = std::trunc(value.get<double>());
    if (std::isfinite(number) && number >= -9223372036854775808.0 && number < 9223372036854775808.0)
        whole = static_cast<int64_t>(number);
    return static_cast<T>(static_cast<uint64_t>(whole));
}

template <class T>
void readNumber(const picojson::object& object, const char* name, T& field)
{
    const auto found = object.find(name);
    if (found != object.end() && found->second.is<double>())
        field = cutNumber<T>(found->second);
}

void readString(const picojson::object& object, const char* name, std::string& field)
{
    const auto found = object.find(name);
    if (found != object.end() && found->second.is<std::string>())
        field = found->second.get<std::string>();
}

// Parse `text` into an object root; false for anything else. The parser limits nesting
// itself; a number beyond the double range makes it throw, which is a malformed answer too.
bool parseObject(const std::string& text, picojson::value& root)
{
    try {
        std::string error;
        picojson::parse(root, text.begin(), text.end(), &error);
        return error.empty() && root.is<picojson::object>();
    } catch (const std::exception&) {
        return false;
    }
}

// Every number is held as a double, which carries any 32-bit value exactly.
picojson::value number(int64_t value) { return picojson::value(static_cast<double>(value)); }

} // namespace

namespace link {

std::string makeMatchRequestJson(const LinkMatchRequest& request)
{
    picojson::object match;
    match["user_id"] = number(request.userId);
    match["req_id"] = picojson::value(request.reqId);
    match["route"] = picojson::value(request.route);
    match["country"] = picojson::value(request.country);
    match["rating"] = number(request.rating);
    match["rating_min"] = number(request.ratingMin);
    match["rating_max"] = number(request.ratingMax);
    match["member_min"] = number(request.minPlayer);
    match["member_max"] = number(request.maxPlayer);
    match["scope"] = number(request.scope);
    match["nat_mtype"] = number(request.natMappingType);
    match["nat_ftype"] = number(request.natFilteringType);
    for (size_t n = 1; n <= request.titleKeys.size(); ++n)
        match["title_key" + std::to_string(n)] = picojson::value(request.titleKeys[n - 1]);
    for (size_t n = 1; n <= request.accessControl.size(); ++n) {
        const LinkMatchAccessControl& entry = request.accessControl[n - 1];
        const std::string key = "param" + std::to_string(n);
        // The values travel as signed 32-bit numbers.
        match[key] = number(static_cast<int32_t>(entry.param));
        picojson::array list;
        const size_t count = entry.list.size() < LinkMatchAccessControl::kMaxListEntries
                                 ? entry.list.size()
                                 : LinkMatchAccessControl::kMaxListEntries;
        for (size_t i = 0; i < count; ++i)
            list.push_back(number(static_cast<int32_t>(entry.list[i])));
        match[key + "_list"] = picojson::value(list);
        match[key + "_type"] = number(entry.list.empty() ? 0 : entry.type);
    }
    picojson::object root;
    root["match"] = picojson::value(match);
    return picojson::value(root).serialize();
}

int parseTurnServerInfo(const std::string& text, TurnServerInfo& out)
{
    picojson::value root;
    if (!parseObject(text, root))
        return -1;
    const picojson::object& object = root.get<picojson::object>();
    readString(object, "host", out.host);
    readNumber(object, "port", out.port);
    readString(object, "id", out.id);
    readString(object, "pw", out.pw);
    return 0;
}

int parseMatchSetting(const std::string& text, LinkMatchSetting& out)
{
    picojson::value root;
    if (!parseObject(text, root))
        return -1;
    const picojson::object& object = root.get<picojson::object>();
    readNumber(object, "polling", out.polling);
    readString(object, "xx_host", out.xxHost);
    readNumber(object, "xx_port", out.xxPort);
    return 0;
}

int parseMatchResult(const std::string& text, LinkMatchResult& out)
{
    picojson::value root;
    if (!parseObject(text, root))
        return -1;
    const picojson::object& object = root.get<picojson::object>();

    // Every rule is checked before anything is stored, so that a refused answer changes
    // nothing.
    const picojson::object* match = nullptr;
    const picojson::array* members = nullptr;
    if (auto found = object.find("match"); found != object.end() && found->second.is<picojson::object>()) {
        match = &found->second.get<picojson::object>();
        if (auto list = match->find("members"); list != match->end() && list->second.is<picojson::array>()) {
            // Any number of members is read (the answer's size is bounded by the transfer);
            // the matching takes at most four peers from them.
            members = &list->second.get<picojson::array>();
            for (const picojson::value& element : *members)
                if (!element.is<picojson::object>())
                    return -1;
        }
    }

    LinkMatchResult result = out;
    readNumber(object, "status", result.status);
    readString(object, "req_id", result.reqId);
    if (match) {
        readNumber(*match, "id", result.id);
        readString(*match, "key", result.key);
        readNumber(*match, "num", result.num);
        if (members && !members->empty()) {
            result.members.resize(members->size());
            for (size_t i = 0; i < members->size(); ++i) {
                const picojson::object& member = (*members)[i].get<picojson::object>();
                readString(member, "route", result.members[i].route);
                readNumber(member, "ready", result.members[i].ready);
            }
        }
    }
    out = std::move(result);
    return 0;
}

} // namespace link

} // namespace ux::kesto
