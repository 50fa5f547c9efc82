#include "runtime/PendingServices.h"

namespace {

Input::InputPf* inputInstance = nullptr;
SoundSystemXAudio2* soundInstance = nullptr;

} // namespace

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
