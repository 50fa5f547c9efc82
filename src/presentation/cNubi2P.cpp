#include "presentation/cNubi2P.h"

#include "graphic/DrawList.h"
#include "graphic/Fade.h"
#include "graphic/Graphic.h"
#include "graphic/NowloadingScreen.h"
#include "graphic/ResTex.h"
#include "match/MatchSceneFactory.h"
#include "match/MatchSound.h"
#include "match/NubiManager.h"
#include "match/Player.h"
#include "match/ReplayPlayer.h"
#include "match/ReplayRecord.h"
#include "online/ArcadePlayState.h"
#include "online/MatchSettings.h"
#include "online/NetworkManager.h"
#include "online/ReplayFormat.h"
#include "presentation/AdvRanking.h"
#include "presentation/Bg2P.h"
#include "presentation/BlazeMode2P.h"
#include "presentation/BoostIcon2P.h"
#include "presentation/CurrentSkin.h"
#include "presentation/CutIn2P.h"
#include "presentation/Effect2P.h"
#include "presentation/HandiMenu.h"
#include "presentation/IconDisp2P.h"
#include "presentation/LinkLevel2P.h"
#include "presentation/MatchAchievements.h"
#include "presentation/MatchEndFade.h"
#include "presentation/MatchMusic.h"
#include "presentation/MatchPointDrawer.h"
#include "presentation/NameDisp2P.h"
#include "presentation/NubiField2P.h"
#include "presentation/PauseMenu.h"
#include "presentation/PieceDraw.h"
#include "presentation/PlayerIconCode.h"
#include "presentation/PointGet.h"
#include "presentation/PresentGfx.h"
#include "presentation/ReplayBattleHistoryTask.h"
#include "presentation/ReplayPlaySpeed2P.h"
#include "presentation/ResultResourceCache.h"
#include "presentation/ResultWindowManager.h"
#include "presentation/SetCounterDrawer.h"
#include "presentation/TimeDigits.h"
#include "presentation/WinBase2P.h"
#include "rules/ChainSeed.h"
#include "rules/GameMode.h"
#include "rules/MatchServices.h"
#include "rules/NubiFieldBase.h"
#include "rules/PlayerInterface.h"
#include "runtime/Clock.h"
#include "runtime/DownloadContent.h"
#include "runtime/FileArchive.h"
#include "runtime/Input.h"
#include "runtime/PlayerTable.h"
#include "runtime/Random.h"
#include "runtime/SceneId.h"
#include "runtime/SoundSystemXAudio2.h"
#include "runtime/Stats.h"
#include "runtime/TrophySystem.h"
#include "runtime/UserIdTable.h"

#include <cstdio>
#include <cstring>

// [SECTION] construction and tear-down
// [SECTION] set-up and each match
// [SECTION] each frame

namespace Nubi::P2P {

cNubi2P* nubi2PScene = nullptr;

namespace {

constexpr uint32_t kNoArchive = 0xFFFFFFFFu;
constexpr const char* kMainArchive = "nubi/nubi2P/nubi2P.narc";
constexpr const char* kBoostArchive = "nubi/info_boost/info_boost.narc";


void closeArchive(uint32_t& handle)
{
    if (handle != kNoArchive) fileCloseArchive(handle);
    handle = kNoArchive;
}

// Side textures of the player panels: the frame (slot 23 + player) and the next-piece
// window (37 + player), by player * 2 + display side; a player on the side opposite to its
// slot's usual side gets the other hand's art.
constexpr int kPanelWindows[8] = {38, 37, 37, 38, 38, 38, 38, 38};
constexpr int kPanelFrames[8] = {49, 48, 48, 49, 49, 49, 49, 49};

// Main-archive members of the piece skin's textures.
constexpr int kSkinEntries[3] = {50, 41, 11};
constexpr int kDigitEntry = 34;
constexpr const char* kLargeIcons = "common/playericon_M.narc";
constexpr const char* kSmallIcons = "common/playericon_S.narc";
// An icon's members as PlayerIconCode gives them, in the order they are stacked: background,
// picture, frame.
constexpr int kIconStackOrder[3] = {1, 0, 2};

// Frames the scene stands still at most while its set-up reads arrive; past them the set-up
// reads what is still missing itself.
constexpr int kSetUpWaitFrames = 600;

// Reads the set-up starts a frame: each opens its file on the frame, which under the
// loading screen takes 5-20 ms on a busy machine, and starting them all took the scene's
// first frame some 100 ms.
constexpr int kReadStartsPerFrame = 3;

// Main-archive members of the handicap menu: the window sheet, the all-OK button sheet and
// the same button whose caption names the key on the keyboard.
constexpr int kHandicapSheets[3] = {44, 53, 54};

// The local player's decoration of a rule (decorationRecordOfRule); none for any other rule. Its random picks (the pre-game page draws and previews them) are what the
// scene's matches show and play; a pick the page did not draw is drawn here and kept there,
// and leaving the scene forgets them so that the next match draws again.
DecorationSetting* ruleDecoration(int rule)
{
    const int record = decorationRecordOfRule(rule);
    return record >= 0 ? &playerTable.entries[0].game.decoration[record] : nullptr;
}

// Whether a roster match plays the roster's own music: byte 4 of the roster's header set to
// 1 and byte 6 clear.
bool rosterHasOwnMusic() { return matchRoster.tournament0[4] == 1 && matchRoster.tournament0[6] == 0; }

// The gate of the match's sound effects and voices while a match scene lives.
MatchSoundGate sceneSoundGate;

// The match's own set counter only keeps the values until its drawing is built.
Main::SetCounter sceneSetCounter;

} // namespace

// [SECTION] construction and tear-down

void cNubi2P::applyDepthProfile()
{
    for (int i = 0; i < kDrawListLayers; ++i) {
        float depth = 0.0f;
        if (i == 0) depth = 0.0f;
        else if (i <= 10) depth = -20.0f;
        else if (i <= 20) depth = 0.0f;
        else if (i <= 30) depth = 15.0f;
        else if (i <= 40) depth = 16.0f;
        else if (i <= 50) depth = 19.0f;
        else if (i <= 55) depth = 24.0f;
        else if (i <= 75) depth = 0.0f;
        else if (i <= 80) depth = 25.0f;
        else if (i <= 90) depth = 27.0f;
        else if (i <= 100) depth = 28.0f;
        else if (i <= 126) depth = 40.0f;
        else depth = 60.0f;
        drawListDepth[i] = depth;
    }
}

int cNubi2P::chooseSkin(const SkinChoice& c)
{
    // A skin from a replay is outside data: an id the skin table does not know becomes 0.
    if (c.matchKind == MatchKind::Replay)
        return c.hasReplay && c.replaySkin >= 0 && c.replaySkin <= kLastSkinId ? c.replaySkin : 0;
    if (c.sceneKind == SceneKind::AttractDemo || !c.hasDecoration) return 0;
    if (c.decorationSkin >= 0) return c.decorationSkin <= kLastSkinId ? c.decorationSkin : 0;
    if (c.perMatchSkin >= 0) return c.perMatchSkin <= kLastSkinId ? c.perMatchSkin : 0;
    // The built-in skins 0..14, then every installed downloadable skin (content 401..500,
    // skin id = content id - 386, at most id 59).
    int list[kBuiltInSkins + 45];
    int count = 0;
    for (int id = 0; id < kBuiltInSkins; ++id) list[count++] = id;
    if (c.contentStatus) {
        for (int content = 401; content <= 500 && count < kBuiltInSkins + 45; ++content)
            if (c.contentStatus[content] == 2 && content - 386 <= kLastSkinId) list[count++] = content - 386;
    }
    const uint32_t pick = c.random ? c.random(static_cast<uint16_t>(count)) : 0;
    return list[pick < static_cast<uint32_t>(count) ? pick : 0];
}

cNubi2P::cNubi2P(TaskBase* parent, bool eight) : Base(parent), eightPlayer(eight ? 1 : 0)
{
    nubi2PScene = this;
    // The loading screen shows while the scene is built; the first game's start lets it go.
    nowloadingAcquire(&loadingHeld);
    setSoundGate(&sceneSoundGate);
    // The voices of the screen before are not the match's.
    if (soundSystem) {
        soundSystem->stopAllVoices();
        soundSystem->unloadVoiceBanks();
    }
    setCounter = &sceneSetCounter;
    // A fresh count: the copies a restarted scene takes over stay for its first state.
    sceneSetCounter = Main::SetCounter{};
    createReplayWorks();
    createMessageExchange();
    rule = matchSettings.rule == 0 ? 0 : 1;
    skinId = chooseMatchSkin();
    // The match is built behind a full fade of the colour the screen before left (black when
    // it left through black), which the first game's fade in takes away; the screen clears
    // to black and the camera looks straight at it.
    fadeLevel = fadeLevel < 0.0f ? -16.0f : 16.0f;
    resetDisplayView(true);
    savedKeepData = resTexKeepData ? 1 : 0;
    resTexKeepData = true;
    mainArchive = fileOpenArchive(kMainArchive, 0, true);
    boostArchive = fileOpenArchive(kBoostArchive, 0, true);
    std::memset(drawListDepth, 0, sizeof drawListDepth);
    applyDepthProfile();
    if (playerCount <= 2) hintBanner = loadTexture(27);
    hintMark = loadTexture(26);
    prefetchSetUp();
}

void cNubi2P::readArchivesAhead()
{
    // Not held: each stays in the archive cache until the scene opens it.
    fileLoadArchiveAsync(kMainArchive, 0, true, false);
    fileLoadArchiveAsync(kBoostArchive, 0, true, false);
}

void cNubi2P::prefetchSetUp()
{
    // What the set-up unpacks, read and unpacked on the reader threads while the loading
    // screen is up: the set-up frame then only makes the textures.
    if (const char* skinFile = builtInSkinFile(skinId)) setUpReads.addFile(skinFile);
    for (int entry : kSkinEntries) setUpReads.addMember(kMainArchive, static_cast<uint16_t>(entry));
    setUpReads.addMember(kMainArchive, kDigitEntry);
    Effect2P::prefetchResources(setUpReads, kMainArchive);
    CutIn2P::prefetchProjects(setUpReads, kMainArchive, playerCount > 4 ? 4 : playerCount);
    if (sceneKind != SceneKind::AttractDemo && !pauseMenu) PauseMenu::prefetchProject(setUpReads);
    // The rule's chain seed patterns, which its mode reads when the set-up makes it.
    for (int colours = 0; colours < 3; ++colours) setUpReads.addFile(ChainSeed::setFile(0, colours));
    // The attract demo's ranking panel, made with the set-up, and its stage background (always
    // the same one), made with the first game: each read on the frame that made it.
    if (sceneKind == SceneKind::AttractDemo) {
        AdvRanking::prefetchLayout(setUpReads);
        Bg2P::prefetch(setUpReads, Bg2P::kDefault);
    }
    prefetchPlayers();
    // The first game's start reads the players' icons and the result windows' layouts and
    // winner pictures: ahead too, or that frame reads and unpacks them itself. The set-up
    // does not wait for them (a read still running when they are made is waited for then).
    prefetchIcons();
    if (resultsPreloaded()) {
        const ResultPreloadContext context = resultPreloadContext();
        for (int i = 0; i < playerCount && i < 4; ++i)
            if (!entryIsEmpty(matchSettings.entries[i])) resultPrefetchCharacter(matchSettings.entries[i].character, context, firstGameReads);
    }
}

bool cNubi2P::iconMembers(int player, int members[3]) const
{
    // The icon code as loadIconTriple (or loadEndlessIcon) will write it into the entry.
    MatchEntry entry = matchSettings.entries[player];
    if (entryIsEmpty(entry)) return false;
    // Endless play loads the one seat's icon; elsewhere a seat without a character has none.
    if (showsOneIcon() ? player != endlessIconPlayer() : entry.character < 0) return false;
    PlayerIconCode::fill(entry, sceneKind, matchKind, playerTable.entries[0].game.profileFlags2);
    PlayerIconCode::members(entry, members);
    return true;
}

void cNubi2P::prefetchIcons()
{
    for (int player = 0; player < playerCount && player < 4; ++player) {
        int members[3];
        if (!iconMembers(player, members)) continue;
        for (int part : kIconStackOrder) {
            firstGameReads.addMember(kLargeIcons, static_cast<uint16_t>(members[part]));
            if (sceneKind != SceneKind::AttractDemo && sceneKind != SceneKind::Endless && !eightPlayer)
                firstGameReads.addMember(kSmallIcons, static_cast<uint16_t>(members[part]));
        }
    }
}

bool cNubi2P::resultsPreloaded() const
{
    return sceneKind != SceneKind::Endless && sceneKind != SceneKind::AttractDemo;
}

void cNubi2P::preloadResultCharacter(int character) { resultPreloadCharacter(character, resultPreloadContext()); }

ResultPreloadContext cNubi2P::resultPreloadContext() const
{
    ResultPreloadContext context;
    context.sceneKind = sceneKind;
    context.leagueMatch = isLeagueResult();
    context.singlePlay = (arcadePlayState.flags & ArcadePlayState::kSingleMode) != 0;
    return context;
}

uint32_t cNubi2P::displayPosition(int player) const
{
    if (manager) return manager->getPosition(player);
    const int players = playerCount > 4 ? 4 : playerCount;
    const int local = matchSettings.localSlot < 4 ? matchSettings.localSlot : 0;
    return Manager::initialPosition(player, players, local);
}

bool cNubi2P::oddPosition(int player) const
{
    const uint32_t position = displayPosition(player);
    return eightPlayer ? (position & 3) >= 2 : (position & 1) != 0;
}

void cNubi2P::prefetchPlayers()
{
    // Each of these archives opened on the set-up's frame had that frame wait for its whole
    // image to be read (some 20 ms each on a busy machine). The 8-player scene reads its
    // four players' archives where it opens them, as before: their reads ahead would take
    // the request pool for more frames, and how many would depend on what the archive cache
    // happens to hold.
    if (eightPlayer) return;
    const int players = playerCount > 4 ? 4 : playerCount;
    char path[64];
    for (int player = 0; player < players; ++player) {
        const MatchEntry& entry = matchSettings.entries[player];
        if (entryIsEmpty(entry) || entry.character < 0 || entry.character > 23) continue;
        const bool odd = oddPosition(player);
        if (characterArchiveName(path, sizeof path, "nubi/field_bg2p/field_bg2p_", entry.character, odd))
            setUpReads.addMember(path, 0);
        if (!pictureIsCurrent(player) &&
            characterArchiveName(path, sizeof path, "common/chara_tex_LL_", entry.character, odd && playerCount <= 2))
            setUpReads.addMember(path, 0);
        CutIn2P::prefetchPlayer(setUpReads, entry.character, static_cast<int>(displayPosition(player)), players,
                                rule == 0);
        const int side = panelSideEntry(player, displayPosition(player));
        setUpReads.addMember(kMainArchive, static_cast<uint16_t>(kPanelFrames[side]));
        setUpReads.addMember(kMainArchive, static_cast<uint16_t>(kPanelWindows[side]));
    }
}

void cNubi2P::prefetchPanels()
{
    // The first game's player panels, made a few frames after the set-up: each player's
    // field background and, beside the 8-player row, its frame and next-piece window.
    char path[64];
    for (int player = 0; player < playerCount && player < 4; ++player) {
        if (entryIsEmpty(matchSettings.entries[player])) continue;
        if (playerArchivePath(player, false, path, sizeof path)) setUpReads.addMember(path, 0);
        if (eightPlayer) continue;
        const int side = panelSideEntry(player);
        setUpReads.addMember(kMainArchive, static_cast<uint16_t>(kPanelFrames[side]));
        setUpReads.addMember(kMainArchive, static_cast<uint16_t>(kPanelWindows[side]));
    }
}

void cNubi2P::queueMadeAhead()
{
    // The 8-player scene makes its own panels and cut-ins, on its set-up frame as before.
    if (eightPlayer || playerCount < 1) return;
    const int players = playerCount > 4 ? 4 : playerCount;
    // In the order the set-up and the first game's start make them.
    for (int entry : kSkinEntries) madeAhead_.queueTexture(kMainArchive, entry);
    madeAhead_.queueTexture(kMainArchive, kDigitEntry);
    Effect2P::makeAhead(madeAhead_, kMainArchive);
    CutIn2P::makeProjectsAhead(madeAhead_, kMainArchive, players);
    if (sceneKind == SceneKind::AttractDemo) AdvRanking::makeLayoutAhead(madeAhead_);
    for (int player = 0; player < players; ++player) makePlayerAhead(player, false);
    makeIconsAhead();
    for (int player = 0; player < players; ++player) makePlayerAhead(player, true);
}

void cNubi2P::makePlayerAhead(int player, bool panel)
{
    const MatchEntry& entry = matchSettings.entries[player];
    if (entryIsEmpty(entry) || entry.character < 0 || entry.character > 23) return;
    const bool odd = oddPosition(player);
    const uint32_t position = displayPosition(player);
    char path[64];
    if (!panel) {
        // The set-up's: the cut-ins and the large picture.
        const int players = playerCount > 4 ? 4 : playerCount;
        CutIn2P::makePlayerAhead(madeAhead_, entry.character, static_cast<int>(position), players, rule == 0);
        if (!pictureIsCurrent(player) &&
            characterArchiveName(path, sizeof path, "common/chara_tex_LL_", entry.character, odd && playerCount <= 2))
            madeAhead_.queueTexture(path, 0);
        return;
    }
    // The first game's panel: the field background, its frame and next-piece window.
    if (characterArchiveName(path, sizeof path, "nubi/field_bg2p/field_bg2p_", entry.character, odd))
        madeAhead_.queueTexture(path, 0);
    const int side = panelSideEntry(player, position);
    madeAhead_.queueTexture(kMainArchive, kPanelFrames[side]);
    madeAhead_.queueTexture(kMainArchive, kPanelWindows[side]);
}

void cNubi2P::makeIconsAhead()
{
    // As loadPlayerIcons makes them: every player's large icons, and the small ones where
    // the scene shows them.
    const bool small = sceneKind != SceneKind::AttractDemo && sceneKind != SceneKind::Endless;
    for (const char* archive : {kLargeIcons, kSmallIcons}) {
        if (archive == kSmallIcons && !small) break;
        for (int player = 0; player < playerCount && player < 4; ++player) {
            int members[3];
            if (!iconMembers(player, members)) continue;
            for (int part : kIconStackOrder) madeAhead_.queueTexture(archive, members[part]);
        }
    }
}

bool cNubi2P::loadVoiceAhead()
{
    // The players' voices, one bank a frame of the standing scene: each is read from its file
    // while the frame waits (the first game's start read them all, some 50 ms on a busy
    // machine). The match start finds them loaded.
    if (voicesAhead >= playerCount || voicesAhead >= 4) return false;
    loadPlayerVoice(voicesAhead++);
    return true;
}

bool cNubi2P::setUpReadsArrived()
{
    if (setUpWait < 0) {
        // What the first game reads later keeps arriving until it starts.
        setUpReads.poll(kReadStartsPerFrame);
        firstGameReads.poll(kReadStartsPerFrame);
        if (madeAheadDone || manager) return true;
        // The piece texture's copy on a frame of its own.
        if (pieceCopyPending) {
            finishPieceTexture();
            return false;
        }
        // A few a frame, the scene standing still; then the set-up and the first game take them.
        // The set-up runs on the frame after the last of them, not beside it, and after a frame
        // for each voice that did not load while the reads arrived.
        if (!madeAhead_.queued()) {
            if (loadVoiceAhead()) return false;
            madeAheadDone = 1;
            setSceneMadeAhead(&madeAhead_);
            return true;
        }
        madeAhead_.makeQueued(kMadeAheadBytesPerFrame);
        return false;
    }
    // The frame that made the scene (some 8 ms of it) starts no read: each start opens its
    // file there, and an open on a frame already long waits for the loading screen's frame
    // that falls due meanwhile (that frame took 45 ms).
    const int starts = setUpWait == 0 ? 0 : kReadStartsPerFrame;
    const bool arrived = setUpReads.poll(starts);
    firstGameReads.poll(starts);
    if (!arrived && ++setUpWait <= kSetUpWaitFrames) {
        // Not on the scene's first frame, which makes the scene and starts its reads.
        if (setUpWait > 1) loadVoiceAhead();
        return false;
    }
    setUpWait = -1;
    // The piece skin's textures, the largest the set-up makes, are made on this frame and
    // the rest of the set-up on the next, so that neither frame makes them all.
    if (playerCount >= 1) {
        // The 2-player scene makes the skin's sheets and its digits with the rest made ahead.
        selectSkin(true);
        if (eightPlayer) {
            loadSkinSheets();
            loadDigitTexture();
        }
        skinMadeAhead = 1;
    }
    queueMadeAhead();
    return false;
}

cNubi2P::~cNubi2P()
{
    if (sceneMadeAhead() == &madeAhead_) setSceneMadeAhead(nullptr);
    madeAhead_.release();
    releaseResult();
    if (pauseMenu && pauseMenu->scene() == this) pauseMenu->detachScene();
    if (handicapMenu && handicapMenu->scene() == this) handicapMenu->detachScene();
    pauseMenuService = nullptr;
    for (TaskHandle& view : fieldViews) view.reset();
    releasePlayerResources();
    closeArchive(spareArchive);
    closeArchive(boostArchive);
    closeArchive(mainArchive);
    resetDisplayView(false);
    drawListClearHeads();
    std::memset(drawListDepth, 0, sizeof drawListDepth);
    resTexKeepData = savedKeepData != 0;
    currentSkin.release();
    pieceDrawState.skinId = 0;
    for (DecorationSetting& decoration : playerTable.entries[0].game.decoration) {
        decoration.drawnBackground = -1;
        decoration.drawnSkin = -1;
        decoration.alternate = -1;
    }
    if (&soundGate() == &sceneSoundGate) setSoundGate(nullptr);
    // The win-point bar is a drawer of the manager, which may outlive the scene by a few
    // deletions at the frame's end: it forgets the marks before they go.
    if (winBase2P) winBase2P->clearDrawers();
    delete boostIcon;
    boostIcon = nullptr;
    if (soundSystem) soundSystem->unloadVoiceBanks();
    if (Main::setCounterInstance == &sceneSetCounter) Main::setCounterInstance = nullptr;
    if (nubi2PScene == this) nubi2PScene = nullptr;
    // The textures are work items of the scene and die with it.
}

void cNubi2P::resetDisplayView(bool clearToBlack)
{
    if (!graphic) return;
    Display* display = graphic->getDisplay(0);
    if (!display) return;
    const float origin[2] = {0.0f, 0.0f};
    display->setCameraXY(origin);
    if (clearToBlack) display->setClearColor(0.0f, 0.0f, 0.0f);
}

int cNubi2P::chooseMatchSkin()
{
    SkinChoice c;
    c.sceneKind = sceneKind;
    c.matchKind = matchKind;
    DecorationSetting* decoration = ruleDecoration(rule);
    if (decoration) {
        c.hasDecoration = true;
        const bool random = (decoration->flags & kDecorationRandomSkin) != 0 || decoration->pieceSkin < 0;
        c.decorationSkin = random ? -1 : decoration->pieceSkin;
        c.perMatchSkin = decoration->drawnSkin;
    }
    c.contentStatus = contentStatusTable;
    c.random = &randNext;
    const int id = chooseSkin(c);
    if (decoration && c.decorationSkin < 0 && sceneKind != SceneKind::AttractDemo && matchKind != MatchKind::Replay)
        decoration->drawnSkin = static_cast<int16_t>(id);
    return id;
}

ResTex* cNubi2P::loadTexture(int entry)
{
    if (mainArchive == kNoArchive) return nullptr;
    return madeAheadTexture(this, mainArchive, entry);
}

void cNubi2P::releaseSlot(int slot)
{
    if (slot < 0 || slot >= kTextureSlots) return;
    delete textureSlots[slot];
    textureSlots[slot] = nullptr;
}

// [SECTION] set-up and each match

void cNubi2P::loadSkin()
{
    selectSkin();
    loadSkinSheets();
}

void cNubi2P::selectSkin(bool copyLater)
{
    delete pieceTexture;
    pieceTexture = nullptr;
    pieceCopyPending = 0;
    currentSkin.select(skinId);
    skinId = currentSkin.id;
    if (currentSkin.data) {
        pieceTexture = ResTex::ResTexEmpty(this, 3);
        if (pieceTexture) {
            pieceTexture->setData(currentSkin.data.get());
            pieceCopyPending = 1;
            if (!copyLater || !resTexKeepData) finishPieceTexture();
        }
    }
    pieceDrawState.skinId = skinId;
    std::memcpy(pieceDrawState.eyes, currentSkin.eyes, sizeof pieceDrawState.eyes);
}

void cNubi2P::finishPieceTexture()
{
    if (!pieceCopyPending) return;
    pieceCopyPending = 0;
    if (!pieceTexture) return;
    pieceTexture->uploadIfNeeded();
    pieceTexture->data.reset();
}

void cNubi2P::loadSkinSheets()
{
    for (int i = 0; i < 3; ++i) {
        releaseSlot(20 + i);
        textureSlots[20 + i] = loadTexture(kSkinEntries[i]);
    }
    decorationInkRead = false;
}

const ResTex::ColumnRuns& cNubi2P::decorationInk(int u, int v, int w, int h)
{
    if (!decorationInkRead && textureSlots[20]) {
        decorationInkRuns = textureSlots[20]->inkedColumns(u, v, w, h);
        decorationInkRead = true;
    }
    return decorationInkRuns;
}

void cNubi2P::loadDigitTexture()
{
    delete digitTexture;
    digitTexture = loadTexture(kDigitEntry);
    digitCells = isEightPlayer() ? digitCells8P() : digitCells2P();
}

void cNubi2P::setupMatch()
{
    if (manager || playerCount < 1) return;
    if (!skinMadeAhead) loadSkin();
    else if (!textureSlots[20]) loadSkinSheets();
    finishPieceTexture();
    if (!digitTexture) loadDigitTexture();
    skinMadeAhead = 0;
    const int players = playerCount > 4 ? 4 : playerCount;
    manager = new ManagerDS(this, rule, players);
    if (!manager) return;
    // The dispatcher is a work item of the scene and dies with it.
    effects = new Effect2P(this);
    if (effects) effects->loadResources();
    manager->setEffectDispatcher(effects);
    // The cut-ins are a task of the scene and die with it.
    cutIns = createCutIn();
    if (cutIns) cutIns->loadProjects(mainArchive, players, rule == 0);
    manager->setCutInDisplay(cutIns);
    if (rule == 1) gameMode = new GameMode::Nubi2Mode(this);
    else gameMode = newBlazeMode();
    // A played replay shows its speed, its time and keeps its battle history.
    if (matchKind == MatchKind::Replay) {
        new ReplayPlaySpeed2P(this);
        ResTex* digits = nullptr;
        if (mainArchive != kNoArchive) loadTimeDigitTexture(&digits, this, mainArchive);
        new ReplayBattleHistoryTask(this, digits);
    }
    // The attract demo shows the stored ranking over its match, and is never paused.
    if (sceneKind == SceneKind::AttractDemo) new AdvRanking(this);
    if (sceneKind != SceneKind::AttractDemo && !pauseMenu) new PauseMenu(this);
    for (int i = 0; i < players; ++i) openPlayerArchive(i);
    loadPlayerIcons();
    // The win points of a set (endless play shows its own counts; the 8-player scene shows
    // them in its win boxes).
    if (sceneKind != SceneKind::Endless && !eightPlayer) {
        auto* wins = new WinBase2P(manager, mainArchive, manager->getGamesPerSet());
        if (wins && !boostIcon) {
            boostIcon = new BoostIcon2P(this, mainArchive, manager->getSetsToWin());
            if (boostIcon) wins->addDrawer(boostIcon, 0);
        }
    }
    // The players' names under their fields (not over the attract demo; the 8-player scene
    // has its own plates).
    if (sceneKind != SceneKind::AttractDemo && manager && !eightPlayer) new NameDisp2P(manager, mainArchive);
    // In-shop link matches show the link's quality (the 8-player scene places its own).
    if (matchKind == MatchKind::Legacy && !eightPlayer && mainArchive != kNoArchive) new LinkLevel2P(this, mainArchive);
    createSetCounter();
    prefetchPanels();
}

void cNubi2P::fadeOutForResult()
{
    if (MatchEndFade* fade = MatchEndFade::obtain(this, effects)) fade->fadeOut();
}

void cNubi2P::fadeInAfterResult()
{
    if (MatchEndFade* fade = MatchEndFade::obtain(this, effects)) fade->fadeIn();
}

void cNubi2P::removeMatchEndFade()
{
    if (matchEndFade) TaskBase::kill(matchEndFade);
}

void cNubi2P::loadPlayerIcons()
{
    if (!manager) return;
    const int players = manager->getPlayerCount() > 4 ? 4 : manager->getPlayerCount();
    if (showsOneIcon()) {
        if (!loadEndlessIcon(players)) return;
    } else if (!loadIconTriples(kLargeIcons, largeIcons, players)) {
        return;
    }
    // The 8-player scene shows its own small icons.
    if (sceneKind == SceneKind::AttractDemo || eightPlayer) return;
    iconDisplay.set(new IconDisp2P(manager, largeIcons, players));
    // Endless play has no use for the small icons.
    if (sceneKind == SceneKind::Endless) return;
    // The small icons stay at hand for the whole match beside the large ones.
    loadIconTriples(kSmallIcons, smallIconSet, players);
}

bool cNubi2P::showsOneIcon() const { return sceneKind == SceneKind::Endless && !eightPlayer; }

int cNubi2P::endlessIconPlayer() const
{
    // A single play shows its own player; the game played while the network looks for an
    // opponent shows the computer's seat.
    return arcadePlayState.hasFlag(ArcadePlayState::kSingleMode) ? 0 : 1;
}

bool cNubi2P::loadEndlessIcon(int players)
{
    // Only when some seat has a player with a character at all.
    bool seated = false;
    for (int p = 0; p < players && p < 4; ++p) {
        const MatchEntry& entry = matchSettings.entries[p];
        if (!entryIsEmpty(entry) && entry.character != -1) seated = true;
    }
    if (!seated) return true;
    return loadSeatIcon(endlessIconPlayer());
}

bool cNubi2P::loadSeatIcon(int player)
{
    if (player < 0 || player >= 4 || entryIsEmpty(matchSettings.entries[player])) return true;
    uint32_t archive = fileOpenArchive(kLargeIcons, 0, true);
    if (archive == kNoArchive) return false;
    loadIconTriple(archive, player, largeIcons[player]);
    closeArchive(archive);
    return true;
}

void cNubi2P::loadArrivingIcon(int player)
{
    // A single play's own icon is the one shown, and it does not change with the opponents.
    if (!showsOneIcon() || player != endlessIconPlayer()) return;
    loadSeatIcon(player);
}

bool cNubi2P::loadIconTriples(const char* archivePath, ResTex* (*out)[3], int players)
{
    uint32_t archive = fileOpenArchive(archivePath, 0, true);
    if (archive == kNoArchive) return false;
    for (int p = 0; p < players && p < 4; ++p) loadIconTriple(archive, p, out[p]);
    closeArchive(archive);
    return true;
}

void cNubi2P::loadIconTriple(uint32_t archive, int player, ResTex* out[3])
{
    if (player < 0 || player >= 4) return;
    // The icon code is written back into the entry: the result windows read it there.
    MatchEntry& entry = matchSettings.entries[player];
    if (entryIsEmpty(entry) || entry.character < 0) return;
    PlayerIconCode::fill(entry, sceneKind, matchKind, playerTable.entries[0].game.profileFlags2);
    int members[3];
    PlayerIconCode::members(entry, members);
    for (int part = 0; part < 3; ++part)
        out[part] = madeAheadTexture(this, archive, members[kIconStackOrder[part]]);
}

void cNubi2P::updateWins()
{
    for (int i = 0; i < 4; ++i) playerWins[i] = managerInstance ? managerInstance->getGameWins(i) : 0;
    // A game won by the local side counts once, however often its wins are read.
    if (winStreakCounted || !manager) return;
    const Player::NubiPlayerBase* local = manager->getMatchPlayer(manager->getLocalSlot());
    const int winners = manager->getWinnerTeam();
    if (!local || winners < 0 || local->getTeam() != winners) return;
    winStreakCounted = 1;
    if (winStreakCount < kWinStreakLimit) ++winStreakCount;
}

void cNubi2P::createSetCounter()
{
    // A played replay counts no sets of its own.
    sceneSetCounter.setLength = matchKind == MatchKind::Replay || !manager ? 1 : manager->getSetsToWin();
    Main::setCounterInstance = &sceneSetCounter;
    if (sceneSetCounter.setLength <= 1) return;
    new SetCounterDrawer(this, &sceneSetCounter, setCounterArchive(), playerCount);
    new MatchPointDrawer(this, setCounterArchive(), playerCount);
    manager->updateMatchPoint();
}

bool cNubi2P::characterArchiveName(char* out, int capacity, const char* prefix, int character, bool oddPosition)
{
    if (!out || capacity <= 0) return false;
    out[0] = 0;
    if (character < 0 || character > 23) return false;
    // The per-character archives are named by the character code table the cut-ins use, so
    // a character's field, large picture and cut-ins are all its own.
    const char* code = characterArchiveCode(character);
    const char* suffix = ".narc";
    // Two characters face the other way on the right-hand side of the screen.
    if (oddPosition && character == 2) std::snprintf(out, static_cast<size_t>(capacity), "%sk16_2p%s", prefix, suffix);
    else if (oddPosition && character == 6) std::snprintf(out, static_cast<size_t>(capacity), "%sk20_2p%s", prefix, suffix);
    else std::snprintf(out, static_cast<size_t>(capacity), "%s%s%s", prefix, code, suffix);
    return true;
}

void cNubi2P::releasePlayerArchives(int player)
{
    if (player < 0 || player >= 4) return;
    closeArchive(fieldBgArchive[player]);
    closeArchive(resultArchive[player]);
    delete characterTextures[player];
    characterTextures[player] = nullptr;
    // The cut-ins are a child task and may have gone before the scene.
    if (cutIns && cutIn2PInstance == cutIns) cutIns->releasePlayer(player);
}

void cNubi2P::releasePlayerResources()
{
    for (int i = 0; i < 4; ++i) releasePlayerArchives(i);
    // The icon display's sprites point at the icons: it goes first.
    if (TaskBase* display = iconDisplay.get()) TaskBase::kill(display);
    iconDisplay.reset();
    for (auto* set : {&largeIcons, &smallIconSet})
        for (auto& triple : *set)
            for (ResTex*& icon : triple) {
                delete icon;
                icon = nullptr;
            }
}

void cNubi2P::adjustEntry(MatchEntry& entry)
{
    if (entryComputerNumber(entry) == 0) return;
    const PlayerIconCode::Icon own = PlayerIconCode::defaultIcon(entry.character);
    entry.decorationBytes[0] = own.picture;
    entry.decorationBytes[1] = own.frame;
    entry.decorationBytes[2] = own.background;
}

void cNubi2P::resetPlayerFlags()
{
    for (int i = 0; i < playerCount && i < 4; ++i) resourcesLoaded[i] = 0;
}

void cNubi2P::resetPlayerFlag(int player)
{
    if (player >= 0 && player < 4) resourcesLoaded[player] = 0;
}

bool cNubi2P::pictureIsCurrent(int player) const
{
    if (player < 0 || player >= 4 || !resourcesLoaded[player]) return false;
    char path[64];
    // An entry that names no picture now keeps what it had.
    if (!playerArchivePath(player, true, path, sizeof path)) return true;
    return std::strcmp(path, picturePaths[player]) == 0;
}

void cNubi2P::openPlayerArchive(int player)
{
    if (player < 0 || player >= 4) return;
    closeArchive(fieldBgArchive[player]);
    // The result picture stays from an earlier match until the flags are reset or the slot
    // gets another character: a picture of the previous one is never kept for it.
    if (!pictureIsCurrent(player)) {
        resourcesLoaded[player] = 0;
        closeArchive(resultArchive[player]);
        delete characterTextures[player];
        characterTextures[player] = nullptr;
    }
    const MatchEntry& entry = matchSettings.entries[player];
    const int character = entry.character;
    char path[64];
    if (!playerArchivePath(player, false, path, sizeof path)) return;
    if (cutIns) cutIns->loadPlayer(player, character, manager ? static_cast<int>(manager->getPosition(player)) : player);
    fieldBgArchive[player] = fileOpenArchive(path, 0, true);
    if (resourcesLoaded[player]) return;
    resourcesLoaded[player] = 1;
    picturePaths[player][0] = 0;
    if (!playerArchivePath(player, true, path, sizeof path)) return;
    std::snprintf(picturePaths[player], sizeof picturePaths[player], "%s", path);
    resultArchive[player] = fileOpenArchive(path, 0, true);
    if (resultArchive[player] != kNoArchive)
        characterTextures[player] = madeAheadTexture(this, resultArchive[player], 0);
}

bool cNubi2P::playerArchivePath(int player, bool picture, char* out, int capacity) const
{
    if (player < 0 || player >= 4) return false;
    const MatchEntry& entry = matchSettings.entries[player];
    if (entryIsEmpty(entry) || entry.character < 0 || entry.character > 23) return false;
    // The right-hand fields take the right-hand variants of the field backgrounds: the odd
    // positions here, positions 2 and 3 in the 8-player row.
    const bool odd = manager && oddPosition(player);
    if (!picture) return characterArchiveName(out, capacity, "nubi/field_bg2p/field_bg2p_", entry.character, odd);
    // The large picture of the start call and the result; its right-hand variants only
    // where two players share the screen.
    return characterArchiveName(out, capacity, "common/chara_tex_LL_", entry.character, odd && playerCount <= 2);
}

int cNubi2P::loadCharacterResources(int player, uint32_t* out)
{
    char path[64];
    if (!playerArchivePath(player, false, path, sizeof path)) return 0;
    int count = 0;
    out[count++] = fileLoadArchiveAsync(path, 0, false, false);
    if (!pictureIsCurrent(player) && playerArchivePath(player, true, path, sizeof path))
        out[count++] = fileLoadArchiveAsync(path, 0, false, false);
    if (cutIns) {
        const int character = matchSettings.entries[player].character;
        const int position = manager ? static_cast<int>(manager->getPosition(player)) : player;
        out[count++] = CutIn2P::openCutInCharacterArchive(character, position, cutIns->playerCount(), true);
        out[count++] = CutIn2P::openOffsetCharacterArchive(character, position, cutIns->playerCount(), true);
    }
    return count;
}

int cNubi2P::panelSideEntry(int player) const
{
    return panelSideEntry(player, manager ? manager->getPosition(player) : static_cast<uint32_t>(player));
}

int cNubi2P::panelSideEntry(int player, uint32_t position) const { return player * 2 + static_cast<int>(position & 1); }

void cNubi2P::createPlayerPanel(int player)
{
    if (player < 0 || player >= 4) return;
    static constexpr int kReleased[5] = {42, 31, 27, 23, 37};
    for (int base : kReleased) releaseSlot(base + player);
    releaseSlot(player);
    const MatchEntry& entry = matchSettings.entries[player];
    if (entryIsEmpty(entry)) return;
    if (entry.character >= 0 && fieldBgArchive[player] != kNoArchive) {
        textureSlots[player] = madeAheadTexture(this, fieldBgArchive[player], 0);
    }
    // The 8-player fields take their frames and windows from the 8-player sheet.
    if (eightPlayer) return;
    const int side = panelSideEntry(player);
    textureSlots[23 + player] = loadTexture(kPanelFrames[side]);
    textureSlots[37 + player] = loadTexture(kPanelWindows[side]);
}

void cNubi2P::restartMatch()
{
    Base::restartMatch();
    if (gameMode) gameMode->resetTimers();
    prepareMusic();
    // A new set starts with no game won on the win points.
    if (winBase2P)
        for (int& w : winBase2P->wins) w = 0;
    for (int& w : playerWins) w = 0;
    // The result windows' layouts and the players' winner pictures are read now, so that the
    // windows open without a loading pause.
    if (resultsPreloaded()) {
        const ResultPreloadContext context = resultPreloadContext();
        for (int i = 0; i < playerCount && i < 4; ++i)
            if (!entryIsEmpty(matchSettings.entries[i])) resultPreloadCharacter(matchSettings.entries[i].character, context);
    }
    // A player whose flags were reset since its pictures were read (a continue, play again)
    // may come with another character: its archives are read again for the entry as it is now.
    for (int i = 0; i < playerCount && i < 4; ++i)
        if (!pictureIsCurrent(i) && !entryIsEmpty(matchSettings.entries[i])) openPlayerArchive(i);
    createBackground();
    for (int i = 0; i < playerCount && i < 4; ++i) createPlayerPanel(i);
}

MatchMusic::Streams cNubi2P::chooseMusic()
{
    MatchMusic::Choice c;
    c.sceneKind = sceneKind;
    c.matchKind = matchKind;
    c.rule = rule;
    if (matchKind == MatchKind::Replay && Replay::replayPlayer && Replay::replayPlayer->header()) {
        Replay::ReplayHeader header;
        std::memcpy(&header, Replay::replayPlayer->header(), sizeof header);
        c.hasReplay = true;
        c.replayIndex = header.musicIndex;
    }
    c.contentStatus = contentStatusTable;
    DecorationSetting* decoration = ruleDecoration(rule);
    if (decoration) {
        c.hasDecoration = true;
        c.decorationMusic = decoration->background;
        c.randomMusic = (decoration->flags & kDecorationRandomMusic) != 0;
        c.decorationMusicOn = decoration->enabled != 0;
        c.perMatchMusic = decoration->alternate;
    }
    c.rosterMusic = sceneKind == SceneKind::Roster && rosterHasOwnMusic();
    c.singlePlay = arcadePlayState.hasFlag(ArcadePlayState::kSingleMode);
    DecoChoiceListsHolder lists;
    decoBuildChoiceLists(&lists);
    c.lists = &lists;
    c.random = &randNext;
    const MatchMusic::Streams streams = MatchMusic::choose(c);
    if (decoration && c.randomMusic && c.perMatchMusic < 0 && sceneKind != SceneKind::AttractDemo &&
        sceneKind != SceneKind::Roster && matchKind != MatchKind::Replay)
        decoration->alternate = streams.main;
    return streams;
}

void cNubi2P::prepareMusic()
{
    const MatchMusic::Streams streams = chooseMusic();
    if (manager) manager->setMusicOn(streams.on);
    if (streams.on) {
        if (Replay::Record* record = Replay::Record::instance())
            record->getHeader().musicIndex = MatchMusic::replayIndexOf(streams.main);
        if (soundSystem) {
            if (streams.main >= 0) soundSystem->prepareStream(0, streams.main);
            if (streams.second >= 0) soundSystem->prepareStream(4, streams.second);
            if (streams.third >= 0) soundSystem->prepareStream(1, streams.third);
        }
    } else if (mainStreamPlaying()) {
        // Music switched off: the main music still playing stops.
        matchSound().channelRelease(0);
    }
    startMusic = MatchMusic::kMatchStart;
    loadVoiceBanks();
}

bool cNubi2P::mainStreamPlaying()
{
    return soundSystem && soundSystem->streams[0].player &&
           AudioKit::PlayerGetStatus(soundSystem->streams[0].player) == AudioKit::kPlayerPlaying;
}

void cNubi2P::loadVoiceBanks()
{
    // The voices' group goes into the sound system's request list: into its first free
    // entry, unless the list holds it already before that.
    if (soundSystem)
        for (int32_t& request : soundSystem->seGroups) {
            if (request == 0) break;
            if (request == -1) {
                request = 0;
                break;
            }
        }
    loadPlayerVoices();
}

void cNubi2P::loadPlayerVoices()
{
    if (!soundSystem || !manager) return;
    for (int i = 0; i < manager->getPlayerCount() && i < 4; ++i) loadPlayerVoice(i);
}

void cNubi2P::loadPlayerVoice(int player)
{
    const MatchEntry& entry = matchSettings.entries[player];
    if (!soundSystem || entryIsEmpty(entry) || entry.character < 0 || entry.character > 23) return;
    // The match's voice cues ask for this bank (slotVoiceBank). A bank already loaded into its
    // slot is not read again.
    soundSystem->loadVoiceBank(player, entryVoiceBank(entry));
}

void cNubi2P::onMatchStart()
{
    // The first game's textures are made: the records read ahead go.
    setUpReads.release();
    firstGameReads.release();
    effectsBusy = 0;
    if (startMusic >= 0 && manager && manager->isMusicOn() && soundSystem) soundSystem->prepareStream(2, startMusic);
    for (int i = 0; i < playerCount && i < 4; ++i) createFieldView(i);
    // The first game has taken what was made ahead for it; the rest goes.
    if (sceneMadeAhead() == &madeAhead_) setSceneMadeAhead(nullptr);
    madeAhead_.release();
}

void cNubi2P::createFieldView(int player)
{
    if (player < 0 || player >= 4) return;
    killFieldView(player);
    if (!manager || !manager->getPlayer(player)) return;
    NubiField2P* field = newFieldView(player, static_cast<int>(manager->getPosition(player)));
    if (!field) return;
    field->createViews();
    fieldViews[player].set(field);
}

GameMode::Base* cNubi2P::newBlazeMode() { return new BlazeMode2P(this); }

CutIn2P* cNubi2P::createCutIn() { return new CutIn2P(this); }

NubiField2P* cNubi2P::newFieldView(int player, int displayPosition)
{
    return new NubiField2P(this, player, displayPosition);
}

void cNubi2P::setChainHintBanner(ResTex* texture)
{
    delete hintBanner;
    hintBanner = texture;
}

void cNubi2P::killFieldView(int player)
{
    if (player < 0 || player >= 4) return;
    if (TaskBase* task = fieldViews[player].get()) TaskBase::kill(task);
    fieldViews[player].reset();
}

TaskBase* cNubi2P::getFieldView(int player) const
{
    return player >= 0 && player < 4 ? fieldViews[player].get() : nullptr;
}

void cNubi2P::endMatch()
{
    Base::endMatch();
    for (int i = 0; i < 4; ++i) {
        static constexpr int kReleased[5] = {0, 23, 27, 31, 37};
        for (int base : kReleased) releaseSlot(base + i);
    }
    releaseSlot(35);
    // No result window of this match stays over the next one.
    delete resultWindowManager;
    removeMatchEndFade();
    if (bg2P && TaskBase::isValid(bg2P)) {
        bg2P->releaseLayouts();
        TaskBase::kill(bg2P);
    }
}

bool cNubi2P::hasStageBackground() const { return stageBackgroundShown(); }

void cNubi2P::createBackground()
{
    if (auto* background = new Bg2P(this)) prepareBackground(background);
}

void cNubi2P::prepareBackground(Bg2P* background)
{
    Bg2P::Choice c;
    c.sceneKind = sceneKind;
    c.matchKind = matchKind;
    if (matchKind == MatchKind::Replay && Replay::replayPlayer && Replay::replayPlayer->header()) {
        Replay::ReplayHeader header;
        std::memcpy(&header, Replay::replayPlayer->header(), sizeof header);
        c.hasReplay = true;
        c.replayBackground = header.backgroundIndex;
    }
    DecorationSetting* decoration = ruleDecoration(rule);
    if (decoration) {
        c.hasDecoration = true;
        c.decorationBackground = decoration->fieldPattern;
        c.randomBackground = (decoration->flags & kDecorationRandomBackground) != 0;
        c.perMatchBackground = decoration->drawnBackground;
    }
    c.singlePlay = arcadePlayState.hasFlag(ArcadePlayState::kSingleMode);
    c.lists = &background->lists();
    c.random = &randNext;
    background->prepare(c);
    // A random pick holds for the scene's further matches.
    // (The 8-player stage has no online or multi-play rule that would draw again.)
    const bool redrawn =
        !eightPlayer && (matchKind == MatchKind::Network || (sceneKind == SceneKind::Endless && !c.singlePlay));
    if (decoration && c.randomBackground && sceneKind != SceneKind::AttractDemo && matchKind != MatchKind::Replay &&
        !redrawn)
        decoration->drawnBackground = static_cast<int16_t>(background->index());
}

bool cNubi2P::stepResult(bool noResult)
{
    for (int i = 0; i < playerCount && i < 4; ++i)
        if (auto* field = static_cast<NubiField2P*>(fieldViews[i].get())) field->destroyViews();
    if (!ResultWindowManager::showsResult(sceneKind, matchKind)) return false;
    const bool firstRequest = resultWindowManager == nullptr;
    if (firstRequest) {
        new ResultWindowManager(this);
        // The result is asked for again until its windows run: the trophies count once.
        recordResultAchievements();
    }
    if (!resultWindowManager) return false;
    // A decided roster match sounds its result, and again a little later.
    if (sceneKind == SceneKind::Roster && matchIsDecided()) {
        matchSound().playSe(kResultSound);
        resultSoundPending = 1;
        resultSoundMs = msClock();
    }
    ResultContext c;
    c.sceneKind = sceneKind;
    c.matchKind = matchKind;
    c.leagueMatch = isLeagueResult();
    c.setLength = manager ? manager->getSetsToWin() : 0;
    const bool single = (arcadePlayState.flags & ArcadePlayState::kSingleMode) != 0;
    Player::NubiPlayerBase* local = manager ? manager->getMatchPlayer(manager->getLocalSlot()) : nullptr;
    c.localWon = single || !local || !local->getField() || !local->getField()->isOver();
    // The winner: the first player in a winning phase (scene kind 1: its own character),
    // else the first present player; single arcade play shows entry 0.
    int winner = -1, first = -1;
    for (int slot = 0; slot < playerCount && slot < 4; ++slot) {
        Player::IPlayer* p = manager ? manager->getPlayer(slot) : nullptr;
        if (!p) continue;
        if (first < 0) first = slot;
        if (winner < 0 && p->getPhase() >= 3 && p->getPhase() <= 5) winner = slot;
    }
    if (single) c.winnerCharacter = matchSettings.entries[0].character;
    else if (sceneKind == SceneKind::Versus)
        c.winnerCharacter = winner >= 0 ? manager->getPlayer(winner)->getCharacter() : -1;
    else if (winner >= 0 || first >= 0) c.winnerCharacter = matchSettings.entries[winner >= 0 ? winner : first].character;
    c.winStreak = sceneKind == SceneKind::Endless ? resultWinStreak() : 0;
    resultWindowManager->start(ResultWindowManager::sequenceType(noResult, c), c);
    return true;
}

namespace {

// The scene's reports go to the trophy and statistics services.
class ServiceSink : public MatchAchievements::Sink {
public:
    void trophy(uint64_t user, int32_t kind, int32_t value) override
    {
        if (TrophySystem* t = TrophySystem::instance()) t->addProgress(user, kind, value);
    }
    void count(uint64_t user, const char* key) override
    {
        if (IStats* s = statsService()) s->countEvent(user, key);
    }
    void countElement(uint64_t user, const char* key, int32_t element) override
    {
        if (IStats* s = statsService()) s->countElement(user, key, element);
    }
    void reportValue(uint64_t user, const char* key, int32_t value) override
    {
        if (IStats* s = statsService()) s->reportValue(user, key, value);
    }
};

int32_t userTableSlot(const MatchAchievements::Context&, uint64_t user)
{
    return userIdTable ? userIdTable->slotOfUser(user) : MatchAchievements::kNoSlot;
}

} // namespace

void cNubi2P::recordResultAchievements()
{
    MatchAchievements::Context c;
    c.sceneKind = sceneKind;
    c.matchKind = matchKind;
    c.rule = rule;
    c.localSlot = manager ? manager->getLocalSlot() : matchSettings.localSlot;
    for (int i = 0; i < MatchAchievements::kEntries; ++i) {
        const MatchEntry& e = matchSettings.entries[i];
        MatchAchievements::Entry& out = c.entries[i];
        out.empty = i >= playerCount || entryIsEmpty(e);
        out.computer = entryComputerNumber(e) != 0;
        out.slotFlags = e.slotFlags;
        out.variant = e.comFlags;
        out.character = e.character;
        out.keyLayout = e.keyLayout;
        c.slotUsers[i] = userIdTable ? userIdTable->userAtSlot(i) : 0;
        const auto* record = manager ? manager->getGameRecordB(i) : nullptr;
        c.matchRecords[i] = record ? record->counters : nullptr;
    }
    c.userSlot = &userTableSlot;
    uint64_t main = 0;
    if (userIdTable && userIdTable->service() && userIdTable->service()->getPrimaryUser(&main) != UserIdManager::kOk)
        main = 0;
    c.mainUser = main;
    c.networkManager = networkManager != nullptr;
    c.clubMatch = networkManager && networkManager->matching && networkManager->matching->matchKind() == 1;
    c.gameMode = GameMode::currentMode() != nullptr;
    ServiceSink services;
    MatchAchievements::recordResult(c, achievementSink ? *achievementSink : services);
}

bool cNubi2P::isResultDone()
{
    return !resultWindowManager || resultWindowManager->poll(resultConfirmPressed());
}

bool cNubi2P::closeResultPanels()
{
    for (int i = 0; i < playerCount && i < 4; ++i) releaseSlot(i);
    return resultWindowManager && resultWindowManager->closePanels();
}

bool cNubi2P::releaseResult()
{
    resultWindowsRelease();
    const bool had = resultWindowManager != nullptr;
    delete resultWindowManager;
    return had;
}

bool cNubi2P::resultConfirmPressed()
{
    constexpr uint32_t kDecide = 0x9;
    const auto pressed = [](int device) {
        return device >= 0 && device < ::Input::kPlayerCount && (::Input::inputPlayerStates[device].trigger & kDecide) != 0;
    };
    if (pressed(::menuInputPlayer)) return true;
    if (matchSettings.sceneKind != SceneKind::Roster || matchSettings.matchKind == MatchKind::Replay) return false;
    bool human = false;
    for (int i = 0; i < 4; ++i) {
        const MatchEntry& e = matchSettings.entries[i];
        if (entryIsEmpty(e) || entryComputerNumber(e) != 0) continue;
        human = true;
        if (pressed(e.inputSlot)) return true;
    }
    if (!human)
        for (int device = 0; device < ::Input::kPlayerCount; ++device)
            if (pressed(device)) return true;
    return false;
}

void cNubi2P::onSetDecided()
{
    // The winner is known: the win boxes count what the manager counted.
    updateWins();
}

bool cNubi2P::handicapMatch = false;
MatchAchievements::Sink* cNubi2P::achievementSink = nullptr;

void cNubi2P::onReplayPlaybackStart()
{
    if (battleHistory) battleHistory->clear();
}

void cNubi2P::onReplayPlaybackStop()
{
    if (battleHistory) battleHistory->stopFollowing();
}

bool cNubi2P::pollHandicapRequest()
{
    handicapRequested = handicapMatch && sceneKind != SceneKind::AttractDemo && matchKind != MatchKind::Replay ? 1 : 0;
    return handicapRequested != 0;
}

bool cNubi2P::stepHandicapMenu()
{
    if (!handicapMenu) {
        handicapClosing = 0;
        HandiMenu* menu = new HandiMenu(this, sceneKind == SceneKind::Endless ? 3 : 5);
        if (!menu) return true;
        for (int i = 0; i < 3; ++i)
            if (!handicapTextures[i]) handicapTextures[i] = loadTexture(kHandicapSheets[i]);
        menu->setTextures(handicapTextures[0], handicapTextures[1], handicapTextures[2]);
        menu->build();
    }
    HandiMenu* menu = handicapMenu;
    if (!menu->done) return false;
    if (!handicapClosing) {
        menu->closeWindows();
        // The entries keep the level each player plays with from now on.
        for (int slot = 0; slot < playerCount && slot < 4; ++slot) {
            MatchEntry& e = matchSettings.entries[slot];
            if (entryIsEmpty(e)) continue;
            e.slotFlags = static_cast<uint16_t>((e.slotFlags & ~kSlotKindMask) | (menu->levelOf(slot) & kSlotKindMask));
        }
        handicapClosing = 1;
    }
    if (!menu->windowsClosed()) return false;
    menu->active = 0;
    TaskBase::kill(menu);
    handicapMenu = nullptr;
    handicapClosing = 0;
    return true;
}

bool cNubi2P::isFieldHiddenByPause() const { return menu.open && isPlayFrozen(); }

bool cNubi2P::isEffectBusy(int kind) const
{
    if (menu.open) return true;
    if (kind != 1 && effects && effects->getFadeLevel(kind) != 0) return true;
    return effectsBusy != 0;
}

// [SECTION] each frame

void cNubi2P::update()
{
    // Until the set-up's reads have arrived the scene stands still (no frame of it counts),
    // the loading screen up: the match then runs as it would have without the wait.
    if (!setUpReadsArrived() && !manager) return;
    depthMaskPending = 1;
    ++frameCounter;
    pieceDrawState.frame = frameCounter;
    stepScene();
    if (resultSoundPending && msClock() - resultSoundMs >= kResultSoundRepeatMs) {
        matchSound().playSe(kResultSound);
        resultSoundPending = 0;
    }
    // Counters 9 and 10 of every player run down by one a frame (the dispatcher's fire
    // channels 8 and 9).
    if (effects)
        for (int slot = 0; slot < Effect2P::kSlots; ++slot) {
            effects->releaseFire(slot, 8);
            effects->releaseFire(slot, 9);
        }
}

void cNubi2P::resetDepthMask(int force)
{
    if (force == 0) {
        if (!depthMaskPending) return;
        depthMaskPending = 0;
    }
    Graphic_if* g = presentGfx();
    Display* display = g ? g->getCurrentDisplay() : nullptr;
    if (!g || !display) return;
    g->pushMatrix();
    g->loadIdentity();
    resetDepthArea(0.0f, 0.0f, static_cast<float>(display->getWidth()), static_cast<float>(display->getHeight()));
    g->popMatrix(1);
}

void cNubi2P::resetDepthArea(float x, float y, float w, float h)
{
    Graphic_if* g = presentGfx();
    if (!g) return;
    g->setDepthTest(true, true, 1);
    g->setAlphaTest(false, 0);
    g->setColor(0.0f, 0.0f, 0.0f);
    g->setAlpha(0.0f);
    g->setTexture(nullptr);
    // Only the depth is wanted: with the colour writes off the rasteriser neither reads nor
    // blends the pixels underneath.
    g->setColorWriteMask(false, false, false, false);
    g->drawRect(x, y, 200.0f, w, h);
    g->setColorWriteMask(true, true, true, true);
    g->setColor(1.0f, 1.0f, 1.0f);
    g->setAlpha(1.0f);
    g->setAlphaTest(true, 0);
    g->setDepthWrite(false);
}

} // namespace Nubi::P2P

TaskBase* matchSceneCreate(TaskBase* parent) { return new Nubi::P2P::cNubi2P(parent, false); }
