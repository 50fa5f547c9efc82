// The note-text compiler: notes land on the ticks a musician would count, and every mistake
// in a score is named with its file and line.

#include "ScoreParser.h"

#include "SoundGenErrors.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace sound_gen_score_test {

using SoundGen::Score;
using SoundGen::ScoreNote;

namespace {

// Rows are compared with the parsed notes by position, so a case must list them in the order the
// parser gives them, chord notes included.
struct ExpectedNote {
    int64_t tick;
    int64_t length;
    int key;
    int velocity;
};

struct GoodScore {
    const char* name;
    const char* text;
    std::vector<ExpectedNote> notes;
    int64_t lengthTicks;
    bool loop;
    int64_t loopStartTick;
};

const char* const kHead = "tempo 120\ninstrument a program 1 velocity 90\n";

std::string withHead(const char* body) { return std::string(kHead) + body; }

} // namespace

// A length n lasts 192/n ticks and a dot adds half: c4/4. is 48 + 24 = 72, e4/12 is 16. A note
// without a length takes the last one given. In the chord case _/4 lengthens the held notes to 96
// + 48 = 144, while r/4 only fills the bar. The accent lifts 80 to 98. In the looping song the
// first section ends at tick 192, where the loop starts, and three bars give 576.
TEST(SoundGenScoreCompiler, NotesLandOnTheirTicks)
{
    // A quarter note is 48 ticks, a whole bar of 4/4 is 192.
    const GoodScore cases[] = {
        {"plain quarters and eighths", "section s\na c4/4 d4 e4/8 f4 g4/4 |\nsong s",
         {{0, 48, 60, 90}, {48, 48, 62, 90}, {96, 24, 64, 90}, {120, 24, 65, 90}, {144, 48, 67, 90}}, 192, false, 0},
        {"a chord held on", "section s\na c4+e4/2 _/4 r/4 |\nsong s",
         {{0, 144, 60, 90}, {0, 144, 64, 90}}, 192, false, 0},
        {"dots and triplets", "section s\na c4/4. d4/8 e4/12 e4 e4 f4/4 |\nsong s",
         {{0, 72, 60, 90}, {72, 24, 62, 90}, {96, 16, 64, 90}, {112, 16, 64, 90}, {128, 16, 64, 90}, {144, 48, 65, 90}},
         192, false, 0},
        {"sharps, flats and octaves", "section s\na f#5/2 bb3/2 |\nsong s", {{0, 96, 78, 90}, {96, 96, 58, 90}}, 192, false, 0},
        {"velocity and accent", "section s\na v80 c4/2 d4/2! |\nsong s", {{0, 96, 60, 80}, {96, 96, 62, 98}}, 192, false, 0},
        {"a comment after a sharp", "section s\na c#4/1 # the whole bar\nsong s", {{0, 192, 61, 90}}, 192, false, 0},
        {"sections in song order, looping from the second",
         "section x\na c4/1\nsection y\na d4/1\nsong x loop y x", {{0, 192, 60, 90}, {192, 192, 62, 90}, {384, 192, 60, 90}},
         576, true, 192},
        {"a second line goes on", "section s\na c4/1 |\na d4/1\nsong s", {{0, 192, 60, 90}, {192, 192, 62, 90}}, 384, false, 0},
        {"three-four time", "meter 3/4\nsection s\na c4/2. |\nsong s", {{0, 144, 60, 90}}, 144, false, 0},
    };
    for (const GoodScore& c : cases) {
        SCOPED_TRACE(c.name);
        Score score;
        std::string error;
        ASSERT_TRUE(SoundGen::parseScore(withHead(c.text), "t.score", &score, &error)) << error;
        // Must stop the test on a mismatch, because the loop below indexes both lists by the same
        // count.
        ASSERT_EQ(score.notes.size(), c.notes.size());
        for (size_t i = 0; i < c.notes.size(); ++i) {
            EXPECT_EQ(score.notes[i].tick, c.notes[i].tick) << i;
            EXPECT_EQ(score.notes[i].length, c.notes[i].length) << i;
            EXPECT_EQ(score.notes[i].key, c.notes[i].key) << i;
            EXPECT_EQ(score.notes[i].velocity, c.notes[i].velocity) << i;
        }
        EXPECT_EQ(score.lengthTicks, c.lengthTicks);
        EXPECT_EQ(score.loop, c.loop);
        EXPECT_EQ(score.loopStartTick, c.loopStartTick);
    }
}

TEST(SoundGenScoreCompiler, InstrumentsTakeTheirChannels)
{
    Score score;
    std::string error;
    const char* text =
        "tempo 100\n"
        "instrument lead program 81 transpose 12 pan 20 gate 0.5\n"
        "instrument kit drums\n"
        "instrument bass program 34\n"
        "section s\n"
        "lead c4/1\n"
        "kit kick+snare/2 hat/2\n"
        "bass e1/1\n"
        "song s\n";
    ASSERT_TRUE(SoundGen::parseScore(text, "t.score", &score, &error)) << error;
    ASSERT_EQ(score.instruments.size(), 3u);
    EXPECT_EQ(score.instruments[0].channel, 0);
    EXPECT_EQ(score.instruments[0].program, 80);  // the text counts General MIDI's 1-128
    EXPECT_EQ(score.instruments[0].pan, 20);
    EXPECT_DOUBLE_EQ(score.instruments[0].gate, 0.5);
    EXPECT_EQ(score.instruments[1].channel, SoundGen::kDrumChannel);
    // The drum kit uses up no melodic channel, so the bass, declared third, gets 1 and not 2.
    EXPECT_EQ(score.instruments[2].channel, 1);
    // The notes of the three parts come merged by tick, and within a tick in the order of the
    // parts: 72, 36, 38 and 28 at tick 0, then the hat, 42, at tick 96.
    std::vector<int> keys;
    for (const ScoreNote& n : score.notes) keys.push_back(n.key);
    EXPECT_EQ(keys, (std::vector<int>{72, 36, 38, 28, 42}));  // c4 up an octave; kick, snare; e1; hat
}

TEST(SoundGenScoreCompiler, MistakesNameTheirFileAndLine)
{
    // The named line need not hold the faulty note. A section that does not fill its bars (96 of
    // 192 ticks) is named at its own line, 3; a part that outlasts the other (192 + 192 = 384
    // ticks against 192) at the part's first line, 6; a missing song line at the last line of the
    // text, 4; a repeated section at its second definition, 5.
    const SourceMistake cases[] = {  // texts after the two head lines
        {"section s\na c4/4 d4 e4 |\nsong s", 4, "a bar of \"a\" holds 144 ticks"},
        {"section s\na h4/1\nsong s", 4, "\"h4\" is not a pitch"},
        {"section s\na c4/5\nsong s", 4, "has no length"},
        {"section s\na c4\nsong s", 4, "needs a length"},
        {"section s\na _/1\nsong s", 4, "holds nothing"},
        {"section s\na c4/2\nsong s", 3, "not a whole number of bars"},
        {"instrument b program 2\nsection s\na c4/1\nb c4/2 c4/2\nb c4/1\nsong s", 6, "part \"b\" of section \"s\" lasts 384"},
        {"section s\na c4/1\nsong s t", 5, "section \"t\", which is not defined"},
        {"section s\na c4/1", 4, "no song line"},
        {"a c4/1\nsection s\nsong s", 3, "stands outside a section"},
        {"instrument b program 0\nsection s\na c4/1\nsong s", 3, "from 1 to 128"},
        {"instrument b drums\ninstrument c drums\nsection s\nb kick/1\nsong s", 4, "one drum channel"},
        {"section s\na c4/1\nsong s loop", 5, "no section follows"},
        {"section s\na c4/1\nsection s\na c4/1\nsong s", 5, "defined twice"},
        {"tempo fast\nsection s\na c4/1\nsong s", 3, "not a number"},
        {"chorus 3\nsection s\na c4/1\nsong s", 3, "neither a statement nor an instrument"},
    };
    for (const SourceMistake& c : cases) {
        SCOPED_TRACE(c.text);
        Score score;
        std::string error;
        // A nonfatal check, so the error text is still examined and the remaining cases still run
        // when a source is wrongly accepted.
        EXPECT_FALSE(SoundGen::parseScore(withHead(c.text), "music/x.score", &score, &error));
        expectSourceError(error, "music/x.score", c.line, c.says);
    }
}

} // namespace sound_gen_score_test
