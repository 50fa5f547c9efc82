#pragma once

// A recorder of every asset lookup, kept as text: the lookups the generated root could not
// answer, the kinds seen and the count. Tests install it as assetLookupRecorder.

#include "platform/AssetReport.h"

#include <mutex>
#include <set>
#include <sstream>
#include <string>

class AssetLookupLog final : public AssetLookupRecorder {
public:
    void lookup(const AssetLookup& lookup) override
    {
        std::ostringstream text;
        text << assetLookupKindName(lookup.kind);
        if (lookup.container) text << " in \"" << lookup.container << "\"";
        if (lookup.name) text << " \"" << lookup.name << "\"";
        if (lookup.index >= 0) text << " #" << lookup.index;
        std::lock_guard<std::mutex> hold(lock_);
        ++count_;
        kinds_.insert(lookup.kind);
        if (!lookup.found) misses_.insert(text.str());
    }
    int count() const { return count_; }
    bool saw(AssetLookupKind kind) const { return kinds_.count(kind) != 0; }
    const std::set<std::string>& misses() const { return misses_; }
    // The misses, one a line, for a failure message.
    std::string listedMisses() const
    {
        std::string out;
        for (const std::string& line : misses_) out += "  " + line + "\n";
        return out;
    }

private:
    std::mutex lock_;
    int count_ = 0;
    std::set<AssetLookupKind> kinds_;
    std::set<std::string> misses_;
};
