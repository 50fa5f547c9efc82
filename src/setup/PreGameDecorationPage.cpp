// The decoration page of the pre-game settings screen (stage background, piece skin, music,
// voices), the choice lists behind it, the music of the screen and its preview.

#include <cstdio>

#include "graphic/FlitmarkScenePlayer.h"
#include "online/MatchSettings.h"
#include "menu/ButtonGuide.h"
#include "menu/SaveDataCommit.h"
#include "presentation/DecoChoiceLists.h"
#include "runtime/DownloadContent.h"
#include "runtime/Input.h"
#include "runtime/PlayerTable.h"
#include "runtime/Random.h"
#include "runtime/SceneId.h"
#include "runtime/SoundSystemXAudio2.h"
#include "runtime/Stats.h"
#include "setup/PreGameSettingBg.h"
#include "setup/PreGameSettingTask.h"

namespace {

constexpr uint32_t kDecide = 0x1, kBack = 0x2, kStart = 0x8, kRight = 0x10, kLeft = 0x20, kUp = 0x40, kDown = 0x80;
// The cursor runs over the option slots 0 to 3 and then this button, so it is also the last stop
// before wrapping.
constexpr int kReturnItem = 4;
constexpr int kBuiltInBackgrounds = 41;
constexpr int kBuiltInSkins = 15;
// The built-in stages use patterns 0 to 40, and this is the one after them; the random skin's
// pattern follows the built-in skins 0 to 14 in the same way.
constexpr int kRandomIcon = 41;
constexpr int kRandomSkinPattern = 15;
constexpr int32_t kDefaultMusic = 6;
constexpr int32_t kRosterMusic = 34;
// The draw for a random stage leaves out the list's last five entries.
constexpr int kBackgroundsNotDrawn = 5;
enum Kind : int { kBackground = 0, kSkin = 1, kMusic = 2, kVoices = 3 };

const Input::InputPlayerState& menuInput()
{
    // The mask wraps the player number into the array, which holds only while kPlayerCount is a
    // power of two.
    return Input::inputPlayerStates[menuInputPlayer & (Input::kPlayerCount - 1)];
}

// Entry k of the 46-entry music index table is k, except the ids no menu lists.
int32_t musicIndexOf(int32_t id)
{
    // The ids 0, 15, 34 and 36 give -1 like those out of range; shownDecorationValue() turns that
    // into 0 for display.
    if (id < 0 || id >= 46 || id == 0 || id == 15 || id == 34 || id == 36) return -1;
    return id;
}

// A downloadable icon needs the content's files, which this cabinet's content service never
// provides: the icon is never available.
bool loadContentIcon(int /*kind*/, int /*number*/) { return false; }

} // namespace

// [SECTION] Lists

void PreGameSettingTask::buildChoiceLists()
{
    // Each set covers 100 content numbers from its base, kept as bits in two 64-bit words. For the
    // third set and j = 70, content 471 is bit 6 of word 1.
    static constexpr int kRanges[4] = {101, 201, 401, 501};
    for (int set = 0; set < 4; ++set) {
        // Cleared first, so that a rebuild does not keep bits of contents that have lost the
        // status.
        contentBits[set][0] = contentBits[set][1] = 0;
        for (int j = 0; j < 100; ++j) {
            const int content = kRanges[set] + j;
            if (content < kContentStatusEntries && contentStatusTable[content] == 2)
                contentBits[set][j / 64] |= uint64_t{1} << (j % 64);
        }
    }
    // Stages and music as the match chooses them.
    Nubi::P2P::DecoChoiceListsHolder lists;
    Nubi::P2P::decoBuildChoiceLists(&lists);
    choices.backgroundCount = static_cast<uint8_t>(lists.backgroundCount);
    for (int n = 0; n < lists.backgroundCount; ++n) choices.backgrounds[n] = lists.backgrounds[n];
    choices.musicCount = static_cast<uint8_t>(lists.musicCount);
    for (int n = 0; n < lists.musicCount; ++n) {
        choices.music[n] = lists.music[n];
        // Runs parallel to the music list: the same position gives the id in one array and the
        // number to show in the other.
        choices.musicIndex[n] = musicIndexOf(lists.music[n]);
    }
    int skins = 0;
    for (int n = 0; n < kBuiltInSkins; ++n) choices.skins[skins++] = n;
    // Downloaded skins follow the built-in 0 to 14 as 15 + j, so content 404 (j = 3) becomes skin
    // 18. Skins without their bit leave no gap in the list, so from here on position and skin
    // number can differ.
    for (int j = 0; j < 100; ++j)
        if (contentBits[2][j / 64] & (uint64_t{1} << (j % 64))) choices.skins[skins++] = kBuiltInSkins + j;
    choices.skinCount = static_cast<uint8_t>(skins);
}

// Turns a list position into the stored id, the inverse of choiceIndex(). Selections are positions
// and the record holds ids, so values pass through one of these two on the way between them.
// Voices have no list and are their own value.
int32_t PreGameSettingTask::choiceValue(int kind, int index) const
{
    if (index < 0) return -1;
    switch (kind) {
    case kBackground: return index < choices.backgroundCount ? choices.backgrounds[index] : -1;
    case kSkin: return index < choices.skinCount ? choices.skins[index] : -1;
    case kMusic: return index < choices.musicCount ? choices.music[index] : -1;
    case kVoices: return index;
    default: return -1;
    }
}

int32_t PreGameSettingTask::choiceIndex(int kind, int32_t value) const
{
    const int32_t* list = nullptr;
    int count = 0;
    switch (kind) {
    case kBackground: list = choices.backgrounds, count = choices.backgroundCount; break;
    case kSkin: list = choices.skins, count = choices.skinCount; break;
    case kMusic: list = choices.music, count = choices.musicCount; break;
    case kVoices: return value;
    default: return -1;
    }
    for (int n = 0; n < count; ++n)
        if (list[n] == value) return n;
    // -1 here means "not in the list", yet as a selection -1 stands for random. Callers that must
    // tell the two apart have to test the record's random flag first.
    return -1;
}

int32_t PreGameSettingTask::randomMusic() const
{
    // The first entry is "no music": a list of it alone has nothing to draw.
    if (choices.musicCount < 2) return -1;
    // Draws again until the result is not entry 0. The check above guarantees at least one other
    // entry, without which this loop would not end. The result is a music id, not a position.
    uint32_t pick = 0;
    while (pick == 0) pick = randNext(choices.musicCount);
    return choices.music[pick];
}

// Points into the first player's table entry, so writes through it change the settings themselves.
// It is null for a rule that has no decoration record, and callers must check.
DecorationSetting* PreGameSettingTask::decorationRecord() const
{
    const int record = decorationRecordOfRule(matchSettings.rule);
    return record >= 0 ? &playerTable.entries[0].game.decoration[record] : nullptr;
}

// [SECTION] Load time

int32_t PreGameSettingTask::randomBackground() const
{
    // The draw leaves out the list's last five entries; a list of no more than five has
    // nothing to draw from and gives its first entry.
    const int range = choices.backgroundCount - kBackgroundsNotDrawn;
    // With 41 stages in the list the range is 36, so positions 0 to 35 can be drawn.
    if (range <= 0) return choices.backgroundCount > 0 ? choices.backgrounds[0] : 0;
    return choices.backgrounds[randNext(static_cast<uint16_t>(range))];
}

void PreGameSettingTask::loadDecoration()
{
    DecorationSetting* record = decorationRecord();
    const bool roster = matchSettings.sceneKind == SceneKind::Roster;
    // 1-2. The stage.
    int32_t stage = 0;
    const bool randomStage = record && (record->flags & kDecorationRandomBackground);
    // The roster scene keeps stage 0 and does not look at the player's choice.
    if (!roster && record) stage = randomStage ? randomBackground() : record->fieldPattern;
    if (choiceIndex(kBackground, stage) < 0) stage = -1;
    // A stage missing from the list shows as 0, although the record is given -1 below. A
    // background that already exists is kept.
    if (!background) background = new PreGameSettingBg(this, stage < 0 ? 0 : stage);
    if (record) {
        decoSelection[kBackground] = randomStage ? -1 : choiceIndex(kBackground, stage);
        // A drawn stage goes into its own field and a fixed one into fieldPattern. The roster
        // scene writes neither over a fixed choice, so the player's stage survives a tournament.
        if (randomStage) record->drawnBackground = static_cast<int16_t>(stage);
        else if (!roster) record->fieldPattern = static_cast<int16_t>(stage);
    }
    // 3. Request kind 1 enters sound-effect group 2 alone (kind 2 would bring group 1 too).
    soundLoadSeGroup(1);
    // 4-5. The music.
    int32_t music = -1;
    const bool randomMusicOn = record && (record->flags & kDecorationRandomMusic);
    if (record) music = randomMusicOn ? randomMusic() : record->background;
    if (music == -2 || choiceIndex(kMusic, music) < 0) music = -1;
    // Music that is switched on but missing from the list is replaced by the default; with music
    // switched off it stays -1 and nothing is started.
    if (music == -1 && record && record->enabled) music = kDefaultMusic;
    // The roster's own track plays whatever the record says, but the selection below is still
    // filled from the record.
    if (useRoster) startMusic(kRosterMusic);
    else if (music >= 0) startMusic(music);
    if (record) {
        if (record->enabled) {
            decoSelection[kMusic] = randomMusicOn ? -1 : choiceIndex(kMusic, music);
            if (randomMusicOn) record->alternate = music;
            else record->background = music;
        } else {
            // Position 0 is the "no music" entry.
            decoSelection[kMusic] = 0;
        }
        // 6. The skin.
        if (record->flags & kDecorationRandomSkin) {
            // The draw stores the skin's value from the list, not its position, in line with what
            // readDecoration() and writeDecoration() exchange.
            if (choices.skinCount > 0) record->drawnSkin = static_cast<int16_t>(choices.skins[randNext(choices.skinCount)]);
        } else if (record->pieceSkin < 0) {
            record->pieceSkin = 0;
        }
    }
}

void PreGameSettingTask::startMusic(int32_t musicId)
{
    // Voices are stopped and their banks unloaded only when another track is prepared on stream 0;
    // asking for the same track again leaves them loaded.
    if (soundSystem && soundSystem->streams[0].preparedId != musicId) {
        soundSystem->stopAllVoices();
        soundSystem->unloadVoiceBanks();
    }
    soundPlayBgm(musicId);
}

void PreGameSettingTask::playMusicPreview(int32_t musicId)
{
    // The roster's music is not replaced by previews.
    if (useRoster) return;
    // A negative id stands for no music: stream 0 is prepared with -1 and its pause is lifted, and
    // no track is started.
    if (musicId < 0) {
        if (soundSystem) {
            soundStreamChannels[0].paused = 0;
            soundSystem->prepareStream(0, -1);
        }
        return;
    }
    startMusic(musicId);
}

// [SECTION] Record

void PreGameSettingTask::readDecoration()
{
    // Fills the page's selections from the record: a list position, or -1 for random with the
    // earlier draw kept in randomPicks. Keeping the draw matters because writeDecoration() writes
    // skin and music back from there even when only another kind was changed.
    DecorationSetting* record = decorationRecord();
    if (!record) return;
    if (matchSettings.sceneKind == SceneKind::Roster) {
        decoSelection[kBackground] = 0;
    } else if (record->flags & kDecorationRandomBackground) {
        decoSelection[kBackground] = -1;
        randomPicks[kBackground] = record->drawnBackground;
    } else {
        const int32_t index = choiceIndex(kBackground, record->fieldPattern);
        // A stored stage that is no longer in the list becomes position 0, since -1 would read as
        // random.
        decoSelection[kBackground] = index < 0 ? 0 : index;
    }
    if (record->flags & kDecorationRandomSkin) {
        decoSelection[kSkin] = -1;
        randomPicks[kSkin] = record->drawnSkin;
    } else {
        const int32_t index = choiceIndex(kSkin, record->pieceSkin);
        decoSelection[kSkin] = index < 0 ? 0 : index;
    }
    if (record->flags & kDecorationRandomMusic) {
        decoSelection[kMusic] = -1;
        randomPicks[kMusic] = record->alternate;
    } else if (record->enabled) {
        const int32_t index = choiceIndex(kMusic, record->background);
        decoSelection[kMusic] = index < 0 ? kDefaultMusic : index;
    } else {
        decoSelection[kMusic] = 0;
    }
    decoSelection[kVoices] = record->voicesOn ? 1 : 0;
}

// Unused slots hold a negative kind and so match none of the four kinds asked for.
bool PreGameSettingTask::decorationShown(int kind) const
{
    for (int8_t shown : decoKinds)
        if (shown == kind) return true;
    return false;
}

void PreGameSettingTask::writeDecoration()
{
    DecorationSetting* record = decorationRecord();
    if (!record) return;
    // Only what the page offers is written: the tournament's page has no stage or music, and
    // the player's own choices of them are kept.
    if (decorationShown(kBackground)) {
        const int32_t bg = decoSelection[kBackground];
        if (bg >= 0) {
            // Flag, choice and draw change together: a fixed stage clears the flag and resets the
            // draw to -1, a random one sets the flag and resets the choice. Readers test the flag
            // first and then use the matching field.
            record->flags = static_cast<uint8_t>(record->flags & ~kDecorationRandomBackground);
            record->fieldPattern = static_cast<int16_t>(choiceValue(kBackground, bg));
            record->drawnBackground = -1;
        } else if (!(record->flags & kDecorationRandomBackground)) {
            // Reached only when random was off before. A stage that was already random keeps the
            // draw it has in the record.
            record->flags |= kDecorationRandomBackground;
            record->fieldPattern = -1;
            record->drawnBackground = static_cast<int16_t>(randomPicks[kBackground]);
        }
    }
    if (decorationShown(kSkin)) {
        if (decoSelection[kSkin] < 0) {
            record->flags |= kDecorationRandomSkin;
            record->pieceSkin = -1;
            record->drawnSkin = static_cast<int16_t>(randomPicks[kSkin]);
        } else {
            record->flags = static_cast<uint8_t>(record->flags & ~kDecorationRandomSkin);
            record->pieceSkin = static_cast<int16_t>(choiceValue(kSkin, decoSelection[kSkin]));
            record->drawnSkin = -1;
        }
    }
    if (decorationShown(kMusic)) {
        if (decoSelection[kMusic] < 0) {
            record->flags |= kDecorationRandomMusic;
            record->background = -1;
            record->alternate = randomPicks[kMusic];
            // A draw that found nothing is stored as no music.
            if (record->alternate < -1) {
                record->alternate = -1;
                record->enabled = 0;
            } else {
                record->enabled = 1;
            }
        } else {
            record->flags = static_cast<uint8_t>(record->flags & ~kDecorationRandomMusic);
            record->background = static_cast<int16_t>(choiceValue(kMusic, decoSelection[kMusic]));
            record->alternate = -1;
            // The "no music" entry: stored as none, with the music off.
            record->enabled = record->background < -1 ? 0 : 1;
            // The switch is set from the raw value first, because this line removes the
            // difference: -2 gives enabled 0 and is then stored as -1.
            if (record->background < -1) record->background = -1;
        }
    }
    if (decorationShown(kVoices)) record->voicesOn = static_cast<uint8_t>(decoSelection[kVoices] ? 1 : 0);
    // One commit after all the fields, so the save holds them together.
    saveDataCommit();
}

// [SECTION] Page

int32_t PreGameSettingTask::shownDecorationValue(int kind) const
{
    // The mask keeps the array index in range even for a kind of -1, which then falls to the
    // default case.
    const int32_t selection = decoSelection[kind & 3];
    switch (kind) {
    case kBackground: {
        if (selection < 0) return -1;
        const int32_t id = choiceValue(kBackground, selection);
        // A built-in stage is shown by its position; a later one is shown by its id less 3.
        return selection < kBuiltInBackgrounds ? selection : id - 3;
    }
    case kSkin: return selection < 0 ? -1 : choiceValue(kSkin, selection);
    case kMusic: {
        if (selection < 0) return -1;
        const int32_t index = selection < choices.musicCount ? choices.musicIndex[selection] : -1;
        // An id without an entry in the music index table shows as 0.
        return index < 0 ? 0 : index;
    }
    case kVoices: return selection;
    default: return 0;
    }
}

void PreGameSettingTask::showOptionValue(int item)
{
    if (item < 0 || item >= 4) return;
    const int kind = decoKinds[item];
    if (kind < 0) return;
    // A downloadable entry without its icon cannot be shown: the choice falls back.
    if (kind == kBackground && decoSelection[kind] >= kBuiltInBackgrounds &&
        !loadContentIcon(kind, shownDecorationValue(kind)))
        decoSelection[kind] = -1;
    // A skin without its icon falls back to the first skin, whereas a stage falls back to random.
    // Both change the selection itself, not just the display.
    if (kind == kSkin && decoSelection[kind] >= kBuiltInSkins && !loadContentIcon(kind, shownDecorationValue(kind)))
        decoSelection[kind] = 0;
    optionItems[item].text.setVisibleText(true);
    optionItems[item].setValue(shownDecorationValue(kind));
}

void PreGameSettingTask::enterDecorationPage()
{
    // The page starts on the return button, so its selected mark is set below and the arrow stays
    // hidden until focusOptionCursor() moves to an item.
    cursor = kReturnItem;
    PreGameSetting::LayerControlOptionSet& set = optionSets[0];
    set.setVisible(true);
    set.playIn();
    refreshMemberScene(51);
    set.setStyle(-1);
    set.text.showMessage(0, 19);
    refreshMemberScene(51);
    // The panel is visible only while it is laid out here; showDecorationPage() shows it for use.
    set.setVisible(false);
    for (int n = 0; n < 4; ++n) {
        PreGameSetting::LayerControlOptionItem& item = optionItems[n];
        item.setVisible(true);
        char cast[32];
        std::snprintf(cast, sizeof cast, "pos_picset_set%d", n + 1);
        float x, y;
        // The places come from the second option set, while the first one is the panel that shows
        // the pictures and the text. The cast names count from 1.
        optionSets[1].castAt(cast, &x, &y);
        item.moveTo(x, y);
        item.kind = decoKinds[n];
        item.setCastPattern("set_name", item.kind);
        if (item.kind == kBackground) item.text.showMessage(6, 0);
        else if (item.kind == kSkin) item.text.showMessage(7, 0);
        else item.text.showMessage(0, 3);
        if (item.kind < 0) {
            item.play("style_not");
            item.text.setVisibleText(false);
        } else {
            item.play("style_exist_off", true);
            item.text.setVisibleText(true);
        }
    }
    float x, y;
    optionSets[1].castAt("pos_gamepicset_btn", &x, &y);
    gameButtons[0].setVisible(true);
    gameButtons[0].moveTo(x, y);
    gameButtons[0].selected = 1;
    gameButtons[0].playIn();
    gameArrow.setVisible(false);
    if (buttonGuide) buttonGuide->setGuide(27);
}

void PreGameSettingTask::showDecorationPage()
{
    readDecoration();
    optionSets[0].setVisible(true);
    optionSets[0].playIn();
    for (int n = 0; n < 4; ++n) {
        optionItems[n].playIn();
        showOptionValue(n);
    }
    // Taken after showOptionValue(), which may have replaced a selection, so such a fallback does
    // not count as the player's change when the page is confirmed.
    for (int k = 0; k < 4; ++k) decoAtEntry[k] = decoSelection[k];
}

// Moves the selection of one slot and redraws it. Direction 0 comes from focusOptionCursor() and
// redraws the panel's picture for the item without a step.
void PreGameSettingTask::stepDecoration(int item, int direction)
{
    const int kind = decoKinds[item];
    if (kind < 0) return;
    int32_t& selection = decoSelection[kind];
    PreGameSetting::LayerControlOptionSet& set = optionSets[0];
    if (kind == kBackground || kind == kSkin) {
        const int count = kind == kBackground ? choices.backgroundCount : choices.skinCount;
        const int builtIn = kind == kBackground ? kBuiltInBackgrounds : kBuiltInSkins;
        const int32_t start = selection;
        for (int turn = 0; turn <= count + 1; ++turn) {
            // The positions form a ring with random at -1. With 15 skins, right from 14 gives 15
            // and so -1, and left from -1 gives -2 and so 14. With 18 skins and no icons, left
            // from -1 passes 17, 16 and 15 and stops at 14.
            selection += direction;
            if (selection >= count) selection = -1;
            else if (selection < -1) selection = count - 1;
            // Downloadable entries need their icon; without it the step goes on.
            if (selection < builtIn || loadContentIcon(kind, shownDecorationValue(kind)) || direction == 0) break;
            // Ends the search when it has come round to where it began.
            if (selection == start) break;
        }
        if (kind == kBackground) {
            set.setCastVisible("pic_bg", true);
            set.setCastPattern("pic_bg", selection < 0 || selection >= builtIn ? kRandomIcon : selection);
        } else {
            set.setCastVisible("skin_nb", true);
            set.setCastPattern("skin_nb", selection < 0 || selection >= builtIn ? kRandomSkinPattern
                                                                                : choiceValue(kSkin, selection));
        }
    } else if (kind == kMusic) {
        selection += direction;
        if (selection >= choices.musicCount) selection = -1;
        else if (selection < -1) selection = choices.musicCount - 1;
    } else if (direction != 0) {
        // Voices have two states, so left and right both toggle them.
        selection = selection ? 0 : 1;
    }
    optionItems[item].secondTextVisible = 0;
    optionItems[item].text.setVisibleText(true);
    optionItems[item].setValue(shownDecorationValue(kind));
}

// Called after the cursor has moved, with the slot it left: the old item or the button loses its
// highlight, then the new one gains it.
void PreGameSettingTask::focusOptionCursor(int from)
{
    if (from >= 0 && from < 4) optionItems[from].play("style_exist_off", true);
    else gameButtons[0].deselect();
    if (cursor >= 0 && cursor < 4) {
        optionItems[cursor].play("style_exist_on", true);
        char cast[32];
        std::snprintf(cast, sizeof cast, "pos_picset_set%d", cursor + 1);
        float x, y;
        optionSets[1].castAt(cast, &x, &y);
        gameArrow.moveTo(x, y);
        // The arrow plays its entrance only when coming from the button; between items it is just
        // moved.
        if (from == kReturnItem) {
            gameArrow.setVisible(true);
            gameArrow.playIn();
        }
        // The panel has a style for each of stage, skin and music; voices share the one for music.
        optionSets[0].setStyle(decoKinds[cursor] >= 3 ? 2 : decoKinds[cursor]);
        optionSets[0].text.showMessage(5, decoKinds[cursor]);
        stepDecoration(cursor, 0);
    } else {
        gameButtons[0].select();
        // An arrow that is already leaving or hidden is not sent out again.
        if (gameArrow.state != PreGameSetting::LayerControlArrow::kArrowOut && gameArrow.shown()) gameArrow.playOut();
        optionSets[0].setStyle(-1);
        optionSets[0].text.showMessage(0, 19);
    }
    playSe(kSeMove);
}

void PreGameSettingTask::runDecorationPage()
{
    const Input::InputPlayerState& in = menuInput();
    const int old = cursor;
    if (in.repeat & (kUp | kDown)) {
        const bool up = (in.repeat & kUp) != 0;
        int next = cursor;
        // Slots without a kind are passed over and the button is a stop in any case. With kinds in
        // slots 0 and 1 only, down from 1 passes 2 and 3 and lands on 4.
        for (int turn = 0; turn < 5; ++turn) {
            if (up) next = next == 0 ? kReturnItem : next - 1;
            else next = next == kReturnItem ? 0 : next + 1;
            if (next == kReturnItem || decoKinds[next] >= 0) break;
        }
        if (cursor == kReturnItem && next != kReturnItem && commonPlayer) {
            // The panel's position animation is complete before the first item shows.
            commonPlayer->setPicsetToEnd();
            refreshMemberScene(51);
        }
        cursor = static_cast<int8_t>(next);
    } else if (cursor >= 0 && cursor < 4 && (in.repeat & (kLeft | kRight))) {
        const bool right = (in.repeat & kRight) != 0;
        gameArrow.pressAnimation(right ? "press_r" : "press_l", right ? 2 : 3);
        playSe(kSeMove);
        stepDecoration(cursor, right ? 1 : -1);
    }
    if (cursor != old) focusOptionCursor(old);

    const bool onReturn = cursor == kReturnItem;
    // On an item, deciding does not confirm the page. It previews the selected music, does nothing
    // for the other kinds, and ends the frame's handling.
    if ((in.trigger & kDecide) && !onReturn) {
        if (decoKinds[cursor] == kMusic) playMusicPreview(choiceValue(kMusic, decoSelection[kMusic]));
        return;
    }
    // Start confirms from any place, the decide key only on the return button.
    if ((in.trigger & kStart) || ((in.trigger & kDecide) && onReturn)) {
        gameButtons[0].press();
        bool changed = false;
        for (int kind = 0; kind < 4; ++kind) {
            // Only a kind that differs from its value at entry is applied. Random left as random
            // therefore keeps its old draw, and the stage and music are not started anew.
            if (decoSelection[kind] == decoAtEntry[kind]) continue;
            changed = true;
            if (kind == kBackground) {
                // The draw is made on confirming, not while stepping past the random entry. It
                // goes into randomPicks, from which the background is changed now and the record
                // is written afterwards.
                if (decoSelection[kind] < 0) randomPicks[kBackground] = randomBackground();
                const int32_t id = decoSelection[kind] < 0 ? randomPicks[kBackground] : choiceValue(kind, decoSelection[kind]);
                if (background) background->change(id);
            } else if (kind == kSkin) {
                if (decoSelection[kind] < 0 && choices.skinCount > 0)
                    randomPicks[kSkin] = choices.skins[randNext(choices.skinCount)];
            } else if (kind == kMusic) {
                if (decoSelection[kind] < 0) randomPicks[kMusic] = randomMusic();
                playMusicPreview(decoSelection[kind] < 0 ? randomPicks[kMusic] : choiceValue(kind, decoSelection[kind]));
            }
        }
        // Must follow the loop, since it stores the draws made there.
        if (changed) writeDecoration();
        if (IStats* stats = statsService()) stats->countEvent(playerTable.entries[0].userId, "DekoSetting");
        frames = 10;
        state = kPageOutWait;
        playSe(kSeDecide);
        return;
    }
    if ((in.trigger & kBack) || leaving) {
        // The page's changes are dropped; the music of the page's start plays again.
        const int32_t atEntry = decoAtEntry[kMusic];
        // New draws are made only on confirming, so randomPicks still holds the track read at
        // entry. The record was not touched, and readDecoration() restores the selections when the
        // page is shown again.
        playMusicPreview(atEntry < 0 ? randomPicks[kMusic] : choiceValue(kMusic, atEntry));
        state = kPageOutWait;
        playSe(kSeBack);
    }
}

void PreGameSettingTask::leaveDecorationPage()
{
    optionSets[0].playOut();
    for (PreGameSetting::LayerControlOptionItem& item : optionItems) item.playOut();
    gameButtons[0].playOut();
    gameArrow.playOut();
    // Back on the return button's position, the same one enterDecorationPage() starts from.
    cursor = 4;
}
