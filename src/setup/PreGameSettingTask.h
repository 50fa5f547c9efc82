#pragma once

#include "setup/SetupStall.h"

#include <cstdint>

#include "runtime/SceneId.h"
#include "runtime/TaskBase.h"
#include "setup/PreGameLayerControl.h"
#include "setup/PreGameRules.h"

class ButtonGuide;
class FlitmarkScenePlayer;
class LockstepExchange;
class ResFlitmarkProject;
class ResTex;
class ResText;
class PreGameSettingBg;
struct DecorationSetting;
struct MatchEntry;

// The decoration choice lists: background, skin and music ids, and for each music entry its
// index in the 46-entry music index table (-1 none).
struct PreGameChoiceLists {
    static constexpr int kMaxBackgrounds = 41 + 100;
    static constexpr int kMaxSkins = 15 + 100;
    static constexpr int kMaxMusic = 43 + 100;

    uint8_t backgroundCount = 0;
    uint8_t skinCount = 0;
    uint8_t musicCount = 0;
    int32_t backgrounds[kMaxBackgrounds] = {};
    int32_t skins[kMaxSkins] = {};
    int32_t music[kMaxMusic] = {};
    int32_t musicIndex[kMaxMusic] = {};
};

// Scene 8: before a match the players adjust the rules of the match's rule family, give every
// player a handicap level, choose the decoration (stage, skin, music, voices), then start
// the match or go back to character select. In a network match the cabinets run the screen
// in step: the host's rule values are mirrored on the guests, every peer's handicap level and
// readiness are exchanged each frame and all peers leave together.
class PreGameSettingTask : public TaskBase {
public:
    static constexpr int kPlayers = 8;
    static constexpr int kMembers = 67;
    static constexpr int32_t kReturnScene = SceneId::None;  // back to character select
    static constexpr uint8_t kSyncEnter = 2;
    static constexpr uint8_t kSyncLeave = 3;
    static constexpr uint8_t kSyncEntered = 0x20;
    static constexpr uint8_t kSyncLeft = 0x40;
    static constexpr int32_t kSeMove = 75, kSeDecide = 72, kSeBack = 73;

    enum State : int32_t {
        kLoad = 0,
        kBind = 1,
        kPageEntry = 2,
        kPageIn = 3,
        kFadeIn = 4,
        kInput = 5,
        kPageOutWait = 6,
        kPageOut = 7,
        kLeaveSync = 8,
        kFadeOut = 9,
        kDone = 10,
    };
    enum Page : int32_t {
        kMainPage = 0,
        kMainKept = 1,
        kRuleEdit = 2,
        kRuleEditDone = 3,
        kGamePage = 4,
        kHandicapPage = 5,
        kDecorationPage = 6,
        kReadyPage = 7,
    };
    enum Choice : int32_t { kChoiceStart = 8, kChoiceBack = 9 };

    explicit PreGameSettingTask(TaskBase* parent);
    ~PreGameSettingTask() override;

    void update() override;

    // Entrants minus computers for the roster, else the match settings' count; 0 to 8.
    int playerCount() const;
    bool readEntry(int slot, MatchEntry* out) const;
    void storeEntry(int slot, const MatchEntry& entry);
    // Start of the match: the scene the screen leaves for.
    void chooseNextScene();

    // -- Rule pages (PreGameRulePages.cpp) ------------------------------------------------
    void readRuleOptions();
    void writeRuleOptions();
    void resetRuleOptions(bool mainHalf, bool gameHalf);
    // The setting row of a value slot (0-4 main, 5-9 game); null when the slot has none (also
    // setting 11 where the roster does not allow it).
    const RuleSettingRow* rowOf(int slot) const;

    // -- Decoration (PreGameDecorationPage.cpp) ----------------------------------------------
    int32_t choiceValue(int kind, int index) const;
    int32_t choiceIndex(int kind, int32_t value) const;
    // A music entry other than the first (no music); -1 when the list has no such entry.
    int32_t randomMusic() const;
    // A stage drawn for a random choice, never one of the list's last five.
    int32_t randomBackground() const;
    void readDecoration();
    void writeDecoration();
    // Whether one of the page's items shows a decoration kind.
    bool decorationShown(int kind) const;
    // The rule's decoration record (null for a rule without one).
    DecorationSetting* decorationRecord() const;

    // -- State, in the order the screen keeps it -------------------------------------------
    int32_t state = kLoad;
    int32_t nextScene = 0;
    uint8_t layoutKind = 0;
    int32_t page = kMainPage;
    int32_t choice = 0;
    uint8_t hasComputer = 0;
    uint8_t severalHumans = 0;
    int32_t frames = 0;
    int8_t ruleMode = -1;
    int8_t cursor = 0;
    int8_t itemCursor = 0;
    int16_t mainValues[5] = {};
    int16_t gameValues[5] = {};
    int16_t mirror[10] = {};
    int32_t decoSelection[4] = {};
    int32_t decoAtEntry[4] = {};
    int32_t randomPicks[3] = {};
    int8_t decoKinds[4] = {0, 1, 2, 3};
    PreGameChoiceLists choices;
    uint64_t contentBits[4][2] = {};
    uint8_t okMask = 0;
    uint8_t readyMask = 0;
    uint8_t leaving = 0;
    ButtonGuide* buttonGuide = nullptr;
    PreGameSettingBg* background = nullptr;
    ResFlitmarkProject* commonProject = nullptr;
    ResFlitmarkProject* layoutProject = nullptr;
    FlitmarkScenePlayer* commonPlayer = nullptr;
    FlitmarkScenePlayer* layoutPlayer = nullptr;
    ResTex* characterIcons[kPlayers] = {};
    ResText* setupText = nullptr;
    PreGameSetting::LayerControlBase* members[kMembers] = {};
    PreGameSetting::LayerControlMainButton mainButtons[5];
    PreGameSetting::LayerControlMainSet mainSet;
    PreGameSetting::LayerControlMainItem mainItems[5];
    PreGameSetting::LayerControlMainArrow mainArrow;
    PreGameSetting::LayerControlMainUpArrow upArrow;
    PreGameSetting::LayerControlMainSetText mainSetText;
    PreGameSetting::LayerControlBase newRule;
    PreGameSetting::LayerControlHandiSet handiSet;
    PreGameSetting::LayerControlHandiBalloon balloons[2][kPlayers];
    PreGameSetting::LayerControlHandiArrow handiArrows[2][kPlayers];
    PreGameSetting::LayerControlOkMark commonOk;
    PreGameSetting::LayerControlGameSet gameSets[2];
    PreGameSetting::LayerControlGameItem gameItems[5];
    PreGameSetting::LayerControlGameArrow gameArrow;
    PreGameSetting::LayerControlGameSetButton gameButtons[2];  // return, reset
    PreGameSetting::LayerControlOptionSet optionSets[2];
    PreGameSetting::LayerControlOptionItem optionItems[4];
    PreGameSetting::LayerControlPlayerInfo playerInfo;
    PreGameSetting::LayerControlOkMark okMarks[kPlayers];
    uint8_t syncFlags = 0;
    SetupStall stall;
    uint8_t inTransition = 1;
    uint8_t backAllowed = 1;
    uint8_t useRoster = 0;
    // A host's message has arrived: until then a guest has no values to mirror.
    uint8_t mirrorReceived = 0;

private:
    friend class PreGameSettingBg;

    // A frame spent waiting on the exchange; aborts the network match once the wait is given
    // up (SetupStall).
    void countStall();

    // -- Screen (PreGameSettingTask.cpp) ----------------------------------------------------
    bool isOnline() const;
    bool isHost() const;
    int localSlot() const;
    LockstepExchange* exchange() const;
    bool isComputer(int slot) const;
    int handicapOf(int slot) const;
    void setHandicap(int slot, int level);
    void readMatchSettings();
    void receive();
    void send();
    void runState();
    void pageEntry();
    void pageIn();
    void pageInput();
    void pageOut();
    void pageSwitch();
    void playSe(int32_t id) const;

    // -- Rule pages (PreGameRulePages.cpp) ----------------------------------------------------
    void placeMainButtons();
    void enterMainPage();
    void showMainButtons();
    void runMainPage();
    void showRuleEditList();
    void hideRuleEditList();
    void runRuleEdit();
    void enterGamePage();
    void runGamePage();
    void leaveGamePage();
    void showMainItemValues();
    void stepValue(int slot, bool right, PreGameSetting::LayerControlArrow& arrow);
    bool itemAvailable(int slot) const;
    void mirrorHostValues();
    void fillMirror();
    void focusGameCursor(int from);

    // -- Handicap (PreGameHandicapPage.cpp) ---------------------------------------------------
    PreGameSetting::LayerControlHandiBalloon& balloonOf(int player);
    PreGameSetting::LayerControlHandiArrow& arrowOf(int player);
    bool skipsLocalHandicap() const;
    void enterHandicapPage();
    void showHandicapPage();
    void runHandicapInput();
    void runHandicapTurns();
    void runHandicapTogether();
    void runHandicapOnline();
    void stepHandicapLevel(int player, uint32_t directions);
    void confirmHandicap(int player);
    void focusHandicap(int player, bool on);
    void leaveHandicapPage();
    void runReadyPage();
    void leaveReadyPage();
    void refreshNetworkMarks();
    void showOkMark(int player);

    // -- Decoration (PreGameDecorationPage.cpp) -----------------------------------------------
    void buildChoiceLists();
    void loadDecoration();
    void startMusic(int32_t musicId);
    void playMusicPreview(int32_t musicId);
    void enterDecorationPage();
    void showDecorationPage();
    void runDecorationPage();
    void leaveDecorationPage();
    void stepDecoration(int item, int direction);
    void showOptionValue(int item);
    void focusOptionCursor(int from);
    int32_t shownDecorationValue(int kind) const;

    // -- Resources (PreGameResources.cpp) -----------------------------------------------------
    void buildMemberTable();
    void loadResources();
    void bindLayouts();
    void bindPlayer(int slot, int* ordinal);
    void refreshMemberScene(int row);
};

// The scene factory of scene 8; null when the task could not be made.
TaskBase* CreatePreGameSettingScene(TaskBase* parent);
