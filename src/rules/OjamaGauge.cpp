/*
 * Tracks garbage per sending slot and moves it between stages: addIncoming announces it,
 * settleIncoming makes it waiting, and release, reached through setHold or from checkDue in step,
 * makes it falling. The offset methods eat into the stages, in an order that differs between them.
 * Totals are refreshed by recount, which the offset and take methods do not call, so a caller that
 * wants the display to follow calls it afterwards. The display then shrinks, picks up the current
 * settled amount at its smallest and grows again, so the icons lag behind the real amounts.
 * offsetSpread works on top of this, dividing one attack over several sources and two gauges.
 */
#include "rules/OjamaGauge.h"

#include "rules/MatchServices.h"
#include "rules/PlayerInterface.h"

namespace Nubi::OjamaGauge {

namespace {

// Must stay in descending order, as ojamaSplitIcons takes the first entry that fits.
constexpr uint32_t kDenominations[7] = {1440, 720, 360, 180, 30, 6, 1};
constexpr uint32_t kReleaseDelay[10] = {0, 0, 0, 120, 120, 120, 0, 0, 0, 0};

uint32_t addIncomingCapped(uint32_t a, uint32_t b)
{
    // A fixed ceiling, unlike add: setMaximum does not limit incoming garbage.
    return b >= kIncomingCeiling || a >= kIncomingCeiling - b ? kIncomingCeiling : a + b;
}

// Take up to n from one stage; n keeps what is left.
void takeFrom(uint32_t& stage, uint32_t& n)
{
    // With 5 in the stage and n at 8, the stage empties and n becomes 3, ready for the next stage
    // in a chain of calls.
    const uint32_t taken = stage < n ? stage : n;
    stage -= taken;
    n -= taken;
}

} // namespace

uint32_t releaseDelay(int delayLevel)
{
    if (delayLevel < 0) delayLevel = 0;
    if (delayLevel > 9) delayLevel = 9;
    return kReleaseDelay[delayLevel];
}

void ojamaSplitIcons(int32_t icons[kIcons], uint32_t amount, int firstRank)
{
    if (firstRank < 0) firstRank = 0;
    if (firstRank > 6) firstRank = 6;
    // Greedy, one denomination per icon: 400 from rank 0 gives 360, 30, 6, 1, 1, 1, stored as 3,
    // 5, 6, 7, 7, 7. The last blob finds no icon left, so the row can stand for less than the
    // amount.
    for (int i = 0; i < kIcons; ++i) {
        icons[i] = 0;
        if (amount < 1) continue;
        for (int d = firstRank; d < 7; ++d) {
            if (kDenominations[d] <= amount) {
                icons[i] = d + 1;
                amount -= kDenominations[d];
                break;
            }
        }
    }
}

NubiOjamaGaugeBase::NubiOjamaGaugeBase(TaskBase* owner, Player::IPlayer* owningPlayer, bool classic, int level)
    : WorkClass(owner), player(owningPlayer), delayLevel(level), classicOrder(classic ? 1 : 0)
{
}

uint32_t NubiOjamaGaugeBase::frame() const { return player ? player->getFrame() : 0; }

int NubiOjamaGaugeBase::slot() const { return player ? player->getSlot() : 0; }

uint32_t NubiOjamaGaugeBase::add(uint32_t a, uint32_t b) const
{
    // Compared so that `maximum - b` never wraps when b is larger than the ceiling.
    if (b >= maximum) return maximum;
    return a < maximum - b ? a + b : maximum;
}

void NubiOjamaGaugeBase::step()
{
    // updateDisplay comes before refreshIcons so that a newly adopted total is drawn in the same
    // tick. Releases come last, so a display change they cause starts on the next step.
    stepSlide();
    updateDisplay();
    refreshIcons();
    checkDue();
}

void NubiOjamaGaugeBase::resetSlide()
{
    slideFrame = 0.0f;
    sliding = 0;
    slideOut = 0;
}

void NubiOjamaGaugeBase::release(int source)
{
    Source& s = sources[source];
    s.falling = add(s.falling, s.waiting);
    s.waiting = 0;
    // A release ends any delay: a stale due frame must not release garbage settled later.
    s.dueFrame = 0;
    // Moving waiting to falling keeps their sum unless it is capped, so the display changes just
    // when the shown amount was already out of date.
    recount(source, false);
}

void NubiOjamaGaugeBase::setHold(int source, bool on)
{
    if (!validSource(source)) return;
    Source& s = sources[source];
    s.hold = on ? 1 : 0;
    if (on) return;
    const uint32_t d = releaseDelay(delayLevel);
    if (delayLevel == 0 || d == 0) {
        release(source);
        return;
    }
    const uint32_t now = frame();
    if (NetPlay::isExchangeRunning()) {
        // Network play counts the delay from the frame every peer agreed on.
        if (s.dueFrame < s.delayBase) s.dueFrame = s.delayBase + d;
        if (s.dueFrame > now) return;
        release(source);
        return;
    }
    // No due frame yet counts as due long ago, so a request on frame 0 is also delayed.
    if (s.dueFrame == 0 || s.dueFrame < now) s.dueFrame = now + d;
}

void NubiOjamaGaugeBase::checkDue()
{
    const uint32_t now = frame();
    for (int i = 0; i < kSources; ++i) {
        // Released once the frame counter has reached the due frame, also when a tick that
        // would have matched it exactly was skipped.
        if (sources[i].dueFrame > 0 && now >= sources[i].dueFrame) release(i);
    }
}

void NubiOjamaGaugeBase::addIncoming(int source, uint32_t n)
{
    if (!validSource(source)) return;
    Source& s = sources[source];
    // A credit of 10 swallows an attack of 4 and keeps 6; a credit of 4 against an attack of 10
    // lets 6 through.
    if (s.credit != 0) {
        if (s.credit >= n) {
            s.credit -= n;
            return;
        }
        n -= s.credit;
        s.credit = 0;
    }
    s.incoming = addIncomingCapped(s.incoming, n);
}

void NubiOjamaGaugeBase::settleIncoming(int source, bool force)
{
    if (!validSource(source)) return;
    Source& s = sources[source];
    // When discarding without force, the incoming amount is dropped, not kept for later. The
    // recount is told of a change in either case, so the display animates even if the total is the
    // same.
    if (!discardIncoming || force) s.waiting = add(s.waiting, s.incoming);
    s.incoming = 0;
    recount(source, true);
}

void NubiOjamaGaugeBase::addFalling(int source, uint32_t n)
{
    if (!validSource(source)) return;
    sources[source].falling = add(sources[source].falling, n);
    recount(source, false);
}

uint32_t NubiOjamaGaugeBase::offset(int source, uint32_t n)
{
    if (!validSource(source)) return n;
    Source& s = sources[source];
    // The stored credit is spent along with n, so the answer can be larger than the n passed in: 5
    // with a credit of 3 against empty stages answers 8.
    n = add(n, s.credit);
    s.credit = 0;
    if (classicOrder) {
        takeFrom(s.waiting, n);
        takeFrom(s.incoming, n);
        takeFrom(s.falling, n);
    } else {
        takeFrom(s.falling, n);
        takeFrom(s.waiting, n);
        takeFrom(s.incoming, n);
    }
    return n;
}

uint32_t NubiOjamaGaugeBase::takeFalling(int source, uint32_t n)
{
    // An invalid source supplies nothing, so the whole request is the shortfall.
    if (!validSource(source)) return n;
    takeFrom(sources[source].falling, n);
    return n;
}

void NubiOjamaGaugeBase::offsetKeepCredit(int source, uint32_t n)
{
    if (!validSource(source)) return;
    Source& s = sources[source];
    // This order does not depend on classicOrder. What remains is added to any earlier credit.
    takeFrom(s.falling, n);
    takeFrom(s.waiting, n);
    takeFrom(s.incoming, n);
    s.credit = add(s.credit, n);
}

uint32_t NubiOjamaGaugeBase::sourceAll(int source) const
{
    if (!validSource(source)) return 0;
    const Source& s = sources[source];
    return add(add(s.waiting, s.falling), s.incoming);
}

uint32_t NubiOjamaGaugeBase::allSources() const
{
    uint32_t sum = 0;
    for (int i = 0; i < kSources; ++i)
        sum = add(sum, sourceAll(i));
    return sum;
}

uint32_t NubiOjamaGaugeBase::sourceSettled(int source) const
{
    if (!validSource(source)) return 0;
    return add(sources[source].waiting, sources[source].falling);
}

uint32_t NubiOjamaGaugeBase::allSettled() const
{
    uint32_t sum = 0;
    for (int i = 0; i < kSources; ++i)
        sum = add(sum, sourceSettled(i));
    return sum;
}

uint32_t NubiOjamaGaugeBase::sourceFalling(int source) const
{
    return validSource(source) ? sources[source].falling : 0;
}

uint32_t NubiOjamaGaugeBase::allFalling() const
{
    uint32_t sum = 0;
    for (const Source& s : sources)
        sum = add(sum, s.falling);
    return sum;
}

void NubiOjamaGaugeBase::clear()
{
    for (Source& s : sources) {
        s.incoming = 0;
        s.waiting = 0;
        s.falling = 0;
        s.credit = 0;
    }
}

void NubiOjamaGaugeBase::absorb(NubiOjamaGaugeBase& other)
{
    for (int i = 0; i < kSources; ++i) {
        Source& s = sources[i];
        const Source& o = other.sources[i];
        s.hold |= o.hold;
        s.waiting = add(s.waiting, o.waiting);
        s.falling = add(s.falling, o.falling);
        s.credit = add(s.credit, o.credit);
        // Combined credit is set against the merged falling and waiting garbage and this gauge's
        // own incoming before the other gauge's incoming is added. takeFrom lowers the credit
        // itself through its reference.
        if (s.credit != 0) {
            takeFrom(s.falling, s.credit);
            takeFrom(s.waiting, s.credit);
            takeFrom(s.incoming, s.credit);
        }
        s.incoming = addIncomingCapped(s.incoming, o.incoming);
    }
    recount(-1, false);
    refreshIcons();
    other.clear();
    // clear leaves the shown total alone, so without this the emptied gauge would go on drawing
    // the old icons.
    other.shownTotal = 0;
    other.refreshIcons();
}

void NubiOjamaGaugeBase::recount(int source, bool changed)
{
    // Sources that are skipped keep the total of their last recount, yet still go into the sum
    // below.
    for (int i = 0; i < kSources; ++i) {
        if (source >= 0 && i != source) continue;
        sources[i].total = add(sources[i].waiting, sources[i].falling);
    }
    uint32_t sum = 0;
    for (const Source& s : sources)
        sum = add(sum, s.total);
    // Restarts the shrink from the current scale, even in the middle of growing.
    if (changed || sum != shownTotal) displayState = 1;
}

void NubiOjamaGaugeBase::setDelayBase(int source, uint32_t frameNumber)
{
    if (validSource(source)) sources[source].delayBase = frameNumber;
}

void NubiOjamaGaugeBase::stepSlide()
{
    if (!sliding) return;
    // Reached on the next startSlide after a full slide: arriving at 12 stops the movement and
    // sets slideOut, so that start counts back down to 0 and resets.
    if (slideOut) {
        slideFrame -= 1.0f;
        if (slideFrame <= 0.0f) resetSlide();
        return;
    }
    slideFrame += 1.0f;
    if (slideFrame >= 12.0f) {
        slideFrame = 12.0f;
        sliding = 0;
        slideOut = 1;
    }
}

void NubiOjamaGaugeBase::updateDisplay()
{
    if (displayState == 1) {
        displayScale -= 0.125f;
        if (displayScale <= 0.0f) {
            displayState = 2;
            displayScale = 0.0f;
            // Read at the bottom of the eight-tick shrink, so amounts that changed during the
            // shrink are included.
            shownTotal = allSettled();
        }
    } else if (displayState == 2) {
        displayScale += 1.0f / 12.0f;
        if (displayScale >= 1.0f) {
            displayScale = 1.0f;
            displayState = 0;
        }
    }
}

void NubiOjamaGaugeBase::refreshIcons() { ojamaSplitIcons(icons, shownTotal, firstRank); }

uint32_t offsetSpread(NubiOjamaGaugeBase* const gauges[2], int activeIndex, int playerCount,
                      uint8_t& rotatingStart, uint8_t offsetFlags[4], uint32_t power)
{
    // offsetFlags has four entries, so the slot count is kept between 1 and 4.
    const int n = playerCount < 1 ? 1 : (playerCount > 4 ? 4 : playerCount);
    uint32_t pending = 0;
    for (int g = 0; g < 2; ++g)
        if (gauges[g]) pending = gauges[g]->add(pending, gauges[g]->allSources());
    // Leaves rotatingStart where it was, so a call with nothing to do does not use up a turn.
    if (power == 0 || pending == 0) return 0;

    const uint32_t offsetAmount = power < pending ? power : pending;
    int g = activeIndex == 1 && gauges[1] ? 1 : 0;
    int64_t left = offsetAmount;
    while (left > 0) {
        int count = 0;
        for (int slot = 0; slot < n; ++slot)
            if (gauges[g] && gauges[g]->sourceAll(slot) != 0) ++count;
        if (count == 0) {
            const int other = 1 - g;
            // Switching is allowed just from the active gauge, which keeps two empty gauges from
            // handing over to each other forever.
            if (g == activeIndex && gauges[other]) {
                g = other;
                continue;
            }
            break;
        }
        // 10 over three well-filled slots gives 3 each; the 1 left goes round again with a share
        // of 1 and falls to the first slot in the rotation that has garbage.
        const int64_t share = left / count > 1 ? left / count : 1;
        for (int k = 0; k < n; ++k) {
            const int slot = (k + rotatingStart) % n;
            if (gauges[g]->sourceAll(slot) == 0) continue;
            offsetFlags[slot] = 1;
            const uint32_t unused = gauges[g]->offset(slot, static_cast<uint32_t>(share));
            // Signed, because unused is usually below the share. It can also exceed it when a
            // slot's credit comes back, and then left grows.
            left += static_cast<int64_t>(unused) - share;
            if (left < 1) break;
        }
    }
    rotatingStart = static_cast<uint8_t>((rotatingStart + 1) % n);
    return offsetAmount;
}

} // namespace Nubi::OjamaGauge
