/*
 * Bounds the volume to 0-1, testing NaN first because it fails both range comparisons.
 */
#include "online/SoundSettings.h"

#include <cmath>

float SoundSettings::clampedVolume() const
{
    if (std::isnan(volume)) return 1.0f;
    if (volume < 0.0f) return 0.0f;
    if (volume > 1.0f) return 1.0f;
    return volume;
}
