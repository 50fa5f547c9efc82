/*
 * Answers queries for a handful of Win32_ management classes from Linux's proc, sys and etc files.
 * sysInfoObjects picks the function for the class name, and that function appends objects whose
 * properties are strings keyed by name. Paths are built under a given root, so another directory
 * tree can stand in for the running system. A source that cannot be read leaves its property out
 * instead of failing the query.
 */
#include "platform/SysInfo.h"

#include <dirent.h>
#include <sys/stat.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <sstream>
#include <strings.h>

namespace {

// The longest file read: every source here is a few lines.
constexpr std::streamsize kMaxFileBytes = 256 * 1024;

// An empty root stands for "/". The relative part must come without a leading slash: "/tmp/r" and
// "etc/timezone" give "/tmp/r/etc/timezone".
std::string joinPath(const std::string& root, const char* relative)
{
    std::string path = root.empty() ? std::string("/") : root;
    if (path.back() != '/')
        path += '/';
    return path + relative;
}

// False only when the file cannot be opened, and out is then untouched; an empty file gives true
// and an empty text.
bool readFile(const std::string& path, std::string& out)
{
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return false;
    out.clear();
    char buffer[4096];
    // Reads until the stream ends rather than asking for a size first, because files under /proc
    // report a size of 0. The short last read ends the loop after its bytes are appended.
    while (file && std::streamsize(out.size()) < kMaxFileBytes) {
        file.read(buffer, sizeof buffer);
        out.append(buffer, size_t(file.gcount()));
    }
    if (std::streamsize(out.size()) > kMaxFileBytes)
        out.resize(size_t(kMaxFileBytes));
    return true;
}

std::string trim(const std::string& text)
{
    size_t start = 0, end = text.size();
    while (start < end && std::isspace(static_cast<unsigned char>(text[start])))
        ++start;
    while (end > start && std::isspace(static_cast<unsigned char>(text[end - 1])))
        --end;
    return text.substr(start, end - start);
}

// The first line of a file, trimmed; false when the file cannot be read or is blank.
bool readLine(const std::string& path, std::string& out)
{
    std::string text;
    if (!readFile(path, text))
        return false;
    // Without a newline, find gives npos and the whole text is the line. A blank first line fails
    // even when text follows it.
    out = trim(text.substr(0, text.find('\n')));
    return !out.empty();
}

// KEY=value lines (os-release, locale settings); quotes around the value are removed.
std::map<std::string, std::string> readAssignments(const std::string& path)
{
    std::map<std::string, std::string> values;
    std::string text;
    if (!readFile(path, text))
        return values;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        line = trim(line);
        if (line.empty() || line[0] == '#')
            continue;
        const size_t equals = line.find('=');
        if (equals == std::string::npos)
            continue;
        std::string value = trim(line.substr(equals + 1));
        // At least two characters are needed, so a lone quote stays. Only a matching outer pair is
        // removed; escapes inside the value are kept as written.
        if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
            value = value.substr(1, value.size() - 2);
        // When a key is repeated, the last value wins.
        values[trim(line.substr(0, equals))] = value;
    }
    return values;
}

void operatingSystem(const std::string& root, std::vector<SysInfoObject>& out)
{
    SysInfoObject object;
    auto release = readAssignments(joinPath(root, "etc/os-release"));
    // An empty map means the file is missing or holds no assignments; both lead to the second
    // location.
    if (release.empty())
        release = readAssignments(joinPath(root, "usr/lib/os-release"));
    // Indexing a missing key gives an empty string, so a missing name and an empty one are treated
    // alike.
    if (!release["PRETTY_NAME"].empty())
        object["Caption"] = release["PRETTY_NAME"];
    else if (!release["NAME"].empty())
        object["Caption"] = release["NAME"];

    std::string version;
    if (readLine(joinPath(root, "proc/sys/kernel/osrelease"), version)) {
        object["Version"] = version;
    } else if (root == "/") {
        // uname describes the running kernel, so it may only stand in when the root is the real
        // one; for another tree the version stays out.
        utsname names{};
        if (uname(&names) == 0)
            object["Version"] = names.release;
    }

    // LANG as the system settings give it, e.g. "en_US.UTF-8": the locale "en_US", the
    // country "US" and the character set "UTF-8".
    auto locale = readAssignments(joinPath(root, "etc/default/locale"));
    if (locale["LANG"].empty())
        locale = readAssignments(joinPath(root, "etc/locale.conf"));
    const std::string lang = locale["LANG"];
    if (!lang.empty()) {
        // "de_DE.UTF-8@euro" splits at index 5 into "de_DE" and "UTF-8@euro", and the modifier is
        // cut from the latter. In "de_DE@euro" there is no dot, so the modifier is cut from the
        // name instead. "C.UTF-8" has no underscore and gives no CountryCode.
        const size_t dot = lang.find('.');
        std::string name = lang.substr(0, dot);
        const size_t at = name.find('@');
        if (at != std::string::npos)
            name.resize(at);
        if (!name.empty())
            object["Locale"] = name;
        const size_t underscore = name.find('_');
        if (underscore != std::string::npos && underscore + 1 < name.size())
            object["CountryCode"] = name.substr(underscore + 1);
        if (dot != std::string::npos) {
            std::string codeSet = lang.substr(dot + 1);
            const size_t modifier = codeSet.find('@');
            if (modifier != std::string::npos)
                codeSet.resize(modifier);
            if (!codeSet.empty())
                object["CodeSet"] = codeSet;
        }
    }

    // The boot time from the kernel's "btime" (seconds since 1970), written as a management
    // date-time in UTC: yyyymmddHHMMSS.000000+000.
    std::string stat;
    if (readFile(joinPath(root, "proc/stat"), stat)) {
        std::istringstream lines(stat);
        std::string line;
        while (std::getline(lines, line)) {
            // rfind with position 0 can only match at the start of the line, which makes it a
            // prefix test.
            if (line.rfind("btime ", 0) != 0)
                continue;
            char* end = nullptr;
            const long long seconds = std::strtoll(line.c_str() + 6, &end, 10);
            // No digits after the key, or a negative time, leaves LastBootUpTime out.
            if (end == line.c_str() + 6 || seconds < 0)
                break;
            const time_t when = static_cast<time_t>(seconds);
            tm utc{};
            // Fails when the year does not fit an int. A btime of 86400 becomes
            // "19700102000000.000000+000".
            if (gmtime_r(&when, &utc)) {
                char text[96];
                std::snprintf(text, sizeof text, "%04d%02d%02d%02d%02d%02d.000000+000", utc.tm_year + 1900,
                              utc.tm_mon + 1, utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec);
                object["LastBootUpTime"] = text;
            }
            break;
        }
    }
    // Added even when no property was found, so this class yields exactly one object.
    out.push_back(std::move(object));
}

void computerSystem(const std::string& root, std::vector<SysInfoObject>& out)
{
    SysInfoObject object;
    std::string text;
    if (readLine(joinPath(root, "sys/class/dmi/id/sys_vendor"), text))
        object["Manufacturer"] = text;
    if (readLine(joinPath(root, "sys/class/dmi/id/product_name"), text))
        object["Model"] = text;
    out.push_back(std::move(object));
}

void timeZone(const std::string& root, std::vector<SysInfoObject>& out)
{
    SysInfoObject object;
    std::string text;
    if (readLine(joinPath(root, "etc/timezone"), text)) {
        object["Caption"] = text;
    } else {
        // /etc/localtime links into the zone database: the zone is the part after
        // "zoneinfo/".
        char target[512];
        const std::string link = joinPath(root, "etc/localtime");
        // readlink adds no terminator, so the string below is built from the returned length. Only
        // the link's text is used and its target is never opened, so the name is found even if the
        // zone database is absent.
        const ssize_t length = readlink(link.c_str(), target, sizeof target - 1);
        if (length > 0) {
            const std::string path(target, size_t(length));
            const size_t at = path.find("zoneinfo/");
            // 9 is the length of "zoneinfo/": "/usr/share/zoneinfo/Europe/Paris" gives
            // "Europe/Paris". A link that ends right after the slash names no zone.
            if (at != std::string::npos && at + 9 < path.size())
                object["Caption"] = path.substr(at + 9);
        }
    }
    out.push_back(std::move(object));
}

void networkAdapters(const std::string& root, std::vector<SysInfoObject>& out)
{
    const std::string folder = joinPath(root, "sys/class/net");
    DIR* dir = opendir(folder.c_str());
    // Without the folder the list stays empty, unlike the classes above, which add an object in
    // any case.
    if (!dir)
        return;
    std::vector<std::string> names;
    while (dirent* entry = readdir(dir)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..")
            names.push_back(name);
        if (names.size() >= 1024)
            break;
    }
    closedir(dir);
    // readdir promises no order; sorting gives the same adapter order on each query.
    std::sort(names.begin(), names.end());
    for (const std::string& name : names) {
        SysInfoObject object;
        object["Name"] = name;
        // Type "1" becomes "0" and another, such as "772", becomes "type772". When the type cannot
        // be read, the adapter is still listed with its name alone.
        std::string type;
        // Link type 1 is Ethernet (ARPHRD_ETHER); loopback and tunnels have others.
        if (readLine(folder + "/" + name + "/type", type))
            object["AdapterTypeId"] = type == "1" ? "0" : "type" + type;
        out.push_back(std::move(object));
    }
}

void physicalMemory(const std::string& root, std::vector<SysInfoObject>& out)
{
    std::string text;
    if (!readFile(joinPath(root, "proc/meminfo"), text))
        return;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        if (line.rfind("MemTotal:", 0) != 0)
            continue;
        char* end = nullptr;
        const unsigned long long kib = std::strtoull(line.c_str() + 9, &end, 10);
        // The second test keeps the multiplication by 1024 within 64 bits. "MemTotal: 16384 kB"
        // gives a Capacity of "16777216" bytes.
        if (end == line.c_str() + 9 || kib > (~0ull >> 10))
            return;
        SysInfoObject object;
        object["Capacity"] = std::to_string(kib * 1024ull);
        out.push_back(std::move(object));
        // The one total is reported as a single object, not one per memory module.
        return;
    }
}

} // namespace

// A folder needs read permission to be listed and execute permission to reach what is inside it.
// An empty root is refused here, although joinPath would take it as "/".
bool sysInfoRootReadable(const std::string& root)
{
    struct stat info {};
    return !root.empty() && stat(root.c_str(), &info) == 0 && S_ISDIR(info.st_mode) && access(root.c_str(), R_OK | X_OK) == 0;
}

// Returns 0 for a known class even when it produced no objects, and -1 for an unknown one; out is
// emptied in both cases. Class names match in any letter case.
int sysInfoObjects(const std::string& root, const std::string& className, std::vector<SysInfoObject>& out)
{
    out.clear();
    const char* name = className.c_str();
    if (strcasecmp(name, "Win32_OperatingSystem") == 0)
        operatingSystem(root, out);
    else if (strcasecmp(name, "Win32_ComputerSystem") == 0)
        computerSystem(root, out);
    else if (strcasecmp(name, "Win32_TimeZone") == 0)
        timeZone(root, out);
    else if (strcasecmp(name, "Win32_NetworkAdapter") == 0)
        networkAdapters(root, out);
    else if (strcasecmp(name, "Win32_PhysicalMemory") == 0)
        physicalMemory(root, out);
    else
        return -1;
    return 0;
}
