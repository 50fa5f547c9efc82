#include "presentation/CutIn2P.h"
#include "presentation/MadeAhead.h"

#include "runtime/ResDatPrefetch.h"

#include "graphic/Flitmark/Layer.h"
#include "graphic/Flitmark/Scene.h"
#include "graphic/FlitmarkScenePlayer.h"
#include "graphic/ResFlitmarkProject.h"
#include "graphic/ResTex.h"
#include "match/NubiManager.h"
#include "match/Player.h"
#include "presentation/CharacterTextureReplacement.h"
#include "presentation/CutinSousaiTask.h"
#include "presentation/Effect2P.h"
#include "rules/NubiFieldBase.h"
#include "runtime/FileArchive.h"

#include <cstdio>

// [SECTION] character archives and pictures
// [SECTION] chain and Blaze cut-ins
// [SECTION] finish cut-in
// [SECTION] offset cut-ins

namespace Nubi::P2P {

// Set by the constructor and cleared by the destructor, so it is null while no cut-in task exists.
CutIn2P* cutIn2PInstance = nullptr;

namespace {

// Marks a handle with no archive behind it. Open results are compared with it before a member is
// read.
constexpr uint32_t kNoArchive = 0xFFFFFFFFu;

// Character ids in the order of the match entries, and the codes of their archives.
constexpr const char* kCharacterCodes[24] = {
    "k04", "k03", "k16", "k08", "k22", "k19", "k20", "k13", "k06", "k09", "k17", "k14",
    "k23", "k02", "k12", "k15", "k07", "k24", "k10", "k21", "k05", "k18", "k11", "k01",
};

// Scenes and stand-in textures of the chain kinds 2 to 5.
constexpr const char* kChainScenes[4] = {"kime1", "kime2", "kime3", "hangeki"};
// Indexed by kind - 2, like the scene, texture and entry tables around it, so their order must
// stay in step.
constexpr const char* kChainTextures2P[4] = {
    "dummy_cutin_chara_tex_2p_kime1", "dummy_cutin_chara_tex_2p_kime2", "dummy_cutin_chara_tex_2p_kime3",
    "dummy_cutin_chara_tex_2p_hangeki"};
constexpr const char* kChainTextures4P[4] = {
    "dummy_cutin_chara_tex_4p_kime1", "dummy_cutin_chara_tex_4p_kime2", "dummy_cutin_chara_tex_4p_kime3",
    "dummy_cutin_chara_tex_4p_hangeki"};
// The character archive entry of each chain kind 2 to 5.
constexpr int kChainEntries[4] = {2, 3, 4, 1};

constexpr const char* kPositionAnimations[4] = {"typ_1p", "typ_2p", "typ_3p", "typ_4p"};
// Gives the Blaze scene with more than two players "typ_1p" whatever display position the player
// has.
constexpr const char* kFirstPositionOnly[4] = {"typ_1p", "typ_1p", "typ_1p", "typ_1p"};

// The row with a null layer ends the list; apply() has no other bound.
constexpr CharacterTextureReplacement::LayerRow kChainLayers[] = {
    {"chara_bg", true, true}, {"alpha_1", false, true}, {"ef", true, true}, {nullptr, false, false}};
constexpr CharacterTextureReplacement::LayerRow kBlazeLayers[] = {{"chara_bg", true, true}, {nullptr, false, false}};

// One stand-in texture of the cut-in's slot takes that slot's picture.
class SlotTextureReplacement : public CharacterTextureReplacement {
public:
    // The texture table is borrowed, not copied, so it must outlive the calls to replace().
    SlotTextureReplacement(FlitmarkScenePlayer* player, ResFlitmarkProject* project, const char* const* positions, int slot,
                           int index, ResTex* const* textures)
        : CharacterTextureReplacement(player, project, positions), slot_(slot), index_(index), textures_(textures)
    {
    }
    void replace(int slot) override
    {
        if (slot == slot_ && index_ >= 0 && textures_[slot]) player_->setTextureOverride(index_, textures_[slot], false);
    }

private:
    int slot_;
    int index_;
    ResTex* const* textures_;
};

// The match-end cut-in: "in", "loop" twice, then "out".
class CutinFinishTask : public TaskBase {
public:
    enum State : int { kIn = 0, kLoop = 1, kOut = 2, kDone = 3 };

    // The task is a child of the cut-in task, and its scene player a child of this task. The
    // project is borrowed.
    CutinFinishTask(CutIn2P* owner, ResFlitmarkProject* project) : TaskBase(5, owner)
    {
        player = new FlitmarkScenePlayer(this, project, "finish");
        if (player) {
            player->layer = 17;
            player->playerFlags |= playerflag::kNoUpdateOnEnqueue;
            player->playAnimationAllByName("in", true);
        }
    }
    ~CutinFinishTask() override { delete player; }

    void update() override
    {
        // With no scene player there is no animation end to wait for, so the task ends itself on
        // its first update.
        if (!player) {
            TaskBase::kill(this);
            return;
        }
        // The multiplier counts for one update and then returns to 1, so it has to be set again
        // before each update it should affect. A speed factor of 0.5 with a multiplier of 2 steps
        // one frame.
        player->frameStep = (managerInstance ? managerInstance->getSpeedFactor() : 1.0f) * speedMultiplier;
        speedMultiplier = 1.0f;
        player->updateScene();
        switch (state) {
        case kIn:
            if (player->isAnimationEndAll()) {
                player->playAnimationAllByName("loop", true);
                state = kLoop;
            }
            break;
        case kLoop:
            if (player->isAnimationEndAll()) {
                // The first end makes the count 1 and rewinds "loop" for a second pass; the second
                // makes it 2 and switches to "out". The rewind below runs in both cases, so "out"
                // also starts from its beginning.
                if (++loopEnds > 1) {
                    player->playAnimationAllByName("out", true);
                    state = kOut;
                }
                player->rewindAll();
            }
            break;
        case kOut:
            if (player->isAnimationEndAll()) {
                state = kDone;
                TaskBase::kill(this);
            }
            break;
        case kDone:
            break;
        }
    }

    FlitmarkScenePlayer* player = nullptr;
    float speedMultiplier = 1.0f;
    State state = kIn;
    int loopEnds = 0;
};

// Takes the handle by reference and resets it, so closing twice, or closing after a failed open,
// does nothing.
void closeArchive(uint32_t& handle)
{
    if (handle != kNoArchive) fileCloseArchive(handle);
    handle = kNoArchive;
}

uint32_t openArchive(const char* path, bool async)
{
    return async ? fileLoadArchiveAsync(path, 0, false, false) : fileOpenArchive(path, 0, true);
}

} // namespace

// [SECTION] character archives and pictures

const char* characterArchiveCode(int character)
{
    return character >= 0 && character < 24 ? kCharacterCodes[character] : nullptr;
}

namespace {

// The file of a player's cut-in character archive (`offset`: its offset archive); false for
// a character outside 0..23.
bool characterArchivePath(char (&path)[64], bool offset, int character, int displayPosition, int playerCount)
{
    const char* code = characterArchiveCode(character);
    if (!code) return false;
    // Only characters 2 and 6 have a second archive for odd display positions, and only with up to
    // two players. Character 2 at position 1 gives
    // "cutin/cutin_2p/cutin_chara_tex_2p_k16_2p.narc"; at position 0 the name ends in "k16.narc".
    const bool mirrored = (displayPosition & 1) && (character == 2 || character == 6);
    if (offset) {
        if (playerCount > 2) std::snprintf(path, sizeof path, "nubi/sousai_4p/sousai_chara_tex_%s.narc", code);
        else if (mirrored) std::snprintf(path, sizeof path, "nubi/sousai_2p/sousai_chara_tex_%s_2p.narc", code);
        else std::snprintf(path, sizeof path, "nubi/sousai_2p/sousai_chara_tex_%s.narc", code);
    } else {
        if (playerCount > 2) std::snprintf(path, sizeof path, "cutin/cutin_4p/cutin_chara_tex_4p_%s.narc", code);
        else if (mirrored) std::snprintf(path, sizeof path, "cutin/cutin_2p/cutin_chara_tex_2p_%s_2p.narc", code);
        else std::snprintf(path, sizeof path, "cutin/cutin_2p/cutin_chara_tex_2p_%s.narc", code);
    }
    return true;
}

} // namespace

uint32_t CutIn2P::openCutInCharacterArchive(int character, int displayPosition, int playerCount, bool async)
{
    char path[64];
    if (!characterArchivePath(path, false, character, displayPosition, playerCount)) return kNoArchive;
    return openArchive(path, async);
}

uint32_t CutIn2P::openOffsetCharacterArchive(int character, int displayPosition, int playerCount, bool async)
{
    char path[64];
    if (!characterArchivePath(path, true, character, displayPosition, playerCount)) return kNoArchive;
    return openArchive(path, async);
}

// Queues the same archive entries that loadPlayer() asks for, so the two must change together: the
// four chain pictures, entry 0 under the Blaze rule, and entry 0 of the offset archive. A
// character outside 0 to 23 queues nothing.
void CutIn2P::makePlayerAhead(MadeAhead& store, int character, int displayPosition, int playerCount, bool blazeRule)
{
    // Clamped as loadProjects() clamps its count, so both choose the same archive folder.
    const int players = playerCount < 1 ? 1 : (playerCount > kSlots ? kSlots : playerCount);
    char path[64];
    if (characterArchivePath(path, false, character, displayPosition, players)) {
        for (int entry : kChainEntries) store.queueTexture(path, entry);
        if (blazeRule) store.queueTexture(path, 0);
    }
    if (characterArchivePath(path, true, character, displayPosition, players)) store.queueTexture(path, 0);
}

// Lists the members makePlayerAhead() would make textures from, but only asks for them to be read.
void CutIn2P::prefetchPlayer(ResDatPrefetch& reads, int character, int displayPosition, int playerCount, bool blazeRule)
{
    const int players = playerCount < 1 ? 1 : (playerCount > kSlots ? kSlots : playerCount);
    char path[64];
    if (characterArchivePath(path, false, character, displayPosition, players)) {
        for (int entry : kChainEntries) reads.addMember(path, static_cast<uint16_t>(entry));
        if (blazeRule) reads.addMember(path, 0);
    }
    if (characterArchivePath(path, true, character, displayPosition, players)) reads.addMember(path, 0);
}

ResTex* CutIn2P::createChainCutInTexture(uint32_t archive, TaskBase* owner, int kind)
{
    // Kinds outside 2 to 5 have no table row. Kind 2 reads entry 2, and kind 5 reads
    // kChainEntries[3], which is entry 1.
    if (archive == kNoArchive || kind < 2 || kind > 5) return nullptr;
    return madeAheadTexture(owner, archive, kChainEntries[kind - 2]);
}

CutIn2P::CutIn2P(TaskBase* scene) : TaskBase(5, scene)
{
    cutIn2PInstance = this;
}

CutIn2P::~CutIn2P()
{
    // The scene players go first, while the projects and pictures they were built on still exist.
    clearScenePlayers();
    // A newer cut-in task may already have put itself here; its pointer must survive the end of
    // this one.
    if (cutIn2PInstance == this) cutIn2PInstance = nullptr;
    // Projects and pictures are work items of this task and go with it.
}

const char* CutIn2P::cutInArchivePath(int players)
{
    return players > 2 ? "cutin/cutin_4p/cutin_4p.narc" : "cutin/cutin_2p/cutin_2p.narc";
}

const char* CutIn2P::offsetArchivePath(int players)
{
    return players > 2 ? "nubi/sousai_4p/sousai_4p.narc" : "nubi/sousai_2p/sousai_2p.narc";
}

void CutIn2P::prefetchProjects(ResDatPrefetch& reads, const char* mainArchivePath, int players)
{
    // The projects' pictures (member 1 of each archive, 24 of the main one) are the large ones.
    reads.addMember(cutInArchivePath(players), 1);
    reads.addMember(offsetArchivePath(players), 1);
    reads.addMember(mainArchivePath, 24);
}

// The member pairs must match those in loadProjects(): 0 and 1 in the two cut-in archives, 23 and
// 24 in the main one.
void CutIn2P::makeProjectsAhead(MadeAhead& store, const char* mainArchivePath, int playerCount)
{
    const int players = playerCount < 1 ? 1 : (playerCount > kSlots ? kSlots : playerCount);
    store.queueProject(cutInArchivePath(players), 0, 1);
    store.queueProject(offsetArchivePath(players), 0, 1);
    store.queueProject(mainArchivePath, 23, 24);
}

// Replaces all three projects and stores the settings the later calls depend on. The main archive
// stays the caller's: it is read here but not closed.
void CutIn2P::loadProjects(uint32_t mainArchive, int playerCount, bool blazeRule)
{
    players = playerCount < 1 ? 1 : (playerCount > kSlots ? kSlots : playerCount);
    blaze = blazeRule;
    delete cutInProject;
    delete finishProject;
    delete offsetProject_;
    // Cleared before loading, so an archive that does not open leaves a null project instead of a
    // deleted one.
    cutInProject = finishProject = offsetProject_ = nullptr;
    uint32_t archive = fileOpenArchive(cutInArchivePath(players), 0, true);
    if (archive != kNoArchive) cutInProject = madeAheadProject(this, archive, 0, 1);
    closeArchive(archive);
    archive = fileOpenArchive(offsetArchivePath(players), 0, true);
    if (archive != kNoArchive) offsetProject_ = madeAheadProject(this, archive, 0, 1);
    closeArchive(archive);
    if (mainArchive != kNoArchive) finishProject = madeAheadProject(this, mainArchive, 23, 24);
    // A project whose layout did not load is as good as none.
    for (ResFlitmarkProject** p : {&cutInProject, &finishProject, &offsetProject_}) {
        // Dropping such a project here lets the cut-in methods test just the pointer before they
        // build a scene.
        if (*p && !(*p)->project()) {
            delete *p;
            *p = nullptr;
        }
    }
}

// Frees the pictures of one slot and nulls them, so a second release is harmless. The projects and
// scene players are left alone.
void CutIn2P::releasePlayer(int slot)
{
    if (!valid(slot)) return;
    for (auto& kind : chainTextures) {
        delete kind[slot];
        kind[slot] = nullptr;
    }
    delete blazeTextures[slot];
    delete offsetTextures[slot];
    blazeTextures[slot] = offsetTextures[slot] = nullptr;
}

void CutIn2P::loadPlayer(int slot, int character, int displayPosition)
{
    if (!valid(slot)) return;
    // The old pictures go first, so loading a slot again does not leave them behind. It also means
    // a failed load ends with no pictures, not with the previous character's.
    releasePlayer(slot);
    uint32_t archive = openCutInCharacterArchive(character, displayPosition, players, false);
    if (archive != kNoArchive) {
        // Every kind is loaded up front, so showing a cut-in later only has to pick a pointer.
        for (int kind = 2; kind <= 5; ++kind) chainTextures[kind - 2][slot] = createChainCutInTexture(archive, this, kind);
        // Entry 0 is read only under the Blaze rule; otherwise the slot's Blaze picture stays
        // null.
        if (blaze) blazeTextures[slot] = madeAheadTexture(this, archive, 0);
        closeArchive(archive);
    }
    archive = openOffsetCharacterArchive(character, displayPosition, players, false);
    if (archive != kNoArchive) {
        offsetTextures[slot] = madeAheadTexture(this, archive, 0);
        closeArchive(archive);
    }
}

uint8_t CutIn2P::viewByteOf(int slot)
{
    // Falls back to side 0 when there is no effect task or it has no view for the slot.
    NubiField2P* view = effect2P ? effect2P->fieldView(slot) : nullptr;
    return view ? view->getScreenSide() : 0;
}

int CutIn2P::displayPositionOf(int slot) const
{
    const int position = managerInstance ? static_cast<int>(managerInstance->getPosition(slot)) : slot;
    // Clamps a position outside 0 to 3 to 0, so the result can index a four-entry table.
    return position >= 0 && position < 4 ? position : 0;
}

// [SECTION] chain and Blaze cut-ins

void CutIn2P::deleteChainPlayer(int slot)
{
    delete chainPlayers[slot];
    chainPlayers[slot] = nullptr;
}

void CutIn2P::deleteBlazePlayer(int slot)
{
    delete blazePlayers[slot];
    blazePlayers[slot] = nullptr;
}

// The handle gives null once its task is gone, so this can be called whether or not a cut-in is
// running.
void CutIn2P::stopExtraCutIn(uint8_t slot)
{
    if (!valid(slot)) return;
    if (TaskBase* task = extraHandles[slot].get()) TaskBase::kill(task);
    extraHandles[slot].reset();
}

bool CutIn2P::isExtraCutInActive(uint8_t slot) { return valid(slot) && extraHandles[slot].get() != nullptr; }

// Ends the slot's extra, chain and Blaze cut-ins. The offset cut-in is not touched, as its handle
// is found through offsetHandleOf() and may belong to another slot.
void CutIn2P::clearSlot(uint8_t slot)
{
    if (!valid(slot)) return;
    stopExtraCutIn(slot);
    deleteChainPlayer(slot);
    deleteBlazePlayer(slot);
}

void CutIn2P::prepareAll()
{
    for (int slot = 0; slot < players; ++slot) prepareSlot(static_cast<uint8_t>(slot));
}

void CutIn2P::clearScenePlayers()
{
    // Goes through every slot, not just those in play, so nothing remains if the player count was
    // lowered since.
    for (int slot = 0; slot < kSlots; ++slot) clearSlot(static_cast<uint8_t>(slot));
}

// Stops what is playing but keeps projects and pictures, so cut-ins can start again without
// loading.
void CutIn2P::resetAll()
{
    for (int slot = 0; slot < players; ++slot) clearSlot(static_cast<uint8_t>(slot));
    if (TaskBase* task = finishHandle.get()) TaskBase::kill(task);
    finishHandle.reset();
    for (TaskHandle& handle : offsetHandles) {
        if (TaskBase* task = handle.get()) TaskBase::kill(task);
        handle.reset();
    }
}

void CutIn2P::chainCutIn(uint8_t slot, int kind, int, int)
{
    if (!valid(slot)) return;
    // The extra cut-in stops on every valid call, even when the kind is refused below.
    stopExtraCutIn(slot);
    // A running offset cut-in shows its own counter-attack; the other chain cut-ins wait.
    if (kind >= 2 && kind <= 6 && offsetHandles[offsetHandleOf(slot)].get()) return;
    // A request turned down above or in showChainCutIn() is not stored, so the caller has to ask
    // again to see it.
    showChainCutIn(slot, kind);
}

void CutIn2P::showChainCutIn(uint8_t slot, int kind)
{
    if (!valid(slot) || kind < 2 || kind > 5 || !cutInProject) return;
    // Without a manager, or with its profile option off, no chain cut-in is made.
    if (!managerInstance || !managerInstance->getProfileOption()) return;
    // update() removes a finished scene only on its next run, so one that has ended may still be
    // in the slot. It is deleted here to make room.
    if (FlitmarkScenePlayer* running = chainPlayers[slot]) {
        // A running chain cut-in is never replaced.
        if (!running->isAnimationEndAll()) return;
        deleteChainPlayer(slot);
    }
    auto* player = new FlitmarkScenePlayer(this, cutInProject, kChainScenes[kind - 2]);
    if (!player) return;
    // The project may not contain the named scene. The slot is filled only after this test, so
    // update() never steps a player without one.
    if (!player->scene()) {
        delete player;
        return;
    }
    chainPlayers[slot] = player;
    player->mode = viewByteOf(slot);
    // With three or more players, kinds 2 to 4 use layer 10 and kind 5 uses 79. With fewer, all
    // kinds use 79.
    player->layer = players >= 3 && kind != 5 ? 10 : 79;
    player->playerFlags |= playerflag::kNoUpdateOnEnqueue;
    const char* const* names = players > 2 ? kChainTextures4P : kChainTextures2P;
    ResTex* textures[kSlots];
    // Collects this kind's pictures by slot, the form the replacement expects. The array lives
    // until the function returns, after its last use.
    for (int i = 0; i < kSlots; ++i) textures[i] = chainTextures[kind - 2][i];
    SlotTextureReplacement replacement(player, cutInProject, kPositionAnimations, slot,
                                       cutInProject->findTextureIndex(names[kind - 2]), textures);
    // Up to two players means slots 0 and 1 are offered, otherwise all of them; replace() ignores
    // those that are not the cut-in's own.
    for (int i = 0; i < (players > 2 ? kSlots : 2); ++i) replacement.replace(i);
    replacement.apply(kChainLayers, slot);
}

void CutIn2P::blazeCutIn(uint8_t slot)
{
    if (!valid(slot) || !cutInProject) return;
    if (!managerInstance || !managerInstance->getProfileOption()) return;
    // Unlike a chain cut-in, a Blaze scene that is still running is cut off and started anew.
    deleteBlazePlayer(slot);
    auto* player = new FlitmarkScenePlayer(this, cutInProject, "blaze");
    // A missing scene does not end the method, because the offset exchange below must still be
    // stopped.
    if (player && !player->scene()) {
        delete player;
        player = nullptr;
    }
    if (player) {
        blazePlayers[slot] = player;
        player->mode = viewByteOf(slot);
        player->layer = 10;
        player->playerFlags |= playerflag::kNoUpdateOnEnqueue;
        SlotTextureReplacement replacement(
            player, cutInProject, players > 2 ? kFirstPositionOnly : kPositionAnimations, slot,
            cutInProject->findTextureIndex(players > 2 ? "dummy_cutin_chara_tex_4p_blaze" : "dummy_cutin_chara_tex_2p_blaze"),
            blazeTextures);
        for (int i = 0; i < (players > 2 ? kSlots : 2); ++i) replacement.replace(i);
        replacement.apply(kBlazeLayers, slot);
    }
    // The Blaze phase ends the slot's own offset exchange.
    TaskHandle& handle = offsetHandles[offsetHandleOf(slot)];
    // The handle can hold a cut-in started by another slot, so the task's own slot is compared
    // before it is killed.
    if (auto* offset = static_cast<CutinSousaiTask*>(handle.get()); offset && offset->slot() == slot) {
        TaskBase::kill(offset);
        handle.reset();
    }
}

// Takes the pointer by reference so that it can null the slot when it deletes a finished scene.
void CutIn2P::stepPlayer(FlitmarkScenePlayer*& player)
{
    if (!player) return;
    // Tested before stepping, so a scene that reaches its end in one update remains until the
    // next.
    if (player->isAnimationEndAll()) {
        delete player;
        player = nullptr;
        return;
    }
    // The step has to be set before updateScene(), so that a change of match speed counts in the
    // same update.
    player->frameStep = managerInstance ? managerInstance->getSpeedFactor() : 1.0f;
    player->updateScene();
}

void CutIn2P::update()
{
    // Only slots in play are stepped. The finish and offset cut-ins are tasks and are not advanced
    // from here.
    for (int slot = 0; slot < players; ++slot) {
        stepPlayer(chainPlayers[slot]);
        stepPlayer(blazePlayers[slot]);
    }
}

// [SECTION] finish cut-in

void CutIn2P::finishCutIn()
{
    if (!finishProject) return;
    // A second call restarts the cut-in: the running task is killed and the handle emptied before
    // the new one is stored.
    if (TaskBase* task = finishHandle.get()) TaskBase::kill(task);
    finishHandle.reset();
    finishHandle.set(new CutinFinishTask(this, finishProject));
}

// [SECTION] offset cut-ins

bool CutIn2P::offsetAccepted(bool blazeRule, bool inBlazePhase, int chainTotal, int amount)
{
    // Both limits are inclusive: a total of 12 with an amount of 18 passes, 12 with 17 does not.
    // The phase counts only under the Blaze rule.
    return !(blazeRule && inBlazePhase) && chainTotal >= 12 && amount >= 18;
}

// Returns whether the offset was accepted, not whether a cut-in is visible. It needs a manager, a
// match player and that player's field.
bool CutIn2P::offsetCutIn(uint8_t slot, int amount)
{
    if (!valid(slot) || !managerInstance) return false;
    Player::NubiPlayerBase* player = managerInstance->getMatchPlayer(slot);
    Field::NubiFieldBase* field = player ? player->getField() : nullptr;
    if (!player || !field) return false;
    if (!offsetAccepted(blaze, player->isInBlazePhase(), field->garbageTotalValue(), amount)) return false;
    TaskHandle& handle = offsetHandles[offsetHandleOf(slot)];
    if (auto* running = static_cast<CutinSousaiTask*>(handle.get())) {
        // The slot's own running cut-in is kept and the new offset refused; another slot's cut-in
        // under the same handle gives way.
        if (running->slot() == slot) return false;
        TaskBase::kill(running);
        handle.reset();
    }
    // With the option off the offset still counts as accepted, so the result does not depend on a
    // display setting.
    if (!managerInstance->getProfileOption()) return true;
    startOffsetTask(slot, amount, field);
    return true;
}

// Starts the task without the limits that offsetCutIn() checks, replacing whatever runs under the
// handle. The field may be null, and the task then has none attached.
bool CutIn2P::startOffsetTask(uint8_t slot, int amount, Field::NubiFieldBase* field)
{
    if (!valid(slot)) return false;
    TaskHandle& handle = offsetHandles[offsetHandleOf(slot)];
    if (TaskBase* running = handle.get()) TaskBase::kill(running);
    handle.reset();
    CutinSousaiTask* task = players > 2 ? static_cast<CutinSousaiTask*>(new CutinSousaiTask4p(this, slot, amount))
                                        : static_cast<CutinSousaiTask*>(new CutinSousaiTask2p(this, slot, amount));
    if (!task) return false;
    if (field) task->attachField(field);
    // Hands over borrowed pointers: the project and pictures still belong to this task, and any of
    // them may be null if its load failed.
    OffsetSetup setup;
    setup.project = offsetProject_;
    for (int i = 0; i < kSlots; ++i) setup.textures[i] = offsetTextures[i];
    setup.drawLayer = players > 2 ? 29 : 79;
    // The handle is set only after setup succeeds, so a task that could not be set up never
    // appears as a running offset cut-in and cannot hold back chain cut-ins.
    if (!task->setup(setup)) {
        TaskBase::kill(task);
        return false;
    }
    handle.set(task);
    return true;
}

} // namespace Nubi::P2P
