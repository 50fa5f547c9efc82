#include "presentation/WinDialogue.h"

#include "graphic/Flitmark/ImageCast.h"
#include "graphic/Flitmark/Layer.h"
#include "graphic/ResFlitmarkProject.h"
#include "graphic/ResTex.h"
#include "graphic/TextCodes.h"
#include "match/NubiManager.h"
#include "online/ArcadePlayState.h"
#include "online/MatchSettings.h"
#include "presentation/cNubi2P.h"
#include "presentation/ResultResourceCache.h"
#include "rules/PlayerInterface.h"
#include "runtime/PlayerTable.h"
#include "runtime/SceneId.h"
#include "runtime/SoundSystemXAudio2.h"

#include <cstring>

namespace Nubi::P2P {

namespace {

// The large icon the match scene loaded for the player.
ResTex* sceneLargeIcon(int player, int which) { return nubi2PScene ? nubi2PScene->getLargeIcon(player, which) : nullptr; }

} // namespace

ResTex* (*playerIconTextureQuery)(int player, int which) = &sceneLargeIcon;

namespace {

constexpr int kSkipSound = 72;
constexpr const char* kLayerNames[4] = {"Systemfont", "Midasi", "Midasi_Star1", "Midasi_Star2"};
constexpr const char* kTextureNames[4] = {"dummy_chr_result", "dummy_playericon_frame_m", "dummy_playericon_bg_m",
                                          "dummy_playericon_chara_m"};

bool isWinningPhase(int phase) { return phase >= 3 && phase <= 5; }

// The first player in a winning phase; in single arcade play always entry 0; -1 for none.
int findWinner()
{
    if (arcadePlayState.flags & ArcadePlayState::kSingleMode) return 0;
    if (!managerInstance) return -1;
    for (int slot = 0; slot < 4; ++slot) {
        Player::IPlayer* player = managerInstance->getPlayer(slot);
        if (player && isWinningPhase(player->getPhase())) return slot;
    }
    return -1;
}

} // namespace

bool resultSkipSoundAllowed()
{
    if (matchSettings.matchKind == MatchKind::Replay || matchSettings.sceneKind == SceneKind::AttractDemo) return true;
    // Every rule but Blaze is of the classic family.
    const int record = matchSettings.rule == 0 ? kDecorationBlaze : kDecorationClassic;
    return playerTable.count == 0 || playerTable.entries[0].game.decoration[record].voicesOn != 0;
}

void resultEntryName(const char16_t* name, char16_t* out)
{
    int n = 0;
    for (int i = 0; name && i < MatchEntry::kNameUnits - 1 && name[i]; ++i) {
        const char16_t c = name[i];
        // Names come from other machines and save data: nothing that steers the text writer.
        if (c < 0x20 || c == 0x7F || TextCode::isControl(c)) continue;
        if (n == 0 && c == u' ') continue;
        out[n++] = c;
    }
    while (n > 0 && out[n - 1] == u' ') --n;
    out[n] = 0;
}

WinDialogue* winDialogueCreate(TaskBase* owner, int character, int drawLayer)
{
    return new WinDialogue(owner, character, drawLayer);
}

WinDialogue::WinDialogue(TaskBase* owner, int character, int drawLayer) : TaskBase(1, owner), character_(character)
{
    sceneKind_ = matchSettings.sceneKind;
    creationKind_ = sceneKind_ != SceneKind::Versus ? 0 : (matchSettings.matchKind != MatchKind::Network ? 1 : 2);
    machine_ = new MemberStateMachine(this, 8);
    if (machine_) {
        using M = MemberStateMachine;
        machine_->define(kIdle, nullptr, nullptr, nullptr);
        machine_->define(kOpening, nullptr, M::bind<&WinDialogue::open>(), nullptr);
        machine_->define(kStartLoop, M::bind<&WinDialogue::startLoop>(), nullptr, nullptr);
        machine_->define(kShown, M::bind<&WinDialogue::countShown>(), nullptr, M::bind<&WinDialogue::clearCounter>());
        machine_->define(kReady, nullptr, M::bind<&WinDialogue::finishEntry>(), nullptr);
        machine_->define(kClosing, nullptr, M::bind<&WinDialogue::close>(), nullptr);
        machine_->define(kDone, nullptr, nullptr, nullptr);
        machine_->define(kUnused, nullptr, nullptr, nullptr);
        state_ = machine_->setState(kIdle);
    }
    project_ = resultLayoutProject(this, kResultDialogueLayout, 0, "nubi/result/result_01/result_01.narc");
    if (project_) {
        player_ = new FlitmarkScenePlayerCallbackable(this, project_, "result_01");
        if (player_ && !player_->scene()) {
            delete player_;
            player_ = nullptr;
        }
    }
    if (!player_) return;
    player_->layer = static_cast<uint8_t>(drawLayer);
    player_->setVisible(false);
    for (int i = 0; i < 4; ++i) layers_[i] = player_->findLayer(kLayerNames[i]);
    // Whatever words the layout left on the winner cast are its own preview: the winner is
    // named by the name text alone.
    if (Flitmark::LayerHandle character = player_->findLayer("Charactor")) {
        Flitmark::CastHandle winnerText = character->findCast("text_winner");
        if (Flitmark::ImageCast* image = winnerText ? Flitmark::asImageCast(winnerText.get()) : nullptr)
            image->setText("");
    }
    for (int i = 0; i < 4; ++i) textureSlots_[i] = project_->findTextureIndex(kTextureNames[i]);
    picture_ = resultCharacterPicture(this, character);
    if (picture_ && textureSlots_[0] >= 0) player_->setTextureOverride(textureSlots_[0], picture_, false);
    Flitmark::LayerHandle watched = layers_[0];
    player_->addWatch(1, watched, this, true);
}

WinDialogue::~WinDialogue()
{
    // The name text's manager is a child task, which may be gone already: it is not touched.
    dropParts();
}

void WinDialogue::releaseParts()
{
    nameText_.clear();
    dropParts();
}

void WinDialogue::dropParts()
{
    // The name text holds the cast and its layer: they go before the scene they live in.
    nameText_.cast.release();
    nameText_.layer.release();
    for (Flitmark::LayerHandle& layer : layers_) layer.release();
    delete player_;
    player_ = nullptr;
    delete project_;
    project_ = nullptr;
    delete picture_;
    picture_ = nullptr;
    delete machine_;
    machine_ = nullptr;
}

int WinDialogue::setState(int state)
{
    if (machine_) state_ = machine_->setState(state);
    return state_;
}

void WinDialogue::update()
{
    if (player_) nameText_.update();
    if (machine_) machine_->step();
}

void WinDialogue::skip()
{
    if (state_ < kIdle || state_ > kShown) return;
    skipped_ = 1;
    setState(kReady);
    if (resultSkipSoundAllowed()) soundPlaySe(kSkipSound);
}

void WinDialogue::open()
{
    skipped_ = 0;
    if (player_) {
        player_->playAnimationAllByName("in", true);
        player_->setVisible(true);
    }
    // Without its scene the dialogue never hears the entry animation end: it shows at once.
    if (!player_ || !layers_[0]) setState(kStartLoop);
    winner_ = findWinner();
    showHeading();
    if (!player_) return;
    showWinnerIcon();
    // A match settled without a winner shows no name and no icon.
    if (winner_ < 0 || winner_ >= 4) return;
    resultEntryName(matchSettings.entries[winner_].name, name_);
    nameText_.attach(layers_[0], "Ms_Systemfont", 0);
    // In front of the dialogue's own scene.
    nameText_.drawLayer = static_cast<uint8_t>(player_->layer > 0 ? player_->layer - 1 : 0);
    nameText_.setString(this, name_, 1.0f, 0);
    int number = winner_ + 1;
    if (sceneKind_ == SceneKind::Roster) {
        const int roster = matchRoster.slotTable[winner_];
        if (roster >= 0 && roster < 8) number = roster + 1;
    }
    char pose[8] = "typ_1p";
    pose[4] = static_cast<char>('0' + number);
    for (const char* name : {"bg", "username"}) player_->applyAnimationPose(player_->findLayer(name), pose, false, 0.0f);
}

void WinDialogue::showWinnerIcon()
{
    // The icon's pictures: background, character picture, frame, each with its texture slot
    // and the cast that shows it.
    static constexpr int kIconSlots[3] = {2, 3, 1};
    static constexpr const char* kIconCasts[3] = {"icon_bg", "icon_chara", "icon_frame"};
    const bool hasWinner = winner_ >= 0 && winner_ < 4;
    Flitmark::LayerHandle layer = player_->findLayer("username");
    for (int which = 0; which < 3; ++which) {
        ResTex* icon = hasWinner && playerIconTextureQuery ? playerIconTextureQuery(winner_, which) : nullptr;
        const int slot = textureSlots_[kIconSlots[which]];
        const bool supplied = icon && slot >= 0;
        if (supplied) player_->setTextureOverride(slot, icon, false);
        // A picture the scene does not have (no winner, or a seat whose icon was never
        // loaded) would leave the layout's stand-in on screen beside the name: that part of
        // the icon is not shown at all.
        Flitmark::CastHandle cast = layer ? layer->findCast(kIconCasts[which]) : Flitmark::CastHandle();
        if (cast) cast.get()->setHidden(supplied ? 0 : 1);
    }
}

void WinDialogue::showHeading()
{
    // The single arcade play shows its own player at its end, also after the last life was
    // lost: its heading names the play's result, not a winner.
    const int pattern = (arcadePlayState.flags & ArcadePlayState::kSingleMode) ? kHeadingResult : kHeadingWinner;
    Flitmark::CastHandle heading = layers_[1] ? layers_[1]->findCast("heading") : Flitmark::CastHandle();
    if (Flitmark::ImageCast* image = heading ? Flitmark::asImageCast(heading.get()) : nullptr) image->setCropIndex(pattern);
}

void WinDialogue::startLoop()
{
    if (player_) player_->playAnimationAllByName("loop", false);
    setState(kShown);
}

void WinDialogue::countShown()
{
    if (++shownCounter_ > kShownFrames) setState(kReady);
}

void WinDialogue::finishEntry()
{
    if (!skipped_ || !player_) return;
    player_->playAnimationAllByName("in", true);
    player_->setVisible(true);
    // Every layer that plays its "in" shows its last frame.
    for (const char* name : {"Systemfont", "Midasi", "Midasi_Star1", "Midasi_Star2", "Charactor", "bg", "username"}) {
        Flitmark::LayerHandle layer = player_->findLayer(name);
        const char* current = layer ? layer->getCurrentAnimationName() : nullptr;
        if (layer && current && std::strcmp(current, "loop") != 0) layer->setFrame(layer->endFrame());
    }
    player_->updateScene();
}

void WinDialogue::close()
{
    if (!player_ || !layers_[0]) {
        setState(kDone);
        return;
    }
    player_->setVisible(true);
    player_->playAnimationAllByName("out", true);
    player_->updateScene();
}

void WinDialogue::onMotionCallback(uint32_t identifier, Flitmark::LayerHandle layer)
{
    if (identifier != 1 || !layer) return;
    const char* current = layer->getCurrentAnimationName();
    if (!current || !layer->ended()) return;
    if (std::strcmp(current, "in") == 0 && !skipped_ && state_ == kOpening) {
        setState(kStartLoop);
    } else if (std::strcmp(current, "out") == 0) {
        Flitmark::LayerHandle watched = layer;
        if (player_) player_->removeWatch(watched, this);
        setState(kDone);
    }
}

} // namespace Nubi::P2P
