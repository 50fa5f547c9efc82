// The character select screen's resources, its table of 57 layers and the binding of its
// layer controls.

#include <cstdio>

#include "graphic/Fade.h"
#include "graphic/Flitmark/Layer.h"
#include "graphic/FlitmarkScenePlayer.h"
#include "graphic/ResFlitmarkProject.h"
#include "online/MatchSettings.h"
#include "menu/ButtonGuide.h"
#include "menu/LayoutHolder.h"
#include "runtime/FileArchive.h"
#include "runtime/PlayerTable.h"
#include "runtime/SoundSystemXAudio2.h"
#include "setup/CharacterSelect.h"
#include "setup/SetupLayout.h"

using CharaSelect::layerCastPosition;
using CharaSelect::moveLayerCast;
using CharaSelect::playLayerAnimation;
using CharaSelect::setLayerCastFrame;

namespace {

constexpr uint8_t kIconDrawLayer = 89;
constexpr uint8_t kLayoutDrawLayer = 90;
constexpr int32_t kMenuMusic = 2;  // the menus' music, on through the setup screens

// The layers of the table: a name found in the icon or the layout scene, and for the
// per-player ones seven copies that follow it.
struct LayerRow {
    int index;
    const char* name;  // null: the title of the layout kind
    bool icon;
    bool perPlayer;
};
constexpr LayerRow kLayerRows[] = {
    {0, "teamselecct_bg", true, false},  {1, "pos_team_cursor", true, false},  {2, "team_cursor_icon", true, true},
    {10, "arrow", true, true},           {18, "chara_icon", true, false},      {19, "pos_chara_cursor", true, false},
    {20, "chara_cursor", true, true},    {28, "chara_cursor_p", true, true},   {36, nullptr, false, false},
    {37, "message_window", false, false}, {38, "chara_info", false, false},    {39, "mark_ok", false, true},
    {47, "time", true, false},           {49, "control_select", false, true},
};

// A project from member 0 (textures member 1) of an archive and a player of its scene on a
// draw layer; both stay null when the archive does not open.
void loadProject(TaskBase* owner, const char* archive, const char* scene, uint8_t drawLayer,
                 ResFlitmarkProject** project, FlitmarkScenePlayer** player)
{
    const uint32_t handle = fileOpenArchive(archive, 0, true);
    if (handle == kArchiveHandleNone) return;
    *project = new ResFlitmarkProject(owner, handle, 0, 1);
    fileCloseArchive(handle);
    *player = new FlitmarkScenePlayer(owner, *project, scene);
    (*player)->playerFlags &= static_cast<uint16_t>(~playerflag::kNoUpdateOnEnqueue);
    (*player)->setVisible(true);
    (*player)->layer = drawLayer;
    (*player)->mode = 0;
}

} // namespace

void CharacterSelect::loadResources()
{
    loadProject(this, "menu/charaselect_icon.narc", "charaselect_icon", kIconDrawLayer, &iconProject, &iconPlayer);
    const SetupLayout& layout = setupLayout(layoutKind);
    loadProject(this, layout.selectArchive, layout.selectScene, kLayoutDrawLayer, &layoutProject, &layoutPlayer);

    gfxSetClearColor555(0, 0x7FFF);
    background = new LayoutHolder();
    static const LayoutDesc kBackground = {1, "common/menu_bg.narc", nullptr, 0, 1, {0, 0}, nullptr};
    background->createFromFiles(this, 2, &kBackground);

    const bool network = isNetworkMatch();
    buttonGuide = ButtonGuide::create(this, 0);
    if (buttonGuide) {
        if (layoutKind == 0 || network) {
            buttonGuide->hideControllerPanels();
        } else {
            int signedIn = 0;
            for (int n = 0; n < PlayerTable::kEntries && n < playerTable.count; ++n)
                if (playerTable.entries[n].userId != 0 && playerTable.entries[n].registrationState != 4) ++signedIn;
            const uint8_t bits = static_cast<uint8_t>(((1u << signedIn) - 1u) << 1);
            if (buttonGuide->pendingMaskMode) buttonGuide->pendingMask |= bits;
            else buttonGuide->shownMask |= bits;
            buttonGuide->updateControllerPanels();
        }
        buttonGuide->setDelegateMode(1);
        buttonGuide->setActiveUserHighlight(0);
        buttonGuide->hideChangeButton();
    }
    if (layoutKind == 0) text.message.load(this, "vost/text/charatext/charatext");
    soundLoadSeGroup(1);
    soundLoadSeGroup(2);
    // Coming from another music (a match, a sound test) the voices of that screen go with it.
    if (soundSystem && soundSystem->streams[0].preparedId != kMenuMusic) {
        soundSystem->stopAllVoices();
        soundSystem->unloadVoiceBanks();
    }
    soundPlayBgm(kMenuMusic);
}

void CharacterSelect::buildLayers()
{
    for (const LayerRow& row : kLayerRows) {
        FlitmarkScenePlayer* player = row.icon ? iconPlayer : layoutPlayer;
        if (!player) continue;
        const char* name = row.name ? row.name : setupLayout(layoutKind).selectTitle;
        // The description window belongs to the one-player layout only.
        if (row.index == 37 && layoutKind != 0) continue;
        Flitmark::LayerHandle& first = layers[row.index];
        first = player->findLayer(name);
        if (!first) continue;
        first->setHidden(true);
        if (!row.perPlayer) continue;
        for (int n = 1; n < kSlots; ++n) {
            layers[row.index + n] = player->insertLayerCopy(first);
            if (layers[row.index + n]) layers[row.index + n]->setHidden(true);
        }
    }

    title.setLayer(&layers[36]);
    teamBg.setLayer(&layers[0]);
    timer.setLayer(&layers[47]);
    for (int n = 0; n < kSlots; ++n) {
        cursors[n].setLayer(&layers[20 + n]);
        cursors[n].label = &layers[28 + n];
        okMarks[n].setLayer(&layers[39 + n]);
        controlSelects[n].setLayer(&layers[49 + n]);
        teamCursors[n].setLayer(&layers[2 + n]);
        teamCursors[n].arrows = &layers[10 + n];
    }
    icon.setLayer(&layers[18]);
    info.setLayer(&layers[38]);
    text.setLayer(&layers[37]);
    icon.setHidden(0);
    info.setHidden(0);

    const bool wide = layoutKind >= 2;
    icon.play(wide ? "pos_4p" : "pos_1_2p");
    icon.holdThen(CharaSelect::IconState::Loop);
    info.layoutKind = layoutKind;
    info.play(layoutKind == 0 ? "pos_1p" : layoutKind == 1 ? "pos_2p" : "pos_4p");
    if (layers[19]) layers[19]->setHidden(false);
    playLayerAnimation(&layers[19], wide ? "pos_4p" : "pos_1_2p");

    for (int cell = 0; cell < kCells; ++cell) {
        if (characters[cell].enabled) icon.enabled |= 1u << cell;
        icon.setLock(cell, characters[cell].locked != 0);
    }
    int ordinal = 1;
    for (int n = 0; n < kSlots; ++n) buildSlot(n, &ordinal);

    if (layers[19]) layers[19]->setHidden(false);
    timer.setHidden(1);
    inputEnabled = 0;
    setGuideMode(1);
}

void CharacterSelect::buildSlot(int n, int* ordinal)
{
    const int count = playerCount();
    MatchEntry entry;
    readEntry(n, &entry);
    if (n < count) {
        info.setPanelHidden(n, false);
        if (layoutKind != 0) {
            int32_t frame = 0;
            if (isComputerSlot(n)) frame = (*ordinal)++ + 1;
            else if (n == localSlot() && hasComputer && !severalHumans) frame = 1;
            info.setCastFrame(n, "player", frame);
        }
        // A person's key layout stays out of view until chosen; a computer's panel keeps the
        // text the layout gives it.
        if (!isComputerSlot(n) && !isNetworkMatch()) {
            info.setCastFrame(n, "control_txt", n == localSlot() ? keyLayoutFromProfile() : 0);
            info.setCastShown(n, "control_txt", false);
        }
        if (!useRoster) {
            const bool hideNames = !isOnline() && !severalHumans && (hasComputer || layoutKind == 0);
            if (hideNames) {
                info.hideName(n);
            } else {
                info.showName(this, n, entry.name);
                if (layoutKind == 1) showRatings();
            }
        }
    } else {
        const int rosterComputers = useRoster ? matchRoster.computerCount : 0;
        if (useRoster && n < count + rosterComputers) {
            info.setCastFrame(n, "player", (*ordinal)++ + 1);
        } else {
            info.setCastShown(n, "player", false);
            if (layoutKind == 3) {
                char style[24];
                std::snprintf(style, sizeof style, "style_%dp", n + 1);
                info.play(style);
                // Each absent seat's look is put on at once: the next seat's style replaces
                // this one as the layer's animation before any frame would apply it.
                if (layoutPlayer) {
                    const float step = layoutPlayer->frameStep;
                    layoutPlayer->frameStep = 0.0f;
                    layoutPlayer->updateScene();
                    layoutPlayer->frameStep = step;
                }
            }
        }
        if (layoutKind != 0 && layoutKind != 3) info.setCastShown(n, "bg", false);
        info.setPanelHidden(n, true);
        info.absentMask = static_cast<uint8_t>(info.absentMask | (1u << n));
    }
    okMarks[n].setHidden(1);
    setPlayerStep(n, kPlayerChoose);
    cursors[n].setHidden(0);
    char label[16];
    std::snprintf(label, sizeof label, "%dp", n + 1);
    if (cursors[n].label && *cursors[n].label) (*cursors[n].label)->setHidden(false);
    cursors[n].setState(CharaSelect::CursorState::LabelHold);
    cursors[n].pending = CharaSelect::CursorState::Active;
    playLayerAnimation(cursors[n].label, label);
    cursors[n].setPosition(2000.0f, 0.0f);
    teamCursors[n].setHidden(0);
    teamCursors[n].setState(CharaSelect::TeamCursorState::Hold);
    teamCursors[n].pending = CharaSelect::TeamCursorState::Active;
    teamCursors[n].play(label);
    teamCursors[n].setPosition(2000.0f, 0.0f);
}

void CharacterSelect::showRatings()
{
    // Each panel shows the rating its entry carries: the match setup puts there the rating
    // of the rule being played (classic or Blaze), for the remote player from its profile.
    MatchEntry first, second;
    readEntry(0, &first);
    readEntry(1, &second);
    info.bindRankTexts(this);
    info.setRatings(first.rating, second.rating);
}
