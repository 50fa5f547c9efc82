/*
 * Prints a line on stderr for a sound that cannot be used, and keeps the names already printed in
 * a mutex-guarded set.
 */
#include "runtime/SoundAssetReport.h"

#include <cstdio>
#include <mutex>
#include <set>
#include <string>

namespace {

struct Reported {
    std::mutex lock;
    std::set<std::string> names;
};

Reported& reported()
{
    // Built on first use, so reports made during static initialisation work too.
    static Reported instance;
    return instance;
}

} // namespace

void soundReportAsset(const char* name, const char* problem)
{
    if (!name || !problem)
        return;
    Reported& r = reported();
    std::lock_guard<std::mutex> guard(r.lock);
    if (!r.names.insert(name).second)
        return;
    std::fprintf(stderr, "sound: %s %s\n", name, problem);
}

void soundReportAssetReset()
{
    Reported& r = reported();
    std::lock_guard<std::mutex> guard(r.lock);
    r.names.clear();
}
