#include "runtime/PendingServices.h"

namespace {

// The statistics service without a back end: it counts nothing anywhere.
class NullStats final : public IStats {
public:
    bool countEvent(uint64_t, const char*) override { return false; }
};

IStats* statsInstance = nullptr;
Input::InputPf* inputInstance = nullptr;
SoundSystemXAudio2* soundInstance = nullptr;

} // namespace

void fileSystemInit() {}
void fileSystemTerm() {}
void filePumpRequests() {}

void resDatSystemInit() {}
void resDatSystemTerm() {}

void statsSystemInit()
{
    if (!statsInstance) statsInstance = new NullStats;
}

void statsSystemTerm()
{
    delete statsInstance;
    statsInstance = nullptr;
}

IStats* statsService()
{
    return statsInstance;
}

namespace Input {

InputPf* InputPf::create()
{
    if (!inputInstance) inputInstance = new InputPf;
    return inputInstance;
}

InputPf* InputPf::instance()
{
    return inputInstance;
}

void InputPf::destroy()
{
    if (!inputInstance) return;
    inputInstance->releaseDevices();
    delete inputInstance;
    inputInstance = nullptr;
}

} // namespace Input

SoundSystemXAudio2* SoundSystemXAudio2::create()
{
    if (!soundInstance) soundInstance = new SoundSystemXAudio2;
    return soundInstance;
}

SoundSystemXAudio2* SoundSystemXAudio2::instance()
{
    return soundInstance;
}

void SoundSystemXAudio2::destroy()
{
    if (!soundInstance) return;
    soundInstance->term();
    delete soundInstance;
    soundInstance = nullptr;
}

// Nothing to play a coin on yet; the coin is counted by the platform library itself.
bool soundCoinIn(int32_t)
{
    return true;
}
