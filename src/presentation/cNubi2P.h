#pragma once

#include "graphic/ResTex.h"
#include "match/InGameScene.h"
#include "presentation/MadeAhead.h"
#include "presentation/MatchAchievements.h"
#include "presentation/MatchMusic.h"
#include "presentation/PieceCells.h"
#include "presentation/ResultResourceCache.h"
#include "runtime/SceneId.h"
#include "runtime/ResDatPrefetch.h"
#include "runtime/TaskBase.h"

#include <cstdint>

class ResTex;

// The root task of scene 9: the match scene of the 2-player layout. It derives from the
// in-game scene base, which runs the course of the match, and adds what a person sees: the
// layout archives, the piece skin and its texture, the digit texture, the field tasks with
// their views, and the scene's answers to the base's presentation hooks.

namespace Nubi::P2P {

class Bg2P;
class BoostIcon2P;
class NubiField2P;
class CutIn2P;
class Effect2P;

class cNubi2P : public Main::Base {
public:
    static constexpr int kTextureSlots = 46;
    static constexpr int kDepthBands = 14;
    // The bytes the set-up's textures and layouts made ahead upload a frame of the standing
    // scene (a texture counts twice: its device texture and its copy). Either step costs about
    // its bytes, some 3 ms a megabyte on a lightly loaded machine (three items at a time, a
    // 4 MB glow sheet among them, took a frame 40 ms); a step bigger than this is taken on a
    // frame of its own.
    static constexpr uint32_t kMadeAheadBytesPerFrame = 3u << 20;

    cNubi2P(TaskBase* parent, bool eightPlayer);
    ~cNubi2P() override;
    // Start reading the archives the scene opens when it is made into the archive cache, so
    // that a scene made a few frames later does not read them on its first frame.
    static void readArchivesAhead();

    void update() override;
    void setupMatch() override;
    void restartMatch() override;
    void endMatch() override;
    // Endless play shows its record screen, which finishes at once until it is drawn.
    bool hasRecordScreen() const override { return sceneKind == SceneKind::Endless; }

    void onMatchStart() override;
    // The decided set's wins are counted into the win boxes.
    void onSetDecided() override;
    // The result windows of a decided match: none in a replay or the attract demo (false).
    bool stepResult(bool noResult) override;
    // The result windows have all closed (the player's confirm skips them).
    bool isResultDone() override;
    // The field pictures of the players go (their views went with the result) and the point
    // display is asked to close early; whether there was one.
    bool closeResultPanels() override;
    // Let the result windows and their preloaded resources go; whether there were windows.
    bool releaseResult() override;
    // Whether a decide button was newly pressed by the menu player (or, in roster games, by
    // any human entry's input device).
    static bool resultConfirmPressed();
    // The trophies of a decided match (once, at its first result request).
    void recordResultAchievements();
    // Where those reports go instead of the trophy and statistics services (null: the
    // services; a recorder in tests).
    static MatchAchievements::Sink* achievementSink;
    // A computer's entry, before the scene writes it back for a match, takes its character's
    // own icon as its decoration bytes (what its icon and the result windows show).
    void adjustEntry(MatchEntry& entry) override;
    // Before a further match: each current player's result picture archive is opened again.
    void resetPlayerFlags() override;
    // The same for one player: its next character's result picture is read and opened (the
    // old one goes when the new one is opened).
    void resetPlayerFlag(int player);
    // A player's archives closed and its cut-in, result and offset pictures deleted.
    void releasePlayerArchives(int player);
    // Every player's archives and pictures, the icons and the icon display let go.
    void releasePlayerResources();
    TaskBase* getIconDisplay() const { return iconDisplay.get(); }
    bool characterResourcesLoaded(int player) const { return player >= 0 && player < 4 && resourcesLoaded[player] != 0; }
    // A handicap match asks every player for a level when the match begins (the scene base
    // asks only then); its later games keep the levels.
    bool pollHandicapRequest() override;
    // The handicap menu: made, run, its windows closed and the levels stored in the entries.
    bool stepHandicapMenu() override;
    // Matches of this scene are handicap matches (the start-up shortcut's setting).
    static bool handicapMatch;
    // The battle history is rebuilt for the game that plays.
    void onReplayPlaybackStart() override;
    void onReplayPlaybackStop() override;

    ResTex* getPieceTexture() const { return pieceTexture; }
    // The match's effect dispatcher (null before the set-up).
    Effect2P* getEffects() const { return effects; }
    CutIn2P* getCutIns() const { return cutIns; }
    // A player's per-character archives (field background, large picture) and cut-ins.
    void openPlayerArchive(int player);
    // Start reading in the background the archives openPlayerArchive will open for a player,
    // so that opening them later reads nothing. Each handle in `out` (room for
    // kPlayerArchiveReads) holds one reference until it is closed; answers how many.
    static constexpr int kPlayerArchiveReads = 4;
    int loadCharacterResources(int player, uint32_t* out);
    ResTex* getDigitTexture() const { return digitTexture; }
    const SpriteCell* getDigitCells() const { return digitCells; }
    ResTex* getTextureSlot(int slot) const { return slot >= 0 && slot < kTextureSlots ? textureSlots[slot] : nullptr; }
    // The columns of the field decoration's rectangle (u, v, w, h) of texture slot 20 that
    // hold any ink, read from the device once for the sheet loaded (count -1: not known).
    const ResTex::ColumnRuns& decorationInk(int u, int v, int w, int h);
    // What the scene reads ahead of its first game's start, not waited for (tests).
    const ResDatPrefetch& firstGameReadsAhead() const { return firstGameReads; }
    // What the set-up waits for (tests); let go when the first game starts.
    const ResDatPrefetch& setUpReadsAhead() const { return setUpReads; }
    // What was made ahead of the set-up and the first game, and how much of it they took (tests).
    const MadeAhead& madeAhead() const { return madeAhead_; }
    // 0: the banner texture (entry 27), 1: the cell-mark texture (entry 26).
    ResTex* getChainHintTexture(int which) const { return which == 0 ? hintBanner : hintMark; }
    void createPlayerPanel(int player);
    void createFieldView(int player);
    // The Blaze rule's display mode (the 8-player scene makes its own).
    virtual GameMode::Base* newBlazeMode();
    // The match's cut-in task (the 8-player scene makes its own).
    virtual CutIn2P* createCutIn();
    // A new field view of a player at a display position (the 8-player scene makes its own).
    virtual NubiField2P* newFieldView(int player, int displayPosition);
    void killFieldView(int player);
    TaskBase* getFieldView(int player) const;
    bool isFieldHiddenByPause() const;
    bool isDisplayPauseOff() const { return areGameWorksRunning(); }
    bool hasStageBackground() const;
    int getSkinId() const { return skinId; }
    uint32_t getFrameCounter() const { return frameCounter; }
    int getMatchKind() const { return matchKind; }
    int getRule() const { return rule; }
    void loadSkin();
    // Its two halves: the skin chosen and its piece texture made; the skin's sheets (texture
    // slots 20 to 22) made. With `copyLater` (where the scene keeps images) the piece
    // texture's copy into texture memory waits for finishPieceTexture: the texture is 8 MB,
    // and making and copying it took one frame some 30 ms on a lightly loaded machine.
    void selectSkin(bool copyLater = false);
    void finishPieceTexture();
    void loadSkinSheets();
    // The match's music: chosen, its streams prepared (or the music stopped when the rule's
    // decoration switches it off), then the players' voices loaded.
    MatchMusic::Streams chooseMusic();
    void prepareMusic();
    // Whether the main music's stream (channel 0) exists and plays.
    static bool mainStreamPlaying();
    // The voices requested from the sound system, then each player's voice loaded.
    void loadVoiceBanks();
    // Each player's voice bank into the voice slot of its index.
    void loadPlayerVoices();
    void loadPlayerVoice(int player);
    // Load the next player's voice ahead of the first game's start; false when all are.
    bool loadVoiceAhead();
    // The dark fade between the match and its result, and back; removed at the match end.
    void fadeOutForResult() override;
    void fadeInAfterResult() override;
    void removeMatchEndFade() override;
    // Whether the effects of a screen side are to stay hidden: while the pause menu is open,
    // on side 0 while the dispatcher's fade overlay is up, else while the scene says so.
    bool isEffectBusy(int kind) const;
    // The effects-busy mark of the scene (cleared at each match start).
    void setEffectBusy(bool busy) { effectsBusy = busy ? 1 : 0; }
    // Milliseconds after the first result sound of a roster match that it sounds again.
    static constexpr uint64_t kResultSoundRepeatMs = 3000;
    static constexpr int kResultSound = 75;
    // Each player's icon code filled and its large icon loaded, and the icons shown beside the
    // scores and the small icons loaded (not in the attract demo). Endless play loads one
    // large icon only and no small ones.
    void loadPlayerIcons();
    // An opponent has come to a seat of endless play: when that seat's icon is the one the
    // scene shows (the computer's seat of the game played while the network looks for an
    // opponent), the newcomer's icon takes its place. The icon it replaces stays the scene's
    // until the scene ends, as a window still drawing it may hold it.
    void loadArrivingIcon(int player);
    ResTex* getLargeIcon(int player, int part) const
    {
        return player >= 0 && player < 4 && part >= 0 && part < 3 ? largeIcons[player][part] : nullptr;
    }
    ResTex* getSmallIcon(int player, int part) const
    {
        return player >= 0 && player < 4 && part >= 0 && part < 3 ? smallIconSet[player][part] : nullptr;
    }
    // The players' game wins as the manager counts them (a won game's star copies them
    // when it lands); a game the local side won adds one to the scene's win count.
    void updateWins();
    static constexpr uint16_t kWinStreakLimit = 999;
    int getPlayerWins(int player) const { return player >= 0 && player < 4 ? playerWins[player] : 0; }
    // The set counter's values, plates and sign (none for a match of one set).
    void createSetCounter();
    // The archive the set counter's sheets come from.
    virtual uint32_t setCounterArchive() const { return mainArchive; }
    // The consecutive wins the single play's result shows (endless play answers its run's
    // wins; this scene counts none).
    virtual int resultWinStreak() const { return 0; }
    void loadDigitTexture();
    bool isEightPlayer() const { return eightPlayer != 0; }
    // A character's result-window picture (and the layouts not held yet) read ahead for this
    // scene's kind of match, so that its result opens without a loading pause.
    void preloadResultCharacter(int character);
    // The stage background of this match (a task that the match end kills).
    virtual void createBackground();
    // Choose and build the background of this match on a background task.
    void prepareBackground(Bg2P* background);
    // Reset the depth buffer to 200 over the display once a frame (or at once with force).
    void resetDepthMask(int force);
    // Reset the depth buffer to 200 over a rectangle of the current frame (left, top, width,
    // height, y down); the colours stay as they are.
    void resetDepthArea(float x, float y, float w, float h);
    // Fill the draw list's layer depths from the scene's profile.
    static void applyDepthProfile();

    // What decides the skin of a match.
    struct SkinChoice {
        int sceneKind = SceneKind::Versus;
        int matchKind = MatchKind::Ordinary;
        bool hasReplay = false;
        int replaySkin = 0;
        // The rule's decoration: none for a rule without one (skin 0).
        bool hasDecoration = false;
        int decorationSkin = 0;  // a negative skin asks for a random one
        int perMatchSkin = -1;   // the random pick of this match, kept until the scene ends
        // Content status by id (1 absent, 2 installed); null: no downloadable content.
        const uint8_t* contentStatus = nullptr;
        // A number below n (the program-wide generator).
        uint32_t (*random)(uint16_t n) = nullptr;
    };
    // The skin of a match: the replay's (an id the table does not know gives 0), skin 0 in
    // the attract demo, else the rule's decoration, a random one drawn among the built-in
    // skins and the installed downloadable skins when it asks for that.
    static int chooseSkin(const SkinChoice& choice);

    uint32_t mainArchive = 0xFFFFFFFFu;
    uint32_t boostArchive = 0xFFFFFFFFu;
    uint32_t spareArchive = 0xFFFFFFFFu;
    uint32_t menuArchive = 0xFFFFFFFFu;
    uint32_t cutInArchive = 0xFFFFFFFFu;
    uint32_t offsetCutInArchive = 0xFFFFFFFFu;
    uint32_t fieldBgArchive[4] = {0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu};
    uint32_t resultArchive[4] = {0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu};

    // A player's large character picture (the start call and the result), null when none.
    ResTex* getCharacterTexture(int player) const { return player >= 0 && player < 4 ? characterTextures[player] : nullptr; }
    // The archive names of a character's per-player pictures: "<prefix>k01<suffix>" for
    // character 0, the right-hand-side variants for characters 2 and 6 on an odd display
    // position. False for a character outside 0 to 23 (nothing is loaded for it).
    static bool characterArchiveName(char* out, int capacity, const char* prefix, int character, bool oddPosition);
    // The file of a player's field background or (`picture`) large picture; false when the
    // player has no character.
    bool playerArchivePath(int player, bool picture, char* out, int capacity) const;

protected:
    // Every player's icon triple (background, picture, frame) from an icon archive into
    // `out`, the player's icon code filled first; false when the archive is missing.
    bool loadIconTriples(const char* archivePath, ResTex* (*out)[3], int players);
    // The same for the entry of one player from an open archive (nothing for an empty entry).
    void loadIconTriple(uint32_t archive, int player, ResTex* out[3]);
    // Endless play shows one large icon, in the triple of its seat: the player's own in a
    // single play (seat 0), else the opponent seat's (1); nothing for an empty seat. False when
    // the icon archive is missing.
    bool showsOneIcon() const;
    int endlessIconPlayer() const;
    bool loadEndlessIcon(int players);
    // That icon from the seat's entry as it is now; false when the icon archive is missing.
    bool loadSeatIcon(int player);
    // Replace the chain hint's banner texture (the scene owns it).
    void setChainHintBanner(ResTex* texture);
    // Delete the texture of a scene slot (nothing outside 0 to 45).
    void releaseSlot(int slot);

    // The set-up's members and files, queued to be read ahead (the 8-player scene adds its own).
    ResDatPrefetch& setUpPrefetch() { return setUpReads; }

private:
    // Queue what the set-up reads; poll it once a frame until it has arrived (or the wait
    // has run out): true from then on.
    void prefetchSetUp();
    void prefetchPanels();
    // What each player's archives, cut-ins and panel give the set-up and the first game, at
    // the display positions the match's manager will give them.
    void prefetchPlayers();
    // The display position a player has (the manager's once it is made) and whether it takes
    // the right-hand variants of the player's pictures.
    uint32_t displayPosition(int player) const;
    bool oddPosition(int player) const;
    // The players' icons of the first game, as loadPlayerIcons reads them.
    // The three icon members of a player's entry, as loadIconTriple will code it; false for
    // an empty seat.
    bool iconMembers(int player, int members[3]) const;
    void prefetchIcons();
    // Whether the scene reads its result windows ahead at each match start.
    bool resultsPreloaded() const;
    ResultPreloadContext resultPreloadContext() const;
    // The entry of kPanelFrames / kPanelWindows a player's panel takes.
    int panelSideEntry(int player) const;
    int panelSideEntry(int player, uint32_t position) const;
    bool setUpReadsArrived();
    // Queue what the set-up and the first game's start make, to be made ahead of them.
    void queueMadeAhead();
    // A player's cut-ins and large picture, or (`panel`) the first game's panel textures.
    void makePlayerAhead(int player, bool panel);
    // The players' icons, as loadPlayerIcons makes them.
    void makeIconsAhead();
    int chooseMatchSkin();
    // The screen's camera back at the origin (and, when asked, the clear colour black).
    static void resetDisplayView(bool clearToBlack);
    ResTex* loadTexture(int entry);

    ResTex* pieceTexture = nullptr;
    Effect2P* effects = nullptr;
    CutIn2P* cutIns = nullptr;
    ResTex* digitTexture = nullptr;
    ResTex* hintBanner = nullptr;
    ResTex* hintMark = nullptr;
    ResTex* textureSlots[kTextureSlots] = {};
    ResTex::ColumnRuns decorationInkRuns;
    bool decorationInkRead = false;
    TaskHandle fieldViews[4];
    const SpriteCell* digitCells = nullptr;
    int skinId = 0;
    int rule = 1;
    uint32_t frameCounter = 0;
    uint8_t depthMaskPending = 0;
    uint8_t savedKeepData = 0;
    uint8_t eightPlayer = 0;
    uint8_t handicapClosing = 0;
    ResTex* handicapTextures[3] = {};
    ResTex* characterTextures[4] = {};
    BoostIcon2P* boostIcon = nullptr;
    // Per player: background, character picture, frame.
    ResTex* largeIcons[4][3] = {};
    ResTex* smallIconSet[4][3] = {};
    TaskHandle iconDisplay;
    // Set when a player's result picture archive was opened; it then stays open across the
    // scene's matches until resetPlayerFlags, or until the slot's entry names another
    // picture (endless play's next opponent after a lost run).
    uint8_t resourcesLoaded[4] = {};
    // The archive each open picture was read from.
    char picturePaths[4][64] = {};
    // The picture open for a player is the one its entry asks for now.
    bool pictureIsCurrent(int player) const;
    // The stream the match start prepares (-1: none).
    int startMusic = -1;
    int playerWins[4] = {};
    uint8_t effectsBusy = 0;
    // A roster match's result sound waiting to sound again, and when it first sounded.
    uint8_t resultSoundPending = 0;
    uint64_t resultSoundMs = 0;
    ResDatPrefetch setUpReads;
    ResDatPrefetch firstGameReads;
    // Frames waited for the set-up's reads; -1 once they have arrived.
    int setUpWait = 0;
    // The skin and digit textures were made on the frame the reads arrived.
    uint8_t skinMadeAhead = 0;
    // The piece texture's copy into texture memory is still to come.
    uint8_t pieceCopyPending = 0;
    // The set-up's and first game's textures and layouts, made a few a frame after that
    // frame and before the set-up; set once all are made.
    MadeAhead madeAhead_;
    uint8_t madeAheadDone = 0;
    // The players whose voices were loaded ahead of the first game's start.
    uint8_t voicesAhead = 0;
};

// The 2-player scene while it lives (null otherwise).
extern cNubi2P* nubi2PScene;

} // namespace Nubi::P2P
