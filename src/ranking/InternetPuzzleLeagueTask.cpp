/*
 * Runs the league menu screen: three buttons, a player window, a message and two popups. The
 * constructor builds the parts and starts the entry animation with input off; update watches the
 * window layers and reports their end to onPressFinished, which opens the screen for input. Cursor
 * moves and decisions start button animations, and onPressFinished carries on from there, opening
 * the rule popup or playing the screen out and then leaving. buttonCursor carries the choice
 * between these steps. The ranking manager's list buffer is taken on entry and handed on when the
 * ranking screen comes next.
 */
#include "ranking/InternetPuzzleLeagueTask.h"

#include "graphic/Flitmark/Layer.h"
#include "graphic/FlitmarkCastOps.h"
#include "graphic/FlitmarkScenePlayer.h"
#include "graphic/MessageManager.h"
#include "graphic/ResFlitmarkProject.h"
#include "graphic/ResText.h"
#include "graphic/TextWriter.h"
#include "lobby/InternetMenuStatics.h"
#include "lobby/LobbySceneParts.h"
#include "menu/CursorTable.h"
#include "menu/InternetMargeMyIcon.h"
#include "menu/InternetMyIconTask.h"
#include "menu/MenuSequencerLink.h"
#include "menu/MenuText.h"
#include "menu/PopupFactory.h"
#include "menu/PopupLayer.h"
#include "menu/SaveDataCommit.h"
#include "menu/SystemTextControl.h"
#include "online/NetworkManager.h"
#include "online/NetworkRankingManager.h"
#include "online/RankingList.h"
#include "ranking/OnlineScreenRoutines.h"
#include "ranking/PuzzleLeaguePopupRuleSelect.h"
#include "runtime/Memory.h"
#include "runtime/PlayerTable.h"
#include "runtime/PresenceStatus.h"
#include "runtime/SceneId.h"
#include "runtime/SoundSystemXAudio2.h"

namespace {

constexpr const char* kLeagueArchive = "internet/puzzleleague.narc";
constexpr const char* kLeagueScene = "puzzleleague";
constexpr const char* kLeaguePopupScene = "league_rule_select_popup";
constexpr uint8_t kLeaguePopupDrawLayer = 19;
constexpr uint8_t kLeagueTextDrawLayer = 20;
constexpr int32_t kLeagueNoticePopup = 20;
constexpr int32_t kLeagueGuideCaption = 1;
constexpr int32_t kLeagueSeGroupsOneAndTwo = 2;
constexpr int kLeaguePresenceLeague = 10;
constexpr int32_t kLeagueMessage = 12;
constexpr const char* kLeaguePopupTextTable = "vost/text/network/networkpopJapanese.mtx";
constexpr const char* kLeagueNetworkTextTable = "vost/text/network/networkJapanese.mtx";
constexpr int32_t kLeaguePlayerFontType = 3;

constexpr const char* kLeagueButtonLayers[InternetPuzzleLeagueTask::kButtons] = {"sagasu_button", "ranking_button",
                                                                          "setting_button"};
constexpr const char* kLeagueWindowLayers[4] = {"message_window", "player_window", "button_panel_window",
                                          "index_puzzleleague"};

// The player window's text casts: their font area, whether they read the popup text table,
// and the fixed text each shows (no league data reaches this cabinet).
struct LeaguePlayerText {
    const char* cast;
    int32_t area;
    bool table;
    const char16_t* text;
};
// Row t belongs to texts[t], textTasks_[t] and textOffsets[t], so the order here ties all four
// together.
constexpr LeaguePlayerText kLeaguePlayerTexts[InternetPuzzleLeagueTask::kTexts] = {
    {"danni_sysfont", 2, true, u"だんい"},   {"reito_sysfont", 4, false, u"2000"},
    {"syusinti_sysfont", 2, true, u"しゅし"}, {"syozoku_sysfont", 2, true, u"しょぞくリーグ"},
    {"tiiki_sysfont", 4, false, u"120"},     {"zenkoku_sysfont", 4, false, u"130"},
};
constexpr const char16_t* kLeaguePlayerName = u"ああああ";

// The index in this table and the next is the part number that onIconPartLoaded receives, so both
// must keep the same order.
constexpr const char* kLeagueIconCasts[3] = {"dummy_playericon_bg", "dummy_playericon_chara", "dummy_playericon_frame"};
constexpr const char* kLeagueIconTextures[3] = {"dummy_playericon_bg_m", "dummy_playericon_chara_m",
                                          "dummy_playericon_frame_m"};
constexpr const char* kLeagueIconCast = "dummy_playericon";

// The rows stand in the order of kLeagueButtonLayers, because the cursor position is used directly
// as a button index.
constexpr CursorTableEntry kLeagueButtonEntries[InternetPuzzleLeagueTask::kButtons] = {
    {"sagasu_button", 2, 1, 0, 0, 0, 0, 0, 0, 29},
    {"ranking_button", 0, 0, 2, 2, 0, 0, 0, 0, 29},
    {"setting_button", 0, 0, 1, 1, 0, 0, 0, 0, 29},
};
constexpr CursorTable kLeagueButtonTable = {kLeagueButtonEntries, InternetPuzzleLeagueTask::kButtons};

// An index out of range becomes the first button, not the nearest one: both -1 and 3 give 0.
int32_t leagueClampButton(int32_t button)
{
    return button >= 0 && button < InternetPuzzleLeagueTask::kButtons ? button : 0;
}

// Makes a text on the screen's text layer, loads its font and, where a table path is given, its
// message table. The offset is written only when the cast exists; otherwise the caller's values
// stay as they were.
MessageManager* leagueMakeText(TaskBase* owner, Flitmark::CastHandle cast, int32_t area, int32_t fontType,
                         const char* table, float offset[2])
{
    auto* text = new MessageManager(owner, 1, 0);
    Flitmark::CastHandle font = cast;
    menuTextLoadFont(text, font, area, fontType);
    if (table && text->table()) text->table()->load(table);
    text->layer = kLeagueTextDrawLayer;
    if (TextWriter* writer = text->writer()) writer->layer = kLeagueTextDrawLayer;
    if (cast) menuCastBoxOffset(offset, cast);
    cast.release();
    return text;
}

void leagueClearText(MessageManager* text)
{
    if (!text) return;
    text->setMessageText(nullptr, nullptr);
    if (TextWriter* writer = text->writer()) writer->reset();
}

// A request of the manager still to be copied writes into its list buffer: it is withdrawn
// before the buffer goes, so nothing is written into freed memory.
void leagueWithdrawRequest(NetworkRankingManager* manager)
{
    if (manager->state == NetworkRankingManager::kRequested) manager->state = NetworkRankingManager::kIdle;
}

// Null without a network manager; taking and releasing the buffer both accept that and do nothing.
NetworkRankingManager* leagueRankingManager() { return networkManager ? networkManager->rankingList : nullptr; }

} // namespace

// Takes any number, since the clamp turns a bad one into the first button.
const char* InternetPuzzleLeagueTask::buttonLayer(int32_t button) { return kLeagueButtonLayers[leagueClampButton(button)]; }

// The ready word marks a buffer that is already in place, so a second call keeps the lists and
// their contents. Otherwise the pending request is withdrawn first, then the old buffer is freed
// and a new one set, and the ready word is written last.
void InternetPuzzleLeagueTask::takeRankingBuffer(NetworkRankingManager* manager)
{
    if (!manager || manager->ready == kRankingReadyWord) return;
    leagueWithdrawRequest(manager);
    memDelete(manager->listBuffer);
    manager->listBuffer = static_cast<RankingList*>(memNewTagged(sizeof(RankingList) * kRankingLists));
    manager->ready = kRankingReadyWord;
}

void InternetPuzzleLeagueTask::releaseRankingBuffer(NetworkRankingManager* manager)
{
    if (!manager) return;
    leagueWithdrawRequest(manager);
    memDelete(manager->listBuffer);
    manager->listBuffer = nullptr;
    // With the word cleared, the next takeRankingBuffer allocates again.
    manager->ready = 0;
}

InternetPuzzleLeagueTask::InternetPuzzleLeagueTask(TaskBase* parent) : CommonPopupOwnerMenuTask(parent)
{
    takeRankingBuffer(leagueRankingManager());
    // Stays off until the entry animation has ended and onPressFinished handles kPressIn.
    enableInput(false);
    // The rule kept in the first player's profile flags is put in force on entry, before the rule
    // popup is ever opened.
    leagueRuleApply(PuzzleLeaguePopupRuleSelect::storedRuleCode(playerTable.entries[0].game.profileFlags2));

    setCursorTable(&kLeagueButtonTable);
    cursor = prevCursor = kButtonSearch;
    cursorMoved = 0;
    lobbySceneLoad(this, kLeagueArchive, kLeagueScene);

    // The rule popup plays a scene of the same project, so it is made only when that has loaded.
    // The notice popup does not depend on it.
    if (project) {
        auto* rulePlayer = new FlitmarkScenePlayer(this, project, kLeaguePopupScene);
        rulePlayer->layer = kLeaguePopupDrawLayer;
        popups[kPopupRule] = new PuzzleLeaguePopupRuleSelect(this, rulePlayer);
    }
    popups[kPopupNotice] = popupCreateCommon(kLeagueNoticePopup, this);
    popupCount = kPopupCount;

    // Hidden until fillPlayerWindow has set the image cell of the player's own character; until
    // then the casts would show the picture the scene came with.
    const Flitmark::LayerHandle window = playerWindow();
    for (const char* name : {"chara", "chara_name"})
        if (Flitmark::CastHandle cast = flitFindCast(window, name)) cast->setHidden(1);

    // Can run before the texts exist, because only the way out clears them.
    playScreenInOut(true, kButtonSearch);

    for (int32_t t = 0; t < kTexts; ++t) {
        const LeaguePlayerText& row = kLeaguePlayerTexts[t];
        texts[t] = leagueMakeText(this, flitFindCast(window, row.cast), row.area, kLeaguePlayerFontType,
                            row.table ? kLeaguePopupTextTable : nullptr, textOffsets[t]);
        // Later code asks this handle before it touches texts[t], so a text task that has ended is
        // skipped.
        textTasks_[t].set(texts[t]);
    }
    nameText = new SystemTextControl();
    nameText->attach(window, "sysfont0", 0);
    nameText->drawLayer = kLeagueTextDrawLayer;
    messageText = leagueMakeText(this, flitFindCast(popupFindLayer(scenePlayer, "message_window"), "sysfont0"), 1, -1,
                           kLeagueNetworkTextTable, messageOffset);
    messageTask_.set(messageText);

    iconTask = new InternetMyIconTask(this);
    iconTask_.set(iconTask);
    InternetMyIconEntry entry;
    entry.size = 1;
    // The icon's parts come back one by one through onIconPartLoaded.
    entry.listener = this;
    iconTask->setup(&entry, 1);
    // Stays -1 without a project, and onIconPartLoaded then skips the texture override.
    for (int32_t part = 0; part < 3; ++part)
        iconTextures[part] = project ? project->findTextureIndex(kLeagueIconTextures[part]) : -1;
    // The three parts and the cast around them stay hidden until a loaded texture arrives, so no
    // dummy icon is seen.
    for (const char* name : kLeagueIconCasts)
        if (Flitmark::CastHandle cast = flitFindCast(window, name)) cast->setHidden(1);
    if (Flitmark::CastHandle cast = flitFindCast(window, kLeagueIconCast)) cast->setHidden(1);
    // The icon code is three bytes taken from bits 7-14, 15-22 and 23-30 of the word. For 0x8080,
    // the shift by 7 gives 0x101, cut to 1; the shift by 15 gives 1; the shift by 23 gives 0.
    const uint32_t word = playerTable.entries[0].game.profileFlags2;
    const uint8_t code[3] = {static_cast<uint8_t>(word >> 7), static_cast<uint8_t>(word >> 15),
                             static_cast<uint8_t>(word >> 23)};
    if (InternetMargeMyIcon* icon = iconTask->icon(0)) icon->setIconCode(code);

    guideCaption = kLeagueGuideCaption;
    whiteBoxVisible = 1;
    soundLoadSeGroup(kLeagueSeGroupsOneAndTwo);
    soundPlayBgm(kBgmOnlineMenu);
    presenceStatus.setKind(kLeaguePresenceLeague);
    presenceStatus.update();
}

InternetPuzzleLeagueTask::~InternetPuzzleLeagueTask()
{
    // The icon task tells this screen of its parts: it ends first.
    if (TaskBase* task = iconTask_.get()) TaskBase::kill(task);
    iconTask_.reset();
    iconTask = nullptr;
    // Made without a parent task, so it is deleted by hand, and before the scene release because
    // it is attached to the player window's layer.
    delete nameText;
    nameText = nullptr;
    lobbySceneRelease(this);
    // The rate ranking screen goes on using the buffer, so it is kept for that one; any other way
    // out frees it.
    if (nextScreen != kScreenRateRanking) releaseRankingBuffer(leagueRankingManager());
}

Flitmark::LayerHandle InternetPuzzleLeagueTask::playerWindow() const { return popupFindLayer(scenePlayer, "player_window"); }

bool InternetPuzzleLeagueTask::layerEnded(const char* layerName) const
{
    // A missing layer has nothing left to play.
    const Flitmark::LayerHandle layer = popupFindLayer(scenePlayer, layerName);
    return !layer || menuLayerPlayDone(*layer);
}

// The two flags are switched together, so the screen never takes one kind of input without the
// other.
void InternetPuzzleLeagueTask::enableInput(bool on)
{
    inputEnabled = on ? 1 : 0;
    delegateEnabled = on ? 1 : 0;
}

// The index is not clamped here: callers pass 0 to kButtons - 1.
void InternetPuzzleLeagueTask::playButton(int32_t button, const char* animation)
{
    popupPlayUnlessCurrent(popupFindLayer(scenePlayer, kLeagueButtonLayers[button]), animation);
}

bool InternetPuzzleLeagueTask::buttonIsOneOf(int32_t button, std::initializer_list<const char*> names) const
{
    const Flitmark::LayerHandle layer = popupFindLayer(scenePlayer, kLeagueButtonLayers[button]);
    for (const char* name : names)
        if (popupIsCurrent(layer, name)) return true;
    return false;
}

// Moves each button from its one-time animation to the matching loop: "on" and "in_on" lead to
// "loop_on", and whatever is not in the lit list leads to "loop_off".
void InternetPuzzleLeagueTask::settleButtons()
{
    for (int32_t b = 0; b < kButtons; ++b) playButton(b, buttonIsOneOf(b, {"on", "in_on", "loop_on"}) ? "loop_on" : "loop_off");
}

void InternetPuzzleLeagueTask::clearTexts()
{
    // Texts whose task has gone are passed over, as the raw pointer may no longer be used then.
    for (int32_t t = 0; t < kTexts; ++t)
        if (textTasks_[t].get()) leagueClearText(texts[t]);
    if (nameText) nameText->clear();
    if (messageTask_.get()) leagueClearText(messageText);
}

// Starts the windows, the badge and the buttons together; `at` is the button that plays the lit
// variant. Entering with 0 gives the first button "in_on" and the other two "in_off". Nothing
// waits here: update notices the end.
void InternetPuzzleLeagueTask::playScreenInOut(bool in, int32_t at)
{
    if (!in) clearTexts();
    const char* whole = in ? "in" : "out";
    for (const char* name : kLeagueWindowLayers) popupPlay(popupFindLayer(scenePlayer, name), whole);
    const Flitmark::LayerHandle badge = popupFindLayer(scenePlayer, "league_comp");
    // On the way in the badge stays hidden, since onPressFinished shows it and plays its "in" once
    // the windows stand.
    if (in) {
        if (badge) badge->setHidden(true);
    } else {
        popupPlay(badge, "out");
    }
    for (int32_t b = 0; b < kButtons; ++b)
        popupPlay(popupFindLayer(scenePlayer, kLeagueButtonLayers[b]), in ? (b == at ? "in_on" : "in_off") : (b == at ? "out_on" : "out_off"));
    // 0 means entering, 1 leaving and -1 nothing to watch. update passes the same number to
    // onPressFinished, so it must agree with kPressIn and kPressOut.
    inOut = in ? 0 : 1;
}

// Can be called again and again: it sets the same pictures and texts each time. update calls it
// while the windows play, and onPressFinished once more when they have come in.
void InternetPuzzleLeagueTask::fillPlayerWindow()
{
    const Flitmark::LayerHandle window = playerWindow();
    // The low byte of the profile flags picks the character: flags of 0x1203 give character 3.
    const int32_t frame = internetCharaFrame(static_cast<int>(playerTable.entries[0].game.profileFlags & 0xFFu));
    for (const char* name : {"chara", "chara_name"}) {
        Flitmark::CastHandle cast = flitFindCast(window, name);
        if (!cast) continue;
        cast->setHidden(0);
        popupSetImageCell(cast, frame);
    }
    for (int32_t t = 0; t < kTexts; ++t) {
        // Both the task behind the text and its cast are looked up anew on each call, not kept
        // from the constructor.
        if (!textTasks_[t].get()) continue;
        Flitmark::CastHandle cast = flitFindCast(window, kLeaguePlayerTexts[t].cast);
        menuTextPutString(texts[t], cast, 0, kLeaguePlayerTexts[t].text, textOffsets[t]);
    }
    if (nameText) nameText->setString(this, kLeaguePlayerName, 1.0f, 0);
    if (messageTask_.get()) {
        Flitmark::CastHandle cast = flitFindCast(popupFindLayer(scenePlayer, "message_window"), "sysfont0");
        menuTextPutMessage(messageText, cast, 0, 0, kLeagueMessage, messageOffset);
    }
}

void InternetPuzzleLeagueTask::onIconPartLoaded(int32_t, int32_t part, ResTex* texture)
{
    // A part that arrives without a texture is ignored, and its cast stays hidden.
    if (part < 0 || part >= 3 || !texture) return;
    if (scenePlayer && iconTextures[part] >= 0) scenePlayer->setTextureOverride(iconTextures[part], texture, false);
    const Flitmark::LayerHandle window = playerWindow();
    if (Flitmark::CastHandle cast = flitFindCast(window, kLeagueIconCasts[part])) cast->setHidden(0);
    // The surrounding cast is shown with the first part that arrives, without waiting for the
    // other two.
    if (Flitmark::CastHandle cast = flitFindCast(window, kLeagueIconCast)) cast->setHidden(0);
}

bool InternetPuzzleLeagueTask::onCursorMoved(int32_t at)
{
    const int32_t lit = leagueClampButton(at);
    playButton(lit, "on");
    // When "on" has played out, kPressCursor reaches onPressFinished, which settles the buttons
    // into their loops.
    requestLayerPress(scenePlayer, kLeagueButtonLayers[lit], kPressCursor);
    // Only buttons that are lit or pressed get "off"; those already dark are left alone and do not
    // flash.
    for (int32_t b = 0; b < kButtons; ++b)
        if (b != lit && buttonIsOneOf(b, {"on", "loop_on", "in_on", "press"})) playButton(b, "off");
    soundPlaySe(kSeCursor);
    return true;
}

// Only starts the reaction. A decision is carried out when the press animation ends and
// onPressFinished gets kPressDecide; going back starts the way out at once.
void InternetPuzzleLeagueTask::onButton(int32_t kind, int32_t at)
{
    if (kind == kButtonKindDecide) {
        const int32_t chosen = leagueClampButton(at);
        for (int32_t b = 0; b < kButtons; ++b) {
            if (b == chosen) {
                popupPlay(popupFindLayer(scenePlayer, kLeagueButtonLayers[b]), "press");
                requestLayerPress(scenePlayer, kLeagueButtonLayers[b], kPressDecide);
            } else {
                playButton(b, "loop_off");
            }
        }
        // Kept because onPressFinished is told which kind of press ended, but reads the chosen
        // button from here.
        buttonCursor = chosen;
        soundPlaySe(kSeDecide);
    } else if (kind == kButtonKindBack) {
        // -1 matches no button, so when the way out ends the kPressOut case falls through to
        // requestBack.
        buttonCursor = -1;
        enableInput(false);
        playScreenInOut(false, leagueClampButton(at));
        soundPlaySe(kSeCancel);
    }
}

// Second half of each action, entered when an animation is over: update reports the windows' entry
// and exit, the other values belong to the layer presses requested in this class. The layer name
// is not used; the value alone decides.
bool InternetPuzzleLeagueTask::onPressFinished(const char*, uint8_t value)
{
    switch (value) {
    case kPressIn: {
        attachButtonGuide();
        // A reference into the player table, so setting the bit changes the record itself before
        // the save is committed.
        uint32_t& notices = playerTable.entries[0].game.noticeBits;
        if (!(notices & kNoticeBit)) {
            showPopup(kPopupNotice);
            notices |= kNoticeBit;
            // The notice is shown once: the bit reaches the save at once.
            saveDataCommit();
        }
        enableInput(true);
        fillPlayerWindow();
        const Flitmark::LayerHandle badge = popupFindLayer(scenePlayer, "league_comp");
        if (badge) {
            badge->setHidden(false);
            popupPlay(badge, "in");
            // The end of the badge's "in" comes back as kPressBadge, which starts its loop.
            requestLayerPress(scenePlayer, "league_comp", kPressBadge);
        }
        settleButtons();
        break;
    }
    case kPressOut:
        // The setting button does not lead here, as its decision opens a popup without playing the
        // screen out. What remains is the -1 of the back button.
        if (buttonCursor == kButtonSearch || buttonCursor == kButtonRanking) {
            nextScreen = buttonCursor == kButtonSearch ? kScreenLeagueWait : kScreenRateRanking;
            // Inside the menu sequencer the next screen is requested directly. Without one the
            // task changes scene instead and fades out.
            if (inSequencer && menuSequencer) {
                state = kStateLeave;
                menuSequencer->requestScreen(nextScreen);
            } else {
                nextScene = SceneId::Notice;
                state = kStateFadeOut;
            }
        } else {
            requestBack();
        }
        break;
    case kPressDecide:
        // The rule popup opens over the screen, which stays in place; the other two buttons play
        // the screen out first and leave in the kPressOut case.
        if (buttonCursor == kButtonSetting) {
            showPopup(kPopupRule);
        } else {
            // Shut before the way out starts, so no second decision can change buttonCursor while
            // the windows play.
            enableInput(false);
            playScreenInOut(false, buttonCursor);
        }
        break;
    case kPressCursor:
        settleButtons();
        break;
    case kPressBadge:
        popupPlayUnlessCurrent(popupFindLayer(scenePlayer, "league_comp"), "loop");
        break;
    default: break;
    }
    return false;
}

void InternetPuzzleLeagueTask::update()
{
    CommonPopupOwnerMenuTask::update();
    if (inOut == 0 || inOut == 1) {
        bool ended = true;
        // All four windows must have ended. A missing layer counts as ended, so it cannot hold the
        // screen up; buttons and badge are not waited for.
        for (const char* name : kLeagueWindowLayers) ended = ended && layerEnded(name);
        if (ended) {
            const int32_t finished = inOut;
            // Reset before the call, so the end is reported once and a new animation started by
            // the handler would not be overwritten.
            inOut = -1;
            onPressFinished("", static_cast<uint8_t>(finished));
        } else {
            fillPlayerWindow();
        }
    }
    // The name text has no parent task to run it, so the screen drives it on each update, also
    // when no animation is being watched.
    if (nameText) nameText->update();
}
