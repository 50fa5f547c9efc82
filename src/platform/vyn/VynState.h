#pragma once

// The platform library's state: one struct, one lock. Private to src/platform/vyn/.

#include "platform/vyn/Vyn.h"
#include "platform/vyn/VynBackup.h"
#include "platform/vyn/VynSettings.h"

#include <atomic>
#include <cstdint>
#include <mutex>
#include <pthread.h>
#include <string>

namespace Vyn {

// Bookkeeping words (see Sequence_getBookkeeping).
constexpr int kBookPlays = 0;
constexpr int kBookOperatingTime = 1;
constexpr int kBookPlayTime = 2;
constexpr int kBookAveragePlay = 3;
constexpr int kBookLongestPlay = 4;
constexpr int kBookShortestPlay = 5;
constexpr int kBookRangeCount = 6;
constexpr int kBookRanges = 7;
constexpr int kPlayRanges = 9;
constexpr int kBookWords = kBookRanges + 3 * kPlayRanges;
// The stored bookkeeping image: the words above, then plays ended, credits, coins.
constexpr int kStoreEndedPlays = kBookWords;
constexpr int kStoreCredits = kBookWords + 1;
constexpr int kStoreRemain = kBookWords + 2;
constexpr int kStoreWords = kBookWords + 3;

constexpr int kMaxRecords = 8;
constexpr int kCoinQueueSize = 64;
constexpr int kMaxPads = 4;

enum class KardPhase { Idle, Waiting, Confirm, Result, Error };
enum class KardLed { None, Success, Error };

struct KardState {
    KardPhase phase = KardPhase::Idle;
    bool touched = false;        // a card touch waiting for the next step
    // Scripted answers.
    bool dbAlive = true;
    bool readerDetected = true;
    int32_t confirmKind = 0;     // 0: a touch reads the card at once
    int32_t errorCategory = 0;   // 0: no error
    KardLed led = KardLed::None;
    int32_t confirmShown = 0;    // confirm kind of the read in progress
    int32_t errorShown = 0;      // error category of the finished read
};

// Bits of a pad's direction buttons.
constexpr uint32_t kPadDirUp = 1;
constexpr uint32_t kPadDirDown = 2;
constexpr uint32_t kPadDirLeft = 4;
constexpr uint32_t kPadDirRight = 8;

// Game controller n, in the order of attaching: player n's pad.
struct PadState {
    int32_t instance = -1;       // SDL joystick instance id, -1 for a free slot
    void* controller = nullptr;  // SDL_GameController
    uint32_t buttons = 0;        // bit per pad button held
    uint32_t directions = 0;     // kPadDir* held on the direction pad
    int32_t x = kVynPadCentre;   // left stick, 0..65535
    int32_t y = kVynPadCentre;
    bool back = false;           // the back button (title exit) is held
};

// What a player's pad was pressed with since the input service last read it.
struct PadLatch {
    uint32_t buttons = 0;
    uint32_t directions = 0;
};

struct State {
    std::mutex lock;
    std::string dataDir;         // with a trailing '/'
    pthread_t mainThread{};
    Settings settings;

    bool testClock = false;      // a test fixed the platform clocks

    // Run state.
    bool testMode = false;
    bool exitNeeded = false;
    bool platformError = false;
    bool emoneyOpen = false;
    VynExit exit = VynExit::None;

    // Inputs: latched presses since the last step, and what the last step saw.
    bool keyDown[kBindCount][kKeysPerBinding] = {};
    PadState pads[kMaxPads];
    PadLatch padLatched[kMaxPads];
    VynDevice lastDevice[kMaxPads] = {};  // what each player last played with
    bool forced[kVynInputCount] = {};
    bool latched[kVynInputCount] = {};
    bool held[kVynInputCount] = {};
    bool now[kVynInputCount] = {};
    uint8_t gamepadConfig[18] = {};
    bool gamepadConfigured = false;

    // Coins and credits.
    int32_t coinsWaiting[kCoinQueueSize] = {};  // coins not counted yet, by kind
    int coinsWaitingCount = 0;
    int32_t hookQueue[kCoinQueueSize] = {};     // counted coins whose hook has not run
    int hookQueueCount = 0;
    bool (*coinHook)(int32_t) = nullptr;
    int32_t credits = 0;
    int32_t remain = 0;
    char16_t creditText[32] = {};
    // A credit text the test interface put in place of the counted one (empty: none).
    std::u16string creditTextOverride;

    KardState kard;

    // Backup records.
    bool backupSetUp = false;
    uint32_t recordCount = 0;
    VynBackupRecordEntry records[kMaxRecords] = {};
    uint32_t recordStatus[kMaxRecords] = {};
    int recordSlot[kMaxRecords] = {};
    BackupWriter writer;
    int bookSlot = -1;

    // Bookkeeping.
    uint32_t book[kStoreWords] = {};
    bool playActive = false;
    bool playBooked = false;     // the running play's accounting switch was on
    int64_t playStartMs = 0;
    int64_t lastStepMs = -1;
    int64_t operatingMs = 0;     // operating time not yet added as whole seconds
    int64_t lastBookSaveMs = 0;

    // Identity texts handed out as wide strings.
    char16_t countryCode[4] = {};
    char16_t gsServer[256] = {};
    char16_t linkServer[256] = {};
    char16_t gameId[5] = {};
    uint32_t gameVersion[2] = {1, 0};
    uint8_t boardBlock[64] = {};
    uint8_t serialBlock[64] = {};
};

// The state, brought up on first use.
State& state();

// The first local port of the link's socket (see VynTest::setLinkFirstPort): outside the
// state, which a reset puts back to its defaults.
extern std::atomic<uint16_t> linkFirstPort;
// The state when it exists (for shutdown paths).
State* stateIfUp();
// Drop the state (storing what is pending) and bring it up again with `dataDir`.
void resetState(const char* dataDir);

// The platform clock in milliseconds (play and operating times).
int64_t monotonicMs();

// Store the bookkeeping (and credits) through the writer. Lock held.
void saveBookkeeping(State& s);
// Move the card reader on by one step. Lock held.
void stepKard(State& s);
// Count coins, latch the inputs. Lock held; returns the number of hook calls to make now,
// copied into `hooks`.
int stepCredits(State& s, bool mainThread, int32_t* hooks);
void stepInputs(State& s);
void stepOperatingTime(State& s);
// Compute the wide identity texts from the settings.
void buildIdentity(State& s);
// Load the bookkeeping file (zero when missing or bad).
void loadBookkeeping(State& s);

} // namespace Vyn
