/*
 * Runs the character selection screen as a step machine that update advances once a frame, from
 * loading through the character phase and, in the four-seat layout, a team phase, to the fade that
 * ends in a scene change. Each frame first settles the network exchange, then runs the screen's
 * step, then the state functions of the players, and last sends this peer's own choice. The slots
 * array holds the choices that peers exchange, while the match entries are read at the start and
 * written back only after the fade out. Online, the host's netFlags decide when a guest changes
 * phase, and a sync point at entry and another at leaving keep the peers together. A frame held by
 * the exchange returns early, so no step, timer text or animation moves in it.
 */
#include "setup/CharacterSelect.h"

#include <cstring>

#include "graphic/DrawList.h"
#include "graphic/Fade.h"
#include "graphic/FlitmarkScenePlayer.h"
#include "graphic/ResFlitmarkProject.h"
#include "graphic/Flitmark/Cast.h"
#include "graphic/Flitmark/Layer.h"
#include "match/InGameScene.h"
#include "online/MatchSettings.h"
#include "menu/ButtonGuide.h"
#include "menu/LayoutHolder.h"
#include "menu/RoomRuleTable.h"
#include "online/LockstepExchange.h"
#include "online/NetworkManager.h"
#include "platform/ByteReader.h"
#include "runtime/Clock.h"
#include "runtime/Input.h"
#include "runtime/Scene.h"
#include "runtime/SceneId.h"
#include "runtime/SoundSystemXAudio2.h"

// [SECTION] Construction
// [SECTION] The frame
// [SECTION] Exchange
// [SECTION] Phases
// [SECTION] Leaving
// [SECTION] Guide

using CharaSelect::layerCastPosition;
using CharaSelect::moveLayerCast;
using CharaSelect::playLayerAnimation;
using CharaSelect::setLayerCastFrame;

namespace {

// A nonzero computer field marks the entry as a computer's. The constructor clears that field
// online, so there every player's entry reads as a person.
bool hasOwner(const MatchEntry& entry) { return (entry.slotFlags & kSlotComputerMask) != 0; }

} // namespace

// [SECTION] Construction ---------------------------------------------------------------------

CharacterSelect::CharacterSelect(TaskBase* parent) : TaskBase(1, parent)
{
    // Zero is a valid grid cell, so the histories are filled with 0xFF, which lies outside cells 0
    // to 23.
    for (CharaSelectPlayer& p : players) {
        std::memset(p.history, 0xFF, sizeof p.history);
        std::memset(p.recentPicks, 0xFF, sizeof p.recentPicks);
    }
    // voicePlaying takes a serial of 0 or more for a sound to ask about, so the zeros the array
    // starts with must become -1.
    for (int32_t& serial : voiceSerial) serial = -1;
    for (int n = 0; n < kSlots; ++n) {
        cursors[n].slot = static_cast<uint8_t>(n);
        teamCursors[n].slot = static_cast<uint8_t>(n);
    }
    LockstepExchange* link = exchange();
    if (link) link->setScreenWaiting(false);

    // The layout fixes the number of seats drawn: kind 0 has none with marks, 1 has two, 2 has
    // four and 3 has eight. A match of three players therefore uses the four-seat layout.
    // useRoster has to be set before the first call of playerCount, readEntry or writeEntry, since
    // all three choose their record by it.
    if (matchSettings.sceneKind == SceneKind::Roster) {
        layoutKind = 3;
        useRoster = 1;
    } else {
        const int count = matchSettings.playerCount;
        layoutKind = count == 2 ? 1 : (count == 3 || count == 4) ? 2 : 0;
    }
    const int count = playerCount();
    MatchEntry entry;
    // An entry a computer stood in for during the last scene becomes the human's again.
    for (int n = 0; n < count; ++n) {
        if (!readEntry(n, &entry) || !(entry.keyLayout & kKeySubstitute)) continue;
        entry.slotFlags = static_cast<uint16_t>(entry.slotFlags & ~kSlotComputerMask);
        entry.keyLayout = static_cast<uint8_t>(entry.keyLayout & ~kKeySubstitute);
        writeEntry(n, entry);
    }
    // Online every entry is a person: owner bits are dropped. Offline they mark computers.
    for (int n = 0; n < count; ++n) {
        // Offline the first computer found settles hasComputer and ends the loop. Online the loop
        // goes on, because each entry has to lose its bits.
        if (!readEntry(n, &entry) || !hasOwner(entry)) continue;
        if (!isOnline()) {
            hasComputer = 1;
            break;
        }
        entry.slotFlags = static_cast<uint16_t>(entry.slotFlags & ~kSlotComputerMask);
        writeEntry(n, entry);
    }
    // severalHumans is worked out only beside computers. In a purely human match it stays 0, and
    // code that reads it has to look at hasComputer as well.
    if (hasComputer) {
        int humans = 0;
        for (int n = 0; n < count; ++n)
            if (readEntry(n, &entry) && !hasOwner(entry)) ++humans;
        severalHumans = humans > 1 ? 1 : 0;
    }
    resetCharacterTable();

    // With both marks set, update skips the two sync points, which is what an offline screen
    // needs. Only a running exchange clears them and makes the peers wait for each other.
    enterSynced = leaveSynced = 1;
    if (link) {
        link->clearExchangeBuffer();
        if (link->isRunning()) enterSynced = leaveSynced = 0;
    }
    std::memset(drawListDepth, 0, sizeof drawListDepth);
    if (soundSystem) soundSystem->stopAllSe();
    // The match these players go to starts its sets from nothing.
    std::memset(Nubi::Main::savedSetCounts, 0, sizeof Nubi::Main::savedSetCounts);
}

// The link is told that the screen no longer waits, because update may have left that mark set
// while the fade out ran.
CharacterSelect::~CharacterSelect()
{
    if (soundSystem) soundSystem->unloadVoiceBanks();
    if (LockstepExchange* link = exchange()) link->setScreenWaiting(false);
    delete iconPlayer;
    delete layoutPlayer;
    delete iconProject;
    delete layoutProject;
    if (background) {
        background->release();
        delete background;
    }
    if (buttonGuide) ButtonGuide::destroy(buttonGuide);
}

TaskBase* CreateCharacterSelectScene(TaskBase* parent) { return new CharacterSelect(parent); }

int CharacterSelect::playerCount() const
{
    // Counts from outside the screen are bounded by the entries the records hold.
    // In the roster game only the people choose here: the computer entrants (the last ones)
    // get their characters when they take their seats in the bracket.
    if (useRoster) {
        // Both counts are made signed before the subtraction, so more computers than entrants
        // gives 0 and not a huge number. With 8 entrants and 3 computers, 5 people choose here.
        const int people = static_cast<int>(matchRoster.entrantCount) - static_cast<int>(matchRoster.computerCount);
        return people < 0 ? 0 : (people > MatchRoster::kEntries ? MatchRoster::kEntries : people);
    }
    return matchSettings.playerCount > MatchSettings::kEntries ? MatchSettings::kEntries : matchSettings.playerCount;
}

bool CharacterSelect::readEntry(int slot, MatchEntry* out) const
{
    // On false the output entry is left untouched, so a caller must test the result before using
    // it. The entry is a copy, and a change reaches the records only through writeEntry.
    if (slot < 0 || slot >= kSlots) return false;
    if (slot < MatchSettings::kEntries && !useRoster) *out = matchSettings.entries[slot];
    else *out = matchRoster.entries[slot];
    return true;
}

void CharacterSelect::writeEntry(int slot, const MatchEntry& entry)
{
    if (slot < 0 || slot >= kSlots) return;
    if (slot < MatchSettings::kEntries && !useRoster) matchSettings.entries[slot] = entry;
    else matchRoster.entries[slot] = entry;
}

bool CharacterSelect::isOnline() const
{
    return networkManager && networkManager->phase != NetworkManager::kPhaseIdle && networkManager->connectionOpen;
}

bool CharacterSelect::isNetworkMatch() const { return isOnline() && matchSettings.matchKind == MatchKind::Network; }

// Null when offline, so the callers' null test is also their test for a network game.
LockstepExchange* CharacterSelect::exchange() const { return isOnline() ? lockstepExchange : nullptr; }

bool CharacterSelect::isHost() const
{
    LockstepExchange* link = exchange();
    return link && link->isHost();
}

// A slot number of 8 or more falls back to 0, which keeps the result usable as an index into the
// slot arrays.
int CharacterSelect::localSlot() const { return matchSettings.localSlot < kSlots ? matchSettings.localSlot : 0; }

bool CharacterSelect::isComputerSlot(int slot) const
{
    MatchEntry entry;
    return readEntry(slot, &entry) && hasOwner(entry);
}

// Counts from 1 and includes the slot itself: with computers in slots 1 and 3, slot 1 gives 1 and
// slot 3 gives 2. A person's slot gives the number of computers before it.
int CharacterSelect::computerOrdinal(int slot) const
{
    int ordinal = 0;
    for (int n = 0; n <= slot && n < playerCount(); ++n)
        if (isComputerSlot(n)) ++ordinal;
    return ordinal;
}

// True just for the local slot, when one person picks for the computers too or in layout 0.
bool CharacterSelect::guidesOwnLabel(int slot) const
{
    return slot == localSlot() && ((hasComputer && !severalHumans) || layoutKind == 0);
}

// [SECTION] The frame -------------------------------------------------------------------------

void CharacterSelect::countStall()
{
    // Every frame spent waiting counts, whether or not a fade runs; the abort is asked once.
    const BaseMatching* matching = networkManager ? networkManager->matching : nullptr;
    if (stall.count(matching && matching->isPeerHeardLately()) && networkManager) networkManager->abortMatch();
}

void CharacterSelect::update()
{
    LockstepExchange* link = exchange();
    // 1. The exchange may hold the screen until a peer's next frame.
    if (link) {
        // Has to be told before canProceed is asked, as the early return below would otherwise
        // leave the link with the mark of an older frame.
        link->setScreenWaiting(inTransition != 0);
        if (!link->canProceed()) {
            countStall();
            return;
        }
    }
    // 2. Both peers enter together.
    if (!enterSynced) {
        // Without a link the sync point counts as passed, so a connection that has closed does not
        // hold the screen here for good.
        if (link && !link->syncPoint(kSyncEnter)) {
            countStall();
            return;
        }
        enterSynced = 1;
    }
    // 3. What the peers sent.
    if (link && !leaveSynced) receive();
    // 4. The controls.
    if (step >= kStepOpen) updateControls();
    // 5. Both peers leave together.
    if (!leaveSynced && (netFlags & (kNetBack | kNetAllDone))) {
        // The flags that open this test come from the host, or from the last receive on a guest.
        // Until the sync point passes, the return holds back the steps below, and afterwards
        // receive and send are no longer called.
        if (link && !link->syncPoint(kSyncLeave)) {
            countStall();
            return;
        }
        leaveSynced = 1;
    }
    // 6. The host's flags for its next message.
    if (isHost())
        netFlags = static_cast<uint8_t>((netFlags & (kNetBack | kNetAllDone)) | (timeUp ? kNetTimeUp : 0) |
                                        (teamTimeUp ? kNetTeamTimeUp : 0));
    // 7. The step.
    runStep();
    // 8. The players.
    if (step >= kStepCharacters && step < kStepIdle) dispatchPlayers();
    // 9. The button guide.
    updateGuide();
    // 10. What this peer tells the others.
    if (link && step < kStepIdle && !leaveSynced) send();
    // 11.
    stall.reset();
    // Comes after updateGuide, so a caption chosen in this frame is already set when the guide
    // updates.
    if (buttonGuide) buttonGuide->update();
}

// Called from kStepOpen on, once loadResources and buildLayers have run in kStepLoad.
void CharacterSelect::updateControls()
{
    for (int n = 0; n < kSlots; ++n) {
        cursors[n].update();
        controlSelects[n].update();
        okMarks[n].update();
        teamCursors[n].update();
    }
    title.update();
    icon.update();
    info.update();
    text.update();
    teamBg.update();
    timer.update();
}

// One case runs per frame, and a new step gets its own case in the next frame. The player dispatch
// and the guide that follow in the same update already see the new value.
void CharacterSelect::runStep()
{
    switch (step) {
    case kStepLoad:
        loadResources();
        buildLayers();
        step = kStepOpen;
        break;
    case kStepOpen:
        openScreen();
        step = kStepPrepare;
        break;
    case kStepPrepare:
        prepareCharacterPhase();
        step = kStepFadeIn;
        break;
    case kStepFadeIn: {
        // The transition counts as over while the fade is still up to 8 away from zero, so the
        // link hears of it a little before the picture is fully clear.
        if (fadeLevel >= -8.0f && fadeLevel <= 8.0f) inTransition = 0;
        fadeStepIn(16);
        // Compares against the float epsilon on both sides, as the level is a float that need not
        // land exactly on zero.
        const bool clear = fadeLevel > -1.1920929e-7f && fadeLevel < 1.1920929e-7f;
        // The phase also waits for the opening animations of the title and the info panels, so
        // cursors and input do not appear over moving panels.
        if (clear && title.ended() && info.ended()) {
            startCharacterPhase();
            inputEnabled = 1;
            inTransition = 0;
            step = kStepCharacters;
        }
        break;
    }
    case kStepCharacters: runCharacterPhase(); break;
    case kStepCharactersDone: {
        inputEnabled = 0;
        // Frames 1 to 20 only wait. Frame 21 goes on and sets the counter back to 20, so while a
        // voice still plays each later frame reaches 21 again and repeats the test without the
        // counter growing.
        if (++stepFrames <= 20) break;
        stepFrames = 20;
        // With teams to come, only the character part is closed: title, info and timer stay up,
        // and a name call may play on into the next phase.
        if (layoutKind == 2) {
            closeCharacterPhase();
            step = kStepOpenTeams;
        } else if (!voicePlaying()) {
            closeScreen();
            closeCharacterPhase();
            step = kStepForward;
        }
        break;
    }
    case kStepOpenTeams:
        openTeamPhase();
        // Enabled before update reaches updateGuide, which would otherwise blank the guide for
        // this frame.
        inputEnabled = 1;
        step = kStepTeams;
        break;
    case kStepTeams: runTeamPhase(); break;
    case kStepTeamsDone: {
        // On the following update this bit makes the peers try the leaving sync point, before the
        // fade out has begun.
        if (isHost()) netFlags |= kNetAllDone;
        inputEnabled = 0;
        ++stepFrames;
        if (voicePlaying() || stepFrames <= 20) break;
        const int count = playerCount();
        // A single player is excluded, since the loop would have nobody to compare with. Four
        // players on team 2 become teams 0, 1, 2 and 3. This has to precede writeEntries, which
        // stores the teams.
        bool oneTeam = count > 1;
        for (int n = 1; n < count; ++n)
            if (slots[n].team != slots[0].team) oneTeam = false;
        // A match needs two sides: one team for everybody goes back to a team per player.
        if (oneTeam)
            for (int n = 0; n < count; ++n) slots[n].team = static_cast<uint8_t>(n);
        closeTeamPhase();
        closeScreen();
        step = kStepForward;
        break;
    }
    case kStepForward: goForward(); break;
    case kStepBack: backOut(); break;
    case kStepIdle: break;
    default: break;
    }
}

// Decides whose input drives which slot. A slot may have no state function, in which case it is
// passed over.
void CharacterSelect::dispatchPlayers()
{
    const int count = playerCount();
    auto call = [this](int slot, int input) {
        if (players[slot].state) (this->*players[slot].state)(slot, input);
    };
    if (isOnline()) {
        // Each slot's function runs on every peer, the remote players' included, and all of them
        // get the menu player's input index.
        for (int n = 0; n < count; ++n) call(n, menuInputPlayer);
    } else if (useRoster) {
        // One person after another chooses with the same input, so only the slot in control runs.
        call(controllingSlot, menuInputPlayer);
    } else if (hasComputer) {
        // The menu player works the slot in control, which may be a computer's. Any further people
        // keep their own input, and the test against controllingSlot stops a slot from running
        // twice in one frame.
        call(controllingSlot, menuInputPlayer);
        if (severalHumans)
            for (int n = 1; n < count && n < Input::kPlayerCount; ++n)
                if (n != controllingSlot && !isComputerSlot(n)) call(n, n);
    } else {
        for (int n = 0; n < count && n < Input::kPlayerCount; ++n) call(n, n);
    }
}

// Without a sound system the answer is false, so the closing steps do not wait for a sound that
// cannot play.
bool CharacterSelect::voicePlaying() const
{
    if (!soundSystem) return false;
    for (int32_t serial : voiceSerial)
        if (serial >= 0 && soundSystem->isSePlaying(serial)) return true;
    return false;
}

// [SECTION] Exchange ----------------------------------------------------------------------------

const uint8_t* CharacterSelect::peerMessage(int slot) const
{
    // Null for the local slot as well, so receive cannot overwrite this player's own choice with
    // an echo of it.
    LockstepExchange* link = exchange();
    if (!link || slot < 0 || slot >= playerCount() || slot == localSlot()) return nullptr;
    const uint8_t* message = link->peerBuffer(slot);
    return message && message[0] == kMessageKind ? message : nullptr;
}

void CharacterSelect::receive()
{
    const bool host = isHost();
    // Back and all-done stay once heard. The other bits describe only the host's current frame, so
    // a guest drops them and takes them anew from the next message.
    if (!host) netFlags &= kNetBack | kNetAllDone;
    int64_t sum = 0;
    for (int n = 0; n < playerCount(); ++n) {
        const uint8_t* message = peerMessage(n);
        if (!message) continue;
        // The fields mirror send: kind in byte 0, host flags in byte 1, the countdown in bytes 4
        // to 7, then cursor, team and flags. A change to one side needs the same change in the
        // other.
        ByteReader reader(message, LockstepExchange::kMessageBytes);
        reader.skip(1);
        const uint8_t hostFlags = reader.u8();
        reader.seek(4);
        // A guest sends 0 as its countdown, so the sum over all peers comes out as the host's
        // value. The 64-bit total cannot overflow with eight 32-bit terms.
        sum += reader.s32();
        const uint8_t cursor = reader.u8();
        const uint8_t team = reader.u8();
        const uint8_t flags = reader.u8();
        if (!reader.ok()) continue;
        // Only the host leads; a guest's flag byte is no command.
        if (!host && n == 0) netFlags |= hostFlags;
        // A cursor past the grid would index the character tables and write character -1;
        // a team past 3 would spill into the winner bit of the entry.
        if (!(flags & CharaSelectSlot::kLocal) || cursor >= kCells || team > 3) continue;
        CharaSelectSlot& s = slots[n];
        // Compared before the new values are stored, so showCharacter runs only when something
        // differs and not for every message.
        const bool changed = s.cursor != cursor || s.team != team || s.flags != flags;
        s.cursor = cursor;
        s.team = team;
        s.flags = flags;
        if (changed) showCharacter(n, cursor);
        // Earlier than this the panels are meant to show no team, as prepareCharacterPhase sets
        // them.
        if (layoutKind == 2 && step > kStepCharactersDone) info.setCastFrame(n, "team", team);
        info.setVoiceMark(n, (flags & CharaSelectSlot::kAltVoice) != 0);
    }
    // Countdowns are summed wide and shown as 0-99, whatever the peers sent.
    if (!host) countdown = static_cast<int32_t>(sum < 0 ? 0 : sum > 99 ? 99 : sum);
}

void CharacterSelect::send()
{
    LockstepExchange* link = exchange();
    uint8_t* message = link ? link->exchangeBuffer() : nullptr;
    if (!message) return;
    const int self = localSlot();
    const bool host = isHost();
    // Clears the bytes that no field fills, so nothing from an earlier message goes out with this
    // one.
    std::memset(message, 0, LockstepExchange::kMessageBytes);
    message[0] = kMessageKind;
    message[1] = host ? netFlags : 0;
    const uint32_t value = host ? static_cast<uint32_t>(countdown) : 0u;
    // Written low byte first whatever the machine's own order: 30 goes out as 30, 0, 0, 0.
    for (int i = 0; i < 4; ++i) message[4 + i] = static_cast<uint8_t>(value >> (8 * i));
    message[8] = slots[self].cursor;
    message[9] = slots[self].team;
    message[10] = slots[self].flags;
}

// [SECTION] Phases --------------------------------------------------------------------------

int32_t CharacterSelect::secondsLeft(bool teamPhase)
{
    // A guest keeps no clock of its own and shows the number that receive stored, so it never sets
    // timeUp here.
    const bool guest = isNetworkMatch() && !isHost();
    if (guest) return countdown;
    int64_t left = 0;
    // Whole seconds elapsed are subtracted, so after 12,900 ms the result is 30 - 12 = 18, and 0
    // is reached at 30,000 ms. A start time of 0 counts as run out.
    if (startTime > 0) left = kPhaseSeconds - (static_cast<int64_t>(msClock()) - startTime) / 1000;
    if (left < 1) {
        if (!teamPhase) timeUp = 1;
        else if (isHost()) teamTimeUp = 1;
        left = 0;
    }
    countdown = static_cast<int32_t>(left);
    return countdown;
}

bool CharacterSelect::allPlayersIn(int32_t playerStep) const
{
    for (int n = 0; n < playerCount(); ++n)
        if (players[n].playerStep != playerStep) return false;
    return true;
}

void CharacterSelect::openScreen()
{
    title.setHidden(0);
    // This logo has two frames, and a rule of 0 picks frame 1.
    setLayerCastFrame(title.layer, "sab_index_logo", matchSettings.rule == 0 ? 1 : 0);
    title.play("in");
    info.play("in");
    // Indexed by layoutKind, where the mask keeps the index inside the four values.
    static constexpr int kSeats[4] = {0, 2, 4, 8};
    for (int n = 0; n < kSeats[layoutKind & 3]; ++n) okMarks[n].setHidden(0);
    for (CharaSelect::LayerControlTeamCursor& cursor : teamCursors) cursor.setHidden(1);
}

void CharacterSelect::prepareCharacterPhase()
{
    controllingSlot = 0;
    timeUp = teamTimeUp = 0;
    // The clock starts here and not in startCharacterPhase, so the fade in already uses up part of
    // the 30 seconds.
    startTime = static_cast<int64_t>(msClock());
    countdown = 0;
    setLayerCastFrame(title.layer, "mainmenu_logo", 0);
    teamBg.setHidden(1);
    for (CharaSelect::LayerControlTeamCursor& cursor : teamCursors) cursor.setHidden(1);
    icon.setHidden(0);
    icon.playIn();
    if (layoutKind == 0) {
        text.setHidden(0);
        text.play("in");
    }
    for (int n = 0; n < kSlots; ++n) {
        okMarks[n].setHidden(1);
        cursors[n].setHidden(1);
        // The stored cursor is kept, so a return from the team phase shows the character picked
        // before.
        showCharacter(n, slots[n].cursor);
        // No team is chosen yet: the four-player panels show none until the team window.
        setTeamCursor(n, kNoTeam);
        setPlayerStep(n, kPlayerIdle);
        info.setVoiceMark(n, false);
    }
    playLayerAnimation(timer.layer, "pos_chara");
    timer.holdThen(CharaSelect::TimerState::Settled);
}

void CharacterSelect::startCharacterPhase()
{
    const int count = playerCount();
    for (int n = 0; n < kSlots; ++n) {
        CharaSelect::LayerControlCharaCursor& cursor = cursors[n];
        if (n < count) {
            cursor.setHidden(0);
            // In a roster game only slot 0 starts with an active cursor, matching controllingSlot,
            // which also starts at 0.
            const bool human = !isComputerSlot(n) && (!useRoster || n == 0);
            if (human) cursor.setActive(true);
            else cursor.setHiddenLook();
            // The person's own label goes first. In the two-seat layout a computer is labelled
            // with 0 in place of its ordinal, as at most one opponent needs naming there.
            if (guidesOwnLabel(n)) cursor.showOwnLabel();
            else if (isComputerSlot(n)) cursor.showComputerLabel(layoutKind == 1 ? 0 : computerOrdinal(n));
        } else {
            cursor.setHidden(1);
        }
        setCursor(n, slots[n].cursor, true);
    }
    static constexpr int kSeats[4] = {0, 2, 4, 8};
    for (int n = 0; n < kSeats[layoutKind & 3]; ++n) {
        float x, y;
        info.okMarkPosition(n, &x, &y);
        okMarks[n].setPosition(x, y);
        okMarks[n].setHidden(1);
    }
    for (int n = 0; n < count; ++n) setPlayerStep(n, kPlayerChoose);
    // Peers ignore a message without this bit, so this player's choice counts for them only from
    // here on.
    slots[localSlot()].flags |= CharaSelectSlot::kLocal;
    timer.setHidden(0);
    timer.playIn();
    timer.setTime(kPhaseSeconds);
}

void CharacterSelect::runCharacterPhase()
{
    // Asked before anything else in the phase because it can set timeUp, which the host's next
    // flags carry.
    timer.setTime(secondsLeft(false));
    const bool network = isNetworkMatch();
    bool done = allPlayersIn(kPlayerDecided);
    if (network && isHost()) {
        // With teams to follow, the host must not announce all-done yet, as that bit would start
        // the leaving sync point. The running bit is set every frame because update strips it
        // before each step.
        const uint8_t doneBit = layoutKind == 2 ? kNetCharactersDone : kNetAllDone;
        netFlags = static_cast<uint8_t>((netFlags & ~doneBit) | (done ? doneBit : 0) | kNetRunning);
    } else if (network) {
        // The guest follows the host out and closes its own display here, since the return skips
        // the rest of the phase.
        if (netFlags & kNetBack) {
            step = kStepBack;
            closeCharacterPhase();
            closeScreen();
            inputEnabled = 0;
            return;
        }
        // A guest's own count of decided players is replaced by the host's word, so the peers
        // change phase on the same signal.
        done = (netFlags & (kNetAllDone | kNetCharactersDone)) != 0;
    }
    if (done) {
        step = kStepCharactersDone;
        stepFrames = 0;
        inputEnabled = 0;
    }
    refreshOverlaps();
}

void CharacterSelect::closeCharacterPhase()
{
    icon.playOut();
    // The text is opened only in layout 0, so it is closed only there.
    if (layoutKind == 0) text.playOut();
    for (int n = 0; n < kSlots; ++n) {
        okMarks[n].setHidden(1);
        cursors[n].setHidden(1);
    }
}

void CharacterSelect::closeScreen()
{
    title.play("out");
    info.play("out");
    timer.playOut();
    inputEnabled = 0;
    if (soundSystem) soundSystem->stopAllStreams();
}

void CharacterSelect::openTeamPhase()
{
    const bool network = isNetworkMatch();
    // Only a network match times the teams; offline the players take their time.
    if (network) startTime = static_cast<int64_t>(msClock());
    countdown = 0;
    // The menu player picks the teams from slot 0 again, as it did the characters.
    controllingSlot = 0;
    setLayerCastFrame(title.layer, "mainmenu_logo", 1);
    teamBg.setHidden(0);
    teamBg.setState(CharaSelect::TeamBgState::In);
    teamBg.play("in");
    for (int n = 0; n < playerCount(); ++n) {
        CharaSelect::LayerControlTeamCursor& cursor = teamCursors[n];
        cursor.setHidden(0);
        cursor.setActive();
        cursor.setTeamIcon(slots[n].cursor);
        if (guidesOwnLabel(n)) cursor.showOwnLabel();
        else if (isComputerSlot(n)) cursor.showComputerLabel(computerOrdinal(n));
        // Each player starts on a team of his own, player 0 on team 0 and so on, so leaving the
        // choice alone still gives opposing sides.
        setTeamCursor(n, n);
        slots[n].team = static_cast<uint8_t>(n);
        setPlayerStep(n, kPlayerTeam);
    }
    if (network) playLayerAnimation(timer.layer, "pos_team");
    guideFlags = network ? kGuideDecide : kGuideDecide | kGuideReturn;
    if (!severalHumans && (hasComputer || layoutKind == 0)) guideFlags |= kGuideAllDecide;
    updateGuide();
}

void CharacterSelect::runTeamPhase()
{
    const bool network = isNetworkMatch();
    if (network) timer.setTime(secondsLeft(true));
    bool done = allPlayersIn(kPlayerTeamDecided);
    if (network && isHost()) {
        // The characters-done bit is repeated throughout this phase, so a guest still in the
        // character phase moves on as well.
        netFlags = static_cast<uint8_t>((netFlags & ~kNetAllDone) | (done ? kNetAllDone : 0) | kNetCharactersDone);
    } else if (network) {
        // The running bit is sent only from the character phase, so hearing it here means the host
        // has gone back there. The guest prepares that phase directly and enters at kStepFadeIn,
        // which then starts it.
        if (netFlags & (kNetBack | kNetRunning)) {
            step = kStepFadeIn;
            closeTeamPhase();
            prepareCharacterPhase();
            resetPlayerFlags();
            inputEnabled = 0;
            return;
        }
        done = (netFlags & kNetAllDone) != 0;
    }
    // The frame counter is cleared here because kStepTeamsDone counts its 20 frames from it.
    if (done) {
        step = kStepTeamsDone;
        stepFrames = 0;
        inputEnabled = 0;
    }
}

void CharacterSelect::closeTeamPhase()
{
    teamBg.play("out");
    for (int n = 0; n < kSlots; ++n) {
        setTeamCursor(n, kNoTeam);
        teamCursors[n].setHidden(1);
        okMarks[n].hide();
    }
}

// [SECTION] Leaving -------------------------------------------------------------------------

bool CharacterSelect::fadeOutDone()
{
    // The mirror of the fade in: the transition is marked once the level is more than 8 away from
    // zero. Every call moves the fade on, so it may be called only once a frame.
    if (fadeLevel < -8.0f || fadeLevel > 8.0f) inTransition = 1;
    return fadeStep(-1.0f);
}

void CharacterSelect::writeEntries()
{
    const int count = playerCount();
    MatchEntry entry;
    // All eight slots get the handicap level, but only those below the player count receive a
    // character, team and voice.
    for (int n = 0; n < kSlots; ++n) {
        if (!readEntry(n, &entry)) continue;
        // Handicap level 2, the default the pre-game page starts from.
        entry.slotFlags = static_cast<uint16_t>((entry.slotFlags & ~kSlotKindMask) | 2);
        if (n < count) {
            entry.character = characterOfCell(slots[n].cursor);
            // The old team is always cleared, so outside the four-seat layout the field ends as 0.
            // Teams are stored plus one, team 0 as 1 and team 3 as 4, which keeps 0 free for no
            // team.
            entry.slotFlags = static_cast<uint16_t>(entry.slotFlags & ~kSlotTeamMask);
            if (layoutKind == 2)
                entry.slotFlags |= static_cast<uint16_t>(((slots[n].team & 3) + 1) << kSlotTeamShift);
            // Only the lowest option bit is replaced, and the others keep what the entry held.
            entry.options = static_cast<uint16_t>((entry.options & ~1u) |
                                                  ((slots[n].flags & CharaSelectSlot::kAltVoice) ? 1u : 0u));
        }
        writeEntry(n, entry);
    }
}

void CharacterSelect::goForward()
{
    if (isHost()) netFlags |= kNetAllDone;
    // The sync test comes first, so the fade does not start until the peers have agreed to leave.
    // Both functions that leave are called again each frame until the fade ends.
    if (!leaveSynced || !fadeOutDone()) return;
    writeEntries();
    // A club room's match is played under the room's rules.
    LockstepExchange* link = exchange();
    if (isNetworkMatch() && link && link->roomRuleFlag() != 0) roomRulePack();
    // The order of the tests matters: a roster with three or more people must reach the settings
    // screen and not the eight-player match.
    int32_t next = SceneId::Match2P;
    // A roster game is set up on the settings screen, which then opens the tournament.
    if (matchSettings.sceneKind == SceneKind::Roster) next = SceneId::PreGameSettings;
    else if (playerCount() >= 3) next = SceneId::Match8P;
    else if (matchSettings.sceneKind == SceneKind::Endless) {
        matchSettings.playerCount = 2;
        next = SceneId::Endless;
    }
    sceneChangeUnwind(next);
    // Idle stops this case from running again, so the scene change is asked for once.
    step = kStepIdle;
}

// Leaves without writeEntries, so the choices made here are dropped.
void CharacterSelect::backOut()
{
    if (isHost()) netFlags |= kNetBack;
    if (!leaveSynced || !fadeOutDone()) return;
    sceneHistory.pop();
    step = kStepIdle;
}

// [SECTION] Guide ---------------------------------------------------------------------------

void CharacterSelect::setGuideMode(int32_t mode)
{
    // The modes are the values of a player's step. One without a case, such as the key layout
    // step, keeps the flags of the mode before it.
    guideMode = mode;
    const bool alone = hasComputer || layoutKind == 0;
    switch (mode) {
    case 1: guideFlags = kGuideDecide; break;
    case 2: guideFlags = static_cast<uint8_t>(kGuideDecide | kGuideReturn | (alone ? kGuideAllDecide : 0)); break;
    case 4:
    case 6: guideFlags = kGuideReturn; break;
    case 5:
        guideFlags = isNetworkMatch() ? kGuideDecide : kGuideDecide | kGuideReturn;
        if (!severalHumans && alone) guideFlags |= kGuideAllDecide;
        break;
    default: break;
    }
}

void CharacterSelect::updateGuide()
{
    int guiding = -1;
    if (!inputEnabled) {
        guideFlags = 0;
        // The mode's flags are gone with the input; forgetting the mode lets them come back
        // when the input returns under the same mode.
        guideMode = -1;
    } else {
        // Stays -1 when several people choose at once. The mode then comes from the screen's step
        // and not from one player's.
        if (isOnline()) guiding = localSlot();
        else if ((hasComputer && !severalHumans) || layoutKind == 0) guiding = controllingSlot;
        const int32_t mode = guiding >= 0 ? players[guiding].playerStep : (step < kStepOpenTeams ? 1 : 5);
        if (mode != guideMode) setGuideMode(mode);
        guideFlags &= static_cast<uint8_t>(~kGuideVoice);
        bool random = false;
        // The random hint is dropped while the key layout is being chosen: online only the local
        // player's step counts, offline with one guiding person any player's does.
        if (step == kStepCharacters) {
            if (guiding < 0) random = true;
            else if (isNetworkMatch()) random = players[guiding].playerStep != kPlayerKeyLayout;
            else {
                random = true;
                for (int n = 0; n < playerCount(); ++n)
                    if (players[n].playerStep == kPlayerKeyLayout) random = false;
            }
        }
        guideFlags = static_cast<uint8_t>(random ? guideFlags | kGuideRandom : guideFlags & ~kGuideRandom);
    }
    struct Caption {
        uint8_t flags;
        uint8_t caption;
    };
    // Flags 3, decide and return, give caption 15; with all-decide they are 7 and give 12, and the
    // random bit makes that 39 and gives 29. A combination without a row leaves the caption as it
    // was, so a new flag bit needs new rows.
    static constexpr Caption kCaptions[] = {{0, 26},  {1, 16},  {2, 17},  {3, 15},  {7, 12},  {9, 14},  {11, 13},
                                            {15, 8},  {33, 33}, {35, 32}, {39, 29}, {41, 31}, {43, 30}, {47, 28}};
    if (!buttonGuide) return;
    for (const Caption& c : kCaptions)
        if (c.flags == guideFlags) buttonGuide->setGuide(c.caption);
}
