#pragma once

// The configuration records of the game-server client, and the cabinet settings the game
// fills them from.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace ux::kesto {

// Request slots 0 to 5.
constexpr uint8_t REQUEST_NUM_MAX = 6;

// The mask that turns a title key into the frame's AES key: every table byte combined with
// the constant by exclusive or. Key material: it comes from the cabinet settings.
struct GsKeyMask {
    std::vector<uint8_t> table;  // 32 bytes
    uint8_t constant = 0;
};

// HTTP settings of the request layer.
struct GsHttpConfig {
    uint32_t timeoutSec = 15;     // connect time-out and seconds below 1024 B/s
    uint32_t maxSpeedKiB = 128;   // upload and download cap
    std::string moduleName = "kestogs";
    bool useCompression = true;
    bool useEncryption = true;
};

// The title and the game server.
struct GsTitleServerConfig {
    std::string strServerURI;     // host name, not empty
    std::string gameId;           // exactly 4 characters
    uint8_t majorVersion = 0;     // below 100
    uint8_t minorVersion = 0;     // below 100
    std::vector<uint8_t> titleKey;  // exactly 32 bytes
    // The server's port ("http://host:port"), 80 on a cabinet.
    uint16_t serverPort = 80;
    GsKeyMask keyMask;            // 32-byte table
};

// The cabinet's identity.
struct GsClientConfig {
    uint16_t locationId = 0;
    std::string zentikId;         // the cabinet serial, exactly 11 characters
};

// [SECTION] Cabinet settings

// The link's fixed pauses. The defaults are the game's; nothing a cabinet reads changes them.
// A test that runs whole links on one machine shortens the pauses it does not check, so that
// its time goes to what it checks rather than to waiting.
struct LinkPauses {
    // Seconds before retry n of a link-server or relay request (n capped at 4); the first
    // entry is also the wait before the very first request of the set-up.
    std::array<uint8_t, 5> retryWaitSeconds = {2, 2, 4, 8, 15};
    // A line-quality run measures while at most this many whole seconds have passed since it
    // began, so it lasts one second more.
    uint8_t qualityRunSeconds = 5;
    // Milliseconds between the sends of one NAT-type probe (the first and its resends).
    uint16_t stunResendMs = 1000;
};

// What the cabinet settings give the online library, as the settings file holds it (keys
// and masks in hex). The defaults are the values the servers expect; the game overwrites
// them from its settings file.
struct KestoSettings {
    std::string gameServerHost = "127.0.0.1";
    uint16_t gameServerPort = 80;
    std::string linkServerHost = "127.0.0.1";
    uint16_t linkServerPort = 80;
    std::string titleKeyHex = "fc27d1044afcbb5833f5ba09995a016164162fd164eba848b5a6c8022ca28edf";
    std::string keyMaskHex = "662132f5ba0942a299c684420522a3481b6d92c58bc690fe78bbc9c76a977c50";
    std::string keyMaskConstantHex = "52";
    // The link server's key-mixing constant as stored (every byte masked) and its one-byte
    // mask: key material shared with the link server.
    std::string linkKeyMixHex = "cad4dde696de0c7eed2f97274018957fb5f1d26c7ed97d66b01f2f6b0d0199c5";
    std::string linkKeyMaskHex = "64";
    // The link's socket takes the first free port of linkPortCount from linkFirstPort; a first
    // port of 0 lets the system choose one (a machine running several links at once, as the
    // tests do).
    uint16_t linkFirstPort = 40900;
    uint16_t linkPortCount = 10;
    LinkPauses linkPauses;
};

// The value of one hex digit, either case; -1 for any other character.
int hexDigit(char c);

// Decode hex text (pairs of digits, either case) into bytes; false for an odd length or a
// character that is not a hex digit (the output is then empty).
bool parseHex(const std::string& text, std::vector<uint8_t>& bytes);

// Put the settings' host, port, title key and key mask into `config`. When a key value is
// missing or malformed, the title key and mask are left empty so the client refuses the
// configuration and the game plays offline; false then.
bool applyKestoSettings(const KestoSettings& settings, GsTitleServerConfig& config);

// The game version the servers are told: "major.minor" with two minor digits ("1.05").
// Printed in full: a major version of 10 or more gives five characters, which the servers
// read as text like any other.
std::string gameVersionText(uint8_t majorVersion, uint8_t minorVersion);

} // namespace ux::kesto
