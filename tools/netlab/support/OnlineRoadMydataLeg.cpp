#include "OnlineRoadMydataLeg.h"

#include "lobby/InternetMenuPopupDisconnectMainMenu.h"
#include "lobby/InternetMenuTask.h"
#include "match/InGameScene.h"
#include "match/NubiManager.h"
#include "match/ReplayPlayer.h"
#include "menu/CommonPopupOwnerMenuTask.h"
#include "menu/InternetTopMenuMemory.h"
#include "menu/MainMenuSeq.h"
#include "menu/PopupController.h"
#include "mydata/MydataKansyouTask.h"
#include "mydata/MydataKansyou_BGM_ADV_Tab.h"
#include "mydata/MydataKansyou_Popup.h"
#include "mydata/MydataKansyou_Replay_Tab.h"
#include "mydata/MydataMenuTask.h"
#include "mydata/MydataOptionTask.h"
#include "mydata/MydataPlayerTask.h"
#include "mydata/MydataRowPopup.h"
#include "mydata/MydataRowScreen.h"
#include "mydata/MydataRowTab.h"
#include "mydata/MydataSeisekiTask.h"
#include "mydata/MydataSeiseki_SeisekiTab.h"
#include "online/MatchSettings.h"
#include "platform/audio/AudioKit.h"
#include "platform/vyn/Vyn.h"
#include "presentation/PauseMenu.h"
#include "runtime/PlayerTable.h"
#include "runtime/SaveFile.h"
#include "runtime/SceneId.h"
#include "runtime/SoundSystemXAudio2.h"
#include "runtime/PlayerSaveFile.h"

#include <cstdio>
#include <fstream>
#include <iterator>

namespace support {
namespace {

// The buttons the leg presses, as the walker's pulse takes them; kNone presses nothing.
constexpr int32_t kNone = -1;
constexpr int32_t kDecide = kVynInputButton1;
constexpr int32_t kBack = kVynInputButton2;
constexpr int32_t kUp = kVynInputUp;
constexpr int32_t kDown = kVynInputDown;
constexpr int32_t kLeft = kVynInputLeft;
constexpr int32_t kRight = kVynInputRight;
// Frames a screen is left on show before the leg moves on from it: the road test takes its
// picture of a screen 40 frames into it.
constexpr int64_t kShowFrames = 50;
// Frames the sound test's tune is given to start before its player is read.
constexpr int64_t kSoundFrames = 30;
// The sound test's tune the leg plays: neither its first nor the menu's own.
constexpr int32_t kTune = 2;
// The replay's result menu: the item that returns to the replay library.
constexpr int kItemReturn = 11;
// A step that has not moved on after this many frames is told as stuck (the walk goes on).
constexpr int64_t kStuckFrames = 60 * 120;

OutgameTask* topScreen()
{
    return mainMenuSeq ? mainMenuSeq->currentScreen() : nullptr;
}

bool inputState(const OutgameTask* screen)
{
    return screen && screen->state == OutgameTask::kStateInput;
}

// The direction that brings the my-data menu's cursor (four panels in a wrapping row) to
// `panel` the short way.
int32_t towardsPanel(int32_t cursor, int32_t panel)
{
    const int32_t right = (panel - cursor + MydataMenuTask::kPanels) % MydataMenuTask::kPanels;
    return right <= MydataMenuTask::kPanels / 2 ? kRight : kLeft;
}

} // namespace

OnlineRoadMydataLeg::OnlineRoadMydataLeg()
{
    for (int32_t& frame : findings_.reached) frame = -1;
    findings_.recordsWins = findings_.recordsMatches = findings_.recordsRating = -1;
    findings_.libraryCount = findings_.rowCursor = findings_.rowTop = -1;
    findings_.backCount = findings_.backCursor = findings_.backTop = -1;
    findings_.replayScene = findings_.replayMatchKind = -1;
    findings_.soundChosen = findings_.soundPrepared = -1;
}

uint64_t OnlineRoadMydataLeg::fileHash(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) return 0;
    uint64_t hash = 0xcbf29ce484222325ull;
    for (std::istreambuf_iterator<char> it(in), end; it != end; ++it) {
        hash ^= uint8_t(*it);
        hash *= 0x100000001b3ull;
    }
    return hash;
}

void OnlineRoadMydataLeg::reach(Step step, int64_t frame)
{
    step_ = step;
    if (findings_.reached[step] < 0) findings_.reached[step] = int32_t(frame);
    waitFrom_ = -1;
}

int32_t OnlineRoadMydataLeg::choose(int32_t scene, int32_t screen, int64_t frame)
{
    if (findings_.reached[kToOnlineTop] < 0) findings_.reached[kToOnlineTop] = int32_t(frame);
    if (step_ != kDone && frame - findings_.reached[step_] > kStuckFrames && failure_.empty()) {
        char text[96];
        std::snprintf(text, sizeof text, "my data: step %d stuck at scene %d screen %d", int(step_), int(scene),
                      int(screen));
        failure_ = text;
    }
    if (step_ == kDone) return kNone;
    if (scene == SceneId::Match2P) return step_ == kReplay || step_ == kLibrary ? replay(frame) : kNone;
    if (MainMenuSeq::startIdOfScene(scene) < 0) return kNone;
    OutgameTask* top = topScreen();
    if (!top) return kNone;
    // A notice over a lobby or my-data screen is closed with decide; the disconnect question
    // is answered below.
    auto* owner = dynamic_cast<CommonPopupOwnerMenuTask*>(top);
    PopupController* popup = owner ? owner->currentPopup() : nullptr;
    if (popup && !dynamic_cast<InternetMenuPopupDisconnectMainMenu*>(popup)) return kDecide;

    switch (step_) {
    case kToOnlineTop:
        if (screen == MainMenuSeq::kScreenOnlineTop) {
            reach(kToMydata, frame);
            return kNone;
        }
        // Back through the lobby's screens.
        return inputState(top) ? kBack : kNone;
    case kToMydata:
        if (dynamic_cast<MydataMenuTask*>(top)) {
            reach(kRecords, frame);
            return kNone;
        }
        return onlineTop(screen);
    case kRecords: return records(frame);
    case kLibrary:
    case kReplay:
    case kBackAtRow:
    case kSoundTest: return viewing(frame);
    case kOptions: return rowScreen(0, frame);
    case kPlayer: return rowScreen(1, frame);
    case kLeaveMydata:
        if (screen == MainMenuSeq::kScreenOnlineTop) {
            reach(kDisconnect, frame);
            return kNone;
        }
        return dynamic_cast<MydataMenuTask*>(top) && inputState(top) ? kBack : kNone;
    case kDisconnect:
        if (screen == MainMenuSeq::kScreenMainMenu) {
            reach(kDone, frame);
            return kNone;
        }
        if (auto* question = dynamic_cast<InternetMenuPopupDisconnectMainMenu*>(popup)) {
            // It opens on "no" (0); "yes" (1) beside it.
            findings_.disconnectAsked = 1;
            return question->cursor != 1 ? kRight : kDecide;
        }
        return screen == MainMenuSeq::kScreenOnlineTop && inputState(top) ? kBack : kNone;
    default: return kNone;
    }
}

int32_t OnlineRoadMydataLeg::onlineTop(int32_t screen)
{
    OutgameTask* top = topScreen();
    if (screen != MainMenuSeq::kScreenOnlineTop || !inputState(top)) return kNone;
    // League and club above the check and my-data panels, the station on the right.
    switch (top->cursor) {
    case InternetMenuTask::kPanelMyData: return kDecide;
    case InternetMenuTask::kPanelKakunin: return kRight;
    default: return kDown;
    }
}

int32_t OnlineRoadMydataLeg::mydataMenu()
{
    auto* menu = dynamic_cast<MydataMenuTask*>(topScreen());
    if (!menu || !inputState(menu)) return kNone;
    int32_t panel = MydataMenuTask::kPanelSeiseki;
    if (step_ == kLibrary) panel = MydataMenuTask::kPanelKansyou;
    if (step_ == kOptions) panel = MydataMenuTask::kPanelOption;
    if (step_ == kPlayer) panel = MydataMenuTask::kPanelPlayer;
    if (menu->cursor != panel) return towardsPanel(menu->cursor, panel);
    return kDecide;
}

int32_t OnlineRoadMydataLeg::records(int64_t frame)
{
    OutgameTask* top = topScreen();
    if (dynamic_cast<MydataMenuTask*>(top)) {
        if (!recordsRead_) return mydataMenu();
        reach(kLibrary, frame);
        return mydataMenu();
    }
    auto* records = dynamic_cast<MydataSeisekiTask*>(top);
    if (!records) return kNone;
    if (waitFrom_ < 0) waitFrom_ = frame;
    // The rated play's figures, read as the page shows them: from the local player's
    // network section, once its texts are up.
    const auto* text = records->recordsTab ? records->recordsTab->textManager : nullptr;
    if (!recordsRead_ && records->introDone && text && text->lastShownMessage >= 0) {
        const PlayerSaveNet& net = playerTable.entries[0].net;
        findings_.recordsWins = net.careerWins;
        findings_.recordsMatches = net.careerMatches;
        findings_.recordsRating = net.rating;
        findings_.recordsTextsShown = text->lastShownMessage + 1;
        recordsRead_ = true;
    }
    if (!recordsRead_ || frame - waitFrom_ < kShowFrames) return kNone;
    // Back on the tab row leaves the screen.
    return records->tabSelectMode && inputState(records) ? kBack : kNone;
}

int32_t OnlineRoadMydataLeg::viewing(int64_t frame)
{
    OutgameTask* top = topScreen();
    if (dynamic_cast<MydataMenuTask*>(top)) {
        if (step_ == kSoundTest && soundPlayed_) {
            reach(kOptions, frame);
            findings_.saveBefore[0] = fileHash(SaveFile::pathOf(PlayerSaveFile::kFileName));
            return kNone;
        }
        return step_ == kLibrary ? mydataMenu() : kNone;
    }
    auto* view = dynamic_cast<MydataKansyouTask*>(top);
    if (!view || !view->introDone) return kNone;
    auto* library = dynamic_cast<MydataKansyou_Replay_Tab*>(view->replayTab);
    if (!library) return kNone;
    if (waitFrom_ < 0) waitFrom_ = frame;
    switch (step_) {
    case kLibrary: {
        if (!library->firstListShown || library->isStorageBusy()) return kNone;
        if (findings_.libraryCount < 0) findings_.libraryCount = library->replayCount(0);
        if (frame - waitFrom_ < kShowFrames) return kNone;
        if (view->popupOpen) {
            // The replay menu: delete, play, cancel.
            auto* menu = dynamic_cast<MydataKansyou_Popup*>(view->popup);
            if (!menu || menu->kind != MydataKansyou_Popup::kKindMenu) return kNone;
            // Play is the middle button: left of cancel, right of delete (wrapping).
            if (view->cursor != 1) return view->cursor == 0 ? kLeft : kRight;
            return kDecide;
        }
        if (!inputState(view) || view->pendingPopup != MydataKansyouTask::kNoPopup) return kNone;
        if (view->tabSelectMode) return kDecide;
        // The newest replay is the first row: the one saved from the match.
        findings_.rowCursor = library->cursor;
        findings_.rowTop = library->topIndex;
        return kDecide;
    }
    case kReplay: {
        // The viewing screen again after the replay, built anew.
        reach(kBackAtRow, frame);
        waitFrom_ = frame;
        return kNone;
    }
    case kBackAtRow: {
        if (findings_.backCount < 0) {
            findings_.backCount = library->replayCount(0);
            findings_.backCursor = library->cursor;
            findings_.backTop = library->topIndex;
            findings_.backInList = view->tabSelectMode == 0;
        }
        if (frame - waitFrom_ < kShowFrames || !inputState(view)) return kNone;
        if (!view->tabSelectMode) return kBack;
        reach(kSoundTest, frame);
        return kNone;
    }
    case kSoundTest: {
        MydataKansyou_BGM_ADV_Tab* sound = view->soundTab;
        if (!sound || !inputState(view)) return kNone;
        if (soundPlayed_) {
            // Back to the tab row (the menu's music again), then out of the screen.
            return kBack;
        }
        if (view->tabSelectMode) {
            if (kansyouTabIndex != 3) return kLeft;
            return kDecide;
        }
        // In the sound test's panel, on the music entry: a tune other than the menu's
        // (right steps it), and decide plays it.
        if (view->cursor != 0) return kUp;
        if (sound->musicId() != kTune && view->onpuMode != 1) return kRight;
        if (view->onpuMode != 1) {
            findings_.soundChosen = sound->musicId();
            waitFrom_ = frame;
            return kDecide;
        }
        if (frame - waitFrom_ < kSoundFrames) return kNone;
        if (soundSystem) {
            const SoundSystemXAudio2::StreamSlot& slot = soundSystem->streams[0];
            findings_.soundPrepared = slot.preparedId;
            findings_.soundStarted = slot.playbackId != AudioKit::kInvalidPlaybackId;
            findings_.soundStatus = slot.player ? int32_t(AudioKit::PlayerGetStatus(slot.player)) : 0;
        }
        soundPlayed_ = true;
        reach(kSoundTest, frame);
        return kNone;
    }
    default: return kNone;
    }
}

int32_t OnlineRoadMydataLeg::replay(int64_t frame)
{
    if (step_ == kLibrary) {
        reach(kReplay, frame);
        findings_.replayScene = SceneId::Match2P;
        findings_.replayMatchKind = matchSettings.matchKind;
    }
    ++findings_.replayFrames;
    const Nubi::Replay::Player* player = Nubi::Replay::replayPlayer;
    if (player && player->valid && player->hasPlayedLastGame() && player->hasDataEnded()) findings_.replayEnded = 1;
    // The menu over the replay's end: back to where it was chosen (its first item would
    // play it again).
    Nubi::Main::Base* match = Nubi::Main::inGameScene;
    auto* menu = match ? dynamic_cast<Nubi::PauseMenu*>(match->pauseMenuService) : nullptr;
    if (menu && menu->state == Nubi::PauseMenu::kRun) {
        int target = -1;
        for (int i = 0; i < menu->shownItemCount(); ++i)
            if (menu->itemAt(i) == kItemReturn) target = i;
        if (target < 0) return kNone;
        findings_.replayEnded = findings_.replayEnded || menu->cursor == target;
        return menu->cursor != target ? kDown : kDecide;
    }
    // The playback's fastest speed (right steps it up).
    return kRight;
}

int32_t OnlineRoadMydataLeg::rowScreen(int index, int64_t frame)
{
    OutgameTask* top = topScreen();
    if (dynamic_cast<MydataMenuTask*>(top)) {
        if (saveRead_[index]) {
            if (index == 0) {
                reach(kPlayer, frame);
                findings_.saveBefore[1] = fileHash(SaveFile::pathOf(PlayerSaveFile::kFileName));
            } else {
                reach(kLeaveMydata, frame);
            }
            return kNone;
        }
        return mydataMenu();
    }
    auto* rows = dynamic_cast<MydataRowScreen*>(top);
    if (!rows || !rows->introDone) return kNone;
    if (waitFrom_ < 0) waitFrom_ = frame;
    if (rows->popupOpen) {
        auto* popup = dynamic_cast<MydataRowPopup*>(rows->popup);
        if (!popup || popup->closing || !inputState(rows)) return kNone;
        if (popup->kind == MydataRowScreen::kPopupSaving) return kNone;
        if (popup->kind == MydataRowScreen::kPopupSaved) {
            findings_.savedNotice[index] = 1;
            return kDecide;
        }
        // The player screen's question before it saves: yes (the confirming button).
        if (popup->kind == MydataPlayerTask::kPopupSaveQuestion)
            return rows->cursor != MydataRowPopup::kButtonConfirm ? kRight : kDecide;
        // Anything else (a notice that nothing changed) is closed.
        return kDecide;
    }
    if (!inputState(rows) || rows->pendingPopup != rows->popupNone) return kNone;
    if (findings_.savedNotice[index]) {
        // Saved: once the writer is idle the file is read, then back out of the rows and
        // the screen.
        if (!saveRead_[index]) {
            if (MydataRowPopup::saveWriterPending()) return kNone;
            findings_.saveAfter[index] = fileHash(SaveFile::pathOf(PlayerSaveFile::kFileName));
            saveRead_[index] = true;
        }
        return kBack;
    }
    if (frame - waitFrom_ < kShowFrames) return kNone;
    if (rows->tabSelectMode) return kDecide;
    MydataRowTab* tab = rows->currentRowTab();
    if (!tab) return kNone;
    // The first row one step on, then OK (below the rows).
    if (!rows->rowsChanged) {
        if (rows->cursor != 0) return kUp;
        return kRight;
    }
    if (rows->cursor != tab->okRow) return kDown;
    return kDecide;
}

} // namespace support
