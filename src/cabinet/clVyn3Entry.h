#pragma once

#include "runtime/TaskBase.h"

#include "online/CardPlayerRecord.h"
#include "runtime/ResDatPrefetch.h"

#include <cstdint>
#include <string>

class ButtonGuide;
class LayoutHolder;
class MessageManager;
class ResArchiveFont;
class Vyn3CreditFlitmarkPrjScene;
class Vyn3KardModeFlitmarkPrjScene;
class Vyn3KardPlInfoFlitmarkPrjScene;
class Vyn3KardReadFlitmarkPrjScene;
class Vyn3MatchModeFlitmarkPrjScene;
namespace vyn3SystemDlg {
class Vyn3SystemDialog;
}

// The cabinet entry (scene 25): how a player starts a paid play. Card or guest, the card
// read (or its access code shown), the card player's profile from the online service, the
// choice of nationwide, in-shop or single play, the payment, the connection, the platform's
// booking of the play and the play record. Then the main menu (scene 5); cancel, time-up,
// closing time or an error lead back to the title (scene 3).
class clVyn3Entry : public TaskBase {
public:
    enum State : int32_t {
        kFadeIn = 0,
        kChooseKard = 1,
        kToKardRead = 2,
        kKardStart = 3,
        kKardRestart = 4,
        kKardReading = 5,
        kKardConfirm = 6,
        kKardResult = 7,
        kKardCancel = 8,
        kKardCancelWait = 9,
        kBackToChoice = 10,
        kToAccessCode = 11,
        kAccessCode = 12,
        kLoadProfile = 13,
        kWaitProfile = 14,
        kErrorNotice = 15,
        kProfileLoaded = 16,
        kRegister = 17,
        kPenaltyNotice = 18,
        kPlayerInfo = 19,
        kToMatchMode = 20,
        kMatchMode = 21,
        kToPayment = 22,
        kPayment = 23,
        kConnect = 24,
        kBeginPlay = 25,
        kToMenu = 26,
        kToTitle = 27,
    };
    // Pending errors of the notice dialog.
    enum Error : int32_t {
        kErrorNone = 0,
        kErrorCardRead = 1,
        kErrorCardCategory2 = 2,
        kErrorCardCategory3 = 3,
        kErrorCardOnline = 4,
        kErrorService107 = 5,
        kErrorOnline = 6,
        kErrorAccessCodeConfirm = 7,
    };
    // Bits of the mode choice.
    static constexpr uint32_t kModeInStore = 1u << 0;
    static constexpr uint32_t kModeNationwide = 1u << 1;
    static constexpr uint32_t kModeSingle = 1u << 2;

    static constexpr const char* kFontPath = "vost/text/vyn3/vyn3_kard_read_F0Japanese.narc";
    static constexpr const char* kTablePath = "vost/text/vyn3/vyn3_kard_readJapanese.mtx";
    static constexpr const char* kArchive = "menu/vyn3_entry.narc";
    // The longest any wait on the network holds the entry (connect, busy, a taken slot, an
    // answer, the stop): then error 6, or the title when leaving.
    static constexpr int32_t kNetworkWaitFrames = 600;
    // The longest the entry waits for its files to be read ahead before it builds from what
    // has arrived (the rest is then read on the frame that builds).
    static constexpr int32_t kReadAheadFrames = 120;
    // The frames the build takes once the reads are there (a part of it each).
    static constexpr int32_t kBuildFrames = 5;
    // Characters of a table name (the default and the guest name).
    static constexpr size_t kNameChars = 18;
    // Bytes the shown access code may take.
    static constexpr size_t kAccessCodeBytes = 256;

    // The scene factory of scene 25.
    static TaskBase* create(TaskBase* parent);

    explicit clVyn3Entry(TaskBase* parent);
    // Clears only the request slots that still hold the entry's own handlers.
    ~clVyn3Entry() override;
    void update() override;

    // Open the error notice of `code` (1-7; other codes the general message).
    void showError(int32_t code);

    // The request handlers of slot 2 (user load) and slot 1 (start of the play).
    static bool onKeysLoaded(int32_t result, uint32_t status, void* context);
    static bool onStartGameLoaded(int32_t result, uint32_t status, void* context);

    // The access code of a 64-byte block as shown: the whole wide text from byte 10, within
    // the block, in the cabinet's code page (at most kAccessCodeBytes with the terminator).
    static std::string accessCodeFromBlock(const uint8_t* block, size_t size);

    // Whether the screens, dialogs and texts are built: the entry reads its layouts (some
    // 40 MB unpacked) ahead on the reader threads first, while the screen stays under the
    // fade the title left, and builds over the frames after they have all arrived.
    bool built() const { return built_; }
    int32_t state() const { return state_; }
    int32_t errorCode() const { return errorCode_; }
    uint32_t modeFlags() const { return modeFlags_; }
    bool newPlayer() const { return newPlayer_; }
    bool bonusGranted() const { return bonusGranted_; }
    const CardPlayerRecord& pending() const { return pending_; }
    // The answer buffer of the user-load requests (the game-server client writes it).
    std::string& answer() { return answer_; }
    Vyn3KardModeFlitmarkPrjScene* kardModeScene() const { return kardMode_; }
    Vyn3KardReadFlitmarkPrjScene* kardReadScene() const { return kardRead_; }
    Vyn3KardPlInfoFlitmarkPrjScene* plInfoScene() const { return plInfo_; }
    Vyn3MatchModeFlitmarkPrjScene* matchModeScene() const { return matchMode_; }
    Vyn3CreditFlitmarkPrjScene* creditScene() const { return credit_; }
    vyn3SystemDlg::Vyn3SystemDialog* noticeDialog() const { return notice_; }
    vyn3SystemDlg::Vyn3SystemDialog* confirmDialog() const { return confirm_; }
    MessageManager* messageText() const { return messageText_; }
    // The message the message window shows (-1 none).
    int32_t shownMessage() const { return shownMessage_; }

private:
    // What does not wait for files: the press-start prompt, the clear colour, the music.
    void begin();
    void queueReads();
    void ensureBuilt();
    void buildStep();
    void setState(int32_t state);
    void runState(bool emoney);
    void updateMessageWindow(bool emoney);
    // The notice with message `message` and one button (or none), closing the countdown
    // when answered; sound 150 and a five-second countdown at the window.
    void openNotice(int32_t message, int32_t buttons);
    // The notice of a failed online request: error 6 and state 15.
    void failOnline();
    void openConfirm();
    // The card's registration question or the access-code confirm: returns the dialog's
    // closed answer (-1 while it is shown), cancelling it at time-up.
    int32_t confirmAnswer();
    // While a notice is shown, time-up closes it; true once it has closed.
    bool noticeDone();
    bool allScenesIdle(bool withCredit) const;
    void guide(uint8_t id);
    void countdown(int32_t seconds, int32_t anchor);
    // A screen has settled: its guide, a countdown at the corner, the next state.
    void settle(uint8_t guideId, int32_t seconds, int32_t next);
    static bool timeUp();
    // Cancel (with its sound) or time-up of a choosing screen: the way back to the title.
    bool leftOnCancelOrTimeUp(uint32_t trigger);
    // A name from the entry table: control codes stripped, at most kNameChars characters.
    std::u16string tableName(int32_t message) const;
    void requestProfile();
    bool requestStartGame();
    void startPlay();
    // A network wait: true once it has lasted the bound.
    bool networkWaitOver();

    ResDatPrefetch reads_;
    bool built_ = false;
    bool readsArrived_ = false;
    int32_t readFrames_ = 0;
    int32_t buildStep_ = 0;
    int32_t state_ = kFadeIn;
    int32_t errorCode_ = kErrorNone;
    uint32_t modeFlags_ = kModeInStore;
    bool accessCodeMode_ = false;
    bool quitAfterCancel_ = false;
    bool newPlayer_ = false;
    bool bonusGranted_ = false;
    bool decideHeld_ = false;
    int32_t waitFrames_ = 0;
    bool connected_ = false;  // the connect step's connection has finished starting
    int32_t shownMessage_ = -1;
    std::string answer_;
    CardPlayerRecord pending_;
    LayoutHolder* background_ = nullptr;
    ButtonGuide* guide_ = nullptr;
    Vyn3KardModeFlitmarkPrjScene* kardMode_ = nullptr;
    Vyn3KardReadFlitmarkPrjScene* kardRead_ = nullptr;
    Vyn3KardPlInfoFlitmarkPrjScene* plInfo_ = nullptr;
    Vyn3MatchModeFlitmarkPrjScene* matchMode_ = nullptr;
    Vyn3CreditFlitmarkPrjScene* credit_ = nullptr;
    vyn3SystemDlg::Vyn3SystemDialog* notice_ = nullptr;
    vyn3SystemDlg::Vyn3SystemDialog* confirm_ = nullptr;
    MessageManager* messageText_ = nullptr;
    ResArchiveFont* font_ = nullptr;
};

// Set by the confirm dialog's answer and when a time-up closes a notice; cleared whenever
// the entry opens a dialog.
extern uint8_t entryDialogAnswered;
