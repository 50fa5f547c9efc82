/*
 * Plays a set of games without a screen, from scripted buttons and computer players, and reports
 * the outcome with hashes for comparing runs. parseScript() turns text into button events; run()
 * builds the scene, manager and mode, then feeds the held buttons, ticks the tasks and hashes the
 * state frame by frame until the set is decided or the frame limit is reached. describe() prints
 * the result. A run works on the shared match settings, input states and task system, so one has
 * to end before the next begins.
 */
#include "match/HeadlessMatch.h"

#include "runtime/Memory.h"

#include "match/Input.h"
#include "match/GameHash.h"
#include "match/NubiManager.h"
#include "match/Operate.h"
#include "match/Player.h"
#include "match/MatchSetup.h"
#include "rules/GameMode.h"
#include "rules/OjamaGauge.h"
#include "rules/Score.h"
#include "runtime/Input.h"
#include "runtime/TaskBase.h"

#include <cstdio>
#include <cstring>
#include <sstream>

namespace Nubi {

namespace {

// Root of the task tree: it has no parent, and the manager and the mode are created under it.
class SceneTask : public TaskBase {
public:
    SceneTask() : TaskBase(0, nullptr) {}
};

// Feeds the per-frame hash. Unlike hashPlayerState() it takes raw frame counters and leaves out
// the objects in the cells, so the two values are not comparable.
void hashPlayer(Fnv1a& hs, Player::NubiPlayerBase& p)
{
    hs.add(p.phase);
    hs.add(p.phaseTimer);
    hs.add(p.seed);
    hs.add(p.frameCounter);
    hs.add(p.loseFrame);
    hs.add(p.targetPoints);
    hs.add(p.dangerLevel);
    hs.add(p.rotatingStart);
    if (Score::IBase* score = p.getScore()) {
        hs.add(score->getScore());
        hs.add(score->getGarbagePoints());
    }
    for (int g = 0; g < 2; ++g)
        if (OjamaGauge::NubiOjamaGaugeBase* gauge = p.getGauge(g)) {
            hs.add(gauge->allSources());
            hs.add(gauge->allFalling());
        }
    if (Operate::NubiOperateBase* op = p.getOperator()) {
        hs.add(op->x);
        hs.add(op->y);
        hs.add(op->angle);
        hs.add(op->rotation);
        hs.add(op->commands);
        hs.add(op->active);
        hs.add(op->pieceCounter);
    }
    if (Field::NubiFieldBase* f = p.getField()) {
        hs.add(f->fieldState);
        hs.add(f->chainPhase);
        hs.add(f->piecePhase);
        hs.add(f->pieceWait);
        hs.add(f->chainWait);
        hs.add(f->chainCount);
        hs.add(f->maxChain);
        hs.add(f->level);
        hs.add(f->fallSpeed);
        hs.add(f->offsetCredit);
        for (const FieldCell& cell : f->cells) hs.add(cell.kind);
    }
}

uint64_t hashFrame(const Manager& m)
{
    Fnv1a hs;
    hs.add(m.getFrameCount());
    hs.add(m.getSeed());
    hs.add(m.getState());
    hs.add(m.getWinnerTeam());
    hs.add(m.getPlayFrames());
    for (int slot = 0; slot < kMaxPlayers; ++slot) {
        hs.add(m.getGameWins(slot));
        if (Player::NubiPlayerBase* p = m.getMatchPlayer(slot)) hashPlayer(hs, *p);
    }
    return hs.h;
}

// The last matching event in list order wins, not the one with the highest frame, so a script
// should list a slot's events in frame order. With a period of 60, game frame 130 reads as 10: an
// event at 5 holds, one at 20 waits, and one at 60 or later is never reached.
uint16_t heldAt(const HeadlessMatch::Config& config, int slot, uint32_t gameFrame)
{
    const uint32_t t = config.scriptPeriod ? gameFrame % config.scriptPeriod : gameFrame;
    uint16_t held = 0;
    for (const HeadlessMatch::ScriptEvent& e : config.script)
        if (e.slot == slot && e.frame <= t) held = e.buttons;
    return held;
}

} // namespace

// Turns command bits back into buttons by trying the 16 single buttons against mapButtonWord().
// The lowest button that gives exactly the wanted bit is taken; a bit that no button gives adds
// nothing.
uint16_t HeadlessMatch::buttonsFor(uint8_t command)
{
    uint16_t word = 0;
    for (int bit = 0; bit < 8; ++bit) {
        const uint8_t want = static_cast<uint8_t>(1u << bit);
        if (!(command & want)) continue;
        for (int b = 0; b < 16; ++b) {
            const uint16_t candidate = static_cast<uint16_t>(1u << b);
            if (Input::mapButtonWord(candidate, 0, false) == want) {
                word = static_cast<uint16_t>(word | candidate);
                break;
            }
        }
    }
    return word;
}

// Events are appended to out as lines are read, so after a failure those of the earlier lines are
// still there. Blank lines and text after # are skipped but the lines are counted, which keeps the
// numbers in error messages right.
bool HeadlessMatch::parseScript(const std::string& text, std::vector<ScriptEvent>& out, std::string& error)
{
    std::istringstream lines(text);
    std::string line;
    int number = 0;
    while (std::getline(lines, line)) {
        ++number;
        const size_t hash = line.find('#');
        if (hash != std::string::npos) line.resize(hash);
        std::istringstream in(line);
        std::string frameText, slotText, buttonsText, extra;
        if (!(in >> frameText)) continue;
        if (!(in >> slotText >> buttonsText) || (in >> extra)) {
            error = "line " + std::to_string(number) + ": expected \"frame slot buttons\"";
            return false;
        }
        char* end = nullptr;
        const unsigned long frame = std::strtoul(frameText.c_str(), &end, 10);
        // strtoul() accepts a minus sign and wraps the value, so the sign is refused by hand;
        // leftover text, as in 12x, shows at end.
        if (frameText[0] == '-' || *end || frame > 0xFFFFFFFFul) {
            error = "line " + std::to_string(number) + ": bad frame \"" + frameText + "\"";
            return false;
        }
        if (slotText.size() != 1 || slotText[0] < '0' || slotText[0] > '3') {
            error = "line " + std::to_string(number) + ": slot must be 0 to 3";
            return false;
        }
        uint32_t word = 0;
        if (buttonsText.rfind("0x", 0) == 0 || buttonsText.rfind("0X", 0) == 0) {
            const unsigned long v = std::strtoul(buttonsText.c_str() + 2, &end, 16);
            // A bare 0x has no digits and would otherwise read as 0.
            if (buttonsText.size() == 2 || *end || v > 0xFFFF) {
                error = "line " + std::to_string(number) + ": bad button word \"" + buttonsText + "\"";
                return false;
            }
            word = static_cast<uint32_t>(v);
        } else if (buttonsText != "-") {
            // Letters add up, so LB holds left and turn right together. A lone - skips this loop
            // and leaves the word 0, which releases the buttons.
            for (char c : buttonsText) {
                uint8_t command = 0;
                switch (c) {
                case 'L': command = Input::kCommandLeft; break;
                case 'R': command = Input::kCommandRight; break;
                case 'U': command = Input::kCommandUp; break;
                case 'D': command = Input::kCommandDown; break;
                case 'A': command = Input::kCommandTurnLeft; break;
                case 'B': command = Input::kCommandTurnRight; break;
                default:
                    error = "line " + std::to_string(number) + ": unknown button letter '" + std::string(1, c) + "'";
                    return false;
                }
                word |= buttonsFor(command);
            }
        }
        out.push_back({static_cast<uint32_t>(frame), slotText[0] - '0', static_cast<uint16_t>(word)});
    }
    return true;
}

HeadlessMatch::Result HeadlessMatch::run(const Config& config, bool keepFrameHashes)
{
    Result result;
    const int players = config.players < 1 ? 1 : (config.players > kMaxPlayers ? kMaxPlayers : config.players);
    const int rule = config.rule == 0 ? 0 : 1;
    // Fills the shared settings first; the loop then overrides single entries from the config.
    matchSetupLocal(rule, players, config.computers);
    for (int slot = 0; slot < kMaxPlayers; ++slot) {
        MatchEntry& entry = matchSettings.entries[slot];
        entry.inputSlot = static_cast<uint8_t>(slot);
        if (config.characters[slot] >= 0 && config.characters[slot] < 24)
            entry.character = static_cast<decltype(entry.character)>(config.characters[slot]);
        const int level = config.comLevels[slot];
        // The set-up numbers computers by slot, which leaves a computer in slot 0 with number
        // 0 (a human); a slot given a level is made a computer.
        if (level >= 0 && level <= 9 && slot >= players - config.computers && !(entry.slotFlags & kSlotComputerMask))
            entry.slotFlags = static_cast<decltype(entry.slotFlags)>(entry.slotFlags | (1u << kSlotComputerShift));
        if (level >= 0 && level <= 9 && (entry.slotFlags & kSlotComputerMask)) {
            // Slot kind 2 adds nothing to the variant's level (variant / 4).
            entry.slotFlags = static_cast<decltype(entry.slotFlags)>((entry.slotFlags & ~kSlotKindMask) | 2);
            // Level 7 is stored as 28, and 28 / 4 gives 7 again.
            entry.comFlags = static_cast<decltype(entry.comFlags)>(level * 4);
        }
    }
    std::memset(::Input::inputPlayerStates, 0, sizeof ::Input::inputPlayerStates);

    taskSystemInit();
    auto* scene = new SceneTask();
    auto* manager = new P2P::ManagerDS(scene, rule, players);
    // The manager is given the addresses of these locals, so they must live until taskSystemTerm()
    // below.
    Effect::Null effects;
    CutIn::Null cutIns;
    manager->setEffectDispatcher(&effects);
    manager->setCutInDisplay(&cutIns);
    manager->setSeed(config.seed);
    if (rule == 1) new GameMode::Nubi2Mode(scene);
    else new GameMode::BlazeMode(scene);
    if (config.gamesPerSet) manager->setGamesPerSet(config.gamesPerSet);
    manager->setSpeedFactor(config.speedFactor);

    if (config.sceneReady) config.sceneReady(scene, config.sceneReadyContext);
    Fnv1a running;
    manager->beginSet();
    bool gameOpen = false;
    uint32_t gameStart = 0;
    // One pass is one frame. A game is opened at the top when none is open, so the next game of a
    // set starts on the pass after the last one ended.
    while (result.frames < config.frameLimit) {
        if (!gameOpen) {
            manager->setupMatch();
            // Given again after each setupMatch(), so a game starts at the configured speed
            // whatever the set-up left.
            manager->setSpeedFactor(config.speedFactor);
            // As in the match scene, the computers are woken before the start (they think
            // through its start call).
            manager->wakeThinkAll();
            manager->start();
            gameOpen = true;
            gameStart = result.frames;
        }
        // The buttons go in before the tick. Script time counts from the game's start: a game
        // opened at run frame 500 begins at script frame 0, so each game plays the script anew.
        for (int slot = 0; slot < kMaxPlayers; ++slot)
            ::Input::inputPlayerStates[slot].held = heldAt(config, slot, result.frames - gameStart);
        // The counters bracket only the tick and the removal of dead tasks; opening a game,
        // hashing and collecting results are not counted.
        const uint64_t libcBefore = config.libcAllocationCount ? config.libcAllocationCount() : 0;
        const uint64_t allocatedBefore = memThreadAllocations();
        taskManagerUpdate();
        taskDeleteDead();
        result.tickAllocations += memThreadAllocations() - allocatedBefore;
        if (config.libcAllocationCount) result.tickLibcAllocations += config.libcAllocationCount() - libcBefore;
        ++result.frames;
        const uint64_t h = hashFrame(*manager);
        // Folding the frames in order makes the final hash depend on the whole course of the run,
        // not just its end.
        running.add(h);
        if (keepFrameHashes) result.frameHashes.push_back(h);
        // Results are copied before endMatch(), so they do not depend on what it leaves behind.
        // The player list holds only the latest ended game, while gameHashes gains one entry per
        // game.
        if (manager->isStopped()) {
            ++result.games;
            result.gameHashes.push_back(hashGame(*manager));
            result.winnerTeam = manager->getWinnerTeam();
            result.finishKind = manager->getFinishKind();
            result.players.clear();
            for (int slot = 0; slot < kMaxPlayers; ++slot) {
                Player::NubiPlayerBase* p = manager->getMatchPlayer(slot);
                if (!p) continue;
                PlayerResult r;
                r.slot = slot;
                r.team = p->getTeam();
                r.score = p->getScore() ? p->getScore()->getScore() : 0;
                r.maxChain = manager->getLongestChain(slot);
                r.gameWins = manager->getGameWins(slot);
                r.setWins = manager->getSetWins(slot);
                r.lost = p->hasLost();
                r.objects = p->getField() ? p->getField()->getObjectCount() : 0;
                r.frame = p->getFrame();
                r.phase = p->getPhase();
                result.players.push_back(r);
            }
            const bool setOver = manager->isSetDecided();
            manager->endMatch();
            taskDeleteDead();
            gameOpen = false;
            // Only a decided set counts as finished; otherwise the loop goes on to another game
            // while frames remain.
            if (setOver) {
                result.finished = true;
                break;
            }
        }
    }
    // Skipped when the limit falls between two games, so the last ended game's players stand. The
    // winner team and finish kind are not refreshed here.
    if (!result.finished && gameOpen) {
        // The frame limit ended the run in the middle of a game: report where it stands.
        result.players.clear();
        for (int slot = 0; slot < kMaxPlayers; ++slot) {
            Player::NubiPlayerBase* p = manager->getMatchPlayer(slot);
            if (!p) continue;
            PlayerResult r;
            r.slot = slot;
            r.team = p->getTeam();
            r.score = p->getScore() ? p->getScore()->getScore() : 0;
            // Taken from the field itself, where an ended game asks the manager's
            // getLongestChain().
            r.maxChain = p->getField() ? p->getField()->getMaxChain() : 0;
            r.gameWins = manager->getGameWins(slot);
            r.setWins = manager->getSetWins(slot);
            r.lost = p->hasLost();
            r.objects = p->getField() ? p->getField()->getObjectCount() : 0;
            r.frame = p->getFrame();
            r.phase = p->getPhase();
            result.players.push_back(r);
        }
    }
    // Read while the task system the manager belongs to is still up.
    result.draws = manager->getDrawCount();
    result.hash = running.h;
    taskSystemTerm();
    // Keeps the last scripted buttons from staying held after the run.
    std::memset(::Input::inputPlayerStates, 0, sizeof ::Input::inputPlayerStates);
    return result;
}

// Writes one key and value per line, then one line per player. Frame hashes, game hashes and
// allocation counts are left out.
std::string HeadlessMatch::describe(const Result& result)
{
    std::ostringstream out;
    out << "finished " << (result.finished ? "yes" : "no") << "\n";
    out << "frames " << result.frames << "\n";
    out << "games " << result.games << "\n";
    out << "draws " << result.draws << "\n";
    out << "winner_team " << result.winnerTeam << "\n";
    out << "finish_kind " << result.finishKind << "\n";
    char hash[32];
    std::snprintf(hash, sizeof hash, "%016llx", static_cast<unsigned long long>(result.hash));
    out << "hash " << hash << "\n";
    for (const PlayerResult& p : result.players) {
        out << "player " << p.slot << " team " << p.team << " score " << p.score << " max_chain " << p.maxChain
            << " game_wins " << p.gameWins << " set_wins " << p.setWins << " lost " << (p.lost ? 1 : 0) << " objects " << p.objects << " frame " << p.frame
            << " phase " << p.phase << "\n";
    }
    return out.str();
}

} // namespace Nubi
