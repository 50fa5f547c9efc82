/*
 * Builds the system report by running small select texts over the objects read under a root folder
 * and writing the answers as JSON. makeJson calls collect, which connects the engine first and
 * then asks for the values one by one; toJson turns the filled struct into text. Inside the
 * engine, execQuery parses the text, loads the objects of the class and filters them, and
 * getCount, getString and getSum reduce that list to one answer. They share the connected flag:
 * until initialize succeeds, these three answer with zero or empty text.
 */
#include "kesto/link/SystemInfo.h"

#include "kesto/util/StringUtil.h"
#include "platform/SysInfo.h"
#include "platform/TextUtil.h"

#include <picojson.h>

#include <cctype>
#include <exception>

namespace ux::kesto {

namespace {

// The library's revision, as its build banners show it.
const char* const kLibHash = "ee20f2d";
const char* const kOsQuery = "select * from Win32_OperatingSystem";
const char* const kComputerQuery = "select * from Win32_ComputerSystem";
const char* const kTimeZoneQuery = "select * from Win32_TimeZone";
const char* const kAdapterQuery = "select * from Win32_NetworkAdapter where AdapterTypeId = 0";
const char* const kMemoryQuery = "select * from Win32_PhysicalMemory";
// The most objects one query hands over (the batch size of the count).
constexpr size_t kBatch = 100;

// The cast to unsigned char is needed because std::tolower has undefined behaviour for negative
// values, which a plain char can hold for non-ASCII bytes.
std::string lowerText(std::string text)
{
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// "select * from CLASS [where PROPERTY = VALUE]": the class and the optional condition.
bool parseQuery(const std::string& query, std::string& className, std::string& property, std::string& value)
{
    std::string words[8];
    size_t count = 0;
    size_t i = 0;
    // Words end at white space or '=', and '=' is a word of its own, so "where A=0" and "where A =
    // 0" both split into where, A, = and 0.
    while (i < query.size() && count < 8) {
        while (i < query.size() && std::isspace(static_cast<unsigned char>(query[i])))
            ++i;
        const size_t start = i;
        while (i < query.size() && !std::isspace(static_cast<unsigned char>(query[i])) && query[i] != '=')
            ++i;
        if (i == start && i < query.size() && query[i] == '=')
            ++i;
        if (i > start)
            words[count++] = query.substr(start, i - start);
    }
    // Text left after the eighth word is refused, even a trailing space. After a four-word query
    // the loop has already skipped trailing spaces.
    if (i < query.size())
        return false;
    if (count < 4 || lowerText(words[0]) != "select" || words[1] != "*" || lowerText(words[2]) != "from")
        return false;
    className = words[3];
    property.clear();
    value.clear();
    if (count == 4)
        return true;
    if (count != 8 || lowerText(words[4]) != "where" || words[6] != "=")
        return false;
    property = words[5];
    value = words[7];
    // Quotes are removed only as a matching pair, so '0' becomes 0. A quoted value with a space
    // inside was already split and refused above.
    if (value.size() >= 2 && (value.front() == '\'' || value.front() == '"') && value.back() == value.front())
        value = value.substr(1, value.size() - 2);
    return true;
}

} // namespace

// [SECTION] Query engine

SystemInfo::ImplWmi::ImplWmi(std::string rootFolder) : root(std::move(rootFolder)) {}

SystemInfo::ImplWmi::~ImplWmi() = default;

bool SystemInfo::ImplWmi::initialize()
{
    connected = sysInfoRootReadable(root);
    return connected;
}

// Does not look at the connected flag; the callers here check it first. On failure the output is
// left empty, because it is cleared before parsing.
int SystemInfo::ImplWmi::execQuery(std::vector<QueryObject>& out, const std::string& query, uint32_t /*flags*/)
{
    out.clear();
    std::string className, property, value;
    if (!parseQuery(query, className, property, value))
        return -1;
    std::vector<SysInfoObject> objects;
    if (sysInfoObjects(root, className, objects) != 0)
        return -1;
    for (const SysInfoObject& object : objects) {
        if (!property.empty()) {
            // The condition compares exact text, case included: 0 matches "0" but not "00". An
            // object without the property is left out.
            const auto found = object.find(property);
            if (found == object.end() || found->second != value)
                continue;
        }
        QueryObject wide;
        for (const auto& [name, text] : object)
            wide[utf8ToUtf16(name)] = utf8ToUtf16(text);
        out.push_back(std::move(wide));
    }
    return 0;
}

// A failed query and a missing connection give 0 just like an empty answer, so a caller cannot
// tell them apart.
int64_t SystemInfo::ImplWmi::getCount(const std::string& query)
{
    if (!connected)
        return 0;
    std::vector<QueryObject> objects;
    if (execQuery(objects, query, 0) != 0)
        return 0;
    // Counted in batches, as the objects would be fetched.
    int64_t total = 0;
    // For 250 objects the steps add 100, 100 and 50.
    for (size_t offset = 0; offset < objects.size(); offset += kBatch)
        total += int64_t(objects.size() - offset < kBatch ? objects.size() - offset : kBatch);
    return total;
}

bool SystemInfo::ImplWmi::getProperty(const QueryObject* object, const std::u16string& property, std::u16string& out)
{
    if (!object)
        return false;
    const auto found = object->find(property);
    if (found == object->end())
        return false;
    out = found->second;
    return true;
}

std::u16string SystemInfo::ImplWmi::getString(const std::string& query, const std::u16string& property)
{
    if (!connected)
        return {};
    const std::u16string none = u"N/A";
    const int64_t count = getCount(query);
    if (count == 0)
        return none;
    std::vector<QueryObject> objects;
    if (execQuery(objects, query, 0) != 0)
        return none;
    std::u16string result = none;
    // The count comes from an earlier run of the same query, so taking the smaller size keeps the
    // index inside the list if the answer changed in between.
    const size_t fetched = objects.size() < size_t(count) ? objects.size() : size_t(count);
    for (size_t i = 0; i < fetched; ++i) {
        std::u16string text;
        // Later objects overwrite earlier ones, so the last object that has the property gives the
        // answer; if none has it, N/A stays.
        if (getProperty(&objects[i], property, text))
            result = text;
    }
    return result;
}

uint64_t SystemInfo::ImplWmi::getSum(const std::string& query, const std::u16string& property)
{
    if (!connected)
        return 0;
    const int64_t count = getCount(query);
    std::vector<QueryObject> objects;
    if (count == 0 || execQuery(objects, query, 0) != 0)
        return 0;
    uint64_t sum = 0;
    const size_t fetched = objects.size() < size_t(count) ? objects.size() : size_t(count);
    for (size_t i = 0; i < fetched; ++i) {
        std::u16string text;
        if (!getProperty(&objects[i], property, text))
            continue;
        // A decimal integer; reading stops at the first other character, and a value
        // beyond 64 bits saturates instead of wrapping.
        uint64_t value = 0;
        for (const char16_t c : text) {
            if (c < u'0' || c > u'9')
                break;
            const uint64_t digit = uint64_t(c - u'0');
            // The test comes before the multiplication, so nothing wraps: 1844674407370955161
            // followed by 5 gives exactly UINT64_MAX, followed by 6 it saturates, and further
            // digits leave it there.
            value = value > (UINT64_MAX - digit) / 10 ? UINT64_MAX : value * 10 + digit;
        }
        sum = sum > UINT64_MAX - value ? UINT64_MAX : sum + value;
    }
    return sum;
}

// [SECTION] Report

SystemInfo::SystemInfo() : SystemInfo("/") {}

SystemInfo::SystemInfo(const std::string& root) : impl(std::make_shared<ImplWmi>(root)) {}

SystemInfo::~SystemInfo() = default;

// Does not connect by itself: before a successful initialize the result is just two commas,
// afterwards a part that is not found reads N/A.
std::u16string SystemInfo::getLocale()
{
    return impl->getString(kOsQuery, u"CountryCode") + u"," + impl->getString(kOsQuery, u"Locale") + u","
           + impl->getString(kOsQuery, u"CodeSet");
}

void SystemInfo::collect(SystemInfoData& data)
{
    // On failure the caller's data stays as it was. From makeJson that is a fresh struct, so the
    // report then holds empty texts and zeros.
    if (!impl->initialize())
        return;
    data.libHash = kLibHash;
    data.osName = utf16ToUtf8(impl->getString(kOsQuery, u"Caption"));
    data.osVersion = utf16ToUtf8(impl->getString(kOsQuery, u"Version"));
    data.manufacturer = utf16ToUtf8(impl->getString(kComputerQuery, u"Manufacturer"));
    data.model = utf16ToUtf8(impl->getString(kComputerQuery, u"Model"));
    data.locale = utf16ToUtf8(getLocale());
    data.bootTime = utf16ToUtf8(impl->getString(kOsQuery, u"LastBootUpTime"));
    data.timezone = utf16ToUtf8(impl->getString(kTimeZoneQuery, u"Caption"));
    const int64_t adapters = impl->getCount(kAdapterQuery);
    data.nicCount = adapters > 0 ? uint64_t(adapters) : 0;
    // The shift divides the sum by 1048576 and drops the remainder: 8589934592 becomes 8192.
    data.memorySize = impl->getSum(kMemoryQuery, u"Capacity") >> 20;
}

std::string SystemInfo::toJson(const SystemInfoData& data)
{
    // picojson keeps an object as a sorted map, so the keys come out in alphabetical order
    // whatever the order of these lines.
    picojson::object system;
    system["lib_hash"] = picojson::value(data.libHash);
    system["os_name"] = picojson::value(data.osName);
    system["os_ver"] = picojson::value(data.osVersion);
    system["manufacturer"] = picojson::value(data.manufacturer);
    system["model"] = picojson::value(data.model);
    system["locale"] = picojson::value(data.locale);
    system["timezone"] = picojson::value(data.timezone);
    system["boot_time"] = picojson::value(data.bootTime);
    // picojson stores numbers as doubles, which hold whole values exactly up to 2^53.
    system["nic_count"] = picojson::value(static_cast<double>(data.nicCount));
    system["memory_size"] = picojson::value(static_cast<double>(data.memorySize));
    picojson::object root;
    root["system"] = picojson::value(system);
    return picojson::value(root).serialize();
}

void SystemInfo::makeJson(std::string& out)
{
    SystemInfoData data;
    collect(data);
    out = toJson(data);
}

} // namespace ux::kesto
