#pragma once

#include "runtime/PlayerTable.h"
#include "runtime/SaveFile.h"

#include <cstddef>
#include <cstdint>
#include <string>

// The local player's save file: entry 0 of the player table, kept in the data folder so that
// a profile and its trophies survive a restart. Payload, little-endian:
//   0 the player's name, 18 UTF-16 units (whose data this is)
//   36 section count (u32), then per section: tag (4 bytes: "GAME", "NETW", "SSTM"),
//      version (u32), byte count (u32), checksum of the bytes (crcCompute, u32), the bytes.
// The sections are stored in the layout they have in memory. A GAME section of version 1 holds
// its three decoration records in an earlier order (Blaze, classic, third); it is read into
// today's order (classic, Blaze, third) and stored again as version 2. Every store writes the file, then
// its last good copy beside it (SaveFile::copyPathOf); a load takes each section from the file
// when it passes its own check, else from the copy, else gives it its defaults.

namespace PlayerSaveFile {

constexpr char kMagic[4] = {'T', 'P', 'L', 'Y'};
constexpr uint32_t kFormat = 1;
// The version each section is stored with (GAME, NETW, SSTM).
constexpr uint32_t kSectionVersions[3] = {2, 1, 1};
// The GAME section's version whose decoration records are Blaze's first, then classic's.
constexpr uint32_t kGameVersionBlazeFirst = 1;
constexpr const char* kFileName = "player_save.bin";
constexpr int kSections = 3;
constexpr size_t kSectionHeader = 16;
constexpr size_t kPayloadSize = PlayerTableEntry::kNameUnits * 2 + 4 + kSections * kSectionHeader +
                                sizeof(PlayerSaveGame) + sizeof(PlayerSaveNet) + sizeof(PlayerSaveSystem);

// What a load found, per section (game, network, system) and for the file.
enum class SectionResult : uint8_t {
    Loaded,    // read back intact
    Missing,   // not in the file
    Reset,     // present but of another version, size or checksum: reset to its defaults
};

struct LoadReport {
    SaveFile::Status file = SaveFile::Status::Missing;  // of the file itself, not its copy
    bool otherPlayer = false;  // the file holds another player's data (or its name is damaged)
    SectionResult sections[kSections] = {SectionResult::Missing, SectionResult::Missing, SectionResult::Missing};
    bool fromCopy[kSections] = {};  // a loaded section came from the copy
    std::string setAside;           // where a file that was not used whole was moved (empty: it was not)
};

// Write entry's sections into `out` (kPayloadSize bytes); returns the bytes written.
size_t encode(const PlayerTableEntry& entry, uint8_t* out);

// Read a payload into an entry's sections. Sections that are missing or bad get their
// defaults. False when the payload is not one of this player's (name differs, truncated or
// malformed), in which case nothing is changed.
bool decodePayload(const uint8_t* payload, size_t size, const char16_t* name, PlayerTableEntry* entry,
                   LoadReport* report);

// Read the file (and its copy) for the player `name` into `entry`, reporting what was wrong on
// stderr. True when the file or its copy was this player's (some sections may have been
// reset). Each section comes from the file when it passes its own check there, else from the
// copy; a file cut short keeps the sections before the cut, and a file whose only damage is
// its name (the header's checksum fits the payload with `name` in its place) is this
// player's. The file or copy that is there but not whole is set aside first
// (SaveFile::setAside), so the stores that follow cannot replace what it still holds.
bool load(const char16_t* name, PlayerTableEntry* entry, LoadReport* report);

// An arcade play lends entry 0 to its card or guest player: their name and profile are
// written over the platform user's sections. The platform user's own entry waits here
// meanwhile, and the file goes on holding it, so that no play's player is ever stored as the
// platform user (a restart would find another player's data and set the user's aside).
// lendLocalPlayer keeps entry 0 as it stands (a second lend before the return keeps the first
// copy); returnLocalPlayer puts it back into entry 0 and ends the loan (nothing when none).
void lendLocalPlayer();
void returnLocalPlayer();
bool localPlayerLent();

// Hand the platform user's entry (entry 0, or what waits while it is lent) to the writer
// (made on first use). False when the writer is busy (try again later) or there is no local
// player.
bool store();
// Store entry 0 and wait until it is on disk.
void storeAndFlush();
// End the writer (pending data is stored first).
void shutdown();
// The writer, for tests (null before the first store).
SaveFileWriter* writer();

// The fuzz entry of the payload reader: any bytes, never a crash.
int fuzzOneInput(const uint8_t* data, size_t size);

} // namespace PlayerSaveFile
