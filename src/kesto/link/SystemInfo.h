#pragma once

// The system report sent with the match-settings request: operating system, maker and
// model, locale, time zone, boot time, network adapters and memory, plus the library's
// revision, as one JSON object {"system":{...}}. The values are answered by a small query
// engine over the machine's own descriptions (/proc, /sys, os-release, uname), addressed
// with the same select texts a management query would use.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace ux::kesto {

struct SystemInfoData {
    std::string libHash;
    std::string osName;
    std::string osVersion;
    std::string manufacturer;
    std::string model;
    std::string locale;
    std::string timezone;
    std::string bootTime;
    uint64_t nicCount = 0;
    uint64_t memorySize = 0;
};

class SystemInfo {
public:
    // One object of a query's answer: property name -> text value. A property the object
    // has but whose value is not text is absent.
    using QueryObject = std::map<std::u16string, std::u16string>;

    // The query engine. Connects on first use; answers the select texts of the report.
    class ImplWmi {
    public:
        // `root`: the directory the machine's files are read under ("/" on a cabinet).
        explicit ImplWmi(std::string root);
        ~ImplWmi();

        bool initialize();
        std::u16string getString(const std::string& query, const std::u16string& property);
        uint64_t getSum(const std::string& query, const std::u16string& property);
        int64_t getCount(const std::string& query);
        // 0 and the objects, or a negative status for a query it cannot answer.
        int execQuery(std::vector<QueryObject>& out, const std::string& query, uint32_t flags);
        // True and the text when the object has the property as text.
        static bool getProperty(const QueryObject* object, const std::u16string& property, std::u16string& out);

        bool isConnected() const { return connected; }

    private:
        bool connected = false;
        std::string root;
    };

    SystemInfo();
    // Read the machine's files under `root` instead of "/" (tests use a fake root).
    explicit SystemInfo(const std::string& root);
    ~SystemInfo();

    // The report text (the whole output is replaced).
    void makeJson(std::string& out);
    void collect(SystemInfoData& data);
    std::u16string getLocale();

    // The report of given data, as makeJson writes it.
    static std::string toJson(const SystemInfoData& data);

private:
    std::shared_ptr<ImplWmi> impl;
};

} // namespace ux::kesto
