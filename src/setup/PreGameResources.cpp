// The pre-game settings screen's resources, its table of 67 member controls and the binding
// of the controls to the layers of its two layouts.

#include <cstdio>

#include "graphic/Flitmark/Cast.h"
#include "graphic/Flitmark/Layer.h"
#include "graphic/Flitmark/Transform.h"
#include "graphic/FlitmarkScenePlayer.h"
#include "graphic/ResFlitmarkProject.h"
#include "graphic/ResTex.h"
#include "graphic/ResText.h"
#include "online/MatchSettings.h"
#include "menu/ButtonGuide.h"
#include "runtime/FileArchive.h"
#include "setup/PreGameSettingTask.h"
#include "setup/SetupLayout.h"

namespace {

// The common scene draws on 90, the layout scene on 94 and the player panel's name texts on 92, so
// the names sit between the two scenes. Changing one value means checking the other two.
constexpr uint8_t kCommonDrawLayer = 90;
constexpr uint8_t kLayoutDrawLayer = 94;
// Limit for an entry's character number: 0 to 23 may index the icon archive and the character
// patterns, and anything else is skipped.
constexpr int kCharacters = 24;
// Highest pattern used for the "player" cast. Computers take their ordinal plus one, so the first
// gets 2, the seventh gets 8, and an eighth would be held at 8 too.
constexpr int kMaxLabel = 8;

constexpr const char* kTextBase = "vost/text/setup/setup";

// A row gets its layer in one of two ways: by looking up `layer` in the scene, or, when `parent`
// is set, by copying the layer already bound to that row. `layer` is null in the second case.
struct MemberRow {
    int32_t scene;  // 0 common, 1 layout, -1 no member
    const char* layer;
    int32_t parent;  // row whose layer is copied; -1 none
};
// Row numbers must match the order of the table in buildMemberTable, since both are indexed by the
// same number. A parent has to stand before its copies, because bindLayouts walks the rows upwards
// and copies from what it has already bound; rows 7 to 10, for example, copy row 6.
constexpr MemberRow kMemberRows[PreGameSettingTask::kMembers] = {
    {0, "top_btn_start", -1},     {0, "top_btn_handset", -1},  {0, "top_btn_gameset", -1},
    {0, "top_btn_reset", -1},     {0, "top_btn_picset", -1},   {0, "pos_top", -1},
    {0, "top_set", -1},           {0, nullptr, 6},             {0, nullptr, 6},
    {0, nullptr, 6},              {0, nullptr, 6},             {0, "top_set_arrow", -1},
    {0, "top_arrow_l", -1},       {0, "top_set_text", -1},     {0, "top_new_rule", -1},
    {0, "pos_handset", -1},       {0, "handset_1p_2p", -1},    {0, nullptr, 16},
    {0, "handset_2p_3p_4p", -1},  {0, nullptr, 18},            {0, "handset_left_8p", -1},
    {0, nullptr, 20},             {0, "handset_right_8p", -1}, {0, nullptr, 22},
    {0, nullptr, 20},             {0, nullptr, 20},            {0, nullptr, 22},
    {0, nullptr, 22},             {0, "handset_arrow", -1},    {0, nullptr, 28},
    {0, nullptr, 28},             {0, nullptr, 28},            {0, "handset_arrow_8p", -1},
    {0, nullptr, 32},             {0, nullptr, 32},            {0, nullptr, 32},
    {0, nullptr, 32},             {0, nullptr, 32},            {0, nullptr, 32},
    {0, nullptr, 32},             {0, "mark_ok", -1},          {0, "pos_gameset", -1},
    {0, "pos_gameset", -1},       {0, "gameset_set", -1},      {0, nullptr, 43},
    {0, nullptr, 43},             {0, nullptr, 43},            {0, nullptr, 43},
    {0, "gamepicset_arrow", -1},  {0, "gamepicset_btn", -1},   {0, "gameset_btn_reset", -1},
    {0, "pos_picset", -1},        {0, "pos_picset", -1},       {0, "picset_set", -1},
    {0, nullptr, 53},             {0, nullptr, 53},            {0, nullptr, 53},
    {-1, nullptr, -1},            {1, "chara_info", -1},       {1, "mark_ok", -1},
    {1, nullptr, 59},             {1, nullptr, 59},            {1, nullptr, 59},
    {1, nullptr, 59},             {1, nullptr, 59},            {1, nullptr, 59},
    {1, nullptr, 59},
};

// A project from member 0 (textures member 1) of an archive; null when it does not open.
ResFlitmarkProject* loadProject(TaskBase* owner, const char* archive)
{
    // The archive handle is held only while the project is constructed and closed straight
    // afterwards, so nothing here keeps it open for later reads. A failed open returns before
    // there is anything to close.
    const uint32_t handle = fileOpenArchive(archive, 0, true);
    if (handle == kArchiveHandleNone) return nullptr;
    auto* project = new ResFlitmarkProject(owner, handle, 0, 1);
    fileCloseArchive(handle);
    return project;
}

// Passes a missing project on as a null player, so a failed load shows up later as unbound layers
// rather than as an error here. Callers have to test the result.
FlitmarkScenePlayer* playScene(TaskBase* owner, ResFlitmarkProject* project, const char* scene, uint8_t drawLayer)
{
    if (!project) return nullptr;
    auto* player = new FlitmarkScenePlayer(owner, project, scene);
    player->playerFlags &= static_cast<uint16_t>(~playerflag::kNoUpdateOnEnqueue);
    player->setVisible(true);
    player->layer = drawLayer;
    player->mode = 0;
    return player;
}

} // namespace

// Lays the member controls out in the row order of kMemberRows. It has to run after layoutKind is
// set, because the two-player layout swaps two entries, and before bindLayouts, which reads
// `members`.
void PreGameSettingTask::buildMemberTable()
{
    PreGameSetting::LayerControlBase* table[kMembers] = {
        &mainButtons[0], &mainButtons[1], &mainButtons[2], &mainButtons[3], &mainButtons[4], &mainSet,
        &mainItems[0], &mainItems[1], &mainItems[2], &mainItems[3], &mainItems[4], &mainArrow, &upArrow,
        &mainSetText, &newRule, &handiSet, &balloons[0][0], &balloons[0][1], &balloons[0][2], &balloons[0][3],
        &balloons[1][0], &balloons[1][1], &balloons[1][2], &balloons[1][3], &balloons[1][4], &balloons[1][5],
        &balloons[1][6], &balloons[1][7], &handiArrows[0][0], &handiArrows[0][1], &handiArrows[0][2],
        &handiArrows[0][3], &handiArrows[1][0], &handiArrows[1][1], &handiArrows[1][2], &handiArrows[1][3],
        &handiArrows[1][4], &handiArrows[1][5], &handiArrows[1][6], &handiArrows[1][7], &commonOk, &gameSets[0],
        &gameSets[1], &gameItems[0], &gameItems[1], &gameItems[2], &gameItems[3], &gameItems[4], &gameArrow,
        &gameButtons[0], &gameButtons[1], &optionSets[0], &optionSets[1], &optionItems[0], &optionItems[1],
        &optionItems[2], &optionItems[3], nullptr, &playerInfo, &okMarks[0], &okMarks[1], &okMarks[2],
        &okMarks[3], &okMarks[4], &okMarks[5], &okMarks[6], &okMarks[7],
    };
    // In the two-player layout the second player's balloon is the one of the right side.
    if (layoutKind == 1) {
        // Row 17 is a copy of "handset_1p_2p" and row 18 is "handset_2p_3p_4p". Swapping the two
        // pointers gives balloons[0][1] the layer of row 18 while the rows themselves stay as they
        // are.
        table[17] = &balloons[0][2];
        table[18] = &balloons[0][1];
    }
    for (int n = 0; n < kMembers; ++n) members[n] = table[n];
}

// Applies what was just set on a member's scene without letting time pass: the scene is updated
// once with a frame step of zero and the old step is put back. The whole scene of that row is
// updated, not just the one layer.
void PreGameSettingTask::refreshMemberScene(int row)
{
    if (row < 0 || row >= kMembers || !members[row]) return;
    FlitmarkScenePlayer* player = kMemberRows[row].scene == 0 ? commonPlayer : kMemberRows[row].scene == 1 ? layoutPlayer : nullptr;
    if (!player) return;
    const float step = player->frameStep;
    player->frameStep = 0.0f;
    player->updateScene();
    player->frameStep = step;
}

// Loads what bindLayouts later needs: the two projects, the character icons, the text table with
// its fonts, and the button guide. Projects and icons may fail to open, which leaves them unset
// and is tested where they are used.
void PreGameSettingTask::loadResources()
{
    const SetupLayout& layout = setupLayout(layoutKind);
    commonProject = loadProject(this, "menu/pregame_cmn.narc");
    layoutProject = loadProject(this, layout.settingArchive);

    const uint32_t icons = fileOpenArchive(layout.settingIcons, 0, true);
    if (icons != kArchiveHandleNone) {
        MatchEntry entry;
        for (int n = 0; n < playerCount(); ++n) {
            // A player whose entry cannot be read or whose character is out of range simply gets
            // no icon; bindPlayer tests the pointer before using it.
            if (!readEntry(n, &entry) || entry.character < 0 || entry.character >= kCharacters) continue;
            characterIcons[n] = ResTex::ResTexFromArchive(this, icons, entry.character, 3);
        }
        fileCloseArchive(icons);
    }

    // The second game set and the second option set are left out, so they get no text managers
    // here. The game page uses gameSets[1] only to read cast positions.
    PreGameSetting::LayerControlTextBase* texts[] = {&mainSetText, &gameSets[0], &optionSets[0], &mainItems[0],
                                                     &mainItems[1], &mainItems[2], &mainItems[3], &mainItems[4],
                                                     &gameItems[0], &gameItems[1], &gameItems[2], &gameItems[3],
                                                     &gameItems[4]};
    setupText = new ResText(this);
    char tableName[128];
    // Gives "vost/text/setup/setupJapanese.mtx"; the font archives below become
    // "vost/text/setup/setup_F0Japanese.narc" and the same with F1.
    std::snprintf(tableName, sizeof tableName, "%s%s.mtx", kTextBase, "Japanese");
    setupText->load(tableName);
    char fontNames[2][128];
    for (int f = 0; f < 2; ++f) std::snprintf(fontNames[f], sizeof fontNames[f], "%s_F%d%s.narc", kTextBase, f, "Japanese");
    for (PreGameSetting::LayerControlTextBase* text : texts) {
        // The managers have to exist before setFont can hand them a font and the shared table.
        text->createText(this);
        for (int f = 0; f < 2; ++f) text->text.setFont(f, fontNames[f], setupText);
    }
    // Option items do not derive from LayerControlTextBase, so they cannot go through the list
    // above and have their texts set up here.
    for (PreGameSetting::LayerControlOptionItem& item : optionItems) {
        item.text.createManagers(this);
        item.secondText.createManagers(this);
        for (int f = 0; f < 2; ++f) item.text.setFont(f, fontNames[f], setupText);
        item.text.setVisibleText(true);
    }
    playerInfo.owner = this;

    buttonGuide = ButtonGuide::create(this, 0);
    if (buttonGuide) {
        buttonGuide->hideControllerPanels();
        buttonGuide->setWhiteBoxVisible(0);
        buttonGuide->setGuide(27);
        buttonGuide->setDelegateMode(0);
    }
    loadDecoration();
}

// Starts both scenes, gives each member its layer in a hidden state, then fills the player panel
// and the main set. loadResources and buildMemberTable must have run, since the projects and
// `members` are read here.
void PreGameSettingTask::bindLayouts()
{
    const SetupLayout& layout = setupLayout(layoutKind);
    commonPlayer = playScene(this, commonProject, "gamesetting_cmn", kCommonDrawLayer);
    layoutPlayer = playScene(this, layoutProject, layout.settingScene, kLayoutDrawLayer);
    // The bar's own band for this screen; its full white box stays hidden, so the stage shows
    // down to the bottom edge. The band's corners are laid out afresh at the guide's next
    // update, wherever it was drawn before.
    if (buttonGuide && buttonGuide->scenePlayer) {
        const Flitmark::LayerHandle band = buttonGuide->scenePlayer->findLayer("white_box_gameset");
        if (band) {
            band->setHidden(false);
            if (const Flitmark::CastHandle box = band->findCast("pos_white_box_gameset"))
                box->setTransformStale(Flitmark::stale::kCellPositions);
        }
    }

    // Seats per layout: 2 for layouts 0 and 1, 4 for layout 2 and 8 for layout 3. The mask keeps
    // the index inside the four entries.
    static constexpr uint8_t kSeats[4] = {2, 2, 4, 8};
    playerInfo.layoutKind = layoutKind;
    playerInfo.seats = kSeats[layoutKind & 3];
    // Handles by row, kept so that later rows can copy them. A row whose layer is not found stays
    // empty, and so do its copies.
    Flitmark::LayerHandle bound[kMembers];
    for (int row = 0; row < kMembers; ++row) {
        PreGameSetting::LayerControlBase* member = members[row];
        const MemberRow& r = kMemberRows[row];
        if (!member || r.scene < 0) continue;
        FlitmarkScenePlayer* player = r.scene == 0 ? commonPlayer : layoutPlayer;
        if (player) {
            if (r.parent >= 0) {
                if (bound[r.parent]) bound[row] = player->insertLayerCopy(bound[r.parent]);
            } else {
                bound[row] = player->findLayer(r.layer);
            }
        }
        // Called even with an empty handle, which turns the member's operations into no-ops. The
        // layer has to be set first, so that hiding and the zero user value reach it; each page
        // shows its own members later.
        member->setLayer(bound[row]);
        member->setVisible(false);
        member->setUserValue(0);
    }
    for (SystemTextControl& name : playerInfo.nameTexts) name.drawLayer = PreGameSetting::LayerControlPlayerInfo::kNameDrawLayer;

    // Counts computers across the calls of bindPlayer and goes on counting in the roster loop
    // below, so the labels run on without a gap or a repeat until they reach the limit.
    int ordinal = 0;
    for (int n = 0; n < kPlayers; ++n) bindPlayer(n, &ordinal);
    if (useRoster) {
        playerInfo.setVisible(true);
        const int entrants = matchRoster.entrantCount > kPlayers ? kPlayers : matchRoster.entrantCount;
        // bindPlayer has hidden the slots from playerCount() on; the ones that belong to roster
        // entrants are shown again. If one computer was counted before, the first extra entrant
        // has ordinal 2 and gets pattern 3.
        for (int n = playerCount(); n < kPlayers; ++n) {
            char animation[16];
            if (n < entrants) {
                playerInfo.setSlotVisible(n, true);
                ++ordinal;
                playerInfo.setPlayerCastPattern(n, "player", ordinal + 1 > kMaxLabel ? kMaxLabel : ordinal + 1);
                // No match entry is read for these entrants, so there is no level or character to
                // show.
                playerInfo.setLevelVisible(n, false);
                playerInfo.setPlayerCastVisible(n, "chara", false);
                playerInfo.setPlayerCastVisible(n, "chara_name", false);
                std::snprintf(animation, sizeof animation, "on_%dp", n + 1);
            } else {
                std::snprintf(animation, sizeof animation, "off_%dp", n + 1);
            }
            // Only the eight-seat layout plays the slot animations. They share one layer, so the
            // scene is refreshed after each (row 58 is the player panel) to apply "on_5p", say,
            // before the next name replaces it.
            if (layoutKind == 3 && n < playerInfo.seats) playerInfo.play(animation);
            refreshMemberScene(58);
        }
    }
    mainSet.setVisible(true);
    mainSet.play(layoutKind == 0 ? "pos_top1p" : "pos_top2p_4p");
    const int32_t modeName = matchSettings.rule == 0 ? 1 : 0;
    mainSet.setCastPattern("mode_name", modeName);
    for (auto& side : balloons)
        for (PreGameSetting::LayerControlHandiBalloon& balloon : side) balloon.shared = 0;
    // The balloons marked here are the ones bound to "handset_2p_3p_4p" or its copy:
    // balloons[0][1] after the swap of the two-player layout, otherwise the entries of rows 18 and
    // 19.
    if (layoutKind == 1) balloons[0][1].shared = 1;
    if (layoutKind >= 2) balloons[0][2].shared = balloons[0][3].shared = 1;
    commonOk.setVisible(false);
    gameSets[0].setCastPattern("mode_name", modeName);
    optionSets[0].setCastPattern("mode_name", modeName);
    cursor = 0;
}

// Fills one slot of the player panel from its match entry and hides slots past the player count.
// `ordinal` is raised for a computer only, so the calls must come in slot order.
void PreGameSettingTask::bindPlayer(int n, int* ordinal)
{
    if (n >= playerCount()) {
        playerInfo.setSlotVisible(n, false);
        return;
    }
    MatchEntry entry;
    readEntry(n, &entry);
    if (n < playerInfo.seats && entry.character >= 0 && entry.character < kCharacters) {
        if (layoutKind == 3) playerInfo.setPlayerCastPattern(n, "chara", entry.character);
        playerInfo.setPlayerCastPattern(n, "chara_name", entry.character);
    }
    // Stays 0 for a human unless the layout is 0, or this is the local player facing computers as
    // the only human; those show label 1.
    int label = 0;
    if (isComputer(n)) {
        ++*ordinal;
        // The labels run to the seventh computer; later ones share the last.
        label = *ordinal + 1 > kMaxLabel ? kMaxLabel : *ordinal + 1;
    } else if ((n == localSlot() && hasComputer && !severalHumans) || layoutKind == 0) {
        label = 1;
    }
    playerInfo.setPlayerCastPattern(n, "player", label);
    playerInfo.setLevelVisible(n, true);
    playerInfo.setLevel(n, entry.slotFlags & kSlotKindMask);
    // With a roster the panel shows no teams, names or icon overrides, so the rest is skipped.
    if (useRoster) return;
    // Team 0 means no team and leaves the cast alone. Patterns count from zero, so team 1 shows
    // pattern 0.
    const int team = entryTeam(entry);
    if (team != 0 && layoutKind == 2) {
        playerInfo.setPlayerCastVisible(n, "team", true);
        playerInfo.setPlayerCastPattern(n, "team", team - 1);
    }
    // The panel has only four name texts, fewer than its eight players, so this check keeps the
    // index inside the arrays.
    if (n < PreGameSetting::LayerControlPlayerInfo::kNames) {
        const bool names = (!hasComputer && layoutKind != 0) || severalHumans;
        playerInfo.setUserNameVisible(n, names);
        if (names) playerInfo.showName(n, entry.name);
        else playerInfo.nameTexts[n].clear();
    }
    if (characterIcons[n] && layoutPlayer) layoutPlayer->setTextureOverride(n, characterIcons[n], false);
}
