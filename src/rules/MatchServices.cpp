/*
 * Keeps the process-wide sound gate, message exchange pointer, exchange flag and lead limit that
 * the rules engine reads through plain getters. The flag and the pointer are set separately;
 * neither setter touches the other.
 */
#include "rules/MatchServices.h"

#include <algorithm>

namespace Nubi {

namespace {
NullSoundGate g_nullSoundGate;
// Never null, so soundGate() can dereference it without a check.
SoundGate* g_soundGate = &g_nullSoundGate;
bool g_exchangeRunning = false;
uint32_t g_leadLimit = NetPlay::kLeadDefault;
NetPlay::IMessageExchange* g_messageExchange = nullptr;
} // namespace

SoundGate& soundGate() { return *g_soundGate; }
void setSoundGate(SoundGate* gate) { g_soundGate = gate ? gate : &g_nullSoundGate; }

namespace NetPlay {
bool isExchangeRunning() { return g_exchangeRunning; }
void setExchangeRunning(bool running) { g_exchangeRunning = running; }

IMessageExchange* messageExchange() { return g_messageExchange; }
void setMessageExchange(IMessageExchange* exchange) { g_messageExchange = exchange; }

uint32_t leadLimit() { return g_leadLimit; }

void setLeadLimit(uint32_t frames)
{
    g_leadLimit = frames == 0 ? kLeadDefault : std::clamp(frames, kLeadMin, kLeadMax);
}

uint32_t chooseLeadFrames(uint64_t roundTripUs)
{
    // 60 frames a second: one frame is 16,667 us.
    const uint64_t frames = (roundTripUs * 60 + 999999) / 1000000;
    // A trip of 110,000 us is 6.6 frames, rounded up to 7, plus 8 gives 15. Clamping in 64 bits
    // comes before the narrowing cast.
    return static_cast<uint32_t>(std::clamp<uint64_t>(frames + kLeadMargin, kLeadMin, kLeadMax));
}
} // namespace NetPlay

} // namespace Nubi
