#pragma once

#include "setup/SetupStall.h"

#include <cstdint>

#include "graphic/Flitmark/Handle.h"
#include "runtime/TaskBase.h"
#include "setup/CharaSelectLayerControl.h"

class ButtonGuide;
class FlitmarkScenePlayer;
class LayoutHolder;
class LockstepExchange;
class ResFlitmarkProject;
struct MatchEntry;

// One character of the grid: whether it can be chosen, whether it has an alternative voice
// mark, and the sound effects of its name calls.
struct CharaSelectCharacter {
    uint8_t locked;
    uint8_t enabled;
    uint8_t alternative;
    uint8_t spare;
    int32_t voiceSe;
    int32_t altVoiceSe;
};

// The state of one player that peers exchange: grid cell, team and the flag bits below.
struct CharaSelectSlot {
    static constexpr uint8_t kLocal = 0x01;
    static constexpr uint8_t kAltMark = 0x02;
    static constexpr uint8_t kAltVoice = 0x04;
    static constexpr uint8_t kDecided = 0x08;
    static constexpr uint8_t kDecidedToo = 0x10;
    static constexpr uint8_t kKeyLayoutDecided = 0x20;
    static constexpr uint8_t kTeamDecided = 0x40;

    uint8_t cursor;
    uint8_t team;
    uint8_t flags;
};

class CharacterSelect;
using CharaSelectStateFn = void (CharacterSelect::*)(int slot, int inputIndex);

// One player's selection: its step, the function of that step, its cursor history and the
// roulette of the random button.
struct CharaSelectPlayer {
    int32_t playerStep;
    CharaSelectStateFn state;
    uint8_t history[6];
    int32_t rouletteFrames;
    int32_t rouletteDelay;
    uint8_t roulette;
    uint8_t recentPicks[5];
    uint8_t recentIndex;
};

// Scene 7: every player picks a character on a 24-cell grid, the humans of a local versus
// or roster game pick their key layout, the players of the four-player layout form teams;
// the choices go back into the match entries and the match scene follows (20 for three or
// more players, 6 for the single arcade play, else 9). Back returns to the scene history's
// top. In a network match the peers run the screen in lock-step over the setup exchange.
class CharacterSelect : public TaskBase {
public:
    static constexpr int kCells = 24;
    static constexpr int kSlots = 8;
    static constexpr int kLayers = 57;
    // The team of a cleared team cursor: it stands nowhere and its player's panel shows no team.
    static constexpr int kNoTeam = 255;
    static constexpr int32_t kPhaseSeconds = 30;
    static constexpr uint8_t kMessageKind = 49;
    static constexpr uint8_t kSyncEnter = 50;
    static constexpr uint8_t kSyncLeave = 51;

    // The steps of the screen.
    enum Step : int32_t {
        kStepLoad = 0,
        kStepOpen = 1,
        kStepPrepare = 2,
        kStepFadeIn = 3,
        kStepCharacters = 4,
        kStepCharactersDone = 6,
        kStepOpenTeams = 7,
        kStepTeams = 8,
        kStepTeamsDone = 9,
        kStepForward = 10,
        kStepBack = 11,
        kStepIdle = 12,
    };
    // The steps of one player.
    enum PlayerStep : int32_t {
        kPlayerIdle = 0,
        kPlayerChoose = 1,
        kPlayerKeyLayout = 3,
        kPlayerDecided = 4,
        kPlayerTeam = 5,
        kPlayerTeamDecided = 6,
    };
    // Bits of netFlags, sent by the host in every message.
    static constexpr uint8_t kNetBack = 0x01;
    static constexpr uint8_t kNetAllDone = 0x02;
    static constexpr uint8_t kNetRunning = 0x04;
    static constexpr uint8_t kNetCharactersDone = 0x08;
    static constexpr uint8_t kNetTimeUp = 0x10;
    static constexpr uint8_t kNetTeamTimeUp = 0x20;
    // Bits of guideFlags.
    static constexpr uint8_t kGuideDecide = 0x01, kGuideReturn = 0x02, kGuideAllDecide = 0x04, kGuideVoice = 0x08,
                             kGuideRandom = 0x20;

    explicit CharacterSelect(TaskBase* parent);
    ~CharacterSelect() override;

    // The screen's step, then the players', once a frame.
    void update() override;

    // The match settings' player count, or the roster's entrant count for a roster game.
    int playerCount() const;
    // The entry of a slot: the match settings' for slots 0-3 outside a roster game, else
    // the roster's. Slots outside 0-7 read and write nothing.
    bool readEntry(int slot, MatchEntry* out) const;
    void writeEntry(int slot, const MatchEntry& entry);
    // The grid cell of a character and the character of a cell (-1 for none).
    static int cellOfCharacter(int character);
    static int characterOfCell(int cell);
    // The cell reached from `cell` by a move (0 left, 1 right, 2 up, 3 down) with the
    // default table or variant A or B (`variant` 0, 1, 2).
    static int navigate(int cell, int direction, int variant);
    // The variant of the navigation table a cursor history (newest first) selects.
    static int navigationVariant(const uint8_t* history);
    // The character of a cell whose voice name call a slot would play (ids checked).
    static int32_t voiceOf(int character, bool alternative);

    // -- State, in the order the screen keeps it ----------------------------------------------
    int32_t step = kStepLoad;
    uint8_t layoutKind = 0;
    int32_t stepFrames = 0;
    uint8_t hasComputer = 0;
    uint8_t severalHumans = 0;
    uint8_t useRoster = 0;
    CharaSelectCharacter characters[kCells] = {};
    CharaSelectPlayer players[kSlots] = {};
    uint8_t controllingSlot = 0;
    int32_t guideMode = 0;
    uint8_t historyScratch[6] = {};
    int32_t voiceSerial[kSlots] = {};
    ResFlitmarkProject* iconProject = nullptr;
    FlitmarkScenePlayer* iconPlayer = nullptr;
    ResFlitmarkProject* layoutProject = nullptr;
    FlitmarkScenePlayer* layoutPlayer = nullptr;
    ButtonGuide* buttonGuide = nullptr;
    LayoutHolder* background = nullptr;
    Flitmark::LayerHandle layers[kLayers];
    CharaSelect::LayerControlMenuTitle title;
    CharaSelect::LayerControlCharaCursor cursors[kSlots];
    CharaSelect::LayerControlCharaIcon icon;
    CharaSelect::LayerControlCharaInfo info;
    CharaSelect::LayerControlCharaText text;
    CharaSelect::LayerControlCharaOk okMarks[kSlots];
    CharaSelect::LayerControlStyleSelect styleSelects[kSlots];
    CharaSelect::LayerControlControlSelect controlSelects[kSlots];
    CharaSelect::LayerControlTeamBg teamBg;
    CharaSelect::LayerControlTeamCursor teamCursors[kSlots];
    CharaSelect::LayerControlTimer timer;
    uint8_t guideFlags = 0;
    uint8_t enterSynced = 0;
    uint8_t leaveSynced = 0;
    uint8_t timeUp = 0;
    uint8_t teamTimeUp = 0;
    uint8_t netFlags = 0;
    int32_t countdown = 0;
    CharaSelectSlot slots[kSlots] = {};
    uint8_t inputEnabled = 0;
    SetupStall stall;
    uint8_t inTransition = 1;
    int64_t startTime = 0;

private:
    // -- Screen (CharacterSelect.cpp) ---------------------------------------------------------
    bool isOnline() const;
    bool isNetworkMatch() const;
    bool isHost() const;
    int localSlot() const;
    LockstepExchange* exchange() const;
    // A frame spent waiting on the exchange; aborts the network match once the wait is given
    // up (SetupStall).
    void countStall();
    void receive();
    void send();
    void updateControls();
    void runStep();
    void dispatchPlayers();
    void updateGuide();
    void setGuideMode(int32_t mode);
    int32_t secondsLeft(bool teamPhase);
    void openScreen();
    void prepareCharacterPhase();
    void startCharacterPhase();
    void runCharacterPhase();
    void closeCharacterPhase();
    void closeScreen();
    void openTeamPhase();
    void runTeamPhase();
    void closeTeamPhase();
    void goForward();
    void backOut();
    // Step the fade towards black; true when it reached its limit.
    bool fadeOutDone();
    void writeEntries();
    bool allPlayersIn(int32_t playerStep) const;
    int computerOrdinal(int slot) const;
    bool isComputerSlot(int slot) const;
    bool guidesOwnLabel(int slot) const;
    // Whether a character's name call of any slot still plays.
    bool voicePlaying() const;

    // -- Layout (CharacterSelectLayers.cpp) ---------------------------------------------------
    void loadResources();
    void buildLayers();
    void buildSlot(int slot, int* ordinal);
    // The two-player layout's rank and rating texts from entries 0 and 1.
    void showRatings();

    // -- Players (CharacterSelectPlayers.cpp) -------------------------------------------------
    void resetCharacterTable();
    void stepChooseCharacter(int slot, int inputIndex);
    void stepChooseKeyLayout(int slot, int inputIndex);
    void stepCharacterDecided(int slot, int inputIndex);
    void stepChooseTeam(int slot, int inputIndex);
    void stepTeamDecided(int slot, int inputIndex);
    void setPlayerStep(int slot, int32_t playerStep);
    void setCursor(int slot, int cell, bool refreshMark);
    void cellPosition(int cell, float* x, float* y);
    void showCharacter(int slot, int cell);
    void setTeamCursor(int slot, int team);
    bool advanceControllingSlot(bool forward);
    void reopenSlot(int slot);
    void reopenTeamSlot(int slot);
    void resetPlayerFlags();
    void playCharacterVoice(int slot, int character, bool alternative);
    void decideCharacter(int slot, bool local);
    // Move a slot's cursor to a new cell (nothing when it is there already).
    void moveCursor(int slot, int cell);
    void rouletteStep(int slot);
    void openKeyLayoutSelect(int slot);
    void closeKeyLayoutSelect(int slot);
    void showControlledCursor();
    void refreshOverlaps();
    void returnToCharacterPhase();
    // The latest message of kind 49 a peer sent for its slot; null otherwise.
    const uint8_t* peerMessage(int slot) const;
    int keyLayoutFromProfile() const;
};

// The scene factory of scene 7; null when the task could not be made.
TaskBase* CreateCharacterSelectScene(TaskBase* parent);
