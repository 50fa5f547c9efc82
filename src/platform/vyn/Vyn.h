#pragma once

// The cabinet's platform library: coins and credits, the card reader, the operator's
// switches, play accounting, the backup records and the cabinet settings.
//
// On this machine the library is the game's own: cabinet settings come from the text file
// "cabinet_settings.txt" in the data folder (written with defaults on the first run), the
// buttons from SDL keyboard and game-controller events, and backup records are files in
// the data folder. Every call may be made on the main thread; the loading thread also
// makes the calls marked "any thread". State lives in one struct behind one lock.
//
// Wide texts are char16_t (two bytes a character), so byte offsets inside the blocks below
// are the same on every system.

#include <cstdint>
#include <string>

union SDL_Event;

// The accounting pair handed to the play calls: {accounting switch, play kind 101}.
// A switch of 0 keeps the play out of the bookkeeping; its cost is charged all the same.
struct VynPlayKind {
    uint8_t accounting;
    int32_t kind;
};

// The accounting record of a continue or an end of play: the pair and a count (1).
struct VynPlayRecord {
    VynPlayKind kind;
    int32_t count;
};

// One entry of the backup-record table: the record's memory and its size in bytes.
struct VynBackupRecordEntry {
    void* address;
    uint64_t size;
};
static_assert(sizeof(VynBackupRecordEntry) == 16, "the record table holds two 64-bit words per entry");

// Inputs of Input_isOn / Input_isOnNow.
enum VynInput : uint32_t {
    kVynInputTest = 0,
    kVynInputService = 1,
    kVynInputUp = 2,
    kVynInputDown = 3,
    kVynInputLeft = 4,
    kVynInputRight = 5,
    kVynInputButton3 = 6,
    kVynInputButton1 = 7,  // decide, start
    kVynInputButton2 = 8,  // cancel
    kVynInputButton4 = 9,
    kVynInputTitleExit = 15,
    kVynInputCount = 16,
};

// How the game was asked to end (for the process's exit status).
enum class VynExit {
    None,     // no exit was asked for
    Quit,     // Core_exitGame(false)
    Restart,  // Core_exitGame(true): start again (in test mode when asked outside it)
};

// ---- Process hooks (not part of the cabinet's library) ---------------------------------

// Bring the layer up on the calling thread, which becomes the main thread: read the
// settings (writing the defaults when the file is missing), the bookkeeping and the test-
// mode marker, and start the backup writer. Any first library call does the same.
void vynStartup();
// Claim the data folder (`dataDir`, or null for the one vynStartup takes) for this process
// until it ends. One folder keeps one cabinet's credits, bookkeeping and records: a second
// game on it would store its own counts over them. False, said on stderr, while another
// running game holds it; a folder that cannot be locked at all is used unclaimed.
bool vynClaimDataFolder(const char* dataDir);
// Store every pending write, stop the writer and drop the state. Call once at exit.
void vynShutdown();
// Wait until every backup write asked for so far is on disk.
void vynFlush();
// Feed one SDL event from the window's event pump (main thread only). Keys become the
// cabinet's buttons, coins and card touches; player 2's keys and the game controllers
// become the players' pads (vynReadPlayerPad); a controller's back button is the title
// exit. Returns whether the event was used.
bool vynHandleSdlEvent(const SDL_Event& event);
// One player's pad (players 0-3) as the input service reads it: game controller n, in the
// order they were attached, is player n's pad, and player 2's block of keys is player 1's.
// `buttons` has bit n set for pad button n (0 decide, 1 cancel, 7 button 3, 3 button 4);
// `hat` is hundredths of degrees clockwise from up, 0xFFFF when centred; `x` and `y` are the
// left stick from 0 to 65535, at rest 32768. A press since the last read is reported once
// even when it was let go before it. False for a player out of range.
constexpr int32_t kVynPadCentre = 32768;
constexpr int kVynPadPlayers = 4;
bool vynReadPlayerPad(int player, uint32_t* buttons, uint32_t* hat, int32_t* x, int32_t* y);
// The kind of device a player last played with: a press of one of the player's keys or
// of a game button or direction of the player's controller (the stick moved past its
// threshold counts); None until the first. Coins, the card and the service keys do not count.
enum class VynDevice : uint8_t { None, Keys, Pad };
VynDevice vynLastPlayerDevice(int player);
// A short rumble of player `player`'s game controller (`ms` milliseconds). False when the
// player has no game controller or it cannot rumble.
bool vynRumblePlayerPad(int player, uint32_t ms);
// How Core_exitGame asked the game to end.
VynExit vynExitRequested();
// The data folder in use (with a trailing '/').
const char* vynDataDir();
// The start-up shortcut of the settings: 0 off, 1 a match against a computer; and its rule
// (0 Blaze, 1 classic).
int vynStartMatch();
int vynStartMatchRule();
// Whether that match opens the handicap menu (once a match, before its first game).
bool vynStartMatchHandicap();
// Whether the game starts at the main menu.
bool vynStartMenu();
// Whether the settings ask for the frame-time log.
bool vynFrameLog();

// What the settings give the online services beyond the shop identity: the servers' ports
// and the key material as hex text (empty: the built-in value). Any thread.
struct VynOnlineSettings {
    uint16_t gameServerPort = 80;
    uint16_t linkServerPort = 80;
    std::string titleKey;
    std::string keyMask;
    std::string keyMaskConstant;
    std::string linkKeyMix;
    std::string linkKeyMask;
    // The first of the ten local UDP ports the link's socket tries (0: the system chooses).
    uint16_t linkFirstPort = 40900;
};
VynOnlineSettings vynOnlineSettings();

// ---- Core, error, e-money --------------------------------------------------------------

// One step of the library, once a frame (any thread): counts coins, latches the inputs
// pressed since the last step, moves the card reader on. Coin hooks run on the main thread
// only; coins counted on another thread are handed to the hook by the next main-thread step.
void Core_execute();
// Ask the platform to end the game (any thread). true outside test mode: the next start is
// in test mode. Any exit from test mode: the next start is a normal one.
void Core_exitGame(bool enterTestMode);
// The platform asks the game to end (any thread). On this machine the system's own requests
// to end (the window closed, SIGINT, SIGTERM) reach the frame loop through the runtime's
// orderly shut-down, so nothing else asks: the answer is true only when the test interface
// says so.
bool Core_isExitNeeded();
// A platform error is pending (any thread).
bool Error_isOccurred();
// The electronic-money window is open.
bool Emoney_isOpenMainWindow();

// ---- Input -----------------------------------------------------------------------------

// The input was held at the last step (a press released before it counts as held once).
bool Input_isOn(uint32_t id);
// The input was pressed between the last two steps; each press is seen by one step only
// (any thread).
bool Input_isOnNow(uint32_t id);
// Takes the input service's 18-byte pad configuration. Here SDL's game-controller mappings
// already give every pad the cabinet's buttons, so the block is kept as given and changes
// nothing; false for no block.
bool Input_setGamepadConfig(const void* block);

// ---- Credit ----------------------------------------------------------------------------

// The callback gets the coin kind (1 or 2) once per coin, on the main thread.
void Credit_setCoinInHook(bool (*hook)(int32_t coinKind));
int32_t Credit_getCredit();
// Coins counted toward the next credit.
int32_t Credit_getRemain();
int32_t Credit_getCoinToCredit();
bool Credit_isFreePlay();
// No credit and no coin toward the next one, on a cabinet that charges for its plays: on free
// play nothing is ever lacking, so it is false there (the payment asks for no coin).
bool Credit_isZero();
// The credits pay for `count` plays.
bool Credit_isGameCostEnough(int32_t count);
// The credit count as text ("2", or "2 1/3" with coins toward the next credit); the text
// stays valid until the next call.
const char16_t* Credit_toString();

// ---- Card reader -----------------------------------------------------------------------

bool Kard_start();
bool Kard_isBusy();
bool Kard_hasConfirm();
int32_t Kard_getConfirm();
void Kard_acceptConfirm();
// Stops a read in progress; false when none was in progress.
bool Kard_cancel();
bool Kard_hasError();
int32_t Kard_getErrorCategory();
bool Kard_isReaderDetected();
bool Kard_hasResult();
void Kard_getKardId(uint32_t* cardId);
// Fills a 64-byte block: zero, with the card's access code as wide text from byte 10.
bool Kard_getAccessCode(void* block64);
void Kard_setLedSuccess();
void Kard_setLedError();
bool Kard_isDBAlive();

// ---- Backup records --------------------------------------------------------------------

// Registers the game's records and restores their stored bytes into that memory (records
// stored with another size, short, corrupt or missing are left alone and get a bad status).
bool Backup_setupRecords(const VynBackupRecordEntry* table, uint32_t count);
bool Backup_isSetupSucceeded();
// 0 when the record came back intact; 1 missing, 2 short or of another size, 3 corrupt.
uint32_t Backup_getRecordStatus(uint32_t index);
// Copies the record's bytes now; the writer thread stores them.
void Backup_saveRecord(uint32_t index);

// ---- Play accounting -------------------------------------------------------------------

// Starts a play for `count` plays of cost; false refuses it (not enough credit).
// The 4-byte out block is zeroed.
bool Sequence_beginPlay(VynPlayKind kind, uint32_t playerId, void* out4, int32_t count);
// Books a continue of the running play and charges it; false refuses it (no play running,
// not enough credit). Nothing is written to `out`.
bool Sequence_continuePlay(VynPlayKind kind, const VynPlayRecord* record, void* out, int32_t count);
// Ends the running play and books its time; without a running play it does nothing.
void Sequence_endPlay(const VynPlayRecord* record, void* out);
// Operator test mode; fixed for the whole run (any thread).
bool Sequence_isTest();
// The bookkeeping the test mode shows, as 32-bit words:
//   0 plays started, 1 operating time, 2 total play time, 3 average play time,
//   4 longest play, 5 shortest play (times in seconds),
//   6 number of play-time ranges N, then per range i: 7+3i start, 8+3i end (0xFFFFFFFF:
//   open), 9+3i plays whose time fell in [start, end).
const uint32_t* Sequence_getBookkeeping(int32_t page);
// Words of the bookkeeping array: readers stop there whatever the range count says.
constexpr int kVynBookkeepingWords = 34;
// Zeroes the bookkeeping (credits are kept).
void Sequence_clearBackup();

// ---- Operator settings -----------------------------------------------------------------

bool VynSystemSetting_getFixedTitle(uint8_t* fixedTitle);
// Writes false when attract-mode sound is off; leaves the value alone otherwise.
void VynSystemSetting_getAdvertizeSound(bool* on);
// Seconds until the next closing time of day; false (value untouched) when none is set.
bool VynSystemSetting_getTimeToClosingTime(uint32_t* seconds);
// The operator's matching group, 'A' for the first; false when none is set.
bool VynSystemSetting_getMatchingGroup(char* group);

// ---- Shop and cabinet identity ---------------------------------------------------------

uint32_t VeyraAuth_getLocationId();
const char16_t* VeyraAuth_getCountryCode();
const char16_t* VeyraAuth_getKestoGsServerName();
const char16_t* VeyraAuth_getKestoLinkServerName();
const char16_t* System_getGameId();
// Two 32-bit words: major and minor version.
const uint32_t* System_getGameVersion();
// A block holding the main board id as wide text 17 characters (34 bytes) in.
const void* System_getBoardId();
// A block holding the cabinet serial as wide text 17 characters (34 bytes) in.
const void* System_getZentikId();
