/*
 * Renders an effect to mono float samples, then checks them and converts them to 16 bits. Each
 * layer is computed sample by sample as wave, low-pass filter and envelope, and added into one
 * shared buffer, so overlapping layers can sum past full scale. The conversion therefore refuses
 * an effect that is too loud instead of scaling it. The loop check works on the same float samples
 * and changes nothing.
 */
#include "EffectSynth.h"

#include <algorithm>
#include <cmath>
#include <sstream>

namespace SoundGen {

namespace {

constexpr double kTwoPi = 6.283185307179586476925;
// Above this an effect is refused: 16-bit samples would clip.
constexpr float kMaxPeak = 0.98f;
// A loop's seam may step twice as far as the samples beside it (a wave running on through
// the seam steps about as far), plus this much (about -60 dB) so that rest meets rest.
constexpr float kSeamSlack = 0.001f;

// The polyBLEP correction near a wave's jump at phase 0 (t in 0..1, dt the phase step).
double polyBlep(double t, double dt)
{
    // Just after the jump t / dt runs from 0 to 1 and the result from -1 to 0; just before it the
    // result rises from 0 towards 1. A saw at phase 0 thus becomes -1 - (-1) = 0, halfway through
    // its jump.
    if (t < dt) {
        t /= dt;
        return t + t - t * t - 1.0;
    }
    if (t > 1.0 - dt) {
        t = (t - 1.0) / dt;
        return t * t + t + t + 1.0;
    }
    return 0.0;
}

double wrap(double phase) { return phase - std::floor(phase); }

void renderLayer(const EffectLayer& layer, unsigned rate, uint32_t seed, std::vector<float>& out)
{
    // The buffer only grows, so a shorter layer cannot cut off an earlier one. At 48000 Hz, at 0.1
    // and len 0.5 give first 4800, count 24000 and a buffer of at least 28800 samples.
    const size_t first = static_cast<size_t>(std::llround(layer.at * rate));
    const size_t count = static_cast<size_t>(std::llround(layer.length * rate));
    if (out.size() < first + count)
        out.resize(first + count, 0.0f);
    double phase = 0.0;
    double filtered = 0.0;
    uint32_t noise = seed * 2654435761u + 12345u;
    for (size_t i = 0; i < count; ++i) {
        const double t = static_cast<double>(i) / rate;
        const double u = static_cast<double>(i) / static_cast<double>(count);
        // The sweep is even in pitch, not in Hz: 400>1600 passes 800 at the halfway point. Both
        // ends must be above zero.
        double freq = layer.freqStart * std::pow(layer.freqEnd / layer.freqStart, u);
        if (layer.vibratoDepth > 0.0)
            freq *= std::pow(2.0, layer.vibratoDepth / 12.0 * std::sin(kTwoPi * layer.vibratoRate * t));
        // The cap keeps the two correction zones of polyBlep from overlapping. It affects only the
        // edges; the phase below advances by the full step.
        const double dt = std::min(0.5, freq / rate);
        double x = 0.0;
        switch (layer.wave) {
        case Wave::Sine:
            x = std::sin(kTwoPi * phase);
            break;
        case Wave::Triangle:
            x = 1.0 - 4.0 * std::fabs(phase - 0.5);
            break;
        case Wave::Saw:
            x = 2.0 * phase - 1.0 - polyBlep(phase, dt);
            break;
        case Wave::Square:
            // A square has two jumps: up at phase 0 and down at the duty point. The second
            // correction therefore uses a phase shifted to be 0 at the duty point, with the
            // opposite sign.
            x = (phase < layer.duty ? 1.0 : -1.0) + polyBlep(phase, dt) - polyBlep(wrap(phase - layer.duty + 1.0), dt);
            break;
        case Wave::Noise:
            // The unsigned overflow is intended. The low 8 bits, the least random ones of such a
            // generator, are dropped, and the other 24 are scaled to -1 up to just below 1.
            noise = noise * 1664525u + 1013904223u;
            x = static_cast<double>(noise >> 8) / 8388608.0 - 1.0;
            break;
        }
        phase = wrap(phase + freq / rate);
        if (layer.lowpassStart > 0.0) {
            const double cut = layer.lowpassStart * std::pow(layer.lowpassEnd / layer.lowpassStart, u);
            // One-pole filter: at 48000 Hz a cut-off of 1000 Hz moves `filtered` about 12% of the
            // way to x on each sample.
            const double a = 1.0 - std::exp(-kTwoPi * std::min(cut, 0.45 * rate) / rate);
            filtered += a * (x - filtered);
            x = filtered;
        }
        double env = layer.attack > 0.0 ? std::min(1.0, t / layer.attack) : 1.0;
        if (layer.decay > 0.0)
            env *= std::exp(-t / layer.decay);
        // The release is measured back from the layer's end and multiplies the attack and decay,
        // so they may overlap. With len 0.1 and release 0.05, the factor at 0.075 s is 0.5.
        const double left = layer.length - t;
        if (layer.release > 0.0 && left < layer.release)
            env *= std::max(0.0, left / layer.release);
        // Tremolo only lowers the level: a depth of 0.4 swings between 1.0 and 0.6.
        if (layer.tremoloDepth > 0.0)
            env *= 1.0 - layer.tremoloDepth * (0.5 + 0.5 * std::sin(kTwoPi * layer.tremoloRate * t));
        out[first + i] += static_cast<float>(layer.gain * env * x);
    }
}

} // namespace

std::vector<float> synthesiseEffect(const EffectRecipe& effect, unsigned sampleRate)
{
    std::vector<float> out;
    // Each layer gets its own seed from the id and its position, so two noise layers differ.
    // Reordering layers or changing the id changes the noise.
    uint32_t seed = static_cast<uint32_t>(effect.id) * 97u;
    for (const EffectLayer& layer : effect.layers) renderLayer(layer, sampleRate, ++seed, out);
    return out;
}

bool effectToPcm16(const std::vector<float>& samples, const std::string& path, const EffectRecipe& effect,
                   std::vector<int16_t>* out, std::string* error)
{
    float peak = 0.0f;
    for (float s : samples) peak = std::max(peak, std::fabs(s));
    // Tested before *out is touched. At the limit a sample becomes 32112, so the cast to int16_t
    // cannot overflow. `error` must not be null.
    if (peak > kMaxPeak) {
        std::ostringstream what;
        what << path << ":" << effect.line << ": effect " << effect.id << " (" << effect.name << ") peaks at " << peak
             << "; lower its layers' gains below " << kMaxPeak << " together";
        *error = what.str();
        return false;
    }
    out->resize(samples.size());
    for (size_t i = 0; i < samples.size(); ++i)
        (*out)[i] = static_cast<int16_t>(std::lround(samples[i] * 32767.0f));
    return true;
}

bool checkLoopSeam(const std::vector<float>& samples, const std::string& path, const EffectRecipe& effect,
                   std::string* error)
{
    const size_t n = samples.size();
    // With fewer than two samples there is no neighbouring step to compare with.
    if (n < 2)
        return true;
    const float seam = std::fabs(samples[0] - samples[n - 1]);
    const float beside = std::max(std::fabs(samples[1] - samples[0]), std::fabs(samples[n - 1] - samples[n - 2]));
    // If the larger neighbouring step is 0.05, the seam may jump by up to 0.101.
    if (seam <= 2.0f * beside + kSeamSlack)
        return true;
    std::ostringstream what;
    what << path << ":" << effect.line << ": effect " << effect.id << " (" << effect.name << ") loops from " << samples[n - 1]
         << " back to " << samples[0] << ", a click on every pass; let it start and end at rest or hold whole periods";
    *error = what.str();
    return false;
}

} // namespace SoundGen
