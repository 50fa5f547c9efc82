#pragma once

#include "runtime/TaskBase.h"

#include <cstdint>

// The handicap menu: before a match each human player chooses a level (0-4, 2 the plain
// game) in a small window over the match screen; player 1 also chooses for the computer
// players, one after the other, and may confirm every remaining computer slot at once. Each
// choice is applied to the player at once. Across a link the choices travel as 4-byte blocks
// and every machine reports its confirmation phase; the menu ends only when every machine has
// confirmed.

class ResTex;
namespace Nubi::NetPlay { class Exchange; }
namespace Nubi::Main { class Base; }

namespace Nubi {

class HandiSelector;
class HandiDrawerTex;
class HandiAllRetDisp;

class HandiMenu : public TaskBase {
public:
    enum State : int32_t {
        kCreated = 0,
        kChoosing = 1,    // until every selector is decided
        kDecided = 2,     // every local choice made; waiting for the machines
        kConfirming = 3,  // every machine decided; waiting for every machine's confirmation
        kDone = 4,
    };
    static constexpr int kSlots = 4;
    static constexpr int kQueueBlocks = 8;
    static constexpr int kResendFrames = 4;
    // Frames after which an online player's choice is taken as made.
    static constexpr int kAutoDecideFrames = 840;
    static constexpr uint8_t kMarker = 0x14;
    // Bits of a block's state byte.
    static constexpr uint8_t kLevelMask = 0x07;
    static constexpr uint8_t kCancel = 0x08;
    static constexpr uint8_t kDecidedBit = 0x10;
    static constexpr uint8_t kAllOk = 0x20;
    static constexpr uint8_t kVariant = 0x40;
    static constexpr uint8_t kReliable = 0x80;

    // Part of the match scene; mode 5 (levels 0-4 in steps of 1) or 3 (steps of 2, one window).
    HandiMenu(Main::Base* scene, int mode);
    ~HandiMenu() override;

    // Give the window sheet and the all-OK button sheet (owned by the caller), and the
    // button sheet whose caption names the key on the keyboard (none: the pad's for both).
    void setTextures(ResTex* windowSheet, ResTex* buttonSheet, ResTex* buttonKeysSheet = nullptr);
    // Windows, selectors and the all-OK button; without both textures nothing is built and
    // the menu is done at once, every level left as it was.
    void build();
    void update() override;

    // The level of a slot (its selector's, or the entry's when it has none).
    int levelOf(int slot) const;
    // Every window starts closing.
    void closeWindows();
    // Every window has closed.
    bool windowsClosed() const;

    // Queue a block of a selector's state for the peers.
    void enqueueBlock(int slot, uint8_t stateByte);
    void sendQueuedBlock();
    // A peer's block for the slot: true when one was taken; the state byte and the flags.
    bool receiveSlot(int slot, uint8_t* stateByte);
    void receivePhases();
    bool allPhasesAtLeast(int phase) const;
    // Player 1 still has undecided selectors among slot 0 and the computer slots.
    bool allReady() const;
    void confirmAll();
    // Reopen the previous slot that is slot 0 or a computer slot (the cancel of a computer's
    // selector).
    void reopenPrevious(int fromSlot);
    bool sendPhase();

    bool isHumanSlot(int slot) const;
    bool isComputerSlot(int slot) const;
    // The slot's machine is this one (its own slot, or a computer slot on the leading machine).
    bool isLocalSlot(int slot) const;
    bool isLinked() const;
    NetPlay::Exchange* exchange() const;
    HandiSelector* selector(int slot) const { return slot >= 0 && slot < kSlots ? selectors_[slot] : nullptr; }
    HandiDrawerTex* window(int index) const { return index >= 0 && index < 2 ? windows_[index] : nullptr; }
    HandiAllRetDisp* allOkDisplay() const { return allOk_; }
    ResTex* windowSheet() const { return windowSheet_; }
    ResTex* buttonSheet() const { return buttonSheet_; }
    ResTex* buttonKeysSheet() const { return buttonKeysSheet_; }
    Main::Base* scene() const { return scene_; }
    void detachScene() { scene_ = nullptr; }
    // Talk through this exchange rather than the scene's (a second cabinet in one process).
    void useExchange(NetPlay::Exchange* x)
    {
        exchange_ = x;
        ownExchange_ = 1;
    }

    uint8_t drawMode = 1;
    int32_t mode = 5;
    int32_t state = kCreated;
    uint8_t active = 0;
    uint8_t done = 0;
    uint8_t hasComputerSlots = 0;
    int32_t frames = 0;
    int32_t ownPhase = 0;
    uint8_t receivedState[kSlots] = {};
    uint8_t received[kSlots] = {};
    int32_t peerPhase[kSlots] = {};
    uint8_t queue[kQueueBlocks][4] = {};
    int32_t queueCount = 0;
    uint8_t lastSent[4] = {};
    uint8_t sendPhaseFlag = 0;
    uint32_t messageCounter = 0;
    int32_t resendGuard = 0;

private:
    bool everySelectorDecided() const;
    void setPhase(int phase);

    Main::Base* scene_;
    NetPlay::Exchange* exchange_ = nullptr;
    uint8_t ownExchange_ = 0;
    ResTex* windowSheet_ = nullptr;
    ResTex* buttonSheet_ = nullptr;
    ResTex* buttonKeysSheet_ = nullptr;
    HandiDrawerTex* windows_[2] = {};
    HandiSelector* selectors_[kSlots] = {};
    HandiAllRetDisp* allOk_ = nullptr;
};

// The handicap menu of the current match scene (null while none exists).
extern HandiMenu* handicapMenu;

} // namespace Nubi
