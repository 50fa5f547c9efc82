#include "solo/TitleTask.h"

#include <cmath>
#include <string_view>

#include "cabinet/Vyn3SystemDisp.h"
#include "graphic/Fade.h"
#include "graphic/Flitmark/ImageCast.h"
#include "graphic/Flitmark/Layer.h"
#include "graphic/FlitmarkScenePlayer.h"
#include "graphic/ResFlitmarkProject.h"
#include "match/ArcadeRules.h"
#include "match/InGameScene.h"
#include "match/MatchSetup.h"
#include "menu/InternetTopMenuMemory.h"
#include "menu/MenuResumeState.h"
#include "rules/RuleOptions.h"
#include "runtime/FileArchive.h"
#include "runtime/PresenceStatus.h"
#include "runtime/Scene.h"
#include "runtime/SceneId.h"
#include "runtime/SoundSystemXAudio2.h"

namespace {

constexpr char kArchive[] = "title/title.narc";
constexpr char kScene[] = "title";
constexpr char kBackgroundArchive[] = "ingame_bg/bg_0001.narc";
constexpr char kBackgroundScene[] = "bg_0001";
constexpr uint8_t kBackgroundLayer = 120;
constexpr float kFadeEpsilon = 1.1920929e-7f;

// Row 0 has no neighbours, so the buttons always decide it; the solo rows are pointer rows.
constexpr CursorTableEntry kRowEntries[TitleTask::kRows] = {
    {"mainmenu", -1, -1, -1, -1, 0, 0, 0, 0, 29},
    {"nubi2", -1, -1, 2, 0, 0, 0, 0, 1, 29},
    {"nubiblaze", -1, -1, 0, 1, 0, 0, 1, 0, 29},
};
constexpr CursorTable kCursorTable = {kRowEntries, TitleTask::kRows};

Flitmark::LayerHandle playerLayer(FlitmarkScenePlayer* player, const char* name)
{
    return player ? player->findLayer(name) : Flitmark::LayerHandle();
}

} // namespace

TitleTask::TitleTask(TaskBase* parent) : OutgameTask(parent)
{
    if (soundSystem) soundSystem->stopAllSe();

    matchSettings.sceneKind = SceneKind::Versus;
    matchSettings.matchKind = MatchKind::Ordinary;
    matchSettings.rule = 1;
    matchSettings.localSlot = 0;
    matchSettings.playerCount = 2;
    matchSettings.entryScreen = 2;

    // The next player starts the menus afresh: the main menu's remembered choice and its
    // request to start there, and the my-data menu's panel, are forgotten.
    menuResumeState.pending = 0;
    menuResumeState.reason = MenuResumeState::kReasonNone;
    menuResumeState.cursor = 0;
    mainMenuStartCursorRequest = 0;
    mydataMenuCursor = 0;

    const uint32_t opened = fileOpenArchive(kArchive, 0, true);
    archive = static_cast<int32_t>(opened);
    if (opened != kArchiveHandleNone) {
        project = new ResFlitmarkProject(this, opened, 0, 1);
        if (project) scenePlayer = new FlitmarkScenePlayer(this, project, kScene);
        if (scenePlayer) {
            scenePlayer->playerFlags &= static_cast<uint16_t>(~playerflag::kNoUpdateOnEnqueue);
            scenePlayer->setVisible(true);
            scenePlayer->mode = 0;
        }
        bindScene(kScene);
    }
    for (int32_t row = 0; row < kRows; ++row) {
        rowNames[row] = kRowEntries[row].layerName;
        if (Flitmark::LayerHandle layer = playerLayer(scenePlayer, rowNames[row])) layer->setHidden(true);
    }
    rowCount = kRows;
    cursor = 0;
    decideEnabled = 1;

    startMusic();
    setCursorTable(&kCursorTable);
    state = kStateFadeInThenInput;

    presenceStatus.setKind(0);
    presenceStatus.update();
    if (vyn3SystemDisp) vyn3SystemDisp->showPressStart(true, false);
    if (Flitmark::LayerHandle layer = playerLayer(scenePlayer, "press_start")) layer->setHidden(true);
    writeVersion();
    loadBackground();
}

TitleTask::~TitleTask()
{
    if (static_cast<uint32_t>(archive) != kArchiveHandleNone) fileCloseArchive(static_cast<uint32_t>(archive));
    archive = -1;
    if (soundSystem) {
        for (int32_t& group : soundSystem->seGroups) group = -1;
        soundSystem->unloadVoiceBanks();
        soundSystem->stopAllStreams();
        soundSystem->unloadVoiceBanks();
    }
    delete backgroundPlayer;
    backgroundPlayer = nullptr;
    delete backgroundProject;
    backgroundProject = nullptr;
}

void TitleTask::startMusic()
{
    if (soundSystem && soundSystem->streams[0].preparedId != kMusicTitle) {
        soundSystem->stopAllVoices();
        soundSystem->unloadVoiceBanks();
    }
    // The logo stopped the streams without forgetting their ids: a stopped slot 0 that still
    // names the title music is started again (a fresh player, prepared even when muted).
    soundPlayBgm(kMusicTitle);
    soundLoadSeGroup(1);
}

void TitleTask::writeVersion()
{
    Flitmark::LayerHandle layer = playerLayer(scenePlayer, "title_bg");
    Flitmark::CastHandle cast = layer ? layer->findCast("font_ver") : Flitmark::CastHandle();
    auto* image = cast ? dynamic_cast<Flitmark::ImageCast*>(cast.get()) : nullptr;
    if (image && image->hasText()) image->setText(kVersion);
}

void TitleTask::loadBackground()
{
    const uint32_t background = fileOpenArchive(kBackgroundArchive, 0, true);
    if (background == kArchiveHandleNone) return;
    backgroundProject = new ResFlitmarkProject(nullptr, background, 0, 1);
    if (backgroundProject) backgroundPlayer = new FlitmarkScenePlayer(this, backgroundProject, kBackgroundScene);
    if (backgroundPlayer) {
        backgroundPlayer->playerFlags &= static_cast<uint16_t>(~playerflag::kNoUpdateOnEnqueue);
        backgroundPlayer->setVisible(true);
        backgroundPlayer->mode = 0;
        backgroundPlayer->layer = kBackgroundLayer;
    }
    fileCloseArchive(background);
}

void TitleTask::update()
{
    OutgameTask::update();
    switch (state) {
    case kStateFadeInThenInput:
        // The base moved the fade by 1.0 already: the title fades in within 8 frames.
        if (fadeLevel > 0.0f) fadeLevel = fadeLevel > 1.0f ? fadeLevel - 1.0f : 0.0f;
        else if (fadeLevel < 0.0f) fadeLevel = fadeLevel < -1.0f ? fadeLevel + 1.0f : 0.0f;
        if (std::fabs(fadeLevel) <= kFadeEpsilon) state = kStateInput;
        break;
    case kStateDecided:
        if (!decideEnabled) {
            state = kStateInput;
            break;
        }
        // The prompt's out animation ends first, but may not hold the title for ever.
        if (vyn3SystemDisp && vyn3SystemDisp->isPressStartShown() && promptWait < kWaitLimit) {
            ++promptWait;
            break;
        }
        state = kStateFadeOut;
        break;
    default:
        break;
    }
    if (state == kStateInput && idleFrames > kIdleFrames) {
        nextScene = SceneId::DemoPlay;
        backScene = currentSceneId;
        state = kStateFadeOut;
        stopStreamsOnExit = 1;
    }
    ++idleFrames;
}

int32_t TitleTask::hitTestPointer(int16_t x, int16_t y)
{
    const float point[2] = {static_cast<float>(x) - 960.0f, 540.0f - static_cast<float>(y)};
    for (int32_t row = rowCount - 1; row >= 0; --row) {
        // A hidden row cannot be chosen: the solo rows stay hidden on this screen, and a
        // pointer release on them would start a match nobody paid for.
        Flitmark::LayerHandle shown = playerLayer(scenePlayer, rowNames[row]);
        if (!shown || shown->isHidden()) continue;
        for (uint32_t i = 0; i < layerCount; ++i) {
            const char* name = layers[i] ? layers[i]->getName() : nullptr;
            if (!name || std::string_view(name) != rowNames[row]) continue;
            if (!hitTestLayerCasts(layers[i], point)) continue;
            cursor = row;
            return row + 7;
        }
    }
    return kHitNone;
}

void TitleTask::setUpSoloMatch(int32_t rule)
{
    if (rule == 1) resetRuleOptions(classicRuleOptions);
    else resetRuleOptions(blazeRuleOptions);
    matchSetupSolo(rule, 2);
    // The player at the middle handicap level; the match's own garbage handicap starts clear.
    MatchEntry& player = matchSettings.entries[0];
    player.slotFlags = static_cast<uint16_t>((player.slotFlags & ~kSlotKindMask) | 2u);
    // The opponent: computer 1 at level 2, a character drawn at every game, seated; its team
    // stays as set up.
    MatchEntry& computer = matchSettings.entries[1];
    constexpr uint16_t kDrawEveryGame = 0x0100;
    computer.slotFlags = static_cast<uint16_t>(
        (computer.slotFlags & ~(kSlotKindMask | kSlotComputerMask | kSlotDrawMask | kSlotEmpty)) | 2u |
        (1u << kSlotComputerShift) | kDrawEveryGame);
    presenceStatus.setKind(rule == 1 ? 1 : 2);
    Nubi::Main::matchReturnSceneId = currentSceneId;
    nextScene = SceneId::Match2P;
}

void TitleTask::onDecide(int32_t row)
{
    if (!decideEnabled) return;
    // Near the shop's closing time the decision is refused without a word.
    if (Nubi::Main::closingTimeRefusesNow()) {
        state = kStateInput;
        return;
    }
    startRequested = 1;
    switch (row) {
    case 0: nextScene = SceneId::CabinetEntry; break;
    case 1: setUpSoloMatch(1); break;
    case 2: setUpSoloMatch(0); break;
    default: break;
    }
    if (vyn3SystemDisp && vyn3SystemDisp->isPressStartShown()) vyn3SystemDisp->showPressStart(false, true);
    matchSettings.options[MatchSettings::kTitleDecisionOption] = 1;
    startSoundSerial = soundPlaySe(kSeStart);
}

bool TitleTask::canLeave()
{
    if (startSoundSerial == -1 || !soundSystem || !soundSystem->isSePlaying(startSoundSerial)) return true;
    return ++soundWait > kWaitLimit;
}
