/*
 * Edits the three parts of the player's icon and previews them as text and as a composed
 * thumbnail. The parts are packed into one profile word that loadValues and storeValues unpack and
 * repack. Each update copies the rows, lets the icon resource take in what has loaded, asks for
 * the current combination when the last request is complete, and then refreshes names and
 * textures. What was last requested, shown and named is remembered per part, so work is done when
 * a value differs from these.
 */
#include "mydata/MydataPlayer_IconTab.h"

#include <cstdio>
#include <cstring>

#include "graphic/Flitmark/Layer.h"
#include "graphic/FlitmarkCastMessage.h"
#include "graphic/FlitmarkScenePlayer.h"
#include "graphic/MessageManager.h"
#include "graphic/ResArchiveFont.h"
#include "graphic/ResFlitmarkProject.h"
#include "graphic/ResText.h"
#include "graphic/TextWriter.h"
#include "menu/PlayerIconResource.h"
#include "menu/PopupLayer.h"
#include "mydata/MydataLayerParts.h"
#include "mydata/MydataPlayerTask.h"
#include "platform/AssetReport.h"
#include "runtime/AssetPath.h"
#include "runtime/FileArchive.h"
#include "runtime/Memory.h"
#include "runtime/PlayerTable.h"

namespace MydataPlayerTab {

namespace {

// Rows follow the Part order of frame, picture and background, and each upper bound is one less
// than the matching entry in kPartCounts.
constexpr MydataRow kTemplatesIcon[3] = {
    {MydataPlayer_TabBase::kIconRow, "pos_long_panel_icon0", 0, 29, 0},
    {MydataPlayer_TabBase::kIconRow, "pos_long_panel_icon1", 0, 155, 0},
    {MydataPlayer_TabBase::kIconRow, "pos_long_panel_icon2", 0, 29, 0},
};
constexpr int32_t kLabelsIcon[] = {0, 1, 2};
constexpr const char* kLabelPositionsIcon[] = {"pos_base_pink_panel_icon0", "pos_base_pink_panel_icon1",
                                               "pos_base_pink_panel_icon2"};
constexpr int32_t kRowHelpIcon[] = {161, 162, 163};
constexpr uint8_t kNameLayer = 79;
constexpr int kSizeLL = 0;
// The icon resource's part kinds of the tab's parts (frame, picture, background).
constexpr int32_t kResourceKind[MydataPlayer_IconTab::kParts] = {1, 0, 2};
// Each part takes eight bits from its shift upwards, so the three fields fill bits 7-30 without
// overlapping.
constexpr int kShift[MydataPlayer_IconTab::kParts] = {MydataPlayer_IconTab::kFrameShift,
                                                      MydataPlayer_IconTab::kPictureShift,
                                                      MydataPlayer_IconTab::kBackgroundShift};

// Returned by reference, so an assignment changes the profile at once. Bits outside 7-30 have
// other uses, such as bit 0 for the decoration tab, and must survive a write.
uint32_t& iconWord() { return playerTable.entries[0].game.profileFlags2; }

} // namespace

const MydataRowTabSpec MydataPlayer_IconTab::kSpec = {
    0, 3, kTemplatesIcon, kLabelsIcon, kLabelPositionsIcon, MydataPlayer_TabBase::kRowKinds, 7,
    mydataPlayerCursorTable(3), MydataPlayer_TabBase::kFrameLayers, 6, 169, kRowHelpIcon};

// In Part order. The same names serve as casts when the thumbnail is shown or hidden and as
// textures when applyIconPart replaces the image.
const char* const MydataPlayer_IconTab::kThumbnailTextures[kParts] = {
    "dummy_playericon_frame_ll", "dummy_playericon_chara_ll", "dummy_playericon_bg_ll"};

MydataPlayer_IconTab::MydataPlayer_IconTab(MydataPlayerTask* owner_) : MydataPlayer_TabBase(owner_, &kSpec)
{
    icons = new PlayerIconResource(owner);
    // Hidden until a first texture is in place, so the placeholder images are not seen.
    setIconThumbnailVisible(false);
    loadIconTexts();
    const int32_t first[kParts] = {0, 0, 0};
    // update sends a new request only after the last one has arrived; this first one gets that
    // cycle going.
    requestIcon(first);
}

MydataPlayer_IconTab::~MydataPlayer_IconTab()
{
    // The texts go first because their writers were given iconFont, which is deleted next.
    for (MyData::Text::CastText& name : names) name.reset();
    delete iconFont;
    iconFont = nullptr;
    delete iconTable;
    iconTable = nullptr;
    // The icon resource is a child of the screen and goes with it.
}

void MydataPlayer_IconTab::loadIconTexts()
{
    // The names are read under their "Japanese" file names on every cabinet.
    char fontName[96];
    // Gives "vost/text/mydata/myicon_F0Japanese.narc"; the table below becomes
    // "vost/text/mydata/myiconJapanese.mtx".
    std::snprintf(fontName, sizeof fontName, "%s%s_F%d%s.narc", kTextFolder, kTextBase, 0, kLanguage);
    char tableName[96];
    std::snprintf(tableName, sizeof tableName, "%s%s%s.mtx", kTextFolder, kTextBase, kLanguage);
    delete iconFont;
    iconFont = new ResArchiveFont(nullptr);
    // A font that fails to load is dropped, and the null pointer makes the loop below leave each
    // writer with the font it has.
    if (!iconFont->load(fontName, 0)) {
        delete iconFont;
        iconFont = nullptr;
    }
    delete iconTable;
    iconTable = new ResText(nullptr);
    char resolved[512];
    const char* name = ResolveName_TextFile(tableName, resolved, 0);
    uint32_t size = 0;
    void* image = name ? fileLoadFile(name, 0, &size) : nullptr;
    if (image && !iconTable->attach(image, size)) assetReportBroken(name, "not a text table");
    for (int32_t part = 0; part < kParts; ++part) {
        names[part].reset();
        // No row has the value -1, so the next refreshName treats the row as changed and sets up
        // its text.
        namedValue[part] = -1;
        Flitmark::CastHandle cast = valuePanels && valuePanels[part] ? valuePanels[part]->findCast("sysfont")
                                                                     : Flitmark::CastHandle();
        FlitmarkCastMessage* text = MyData::Text::makeCastText(owner, kNameLayer, cast);
        if (!text) continue;
        if (MessageManager* manager = text->manager()) {
            if (iconFont && manager->writer()) manager->writer()->setFont(iconFont);
            // Each text draws from its own copy of the table the tab holds.
            if (manager->table() && !iconTable->empty()) {
                void* copy = memAlloc(size, 0, 64, 1);
                if (copy) {
                    std::memcpy(copy, image, size);
                    manager->table()->attach(copy, size);
                    manager->table()->setName(name);
                }
            }
        }
        names[part].set(text);
    }
}

// The table is addressed by part and then by value. An empty entry counts as no name, which lets
// callers decide with one null test whether to show the text.
const char16_t* MydataPlayer_IconTab::partName(int32_t part, int32_t value) const
{
    if (!iconTable || part < 0 || part >= kParts || value < 0 || value >= kPartCounts[part]) return nullptr;
    const char16_t* text = iconTable->message(part, value);
    return text && *text ? text : nullptr;
}

// Splits the work by cost: row, column and visibility are set when the value changes, while the
// position is renewed on each call. Recording the value before the name test means a nameless
// value is hidden once and not again every frame.
void MydataPlayer_IconTab::refreshName(int32_t part)
{
    FlitmarkCastMessage* text = names[part].get();
    if (!text) return;
    const int32_t value = rows[part].value;
    const bool named = partName(part, value) != nullptr;
    if (value != namedValue[part]) {
        namedValue[part] = value;
        if (!named) {
            // A value without a name shows none rather than the last one.
            MyData::Text::setTextVisible(text, false);
            return;
        }
        text->row = static_cast<uint16_t>(part);
        text->column = static_cast<uint16_t>(value);
        MyData::Text::setTextVisible(text, textsVisible != 0);
    }
    // Placed again every frame: the name goes where its panel's text cast is now.
    if (named) MyData::Text::placeText(text);
}

// The wish is remembered in textsVisible, so a name set later by refreshName follows it. A part
// still at namedValue -1 has no name and stays hidden.
void MydataPlayer_IconTab::setIconTextsVisible(bool visible)
{
    textsVisible = visible ? 1 : 0;
    for (int32_t part = 0; part < kParts; ++part)
        MyData::Text::setTextVisible(names[part].get(), visible && partName(part, namedValue[part]));
}

void MydataPlayer_IconTab::setIconThumbnailVisible(bool visible)
{
    Flitmark::LayerHandle thumbnail = popupFindLayer(owner->mainPlayer(), "playericon_thumbnail");
    for (const char* cast : kThumbnailTextures) mydataShowCast(thumbnail, cast, visible);
    thumbnailVisible = visible ? 1 : 0;
}

void MydataPlayer_IconTab::loadValues()
{
    const uint32_t word = iconWord();
    for (int32_t part = 0; part < kParts; ++part) {
        // Word 0x01008180 unpacks to frame 2 (shift 23), picture 3 (shift 7) and background 1
        // (shift 15). Eight bits can hold up to 255, more than any list has, hence the check
        // below: a stored picture of 200 reads as 0.
        const int32_t value = static_cast<int32_t>((word >> kShift[part]) & 0xFFu);
        // A stored part past its list reads as the first.
        rows[part].value = value < kPartCounts[part] ? value : 0;
    }
}

void MydataPlayer_IconTab::storeValues()
{
    // Works on a copy and writes it back once, changing the icon bits alone. After a reset those
    // bits are cleared, which makes each part 0, and the row values are ignored for that store.
    uint32_t word = iconWord();
    if (resetPending) {
        resetPending = 0;
        iconWord() = word & ~kIconBits;
        return;
    }
    for (int32_t part = 0; part < kParts; ++part)
        word = (word & ~(0xFFu << kShift[part])) | (static_cast<uint32_t>(rows[part].value & 0xFF) << kShift[part]);
    iconWord() = word;
}

void MydataPlayer_IconTab::onButton(int32_t kind, int32_t cursor)
{
    // The base handles the press first; the mark is then left for the next storeValues.
    MydataPlayer_TabBase::onButton(kind, cursor);
    if (kind == 2) resetPending = 1;
}

void MydataPlayer_IconTab::close()
{
    MydataPlayer_TabBase::close();
    setIconTextsVisible(false);
    setIconThumbnailVisible(false);
}

void MydataPlayer_IconTab::showPreview()
{
    setIconTextsVisible(true);
    // Before the first picture is in place the thumbnail stays hidden; applyIconPart shows it when
    // a texture arrives.
    if (shownParts[kPicture] != -1) setIconThumbnailVisible(true);
}

// A request counts as arrived when the resource holds a texture for each of its three parts. One
// missing part holds back the next request.
bool MydataPlayer_IconTab::requestArrived() const
{
    if (!icons) return false;
    for (int32_t part = 0; part < kParts; ++part) {
        const int32_t value = requestedParts[part];
        if (value < 0 || value >= kPartCounts[part] || !icons->icons[kResourceKind[part]][kSizeLL][value]) return false;
    }
    return true;
}

void MydataPlayer_IconTab::requestIcon(const int32_t parts[kParts])
{
    if (!icons) return;
    // The request wants picture, background, frame. That is neither the Part order of the rows nor
    // the order in kResourceKind, so the three bytes are placed by name.
    const uint8_t triple[3] = {static_cast<uint8_t>(parts[kPicture]), static_cast<uint8_t>(parts[kBackground]),
                               static_cast<uint8_t>(parts[kFrame])};
    icons->request(triple, sizeMask);
    for (int32_t part = 0; part < kParts; ++part) requestedParts[part] = parts[part];
}

// Does nothing until the texture is there, so the old image stays up while the new one loads.
// update can call it each frame, as a part already shown returns at once.
void MydataPlayer_IconTab::applyIconPart(int32_t part)
{
    const int32_t value = rowValues[part];
    if (value == shownParts[part] || value < 0 || value >= kPartCounts[part] || !icons) return;
    ResTex* texture = icons->icons[kResourceKind[part]][kSizeLL][value];
    if (!texture) return;
    FlitmarkScenePlayer* player = owner->mainPlayer();
    const int index = owner->project ? owner->project->findTextureIndex(kThumbnailTextures[part]) : -1;
    if (player && index >= 0) player->setTextureOverride(index, texture, false);
    // The old icon is released after the override points at the new texture, so the thumbnail is
    // not left drawing a released one.
    if (shownParts[part] >= 0 && shownParts[part] != value)
        icons->releaseIcon(kResourceKind[part], kSizeLL, static_cast<uint8_t>(shownParts[part]));
    shownParts[part] = value;
    if (!thumbnailVisible) setIconThumbnailVisible(true);
}

void MydataPlayer_IconTab::update()
{
    MydataPlayer_TabBase::update();
    // The base update may have moved a row, so the values are copied after it, and the rest of the
    // frame works from this one copy.
    for (int32_t part = 0; part < kParts; ++part) rowValues[part] = rows[part].value;
    // Runs before the arrival test so that a texture taken in now can be used in the same frame.
    if (icons) icons->update();
    bool differs = false;
    for (int32_t part = 0; part < kParts; ++part) differs |= rowValues[part] != shownParts[part];
    bool requestedSame = true;
    for (int32_t part = 0; part < kParts; ++part) requestedSame &= rowValues[part] == requestedParts[part];
    // Values passed while a request is loading are skipped. If picture 3 is loading and the row
    // moves through 4 to 5, the arrival of 3 leads straight to a request for 5. Rows that have
    // returned to what is shown need no request.
    if (differs && !requestedSame && requestArrived()) requestIcon(rowValues);
    for (int32_t part = 0; part < kParts; ++part) refreshName(part);
    applyIconPart(kFrame);
    applyIconPart(kPicture);
    applyIconPart(kBackground);
}

} // namespace MydataPlayerTab
