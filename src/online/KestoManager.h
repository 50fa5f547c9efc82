#pragma once

#include "online/GameSettings.h"

#include <atomic>
#include <cstdint>
#include <string>

struct CardPlayerRecord;

namespace ux::kesto {
class GsMain;
class LinkMain;
struct KestoSettings;
struct LinkPauses;
} // namespace ux::kesto

// The online-service manager: the one owner of the game-server client and the link client.
// It creates both from the cabinet's platform values, drives the game-server client once a
// platform step, shares the client's first four request slots among the game's callers
// through per-slot completion handlers, loads the server's game settings, then checks now and
// then that the server is alive, and at exit closes a card player's play that is still open.
//
// A caller queues a request on a slot only when the client exists and the slot's handler is
// null, and installs its handler and context only when the queue call returned 0. The handler
// is called every step, also while the request runs (result 1); returning true frees the slot.
// An owner of a context that goes away while its request runs clears the slot itself
// (clearSlot).

// (request result, status word, context) → done. The status word's low 16 bits are the HTTP
// status, its high 16 bits the server's result code (0 success).
using RequestHandler = bool (*)(int32_t result, uint32_t status, void* context);

class KestoManager {
public:
    static constexpr int kRequestSlots = 4;
    // The game's slot convention.
    static constexpr uint8_t kSlotServerAlive = 0;
    static constexpr uint8_t kSlotUser = 1;
    static constexpr uint8_t kSlotEntry = 2;
    static constexpr uint8_t kSlotData = 3;
    // Frames of the periodic request: after a success, and otherwise.
    static constexpr int32_t kPeriodAfterSuccess = 18000;
    static constexpr int32_t kPeriodAfterFailure = 1800;
    // The first settings request leaves 180 frames after the client was set up.
    static constexpr int32_t kTimerAfterSetup = kPeriodAfterFailure - 180;
    // A failure on slots 1-3 brings the next periodic request 60 frames nearer.
    static constexpr int32_t kTimerAfterDataFailure = kPeriodAfterFailure - 60;
    // Steps the cabinet properties wait for a taken slot 3 before they are dropped.
    static constexpr int32_t kPropertiesWaitFrames = 1800;
    // How long the exit waits for the end of an open play.
    static constexpr uint64_t kExitWaitMs = 3000;

    KestoManager();
    virtual ~KestoManager();
    KestoManager(const KestoManager&) = delete;
    KestoManager& operator=(const KestoManager&) = delete;

    // One platform step: set the clients up while they are missing, drive the transfers, call
    // the slots' handlers, send the periodic request.
    void update();
    // Queue a server-alive check on slot 0 (internet matching asks for it).
    void requestServerAlive();
    // Queue the cabinet-properties document on slot 3; false when there is no client or the
    // slot is taken. A taken slot (the play statistics at game over, usually) keeps the
    // properties pending: they go on the first step the slot is free, for at most
    // kPropertiesWaitFrames steps.
    bool uploadCabinetProperties();
    // Queue the card player's save data (no profile keys, no play log) on slot 1 while a match
    // begins or ends, and at a continue; false when there is no client or the slot is taken.
    // A taken slot (a heartbeat, the save of the match's beginning still on its way) keeps
    // the save pending: it goes on the first step the slot is free, so a booked result is
    // never left behind. A later save while one is pending replaces it (it holds the newer
    // record).
    bool uploadSavedataContinue();
    bool uploadSavedataContinue(const CardPlayerRecord& record);
    // Queue the end-of-play save (save data with the play log) on slot 1, sent once more on
    // failure; false when there is no client or the slot is taken. A taken slot keeps it
    // pending as above; it replaces a pending save of the play, whose record it carries.
    bool uploadSavedataEnd(const CardPlayerRecord& record);
    // Whether a save waits for slot 1.
    bool savePending() const { return pendingSave != kNoSavePending; }
    // Queue the card player's heartbeat on slot 1 (a life's time ran out and lives remain);
    // false for a guest, without a client or with the slot taken. Not retried: the next
    // occasion sends the next one.
    bool sendHeartbeat(const CardPlayerRecord& record);
    // The handler of the settings request.
    bool onGameSettingsAnswer(int32_t result, uint32_t status);
    // At exit: abandon the pending requests and, when a card player's play is open, send its
    // end and wait for the answer (kExitWaitMs at most).
    void shutdown();

    bool setupGameServerClient();
    bool setupLinkClient();
    // The pauses of every link client set up from now on, in this process (the game's own
    // until changed): a test that runs whole cabinets on one machine shortens those it does
    // not check.
    static void setLinkPauses(const ux::kesto::LinkPauses& pauses);

    // Whether a slot (0-3) is free as far as the game is concerned.
    bool slotFree(int slot) const { return slot >= 0 && slot < kRequestSlots && !slotHandler[slot]; }
    // Install a handler on a slot after its request was queued.
    void setSlot(int slot, RequestHandler handler, void* context);
    // Abandon the slot's request (when there is a client) and free the slot.
    void clearSlot(int slot);

    // Ask for the info overlay. Handlers also run on the loading thread, which must not touch
    // the overlay's drawing, so the main thread shows it (takeOverlayRequest).
    void requestInfoOverlay() { overlayPending.store(true); }
    // On the main thread, once a frame: whether the overlay was asked for since the last call
    // (the frame loop then shows the cabinet's banner).
    bool takeOverlayRequest() { return overlayPending.exchange(false); }

    ux::kesto::GsMain* gsClient = nullptr;
    ux::kesto::LinkMain* linkClient = nullptr;
    uint8_t serverOk = 0;
    // Server checks (slot 0) that have finished (answered or failed) since the manager was
    // made, and whether the last one was good: a waiter compares the count with the one it
    // saw to learn that a check has come back since. Another slot's answer says nothing of
    // that check (a failed save must not refuse a sign-in whose check is still on its way).
    uint32_t checksAnswered = 0;
    uint8_t lastCheckOk = 0;
    int32_t requestTimer = 0;
    RequestHandler slotHandler[kRequestSlots] = {};
    void* slotContext[kRequestSlots] = {};
    std::string dataAnswer;
    std::string endSaveBody;
    int32_t endSaveRetries = 0;
    uint8_t saveFailed = 0;
    uint32_t currentUserId = 0;
    // Steps left for pending cabinet properties (0: none pending).
    int32_t propertiesWait = 0;
    // A save that waits for slot 1, and its body (the end-of-play save keeps its body in
    // endSaveBody, for the resend).
    enum PendingSave : uint8_t { kNoSavePending = 0, kContinueSavePending, kEndSavePending };
    uint8_t pendingSave = kNoSavePending;
    std::string pendingSaveBody;
    GameSettings settings;

    std::atomic<bool> overlayPending{false};

private:
    // Queue the pending save on a free slot 1. A save the client refuses to queue is not
    // tried again: it is reported as a failed one.
    void sendPendingSave();
    // The key material and ports from the cabinet settings; false (logged once, without the
    // values) when the key settings are not usable.
    bool readCabinetKeys(ux::kesto::KestoSettings& out);

    bool keysRefused = false;
};

// Done when the request is no longer running.
bool requestDoneWhenFinished(int32_t result, uint32_t status, void* context);
// The continue save: a failure sets saveFailed and shows the info overlay.
bool onContinueSaveResult(int32_t result, uint32_t status, void* context);
// The end-of-play save: sent once more on failure; then the play is closed either way.
bool onEndSaveResult(int32_t result, uint32_t status, void* context);

// Whether a finished request succeeded: result 0, HTTP 200, server code 0.
inline bool requestSucceeded(int32_t result, uint32_t status) { return result == 0 && status == 200u; }

// Wide text of the platform to a byte string. Text that does not convert as a whole (a
// character outside 7-bit ASCII, which the cabinet's "C" locale cannot express) becomes the
// empty string, as the platform's conversion gives it.
std::string wideToNarrow(const char16_t* text);

// The manager singleton; null when none exists (no online service: readers of the game
// settings get the built-in copy).
extern KestoManager* kestoManager;
