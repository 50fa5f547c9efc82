/*
 * Drives one member's panel in the club standby room: its layers, texts, ready and league marks,
 * latency icon and greeting balloon. A bind call finds the layers for the two- or four-player
 * layout and bindTexts prepares the text areas; after that, setState and the setters mostly record
 * what is wanted and start animations. update() then carries the work on frame by frame, placing
 * texts and icons while something is dirty or moving and stepping the marks and the current phase.
 * A phase waits for one animation to end before it starts the next, so update() has to run each
 * frame for a state change to finish.
 */
#include "lobby/InternetClubStandByMember.h"

#include <cstdio>
#include <cstring>

#include "graphic/Flitmark/Layer.h"
#include "graphic/FlitmarkCastOps.h"
#include "graphic/FlitmarkScenePlayer.h"
#include "graphic/MessageManager.h"
#include "graphic/ResText.h"
#include "lobby/InternetTextIds.h"
#include "menu/InternetFlitmarkExt.h"
#include "menu/MenuText.h"
#include "menu/PopupLayer.h"
#include "runtime/SoundSystemXAudio2.h"

namespace {

constexpr const char* kMemberTextTable = "vost/text/network/networkpopJapanese.mtx";
constexpr uint8_t kMemberTextDrawLayer = 20;

// A missing layer counts as ended, so a phase that waits on a layer absent from the scene moves on
// instead of waiting forever.
bool memberLayerEnded(const Flitmark::LayerHandle& layer) { return !layer || menuLayerPlayDone(*layer); }

// Play an animation and put the layer at its last frame at once.
void memberPlayAtEnd(const Flitmark::LayerHandle& layer, const char* animation)
{
    if (!layer) return;
    // A null animation keeps the current one and only jumps to its end. The switch comes first
    // because endFrame() has to be that of the animation just started.
    if (animation) popupPlay(layer, animation);
    layer->setFrame(layer->endFrame());
}

void memberPlayOut(const Flitmark::LayerHandle& layer, bool immediate)
{
    if (immediate) {
        memberPlayAtEnd(layer, "out");
        return;
    }
    popupPlayUnlessCurrent(layer, "out");
}

void memberMoveTo(const Flitmark::CastHandle& cast, const Flitmark::CastHandle& anchor)
{
    // With either cast missing nothing moves, so the cast keeps its last place.
    if (!cast || !anchor) return;
    float position[2];
    popupCastWorldPosition(anchor, position);
    flitSetCastTransform(cast, position, nullptr);
}

void memberClearArea(MessageManager* area)
{
    if (area) area->setMessageText(nullptr, nullptr);
}

MessageManager* memberTextArea(TaskBase* owner)
{
    MessageManager* area = new MessageManager(owner, 1, 0);
    area->layer = kMemberTextDrawLayer;
    return area;
}

} // namespace

InternetClubStandByMember::InternetClubStandByMember(TaskBase* ownerTask, int32_t slotIndex)
    : slot(slotIndex), owner(ownerTask)
{
    if (owner) {
        hometownArea = memberTextArea(owner);
        rankArea = memberTextArea(owner);
        ratingArea = memberTextArea(owner);
    }
}

// The text areas and the name's text manager are the owner's child tasks: they go with it,
// and may be gone already when the owner deletes its panels, so nothing here touches them.
InternetClubStandByMember::~InternetClubStandByMember() = default;

// Shared end of both bind methods, which must set `player` first because the greeting and league
// layers are looked up in it. Slots count from 0 but scene names from 1: slot 0 finds
// "greeting_1p". Setting `active` is what lets setState() take effect.
void InternetClubStandByMember::bindCommon(InternetFlitmarkExt* lists)
{
    char buffer[32];
    if (lists) {
        entryLayer = lists->getLayer("sankauketuke", slot);
        readyLayer = lists->getLayer("mark_ok", slot);
        latencyLayer = lists->getLayer("latency_icon", slot);
    }
    std::snprintf(buffer, sizeof buffer, "greeting_%dp", static_cast<int>(slot + 1));
    greetingLayer = popupFindLayer(player, buffer);
    std::snprintf(buffer, sizeof buffer, "league_comp_%dp", static_cast<int>(slot + 1));
    leagueLayer = popupFindLayer(player, buffer);
    active = true;
    // The league mark stays hidden until stepLeagueMark() first plays it. Slot 0 has no use for
    // the entry layer, which is why the later steps on that layer ask for slot 1 or above.
    if (leagueLayer) leagueLayer->setHidden(true);
    if (slot == 0 && entryLayer) entryLayer->setHidden(true);
}

// In this layout one base layer carries the whole panel, so the end of its animation marks the end
// of a fill. Slots from 1 up also get an anchor for the club mark: slot 2 uses
// "pos_sankauketuke_3p".
void InternetClubStandByMember::bindLayers4p(FlitmarkScenePlayer* scenePlayer, InternetFlitmarkExt* lists)
{
    player = scenePlayer;
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "machiuke_%dp", static_cast<int>(slot + 1));
    baseLayer = popupFindLayer(player, buffer);
    if (slot >= 1) {
        std::snprintf(buffer, sizeof buffer, "pos_sankauketuke_%dp", static_cast<int>(slot + 1));
        clubPosition = flitFindCast(popupFindLayer(player, "pos_sankauketuke"), buffer);
    }
    layout4p = true;
    bindCommon(lists);
}

// Here the panel is split into character, panel and info layers that are played together. Clearing
// `layout4p` makes the fill phase wait on the info layer and takes the latency anchor from it.
void InternetClubStandByMember::bindLayers2p(FlitmarkScenePlayer* scenePlayer, InternetFlitmarkExt* lists)
{
    player = scenePlayer;
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "machiuke_chara_%dp", static_cast<int>(slot + 1));
    baseLayer = popupFindLayer(player, buffer);
    std::snprintf(buffer, sizeof buffer, "machiuke_panel_%dp", static_cast<int>(slot + 1));
    panelLayer = popupFindLayer(player, buffer);
    std::snprintf(buffer, sizeof buffer, "machiuke_info_%dp", static_cast<int>(slot + 1));
    infoLayer = popupFindLayer(player, buffer);
    layout4p = false;
    bindCommon(lists);
}

void InternetClubStandByMember::bindTexts(const Flitmark::LayerHandle& layer, const char* nameCast,
                                          const char* hometownName, const char* rankName, const char* ratingName)
{
    name.attach(layer, nameCast, 0);
    name.drawLayer = kMemberTextDrawLayer;
    hometownCast = flitFindCast(layer, hometownName);
    rankCast = flitFindCast(layer, rankName);
    ratingCast = flitFindCast(layer, ratingName);
    // The text helpers take the handle they are given: each gets a copy.
    const struct {
        MessageManager* area;
        const Flitmark::CastHandle& cast;
        int32_t fontArea;
        float* offset;
    } areas[] = {{hometownArea, hometownCast, 2, hometownOffset},
                 {rankArea, rankCast, 2, rankOffset},
                 {ratingArea, ratingCast, 4, ratingOffset}};
    for (const auto& a : areas) {
        Flitmark::CastHandle font = a.cast;
        menuTextLoadFont(a.area, font, a.fontArea, -1);
        Flitmark::CastHandle box = a.cast;
        // The offset is worked out once here and passed again by placeTexts() each time it puts a
        // text on this cast.
        menuCastBoxOffset(a.offset, box);
    }
    // Hometown and rank are shown by message id and need the text table; the rating is only ever
    // put as a plain string, so its area goes without.
    for (MessageManager* area : {hometownArea, rankArea})
        if (area && area->table()) area->table()->load(kMemberTextTable);
    nameText[0] = rankFallback[0] = hometownFallback[0] = ratingText[0] = 0;
    for (MessageManager* area : {hometownArea, rankArea, ratingArea}) memberClearArea(area);
}

// A request made before binding, out of range or while a phase is still running is dropped, not
// queued: `state` stays as it was and the caller has to ask again once the phase is idle. An
// accepted request starts the first animations and picks the phase that stepPhase() will finish.
// With `immediate` the outgoing animations jump to their end instead of playing through.
void InternetClubStandByMember::setState(int32_t next, bool immediate)
{
    if (!active || next < kInitial || next > kEmpty || phase != kPhaseIdle) return;
    switch (next) {
    case kGreeting:
        if (state != kEmpty) {
            if (layout4p) {
                // The four-player texts are cleared for the greeting by the next placeTexts(),
                // which also drops this flag; the dirty flag makes that pass happen.
                greetingHidesTexts = true;
                textsDirty = true;
            }
            soundPlaySe(kSeGreeting);
            phase = kPhaseGreetingIn;
        }
        break;
    case kInitial:
    case kOccupied:
        if (slot >= 1) popupPlayUnlessCurrent(entryLayer, "out");
        readyWanted = readyShown = false;
        leagueMarkWanted = leagueMarkShown = false;
        leagueMarkStep = 0;
        // The marks jump straight to the end of "out" even in an animated change, so the marks of
        // an earlier member do not linger on the panel.
        memberPlayAtEnd(readyLayer, "out");
        memberPlayAtEnd(leagueLayer, "out");
        memberPlayAtEnd(latencyLayer, "out");
        shownGreeting = -1;
        if (!immediate) {
            // Only a panel coming from kEmpty has to play its way in. One already filled just
            // loses its marks and stays idle.
            if (state == kEmpty) {
                phase = kPhaseFilling;
                animating = true;
            }
        } else {
            // Ends the "out" started above at once, since this path skips kPhaseFilling, the phase
            // that would wait for it. The base still plays "in" normally, and kPhaseBaseIn waits
            // for that.
            memberPlayAtEnd(entryLayer, nullptr);
            memberPlayAtEnd(greetingLayer, "out");
            popupPlayUnlessCurrent(baseLayer, "in");
            if (!layout4p) {
                popupPlayUnlessCurrent(panelLayer, "in");
                popupPlayUnlessCurrent(infoLayer, "in");
            }
            phase = kPhaseBaseIn;
        }
        break;
    case kEmpty: {
        Flitmark::LayerHandle outs[] = {readyLayer, leagueLayer, baseLayer, greetingLayer, latencyLayer, panelLayer,
                                        infoLayer};
        for (const Flitmark::LayerHandle& layer : outs) memberPlayOut(layer, immediate);
        setCharacterHidden(false);
        balloon.stop();
        shownGreeting = -1;
        readyWanted = readyShown = false;
        leagueMarkWanted = leagueMarkShown = false;
        leagueMarkStep = 0;
        if (!immediate) {
            phase = kPhaseEmptying;
            animating = true;
        } else {
            for (const Flitmark::LayerHandle& layer : {baseLayer, panelLayer, infoLayer, greetingLayer})
                memberPlayAtEnd(layer, nullptr);
            // An entry mark already coming in or looping is left alone, as restarting it would
            // make it jump.
            if (slot >= 1 && !popupIsCurrent(entryLayer, "in") && !popupIsCurrent(entryLayer, "loop"))
                popupPlay(entryLayer, "in");
            placeClubMark();
            phase = kPhaseEntryIn;
        }
        break;
    }
    default: break;
    }
    state = next;
    if (immediate) animating = true;
}

// Keeps the anchor in `readyPosition` so that update() can move the mark again while the panel is
// animating.
void InternetClubStandByMember::bindReadyPosition()
{
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "pos_kettei_%dp", static_cast<int>(slot + 1));
    readyPosition = flitFindCast(baseLayer, buffer);
    memberMoveTo(flitFindCast(readyLayer, "mark_ok"), readyPosition);
}

void InternetClubStandByMember::setReadyMark(bool shown)
{
    // An empty slot ignores the request altogether rather than remembering it, and a repeated one
    // does not restart the animation. `readyShown` catches up later in stepReadyMark().
    if (state == kEmpty || shown == readyWanted) return;
    readyWanted = shown;
    bindReadyPosition();
    popupPlayUnlessCurrent(readyLayer, shown ? "in" : "out");
}

void InternetClubStandByMember::setLeagueMarkShown(bool shown)
{
    if (state == kEmpty || shown == leagueMarkWanted) return;
    leagueMarkWanted = shown;
    // Showing is only requested here, because the mark must wait until the base layer stands;
    // stepLeagueMark() starts it. Hiding has nothing to wait for and begins at once.
    if (shown)
        leagueMarkStep = 1;
    else
        popupPlayUnlessCurrent(leagueLayer, "out");
}

void InternetClubStandByMember::setCharacter(int32_t frame)
{
    char buffer[24];
    std::snprintf(buffer, sizeof buffer, "%dp_chara", static_cast<int>(slot + 1));
    popupSetImageCell(flitFindCast(baseLayer, buffer), frame);
}

void InternetClubStandByMember::setOwnLogo(bool own)
{
    char buffer[24];
    std::snprintf(buffer, sizeof buffer, "%dp_logo", static_cast<int>(slot + 1));
    popupSetImageCell(flitFindCast(baseLayer, buffer), own ? 0 : 1);
}

void InternetClubStandByMember::setCharacterHidden(bool hidden)
{
    char buffer[24];
    std::snprintf(buffer, sizeof buffer, "%dp_chara", static_cast<int>(slot + 1));
    if (Flitmark::CastHandle cast = flitFindCast(baseLayer, buffer)) cast->setHidden(hidden ? 1 : 0);
}

// Stores the member's data and marks the texts dirty, so the hometown, rank, rating and latency
// icon change at the next update(). A new `markType` takes effect only when the league mark is
// next played in, since its pose is chosen at that moment.
void InternetClubStandByMember::setProfile(const char16_t* memberName, size_t nameCapacity, int32_t hometown,
                                           int32_t rank, uint32_t latencyMicroseconds, uint8_t markType,
                                           uint16_t rating)
{
    hasProfile = true;
    rankFallback[0] = hometownFallback[0] = 0;
    standby::shownName(memberName, nameCapacity, nameText);
    char digits[8];
    std::snprintf(digits, sizeof digits, "%u", static_cast<unsigned>(rating));
    size_t i = 0;
    // The digits are ASCII, so widening each one gives the same character. A 16-bit rating has at
    // most five digits (65535), which fits `digits`, and the bound on `i` keeps one unit free for
    // the terminator.
    for (; digits[i] && i + 1 < kTextUnits; ++i) ratingText[i] = static_cast<char16_t>(digits[i]);
    ratingText[i] = 0;
    latency = latencyMicroseconds;
    leagueMarkType = markType;
    rankCode = rank;
    hometownCode = hometown;
    if (owner) name.setString(owner, nameText, 1.0f, 0);
    textsDirty = true;
}

void InternetClubStandByMember::clearProfile()
{
    hasProfile = false;
    nameText[0] = rankFallback[0] = hometownFallback[0] = ratingText[0] = 0;
    if (owner) name.setString(owner, nameText, 1.0f, 0);
    textsDirty = true;
}

bool InternetClubStandByMember::baseEnded() const { return memberLayerEnded(baseLayer); }
bool InternetClubStandByMember::greetingEnded() const { return memberLayerEnded(greetingLayer); }
bool InternetClubStandByMember::infoEnded() const { return memberLayerEnded(infoLayer); }

// The phase alone is not enough: a greeting returns to kPhaseIdle as soon as its "in" starts,
// while the layer is still moving.
bool InternetClubStandByMember::isBusy() const { return phase != kPhaseIdle || !baseEnded() || !greetingEnded(); }

// The hidden flag is set by update(), so after a new profile this may reflect the earlier latency
// until the next update().
int32_t InternetClubStandByMember::latencyShown() const
{
    if (!latencyLayer || latencyLayer->isHidden()) return -1;
    return standby::latencyPattern(latency);
}

// A profile takes precedence over the fallback strings, which are used only without one and when
// not empty. Whatever has no text to show is cleared, so old text does not stay on screen.
void InternetClubStandByMember::placeTexts()
{
    static const char16_t kNoRank[] = u"-";
    const bool hide = greetingHidesTexts;
    Flitmark::CastHandle cast;
    if (hasProfile && !hide) {
        cast = hometownCast;
        menuTextPutMessage(hometownArea, cast, 0, 0, internetHometownTextId(hometownCode), hometownOffset);
        cast = rankCast;
        // A rank code without a text id gives a negative id and is shown as "-".
        if (standby::rankTextId(rankCode) < 0)
            menuTextPutString(rankArea, cast, 0, kNoRank, rankOffset);
        else
            menuTextPutMessage(rankArea, cast, 0, 0, standby::rankTextId(rankCode), rankOffset);
    } else if (!hasProfile && !hide && hometownFallback[0]) {
        cast = hometownCast;
        menuTextPutString(hometownArea, cast, 0, hometownFallback, hometownOffset);
    } else {
        memberClearArea(hometownArea);
    }
    if (!hasProfile && !hide && rankFallback[0]) {
        cast = rankCast;
        menuTextPutString(rankArea, cast, 0, rankFallback, rankOffset);
    } else if (!hasProfile || hide) {
        memberClearArea(rankArea);
    }
    if (ratingText[0] && !hide) {
        cast = ratingCast;
        menuTextPutString(ratingArea, cast, 0, ratingText, ratingOffset);
    } else {
        memberClearArea(ratingArea);
    }
    // Hiding lasts for one placement. The next pass, such as the one kPhaseGreetingOut asks for,
    // puts the texts back.
    greetingHidesTexts = false;
}

// Compares the wanted mark with the shown one and settles the difference once the running
// animation ends: a finished "in" goes on to "loop", while a finished "out" simply stays.
void InternetClubStandByMember::stepReadyMark()
{
    if (readyWanted == readyShown || !memberLayerEnded(readyLayer)) return;
    if (popupIsCurrent(readyLayer, "in")) popupPlay(readyLayer, "loop");
    readyShown = readyWanted;
}

// Step 1 is a show request waiting for the base layer; once it has started the animation, step 0
// waits for its end, and step 2 means settled. Hiding goes directly to the waiting part, as its
// "out" is already playing.
void InternetClubStandByMember::stepLeagueMark()
{
    if (leagueMarkWanted == leagueMarkShown) return;
    if (leagueMarkStep == 1) {
        if (state == kEmpty || !baseEnded()) return;
        if (leagueLayer) leagueLayer->setHidden(false);
        popupPlay(leagueLayer, "in");
        // Types 0 to 5 pick their icon by a pose, so type 2 applies "typ_icon3". A higher type
        // applies none.
        if (leagueMarkType < 6 && player && leagueLayer) {
            char pose[16];
            std::snprintf(pose, sizeof pose, "typ_icon%d", static_cast<int>(leagueMarkType) + 1);
            player->applyAnimationPose(leagueLayer, pose, true, 0.0f);
        }
        leagueMarkStep = 0;
        return;
    }
    if (!memberLayerEnded(leagueLayer)) return;
    if (popupIsCurrent(leagueLayer, "in")) popupPlay(leagueLayer, "loop");
    leagueMarkShown = leagueMarkWanted;
    leagueMarkStep = 2;
}

// Each call advances at most one phase and returns early while the awaited animation runs.
// Emptying leads to kPhaseEntryIn and filling to kPhaseBaseIn; these two end the change, clear
// `animating` and let setState() accept requests again.
void InternetClubStandByMember::stepPhase()
{
    switch (phase) {
    case kPhaseGreetingIn:
        if (!baseEnded()) return;
        {
            char buffer[32];
            std::snprintf(buffer, sizeof buffer, "greeting_frame_%dp", static_cast<int>(slot + 1));
            // The slot colour moves up by eight bits to make room for a full alpha byte: 0x112233
            // would become 0x112233FF.
            if (Flitmark::CastHandle frame = flitFindCast(greetingLayer, buffer))
                frame->setColor(flitCastColorFromRgba((standby::slotColour(slot) << 8) | 0xFFu));
        }
        if (greetingLayer) greetingLayer->setHidden(false);
        popupPlay(greetingLayer, "in");
        // The balloon starts only now, after any wait for the base layer, so that wait does not
        // shorten the greeting.
        balloon.start();
        phase = kPhaseIdle;
        return;
    case kPhaseGreetingOut:
        if (!greetingEnded()) return;
        textsDirty = true;
        balloon.stop();
        setCharacterHidden(false);
        phase = kPhaseIdle;
        return;
    case kPhaseEmptying:
        if (!baseEnded()) return;
        if (slot >= 1 && !popupIsCurrent(entryLayer, "in") && !popupIsCurrent(entryLayer, "loop"))
            popupPlay(entryLayer, "in");
        placeClubMark();
        phase = kPhaseEntryIn;
        return;
    case kPhaseEntryIn:
        if (slot >= 1) {
            // A mark already looping passes straight through, so its loop is not restarted. Slot 0
            // skips the whole wait.
            const bool looping = popupIsCurrent(entryLayer, "loop");
            if (!looping && !memberLayerEnded(entryLayer)) return;
            if (!looping) popupPlay(entryLayer, "loop");
        }
        animating = false;
        phase = kPhaseIdle;
        return;
    case kPhaseFilling:
        // The entry mark has to be gone before the panel comes in, or the two would overlap.
        if (slot >= 1 && !memberLayerEnded(entryLayer)) return;
        popupPlayUnlessCurrent(baseLayer, "in");
        if (!layout4p) {
            popupPlayUnlessCurrent(panelLayer, "in");
            popupPlayUnlessCurrent(infoLayer, "in");
        }
        phase = kPhaseBaseIn;
        return;
    case kPhaseBaseIn:
        if (layout4p ? !baseEnded() : !infoEnded()) return;
        animating = false;
        // The panel stands now: what waited for it is placed once more.
        textsDirty = true;
        phase = kPhaseIdle;
        return;
    default: return;
    }
}

void InternetClubStandByMember::update()
{
    // While the panel moves, its anchors move too, so the icons and texts are placed again on each
    // frame; at rest this happens only when something has changed.
    if (textsDirty || animating) {
        textsDirty = false;
        name.update();
        memberMoveTo(flitFindCast(readyLayer, "mark_ok"), readyPosition);
        Flitmark::CastHandle anchor = flitFindCast(layout4p ? baseLayer : infoLayer, "pos_latency_icon");
        memberMoveTo(flitFindCast(latencyLayer, "pos"), anchor);
        // A negative pattern means there is no icon to show for this latency, so the layer is
        // hidden rather than left on an old image.
        const int32_t pattern = standby::latencyPattern(latency);
        if (latencyLayer) {
            latencyLayer->setHidden(pattern < 0);
            if (pattern >= 0) popupSetImageCell(flitFindCast(latencyLayer, "latency_icon"), pattern);
        }
        placeTexts();
    }
    stepReadyMark();
    stepLeagueMark();
    stepPhase();
    // Ticked after stepPhase(), so the greeting's "out" is first tested for its end in the next
    // update().
    if (balloon.tick()) {
        popupPlayUnlessCurrent(greetingLayer, "out");
        phase = kPhaseGreetingOut;
        shownGreeting = -1;
    }
}

// Plays the visible parts out without touching `state` or `phase`, unlike setState(kEmpty), which
// also brings in the entry mark. `animating` keeps the icons and texts following the panel as it
// leaves.
void InternetClubStandByMember::playOut()
{
    animating = true;
    shownGreeting = -1;
    if (popupIsCurrent(readyLayer, "in")) popupPlay(readyLayer, "out");
    if (popupIsCurrent(leagueLayer, "in") || popupIsCurrent(leagueLayer, "loop")) popupPlay(leagueLayer, "out");
    if (state == kEmpty && slot >= 1) popupPlay(entryLayer, "out");
    if (state == kGreeting || balloon.running()) popupPlayUnlessCurrent(greetingLayer, "out");
    for (const Flitmark::LayerHandle& layer : {latencyLayer, baseLayer, panelLayer, infoLayer}) popupPlay(layer, "out");
}

// Only slots from 1 up in the four-player layout have a club anchor; elsewhere the mark stays
// where the scene puts it.
void InternetClubStandByMember::placeClubMark()
{
    if (!layout4p || slot < 1 || !active) return;
    memberMoveTo(flitFindCast(entryLayer, "mark_club"), clubPosition);
}
