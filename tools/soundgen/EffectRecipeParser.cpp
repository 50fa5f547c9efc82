/*
 * Turns the text of an effect bank into an EffectBank, one statement a line, and stops at the
 * first mistake. Each line is a bank setting, the start of an effect, or a layer that joins the
 * effect most recently started, so the order of effect and layer lines matters while the settings
 * may stand anywhere. Checks that need the whole text, such as ids against the entry count, run
 * after the last line. The result is built in a local bank and handed over only on success, so a
 * failed parse leaves the caller's bank as it was.
 */
#include "EffectRecipeParser.h"

#include "SourceText.h"

#include <algorithm>
#include <cmath>

namespace SoundGen {

namespace {

// Returns false in every case so that callers can write "return fail(...)". A null `error` drops
// the message but still reports the failure.
bool fail(std::string* error, const std::string& path, int line, const std::string& what)
{
    if (error)
        *error = path + ":" + std::to_string(line) + ": " + what;
    return false;
}

// On an unknown word *wave keeps its old value; the caller uses the false result to tell a layer
// from a mistyped statement.
bool parseWave(const std::string& word, Wave* wave)
{
    static const struct {
        const char* name;
        Wave wave;
    } kWaves[] = {{"sine", Wave::Sine}, {"square", Wave::Square}, {"triangle", Wave::Triangle}, {"saw", Wave::Saw},
                  {"noise", Wave::Noise}};
    for (const auto& w : kWaves)
        if (word == w.name) {
            *wave = w.wave;
            return true;
        }
    return false;
}

// "F" or "F>G" into two frequencies.
bool parseSweep(const std::string& word, double* from, double* to)
{
    // Without an arrow, find gives npos and substr(0, npos) is the whole word, so a plain "440"
    // sets both ends to 440 and the sweep stands still.
    const size_t arrow = word.find('>');
    if (!parseFrequency(word.substr(0, arrow), from))
        return false;
    if (arrow == std::string::npos) {
        *to = *from;
        return true;
    }
    return parseFrequency(word.substr(arrow + 1), to);
}

} // namespace

// Tries the word as a number first, then as a pitch. Both forms give a frequency above zero, which
// the synthesiser needs because it divides one end of a sweep by the other.
bool parseFrequency(const std::string& word, double* hz)
{
    double value = 0;
    if (parseNumber(word, &value)) {
        if (value < 1.0 || value > 22000.0)
            return false;
        *hz = value;
        return true;
    }
    // Semitones above c, indexed by letter from a; a and b are the highest because the octave
    // number changes at c.
    static const int kSteps[] = {9, 11, 0, 2, 4, 5, 7};  // a b c d e f g
    if (word.size() < 2 || word.size() > 3 || word[0] < 'a' || word[0] > 'g')
        return false;
    int semis = kSteps[word[0] - 'a'];
    size_t i = 1;
    // A 'b' in second place is a flat only in a three-character word, so "bb3" is b flat in octave
    // 3. In "c#" the index moves past the end and the length test below refuses the word.
    if (word[i] == '#' || (word[i] == 'b' && word.size() == 3)) {
        semis += word[i] == '#' ? 1 : -1;
        ++i;
    }
    if (i + 1 != word.size() || word[i] < '0' || word[i] > '9')
        return false;
    // Key numbers follow MIDI, where a4 is 69: "a4" gives (4 + 1) * 12 + 9 = 69 and thus 440 Hz,
    // and "c5" gives 72, about 523.25 Hz.
    const int key = (word[i] - '0' + 1) * 12 + semis;
    *hz = 440.0 * std::pow(2.0, (key - 69) / 12.0);
    return true;
}

bool parseEffectBank(const std::string& text, const std::string& path, EffectBank* out, std::string* error)
{
    EffectBank bank;
    bank.path = path;
    int entriesLine = 0;
    for (const SourceLine& l : splitSourceLines(text)) {
        const std::vector<std::string>& w = l.words;
        const int line = l.number;
        double v = 0;
        // w[0] is read without a test, so splitSourceLines must give at least one word for each
        // line. A repeated setting replaces the earlier one.
        if (w[0] == "entries" || w[0] == "rate") {
            if (w.size() != 2 || !parseNumber(w[1], &v) || v != std::floor(v))
                return fail(error, path, line, "\"" + w[0] + "\" takes one whole number");
            if (w[0] == "entries") {
                if (v < 1 || v > 4096)
                    return fail(error, path, line, "a bank holds 1 to 4096 entries");
                bank.entries = static_cast<unsigned>(v);
                entriesLine = line;
            } else {
                if (v < 8000 || v > 48000)
                    return fail(error, path, line, "effects are rendered at 8000 to 48000 Hz");
                bank.sampleRate = static_cast<unsigned>(v);
            }
            continue;
        }
        if (w[0] == "effect") {
            if (w.size() < 3 || w.size() > 4 || (w.size() == 4 && w[3] != "loop") || !parseNumber(w[1], &v)
                || v != std::floor(v) || v < 0)
                return fail(error, path, line, "an effect is \"effect ID NAME\" or \"effect ID NAME loop\"");
            EffectRecipe e;
            e.id = static_cast<int>(v);
            e.name = w[2];
            e.loop = w.size() == 4;
            e.line = line;
            // Ids must be unique; the stored line number lets the message name the first
            // definition.
            for (const EffectRecipe& other : bank.effects)
                if (other.id == e.id)
                    return fail(error, path, line, "effect " + w[1] + " is defined twice (first on line "
                                                   + std::to_string(other.line) + ")");
            bank.effects.push_back(e);
            continue;
        }
        EffectLayer layer;
        if (!parseWave(w[0], &layer.wave))
            return fail(error, path, line, "\"" + w[0] + "\" is neither a statement nor a wave");
        // Layers are appended to bank.effects.back(), which must not be called on an empty vector.
        if (bank.effects.empty())
            return fail(error, path, line, "a layer stands before the first effect");
        layer.line = line;
        bool lengthSet = false, freqSet = false;
        for (size_t i = 1; i < w.size();) {
            const std::string& key = w[i];
            // Counts the values after the key, which also sets the step to the next key: vibrato
            // and tremolo advance i by 3, the others by 2. With the words "sine len", i + values
            // is 2, equal to w.size(), so the missing value is caught before w[i + 1] is read.
            const size_t values = (key == "vibrato" || key == "tremolo") ? 2 : 1;
            if (i + values >= w.size())
                return fail(error, path, line, "\"" + key + "\" needs " + std::to_string(values) + " value(s)");
            const std::string& a = w[i + 1];
            // Checks one value against an inclusive range and writes it only if it fits. It has
            // already filled in the error on failure, so the loop just returns false when ok is
            // false.
            auto num = [&](const std::string& word, double low, double high, double* outValue) {
                double x = 0;
                if (!parseNumber(word, &x) || x < low || x > high)
                    return fail(error, path, line, "\"" + key + " " + word + "\" is out of its range " + std::to_string(low)
                                                   + " to " + std::to_string(high));
                *outValue = x;
                return true;
            };
            bool ok = true;
            if (key == "len") {
                ok = num(a, 0.001, 10.0, &layer.length);
                lengthSet = true;
            } else if (key == "at") ok = num(a, 0.0, 10.0, &layer.at);
            else if (key == "attack") ok = num(a, 0.0, 5.0, &layer.attack);
            else if (key == "decay") ok = num(a, 0.0, 10.0, &layer.decay);
            else if (key == "release") ok = num(a, 0.0, 5.0, &layer.release);
            else if (key == "gain") ok = num(a, 0.0, 1.0, &layer.gain);
            else if (key == "duty") ok = num(a, 0.05, 0.95, &layer.duty);
            else if (key == "freq") {
                if (!parseSweep(a, &layer.freqStart, &layer.freqEnd))
                    return fail(error, path, line, "\"" + a + "\" is not a frequency (Hz, a pitch like c5, or F>G)");
                freqSet = true;
            } else if (key == "lowpass") {
                if (!parseSweep(a, &layer.lowpassStart, &layer.lowpassEnd))
                    return fail(error, path, line, "\"" + a + "\" is not a cut-off frequency");
            } else if (key == "vibrato") {
                ok = num(a, 0.0, 100.0, &layer.vibratoRate) && num(w[i + 2], 0.0, 12.0, &layer.vibratoDepth);
            } else if (key == "tremolo") {
                ok = num(a, 0.0, 100.0, &layer.tremoloRate) && num(w[i + 2], 0.0, 1.0, &layer.tremoloDepth);
            } else
                return fail(error, path, line, "layers have no \"" + key + "\"");
            if (!ok)
                return false;
            i += 1 + values;
        }
        if (!lengthSet)
            return fail(error, path, line, "a layer needs \"len\"");
        // Noise does not use its pitch, so it may go without "freq"; the other waves must not fall
        // back silently on the 440 Hz default.
        if (!freqSet && layer.wave != Wave::Noise)
            return fail(error, path, line, "a " + w[0] + " layer needs \"freq\"");
        bank.effects.back().layers.push_back(layer);
    }
    if (!entriesLine)
        return fail(error, path, 1, "the bank does not say how many \"entries\" it holds");
    // This waits until the end because "entries" may follow the effects, and an effect's layers
    // are complete only when the next effect or the end of the text is reached. With 160 entries
    // the highest id allowed is 159.
    for (const EffectRecipe& e : bank.effects) {
        if (e.id >= static_cast<int>(bank.entries))
            return fail(error, path, e.line, "effect " + std::to_string(e.id) + " lies past the bank's "
                                             + std::to_string(bank.entries) + " entries");
        if (e.layers.empty())
            return fail(error, path, e.line, "effect " + std::to_string(e.id) + " has no layers");
    }
    // The text may list effects in any order. Ids are unique by now, so the unstable sort has no
    // ties to shuffle.
    std::sort(bank.effects.begin(), bank.effects.end(),
              [](const EffectRecipe& a, const EffectRecipe& b) { return a.id < b.id; });
    *out = std::move(bank);
    return true;
}

} // namespace SoundGen
