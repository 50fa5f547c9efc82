/*
 * Runs the pre-game settings screen as a state machine over pages, alone or in step with online
 * peers. Each update() first passes the lockstep gate, then takes in peer messages, updates the
 * controls, runs one state and sends this peer's own message. A page goes through entry, in, fade,
 * input and out, and pageSwitch() then picks the next page or starts leaving. page says what is on
 * screen and choice where the player wants to go. Online, the host's ten rule values travel in
 * mirror, and both entering and leaving wait for a synchronisation point.
 */
#include "setup/PreGameSettingTask.h"

#include <cstring>

#include "graphic/DrawList.h"
#include "graphic/Fade.h"
#include "graphic/Flitmark/Cast.h"
#include "graphic/Flitmark/Layer.h"
#include "graphic/FlitmarkScenePlayer.h"
#include "graphic/ResFlitmarkProject.h"
#include "online/MatchSettings.h"
#include "menu/ButtonGuide.h"
#include "online/LockstepExchange.h"
#include "online/NetworkManager.h"
#include "platform/ByteReader.h"
#include "runtime/Input.h"
#include "runtime/Scene.h"
#include "runtime/SceneId.h"
#include "runtime/SoundSystemXAudio2.h"
#include "setup/PreGameSettingBg.h"
#include "setup/RuleResetRequest.h"

// [SECTION] Construction
// [SECTION] Entries
// [SECTION] The frame
// [SECTION] Exchange
// [SECTION] States

namespace {

constexpr uint8_t kMessageHost = 0;
constexpr uint8_t kMessageGuest = 1;
constexpr uint8_t kFlagReady = 0x01;
constexpr uint8_t kFlagLeaving = 0x02;
constexpr int kMaxHandicap = 4;

// True for a computer entry: isComputer() and the human count in readMatchSettings() both rest on
// this test.
bool hasOwner(const MatchEntry& entry) { return (entry.slotFlags & kSlotComputerMask) != 0; }

} // namespace

// [SECTION] Construction ---------------------------------------------------------------------

PreGameSettingTask::PreGameSettingTask(TaskBase* parent) : TaskBase(1, parent)
{
    nextScene = currentSceneId;
    // A level of 0 or below is set to -16 so that kFadeIn has something to fade from; a positive
    // level is kept and counts down to 0 instead.
    if (fadeLevel <= 0.0f) fadeLevel = -16.0f;
    if (LockstepExchange* link = exchange()) link->setScreenWaiting(true);
    // Comes before the other set-up because it sets useRoster, which decides where playerCount()
    // and the entry functions look.
    readMatchSettings();
    buildMemberTable();
    if (ruleResetRequest) {
        ruleResetRequest = 0;
        resetRuleOptions(true, true);
    }
    buildChoiceLists();
    if (LockstepExchange* link = exchange()) link->clearExchangeBuffer();
    for (float& depth : drawListDepth) depth = 0.0f;
}

PreGameSettingTask::~PreGameSettingTask()
{
    if (soundSystem) {
        soundSystem->stopAllStreams();
        soundSystem->unloadVoiceBanks();
    }
    if (LockstepExchange* link = exchange()) link->setScreenWaiting(false);
    delete commonPlayer;
    delete layoutPlayer;
    delete commonProject;
    delete layoutProject;
    if (buttonGuide) ButtonGuide::destroy(buttonGuide);
}

TaskBase* CreatePreGameSettingScene(TaskBase* parent) { return new PreGameSettingTask(parent); }

void PreGameSettingTask::readMatchSettings()
{
    const int scenePlayers = matchSettings.playerCount;
    layoutKind = scenePlayers == 2 ? 1 : (scenePlayers == 3 || scenePlayers == 4) ? 2 : 0;
    // Overrides the kind taken from the player count, so Endless uses layout 0 even with two
    // players set.
    if (matchSettings.sceneKind == SceneKind::Endless) layoutKind = 0;
    if (matchSettings.sceneKind == SceneKind::Roster) {
        layoutKind = 3;
        // Must be set before playerCount() and readEntry() are called below, or they would read
        // the match settings and not the roster.
        useRoster = 1;
    }
    const int count = playerCount();
    MatchEntry entry;
    int humans = 0;
    for (int n = 0; n < count; ++n) {
        if (!readEntry(n, &entry)) continue;
        if (hasOwner(entry)) hasComputer = 1;
        else ++humans;
    }
    severalHumans = hasComputer && humans > 1 ? 1 : 0;
    const bool single = matchSettings.sceneKind == SceneKind::Endless;
    // Rule 1 is classic and 0 is Blaze, the reverse of the mode order, so rule 1 gives mode 0, or
    // 2 in Endless. Another rule gives -1, for which PreGameRules::row() returns null.
    if (matchSettings.rule == 1) ruleMode = single ? 2 : 0;
    else if (matchSettings.rule == 0) ruleMode = single ? 3 : 1;
    else ruleMode = -1;
    if (matchSettings.sceneKind == SceneKind::Roster) {
        const int8_t kinds[4] = {1, 3, -1, -1};
        std::memcpy(decoKinds, kinds, sizeof decoKinds);
    }
    backAllowed = isOnline() ? 0 : 1;
}

// [SECTION] Entries --------------------------------------------------------------------------

int PreGameSettingTask::playerCount() const
{
    int count;
    // The difference is signed: 2 entrants with 3 computers would give -1, which the clamp below
    // turns into 0.
    if (useRoster) count = static_cast<int>(matchRoster.entrantCount) - static_cast<int>(matchRoster.computerCount);
    else count = matchSettings.playerCount;
    // Counts come from other screens and peers: never more players than entries.
    const int limit = useRoster ? MatchRoster::kEntries : MatchSettings::kEntries;
    return count < 0 ? 0 : count > limit ? limit : count;
}

// Copies the entry, so a change must go back through storeEntry(). A slot beyond the match
// settings' entries is read from the roster even when useRoster is 0. On false, out is left
// untouched.
bool PreGameSettingTask::readEntry(int slot, MatchEntry* out) const
{
    if (slot < 0 || slot >= kPlayers) return false;
    if (slot < MatchSettings::kEntries && !useRoster) *out = matchSettings.entries[slot];
    else *out = matchRoster.entries[slot];
    return true;
}

void PreGameSettingTask::storeEntry(int slot, const MatchEntry& entry)
{
    if (slot < 0 || slot >= kPlayers) return;
    // Has to choose the same source as readEntry(), or setHandicap() would read one entry and
    // overwrite another.
    if (slot < MatchSettings::kEntries && !useRoster) matchSettings.entries[slot] = entry;
    else matchRoster.entries[slot] = entry;
}

bool PreGameSettingTask::isComputer(int slot) const
{
    MatchEntry entry;
    return readEntry(slot, &entry) && hasOwner(entry);
}

int PreGameSettingTask::handicapOf(int slot) const
{
    MatchEntry entry;
    return readEntry(slot, &entry) ? (entry.slotFlags & kSlotKindMask) : 0;
}

void PreGameSettingTask::setHandicap(int slot, int level)
{
    MatchEntry entry;
    if (level < 0 || level > kMaxHandicap || !readEntry(slot, &entry)) return;
    // Only the handicap bits are replaced; the computer mark and other flags share this field and
    // must survive.
    entry.slotFlags = static_cast<uint16_t>((entry.slotFlags & ~kSlotKindMask) | level);
    storeEntry(slot, entry);
}

bool PreGameSettingTask::isOnline() const { return networkManager && networkManager->isInternetConnection(); }

// Null whenever the match isn't online, so a non-null link is the online test throughout this
// class.
LockstepExchange* PreGameSettingTask::exchange() const { return isOnline() ? lockstepExchange : nullptr; }

bool PreGameSettingTask::isHost() const
{
    LockstepExchange* link = exchange();
    return link && link->isHost();
}

int PreGameSettingTask::localSlot() const { return matchSettings.localSlot < kPlayers ? matchSettings.localSlot : 0; }

void PreGameSettingTask::playSe(int32_t id) const { soundPlaySe(id); }

// The order of the tests matters: a roster goes to the tournament whatever its size, and three or
// more players take the larger match scene before Endless is considered.
void PreGameSettingTask::chooseNextScene()
{
    if (matchSettings.sceneKind == SceneKind::Roster) nextScene = SceneId::Tournament;
    else if (playerCount() >= 3) nextScene = SceneId::Match8P;
    else if (matchSettings.sceneKind == SceneKind::Endless) {
        matchSettings.playerCount = 2;
        nextScene = SceneId::Endless;
    } else {
        nextScene = SceneId::Match2P;
    }
}

// [SECTION] The frame ------------------------------------------------------------------------

void PreGameSettingTask::countStall()
{
    const BaseMatching* matching = networkManager ? networkManager->matching : nullptr;
    // Without a manager or a matching object the peer counts as not heard. The abort is requested
    // only when the counter reports true.
    if (stall.count(matching && matching->isPeerHeardLately()) && networkManager) networkManager->abortMatch();
}

void PreGameSettingTask::update()
{
    LockstepExchange* link = exchange();
    // 1. The exchange may hold the screen until a peer's next frame. Every frame spent
    // waiting counts towards the abort, in a fade or not, and the abort is asked once.
    if (link) {
        link->setScreenWaiting(inTransition != 0);
        // Returning here skips the controls, the state and the sending, so no peer runs ahead on
        // its own. The same holds for both synchronisation points below.
        if (!link->canProceed()) {
            countStall();
            return;
        }
    }
    // 2. All peers enter together.
    if (!(syncFlags & kSyncEntered)) {
        // Asked again every frame until it succeeds; the flag then keeps it from being asked
        // again. Offline there is no link and the screen enters at once.
        if (link && !link->syncPoint(kSyncEnter)) {
            countStall();
            return;
        }
        syncFlags |= kSyncEntered;
    }
    // 3. What the peers sent.
    if (link && !(syncFlags & kSyncLeft)) receive();
    // 4. The controls.
    for (PreGameSetting::LayerControlBase* member : members)
        if (member) member->update();
    // 5. All peers leave together.
    if (leaving && !(syncFlags & kSyncLeft)) {
        if (link && !link->syncPoint(kSyncLeave)) {
            countStall();
            return;
        }
        syncFlags |= kSyncLeft;
    }
    // 6. The state's work.
    runState();
    // 7. Marks and the host's values.
    if (link && !(page == kReadyPage && (syncFlags & kSyncLeft))) refreshNetworkMarks();
    // 8. What this peer tells the others.
    if (link && state < kLeaveSync) send();
    // Reached only when no wait ended the frame early, so the stall count covers consecutive
    // waiting frames.
    stall.reset();
    if (buttonGuide) buttonGuide->update();
}

// [SECTION] Exchange -------------------------------------------------------------------------

void PreGameSettingTask::receive()
{
    LockstepExchange* link = exchange();
    const bool host = isHost();
    const int self = localSlot();
    for (int n = 0; n < playerCount(); ++n) {
        if (n == self) continue;
        const uint8_t* message = link->peerBuffer(n);
        if (!message) continue;
        ByteReader reader(message, LockstepExchange::kMessageBytes);
        // Byte 0 belongs to the synchronisation point. Then come kind, level and flags in bytes 1
        // to 3 and ten 16-bit values in bytes 4 to 23, the layout send() writes; the two must
        // change together.
        reader.skip(1);
        const uint8_t kind = reader.u8();
        const uint8_t level = reader.u8();
        const uint8_t flags = reader.u8();
        int16_t values[10];
        for (int16_t& v : values) v = reader.s16();
        // Checked once after all the reads and before anything is applied, so a failed read
        // changes no state.
        if (!reader.ok()) continue;
        // Only the host (slot 0) leads: a host message from another slot, or a guest message
        // claiming the host's slot, is no command. Levels past 4 are refused.
        if (kind == kMessageHost) {
            if (host || n != 0) continue;
            std::memcpy(mirror, values, sizeof mirror);
            mirrorReceived = 1;
            if (flags & kFlagLeaving) leaving = 1;
        } else if (kind == kMessageGuest) {
            if (n == 0) continue;
        } else {
            continue;
        }
        if (level <= kMaxHandicap) setHandicap(n, level);
        // Each message carries the sender's current ready state and not a change, so the bit is
        // set or cleared every time. Slot 2 uses bit value 4.
        readyMask = static_cast<uint8_t>((flags & kFlagReady) ? (readyMask | (1u << n)) : (readyMask & ~(1u << n)));
    }
}

void PreGameSettingTask::send()
{
    LockstepExchange* link = exchange();
    uint8_t* message = link ? link->exchangeBuffer() : nullptr;
    if (!message) return;
    const int self = localSlot();
    const bool host = isHost();
    // Byte 0 is the synchronisation point's: the exchange writes it.
    std::memset(message + 1, 0, LockstepExchange::kMessageBytes - 1);
    message[1] = host ? kMessageHost : kMessageGuest;
    message[2] = static_cast<uint8_t>(handicapOf(self) & 7);
    uint8_t flags = (readyMask & (1u << self)) ? kFlagReady : 0;
    if (host && leaving) flags |= kFlagLeaving;
    message[3] = flags;
    // A guest's value bytes stay 0 from the memset; receivers ignore them, since only a host
    // message is copied to mirror.
    if (!host) return;
    for (int n = 0; n < 10; ++n) {
        // Made unsigned before it is split, low byte first: -1 goes out as FF FF and 256 as 00 01.
        const uint16_t v = static_cast<uint16_t>(mirror[n]);
        message[4 + 2 * n] = static_cast<uint8_t>(v & 0xFF);
        message[5 + 2 * n] = static_cast<uint8_t>(v >> 8);
    }
}

// [SECTION] States ---------------------------------------------------------------------------

void PreGameSettingTask::runState()
{
    switch (state) {
    case kLoad:
        loadResources();
        state = kBind;
        break;
    case kBind:
        bindLayouts();
        frames = 0;
        state = kPageEntry;
        break;
    case kPageEntry:
        pageEntry();
        state = kPageIn;
        break;
    case kPageIn:
        // Set before pageIn(), which puts it back to 0 for the rule edit pages so that they
        // needn't wait 15 frames.
        frames = 15;
        pageIn();
        state = kFadeIn;
        break;
    case kFadeIn:
        if (frames > 0) --frames;
        // Moves one step towards 0 from either side without crossing it. From -16 it takes 16
        // frames, and inTransition is cleared after the 8th, at -8. On later pages the level is
        // already 0 and only frames delays the input.
        if (fadeLevel < 0.0f) fadeLevel = fadeLevel + 1.0f > 0.0f ? 0.0f : fadeLevel + 1.0f;
        else if (fadeLevel > 0.0f) fadeLevel = fadeLevel - 1.0f < 0.0f ? 0.0f : fadeLevel - 1.0f;
        if (fadeLevel >= -8.0f && fadeLevel <= 8.0f) inTransition = 0;
        if (fadeLevel == 0.0f && frames == 0) state = kInput;
        break;
    case kInput: pageInput(); break;
    case kPageOutWait:
        if (frames > 0) --frames;
        if (frames <= 0) {
            // The order matters here too: pageOut() may set frames to 0 to shorten the wait.
            frames = 15;
            pageOut();
            state = kPageOut;
        }
        break;
    case kPageOut:
        // Counts down before testing, so 15 lasts 15 frames and 0 passes on the first.
        if (--frames >= 1) break;
        frames = 0;
        // Set before pageSwitch(), which may replace it with kLeaveSync; the other way round,
        // leaving would be lost.
        state = kPageEntry;
        pageSwitch();
        break;
    case kLeaveSync:
        if (!(syncFlags & kSyncLeft)) break;
        if (soundSystem) soundSystem->stopAllStreams();
        state = kFadeOut;
        break;
    case kFadeOut:
        if (fadeLevel < -8.0f || fadeLevel > 8.0f) inTransition = 1;
        // The scene change is requested once, when the fade completes; kDone then has no work in
        // runState().
        if (fadeStep(1.0f)) {
            inTransition = 1;
            sceneChangeUnwind(nextScene == kReturnScene ? SceneId::CharacterSelect : nextScene);
            state = kDone;
        }
        break;
    default: break;
    }
}

void PreGameSettingTask::pageEntry()
{
    switch (page) {
    case kMainPage:
        placeMainButtons();
        enterMainPage();
        break;
    case kMainKept: placeMainButtons(); break;
    case kGamePage: enterGamePage(); break;
    case kHandicapPage: enterHandicapPage(); break;
    case kDecorationPage: enterDecorationPage(); break;
    case kReadyPage:
        if (buttonGuide) buttonGuide->setGuide(27);
        break;
    default: break;
    }
}

void PreGameSettingTask::pageIn()
{
    switch (page) {
    case kMainKept:
        // Back from the handicap or the ready page: the rule items and the panel never left
        // (their own animations brought them back), only the buttons come in again.
        showMainButtons();
        break;
    case kMainPage: {
        showMainButtons();
        // The handicap levels beside the players are hidden when the main page offers no handicap
        // button.
        const bool handicapShown = mainButtons[1].shown();
        if (!handicapShown)
            for (int n = 0; n < kPlayers; ++n) playerInfo.setLevelVisible(n, false);
        for (PreGameSetting::LayerControlMainItem& item : mainItems) item.playIn();
        break;
    }
    case kRuleEdit:
        showRuleEditList();
        frames = 0;
        break;
    case kRuleEditDone:
        frames = 0;
        // The rule edit page ends in the main page without playing the items in again, because
        // pageOut() left them on screen.
        page = kMainPage;
        break;
    case kGamePage:
        for (PreGameSetting::LayerControlGameItem& item : gameItems) item.playIn();
        break;
    case kHandicapPage: showHandicapPage(); break;
    case kDecorationPage: showDecorationPage(); break;
    default: break;
    }
}

void PreGameSettingTask::pageInput()
{
    switch (page) {
    case kMainPage: runMainPage(); break;
    case kRuleEdit: runRuleEdit(); break;
    case kGamePage: runGamePage(); break;
    case kHandicapPage: runHandicapInput(); break;
    case kDecorationPage: runDecorationPage(); break;
    case kReadyPage: runReadyPage(); break;
    // A page with no input of its own moves straight on to its way out.
    default: state = kPageOutWait; break;
    }
}

void PreGameSettingTask::pageOut()
{
    switch (page) {
    case kMainPage:
        // Only the arrow reacts, as the main page stays visible behind the rule list. A choice
        // handled by neither branch starts no animation here.
        if (choice == kRuleEdit) {
            if (upArrow.state != 1) {
                upArrow.state = 2;
                upArrow.play("press");
            }
            frames = 0;
        } else if (choice == kGamePage || choice == kDecorationPage || choice == kChoiceStart) {
            for (PreGameSetting::LayerControlMainButton& button : mainButtons) button.playOut();
            mainSet.playOut();
            for (PreGameSetting::LayerControlMainItem& item : mainItems) item.playOut();
            upArrow.playOut();
            playerInfo.playOut();
        }
        break;
    case kRuleEdit: hideRuleEditList(); break;
    case kGamePage: leaveGamePage(); break;
    case kHandicapPage: leaveHandicapPage(); break;
    case kDecorationPage: leaveDecorationPage(); break;
    case kReadyPage: leaveReadyPage(); break;
    default: break;
    }
}

void PreGameSettingTask::pageSwitch()
{
    switch (page) {
    case kMainPage:
    case kMainKept:
        // Start and back are choices but not pages, so they are tested before choice is copied
        // into page.
        if (choice == kChoiceStart) {
            chooseNextScene();
            leaving = 1;
            state = kLeaveSync;
        } else if (choice == kChoiceBack) {
            nextScene = kReturnScene;
            // Puts the single player back; chooseNextScene() sets the count to 2 only when Endless
            // really starts.
            if (matchSettings.sceneKind == SceneKind::Endless) matchSettings.playerCount = 1;
            leaving = 1;
            state = kLeaveSync;
        } else {
            page = choice;
        }
        break;
    // An intermediate page that pageEntry() passes over and pageIn() turns into kMainPage, which
    // avoids running enterMainPage() again.
    case kRuleEdit: page = kRuleEditDone; break;
    case kGamePage:
    case kDecorationPage: page = kMainPage; break;
    case kReadyPage:
        if (choice == kChoiceStart) {
            chooseNextScene();
            state = kLeaveSync;
        } else {
            // kMainKept has pageEntry() place only the buttons, where kMainPage would set up the
            // whole page again.
            page = kMainKept;
        }
        break;
    case kHandicapPage: page = kMainKept; break;
    default: page = kMainPage; break;
    }
}
