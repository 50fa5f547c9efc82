/*
 * Checks the parameter editor's table and the lookups over it. build() appends twelve named
 * entries, each with untyped cells for value, maximum, minimum and step whose type follows from
 * kind. The free paramLookup and paramGet functions go through the global editorInstance, which
 * the CurrentEditor fixture sets and clears, while other tests use an editor directly.
 */
#include "runtime/ParameterEditor.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

namespace parameter_editor_test {

namespace {

// The cells are untyped, so the bytes are copied out rather than read through a cast pointer. The
// caller must know from kind that the cell holds an int.
int readInt(const void* cell)
{
    int v;
    std::memcpy(&v, cell, 4);
    return v;
}

float readFloat(const void* cell)
{
    float v;
    std::memcpy(&v, cell, 4);
    return v;
}

// Publishes an editor as the current one for the test's lifetime.
class CurrentEditor : public ::testing::Test {
protected:
    void SetUp() override
    {
        editor = std::make_unique<ParamEdit::ParameterEditor>();
        editor->build();
        ParamEdit::editorInstance = editor.get();
    }
    // editorInstance does not own the editor. It is cleared here, before the fixture's destructor
    // frees the object, and NoEditorReadsAsMissing depends on finding it null.
    void TearDown() override { ParamEdit::editorInstance = nullptr; }

    std::unique_ptr<ParamEdit::ParameterEditor> editor;
};

} // namespace

TEST(ParameterEditor, BuildsTheTwelveValuesInOrder)
{
    struct Row {
        const char* name;
        int kind;
        // Integer rows are held as floats too. Values as small as 120 are exact in a float, so the
        // casts back to int below lose nothing.
        float value, maximum, minimum, step;
    };
    const Row rows[] = {
        {"GroundAnimSpeedRatio", 1, 1.0f, 10.0f, 0.1f, 0.01f},
        {"NubiEraseSpeedRatio", 1, 1.03f, 10.0f, 0.1f, 0.01f},
        {"OjamaNubiEraseSpeedRatio", 1, 1.65f, 10.0f, 0.1f, 0.01f},
        {"OjamaFallPowerRatio", 1, 0.13f, 10.0f, 0.1f, 0.01f},
        {"ControllWaitFrame", 0, 1, 120, 0, 1},
        {"SeWaitFrame", 0, 22, 120, 0, 1},
        {"FireWaitFrame", 0, 30, 120, 0, 1},
        {"EffectWaitFrame", 0, 24, 120, 0, 1},
        {"chainEffectFirst", 0, 5, 50, 0, 1},
        {"chainEffectSecond", 0, 10, 50, 0, 1},
        {"chainEffectThird", 0, 15, 50, 0, 1},
        {"numOjamaForFieldDamage", 0, 30, 50, 1, 1},
    };
    ParamEdit::ParameterEditor editor;
    editor.build();
    ASSERT_EQ(editor.entries().size(), std::size(rows));
    for (size_t i = 0; i < std::size(rows); ++i) {
        const Row& row = rows[i];
        const ParamEdit::ParameterEntry& entry = *editor.entries()[i];
        SCOPED_TRACE(row.name);
        EXPECT_STREQ(entry.name, row.name);
        EXPECT_EQ(entry.kind, row.kind);
        if (row.kind == ParamEdit::ParameterEntry::kFloat) {
            // Bit-exact single-precision values.
            EXPECT_EQ(readFloat(entry.value), row.value);
            EXPECT_EQ(readFloat(entry.maximum), row.maximum);
            EXPECT_EQ(readFloat(entry.minimum), row.minimum);
            EXPECT_EQ(readFloat(entry.step), row.step);
        } else {
            EXPECT_EQ(readInt(entry.value), static_cast<int>(row.value));
            EXPECT_EQ(readInt(entry.maximum), static_cast<int>(row.maximum));
            EXPECT_EQ(readInt(entry.minimum), static_cast<int>(row.minimum));
            EXPECT_EQ(readInt(entry.step), static_cast<int>(row.step));
        }
    }
}

TEST_F(CurrentEditor, LookupsFindExactNamesOnly)
{
    int i = -1;
    EXPECT_TRUE(paramLookupInt("SeWaitFrame", &i));
    EXPECT_EQ(i, 22);
    EXPECT_EQ(paramGetInt("numOjamaForFieldDamage"), 30);
    EXPECT_EQ(paramGetFloat("NubiEraseSpeedRatio"), 1.03f);

    for (const char* name : {"SeWaitFram", "SeWaitFrame2", "seWaitFrame", "", "ChainEffectFirst"}) {
        // Starts from -1 so that the 0 expected below proves a failed lookup writes its output
        // instead of leaving it alone.
        i = -1;
        EXPECT_FALSE(paramLookupInt(name, &i)) << name;
        EXPECT_EQ(i, 0) << name;
        EXPECT_EQ(paramGetInt(name), 0) << name;
        float f = -1.0f;
        EXPECT_FALSE(paramLookupFloat(name, &f)) << name;
        EXPECT_EQ(f, 0.0f) << name;
    }
    EXPECT_FALSE(paramLookupInt(nullptr, &i));
}

TEST_F(CurrentEditor, ValuesReadAsTheOtherKindAreConverted)
{
    EXPECT_EQ(paramGetFloat("SeWaitFrame"), 22.0f);
    // 1.65 becomes 1, so the conversion cuts off the fraction rather than rounding to 2.
    EXPECT_EQ(paramGetInt("OjamaNubiEraseSpeedRatio"), 1);
}

TEST(ParameterEditor, NoEditorReadsAsMissing)
{
    ASSERT_EQ(ParamEdit::editorInstance, nullptr);
    int i = -1;
    EXPECT_FALSE(paramLookupInt("SeWaitFrame", &i));
    EXPECT_EQ(i, 0);
    EXPECT_EQ(paramGetFloat("GroundAnimSpeedRatio"), 0.0f);
}

// Building twice does not replace the first set, so the name at index 5 appears again at 5 + 12 =
// 17. Changing each copy in turn shows which one a lookup reads.
TEST(ParameterEditor, SecondBuildAppendsAndTheFirstSetWins)
{
    ParamEdit::ParameterEditor editor;
    editor.build();
    editor.build();
    ASSERT_EQ(editor.entries().size(), 24u);
    ParamEdit::ParameterEntry* first = editor.entries()[5];
    ParamEdit::ParameterEntry* second = editor.entries()[17];
    ASSERT_STREQ(first->name, "SeWaitFrame");
    ASSERT_STREQ(second->name, "SeWaitFrame");

    const int changed = 99;
    // Writes straight into the later entry's cell; the lookup must still give 22 from the earlier
    // one.
    std::memcpy(second->value, &changed, 4);
    int i = 0;
    EXPECT_TRUE(editor.lookupInt("SeWaitFrame", &i));
    EXPECT_EQ(i, 22);
    // The same write to the first entry shows at once, so lookups read the live cell and not a
    // copy made by build().
    std::memcpy(first->value, &changed, 4);
    EXPECT_TRUE(editor.lookupInt("SeWaitFrame", &i));
    EXPECT_EQ(i, 99);
    EXPECT_EQ(editor.find("SeWaitFrame"), first);
}

} // namespace parameter_editor_test
