/*
 * Compiles score text into a Score in one pass, stopping at the first error. Each line goes to a
 * statement handler or, when it begins with an instrument's name, is read as notes of the open
 * section. Sections collect notes in ticks from their own start and are checked when the next
 * section, the song line or the end of the text closes them. The song line then copies the
 * sections' notes to their places in the whole song. The current line number is shared state that
 * error messages read, so it must be set before a check can fail.
 */
#include "ScoreParser.h"

#include "SourceText.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cmath>
#include <map>
#include <sstream>

namespace SoundGen {

namespace {

struct DrumName {
    const char* name;
    int key;
};

// General MIDI percussion keys.
constexpr DrumName kDrums[] = {
    {"kick", 36}, {"rim", 37}, {"snare", 38}, {"clap", 39}, {"hat", 42}, {"phat", 44},
    {"ohat", 46}, {"crash", 49}, {"ride", 51}, {"splash", 55}, {"tomlo", 45}, {"tommid", 47},
    {"tomhi", 50}, {"shaker", 70}, {"tamb", 54}, {"cowbell", 56}, {"clave", 75}, {"block", 76},
};

// Parts are keyed by instrument index. `length` stays -1 until closeSection() has found the parts
// equal, so the song may use a section only after it is closed.
struct Section {
    int line = 0;
    int64_t length = -1;                 // ticks, once its parts are checked
    std::vector<ScoreNote> notes;        // ticks from the section's start
    std::map<int, int64_t> partLength;   // instrument -> ticks written so far
    std::map<int, int> partLine;         // instrument -> its first line
};

// Holds the state that must last from line to line. One object compiles one score, since the
// sections and the song flag are not reset between runs.
class Compiler {
public:
    Compiler(const std::string& path, Score* score, std::string* error) : path_(path), score_(score), error_(error) {}

    bool run(const std::string& text)
    {
        std::vector<SourceLine> lines = splitSourceLines(text);
        for (const SourceLine& l : lines) {
            line_ = l.number;
            if (!statement(l.words))
                return false;
        }
        line_ = lines.empty() ? 1 : lines.back().number;
        if (!closeSection())
            return false;
        if (!songSeen_)
            return fail("no song line: the score says nothing to play");
        return true;
    }

private:
    // Returns false so that callers can report and leave in one statement. `error_` may be null,
    // in which case the message is dropped.
    bool fail(const std::string& what)
    {
        if (error_)
            *error_ = path_ + ":" + std::to_string(line_) + ": " + what;
        return false;
    }

    // Statement words are tried before instrument names. Needs at least one word in `w`, as the
    // first is read without a check.
    bool statement(const std::vector<std::string>& w)
    {
        const std::string& head = w[0];
        if (head == "tempo")
            return number(w, 1, 20.0, 400.0, &score_->tempo);
        if (head == "tail")
            return number(w, 1, 0.1, 10.0, &score_->tailSeconds);
        if (head == "loudness")
            return number(w, 1, 0.01, 0.5, &score_->loudness);
        if (head == "rate") {
            double rate = 0;
            if (!number(w, 1, 8000.0, 48000.0, &rate))
                return false;
            // A fraction is cut off: 22050.7 becomes 22050.
            score_->sampleRate = static_cast<uint32_t>(rate);
            return true;
        }
        if (head == "meter")
            return meter(w);
        if (head == "instrument")
            return instrument(w);
        if (head == "section")
            return openSection(w);
        if (head == "song")
            return song(w);
        // Looked up before the section check, so that an unknown word and a part in the wrong
        // place get different messages.
        const auto found = instrumentIndex(head);
        if (found < 0)
            return fail("\"" + head + "\" is neither a statement nor an instrument");
        if (!current_)
            return fail("the part of \"" + head + "\" stands outside a section");
        return part(found, w);
    }

    // The number must be the last word, so extra words are refused. Both bounds are allowed, and
    // `out` is written only on success.
    bool number(const std::vector<std::string>& w, size_t at, double low, double high, double* out)
    {
        if (w.size() != at + 1)
            return fail("\"" + w[0] + "\" takes one number");
        double value = 0;
        if (!parseNumber(w[at], &value) || value < low || value > high) {
            std::ostringstream s;
            s << "\"" << w[at] << "\" is not a number from " << low << " to " << high;
            return fail(s.str());
        }
        *out = value;
        return true;
    }

    bool meter(const std::vector<std::string>& w)
    {
        int beats = 0, unit = 0;
        if (w.size() != 2 || std::sscanf(w[1].c_str(), "%d/%d", &beats, &unit) != 2 || beats < 1 || beats > 16
            || (unit != 2 && unit != 4 && unit != 8 && unit != 16))
            return fail("a meter is written like 4/4 or 6/8");
        // Bars are measured while parts are read and when a section closes, so a later change
        // would judge one score by two bar lengths.
        if (!score_->notes.empty() || !sections_.empty())
            return fail("the meter must come before the first section");
        // Multiplied before dividing; the four units all divide 192, so the result is exact: 6/8
        // gives 6 * 192 / 8 = 144 ticks.
        score_->barTicks = static_cast<int64_t>(beats) * kTicksPerWhole / unit;
        return true;
    }

    // Gives -1 for an unknown name. Instruments are only ever appended, so an index stored in a
    // note or a section stays right.
    int instrumentIndex(const std::string& name) const
    {
        for (size_t i = 0; i < score_->instruments.size(); ++i)
            if (score_->instruments[i].name == name)
                return static_cast<int>(i);
        return -1;
    }

    // Builds the instrument in a local and appends it only after the last check. Settings are
    // pairs of word and number, except "drums", which stands alone.
    bool instrument(const std::vector<std::string>& w)
    {
        if (w.size() < 3)
            return fail("an instrument needs a name and \"program P\" or \"drums\"");
        if (instrumentIndex(w[1]) >= 0)
            return fail("instrument \"" + w[1] + "\" is named twice");
        // statement() would take such a word as its own statement, and the instrument's parts
        // could never be reached.
        static const char* const kWords[] = {"tempo", "tail", "loudness", "rate", "meter", "instrument", "section", "song"};
        for (const char* word : kWords)
            if (w[1] == word)
                return fail("\"" + w[1] + "\" cannot name an instrument");
        ScoreInstrument in;
        in.name = w[1];
        size_t i = 2;
        bool programSet = false;
        while (i < w.size()) {
            const std::string& key = w[i];
            if (key == "drums") {
                in.drums = true;
                ++i;
                continue;
            }
            if (i + 1 >= w.size())
                return fail("\"" + key + "\" needs a value");
            double v = 0;
            if (!parseNumber(w[i + 1], &v))
                return fail("\"" + w[i + 1] + "\" is not a number");
            // Captures by reference, so it tests the value of this round. `out` keeps its default
            // when the value is refused.
            auto whole = [&](int low, int high, int* out) {
                if (v != std::floor(v) || v < low || v > high)
                    return fail("\"" + key + "\" takes a whole number from " + std::to_string(low) + " to "
                                + std::to_string(high));
                *out = static_cast<int>(v);
                return true;
            };
            bool ok = true;
            if (key == "program") {
                int program = 0;
                ok = whole(1, 128, &program);
                // The text counts programs from 1, MIDI from 0: "program 1" is stored as 0.
                in.program = program - 1;
                programSet = true;
            } else if (key == "volume") ok = whole(0, 127, &in.volume);
            else if (key == "pan") ok = whole(0, 127, &in.pan);
            else if (key == "reverb") ok = whole(0, 127, &in.reverb);
            else if (key == "chorus") ok = whole(0, 127, &in.chorus);
            else if (key == "velocity") ok = whole(1, 127, &in.velocity);
            else if (key == "transpose") ok = whole(-48, 48, &in.transpose);
            else if (key == "gate") {
                if (v <= 0.05 || v > 1.0)
                    return fail("\"gate\" is a part of the note from 0.05 to 1");
                in.gate = v;
            } else
                return fail("instruments have no \"" + key + "\"");
            if (!ok)
                return false;
            i += 2;
        }
        // Equal flags mean both were given or neither was.
        if (in.drums == programSet)
            return fail("an instrument has either a program or \"drums\"");
        // Counts the melodic instruments already declared, which decides the new one's channel.
        int melodic = 0;
        for (const ScoreInstrument& other : score_->instruments) {
            if (in.drums && other.drums)
                return fail("there is one drum channel: \"" + other.name + "\" has it");
            melodic += other.drums ? 0 : 1;
        }
        if (in.drums)
            in.channel = kDrumChannel;
        else {
            // Sixteen MIDI channels less the drum channel leave fifteen.
            if (melodic >= 15)
                return fail("fifteen melodic instruments at most");
            // Steps over channel 9: the ninth melodic instrument gets 8, the tenth 10 and the
            // fifteenth 15.
            in.channel = melodic < kDrumChannel ? melodic : melodic + 1;
        }
        score_->instruments.push_back(in);
        return true;
    }

    bool openSection(const std::vector<std::string>& w)
    {
        if (w.size() != 2)
            return fail("a section has one name");
        if (songSeen_)
            return fail("sections come before the song line");
        // The previous section must be closed while `current_` and `currentName_` still describe
        // it.
        if (!closeSection())
            return false;
        if (sections_.count(w[1]))
            return fail("section \"" + w[1] + "\" is defined twice");
        // A std::map does not move its elements on insertion, so the pointer kept in `current_`
        // survives later sections.
        Section& s = sections_[w[1]];
        s.line = line_;
        current_ = &s;
        currentName_ = w[1];
        return true;
    }

    // Check the open section's parts: all as long as each other and whole bars.
    bool closeSection()
    {
        if (!current_)
            return true;
        Section& s = *current_;
        // `line_` is moved for a while so that an error names the line where the part or the
        // section began, not the one that closed it.
        const int saved = line_;
        int64_t length = -1;
        // Runs in order of instrument index; the first part sets the length the others must match.
        // With parts of 384 and 336 ticks the second is reported.
        for (const auto& [instrument, ticks] : s.partLength) {
            line_ = s.partLine[instrument];
            if (length >= 0 && ticks != length)
                return fail("part \"" + score_->instruments[instrument].name + "\" of section \"" + currentName_
                            + "\" lasts " + std::to_string(ticks) + " ticks, the parts before it "
                            + std::to_string(length));
            length = ticks;
        }
        line_ = s.line;
        // Still -1 when the section has no part lines, and 0 when those lines hold no note, rest
        // or length.
        if (length <= 0)
            return fail("section \"" + currentName_ + "\" has no notes");
        if (length % score_->barTicks != 0)
            return fail("section \"" + currentName_ + "\" is not a whole number of bars");
        s.length = length;
        // With no open section a second call does nothing, and a part line is refused until the
        // next section opens.
        current_ = nullptr;
        line_ = saved;
        return true;
    }

    // A pitch word ("c#4", "bb3", a drum name) into a key; false when it is none.
    bool pitch(const std::string& word, bool drums, int* key) const
    {
        if (drums) {
            for (const DrumName& d : kDrums)
                if (word == d.name) {
                    *key = d.key;
                    return true;
                }
            return false;
        }
        // Semitones above C, indexed from 'a'. Octaves begin at C, so a4 is (4 + 1) * 12 + 9 = 69.
        static const int kSteps[] = {9, 11, 0, 2, 4, 5, 7};  // a b c d e f g
        if (word.size() < 2 || word[0] < 'a' || word[0] > 'g')
            return false;
        int semis = kSteps[word[0] - 'a'];
        size_t i = 1;
        // The first letter is already taken as the note, so "b4" is a B and "bb3" a B flat, 48 +
        // 11 - 1 = 58. A 'b' at the very end is not read as a flat and fails below as a missing
        // octave.
        if (word[i] == '#') {
            ++semis;
            ++i;
        } else if (word[i] == 'b' && i + 1 < word.size()) {
            --semis;
            ++i;
        }
        if (i >= word.size())
            return false;
        int octave = 0;
        bool negative = false;
        if (word[i] == '-') {
            negative = true;
            ++i;
        }
        // Exactly one digit must remain.
        if (i >= word.size() || i + 1 < word.size() || word[i] < '0' || word[i] > '9')
            return false;
        octave = word[i] - '0';
        if (negative)
            octave = -octave;
        *key = (octave + 1) * 12 + semis;
        // The octave digit allows more than MIDI has: g9 is 127 and passes, g#9 is 128 and fails.
        return *key >= 0 && *key <= 127;
    }

    // A length word ("8", "4.", "12") into ticks.
    bool length(const std::string& word, int64_t* ticks) const
    {
        size_t dots = 0;
        std::string digits = word;
        while (!digits.empty() && digits.back() == '.') {
            digits.pop_back();
            ++dots;
        }
        // Two digits at most, which also keeps std::stoi from overflowing.
        if (digits.empty() || digits.size() > 2 || dots > 1 || !std::all_of(digits.begin(), digits.end(), ::isdigit))
            return false;
        const int d = std::stoi(digits);
        // Only divisors of 192 give whole ticks: /12 is 16 ticks, while /5 is refused.
        if (d <= 0 || kTicksPerWhole % d != 0)
            return false;
        int64_t t = kTicksPerWhole / d;
        if (dots) {
            // Half of an odd length is no whole tick. A dotted quarter is 48 + 24 = 72, but /64 is
            // 3 ticks and takes no dot.
            if (t % 2)
                return false;
            t += t / 2;
        }
        *ticks = t;
        return true;
    }

    // Appends one line of notes to the open section. The position carries over from the
    // instrument's earlier lines there, while velocity, last length and held notes start afresh on
    // each line.
    bool part(int instrument, const std::vector<std::string>& w)
    {
        Section& s = *current_;
        const ScoreInstrument& in = score_->instruments[instrument];
        if (!s.partLine.count(instrument))
            s.partLine[instrument] = line_;
        int64_t at = s.partLength[instrument];
        // A line counts as starting on a bar, so a "|" before its first note finds 0 ticks and
        // fails. Notes after the last "|" are checked only through the section's total.
        int64_t barStart = at;
        int64_t last = -1;
        int velocity = in.velocity;
        // Indices rather than pointers, because `s.notes` may reallocate as it grows.
        std::vector<size_t> sounding;  // the notes a hold extends
        for (size_t i = 1; i < w.size(); ++i) {
            std::string word = w[i];
            if (word == "|") {
                if (at - barStart != score_->barTicks)
                    return fail("a bar of \"" + in.name + "\" holds " + std::to_string(at - barStart) + " ticks, not "
                                + std::to_string(score_->barTicks));
                barStart = at;
                continue;
            }
            if (word.size() > 1 && word[0] == 'v' && std::isdigit(static_cast<unsigned char>(word[1]))) {
                double v = 0;
                if (!parseNumber(word.substr(1), &v) || v < 1 || v > 127 || v != std::floor(v))
                    return fail("\"" + word + "\": a velocity is v1 to v127");
                velocity = static_cast<int>(v);
                continue;
            }
            bool accent = false;
            // The accent ends the whole word, as in "c5/8!", so it must come off before the length
            // is read.
            if (word.back() == '!') {
                accent = true;
                word.pop_back();
            }
            const size_t slash = word.find('/');
            const std::string body = word.substr(0, slash);
            int64_t ticks = last;
            if (slash != std::string::npos) {
                if (!length(word.substr(slash + 1), &ticks))
                    return fail("\"" + w[i] + "\" has no length the score knows (/1 /2 /4 /8 /16 /32, /3 /6 /12 /24, one dot)");
            } else if (last < 0)
                return fail("\"" + w[i] + "\" needs a length: the first note of a line gives one");
            // Rests and holds set the length for the words after them too.
            last = ticks;
            if (body == "r") {
                sounding.clear();
            } else if (body == "_") {
                if (sounding.empty())
                    return fail("\"_\" holds nothing: no note sounds before it");
                // Lengthens the notes instead of striking them again, each note of a chord alike:
                // "c4/2 _/8" is one note of 96 + 24 = 120 ticks.
                for (size_t n : sounding) s.notes[n].length += ticks;
            } else {
                sounding.clear();
                size_t start = 0;
                // `<=` lets an empty piece through to pitch(), which refuses it, so "c4+" and "/4"
                // are errors.
                while (start <= body.size()) {
                    const size_t plus = body.find('+', start);
                    const std::string one = body.substr(start, plus == std::string::npos ? std::string::npos : plus - start);
                    int key = 0;
                    if (!pitch(one, in.drums, &key))
                        return fail("\"" + one + "\" is not a " + std::string(in.drums ? "drum sound" : "pitch"));
                    // A drum's key selects the sound, so transposing applies to melodic parts
                    // only. The range is tested again because pitch() saw the key before the
                    // shift.
                    key += in.drums ? 0 : in.transpose;
                    if (key < 0 || key > 127)
                        return fail("\"" + one + "\" transposed leaves the MIDI keys");
                    ScoreNote note;
                    note.tick = at;
                    note.length = ticks;
                    note.instrument = instrument;
                    note.key = key;
                    // An accent adds 18 up to MIDI's limit: 96 becomes 114, 120 becomes 127.
                    note.velocity = std::min(127, velocity + (accent ? 18 : 0));
                    sounding.push_back(s.notes.size());
                    s.notes.push_back(note);
                    if (plus == std::string::npos)
                        break;
                    start = plus + 1;
                }
            }
            // Once for the whole word, so the notes of a chord share one start.
            at += ticks;
        }
        s.partLength[instrument] = at;
        return true;
    }

    // Lays the named sections end to end, with `at` as the running start of the next one. "A loop
    // B" with A of 384 ticks starts the loop at tick 384.
    bool song(const std::vector<std::string>& w)
    {
        if (songSeen_)
            return fail("the score has one song line");
        // The last section is usually still open here, and its length is unknown until it is
        // closed.
        if (!closeSection())
            return false;
        songSeen_ = true;
        int64_t at = 0;
        bool loopSeen = false;
        for (size_t i = 1; i < w.size(); ++i) {
            if (w[i] == "loop") {
                if (loopSeen)
                    return fail("\"loop\" stands once in the song");
                loopSeen = true;
                score_->loop = true;
                score_->loopStartTick = at;
                continue;
            }
            auto found = sections_.find(w[i]);
            if (found == sections_.end())
                return fail("the song names section \"" + w[i] + "\", which is not defined");
            // Copied by value, so a section named twice is placed twice from the same unshifted
            // notes.
            for (ScoreNote note : found->second.notes) {
                note.tick += at;
                score_->notes.push_back(note);
            }
            at += found->second.length;
        }
        if (at == 0)
            return fail("the song plays no section");
        // The loop would be empty, as when "loop" is the last word.
        if (loopSeen && score_->loopStartTick == at)
            return fail("no section follows \"loop\"");
        score_->lengthTicks = at;
        // A section stores its notes line by line, so ticks jump back where the next part begins.
        // The stable sort keeps notes of the same tick in the order they were added.
        std::stable_sort(score_->notes.begin(), score_->notes.end(),
                         [](const ScoreNote& a, const ScoreNote& b) { return a.tick < b.tick; });
        return true;
    }

    std::string path_;
    // Not owned; it must outlive the compiler and is written to even when compiling fails later.
    Score* score_;
    std::string* error_;
    int line_ = 0;
    std::map<std::string, Section> sections_;
    Section* current_ = nullptr;
    std::string currentName_;
    bool songSeen_ = false;
};

} // namespace

bool parseScore(const std::string& text, const std::string& path, Score* out, std::string* error)
{
    // Compiled into a local and moved out at the end, so `out` is untouched on failure.
    Score score;
    score.path = path;
    Compiler compiler(path, &score, error);
    if (!compiler.run(text))
        return false;
    *out = std::move(score);
    return true;
}

} // namespace SoundGen
