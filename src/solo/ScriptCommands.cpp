#include "solo/ScriptCommands.h"

#include "match/InGameScene.h"
#include "match/Input.h"
#include "online/MatchSettings.h"
#include "match/NubiManager.h"
#include "match/Operate.h"
#include "match/Player.h"
#include "rules/BlazeGauge.h"
#include "rules/ChainSeed.h"
#include "rules/Next.h"
#include "rules/NubiFieldBase.h"
#include "rules/RuleOptions.h"
#include "rules/RuleRecord.h"
#include "rules/Score.h"
#include "runtime/SoundSystemXAudio2.h"
#include "solo/ScriptDirector.h"
#include "solo/TNubiScript.h"

#include <cmath>
#include <cstring>

// The game commands of the script language. They act on the match through the match
// manager, on the player of index 0 unless a command says otherwise; a command whose player,
// part or slot is missing does nothing. Arguments beyond the text read as 0.

namespace Nubi::Script {

int32_t musicSlots[kMusicSlots] = {-1, -1, -1, -1};
int32_t voiceSlots[kVoiceSlots] = {-1, -1};

namespace {

constexpr int kMusicNumbers = 10;
// Every script music number plays music id 0 until scripts get music of their own.
constexpr int32_t kScriptMusic[kMusicNumbers] = {};

Player::NubiPlayerBase* player0()
{
    Manager* m = managerInstance;
    return m ? m->getMatchPlayer(0) : nullptr;
}

Field::NubiFieldBase* field0()
{
    Player::NubiPlayerBase* p = player0();
    return p ? p->getField() : nullptr;
}

Operate::NubiOperateBase* operator0()
{
    Player::NubiPlayerBase* p = player0();
    return p ? p->getOperator() : nullptr;
}

// Read `count` integer arguments (the values are kept in `out` when given, up to `capacity`).
void readInts(int count, int32_t* out = nullptr, int capacity = 0)
{
    for (int i = 0; i < count; ++i) {
        const int32_t v = readInt();
        if (out && i < capacity) out[i] = v;
    }
}

// A count and at most `limit` values; the rest of the values stay as stray words.
int readCountedInts(int limit, int32_t* out)
{
    int32_t count = readInt();
    if (count < 0) count = 0;
    if (count > limit) count = limit;
    readInts(count, out, limit);
    return count;
}

// A rule-record change on player 0: copy, change, write back whole.
template <typename Change>
void changeRule(Change change)
{
    Player::NubiPlayerBase* p = player0();
    if (!p) return;
    RuleRecord record = p->getRuleRecord();
    change(record);
    p->setRuleRecord(record);
}

int32_t ruleFlag(uint32_t flag, bool setWhenOn)
{
    const bool on = readInt() != 0;
    const bool set = setWhenOn ? on : !on;
    changeRule([flag, set](RuleRecord& r) { r.flags = set ? (r.flags | flag) : (r.flags & ~flag); });
    return 0;
}

// The one-frame pause of the simulated keys: resume with the next statement next frame.
void pauseOneFrame()
{
    if (shared.current) shared.current->resume = true;
    shared.stop = true;
}

int32_t pressKey(uint16_t bit)
{
    if (Operate::NubiOperateBase* op = operator0()) op->addCommands(bit);
    pauseOneFrame();
    return 0;
}

// Polling: until the condition holds the statement runs again next frame.
int32_t poll(bool holds)
{
    if (holds || !shared.current) return 0;
    shared.current->waitCount = 1;
    shared.current->waiting = true;
    shared.rewind = true;
    return 0;
}

BlazeGauge* blazeGauge0()
{
    if (matchSettings.rule != 0) return nullptr;
    Player::NubiPlayerBase* p = player0();
    return p ? p->getBlazeGauge() : nullptr;
}

int musicSlotOf(int32_t number)
{
    for (int i = 0; i < kMusicSlots; ++i)
        if (musicSlots[i] == number && number >= 0) return i;
    return -1;
}

// -- commands -------------------------------------------------------------------------------

int32_t cmdQuery() { return kTypeInt; }
int32_t cmdOneInt() { readInts(1); return 0; }
int32_t cmdThreeInts() { readInts(3); return 0; }
int32_t cmdFourInts() { readInts(4); return 0; }
int32_t cmdFiveInts() { readInts(5); return 0; }
int32_t cmdShadow() { readInts(72); return 0; }

// A counted list of at most 80 values (the colour lists) or 32 (the pattern lists).
int32_t cmdQuadletPattern()
{
    int32_t values[80];
    readCountedInts(80, values);
    return 0;
}

int32_t cmdQuadNubiPattern()
{
    int32_t values[32];
    readCountedInts(32, values);
    return 0;
}

int32_t cmdQueryOneInt()
{
    readInts(1);
    return kTypeInt;
}

int32_t cmdSystemAbort()
{
    shared.stop = true;
    return 0;
}

int32_t cmdLoadBgm()
{
    const int32_t number = readInt();
    if (number < 0 || number >= kMusicNumbers) return 0;
    for (int i = 0; i < kMusicSlots; ++i) {
        if (musicSlots[i] != -1) continue;
        musicSlots[i] = number;
        if (soundSystem) soundSystem->prepareStream(i, kScriptMusic[number]);
        return 0;
    }
    return 0;
}

int32_t cmdLoadSe()
{
    soundLoadSeGroup(readInt());
    return 0;
}

int32_t cmdPlayBgm()
{
    const int32_t number = readInt();
    readInt();
    const int slot = musicSlotOf(number);
    if (slot < 0 || !soundSystem || soundIsAttractMuted()) return 0;
    // A slot loaded while the front end was away has no music: nothing plays. The front end
    // names the stream file, routes both channels to the front and rear speakers and starts
    // it; a missing stream player is made there.
    if (soundSystem->streams[slot].preparedId < 0) return 0;
    soundSystem->playPrepared(slot);
    return 0;
}

int32_t cmdPlayVoice()
{
    const int32_t cue = readInt();
    for (int i = 0; i < kVoiceSlots; ++i) {
        if (voiceSlots[i] != -1) continue;
        voiceSlots[i] = cue;
        soundPlayVoice(i, cue);
        return 0;
    }
    return 0;
}

int32_t cmdStopBgm()
{
    const int32_t number = readInt();
    readInt();
    const int slot = musicSlotOf(number);
    if (slot >= 0) soundStreamChannelRelease(slot);
    return 0;
}

int32_t cmdStopVoice()
{
    const int32_t cue = readInt();
    for (int i = 0; i < kVoiceSlots; ++i)
        if (voiceSlots[i] == cue && soundSystem) soundSystem->stopVoice(i, cue);
    return 0;
}

// A volume change of a loaded music slot whose stream player exists. A count of frames
// starts a ramp that the front end runs for that many frames (a negative count runs none);
// no count sets the volume at once. Volumes beyond 0 to 127 are held to that range: the
// player would otherwise amplify or invert the music.
int32_t cmdSetVolumeBgm()
{
    const int32_t number = readInt();
    int32_t volume = readInt();
    const int32_t frames = readInt();
    const int slot = musicSlotOf(number);
    if (slot < 0 || !soundSystem) return 0;
    SoundSystemXAudio2::StreamSlot& s = soundSystem->streams[slot];
    if (!s.player) return 0;
    volume = volume < 0 ? 0 : (volume > 127 ? 127 : volume);
    const float target = static_cast<float>(volume) / 127.0f;
    if (frames != 0) {
        s.fadeTarget = target;
        s.fadeStep = (target - s.volume) / static_cast<float>(frames);
        s.fadeFrames = frames;
    } else {
        s.fadeFrames = 0;
        soundSystem->setStreamVolume(slot, target);
    }
    return 0;
}

int32_t cmdSetInitMode()
{
    const int32_t rule = readInt();
    // Only the two rule families exist; another value would index past their tables.
    if (rule != 0 && rule != 1) return 0;
    matchSettings.rule = rule;
    if (Manager* m = managerInstance) m->setInitMode(rule);
    return 0;
}

int32_t cmdSetAllClear() { return ruleFlag(0x10, true); }
int32_t cmdSetSousai() { return ruleFlag(0x1, true); }
int32_t cmdSetBarrier() { return ruleFlag(0x2, true); }
int32_t cmdSetEnableQuickDrop() { return ruleFlag(0x100, true); }
int32_t cmdSetEnableTurn() { return ruleFlag(0x2000, false); }

int32_t cmdSetRate()
{
    const int32_t n = readInt();
    changeRule([n](RuleRecord& r) { r.targetPoints = static_cast<uint16_t>(n); });
    return 0;
}

int32_t cmdSetMargin()
{
    const int32_t n = readInt();
    changeRule([n](RuleRecord& r) { r.marginTime = static_cast<int16_t>(n); });
    return 0;
}

int32_t cmdSetRensaShibari()
{
    const int32_t n = readInt();
    changeRule([n](RuleRecord& r) { r.minAttackChain = static_cast<uint8_t>(n); });
    return 0;
}

int32_t cmdSetBlaze()
{
    const bool on = readInt() != 0;
    if (matchSettings.rule != 0) return 0;
    if (auto* p = dynamic_cast<Player::BlazePlayer*>(player0())) p->blazeEnabled = on ? 1 : 0;
    return 0;
}

int32_t cmdStopBlazeTimer()
{
    const bool on = readInt() != 0;
    if (BlazeGauge* g = blazeGauge0()) g->frozen = on ? 1 : 0;
    return 0;
}

int32_t cmdDecBlazeTimer()
{
    const int32_t n = readInt();
    if (BlazeGauge* g = blazeGauge0()) g->takeTime(n > 0 ? static_cast<uint32_t>(n) : 0);
    return 0;
}

int32_t cmdSetColors()
{
    const int32_t n = readInt();
    Player::NubiPlayerBase* p = player0();
    if (Next::IBase* next = p ? p->getNextQueue() : nullptr) next->setColourCount(n);
    return 0;
}

int32_t cmdSetStartEff()
{
    const bool on = readInt() != 0;
    if (Main::inGameScene) Main::inGameScene->effectsEnabled = on ? 1 : 0;
    return 0;
}

int32_t cmdSetOjamaTime()
{
    const float seconds = readFloat();
    const int32_t amount = readInt();
    float frames = seconds * 60.0f;
    if (!(frames > 0.0f)) frames = 0.0f;  // NaN and negatives: at once
    if (frames > 4.0e9f) frames = 4.0e9f;
    if (managerInstance) managerInstance->reserveOjama(0, amount, static_cast<uint32_t>(frames));
    return 0;
}

// Player 0's field set from `count` values, rows from the hidden row down. Values beyond the
// field's playable cells are read and left unused.
int32_t setFieldCells(int count)
{
    int32_t values[200] = {};
    readInts(count, values, 200);
    if (Field::NubiFieldBase* f = field0()) f->setCells(values, count);
    return 0;
}

int32_t cmdSetField() { return setFieldCells(78); }
int32_t cmdSetQuadrixField() { return setFieldCells(200); }
int32_t cmdSetQuadNubiField() { return setFieldCells(128); }

int32_t cmdBreakField()
{
    if (Field::NubiFieldBase* f = field0()) f->breakField();
    return 0;
}

int32_t cmdDisableCreateChainSeed()
{
    if (Field::NubiFieldBase* f = field0()) f->setChainSeedCreation(false);
    return 0;
}

int32_t cmdSetTutoreal()
{
    const bool on = readInt() != 0;
    if (Field::NubiFieldBase* f = field0()) f->setTutorial(on);
    return 0;
}

int32_t cmdSetNubiPause()
{
    const bool on = readInt() != 0;
    if (Field::NubiFieldBase* f = field0()) f->setPausePiece(on);
    return 0;
}

int32_t cmdSetKeyMask()
{
    const bool on = readInt() != 0;
    Player::NubiPlayerBase* p = player0();
    if (Input::NubiInputBase* input = p ? p->getInput() : nullptr) input->setEnabled(!on);
    return 0;
}

Next::Normal* nextQueue0()
{
    Player::NubiPlayerBase* p = player0();
    return p ? dynamic_cast<Next::Normal*>(p->getNextQueue()) : nullptr;
}

// The colours the queue hands out from now on. Only the five piece colours can be drawn: a
// value outside them is left out of the list.
int32_t cmdSetNubiColors()
{
    int32_t values[80];
    const int count = readCountedInts(80, values);
    int kept = 0;
    for (int i = 0; i < count; ++i)
        if (isColourKind(values[i])) values[kept++] = values[i];
    if (Next::Normal* next = nextQueue0()) next->setColourOverride(kept, values);
    return 0;
}

// The piece shapes the queue hands out from now on; a value that is no piece shape is left
// out of the list (the operator could not move it).
int32_t cmdSetNubiPattern()
{
    int32_t values[32];
    const int count = readCountedInts(32, values);
    uint32_t shapes[32];
    int kept = 0;
    for (int i = 0; i < count; ++i)
        if (Next::isPieceShape(static_cast<uint32_t>(values[i]))) shapes[kept++] = static_cast<uint32_t>(values[i]);
    if (Next::Normal* next = nextQueue0()) next->setShapeOverride(kept, shapes);
    return 0;
}

int32_t cmdSetTanePattern()
{
    int32_t values[3];
    readInts(3, values, 3);
    Player::NubiPlayerBase* p = player0();
    if (ChainSeed::NubiChainSeedBase* seed = p ? p->getChainSeed() : nullptr) seed->setPattern(values[2]);
    return 0;
}

int32_t cmdFallTane()
{
    const int32_t length = readInt();
    if (Field::NubiFieldBase* f = field0()) f->dropSeedPattern(length);
    return 0;
}

// The Blaze options the scripts change, kept as they stood before the first change so that a
// lesson's settings do not outlive its script.
BlazeRuleOptions savedBlazeOptions;
bool blazeOptionsChanged = false;

void keepBlazeOptions()
{
    if (blazeOptionsChanged) return;
    savedBlazeOptions = blazeRuleOptions;
    blazeOptionsChanged = true;
}

int32_t cmdSetBlazeCount()
{
    const int32_t n = readInt();
    keepBlazeOptions();
    blazeRuleOptions.blazeGaugeGain = static_cast<uint8_t>(n < 0 ? 0 : (n > kMaxBlazeGaugeGain ? kMaxBlazeGaugeGain : n));
    return 0;
}

int32_t cmdSetBlazeHosei()
{
    const int32_t n = readInt();
    keepBlazeOptions();
    blazeRuleOptions.blazePowerPercent = static_cast<uint8_t>(n < 0 ? 0 : (n > kMaxBlazePowerPercent ? kMaxBlazePowerPercent : n));
    return 0;
}

// A drop of cells into player 0's field: columns by rows from the top. The buffer is larger
// than any field, so the drop never reads past the values given (missing ones are empty).
void dropInto(int columns, int rows, const int32_t* values)
{
    if (Field::NubiFieldBase* f = field0()) f->dropCells(values, columns, rows);
}

int32_t cmdSetFallField()
{
    int32_t values[256] = {};
    readInts(72, values, 72);
    dropInto(6, 12, values);
    return 0;
}

// A block of the given size: columns by rows, then its values. A size of 0 or less is the
// field's, with no values to read (an empty drop). A block wider than the field, or of more
// than 180 values (only 180 are read), has cells with no place or no value: nothing drops.
int32_t cmdSetFallFieldEx()
{
    const int32_t columns = readInt();
    const int32_t rows = readInt();
    int32_t values[256] = {};
    const int64_t size = columns > 0 && rows > 0 ? int64_t(columns) * rows : 0;
    readInts(static_cast<int>(size > 180 ? 180 : size), values, 180);
    if (columns > 6 || size > 180) return 0;
    if (size == 0) dropInto(0, 0, values);
    else dropInto(columns, rows, values);
    return 0;
}

int32_t cmdNoArgs() { return 0; }

int32_t cmdSetChainFontType()
{
    const int32_t n = readInt();
    if (Field::NubiFieldBase* f = field0()) f->setChainFontMode(n);
    return 0;
}

int32_t cmdSetFallLevel()
{
    int32_t level = readInt();
    level = level < 0 ? 0 : (level > 255 ? 255 : level);
    if (level < 4) level = 4;
    if (Field::NubiFieldBase* f = field0()) f->setFallSpeed(static_cast<float>(level) / 512.0f);
    return 0;
}

int32_t cmdRestoreNextNubi()
{
    const int32_t a = readInt();
    const int32_t b = readInt();
    Player::NubiPlayerBase* p = player0();
    if (Next::IBase* next = p ? p->getNextQueue() : nullptr)
        next->restartAt(static_cast<uint16_t>(a), static_cast<uint8_t>(b));
    return 0;
}



int32_t cmdSetKeyL() { return pressKey(0x1); }
int32_t cmdSetKeyR() { return pressKey(0x2); }
int32_t cmdSetKeyU() { return pressKey(0x4); }
int32_t cmdSetKeyD() { return pressKey(0x8); }
int32_t cmdSetTurnLeft() { return pressKey(0x10); }
int32_t cmdSetTurnRight() { return pressKey(0x20); }
int32_t cmdSetHold() { return pressKey(0x40); }

int32_t cmdReadyQuickTurn()
{
    if (Operate::NubiOperateBase* op = operator0()) op->armQuickTurn();
    return 0;
}

int32_t cmdWaitText() { return poll(false); }

int32_t cmdNextTurn()
{
    Field::NubiFieldBase* f = field0();
    return poll(!f || f->grantNextTurn());
}

int32_t cmdWaitTurnEnd()
{
    Field::NubiFieldBase* f = field0();
    return poll(!f || f->isTurnEnded());
}

// Down is held until the piece has landed: pressed again each frame the statement runs.
int32_t cmdSetFallNubi()
{
    if (Operate::NubiOperateBase* op = operator0()) op->addCommands(0x8);
    Field::NubiFieldBase* f = field0();
    return poll(!f || f->getFallCounter() == 0);
}

int32_t cmdWaitFallField()
{
    Field::NubiFieldBase* f = field0();
    return poll(!f || !f->isDropping());
}

int32_t cmdExitTutorial()
{
    if (Manager* m = managerInstance) m->finishMatch();
    return 0;
}

// The local player reports a clear or a fail: the director hears of it with the player's
// slot, and the player's field is held still (both machines stop) for the director to take
// the lesson on; the field is not lost, so a clear never plays a defeat.
int32_t reportOutcome(bool clear)
{
    Manager* m = managerInstance;
    Player::NubiPlayerBase* p = m ? m->getMatchPlayer(matchSettings.localSlot) : nullptr;
    if (!p) return 0;
    if (ScriptDirector* d = currentDirector()) {
        if (clear) d->reportClear(p->getSlot());
        else d->reportFail(p->getSlot());
    }
    if (clear) p->scriptEventA();
    else p->scriptEventB();
    return 0;
}

int32_t cmdSetClearIf() { return reportOutcome(true); }
int32_t cmdSetFailIf() { return reportOutcome(false); }

} // namespace

void releaseSoundSlots()
{
    for (int i = 0; i < kMusicSlots; ++i) {
        if (musicSlots[i] != -1) soundStreamChannelRelease(i);
        musicSlots[i] = -1;
    }
    for (int32_t& v : voiceSlots) v = -1;
}

void restoreRuleOptions()
{
    if (!blazeOptionsChanged) return;
    blazeRuleOptions = savedBlazeOptions;
    blazeOptionsChanged = false;
}

const Command commandTable[kCommandCount] = {
    {&cmdIf, "if", 0},
    {&cmdElse, "else", 0},
    {&cmdNothing, "endif", 0},
    {&cmdWhile, "while", 0},
    {&cmdBreak, "break", 0},
    {&cmdLoop, "loop", 0},
    {&cmdSwitch, "switch", 0},
    {&cmdEndCase, "endcase", 0},
    {&cmdWait, "wait", 0},
    {&cmdReturn, "return", 0},
    {&cmdInt, "int", 0},
    {&cmdFloat, "float", 0},
    {&cmdString, "string", 0},
    {&cmdSet, "set", 0},
    {&cmdCall, "call", 0},
    {&cmdReturn, ";", 0},
    {&cmdLineComment, "//", 0},
    {&cmdBlockComment, "/*", 0},
    {&cmdAdd, "add", 0},
    {&cmdDec, "dec", 0},
    {&cmdMul, "mul", 0},
    {&cmdDiv, "div", 0},
    {&cmdCreateThread, "createthread", 0},
    // Debug output is not part of the game: its text is never formatted or printed.
    {&cmdNoArgs, "DbgPrint", 0},
    {&cmdNoArgs, "TestWaitKey", 0},
    {&cmdSystemAbort, "SystemAbort", 0},
    {&cmdWaitFrames, "Wait", 0},
    {&cmdQuery, "GetKeyOk", 0},
    {&cmdQuery, "GetKeyCancel", 0},
    {&cmdLoadBgm, "LoadBGM", 0},
    {&cmdLoadSe, "LoadSE", 0},
    {&cmdNoArgs, "LoadManzaiVoice", 0},
    {&cmdPlayBgm, "PlayBGM", 0},
    {&cmdQuery, "PlaySE", 0},
    {&cmdPlayVoice, "PlayVoice", 0},
    {&cmdStopBgm, "StopBGM", 0},
    {&cmdOneInt, "StopSE", 0},
    {&cmdStopVoice, "StopVoice", 0},
    {&cmdSetVolumeBgm, "SetVolumeBGM", 0},
    {&cmdSetInitMode, "SetInitMode", 0},
    {&cmdSetAllClear, "SetAllClear", 0},
    {&cmdSetSousai, "SetSousai", 0},
    {&cmdSetBarrier, "SetBarrier", 0},
    {&cmdSetBlaze, "SetBlaze", 0},
    {&cmdSetRate, "SetRate", 0},
    {&cmdSetMargin, "SetMargin", 0},
    {&cmdSetFallLevel, "SetFallLevel", 0},
    {&cmdSetRensaShibari, "SetRensaShibari", 0},
    {&cmdSetColors, "SetColors", 0},
    {&cmdSetBlazeCount, "SetBlazeCount", 0},
    {&cmdSetBlazeHosei, "SetBlazeHosei", 0},
    {&cmdSetStartEff, "SetStartEff", 0},
    {&cmdSetTutoreal, "SetTutoreal", 0},
    {&cmdNextTurn, "NextTurn", 0},
    {&cmdWaitTurnEnd, "WaitTurnEnd", 0},
    {&cmdExitTutorial, "ExitTutorial", 0},
    {&cmdSetClearIf, "SetClearIf", 0},
    {&cmdSetFailIf, "SetFailIf", 0},
    {&cmdShadow, "SetShadow", 0},
    {&cmdNoArgs, "SetShadowOff", 0},
    {&cmdQuery, "SetShadowFailCursol", 0},
    {&cmdThreeInts, "SetArrow", 0},
    {&cmdFourInts, "SetArrowEx", 0},
    {&cmdNoArgs, "ClearArrow", 0},
    {&cmdQuery, "GetUsedNubiSet", 0},
    {&cmdQuery, "GetChainCount", 0},
    {&cmdQuery, "GetChainCounter", 0},
    {&cmdQuery, "GetEraseNum", 0},
    {&cmdQueryOneInt, "GetNubiOnField", 0},
    {&cmdQuery, "GetScore", 0},
    {&cmdQuery, "GetScoreOne", 0},
    {&cmdQuery, "GetGameCount", 0},
    {&cmdQuery, "GetShadowSames", 0},
    {&cmdSetKeyL, "SetKeyL", 0},
    {&cmdSetKeyR, "SetKeyR", 0},
    {&cmdSetKeyD, "SetKeyD", 0},
    {&cmdSetKeyU, "SetKeyU", 0},
    {&cmdSetHold, "SetHold", 0},
    {&cmdSetTurnLeft, "SetTurnLeft", 0},
    {&cmdSetTurnRight, "SetTurnRight", 0},
    {&cmdSetKeyMask, "SetKeyMask", 0},
    {&cmdSetField, "SetField", 0},
    {&cmdSetFallField, "SetFallField", 0},
    {&cmdSetFallFieldEx, "SetFallFieldEx", 0},
    {&cmdWaitFallField, "WaitFallField", 0},
    {&cmdBreakField, "BreakField", 0},
    {&cmdSetQuadrixField, "SetQuadrixField", 0},
    {&cmdSetQuadNubiField, "SetQuadNubiField", 0},
    {&cmdRestoreNextNubi, "RestoreNextNubi", 0},
    {&cmdSetNubiColors, "SetNubiColors", 0},
    {&cmdSetNubiPattern, "SetNubiPattern", 0},
    {&cmdQuadletPattern, "SetQuadletPattern", 0},
    {&cmdQuadNubiPattern, "SetQuadNubiPattern", 0},
    {&cmdQueryOneInt, "ChkFail", 0},
    {&cmdSetOjamaTime, "SetOjamaTime", 0},
    {&cmdDisableCreateChainSeed, "DisableCreateChainSeed", 0},
    {&cmdReadyQuickTurn, "ReadyQuickTurn", 0},
    {&cmdSetEnableQuickDrop, "SetEnableQuickDrop", 0},
    {&cmdSetFallNubi, "SetFallNubi", 0},
    {&cmdSetTanePattern, "SetTanePattern", 0},
    {&cmdFallTane, "FallTane", 0},
    {&cmdSetNubiPause, "SetNubiPause", 0},
    {&cmdOneInt, "SetStockNubiNum", 0},
    {&cmdOneInt, "AddStockNubiNum", 0},
    {&cmdOneInt, "SetEnableStockDisp", 0},
    {&cmdSetEnableTurn, "SetEnableTurn", 0},
    {&cmdOneInt, "HideFieldColumns", 0},
    {&cmdNoArgs, "HideFieldColumnsOff", 0},
    {&cmdNoArgs, "SetTaneFlagFieldNubi", 0},
    {&cmdOneInt, "SetVisibleTaneArea", 0},
    {&cmdQuery, "GetTaneNubiEraseFlag", 0},
    {&cmdStopBlazeTimer, "StopBlazeTimer", 0},
    {&cmdDecBlazeTimer, "DecBlazeTimer", 0},
    {&cmdOneInt, "SetExamNum", 0},
    {&cmdOneInt, "FadeIn", 0},
    {&cmdOneInt, "FadeOut", 0},
    {&cmdFourInts, "SetText", 0},
    {&cmdThreeInts, "SetTextEx", 0},
    {&cmdWaitText, "WaitText", 0},
    {&cmdNoArgs, "ClearText", 0},
    {&cmdOneInt, "ChangeItem", 0},
    {&cmdOneInt, "ChangeItemExam", 0},
    {&cmdOneInt, "SetItemDisp", 0},
    {&cmdFiveInts, "SetEvalTable", 0},
    {&cmdSetChainFontType, "SetChainFontType", 0},
    {&cmdNoArgs, "RegisterChainStartTime", 0},
    {&cmdOneInt, "RegisterChainCount", 0},
    {&cmdOneInt, "RegisterEraseNum", 0},
    {&cmdNoArgs, "StartChallengeTimer", 0},
    {&cmdOneInt, "PauseChallengeTimer", 0},
    {&cmdQuery, "GetLanguage", 0},
};

const Command* findCommand(const char* word)
{
    if (!word || !word[0]) return nullptr;
    for (const Command& c : commandTable)
        if (c.name[0] == word[0] && std::strcmp(c.name, word) == 0) return &c;
    return nullptr;
}

} // namespace Nubi::Script
