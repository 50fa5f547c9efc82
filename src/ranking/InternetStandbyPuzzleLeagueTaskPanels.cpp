// The league match standby's panels: each side's panel with its texts and character, the
// greeting balloons, the league marks, the league changes at the start of the countdown,
// the line-quality icons, the waiting layer, the screen's fly-in and fly-out and the casts
// that follow animated anchors.

#include "ranking/InternetStandbyPuzzleLeagueTask.h"

#include <cstdio>
#include <cstring>

#include "graphic/Flitmark/Cast.h"
#include "graphic/Flitmark/Layer.h"
#include "graphic/FlitmarkCastOps.h"
#include "graphic/FlitmarkScenePlayer.h"
#include "graphic/MessageManager.h"
#include "graphic/ResTex.h"
#include "graphic/ResText.h"
#include "graphic/TextWriter.h"
#include "lobby/InternetTextIds.h"
#include "lobby/StandbyMatching.h"
#include "lobby/StandbyPanelParts.h"
#include "menu/InternetFlitmarkExt.h"
#include "menu/MenuText.h"
#include "menu/PopupLayer.h"
#include "online/LobbyTexts.h"
#include "ranking/InternetGreetingData.h"
#include "ranking/OnlineScreenRoutines.h"
#include "ranking/RateListData.h"
#include "ranking/RateUserData.h"
#include "runtime/AssetPath.h"
#include "runtime/SoundSystemXAudio2.h"

namespace {

// Turns what the matching knows about the two sides into animated layers and texts. buildPanels
// comes first: it creates the text managers and the records that the other methods read, and
// starts the fly-in. After that refreshPanelsFromMatching copies profiles into the records and
// flies a side in or out when its presence changes. The showing methods mostly start animations
// and raise flags; stepPanelRefresh and syncLayout work those flags off frame by frame, because
// texts and icons have to follow anchors that are still moving.
constexpr uint8_t kTextDrawLayer = 20;  // in front of the scene's layer 80
// Cells of the league rank picture, 0 to 14. A higher cell is a better league: league 1 is cell 14
// and league 15 is cell 0.
constexpr int32_t kRankPatterns = 15;
constexpr const char* kInfoLayers[2] = {"machiuke_info_1p", "machiuke_info_2p"};
constexpr const char* kCharaLayers[2] = {"machiuke_chara_1p", "machiuke_chara_2p"};
constexpr const char* kFrameLayers[2] = {"machiuke_panel_1p", "machiuke_panel_2p"};
constexpr const char* kCharaCasts[2] = {"1p_chara", "2p_chara"};
constexpr const char* kLogoCasts[2] = {"1p_logo", "2p_logo"};
constexpr const char* kBalloonLayers[2] = {"greeting_1p", "greeting_2p"};
constexpr const char* kBalloonFrameCasts[2] = {"greeting_frame_1p", "greeting_frame_2p"};
constexpr const char* kMarkLayers[2] = {"league_comp_1p", "league_comp_2p"};
constexpr const char* kChangeLayers[2] = {"syoukaku_koukaku_1p", "syoukaku_koukaku_2p"};
// Indexed by side, then by time: the first cast shows the league before the change, the second the
// one after it.
constexpr const char* kRankCasts[2][2] = {{"league_rank0_1p", "league_rank1_1p"}, {"league_rank0_2p", "league_rank1_2p"}};
constexpr const char* kAnchors[2] = {"pos_kettei_1p", "pos_kettei_2p"};
constexpr const char* kLatencyPoses[2] = {"typ_1p", "typ_2p"};
constexpr const char* kThumbnailLayers[] = {"greeting_tmb1", "greeting_tmb2", "greeting_tmb3", "greeting_tmb_arrow"};
// Indexed by the mark type, so a type of 6 or more must not be looked up here.
constexpr const char* kMarkPoses[6] = {"typ_icon1", "typ_icon2", "typ_icon3", "typ_icon4", "typ_icon5", "typ_icon6"};
// The order of the six rows is shared by kInfoIsMessage, infoText, infoOffset and the two arrays
// in fillInfoPanel; moving a row means moving it in all of them. The first font cast is missing
// here because it belongs to nameText.
constexpr const char* kInfoCasts[2][6] = {
    {"machiuke_1p_sysfont2", "machiuke_1p_sysfont3", "machiuke_1p_sysfont4", "machiuke_1p_sysfont5",
     "machiuke_1p_sysfont6", "machiuke_1p_sysfont7"},
    {"machiuke_2p_sysfont2", "machiuke_2p_sysfont3", "machiuke_2p_sysfont4", "machiuke_2p_sysfont5",
     "machiuke_2p_sysfont6", "machiuke_2p_sysfont7"}};
// Which info texts are messages of the network popup table (sysfont2, 4 and 5).
constexpr bool kInfoIsMessage[6] = {true, false, true, true, false, false};
constexpr char16_t kPlaceholder[] = u"0000";
// Copied with its terminator by a plain memcpy of sizeof, so a destination needs room for two
// units.
constexpr char16_t kNoPlace[] = u"-";


// Writes the decimal digits and always a terminator, so units must be at least 1. A number that
// does not fit loses its last digits: 12345 into 4 units gives 123.
void putNumber(char16_t* out, size_t units, uint32_t value)
{
    // The largest 32-bit value has ten digits, so 16 characters hold any value with its
    // terminator.
    char narrow[16];
    std::snprintf(narrow, sizeof narrow, "%u", value);
    size_t i = 0;
    for (; narrow[i] && i + 1 < units; ++i) out[i] = static_cast<char16_t>(narrow[i]);
    out[i] = 0;
}

// A colour 0xAARRGGBB as a cast takes it (0xAABBGGRR).
uint32_t castColour(uint32_t argb) { return (argb & 0xFF00FF00u) | ((argb >> 16) & 0xFFu) | ((argb & 0xFFu) << 16); }

// Empties both the message and what the writer has already laid out. A null manager is accepted.
void clearText(MessageManager* manager)
{
    if (!manager) return;
    manager->setMessageText(nullptr, nullptr);
    if (TextWriter* writer = manager->writer()) writer->reset();
}

} // namespace

// -- Building ------------------------------------------------------------------------------

void InternetStandbyPuzzleLeagueTask::buildPanels()
{
    // Balloons and league marks are hidden here because screenFly(true) does not hide a league
    // mark, and neither belongs on screen before there is something to show.
    for (int side = 0; side < kSides; ++side) {
        if (Flitmark::LayerHandle balloon = layer(kBalloonLayers[side])) balloon->setHidden(true);
        if (Flitmark::LayerHandle mark = layer(kMarkLayers[side])) mark->setHidden(true);
    }
    if (Flitmark::LayerHandle index = layer("index_machiuke"))
        popupSetImageCell(index->findCast("sab_index_logo"), localRuleInfo.rule.bytes[0] != 0 ? 1 : 0);

    // The text objects must exist before screenFly below, since a later fill writes into them.
    // Each pass allocates six managers per side and overwrites infoText, so this method is meant
    // to run once per screen.
    for (int side = 0; side < kSides; ++side) {
        Flitmark::LayerHandle info = layer(kInfoLayers[side]);
        nameText[side].attach(info, side == 0 ? "machiuke_1p_sysfont1" : "machiuke_2p_sysfont1", 0);
        nameText[side].drawLayer = kTextDrawLayer;
        for (int i = 0; i < kInfoTexts; ++i) {
            auto* manager = new MessageManager(this, 1, 0);
            Flitmark::CastHandle cast = info ? info->findCast(kInfoCasts[side][i]) : Flitmark::CastHandle();
            Flitmark::CastHandle font = cast;
            // Message rows get the pop-up table loaded because fillInfoPanel puts them by entry
            // number; the other rows take ready strings and need only a font.
            if (kInfoIsMessage[i]) {
                menuTextLoadFont(manager, font, 2, -1);
                if (manager->table()) manager->table()->load(kLobbyPopupTextPath);
            } else {
                menuTextLoadFont(manager, font, 0, -1);
            }
            manager->layer = kTextDrawLayer;
            if (TextWriter* writer = manager->writer()) writer->layer = kTextDrawLayer;
            // The offset is taken from the cast once here and handed back with every text that
            // fillInfoPanel puts into it.
            menuCastBoxOffset(infoOffset[side][i], cast);
            infoText[side][i] = manager;
        }
    }

    // The list has to know which index is the local player before its entries are fetched.
    // userRecord keeps the pointers it returns, so the list must stay alive as long as they are
    // used.
    rateList = new RateListData();
    rateList->setLocalPlayer(1, localIndex, 1);
    for (int side = 0; side < kSides; ++side) {
        RateUserData* record = rateList->getEntry(1, side);
        userRecord[side] = record;
        if (!record) continue;
        record->setName(kPlaceholder);
        record->setDanText(kPlaceholder);
        record->setRatingText(kPlaceholder);
        record->setLeagueText(kPlaceholder);
        record->setRegionalRankText(kPlaceholder);
        record->setNationalRankText(kPlaceholder);
        record->setCharacter(0);
        record->setHometown(1);
    }

    // present is still false for both sides, so this starts the panels on their way out and hides
    // them, and brings in the waiting layer.
    screenFly(true);
    // Nobody is shown yet: every panel waits at the end of its way out, so a side that comes
    // flies in from there and a side that never comes stays put.
    for (int side = 0; side < kSides; ++side) {
        for (const char* name : {kInfoLayers[side], kCharaLayers[side], kFrameLayers[side]}) {
            Flitmark::LayerHandle panel = layer(name);
            if (!panel) continue;
            popupPlayUnlessCurrent(panel, "out");
            panel->setFrame(panel->endFrame());
        }
        present[side] = false;
    }
}

// -- From the matching -----------------------------------------------------------------------

void InternetStandbyPuzzleLeagueTask::refreshPanelsFromMatching()
{
    // Without a matching both sides count as absent, and the panels fly out rather than keep old
    // data.
    StandbyMatching* matching = standbyMatching();
    bool changed[kSides] = {};
    for (int side = 0; side < kSides; ++side) {
        MatchProfile profile;
        // The opponent's profile outlives his link: a lost link is an empty side. The own side
        // stays whatever the matching still holds.
        const bool there = matching && (side == localIndex || matching->isLinked()) &&
                           standbyPanelProfile(*matching, side, localIndex, profile);
        // Must be worked out before present is overwritten: it is the only trace that a side came
        // or went, and decides below whether an animation starts.
        changed[side] = there != present[side];
        present[side] = there;
        RateUserData* record = userRecord[side];
        // An absent side keeps its old record; nothing shows it, because fillInfoPanel and
        // showCharacter are steered by present.
        if (!there || !record) continue;
        char16_t name[standby::kShownNameUnits];
        standby::shownName(profile.name, MatchProfile::kNameUnits, name);
        record->setName(name);
        record->setCharacter(profile.character);
        char16_t text[RateUserData::kTextUnits];
        putNumber(text, RateUserData::kTextUnits, profile.rank);
        record->setDanText(text);
        putNumber(text, RateUserData::kTextUnits, profile.rating);
        record->setRatingText(text);
        // The prefecture wins and the region is the fallback when it is 0. If both are 0 the
        // regional place below shows a dash even when a ranking value exists.
        const int hometown = profile.prefecture ? profile.prefecture : profile.region;
        record->setHometown(hometown);
        putNumber(text, RateUserData::kTextUnits, profile.league);
        record->setLeagueText(text);
        if (profile.rankingValue2 != 0 && hometown != 0)
            putNumber(text, RateUserData::kTextUnits, profile.rankingValue2);
        else
            std::memcpy(text, kNoPlace, sizeof kNoPlace);
        record->setRegionalRankText(text);
        // A ranking value of 0 means no place, so it appears as a dash and not as the number 0.
        if (profile.rankingValue1 != 0)
            putNumber(text, RateUserData::kTextUnits, profile.rankingValue1);
        else
            std::memcpy(text, kNoPlace, sizeof kNoPlace);
        record->setNationalRankText(text);
        record->league = profile.league;
        record->rank = profile.rank;
        record->setLeagueMark(profile.topBit);
        record->leagueMarkType = profile.bestTier;
    }
    // An opponent who has gone is no longer ready: his mark does not stay over the empty side.
    for (int side = 0; side < kSides; ++side)
        if (changed[side] && !present[side] && side != localIndex) setReadyMark(side, false);
    // Flown only on a change, so calling this again with unchanged presence does not restart the
    // panels.
    if (changed[0]) showSidePanel(0, present[0], false);
    // The waiting layer is the counterpart of side 1's panel: one goes out as the other comes in.
    // This side also queues a press on its info layer, which side 0 does not.
    if (changed[1]) {
        showSidePanel(1, present[1], false, kPressSideOne);
        showWaitingLayer(!present[1], false);
    }
    // Done even without a change of presence, because the profile of a side that stayed may carry
    // new values.
    showCharacter(0, localIndex == 0);
    fillInfoPanel(0, present[0]);
    showCharacter(1, localIndex == 1);
    fillInfoPanel(1, present[1]);
}

// -- Panels --------------------------------------------------------------------------------

void InternetStandbyPuzzleLeagueTask::showSidePanel(int side, bool shown, bool immediate, int pressValue)
{
    const char* animation = shown ? "in" : "out";
    // The three layers of a side run the same animation so that they move as one panel.
    for (const char* name : {kInfoLayers[side], kCharaLayers[side], kFrameLayers[side]}) {
        Flitmark::LayerHandle panel = layer(name);
        if (!panel) continue;
        popupPlayUnlessCurrent(panel, animation);
        // A normal call unhides the panel even for the way out, or the flight would not be seen.
        // An immediate call hides an absent side at once and leaves the visibility of a present
        // one as it was.
        if (!immediate)
            panel->setHidden(false);
        else if (!shown)
            panel->setHidden(true);
    }
    Flitmark::LayerHandle balloon = layer(kBalloonLayers[side]);
    Flitmark::LayerHandle chara = layer(kCharaLayers[side]);
    Flitmark::CastHandle picture = chara ? chara->findCast(kCharaCasts[side]) : Flitmark::CastHandle();
    // A side's greeting outlasts its balloon, so it is decided again at each flight whether the
    // balloon travels with the panel or the character is seen. This follows the loop above because
    // it overrides the character layer that the loop may just have unhidden.
    if (!greetingShown[side]) {
        if (balloon) balloon->setHidden(true);
        if (picture) picture->setHidden(false);
    } else {
        if (balloon) {
            balloon->setHidden(false);
            popupPlayUnlessCurrent(balloon, animation);
        }
        if (chara) chara->setHidden(true);
    }
    // The default of -1 queues nothing, while 0 is a real press value.
    if (pressValue >= 0) queuePress(kInfoLayers[side], static_cast<uint8_t>(pressValue));
    // The three flags start the follow-up work: casts are moved along with their anchors, texts
    // are put again each frame, and presentChanged keeps that going until the info panels have
    // stopped.
    layoutSync = true;
    panelRefresh = true;
    presentChanged = true;
}

// Follows the same visibility rule as showSidePanel: a normal call keeps the layer visible for its
// way out, an immediate one hides it straight away.
void InternetStandbyPuzzleLeagueTask::showWaitingLayer(bool show, bool immediate)
{
    Flitmark::LayerHandle waiting = layer("sankauketuke");
    if (!waiting) return;
    popupPlayUnlessCurrent(waiting, show ? "in" : "out");
    if (!immediate)
        waiting->setHidden(false);
    else if (!show)
        waiting->setHidden(true);
}

// Blanks the name and all six rows first, so a call with show false is the way to empty a panel.
// It is cheap to repeat and is called every frame while the panel moves.
void InternetStandbyPuzzleLeagueTask::fillInfoPanel(int side, bool show)
{
    nameText[side].clear();
    for (MessageManager* manager : infoText[side]) clearText(manager);
    RateUserData* record = userRecord[side];
    if (!show || !record) return;
    // namesShown holds back the name alone; the other rows appear regardless.
    if (namesShown) nameText[side].setString(this, record->getName(), 0.0f, 0);
    Flitmark::LayerHandle info = layer(kInfoLayers[side]);
    if (!info) return;
    // Rank r is entry 210 + r of the pop-up table; rank 0 (no rank yet) shows "-" as on the
    // club panels: entry 210 itself is the last home region's name, not a rank.
    const int32_t messages[kInfoTexts] = {standby::rankTextId(record->rank), -1,
                                          internetAffiliationTextId(record->league ? record->league : 1),
                                          internetHometownTextId(record->getHometown()), -1, -1};
    // The null entries stand at exactly the rows kInfoIsMessage marks as messages, so a null
    // string is never put.
    const char16_t* strings[kInfoTexts] = {nullptr, record->getRatingText(), nullptr, nullptr,
                                           record->getRegionalRankText(), record->getNationalRankText()};
    for (int i = 0; i < kInfoTexts; ++i) {
        MessageManager* manager = infoText[side][i];
        Flitmark::CastHandle cast = info->findCast(kInfoCasts[side][i]);
        // A message row without a valid entry, such as a player with no rank, falls through to the
        // dash.
        if (kInfoIsMessage[i] && messages[i] >= 0)
            menuTextPutMessage(manager, cast, 0, 0, messages[i], infoOffset[side][i]);
        else if (kInfoIsMessage[i])
            menuTextPutString(manager, cast, 0, kNoPlace, infoOffset[side][i]);
        else
            menuTextPutString(manager, cast, 0, strings[i], infoOffset[side][i]);
        if (manager) {
            manager->typeText();
            manager->visible = true;
        }
    }
}

// An absent side hides both picture and logo. The logo's cell tells the players apart: 0 for the
// local one, 1 for the opponent.
void InternetStandbyPuzzleLeagueTask::showCharacter(int side, bool isLocal)
{
    Flitmark::LayerHandle chara = layer(kCharaLayers[side]);
    if (!chara) return;
    Flitmark::CastHandle picture = chara->findCast(kCharaCasts[side]);
    Flitmark::CastHandle logo = chara->findCast(kLogoCasts[side]);
    RateUserData* record = present[side] ? userRecord[side] : nullptr;
    if (!record) {
        if (picture) picture->setHidden(true);
        if (logo) logo->setHidden(true);
        return;
    }
    // Only greetings numbered 0x10000 and up replace the character: 0xFFFF leaves the picture
    // visible, 0x10000 hides it.
    if (picture) picture->setHidden(greetingShown[side] && greetingId[side] >= 0x10000u);
    if (logo) logo->setHidden(false);
    popupSetImageCell(picture, internetCharaFrame(record->getCharacter()));
    popupSetImageCell(logo, isLocal ? 0 : 1);
}

// greetingId must be set before the call, since both the picture and the character's visibility
// are derived from it. Any animation other than "out" loads the picture, but only "in" plays the
// sound.
void InternetStandbyPuzzleLeagueTask::showBalloon(int side, const char* animation)
{
    Flitmark::LayerHandle balloon = layer(kBalloonLayers[side]);
    const bool out = std::strcmp(animation, "out") == 0;
    if (balloon) {
        if (!out) balloon->setHidden(false);
        // A balloon already on its way out is not started anew, though its frame is put back to 0
        // either way.
        if (!out || !popupIsCurrent(balloon, "out")) popupPlay(balloon, animation);
        balloon->setFrame(0.0f);
        // The slot colour has red and blue swapped for the cast: 0xFF112233 becomes 0xFF332211.
        if (Flitmark::CastHandle frame = balloon->findCast(kBalloonFrameCasts[side])) frame->setColor(castColour(standby::slotColour(side)));
    }
    if (!out) {
        // The picture of the greeting, in the texture slot the balloon's layout draws from.
        const char* path = Internet::Greeting::greetingBalloonPath(greetingId[side]);
        char resolved[512];
        // A path containing "/text/" is used as it is; any other is resolved into the local
        // buffer, which therefore has to live until the texture has been created.
        if (!std::strstr(path, "/text/")) path = ResolveName_ArchiveFile(path, resolved, 0);
        ResTex* texture = new ResTex(this, path);
        // The new texture takes over slot 6 for side 0 or 7 for side 1 before the old one is
        // deleted. The other order would leave the player drawing from a deleted texture.
        if (scenePlayer) scenePlayer->setTextureOverride(6 + side, texture, false);
        delete balloonTexture[side];
        balloonTexture[side] = texture;
    }
    if (std::strcmp(animation, "in") == 0) soundPlaySe(kSeBalloon);
    Flitmark::LayerHandle chara = layer(kCharaLayers[side]);
    // The picture is hidden only when the greeting is 0x10000 or higher and the greeting list is
    // there and ready. This also runs for "out", so a caller ending a balloon has to unhide the
    // picture afterwards.
    if (Flitmark::CastHandle picture = chara ? chara->findCast(kCharaCasts[side]) : Flitmark::CastHandle())
        picture->setHidden(!(greetingId[side] < 0x10000u || !greetingList || !greetingList->ready));
    layoutSync = true;
}

void InternetStandbyPuzzleLeagueTask::showLeagueMark(int side, bool shown, uint8_t type, bool force)
{
    // Cleared ahead of the early return, so a hide request drops the pending state even when the
    // mark is already hidden.
    if (!shown) leagueMarkPending[side] = false;
    // The type is not compared: changing the type of a mark that is already shown needs force.
    if (shown == leagueMarkShown[side] && !force) return;
    leagueMarkShown[side] = shown;
    leagueMarkType[side] = type;
    if (shown) leagueMarkPending[side] = true;
    Flitmark::LayerHandle mark = layer(kMarkLayers[side]);
    if (!mark) return;
    if (!shown) {
        popupPlay(mark, "out");
        return;
    }
    mark->setHidden(false);
    popupPlay(mark, "in");
    // The pose picks the icon for the type. A type of 6 or more still flies in but gets no pose,
    // which keeps the table lookup in range.
    if (type < 6 && scenePlayer) scenePlayer->applyLayerAnimationPose(kMarkLayers[side], kMarkPoses[type]);
    layoutSync = true;
}

// The way out has a version for each direction, so promoted must be the same value as on the way
// in.
void InternetStandbyPuzzleLeagueTask::showLeagueChange(int side, bool in, bool promoted)
{
    Flitmark::LayerHandle change = layer(kChangeLayers[side]);
    const char* animation = in ? (promoted ? "in_syoukaku" : "in_koukaku") : (promoted ? "out_syoukaku" : "out_koukaku");
    if (change) {
        popupPlayUnlessCurrent(change, animation);
        change->setHidden(false);
    }
    leagueChangeMark[side] = in;
    leagueChangePromoted[side] = promoted;
}

void InternetStandbyPuzzleLeagueTask::showLeagueRank(int side, bool promoted, int32_t rankPattern)
{
    Flitmark::LayerHandle change = layer(kChangeLayers[side]);
    if (!change) return;
    // The old league is one cell below after a promotion and one above after a demotion: pattern 5
    // gives 4 or 6. Both cells are clamped to 0 to 14, so at the ends before and after can be the
    // same cell.
    int32_t before = promoted ? rankPattern - 1 : rankPattern + 1;
    if (before < 0) before = 0;
    if (before > kRankPatterns - 1) before = kRankPatterns - 1;
    int32_t after = rankPattern < 0 ? 0 : rankPattern > kRankPatterns - 1 ? kRankPatterns - 1 : rankPattern;
    popupSetImageCell(change->findCast(kRankCasts[side][1]), after);
    popupSetImageCell(change->findCast(kRankCasts[side][0]), before);
}

void InternetStandbyPuzzleLeagueTask::showLeagueChanges()
{
    StandbyMatching* matching = standbyMatching();
    if (!matching) return;
    int changedSides = 0;
    int taken = -1;
    bool promoted[kSides] = {};
    for (int side = 0; side < kSides; ++side) {
        // Mode 1 is a promotion and mode 2 a demotion; with any other value the side stays as it
        // is.
        const int32_t mode = matching->leagueMode(side);
        if (mode != 1 && mode != 2) continue;
        promoted[side] = mode == 1;
        ++changedSides;
        taken = side;
        showLeagueChange(side, true, promoted[side]);
        MatchProfile profile;
        // Leagues count downwards and cells upwards: a promotion to league 3 gives cell 15 - 3 =
        // 12, with cell 11, league 4, as the one before.
        if (matching->peerProfile(side, profile)) showLeagueRank(side, promoted[side], kRankPatterns - profile.league);
        // The texts make way for the league change drawn on this side.
        fillInfoPanel(side, false);
    }
    // Also guards the lookup below, as taken is still -1 when neither side changed.
    if (changedSides == 0) return;
    // There is one sound for the screen: the changed side's own, or the local player's when both
    // changed.
    if (changedSides == 2) taken = localIndex;
    soundPlaySe(promoted[taken] ? kSePromoted : kSeDemoted);
}

// -- Per frame -----------------------------------------------------------------------------

void InternetStandbyPuzzleLeagueTask::stepBalloons()
{
    for (int side = 0; side < kSides; ++side) {
        if (!balloonFrames[side].tick()) continue;
        // The balloon goes but the side keeps its greeting: the panel shows it again when it
        // comes or goes.
        showBalloon(side, "out");
        // Has to come after showBalloon, which can hide the picture again for a greeting of
        // 0x10000 or higher.
        Flitmark::LayerHandle chara = layer(kCharaLayers[side]);
        if (Flitmark::CastHandle picture = chara ? chara->findCast(kCharaCasts[side]) : Flitmark::CastHandle())
            picture->setHidden(false);
    }
}

// Runs in two stages. While presentChanged is set it waits for the info panels to stop; from the
// next frame on it waits for the button area to finish, then ends the refresh and asks syncLayout
// for a last pass. The texts are put again on every frame of both stages.
void InternetStandbyPuzzleLeagueTask::stepPanelRefresh()
{
    for (SystemTextControl& name : nameText) name.update();
    if (!panelRefresh) return;
    fillInfoPanel(0, present[0]);
    fillInfoPanel(1, present[1]);
    if (presentChanged) {
        bool moving = false;
        for (int side = 0; side < kSides; ++side) {
            Flitmark::LayerHandle info = layer(kInfoLayers[side]);
            // A hidden panel does not count as moving, so a side that never came cannot hold up
            // the refresh.
            if (info && !info->isHidden() && !layerEnded(info)) moving = true;
        }
        if (!moving) presentChanged = false;
        return;
    }
    if (layerEnded("pos_button_2")) {
        panelRefresh = false;
        layoutSettle = true;
        layoutSync = true;
    }
}

// Buttons, ready marks and line-quality icons lie on layers of their own, so they do not move with
// the panels. Each pass copies the current world position of an anchor onto them.
void InternetStandbyPuzzleLeagueTask::syncLayout()
{
    if (!layoutSync) return;
    if (Flitmark::LayerHandle area = layer("pos_button_2")) {
        for (int button = 0; button < 2; ++button) {
            float place[2] = {};
            popupCastWorldPosition(area->findCast(button == 0 ? "pos_button2_0" : "pos_button2_1"), place);
            Flitmark::LayerHandle handle = listLayer("button", button);
            if (handle) flitSetCastTransform(handle->findCast("button_panel_shadow"), place, nullptr);
        }
    }
    StandbyMatching* matching = standbyMatching();
    for (int side = 0; side < kSides; ++side) {
        Flitmark::LayerHandle chara = layer(kCharaLayers[side]);
        Flitmark::LayerHandle mark = listLayer("mark_ok", side);
        if (chara && mark) {
            float place[2] = {};
            popupCastWorldPosition(chara->findCast(kAnchors[side]), place);
            flitSetCastTransform(mark->findCast("mark_ok"), place, nullptr);
        }
        Flitmark::LayerHandle icon = listLayer("latency_icon", side);
        if (!icon) continue;
        // An absent side, a missing matching and a negative pattern all end the same way, with the
        // icon hidden.
        const int32_t pattern = present[side] && matching ? standby::latencyPattern(matching->peerLatency(side)) : -1;
        if (pattern < 0) {
            icon->setHidden(true);
            continue;
        }
        if (Flitmark::LayerHandle info = layer(kInfoLayers[side])) {
            float place[2] = {};
            popupCastWorldPosition(info->findCast("pos_latency_icon"), place);
            flitSetCastTransform(icon->findCast("pos"), place, nullptr);
        }
        popupSetImageCell(icon->findCast("latency_icon"), pattern);
        icon->setHidden(false);
    }
    // The pass above has used the final positions, so following can stop. Without layoutSettle the
    // flag stays up and the next call follows again.
    if (layoutSettle) {
        layoutSync = false;
        layoutSettle = false;
    }
}

void InternetStandbyPuzzleLeagueTask::screenFly(bool in)
{
    const char* animation = in ? "in" : "out";
    play("index_machiuke", animation);
    play("vs_panel", animation);
    if (in) {
        // Immediate, so a side that is not there is hidden at once and is not seen flying out as
        // the screen opens.
        for (int side = 0; side < kSides; ++side) showSidePanel(side, present[side], true);
        showWaitingLayer(!present[1], true);
        for (int side = 0; side < kSides; ++side) {
            if (Flitmark::LayerHandle change = layer(kChangeLayers[side])) {
                // Parked on a way-out animation and hidden, so that a later showLeagueChange has a
                // defined state to start from.
                popupPlayUnlessCurrent(change, "out_koukaku");
                change->setHidden(true);
            }
        }
        for (const char* name : kThumbnailLayers) {
            if (Flitmark::LayerHandle strip = layer(name)) {
                popupPlayUnlessCurrent(strip, "out");
                strip->setHidden(true);
            }
        }
        for (int side = 0; side < kSides; ++side) {
            Flitmark::LayerHandle icon = listLayer("latency_icon", side);
            if (!icon) continue;
            // One icon layout serves both sides; the pose sets the variant for this side before
            // the icon plays.
            FlitmarkScenePlayer::applyPoseToLayer(icon, kLatencyPoses[side], 0.0f);
            popupPlayUnlessCurrent(icon, "in");
        }
    } else {
        // Only what is on screen flies out. Sending out an absent side would unhide its panel.
        for (int side = 0; side < kSides; ++side)
            if (present[side]) showSidePanel(side, false, false);
        if (!present[1]) showWaitingLayer(false, false);
        for (int side = 0; side < kSides; ++side) {
            if (readyMark[side]) popupPlayUnlessCurrent(listLayer("mark_ok", side), "out");
            popupPlayUnlessCurrent(listLayer("latency_icon", side), "out");
            if (leagueMarkShown[side]) {
                popupPlayUnlessCurrent(layer(kMarkLayers[side]), "out");
                leagueMarkPending[side] = false;
            }
            fillInfoPanel(side, false);
        }
        // showSidePanel has just raised this flag. Left set, the next stepPanelRefresh would write
        // back the texts blanked above.
        panelRefresh = false;
    }
    // Once the countdown has taken over the buttons they stay black during the flight, instead of
    // going back to the selected and unselected look.
    if (countdownButtonsSet) {
        popupPlayUnlessCurrent(listLayer("button", 0), "loop_black");
        popupPlayUnlessCurrent(listLayer("button", 1), "loop_black");
    } else {
        playButtons("loop_on", "loop_off");
    }
    // A running timer keeps its own animation.
    if (!timerRunning) play("time", animation);
    play("pos_button_2", animation);
    // On the way out no refresh is active to settle the layout, so the casts keep following their
    // anchors for the whole flight.
    layoutSync = true;
}
