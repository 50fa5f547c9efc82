#include "setup/MinnadeSelectRelay.h"

#include <cstring>

#include "online/NetworkManager.h"
#include "online/MinnadeLinkUserData.h"

bool MinnadeSelectRelay::Event::operator==(const Event& other) const
{
    return std::memcmp(bytes, other.bytes, kEventBytes) == 0;
}

MinnadeSelectRelay::Event MinnadeSelectRelay::makeEvent(int32_t cursor, uint16_t buttons)
{
    Event event;
    event.bytes[0] = kEventKind;
    event.bytes[1] = cursor >= 0 && cursor < 0xFF ? static_cast<uint8_t>(cursor + 1) : 0;
    event.bytes[2] = static_cast<uint8_t>(buttons & 0xFF);
    event.bytes[3] = static_cast<uint8_t>(buttons >> 8);
    return event;
}

bool MinnadeSelectRelay::isAcceptable(const Event& event, int32_t cursorCount)
{
    if (event.kind() != kEventKind) return false;
    if (event.cursor() >= cursorCount) return false;
    if ((event.buttons() & ~kKnownButtons) != 0) return false;
    for (int32_t i = 4; i < kEventBytes; ++i)
        if (event.bytes[i] != 0) return false;
    return true;
}

bool MinnadeSelectRelay::networkRunning()
{
    return networkManager && networkManager->phase != NetworkManager::kPhaseIdle && networkManager->connectionOpen == 1;
}

bool MinnadeSelectRelay::linkedGuest()
{
    return networkRunning() && minnadeLinkUserData && minnadeLinkUserData->isLinkedGuest();
}

void MinnadeSelectRelay::reset()
{
    head = tail = count = 0;
    localButtons = 0;
    applying = Event{};
    release();
}

void MinnadeSelectRelay::release()
{
    if (networkRunning() && minnadeLinkUserData) minnadeLinkUserData->clearOutgoing();
}

bool MinnadeSelectRelay::push(const Event& event)
{
    Event stored = event;
    stored.bytes[0] &= 0x0F;
    const int32_t copies = event.extraCopies() + 1;
    for (int32_t i = 0; i < copies; ++i) {
        if (full()) return false;
        ring[tail] = stored;
        tail = static_cast<uint8_t>((tail + 1) % kRingSize);
        ++count;
    }
    return true;
}

bool MinnadeSelectRelay::pop(Event& out)
{
    if (empty()) return false;
    out = ring[head];
    head = static_cast<uint8_t>((head + 1) % kRingSize);
    --count;
    // A held button arrives as a run of equal events: one pop takes up to eight of them.
    for (int32_t dropped = 0; dropped < kMaxEqualDropped && !empty() && ring[head] == out; ++dropped) {
        head = static_cast<uint8_t>((head + 1) % kRingSize);
        --count;
    }
    return true;
}

bool MinnadeSelectRelay::watchdog(float fade)
{
    if (!networkRunning()) return false;
    lastFade = fade;
    faded = (fade < -kFadeBound || fade > kFadeBound) ? 1 : 0;
    if (!faded) {
        fadedFrames = 0;
        return false;
    }
    if (++fadedFrames <= kWatchdogFrames) return false;
    // Counted again from 0, so a manager that stays up is not asked to abort every frame.
    fadedFrames = 0;
    networkManager->abortMatch();
    return true;
}

bool MinnadeSelectRelay::receive(int32_t cursorCount)
{
    const bool running = networkRunning();
    if (!(flags & kFlagPeersInStep)) {
        // No link, or a link that never shows the peers in step, holds the screen here; the
        // watchdog counts those frames while the screen is still faded.
        if (running && !(minnadeLinkUserData && minnadeLinkUserData->peersBeginWith(kPeersInStep))) return false;
        flags |= kFlagPeersInStep;
    }
    if (!networkManager || networkManager->phase == NetworkManager::kPhaseIdle || !minnadeLinkUserData) return true;
    const bool guest = linkedGuest();
    if (minnadeLinkUserData->exchangePending()) {
        if (full() || (guest && empty())) return false;
        return true;
    }
    if (!guest || (flags & kFlagDraining)) return true;
    // Only the host (player 0) leads; a guest never reads another guest's data.
    uint8_t packet[kPacketBytes];
    if (!minnadeLinkUserData->received(0, packet, sizeof packet)) return true;
    Event first, second;
    std::memcpy(first.bytes, packet, kEventBytes);
    std::memcpy(second.bytes, packet + kEventBytes, kEventBytes);
    const bool hasSecond = first.followed();
    first.bytes[0] &= 0x7F;
    if (isAcceptable(first, cursorCount)) push(first);
    if (hasSecond && isAcceptable(second, cursorCount)) push(second);
    return true;
}

const MinnadeSelectRelay::Event& MinnadeSelectRelay::nextGuestEvent()
{
    Event next;
    if (pop(next)) {
        applying = next;
    } else {
        // The cursor stays where the last event put it; no button acts.
        applying.bytes[2] = applying.bytes[3] = 0;
    }
    flags &= ~kFlagSendRan;
    return applying;
}

void MinnadeSelectRelay::endFrame(int32_t cursor, int32_t cursorAtStart)
{
    bool send = true;
    if (flags & kFlagDraining) {
        if (empty()) {
            flags &= ~kFlagDraining;
            flags |= kFlagLeavePending;
            send = false;
        } else {
            localButtons = 0;
        }
    }
    if (send) flags |= kFlagSendRequested;

    if (flags & kFlagSendRequested) {
        flags &= ~kFlagSendRequested;
        flags |= kFlagSendRan;
        const bool changed = localButtons != 0 || cursor != cursorAtStart;
        const Event local = makeEvent(cursor, localButtons);
        uint8_t* out = minnadeLinkUserData ? minnadeLinkUserData->outgoing() : nullptr;
        if (!linkedGuest() && networkRunning() && out && !minnadeLinkUserData->exchangePending()) {
            Event first, second;
            if (empty()) {
                push(local);
                pop(first);
            } else {
                pop(first);
                if (pop(second)) first.bytes[0] |= 0x80;
                if (changed) push(local);
            }
            std::memcpy(out, first.bytes, kEventBytes);
            std::memcpy(out + kEventBytes, second.bytes, kEventBytes);
        } else if (!linkedGuest() && !(flags & kFlagDraining) && changed) {
            // Kept for the next send. A guest keeps none: its actions come from the host's
            // events, and queueing them would play them a second time.
            push(local);
        }
    }

    if ((flags & kFlagLeavePending) && !empty()) {
        flags &= ~kFlagLeavePending;
        flags |= kFlagDraining;
    }
}
