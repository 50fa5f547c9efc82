/*
 * Lets the player choose between two rule panels for the club area, read a hint on either, and go
 * on to the room list or back. Buttons and cursor moves start animations, and the steps that must
 * wait for their end are in onPressFinished. The slide in or out is started by playPanels and
 * watched by update(), which reports its end to that same handler. ruleCursor (0 or 1) indexes the
 * panel, logo and text tables, while clubPrevTransition picks the pair of panel animations a slide
 * uses.
 */
#include "lobby/InternetClubPrevTask.h"

#include <cstring>

#include "graphic/Flitmark/Layer.h"
#include "graphic/FlitmarkScenePlayer.h"
#include "graphic/MessageManager.h"
#include "graphic/ResText.h"
#include "graphic/TextWriter.h"
#include "lobby/InternetMenuStatics.h"
#include "lobby/LobbySceneParts.h"
#include "menu/CursorTable.h"
#include "menu/MainMenuSeq.h"
#include "menu/MenuText.h"
#include "menu/PopupFactory.h"
#include "menu/PopupLayer.h"
#include "menu/SaveDataCommit.h"
#include "runtime/PlayerTable.h"
#include "runtime/SceneId.h"
#include "runtime/SoundSystemXAudio2.h"

namespace {

constexpr const char* kPrevArchive = "menu/ruleselect.narc";
constexpr const char* kPrevScene = "ruleselect";
constexpr const char* kPrevTextTable = "vost/text/menu/mainmenuJapanese.mtx";
constexpr const char* kPrevPanels[2] = {"nubitwo_panel", "blaze_panel"};
constexpr const char* kPrevLogos[2] = {"slogo_nubitwo", "slogo_blaze"};
constexpr const char* kPrevHintPoses[2] = {"typ_nubitwo", "typ_blaze"};
constexpr int32_t kPrevDescriptions[2] = {44, 46};
constexpr int32_t kPrevHints[2] = {45, 47};
// The row is clubPrevTransition: 0 entering, 1 leaving by back, 2 leaving by a decision, 3
// entering again after a decision. The first name is for the chosen panel, the second for the
// other one.
constexpr const char* kPrevPairs[4][2] = {
    {"in_on", "in_off"}, {"out_on", "out_off"}, {"next_on", "next_off"}, {"back_in_on", "back_in_off"}};
constexpr uint8_t kPrevTextDrawLayer = 40;
constexpr int32_t kPrevNoticePopup = 21;
constexpr int32_t kPrevSeGroupRequest = 2;

// The entries must keep the order of kPrevPanels, since onCursorMoved takes the cursor index as
// the rule index.
constexpr CursorTableEntry kPrevRuleEntries[] = {
    {"nubitwo_panel", -1, -1, 1, 1, 0, 0, 0, 0, 29},
    {"blaze_panel", -1, -1, 0, 0, 0, 0, 0, 0, 29},
};
constexpr CursorTable kPrevRuleTable = {kPrevRuleEntries, 2};

int32_t otherRule(int32_t rule) { return rule == 0 ? 1 : 0; }

bool currentIsOneOf(const Flitmark::LayerHandle& layer, std::initializer_list<const char*> names)
{
    for (const char* name : names)
        if (popupIsCurrent(layer, name)) return true;
    return false;
}

// Makes a text box with the font of `cast` and the menu text table, and writes the box offset to
// `offset` for later message calls. Font loading and measuring each get a copy, so the caller's
// handle stays usable.
MessageManager* makeTextBox(TaskBase* owner, Flitmark::CastHandle& cast, float offset[2])
{
    auto* manager = new MessageManager(owner, 1, 0);
    Flitmark::CastHandle font = cast;
    menuTextLoadFont(manager, font, 0, -1);
    if (manager->table()) manager->table()->load(kPrevTextTable);
    manager->layer = kPrevTextDrawLayer;
    if (TextWriter* writer = manager->writer()) writer->layer = kPrevTextDrawLayer;
    Flitmark::CastHandle measured = cast;  // the measure lets go of the handle it gets
    menuCastBoxOffset(offset, measured);
    return manager;
}

} // namespace

InternetClubPrevTask::InternetClubPrevTask(TaskBase* parent, MessageManager* const*) : CommonPopupOwnerMenuTask(parent)
{
    setCursorTable(&kPrevRuleTable);
    roomSettingsSaved = 0;
    // Entering the club area anew: no notice of an earlier room is left to show.
    clubMemberLeftNotice = false;
    // Input stays off until the slide in has ended; onPressFinished turns it on.
    inputEnabled = 0;

    lobbySceneLoad(this, kPrevArchive, kPrevScene);
    if (Flitmark::LayerHandle hint = popupFindLayer(scenePlayer, "window_hint")) hint->setHidden(true);
    pose("index", "typ_internet");
    pose("index", "sab_index_off");

    popups[0] = popupCreateCommon(kPrevNoticePopup, this);
    popupCount = 1;

    // The stored family is 1 or 2 but the cursor is 0 or 1. A family not yet chosen, or any value
    // other than 2, starts on the classic panel.
    ruleCursor = clubRuleFamily == 2 ? kRuleBlaze : kRuleClassic;
    cursor = prevCursor = ruleCursor;
    cursorMoved = 0;
    playPanels(true, ruleCursor);

    Flitmark::LayerHandle window = popupFindLayer(scenePlayer, "message_window");
    if (window) descriptionCast = window->findCast("sysfont0");
    descriptionText = makeTextBox(this, descriptionCast, descriptionOffset);
    Flitmark::LayerHandle hint = popupFindLayer(scenePlayer, "window_hint");
    if (hint) hintCast = hint->findCast("sysfont1");
    hintText = makeTextBox(this, hintCast, hintOffset);

    guideCaption = 0;
    whiteBoxVisible = 1;
    soundLoadSeGroup(kPrevSeGroupRequest);
    soundPlayBgm(kBgmOnlineMenu);
}

// The two text managers are not deleted here; they were created with this task as their owner.
InternetClubPrevTask::~InternetClubPrevTask()
{
    lobbySceneRelease(this);
    descriptionCast.release();
    hintCast.release();
}

void InternetClubPrevTask::pose(const char* layerName, const char* animation)
{
    if (scenePlayer) scenePlayer->applyLayerAnimationPose(layerName, animation);
}

void InternetClubPrevTask::playLayer(const char* layerName, const char* animation)
{
    popupPlayUnlessCurrent(popupFindLayer(scenePlayer, layerName), animation);
}

bool InternetClubPrevTask::layerEnded(const char* layerName) const
{
    Flitmark::LayerHandle layer = popupFindLayer(scenePlayer, layerName);
    // A missing layer counts as ended, so update() cannot wait for ever on a layer the scene
    // lacks.
    return !layer || menuLayerPlayDone(*layer);
}

void InternetClubPrevTask::clearText(MessageManager* manager)
{
    if (!manager) return;
    manager->setMessageText(nullptr, nullptr);
    if (TextWriter* writer = manager->writer()) writer->reset();
}

void InternetClubPrevTask::playPanels(bool in, int32_t rule)
{
    if (!in) {
        clearText(descriptionText);
        clearText(hintText);
    }
    // update() later passes this number to onPressFinished as the press value, so 0 and 1 have to
    // agree with kPressIn and kPressOut.
    transition = in ? 0 : 1;
    const char* animation = in ? "in" : "out";
    playLayer("message_window", animation);
    playLayer("index", animation);
    showLogo(animation, rule);
    // The caller must set clubPrevTransition before a slide out. Going back from Blaze sets 1, so
    // blaze_panel plays "out_on" and nubitwo_panel "out_off". A value outside the table uses row
    // 0.
    const int32_t pair = clubPrevTransition >= 0 && clubPrevTransition <= 3 ? clubPrevTransition : 0;
    playLayer(kPrevPanels[rule == kRuleBlaze ? 1 : 0], kPrevPairs[pair][0]);
    playLayer(kPrevPanels[rule == kRuleBlaze ? 0 : 1], kPrevPairs[pair][1]);
}

void InternetClubPrevTask::showLogo(const char* animation, int32_t rule)
{
    const int32_t shown = rule == kRuleBlaze ? 1 : 0;
    for (int32_t i = 0; i < 2; ++i) {
        Flitmark::LayerHandle logo = popupFindLayer(scenePlayer, kPrevLogos[i]);
        if (!logo) continue;
        logo->setHidden(i != shown);
        if (i == shown) popupPlayUnlessCurrent(logo, animation);
    }
}

bool InternetClubPrevTask::onCursorMoved(int32_t newCursor)
{
    // The cursor must not move under an open hint, because the hint text is chosen by ruleCursor
    // each time it is put.
    if (hintOpen) return false;
    ruleCursor = newCursor == kRuleBlaze ? kRuleBlaze : kRuleClassic;
    playLayer(kPrevPanels[ruleCursor], "on");
    requestLayerPress(scenePlayer, kPrevPanels[ruleCursor], kPressCursor);
    Flitmark::LayerHandle other = popupFindLayer(scenePlayer, kPrevPanels[otherRule(ruleCursor)]);
    // Only a panel that is lit, or on its way to being lit, is sent "off"; one already dark is
    // left alone.
    if (currentIsOneOf(other, {"on", "loop_on", "in_on", "back_in_on", "press"})) popupPlayUnlessCurrent(other, "off");
    showLogo("in", ruleCursor);
    soundPlaySe(kSeCursor);
    return true;
}

void InternetClubPrevTask::onButton(int32_t kind, int32_t)
{
    // An open hint takes over the buttons: back and key 3 close it, decide is refused, the rest do
    // nothing. hintOpen stays set until the closing animation has ended, so the panels get no
    // button before then.
    if (hintOpen) {
        if (kind == kButtonKindDecide) {
            soundPlaySe(kSeRefused);
        } else if (kind == kButtonKindBack || kind == kButtonKindKey3) {
            soundPlaySe(kSeCancel);
            showHint(false, ruleCursor);
        }
        return;
    }
    switch (kind) {
    case kButtonKindDecide:
        popupPlay(popupFindLayer(scenePlayer, kPrevPanels[ruleCursor]), "press");
        requestLayerPress(scenePlayer, kPrevPanels[ruleCursor], kPressDecide);
        // The family is stored at the press itself; the slide out waits for kPressDecide, when the
        // press animation is over.
        clubRuleFamily = ruleCursor == kRuleBlaze ? 2 : 1;
        soundPlaySe(kSeDecide);
        break;
    case kButtonKindBack:
        // The reason is noted now because kPressOut, reached when the slide has ended, needs it to
        // tell a return from a decision.
        leaveReason = kLeaveBack;
        inputEnabled = 0;
        clubPrevTransition = 1;
        playPanels(false, ruleCursor);
        soundPlaySe(kSeCancel);
        break;
    case kButtonKindKey3:
        soundPlaySe(kSeDecide);
        showHint(true, ruleCursor);
        break;
    default:
        break;
    }
}

void InternetClubPrevTask::showHint(bool open, int32_t rule)
{
    Flitmark::LayerHandle hint = popupFindLayer(scenePlayer, "window_hint");
    if (open) {
        ruleCursor = rule == kRuleBlaze ? kRuleBlaze : kRuleClassic;
        requestLayerPress(scenePlayer, "window_hint", kPressHintIn);
        if (hint) {
            hint->setHidden(false);
            popupSetImageCell(hint->findCast("hint_logo"), ruleCursor);
            popupSetImageCell(hint->findCast("hint_picter"), ruleCursor);
        }
        pose("window_hint", kPrevHintPoses[ruleCursor]);
        popupPlay(hint, "in");
        // Set at once on opening, but on closing cleared only by kPressHintOut.
        hintOpen = 1;
    } else {
        requestLayerPress(scenePlayer, "window_hint", kPressHintOut);
        popupPlay(hint, "out");
    }
    // Set in both directions, so update() keeps putting the text while the window moves in or out.
    hintAnimating = 1;
}

void InternetClubPrevTask::showHintMessage(bool show)
{
    if (!show) {
        clearText(hintText);
        return;
    }
    Flitmark::CastHandle cast = hintCast;
    menuTextPutMessage(hintText, cast, 0, 0, kPrevHints[ruleCursor], hintOffset);
    if (hintText) {
        hintText->typeText();
        hintText->visible = true;
    }
}

void InternetClubPrevTask::showDescription()
{
    Flitmark::CastHandle cast = descriptionCast;
    menuTextPutMessage(descriptionText, cast, 0, 0, kPrevDescriptions[ruleCursor], descriptionOffset);
    if (descriptionText) {
        descriptionText->typeText();
        descriptionText->visible = true;
    }
}

bool InternetClubPrevTask::onPressFinished(const char*, uint8_t value)
{
    switch (value) {
    case kPressIn: {
        uint32_t& notices = playerTable.entries[0].game.noticeBits;
        // The notice shows only once per save: the bit is set and committed before the popup
        // opens, so a later visit finds it and skips the popup.
        if (!(notices & kClubNoticeBit)) {
            notices |= kClubNoticeBit;
            saveDataCommit();
            showPopup(0);
        }
        attachButtonGuide();
        inputEnabled = 1;
        // Arrival also needs the resting loops and the description, so it runs on into the cursor
        // case.
        [[fallthrough]];
    }
    case kPressCursor:
        for (int32_t i = 0; i < 2; ++i) {
            Flitmark::LayerHandle panel = popupFindLayer(scenePlayer, kPrevPanels[i]);
            // After a slide in, the panel on "in_on" goes to "loop_on" and the one on "in_off" to
            // "loop_off"; after a cursor move, "on" and "off" lead to the same two loops.
            popupPlayUnlessCurrent(panel, currentIsOneOf(panel, {"on", "in_on", "back_in_on"}) ? "loop_on" : "loop_off");
        }
        showDescription();
        break;
    case kPressDecide:
        leaveReason = kLeaveDecided;
        inputEnabled = 0;
        // Must come before playPanels, which reads it to choose "next_on" and "next_off".
        clubPrevTransition = 2;
        playPanels(false, ruleCursor);
        break;
    case kPressOut:
        // update() puts the description on each frame of the slide, the way out included, so the
        // clearing in playPanels does not last. This one does, as it runs after the final put.
        clearText(descriptionText);
        if (leaveReason == kLeaveDecided) {
            // Leaves the back_in pair for the next slide in; the back branch below leaves 0, the
            // plain entrance.
            clubPrevTransition = 3;
            if (inSequencer) {
                state = kStateLeave;
                if (mainMenuSeq) mainMenuSeq->requestScreen(kScreenClubRoomList);
            } else {
                // Outside the menu sequencer there is no screen to request, so the task fades out
                // to another scene.
                nextScene = SceneId::Notice;
                state = kStateFadeOut;
            }
        } else if (leaveReason == kLeaveBack) {
            clubPrevTransition = 0;
            requestBack();
        }
        break;
    case kPressHintIn:
        hintAnimating = 0;
        break;
    case kPressHintOut:
        hintAnimating = 0;
        hintOpen = 0;
        clearText(hintText);
        break;
    default:
        break;
    }
    return false;
}

void InternetClubPrevTask::update()
{
    CommonPopupOwnerMenuTask::update();
    if (hintOpen) {
        // The text follows the window while it moves.
        if (hintAnimating) showHintMessage(true);
        return;
    }
    // -1 means that no slide is running.
    if (transition == -1) return;
    showDescription();
    if (layerEnded("message_window") && layerEnded("index") && layerEnded(kPrevPanels[0]) && layerEnded(kPrevPanels[1])) {
        const int32_t ended = transition;
        // Cleared before the call, so the end of a slide is reported once and a slide begun by the
        // handler would not be wiped out.
        transition = -1;
        onPressFinished("", static_cast<uint8_t>(ended));
    }
}
