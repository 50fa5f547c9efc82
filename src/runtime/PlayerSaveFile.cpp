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

// Whether a section of this version can be read: its own version, or for GAME the earlier one
// whose decoration records read in their earlier order.
bool readableVersion(int index, uint32_t version)
{
    return version == kSectionVersions[index] || (index == 0 && version == kGameVersionBlazeFirst);
}

// Take a section that passed its checks into the entry.
void applySection(PlayerTableEntry& entry, int index, const uint8_t* bytes, uint32_t version)
{
    std::memcpy(sectionOf(entry, index), bytes, kSectionDescs[index].size);
    if (index == 0 && version == kGameVersionBlazeFirst) {
        // The player's choices for each rule stay that rule's.
        DecorationSetting* d = entry.game.decoration;
        const DecorationSetting blaze = d[0];
        d[kDecorationClassic] = d[1];
        d[kDecorationBlaze] = blaze;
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
        put32(p, kSectionVersions[i]);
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
                 uint32_t (&versions)[kSections], bool (&bad)[kSections], LoadReport& r, bool keepPartial,
                 bool anyName = false)
{
    ByteReader reader(payload, size, ByteReader::Order::Little);
    char16_t stored[PlayerTableEntry::kNameUnits] = {};
    for (char16_t& unit : stored) unit = reader.u16();
    const uint32_t count = reader.u32();
    if (!reader.ok()) {
        r.file = SaveFile::Status::Truncated;
        return false;
    }
    if (!anyName && !sameName(stored, name)) {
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
            if (!readableVersion(i, version) || bytes != kSectionDescs[i].size || crcCompute(data, bytes) != checksum) {
                bad[i] = true;
            } else {
                found[i] = data;
                versions[i] = version;
            }
        }
    }
    return true;
}

// One of the two files a load reads (the file and its copy).
struct Source {
    std::string path;
    std::vector<uint8_t> payload;
    LoadReport report;
    bool usable = false;       // this player's, its sections scanned
    bool nameDamaged = false;  // its only damage is in its name: it is this player's all the same
    const uint8_t* found[kSections] = {};
    uint32_t versions[kSections] = {};
    bool bad[kSections] = {};

    bool there() const { return report.file != SaveFile::Status::Missing; }
    // Intact, this player's and every section passed: nothing of it is lost by replacing it.
    bool whole() const
    {
        bool all = usable && report.file == SaveFile::Status::Intact;
        for (const uint8_t* section : found) all = all && section;
        return all;
    }
};

// Whether the name stored in a payload whose checksum fails is `name` with damage: with `name`
// written in its place the payload gives the checksum its header names again. Another
// player's file never does (its own name gave that checksum), so a damaged name costs only
// the name, never the sections behind it.
bool onlyNameDamaged(const std::vector<uint8_t>& payload, uint32_t headerChecksum, const char16_t* name)
{
    constexpr size_t kNameBytes = PlayerTableEntry::kNameUnits * 2;
    if (payload.size() < kNameBytes) return false;
    std::vector<uint8_t> mended = payload;
    bool ended = false;
    for (int i = 0; i < PlayerTableEntry::kNameUnits; ++i) {
        const char16_t unit = !ended && name && i < PlayerTableEntry::kNameUnits - 1 ? name[i] : 0;
        ended = ended || unit == 0;
        mended[size_t(i) * 2] = static_cast<uint8_t>(unit);
        mended[size_t(i) * 2 + 1] = static_cast<uint8_t>(unit >> 8);
    }
    return crcCompute(mended.data(), mended.size()) == headerChecksum;
}

void readSource(const std::string& path, const char16_t* name, Source& source)
{
    source.path = path;
    // A payload whose file checksum fails, or that is cut short, is still scanned: each section
    // has a checksum of its own, and one flipped byte or a cut must not cost the sections it
    // does not reach.
    uint32_t headerChecksum = 0;
    source.report.file =
        SaveFile::read(path, kMagic, kFormat, kPayloadSize + 4096, source.payload, true, &headerChecksum);
    const SaveFile::Status file = source.report.file;
    const bool partial = file == SaveFile::Status::BadChecksum || file == SaveFile::Status::Truncated;
    if (file != SaveFile::Status::Intact && !partial) return;
    source.usable = scanPayload(source.payload.data(), source.payload.size(), name, source.found, source.versions,
                                source.bad, source.report, partial);
    if (file != SaveFile::Status::BadChecksum || !onlyNameDamaged(source.payload, headerChecksum, name)) return;
    // The damage lies in the name's bytes (or the padding behind it) and nowhere else.
    source.nameDamaged = true;
    if (!source.usable && source.report.otherPlayer) {
        source.report.otherPlayer = false;
        source.usable = scanPayload(source.payload.data(), source.payload.size(), nullptr, source.found,
                                    source.versions, source.bad, source.report, true, true);
    }
}

// What is wrong with a file that is this player's but not whole, for the log.
std::string damageText(const Source& source)
{
    if (!source.usable) {
        if (source.report.otherPlayer)
            return source.report.file == SaveFile::Status::Intact ? "another player's data"
                                                                  : "damaged, and its name is not this player's";
        return SaveFile::statusText(source.report.file);
    }
    std::string lost;
    for (int i = 0; i < kSections; ++i) {
        if (source.found[i]) continue;
        lost += std::string(lost.empty() ? "" : ", ") + std::string(kSectionDescs[i].tag, 4) +
                (source.bad[i] ? " damaged" : " missing");
    }
    std::string text = source.report.file == SaveFile::Status::Truncated ? "cut short" : "damaged";
    if (source.nameDamaged)
        text += " in its name only";
    else if (lost.empty() && source.report.file == SaveFile::Status::BadChecksum)
        text += " outside its sections (its checksum or its list of sections)";
    text += lost.empty() ? "; every section reads whole" : " (" + lost + ")";
    return text;
}

} // namespace

bool decodePayload(const uint8_t* payload, size_t size, const char16_t* name, PlayerTableEntry* entry,
                   LoadReport* report)
{
    LoadReport local;
    LoadReport& r = report ? *report : local;
    const uint8_t* found[kSections] = {};
    uint32_t versions[kSections] = {};
    bool bad[kSections] = {};
    if (!scanPayload(payload, size, name, found, versions, bad, r, false)) return false;
    r.file = SaveFile::Status::Intact;
    if (!entry) return true;
    for (int i = 0; i < kSections; ++i) {
        if (found[i]) {
            applySection(*entry, i, found[i], versions[i]);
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

    // Whatever this load keeps of a file that is not whole, the next store replaces it (the
    // file first, then its copy): each is kept aside as it was before anything is stored.
    if (file.there() && !file.whole()) {
        r.setAside = SaveFile::setAside(file.path);
        std::fprintf(stderr, "save: %s is %s%s%s\n", file.path.c_str(), damageText(file).c_str(),
                     r.setAside.empty() ? "" : "; it is kept as ", r.setAside.c_str());
    }
    if (copy.there() && !copy.whole()) {
        const std::string aside = SaveFile::setAside(copy.path);
        std::fprintf(stderr, "save: the last good copy %s is %s%s%s\n", copy.path.c_str(), damageText(copy).c_str(),
                     aside.empty() ? "" : "; it is kept as ", aside.c_str());
    }
    if (!file.usable && !copy.usable) {
        if (file.there() || copy.there())
            std::fprintf(stderr, "save: no good copy of the player's data (%s is %s); it starts afresh\n",
                         copy.path.c_str(), damageText(copy).c_str());
        return false;
    }
    if (!entry) return true;
    for (int i = 0; i < kSections; ++i) {
        // The file first: its sections are never older than the copy's.
        const uint8_t* bytes = file.found[i] ? file.found[i] : copy.found[i];
        if (bytes) {
            applySection(*entry, i, bytes, file.found[i] ? file.versions[i] : copy.versions[i]);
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
        std::fprintf(stderr, "save: section %.4s of %s is %s; it is reset to its defaults\n",
                     kSectionDescs[i].tag, file.path.c_str(),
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
