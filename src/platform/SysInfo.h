#pragma once

// The machine description behind the online library's system report, read from the files
// Linux keeps about itself under a root folder ("/" on a cabinet; tests give a fake tree):
// os-release, /proc, /sys, the locale and time-zone settings, and uname for the kernel
// release when the root is the real one. Each management class of the report is a list of
// objects, each a set of named text properties (UTF-8); a value the machine does not have
// is simply absent.

#include <map>
#include <string>
#include <vector>

using SysInfoObject = std::map<std::string, std::string>;

// Whether `root` is a folder that can be read.
bool sysInfoRootReadable(const std::string& root);

// The objects of one class: "Win32_OperatingSystem" (Caption, Version, CountryCode,
// Locale, CodeSet, LastBootUpTime), "Win32_ComputerSystem" (Manufacturer, Model),
// "Win32_TimeZone" (Caption), "Win32_NetworkAdapter" (Name, AdapterTypeId: "0" for an
// Ethernet-type link) and "Win32_PhysicalMemory" (Capacity in bytes). 0, or -1 for a class
// it does not know. Class names compare without regard to letter case.
int sysInfoObjects(const std::string& root, const std::string& className, std::vector<SysInfoObject>& out);
