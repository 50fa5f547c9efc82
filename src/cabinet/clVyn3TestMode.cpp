/*
 * Runs the operator menu as a state machine that advances at most one step per frame. Each update
 * hides the pages, turns the cabinet and player inputs into one command set, and hands it to the
 * page of the current state. A page's input call returning true is what lets the state move on, at
 * times depending on its cursor too. A new state takes effect on the next update, so two pages are
 * never run in one frame.
 */
#include "cabinet/clVyn3TestMode.h"

#include "cabinet/MenuBackupClear.h"
#include "cabinet/MenuBookkeep.h"
#include "cabinet/MenuBookkeep2.h"
#include "cabinet/MenuBookkeep3.h"
#include "cabinet/MenuGameAssign.h"
#include "cabinet/MenuSoundSetting.h"
#include "cabinet/MenuTop.h"
#include "graphic/ResArchiveFont.h"
#include "graphic/ResText.h"
#include "platform/vyn/Vyn.h"
#include "runtime/FrameState.h"
#include "runtime/Input.h"

using namespace gameTestMode;

namespace {

constexpr uint32_t kButtonDecide = 0x01, kButtonStart = 0x08;
constexpr uint32_t kButtonRight = 0x10, kButtonLeft = 0x20, kButtonUp = 0x40, kButtonDown = 0x80;

} // namespace

TaskBase* clVyn3TestMode::create(TaskBase* parent) { return new clVyn3TestMode(parent); }

clVyn3TestMode::clVyn3TestMode(TaskBase* parent) : TaskBase(1, parent)
{
    // Without its font or table (reported by the loads) the menu still works: the operator
    // can still leave it, only the texts are missing.
    font_ = new ResArchiveFont(this);
    if (font_) font_->load(kFontPath, 0);
    table_ = new ResText(this);
    if (table_) table_->load(kTextPath);

    PageTexts texts;
    texts.owner = this;
    texts.font = font_;
    texts.table = table_;
    // Slots are filled by Page index, and update calls through every slot without a null check, so
    // a new Page value needs its page created here.
    pages_[kTop] = new MenuTop(texts);
    pages_[kBookkeep] = new MenuBookkeep(texts);
    pages_[kBookkeep2] = new MenuBookkeep2(texts);
    pages_[kBookkeep3] = new MenuBookkeep3(texts);
    pages_[kGameAssign] = new MenuGameAssign(texts);
    pages_[kSoundSetting] = new MenuSoundSetting(texts);
    pages_[kBackupClear] = new MenuBackupClear(texts);
}

clVyn3TestMode::~clVyn3TestMode()
{
    // The loop variable is a reference to the pointer, so the null is stored in the array itself.
    for (MenuPageBase*& page : pages_) {
        delete page;
        page = nullptr;
    }
}

// One button can raise several commands: test gives decide and valueUp, service gives next and
// toggle. Each page has to pick the ones that fit its current row. Moves and value steps use the
// repeat word, while decide and toggle use the trigger word.
gameTestMode::Input clVyn3TestMode::readInput()
{
    const ::Input::InputPlayerState& player = ::Input::inputPlayerStates[0];
    const bool test = Input_isOnNow(kVynInputTest);
    const bool service = Input_isOnNow(kVynInputService);
    gameTestMode::Input in;
    in.decide = (player.trigger & (kButtonDecide | kButtonStart)) != 0 || test;
    in.next = service || (player.repeat & kButtonDown) != 0;
    in.previous = (player.repeat & kButtonUp) != 0;
    in.valueDown = (player.repeat & kButtonLeft) != 0;
    in.valueUp = test || (player.repeat & kButtonRight) != 0;
    in.toggle = (player.trigger & (kButtonLeft | kButtonRight)) != 0 || service;
    return in;
}

void clVyn3TestMode::update()
{
    for (MenuPageBase* page : pages_) page->show(false);
    const gameTestMode::Input in = readInput();

    switch (state_) {
    case kStart:
        state_ = kTopPage;
        break;
    case kTopPage:
        if (!pages_[kTop]->input(in)) break;
        switch (pages_[kTop]->cursor()) {
        // Pages with a refresh call get it once on entry, before their first input call in the
        // next frame.
        case 0: pages_[kBookkeep]->refresh(); state_ = kBookkeepPage; break;
        case 1: pages_[kGameAssign]->refresh(); state_ = kGameAssignPage; break;
        case 2: state_ = kSoundPage; break;
        case 3: state_ = kBackupClearPage; break;
        case 4: state_ = kExitToTestMode; break;
        default: state_ = kExit; break;
        }
        break;
    case kBookkeepPage:
        if (!pages_[kBookkeep]->input(in)) break;
        pages_[kBookkeep2]->refresh();
        state_ = kBookkeep2Page;
        break;
    case kBookkeep2Page:
        if (!pages_[kBookkeep2]->input(in)) break;
        pages_[kBookkeep3]->refresh();
        state_ = kBookkeep3Page;
        break;
    case kBookkeep3Page:
        if (pages_[kBookkeep3]->input(in)) state_ = kTopPage;
        break;
    case kGameAssignPage:
        // A true result from any other row keeps this page open; only row 9 leads back to the top.
        if (pages_[kGameAssign]->input(in) && pages_[kGameAssign]->cursor() == 9) state_ = kTopPage;
        break;
    case kSoundPage:
        if (pages_[kSoundSetting]->input(in) && pages_[kSoundSetting]->cursor() == 2) state_ = kTopPage;
        break;
    case kBackupClearPage:
        if (pages_[kBackupClear]->input(in)) state_ = kTopPage;
        break;
    case kExit:
        Core_exitGame(false);
        quitRequested = true;
        break;
    case kExitToTestMode:
        Core_exitGame(true);
        quitRequested = true;
        break;
    default:
        break;
    }
}
