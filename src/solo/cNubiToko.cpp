/*
 * Runs endless play on top of the two-player match scene. restartMatch() creates the score display
 * and the opponent loader, update() holds the start until the loader is ready, and the loader
 * reports wins through onWins(). Once the run is over, isRecordScreenDone() is polled through
 * result, record check and effect, and endMatch() kills the helper tasks. The ended flag ties
 * these together: while it is set, win reports are dropped.
 */
#include "solo/cNubiToko.h"

#include "online/ArcadePlayState.h"
#include "graphic/ResFlitmarkProject.h"
#include "graphic/ResTex.h"
#include "online/MatchSettings.h"
#include "match/NubiManager.h"
#include "match/Player.h"
#include "menu/SaveDataCommit.h"
#include "presentation/CutIn2P.h"
#include "rules/NubiFieldBase.h"
#include "runtime/FileArchive.h"
#include "runtime/PlayerTable.h"
#include "runtime/PresenceStatus.h"
#include "runtime/SceneId.h"
#include "runtime/SoundSystemXAudio2.h"
#include "solo/EndlessLayout.h"
#include "solo/EndlessRules.h"
#include "solo/NewRecordEffect.h"
#include "solo/TokoPlayerLoadAsync.h"
#include "solo/TokoVsWinsDisp.h"
#include "solo/VsRecordDisp.h"
#include "solo/cTokoBG.h"

namespace Nubi::P2P {

namespace {

bool singlePlay() { return arcadePlayState.hasFlag(ArcadePlayState::kSingleMode); }

// Gives null for an empty handle, a task that is no longer valid or one already marked killed, so
// callers need only a null test. The cast is unchecked: T must be the type the handle was set
// with.
template <typename T>
T* handleAs(const TaskHandle& handle)
{
    TaskBase* task = handle.get();
    return task && TaskBase::isValid(task) && (task->flags & TaskBase::kFlagKilled) == 0 ? static_cast<T*>(task) : nullptr;
}

} // namespace

int cNubiToko::carriedWins()
{
    const uint32_t n = singlePlay() ? arcadePlayState.saWins : arcadePlayState.waitingWins;
    // Clamped while still unsigned, so a huge stored count becomes kMaxWins instead of a negative
    // int.
    return static_cast<int>(n > Endless::kMaxWins ? Endless::kMaxWins : n);
}

void cNubiToko::makeEntryEmpty(MatchEntry& entry)
{
    // Bits 4 to 6 go, bit 3 and kSlotEmpty are set, and the other bits survive: 0x0050 becomes
    // 0x0008 plus kSlotEmpty.
    entry.slotFlags = static_cast<uint16_t>((entry.slotFlags & ~0x0070u) | 0x0008u | kSlotEmpty);
}

cNubiToko::cNubiToko(TaskBase* parent) : cNubi2P(parent, false)
{
    const uint32_t archive = fileOpenArchive(Endless::kLayoutArchive, 0, true);
    if (archive != kArchiveHandleNone) {
        project_ = new ResFlitmarkProject(this, archive, 0, 1);
        // A project object without content is dropped here, so project_ is either null or filled.
        if (project_ && !project_->project()) {
            delete project_;
            project_ = nullptr;
        }
        texture_ = ResTex::uploadedFromArchive(this, archive, 2, 3);
        fileCloseArchive(archive);
    }
    wins = carriedWins();
}

cNubiToko::~cNubiToko()
{
    delete project_;
    project_ = nullptr;
    // The audio callback may still read a bank's image: the voices stop and the banks go
    // before the images are freed.
    stopVoices();
    voiceImages.release();
    scoreDisp_.reset();
    loader_.reset();
    newRecord_.reset();
}

// Stops the voices before unloading their banks, so no playing voice loses the data it reads. Used
// at destruction and before every restart.
void cNubiToko::stopVoices()
{
    if (!soundSystem) return;
    soundSystem->stopAllVoices();
    soundSystem->unloadVoiceBanks();
}

void cNubiToko::update()
{
    // Play waits for the first opponent's resources.
    holdAtStart = isOpponentReady() ? 0 : 1;
    cNubi2P::update();
}

void cNubiToko::restartMatch()
{
    stopVoices();
    cNubi2P::restartMatch();
    // Cleared before the new loader exists, because onWins() ignores reports while ended is set.
    ended = 0;
    recordStep_ = 0;
    scoreDisp_.set(new Endless::VsRecordDisp(this, project_));
    if (manager)
        if (Player::NubiPlayerBase* player = manager->getMatchPlayer(0))
            if (Field::NubiFieldBase* field = player->getField()) field->applyLevel(0);
    // The loader starts from the carried count in arcadePlayState, not from the wins member, which
    // killGameTasks() sets to 0.
    auto* loader = new TokoPlayerLoadAsync(this, carriedWins());
    if (loader) {
        loader->callback = &onWins;
        loader->context = this;
    }
    loader_.set(loader);
}

void cNubiToko::endMatch()
{
    // Slot 1 is emptied here only while the scene kind is Endless, and before the base ends the
    // match: view, player, cut-ins and entry first, then the loader. For another kind the slot is
    // left alone here.
    if (sceneKind == SceneKind::Endless) {
        killFieldView(TokoPlayerLoadAsync::kSlot);
        if (manager) manager->removePlayer(TokoPlayerLoadAsync::kSlot);
        if (CutIn2P* cutIns = getCutIns()) cutIns->clearSlot(TokoPlayerLoadAsync::kSlot);
        makeEntryEmpty(matchSettings.entries[TokoPlayerLoadAsync::kSlot]);
        if (TaskBase* loader = loader_.get()) kill(loader);
        loader_.reset();
    }
    cNubi2P::endMatch();
    if (TaskBase* display = scoreDisp_.get()) kill(display);
    scoreDisp_.reset();
    if (TaskBase* effect = newRecord_.get()) kill(effect);
    newRecord_.reset();
}

void cNubiToko::killGameTasks()
{
    if (auto* effect = handleAs<Endless::NewRecordEffect>(newRecord_)) effect->releaseLayouts();
    cNubi2P::killGameTasks();
    // With ended set as well, a late report from the loader can't bring the count back.
    wins = 0;
    ended = 1;
}

void cNubiToko::exitMatch(int reason)
{
    if (sceneKind == SceneKind::Endless &&
        (reason == ExitReason::MainMenu || reason == ExitReason::CharacterSelect || reason == ExitReason::Return)) {
        // Done before the base call, so the base exits with one player and slot 1 already empty.
        matchSettings.playerCount = 1;
        makeEntryEmpty(matchSettings.entries[TokoPlayerLoadAsync::kSlot]);
    }
    cNubi2P::exitMatch(reason);
}

bool cNubiToko::allPlayersDone()
{
    const bool done = cNubi2P::allPlayersDone();
    // From here on the win count is frozen, as onWins() returns early.
    if (done) ended = 1;
    return done;
}

uint32_t cNubiToko::singleRecordCount() const
{
    // Clamped to 0 through kMaxWins before the cast; without the lower bound, -1 would turn into a
    // huge unsigned count.
    return static_cast<uint32_t>(wins < 0 ? 0 : (wins > Endless::kMaxWins ? Endless::kMaxWins : wins));
}

int cNubiToko::resultWinStreak() const
{
    return static_cast<int>(singleRecordCount());
}

void cNubiToko::onWins(int n, cNubiToko* scene)
{
    if (!scene || scene->ended) return;
    scene->wins = n;
    if (n > 0) {
        // The display gets the addresses of wins and ended, not just their values, so it can
        // follow both as they change.
        new Endless::TokoVsWinsDisp(scene, scene->project_, n, &scene->wins, &scene->ended);
        // Only a real change marks the presence as unsent; reporting the same count twice leaves
        // sent as it was.
        const bool changed = presenceStatus.value1 != n || presenceStatus.value2 != -1 || presenceStatus.value3 != -1;
        presenceStatus.value1 = n;
        presenceStatus.value2 = -1;
        presenceStatus.value3 = -1;
        if (changed) presenceStatus.sent = false;
        presenceStatus.update();
    }
    // Outside a single play the count is written back, 0 included, so carriedWins() finds it at
    // the next restart.
    if (!singlePlay()) arcadePlayState.waitingWins = static_cast<uint32_t>(n > Endless::kMaxWins ? Endless::kMaxWins : n);
}

// Polled until it returns true; recordStep_ remembers the position between calls and
// restartMatch() sets it back to 0.
bool cNubiToko::isRecordScreenDone()
{
    auto* display = handleAs<Endless::VsRecordDisp>(scoreDisp_);
    if (recordStep_ == 0) {
        const auto* loader = handleAs<TokoPlayerLoadAsync>(loader_);
        // The loader's own count comes first, since killGameTasks() may already have zeroed wins.
        if (display) display->showScore(loader ? loader->getWins() : wins);
        recordStep_ = 1;
        return false;
    }
    if (recordStep_ == 1) {
        // The result stays until it is confirmed or the base's wait runs out.
        if (display && !display->isConfirmed() && waitFrames > 0) return false;
        // Without a new record the screen ends here and step 2 is never entered.
        if (!checkNewRecord()) return true;
        recordStep_ = 2;
        waitFrames = 300;
        return false;
    }
    return isNewRecordShown();
}

bool cNubiToko::checkNewRecord()
{
    if (matchSettings.sceneKind != SceneKind::Endless) return false;
    const auto* loader = handleAs<TokoPlayerLoadAsync>(loader_);
    Player::NubiPlayerBase* player = manager ? manager->getMatchPlayer(0) : nullptr;
    const Field::NubiFieldBase* field = player ? player->getFieldConst() : nullptr;
    // Missing sources fall back to 0, and the character to -1, so the record can be built without
    // a loader, player or field.
    const Endless::Record record =
        Endless::Record::fromRun(loader ? loader->getWins() : 0, field ? field->getMaxChain() : 0,
                                 manager ? manager->getPlayFrames() : 0, player ? player->getCharacter() : -1);
    // The save is committed and the effect started only after the record has replaced the stored
    // one for the current rule.
    if (!Endless::storeIfBetter(playerTable.entries[0].game, getRule(), record)) return false;
    saveDataCommit();
    newRecord_.set(new Endless::NewRecordEffect(this));
    return true;
}

bool cNubiToko::isNewRecordShown() const
{
    const auto* effect = handleAs<Endless::NewRecordEffect>(newRecord_);
    // A missing effect counts as shown, otherwise the record screen would wait for it for ever.
    return !effect || effect->isLooping();
}

bool cNubiToko::isOpponentReady() const
{
    const auto* loader = handleAs<TokoPlayerLoadAsync>(loader_);
    // No loader also counts as ready, so update() doesn't hold the start for an opponent nobody is
    // loading.
    return !loader || loader->getState() > TokoPlayerLoadAsync::kLoading;
}

void cNubiToko::createBackground()
{
    auto* background = new cTokoBG(this);
    if (!background) return;
    // The first call lets the base choose and keeps the index; later calls prepare that same
    // index, so the background stays the same across restarts.
    if (backgroundChosen_) {
        background->prepareIndex(background_);
        return;
    }
    prepareBackground(background);
    background_ = static_cast<uint8_t>(background->index());
    backgroundChosen_ = 1;
}

} // namespace Nubi::P2P

TaskBase* endlessSceneCreate(TaskBase* parent) { return new Nubi::P2P::cNubiToko(parent); }
