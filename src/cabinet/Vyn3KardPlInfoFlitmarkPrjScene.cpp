/*
 * Shows one player's profile with two buttons and reports which button was chosen. load builds the
 * text tasks, the name control and the icon task, and showPlayer then fills them from a record
 * that is copied here. update redraws the texts while the window is visible, opens or closes the
 * records when the entry state changes, and reads keys only while the choice is open and idle. A
 * press sets decided_ first, and result_ stays -1 until the records are idle again. Icon parts
 * arrive separately through onIconPartLoaded, since the icon task is given this scene as its
 * listener.
 */
#include "cabinet/Vyn3KardPlInfoFlitmarkPrjScene.h"

#include "graphic/Flitmark/Layer.h"
#include "graphic/FlitmarkCastOps.h"
#include "graphic/FlitmarkScenePlayer.h"
#include "graphic/MessageManager.h"
#include "graphic/ResFlitmarkProject.h"
#include "graphic/ResText.h"
#include "graphic/TextWriter.h"
#include "menu/InternetMargeMyIcon.h"
#include "menu/InternetMyIconTask.h"
#include "menu/MenuText.h"
#include "menu/PopupLayer.h"
#include "menu/SystemTextControl.h"
#include "online/RankTable.h"
#include "runtime/SoundSystemXAudio2.h"

#include <string>

namespace {

// The four text casts of the player window: classic grade and rating, Blaze grade and rating.
constexpr const char* kTextCasts[4] = {"danni_sysfont", "reito_sysfont", "blaze_danni_sysfont", "blaze_reito_sysfont"};
// The icon's casts and placeholder textures by part (background, character picture, frame),
// and the cast shown with any of them.
constexpr const char* kIconCasts[3] = {"dummy_playericon_bg", "dummy_playericon_chara", "dummy_playericon_frame"};
constexpr const char* kIconTextures[3] = {"dummy_playericon_bg_m", "dummy_playericon_chara_m", "dummy_playericon_frame_m"};
constexpr const char* kIconCast = "dummy_playericon";

std::u16string decimal(uint32_t value)
{
    const std::string digits = std::to_string(value);
    return std::u16string(digits.begin(), digits.end());
}

} // namespace

// Virtual dispatch in a destructor stops at this class, so the qualified name states which unload
// runs.
Vyn3KardPlInfoFlitmarkPrjScene::~Vyn3KardPlInfoFlitmarkPrjScene() { Vyn3KardPlInfoFlitmarkPrjScene::unload(); }

void Vyn3KardPlInfoFlitmarkPrjScene::load(TaskBase* owner, const char* sceneName, uint32_t archive, int layoutEntry,
                                          int packEntry)
{
    Vyn3EntryPrjScene::load(owner, sceneName, archive, layoutEntry, packEntry);
    owner_ = owner;
    for (MessageManager*& text : texts_) {
        text = new MessageManager(owner, 1, 0);
        text->layer = kTextDrawLayer;
        text->setFont(kFontPath);
        if (text->table()) text->table()->load(kTablePath);
        if (TextWriter* writer = text->writer()) writer->layer = kTextDrawLayer;
    }
    name_ = new SystemTextControl();
    if (recordCount() > kPlayerWindow) name_->attach(record(kPlayerWindow).layer(), "sysfont0", 0);
    name_->drawLayer = kTextDrawLayer;
    // The icon stays hidden until its parts have loaded.
    if (recordCount() > kPlayerWindow) {
        const Flitmark::LayerHandle& window = record(kPlayerWindow).layer();
        for (const char* name : kIconCasts)
            if (Flitmark::CastHandle cast = flitFindCast(window, name)) cast->setHidden(1);
        if (Flitmark::CastHandle cast = flitFindCast(window, kIconCast)) cast->setHidden(1);
    }
    // Each index is looked up once here and used when the part arrives; -1 means that there is
    // nothing to replace.
    for (int part = 0; part < 3; ++part)
        iconTextures_[part] = project() ? project()->findTextureIndex(kIconTextures[part]) : -1;
    // A scene loaded again ends the icon task of its last load.
    TaskBase::kill(icons_.get());
    icons_.reset();
    if (auto* icons = new InternetMyIconTask(owner)) {
        InternetMyIconEntry entry;
        entry.size = 1;
        // The listener is a plain pointer to this scene, so unload has to end the task before the
        // scene goes away.
        entry.listener = this;
        icons->setup(&entry, 1);
        icons_.set(icons);
    }
}

InternetMyIconTask* Vyn3KardPlInfoFlitmarkPrjScene::iconTask() const
{
    return static_cast<InternetMyIconTask*>(icons_.get());
}

void Vyn3KardPlInfoFlitmarkPrjScene::unload()
{
    // The text tasks belong to the owner and end with it; only the pointers go here.
    for (MessageManager*& text : texts_) text = nullptr;
    delete name_;
    name_ = nullptr;
    Vyn3EntryPrjScene::unload();
    // The player that drew the icon's textures is gone; the icon task closes its archive
    // when it ends.
    TaskBase::kill(icons_.get());
    icons_.reset();
    // These indexes came from the project, so they are dropped with the scene and a late part
    // overrides no texture.
    for (int& index : iconTextures_) index = -1;
}

void Vyn3KardPlInfoFlitmarkPrjScene::onIconPartLoaded(int32_t, int32_t part, ResTex* texture)
{
    // The part number indexes three-entry arrays below, so values outside 0 to 2 are dropped
    // before use.
    if (part < 0 || part >= 3) return;
    if (player() && iconTextures_[part] >= 0) player()->setTextureOverride(iconTextures_[part], texture, false);
    if (recordCount() <= kPlayerWindow) return;
    const Flitmark::LayerHandle& window = record(kPlayerWindow).layer();
    if (Flitmark::CastHandle cast = flitFindCast(window, kIconCasts[part])) cast->setHidden(0);
    // The shared cast shows with the first part to arrive, so a picture can appear before its
    // frame does.
    if (Flitmark::CastHandle cast = flitFindCast(window, kIconCast)) cast->setHidden(0);
}

void Vyn3KardPlInfoFlitmarkPrjScene::makeRecords()
{
    // Records are addressed by position, so these calls must keep the order of the Record enum:
    // player_window is added fourth and is kPlayerWindow, 3.
    addRecord("button_panel_window", nullptr, nullptr, nullptr);
    addRecord("agree_button", "in_on", "loop_on", "out_on");
    addRecord("retry_button", "in_off", "loop_off", "out_off");
    addRecord("player_window", nullptr, nullptr, nullptr);
    addRecord("league_comp", nullptr, nullptr, nullptr);
    addRecord("message_window", nullptr, nullptr, nullptr);
    addRecord("index", nullptr, nullptr, nullptr);
    lastState_ = 0;
    selection_ = kAgree;
    decided_ = false;
    result_ = -1;
}

void Vyn3KardPlInfoFlitmarkPrjScene::showPlayer(const CardPlayerRecord& player)
{
    player_ = player;
    ratingTexts_[0] = decimal(player_.classicRating);
    ratingTexts_[1] = decimal(player_.blazeRating);
    if (name_ && owner_) name_->setString(owner_, player_.name.c_str(), 0.0f, 0);
    if (InternetMargeMyIcon* icon = iconTask() ? iconTask()->icon(0) : nullptr) {
        // The code goes in as character, background, frame, which differs from the background,
        // character, frame order of the part numbers in kIconCasts.
        const uint8_t code[3] = {player_.iconChara, player_.iconBg, player_.iconFrame};
        icon->setIconCode(code);
    }
    if (recordCount() > kPlayerWindow) {
        const Flitmark::LayerHandle& window = record(kPlayerWindow).layer();
        Flitmark::CastHandle chara = flitFindCast(window, "chara");
        popupSetImageCell(chara, player_.favouriteChara);
        Flitmark::CastHandle charaName = flitFindCast(window, "chara_name");
        popupSetImageCell(charaName, player_.favouriteChara);
    }
}

void Vyn3KardPlInfoFlitmarkPrjScene::putTexts()
{
    if (recordCount() <= kPlayerWindow) return;
    const Flitmark::LayerHandle& window = record(kPlayerWindow).layer();
    // A rank of 5, for example, selects message 215.
    const int32_t grades[2] = {kGradeBase + ratingToRank(player_.classicRating), kGradeBase + ratingToRank(player_.blazeRating)};
    for (int rule = 0; rule < 2; ++rule) {
        // Rule 0 uses text slots 0 and 1 and rule 1 uses slots 2 and 3, grade before rating,
        // matching kTextCasts.
        Flitmark::CastHandle grade = flitFindCast(window, kTextCasts[rule * 2]);
        menuTextPutMessage(texts_[rule * 2], grade, 0, 0, grades[rule]);
        Flitmark::CastHandle rating = flitFindCast(window, kTextCasts[rule * 2 + 1]);
        menuTextPutString(texts_[rule * 2 + 1], rating, 0, ratingTexts_[rule].c_str());
    }
}

void Vyn3KardPlInfoFlitmarkPrjScene::clearTexts()
{
    for (MessageManager* text : texts_)
        if (text) text->setMessageText(nullptr, nullptr);
}

void Vyn3KardPlInfoFlitmarkPrjScene::setButtonPhases(int phase, const char* prefix)
{
    setOptionPhase(kAgreeButton, phase, prefix, selection_ == kAgree);
    setOptionPhase(kRetryButton, phase, prefix, selection_ == kRetry);
}

void Vyn3KardPlInfoFlitmarkPrjScene::update(int32_t s)
{
    stepRecords();
    // A missing record or layer counts as hidden, so the texts are only placed on a window that
    // can be seen.
    const bool windowShown = recordCount() > kPlayerWindow && record(kPlayerWindow).layer() &&
                             !record(kPlayerWindow).layer()->isHidden();
    if (windowShown) putTexts();
    if (name_) name_->update();
    // A state change is handled once, on the frame that first sees it, and that frame returns
    // before any key is read.
    if (s != lastState_) {
        if (s == kChoosing) {
            selection_ = kAgree;
            setButtonPhases(0, "in_");
            setButtonPhases(1, "loop_");
            for (int index : {kPanel, kAgreeButton, kRetryButton, kPlayerWindow, kMessageRecord}) open(index);
        } else if (s == 10 || s == 20 || s == 27) {
            setButtonPhases(2, "out_");
            for (int index : {kPanel, kAgreeButton, kRetryButton, kPlayerWindow, kMessageRecord}) close(index);
        }
        // A choice is never carried from one showing into the next.
        decided_ = false;
        result_ = -1;
        lastState_ = s;
        return;
    }
    if (!isIdle()) return;
    if (s != kChoosing) {
        // The texts outlast the closing animation: they are cleared only when the records are idle
        // and the window is hidden.
        if (!windowShown) clearTexts();
        return;
    }
    if (decided_) {
        // Reached on the first idle frame after a press, so a caller polling result() sees the
        // choice only after the press animation has ended.
        result_ = selection_;
        return;
    }
    const uint32_t keys = trigger();
    const auto press = [this](int index, int32_t sound) {
        // Phase 0 normally holds the in animation; replacing it with press and opening the record
        // again plays the press. The next showing puts the in animation back.
        record(index).setPhaseAnimation(0, "press");
        open(index);
        decided_ = true;
        soundPlaySe(sound);
    };
    if (keys & kDecide) {
        press(selection_ == kAgree ? kAgreeButton : kRetryButton, kSeDecide);
    } else if (keys & kCancel) {
        // Cancel counts as retry, so the selection moves there first and both buttons are redrawn
        // to match before the press.
        selection_ = kRetry;
        setButtonPhases(1, "loop_");
        press(kRetryButton, kSeCancel);
    } else if (keys & kUpDown) {
        selection_ = selection_ == kAgree ? kRetry : kAgree;
        setButtonPhases(1, "loop_");
        soundPlaySe(kSeCursor);
    }
}
