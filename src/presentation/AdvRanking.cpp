#include "presentation/AdvRanking.h"

#include "graphic/Flitmark/ImageCast.h"
#include "graphic/Flitmark/Layer.h"
#include "graphic/FlitmarkScenePlayer.h"
#include "graphic/MessageManager.h"
#include "graphic/ResFlitmarkProject.h"
#include "graphic/TextCodes.h"
#include "presentation/MadeAhead.h"
#include "runtime/FileArchive.h"
#include "runtime/PlayerTable.h"
#include "runtime/ResDatPrefetch.h"
#include "runtime/SystemTextTable.h"

#include <cstdio>
#include <string>

namespace Nubi::P2P {

uint8_t AdvRanking::tableToggle = 0;

namespace {

constexpr uint32_t kNoArchive = 0xFFFFFFFFu;
constexpr const char* kLayerNames[] = {"Base",  "Ranking_panel", "Ranking_panel2", "Rank1", "Rank2",
                                       "Rank3", "Rank4",         "Start_Button",   "Fade"};
constexpr const char* kNameCasts[5] = {"ID1", "ID2", "ID3", "ID4", "ID5"};
constexpr const char* kRatingCasts[5] = {"Rate1", "Rate2", "Rate3", "Rate4", "Rate5"};
constexpr char16_t kDashes[] = u"-----";
constexpr char16_t kEllipsis = 0x2026;

// A ranking's entry count as far as the table holds entries.
int entryCount(const RankingCache& table) { return table.count > RankingCache::kEntries ? RankingCache::kEntries : table.count; }

// Append an ASCII text to `out` at `at` within `capacity` units (one kept for the end).
int appendAscii(char16_t* out, int at, int capacity, const char* text)
{
    for (; text && *text && at < capacity - 1; ++text) out[at++] = static_cast<char16_t>(static_cast<unsigned char>(*text));
    out[at] = 0;
    return at;
}

int appendWide(char16_t* out, int at, int capacity, const char16_t* text)
{
    for (; text && *text && at < capacity - 1; ++text) out[at++] = *text;
    out[at] = 0;
    return at;
}

void copyText(char16_t* out, const char16_t* text)
{
    int i = 0;
    for (; text[i]; ++i) out[i] = text[i];
    out[i] = 0;
}

} // namespace

int AdvRanking::chooseTable(bool homeRegionSet, uint8_t& toggle, const RankingCache tables[2])
{
    if (homeRegionSet) {
        const int t = toggle != 0 ? 1 : 0;
        toggle = static_cast<uint8_t>(t ^ 1);
        if (entryCount(tables[t]) > 0) return t;
    }
    toggle = 1;
    return entryCount(tables[0]) > 0 ? 0 : -1;
}

void AdvRanking::shownName(const char16_t* name, char16_t* out)
{
    // Names come from the ranking server: no control codes, and only what a row can hold.
    char16_t clean[RankingCache::kNameUnits + 1] = {};
    int n = 0;
    for (; name && n < RankingCache::kNameUnits && name[n]; ++n) clean[n] = name[n];
    clean[n] = 0;
    const int kept = static_cast<int>(textStripControlCodes(clean, RankingCache::kNameUnits + 1));
    if (kept <= kShownUnits) {
        copyText(out, clean);
        return;
    }
    for (int i = 0; i < kShownUnits; ++i) out[i] = clean[i];
    out[kShownUnits] = kEllipsis;
    out[kShownUnits + 1] = 0;
}

void AdvRanking::formatHeader(uint32_t date, const char16_t* title, char16_t* out, int capacity)
{
    if (!out || capacity <= 0) return;
    const unsigned day = (date >> 11) & 0x1F, month = (date >> 16) & 0xF, year = (date >> 20) & 0x7F;
    char stamp[16];
    std::snprintf(stamp, sizeof stamp, "%02u/%02u/%02u", year, month, day);
    int at = appendAscii(out, 0, capacity, " ");
    at = appendAscii(out, at, capacity, stamp);
    at = appendAscii(out, at, capacity, " ");
    appendWide(out, at, capacity, title);
}

void AdvRanking::formatRating(const char16_t* label, int rating, char16_t* out, int capacity)
{
    if (!out || capacity <= 0) return;
    char number[16];
    std::snprintf(number, sizeof number, " %d", rating);
    // The number is what matters: the label gives way to it.
    int room = capacity - 1 - static_cast<int>(std::char_traits<char>::length(number));
    int at = 0;
    for (; label && label[at] && at < room; ++at) out[at] = label[at];
    out[at] = 0;
    appendAscii(out, at, capacity, number);
}

AdvRanking::AdvRanking(TaskBase* scene) : TaskBase(6, scene)
{
    const PlayerTableEntry& owner = playerTable.entries[0];
    const bool homeSet = (owner.game.profileFlags & (1u << 8)) != 0;
    table_ = static_cast<int8_t>(chooseTable(homeSet, tableToggle, owner.net.rankingCaches));
    loadLayout();
    if (table_ < 0) {
        mode_ = 0;
        for (int layer = 0; layer < kLayers; ++layer) setLayerHidden(layer, true);
        return;
    }
    mode_ = 1;
    for (int layer : {kRank1, kRank2, kRank3, kFade, kStart}) setLayerHidden(layer, true);
    setLayerHidden(kRank4, false);
    if (layers_[kRank4]) layers_[kRank4]->playAnimationByName("in");

    const RankingCache& ranking = owner.net.rankingCaches[table_];
    formatHeader(ranking.rankingId, systemTextWide(kRankingTitleText), header_, 128);
    // The texts stand in the panel's own draw layer: a text of a farther layer would be drawn
    // under the panel's board. Their managers are updated in an earlier task group than the
    // panel, so within the layer they are drawn after it.
    headerControl_.drawLayer = kDrawLayer;
    headerControl_.attach(layers_[kPanel2], "panel2", 0);
    headerControl_.setString(this, header_, 1.0f, 0);

    const char16_t* label = systemTextWide(kRatingLabelText);
    const int count = entryCount(ranking);
    for (int page = kPages - 1; page >= 0; --page) {
        for (int row = kRows; row >= 1; --row) {
            const int entry = entryOf(page, row);
            if (entry < count) {
                shownName(ranking.names[entry], names_[entry]);
                formatRating(label, ranking.values[entry], ratings_[entry], 20);
            } else {
                copyText(names_[entry], kDashes);
                copyText(ratings_[entry], kDashes);
            }
            nameControls_[entry].drawLayer = kDrawLayer;
            ratingControls_[entry].drawLayer = kDrawLayer;
            nameControls_[entry].attach(layers_[kRank1 + page], kNameCasts[row - 1], 0);
            nameControls_[entry].setString(this, names_[entry], 1.0f, 0);
            ratingControls_[entry].attach(layers_[kRank1 + page], kRatingCasts[row - 1], 0);
            ratingControls_[entry].setString(this, ratings_[entry], 1.0f, 0);
        }
        showPage(page, page == kPages - 1);
    }

    const bool nationwide = !homeSet || tableToggle != 0;
    setLayerHidden(kPanel, !nationwide);
    setLayerHidden(kPanel2, nationwide);
    if (!nationwide) {
        const int region = owner.net.hometownPrefecture != 0 ? owner.net.hometownPrefecture : owner.net.hometownRegion;
        homeCrop_ = homeRegionCrop(region);
        Flitmark::CastHandle picture = layers_[kPanel2] ? layers_[kPanel2]->findCast("Todoufuken") : Flitmark::CastHandle();
        if (Flitmark::ImageCast* image = picture ? Flitmark::asImageCast(picture.get()) : nullptr) image->setCropIndex(homeCrop_);
    }
}

AdvRanking::~AdvRanking()
{
    // The texts hold casts of the scene: they let go before the scene does.
    for (int i = 0; i < kEntries; ++i) {
        nameControls_[i].cast.release();
        nameControls_[i].layer.release();
        ratingControls_[i].cast.release();
        ratingControls_[i].layer.release();
    }
    headerControl_.cast.release();
    headerControl_.layer.release();
    for (Flitmark::LayerHandle& layer : layers_) layer.release();
    delete player_;
    player_ = nullptr;
    delete project_;
    project_ = nullptr;
}

void AdvRanking::prefetchLayout(ResDatPrefetch& reads)
{
    reads.addMember(kArchive, 0);
    reads.addMember(kArchive, 1);
}

void AdvRanking::makeLayoutAhead(MadeAhead& store) { store.queueProject(kArchive, 0, 1); }

void AdvRanking::loadLayout()
{
    const uint32_t archive = fileOpenArchive(kArchive, 0, true);
    if (archive == kNoArchive) return;
    project_ = madeAheadProject(this, archive, 0, 1);
    fileCloseArchive(archive);
    if (!project_) return;
    player_ = new FlitmarkScenePlayer(this, project_, "Advertisedemo");
    if (player_ && !player_->scene()) {
        delete player_;
        player_ = nullptr;
    }
    if (!player_) return;
    player_->mode = 0;
    player_->layer = kDrawLayer;
    for (int i = 0; i < kLayers; ++i) layers_[i] = player_->findLayer(kLayerNames[i]);
}

void AdvRanking::setLayerHidden(int layer, bool hidden)
{
    if (layer >= 0 && layer < kLayers && layers_[layer]) layers_[layer]->setHidden(hidden);
}

void AdvRanking::showPage(int page, bool shown)
{
    for (int row = 1; row <= kRows; ++row) {
        const int entry = entryOf(page, row);
        for (SystemTextControl* control : {&nameControls_[entry], &ratingControls_[entry]})
            if (control->text) control->text->visible = shown;
    }
}

bool AdvRanking::entryShown(int entry) const
{
    if (mode_ == 0 || entry < 0 || entry >= kEntries) return false;
    return entry / kRows == page_;
}

void AdvRanking::update()
{
    if (mode_ == 0) return;
    headerControl_.update();
    for (int i = 0; i < kEntries; ++i) {
        nameControls_[i].update();
        ratingControls_[i].update();
    }
    if (timer_ > 0) --timer_;
    if (timer_ != 0) return;
    // The page that goes keeps its texts: its "out" takes them away with it.
    if (layers_[kRank1 + page_]) layers_[kRank1 + page_]->playAnimationByName("out");
    page_ = static_cast<int16_t>(page_ == 0 ? kPages - 1 : page_ - 1);
    setLayerHidden(kRank1 + page_, false);
    if (layers_[kRank1 + page_]) layers_[kRank1 + page_]->playAnimationByName("in");
    showPage(page_, true);
    timer_ = kPageFrames;
}

} // namespace Nubi::P2P
