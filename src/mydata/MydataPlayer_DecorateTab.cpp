/*
 * Lets the player edit one set of match decorations and keeps it in the three decoration records
 * of player entry 0. The constructor builds the choice lists first, because loading, default
 * storing and value checks all consult them. loadValues turns a stored record into row numbers,
 * acceptValue limits what a row may take, and storeValues turns the rows back into records or
 * writes the defaults after a reset. Stream slot 0 is shared between the screen's own music and
 * the preview, so entering, previewing and leaving each stop or refill it.
 */
#include "mydata/MydataPlayer_DecorateTab.h"

#include "graphic/Flitmark/Layer.h"
#include "menu/PopupLayer.h"
#include "mydata/MydataLayerParts.h"
#include "mydata/MydataPlayerTask.h"
#include "mydata/MydataScreenConstants.h"
#include "runtime/PlayerTable.h"
#include "runtime/SoundSystemXAudio2.h"
#include "runtime/Stats.h"

namespace MydataPlayerTab {

namespace {

using Nubi::P2P::decoBackgroundOrder;
using Nubi::P2P::kDecoBuiltinBackgrounds;

// The order here fixes what rows[0] to rows[3] mean: background, skin, music, voices. Loading,
// storing, acceptValue and kMusicRow all index by it, so a moved row has to be moved in each of
// them.
constexpr MydataRow kTemplatesDeco[4] = {
    {MydataPlayer_TabBase::kBackgroundRow, "pos_long_panel_deco0", 42, 83, 42},
    {MydataPlayer_TabBase::kSkinRow, "pos_short_panel_deco0", 0, 15, 0},
    {MydataPlayer_TabBase::kShortRow, "pos_short_panel_deco1", 5, 51, 5},
    {MydataPlayer_TabBase::kShortRow, "pos_short_panel_deco2", 0, 1, 0},
};
constexpr int32_t kLabelsDeco[] = {6, 7, 8, 9};
constexpr const char* kLabelPositionsDeco[] = {"pos_base_pink_panel_deco0", "pos_base_pink_panel_deco1",
                                               "pos_base_pink_panel_deco2", "pos_base_pink_panel_deco3"};
constexpr int32_t kRowHelpDeco[] = {164, 165, 166, 167};
constexpr uint32_t kDecorationInitialised = 1u;
constexpr int kMusicRow = 2;

// Points at the first record of player entry 0; callers index it from 0 to 2.
DecorationSetting* decorations() { return playerTable.entries[0].game.decoration; }

void reportDecoration()
{
    if (IStats* stats = statsService()) stats->countEvent(playerTable.entries[0].userId, "DekoSetting");
}

// A null list holds nothing, so a choice list that was not built rejects each value checked
// against it.
bool listHolds(const int32_t* list, int count, int32_t value)
{
    if (!list) return false;
    for (int n = 0; n < count; ++n)
        if (list[n] == value) return true;
    return false;
}

} // namespace

const MydataRowTabSpec MydataPlayer_DecorateTab::kSpec = {
    2, 4, kTemplatesDeco, kLabelsDeco, kLabelPositionsDeco, MydataPlayer_TabBase::kRowKinds, 7,
    mydataPlayerCursorTable(4), MydataPlayer_TabBase::kFrameLayers, 6, 171, kRowHelpDeco};

MydataPlayer_DecorateTab::MydataPlayer_DecorateTab(MydataPlayerTask* owner_) : MydataPlayer_TabBase(owner_, &kSpec)
{
    // Has to come before storeDefaults and loadValues: the first looks up the default music in
    // these lists, the second translates a stored music id into its slot.
    Nubi::P2P::decoBuildChoiceLists(&lists);
    uint32_t& flags2 = playerTable.entries[0].game.profileFlags2;
    // Bit 0 of this word records that the defaults were written once, so later visits keep the
    // player's choices. The icon tab keeps its parts in bits 7-30 of the same word and masks its
    // writes, which leaves this bit alone.
    if (!(flags2 & kDecorationInitialised)) {
        storeDefaults();
        flags2 |= kDecorationInitialised;
    }
    // The base's open ran before the lists existed: read the values again with them.
    resetRows();
    loadValues();
}

MydataPlayer_DecorateTab::~MydataPlayer_DecorateTab() { Nubi::P2P::decoFreeChoiceLists(&lists); }

int32_t MydataPlayer_DecorateTab::decoSkinCode(int32_t value)
{
    if (value >= 1 && value <= 14) return value;
    return value == kRandomSkin ? -1 : 0;
}

// Searches the music list for the entry whose slot plus 4 equals the row value; slot 6, for
// example, is found under value 10. Negative slots are skipped, so an entry with slot -1 cannot
// answer to value 3. The random and off values are handled by the callers that give them a
// meaning.
int32_t MydataPlayer_DecorateTab::musicOfValue(int32_t value) const
{
    if (!lists.music || !lists.musicSlots) return -1;
    for (int n = 0; n < lists.musicCount; ++n)
        if (lists.musicSlots[n] >= 0 && lists.musicSlots[n] + kMusicBase == value) return lists.music[n];
    return -1;
}

void MydataPlayer_DecorateTab::loadValues()
{
    const DecorationSetting& d = decorations()[2];
    // Either sign of random is enough, the flag or a pattern of -1. Otherwise the row is the
    // pattern's place in menu order: a pattern found at position 5 gives 42 + 5 = 47, and one that
    // is not in the order falls back to 42.
    if ((d.flags & kDecorationRandomBackground) || d.fieldPattern == -1) {
        rows[0].value = kRandomBackground;
    } else {
        rows[0].value = kFirstBackground;
        for (int p = 0; p < kDecoBuiltinBackgrounds; ++p)
            if (decoBackgroundOrder[p] == d.fieldPattern) rows[0].value = kFirstBackground + p;
    }
    if ((d.flags & kDecorationRandomSkin) || d.pieceSkin == -1) rows[1].value = kRandomSkin;
    else rows[1].value = d.pieceSkin >= 1 && d.pieceSkin <= 14 ? d.pieceSkin : 0;
    // The order of these tests matters: music switched off wins over the random flag, and the flag
    // wins over a stored id.
    if (d.enabled == 0) {
        rows[2].value = kMusicOff;
    } else if (d.flags & kDecorationRandomMusic) {
        rows[2].value = kRandomMusic;
    } else if (d.background < 0) {
        rows[2].value = kMusicBase;
    } else {
        // Starts from the id itself and is replaced by the slot when the lists know the id. The
        // row therefore still has a value for music that the lists do not hold.
        rows[2].value = kMusicBase + d.background;
        for (int n = 0; lists.music && n < lists.musicCount; ++n)
            if (lists.music[n] == d.background) {
                rows[2].value = kMusicBase + lists.musicSlots[n];
                break;
            }
    }
    // The row counts the other way round from the record: row 0 is voices on, row 1 is off.
    rows[3].value = d.voicesOn == 1 ? 0 : 1;
}

// The reset mark is used up here, so one reset writes the defaults once and the following store
// takes the rows again.
void MydataPlayer_DecorateTab::storeValues()
{
    if (resetPending) {
        resetPending = 0;
        storeDefaults();
    } else {
        storeSettings();
    }
}

// Translates the rows once and writes the same result into all three records, which keeps them
// equal for loadValues, as it reads just the third. Random choices are stored twice over, as a
// flag and as -1 in the field, and a fixed choice clears its flag again.
void MydataPlayer_DecorateTab::storeSettings()
{
    const int32_t skin = decoSkinCode(rows[1].value);
    const int32_t music = musicOfValue(rows[2].value);
    for (int r = 0; r < 3; ++r) {
        DecorationSetting& d = decorations()[r];
        // The drawn results and the alternate go back to -1 with each store, so none from the
        // earlier settings stays beside the new ones.
        d.drawnBackground = d.drawnSkin = -1;
        d.alternate = -1;
        d.pieceSkin = static_cast<int16_t>(skin);
        d.flags = skin == -1 ? (d.flags | kDecorationRandomSkin) : (d.flags & ~kDecorationRandomSkin);
        const int32_t position = rows[0].value - kFirstBackground;
        // Anything outside the built-in range is stored as random, which also keeps the index into
        // decoBackgroundOrder within bounds. Value 47 gives position 5 and stores the pattern
        // listed there.
        if (rows[0].value == kRandomBackground || position < 0 || position >= kDecoBuiltinBackgrounds) {
            d.flags |= kDecorationRandomBackground;
            d.fieldPattern = -1;
        } else {
            d.flags &= ~kDecorationRandomBackground;
            d.fieldPattern = static_cast<int16_t>(decoBackgroundOrder[position]);
        }
        if (rows[2].value == kRandomMusic) {
            d.flags |= kDecorationRandomMusic;
            d.enabled = 1;
            d.background = -1;
        } else if (rows[2].value == kMusicOff) {
            d.flags &= ~kDecorationRandomMusic;
            d.enabled = 0;
            d.background = -1;
        } else {
            d.flags &= ~kDecorationRandomMusic;
            d.enabled = 1;
            // When the lists have no music for the row value, the record keeps the id it had
            // instead of being overwritten with -1.
            if (music >= 0) d.background = music;
        }
        d.voicesOn = rows[3].value == 0 ? 1 : 0;
    }
    reportDecoration();
}

void MydataPlayer_DecorateTab::storeDefaults()
{
    // Stays -1 when no list entry has the default slot; loadValues then shows the music row at its
    // base value 4.
    int32_t music = -1;
    for (int n = 0; lists.musicSlots && n < lists.musicCount; ++n)
        if (lists.musicSlots[n] == kDefaultMusicSlot) music = lists.music[n];
    // Writes the records and not the rows, so the rows show these values after the next
    // loadValues, as in the constructor.
    for (int r = 0; r < 3; ++r) {
        DecorationSetting& d = decorations()[r];
        d.pieceSkin = 0;
        d.fieldPattern = 3;
        d.flags &= ~kDecorationRandomMusic;
        d.enabled = 1;
        d.background = music;
        d.voicesOn = 1;
    }
    reportDecoration();
}

// Random and off pass without a lookup because they stand for no list entry. Other values are
// first translated to the stored code, since the lists hold codes and not row values: background
// 47 is checked as the pattern at position 5 of the menu order.
bool MydataPlayer_DecorateTab::acceptValue(int32_t row, int32_t value)
{
    switch (row) {
    case 0: {
        if (value == kRandomBackground) return true;
        const int32_t position = value - kFirstBackground;
        return position >= 0 && position < kDecoBuiltinBackgrounds &&
               listHolds(lists.backgrounds, lists.backgroundCount, decoBackgroundOrder[position]);
    }
    case 1: return value == kRandomSkin || listHolds(lists.skins, lists.skinCount, decoSkinCode(value));
    case 2: return value == kRandomMusic || value == kMusicOff || musicOfValue(value) >= 0;
    default: return true;
    }
}

void MydataPlayer_DecorateTab::showPreview()
{
    Flitmark::LayerHandle thumbnail = popupFindLayer(owner->mainPlayer(), "mydeco_thumbnail");
    mydataShowLayer(thumbnail, true);
    popupPlay(thumbnail, "loop");
}

void MydataPlayer_DecorateTab::hidePreview() { mydataShowLayer(owner->mainPlayer(), "mydeco_thumbnail", false); }

void MydataPlayer_DecorateTab::playScreenInOut(bool in)
{
    MydataPlayer_TabBase::playScreenInOut(in);
    // The thumbnail is not among the frame layers shared by the tabs, so its way out is played
    // here.
    if (!in) popupPlay(popupFindLayer(owner->mainPlayer(), "mydeco_thumbnail"), "out");
}

void MydataPlayer_DecorateTab::updatePreview()
{
    Flitmark::LayerHandle thumbnail = popupFindLayer(owner->mainPlayer(), "mydeco_thumbnail");
    // Image numbers start at 0: background value 42 selects image 0 and the random value 83
    // selects image 41. Skin values already start at 0 and are used as they are.
    mydataSelectImage(thumbnail, "pattern_bg", rows[0].value - kFirstBackground);
    mydataSelectImage(thumbnail, "pattern_nubi", rows[1].value);
}

void MydataPlayer_DecorateTab::enterPanel()
{
    MydataPlayer_TabBase::enterPanel();
    // The screen's music stops while the rows are edited.
    if (soundSystem) soundSystem->stopAllStreams();
}

void MydataPlayer_DecorateTab::leavePanel()
{
    MydataPlayer_TabBase::leavePanel();
    // The preview has to let go of slot 0 before the menu music is prepared on it. While sound is
    // muted for attract mode the music is prepared but not started.
    stopPreviewStream();
    if (!soundSystem) return;
    soundSystem->prepareStream(0, mydata::kMusicMenu);
    if (!soundIsAttractMuted()) soundSystem->playPrepared(0);
}

void MydataPlayer_DecorateTab::stopPreviewStream()
{
    if (!soundSystem) return;
    soundStreamChannelRelease(0);
    // Clearing the id as well keeps the slot from looking as if the released music were still
    // prepared in it.
    soundSystem->streams[0].preparedId = -1;
}

void MydataPlayer_DecorateTab::previewMusic()
{
    // Stopping comes before the lookup, so deciding on random or off, which have no id of their
    // own, silences the preceding preview.
    stopPreviewStream();
    if (!soundSystem) return;
    soundSystem->stopAllVoices();
    soundSystem->unloadVoiceBanks();
    const int32_t music = musicOfValue(rows[kMusicRow].value);
    if (music < 0) return;
    // Every slot is prepared afresh: the stopped stream holds nothing to start again.
    soundSystem->prepareStream(0, music);
    if (!soundIsAttractMuted()) soundSystem->playPrepared(0);
}

void MydataPlayer_DecorateTab::onButton(int32_t kind, int32_t cursor)
{
    // Decide on the music row plays the choice and returns, so the base class does not handle that
    // press.
    if (kind == 0 && owner->cursor == kMusicRow) {
        previewMusic();
        return;
    }
    if (kind == 0 && owner->cursor == okRow) {
        // The save question is asked when a row has changed; otherwise the nothing-changed notice
        // is queued.
        owner->pendingPopup = owner->rowsChanged ? MydataPlayerTask::kPopupSaveQuestion : MydataRowScreen::kPopupNoChange;
        popupPlay(okPanel, "press");
        soundPlaySe(mydata::kSoundDecide);
        return;
    }
    if (kind == 2) {
        MydataPlayer_TabBase::onButton(kind, cursor);
        resetPending = 1;
        return;
    }
    MydataPlayer_TabBase::onButton(kind, cursor);
}

} // namespace MydataPlayerTab
