// How shader files become stage sources and how driver messages are reported.
#include "graphic/ShaderSource.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace shader_source_test {

namespace {

TEST(ShaderSource, PreambleNamesVersionStageEntryAndResetsTheLine)
{
    EXPECT_EQ(shaderPreamble(ShaderStage::Vertex, "RenderSceneVS"),
              "#version 330 core\n#define VERTEX_SHADER 1\n#define RenderSceneVS main\n#line 1\n");
    EXPECT_EQ(shaderPreamble(ShaderStage::Pixel, "RenderSceneFlitmarkPS"),
              "#version 330 core\n#define PIXEL_SHADER 1\n#define RenderSceneFlitmarkPS main\n#line 1\n");
}

TEST(ShaderSource, BackslashPathsBecomeSlashPaths)
{
    EXPECT_EQ(shaderFilePath(".\\gameAsset\\ps4\\gameAsset\\basic.fx"), "./gameAsset/ps4/gameAsset/basic.fx");
    EXPECT_EQ(shaderFilePath("already/fine.fx"), "already/fine.fx");
}

TEST(ShaderSource, ReadsWholeFilesAndFailsOnMissingOnes)
{
    const std::string path = testing::TempDir() + "shader_source_read.fx";
    std::FILE* file = std::fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    // The zero byte in the middle would cut the text short if it were handled as a C string.
    // sizeof(body) - 1 leaves out just the terminator that the language adds.
    const char body[] = "line one\nline two\0with a zero byte";
    std::fwrite(body, 1, sizeof(body) - 1, file);
    std::fclose(file);

    std::string text;
    ASSERT_TRUE(shaderReadFile(path.c_str(), &text));
    EXPECT_EQ(text, std::string(body, sizeof(body) - 1));
    std::remove(path.c_str());

    // A failed read must leave the caller's string as it was.
    text = "untouched";
    EXPECT_FALSE(shaderReadFile((path + ".missing").c_str(), &text));
    EXPECT_EQ(text, "untouched");
}

struct LogCase {
    const char* name;
    const char* log;
    const char* report;
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name instead of the
// struct's raw bytes.
void PrintTo(const LogCase& c, std::ostream* out) { *out << c.name; }

class ShaderLog : public ::testing::TestWithParam<LogCase> {};

TEST_P(ShaderLog, EachLineGetsFileAndLine)
{
    EXPECT_EQ(shaderFormatLog(".\\dir\\basic.fx", "RenderScenePS", GetParam().log), GetParam().report);
}

// In 0:12(5) the line is 12; the column 5 does not reach the report. The carriage return and the
// blank line are dropped too, and a message without a position keeps file and entry but gets no
// number.
INSTANTIATE_TEST_SUITE_P(
    Drivers, ShaderLog,
    ::testing::Values(
        LogCase{"colonLineColumn", "0:12(5): error: `foo' undeclared\n", "./dir/basic.fx:12: RenderScenePS: error: `foo' undeclared\n"},
        LogCase{"parenthesisedLine", "0(7) : error C1008: undefined variable \"x\"\n",
                "./dir/basic.fx:7: RenderScenePS: error C1008: undefined variable \"x\"\n"},
        LogCase{"severityPrefix", "ERROR: 0:33: 'y' : undeclared identifier\r\n",
                "./dir/basic.fx:33: RenderScenePS: 'y' : undeclared identifier\n"},
        LogCase{"twoLines", "0:3(1): error: a\n0:4(2): warning: b\n",
                "./dir/basic.fx:3: RenderScenePS: error: a\n./dir/basic.fx:4: RenderScenePS: warning: b\n"},
        LogCase{"noPosition", "linker says no\n\n", "./dir/basic.fx: RenderScenePS: linker says no\n"},
        LogCase{"empty", "", ""}));

} // namespace

} // namespace shader_source_test
