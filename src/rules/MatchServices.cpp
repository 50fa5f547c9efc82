#include "rules/MatchServices.h"

namespace Nubi {

namespace {
NullSoundGate g_nullSoundGate;
SoundGate* g_soundGate = &g_nullSoundGate;
bool g_exchangeRunning = false;
} // namespace

SoundGate& soundGate() { return *g_soundGate; }
void setSoundGate(SoundGate* gate) { g_soundGate = gate ? gate : &g_nullSoundGate; }

namespace NetPlay {
bool isExchangeRunning() { return g_exchangeRunning; }
void setExchangeRunning(bool running) { g_exchangeRunning = running; }
} // namespace NetPlay

} // namespace Nubi
