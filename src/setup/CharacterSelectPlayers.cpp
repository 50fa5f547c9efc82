// What each player does on the character select screen: cursor, roulette, decisions, key
// layout, teams, and the menu player picking for the computers in turn.

#include <cstdio>
#include <cstring>

#include "graphic/Flitmark/Cast.h"
#include "graphic/Flitmark/Layer.h"
#include "match/MatchSetup.h"
#include "runtime/Input.h"
#include "runtime/PlayerTable.h"
#include "runtime/ProfileKeyLayout.h"
#include "runtime/Random.h"
#include "runtime/SceneId.h"
#include "runtime/SoundSystemXAudio2.h"
#include "setup/CharacterSelect.h"

using CharaSelect::layerCastPosition;
using CharaSelect::moveLayerCast;
using CharaSelect::playLayerAnimation;
using CharaSelect::setLayerCastFrame;

namespace {

// Runs each slot of the character select screen through its own small state machine: choose a
// character, optionally a key layout, wait as decided, then the same pair of steps for teams. Each
// step handler turns pad triggers, time-up flags or, for a remote player, the bits in the slot's
// flags into a decision, writes it to the slot's match entry and names the next step through
// setPlayerStep. The cursor controls hold what is on show, while slots holds what was chosen, and
// setCursor and setTeamCursor bring the first in line with the second. When one person also picks
// for the computers, controllingSlot tells whose turn it is.
constexpr uint32_t kDecide = 0x1, kCancel = 0x2, kAllDecide = 0x8, kRight = 0x10, kLeft = 0x20, kUp = 0x40,
                   kDown = 0x80, kRandom = 0x800, kPointer = 0x2000;
// Each range has one sound per character and the two touch: characters 0 to 23 use 94 to 117 for
// the normal voice and 118 to 141 for the alternative, so a longer first range would run into the
// second.
constexpr int kFirstVoiceSe = 94, kFirstAltVoiceSe = 118;

// Default cells of the slots whose entry names no character.
constexpr uint8_t kDefaultCells[8] = {0, 4, 15, 16, 6, 8, 11, 13};

// The grid's neighbours {up, down, left, right, edge bits}; rows of five and a bottom row of
// four. Edge bits: 1 top row, 2 bottom row, 4 left column, 8 right column.
struct NavRow {
    uint8_t up, down, left, right, edge;
};
// The four bottom cells stand under five columns. By default column 2 shares cell 21 with column
// 1: down from 17 gives 21, but up from 21 gives 16, so a vertical run through the middle would
// drift sideways. The variants in navigate correct that.
constexpr NavRow kNavigation[24] = {
    {20, 5, 4, 1, 5},   {21, 6, 0, 2, 1},   {21, 7, 1, 3, 1},   {22, 8, 2, 4, 1},   {23, 9, 3, 0, 9},
    {0, 10, 9, 6, 4},   {1, 11, 5, 7, 0},   {2, 12, 6, 8, 0},   {3, 13, 7, 9, 0},   {4, 14, 8, 5, 8},
    {5, 15, 14, 11, 4}, {6, 16, 10, 12, 0}, {7, 17, 11, 13, 0}, {8, 18, 12, 14, 0}, {9, 19, 13, 10, 8},
    {10, 20, 19, 16, 4}, {11, 21, 15, 17, 0}, {12, 21, 16, 18, 0}, {13, 22, 17, 19, 0}, {14, 23, 18, 15, 8},
    {15, 0, 23, 21, 6}, {16, 1, 20, 22, 2}, {18, 3, 21, 23, 2}, {19, 4, 22, 20, 10},
};

// The middle-column cells after which variant A of the table applies.
bool inMiddleColumn(uint8_t cell)
{
    // Cells 21 and 22 count as middle too, since they lie on either side of where a fifth bottom
    // cell would be.
    return cell == 2 || cell == 7 || cell == 12 || cell == 17 || cell == 21 || cell == 22;
}

} // namespace

// -- Tables --------------------------------------------------------------------------------

int CharacterSelect::cellOfCharacter(int character) { return character >= 0 && character < kCells ? character : kCells; }

// Cells and characters share their numbers, but "none" differs by direction: this returns -1,
// while cellOfCharacter returns kCells. An entry without a character thus goes from -1 to kCells
// and back to -1 unchanged.
int CharacterSelect::characterOfCell(int cell) { return cell >= 0 && cell < kCells ? cell : -1; }

// The result is an absolute sound number, for example 118 + 5 = 123 for the alternative voice of
// character 5. A character outside the grid gives -1, which playCharacterVoice takes as nothing to
// play.
int32_t CharacterSelect::voiceOf(int character, bool alternative)
{
    if (character < 0 || character >= kCells) return -1;
    return (alternative ? kFirstAltVoiceSe : kFirstVoiceSe) + character;
}

// Tells navigate which bottom cell stands in for the middle column. The history is newest first,
// and its last two cells must both be middle ones, so a player who has just come from the side
// gets the plain table.
int CharacterSelect::navigationVariant(const uint8_t* history)
{
    if (!inMiddleColumn(history[0]) || !inMiddleColumn(history[1])) return 0;
    // The most recent bottom cell decides, and the next pass uses the other one. After {2, 7, ...}
    // variant 1 sends up from 2 to 22; the history {22, 2, ...} then gives variant 2, where up
    // from 22 leads to 17 and down leads back to 2.
    for (int i = 0; i < 6; ++i) {
        if (history[i] == 22) return 2;
        if (history[i] == 21) return 1;
    }
    return 1;
}

// Directions are 0 left, 1 right, 2 up and anything else down. A cell outside the grid comes back
// unchanged, which callers see as no movement.
int CharacterSelect::navigate(int cell, int direction, int variant)
{
    if (cell < 0 || cell >= kCells) return cell;
    // This is a copy, so the changes for a variant last for this call only and the shared table
    // keeps its plain neighbours.
    NavRow row = kNavigation[cell];
    if (variant == 1) {
        if (cell == 2) row.up = 22;
        if (cell == 17) row.down = 22;
        if (cell == 21) row.up = 17, row.down = 2;
        if (cell == 22) row.up = 17, row.down = 3;
    } else if (variant == 2) {
        if (cell == 21) row.up = 17, row.down = 1;
        if (cell == 22) row.up = 17, row.down = 2;
    }
    switch (direction) {
    case 0: return row.left;
    case 1: return row.right;
    case 2: return row.up;
    default: return row.down;
    }
}

int CharacterSelect::keyLayoutFromProfile() const
{
    // Read as the match reads it: an index above 8 from a save file plays layout 0.
    return profileKeyLayout(playerTable.entries[0].game.profileFlags);
}

// Must run after the match entries and rule are set, since it reads both. It fills the
// per-character rows first because the loop over the players looks up the alternative mark in
// them.
void CharacterSelect::resetCharacterTable()
{
    for (int c = 0; c < kCells; ++c) {
        CharaSelectCharacter& row = characters[c];
        row.locked = 0;
        row.enabled = 1;
        row.alternative = (c >= 11 && c <= 21) || c == 23 ? 1 : 0;
        // Rule 0 has no alternative marks, whatever the character.
        if (matchSettings.rule == 0) row.alternative = 0;
        row.voiceSe = kFirstVoiceSe + c;
        row.altVoiceSe = kFirstAltVoiceSe + c;
    }
    MatchEntry entry;
    for (int n = 0; n < playerCount(); ++n) {
        if (!readEntry(n, &entry)) continue;
        // The default is written back to the entry, so later readers of the entry find the same
        // character that the cursor starts on.
        if (entry.character < 0) {
            entry.character = kDefaultCells[n];
            writeEntry(n, entry);
        }
        // A character number past the grid is treated as none: the slot's cursor becomes kCells, a
        // value that setCursor accepts without moving the cursor.
        const int character = entry.character < kCells ? entry.character : -1;
        slots[n].cursor = static_cast<uint8_t>(cellOfCharacter(character));
        if (character >= 0 && characters[character].alternative) slots[n].flags |= CharaSelectSlot::kAltMark;
        if (layoutKind == 2) slots[n].team = static_cast<uint8_t>(n);
    }
}

// -- Shared operations ---------------------------------------------------------------------

void CharacterSelect::setPlayerStep(int slot, int32_t playerStep)
{
    // The number and the handler are set together and must stay a pair: the handler does the work,
    // while stepChooseTeam compares the number to see whether the other players have finished.
    CharaSelectPlayer& p = players[slot];
    p.playerStep = playerStep;
    switch (playerStep) {
    case kPlayerChoose: p.state = &CharacterSelect::stepChooseCharacter; break;
    case kPlayerKeyLayout: p.state = &CharacterSelect::stepChooseKeyLayout; break;
    case kPlayerDecided: p.state = &CharacterSelect::stepCharacterDecided; break;
    case kPlayerTeam: p.state = &CharacterSelect::stepChooseTeam; break;
    case kPlayerTeamDecided: p.state = &CharacterSelect::stepTeamDecided; break;
    default: p.state = nullptr; break;
    }
}

// The cast names count from 1, so cell 0 reads pos_cursor1. A cell's cast gives a position
// relative to pos_cursor_nul, and the sum of both is the place on screen.
void CharacterSelect::cellPosition(int cell, float* x, float* y)
{
    char name[24];
    std::snprintf(name, sizeof name, "pos_cursor%d", cell + 1);
    float baseX, baseY;
    layerCastPosition(&layers[19], name, x, y);
    layerCastPosition(&layers[19], "pos_cursor_nul", &baseX, &baseY);
    *x += baseX;
    *y += baseY;
}

// Puts a slot's cursor on a cell and refreshes all that depends on it. With refreshMark false the
// alternative mark in the slot's flags is left as it is; the handlers pass false for a remote
// player, whose flags are not decided here.
void CharacterSelect::setCursor(int slot, int cell, bool refreshMark)
{
    if (cell >= 0) {
        // A cell past the grid (an entry with no character) has no place: the cursor stays.
        if (cell < kCells) {
            float x, y;
            cellPosition(cell, &x, &y);
            cursors[slot].setPosition(x, y);
        }
        cursors[slot].cell = static_cast<uint8_t>(cell);
    }
    const int character = characterOfCell(cell);
    if (refreshMark && character >= 0) {
        if (characters[character].alternative) slots[slot].flags |= CharaSelectSlot::kAltMark;
        else slots[slot].flags &= static_cast<uint8_t>(~CharaSelectSlot::kAltMark);
    }
    uint8_t* history = players[slot].history;
    // Five entries move up and the new cell goes in front, which keeps the newest-first order of
    // six that navigationVariant reads. The same cell is entered again when a slot is reopened or
    // redrawn.
    std::memmove(history + 1, history, 5);
    history[0] = static_cast<uint8_t>(cell);
    showCharacter(slot, cell);
}

// Slots without a player are ignored. For a cell outside the grid the panel keeps its last
// character, and only the team icon is still told of the cell.
void CharacterSelect::showCharacter(int slot, int cell)
{
    if (slot < 0 || slot >= playerCount()) return;
    const int character = characterOfCell(cell);
    if (character >= 0) {
        info.setCharacter(slot, cell);
        if (matchSettings.rule == 0) {
            info.setCastFrame(slot, "chara_spec", cell);
            // The names follow the pictures in one run of frames: cell 3 shows frame 3 for the
            // first cast and frame 3 + kCells for the name.
            info.setCastFrame(slot, "chara_spec_name", cell + kCells);
        } else {
            info.setCastShown(slot, "chara_spec", false);
            info.setCastShown(slot, "chara_spec_name", false);
        }
    }
    teamCursors[slot].setTeamIcon(cell);
    if (layoutKind == 0 && slot == 0 && character >= 0) text.message.show(0, static_cast<uint16_t>(character));
}

// Shows a team without deciding it. A negative team is ignored, and kNoTeam is recorded but leaves
// the cursor where it is, as there is no cast to place it on.
void CharacterSelect::setTeamCursor(int slot, int team)
{
    if (team < 0) return;
    CharaSelect::LayerControlTeamCursor& cursor = teamCursors[slot];
    cursor.team = static_cast<uint8_t>(team);
    if (team != kNoTeam) {
        char name[24];
        // Each slot has four places of its own, numbered from 1: slot 2 with team 1 gives 1 + 2 *
        // 4 + 1, so pos_cursor10.
        std::snprintf(name, sizeof name, "pos_cursor%d", team + slot * 4 + 1);
        float x, y;
        layerCastPosition(&layers[1], name, &x, &y);
        cursor.setPosition(x, y);
        cursor.showLeftArrow(team != 0);
        cursor.showRightArrow(team != 3);
    }
    if (layoutKind == 2) info.setCastFrame(slot, "team", team == kNoTeam ? -1 : team);
}

// Moves the menu player's turn to the nearest slot it may pick for and returns whether there was
// one; otherwise controllingSlot stays as it was. With computers in slots 1 to 3, going forward
// gives 1, 2, 3 and then false.
bool CharacterSelect::advanceControllingSlot(bool forward)
{
    const int count = playerCount();
    if (count < 2) return false;
    for (int distance = 1; distance < kSlots; ++distance) {
        const int slot = controllingSlot + (forward ? distance : -distance);
        if (slot < 0 || slot >= count) return false;
        // Going back, slot 0 is accepted even though it is not a computer's, because that is the
        // menu player's own slot and the last one to return to.
        if (!forward && slot == 0) {
            controllingSlot = 0;
            return true;
        }
        if (!useRoster && !isComputerSlot(slot)) continue;
        controllingSlot = static_cast<uint8_t>(slot);
        return true;
    }
    return false;
}

// To be called after advanceControllingSlot has succeeded: it works on the new controllingSlot and
// places that cursor on the cell stored for the slot.
void CharacterSelect::showControlledCursor()
{
    cursors[controllingSlot].setActive(true);
    setCursor(controllingSlot, slots[controllingSlot].cursor, true);
}

// Takes a slot back to choosing from whichever later step it was in, so it undoes the looks of
// both the decision and the key layout window, including the dimmed picture.
void CharacterSelect::reopenSlot(int slot)
{
    cursors[slot].setActive(true);
    okMarks[slot].hide();
    setCursor(slot, slots[slot].cursor, true);
    info.setPictureDim(slot, false);
    setPlayerStep(slot, kPlayerChoose);
}

// Besides the looks, the decided flag has to go, because other code reads it as the slot's
// decision: stepTeamDecided, for one, stays put for a remote player while it is set.
void CharacterSelect::reopenTeamSlot(int slot)
{
    teamCursors[slot].setActive();
    okMarks[slot].hide();
    setTeamCursor(slot, slots[slot].team);
    slots[slot].flags &= static_cast<uint8_t>(~CharaSelectSlot::kTeamDecided);
    setPlayerStep(slot, kPlayerTeam);
}

void CharacterSelect::resetPlayerFlags()
{
    for (int n = 0; n < kSlots; ++n) {
        // The mask keeps the two lowest flag bits and drops every other one, so decisions from the
        // earlier round do not carry over.
        slots[n].flags &= 0x03;
        if (layoutKind == 2) slots[n].team = static_cast<uint8_t>(n);
    }
}

// The team phase is closed before the character phase is prepared again. With input disabled, the
// key press that led back here cannot also act in stepChooseCharacter.
void CharacterSelect::returnToCharacterPhase()
{
    step = kStepFadeIn;
    closeTeamPhase();
    prepareCharacterPhase();
    resetPlayerFlags();
    inputEnabled = 0;
}

// Each slot remembers the serial of its last voice and cuts it before starting another, so
// deciding twice in quick succession does not stack one player's voices, while those of other
// slots play on.
void CharacterSelect::playCharacterVoice(int slot, int character, bool alternative)
{
    const int32_t id = voiceOf(character, alternative);
    if (id < 0) return;
    if (soundSystem && soundSystem->isSePlaying(voiceSerial[slot])) soundSystem->stopSe(voiceSerial[slot]);
    voiceSerial[slot] = soundPlaySe(id);
}

// Works from the drawn positions, with one unit of tolerance on each axis, and skips cursors that
// are hidden, inactive or outside the grid. Each cursor also finds itself, so a lone cursor in
// slot 2 gets the mask 4. With slots 0 and 2 together both compute 5: slot 0 keeps it and slot 2,
// finding a lower bit set, is given 0.
void CharacterSelect::refreshOverlaps()
{
    for (int n = 0; n < kSlots; ++n) {
        const CharaSelect::LayerControlCharaCursor& self = cursors[n];
        if (self.hidden || !self.isActive() || self.cell >= kCells) continue;
        int32_t mask = 0;
        for (int m = 0; m < kSlots; ++m) {
            const CharaSelect::LayerControlCharaCursor& other = cursors[m];
            if (other.hidden || !other.isActive() || other.cell >= kCells) continue;
            const float dx = other.x - self.x, dy = other.y - self.y;
            if (dx >= -1.0f && dx <= 1.0f && dy >= -1.0f && dy <= 1.0f) mask |= 1 << m;
        }
        // Only the lowest slot of a group shows the combined label.
        if (mask & ((1 << n) - 1)) mask = 0;
        cursors[n].setOverlap(mask);
    }
}

// -- Character ------------------------------------------------------------------------------

void CharacterSelect::decideCharacter(int slot, bool local)
{
    // Turns the cursor's cell into the character of the match entry. Without an entry nothing
    // changes and the slot stays in its step.
    MatchEntry entry;
    if (!readEntry(slot, &entry)) return;
    CharaSelectSlot& s = slots[slot];
    entry.comFlags = static_cast<uint16_t>(entry.comFlags & ~kComStrongest);
    cursors[slot].setDecided();
    // A local player's choice is taken from the cursor on screen. For a remote player the slot
    // already holds both the cell and the decided flag, so they are used as they stand.
    if (local) {
        s.cursor = cursors[slot].cell;
        s.flags |= CharaSelectSlot::kDecided;
    }
    entry.character = characterOfCell(s.cursor);
    // Bit 0 of the options carries the alternative voice; the code that plays the voice reads it
    // back from the entry, here and in stepChooseKeyLayout.
    entry.options = static_cast<uint16_t>((entry.options & ~1u) | ((s.flags & CharaSelectSlot::kAltVoice) ? 1u : 0u));
    s.flags = static_cast<uint8_t>((s.flags & ~CharaSelectSlot::kAltMark) | CharaSelectSlot::kDecidedToo);
    entry.comFlags = static_cast<uint16_t>((entry.comFlags & ~kComStrengthMask) |
                                           ((characterClass(entry.character) << kComStrengthShift) & kComStrengthMask));
    // The entry has to be written before the key layout step begins, because that step reads it
    // again, adds the layout and plays the voice of the character stored in it.
    writeEntry(slot, entry);

    // People in an ordinary versus match, and every slot of a roster match, pick a key layout
    // next. For them the OK mark, the voice and the move to the next slot wait until that choice
    // is made.
    const bool keyLayout = (!isComputerSlot(slot) && matchSettings.sceneKind == SceneKind::Versus &&
                            matchSettings.matchKind == MatchKind::Ordinary) ||
                           useRoster;
    if (keyLayout) {
        openKeyLayoutSelect(slot);
        setPlayerStep(slot, kPlayerKeyLayout);
        soundPlaySe(kSeDecide);
        return;
    }
    okMarks[slot].show();
    setPlayerStep(slot, kPlayerDecided);
    if (hasComputer && slot == controllingSlot && advanceControllingSlot(true)) showControlledCursor();
    playCharacterVoice(slot, entry.character, (entry.options & 1) != 0);
}

// Draws a cell at once when the delay is 0 and then lets two calls pass, so the cursor jumps on
// every third call.
void CharacterSelect::rouletteStep(int slot)
{
    CharaSelectPlayer& p = players[slot];
    if (p.rouletteDelay != 0) {
        --p.rouletteDelay;
        return;
    }
    p.rouletteDelay = 2;
    uint8_t candidates[kCells];
    int count = 0;
    for (int cell = 0; cell < kCells; ++cell) {
        // Locked cells and the cells of the last five draws are left out, which keeps the roulette
        // from landing on the same few characters again and again.
        if (characters[cell].locked || std::memchr(p.recentPicks, cell, sizeof p.recentPicks)) continue;
        candidates[count++] = static_cast<uint8_t>(cell);
    }
    // With nothing to draw from the cursor stays (a draw over 0 cells has no answer below 0).
    if (count == 0) return;
    const uint8_t cell = candidates[randNext(static_cast<uint16_t>(count))];
    p.recentPicks[p.recentIndex] = cell;
    p.recentIndex = static_cast<uint8_t>(p.recentIndex >= 4 ? 0 : p.recentIndex + 1);
    moveCursor(slot, cell);
}

// For moves by the player or the roulette, as opposed to redrawing. Staying on the cell does
// nothing at all, so no sound plays and the alternative voice survives; a real move clears that
// choice, since it belonged to the character just left.
void CharacterSelect::moveCursor(int slot, int cell)
{
    if (cell == cursors[slot].cell) return;
    setCursor(slot, cell, true);
    info.setVoiceMark(slot, false);
    slots[slot].flags &= static_cast<uint8_t>(~CharaSelectSlot::kAltVoice);
    soundPlaySe(kSeCursor);
    slots[slot].cursor = static_cast<uint8_t>(cell);
}

// Collects the wishes of this call first and then acts on one of them, in the order decide,
// cancel, roulette, movement. Offline every slot counts as local; online only the player's own
// slot does, and the others just follow their slot data.
void CharacterSelect::stepChooseCharacter(int slot, int inputIndex)
{
    CharaSelectPlayer& p = players[slot];
    CharaSelectSlot& s = slots[slot];
    const Input::InputPlayerState& in = Input::inputPlayerStates[inputIndex & (Input::kPlayerCount - 1)];
    const bool online = isOnline();
    const bool local = !online || slot == localSlot();
    const bool alone = (hasComputer && !severalHumans) || layoutKind == 0;
    bool decide = false, cancel = false, allDecide = false, random = false;
    // The roulette's end counts as the decide key and is checked before the input, so it works
    // while input is disabled too.
    if (p.roulette && p.rouletteFrames == 0) {
        p.roulette = 0;
        decide = local;
    } else if (inputEnabled) {
        if (!online) {
            decide = (in.trigger & kDecide) != 0;
            cancel = (in.trigger & kCancel) != 0;
            random = (in.trigger & kRandom) != 0;
            // Time up decides for the player who drives the screen alone (and the computers it
            // picks for); players of a game of several people decide for themselves.
            if (alone) {
                allDecide = (in.trigger & kAllDecide) != 0;
                decide = decide || timeUp;
            }
        } else if (local) {
            decide = (in.trigger & kDecide) != 0 || (netFlags & kNetTimeUp);
            cancel = (in.trigger & kCancel) != 0 && isHost();
            random = (in.trigger & kRandom) != 0;
        } else {
            // A remote player has decided once both bits are set in its flags; its pad is not
            // looked at.
            decide = (s.flags & (CharaSelectSlot::kLocal | CharaSelectSlot::kDecided)) ==
                     (CharaSelectSlot::kLocal | CharaSelectSlot::kDecided);
        }
    }
    // While the roulette runs, every key and even a time-up is dropped, so the draw cannot be
    // interrupted.
    if (p.rouletteFrames > 0) {
        --p.rouletteFrames;
        decide = cancel = allDecide = random = false;
    }

    if (decide) {
        decideCharacter(slot, local);
        return;
    }
    if (cancel && (hasComputer || useRoster)) {
        cursors[slot].setHiddenLook();
        // With the turn at slot 0, its own cancel leaves the screen. With the turn at a computer,
        // cancelling there goes back one slot and reopens that one: from slot 2 to slot 1, or to
        // slot 0 if no computer lies between.
        if (controllingSlot == 0) {
            if (slot == 0) {
                step = kStepBack;
                closeCharacterPhase();
                closeScreen();
            } else {
                cursors[slot].setActive(true);
            }
        } else if (slot == controllingSlot) {
            advanceControllingSlot(false);
            reopenSlot(controllingSlot);
        } else {
            reopenSlot(slot);
        }
        soundPlaySe(kSeCancel);
        return;
    }
    // Nothing is decided in this call. From the next one on timeUp decides for the menu player's
    // slot and, as the turn moves on, for each computer after it.
    if (allDecide) timeUp = 1;
    if (random) {
        // With 60 frames the first draw comes in this same call, then one every third call; the
        // countdown reaches 0 sixty calls later and the call after that decides. With a roster the
        // single frame leaves room for just one draw.
        p.rouletteFrames = useRoster ? 1 : 60;
        p.rouletteDelay = 0;
        p.roulette = 1;
    }
    if (!local) {
        setCursor(slot, s.cursor, false);
        info.setVoiceMark(slot, (s.flags & CharaSelectSlot::kAltVoice) != 0);
        return;
    }
    std::memcpy(historyScratch, p.history, sizeof historyScratch);
    // Worked out once, before the move, so that skipping over locked cells follows the same
    // variant all the way.
    const int variant = navigationVariant(historyScratch);
    if (p.roulette) {
        rouletteStep(slot);
        return;
    }
    if (!inputEnabled || (in.held & kPointer)) return;
    int direction = -1;
    if (in.repeat & kLeft) direction = 0;
    else if (in.repeat & kRight) direction = 1;
    else if (in.repeat & kUp) direction = 2;
    else if (in.repeat & kDown) direction = 3;
    if (direction < 0) return;
    // If the cursor has no cell in the grid, the slot's cell is the starting point. Should that be
    // kCells as well, navigate returns it unchanged, the loop over locked cells ends at once and
    // moveCursor sees no change.
    int cell = navigate(cursors[slot].cell < kCells ? cursors[slot].cell : s.cursor, direction, variant);
    // A locked cell passes on to the next one in the same direction.
    for (int guard = 0; guard < kCells && characterOfCell(cell) >= 0 && characters[cell].locked; ++guard)
        cell = navigate(cell, direction, variant);
    moveCursor(slot, cell);
}

// -- Key layout ------------------------------------------------------------------------------

void CharacterSelect::openKeyLayoutSelect(int slot)
{
    CharaSelect::LayerControlControlSelect& control = controlSelects[slot];
    // A layout chosen earlier is kept when the window opens again. Otherwise slot 0 starts from
    // the saved profile and the other slots from layout 0.
    if (!control.decided) control.keyLayout = slot == 0 ? keyLayoutFromProfile() : 0;
    control.showKeyLayout();
    info.setPictureDim(slot, true);
    control.setHidden(0);
    control.setState(CharaSelect::KeyLayoutState::Opening);
    if (control.play("in") && control.hasLayer()) (*control.layer)->setFrame(0.0f);
    float x, y;
    info.keyLayoutPosition(slot, &x, &y);
    moveLayerCast(control.layer, "null_control", x, y);
}

// Only starts the closing animation; the caller sets the slot's next step itself.
void CharacterSelect::closeKeyLayoutSelect(int slot)
{
    info.setPictureDim(slot, false);
    controlSelects[slot].play("out");
    controlSelects[slot].setState(CharaSelect::KeyLayoutState::Closing);
}

void CharacterSelect::stepChooseKeyLayout(int slot, int inputIndex)
{
    CharaSelect::LayerControlControlSelect& control = controlSelects[slot];
    // Nothing is accepted while the window is opening, not even a time-up, which takes effect once
    // that state has ended.
    if (control.state == CharaSelect::KeyLayoutState::Opening) return;
    const Input::InputPlayerState& in = Input::inputPlayerStates[inputIndex & (Input::kPlayerCount - 1)];
    const bool alone = (hasComputer && !severalHumans) || layoutKind == 0;
    // Time up takes the key layout on show for the player who drives the screen alone.
    const bool decide = (inputEnabled && (in.trigger & kDecide)) || (alone && timeUp);
    if (decide) {
        control.decided = 1;
        info.setCastFrame(slot, "control_txt", control.keyLayout);
        okMarks[slot].show();
        slots[slot].flags |= CharaSelectSlot::kKeyLayoutDecided;
        MatchEntry entry;
        if (readEntry(slot, &entry)) {
            // Only the layout bits are replaced; the kKeySubstitute part of the stored byte must
            // survive.
            entry.keyLayout = static_cast<uint8_t>((entry.keyLayout & kKeySubstitute) | (control.keyLayout & kKeyLayoutMask));
            writeEntry(slot, entry);
        }
        closeKeyLayoutSelect(slot);
        playCharacterVoice(slot, entry.character, (entry.options & 1) != 0);
        setPlayerStep(slot, kPlayerDecided);
        if ((useRoster || (hasComputer && slot == controllingSlot)) && advanceControllingSlot(true))
            showControlledCursor();
        return;
    }
    if (!inputEnabled) return;
    if (alone && (in.trigger & kAllDecide)) {
        timeUp = 1;
        return;
    }
    if (in.trigger & kCancel) {
        cursors[slot].setActive(true);
        okMarks[slot].hide();
        slots[slot].flags &= static_cast<uint8_t>(~CharaSelectSlot::kDecided);
        closeKeyLayoutSelect(slot);
        setCursor(slot, slots[slot].cursor, true);
        setPlayerStep(slot, kPlayerChoose);
        soundPlaySe(kSeCancel);
        return;
    }
    // Deciding is possible as soon as the window is no longer opening, but changing the layout
    // waits for Ready.
    if ((in.held & kPointer) || control.state != CharaSelect::KeyLayoutState::Ready) return;
    if (in.repeat & (kRight | kLeft)) {
        control.move((in.repeat & kRight) != 0);
        soundPlaySe(kSeCursor);
    }
}

// -- Decided ---------------------------------------------------------------------------------

void CharacterSelect::stepCharacterDecided(int slot, int inputIndex)
{
    // Waits for a change of mind. Online, a local player can no longer cancel once the time is up,
    // and a remote one has cancelled when its decided flag is gone.
    const Input::InputPlayerState& in = Input::inputPlayerStates[inputIndex & (Input::kPlayerCount - 1)];
    CharaSelectSlot& s = slots[slot];
    const bool online = isOnline();
    const bool local = !online || slot == localSlot();
    bool cancel = false;
    if (inputEnabled) {
        if (!online) cancel = (in.trigger & kCancel) != 0;
        else if (local) cancel = (in.trigger & kCancel) != 0 && !(netFlags & kNetTimeUp);
        else cancel = !(s.flags & CharaSelectSlot::kDecided);
    }
    if (cancel) {
        cursors[slot].setActive(true);
        okMarks[slot].hide();
        // All three decision flags are cleared together, or the slot would count as decided again
        // while its player is still choosing.
        s.flags &= static_cast<uint8_t>(~(CharaSelectSlot::kDecided | CharaSelectSlot::kDecidedToo |
                                          CharaSelectSlot::kKeyLayoutDecided));
        info.setPictureDim(slot, false);
        setPlayerStep(slot, kPlayerChoose);
        soundPlaySe(kSeCancel);
    } else if (!local) {
        setCursor(slot, s.cursor, false);
        info.setVoiceMark(slot, (s.flags & CharaSelectSlot::kAltVoice) != 0);
    }
}

// -- Teams -------------------------------------------------------------------------------------

void CharacterSelect::stepChooseTeam(int slot, int inputIndex)
{
    // Follows the pattern of stepChooseCharacter, with one addition: forced marks decisions by
    // time-up or by a remote player, which skip the check for everybody being in one team.
    const Input::InputPlayerState& in = Input::inputPlayerStates[inputIndex & (Input::kPlayerCount - 1)];
    CharaSelectSlot& s = slots[slot];
    const bool online = isOnline();
    const bool local = !online || slot == localSlot();
    bool decide = false, forced = false, cancel = false, allDecide = false;
    if (inputEnabled) {
        if (!online) {
            decide = (in.trigger & kDecide) != 0;
            cancel = (in.trigger & kCancel) != 0;
            // Offline the teams are not timed: the menu player's all-decide ends the choice for
            // the computers it picks for.
            if (hasComputer && !severalHumans) {
                allDecide = (in.trigger & kAllDecide) != 0;
                if (teamTimeUp) decide = forced = true;
            }
        } else if (local) {
            forced = (netFlags & kNetTeamTimeUp) != 0;
            decide = (in.trigger & kDecide) != 0 || forced;
            cancel = (in.trigger & kCancel) != 0 && isHost() && !isNetworkMatch();
        } else {
            decide = forced = (s.flags & CharaSelectSlot::kTeamDecided) != 0;
        }
    }
    if (decide) {
        const int team = local ? teamCursors[slot].team : s.team;
        if (local && !forced) {
            // The last player may not put everybody into one team.
            bool othersDone = true, sameTeam = true;
            for (int n = 0; n < playerCount(); ++n) {
                if (n == slot) continue;
                // A player who is still choosing can yet change team, so the check counts only
                // when all others have decided. With slots 0 to 2 decided on team 1, slot 3 is
                // refused team 1; if one of them had taken team 2, it would be accepted.
                if (players[n].playerStep != kPlayerTeamDecided) othersDone = false;
                if (slots[n].team != team) sameTeam = false;
            }
            // Refused without a sound: the cursor simply stays open for another team.
            if (othersDone && sameTeam && playerCount() > 1) return;
        }
        teamCursors[slot].press();
        okMarks[slot].show();
        // A cursor still showing kNoTeam, as can happen on a time-up, leaves the slot's own team
        // in force.
        if (team >= 0 && team <= 3) s.team = static_cast<uint8_t>(team);
        s.flags |= CharaSelectSlot::kTeamDecided;
        MatchEntry entry;
        if (readEntry(slot, &entry)) {
            // The entry stores the team plus one, so team 0 is written as 1 and can be told from
            // an empty field; the other slot flags are kept.
            entry.slotFlags = static_cast<uint16_t>((entry.slotFlags & ~kSlotTeamMask) |
                                                    (((s.team & 3) + 1) << kSlotTeamShift));
            writeEntry(slot, entry);
        }
        setPlayerStep(slot, kPlayerTeamDecided);
        if (hasComputer && slot == controllingSlot && advanceControllingSlot(true)) teamCursors[controllingSlot].setActive();
        soundPlaySe(kSeDecide);
        return;
    }
    if (allDecide) teamTimeUp = 1;
    if (cancel) {
        if (hasComputer) {
            // While the turn is at slot 0 only that slot's cancel leads back to the character
            // phase. Later on, cancelling reopens the previous team slot, as it does for
            // characters.
            if (controllingSlot == 0) {
                if (slot == 0) returnToCharacterPhase();
            } else if (slot == controllingSlot) {
                advanceControllingSlot(false);
                reopenTeamSlot(controllingSlot);
            } else {
                reopenTeamSlot(slot);
            }
        } else if ((!online && slot == 0) || (online && isHost())) {
            if (online) netFlags |= kNetRunning;
            returnToCharacterPhase();
        }
        soundPlaySe(kSeCancel);
        return;
    }
    if (!local) {
        setTeamCursor(slot, s.team);
        return;
    }
    if (!inputEnabled || (in.held & kPointer)) return;
    int team = teamCursors[slot].team;
    // A cursor without a team yet starts from the slot's team, and since that differs from the
    // cursor's value the call below also places the cursor.
    if (team > 3) team = s.team & 3;
    // The four teams wrap around: left from 0 gives 3 and right from 3 gives 0.
    if (in.repeat & kLeft) team = team == 0 ? 3 : team - 1;
    else if (in.repeat & kRight) team = team == 3 ? 0 : team + 1;
    if (team != teamCursors[slot].team) {
        setTeamCursor(slot, team);
        soundPlaySe(kSeCursor);
    }
    // Stored before any decision, so that a later decision by time-up and the one-team check work
    // with the team now on show.
    s.team = static_cast<uint8_t>(team);
}

// The counterpart of stepCharacterDecided for teams: a cancel reopens the slot, and a remote
// player's cursor keeps following the team in its slot.
void CharacterSelect::stepTeamDecided(int slot, int inputIndex)
{
    const Input::InputPlayerState& in = Input::inputPlayerStates[inputIndex & (Input::kPlayerCount - 1)];
    CharaSelectSlot& s = slots[slot];
    const bool online = isOnline();
    const bool local = !online || slot == localSlot();
    bool cancel = false;
    if (!online) cancel = (in.trigger & kCancel) != 0;
    else if (local) cancel = (in.trigger & kCancel) != 0 && !(netFlags & kNetTeamTimeUp);
    else cancel = !(s.flags & CharaSelectSlot::kTeamDecided);
    if (cancel) {
        reopenTeamSlot(slot);
        soundPlaySe(kSeCancel);
    } else if (!local) {
        setTeamCursor(slot, s.team);
    }
}
