#pragma once

#include <cstdint>

// What a field tells the presentation, in order of the operations: its events, its loss,
// its stop, its end, the chain hint and its hiding. Listeners belong to the presentation; a
// field calls every listener in its list and neither owns nor removes them.

namespace Nubi::Field {

// Field event types: 1 offset, 2 garbage drop, 3 offset ended with nothing pending.
enum FieldEventType : int32_t {
    kFieldEventOffset = 1,
    kFieldEventGarbageDrop = 2,
    kFieldEventOffsetEmpty = 3,
};

class NubiFieldListener {
public:
    virtual void onFieldEvent(int32_t type) = 0;
    // The field lost (not after a forced game over).
    virtual void onFieldLost() = 0;
    // The field stopped (every time it is told to).
    virtual void onFieldStopped() = 0;
    // The field is being destroyed; the listener must not call it afterwards.
    virtual void onFieldDestroyed() = 0;
    // A new piece started: the 130-byte chain-hint map (cells, best length, scan done).
    virtual void onChainHint(const uint8_t* map) = 0;
    virtual void onSpare() {}
    virtual void onHideChainHint() = 0;

protected:
    // Listeners are never deleted through this interface.
    ~NubiFieldListener() = default;
};

} // namespace Nubi::Field
