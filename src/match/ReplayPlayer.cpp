/*
 * Plays a recorded match back through the normal match scene: it checks and copies a replay block,
 * fills the match settings and roster from its header, then feeds the recorded inputs to the match
 * one frame at a time. The scene drives it in order: start once, then beginGame, playStart and
 * endGame for each game, with readInput called per slot in between. Seeking restarts the current
 * game and runs it fast and muted, passing from a request through seeking and arriving back to
 * normal play. Pause, battle history and seeking all act through the manager's speed factor.
 */
#include "match/ReplayPlayer.h"

#include "match/MatchDialog.h"
#include "match/NubiManager.h"
#include "match/Player.h"
#include "match/ReplayInfoDisp.h"
#include "online/ReplayFormat.h"
#include "platform/audio/AudioMixer.h"
#include "rules/MatchServices.h"
#include "rules/RuleOptions.h"
#include "runtime/Input.h"
#include "runtime/Memory.h"
#include "runtime/Scene.h"
#include "runtime/SceneId.h"
#include "runtime/SoundSystemXAudio2.h"

#include <cmath>
#include <cstring>
#include <vector>

namespace Nubi::Replay {

Player* replayPlayer = nullptr;
BattleHistoryControl* battleHistoryControl = nullptr;

namespace {
// Borrowed pointer to the block to play next. Unless it points at keptReplay, its storage belongs
// to whoever set it.
const uint8_t* pendingReplay = nullptr;
uint32_t pendingReplaySize = 0;
} // namespace

// Stores the pointer without copying, so the block must stay alive until start has copied it or
// another call replaces it. A null block forces the size to 0.
void setReplayToPlay(const uint8_t* block, uint32_t size)
{
    pendingReplay = block;
    pendingReplaySize = block ? size : 0;
}

const uint8_t* replayToPlay(uint32_t* size)
{
    if (size) *size = pendingReplaySize;
    return pendingReplay;
}

namespace {
std::vector<uint8_t> keptReplay;
} // namespace

// Unlike setReplayToPlay, this takes its own copy, so the caller may free the block afterwards.
// The block must not lie inside keptReplay, because the vector's assign may not read from itself.
// Null drops the kept copy.
void keepReplayToPlay(const uint8_t* block, uint32_t size)
{
    if (!block) return releaseKeptReplay();
    keptReplay.assign(block, block + size);
    setReplayToPlay(keptReplay.data(), size);
}

void releaseKeptReplay()
{
    if (keptReplay.empty()) return;
    // The pending pointer is cleared only if it refers to this copy; a block set by someone else
    // stays pending. This must come before the storage goes, or the pointer would dangle.
    if (pendingReplay == keptReplay.data()) setReplayToPlay(nullptr, 0);
    // Swapping with an empty vector gives the memory back, where clear() would keep the capacity.
    std::vector<uint8_t>().swap(keptReplay);
}

namespace {

// [SECTION] Constants

constexpr float kSpeeds[] = {0.5f, 0.75f, 1.0f, 1.5f, 2.0f, 2.5f, 3.0f};
constexpr uint32_t kKeyTogglePause = 1u << 0;
constexpr uint32_t kKeyCloseHistory = 1u << 1;
constexpr uint32_t kKeyFaster = 1u << 4;
constexpr uint32_t kKeySlower = 1u << 5;
// Either of the two bits opens the history.
constexpr uint32_t kKeysOpenHistory = (1u << 8) | (1u << 9);
// The pause marker holds update group 6 (the match's presentation) while paused.
constexpr uint32_t kPausedGroups = 1u << 6;
// A seek with no step of its own stops this many frames short, then steps one by one.
constexpr uint32_t kSeekApproach = 60;

} // namespace

// [SECTION] Construction

float Player::speedForIndex(int index)
{
    // Out-of-range indices are clamped, and subtracting the minimum turns the index into a table
    // position: kSpeedIndexMin gives 0.5. The range from minimum to maximum must therefore span
    // exactly the seven entries of kSpeeds.
    if (index < kSpeedIndexMin) index = kSpeedIndexMin;
    if (index > kSpeedIndexMax) index = kSpeedIndexMax;
    return kSpeeds[index - kSpeedIndexMin];
}

Player::Player(TaskBase* owner, uint32_t archive) : ReplayBase(owner), ownerTask(owner)
{
    // start overwrites the match settings' entries with the recorded players, so the current ones
    // are set aside here and put back by the destructor.
    std::memcpy(savedEntries, matchSettings.entries, sizeof savedEntries);
    std::memset(entries, 0, sizeof entries);
    replayPlayer = this;
    new InfoDispTask(owner);
    new InfoButtonDisp(owner, archive);
    ReplayDlg::createMatchDialog(owner);
}

Player::~Player()
{
    std::memcpy(matchSettings.entries, savedEntries, sizeof savedEntries);
    matchSettings.options[MatchSettings::kListPlaybackOption] = 0;
    matchSettings.options[MatchSettings::kReplayCheckOption] = 0;
    delete pauseMarker;
    pauseMarker = nullptr;
    setNetworkRules(0);
    if (replayPlayer == this) replayPlayer = nullptr;
    if (ReplayDlg::matchDialog) ReplayDlg::matchDialog->dismiss();
    soundVoicesMuted = false;
    memFree(buffer);
    buffer = nullptr;
}

// [SECTION] Starting playback

bool Player::start(const uint8_t* source, uint32_t size)
{
    // The old state is dropped before any check, so a refused replay leaves nothing playing and no
    // network rules from an earlier one.
    playing = nullptr;
    gameEntry = nullptr;
    valid = 1;
    gameIndex = 0;
    setNetworkRules(0);
    // One check before any use: magic, version, counts, offsets, lengths and names.
    if (!source || size != kReplayBytes || validateReplay(source, size) != ReplayCheck::Ok) {
        valid = 0;
        return false;
    }
    // The match scene plays the two rule families and scene kinds 0-4 only.
    const ReplayHeader& checked = *reinterpret_cast<const ReplayHeader*>(source);
    if (checked.rule > 1 || checked.sceneKind > SceneKind::Roster) {
        valid = 0;
        return false;
    }
    // A second start reuses the buffer, which the destructor frees. Once the copy below is made,
    // the source block is no longer needed.
    if (!buffer) buffer = static_cast<uint8_t*>(memAlloc(kReplayBytes, kHeapThreadDefault, 16, 0));
    if (!buffer) {
        valid = 0;
        return false;
    }
    std::memcpy(buffer, source, kReplayBytes);
    playing = buffer;
    replay = buffer;
    replayBytes = kReplayBytes;

    const ReplayBlock& block = *reinterpret_cast<const ReplayBlock*>(buffer);
    const ReplayHeader& h = block.header;
    playerCount = h.playerCount;
    gameCount = h.gameCount;
    const bool useLocalName = matchSettings.options[MatchSettings::kReplayCheckOption] != 0;
    for (int slot = 0; slot < kMaxSlots; ++slot) {
        entries[slot] = MatchEntry{};
        entryPointers[slot] = nullptr;
        // Slots beyond the player count keep a blank entry and a null pointer. The blank entries
        // are copied to the match settings too, so no player of the previous match remains there.
        if (slot >= playerCount) continue;
        slotBlockToEntry(block.slots[slot], h.players[slot], slot == h.localSlot, useLocalName, entries[slot]);
        entryPointers[slot] = &entries[slot];
    }
    for (int j = 0; j < kMaxSlots; ++j) {
        const uint8_t tag = j < playerCount ? h.players[j].rosterSlot : 0;
        // A valid tag gives the recorded roster slot in its low bits; without the valid flag the
        // slot maps to itself.
        matchRoster.slotTable[j] = static_cast<uint8_t>((tag & kRosterSlotValid) ? (tag & kRosterSlotMask) : j);
    }
    if (infoDisp) infoDisp->setup(buffer, entries);

    matchSettings.sceneKind = h.sceneKind;
    matchSettings.rule = h.rule;
    matchSettings.playerCount = static_cast<uint8_t>(playerCount);
    matchSettings.matchKind = MatchKind::Replay;
    matchSettings.localSlot = 0;
    matchSettings.options[MatchSettings::kPlaybackPresentationOption] = h.networkKind;
    for (int slot = 0; slot < kMaxSlots; ++slot) matchSettings.entries[slot] = entries[slot];
    if (h.rule == 1) headerToRuleOptions(h, classicRuleOptions);
    else headerToRuleOptions(h, blazeRuleOptions);
    setNetworkRules(h.lead);
    return true;
}

// networkRules remembers that this player switched the exchange on, so a lead of 0 undoes only its
// own change and is harmless to call repeatedly.
void Player::setNetworkRules(uint32_t lead)
{
    // A network match's attacks land by its lead, its projectiles of one frame land in launch
    // order and a lost field is decided on its loss frame: the replay plays by the same rules
    // as its match, a single cabinet's replay by the single cabinet's.
    if (lead != 0) {
        NetPlay::setExchangeRunning(true);
        NetPlay::setLeadLimit(lead);
        networkRules = 1;
    } else if (networkRules) {
        NetPlay::setExchangeRunning(false);
        NetPlay::setLeadLimit(0);
        networkRules = 0;
    }
}

uint32_t Player::declaredFrame(int slot) const
{
    if (!gameEntry || !networkRules || slot < 0 || slot >= kMaxSlots) return 0;
    return reinterpret_cast<const ReplayGameEntry*>(gameEntry)->declaredFrame[slot];
}

void Player::applySetWins(Manager& manager) const
{
    for (int slot = 0; slot < playerCount && slot < kMaxSlots; ++slot) manager.setSetWins(slot, entries[slot].setWins);
    if (playing) manager.setGamesPerSet(reinterpret_cast<const ReplayHeader*>(playing)->gamesPerSet);
}

// [SECTION] Game steps

void Player::beginGame(Manager& manager)
{
    // Resets the readers and end marks, then points each slot at its input stream for game
    // gameIndex. Must run before the first readInput of a game.
    for (Reader& r : readers) r = Reader{};
    for (int slot = 0; slot < 4; ++slot) {
        input[slot] = nullptr;
        inputLength[slot] = 0;
    }
    endedCount = 0;
    endedMask = 0;
    gameFrames = 0;
    if (!playing || gameIndex >= gameCount) {
        gameEntry = nullptr;
        stopFrame = 0;
        // With no game left, all slots count as ended, so hasDataEnded is true at once.
        endedCount = playerCount;
        return;
    }
    const ReplayBlock& block = *reinterpret_cast<const ReplayBlock*>(playing);
    const ReplayGameEntry& game = replayGameEntry(block, gameIndex);
    gameEntry = reinterpret_cast<const uint8_t*>(&game);
    for (int slot = 0; slot < playerCount && slot < kMaxSlots; ++slot) {
        input[slot] = block.gameArea + game.streamOffset[slot];
        inputLength[slot] = game.streamLength[slot];
        const int64_t frames = inputStreamFrames(input[slot], inputLength[slot]);
        // The game is as long as its longest stream: streams of 3000 and 3500 frames give 3500.
        // The signed comparison lets a negative count be ignored.
        if (frames > int64_t(gameFrames)) gameFrames = static_cast<uint32_t>(frames);
    }
    stopFrame = game.haltFrame;
    manager.setSeed(game.seed);

    if (seekRequest) {
        // The scene restarted the game for the seek: it runs fast and silent to the target.
        // A target past the recorded end of the game is brought back to it.
        if (gameFrames && seekTarget > gameFrames) seekTarget = gameFrames;
        audioMasteringVoiceSetVolume(0.0f);
        soundVoicesMuted = true;
        seekMode = kSeeking;
        seekRequest = 0;
    }
}

void Player::playStart(Manager& manager)
{
    if (seekMode != kSeeking) {
        manager.setSpeedFactor(paused || battleHistoryShown ? 0.0f : speedForIndex(speedIndex));
        return;
    }
    seekPlaying = 1;
    const uint32_t automatic = seekTarget > kSeekApproach ? seekTarget - kSeekApproach : 1;
    const uint32_t step = seekStep ? seekStep : automatic;
    // The first stride of a seek. With no step given, target 500 gives 440 and target 40 gives 1;
    // a given step of 1000 with target 500 is cut to 500, so it cannot overshoot.
    manager.setSpeedFactor(static_cast<float>(step < seekTarget ? step : seekTarget));
}

void Player::endGame()
{
    // A pending seek replays the same game, so the index must not move on.
    if (seekRequest) return;
    ++gameIndex;
}

bool Player::hasPlayedLastGame() const
{
    return valid && gameIndex >= gameCount;
}

// Looks ahead without changing anything: a slot still has data while bytes or repeats remain, even
// if readInput has not yet marked its end.
bool Player::hasDataEnded() const
{
    if (endedCount >= playerCount) return true;
    for (int slot = 0; slot < playerCount && slot < kMaxSlots; ++slot) {
        if (endedMask & (1u << slot)) continue;
        const Reader& r = readers[slot];
        if (input[slot] && (r.position < inputLength[slot] || r.repeat)) return false;
    }
    return true;
}

// Decodes one frame of a run-length stream, so it must be called once per slot and frame. The low
// seven bits are the input; a set high bit means the next byte counts further repeats. Bytes 0x85
// 0x03 give 0x05 on four frames: once now, then three repeats.
uint8_t Player::readInput(int slot)
{
    if (slot < 0 || slot >= 4 || slot >= playerCount) return 0;
    if (endedMask & (1u << slot)) return 0;
    Reader& r = readers[slot];
    if (r.repeat) {
        --r.repeat;
        return r.lastValue;
    }
    if (!input[slot] || r.position >= inputLength[slot]) {
        // The mask makes later calls return early, so each slot is added to endedCount only once.
        endedMask = static_cast<uint8_t>(endedMask | (1u << slot));
        ++endedCount;
        return 0;
    }
    const uint8_t b = input[slot][r.position++];
    r.lastValue = static_cast<uint8_t>(b & 0x7F);
    // The validation refuses a repeat byte without its count; a missing one repeats nothing.
    if ((b & 0x80) && r.position < inputLength[slot]) r.repeat = input[slot][r.position++];
    return r.lastValue;
}

// [SECTION] Controls

void Player::requestSeek(uint32_t target, uint32_t step)
{
    // Only records the wish. It takes effect when the game is restarted and beginGame picks it up;
    // until then controls leaves the speed alone if a seek is already running.
    seekTarget = target;
    seekStep = step;
    seekRequest = 1;
}

void Player::setBattleHistoryShown(bool shown)
{
    if ((battleHistoryShown != 0) == shown) return;
    battleHistoryShown = shown ? 1 : 0;
    // While paused, the marker and zero speed already hold the match and must outlast the history,
    // so only the flag changes.
    if (paused) return;
    if (shown) {
        if (!pauseMarker) pauseMarker = taskPauseCreate(ownerTask, kPausedGroups, 0);
        if (managerInstance) managerInstance->setSpeedFactor(0.0f);
    } else {
        delete pauseMarker;
        pauseMarker = nullptr;
        applySpeed();
    }
}

void Player::stopPlaying()
{
    // Tested before the seek state is cleared below, since afterwards nothing would tell that the
    // sound needs restoring.
    if (seekMode != kSeekNone || seekRequest) {
        // A seek muted the match: the restart is heard again.
        soundApplyMasterVolume();
        soundVoicesMuted = false;
    }
    seekMode = kSeekNone;
    seekRequest = 0;
    seekPlaying = 0;
    transition = 0.0f;
    paused = 0;
    battleHistoryShown = 0;
    delete pauseMarker;
    pauseMarker = nullptr;
    // Back to the first game; the copied replay stays loaded, so beginGame can run again without
    // start.
    gameIndex = 0;
    gameEntry = nullptr;
    for (Reader& r : readers) r = Reader{};
    endedCount = 0;
    endedMask = 0;
    if (managerInstance) managerInstance->setSpeedFactor(0.0f);
}

void Player::applySpeed()
{
    if (managerInstance) managerInstance->setSpeedFactor(paused ? 0.0f : speedForIndex(speedIndex));
}

void Player::setPaused(bool on)
{
    paused = on ? 1 : 0;
    // The marker is created only when none exists, so pausing twice does not leak one.
    if (on && !pauseMarker) pauseMarker = taskPauseCreate(ownerTask, kPausedGroups, 0);
    if (!on && pauseMarker) {
        delete pauseMarker;
        pauseMarker = nullptr;
    }
    applySpeed();
}

uint32_t Player::localFrame() const
{
    // Match player 0 serves as the clock for seeking; without a manager or player the frame is 0.
    Nubi::Player::NubiPlayerBase* p = managerInstance ? managerInstance->getMatchPlayer(0) : nullptr;
    return p ? p->getFrame() : 0;
}

void Player::finishSeek()
{
    seekMode = kSeekNone;
    seekPlaying = 0;
    transition = 0.0f;
    applySpeed();
    soundApplyMasterVolume();
    soundVoicesMuted = false;
    if (soundSystem) {
        // Sounds started during the silent run would otherwise become audible at the target.
        soundSystem->stopAllSe();
        soundSystem->stopAllVoices();
    }
}

// Runs once per update and acts by seek state: normal play reads the buttons, seeking sets the
// next stride, arriving waits out the transition. Buttons are ignored during a seek.
void Player::controls()
{
    Manager* manager = managerInstance;
    if (pauseMenuOpen || !manager) return;
    if (seekMode == kSeeking && seekPlaying && manager->isDecided() && !seekRequest) {
        // The game ended before the target: the seek ends with it, sound back on.
        finishSeek();
        return;
    }
    if (!manager->isRunning()) return;

    if (seekMode == kSeekNone) {
        const int who = ::menuInputPlayer;
        if (who < 0 || who >= ::Input::kPlayerCount) return;
        const ::Input::InputPlayerState& in = ::Input::inputPlayerStates[who];
        if (battleHistoryShown) {
            // The history closes only while it stands open at rest: a press while it opens
            // (or scrolls) would otherwise be lost to it, leaving it over the running replay.
            BattleHistoryControl* history = battleHistoryControl;
            if ((in.trigger & kKeyCloseHistory) && (!history || history->isShownAndIdle())) {
                if (history) history->closeWithoutJump();
                setBattleHistoryShown(false);
            }
        } else if (in.trigger & kKeysOpenHistory) {
            setBattleHistoryShown(true);
        } else if (in.trigger & kKeyTogglePause) {
            setPaused(!paused);
        } else if (!paused) {
            const bool faster = (in.repeat & kKeyFaster) != 0;
            const bool slower = (in.repeat & kKeySlower) != 0;
            // Holding both directions cancels out and leaves the speed as it is.
            if (faster != slower) {
                speedIndex += faster ? 1 : -1;
                if (speedIndex < kSpeedIndexMin) speedIndex = kSpeedIndexMin;
                if (speedIndex > kSpeedIndexMax) speedIndex = kSpeedIndexMax;
            }
            manager->setSpeedFactor(speedForIndex(speedIndex));
        } else {
            manager->setSpeedFactor(0.0f);
        }
        return;
    }
    if (seekMode == kSeeking) {
        if (seekRequest) return;
        const uint32_t f = localFrame();
        const uint32_t t = seekTarget;
        if (f >= t) {
            // Holds the match on the target frame while the transition runs out.
            manager->setSpeedFactor(0.0f);
            seekMode = kSeekArriving;
            return;
        }
        const uint32_t step = seekStep ? seekStep : (f + kSeekApproach < t ? t - kSeekApproach : 1);
        // Trims the last stride to the frames left: at frame 400 with step 200 and target 500 the
        // factor is 100. The subtraction cannot wrap, as a frame at or past the target has
        // returned above.
        manager->setSpeedFactor(static_cast<float>(f + step < t ? step : t - f));
        return;
    }
    // Arriving: the timeline's transition runs out, then play goes on at the chosen speed.
    if (transition > 0.0f) transition = transition > 1.0f ? transition - 1.0f : 0.0f;
    else if (transition < 0.0f) transition = transition < -1.0f ? transition + 1.0f : 0.0f;
    // The transition moves towards zero by one per update from either side, such as 2.5, 1.5, 0.5,
    // 0. If it is already zero, the seek finishes on the first update after arriving.
    if (std::fabs(transition) <= 1.1920929e-7f) finishSeek();
}

void Player::update()
{
    if (!valid) {
        // A refused replay goes back to where it was chosen.
        if (!returnedToPreviousScene) {
            // The flag keeps later updates from popping the scene history again.
            returnedToPreviousScene = 1;
            sceneHistory.pop();
        }
        return;
    }
    controls();
    stepSaveFlow();
}

} // namespace Nubi::Replay
