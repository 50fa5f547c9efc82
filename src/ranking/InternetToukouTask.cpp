/*
 * Runs the screen that lists the player's local replays and lets one be posted or played.
 * stepState asks the radio manager for the replay headers, buildReplayList sorts them into
 * records, and playInOut brings the scene in. From then on moveCursor and showReplayDetails follow
 * the cursor while the state is idle. Animations report back through onPressFinished and popups
 * through onPopupClosed, and these start the next step. Sorted list positions are turned into the
 * manager's own indices through entryIds, so a request must never be given a cursor index
 * directly.
 */
#include "ranking/InternetToukouTask.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <utility>

#include "graphic/Flitmark/Layer.h"
#include "graphic/FlitmarkCastOps.h"
#include "graphic/FlitmarkScenePlayer.h"
#include "graphic/MessageManager.h"
#include "graphic/ResFlitmarkProject.h"
#include "graphic/ResText.h"
#include "graphic/TextWriter.h"
#include "lobby/LobbySceneParts.h"
#include "match/InGameScene.h"
#include "match/ReplayPlayer.h"
#include "menu/CursorTable.h"
#include "menu/InternetFlitmarkExt.h"
#include "menu/MenuText.h"
#include "menu/PopupController.h"
#include "menu/PopupFactory.h"
#include "menu/PopupLayer.h"
#include "online/MatchSettings.h"
#include "online/NetworkManager.h"
#include "online/NetworkRadioManager.h"
#include "online/Ranking_Win.h"
#include "online/ReplayListEntry.h"
#include "ranking/OnlineScreenRoutines.h"
#include "ranking/PlayerData.h"
#include "ranking/ReplayToukouData.h"
#include "ranking/ReplayToukouList.h"
#include "ranking/ToukouPopupMenu.h"
#include "runtime/Clock.h"
#include "runtime/ExtSaveDataUtility.h"
#include "runtime/Scene.h"
#include "runtime/SoundSystemXAudio2.h"

// The list position kept while a replay plays. These are globals because the task is destroyed by
// the scene change; the playback exit writes them, the next list restores them, and leaving with
// back resets both to 0.
int32_t savedListTop = 0;
int32_t savedListCursor = 0;

namespace {

constexpr const char* kToukouArchive = "internet/toukou.narc";
constexpr const char* kToukouScene = "toukou";
constexpr const char* kToukouPopupScene = "window03_popup";
constexpr const char* kToukouTextTable = "vost/text/network/networkJapanese.mtx";
constexpr uint8_t kToukouTextLayer = 20;
constexpr int32_t kToukouSeGroups = 2;
// The scene value that means no match could be set up; kPostLoadWait starts from it and goes back
// to idle if it is still there after the load.
constexpr int32_t kToukouNoScene = 29;
// Common popups of slots 1-5.
constexpr int32_t kToukouCommonPopups[] = {7, 5, 6, 18, 9};
constexpr int32_t kHelpRow = 0, kHelpIndex = 8;

// The header bytes the list reads.
constexpr size_t kFlagsWord = 12;
// Two bytes of year in host byte order, followed by four single bytes that dateKey reads as two
// decimal digits apiece.
constexpr size_t kYear = 32;
// Tested in the header byte at kFlagsWord. A clear bit makes the record new and shows its badge;
// playing the replay sets it.
constexpr uint8_t kWatchedBit = 1;

// Player logos of flagged players by the flagged players before them (rows) and the block.
constexpr int32_t kFlaggedLogos[3][4] = {{8, 9, 10, 12}, {8, 8, 11, 13}, {8, 8, 8, 14}};
// Indexed by the record's layout, in the same order as the columns of kDetailNames, so the two
// tables must change together. Layouts 1 and 2 both have two players and differ in their
// animation.
constexpr int32_t kLayoutPlayers[5] = {1, 2, 2, 3, 4};
constexpr const char* kDetailNames[2][5] = {{"in_1p", "in_2p", "in_2p_com", "in_3p", "in_4p"},
                                            {"on_1p", "on_2p", "on_2p_com", "on_3p", "on_4p"}};

// One item whose up and down lead to items the screen refuses: the cursor stays on "home"
// and each move reaches onCursorMoved.
constexpr CursorTableEntry kToukouEntries[] = {
    {"home", 1, 2, 3, 4, 1, 1, 0, 0, 29}, {"up", -1, -1, -1, -1, 0, 0, 0, 0, 29},
    {"down", -1, -1, -1, -1, 0, 0, 0, 0, 29}, {"left", -1, -1, -1, -1, 0, 0, 0, 0, 29},
    {"right", -1, -1, -1, -1, 0, 0, 0, 0, 29},
};
// The 5 must equal the number of entries above.
constexpr CursorTable kToukouTable = {kToukouEntries, 5};

// Kinds 1 and 5 share picture 1, and a kind without a picture falls back to 0.
int32_t playKindImage(int32_t kind) { return kind == 1 || kind == 5 ? 1 : kind == 2 ? 2 : kind == 3 ? 3 : 0; }

void toukouShow(const Flitmark::CastHandle& cast, bool shown)
{
    if (cast) cast->setHidden(shown ? 0u : 1u);
}

void toukouClear(MessageManager* manager)
{
    if (!manager) return;
    manager->setMessageText(nullptr, nullptr);
    if (TextWriter* writer = manager->writer()) writer->reset();
}

// The caller keeps the offset array for as long as it draws with this manager, because later text
// calls pass the same array again. The layer is set on the manager and again on its writer when
// there is one.
MessageManager* toukouText(TaskBase* owner, Flitmark::CastHandle cast, int32_t area, float offset[2])
{
    auto* manager = new MessageManager(owner, 1, 0);
    Flitmark::CastHandle font = cast;
    menuTextLoadFont(manager, font, area, -1);
    if (manager->table()) manager->table()->load(kToukouTextTable);
    manager->layer = kToukouTextLayer;
    if (TextWriter* writer = manager->writer()) writer->layer = kToukouTextLayer;
    menuCastBoxOffset(offset, cast);
    return manager;
}

} // namespace

// Packs the date into one decimal number so that a plain comparison orders two headers by time.
// Year 2014 followed by bytes 3, 5, 12 and 30 gives 201403051230. This holds as long as the four
// bytes stay below 100.
int64_t InternetToukouTask::dateKey(const uint8_t* header)
{
    // Copied out because the header is a plain byte pointer and need not be aligned for a 16-bit
    // read.
    uint16_t year = 0;
    std::memcpy(&year, header + kYear, sizeof year);
    return (((int64_t(year) * 100 + header[kYear + 2]) * 100 + header[kYear + 3]) * 100 + header[kYear + 4]) * 100 +
           header[kYear + 5];
}

// Unpacks bit fields of 7, 4, 5, 5 and 6 bits, highest first, and joins them as two-digit decimal
// groups. The fields 14, 3, 5, 12, 30 are the stamp 14887710 and give 1403051230. A top field of
// 127 would pass 12 billion, so the sum needs 64 bits.
int64_t InternetToukouTask::postingTimeNumber(uint32_t stamp)
{
    const auto field = [stamp](int shift, uint32_t mask) { return int64_t((stamp >> shift) & mask); };
    return (((field(20, 0x7F) * 100 + field(16, 0xF)) * 100 + field(11, 0x1F)) * 100 + field(6, 0x1F)) * 100 +
           field(0, 0x3F);
}

InternetToukouTask::InternetToukouTask(TaskBase* parent) : CommonPopupOwnerMenuTask(parent)
{
    setCursorTable(&kToukouTable);
    // Input is on from the start: a press while the list comes in is taken in state 1.
    guideCaption = 1;
    whiteBoxVisible = 1;

    lobbySceneLoad(this, kToukouArchive, kToukouScene);
    layerCache = new InternetFlitmarkExt(3);
    layerCache->addList(scenePlayer, "list", kRows, nullptr);
    layerCache->addList(scenePlayer, "new", kRows, nullptr);
    layerCache->addList(scenePlayer, "player", kPlayers, nullptr);
    // Rows are positioned from the anchors pos_list0, pos_list1 and so on in this layer. If it or
    // a row is missing, that row stays where its own layer puts it.
    Flitmark::LayerHandle offsets = layer("list_offset");
    for (int32_t r = 0; r < kRows; ++r) {
        Flitmark::LayerHandle row = layerCache->getLayer("list", r);
        Flitmark::LayerHandle badge = layerCache->getLayer("new", r);
        if (row && offsets) {
            char name[16];
            std::snprintf(name, sizeof name, "pos_list%d", static_cast<int>(r));
            float position[2];
            popupCastWorldPosition(offsets->findCast(name), position);
            flitSetCastTransform(row->findCast("null_list_offset"), position, nullptr);
            // The row has just been moved, so the scene is updated before the badge anchor inside
            // it is read; otherwise the badge would be placed from the row's old position.
            if (scenePlayer) scenePlayer->updateScene();
            if (badge) {
                popupCastWorldPosition(row->findCast("pos_new_list"), position);
                flitSetCastTransform(badge->findCast("new_offset"), position, nullptr);
            }
        }
        // Badges stay hidden until fillRows knows which records are new.
        if (badge) badge->setHidden(true);
    }
    if (Flitmark::LayerHandle mask = layer("thumbnail_mask")) mask->setHidden(false);

    // The menu gets its own scene player, built in place so that its layer is set before the popup
    // receives it. Without a loaded project, slot 0 gets no menu.
    if (project) popups[kPopupMenu] = new ToukouPopupMenu(this, [this] {
        auto* player = new FlitmarkScenePlayer(this, project, kToukouPopupScene);
        player->layer = 19;
        return player;
    }());
    for (int32_t i = 1; i < kPopupCount; ++i) popups[i] = popupCreateCommon(kToukouCommonPopups[i - 1], this);
    popupCount = kPopupCount;

    radioManager = NetworkRadioManager::instance();
    // An existing manager is borrowed and a missing one is created here, with null services when
    // there is no network manager. ownsRadioManager records which case applies, because the
    // destructor destroys only a manager made here.
    if (!radioManager) {
        NetworkManager* network = networkManager;
        radioManager = network ? new NetworkRadioManager(network->ranking, network->dataStore, network->authentication)
                               : new NetworkRadioManager(nullptr, nullptr, nullptr);
        ownsRadioManager = true;
    }
    radioManager->showAll = false;
    state = kPostListRequest;
    restorePosition = true;
    // Hidden until playInOut, so nothing of the scene shows while the list is being fetched.
    if (scenePlayer) scenePlayer->setVisible(false);

    if (Flitmark::LayerHandle info = layer("playerinfo")) {
        for (int32_t i = 0; i < kPlayers; ++i) {
            char name[32];
            std::snprintf(name, sizeof name, "name%d_sysfont", static_cast<int>(i));
            nameTexts[i].attach(info, name, 0);
        }
    }
    if (Flitmark::LayerHandle window = layer("message_window"))
        helpText = toukouText(this, window->findCast("sysfont0"), 1, helpOffset);
    for (int32_t r = 0; r < kRows; ++r)
        if (Flitmark::LayerHandle row = layerCache->getLayer("list", r))
            rowTexts[r] = toukouText(this, row->findCast("list_sysfont0"), 4, rowOffsets[r]);

    soundLoadSeGroup(kToukouSeGroups);
    soundPlayBgm(kBgmOnlineMenu);
    showListNumber(0);
    showTotal(0);
}

InternetToukouTask::~InternetToukouTask()
{
    delete records;
    records = nullptr;
    // The comparison with the current instance keeps this from destroying a manager that has since
    // been replaced or already destroyed. The playback exit clears ownsRadioManager for the same
    // reason.
    if (ownsRadioManager && NetworkRadioManager::instance() == radioManager) NetworkRadioManager::destroyInstance();
    radioManager = nullptr;
    // The name texts are members and would still hold their casts and layers after this body ends,
    // so they let go before lobbySceneRelease takes the scene down.
    for (SystemTextControl& text : nameTexts) {
        text.cast.release();
        text.layer.release();
    }
    delete layerCache;
    layerCache = nullptr;
    lobbySceneRelease(this);
}

Flitmark::LayerHandle InternetToukouTask::layer(const char* name) const { return popupFindLayer(scenePlayer, name); }

// A missing or hidden layer counts as ended. Without that, one absent layer would keep the in or
// out step in update from ever finishing.
bool InternetToukouTask::layerEnded(const char* name) const
{
    Flitmark::LayerHandle found = layer(name);
    return !found || found->isHidden() || menuLayerPlayDone(*found);
}

// -- The list ------------------------------------------------------------------------------------

void InternetToukouTask::buildReplayList()
{
    std::memset(rowHighlight, 0, sizeof rowHighlight);
    // Without a manager the count is 0, and the rest of the method then produces a valid empty
    // list.
    entryCount = radioManager ? std::min(radioManager->localHeaderCount(), kMaxEntries) : 0;
    // Only the headers that are there are sorted: newest first, equal dates in the manager's
    // order (a stable insertion).
    // Each header is looked up once: a lookup walks the library's slots.
    const uint8_t* headers[kMaxEntries];
    int64_t keys[kMaxEntries];
    int32_t count = 0;
    for (int32_t i = 0; i < entryCount; ++i) {
        const uint8_t* header = radioManager->getReplay(i);
        // The first missing header ends the list, so later indices are not looked at and
        // entryCount shrinks to what was found.
        if (!header) break;
        const int64_t key = dateKey(header);
        int32_t at = count;
        // Older entries move down one place until an equal or newer key is met. With keys 20 and
        // 10 stored, a second 20 passes the 10 and stops behind the first 20. The three arrays
        // shift together so that a position means the same replay in each.
        while (at > 0 && keys[at - 1] < key) {
            entryIds[at] = entryIds[at - 1];
            headers[at] = headers[at - 1];
            keys[at] = keys[at - 1];
            --at;
        }
        // Position in the sorted list to index in the manager: posting, loading and saving a
        // header all go through this array.
        entryIds[at] = i;
        headers[at] = header;
        keys[at] = key;
        ++count;
    }
    entryCount = count;
    for (int32_t i = entryCount; i < kMaxEntries; ++i) entryIds[i] = 0;
    // The record list is made once, sized for the first list that has entries. A later, longer
    // list is cut to that capacity, and for this reason entryCount is taken from the filled count
    // at the end.
    if (!records && entryCount > 0) records = new ReplayToukouList(entryCount);
    if (records) records->setCount(std::min(entryCount, records->getCapacity()));
    const int32_t filled = records ? records->getCount() : 0;
    for (int32_t j = 0; j < filled; ++j) {
        ReplayToukouData* record = records->get(j);
        const uint8_t* header = headers[j];
        if (!record) continue;
        ReplayListEntry entry;
        std::memcpy(&entry.header, header, sizeof entry.header);
        entry.replayId = 0;
        record->fillFromRecord(entry);
        // The flag is inverted: a set watched bit means the replay is not new.
        record->setNew((header[kFlagsWord] & kWatchedBit) ? 0 : 1);
    }
    entryCount = filled;
    showTotal(entryCount);
    visibleRows = std::min(entryCount, kRows);
}

// Moves the cursor by delta, scrolls if needed and redraws the rows. A delta of 0 is a pure
// redraw, used when the screen comes in and after a successful post. Returns false without moving
// when the target is outside the list. With highlight false the rows are drawn unlit, which the
// row cascade needs before it plays its own animations.
bool InternetToukouTask::moveCursor(int32_t delta, bool highlight)
{
    const uint8_t press = delta > 0 ? kPressDown : kPressUp;
    const int32_t target = cursorIndex + delta;
    if (target < 0 || target >= entryCount) {
        // An empty list refuses every move, even a delta of 0, so its empty rows and the number 0
        // are drawn here.
        if (entryCount == 0) {
            for (int32_t r = 0; r < kRows; ++r) showEmptyRow(r);
            showListNumber(0);
        }
        return false;
    }
    cursorIndex = target;
    showListNumber(target + 1);
    if (target < topIndex) topIndex = target;
    // One step is enough: buttons move by one, and a pointer picks a row that is already visible.
    // With five visible rows and top 0, moving from index 4 to 5 makes the top 1.
    if (target >= topIndex + visibleRows) topIndex += 1;
    for (int32_t r = 0; r < kRows; ++r) {
        Flitmark::LayerHandle row = layerCache->getLayer("list", r);
        if (!row) continue;
        if (r >= visibleRows) {
            showEmptyRow(r);
            continue;
        }
        const ReplayToukouData* record = records ? records->get(topIndex + r) : nullptr;
        const uint8_t on = topIndex + r == target && highlight ? 1 : 0;
        popupSetImageCell(row->findCast("list_panel0"), on);
        popupSetImageCell(row->findCast("list_panel1"), on);
        popupSetImageCell(row->findCast("list_mode"), record ? playKindImage(record->getStyle()) : 0);
        // rowHighlight remembers what each row last played, so a row that stays unlit is not
        // restarted. When the list scrolls, the lit row can keep its place, and the branch below
        // then replays its animation as feedback.
        if (on != rowHighlight[r]) {
            if (on)
                popupPlay(row, "on");
            else
                popupPlayUnlessCurrent(row, highlight ? "off" : "loop_off");
            rowHighlight[r] = on;
            if (highlight) requestLayerHandlePress(row, press);
            // Makes update call fillRows on every frame while the row animates, which keeps the
            // text and badge on the moving row. The kPressUp or kPressDown report ends it.
            refreshRows = true;
        } else if (on) {
            popupPlay(row, "on");
            requestLayerHandlePress(row, press);
            refreshRows = true;
        }
    }
    if (Flitmark::LayerHandle up = layer("arrow_up")) up->setHidden(topIndex <= 0);
    // Tested against kRows, so a list that fits on one page hides the arrow at once. With five
    // rows and eight entries it disappears when the top reaches 3.
    if (Flitmark::LayerHandle down = layer("arrow_down")) down->setHidden(topIndex + kRows >= entryCount);
    return true;
}

void InternetToukouTask::showEmptyRow(int32_t r)
{
    Flitmark::LayerHandle row = layerCache->getLayer("list", r);
    if (!row) return;
    if (Flitmark::LayerHandle badge = layerCache->getLayer("new", r)) badge->setHidden(true);
    toukouClear(rowTexts[r]);
    popupPlayUnlessCurrent(row, "loop_no_replay");
    popupSetImageCell(row->findCast("list_panel0"), 0);
    popupSetImageCell(row->findCast("list_panel1"), 0);
}

// Writes the date text and places the badge of the visible rows from the current topIndex. It may
// run on each frame, and must run after a scroll, because moveCursor changes panels and pictures
// but not texts.
void InternetToukouTask::fillRows()
{
    for (int32_t r = 0; r < kRows; ++r) {
        Flitmark::LayerHandle row = layerCache->getLayer("list", r);
        Flitmark::LayerHandle badge = layerCache->getLayer("new", r);
        if (r >= visibleRows || !row) {
            if (badge) badge->setHidden(true);
            toukouClear(rowTexts[r]);
            continue;
        }
        const ReplayToukouData* record = records ? records->get(topIndex + r) : nullptr;
        if (badge) {
            float position[2];
            popupCastWorldPosition(row->findCast("pos_new_list"), position);
            flitSetCastTransform(badge->findCast("new_offset"), position, nullptr);
            badge->setHidden(!record || !record->isNew());
        }
        Flitmark::CastHandle cast = row->findCast("list_sysfont0");
        if (record) menuTextPutString(rowTexts[r], cast, 0, record->getRecordedDate(), rowOffsets[r]);
    }
}

// Fills the thumbnail, player blocks, names, flags and logos for one sorted position. An index
// without a record shows the no-replay state instead. Block positions and name strings are left to
// placePlayerInfo, which update calls while refreshPlayerInfo is set.
void InternetToukouTask::showReplayDetails(int32_t index)
{
    Flitmark::LayerHandle thumbnail = layer("thumbnail");
    Flitmark::LayerHandle info = layer("playerinfo");
    const ReplayToukouData* record = records && index >= 0 ? records->get(index) : nullptr;
    if (!record) {
        for (int32_t i = 0; i < kPlayers; ++i) {
            if (Flitmark::LayerHandle block = layerCache->getLayer("player", i)) block->setHidden(true);
            nameTexts[i].clear();
            // A null name makes placePlayerInfo clear the text instead of drawing the previous
            // replay's name again.
            playerNames[i] = nullptr;
        }
        popupPlay(thumbnail, "in_no_replay");
        popupPlay(info, "in_no_replay");
        return;
    }
    const int32_t kind = record->getStyle();
    // Layout is used as an index into two five-entry tables, so a value outside 0 to 4 is replaced
    // by 0.
    const int32_t layout = record->getLayout() >= 0 && record->getLayout() <= 4 ? record->getLayout() : 0;
    const int32_t players = kLayoutPlayers[layout];
    if (thumbnail) popupSetImageCell(thumbnail->findCast("thumbnail_bg"), playKindImage(kind));
    for (int32_t i = 0; i < kPlayers; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "thumbnail_chara0%d", static_cast<int>(i));
        Flitmark::CastHandle cast = thumbnail ? thumbnail->findCast(name) : Flitmark::CastHandle();
        const PlayerData* player = record->getPlayer(i);
        if (!player || !player->isValid() || i >= players) {
            toukouShow(cast, false);
            continue;
        }
        const int32_t c = internetCharaFrame(player->getCharacter());
        // Decides which players use the second picture of characters 2 and 6: everyone in layout
        // 0, all but the first player in layouts 1 to 3, and the third and fourth in layout 4.
        const bool alternate = layout == 0 || (layout <= 3 && i >= 1) || (layout == 4 && i >= 2);
        // The picture strip has an extra cell after character 2 and another after character 6, so
        // later characters shift by one and then two. Character 2 gives cell 2 or 3, character 3
        // gives 4, character 6 gives 7 or 8, and character 7 gives 9.
        const int32_t image = alternate && c == 2 ? 3 : alternate && c == 6 ? 8 : c <= 2 ? c : c <= 6 ? c + 1 : c + 2;
        popupSetImageCell(cast, image);
        toukouShow(cast, true);
    }
    usesNoStylePositions = record->isBlazeRule() == 0 || record->isBlazeRule() == 1;
    int32_t flaggedBefore = 0;
    for (int32_t j = 0; j < kPlayers; ++j) {
        Flitmark::LayerHandle block = layerCache->getLayer("player", j);
        if (!block) continue;
        const PlayerData* player = record->getPlayer(j);
        int32_t logo = j;
        if (kind == 5) {
            const int32_t a = record->getPlayerSlot(j), b = record->getPlayerComLevel(j);
            // Level 0 uses the plain logo of the slot, and 8 or more uses logo 8. Otherwise the
            // logos lie in a triangle: slot 2 with level 1 gives 8 + 1 + 1 = 10, and slot 3 with
            // level 2 gives 8 + 3 + 2 = 13.
            logo = b == 0 ? a : b >= 8 ? 8 : 8 + a * (a - 1) / 2 + b;
        } else if (player && player->isComputer()) {
            // A fourth flagged block has no picture of its own: it shows the first one.
            logo = flaggedBefore < 3 ? kFlaggedLogos[flaggedBefore][j] : 8;
            // Counts flagged players in block order, which selects the table row for the next one.
            // If only blocks 1 and 3 are flagged, block 1 reads row 0 and gets 9, then block 3
            // reads row 1 and gets 13.
            ++flaggedBefore;
        }
        popupSetImageCell(block->findCast("player_logo"), logo);
        block->setHidden(j >= players);
        if (j < players) popupPlay(block, "in");
    }
    refreshPlayerInfo = true;
    for (int32_t k = 0; k < kPlayers; ++k) {
        const PlayerData* player = record->getPlayer(k);
        // Keeps a pointer, not a copy, so the name's storage must stay valid until clearTexts or
        // the next call replaces it.
        playerNames[k] = k < players && player ? player->getName() : nullptr;
        nameTexts[k].clear();
    }
    for (int32_t l = 0; l < players && info; ++l) {
        const PlayerData* player = record->getPlayer(l);
        const int32_t team = player ? player->getTeam() : 0;
        char name[32];
        std::snprintf(name, sizeof name, "name%d_flag", static_cast<int>(l));
        popupSetImageCell(info->findCast(name), team >= 0 && team <= 4 ? team : 0);
        std::snprintf(name, sizeof name, "name%d_flag_shadow", static_cast<int>(l));
        popupSetImageCell(info->findCast(name), team >= 0 && team <= 4 ? team : 0);
    }
    if (Flitmark::LayerHandle replay = layer("replay")) {
        const int32_t rule = record->isBlazeRule() == 1 ? 1 : 0;
        popupSetImageCell(replay->findCast("logo_big"), rule);
        popupSetImageCell(replay->findCast("logo_big_shadow"), rule);
        popupSetImageCell(replay->findCast("logo_smale"), playKindImage(kind));
        popupSetImageCell(replay->findCast("logo_smale_shadow"), playKindImage(kind));
        const int32_t tags[2] = {internetUserTagFrame(record->getTagA()), internetUserTagFrame(record->getTagB())};
        for (int32_t t = 0; t < 2; ++t) {
            Flitmark::CastHandle tag = replay->findCast(t == 0 ? "replay_tag0" : "replay_tag1");
            // A negative frame means the tag has no picture; the cast is then hidden and its old
            // cell is left alone.
            if (tags[t] >= 0) popupSetImageCell(tag, tags[t]);
            toukouShow(tag, tags[t] >= 0);
        }
    }
    // The first replay shown plays the in_ animation of its layout, later ones the on_ animation.
    const char* animation = kDetailNames[firstDetailsShown ? 1 : 0][layout];
    firstDetailsShown = true;
    popupPlay(thumbnail, animation);
    popupPlay(info, animation);
}

// Moves the player blocks onto the anchors of the info layer and sets the names. It is repeated
// from update while that layer animates, because the anchors move with it.
void InternetToukouTask::placePlayerInfo()
{
    Flitmark::LayerHandle info = layer("playerinfo");
    for (int32_t i = 0; i < kPlayers && info; ++i) {
        Flitmark::LayerHandle block = layerCache->getLayer("player", i);
        if (!block) continue;
        char name[32];
        std::snprintf(name, sizeof name, usesNoStylePositions ? "pos_player_nostyle%d" : "pos_player%d", static_cast<int>(i));
        float position[2];
        popupCastWorldPosition(info->findCast(name), position);
        flitSetCastTransform(block->findCast("null_player"), position, nullptr);
    }
    for (int32_t k = 0; k < kPlayers; ++k) {
        if (playerNames[k])
            nameTexts[k].setString(this, playerNames[k], 1.0f, 0);
        else
            nameTexts[k].clear();
    }
    // The last placement happens on the frame where the animation is seen as done, so the blocks
    // end at its final pose. Without an info layer there is nothing to follow and the refresh
    // stops at once.
    if (!info || menuLayerPlayDone(*info)) refreshPlayerInfo = false;
}

// Writes the number left-aligned: 42 puts 4 and 2 in the first two casts and hides the third. The
// clamp to 999 keeps the text within three digits and the terminator.
void InternetToukouTask::showTotal(int32_t value)
{
    Flitmark::LayerHandle panel = layer("total_panel");
    if (!panel) return;
    const int32_t v = std::clamp(value, 0, 999);
    char digits[4];
    std::snprintf(digits, sizeof digits, "%d", static_cast<int>(v));
    for (int32_t i = 0; i < 3; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "total_num%d", static_cast<int>(i));
        Flitmark::CastHandle cast = panel->findCast(name);
        const bool has = i < static_cast<int32_t>(std::strlen(digits));
        if (has) popupSetImageCell(cast, digits[i] - '0');
        toukouShow(cast, has);
    }
}

// Unlike showTotal, each digit keeps its place and leading zeros are hidden. 42 hides the first
// cast, 105 shows its middle zero, and 0 shows a single 0 in the last cast.
void InternetToukouTask::showListNumber(int32_t value)
{
    Flitmark::LayerHandle panel = layer("total_panel");
    if (!panel) return;
    const int32_t v = std::clamp(value, 0, 999);
    const int32_t place[3] = {v / 100, v / 10 % 10, v % 10};
    for (int32_t i = 0; i < 3; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "list_num%d", static_cast<int>(i));
        Flitmark::CastHandle cast = panel->findCast(name);
        popupSetImageCell(cast, place[i]);
        toukouShow(cast, i == 2 || (i == 1 ? v >= 10 : place[0] != 0));
    }
}

void InternetToukouTask::showMessageWindow()
{
    Flitmark::LayerHandle window = layer("message_window");
    if (!window || !helpText) return;
    Flitmark::CastHandle cast = window->findCast("sysfont0");
    menuTextPutMessage(helpText, cast, 0, kHelpRow, kHelpIndex, helpOffset);
}

// Starts the in or out animations and returns at once. update later reports the end to
// onPressFinished. Callers going out also clear the texts and turn input off, since this method
// does neither.
void InternetToukouTask::playInOut(bool enter)
{
    // Ends the restoring of the kept position, so kPostListWait has to read the flag before it
    // calls this method.
    restorePosition = false;
    if (scenePlayer) scenePlayer->setVisible(true);
    // This number is handed to onPressFinished as its press value when the layers have ended, so 0
    // and 1 must match kPressIn and kPressOut. update treats a negative value as nothing pending.
    inOutPending = enter ? 0 : 1;
    const char* animation = enter ? "in" : "out";
    for (const char* name : {"message_window", "index_toukou", "total_panel"}) popupPlayUnlessCurrent(layer(name), animation);
    for (const char* name : {"arrow_up", "arrow_down"}) {
        Flitmark::LayerHandle arrow = layer(name);
        if (!arrow) continue;
        arrow->setHidden(entryCount <= kRows);
        if (entryCount > kRows) popupPlay(arrow, animation);
    }
    Flitmark::LayerHandle replay = layer("replay");
    if (enter && entryCount == 0)
        popupPlay(replay, "in_no_replay");
    else
        popupPlayUnlessCurrent(replay, animation);
    if (enter && replay) {
        // Hidden until showReplayDetails knows whether the chosen replay has these tags.
        toukouShow(replay->findCast("replay_tag0"), false);
        toukouShow(replay->findCast("replay_tag1"), false);
    }
    for (const char* name : {"thumbnail", "playerinfo"}) {
        if (enter)
            popupPlay(layer(name), entryCount > 0 ? "in_set" : "in_no_replay");
        else
            popupPlayUnlessCurrent(layer(name), "out");
    }
    if (enter)
        popupPlay(layer("thumbnail_mask"), animation);
    else
        popupPlayUnlessCurrent(layer("thumbnail_mask"), animation);
    rowAnimPending = true;
    rowAnimIn = enter;
    // A negative index tells update that the cascade has not begun; it then redraws the rows unlit
    // and starts with row 0.
    rowAnimIndex = -1;
    for (int32_t r = 0; r < kRows; ++r) {
        if (enter) {
            // Rows stay hidden until the cascade reaches them, so none is seen in its resting pose
            // before its own animation starts.
            if (Flitmark::LayerHandle row = layerCache->getLayer("list", r)) row->setHidden(true);
        } else {
            popupPlay(layerCache->getLayer("new", r), "out");
        }
    }
    for (int32_t i = 0; i < kPlayers; ++i)
        if (Flitmark::LayerHandle block = layerCache->getLayer("player", i)) block->setHidden(true);
}

void InternetToukouTask::clearTexts()
{
    for (MessageManager* text : rowTexts) toukouClear(text);
    for (SystemTextControl& text : nameTexts) text.clear();
    // Dropped along with the texts, because a placePlayerInfo call still pending would otherwise
    // write the names again during the out animation.
    for (const char16_t*& name : playerNames) name = nullptr;
    toukouClear(helpText);
}

// -- Arrows --------------------------------------------------------------------------------------

void InternetToukouTask::holdArrow(const char* name)
{
    arrowsHeld = true;
    // update counts this up and releases the arrows after kArrowHoldFrames, even if no release is
    // reported. Each further repeat sets it back to 0, so a held direction keeps the pose.
    arrowHoldFrames = 0;
    if (Flitmark::LayerHandle arrow = layer(name)) {
        // Frozen in its pressed pose.
        arrow->paused = true;
        arrow->setFrame(5.0f);
        heldArrow = arrow;
    }
}

// Both arrows are resumed, whichever was held, since a change of direction may have paused the two
// of them.
void InternetToukouTask::releaseArrows()
{
    arrowsHeld = false;
    arrowHoldFrames = 0;
    for (const char* name : {"arrow_up", "arrow_down"})
        if (Flitmark::LayerHandle arrow = layer(name)) arrow->paused = false;
    heldArrow.release();
    popupPlayUnlessCurrent(layer("arrow_up"), "loop");
    popupPlayUnlessCurrent(layer("arrow_down"), "loop");
}

// -- Input ---------------------------------------------------------------------------------------

bool InternetToukouTask::onCursorMoved(int32_t moved)
{
    // 1 is up and 2 is down, the targets of the home entry in the cursor table; left and right are
    // ignored. The result is false even after a successful move, because the list moves and the
    // table's cursor must not.
    if (state != kPostIdle || (moved != 1 && moved != 2)) return false;
    // True when the direction button was not newly pressed this frame, which is the case for
    // auto-repeat. A pointer on an arrow also arrives here without the button, so it holds the
    // arrow's pressed pose too.
    const bool repeated = input && !input->isTriggered(0, moved == 1 ? kButtonUp : kButtonDown);
    if (moveCursor(moved == 1 ? -1 : 1, true)) {
        const char* arrow = moved == 1 ? "arrow_up" : "arrow_down";
        popupPlay(layer(arrow), "press");
        if (repeated) holdArrow(arrow);
        showReplayDetails(cursorIndex);
        soundPlaySe(kSeCursor);
    }
    return false;
}

void InternetToukouTask::onRepeatReleased(int32_t)
{
    if (arrowsHeld) releaseArrows();
}

void InternetToukouTask::onButton(int32_t kind, int32_t)
{
    if (state != kPostIdle) return;
    if (kind == kButtonKindDecide) {
        if (entryCount <= 0) return;
        Flitmark::LayerHandle row = layerCache->getLayer("list", cursorIndex - topIndex);
        popupPlay(row, "press");
        // The menu is not opened here: the row's press animation has to finish first, and
        // kPressRow then shows the popup.
        requestLayerHandlePress(row, kPressRow);
        soundPlaySe(kSeDecide);
    } else if (kind == kButtonKindBack) {
        playInOut(false);
        clearTexts();
        // Stops further presses while the screen goes out; kPressOut does the actual leaving.
        inputEnabled = 0;
        soundPlaySe(kSeCancel);
    }
}

// Pointer events of the list: element 0 is the up arrow, 1 the down arrow, and 2 onward are the
// visible rows from the top. A press arms the pointer, and a release acts only if it is still
// armed.
void InternetToukouTask::onListEvent(int32_t element, int32_t phase)
{
    const auto selectRow = [&](int32_t e) {
        // Turns the row under the pointer into a distance from the cursor. With top 3 and cursor
        // 4, element 5 is list index 6, so delta is 2. A row past the end of the list is refused
        // by moveCursor.
        const int32_t delta = (e - 2) + topIndex - cursorIndex;
        if (delta != 0 && moveCursor(delta, true)) {
            showReplayDetails(cursorIndex);
            soundPlaySe(kSeCursor);
        }
    };
    switch (phase) {
    case 1:
        pressedElement = element;
        pointerArmed = true;
        if (element >= 2) selectRow(element);
        break;
    case 2:
        if (element == pressedElement) {
            // Staying on an arrow keeps scrolling, while staying on a row does nothing more.
            if (element == 0 || element == 1) onCursorMoved(element == 0 ? 1 : 2);
        } else {
            pressedElement = element;
            // Sliding to another element still selects the row there but disarms the pointer, so
            // lifting it does not open the menu.
            pointerArmed = false;
            if (element >= 2) selectRow(element);
        }
        break;
    case 3:
        if (pointerArmed) {
            if (element == 0 || element == 1)
                onCursorMoved(element == 0 ? 1 : 2);
            else
                onButton(kButtonKindDecide, 0);
        }
        pointerArmed = false;
        pressedElement = -1;
        break;
    case 4:
        if (arrowsHeld) releaseArrows();
        pointerArmed = false;
        pressedElement = -1;
        break;
    default: break;
    }
}

// Continues whatever waited for an animation: value is the code given to requestLayerHandlePress,
// or the inOutPending number passed on by update.
bool InternetToukouTask::onPressFinished(const char*, uint8_t value)
{
    switch (value) {
    case kPressIn:
        showMessageWindow();
        // With a delta of 0 this lights the cursor row, which the cascade left unlit in
        // moveCursor's bookkeeping. It comes before fillRows so that texts and badges are placed
        // for the final rows.
        moveCursor(0, true);
        if (entryCount > 0)
            showReplayDetails(cursorIndex);
        else
            popupPlay(layer("replay"), "loop_no_replay");
        fillRows();
        popupPlayUnlessCurrent(layer("arrow_up"), "loop");
        popupPlayUnlessCurrent(layer("arrow_down"), "loop");
        attachButtonGuide();
        inputEnabled = 1;
        break;
    case kPressOut:
        // The out animation serves two exits: replayReady set by kPostLoadWait leads to playback,
        // otherwise the screen goes back.
        if (replayReady) {
            savedListTop = topIndex;
            savedListCursor = cursorIndex;
            Nubi::Main::matchReturnSceneId = kSceneAfterPlayback;
            sceneChangeUnwind(replayScene);
            if (NetworkRadioManager::instance()) NetworkRadioManager::destroyInstance();
            // The rest of this update and the destructor still run with this member, so it must
            // not keep pointing at the destroyed manager.
            radioManager = nullptr;
            ownsRadioManager = false;
        } else {
            savedListTop = 0;
            savedListCursor = 0;
            requestBack();
        }
        break;
    case kPressRow: showPopup(kPopupMenu); break;
    case kPressUp:
    case kPressDown:
        // A held arrow keeps its pressed pose; releaseArrows starts its loop later.
        if (!arrowsHeld) {
            popupPlayUnlessCurrent(layer("arrow_up"), "loop");
            popupPlayUnlessCurrent(layer("arrow_down"), "loop");
        }
        fillRows();
        refreshRows = false;
        break;
    default: break;
    }
    return false;
}

void InternetToukouTask::onPopupClosed(int32_t index, int32_t result)
{
    if (index == kPopupMenu) {
        // Result 0 posts the chosen replay and 1 loads it for playing; another result leaves the
        // screen idle. The work is started by the next stepState call.
        if (state == kPostIdle && result == 0) state = kPostStart;
        if (state == kPostIdle && result == 1) state = kPostLoad;
    } else if (index == kPopupPosted || index == kPopupPostFailed || index == kPopupPostTimedOut) {
        // kPostResult has no case in stepState, so closing one of these result popups is what
        // makes the screen usable again.
        state = kPostIdle;
    }
}

// -- States --------------------------------------------------------------------------------------

void InternetToukouTask::stepState()
{
    switch (state) {
    case kPostListRequest:
        listWaitFrames = 0;
        if (radioManager) radioManager->requestLocalHeaders();
        state = kPostListWait;
        break;
    case kPostListWait: {
        // A list that never comes is an empty list, not a screen that never shows.
        const bool timedOut = ++listWaitFrames > kWaitFrames;
        // A failed fetch looks the same as a pending one here, because both lack result 1; it ends
        // with the time-out. Without a manager there is nothing to wait for and an empty list is
        // built at once.
        if (!timedOut && radioManager && (radioManager->isBusy() || radioManager->getResult() != 1)) break;
        if (!timedOut) buildReplayList();
        else {
            entryCount = 0;
            visibleRows = 0;
            showTotal(0);
        }
        if (restorePosition) Nubi::Replay::releaseKeptReplay();
        if (restorePosition && entryCount > 0) {
            // A kept place outside a shorter list is brought inside it.
            cursorIndex = std::clamp(savedListCursor, 0, entryCount - 1);
            // Keeps the cursor inside the page, and the next line keeps the page inside the list.
            // With five rows, a saved top of 6 and cursor of 9, and eight replays left, the cursor
            // becomes 7 and the top goes from 6 to 3.
            topIndex = std::clamp(savedListTop, std::max(0, cursorIndex - kRows + 1), cursorIndex);
            topIndex = std::min(topIndex, std::max(0, entryCount - kRows));
            if (cursorIndex < topIndex) topIndex = cursorIndex;
        } else {
            cursorIndex = topIndex = 0;
        }
        playInOut(true);
        state = kPostIdle;
        break;
    }
    case kPostStart:
        // A post after a timed-out one waits for the manager to be free.
        if (radioManager && radioManager->isBusy()) break;
        postWaitFrames = 0;
        showPopup(kPopupPosting);
        if (!radioManager || !radioManager->requestPostReplay(entryIds[cursorIndex])) {
            // A refused request has no answer to wait for, so the count starts at the minimum and
            // the posting popup is not held for its full display time.
            postWaitFrames = kPostMinimumFrames;
            resultPopup = kPopupPostFailed;
        }
        state = kPostWait;
        break;
    case kPostWait:
        // Holds the posting popup for a minimum time even when the answer comes at once.
        if (++postWaitFrames < kPostMinimumFrames) break;
        if (postWaitFrames > kWaitFrames) {
            // The late answer of the request is never looked at; the time-out popup follows
            // once the waiting popup has gone.
            postWaitFrames = 0;
            resultPopup = kPopupPostTimedOut;
            showPopup(-1);
            // A time-out skips kPostNotice, so no posting time is noted for it. Answered requests,
            // posted or failed, do pass through that state.
            state = kPostNoticeWait;
            break;
        }
        if (radioManager && radioManager->isBusy()) break;
        postWaitFrames = 0;
        if (radioManager && radioManager->getResult() == 1) {
            moveCursor(0, true);
            resultPopup = kPopupPosted;
        } else {
            resultPopup = kPopupPostFailed;
        }
        // Closes the posting popup. Its result popup is shown by kPostNoticeWait, after the old
        // one is gone.
        showPopup(-1);
        state = kPostNotice;
        break;
    case kPostNotice: {
        uint32_t stamp = 0;
        timePackLocalStamp(&stamp);
        postingNotice = postingTimeNumber(stamp);
        if (NetworkManager* network = networkManager; network && network->ranking)
            network->ranking->notePostingTime(postingNotice);
        state = kPostNoticeWait;
        break;
    }
    case kPostNoticeWait: {
        NetworkManager* network = networkManager;
        // Waits for two things before the result is shown: the ranking service has finished its
        // own work, and the previous popup has closed.
        if (network && network->ranking && network->ranking->isBusy()) break;
        if (currentPopup()) break;
        showPopup(resultPopup);
        state = kPostResult;
        break;
    }
    case kPostLoad:
        if (!radioManager || !radioManager->requestLoadLocalReplay(entryIds[cursorIndex])) {
            state = kPostIdle;
            break;
        }
        state = kPostLoadWait;
        break;
    case kPostLoadWait: {
        // No null check is needed, since kPostLoad enters this state only after a request to an
        // existing manager was accepted.
        if (radioManager->isBusy()) break;
        ExtSaveDataUtility* utility = ExtSaveDataUtility::instance();
        int32_t scene = kToukouNoScene;
        if (radioManager->getResult() == 1 && utility && utility->replayBuffer) {
            Nubi::Replay::ReplayHeader header;
            std::memcpy(&header, utility->replayBuffer, sizeof header);
            scene = matchSettings.matchSetupReplay(header, 1, 1);
        }
        // Reached when the load failed, when there is no buffer, or when the header gave no
        // playable match; the screen stays open. Past this point utility is known to be valid,
        // because only the branch above can change scene.
        if (scene == kToukouNoScene) {
            state = kPostIdle;
            break;
        }
        replayScene = scene;
        replayReady = true;
        // The store and this screen go with the scene change: the match plays a copy.
        Nubi::Replay::keepReplayToPlay(utility->replayBuffer, ExtSaveDataUtility::kReplayBytes);
        const ReplayToukouData* record = records ? records->get(cursorIndex) : nullptr;
        if (record && record->isNew()) {
            // The bit is set in the manager's own header, and pendingHeaderSave asks for that
            // header to be written. The index comes from entryIds, since the manager does not know
            // the sorted order.
            if (uint8_t* header = radioManager->getReplay(entryIds[cursorIndex])) header[kFlagsWord] |= kWatchedBit;
            pendingHeaderSave = entryIds[cursorIndex];
        }
        // The scene changes only when this out animation ends, which also leaves frames in which
        // the header save can be requested.
        playInOut(false);
        clearTexts();
        inputEnabled = 0;
        state = kPostIdle;
        break;
    }
    default: break;
    }
    // The watched bit is saved as soon as the manager takes the request.
    if (pendingHeaderSave >= 0 && radioManager && !radioManager->isBusy() &&
        radioManager->requestSaveLocalHeader(pendingHeaderSave))
        pendingHeaderSave = -1;
}

// Order within a frame: the base task first, then the row cascade, pending redraws, the end of an
// in or out, the state step, and the manager last. stepState therefore sees what onPressFinished
// has just changed.
void InternetToukouTask::update()
{
    CommonPopupOwnerMenuTask::update();
    if (rowAnimPending) {
        bool start = false;
        if (rowAnimIndex < 0) {
            rowAnimIndex = 0;
            // Resets the highlight bookkeeping and the row pictures without lighting a row, so the
            // cascade's own animations start from a known state.
            moveCursor(0, false);
            start = true;
        } else {
            // The next row starts once this one is past its second frame, or when this row is
            // missing or its animation has already ended: waiting only for the frame, a
            // missing row or an animation of two frames or less would hold the cascade (and
            // the rows after it) for ever.
            Flitmark::LayerHandle row = layerCache->getLayer("list", rowAnimIndex);
            if (!row || row->frame() > 2.0f || menuLayerPlayDone(*row)) {
                if (++rowAnimIndex >= kRows)
                    rowAnimPending = false;
                else
                    start = true;
            }
        }
        if (start) {
            // The cascade plays in_ or out_ followed by no_replay, on or off. For example, the
            // cursor's row plays in_on when the screen enters, and a row beyond the entries plays
            // in_no_replay.
            const int32_t t = rowAnimIndex;
            if (Flitmark::LayerHandle row = layerCache->getLayer("list", t)) {
                char name[32];
                const char* kind =
                    t >= visibleRows ? "no_replay" : topIndex + t == cursorIndex ? "on" : "off";
                std::snprintf(name, sizeof name, "%s%s", rowAnimIn ? "in_" : "out_", kind);
                popupPlay(row, name);
                row->setHidden(false);
            }
        }
    }
    if (refreshRows) fillRows();
    if (refreshPlayerInfo) placePlayerInfo();
    if (inOutPending >= 0) {
        // Repeated on each frame of the in or out, so the help text is put again while its window
        // moves.
        showMessageWindow();
        // The end of an in or out is judged from these fixed layers; the list rows and their
        // cascade are not waited for.
        const bool overlays = layerEnded("message_window") && layerEnded("index_toukou") && layerEnded("total_panel");
        const bool panels = layerEnded("replay") && layerEnded("thumbnail") && layerEnded("thumbnail_mask") &&
                            layerEnded("playerinfo");
        if (overlays && panels) {
            const int32_t ended = inOutPending;
            // Cleared before the call so that the end is reported once, and so that a new in or
            // out started by the handler would not be wiped.
            inOutPending = -1;
            onPressFinished(nullptr, static_cast<uint8_t>(ended));
        }
    }
    if (arrowsHeld && ++arrowHoldFrames > kArrowHoldFrames) releaseArrows();
    stepState();
    // The null test matters even late in the frame, because kPressOut may have dropped the manager
    // a few steps earlier.
    if (radioManager) radioManager->update();
    for (SystemTextControl& text : nameTexts) text.update();
    Flitmark::LayerHandle replay = layer("replay");
    // Rewinds the no-replay animation when it has played out, so that it repeats for as long as it
    // is the current one.
    if (replay && popupIsCurrent(replay, "loop_no_replay") && menuLayerPlayDone(*replay)) replay->setFrame(0.0f);
}
