#pragma once

#include "runtime/TaskBase.h"

#include <cstdint>

// The garbage gauge: the garbage on its way to one player, kept apart by the slot that sent
// it. Garbage is incoming (announced by an attack in flight), then waiting (settled after
// the player's piece landed), then falling (ready to drop). The player's own chains offset
// it first; surplus offsetting becomes a credit against garbage still to come. The gauge
// also works out the icon row and the shrink-and-grow of the shown amount.

namespace Nubi::Player { class IPlayer; }

namespace Nubi::OjamaGauge {

constexpr int kSources = 8;
constexpr int kIcons = 6;
constexpr uint32_t kIncomingCeiling = 2147483647u;

// Split an amount into six icons: kinds 1 to 7 stand for 1440, 720, 360, 180, 30, 6 and 1
// blobs, 0 for none; no icon larger than the denomination of `firstRank` is used.
void ojamaSplitIcons(int32_t icons[kIcons], uint32_t amount, int firstRank);

class NubiOjamaGaugeBase : public TaskBase::WorkClass {
public:
    struct Source {
        uint8_t hold = 0;        // waiting garbage is held back
        uint32_t incoming = 0;   // announced, not yet settled
        uint32_t waiting = 0;    // settled, not yet released
        uint32_t falling = 0;    // released, ready to drop
        uint32_t total = 0;      // waiting + falling at the last recount
        uint32_t credit = 0;     // offset power left over for this source's next garbage
        uint32_t dueFrame = 0;   // frame at which delayed waiting garbage is released; 0 none
        uint32_t delayBase = 0;  // frame a network delay counts from
    };

    // A gauge attached to its player's task (or none) for a player (may be null).
    NubiOjamaGaugeBase(TaskBase* owner, Player::IPlayer* player, bool classicOrder, int delayLevel);

    // Once a frame: slide, display, icons, due releases.
    virtual void step();
    virtual void resetSlide();
    virtual void startSlide() { sliding = 1; }
    virtual bool isSliding() const { return sliding != 0; }
    virtual float slideProgress() const { return slideFrame / 12.0f; }
    virtual float getDisplayScale() const { return displayScale; }
    virtual const int32_t* getIcons() const { return icons; }
    // Hold a source's waiting garbage back, or release it (possibly after a delay).
    virtual void setHold(int source, bool on);
    // An attack of n announced: spends the source's credit first.
    virtual void addIncoming(int source, uint32_t n);
    // The attack landed: incoming becomes waiting (unless discarded).
    virtual void settleIncoming(int source, bool force);
    virtual void addFalling(int source, uint32_t n);
    // Offset n blobs of a source; answers what found nothing to offset.
    virtual uint32_t offset(int source, uint32_t n);
    // Take up to n falling blobs; answers the shortfall.
    virtual uint32_t takeFalling(int source, uint32_t n);
    // Offset n from falling, waiting, incoming; the rest becomes credit.
    virtual void offsetKeepCredit(int source, uint32_t n);
    virtual uint32_t sourceAll(int source) const;
    virtual uint32_t allSources() const;
    virtual uint32_t sourceSettled(int source) const;
    virtual uint32_t allSettled() const;
    virtual uint32_t sourceFalling(int source) const;
    virtual uint32_t allFalling() const;
    virtual uint32_t getShownTotal() const { return shownTotal; }
    // Empty every stage and credit (holds, due frames and totals stay).
    virtual void clear();
    // Move another gauge's garbage into this one and empty it.
    virtual void absorb(NubiOjamaGaugeBase& other);
    virtual void setFirstRank(int rank) { firstRank = rank; }
    virtual void setMaximum(uint32_t m) { maximum = m; }
    // Recompute the totals of a source (-1 all); start the display change when changed or
    // when the totals differ from what is shown.
    virtual void recount(int source, bool changed);
    virtual bool answersFalse() const { return false; }
    virtual bool getDiscardIncoming() const { return discardIncoming != 0; }
    virtual void setDiscardIncoming(bool on) { discardIncoming = on ? 1 : 0; }
    virtual void setDelayBase(int source, uint32_t frame);
    virtual void stepSlide();
    virtual void updateDisplay();
    virtual void refreshIcons();
    // Saturating arithmetic: add stops at `maximum`, sub at 0.
    uint32_t add(uint32_t a, uint32_t b) const;
    static uint32_t sub(uint32_t a, uint32_t b) { return a > b ? a - b : 0; }
    // Release the sources whose due frame has come.
    virtual void checkDue();
    virtual int slot() const;

    Player::IPlayer* player;
    float slideFrame = 0.0f;
    uint8_t sliding = 0;
    uint8_t slideOut = 0;
    Source sources[kSources];
    uint32_t shownTotal = 0;
    int32_t displayState = 0;  // 0 idle, 1 shrinking, 2 growing
    float displayScale = 1.0f;
    int32_t icons[kIcons] = {};
    int32_t firstRank = 0;
    uint32_t maximum = 2147483647u;
    uint8_t discardIncoming = 0;
    int32_t delayLevel;
    uint8_t classicOrder;

private:
    bool validSource(int source) const { return source >= 0 && source < kSources; }
    void release(int source);
    uint32_t frame() const;
};

// The release delay in frames of a handicap level (levels beyond the table use its last entry).
uint32_t releaseDelay(int delayLevel);

// A player's offset of the garbage pending against it: `power` is spread in equal shares (at
// least 1) over the slots with garbage on the active gauge, from a start slot that moves on
// by one at every call, then over the other gauge. Sets the offset flag of every slot
// offset; answers the amount offset (at most what is pending).
uint32_t offsetSpread(NubiOjamaGaugeBase* const gauges[2], int activeIndex, int playerCount,
                      uint8_t& rotatingStart, uint8_t offsetFlags[4], uint32_t power);

} // namespace Nubi::OjamaGauge
