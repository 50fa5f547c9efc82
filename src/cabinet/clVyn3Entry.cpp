/*
 * Takes a player from the title to a started play: card, access code or guest, then player
 * information, match mode, payment, connection and the platform's start of play. update() first
 * builds the screens over several frames, then each frame runs the state table, the help text and
 * the five screens, in that order. States ask a screen for isIdle() and result() and move on
 * through setState(), while online answers arrive in static handlers that fill pending_ or switch
 * to the error notice. pending_ holds the player until startPlay() hands it to arcadePlayState.
 */
#include "cabinet/clVyn3Entry.h"

#include "cabinet/Vyn3CreditFlitmarkPrjScene.h"
#include "cabinet/Vyn3KardModeFlitmarkPrjScene.h"
#include "cabinet/Vyn3KardPlInfoFlitmarkPrjScene.h"
#include "cabinet/Vyn3KardReadFlitmarkPrjScene.h"
#include "cabinet/Vyn3MatchModeFlitmarkPrjScene.h"
#include "cabinet/Vyn3SystemDialog.h"
#include "cabinet/Vyn3SystemDisp.h"
#include "graphic/Fade.h"
#include "graphic/Flitmark/Cast.h"
#include "graphic/Flitmark/Layer.h"
#include "platform/ByteReader.h"
#include "graphic/MessageManager.h"
#include "graphic/MessageText.h"
#include "graphic/ResArchiveFont.h"
#include "graphic/ResText.h"
#include "graphic/TextWriter.h"
#include "kesto/gs/GsMain.h"
#include "match/InGameScene.h"
#include "menu/ButtonGuide.h"
#include "menu/LayoutHolder.h"
#include "menu/MenuResumeState.h"
#include "menu/MenuText.h"
#include "online/ArcadePlayState.h"
#include "online/BackupRecords.h"
#include "online/GameSettings.h"
#include "online/KestoManager.h"
#include "online/NetworkManager.h"
#include "online/SavedataUpload.h"
#include "online/UserDocuments.h"
#include "platform/TextUtil.h"
#include "platform/vyn/Vyn.h"
#include "runtime/FileArchive.h"
#include "runtime/Input.h"
#include "runtime/Scene.h"
#include "runtime/SceneId.h"
#include "runtime/SoundSystemXAudio2.h"

#include <algorithm>
#include <ctime>

// Shared by both dialogs: cleared when one that waits for an answer opens, set by the confirm
// dialog's handler or when noticeDone() closes a notice on time. One flag serves both, so two
// dialogs must not wait for answers together.
uint8_t entryDialogAnswered = 0;

namespace {

constexpr const char* kBackgroundArchive = "common/menu_bg.narc";
// The entry archive's members: a layout and its texture pack for each of the five screens.
constexpr uint16_t kArchiveMembers = 10;
constexpr int32_t kBackgroundDrawKind = 2;
// Five bits for each colour, all set: 31, 31, 31.
constexpr uint16_t kClearWhite = 0x7FFF;
constexpr int32_t kMusic = 1;
constexpr uint8_t kMessageDrawLayer = 79;
constexpr uint16_t kFadeInFrames = 16;

// Countdown anchors of the system display: the bottom right, and above a notice window.
constexpr int32_t kAnchorCorner = 8;
constexpr int32_t kAnchorWindow = 9;

// Guide captions.
constexpr uint8_t kGuideChoose = 1;
constexpr uint8_t kGuideCard = 17;
constexpr uint8_t kGuideEntry = 26;

// Entry table messages.
constexpr int32_t kMessageConfirm = 0;
constexpr int32_t kMessageCardHint = 1;
constexpr int32_t kMessageGuestHint = 2;
constexpr int32_t kMessageAccessHint = 3;
constexpr int32_t kMessageReading = 4;
constexpr int32_t kMessagePlayerInfo = 5;
constexpr int32_t kMessageNationwide = 6;
constexpr int32_t kMessageInStore = 7;
constexpr int32_t kMessageSingle = 8;
constexpr int32_t kMessageInsertCoin = 9;
constexpr int32_t kMessagePay = 10;
constexpr int32_t kMessagePayTime = 11;
constexpr int32_t kMessagePenalty = 12;
constexpr int32_t kMessagePenaltyApplied = 13;
// Also the base showError() adds an error code to, so the messages after this one must keep the
// order of the error codes.
constexpr int32_t kMessageEmoney = 14;
constexpr int32_t kMessageAccessConfirm = 21;
constexpr int32_t kMessageOtherError = 22;
constexpr int32_t kMessageNewName = 23;
constexpr int32_t kMessageGuestName = 24;

// Sounds.
constexpr int32_t kSoundCancel = 73;
constexpr int32_t kSoundAccessCode = 149;
constexpr int32_t kSoundError = 150;
constexpr int32_t kSoundLoaded = 151;

// Input bits of the first player's words.
constexpr uint32_t kDecide = 0x01;
constexpr uint32_t kCancel = 0x02;

// Service codes of a refused card.
constexpr uint32_t kServiceOnline = 100;
constexpr uint32_t kServiceRefused = 107;

constexpr uint16_t kHttpOk = 200;

// The notices' result handler. It ends the countdown but does not set entryDialogAnswered, so
// noticeDone() learns of a pressed button from the window no longer being shown.
void closeCountdown(void*)
{
    if (vyn3SystemDisp) vyn3SystemDisp->closeTimer();
}

void markAnswered(void*) { entryDialogAnswered = 1; }

// Tells this class's own requests from those other code put in the same slots; only these may be
// cleared from here.
bool ourHandler(RequestHandler handler)
{
    return handler == &clVyn3Entry::onKeysLoaded || handler == &clVyn3Entry::onStartGameLoaded;
}

// True as well when there is no manager, so a cabinet without networking does not wait in
// kToTitle.
bool networkStopped()
{
    const NetworkManager* manager = networkManager;
    return !manager || (manager->phase == NetworkManager::kPhaseIdle && manager->objects[0] == nullptr);
}

uint32_t triggerWord() { return Input::inputPlayerStates[0].trigger; }

} // namespace

// [SECTION] Life

TaskBase* clVyn3Entry::create(TaskBase* parent) { return new clVyn3Entry(parent); }

clVyn3Entry::clVyn3Entry(TaskBase* parent) : TaskBase(1, parent)
{
    // Player id 0 means a guest; later states test it to skip the card bonus and the start-game
    // request.
    pending_.reset(0);
    // Only the objects are made here. Their layouts load in buildStep(), so update() must not
    // touch them before built_ is set.
    kardMode_ = new Vyn3KardModeFlitmarkPrjScene();
    kardRead_ = new Vyn3KardReadFlitmarkPrjScene();
    plInfo_ = new Vyn3KardPlInfoFlitmarkPrjScene();
    matchMode_ = new Vyn3MatchModeFlitmarkPrjScene();
    credit_ = new Vyn3CreditFlitmarkPrjScene();
    begin();
    queueReads();
    // A request an earlier entry left in slot 1 goes. Another play's end-of-play save in the
    // same slot stays: it closes that player's play on the server.
    if (KestoManager* manager = kestoManager) {
        if (manager->slotHandler[KestoManager::kSlotUser] && ourHandler(manager->slotHandler[KestoManager::kSlotUser]))
            manager->clearSlot(KestoManager::kSlotUser);
    }
}

clVyn3Entry::~clVyn3Entry()
{
    if (KestoManager* manager = kestoManager) {
        for (int slot : {int(KestoManager::kSlotUser), int(KestoManager::kSlotEntry)}) {
            // The handlers are static and shared by every entry, so the context is compared too. A
            // request left running would call back into this deleted object and its answer_.
            if (manager->slotContext[slot] == this && ourHandler(manager->slotHandler[slot])) manager->clearSlot(slot);
        }
    }
    reads_.release();
    layoutHolderDestroy(background_);
    ButtonGuide::destroy(guide_);
    delete kardMode_;
    delete kardRead_;
    delete plInfo_;
    delete matchMode_;
    delete credit_;
    // The text boxes that wrote with the font are this entry's children, gone with it.
    delete font_;
}

void clVyn3Entry::begin()
{
    if (vyn3SystemDisp && vyn3SystemDisp->isPressStartShown()) vyn3SystemDisp->showPressStart(false, false);
    gfxSetClearColor555(0, kClearWhite);
    // Silence everything the previous scene left playing before the entry music starts.
    if (soundSystem) {
        soundSystem->stopAllStreams();
        soundSystem->stopAllSe();
        soundSystem->stopAllVoices();
    }
    soundPlayBgm(kMusic);
}

void clVyn3Entry::queueReads()
{
    // The layouts' texture packs are stored packed: unpacking them on the frame that builds
    // the entry took some 70 ms. The reader threads unpack them while the screen is still
    // dark from the title's fade-out.
    reads_.addMember(kBackgroundArchive, 0);
    reads_.addMember(kBackgroundArchive, 1);
    ButtonGuide::prefetch(reads_);
    for (uint16_t member = 0; member < kArchiveMembers; ++member) reads_.addMember(kArchive, member);
    vyn3SystemDlg::Vyn3SystemDialog::prefetch(reads_);
    reads_.poll();
}

void clVyn3Entry::ensureBuilt()
{
    // What answers before the reads ahead have arrived finds the entry built all the same.
    while (!built_) buildStep();
}

void clVyn3Entry::buildStep()
{
    // One part a frame: making the textures of all of it took some 20 ms of one frame. The
    // parts keep the order the screens were always made in.
    auto loadScenes = [this](auto load) {
        // Opens the entry archive for one part and closes it again. If it cannot be opened the
        // screens of that part stay unloaded and the build still goes on.
        const uint32_t archive = fileOpenArchive(kArchive, 0, true);
        if (archive == kArchiveHandleNone) return;
        load(archive);
        fileCloseArchive(archive);
    };
    // The counter moves on before the part runs, so each call does one part: four numbered parts,
    // then the fonts and dialogs on the fifth call, which sets built_.
    switch (buildStep_++) {
    case 0: {
        const uint32_t background = fileOpenArchive(kBackgroundArchive, 0, true);
        if (background != kArchiveHandleNone) {
            background_ = layoutHolderCreate(this, background, kBackgroundDrawKind);
            fileCloseArchive(background);
        }
        guide_ = ButtonGuide::create(this, 0);
        guide(kGuideEntry);
        return;
    }
    case 1:
        loadScenes([this](uint32_t archive) {
            // The last two numbers are the screen's pair of archive members; the five pairs in
            // these steps cover members 0 to 9 once each.
            kardMode_->load(this, "vyn3_kard_or_guest", archive, 0, 1);
            kardRead_->load(this, "vyn3_kard_read", archive, 4, 5);
        });
        return;
    case 2:
        loadScenes([this](uint32_t archive) { plInfo_->load(this, "vyn3_kard_player_info", archive, 2, 3); });
        return;
    case 3:
        loadScenes([this](uint32_t archive) {
            matchMode_->load(this, "vyn3_zenkoku_tennai", archive, 8, 9);
            credit_->load(this, "vyn3_payment", archive, 6, 7);
        });
        return;
    default:
        break;
    }

    // The three text boxes write with one font: it is read and its page made once.
    font_ = new ResArchiveFont(nullptr);
    // A font that fails to load becomes null; the help text then loads by path through setFont()
    // below instead of sharing it.
    if (!font_->load(kFontPath, 0)) {
        delete font_;
        font_ = nullptr;
    }
    notice_ = new vyn3SystemDlg::Vyn3SystemDialog(this, 0, kFontPath, kTablePath, font_);
    confirm_ = new vyn3SystemDlg::Vyn3SystemDialog(this, 1, kFontPath, kTablePath, font_);
    notice_->setDrawLayers(2, 1, 20);

    messageText_ = new MessageManager(this, 1, 0);
    messageText_->layer = kMessageDrawLayer;
    if (font_) messageText_->useFont(font_);
    else messageText_->setFont(kFontPath);
    if (messageText_->table()) messageText_->table()->load(kTablePath);
    if (TextWriter* writer = messageText_->writer()) writer->layer = kMessageDrawLayer;

    // What was read ahead now lives in what was built from it.
    reads_.release();
    // Set last: it is what lets update() run the states and what ends the loop in ensureBuilt().
    built_ = true;
}

// [SECTION] Helpers

void clVyn3Entry::setState(int32_t state)
{
    state_ = state;
    // Every state starts with a fresh wait count, so a bound used up in one state never shortens
    // the next. Setting the current state again restarts its wait as well.
    waitFrames_ = 0;
    connected_ = false;
}

// The common end of a transition: caption, a new countdown in the corner, then the state that
// takes input.
void clVyn3Entry::settle(uint8_t guideId, int32_t seconds, int32_t next)
{
    guide(guideId);
    countdown(seconds, kAnchorCorner);
    setState(next);
}

// Counts one frame per call, so call it at most once a frame and only while really waiting. The
// callers put it last in their conditions so that && skips it when there is nothing to wait for.
bool clVyn3Entry::networkWaitOver() { return ++waitFrames_ >= kNetworkWaitFrames; }

void clVyn3Entry::guide(uint8_t id)
{
    if (guide_) guide_->setGuide(id);
}

void clVyn3Entry::countdown(int32_t seconds, int32_t anchor)
{
    if (vyn3SystemDisp) vyn3SystemDisp->startTimer(seconds, anchor);
}

// Without a system display time never runs out, and only input moves the screens on.
bool clVyn3Entry::timeUp() { return vyn3SystemDisp && vyn3SystemDisp->isTimeUp(); }

// Cancel is tested first and plays its sound; running out of time leaves silently. On true the
// state has already changed, so the caller must return without looking at the screen's result.
bool clVyn3Entry::leftOnCancelOrTimeUp(uint32_t trigger)
{
    if (trigger & kCancel) {
        soundPlaySe(kSoundCancel);
    } else if (!timeUp()) {
        return false;
    }
    setState(kToTitle);
    return true;
}

// kToPayment leaves the credit screen out, as that is the screen about to be used; the ways out of
// the scene include it.
bool clVyn3Entry::allScenesIdle(bool withCredit) const
{
    return kardMode_->isIdle() && kardRead_->isIdle() && plInfo_->isIdle() && matchMode_->isIdle() &&
           (!withCredit || credit_->isIdle());
}

// Gives a default player name from the message table, cut to kNameChars characters. A missing
// table or message gives an empty name, because the buffer starts zeroed.
std::u16string clVyn3Entry::tableName(int32_t message) const
{
    const ResText* table = messageText_ ? messageText_->table() : nullptr;
    const char16_t* text = table && !table->empty() ? table->message(0, message) : nullptr;
    char16_t name[kNameChars + 1] = {};
    if (text) MessageText::textCopyStripped(name, kNameChars + 1, text, table->textEnd());
    return name;
}

// Opens a notice above which five seconds run; noticeDone() closes it when they are over. The
// answered flag is cleared here so that an answer to an earlier dialog does not count for this
// one.
void clVyn3Entry::openNotice(int32_t message, int32_t buttons)
{
    notice_->prepare(uint16_t(message), buttons);
    notice_->start();
    notice_->setResultHandler({&closeCountdown, nullptr});
    entryDialogAnswered = 0;
    soundPlaySe(kSoundError);
    countdown(5, kAnchorWindow);
}

void clVyn3Entry::showError(int32_t code)
{
    // An online handler can get here before the build has finished, and the notice dialog is made
    // in its last step.
    ensureBuilt();
    errorCode_ = code;
    setState(kErrorNotice);
    // A code in the card range picks message 14 plus the code, so a code of 3 within it would show
    // message 17. Any other code shows the general message 22.
    openNotice(code >= kErrorCardRead && code <= kErrorAccessCodeConfirm ? kMessageEmoney + code : kMessageOtherError, 1);
}

void clVyn3Entry::failOnline() { showError(kErrorOnline); }

void clVyn3Entry::openConfirm()
{
    confirm_->setDrawLayers(2, 1, 20);
    // Two buttons: the states treat choice 0 as going on and choice 1 as declining.
    confirm_->prepare(kMessageConfirm, 2);
    confirm_->start();
    confirm_->setResultHandler({&markAnswered, nullptr});
    entryDialogAnswered = 0;
}

// Polled each frame by the confirm states: -1 while the window is still up, then the choice. When
// time runs out the dialog is cancelled and the result is read only after it has gone. Once
// answered, the register window closes alongside it.
int32_t clVyn3Entry::confirmAnswer()
{
    if (confirm_->isShown()) {
        if (!entryDialogAnswered) {
            if (timeUp()) confirm_->cancel();
        } else {
            kardRead_->closeRegisterWindow();
        }
        return -1;
    }
    return confirm_->getChoice();
}

// Polled each frame; true once the notice is gone. Setting the flag on time-out keeps close() from
// being called again on every frame of the closing animation.
bool clVyn3Entry::noticeDone()
{
    if (!notice_->isShown()) return true;
    if (!entryDialogAnswered && timeUp()) {
        notice_->close();
        entryDialogAnswered = 1;
    }
    return false;
}

std::string clVyn3Entry::accessCodeFromBlock(const uint8_t* block, size_t size)
{
    // The whole wide text from byte 10 to its terminator, in the code page the layout's text
    // draws; a text that fills the block to its end stops there, nothing past it is read.
    constexpr size_t kTextOffset = 10;
    // At most 64 - 10 = 54 bytes of text, or 27 units, go into the 32 zeroed units, so the text
    // stays terminated even when the block holds no terminator.
    constexpr size_t kBlockBytes = 64;
    if (!block) return {};
    char16_t units[kBlockBytes / 2] = {};
    size_t count = 0;
    ByteReader reader(block, std::min(size, kBlockBytes), ByteReader::Order::Little);
    reader.seek(kTextOffset);
    // Needs a whole unit: a single byte left at the end is not read.
    while (reader.remaining() >= 2) {
        const char16_t unit = reader.u16();
        if (unit == 0) break;
        units[count++] = unit;
    }
    char code[kAccessCodeBytes];
    // The size passed bounds the converted code to kAccessCodeBytes.
    utf16ToCodePage(units, code, sizeof code);
    return code;
}

// [SECTION] Online requests

void clVyn3Entry::requestProfile()
{
    uint32_t cardId = 0;
    Kard_getKardId(&cardId);
    KestoManager* manager = kestoManager;
    if (manager && manager->gsClient && manager->slotFree(KestoManager::kSlotEntry)) {
        // answer_ is shared with the start-game request. The two do not overlap, because the
        // profile has to be loaded before the later states can send the other.
        answer_.clear();
        // A return of 0 means the request was taken. Only then does the handler go into the slot
        // and the state move on; every other way out of this method ends in the online error.
        if (manager->gsClient->requestUserLoad(KestoManager::kSlotEntry, false, buildUserKeysRequest(cardId), answer_) == 0) {
            manager->setSlot(KestoManager::kSlotEntry, &clVyn3Entry::onKeysLoaded, this);
            setState(kWaitProfile);
            return;
        }
    }
    failOnline();
}

bool clVyn3Entry::onKeysLoaded(int32_t result, uint32_t status, void* context)
{
    // Result 1 leaves everything untouched. Returning false keeps the slot taken and true gives it
    // up, and kWaitProfile watches the slot for exactly that.
    if (result == 1) return false;
    auto* entry = static_cast<clVyn3Entry*>(context);
    entry->ensureBuilt();
    // The status packs two codes: HTTP in the low 16 bits, the service's own in the high 16.
    // 0x006400C8 is HTTP 200 with service code 100; a plain 200 is full success.
    const uint32_t http = status & 0xFFFFu;
    const uint32_t code = status >> 16;
    if (result == 0 && http == kHttpOk && code == 0) {
        // An answer without the user's id cannot start a play: taking it would book the play
        // on nobody, or on a player of an earlier card.
        CardPlayerRecord read = entry->pending_;
        // Read into a copy, so an answer refused below leaves pending_ as it was.
        const bool loaded = readUserDocument(entry->answer_, read);
        if (read.playerId == 0) {
            Kard_setLedError();
            entry->failOnline();
            return true;
        }
        if (readOnlineControl(entry->answer_)) {
            Kard_setLedError();
            entry->showError(kErrorCardOnline);
            return true;
        }
        entry->pending_ = read;
        // The id is known but the rest did not load: treated as a new player. Everything but the
        // id is reset, a default name is put in, and kProfileLoaded then asks for registration.
        if (!loaded) {
            const uint32_t id = entry->pending_.playerId;
            entry->pending_.reset(id);
            entry->pending_.name = entry->tableName(kMessageNewName);
            entry->newPlayer_ = true;
        }
        Kard_setLedSuccess();
        soundPlaySe(kSoundLoaded);
        // The state is not changed on success: giving up the slot is what moves kWaitProfile on.
        // On failure showError() has already switched the state, so that wait is never resumed.
        return true;
    }
    Kard_setLedError();
    if (result == 0 && http == kHttpOk && code == kServiceOnline) {
        entry->showError(kErrorCardOnline);
    } else if (result == 0 && http == kHttpOk && code == kServiceRefused) {
        entry->showError(kErrorService107);
    } else {
        entry->failOnline();
    }
    return true;
}

// False when there is no client, the slot is taken or the request is refused. The caller then has
// to disconnect and report the error.
bool clVyn3Entry::requestStartGame()
{
    KestoManager* manager = kestoManager;
    if (!manager || !manager->gsClient || !manager->slotFree(KestoManager::kSlotUser)) return false;
    answer_.clear();
    if (manager->gsClient->requestUserLoadStartGame(KestoManager::kSlotUser, buildUserIdDocument(pending_.playerId),
                                                    answer_) != 0)
        return false;
    manager->setSlot(KestoManager::kSlotUser, &clVyn3Entry::onStartGameLoaded, this);
    return true;
}

bool clVyn3Entry::onStartGameLoaded(int32_t result, uint32_t status, void* context)
{
    if (result == 1) return false;
    auto* entry = static_cast<clVyn3Entry*>(context);
    entry->ensureBuilt();
    const uint32_t http = status & 0xFFFFu;
    const uint32_t code = status >> 16;
    if (result == 0 && http == kHttpOk && code == 0) {
        // The sequence id goes into the record before the upload is built from it, so the save
        // carries it.
        entry->pending_.seqId = readControlSeqId(entry->answer_);
        entry->pending_.gameMode = 1;
        KestoManager* manager = kestoManager;
        if (manager && manager->gsClient &&
            manager->gsClient->requestUserSave(KestoManager::kSlotUser, false,
                                               buildSavedataUpload(entry->pending_, true, false)) == 0) {
            // The slot stays taken by the manager's save until the save has finished.
            manager->setSlot(KestoManager::kSlotUser, &onContinueSaveResult, manager);
            return false;
        }
        // A save that could not be queued does not stop the play: the slot is given up and
        // kBeginPlay goes on.
        return true;
    }
    if (result == 0 && http == kHttpOk && code == kServiceOnline) {
        entry->showError(kErrorCardOnline);
    } else if (result == 0 && http == kHttpOk && code == kServiceRefused) {
        entry->showError(kErrorService107);
    } else {
        entry->failOnline();
    }
    // This request is sent only after kConnect has finished, so the connection has to be closed on
    // the way to the title.
    if (networkManager) networkManager->disconnect();
    return true;
}

// [SECTION] Play start

void clVyn3Entry::startPlay()
{
    // The single bit is tested before the nationwide one; a result with neither bit is an in-shop
    // play. updateMessageWindow() picks its text in the same order.
    const bool single = (modeFlags_ & kModeSingle) != 0;
    arcadePlayState.startPlay(pending_, single, (modeFlags_ & kModeNationwide) == 0, bonusGranted_);
    using Nubi::Main::ArcadeRules;
    Nubi::Main::arcadeBeginPlay(single                            ? ArcadeRules::Mode::Single
                                : (modeFlags_ & kModeNationwide) ? ArcadeRules::Mode::Nationwide
                                                                   : ArcadeRules::Mode::InShop);
    // Leaves the main menu, the next scene, its starting point: the single-select reason with the
    // cursor on the first item.
    menuResumeState.pending = 1;
    menuResumeState.reason = MenuResumeState::kReasonSingleSelect;
    menuResumeState.cursor = 0;
}

// [SECTION] Per frame

void clVyn3Entry::update()
{
    if (!built_) {
        // Built once everything read ahead has arrived, or after a bounded wait with what
        // has (the rest is read here), a part a frame.
        if (!readsArrived_) readsArrived_ = reads_.poll() || ++readFrames_ >= kReadAheadFrames;
        // readsArrived_ stays set once true, so each later frame builds a part without polling
        // again.
        if (readsArrived_) buildStep();
        return;
    }
    // Read once, so the state table and the help text agree within a frame.
    const bool emoney = Emoney_isOpenMainWindow();
    // The state table runs before the screens update, so they see the state chosen this frame.
    // What it reads from them through isIdle() and result() dates from their previous update.
    runState(emoney);
    updateMessageWindow(emoney);
    if (guide_) guide_->update();
    kardMode_->update(state_);
    kardRead_->update(state_);
    plInfo_->update(state_);
    matchMode_->update(state_);
    credit_->update(state_);
}

void clVyn3Entry::updateMessageWindow(bool emoney)
{
    // Stays -1 when no screen is visible; shownMessage_ then records that nothing is shown.
    int32_t message = -1;
    const char* castName = "sysfont";
    Vyn3EntryPrjScene* scene = nullptr;
    // The first visible screen in this order owns the help text. While one screen animates out and
    // another in, both may be visible and the earlier test wins.
    if (kardMode_->hasVisibleLayer()) {
        scene = kardMode_;
        const uint32_t selection = kardMode_->selection();
        message = (selection & Vyn3KardModeFlitmarkPrjScene::kAccessCode) ? kMessageAccessHint
                  : (selection & Vyn3KardModeFlitmarkPrjScene::kCard)     ? kMessageCardHint
                                                                           : kMessageGuestHint;
    } else if (matchMode_->hasVisibleLayer()) {
        scene = matchMode_;
        const uint32_t selection = matchMode_->selection();
        message = (selection & kModeSingle) ? kMessageSingle : (selection & kModeNationwide) ? kMessageNationwide : kMessageInStore;
    } else if (credit_->hasVisibleLayer()) {
        scene = credit_;
        message = !credit_->enough() ? kMessageInsertCoin : credit_->single() ? kMessagePayTime : kMessagePay;
    } else if (plInfo_->hasVisibleLayer()) {
        scene = plInfo_;
        castName = "sysfont0";
        message = kMessagePlayerInfo;
    } else if (kardRead_->hasVisibleLayer() && !emoney) {
        scene = kardRead_;
        castName = "sysfont0";
        // Left out while the e-money window is open, as the notice opened by the card states
        // speaks for it then.
        message = kMessageReading;
    }
    shownMessage_ = message;
    if (!scene) {
        // With no screen there is no cast to place the text by, so the box is emptied.
        messageText_->setMessageText(nullptr, nullptr);
        return;
    }
    Flitmark::CastHandle cast = scene->messageCast(castName);
    menuTextPutMessage(messageText_, cast, 0, 0, message);
}

void clVyn3Entry::runState(bool emoney)
{
    const uint32_t trigger = triggerWord();
    switch (state_) {
    case kFadeIn:
        if (!fadeStepIn(kFadeInFrames)) return;
        settle(kGuideChoose, 60, kChooseKard);
        return;

    case kChooseKard: {
        if (!kardMode_->isIdle()) return;
        // Comes before the result, so leaving wins over a choice made on the same frame.
        if (leftOnCancelOrTimeUp(trigger)) return;
        const int32_t result = kardMode_->result();
        if (result < 0) return;
        if (result & Vyn3KardModeFlitmarkPrjScene::kAccessCode) {
            accessCodeMode_ = true;
            setState(kToKardRead);
        } else if (result & Vyn3KardModeFlitmarkPrjScene::kCard) {
            accessCodeMode_ = false;
            setState(kToKardRead);
        } else {
            // A guest: id 0 and a name from the table. With no card there is no profile to load,
            // so the player goes straight to the match mode.
            pending_.reset(0);
            pending_.name = tableName(kMessageGuestName);
            setState(kToMatchMode);
        }
        return;
    }

    case kToKardRead:
        // The kTo states give the old screen an update with the new state before asking whether it
        // is idle, which lets it play its closing animation to the end first.
        if (!kardMode_->isIdle()) return;
        guide(kGuideCard);
        setState(kKardStart);
        return;

    case kKardStart:
    case kKardRestart:
        // The card reader is not started while the e-money window is open. A notice without
        // buttons stands in, opened once, and is closed below as soon as the window has gone.
        if (emoney) {
            if (notice_->isIdle()) {
                notice_->prepare(kMessageEmoney, 0);
                notice_->start();
                if (vyn3SystemDisp) vyn3SystemDisp->hideTimer();
            }
            return;
        }
        if (!notice_->isIdle()) notice_->close();
        // A restart after a failed read keeps the running countdown, so repeated failures cannot
        // stretch the 60 seconds.
        if (state_ == kKardStart) countdown(60, kAnchorCorner);
        // A reader that does not start goes through kKardCancel, which picks the next state as for
        // any other cancel.
        setState(Kard_start() ? kKardReading : kKardCancel);
        return;

    case kKardReading:
        if (timeUp()) {
            // Remembered across the cancel: kKardCancelWait uses it to go to the title instead of
            // back to the choice.
            quitAfterCancel_ = true;
            setState(kKardCancel);
            return;
        }
        if (trigger & kCancel) {
            soundPlaySe(kSoundCancel);
            setState(kKardCancel);
        }
        if (!Kard_isBusy()) {
            setState(kKardResult);
        } else if (Kard_hasConfirm()) {
            const int32_t kind = Kard_getConfirm();
            // In access code mode a question of kind 1 ends the reading with an error, and kind 2
            // is cancelled and taken as the result. Every other question is put to the player.
            if (kind == 1 && accessCodeMode_) {
                Kard_cancel();
                // The notice is opened here directly, so the error code only has to steer
                // kKardCancelWait into kErrorNotice, which waits for this window without opening
                // another.
                errorCode_ = kErrorAccessCodeConfirm;
                openNotice(kMessageAccessConfirm, 1);
                setState(kKardCancelWait);
            } else if (kind == 2 && accessCodeMode_) {
                Kard_cancel();
                setState(kKardResult);
            } else {
                setState(kKardConfirm);
                openConfirm();
                // Text 1 belongs to a question of kind 1 and text 0 to the other kind; kRegister
                // uses text 2 for a new player.
                kardRead_->setConfirmText(kind == 1 ? 1 : 0);
                countdown(60, kAnchorCorner);
            }
        }
        return;

    case kKardConfirm: {
        // The reader can finish by itself while the question is still up. Both windows are then
        // closed and the answer no longer matters.
        if (!Kard_isBusy()) {
            kardRead_->closeRegisterWindow();
            confirm_->close();
            setState(kKardResult);
            return;
        }
        const int32_t answer = confirmAnswer();
        if (answer < 0) return;
        // Declining, which includes running out of time, cancels the card and leaves for the title
        // instead of returning to the choice.
        if (answer == 1) {
            quitAfterCancel_ = true;
            setState(kKardCancel);
        } else if (Kard_getConfirm() == 2) {
            if (accessCodeMode_) Kard_cancel();
            else Kard_acceptConfirm();
            setState(kKardResult);
        } else {
            Kard_acceptConfirm();
            // After this kind of question the card is still being read, so the reading state takes
            // over again.
            setState(kKardReading);
        }
        return;
    }

    case kKardResult:
        if (Kard_isBusy()) return;
        if (Kard_hasError()) {
            const int32_t category = Kard_getErrorCategory();
            // Category 1 is retried with a sound and no notice; the other categories end the entry
            // with an error.
            if (category == 1) {
                soundPlaySe(kSoundError);
                setState(kKardRestart);
                return;
            }
            // Category 2 lights the error lamp in any case, the others only when a reader is there
            // to show it.
            if (category == 2 || Kard_isReaderDetected()) Kard_setLedError();
            showError(category == 2 ? kErrorCardCategory2 : category == 3 ? kErrorCardCategory3 : kErrorCardRead);
        } else if (Kard_hasResult()) {
            if (!accessCodeMode_) {
                setState(kLoadProfile);
            } else {
                Kard_setLedSuccess();
                soundPlaySe(kSoundAccessCode);
                setState(kToAccessCode);
            }
        } else {
            // Neither an error nor a result: nothing was read, so the player chooses again.
            setState(kBackToChoice);
        }
        return;

    case kKardCancel:
        // When there is nothing to wait for, Kard_cancel() returns false and control falls
        // through. state_ is still kKardCancel then, so the busy test below is skipped and the
        // next state is chosen at once.
        if (Kard_cancel()) {
            setState(kKardCancelWait);
            return;
        }
        [[fallthrough]];
    case kKardCancelWait:
        if (state_ == kKardCancelWait && Kard_isBusy()) return;
        // An error goes before a time-out, so its notice is still shown; without either the player
        // returns to the choice.
        setState(errorCode_ != kErrorNone ? kErrorNotice : quitAfterCancel_ ? kToTitle : kBackToChoice);
        return;

    case kBackToChoice:
        // The credit screen is not asked, because no state after the match mode leads back here.
        if (!kardMode_->isIdle() || !kardRead_->isIdle() || !plInfo_->isIdle() || !matchMode_->isIdle()) return;
        settle(kGuideChoose, 60, kChooseKard);
        return;

    case kToAccessCode:
        if (!kardMode_->isIdle() || !kardRead_->isIdle()) return;
        guide(kGuideChoose);
        countdown(60, kAnchorCorner);
        kardRead_->setAccessCodeText(nullptr);
        // Forget a button held from before, so that the first frame here does not count as a
        // release.
        decideHeld_ = false;
        setState(kAccessCode);
        return;

    case kAccessCode: {
        const bool held = (Input::inputPlayerStates[0].held & kDecide) != 0;
        // The code is fetched once, on the frame the button goes down, and stays on screen only
        // while it is held.
        if (held && (trigger & kDecide)) {
            uint8_t block[64] = {};
            if (Kard_getAccessCode(block)) kardRead_->setAccessCodeText(accessCodeFromBlock(block, sizeof block).c_str());
        }
        // Held last frame but not this one: the release hides the code. Each way out below clears
        // it as well.
        if (!held && decideHeld_) kardRead_->setAccessCodeText(nullptr);
        decideHeld_ = held;
        if (trigger & kCancel) {
            soundPlaySe(kSoundCancel);
            kardRead_->setAccessCodeText(nullptr);
            setState(kBackToChoice);
            return;
        }
        if (timeUp()) {
            kardRead_->setAccessCodeText(nullptr);
            setState(kToTitle);
        }
        return;
    }

    case kLoadProfile:
        newPlayer_ = false;
        // Every card starts from an empty profile: nothing of an earlier card carries over.
        pending_.reset(0);
        requestProfile();
        return;

    case kWaitProfile: {
        KestoManager* manager = kestoManager;
        // The slot is given up by the handler after success, or there was no manager to begin
        // with. A failure has already moved the state away from here.
        if (!manager || manager->slotFree(KestoManager::kSlotEntry)) {
            setState(kProfileLoaded);
            return;
        }
        if (networkWaitOver()) {
            // The slot is cleared before the error is raised, so a late answer cannot reach the
            // handler while the notice is up.
            manager->clearSlot(KestoManager::kSlotEntry);
            Kard_setLedError();
            failOnline();
        }
        return;
    }

    case kErrorNotice:
        if (noticeDone()) setState(kToTitle);
        return;

    case kProfileLoaded:
        // Let the reading screen finish closing before a dialog or the player information takes
        // its place.
        if (!kardRead_->isIdle()) return;
        guide(kGuideChoose);
        if (newPlayer_) {
            openConfirm();
            kardRead_->setConfirmText(2);
            countdown(60, kAnchorCorner);
            setState(kRegister);
        } else if (pending_.penaltyKind != CardPlayerRecord::kPenaltyNone) {
            // Applied to pending_, so the penalty shows in the player information and goes out
            // with the save at the start of the play.
            const bool applied = pending_.applyDisconnectPenalty();
            // Its button only closes it: the countdown runs on until the player information
            // starts its own.
            notice_->prepare(applied ? kMessagePenaltyApplied : kMessagePenalty, 1);
            notice_->start();
            entryDialogAnswered = 0;
            countdown(5, kAnchorCorner);
            setState(kPenaltyNotice);
        } else {
            plInfo_->showPlayer(pending_);
            countdown(20, kAnchorCorner);
            setState(kPlayerInfo);
        }
        return;

    case kRegister: {
        const int32_t answer = confirmAnswer();
        if (answer < 0) return;
        // Declining to register returns to the choice without leaving the scene; kLoadProfile
        // resets pending_ for the next card.
        if (answer != 0) {
            setState(kBackToChoice);
            return;
        }
        plInfo_->showPlayer(pending_);
        countdown(20, kAnchorCorner);
        setState(kPlayerInfo);
        return;
    }

    case kPenaltyNotice:
        if (!noticeDone()) return;
        plInfo_->showPlayer(pending_);
        countdown(20, kAnchorCorner);
        setState(kPlayerInfo);
        return;

    case kPlayerInfo: {
        if (!plInfo_->isIdle()) return;
        if (timeUp()) {
            setState(kToTitle);
            return;
        }
        // Negative while nothing has been chosen. Anything but agreeing goes back to the first
        // choice.
        const int32_t result = plInfo_->result();
        if (result < 0) return;
        setState(result == Vyn3KardPlInfoFlitmarkPrjScene::kAgree ? kToMatchMode : kBackToChoice);
        return;
    }

    case kToMatchMode:
        if (!kardMode_->isIdle() || !kardRead_->isIdle() || !plInfo_->isIdle()) return;
        settle(kGuideChoose, 20, kMatchMode);
        return;

    case kMatchMode: {
        if (!matchMode_->isIdle()) return;
        if (leftOnCancelOrTimeUp(trigger)) return;
        const int32_t result = matchMode_->result();
        if (result < 0) return;
        modeFlags_ = uint32_t(result);
        const bool single = (modeFlags_ & kModeSingle) != 0;
        // The bonus needs a card, a match against others, the operator's setting and no bonus used
        // today. It is marked used in pending_ before payment, but reaches the play record only
        // through startPlay().
        if (!single && operatorSettings.cardBonusEnabled != 0 && pending_.playerId != 0 && !pending_.bonusUsedToday) {
            credit_->setBonus(true);
            pending_.bonusUsedToday = 1;
            bonusGranted_ = true;
        } else {
            // Both branches set the credit screen and the flag, so no earlier choice lingers.
            credit_->setBonus(false);
            bonusGranted_ = false;
        }
        credit_->setSingle(single);
        setState(kToPayment);
        return;
    }

    case kToPayment:
        if (!allScenesIdle(false)) return;
        settle(kGuideChoose, 20, kPayment);
        return;

    case kPayment: {
        if (!credit_->isIdle()) return;
        if (leftOnCancelOrTimeUp(trigger)) return;
        uint32_t seconds = 0xFFFFFFFFu;
        if (kestoManager && VynSystemSetting_getTimeToClosingTime(&seconds)) {
            const int64_t minutes = currentGameSettings().closeMinutesPlay;
            // Too close to closing time no play is started: with 10 minutes set, 600 seconds or
            // fewer lead to the title. A negative setting counts as 0. The 64-bit arithmetic keeps
            // the product from overflowing and the comparison from mixing signs.
            if (int64_t(seconds) <= (minutes < 0 ? 0 : minutes) * 60) {
                setState(kToTitle);
                return;
            }
        }
        if (credit_->paid()) setState(kConnect);
        return;
    }

    case kConnect: {
        NetworkManager* network = networkManager;
        if (!connected_) {
            // The wait count of 0 marks the first frame, so connect() is asked for once. Counting
            // up before returning keeps a manager that falls back to idle from being connected
            // again.
            if (network && network->phase == NetworkManager::kPhaseIdle && waitFrames_ == 0) {
                network->connect(NetworkManager::kConnectionInternet);
                ++waitFrames_;
                return;
            }
            // Each busy frame uses up the shared bound. Without a manager both tests fail and the
            // play goes on offline.
            if (network && network->isBusy()) {
                if (networkWaitOver()) {
                    network->disconnect();
                    failOnline();
                }
                return;
            }
            // Connected. The flag stands for a network match under way, which only the
            // network-versus transit opens; until then the play's matches are local.
            if (network) network->connectionOpen = 0;
            connected_ = true;
            // The wait for another play's save below has a bound of its own: a slow connect
            // must not have used it up.
            waitFrames_ = 0;
        }
        if (pending_.playerId != 0) {
            KestoManager* manager = kestoManager;
            // Another play's end-of-play save may still hold slot 1: it is let finish.
            if (manager && manager->gsClient && !manager->slotFree(KestoManager::kSlotUser) && !networkWaitOver()) return;
            // Both times are stamped before the start-game request, because its handler builds the
            // save from pending_.
            const int64_t now = int64_t(std::time(nullptr));
            pending_.lastPlayTime = now;
            if (bonusGranted_) pending_.lastBonusTime = now;
            if (manager) manager->currentUserId = pending_.playerId;
            // A guest skips all of this: there is no record on the server to open.
            if (!requestStartGame()) {
                if (network) network->disconnect();
                failOnline();
                return;
            }
        }
        setState(kBeginPlay);
        return;
    }

    case kBeginPlay: {
        KestoManager* manager = kestoManager;
        // Waits for the start-game answer, and then for the save that its handler puts in the same
        // slot. A failed answer switches the state itself, so only success empties the slot with
        // this state still current.
        if (manager && manager->slotHandler[KestoManager::kSlotUser]) {
            if (!networkWaitOver()) return;
            // On time-out the slot may hold the manager's save instead, which is not this entry's
            // to clear.
            if (ourHandler(manager->slotHandler[KestoManager::kSlotUser])) manager->clearSlot(KestoManager::kSlotUser);
            if (networkManager) networkManager->disconnect();
            failOnline();
            return;
        }
        const VynPlayKind kind{currentGameSettings().platformAccounting, 101};
        uint8_t out[4] = {};
        // The platform is asked before startPlay(), so a refusal leaves the play record and the
        // menu's resume state untouched.
        if (!Sequence_beginPlay(kind, pending_.playerId, out, 1)) {
            if (networkManager) networkManager->disconnect();
            setState(kToTitle);
            return;
        }
        startPlay();
        setState(kToMenu);
        return;
    }

    case kToMenu:
        // The credit screen counts too: every screen has to finish closing before the fade starts.
        if (!allScenesIdle(true)) return;
        if (fadeStep(-1.0f)) sceneChangeUnwind(SceneId::MainMenu);
        return;

    case kToTitle:
        // Networking that does not stop in time does not keep the title away.
        if (!networkStopped() && !networkWaitOver()) return;
        // Nothing here disconnects: the states that give up after connecting have already done so,
        // and this state only gives it time.
        if (!allScenesIdle(true)) return;
        if (fadeStep(1.0f)) sceneChangeUnwind(SceneId::Title);
        return;

    default:
        setState(kToTitle);
        return;
    }
}
