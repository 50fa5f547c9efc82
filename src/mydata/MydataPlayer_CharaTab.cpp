/*
 * Edits the favourite character, home region and preferred rule of player 0 and shows the
 * character's portrait. Values pass from the save data into the rows and back through loadValues()
 * and storeValues(), with region ids reordered into slots on the way. updatePortrait() polls one
 * archive read at a time and swaps the picture when the read is done, then compares the row with
 * what is shown. The tab owns the picture and the open archives and gives them up in its
 * destructor.
 */
#include "mydata/MydataPlayer_CharaTab.h"

#include "graphic/Flitmark/Layer.h"
#include "graphic/FlitmarkScenePlayer.h"
#include "graphic/ResTex.h"
#include "menu/PopupLayer.h"
#include "mydata/MydataLayerParts.h"
#include "mydata/MydataPlayerTask.h"
#include "runtime/FileArchive.h"
#include "runtime/PlayerTable.h"

namespace MydataPlayerTab {

namespace {

constexpr MydataRow kTemplatesChara[3] = {
    {MydataPlayer_TabBase::kCharaRow, "pos_long_panel_chara0", 24, 47, 24},
    {MydataPlayer_TabBase::kRegionRow, "pos_long_panel_chara1", -1, -1, 0},
    {MydataPlayer_TabBase::kRuleRow, "pos_long_panel_chara2", 3, 5, 3},
};
constexpr int32_t kLabelsChara[] = {3, 5, 4};
constexpr const char* kLabelPositionsChara[] = {"pos_base_pink_panel_chara0", "pos_base_pink_panel_chara1",
                                                "pos_base_pink_panel_chara2"};
constexpr int32_t kRowHelpChara[] = {159, 55, 160};
// Indexed by the character number kept in the profile word, not by the number in the file name:
// character 0 uses k04.
constexpr const char* kPortraitArchives[MydataPlayer_CharaTab::kCharacters] = {
    "common/chara_tex_L_k04.narc", "common/chara_tex_L_k03.narc", "common/chara_tex_L_k16.narc",
    "common/chara_tex_L_k08.narc", "common/chara_tex_L_k22.narc", "common/chara_tex_L_k19.narc",
    "common/chara_tex_L_k20.narc", "common/chara_tex_L_k13.narc", "common/chara_tex_L_k06.narc",
    "common/chara_tex_L_k09.narc", "common/chara_tex_L_k17.narc", "common/chara_tex_L_k14.narc",
    "common/chara_tex_L_k23.narc", "common/chara_tex_L_k02.narc", "common/chara_tex_L_k12.narc",
    "common/chara_tex_L_k15.narc", "common/chara_tex_L_k07.narc", "common/chara_tex_L_k24.narc",
    "common/chara_tex_L_k10.narc", "common/chara_tex_L_k21.narc", "common/chara_tex_L_k05.narc",
    "common/chara_tex_L_k18.narc", "common/chara_tex_L_k11.narc", "common/chara_tex_L_k01.narc"};
constexpr int kTextureKind = 3;
constexpr uint32_t kNoArchive = kArchiveHandleNone;
constexpr uint32_t kHomeRegionSet = 1u << 8;
constexpr int kRuleShift = 2;

PlayerTableEntry& chara() { return playerTable.entries[0]; }

// A non-zero prefecture wins over the region; 0 from both means that no home is set.
int32_t storedRegion(const PlayerSaveNet& net) { return net.hometownPrefecture ? net.hometownPrefecture : net.hometownRegion; }

} // namespace

const MydataRowTabSpec MydataPlayer_CharaTab::kSpec = {
    1, 3, kTemplatesChara, kLabelsChara, kLabelPositionsChara, MydataPlayer_TabBase::kRowKinds, 7,
    mydataPlayerCursorTable(3), MydataPlayer_TabBase::kFrameLayers, 6, 170, kRowHelpChara};

MydataPlayer_CharaTab::MydataPlayer_CharaTab(MydataPlayerTask* owner_) : MydataPlayer_TabBase(owner_, &kSpec) {}

MydataPlayer_CharaTab::~MydataPlayer_CharaTab()
{
    // The scene player must let go of the texture before it is deleted, or it would be left with a
    // pointer to freed memory. The archives are closed after the picture made from them is gone.
    if (owner->mainPlayer()) owner->mainPlayer()->setTextureOverride(kPortraitTexture, nullptr, false);
    delete portrait;
    portrait = nullptr;
    // Both archives go: leaving in the middle of a read must not keep its slot for good.
    if (loadingArchive != kNoArchive) fileCloseArchive(loadingArchive);
    if (shownArchive != kNoArchive) fileCloseArchive(shownArchive);
    loadingArchive = shownArchive = kNoArchive;
}

// Id 100 has the last slot, so the ids above it move down by one: 99 stays 99, 101 becomes 100 and
// 182 becomes 181. An id out of range gives slot 0, no region.
int32_t MydataPlayer_CharaTab::regionSlot(int32_t id)
{
    if (id < 0 || id > kLastRegion) return 0;
    if (id == 100) return kLastRegion;
    return id > 100 ? id - 1 : id;
}

// The exact inverse of regionSlot() within the range: slot 100 is id 101 and slot 182 is id 100. A
// change to one needs the same change to the other.
int32_t MydataPlayer_CharaTab::regionIdOfSlot(int32_t slot)
{
    if (slot < 0 || slot > kLastRegion) return 0;
    if (slot == kLastRegion) return 100;
    return slot >= 100 ? slot + 1 : slot;
}

const char* MydataPlayer_CharaTab::portraitArchive(int32_t character)
{
    return character >= 0 && character < kCharacters ? kPortraitArchives[character] : nullptr;
}

void MydataPlayer_CharaTab::loadValues()
{
    const PlayerTableEntry& e = chara();
    const int32_t character = static_cast<int32_t>(e.game.profileFlags & 0xFFu);
    // A stored value the rows cannot show reads as the first choice.
    rows[0].value = kFirstCharaValue + (character < kCharacters ? character : 0);
    rows[1].value = regionSlot(storedRegion(e.net));
    switch ((e.game.profileFlags2 >> kRuleShift) & 3u) {
    case 1: rows[2].value = 3; break;
    case 2: rows[2].value = 4; break;
    case 3: rows[2].value = 0; break;
    default: rows[2].value = 5; break;
    }
}

void MydataPlayer_CharaTab::storeValues()
{
    PlayerTableEntry& e = chara();
    const int32_t character = rows[0].value - kFirstCharaValue;
    e.game.profileFlags = (e.game.profileFlags & ~0xFFu) | static_cast<uint32_t>(character >= 0 && character < kCharacters ? character : 0);
    const int32_t id = regionIdOfSlot(rows[1].value);
    // This test has to come before the fields below are written, since storedRegion() reads those
    // same fields and would then always match. Saving the same region again keeps the two values.
    if (id != storedRegion(e.net)) {
        e.net.value1526[0] = 0;
        e.net.value1526[1] = 0;
    }
    if (id == 0) {
        e.net.value1520 = 0;
        e.net.hometownPrefecture = 0;
        e.net.hometownRegion = 0;
    } else if (id <= kLastPrefecture) {
        e.net.hometownPrefecture = static_cast<uint8_t>(id);
        e.net.hometownRegion = 0;
    } else {
        e.net.hometownPrefecture = 0;
        e.net.hometownRegion = static_cast<uint8_t>(id);
    }
    // Row values 3 and 4 are stored as 1 and 2, and anything else as 0, which loads again as row
    // value 5.
    const uint32_t rule = rows[2].value == 3 ? 1u : rows[2].value == 4 ? 2u : 0u;
    e.game.profileFlags2 = (e.game.profileFlags2 & ~(3u << kRuleShift)) | (rule << kRuleShift);
    // Bit 8 tells whether a home region is set. It lies just above the character byte, so the 0xFF
    // mask used for the character does not touch it.
    e.game.profileFlags = id != 0 ? (e.game.profileFlags | kHomeRegionSet) : (e.game.profileFlags & ~kHomeRegionSet);
}

void MydataPlayer_CharaTab::adjustLimits() { rows[0].max = kFirstCharaValue + kCharacters - 1; }

int32_t MydataPlayer_CharaTab::stepValue(int32_t row, bool up)
{
    if (row != 1) return MydataPlayer_TabBase::stepValue(row, up);
    // The region row steps through the ids in order, so the slots run 0-99, 182, 100-181.
    const int32_t id = regionIdOfSlot(rows[1].value);
    int32_t next = id + (up ? 1 : -1);
    // With wrapping allowed, a step up from id 182 goes to 0 and a step down from 0 goes to 182.
    // Without it the row keeps its value and stepStopped tells the screen that the step had no
    // effect.
    if (next > kLastRegion || next < 0) {
        if (!owner->wrapAllowed) {
            owner->stepStopped = 1;
            return rows[1].value;
        }
        next = next < 0 ? kLastRegion : 0;
    }
    return regionSlot(next);
}

void MydataPlayer_CharaTab::showPreview()
{
    Flitmark::LayerHandle thumbnail = popupFindLayer(owner->mainPlayer(), "mychara_thumbnail");
    popupPlay(thumbnail, "in");
    mydataShowLayer(thumbnail, true);
    // Until a first portrait has been loaded the picture cast stays hidden; updatePortrait() shows
    // it once there is one.
    mydataShowCast(thumbnail, "dummy_chara_tex_l", shownCharacter >= 0);
}

void MydataPlayer_CharaTab::hidePreview() { mydataShowLayer(owner->mainPlayer(), "mychara_thumbnail", false); }

void MydataPlayer_CharaTab::playScreenInOut(bool in)
{
    MydataPlayer_TabBase::playScreenInOut(in);
    if (!in) popupPlay(popupFindLayer(owner->mainPlayer(), "mychara_thumbnail"), "out");
}

void MydataPlayer_CharaTab::updatePreview() { updatePortrait(); }

// Meant to be called repeatedly: it returns at once while a read is running, so the old portrait
// stays up until the new one is ready. Characters passed over during a read are skipped, as only
// the row's value at its end is looked at.
void MydataPlayer_CharaTab::updatePortrait()
{
    if (loadingArchive != kNoArchive) {
        if (fileIsArchiveBusy(loadingArchive)) return;
        const ArchiveSlot* slot = fileGetArchiveSlot(loadingArchive);
        // An archive without a slot or without members is treated like a failed read, so member 0
        // is not asked for when it does not exist.
        ResTex* picture = slot && slot->memberCount > 0
                              ? ResTex::ResTexFromArchive(owner, loadingArchive, 0, kTextureKind)
                              : nullptr;
        if (!picture) {
            // An archive that cannot be read keeps the previous portrait; the row still
            // differs, so the read starts again on the next frame.
            fileCloseArchive(loadingArchive);
            loadingArchive = kNoArchive;
            loadingCharacter = -1;
            return;
        }
        {
            // The new picture is set before the old one is deleted, so the scene player is not
            // left on a freed texture. The old archive is closed only after that, and the new one
            // stays open as shownArchive for as long as its picture is in use.
            if (owner->mainPlayer()) owner->mainPlayer()->setTextureOverride(kPortraitTexture, picture, false);
            delete portrait;
            portrait = picture;
            if (shownArchive != kNoArchive) fileCloseArchive(shownArchive);
            shownArchive = loadingArchive;
            shownCharacter = loadingCharacter;
            loadingArchive = kNoArchive;
            loadingCharacter = -1;
            mydataShowCast(popupFindLayer(owner->mainPlayer(), "mychara_thumbnail"), "dummy_chara_tex_l", true);
        }
    }
    // A row that moved on while the portrait was read starts its own read at once.
    const int32_t wanted = rows[0].value - kFirstCharaValue;
    // If character 2 is shown and the row goes to 5 and back to 2 during the read, 5 is shown
    // first and then 2 is read again.
    if (wanted == shownCharacter) return;
    const char* archive = portraitArchive(wanted);
    if (!archive) return;
    const uint32_t handle = fileLoadArchiveAsync(archive, 0, false, false);
    // When no read could be started nothing is recorded, so the row still differs from
    // shownCharacter and the next call tries again.
    if (handle == kNoArchive) return;
    loadingArchive = handle;
    loadingCharacter = wanted;
}

} // namespace MydataPlayerTab
