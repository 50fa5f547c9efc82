/*
 * Puts the computed timeline placement on screen with cloned scene layers and separate text
 * managers. open() builds the scene, lays out the history and starts the opening animation;
 * layout() may then be called again for a new cursor, and playPhase() switches the animations. For
 * closing, playPhase(kPhaseOut) comes first, then stepClosing() repeatedly until it tears the
 * scene down. Rows and texts are pools: each layout releases what the last one used, and rowText_
 * ties a row to its text pair, or holds -1. Without the project or scene, the drawing steps are
 * skipped.
 */
#include "presentation/BattleHistoryTimeline.h"

#include "graphic/Flitmark/Cast.h"
#include "graphic/Flitmark/Cast2D.h"
#include "graphic/Flitmark/ImageCast.h"
#include "graphic/Flitmark/Layer.h"
#include "graphic/Flitmark/Transform.h"
#include "graphic/FlitmarkCastOps.h"
#include "graphic/FlitmarkScenePlayer.h"
#include "graphic/MessageManager.h"
#include "graphic/ResFlitmarkProject.h"
#include "graphic/ResText.h"
#include "graphic/TextWriter.h"
#include "online/MatchSettings.h"
#include "presentation/ToneDownFilter.h"
#include "rules/OjamaGauge.h"
#include "runtime/FileArchive.h"
#include "runtime/SceneId.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

// [SECTION] construction and scene
// [SECTION] layout
// [SECTION] phases

namespace Nubi::P2P {

namespace {

constexpr const char* kArchive = "nubi/replay/replay_info.narc";
constexpr const char* kFont = "vost/text/Replay/replayhistory_F0Japanese.narc";
constexpr const char* kTable = "vost/text/Replay/replayhistoryJapanese.mtx";
constexpr const char* kLaneCasts[ReplayBattleHistory::kPlayers] = {"null_1p", "null_2p", "null_3p", "null_4p"};
constexpr const char* kTitleIcons[6] = {"pattern_icon_title_1", "pattern_icon_title_2", "pattern_icon_title_3",
                                        "pattern_icon_title_4", "pattern_icon_title_5", "pattern_icon_title_6"};
constexpr const char* kGarbageIcons[Nubi::OjamaGauge::kIcons] = {"pattern_icon_ojyama_2", "pattern_icon_ojyama_3",
                                                                 "pattern_icon_ojyama_4", "pattern_icon_ojyama_5",
                                                                 "pattern_icon_ojyama_6", "pattern_icon_ojyama_7"};
constexpr int kTextCodes = 48;

// A cast's place as the text writer takes it: the history's layers are 2D, in screen pixels.
void castScreenPosition(const Flitmark::CastHandle& cast, float* x, float* y)
{
    *x = 960.0f;
    *y = 540.0f;
    // A missing or 3D cast leaves the text at the screen centre, because the cast to Cast2D below
    // holds only for 2D casts.
    if (!cast || cast.get()->is3D) return;
    const Flitmark::Vec2 p = static_cast<Flitmark::Cast2D*>(cast.get())->getWorldPosition();
    *x = p.x;
    *y = p.y;
}

// A cast's colour as the text writer's 0xRRGGBBAA, opaque.
uint32_t textColorOf(uint32_t castColor) { return flitCastColorToRgba(castColor) | 0xFFu; }

float castHeight(const Flitmark::CastHandle& cast)
{
    const Flitmark::ImageCast* image = cast ? Flitmark::asImageCast(cast.get()) : nullptr;
    // Zero stands for no usable height; readTextStyle() tests for it before dividing.
    return image ? image->height() : 0.0f;
}

void showPattern(const Flitmark::LayerHandle& layer, const char* name, int32_t pattern)
{
    Flitmark::CastHandle cast = flitFindCast(layer, name);
    if (!cast) return;
    cast.get()->setHidden(pattern < 0 ? 1 : 0);
    if (pattern < 0) return;
    // A cast that is not an image has no crop to choose, so it is only shown or hidden.
    if (Flitmark::ImageCast* image = Flitmark::asImageCast(cast.get())) image->setCropIndex(pattern);
}

// Where the box's place cast stands: the pose of "length_timeline" at the frame. The screen
// spans frames 0-100; the animation's keys run on past both ends, so a box beyond an edge
// takes its place from the same line.
void poseTimeline(const Flitmark::LayerHandle& row, float frame)
{
    FlitmarkScenePlayer::applyPoseToLayer(row, "length_timeline", frame);
}

const char* phaseName(int32_t phase, bool selected)
{
    switch (phase) {
    case BattleHistoryTimeline::kPhaseIn: return selected ? "in_on" : "in_off";
    case BattleHistoryTimeline::kPhaseOut: return selected ? "out_on" : "out_off";
    // Any phase other than in and out, including none, plays the loop, so a row always gets an
    // animation name.
    default: return selected ? "loop_on" : "loop_off";
    }
}

const char* sceneName(int32_t phase)
{
    switch (phase) {
    case BattleHistoryTimeline::kPhaseIn: return "in";
    case BattleHistoryTimeline::kPhaseOut: return "out";
    default: return "loop";
    }
}

// Play an animation unless the layer already plays it.
void playOnce(const Flitmark::LayerHandle& layer, const char* name)
{
    if (!layer) return;
    const char* current = layer.get()->getCurrentAnimationName();
    // Asking again for the running phase leaves the layer's animation where it is instead of
    // starting it over. Rows do not go through this check: playRowPhase() starts them each time.
    if (current && std::strcmp(current, name) == 0) return;
    layer.get()->playAnimationByName(name);
}

} // namespace

// [SECTION] construction and scene

BattleHistoryTimeline::BattleHistoryTimeline(TaskBase* owner) : TaskBase(3, owner)
{
    const uint32_t archive = fileOpenArchive(kArchive, 0, true);
    if (archive != kArchiveHandleNone) {
        project_ = new ResFlitmarkProject(this, archive, 0, 1);
        // The archive handle is closed only after the project has been constructed from it. If the
        // archive cannot be opened, project_ gets no new object and buildScene() stops early.
        fileCloseArchive(archive);
    }
    // One time and one title manager per row slot, made once and reused by every layout; they are
    // hidden and emptied between uses, not deleted.
    for (int i = 0; i < kRows; ++i) {
        for (MessageManager** m : {&times_[i], &titles_[i]}) {
            *m = new MessageManager(this, 1, kTextCodes);
            if (!*m) continue;
            (*m)->layer = kTextDrawLayer;
            (*m)->typingOff = true;
            (*m)->setFont(kFont);
            if ((*m)->table()) (*m)->table()->load(kTable);
            hideText(*m);
        }
    }
}

BattleHistoryTimeline::~BattleHistoryTimeline()
{
    // Goes through releaseRows() to the text managers, so those must still exist at this point.
    destroyScene();
    delete filter_;
    filter_ = nullptr;
}

int BattleHistoryTimeline::playerIcon(int slot)
{
    if (slot < 0 || slot >= MatchSettings::kEntries) return 0;
    const MatchEntry& entry = matchSettings.entries[slot];
    if (matchSettings.sceneKind == SceneKind::Roster) {
        // The mask keeps the roster index within 0 to 7, the range of the icon tables.
        const int index = matchRoster.slotTable[slot] & 7;
        return BattleHistoryLayout::rosterIcon(index, entryComputerNumber(entry));
    }
    int humans = 0;
    const int count = std::min<int>(matchSettings.playerCount, MatchSettings::kEntries);
    for (int i = 0; i < count; ++i) {
        const MatchEntry& e = matchSettings.entries[i];
        // A human is an entry that is not empty and has computer number 0. With two humans, slot 2
        // gets icon 10 from the table.
        if (!entryIsEmpty(e) && entryComputerNumber(e) == 0) ++humans;
    }
    return BattleHistoryLayout::humanCountIcon(std::max(humans, 1), slot);
}

void BattleHistoryTimeline::readTextStyle(const Flitmark::LayerHandle& source)
{
    // Defaults are set first, so a missing cast or user value leaves left-over settings of an
    // earlier scene nowhere. The title's alignment serves both texts.
    alignH_ = alignV_ = 0;
    timeColor_ = titleColor_ = 0xFFFFFFFFu;
    timeScale_ = 1.0f;
    Flitmark::CastHandle time = flitFindCast(source, "sysfont_time");
    Flitmark::CastHandle title = flitFindCast(source, "sysfont_title");
    if (title) {
        int value = 0;
        // Only 0 to 2 is accepted; any other value keeps the default of 0.
        if (flitCastUserInt(*title.get(), "font_align_h", &value) && value >= 0 && value <= 2) alignH_ = value;
        if (flitCastUserInt(*title.get(), "font_align_v", &value) && value >= 0 && value <= 2) alignV_ = value;
        titleColor_ = textColorOf(title.get()->getColor());
    }
    if (time) timeColor_ = textColorOf(time.get()->getColor());
    // A title without height keeps the time at the title's size rather than dividing by 0.
    const float titleHeight = castHeight(title);
    // Time text is scaled relative to the title, which is written at 1.0: heights of 24 and 32
    // give 0.75.
    if (titleHeight > 0.0f && castHeight(time) > 0.0f) timeScale_ = castHeight(time) / titleHeight;
}

void BattleHistoryTimeline::buildScene(int players)
{
    // Also clears history_ and phase_, so a caller has to set both after this call, as open()
    // does.
    destroyScene();
    players_ = std::clamp(players, 0, ReplayBattleHistory::kPlayers);
    if (!project_ || !project_->projectAddress()) return;
    player_ = new FlitmarkScenePlayer(this, project_, "battle_history");
    if (!player_ || !player_->scene()) {
        destroyScene();
        return;
    }
    player_->layer = kSceneDrawLayer;
    historyLayer_ = player_->findLayer("battle_history");
    scrollLayer_ = player_->findLayer("scroll");
    if (historyLayer_)
        player_->applyAnimationPose(historyLayer_, players_ < 3 ? "typ_play_2p" : "typ_play_4p", true, 0.0f);
    Flitmark::LayerHandle source = player_->findLayer("ref_btn");
    readTextStyle(source);
    if (source) {
        // Each row is a copy of the template layer, hidden until a layout needs it. The template
        // itself is hidden after the copies are made and is never filled in.
        for (Flitmark::LayerHandle& row : rows_) {
            row = player_->appendLayerCopy(source);
            if (!row) continue;
            row.get()->playAnimationByName("loop_off");
            row.get()->setHidden(true);
        }
        source.get()->setHidden(true);
    }
    player_->setVisible(false);
}

void BattleHistoryTimeline::destroyScene()
{
    // Order matters: releaseRows() still uses the row handles, and all layer handles are dropped
    // before the player that supplied them is deleted.
    releaseRows();
    for (Flitmark::LayerHandle& row : rows_) row.reset();
    historyLayer_.reset();
    scrollLayer_.reset();
    delete player_;
    player_ = nullptr;
    history_ = nullptr;
    phase_ = kPhaseNone;
}

// [SECTION] layout

void BattleHistoryTimeline::hideText(MessageManager* m)
{
    if (!m) return;
    m->setMessageText(nullptr, nullptr);
    m->visible = false;
    if (TextWriter* w = m->writer()) {
        w->reset();
        w->setVisible(false);
    }
}

void BattleHistoryTimeline::releaseRows()
{
    // Only the slots the last layout used are touched. Resetting both counts afterwards lets the
    // next layout hand out slots from 0 again.
    for (int i = 0; i < usedRows_ && i < kRows; ++i)
        if (rows_[i]) rows_[i].get()->setHidden(true);
    for (int i = 0; i < usedTexts_ && i < kRows; ++i) {
        hideText(times_[i]);
        hideText(titles_[i]);
    }
    usedRows_ = usedTexts_ = 0;
}

void BattleHistoryTimeline::readLanes()
{
    for (int p = 0; p < ReplayBattleHistory::kPlayers; ++p) {
        laneX_[p] = laneY_[p] = 0.0f;
        Flitmark::CastHandle lane = flitFindCast(historyLayer_, kLaneCasts[p]);
        // A lane that is missing or 3D keeps the 0, 0 set above, so its rows are placed there.
        if (!lane || lane.get()->is3D) continue;
        const Flitmark::Vec2 at = static_cast<Flitmark::Cast2D*>(lane.get())->getWorldPosition();
        laneX_[p] = at.x;
        laneY_[p] = at.y;
    }
}

void BattleHistoryTimeline::writeTexts(int text, const ReplayBattleHistory::Event& e)
{
    MessageManager* time = times_[text];
    MessageManager* title = titles_[text];
    BattleHistoryLayout::timeText(e.frame, timeCodes_[text]);
    if (time) {
        // The end pointer is 8 codes on, at the terminator, matching the fixed length of the time
        // text.
        time->setMessageText(timeCodes_[text], timeCodes_[text] + 8);
        time->color = time->defaultColor = timeColor_;
        if (TextWriter* w = time->writer()) w->setScale(timeScale_, timeScale_);
    }
    char16_t* out = titleCodes_[text];
    out[0] = 0;
    const int column = BattleHistoryLayout::titleColumn(e.kind, e.a);
    const char16_t* message = nullptr;
    // Kinds without a title give column -1, and a table may have fewer columns than expected; in
    // both cases message stays null and no words are added.
    if (title && title->table() && column >= 0 && column < title->table()->columnCount(0))
        message = title->table()->message(0, column);
    int at = 0;
    if (BattleHistoryLayout::titleHasCount(e.kind)) {
        char digits[8];
        std::snprintf(digits, sizeof digits, "%d", static_cast<int>(std::clamp(e.b, 0, 99)));
        // The count goes first, limited to 99, and the words follow it directly. Both loops stop
        // at kTitleUnits - 1 to leave room for the terminator.
        for (int i = 0; digits[i] && at < kTitleUnits - 1; ++i) out[at++] = static_cast<char16_t>(digits[i]);
    }
    // The message without its tags; an empty table gives no title words.
    if (message && title) {
        char16_t words[kTitleUnits];
        title->textCopyStripped(words, kTitleUnits, message);
        for (int i = 0; words[i] && at < kTitleUnits - 1; ++i) out[at++] = words[i];
    }
    out[at] = 0;
    if (title) {
        title->setMessageText(out, out + at);
        title->color = title->defaultColor = titleColor_;
        if (TextWriter* w = title->writer()) w->setScale(1.0f, 1.0f);
    }
}

void BattleHistoryTimeline::setUpRow(int index, const BattleHistoryLayout::Placed& p)
{
    const Flitmark::LayerHandle& row = rows_[index];
    const ReplayBattleHistory::Row& r = history_->rows()[static_cast<size_t>(p.row)];
    const ReplayBattleHistory::Event& e = history_->events()[static_cast<size_t>(r.event)];
    rowText_[index] = -1;
    // Text pairs go only to rows within the visible range. A row kept just for its group line
    // takes none, so text numbers can run behind row numbers.
    if (p.visible && usedTexts_ < kRows) {
        rowText_[index] = static_cast<int8_t>(usedTexts_);
        writeTexts(usedTexts_++, e);
    }
    if (!row) return;
    row.get()->setHidden(false);
    showPattern(row, "pattern_usericon", playerIcon(e.player));
    Flitmark::CastHandle null = flitFindCast(row, "null_all");
    // A player number outside the lanes is moved to the nearest one, so the lane arrays are never
    // read out of bounds.
    const int lane = std::clamp(e.player, 0, ReplayBattleHistory::kPlayers - 1);
    const float lanePosition[2] = {laneX_[lane], laneY_[lane]};
    if (null) flitSetCastTransform(null, lanePosition, nullptr);

    int32_t marks[6];
    BattleHistoryLayout::titleIcons(e.kind, e.c, marks);
    for (int n = 0; n < 6; ++n) showPattern(row, kTitleIcons[n], marks[n]);
    int32_t ranks[Nubi::OjamaGauge::kIcons];
    Nubi::OjamaGauge::ojamaSplitIcons(ranks, static_cast<uint32_t>(std::max(e.a, 0)), matchSettings.rule == 1 ? 1 : 0);
    // Lower ranks map to higher patterns: rank 1 shows pattern 6 and rank 7 shows pattern 0. A
    // rank of 0 or above 7 hides the icon.
    for (int k = 0; k < Nubi::OjamaGauge::kIcons; ++k)
        showPattern(row, kGarbageIcons[k], ranks[k] > 0 && ranks[k] <= 7 ? 7 - ranks[k] : -1);

    // These poses and the lane transform above must be in place before placeTexts() reads where
    // the row's text casts stand.
    FlitmarkScenePlayer::applyPoseToLayer(row, BattleHistoryLayout::typePose(e.kind, r.inBlaze != 0), 0.0f);
    FlitmarkScenePlayer::applyPoseToLayer(row, p.selected ? "on_pause" : "off_pause", 0.0f);
    FlitmarkScenePlayer::applyPoseToLayer(row, "length_groupline", p.groupLineFrame);
    poseTimeline(row, p.timelineFrame);
}

void BattleHistoryTimeline::placeTexts(int index, int text)
{
    if (text < 0) return;
    const Flitmark::LayerHandle& row = rows_[index];
    struct Slot {
        MessageManager* m;
        const char* cast;
    };
    const Slot slots[2] = {{times_[text], "sysfont_time"}, {titles_[text], "sysfont_title"}};
    for (const Slot& s : slots) {
        if (!s.m) continue;
        float x = 0.0f, y = 0.0f;
        castScreenPosition(flitFindCast(row, s.cast), &x, &y);
        // Taken before typing, because typeText() moves through the message and the start is
        // needed again below.
        const char16_t* codes = s.m->message();
        if (TextWriter* w = s.m->writer()) {
            w->reset();
            w->setVisible(true);
        }
        // Undoes hideText(), which left both the manager and its writer invisible.
        s.m->visible = true;
        s.m->lineCount = 0;
        s.m->setAlignH(x, alignH_);
        s.m->setAlignV(y, alignV_);
        s.m->wait = 0.0f;
        s.m->typeText();
        // Typing walked the text: keep it the message for the next placement.
        s.m->setMessageText(codes, codes ? codes + std::char_traits<char16_t>::length(codes) : nullptr);
    }
}

void BattleHistoryTimeline::poseScrollBar()
{
    if (!scrollLayer_) return;
    FlitmarkScenePlayer::applyPoseToLayer(scrollLayer_, "length", placement_.scrollLengthFrame);
    FlitmarkScenePlayer::applyPoseToLayer(scrollLayer_, "position", placement_.scrollPositionFrame);
}

void BattleHistoryTimeline::playRowPhase(int index)
{
    // The name depends on whether the row is in the cursor's column, so rows need this call again
    // whenever the cursor or the phase changes.
    if (rows_[index]) rows_[index].get()->playAnimationByName(phaseName(phase_, placement_.placed[index].selected != 0));
}

void BattleHistoryTimeline::layout(const ReplayBattleHistory& history, int selected, int previousSelected)
{
    releaseRows();
    // Only the address is kept, and setUpRow() reads rows and events through it, so the history
    // must stay alive during the layout.
    history_ = &history;
    placement_.make(history, selected, previousSelected, players_);
    // The placement is computed even without a scene; usedRows_ then stays 0 and no row or text is
    // touched.
    if (!player_) return;
    readLanes();
    for (int i = 0; i < placement_.used; ++i) setUpRow(i, placement_.placed[i]);
    usedRows_ = placement_.used;
    // A second pass, after every row has been posed, since each text is put at the world position
    // of a cast in its row.
    for (int i = 0; i < usedRows_; ++i) placeTexts(i, rowText_[i]);
    poseScrollBar();
    for (int i = 0; i < usedRows_; ++i) playRowPhase(i);
}

// [SECTION] phases

void BattleHistoryTimeline::open(const ReplayBattleHistory& history, int selected, int players)
{
    // The filter is created on the first opening and kept across closings; only the destructor
    // deletes it.
    if (!filter_) filter_ = new ToneDownFilter(this);
    if (filter_) filter_->fadeIn();
    buildScene(players);
    history_ = &history;
    // Set before layout(), whose last step picks the row animations from phase_.
    phase_ = kPhaseIn;
    if (player_) player_->setVisible(true);
    if (!history.columns().empty()) {
        layout(history, selected, selected);
    } else if (scrollLayer_) {
        // With no columns there is nothing to scroll and no layout runs, but the history layer
        // still plays its opening.
        scrollLayer_.get()->setHidden(true);
    }
    playPhase(kPhaseIn);
}

void BattleHistoryTimeline::playPhase(Phase phase)
{
    phase_ = phase;
    // Comes before the player check, so the filter fades out even when no scene was built.
    if (phase == kPhaseOut && filter_) filter_->fadeOut();
    if (!player_) return;
    playOnce(historyLayer_, sceneName(phase));
    playOnce(scrollLayer_, sceneName(phase));
    for (int i = 0; i < usedRows_; ++i) playRowPhase(i);
}

// Counts as ended when there is no history layer, so stepClosing() finishes at once instead of
// waiting for an animation that cannot run.
bool BattleHistoryTimeline::phaseEnded() const { return !historyLayer_ || historyLayer_.get()->ended(); }

void BattleHistoryTimeline::stepClosing()
{
    // The texts belong to their own managers rather than to the row layers, so they are hidden
    // separately, while the layer's animation is still below frame 2.
    if (historyLayer_ && historyLayer_.get()->frame() < 2.0f)
        for (int i = 0; i < usedTexts_; ++i) {
            hideText(times_[i]);
            hideText(titles_[i]);
        }
    if (phaseEnded()) closeNow();
}

void BattleHistoryTimeline::closeNow()
{
    if (filter_) filter_->hide();
    // Leaves phase_ at none and history_ null; open() has to build the scene anew.
    destroyScene();
}

} // namespace Nubi::P2P
