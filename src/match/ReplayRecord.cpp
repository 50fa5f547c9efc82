/*
 * Turns a running match into one replay block. beginMatch resets the header and the stream and
 * opens the first game; seeds, inputs and events then pass through the recorder into the stream.
 * endGame counts each game, and finish lays the header, the slot blocks and the counted games into
 * the block. The state of the live players comes in through gatherPlayerFacts, so both ending
 * steps work on a plain snapshot that a caller may also supply itself.
 */
#include "match/ReplayRecord.h"

#include "match/NubiManager.h"
#include "match/Player.h"
#include "online/NetworkManager.h"
#include "platform/SysTime.h"
#include "rules/MatchServices.h"
#include "rules/RuleOptions.h"
#include "runtime/Clock.h"
#include "runtime/Random.h"
#include "runtime/SceneId.h"

#include <algorithm>
#include <cstring>

namespace Nubi::Replay {

namespace {

// Set by the newest recorder and cleared only by that same one, so an older recorder going away
// leaves it alone.
Record* liveRecorder = nullptr;

constexpr uint8_t kRuleClassic = 1;

// 0 local; 1 an internet match, 2 when the matched room has a room value.
uint8_t currentNetworkKind()
{
    // An open connection of another kind than internet also gives 0, the same as a local match.
    const NetworkManager* manager = networkManager;
    if (!manager || !manager->connectionOpen || manager->connectionKind != NetworkManager::kConnectionInternet)
        return 0;
    if (manager->matching && manager->matching->roomValue() != 0) return 2;
    return 1;
}

// Placeholder for a slot that has had no event in the current game; its kind marks it as empty,
// not its zeroed fields.
FieldEventRecord noEvent()
{
    FieldEventRecord e{};
    e.kind = kEventKindNone;
    return e;
}

} // namespace

ReplayPlayerFacts gatherPlayerFacts()
{
    // The slots start zeroed, so a slot without a player, or every slot when there is no manager,
    // keeps present at 0. Readers check present before they use the other fields.
    ReplayPlayerFacts facts;
    const Manager* manager = managerInstance;
    if (!manager) return facts;
    for (int slot = 0; slot < kMaxSlots; ++slot) {
        const Player::NubiPlayerBase* player = manager->getMatchPlayer(slot);
        if (!player) continue;
        ReplayPlayerFacts::Slot& s = facts.slots[slot];
        s.present = 1;
        s.finished = player->hasWon() ? 1 : 0;
        s.computer = player->isComputer() ? 1 : 0;
        // The set-deciding phase is tested first, because a plain win would otherwise give 1 and
        // hide it.
        s.endMark = player->getPhase() == Player::kPhaseWonFinal ? 2 : (s.finished ? 1 : 0);
        s.endValue = player->getPhase();
        s.team = player->getTeam();
        s.frame = player->getFrame();
        s.declaredFrame = player->getDeclaredFrame();
        if (const Manager::GameRecordA* record = manager->getGameRecordA(slot)) {
            s.maxChain = record->maxChain;
            s.maxPerStep = record->maxPerStep;
        }
    }
    if (networkManager && networkManager->matching) facts.matchingMode = networkManager->matching->modeValue();
    return facts;
}

Record* Record::instance() { return liveRecorder; }

Record::Record(TaskBase* owner) : ReplayBase(owner)
{
    // With zero players and no open game the stream refuses inputs and events until beginMatch
    // resets it for the real player count.
    stream.reset(0);
    recording = 1;
    for (int slot = 0; slot < kMaxSlots; ++slot) lastEvent[slot] = noEvent();
    liveRecorder = this;
    setFieldEventLog(this);
}

Record::~Record()
{
    // A newer recorder may have taken over either pointer while this one lived, so each is cleared
    // only if it still points here.
    if (liveRecorder == this) liveRecorder = nullptr;
    if (fieldEventLog() == this) setFieldEventLog(nullptr);
}

// ---------------------------------------------------------------------------------------
// Match and games
// ---------------------------------------------------------------------------------------

void Record::beginMatch()
{
    // Switches a recorder that stopped on an overflow back on; the stream's reset below clears its
    // own overflow mark.
    recording = 1;
    std::memset(&header, 0, sizeof header);
    stream.reset(matchSettings.playerCount);
    header.magic = kReplayMagic;
    header.version = kReplayVersion;
    header.sceneKind = static_cast<uint8_t>(matchSettings.sceneKind);
    header.rule = static_cast<uint8_t>(matchSettings.rule);
    // The loops over the slot tables rely on this count, so it is limited to the table size here.
    header.playerCount = static_cast<uint8_t>(std::clamp<int>(matchSettings.playerCount, 0, kMaxSlots));
    header.localSlot = matchSettings.localSlot;
    // Has to follow the assignment of header.rule, which decides whose options are stored.
    storeRuleOptions();
    header.gamesPerSet = managerInstance ? managerInstance->getGamesPerSet() : 1;
    header.networkKind = currentNetworkKind();
    startTime = sysWallClockSeconds();
    pauseStart = 0;
    paused = 0;
    pausedSeconds = 0;
    tagUsedMask = 0;
    tagCount = 0;
    std::memset(gameEndMarks, 0, sizeof gameEndMarks);
    evenMatch = 0;
    snapshotEntries();
    // The pointer leads into the recorder's own block, so the replay of an earlier match is
    // withdrawn before finish reuses that memory.
    replay = nullptr;
    replayBytes = 0;
    beginGame();
}

void Record::storeRuleOptions()
{
    if (header.rule == kRuleClassic) ruleOptionsToHeader(classicRuleOptions, header);
    else ruleOptionsToHeader(blazeRuleOptions, header);
    // A lead other than 0 is also what makes endGame store the declared frames.
    header.lead = NetPlay::isExchangeRunning() ? static_cast<uint8_t>(NetPlay::leadLimit()) : 0;
}

void Record::snapshotEntries()
{
    const int count = std::clamp<int>(matchSettings.playerCount, 0, kMaxSlots);
    // These are copies, so finish and the highlight tags see the values of this moment even if
    // matchSettings changes later.
    for (int slot = 0; slot < count; ++slot) {
        entries[slot] = matchSettings.entries[slot];
        if (managerInstance) entries[slot].setWins = managerInstance->getSetWins(slot);
    }
}

void Record::beginGame()
{
    // Event frames are stored relative to the slot's last event, so every game starts again from
    // frame 0.
    for (int slot = 0; slot < kMaxSlots; ++slot) {
        lastEvent[slot] = noEvent();
        lastEventFrame[slot] = 0;
    }
    if (!recording) return;
    // A game that does not fit turns recording off until the next beginMatch. The games counted
    // before it stay in the stream, and finish can still build a block from them.
    if (!stream.beginGame()) recording = 0;
}

void Record::setGameSeed(uint32_t seed) { stream.setGameSeed(seed); }

void Record::setHaltFrame(uint32_t frame) { stream.setHaltFrame(frame); }

void Record::recordInput(int slot, uint8_t value)
{
    // The result of appendInput can be ignored: a stream that runs out of chunks marks itself, and
    // the next call stops at this test.
    if (!recording || stream.overflowed()) return;
    stream.appendInput(slot, value);
}

void Record::logEvent(const FieldEventRecord& event)
{
    // A slot outside the match is a caller's fault; it must not index past the tables.
    if (event.slot < 0 || event.slot >= kMaxSlots) return;
    const int slot = event.slot;
    if (stream.overflowed()) {
        recording = 0;
    } else if (recording) {
        stream.appendEvent(packReplayEvent(event, lastEventFrame[slot]));
    }
    // A dropped event still moves the slot's last frame, so the next delta stays true.
    lastEventFrame[slot] = event.frame;
    lastEvent[slot] = event;
}

void Record::endGame() { endGame(gatherPlayerFacts()); }

void Record::endGame(const ReplayPlayerFacts& facts)
{
    // Without an open game nothing is counted, so a second call for the same game leaves gameCount
    // alone.
    if (stream.hasOpenGame()) {
        // Must run before the stream closes the game, because setDeclaredFrame writes only into an
        // open game's entry.
        if (header.lead != 0)
            for (int slot = 0; slot < header.playerCount; ++slot)
                if (facts.slots[slot].present) stream.setDeclaredFrame(slot, facts.slots[slot].declaredFrame);
        ++header.gameCount;
        stream.endGame();
    }
    // The game is even when all present players are over (4 or more) with the same value: 5 and 5
    // set evenMatch, 5 and 6 do not, nor do 3 and 3. Once set, it holds until the next beginMatch.
    bool allOver = false;
    bool allEqual = true;
    int32_t firstValue = 0;
    bool any = false;
    for (int slot = 0; slot < header.playerCount; ++slot) {
        const ReplayPlayerFacts::Slot& s = facts.slots[slot];
        if (!s.present) continue;
        // A later win replaces the mark and a game not won leaves it, so it tells of the slot's
        // latest win in the match.
        if (s.finished && !s.computer && s.endMark) gameEndMarks[slot] = s.endMark;
        if (!any) {
            firstValue = s.endValue;
            allOver = true;
            any = true;
        }
        if (s.endValue < 4) allOver = false;
        if (s.endValue != firstValue) allEqual = false;
    }
    if (any && allOver && allEqual) evenMatch = 1;
}

void Record::pauseBegin()
{
    // A repeated call must not move pauseStart, or the time already spent in the pause would count
    // as play.
    if (paused) return;
    paused = 1;
    pauseStart = sysWallClockSeconds();
}

void Record::pauseEnd()
{
    if (!paused) return;
    paused = 0;
    // The wall clock can be set back during a pause; a negative span then adds 0 instead of
    // lowering the total.
    pausedSeconds += std::max<int64_t>(0, sysWallClockSeconds() - pauseStart);
}

// ---------------------------------------------------------------------------------------
// Highlight tags
// ---------------------------------------------------------------------------------------

int Record::chooseHighlightTags(const ReplayPlayerFacts& facts, uint8_t* tags)
{
    const int count = header.playerCount;
    // Kind 2, a room with a room value, does not pass here, so such a match gets none of the
    // internet-only tags.
    const bool internet = header.networkKind == 1;
    const bool classic = header.rule == kRuleClassic;

    auto every = [&](auto condition) {
        // The loop below would otherwise report success for a match without players.
        if (count == 0) return false;
        for (int slot = 0; slot < count; ++slot)
            if (!condition(entries[slot])) return false;
        return true;
    };
    auto human = [&](int minChain, int minPeak, uint32_t blazeFrames) {
        // Outside the classic rule only the frame counter of slot 0 decides, and the chain and
        // peak limits are not looked at.
        if (!classic) return facts.slots[0].frame >= blazeFrames;
        for (int slot = 0; slot < count; ++slot) {
            const ReplayPlayerFacts::Slot& s = facts.slots[slot];
            if (s.present && !s.computer && (s.maxChain >= minChain || s.maxPerStep >= minPeak)) return true;
        }
        return false;
    };
    auto anyMark = [&](uint8_t mark) {
        for (int slot = 0; slot < count; ++slot)
            if (gameEndMarks[slot] == mark) return true;
        return false;
    };
    auto rankingGap = [&]() {
        int first = -1;
        for (int slot = 0; slot < count && first < 0; ++slot)
            if (facts.slots[slot].present && facts.slots[slot].finished) first = slot;
        if (first < 0) return false;
        // One other slot at least 1000 lower is enough: 2500 against 1500 holds, against 1501 it
        // does not. The sum is made in 64 bits so that a large value cannot wrap.
        const int64_t own = entries[first].rankingValueA;
        for (int slot = 0; slot < count; ++slot)
            if (slot != first && own >= int64_t(entries[slot].rankingValueA) + 1000) return true;
        return false;
    };
    auto evenAmongHumans = [&]() {
        if (!evenMatch) return false;
        // evenMatch may stem from any game of the match, while this looks at the facts passed in:
        // one finished computer player rules the tag out.
        for (int slot = 0; slot < count; ++slot)
            if (facts.slots[slot].present && facts.slots[slot].finished && facts.slots[slot].computer) return false;
        return true;
    };

    struct Candidate {
        uint8_t tag;
        uint8_t group;
        bool internetOnly;
    };
    // Tried from top to bottom. The groups are the bits 1, 2, 4 and 8 of tagUsedMask, and each
    // gives at most one tag, so a match gets four at most. In a local classic match whose best
    // human chain is 12 and peak 30, tag 4 fails (13 or 50), tag 6 holds (11), and tag 10 is then
    // skipped because group 2 is taken.
    static constexpr Candidate kCandidates[11] = {
        {1, 1, true}, {2, 1, true}, {3, 1, true}, {4, 2, false}, {5, 2, true}, {6, 2, false},
        {7, 4, false}, {8, 4, false}, {9, 4, false}, {10, 2, false}, {11, 8, true},
    };
    tagUsedMask = 0;
    tagCount = 0;
    for (const Candidate& c : kCandidates) {
        if (c.internetOnly && !internet) continue;
        if (tagUsedMask & c.group) continue;
        bool holds = false;
        switch (c.tag) {
        // The range 1 to 10 lies inside tag 2's 1 to 100, so this tag has to be tried first. A
        // single entry at 0 fails both.
        case 1: holds = every([](const MatchEntry& e) { return e.rankingValueA >= 1 && e.rankingValueA <= 10; }); break;
        case 2: holds = every([](const MatchEntry& e) { return e.rankingValueA >= 1 && e.rankingValueA <= 100; }); break;
        case 3:
            holds = every([](const MatchEntry& e) {
                return e.rankingValueB >= 1 && e.rankingValueB <= 100 && e.homeRegion != 0;
            });
            break;
        case 4: holds = human(13, 50, 25200); break;
        case 5: holds = rankingGap(); break;
        case 6: holds = human(11, 45, 21600); break;
        case 7: holds = anyMark(2); break;
        case 8: holds = evenAmongHumans(); break;
        case 9: holds = anyMark(1); break;
        case 10: holds = human(10, 40, 18000); break;
        case 11: holds = facts.matchingMode == 1; break;
        default: break;
        }
        if (!holds) continue;
        tagUsedMask |= c.group;
        tagList[tagCount++] = c.tag;
    }
    // The caller's array must have room for the chosen tags; with null the choice is kept in the
    // members only.
    if (tags) std::memcpy(tags, tagList, tagCount);
    return tagCount;
}

// ---------------------------------------------------------------------------------------
// Building the block
// ---------------------------------------------------------------------------------------

void Record::finish() { finish(gatherPlayerFacts()); }

void Record::finish(const ReplayPlayerFacts& facts)
{
    // Closes a game that is still open without counting it. Only endGame raises gameCount, so such
    // a game is left out of the block.
    stream.endGame();
    if (header.gameCount == 0) return;
    std::memset(block, 0, sizeof block);
    replay = block;
    replayBytes = kReplayBytes;

    // The winning team: the first finished player's (slot order); none in endless play.
    int winnerTeam = -1;
    if (header.sceneKind != SceneKind::Endless)
        for (int slot = 0; slot < header.playerCount && winnerTeam < 0; ++slot)
            if (facts.slots[slot].present && facts.slots[slot].finished) winnerTeam = facts.slots[slot].team;

    ReplaySlotBlock slots[kMaxSlots]{};
    for (int slot = 0; slot < header.playerCount; ++slot) {
        const uint8_t rosterSlot = header.sceneKind == SceneKind::Roster ? matchRoster.slotTable[slot] : uint8_t(slot);
        // Goes by team, so teammates of the winner who did not finish themselves are marked as
        // well.
        const bool onWinner = winnerTeam >= 0 && facts.slots[slot].present && facts.slots[slot].team == winnerTeam;
        entryToPlayerBlock(entries[slot], rosterSlot, onWinner, header.players[slot]);
        entryToSlotBlock(entries[slot], slots[slot]);
    }

    // Ends a pause that is still running so that its time is subtracted too. A start at 1000, 20
    // seconds of pause and a finish at 1100 give 80; longer matches stop at 65535, the most 16
    // bits hold.
    pauseEnd();
    const int64_t elapsed = sysWallClockSeconds() - startTime - pausedSeconds;
    header.duration = static_cast<uint16_t>(std::clamp<int64_t>(elapsed, 0, 65535));

    uint8_t tags[11] = {};
    const int tagsChosen = chooseHighlightTags(facts, tags);
    // Only the first two chosen tags, in trying order, reach the header; 0 fills an unused place.
    header.tags[0] = tagsChosen > 0 ? tags[0] : 0;
    header.tags[1] = tagsChosen > 1 ? tags[1] : 0;

    header.protection = 0;
    header.clockMs = static_cast<uint32_t>(msClock());
    // Called for its effect on randState, whose upper 16 bits are stored next; the returned number
    // is not used.
    randNext(0);
    header.randomValue = static_cast<uint16_t>(randState >> 16);
    SysDateTime now;
    sysLocalTime(&now);
    // Keeps the last two digits only: 2031 becomes 31.
    header.year = static_cast<uint16_t>(now.year % 100);
    header.month = static_cast<uint8_t>(now.month);
    header.day = static_cast<uint8_t>(now.day);
    header.hour = static_cast<uint8_t>(now.hour);
    header.minute = static_cast<uint8_t>(now.minute);

    // The header is copied after its last field is set, since later changes would not reach the
    // block. Bytes that none of the three parts write stay 0 from the clearing above.
    std::memcpy(block, &header, sizeof header);
    std::memcpy(block + kSlotBlocksOffset, slots, sizeof slots);
    stream.serialise(block + kGameAreaOffset, header.gameCount);
}

} // namespace Nubi::Replay
