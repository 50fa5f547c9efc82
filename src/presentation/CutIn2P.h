#pragma once

class ResDatPrefetch;

#include <cstddef>
#include <cstdint>

#include "rules/MatchServices.h"
#include "runtime/TaskBase.h"

class FlitmarkScenePlayer;

namespace Nubi::Field {
class NubiFieldBase;
}
class ResFlitmarkProject;
class ResTex;

// The cut-ins of a match scene: a character picture with a flourish when a player finishes
// a long chain, counter-attacks or enters the Blaze phase, the offset bar when a chain
// offsets a large attack, and the finish when the match is decided. The match core starts
// them through `Nubi::CutIn::Base`; this task draws them over the match.
//
// Everything a cut-in shows is loaded before play (the projects when the scene sets up the
// match, the character pictures when it prepares a player), so starting one reads no file.

namespace Nubi::P2P {

class MadeAhead;

// The code ("k01".."k24") that names a character's archives; null for an id outside 0..23.
const char* characterArchiveCode(int character);

class CutIn2P : public TaskBase, public CutIn::Base {
public:
    static constexpr int kSlots = 4;

    explicit CutIn2P(TaskBase* scene);
    ~CutIn2P() override;

    // The projects: the cut-in and offset projects for the player count, the finish from the
    // scene's main archive (entries 23 and 24). A missing archive leaves that cut-in out.
    void loadProjects(uint32_t mainArchive, int playerCount, bool blazeRule);
    // Queue the large members loadProjects reads, to be read ahead of it.
    static void prefetchProjects(ResDatPrefetch& reads, const char* mainArchivePath, int playerCount);
    // The archives of the cut-in and offset projects for a player count.
    static const char* cutInArchivePath(int playerCount);
    static const char* offsetArchivePath(int playerCount);
    // A player's pictures: the chain and Blaze pictures of its cut-in character archive and
    // its offset picture. An entry without a character (or an id outside 0..23) gets none.
    void loadPlayer(int slot, int character, int displayPosition);
    // Delete a player's chain, Blaze and offset pictures.
    void releasePlayer(int slot);
    // The cut-in character archive of a player, opened now (or queued with `async`); the
    // invalid handle for a character outside 0..23.
    static uint32_t openCutInCharacterArchive(int character, int displayPosition, int playerCount, bool async);
    static uint32_t openOffsetCharacterArchive(int character, int displayPosition, int playerCount, bool async);
    // Queue the members loadPlayer reads for a player, to be read ahead of it.
    static void prefetchPlayer(ResDatPrefetch& reads, int character, int displayPosition, int playerCount,
                               bool blazeRule);
    // Queue to be made ahead what loadPlayer makes for a player, and what loadProjects makes.
    static void makePlayerAhead(MadeAhead& store, int character, int displayPosition, int playerCount,
                                bool blazeRule);
    static void makeProjectsAhead(MadeAhead& store, const char* mainArchivePath, int playerCount);
    // The chain picture of a kind (2 to 5) from a cut-in character archive; null otherwise.
    static ResTex* createChainCutInTexture(uint32_t archive, TaskBase* owner, int kind);

    // -- the cut-in interface
    void update() override;
    void onMatchReset() override {}
    void resetAll() override;
    void prepareAll() override;
    void clearScenePlayers() override;
    void chainCutIn(uint8_t slot, int kind, int a, int b) override;
    // Started by the Blaze field when the slot's Blaze phase begins.
    void blazeCutIn(uint8_t slot) override;
    void finishCutIn() override;
    bool offsetCutIn(uint8_t slot, int amount) override;
    bool isExtraCutInActive(uint8_t slot) override;
    void stopExtraCutIn(uint8_t slot) override;
    void prepareSlot(uint8_t) override {}

    // Whether an offset is worth its cut-in: not in the player's Blaze phase (Blaze rule), a
    // running chain total of at least 12 and at least 18 pending.
    static bool offsetAccepted(bool blazeRule, bool inBlazePhase, int chainTotal, int amount);
    // Start the offset task of a slot in its handle (after the checks of offsetCutIn); the
    // task listens to `field` when one is given. False when it could not be made.
    bool startOffsetTask(uint8_t slot, int amount, Field::NubiFieldBase* field);

    // Stop the slot's extra cut-in and remove its chain and Blaze cut-ins.
    void clearSlot(uint8_t slot);
    // Start the chain cut-in proper (the offset cut-in shows its counter-attack through it).
    void showChainCutIn(uint8_t slot, int kind);

    // What tests and the offset cut-in read.
    FlitmarkScenePlayer* chainPlayer(int slot) const { return valid(slot) ? chainPlayers[slot] : nullptr; }
    FlitmarkScenePlayer* blazePlayer(int slot) const { return valid(slot) ? blazePlayers[slot] : nullptr; }
    TaskBase* finishTask() const { return finishHandle.get(); }
    TaskBase* offsetTask(int handle) const { return valid(handle) ? offsetHandles[handle].get() : nullptr; }
    int playerCount() const { return players; }
    // The display position a cut-in of a slot is laid out for (0 when out of range).
    int displayPositionOf(int slot) const;
    // The view byte of a slot's cut-in scene players: the screen side of the slot's field
    // view (0 without one). The position itself places the pictures through the layouts; a
    // draw object's view byte of 1 is skipped by the draw pass, so the display position
    // must not go there or the right-hand player's cut-ins would never show.
    static uint8_t viewByteOf(int slot);
    ResFlitmarkProject* offsetProject() const { return offsetProject_; }
    ResTex* offsetTexture(int slot) const { return valid(slot) ? offsetTextures[slot] : nullptr; }

private:
    static bool valid(int slot) { return slot >= 0 && slot < kSlots; }
    int offsetHandleOf(int slot) const { return players <= 2 ? 0 : slot; }
    void deleteChainPlayer(int slot);
    void deleteBlazePlayer(int slot);
    void stepPlayer(FlitmarkScenePlayer*& player);

    TaskHandle extraHandles[kSlots];
    TaskHandle finishHandle;
    TaskHandle offsetHandles[kSlots];
    FlitmarkScenePlayer* chainPlayers[kSlots] = {};
    FlitmarkScenePlayer* blazePlayers[kSlots] = {};

    ResFlitmarkProject* cutInProject = nullptr;
    ResFlitmarkProject* finishProject = nullptr;
    ResFlitmarkProject* offsetProject_ = nullptr;
    // Chain pictures by kind 2..5 and slot; Blaze and offset pictures by slot.
    ResTex* chainTextures[4][kSlots] = {};
    ResTex* blazeTextures[kSlots] = {};
    ResTex* offsetTextures[kSlots] = {};
    int players = 2;
    bool blaze = false;
};

// The dispatcher while it lives (null otherwise).
extern CutIn2P* cutIn2PInstance;

} // namespace Nubi::P2P
