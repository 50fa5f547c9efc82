/*
 * Passes lookups to an installed recorder and prints each failed one to stderr once. A failed
 * lookup is reduced to a 64-bit key, and the key's first entry into a fixed table decides whether
 * a line is printed. Broken assets go through the same table. The table works with atomics alone;
 * the mutex is taken only for printing.
 */
#include "platform/AssetReport.h"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <mutex>

AssetLookupRecorder* assetLookupRecorder = nullptr;

namespace {

// What was reported already, as hashes of kind, container, name and index: a screen that
// asks for a missing layer every frame is reported once and never allocates for it.
constexpr int kReportedSlots = 4096;
// Zero marks a free slot; a key that finds its slot taken moves on to the next one, wrapping at
// the end.
std::atomic<uint64_t> reported[kReportedSlots];
// One report may take several fprintf calls; the lock keeps lines from different threads apart.
std::mutex reportLock;

uint64_t mix(uint64_t hash, const char* text)
{
    for (const char* p = text ? text : ""; *p; ++p) hash = (hash ^ uint8_t(*p)) * 1099511628211ull;
    // The closing step marks where a text ends, so "ab" then "c" is hashed differently from "a"
    // then "bc". A null text counts as an empty one.
    return (hash ^ 0xFF) * 1099511628211ull;
}

// True the first time a key is seen (a full table reports again rather than stay quiet).
bool firstTime(uint64_t key)
{
    // Zero means a free slot, so a key of 0 is stored as 1.
    if (key == 0) key = 1;
    for (int probe = 0; probe < kReportedSlots; ++probe) {
        std::atomic<uint64_t>& slot = reported[(key + uint64_t(probe)) % kReportedSlots];
        uint64_t seen = slot.load(std::memory_order_acquire);
        if (seen == key) return false;
        if (seen == 0 && slot.compare_exchange_strong(seen, key)) return true;
        // A failed exchange loads the slot's present value into `seen`. If another thread has just
        // stored this same key, the report is already its job; otherwise the probing goes on.
        if (seen == key) return false;
    }
    return true;
}

} // namespace

const char* assetLookupKindName(AssetLookupKind kind)
{
    switch (kind) {
    case AssetLookupKind::Archive: return "archive";
    case AssetLookupKind::File: return "file";
    case AssetLookupKind::Member: return "member";
    case AssetLookupKind::Scene: return "scene";
    case AssetLookupKind::Layer: return "layer";
    case AssetLookupKind::Cast: return "cast";
    case AssetLookupKind::Animation: return "animation";
    case AssetLookupKind::Text: return "text";
    case AssetLookupKind::Sound: return "sound";
    case AssetLookupKind::Music: return "music";
    case AssetLookupKind::Texture: return "texture";
    case AssetLookupKind::StandIn: return "stand-in texture";
    }
    return "asset";
}

void assetLookupRecord(const AssetLookup& lookup)
{
    // The pointer is read once, so the test and the call use the same recorder.
    if (AssetLookupRecorder* recorder = assetLookupRecorder) recorder->lookup(lookup);
    if (lookup.found) return;
    // The kind is part of the seed, so one name missing both as a layer and as a cast gives two
    // reports.
    uint64_t key = mix(1469598103934665603ull + uint64_t(lookup.kind), lookup.container);
    // The index goes through 32 unsigned bits, so -1 becomes 4294967295 before the multiplication,
    // which wraps.
    key = mix(key, lookup.name) ^ uint64_t(uint32_t(lookup.index)) * 0x9E3779B97F4A7C15ull;
    if (!firstTime(key)) return;
    std::lock_guard<std::mutex> hold(reportLock);
    if (lookup.kind == AssetLookupKind::StandIn) {
        std::fprintf(stderr, "asset not supplied: the layout's stand-in \"%s\" (texture list \"%s\") is drawn as it stands\n",
                     lookup.name ? lookup.name : "", lookup.container ? lookup.container : "");
        return;
    }
    std::fprintf(stderr, "asset not found or unreadable: %s", assetLookupKindName(lookup.kind));
    if (lookup.container) std::fprintf(stderr, " in \"%s\"", lookup.container);
    if (lookup.name) std::fprintf(stderr, " \"%s\"", lookup.name);
    if (lookup.index >= 0) std::fprintf(stderr, " #%d", int(lookup.index));
    std::fprintf(stderr, "\n");
}

void assetNoteLayoutTexture(const char* list, const char* name)
{
    if (!name || std::strncmp(name, "dummy_", 6) != 0) return;
    // Passed as not found, so it gets past the early return for found assets and is reported.
    assetLookupRecord(AssetLookup{AssetLookupKind::StandIn, list, name, -1, false});
}

void assetReportBroken(const char* name, const char* why)
{
    // The reason is not part of the key: a second fault under the same name prints nothing.
    if (!firstTime(mix(0x42524F4B454Eull, name))) return;
    std::lock_guard<std::mutex> hold(reportLock);
    std::fprintf(stderr, "asset broken: \"%s\": %s\n", name ? name : "", why ? why : "cannot be read");
}

void assetReportReset()
{
    // The slots are cleared one at a time, so a lookup running meanwhile can meet a half-cleared
    // table.
    for (std::atomic<uint64_t>& slot : reported) slot.store(0, std::memory_order_relaxed);
}
