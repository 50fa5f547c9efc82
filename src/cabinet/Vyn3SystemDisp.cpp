/*
 * Keeps the cabinet's overlay up to date: network icon, credit, countdown, closing notice, service
 * warning, start prompt and challenger banner. The constructor looks up the layout's layers once
 * and keeps handles to them; callers then start or hide parts, and update() advances the scene and
 * refreshes what is shown. The notices are composed from table entries into strings owned here and
 * shown through two message boxes lent by the creator, which must outlive this object. Layer
 * visibility doubles as the on/off state of the notices, and cached last values limit text
 * building to real changes.
 */
#include "cabinet/Vyn3SystemDisp.h"

#include "cabinet/CabinetOnlineStatus.h"
#include "cabinet/OverlayLayout.h"
#include "cabinet/Vyn3PreloadTask.h"
#include "graphic/Flitmark/Cast.h"
#include "graphic/Flitmark/ImageCast.h"
#include "graphic/Flitmark/Layer.h"
#include "graphic/FlitmarkCastOps.h"
#include "graphic/FlitmarkScenePlayer.h"
#include "graphic/MessageManager.h"
#include "graphic/ResFlitmarkProject.h"
#include "graphic/ResText.h"
#include "graphic/TextCodes.h"
#include "graphic/TextWriter.h"
#include "menu/PopupLayer.h"
#include "menu/TextCastParameter.h"
#include "online/BackupRecords.h"
#include "online/KestoManager.h"
#include "platform/vyn/Vyn.h"
#include "runtime/FileArchive.h"
#include "platform/TextUtil.h"
#include "runtime/FrameState.h"

#include <cstdio>

// Set by the constructor and cleared by the destructor, so it is null while no display exists.
Vyn3SystemDisp* vyn3SystemDisp = nullptr;

namespace {

constexpr char kArchive[] = "common/vyn3_system.narc";
constexpr char kScene[] = "vyn3_system";
constexpr char kFontPath[] = "vost/text/vyn3/vyn3_closing_F0Japanese.narc";
constexpr char kTextPath[] = "vost/text/vyn3/vyn3_closingJapanese.mtx";
// Both notice layers are searched for a text cast of this name, which gives the box its place.
constexpr char kTextCast[] = "SystemFont01";

// The index is the anchor number passed to startTimer(), so the order is part of that interface.
constexpr const char* kAnchorCasts[Vyn3SystemDisp::kAnchorCount] = {
    "pos_tl", "pos_tc", "pos_tr", "pos_ml", "pos_mc", "pos_mr", "pos_bl", "pos_bc", "pos_br", "pos_win_1", "pos_win_2",
};

// Patterns of the network icon.
constexpr int kIconOnline = 2;
constexpr int kIconOffline = 1;

// Entries of the closing message table.
enum ClosingEntry : int {
    // The values are entry numbers passed to the table in appendEntry(), so they must keep the
    // order of the message file.
    kBeforeClosingMinutes = 0,
    kAfterClosingMinutes = 1,
    kBeforePlayMinutes = 2,
    kAfterPlayMinutes = 3,
    kNoMorePlays = 4,
    kWarningFirst = 5,
    kWarningLast = 6,
    kServicesDown = 7,
    kServicesDownAndMatching = 8,
    kMatchingJoin = 9,
    kNationwideDown = 10,
    kInStoreDown = 11,
};

// Line breaks are the text system's own tag code, as these strings go to a message box.
constexpr char16_t kLineBreak = char16_t(TextCode::kTagNewline);

// Accepts an empty layer, so a layout lacking a layer or cast gives an empty handle that the
// helpers below ignore.
Flitmark::CastHandle castOf(const Flitmark::LayerHandle& layer, const char* name)
{
    return layer ? flitFindCast(layer, name) : Flitmark::CastHandle();
}

void hideCast(const Flitmark::CastHandle& cast, bool hidden)
{
    if (cast) cast->setHidden(hidden ? 1u : 0u);
}

bool layerShown(const Flitmark::LayerHandle& layer) { return layer && !layer->isHidden(); }

// Whole minutes rounded up, in 64 bits (seconds may be near 2^32).
int32_t minutesUp(uint64_t seconds)
{
    // 60 seconds give 1, 61 give (61 + 59) / 60 = 2, and 0 stays 0.
    const uint64_t minutes = (seconds + 59u) / 60u;
    return minutes > 0x7FFFFFFFu ? 0x7FFFFFFF : static_cast<int32_t>(minutes);
}

// The longest int32_t, -2147483648, has 11 characters, so 16 bytes hold any value with its
// terminator.
void appendNumber(std::u16string& text, int32_t value)
{
    char digits[16];
    const int n = std::snprintf(digits, sizeof digits, "%d", value);
    for (int i = 0; i < n; ++i) text.push_back(char16_t(digits[i]));
}

// Empties the box when showing it too, so whoever shows it has to fill it again with pointBox().
void setBoxShown(MessageManager* box, bool shown)
{
    if (!box) return;
    box->setMessageText(nullptr, nullptr);
    if (TextWriter* writer = box->writer()) {
        writer->reset();
        writer->setVisible(shown);
    }
    box->visible = shown;
}

} // namespace

Vyn3SystemDisp::Vyn3SystemDisp(MessageManager* closingBox, MessageManager* warningBox)
    : TaskBase(0, nullptr), closingBox_(closingBox), warningBox_(warningBox)
{
    // The newest display takes over both global pointers.
    vyn3SystemDisp = this;
    arcadeSystemDisplay = this;
    // Room for the usual lengths, so that rebuilding a notice need not allocate.
    closingText_.reserve(kTextReserve);
    warningText_.reserve(kTextReserve);

    project_ = overlayProject(this, kArchive);
    player_ = overlayPlayer(this, project_, kScene, kDrawLayer, true, true);
    // Without a player the handles below stay empty and update() returns at once.
    if (player_) {
        iconCast_ = castOf(player_->findLayer("networkicon"), "icon");
        popupSetImageCell(iconCast_, 0);
        const Flitmark::LayerHandle credit = player_->findLayer("credit");
        creditLabel_ = castOf(credit, "credit_label_credit");
        freePlayLabel_ = castOf(credit, "credit_label_freeplay");
        creditNumber_ = castOf(credit, "credit_num");
        // In test mode the icon and the credit display are hidden altogether.
        if (Sequence_isTest()) {
            hideCast(iconCast_, true);
            hideCast(freePlayLabel_, true);
            hideCast(creditLabel_, true);
            hideCast(creditNumber_, true);
        } else {
            // Read once, at construction: free play shows its label, paid play the credit label
            // and number.
            const bool freePlay = Credit_isFreePlay();
            hideCast(freePlayLabel_, !freePlay);
            hideCast(creditLabel_, freePlay);
            hideCast(creditNumber_, freePlay);
        }
        if (creditNumber_)
            if (Flitmark::ImageCast* image = Flitmark::asImageCast(creditNumber_.get())) image->setText("");

        timeLayer_ = player_->findLayer("time");
        // The countdown and both notices start hidden; startTimer(), updateClosing() and
        // updateAttract() reveal them.
        if (timeLayer_) timeLayer_->setHidden(true);
        closingLayer_ = player_->findLayer("closing_time");
        if (closingLayer_) closingLayer_->setHidden(true);
        warningLayer_ = player_->findLayer("warning_offline");
        if (warningLayer_) warningLayer_->setHidden(true);

        matchGroupLayer_ = player_->findLayer("match_group");
        char group = 0;
        // The group letter selects the picture: 'A' gives 0, 'C' gives 2. Without a valid letter
        // the layout's own picture stays.
        if (VynSystemSetting_getMatchingGroup(&group) && group >= 'A')
            popupSetImageCell(castOf(matchGroupLayer_, "Cast_0069"), group - 'A');
        if (matchGroupLayer_) matchGroupLayer_->setHidden(true);

        Flitmark::LayerHandle press = player_->findLayer("press_start");
        // The two animations differ in how they leave: the prompt ends with "press", the banner
        // with "out".
        pressStart_ = FlitmarkInOutAnim(press, "in", "loop", "press");
        Flitmark::LayerHandle challenger = player_->findLayer("newchallenger");
        newChallenger_ = FlitmarkInOutAnim(challenger, "in", "loop", "out");
    }

    // Both boxes read the closing table: the closing box loads it, the warning box its own
    // copy of the same file (a box's table is its own work item).
    for (MessageManager* box : {closingBox_, warningBox_}) {
        if (!box) continue;
        box->setFont(kFontPath);
        if (box->table()) box->table()->load(kTextPath);
        box->layer = kDrawLayer;
        box->typingOff = true;
        // The block is centred on the layout's text cast and its lines start at one left
        // edge: the notices read as short paragraphs.
        box->alignMode = 0;
        if (TextWriter* writer = box->writer()) {
            writer->layer = kDrawLayer;
            writer->extraSpacing = 0.0f;
        }
        setBoxShown(box, false);
    }
    // appendEntry() reads the words for both notices from this one table; the warning box stands
    // in if there is no closing box.
    tableBox_ = closingBox_ ? closingBox_ : warningBox_;

    // Created as a child of this task and not kept here.
    new Vyn3PreloadTask(this);
}

// Animations, casts and layers are released before the player they belong to, and the project
// last.
Vyn3SystemDisp::~Vyn3SystemDisp()
{
    pressStart_ = FlitmarkInOutAnim();
    newChallenger_ = FlitmarkInOutAnim();
    iconCast_.reset();
    creditLabel_.reset();
    freePlayLabel_.reset();
    creditNumber_.reset();
    timeLayer_.reset();
    closingLayer_.reset();
    warningLayer_.reset();
    matchGroupLayer_.reset();
    delete player_;
    player_ = nullptr;
    delete project_;
    project_ = nullptr;
    // The boxes are not ours, but they show our texts: leave them empty.
    setBoxShown(closingBox_, false);
    setBoxShown(warningBox_, false);
    // Cleared only if they still point here, since a later display may have replaced this one.
    if (vyn3SystemDisp == this) vyn3SystemDisp = nullptr;
    if (arcadeSystemDisplay == this) arcadeSystemDisplay = nullptr;
}

// [SECTION] Per frame

void Vyn3SystemDisp::update()
{
    // Without the layout none of the parts is updated, the notices included.
    if (!player_) return;
    player_->updateScene();
    pressStart_.step();
    newChallenger_.step();

    // The online picture needs all three: the card database, the server and matching.
    iconPattern_ = Kard_isDBAlive() && cabinetServerOk() && cabinetMatchingAvailable() ? kIconOnline : kIconOffline;
    popupSetImageCell(iconCast_, iconPattern_);

    updateCredit();
    updateTimer(static_cast<int64_t>(frameStartTime));

    // Test mode still runs the credit and countdown updates above, but no notices or prompt
    // changes.
    if (Sequence_isTest()) return;
    uint32_t seconds = 0xFFFFFFFFu;
    const bool known = VynSystemSetting_getTimeToClosingTime(&seconds);
    updateClosing(known, seconds);
    updatePressCast(known, seconds);
    updateAttract();
}

// Converts the credit text only when the credit or the remainder has changed. In free play and
// test mode the number is hidden and nothing is done.
void Vyn3SystemDisp::updateCredit()
{
    if (!creditNumber_ || creditNumber_->isHidden()) return;
    const int32_t credit = Credit_getCredit();
    const int32_t remain = Credit_getRemain();
    if (credit == lastCredit_ && remain == lastRemain_) return;
    // Cut at a character boundary: a multibyte character never straddles the end.
    const char16_t* shown = Credit_toString();
    utf16ToUtf8(shown ? shown : u"", creditText_, sizeof creditText_);
    if (Flitmark::ImageCast* image = Flitmark::asImageCast(creditNumber_.get())) image->setText(creditText_);
    lastCredit_ = credit;
    lastRemain_ = remain;
    ++creditBuilds_;
}

// Works the remaining time out from the clock instead of counting frames, so slow frames do not
// stretch the countdown. Nothing is computed while the layer is hidden.
void Vyn3SystemDisp::updateTimer(int64_t now)
{
    if (!layerShown(timeLayer_)) return;
    if (started_) {
        if (paused_) {
            // While paused, the start moves forward by the time that passed, so the elapsed time
            // stays fixed. Paused at 5000 with start 0, a frame at 5016 makes the start 16 and the
            // elapsed time is still 5000.
            startClock_ += now - pauseClock_;
            pauseClock_ = now;
        }
        // The clock is in milliseconds. Started at 30 with 12400 elapsed, 30 - 12 = 18 is shown.
        const int64_t shown = static_cast<int64_t>(startSeconds_) - (now - startClock_) / 1000;
        shownSeconds_ = static_cast<int32_t>(shown < 0 ? 0 : (shown > kMaxShownSeconds ? kMaxShownSeconds : shown));
    }
    if (shownSeconds_ < 0) shownSeconds_ = 0;
    if (shownSeconds_ > kMaxShownSeconds) shownSeconds_ = kMaxShownSeconds;
    // Tens and units are separate pictures: 47 sets 4 and 7.
    popupSetImageCell(castOf(timeLayer_, "time_number0"), shownSeconds_ / 10);
    popupSetImageCell(castOf(timeLayer_, "time_number1"), shownSeconds_ % 10);
    // closeTimer() merely starts "out"; the layer is hidden here once that has finished.
    if (popupIsCurrent(timeLayer_, "out") && menuLayerPlayDone(*timeLayer_)) timeLayer_->setHidden(true);
}

// Shows the closing notice once the closing time is near and rebuilds it when the minute changes.
// With 30 minutes for display and 10 for play, 1500 seconds left show 25 minutes to closing and 15
// to play; at 600 seconds the second part becomes the no-more-plays entry.
void Vyn3SystemDisp::updateClosing(bool known, uint32_t seconds)
{
    const GameSettings& settings = currentGameSettings();
    const bool manager = kestoManager != nullptr;
    // Minutes × 60 in 64 bits: a large setting must not wrap round.
    const uint64_t displayFrom = static_cast<uint64_t>(settings.closeMinutesDisplay < 0 ? 0 : settings.closeMinutesDisplay) * 60u;
    const uint64_t playUntil = static_cast<uint64_t>(settings.closeMinutesPlay < 0 ? 0 : settings.closeMinutesPlay) * 60u;
    // Without the manager or a known closing time the notice is off.
    const bool near = manager && known && seconds <= displayFrom;
    if (!layerShown(closingLayer_) && near) {
        switchTextLayer(closingLayer_, closingBox_, true);
        // The box was just emptied. -1 is no possible minute count, so the text is built below in
        // this same frame.
        lastClosingMinutes_ = -1;
    } else if (layerShown(closingLayer_) && !near) {
        switchTextLayer(closingLayer_, closingBox_, false);
    }
    if (!layerShown(closingLayer_)) return;

    const int32_t left = manager && known && seconds != 0 ? minutesUp(seconds) : 0;
    const int32_t playable = manager && known && seconds > playUntil ? minutesUp(seconds - playUntil) : 0;
    // Comparing this value is enough: playUntil is a whole number of minutes, so with unchanged
    // settings the playable minutes change only when the closing minutes do.
    if (left == lastClosingMinutes_) return;
    lastClosingMinutes_ = left;
    closingText_.clear();
    // At zero seconds the countdown part is left out and only the no-more-plays entry remains.
    if (left != 0) {
        appendEntry(closingText_, kBeforeClosingMinutes);
        appendNumber(closingText_, left);
        appendEntry(closingText_, kAfterClosingMinutes);
        closingText_.push_back(kLineBreak);
    }
    if (playable != 0) {
        appendEntry(closingText_, kBeforePlayMinutes);
        appendNumber(closingText_, playable);
        appendEntry(closingText_, kAfterPlayMinutes);
    } else {
        appendEntry(closingText_, kNoMorePlays);
    }
    pointBox(closingBox_, closingLayer_, closingText_);
    ++closingBuilds_;
}

// Hides the prompt's cast when play is no longer allowed, without ending its animation. The limit
// matches updateClosing(): at exactly playUntil seconds it is gone. An unknown closing time keeps
// it displayed.
void Vyn3SystemDisp::updatePressCast(bool known, uint32_t seconds)
{
    const Flitmark::LayerHandle& layer = pressStart_.layer();
    if (!layerShown(layer)) return;
    const int32_t minutes = currentGameSettings().closeMinutesPlay;
    const uint64_t playUntil = static_cast<uint64_t>(minutes < 0 ? 0 : minutes) * 60u;
    const bool displayed = kestoManager == nullptr || !known || seconds > playUntil;
    if (Flitmark::CastHandle press = castOf(layer, "press")) press->setDisplayed(displayed);
}

// Handles what belongs to the idle scene: the match group and the warning about services or
// matching modes that are off. Leaving the scene clears the three flags, which takes the warning
// down.
void Vyn3SystemDisp::updateAttract()
{
    const bool attract = frameIsIdleScene();
    if (matchGroupLayer_) {
        if (matchGroupLayer_->isHidden() && attract && operatorSettings.inStoreEnabled) matchGroupLayer_->setHidden(false);
        else if (!matchGroupLayer_->isHidden() && !attract) matchGroupLayer_->setHidden(true);
    }

    bool unavailable = false, nationwide = false, inStore = false;
    if (attract) {
        nationwide = operatorSettings.nationwideEnabled == 0;
        inStore = operatorSettings.inStoreEnabled == 0;
        // The live service checks count only after the start prompt has been shown once; before
        // that, only the operator's settings can raise the warning.
        if (pressStartLatch_) {
            unavailable = !Kard_isDBAlive() || !cabinetServerOk();
            // Unavailable matching is reported as both modes being down.
            if (!cabinetMatchingAvailable()) nationwide = inStore = true;
        }
    }
    const bool on = unavailable || nationwide || inStore;
    if (!layerShown(warningLayer_) && on) {
        switchTextLayer(warningLayer_, warningBox_, true);
        // The code is never negative, so this forces a build for the emptied box.
        lastWarningCode_ = -1;
    } else if (layerShown(warningLayer_) && !on) {
        switchTextLayer(warningLayer_, warningBox_, false);
    }
    if (!layerShown(warningLayer_)) return;

    // One bit per reason, so each combination has its own number: services down with in-store
    // matching off gives 1 + 4 = 5. The text is rebuilt only when this changes.
    const int32_t code = (unavailable ? 1 : 0) + (nationwide ? 2 : 0) + (inStore ? 4 : 0);
    if (code == lastWarningCode_) return;
    lastWarningCode_ = code;
    warningText_.clear();
    appendEntry(warningText_, kWarningFirst);
    if (unavailable) {
        appendEntry(warningText_, kServicesDown);
        if (nationwide || inStore) {
            warningText_.push_back(kLineBreak);
            appendEntry(warningText_, kServicesDownAndMatching);
        }
    }
    if (nationwide) {
        appendEntry(warningText_, kNationwideDown);
        // The joining entry stands between the two modes, so it is needed only when both are
        // named.
        if (inStore) appendEntry(warningText_, kMatchingJoin);
    }
    if (inStore) appendEntry(warningText_, kInStoreDown);
    warningText_.push_back(kLineBreak);
    appendEntry(warningText_, kWarningLast);
    pointBox(warningBox_, warningLayer_, warningText_);
    ++warningBuilds_;
}

// Switches layer and box together. The box comes out empty either way, so the callers reset their
// last value to have it filled.
void Vyn3SystemDisp::switchTextLayer(const Flitmark::LayerHandle& layer, MessageManager* box, bool shown)
{
    // A layout without the layer has no notice to show: its box stays empty and hidden.
    if (!layer) return;
    layer->setHidden(!shown);
    setBoxShown(box, shown);
}

// Puts a composed text into a box at the place of the layer's text cast. Alignment and colour are
// set after reading the cast, so they override the layout's values.
void Vyn3SystemDisp::pointBox(MessageManager* box, const Flitmark::LayerHandle& layer, const std::u16string& text)
{
    if (!box) return;
    if (TextWriter* writer = box->writer()) writer->reset();
    // The composed text carries no end tag; its end is given by the second pointer.
    box->setMessageText(text.data(), text.data() + text.size());
    TextCastParameter parameter;
    parameter.readFromCast(castOf(layer, kTextCast));
    parameter.alignH = 1;
    parameter.alignV = 1;
    parameter.colour = 0x000000FFu;  // opaque black
    parameter.applyTo(box);
    box->wait = 0.0f;
    box->typeText();
}

// Copies one entry without its end tag, since several entries are joined into one text and a tag
// in between would cut it short. Copying also stops at a zero or at the table's end. A missing
// table or entry adds nothing.
void Vyn3SystemDisp::appendEntry(std::u16string& text, int entry) const
{
    const ResText* table = tableBox_ ? tableBox_->table() : nullptr;
    const char16_t* message = table ? table->message(0, entry) : nullptr;
    if (!message) return;
    const char16_t* end = table->textEnd();
    for (const char16_t* c = message; (!end || c < end) && *c != 0 && *c != char16_t(TextCode::kTagEnd); ++c)
        text.push_back(*c);
}

// [SECTION] Countdown

void Vyn3SystemDisp::startTimer(int32_t seconds, int32_t anchor)
{
    if (!player_ || !timeLayer_) return;
    // The anchor indexes kAnchorCasts; a value out of range leaves the countdown as it was.
    if (anchor < 0 || anchor >= kAnchorCount) return;
    // Restarting a shown countdown at the same anchor changes the numbers without playing "in"
    // again.
    if (timeLayer_->isHidden() || anchor != anchor_) {
        timeLayer_->setHidden(false);
        popupPlay(timeLayer_, "in");
        Flitmark::CastHandle at = castOf(timeLayer_, kAnchorCasts[anchor]);
        if (Flitmark::CastHandle offset = castOf(timeLayer_, "offset"); offset && at) {
            float position[2];
            popupCastWorldPosition(at, position);
            flitSetCastTransform(offset, position, nullptr);
        }
    }
    const int32_t clamped = seconds < 0 ? 0 : seconds;
    // Kept without the upper limit: a longer countdown shows kMaxShownSeconds until the real
    // remainder falls below it. A negative start becomes 0.
    startSeconds_ = clamped;
    // Set here as well, so isTimeUp() does not answer from the previous countdown before the next
    // update().
    shownSeconds_ = clamped > kMaxShownSeconds ? kMaxShownSeconds : clamped;
    startClock_ = static_cast<int64_t>(frameStartTime);
    started_ = true;
    anchor_ = anchor;
    paused_ = false;
}

void Vyn3SystemDisp::closeTimer()
{
    if (!player_ || !timeLayer_) return;
    // Repeated calls do not restart the animation. The countdown still counts as shown until
    // updateTimer() hides the layer.
    popupPlayUnlessCurrent(timeLayer_, "out");
}

void Vyn3SystemDisp::hideTimer()
{
    if (!player_ || !timeLayer_) return;
    timeLayer_->setHidden(true);
}

void Vyn3SystemDisp::setTimerPaused(bool paused)
{
    if (!player_) return;
    // A second pause call is ignored; taking pauseClock_ again would lose the time since the last
    // update. Resuming needs just the flag, because updateTimer() has already moved the start.
    if (paused && !paused_) {
        pauseClock_ = static_cast<int64_t>(frameStartTime);
        paused_ = true;
    } else if (!paused) {
        paused_ = false;
    }
}

bool Vyn3SystemDisp::isTimerShown() const { return player_ && layerShown(timeLayer_); }

// False once the countdown is hidden, even at zero, so ask while it is still shown.
bool Vyn3SystemDisp::isTimeUp() const { return isTimerShown() && shownSeconds_ < 1; }

// [SECTION] Prompt and banner

void Vyn3SystemDisp::showPressStart(bool show, bool animate)
{
    if (!player_) return;
    if (show) {
        // A prompt already shown is left running instead of starting over.
        if (!layerShown(pressStart_.layer())) pressStart_.play(-1);
        pressStartLatch_ = true;
        return;
    }
    // close() is given the opposite of animate.
    if (layerShown(pressStart_.layer())) pressStart_.close(!animate);
}

bool Vyn3SystemDisp::isPressStartShown() const { return player_ && layerShown(pressStart_.layer()); }

// Shows the prompt first, because showPressStart(false) does nothing to a hidden one and the
// "press" animation would be skipped.
void Vyn3SystemDisp::pressStartPressed()
{
    showPressStart(true, false);
    showPressStart(false, true);
}

void Vyn3SystemDisp::showNewChallenger(int32_t holdFrames)
{
    if (!player_) return;
    newChallenger_.play(holdFrames);
}

bool Vyn3SystemDisp::isNewChallengerShown() const { return player_ && layerShown(newChallenger_.layer()); }

// Draws the scene first and the notice texts after it. The boxes depend on their own visible flag,
// so they are drawn even if the player is hidden.
void Vyn3SystemDisp::draw()
{
    if (player_ && !player_->isHidden()) player_->draw();
    for (MessageManager* box : {closingBox_, warningBox_})
        if (box && box->visible && box->writer()) box->writer()->draw();
}
