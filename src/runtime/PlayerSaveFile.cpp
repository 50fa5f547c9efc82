#include "runtime/PlayerSaveFile.h"

#include "platform/ByteReader.h"
#include "platform/Crc.h"

#include <bit>
#include <cstdio>
#include <cstring>
#include <vector>

// Sections are stored as they lie in memory; their fields are little-endian on disk.
static_assert(std::endian::native == std::endian::little, "save sections are stored in memory order");

namespace PlayerSaveFile {

namespace {

struct SectionDesc {
    char tag[4];
    size_t size;
};

constexpr SectionDesc kSectionDescs[kSections] = {
    {{'G', 'A', 'M', 'E'}, sizeof(PlayerSaveGame)},
    {{'N', 'E', 'T', 'W'}, sizeof(PlayerSaveNet)},
    {{'S', 'S', 'T', 'M'}, sizeof(PlayerSaveSystem)},
};

SaveFileWriter* g_writer = nullptr;
// The platform user's entry while an arcade play has lent entry 0 (main thread only).
PlayerTableEntry g_lentOwner{};
bool g_lent = false;

void* sectionOf(PlayerTableEntry& entry, int index)
{
    switch (index) {
    case 0: return &entry.game;
    case 1: return &entry.net;
    default: return &entry.system;
    }
}

void resetSection(PlayerTableEntry& entry, int index)
{
    switch (index) {
    case 0: playerSaveReset(&entry.game); break;
    case 1: playerSaveNetDefaults(&entry.net); break;
    default: playerSaveSystemDefaults(&entry.system); break;
    }
}

void put32(uint8_t*& p, uint32_t v)
{
    for (int i = 0; i < 4; ++i) *p++ = static_cast<uint8_t>(v >> (8 * i));
}

bool sameName(const char16_t* stored, const char16_t* name)
{
    for (int i = 0; i < PlayerTableEntry::kNameUnits; ++i) {
        const char16_t want = name && i < PlayerTableEntry::kNameUnits - 1 ? name[i] : 0;
        if (stored[i] != want) return false;
        if (want == 0) return true;
    }
    return true;
}

} // namespace

size_t encode(const PlayerTableEntry& entry, uint8_t* out)
{
    uint8_t* p = out;
    for (int i = 0; i < PlayerTableEntry::kNameUnits; ++i) {
        const char16_t unit = i < PlayerTableEntry::kNameUnits - 1 ? entry.firstName[i] : 0;
        *p++ = static_cast<uint8_t>(unit);
        *p++ = static_cast<uint8_t>(unit >> 8);
    }
    put32(p, kSections);
    PlayerTableEntry& source = const_cast<PlayerTableEntry&>(entry);
    for (int i = 0; i < kSections; ++i) {
        const void* bytes = sectionOf(source, i);
        std::memcpy(p, kSectionDescs[i].tag, 4);
        p += 4;
        put32(p, kSectionVersion);
        put32(p, static_cast<uint32_t>(kSectionDescs[i].size));
        put32(p, crcCompute(bytes, kSectionDescs[i].size));
        std::memcpy(p, bytes, kSectionDescs[i].size);
        p += kSectionDescs[i].size;
    }
    return static_cast<size_t>(p - out);
}

namespace {

// What one payload holds for the player `name`: the sections that passed their own checks
// (pointing into the payload) and those that failed them. False when the payload is cut short
// or another player's; with `keepPartial` a section list that breaks off keeps the sections
// read before the break (a damaged count or length in a file whose checksum failed).
bool scanPayload(const uint8_t* payload, size_t size, const char16_t* name, const uint8_t* (&found)[kSections],
                 bool (&bad)[kSections], LoadReport& r, bool keepPartial)
{
    ByteReader reader(payload, size, ByteReader::Order::Little);
    char16_t stored[PlayerTableEntry::kNameUnits] = {};
    for (char16_t& unit : stored) unit = reader.u16();
    const uint32_t count = reader.u32();
    if (!reader.ok()) {
        r.file = SaveFile::Status::Truncated;
        return false;
    }
    if (!sameName(stored, name)) {
        r.otherPlayer = true;
        return false;
    }
    // Check every section before anything is changed; a section that appears twice counts once.
    // More sections than the reader knows are skipped, up to what the payload holds.
    for (uint32_t n = 0; n < count; ++n) {
        uint8_t tag[4] = {};
        reader.bytes(tag, 4);
        const uint32_t version = reader.u32();
        const uint32_t bytes = reader.u32();
        const uint32_t checksum = reader.u32();
        const uint8_t* data = reader.view(bytes);
        if (!reader.ok()) {
            if (keepPartial) break;
            r.file = SaveFile::Status::Truncated;
            return false;
        }
        for (int i = 0; i < kSections; ++i) {
            if (std::memcmp(tag, kSectionDescs[i].tag, 4) != 0 || found[i] || bad[i]) continue;
            if (version != kSectionVersion || bytes != kSectionDescs[i].size || crcCompute(data, bytes) != checksum)
                bad[i] = true;
            else
                found[i] = data;
        }
    }
    return true;
}

// One of the two files a load reads (the file and its copy).
struct Source {
    std::string path;
    std::vector<uint8_t> payload;
    LoadReport report;
    bool usable = false;  // this player's, its sections scanned
    const uint8_t* found[kSections] = {};
    bool bad[kSections] = {};
};

void readSource(const std::string& path, const char16_t* name, Source& source)
{
    source.path = path;
    // A payload whose file checksum fails is still scanned: each section has a checksum of
    // its own, and one flipped byte must not cost the sections it is not in.
    source.report.file = SaveFile::read(path, kMagic, kFormat, kPayloadSize + 4096, source.payload, true);
    const SaveFile::Status file = source.report.file;
    if (file != SaveFile::Status::Intact && file != SaveFile::Status::BadChecksum) return;
    source.usable = scanPayload(source.payload.data(), source.payload.size(), name, source.found, source.bad,
                                source.report, file == SaveFile::Status::BadChecksum);
}

// Why a file gave nothing, for the log.
const char* unusableText(const Source& source)
{
    if (source.report.otherPlayer)
        return source.report.file == SaveFile::Status::Intact ? "another player's data" : "damaged (its name does not read)";
    return SaveFile::statusText(source.report.file);
}

} // namespace

bool decodePayload(const uint8_t* payload, size_t size, const char16_t* name, PlayerTableEntry* entry,
                   LoadReport* report)
{
    LoadReport local;
    LoadReport& r = report ? *report : local;
    const uint8_t* found[kSections] = {};
    bool bad[kSections] = {};
    if (!scanPayload(payload, size, name, found, bad, r, false)) return false;
    r.file = SaveFile::Status::Intact;
    if (!entry) return true;
    for (int i = 0; i < kSections; ++i) {
        if (found[i]) {
            std::memcpy(sectionOf(*entry, i), found[i], kSectionDescs[i].size);
            r.sections[i] = SectionResult::Loaded;
        } else {
            resetSection(*entry, i);
            r.sections[i] = bad[i] ? SectionResult::Reset : SectionResult::Missing;
        }
    }
    return true;
}

bool load(const char16_t* name, PlayerTableEntry* entry, LoadReport* report)
{
    LoadReport local;
    LoadReport& r = report ? *report : local;
    r = LoadReport{};
    Source file, copy;
    readSource(SaveFile::pathOf(kFileName), name, file);
    readSource(SaveFile::copyPathOf(file.path), name, copy);
    r.file = file.report.file;
    r.otherPlayer = file.report.otherPlayer;

    // The file is used whole only when it is intact, this player's and every section passed.
    bool fileWhole = file.usable && file.report.file == SaveFile::Status::Intact;
    for (int i = 0; i < kSections; ++i) fileWhole = fileWhole && file.found[i];
    const bool fileThere = file.report.file != SaveFile::Status::Missing;
    if (fileThere && !fileWhole) {
        // Whatever this load keeps of it, the next store replaces the file: it is kept aside.
        r.setAside = SaveFile::setAside(file.path);
        std::fprintf(stderr, "save: %s is %s%s%s\n", file.path.c_str(), file.usable ? "damaged in part" : unusableText(file),
                     r.setAside.empty() ? "" : "; it is kept as ", r.setAside.c_str());
    }
    if (!file.usable && !copy.usable) {
        if (fileThere || copy.report.file != SaveFile::Status::Missing)
            std::fprintf(stderr, "save: no good copy of the player's data (%s is %s); it starts afresh\n",
                         copy.path.c_str(), unusableText(copy));
        return false;
    }
    if (!entry) return true;
    for (int i = 0; i < kSections; ++i) {
        // The file first: its sections are never older than the copy's.
        const uint8_t* bytes = file.found[i] ? file.found[i] : copy.found[i];
        if (bytes) {
            std::memcpy(sectionOf(*entry, i), bytes, kSectionDescs[i].size);
            r.sections[i] = SectionResult::Loaded;
            if (!file.found[i]) {
                r.fromCopy[i] = true;
                std::fprintf(stderr, "save: section %.4s is read from the last good copy %s\n", kSectionDescs[i].tag,
                             copy.path.c_str());
            }
            continue;
        }
        resetSection(*entry, i);
        r.sections[i] = file.bad[i] || copy.bad[i] ? SectionResult::Reset : SectionResult::Missing;
        std::fprintf(stderr, "save: section %.4s of %s is %s; it is reset to its defaults\n", kSectionDescs[i].tag,
                     file.path.c_str(),
                     r.sections[i] == SectionResult::Missing ? "missing" : "damaged or of another version");
    }
    return true;
}

void lendLocalPlayer()
{
    if (g_lent) return;
    g_lentOwner = playerTable.entries[0];
    g_lent = true;
}

void returnLocalPlayer()
{
    if (!g_lent) return;
    playerTable.entries[0] = g_lentOwner;
    g_lent = false;
}

bool localPlayerLent()
{
    return g_lent;
}

bool store()
{
    const PlayerTableEntry& entry = g_lent ? g_lentOwner : playerTable.entries[0];
    if (entry.userId == 0) return false;
    if (!g_writer) g_writer = new SaveFileWriter(kFileName, kMagic, kFormat, kPayloadSize, true);
    uint8_t* buffer = g_writer->tryBegin();
    if (!buffer) return false;
    g_writer->commit(encode(entry, buffer));
    return true;
}

void storeAndFlush()
{
    if (!store() && g_writer) {
        // The writer was busy: wait for it, then hand the newest data over.
        g_writer->flush();
        store();
    }
    if (g_writer) g_writer->flush();
}

void shutdown()
{
    delete g_writer;
    g_writer = nullptr;
}

SaveFileWriter* writer()
{
    return g_writer;
}

int fuzzOneInput(const uint8_t* data, size_t size)
{
    static PlayerTableEntry entry;
    LoadReport report;
    decodePayload(data, size, u"user1", &entry, &report);
    SaveFile::decode(data, size, kMagic, kFormat, kPayloadSize + 4096, nullptr, nullptr);
    return 0;
}

} // namespace PlayerSaveFile
