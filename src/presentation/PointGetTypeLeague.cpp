/*
 * Shows what an internet league match brought. The constructor picks one of five status layers
 * from match type and result, fills four texts and sets which casts are seen. open unhides the
 * chosen layers and plays "in"; its end reaches onMotionCallback as watch 1 and makes the state
 * shown. update then counts frames until the display is ready to close, skip can shorten that
 * wait, and close plays "out" under watch 2, whose end makes it done. Both watches hang on the
 * chosen status layer, so without it open and close go straight to their end states.
 */
#include "presentation/PointGetTypeLeague.h"

#include "graphic/Flitmark/Cast.h"
#include "graphic/Flitmark/ImageCast.h"
#include "graphic/Flitmark/Layer.h"
#include "graphic/FlitmarkCastMessage.h"
#include "graphic/MessageManager.h"
#include "graphic/ResFlitmarkProject.h"
#include "online/ArcadePlayState.h"
#include "online/RankTable.h"
#include "presentation/ResultResourceCache.h"
#include "runtime/FileArchive.h"
#include "runtime/PlayerTable.h"
#include "runtime/SoundSystemXAudio2.h"

#include <cstdio>
#include <cstring>

namespace Nubi::League {

namespace {

// Indexed by the Layer enum of the class, so names and enumerators must keep the same order.
constexpr const char* kLayerNames[9] = {"Status01", "Status02", "Status03", "Status04", "Status05",
                                        "SubStatus", "SystemFont", "Arrow_up", "Arrow_down"};
// One index serves this enum, kCastNames and kCastLayers: a cast added here needs its name and its
// layer at the same place in both tables.
enum Cast : int { kWin, kWinShadow, kLose, kLoseShadow, kLeague02, kLeague03, kRenshoLimit, kCast0129, kFontRenshoLimit };
constexpr const char* kCastNames[9] = {"Status01_Win", "Status01_WinShadow", "Status01_Lose", "Status01_LoseShadow",
                                       "Status02_League", "Status03_League", "Status01_RenshoLimit", "Cast_0129",
                                       "Font_RenshoLimit"};
// The layer of each cast: the win, lose and matches-left casts are in "Status01", the league
// casts in their status layer.
constexpr int kCastLayers[9] = {0, 0, 0, 0, 1, 2, 0, 0, 0};
constexpr const char* kTextCasts[4] = {"SystemFont01", "SystemFont02", "SystemFont03", "SystemFont04"};

bool inStorePlay() { return (arcadePlayState.flags & ArcadePlayState::kInStoreMode) != 0; }

// In front of the display's own scene, and of the winner dialogue it stands beside.
constexpr uint8_t kTextDrawLayer = PointGet::kDrawLayer - 1;

} // namespace

// With limit 0x0203 and 1 counted match the low byte is 3 and 2 matches are left; with 5 counted,
// 3 - 5 is raised to 0. So 0 is a number to show, while -1 hides the casts.
int PointGetTypeLeague::matchesLeft(bool won, int counted, uint16_t limit)
{
    const int low = limit & 0xFF;
    if (!won || counted == 0 || low == 0) return -1;
    const int left = low - counted;
    return left < 0 ? 0 : left;
}

// With type 1 a win gives layer 1 and a loss layer 4; with type 2 a win gives layer 3 and a loss
// layer 2. Other types share layer 0, where the win and lose casts tell the results apart.
int PointGetTypeLeague::statusLayerOf(int matchType, bool won)
{
    if (matchType == 1) return won ? kStatus02 : kStatus05;
    if (matchType == 2) return won ? kStatus04 : kStatus03;
    return kStatus01;
}

// A lost promotion match and a won demotion match, which bring no new league, share sound 20. On 0
// open plays nothing.
int PointGetTypeLeague::resultSound(int matchType, bool won)
{
    if (matchType == 1) return won ? 19 : 20;
    if (matchType == 2) return won ? 20 : 21;
    return 0;
}

PointGetTypeLeague::PointGetTypeLeague(TaskBase* owner, bool localWon) : PointGet(owner, 2, localWon, kDone)
{
    uint32_t archive = fileOpenArchive("nubi/result/result_04/result_04.narc", 0, true);
    if (archive != 0xFFFFFFFFu) {
        project_ = new ResFlitmarkProject(this, archive, 0, 1);
        fileCloseArchive(archive);
        // A project object that holds no project is deleted, so that a null project_ stands for
        // each kind of load failure.
        if (project_ && !project_->project()) {
            delete project_;
            project_ = nullptr;
        }
    }
    buildPlayer("result_04");
    // Match type and rating are read before the player test, so matchType() and rating() answer
    // even when no scene was built.
    isLeagueResult(&matchType_);
    const PlayerSaveNet* net = playerTable.count > 0 ? &playerTable.entries[0].net : nullptr;
    rating_ = net ? net->rating : 0;
    if (!player_) return;
    player_->setVisible(false);
    for (int i = 0; i < kLayers; ++i) {
        layers_[i] = player_->findLayer(kLayerNames[i]);
        if (layers_[i]) {
            // All layers start hidden and paused; open wakes the status, sub-status and text
            // layers, and the arrow waits for the end of "in".
            layers_[i]->setHidden(true);
            layers_[i]->paused = true;
        }
    }
    for (int i = 0; i < 9; ++i) {
        const Flitmark::LayerHandle& layer = layers_[kCastLayers[i]];
        // A layer or cast that is not found leaves an empty handle, which the later uses test for.
        if (layer) casts_[i] = layer->findCast(kCastNames[i]);
    }
    for (int i = 0; i < kTexts; ++i) {
        texts_[i] = new FlitmarkCastMessage(this, kTextDrawLayer);
        if (!texts_[i]) continue;
        Flitmark::CastHandle cast = layers_[kSystemFont] ? layers_[kSystemFont]->findCast(kTextCasts[i]) : Flitmark::CastHandle();
        texts_[i]->attachCast(cast, true);
        texts_[i]->loadFontArchive(i == 2);
        // Nothing shows before the display opens.
        if (MessageManager* manager = texts_[i]->manager()) manager->setTextVisible(false);
    }
    const bool won = localWon_ != 0;
    setCastVisible(kWin, won);
    setCastVisible(kWinShadow, won);
    setCastVisible(kLose, !won);
    setCastVisible(kLoseShadow, !won);
    arrow_ = won ? kArrowUp : kArrowDown;
    // A loss gives -1 here, so the three matches-left casts are hidden; a won match with 0 left
    // still shows them.
    const int left = matchesLeft(won, arcadePlayState.countedMatches, getMatchCountLimit());
    for (int c : {kFontRenshoLimit, kCast0129, kRenshoLimit}) setCastVisible(c, left >= 0);
    status_ = statusLayerOf(matchType_, won);
    // A promotion won or a demotion lost: the player has a new league, and the notice that
    // tells of it once is due again.
    if ((status_ == kStatus02 || status_ == kStatus03) && playerTable.count > 0)
        playerTable.entries[0].game.noticeBits &= ~kNewLeagueNotice;
    // A saved league outside 1..15 (0 in a fresh save) picks no pattern.
    if ((status_ == kStatus02 || status_ == kStatus03) && net && net->league >= 1 && net->league <= 15) {
        // Leagues count from 1 and crop patterns from 0, so league 15 takes pattern 14.
        Flitmark::CastHandle& cast = casts_[status_ == kStatus02 ? kLeague02 : kLeague03];
        if (Flitmark::ImageCast* image = cast ? Flitmark::asImageCast(cast.get()) : nullptr) image->setCropIndex(net->league - 1);
    }
    // The league's win and loss totals are the rated wins and losses (cleared together when
    // the league changes), not the words stored before the rating.
    if (texts_[0] && net) texts_[0]->setTextF("%d", net->ratedWins);
    if (texts_[1] && net) texts_[1]->setTextF("%d", net->ratedLosses);
    if (texts_[2]) {
        texts_[2]->row = 1;
        // The rank from ratingToRank counts from 1 and the columns from 0: rank 1 takes column 0
        // of row 1.
        texts_[2]->column = static_cast<uint16_t>(ratingToRank(rating_) - 1);
    }
    if (texts_[3]) texts_[3]->setTextF("%d", rating_);
    if (left >= 0 && casts_[kFontRenshoLimit]) {
        // The number stands in the cast's own text where it has one.
        if (Flitmark::ImageCast* image = Flitmark::asImageCast(casts_[kFontRenshoLimit].get())) {
            char number[12];
            std::snprintf(number, sizeof number, "%d", left);
            image->setText(number);
        }
    }
    Flitmark::LayerHandle watched = layers_[status_];
    // Recorded from the layer itself, since open and close rely on it to know whether the end of
    // an animation will be reported.
    watching_ = static_cast<bool>(watched);
    player_->addWatch(1, watched, this, true);
}

PointGetTypeLeague::~PointGetTypeLeague()
{
    for (FlitmarkCastMessage*& text : texts_) {
        delete text;
        text = nullptr;
    }
}

void PointGetTypeLeague::setCastVisible(int cast, bool visible)
{
    if (casts_[cast]) casts_[cast]->setHidden(visible ? 0 : 1);
}

// Takes the text positions from their casts again, so it has to run repeatedly while the layers
// animate, or the texts would stay behind.
void PointGetTypeLeague::refreshTexts()
{
    for (FlitmarkCastMessage* text : texts_) {
        if (!text) continue;
        text->updateCastPosition();
        text->refresh();
    }
}

// The flag governs texts 0 and 1 alone; rank name and rating are shown either way.
void PointGetTypeLeague::showTexts(bool firstTwo)
{
    for (int i = 0; i < kTexts; ++i) {
        MessageManager* manager = texts_[i] ? texts_[i]->manager() : nullptr;
        if (!manager) continue;
        // A promotion or demotion match shows its outcome, not the win and loss totals.
        manager->setTextVisible(i >= 2 || firstTwo);
        texts_[i]->refresh();
    }
}

void PointGetTypeLeague::update()
{
    if (state_ != kShown) return;
    if (minimumTime_ > 0) --minimumTime_;
    // Counts up before comparing, so the display turns ready to close on the 361st shown update.
    if (++displayTimer_ > kAutoClose) {
        state_ = kReadyToClose;
        displayTimer_ = 0;
    }
}

void PointGetTypeLeague::open()
{
    // With no animation end to wait for, staying in kOpening would hold the display there until a
    // skip.
    if (!player_ || !watching_) {
        state_ = kShown;
        return;
    }
    player_->setVisible(true);
    for (int i : {status_, static_cast<int>(kSubStatus), static_cast<int>(kSystemFont)}) {
        if (!layers_[i]) continue;
        layers_[i]->setHidden(false);
        layers_[i]->paused = false;
        layers_[i]->playAnimationByName("in");
    }
    showTexts(matchType_ == 0);
    state_ = kOpening;
    if (const int sound = resultSound(matchType_, localWon_ != 0)) soundPlaySe(sound);
}

void PointGetTypeLeague::openAtEnd()
{
    // open sets kOpening and plays any result sound; the state is then moved on by hand because
    // the entry is already at its end.
    open();
    jumpToEnd();
    state_ = kShown;
    if (player_) player_->updateScene();
    // The arrow is started here directly, without waiting for the callback, and just for an
    // ordinary match outside in-store play.
    if (matchType_ == 0 && !inStorePlay() && layers_[arrow_]) {
        layers_[arrow_]->setHidden(false);
        layers_[arrow_]->paused = false;
        layers_[arrow_]->playAnimationByName("loop");
    }
}

void PointGetTypeLeague::close()
{
    if (layers_[arrow_]) {
        layers_[arrow_]->setHidden(true);
        layers_[arrow_]->paused = true;
    }
    // The callback ignores watch 2 while its layer is paused, so the status layer must run for the
    // close to finish.
    if (layers_[status_]) layers_[status_]->paused = false;
    if (layers_[kSystemFont]) layers_[kSystemFont]->paused = false;
    if (player_) {
        // A hidden player is not updated, so "out" would never reach its end and the state would
        // stay at kClosing.
        player_->setVisible(true);
        player_->playAnimationAllByName("out", true);
        Flitmark::LayerHandle watched = layers_[status_];
        player_->addWatch(2, watched, this, true);
    }
    state_ = player_ && watching_ ? kClosing : kDone;
}

void PointGetTypeLeague::skip()
{
    // During "in" the entry ends without the open's sound a second time.
    if (skipStep()) soundPlaySe(72);
}

void PointGetTypeLeague::onMotionCallback(uint32_t identifier, Flitmark::LayerHandle layer)
{
    if (!layer) return;
    const char* current = layer->getCurrentAnimationName();
    if (identifier == 1) {
        refreshTexts();
        // The name is checked as well as the end, so that the end of another animation on this
        // layer does not count as the end of "in".
        if (!layer->ended() || !current || std::strcmp(current, "in") != 0) return;
        Flitmark::LayerHandle watched = layer;
        if (player_) player_->removeWatch(watched, this);
        // Runs for every match type, but open unhides this layer only when it is the chosen status
        // layer.
        if (layers_[kStatus01]) layers_[kStatus01]->playAnimationByName("loop");
        if (layers_[arrow_]) {
            layers_[arrow_]->setHidden(inStorePlay());
            if (!inStorePlay()) {
                layers_[arrow_]->paused = false;
                layers_[arrow_]->playAnimationByName("loop");
            }
        }
        // A skip may have moved the state on before this call; the test keeps a late end of "in"
        // from pulling a later state back to shown.
        if (state_ == kOpening) state_ = kShown;
    } else if (identifier == 2) {
        if (layer->paused) return;
        refreshTexts();
        // The texts follow their casts on every call up to here; only the finished "out" goes on
        // to drop the watch and set done.
        if (!layer->ended() || !current || std::strcmp(current, "out") != 0) return;
        Flitmark::LayerHandle watched = layer;
        if (player_) player_->removeWatch(watched, this);
        state_ = kDone;
    }
}

} // namespace Nubi::League
