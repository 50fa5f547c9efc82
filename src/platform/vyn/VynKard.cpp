// The card reader. A read starts with Kard_start and waits for a card touch (the card key
// or a test); the touch gives the settings' card, or the scripted confirm or error.
// Card ids and access codes are never logged.

#include "platform/vyn/VynState.h"

#include <cstring>

namespace Vyn {

void stepKard(State& s)
{
    KardState& k = s.kard;
    if (!k.touched)
        return;
    k.touched = false;
    if (k.phase != KardPhase::Waiting)
        return;
    if (k.errorCategory != 0) {
        k.errorShown = k.errorCategory;
        k.phase = KardPhase::Error;
    } else if (k.confirmKind != 0) {
        k.confirmShown = k.confirmKind;
        k.phase = KardPhase::Confirm;
    } else {
        k.phase = KardPhase::Result;
    }
}

} // namespace Vyn

using namespace Vyn;

namespace {

bool busy(const KardState& k)
{
    return k.phase == KardPhase::Waiting || k.phase == KardPhase::Confirm;
}

} // namespace

bool Kard_start()
{
    State& s = state();
    std::lock_guard<std::mutex> guard(s.lock);
    KardState& k = s.kard;
    if (busy(k) || !k.readerDetected)
        return false;
    // A card held to the reader before the read does not count.
    k.touched = false;
    k.confirmShown = 0;
    k.errorShown = 0;
    k.phase = KardPhase::Waiting;
    return true;
}

bool Kard_isBusy()
{
    State& s = state();
    std::lock_guard<std::mutex> guard(s.lock);
    return busy(s.kard);
}

bool Kard_hasConfirm()
{
    State& s = state();
    std::lock_guard<std::mutex> guard(s.lock);
    return s.kard.phase == KardPhase::Confirm;
}

int32_t Kard_getConfirm()
{
    State& s = state();
    std::lock_guard<std::mutex> guard(s.lock);
    return s.kard.phase == KardPhase::Confirm ? s.kard.confirmShown : 0;
}

void Kard_acceptConfirm()
{
    State& s = state();
    std::lock_guard<std::mutex> guard(s.lock);
    if (s.kard.phase == KardPhase::Confirm)
        s.kard.phase = KardPhase::Result;
}

bool Kard_cancel()
{
    State& s = state();
    std::lock_guard<std::mutex> guard(s.lock);
    if (!busy(s.kard))
        return false;
    s.kard.phase = KardPhase::Idle;
    return true;
}

bool Kard_hasError()
{
    State& s = state();
    std::lock_guard<std::mutex> guard(s.lock);
    return s.kard.phase == KardPhase::Error;
}

int32_t Kard_getErrorCategory()
{
    State& s = state();
    std::lock_guard<std::mutex> guard(s.lock);
    return s.kard.phase == KardPhase::Error ? s.kard.errorShown : 0;
}

bool Kard_isReaderDetected()
{
    State& s = state();
    std::lock_guard<std::mutex> guard(s.lock);
    return s.kard.readerDetected;
}

bool Kard_hasResult()
{
    State& s = state();
    std::lock_guard<std::mutex> guard(s.lock);
    return s.kard.phase == KardPhase::Result;
}

void Kard_getKardId(uint32_t* cardId)
{
    if (!cardId)
        return;
    State& s = state();
    std::lock_guard<std::mutex> guard(s.lock);
    *cardId = s.kard.phase == KardPhase::Result ? s.settings.cardId : 0;
}

bool Kard_getAccessCode(void* block64)
{
    if (!block64)
        return false;
    State& s = state();
    std::lock_guard<std::mutex> guard(s.lock);
    if (s.kard.phase != KardPhase::Result)
        return false;
    uint8_t* block = static_cast<uint8_t*>(block64);
    std::memset(block, 0, 64);
    // Wide text from byte 10, little-endian, zero-terminated inside the block.
    const std::string& code = s.settings.cardAccessCode;
    size_t room = (64 - 10) / 2 - 1;
    for (size_t i = 0; i < code.size() && i < room; ++i) {
        block[10 + 2 * i] = static_cast<uint8_t>(code[i]);
        block[10 + 2 * i + 1] = 0;
    }
    return true;
}

void Kard_setLedSuccess()
{
    State& s = state();
    std::lock_guard<std::mutex> guard(s.lock);
    s.kard.led = KardLed::Success;
}

void Kard_setLedError()
{
    State& s = state();
    std::lock_guard<std::mutex> guard(s.lock);
    s.kard.led = KardLed::Error;
}

bool Kard_isDBAlive()
{
    State& s = state();
    std::lock_guard<std::mutex> guard(s.lock);
    return s.kard.dbAlive;
}
