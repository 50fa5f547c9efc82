// The replay recorder: what it writes for inputs, events and games, how it behaves when its
// store runs out, the highlight tags and the header it builds at the end of a match.

#include "MatchFixture.h"

#include "formats/ReplayReader.h"
#include "match/HeadlessMatch.h"
#include "match/ReplayRecord.h"
#include "online/MatchSettings.h"
#include "platform/SysTime.h"
#include "rules/MatchServices.h"
#include "runtime/SceneId.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

namespace replay_record_test {

namespace {

using namespace Nubi::Replay;
using Bytes = std::vector<uint8_t>;

// Each test gets the same two-player versus match in the global matchSettings and a stopped wall
// clock. A test that needs other settings changes the global before it calls beginMatch. The
// recorder is a local of the test, so it is destroyed before TearDown puts the settings back.
class ReplayRecordTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        savedSettings = matchSettings;
        // Whatever SetUp does not name stays zero, so no value left in the global by an earlier
        // test can reach a recorded header.
        std::memset(&matchSettings, 0, sizeof matchSettings);
        matchSettings.sceneKind = SceneKind::Versus;
        matchSettings.rule = 1;
        matchSettings.playerCount = 2;
        for (int i = 0; i < 2; ++i) {
            matchSettings.entries[i].name[0] = char16_t(u'A' + i);
            matchSettings.entries[i].character = i + 1;
            // The slot number doubles as the team: slot 0 is on team 0 and slot 1 on team 1, which
            // makes the two players opponents.
            matchSettings.entries[i].slotFlags = static_cast<uint16_t>(i << kSlotTeamShift);
        }
        // 2026-12-12 18:30:00 local (UTC).
        sysTimeTestSetWallClock(1797100200, 0);
    }
    // Both the clock and the settings are process-wide, so leaving either changed would carry over
    // into later tests.
    void TearDown() override
    {
        sysTimeTestClearWallClock();
        matchSettings = savedSettings;
    }

    // Builds end-of-game facts in which every slot has its own team. The winner gets mark 1 and
    // end value 4, the others mark 0 and end value 6. A winner of -1 matches no slot, so nobody
    // has finished.
    static ReplayPlayerFacts facts(int players, int winner)
    {
        ReplayPlayerFacts f;
        for (int s = 0; s < players; ++s) {
            f.slots[s].present = 1;
            f.slots[s].team = s;
            f.slots[s].finished = s == winner;
            f.slots[s].endMark = s == winner ? 1 : 0;
            f.slots[s].endValue = s == winner ? 4 : 6;
        }
        return f;
    }

    // Parses the finished block with the real reader. The check is an EXPECT because ASSERT macros
    // need a function returning void; a failed read therefore still returns a dump, and callers
    // assert the number of games before they index it.
    static Formats::ReplayDump read(const Record& r)
    {
        Formats::ReplayDump dump;
        std::string error;
        EXPECT_TRUE(Formats::readReplay(r.replayData(), r.replaySize(), dump, &error)) << error;
        return dump;
    }

    MatchSettings savedSettings{};
};

TEST_F(ReplayRecordTest, OneGameWithoutEventsHasOnlyTheMarker)
{
    Record r(nullptr);
    // Constructing the recorder is enough to make it the current instance; no match has begun yet.
    EXPECT_EQ(Record::instance(), &r);
    r.beginMatch();
    r.setGameSeed(0xCAFEF00D);
    for (int f = 0; f < 10; ++f) {
        // Slot 0 holds one value for all ten frames while slot 1 changes on each frame, which
        // gives the shortest and the longest encoding of the same stretch.
        r.recordInput(0, 1);
        r.recordInput(1, uint8_t(f));
    }
    r.endGame(facts(2, 0));
    r.finish(facts(2, 0));
    ASSERT_NE(r.replayData(), nullptr);
    ASSERT_EQ(r.replaySize(), kReplayBytes);
    const uint8_t* b = r.replayData();
    ASSERT_EQ(validateReplay(b, kReplayBytes), ReplayCheck::Ok);

    ReplayHeader h;
    std::memcpy(&h, b, sizeof h);
    EXPECT_EQ(h.gameCount, 1);
    ReplayGameEntry e;
    std::memcpy(&e, b + kGameAreaOffset, sizeof e);
    EXPECT_EQ(e.seed, 0xCAFEF00Du);
    // The streams follow the one entry directly.
    EXPECT_EQ(e.streamOffset[0], 64u);
    // Ten equal frames shrink to one run of two bytes. Slot 1 never repeats a value, so its ten
    // frames take ten single bytes, starting at 64 + 2 = 66.
    EXPECT_EQ(e.streamLength[0], 2u);
    EXPECT_EQ(e.streamOffset[1], 66u);
    EXPECT_EQ(e.streamLength[1], 10u);
    EXPECT_EQ(e.streamLength[2], 0u);
    // The high bit on the value 1 says that a count byte follows, and the count holds the frames
    // after the first: 1 + 9 = 10.
    const uint8_t slot0[] = {0x81, 9};
    EXPECT_EQ(std::memcmp(b + kGameAreaOffset + 64, slot0, 2), 0);
    // The event region is the marker {0, 7} in the last 4 bytes.
    EXPECT_EQ(e.eventBytes, 4u);
    const uint8_t marker[] = {0, 0, 7, 0};
    EXPECT_EQ(std::memcmp(b + kReplayBytes - 4, marker, 4), 0);
    // Finishing a match does not unregister the recorder, so its block can still be reached
    // through the instance.
    EXPECT_EQ(Record::instance(), &r);
}

// A network match keeps the lead the host's rule options brought (they come after the match
// began) and the frames its winners were declared on; a single cabinet's match keeps neither,
// so its replay plays by the single cabinet's rules.
TEST_F(ReplayRecordTest, ANetworkMatchKeepsItsLeadAndDeclaredFramesASingleCabinetsNeither)
{
    struct Case { const char* what; bool network; uint32_t lead; uint8_t expectedLead; uint32_t expectedDeclared; };
    const Case cases[] = {
        {"network match", true, 45, 45, 321},
        {"single cabinet", false, 45, 0, 0},
    };
    for (const Case& c : cases) {
        // The exchange must be running before beginMatch, while the lead limit arrives only
        // afterwards. The call to storeRuleOptions is what brings the later value into the header.
        Nubi::NetPlay::setExchangeRunning(c.network);
        Record r(nullptr);
        r.beginMatch();
        Nubi::NetPlay::setLeadLimit(c.lead);
        r.storeRuleOptions();
        ReplayPlayerFacts f = facts(2, 0);
        // Both cases are handed the same declared frame and the same lead of 45, so a zero in the
        // single cabinet's block shows that the recorder dropped the value, not that it was
        // missing.
        f.slots[0].declaredFrame = 321;
        r.endGame(f);
        r.finish(f);
        // The network globals go back to their defaults before the first ASSERT, since a failing
        // ASSERT leaves the test at once and would leave them set for the tests after it.
        Nubi::NetPlay::setExchangeRunning(false);
        Nubi::NetPlay::setLeadLimit(0);
        ASSERT_NE(r.replayData(), nullptr) << c.what;
        ASSERT_EQ(validateReplay(r.replayData(), kReplayBytes), ReplayCheck::Ok) << c.what;
        ReplayHeader h;
        std::memcpy(&h, r.replayData(), sizeof h);
        EXPECT_EQ(h.lead, c.expectedLead) << c.what;
        ReplayGameEntry e;
        std::memcpy(&e, r.replayData() + kGameAreaOffset, sizeof e);
        EXPECT_EQ(e.declaredFrame[0], c.expectedDeclared) << c.what;
        EXPECT_EQ(e.declaredFrame[1], 0u) << c.what << ": the loser was never declared";
    }
}

TEST_F(ReplayRecordTest, ThreeHundredIdleFramesAndAFullCountStartANewRun)
{
    Record r(nullptr);
    r.beginMatch();
    for (int f = 0; f < 300; ++f) r.recordInput(0, 0);
    r.endGame(facts(2, 0));
    r.finish(facts(2, 0));
    const Formats::ReplayDump d = read(r);
    ASSERT_EQ(d.games.size(), 1u);
    const uint8_t* stream = r.replayData() + kGameAreaOffset + d.games[0].entry.streamOffset[0];
    ASSERT_EQ(d.games[0].entry.streamLength[0], 4u);
    // A count byte reaches 255 at most, so one run covers 256 frames. The 300 idle frames become
    // 256 + 44, written as counts 255 and 43. Idle input is value 0, hence the bare high bit 0x80.
    EXPECT_EQ(Bytes(stream, stream + 4), (Bytes{0x80, 255, 0x80, 43}));
}

TEST_F(ReplayRecordTest, InputsAndEventsOfSeveralGamesReadBackExactly)
{
    matchSettings.playerCount = 3;
    Record r(nullptr);
    r.beginMatch();
    std::mt19937 rng(7);
    std::vector<std::vector<uint8_t>> inputs[3];
    std::vector<std::vector<ReplayEventFields>> expectedEvents;
    for (int g = 0; g < 3; ++g) {
        // The first game is opened by beginMatch; only the later ones need beginGame.
        if (g > 0) r.beginGame();
        r.setGameSeed(uint32_t(1000 + g));
        // Only the middle game gets a halt frame, so the zeros expected for games 0 and 2 show
        // that it neither leaks backwards nor stays set for the next game.
        if (g == 1) r.setHaltFrame(4321);
        std::vector<ReplayEventFields> events;
        // Mirrors the recorder's own bookkeeping: the frame of each slot's previous event, back to
        // zero for every game.
        int64_t last[3] = {};
        for (int s = 0; s < 3; ++s) inputs[s].emplace_back();
        for (int frame = 0; frame < 900; ++frame) {
            for (int s = 0; s < 3; ++s) {
                // Long holds and quick changes, as a player's commands go.
                const uint8_t v = (rng() % 8 == 0) ? uint8_t(rng() & 0x7F) : (inputs[s].back().empty() ? 0 : inputs[s].back().back());
                inputs[s].back().push_back(v);
                r.recordInput(s, v);
            }
            // Hits frames 5, 102, 199 and so on up to 878, ten events a game. As 97 leaves
            // remainder 1 when divided by 3, the slot moves on by one each time: 2, 0, 1, 2. A
            // slot's events are thus 291 frames apart after its first.
            if (frame % 97 == 5) {
                const int slot = frame % 3;
                const FieldEventRecord ev{frame, frame - 20, slot, frame * 3, frame % 9, 0x0B, frame % 8};
                r.logEvent(ev);
                // The expected fields go through the same packing as the recorded ones, so
                // rounding or clipping by the packed format affects both sides alike. What is
                // tested is that the events are stored and read back in order.
                events.push_back(unpackReplayEvent(packReplayEvent(ev, last[slot])));
                last[slot] = frame;
            }
        }
        expectedEvents.push_back(events);
        r.endGame(facts(3, g % 3));
    }
    r.finish(facts(3, 2));
    const Formats::ReplayDump d = read(r);
    ASSERT_EQ(d.games.size(), 3u);
    for (int g = 0; g < 3; ++g) {
        EXPECT_EQ(d.games[g].entry.seed, uint32_t(1000 + g));
        EXPECT_EQ(d.games[g].entry.haltFrame, g == 1 ? 4321u : 0u);
        for (int s = 0; s < 3; ++s) {
            // Trailing zero frames need no bytes: the stream may stop before them.
            std::vector<uint8_t> got = d.games[g].frames[s];
            // Resizing pads a stream that stopped early with idle frames up to the 900 that were
            // fed in.
            got.resize(inputs[s][g].size(), 0);
            EXPECT_EQ(got, inputs[s][g]) << "game " << g << " slot " << s;
        }
        ASSERT_EQ(d.games[g].events.size(), expectedEvents[g].size());
        for (size_t i = 0; i < expectedEvents[g].size(); ++i) {
            const ReplayEventFields f = unpackReplayEvent(d.games[g].events[i]);
            EXPECT_EQ(f.delta, expectedEvents[g][i].delta);
            EXPECT_EQ(f.slot, expectedEvents[g][i].slot);
            EXPECT_EQ(f.kind, expectedEvents[g][i].kind);
            EXPECT_EQ(f.value, expectedEvents[g][i].value);
            // Checked against a fixed number, independent of the packing helper: each event's
            // second field lies 20 frames before its first, and the packed time counts in units of
            // 8 frames, so 20 / 8 gives 2.
            EXPECT_EQ(f.pieceTime, 20u / 8);
        }
    }
}

TEST_F(ReplayRecordTest, EventDeltasCountPerSlotFromTheGameStart)
{
    Record r(nullptr);
    r.beginMatch();
    EXPECT_EQ(r.getLastEvent(0).kind, kEventKindNone);
    r.logEvent({100, 0, 0, 0, 0, 0, 1});
    r.logEvent({150, 0, 1, 0, 0, 0, 1});
    r.logEvent({9300, 0, 0, 0, 0, 0, 1});
    r.logEvent({9310, 0, 0, 0, 0, 0, 1});
    // A slot outside the match is ignored, not indexed.
    r.logEvent({10, 0, 7, 0, 0, 0, 1});
    r.logEvent({10, 0, -1, 0, 0, 0, 1});
    // The two events with slots 7 and -1 must also leave the valid slots' last event alone.
    EXPECT_EQ(r.getLastEvent(0).frame, 9310);
    r.endGame(facts(2, 0));
    r.beginGame();
    EXPECT_EQ(r.getLastEvent(0).kind, kEventKindNone);
    r.logEvent({40, 0, 0, 0, 0, 0, 2});
    r.endGame(facts(2, 0));
    r.finish(facts(2, 0));
    const Formats::ReplayDump d = read(r);
    ASSERT_EQ(d.games.size(), 2u);
    std::vector<uint32_t> deltas;
    for (uint64_t w : d.games[0].events) deltas.push_back(unpackReplayEvent(w).delta);
    // Slot 1's 150 counts from the game start, not from slot 0's event at 100. The gap 9300 - 100
    // = 9200 is capped at 8191, yet the next delta is 9310 - 9300 = 10, so the recorder remembers
    // the true frame and not the capped one.
    EXPECT_EQ(deltas, (std::vector<uint32_t>{100, 150, 8191, 10}));
    ASSERT_EQ(d.games[1].events.size(), 1u);
    // The last frame of game one was 9310; a delta of 40 shows that counting restarted from zero.
    EXPECT_EQ(unpackReplayEvent(d.games[1].events[0]).delta, 40u);
}

TEST_F(ReplayRecordTest, RunningOutOfRoomStopsRecordingAndStillBuildsAValidBlock)
{
    matchSettings.playerCount = 4;
    Record r(nullptr);
    r.beginMatch();
    std::mt19937 rng(3);
    int frames = 0;
    // The frame limit only keeps the test from looping forever should the recorder never report
    // that it is full.
    while (r.isRecording() && frames < 200000) {
        // Random 7-bit values rarely repeat, so runs hardly ever form and the store fills at close
        // to one byte per slot and frame.
        for (int s = 0; s < 4; ++s) r.recordInput(s, uint8_t(rng() & 0x7F));
        ++frames;
    }
    EXPECT_FALSE(r.isRecording());
    EXPECT_TRUE(r.hasFailed());
    // Events after the overflow are not stored and clear the recording flag.
    r.logEvent({frames, 0, 0, 5, 0, 0, 1});
    // The last event is remembered even when there is no room to store it, so getLastEvent must
    // not be read as proof that an event is in the block.
    EXPECT_EQ(r.getLastEvent(0).value, 5);
    r.endGame(facts(4, 0));
    r.beginGame();  // no room for another game
    r.endGame(facts(4, 0));
    r.finish(facts(4, 0));
    ASSERT_NE(r.replayData(), nullptr);
    const Formats::ReplayDump d = read(r);
    // The beginGame after the overflow adds nothing: the block keeps the one game, with the inputs
    // recorded up to the point where room ran out.
    ASSERT_EQ(d.games.size(), 1u);
    EXPECT_GT(d.games[0].frames[0].size(), 5000u);
    EXPECT_TRUE(d.games[0].events.empty());
}

TEST_F(ReplayRecordTest, EventsThatDoNotFitAreDroppedWithoutStoppingTheRecording)
{
    matchSettings.playerCount = 1;
    Record r(nullptr);
    r.beginMatch();
    // Far more events than fit, all in one slot. Unlike an input that finds no room, a dropped
    // event neither marks the recorder as failed nor stops it.
    for (int i = 0; i < 12000; ++i) r.logEvent({i, i, 0, i, 0, 0, 3});
    EXPECT_FALSE(r.hasFailed());
    EXPECT_TRUE(r.isRecording());
    const int stored = r.getStream().eventCount(0);
    EXPECT_GT(stored, 11000);
    EXPECT_LT(stored, 12000);
    // The slot's last frame moved with the dropped events.
    EXPECT_EQ(r.getLastEvent(0).frame, 11999);
    // An input after the drops is still accepted, and the block must pass validation with its
    // event area full.
    r.recordInput(0, 1);
    r.endGame(facts(1, 0));
    r.finish(facts(1, 0));
    EXPECT_EQ(validateReplay(r.replayData(), r.replaySize()), ReplayCheck::Ok);
}

// Only games closed by endGame count. With none, finish leaves the data pointer null and the size
// zero, which callers have to check before reading the block.
TEST_F(ReplayRecordTest, NothingIsBuiltWithoutAGame)
{
    Record r(nullptr);
    r.beginMatch();
    r.finish(facts(2, 0));  // the game was never ended
    EXPECT_EQ(r.replayData(), nullptr);
    EXPECT_EQ(r.replaySize(), 0u);
}

TEST_F(ReplayRecordTest, HeaderCarriesSettingsWinnerDurationAndDate)
{
    matchSettings.sceneKind = SceneKind::Roster;
    matchSettings.playerCount = 3;
    matchSettings.localSlot = 1;
    matchSettings.entries[2].slotFlags = static_cast<uint16_t>(0 << kSlotTeamShift);
    // The roster table is global and not part of what the fixture restores, so the test keeps its
    // own copy and writes it back after finish.
    const uint8_t savedTable[4] = {matchRoster.slotTable[0], matchRoster.slotTable[1], matchRoster.slotTable[2], matchRoster.slotTable[3]};
    matchRoster.slotTable[0] = 5;
    matchRoster.slotTable[1] = 7;
    matchRoster.slotTable[2] = 2;
    Record r(nullptr);
    r.beginMatch();
    r.getHeader().musicIndex = 12;
    sysTimeTestSetWallClock(1797100200 + 100, 0);
    r.pauseBegin();
    sysTimeTestSetWallClock(1797100200 + 120, 0);
    r.pauseBegin();  // already paused: the pause still counts from +100
    sysTimeTestSetWallClock(1797100200 + 130, 0);
    r.pauseEnd();
    // A second pauseEnd must change nothing, just as the second pauseBegin did; subtracting the
    // pause twice would shorten the duration.
    r.pauseEnd();
    sysTimeTestSetWallClock(1797100200 + 200, 0);
    r.endGame(facts(3, 2));
    ReplayPlayerFacts f = facts(3, 2);
    // Only the facts given to finish carry this change, while endGame saw slot 0 on team 0. The
    // winning team in the header therefore follows the facts passed to finish.
    f.slots[0].team = 2;  // slot 0 plays on the winner's team
    r.finish(f);
    std::memcpy(&matchRoster.slotTable, savedTable, 4);

    ReplayHeader h;
    std::memcpy(&h, r.replayData(), sizeof h);
    EXPECT_EQ(h.magic, kReplayMagic);
    EXPECT_EQ(h.version, kReplayVersion);
    EXPECT_EQ(h.sceneKind, SceneKind::Roster);
    EXPECT_EQ(h.rule, 1);
    EXPECT_EQ(h.playerCount, 3);
    EXPECT_EQ(h.localSlot, 1);
    // 200 s from start to end less the pause from +100 to +130 gives 170.
    EXPECT_EQ(h.duration, 170);
    EXPECT_EQ(h.musicIndex, 12u);
    // The year is stored as an offset from 2000.
    EXPECT_EQ(h.year, 26);
    EXPECT_EQ(h.month, 12);
    EXPECT_EQ(h.day, 12);
    EXPECT_EQ(h.hour, 18);
    EXPECT_EQ(h.minute, 33);  // saved 200 s after the start
    EXPECT_EQ(h.players[0].winnerTeam, 1);
    EXPECT_EQ(h.players[1].winnerTeam, 0);
    EXPECT_EQ(h.players[2].winnerTeam, 1);
    // The flag tells a real roster slot from an unused entry: player 3 is outside this
    // three-player match and keeps a plain 0.
    EXPECT_EQ(h.players[0].rosterSlot, 5 | kRosterSlotValid);
    EXPECT_EQ(h.players[1].rosterSlot, 7 | kRosterSlotValid);
    EXPECT_EQ(h.players[1].name[0], u'B');
    EXPECT_EQ(h.players[3].rosterSlot, 0);
}

TEST_F(ReplayRecordTest, EndlessPlayHasNoWinningTeam)
{
    matchSettings.sceneKind = SceneKind::Endless;
    Record r(nullptr);
    r.beginMatch();
    r.endGame(facts(2, 0));
    r.finish(facts(2, 0));
    ReplayHeader h;
    std::memcpy(&h, r.replayData(), sizeof h);
    // Slot 0 did finish as the winner in these facts, so the zero comes from the scene kind alone.
    EXPECT_EQ(h.players[0].winnerTeam, 0);
    EXPECT_EQ(h.players[1].winnerTeam, 0);
}

TEST_F(ReplayRecordTest, EndMarksAndTheEvenMatch)
{
    Record r(nullptr);
    r.beginMatch();
    ReplayPlayerFacts f = facts(2, 1);
    f.slots[1].endMark = 2;
    r.endGame(f);
    EXPECT_EQ(r.getGameEndMark(1), 2);
    EXPECT_EQ(r.getGameEndMark(0), 0);
    EXPECT_FALSE(r.isEvenMatch());
    // A computer's win leaves no mark.
    r.beginGame();
    f = facts(2, 0);
    // The facts still give slot 0 mark 1 as the winner; the recorder is what turns it into 0 for a
    // computer.
    f.slots[0].computer = 1;
    r.endGame(f);
    EXPECT_EQ(r.getGameEndMark(0), 0);
    // Both players over with the same end value: an even match.
    r.beginGame();
    // With no winner neither slot is finished, and equal end values then make the match even. In
    // the first game the values were 4 and 6 with a winner, so it was not.
    f = facts(2, -1);
    f.slots[0].endValue = f.slots[1].endValue = 6;
    r.endGame(f);
    EXPECT_TRUE(r.isEvenMatch());
    EXPECT_EQ(r.getHeader().gameCount, 3);
}

TEST_F(ReplayRecordTest, HighlightTagsTakeOnePerGroupInOrder)
{
    // Each case starts from a two-player game won by slot 0 and lets setup change only the facts
    // it is about. The expected tags are in the order the recorder returns them.
    struct Case {
        const char* what;
        int rule;
        int network;
        void (*setup)(ReplayPlayerFacts&);
        std::vector<uint8_t> tags;
    };
    // The plain win gets tag 9, and the set-deciding win and the even match get 7 or 8 in its
    // place. Tag 4 depends on the rule: a chain of 13 earns it under rule 1, 25,200 frames under
    // rule 0.
    const Case cases[] = {
        {"nothing special", 1, 0, [](ReplayPlayerFacts&) {}, {9}},
        {"long classic chain", 1, 0, [](ReplayPlayerFacts& f) { f.slots[0].maxChain = 13; }, {4, 9}},
        {"chain of 11 by a human", 1, 0, [](ReplayPlayerFacts& f) { f.slots[1].maxChain = 11; }, {6, 9}},
        {"peak of 40", 1, 0, [](ReplayPlayerFacts& f) { f.slots[1].maxPerStep = 40; }, {9, 10}},
        {"computers' chains do not count", 1, 0, [](ReplayPlayerFacts& f) { f.slots[1].maxChain = 19; f.slots[1].computer = 1; }, {9}},
        {"long Blaze game", 0, 0, [](ReplayPlayerFacts& f) { f.slots[0].frame = 25200; }, {4, 9}},
        {"Blaze game of 18,000 frames", 0, 0, [](ReplayPlayerFacts& f) { f.slots[0].frame = 18000; }, {9, 10}},
        {"internet top ten with a special room", 1, 1, [](ReplayPlayerFacts& f) { f.matchingMode = 1; }, {1, 9, 11}},
        {"special room only counts online", 1, 0, [](ReplayPlayerFacts& f) { f.matchingMode = 1; }, {9}},
        {"the set-deciding win", 1, 0, [](ReplayPlayerFacts& f) { f.slots[0].endMark = 2; }, {7}},
        {"an even match", 1, 0, [](ReplayPlayerFacts& f) {
             // Takes back the win that the common facts gave slot 0, since a match with a winner
             // would not count as even.
             f.slots[0].finished = 0;
             f.slots[0].endMark = 0;
             f.slots[0].endValue = f.slots[1].endValue = 6;
         }, {8}},
    };
    for (const Case& c : cases) {
        matchSettings.rule = c.rule;
        // A fresh recorder for each case keeps marks and games of the previous one out of the
        // choice.
        Record r(nullptr);
        r.beginMatch();
        r.getHeader().networkKind = static_cast<uint8_t>(c.network);
        // Ranks 3 and 4 are present in every case, but only the network case gets tag 1 from them;
        // offline rows show that they are ignored.
        for (int s = 0; s < 2; ++s) const_cast<MatchEntry&>(r.getEntry(s)).rankingValueA = uint32_t(3 + s);
        ReplayPlayerFacts f = facts(2, 0);
        c.setup(f);
        r.endGame(f);
        uint8_t tags[11] = {};
        const int n = r.chooseHighlightTags(f, tags);
        EXPECT_EQ(std::vector<uint8_t>(tags, tags + n), c.tags) << c.what;
    }
}

TEST_F(ReplayRecordTest, RankingTagsOfAnInternetMatch)
{
    Record r(nullptr);
    r.beginMatch();
    // Set directly in the header after beginMatch, so no network session is needed. No game is
    // ended here, and the lists below hold ranking tags without the 9 seen in the table above.
    r.getHeader().networkKind = 1;
    auto& a = const_cast<MatchEntry&>(r.getEntry(0));
    auto& b = const_cast<MatchEntry&>(r.getEntry(1));
    ReplayPlayerFacts f = facts(2, 0);
    uint8_t tags[11];

    a.rankingValueA = 50;
    b.rankingValueA = 90;
    EXPECT_EQ(r.chooseHighlightTags(f, tags), 1);
    EXPECT_EQ(tags[0], 2);

    a.rankingValueA = 1500;
    b.rankingValueA = 400;
    a.rankingValueB = 10;
    b.rankingValueB = 20;
    a.homeRegion = 3;
    b.homeRegion = 40;
    // An ASSERT, because the array starts uninitialised and only the returned number of tags may
    // be read.
    ASSERT_EQ(r.chooseHighlightTags(f, tags), 2);
    EXPECT_EQ(tags[0], 3);
    EXPECT_EQ(tags[1], 5);  // the winner ranks 1,100 below its opponent
}

// Fields log their events into a live recorder while a whole match runs.
TEST_F(ReplayRecordTest, FieldsOfAComputerMatchLogChainEvents)
{
    matchSettings.playerCount = 2;
    Record r(nullptr);
    r.beginMatch();
    // The recorder is not passed to the match through this configuration; being alive while the
    // match runs is what lets the fields log into it.
    Nubi::HeadlessMatch::Config c;
    c.rule = 1;
    c.players = 2;
    c.computers = 2;
    c.seed = 4242;
    // One game per set keeps all events in the single game that the test ends and reads.
    c.gamesPerSet = 1;
    c.comLevels[0] = 9;
    c.comLevels[1] = 7;
    // 14,400 frames at most, so two computers that never finish cannot hang the test.
    c.frameLimit = 60 * 60 * 4;
    const Nubi::HeadlessMatch::Result result = Nubi::HeadlessMatch::run(c);
    ASSERT_GE(result.players.size(), 2u);
    // These facts are invented and need not name the real winner; the checks below look only at
    // the logged events.
    r.endGame(facts(2, 0));
    r.finish(facts(2, 0));
    const Formats::ReplayDump d = read(r);
    ASSERT_EQ(d.games.size(), 1u);
    int firstLinks[2] = {}, chainEnds[2] = {};
    int garbageDrops = 0;
    uint32_t maxChain[2] = {};
    for (uint64_t w : d.games[0].events) {
        const ReplayEventFields f = unpackReplayEvent(w);
        // Guards the two-element counters, which are indexed by the slot read from the block.
        ASSERT_LT(f.slot, 2u);
        if (f.kind == 4) ++garbageDrops;
        if (f.kind == 0) ++firstLinks[f.slot];
        if (f.kind == 1) {
            ++chainEnds[f.slot];
            maxChain[f.slot] = std::max(maxChain[f.slot], f.chainCount);
        }
    }
    for (int s = 0; s < 2; ++s) {
        EXPECT_GT(firstLinks[s], 0) << s;
        // Every chain that started ends (the last may be cut by the game's end).
        EXPECT_LE(chainEnds[s], firstLinks[s]) << s;
        EXPECT_GE(chainEnds[s], firstLinks[s] - 1) << s;
        // Compares the longest chain in the log with the one the match itself reports, two
        // separate paths to the same number.
        EXPECT_EQ(int(maxChain[s]), result.players[size_t(s)].maxChain) << s;
    }
    // The chains sent garbage, and the garbage that fell was logged too.
    EXPECT_GT(garbageDrops, 0);
}

} // namespace

// ---------------------------------------------------------------------------------------
// With a live match manager
// ---------------------------------------------------------------------------------------

namespace {

// Uses a real match manager, so that the recorder and the facts can draw on a live match instead
// of hand-made values.
class ReplayRecordManagerTest : public ManagerFixture {};

TEST_F(ReplayRecordManagerTest, HaltFrameSettingsAndPlayerFactsComeFromTheMatch)
{
    build(2);
    // Set before beginMatch, which copies the players' set wins into the recorder's entries.
    manager->setSetWins(1, 3);
    Record r(nullptr);
    r.beginMatch();
    EXPECT_EQ(r.getHeader().gamesPerSet, 1);
    EXPECT_EQ(r.getEntry(1).setWins, 3);
    const uint32_t seed = manager->getSeed();
    r.setGameSeed(seed);
    manager->setHaltFrame(1234);
    // The recorder's own setHaltFrame is never called here, so the 1234 found in the block must
    // have come from the halted match.
    manager->haltAtAgreedFrame();

    const ReplayPlayerFacts facts = gatherPlayerFacts();
    for (int s = 0; s < 2; ++s) {
        EXPECT_EQ(facts.slots[s].present, 1) << s;
        EXPECT_EQ(facts.slots[s].team, player(s)->getTeam()) << s;
        // The match was halted and not won, so both players are present but neither has finished.
        EXPECT_EQ(facts.slots[s].finished, 0) << s;
    }
    EXPECT_EQ(facts.slots[2].present, 0);

    // Called without facts, both take them from the live match.
    r.endGame();
    r.finish();
    // A lambda lets the dump be const while the check stays inside; it returns a value, so again
    // only an EXPECT can be used.
    const Formats::ReplayDump d = [&] {
        Formats::ReplayDump dump;
        EXPECT_TRUE(Formats::readReplay(r.replayData(), r.replaySize(), dump));
        return dump;
    }();
    ASSERT_EQ(d.games.size(), 1u);
    EXPECT_EQ(d.games[0].entry.haltFrame, 1234u);
    EXPECT_EQ(d.games[0].entry.seed, seed);
    EXPECT_EQ(d.slots[1].setWins, 3);
}

} // namespace

} // namespace replay_record_test
