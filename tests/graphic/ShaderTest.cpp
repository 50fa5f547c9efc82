// The two shaders: their constant blocks, what they draw, and how a broken file is reported.
#include "support/HeadlessGraphics.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace shader_test {

namespace {

constexpr uint32_t kBlack = headlessRgba(0, 0, 0, 255);

// Index 0 is the lowest byte and index 3 the highest, so channel(x, 3) shifts by 24 bits.
int channel(uint32_t rgba, int index) { return int((rgba >> (index * 8)) & 0xFF); }

// Compares byte by byte, because a difference of one in a low channel must not be mixed up with
// the channels above it. The default tolerance of 1 allows for rounding in the shader's
// arithmetic.
void expectNear(uint32_t actual, uint32_t expected, int tolerance = 1)
{
    for (int i = 0; i < 4; ++i)
        EXPECT_LE(std::abs(channel(actual, i) - channel(expected, i)), tolerance)
            << "channel " << i << " of " << std::hex << actual << " vs " << expected;
}

// A slot is four floats, or 16 bytes: slot 6 starts at float 24, which is byte 96 of the block.
const float* vec4(const clsBasicShader& shader, int slot) { return shader.constants() + slot * 4; }

// Draws with either shader and reads pixels back. The tests change globals such as graphicShared
// and basicShader, so a test that needs a certain flag, matrix or current shader sets it up itself
// through these helpers.
class ShaderTest : public HeadlessRendererTest {
protected:
    void SetUp() override
    {
        HeadlessRendererTest::SetUp();
        // The base SetUp returning does not mean that there is a renderer, so this has to be asked
        // before graphic is used.
        if (noRenderer()) return;
        // Under this blend mode the tests read back what the pixel shader put out, alpha included:
        // a rectangle of (255, 0, 0, 129) on black is expected as exactly that.
        graphic->setBlendMode(6);
    }
    void useUiShader()
    {
        graphicShared.currentShaderIndex = 1;
        useShader(&basicShaderFM);
        // The UI block starts with an identity matrix, which would take pixel coordinates for
        // clip-space ones. The projection has to be set before a rectangle can land on its pixels.
        basicShaderFM.setMatrix(graphicShared.projection);
    }
    void TearDown() override
    {
        // Put back before the base class tears down, since useUiShader leaves the index at 1.
        graphicShared.currentShaderIndex = 0;
        HeadlessRendererTest::TearDown();
    }
    std::string writeFile(const char* name, const std::string& text)
    {
        const std::string path = testing::TempDir() + name;
        std::FILE* file = std::fopen(path.c_str(), "wb");
        // ASSERT_NE returns without a value and so cannot stand in a function that returns a
        // string. The check below keeps a failed open from reaching fwrite. The caller removes the
        // file.
        EXPECT_NE(file, nullptr);
        if (file) {
            std::fwrite(text.data(), 1, text.size(), file);
            std::fclose(file);
        }
        return path;
    }
};

TEST_F(ShaderTest, BlocksStartWithTheirDefaults)
{
    EXPECT_EQ(basicShader.kind(), clsBasicShader::kKindBasic);
    EXPECT_EQ(basicShaderFM.kind(), clsBasicShader::kKindUi);
    EXPECT_EQ(basicShader.constantVectors(), 7);     // 112 bytes
    EXPECT_EQ(basicShaderFM.constantVectors(), 10);  // 160 bytes
    EXPECT_TRUE(basicShader.compileReport().empty()) << basicShader.compileReport();

    // An identity matrix is its own transpose, so the comparison holds whichever way round the
    // block stores matrices.
    const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    EXPECT_EQ(std::memcmp(basicShaderFM.constants(), identity, sizeof(identity)), 0);
    // Slot 4 is the colour that setColor writes; all ones leave a drawn colour unscaled.
    for (int i = 0; i < 4; ++i) EXPECT_EQ(vec4(basicShaderFM, 4)[i], 1.0f);
    // Slots 5 to 9 are floats 20 to 39, the rest of the ten-vector block.
    for (int i = 5 * 4; i < 10 * 4; ++i) EXPECT_EQ(basicShaderFM.constants()[i], 0.0f) << i;
}

TEST_F(ShaderTest, MatrixIsStoredTransposed)
{
    // All sixteen values differ, so a swapped row and column cannot pass unnoticed.
    Matrix44 m{};
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) m.m[r][c] = float(r * 4 + c);
    basicShader.setMatrix(m);
    // matrix() hands back the matrix as it was given; the transposed copy is the one in the
    // constants.
    EXPECT_EQ(std::memcmp(&basicShader.matrix(), &m, sizeof(m)), 0);
    // For example m[1][2] is 6 and must be component 1 of slot 2, which is float 9 of the block.
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) EXPECT_EQ(vec4(basicShader, c)[r], m.m[r][c]);
}

TEST_F(ShaderTest, BasicShaderDrawsTheVertexColourWhereTheProjectionPutsIt)
{
    // Left and top edges are inside, right and bottom edges outside: columns 100 to 299 and rows
    // 200 to 259 are filled. The black pixels checked below lie one step beyond each edge.
    headlessDrawRect(100, 200, 300, 260, 0, headlessRgba(10, 200, 30, 255));
    EXPECT_EQ(headlessPixelAt(100, 200), headlessRgba(10, 200, 30, 255));
    EXPECT_EQ(headlessPixelAt(299, 259), headlessRgba(10, 200, 30, 255));
    EXPECT_EQ(headlessPixelAt(99, 200), kBlack);
    EXPECT_EQ(headlessPixelAt(300, 259), kBlack);
    EXPECT_EQ(headlessPixelAt(100, 199), kBlack);
    EXPECT_EQ(headlessPixelAt(100, 260), kBlack);
}

TEST_F(ShaderTest, AlphaTestDropsPixelsBelowTheReference)
{
    graphic->setAlphaTest(true, 127);
    // The block holds the reference plus one, over 255. With 127 that is 128/255, so an alpha of
    // 127 is dropped and one of 129 passes.
    EXPECT_FLOAT_EQ(vec4(basicShader, 6)[0], 128.0f / 255.0f);
    headlessDrawRect(0, 0, 10, 10, 0, headlessRgba(255, 0, 0, 127));
    headlessDrawRect(20, 0, 30, 10, 0, headlessRgba(255, 0, 0, 129));
    EXPECT_EQ(headlessPixelAt(5, 5), kBlack);
    EXPECT_EQ(headlessPixelAt(25, 5), headlessRgba(255, 0, 0, 129));

    graphic->setAlphaTest(false, 127);
    // Switching the test off writes a threshold of 0, which even an alpha of 1 passes, though the
    // reference given is still 127.
    EXPECT_EQ(vec4(basicShader, 6)[0], 0.0f);
    headlessDrawRect(0, 0, 10, 10, 0, headlessRgba(255, 0, 0, 1));
    EXPECT_EQ(headlessPixelAt(5, 5), headlessRgba(255, 0, 0, 1));
}

TEST_F(ShaderTest, TextureFlagByteReachesThePixelShader)
{
    // With the flag set the pixel shader samples slot 0, which is empty: black texels times
    // the vertex colour. The flag is a byte inside a float of the block.
    graphicShared.textureFlag = 1;
    // Carries the shared flag into the constant block. The tests call it after each change of
    // graphicShared.textureFlag, because the shader reads the block and not the shared field.
    basicShader.updateTextureFlag();
    // Byte 100 is the first byte of the second float in slot 6, next to the alpha reference in the
    // first.
    EXPECT_EQ(reinterpret_cast<const uint8_t*>(basicShader.constants())[100], 1);
    headlessDrawRect(0, 0, 10, 10, 0, headlessRgba(200, 200, 200, 255));
    EXPECT_EQ(headlessPixelAt(5, 5), kBlack);

    graphicShared.textureFlag = 0;
    basicShader.updateTextureFlag();
    EXPECT_EQ(reinterpret_cast<const uint8_t*>(basicShader.constants())[100], 0);
    headlessDrawRect(0, 0, 10, 10, 0, headlessRgba(200, 200, 200, 255));
    EXPECT_EQ(headlessPixelAt(5, 5), headlessRgba(200, 200, 200, 255));
}

TEST_F(ShaderTest, ViewOffsetMovesWhatTheBasicShaderDraws)
{
    // 96 pixels right and 54 up is a clip-space offset of 0.1 on both axes.
    graphic->setViewOffset(96, 54);
    // Clip space is 2 units across, so 96 of 1920 pixels is 2 * 96 / 1920 = 0.1, and 54 of 1080 is
    // the same.
    EXPECT_FLOAT_EQ(vec4(basicShader, 5)[0], 0.1f);
    EXPECT_FLOAT_EQ(vec4(basicShader, 5)[1], 0.1f);
    headlessDrawRect(0, 100, 10, 110, 0, headlessRgba(255, 255, 0, 255));
    EXPECT_EQ(headlessPixelAt(5, 105), kBlack);
    // The rectangle at (0, 100) to (10, 110) moves to (96, 46) to (106, 56): positive y is up, so
    // the rows get smaller. This pixel is its middle.
    EXPECT_EQ(headlessPixelAt(101, 51), headlessRgba(255, 255, 0, 255));
}

TEST_F(ShaderTest, UiShaderAddsIlluminationToTheCropColour)
{
    useUiShader();
    // The first component of vector C is the crop code. With code 5 the expected pixels are made
    // of the vertex colour and the illumination alone, with no texture needed.
    const float white[4] = {5, 0, 0, 0};
    basicShaderFM.setVectorC(white);
    headlessDrawRect(0, 0, 10, 10, 0, headlessRgba(100, 50, 200, 255), headlessRgba(50, 50, 0, 255));
    // 100 + 50, 50 + 50 and 200 + 0: the illumination's alpha is 255, so it is added in full.
    expectNear(headlessPixelAt(5, 5), headlessRgba(150, 100, 200, 255));

    // Half the illumination's alpha adds half of it; the colour constant scales the result.
    basicShaderFM.setColor(1, 1, 1, 0.5f);
    headlessDrawRect(20, 0, 30, 10, 0, headlessRgba(100, 50, 200, 255), headlessRgba(100, 100, 0, 128));
    // The illumination adds 100 * 128 / 255, about 50, to red and green. The constant's alpha of
    // 0.5 then turns 255 into 127.5, which the tolerance lets round either way.
    expectNear(headlessPixelAt(25, 5), headlessRgba(150, 100, 200, 128));
}

TEST_F(ShaderTest, UiShaderFlagPremultipliesTowardWhite)
{
    useUiShader();
    const float white[4] = {5, 0, 0, 0};
    basicShaderFM.setVectorC(white);
    basicShaderFM.setFlag(1);
    // Byte 144 is the start of slot 9, the last vector of the block.
    EXPECT_EQ(reinterpret_cast<const uint8_t*>(basicShaderFM.constants())[144], 1);
    headlessDrawRect(0, 0, 10, 10, 0, headlessRgba(102, 51, 204, 128));
    // rgb * a + (1 - a) with a = 128/255.
    const float a = 128.0f / 255.0f;
    // For red, 102 / 255 is 0.4, and 0.4 * 0.502 + 0.498 is about 0.699, which gives 178. The
    // lower the alpha, the closer the result comes to white, while the alpha itself stays 128.
    auto premultiplied = [a](int c) { return uint8_t(std::lround((c / 255.0f * a + (1.0f - a)) * 255.0f)); };
    expectNear(headlessPixelAt(5, 5), headlessRgba(premultiplied(102), premultiplied(51), premultiplied(204), 128), 2);
}

TEST_F(ShaderTest, UiShaderPlacesTheSceneByVectorAAndTheViewOffset)
{
    useUiShader();
    const float white[4] = {5, 0, 0, 0};
    basicShaderFM.setVectorC(white);
    // 100 pixels in clip units, about 0.104. Vector A moves the scene by this much in x on top of
    // the view offset.
    const float placement[4] = {2.0f * 100 / 1920, 0, 0, 0};
    basicShaderFM.setVectorA(placement);
    graphic->setViewOffset(0, -54);  // 54 pixels down
    headlessDrawRect(0, 0, 10, 10, 0, headlessRgba(0, 255, 0, 255));
    EXPECT_EQ(headlessPixelAt(5, 5), kBlack);
    // Both shifts add up: the rectangle's top-left goes from (0, 0) to (100, 54), so its middle is
    // near (105, 59).
    EXPECT_EQ(headlessPixelAt(105, 59), headlessRgba(0, 255, 0, 255));
}

TEST_F(ShaderTest, UiAlphaMaskLayerKeepsOnlyBrightPixels)
{
    useUiShader();
    const float white[4] = {5, 0, 0, 0};
    // The first component of vector B is the layer mode: 1 masks by the length of the colour, 2 by
    // one minus that length.
    const float mask[4] = {1, 0, 0, 0};
    basicShaderFM.setVectorC(white);
    basicShaderFM.setVectorB(mask);
    headlessDrawRect(0, 0, 10, 10, 0, headlessRgba(60, 60, 60, 255));     // length 0.41: dropped
    headlessDrawRect(20, 0, 30, 10, 0, headlessRgba(255, 0, 0, 255));     // length 1: kept, alpha 1
    EXPECT_EQ(headlessPixelAt(5, 5), kBlack);
    EXPECT_EQ(headlessPixelAt(25, 5), headlessRgba(255, 0, 0, 255));

    const float inverted[4] = {2, 0, 0, 0};
    basicShaderFM.setVectorB(inverted);
    headlessDrawRect(0, 0, 10, 10, 0, headlessRgba(60, 60, 60, 255));     // 1 - 0.41: kept
    // The length is 60 / 255 * sqrt(3), about 0.408, and (1 - 0.408) * 255 is about 151. The
    // inverted mask thus ends up in the alpha channel while the colour is kept.
    expectNear(headlessPixelAt(5, 5), headlessRgba(60, 60, 60, 151), 1);
}

TEST_F(ShaderTest, ShaderErrorsReportFileLineAndEntry)
{
    const std::string path = writeFile("broken.fx",
                                       "uniform vec4 cb0[7];\n"                     // 1
                                       "#ifdef VERTEX_SHADER\n"                     // 2
                                       "in vec3 POSITION;\n"                        // 3
                                       "void RenderSceneVS() { gl_Position = vec4(POSITION, 1.0); }\n"  // 4
                                       "#endif\n"                                   // 5
                                       "#ifdef PIXEL_SHADER\n"                      // 6
                                       "out vec4 color;\n"                          // 7
                                       "void RenderScenePS() { color = undeclaredThing; }\n"            // 8
                                       "#endif\n");
    clsBasicShader broken;
    // A failed compile returns 0, leaves the object not compiled and keeps the text in
    // compileReport. The block uses its own shader object, so the global ones stay loaded.
    EXPECT_EQ(broken.compile(clsBasicShader::kKindBasic, path.c_str()), 0);
    EXPECT_FALSE(broken.isCompiled());
    const std::string& report = broken.compileReport();
    // The number is 8 although the driver sees a preamble first, because the preamble ends by
    // resetting the line count.
    EXPECT_NE(report.find(path + ":8: RenderScenePS: "), std::string::npos) << report;
    EXPECT_NE(report.find("undeclaredThing"), std::string::npos) << report;
    // The vertex stage was fine.
    EXPECT_EQ(report.find("RenderSceneVS"), std::string::npos) << report;
    std::remove(path.c_str());

    // The UI entry points are looked for in the UI shader's file.
    const std::string uiPath = writeFile("broken_fm.fx", "#ifdef VERTEX_SHADER\nvoid RenderSceneFlitmarkVS() { nope; }\n#endif\n");
    // This file has no pixel stage at all, so just the vertex stage's message is looked for, and
    // the return value is not compared.
    clsBasicShader_FM ui;
    ui.compile(clsBasicShader::kKindUi, uiPath.c_str());
    EXPECT_FALSE(ui.isCompiled());
    EXPECT_NE(ui.compileReport().find(uiPath + ":2: RenderSceneFlitmarkVS: "), std::string::npos) << ui.compileReport();
    std::remove(uiPath.c_str());

    clsBasicShader missing;
    // A file that cannot be opened has to leave a message too, not merely an uncompiled shader.
    missing.compile(clsBasicShader::kKindBasic, (path + ".gone").c_str());
    EXPECT_FALSE(missing.isCompiled());
    EXPECT_NE(missing.compileReport().find("cannot read"), std::string::npos);

    // None of this disturbed the current shader.
    headlessDrawRect(0, 0, 10, 10, 0, headlessRgba(1, 2, 3, 255));
    EXPECT_EQ(headlessPixelAt(5, 5), headlessRgba(1, 2, 3, 255));
}

TEST_F(ShaderTest, ReloadingKeepsTheCurrentShaderDrawing)
{
    // Loads over shaders that are already loaded. The current shader must still point at the same
    // object afterwards, and that object must be compiled again.
    graphic->loadShaders();
    ASSERT_TRUE(basicShader.isCompiled());
    EXPECT_EQ(graphicShared.currentShader, &basicShader);
    // Sets the projection afresh, so the draw does not depend on whether a reload keeps the
    // block's contents.
    basicShader.setMatrix(graphicShared.projection);
    headlessDrawRect(0, 0, 10, 10, 0, headlessRgba(9, 8, 7, 255));
    EXPECT_EQ(headlessPixelAt(5, 5), headlessRgba(9, 8, 7, 255));

    graphic->releaseShaders();
    EXPECT_FALSE(basicShader.isCompiled());
    EXPECT_FALSE(basicShaderFM.isCompiled());
}

TEST_F(ShaderTest, UseShaderSwitchesOnlyWhenDifferent)
{
    // Goes straight to useShader without the projection, as nothing is drawn until the basic
    // shader is current again.
    useShader(&basicShaderFM);
    EXPECT_EQ(graphicShared.currentShader, &basicShaderFM);
    EXPECT_TRUE(basicShaderFM.isCurrent());
    EXPECT_FALSE(basicShader.isCurrent());
    // Values set while not current reach the program when it becomes current.
    basicShader.setColor(0.25f, 0.5f, 0.75f, 1.0f);
    useShader(&basicShader);
    graphicShared.textureFlag = 0;
    basicShader.updateTextureFlag();
    headlessDrawRect(0, 0, 10, 10, 0, headlessRgba(40, 40, 40, 255));
    // The colour constant set above does not scale this pixel: the basic shader puts out the plain
    // vertex colour here, unlike the UI shader.
    EXPECT_EQ(headlessPixelAt(5, 5), headlessRgba(40, 40, 40, 255));
    // The constant survives the switch: slot 4, component 1 is the green given to setColor.
    EXPECT_EQ(vec4(basicShader, 4)[1], 0.5f);
}

// Which form of a shader draws a block: the basic one by texture flag (bit 0) and alpha test
// (bit 1); the UI one by crop code (index / 2, as the pixel stage rounds it: int(value + 0.5))
// and layer mask (bit 0: the layer mode rounds to 1 or 2); -1 where no form fits.
struct BasicCase {
    uint8_t textureFlag;
    bool alphaTest;
    int index;
};

TEST_F(ShaderTest, ShaderFormsFollowTheBasicBlocksTextureFlagAndAlphaTest)
{
    // The index is the texture flag plus 2 when the alpha test is on, so the four rows cover all
    // the basic forms.
    const BasicCase cases[] = {{0, false, 0}, {1, false, 1}, {0, true, 2}, {1, true, 3}};
    for (const BasicCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "flag " << int(c.textureFlag) << " test " << c.alphaTest);
        graphicShared.textureFlag = c.textureFlag;
        basicShader.updateTextureFlag();
        // A reference of 0 (the lowest the alpha test sets is 1/255) drops nothing.
        graphic->setAlphaTest(c.alphaTest, 0);
        EXPECT_EQ(basicShader.variantIndex(), c.index);
        EXPECT_NE(basicShader.program().program, 0u);
        // A form is a program of its own. If the two were equal, the choice would have fallen back
        // to the general program.
        EXPECT_NE(basicShader.program().program, basicShader.generalProgram().program);
    }
    // Leaves flag and alpha test off, as the last row of the table switched both on.
    graphicShared.textureFlag = 0;
    basicShader.updateTextureFlag();
    graphic->setAlphaTest(false, 0);
}

// The index is 2 * code, plus 1 with a layer mask, plus 12 when premultiplying: code 3 with mask
// and flag gives 6 + 1 + 12 = 19. The flag has a default so that rows without it can stop after
// three values.
struct UiCase {
    float code;
    float layerMode;
    int index;
    uint8_t premultiply = 0;
};

TEST_F(ShaderTest, ShaderFormsFollowTheUiBlocksCropCodeAndLayerMode)
{
    useUiShader();
    const float nan = std::nanf("");
    // The rows sit on both sides of the rounding limits: 2.49 becomes code 2 and index 4, 2.5
    // becomes code 3 and index 6. A layer mode of 0.49 or 2.5 gives no mask, while 0.5 and 2.49
    // do. NaN differs by place: as a code it fits no form, as a layer mode it selects the masked
    // one.
    const UiCase cases[] = {
        {0.0f, 0.0f, 0},   {-0.4f, 0.0f, 0},  {1.0f, 0.0f, 2},   {2.49f, 0.0f, 4}, {2.5f, 0.0f, 6},
        {4.0f, 0.0f, 8},   {5.0f, 0.0f, 10},  {5.49f, 0.0f, 10}, {5.5f, 0.0f, -1}, {-0.6f, 0.0f, -1},
        {nan, 0.0f, -1},   {3.0f, 1.0f, 7},   {3.0f, 2.0f, 7},   {3.0f, 0.5f, 7},  {3.0f, 2.49f, 7},
        {3.0f, 0.49f, 6},  {3.0f, 2.5f, 6},   {3.0f, -1.0f, 6},  {3.0f, nan, 7},
        // Any non-zero flag byte premultiplies: the forms after the first twelve.
        {0.0f, 0.0f, 12, 1}, {5.0f, 0.0f, 22, 1}, {3.0f, 1.0f, 19, 255}, {5.0f, 2.0f, 23, 2}, {5.5f, 0.0f, -1, 1},
    };
    for (const UiCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "code " << c.code << " layer " << c.layerMode << " flag " << int(c.premultiply));
        const float code[4] = {c.code, 0, 0, 0};
        const float layer[4] = {c.layerMode, 0, 0, 0};
        basicShaderFM.setVectorC(code);
        basicShaderFM.setVectorB(layer);
        basicShaderFM.setFlag(c.premultiply);
        EXPECT_EQ(basicShaderFM.variantIndex(), c.index);
        // Values that no form covers are drawn by the general program, so an index of -1 is a
        // normal result and not an error.
        if (c.index < 0)
            EXPECT_EQ(basicShaderFM.program().program, basicShaderFM.generalProgram().program);
        else
            EXPECT_NE(basicShaderFM.program().program, basicShaderFM.generalProgram().program);
    }
}

// A 4x1 texture of colours with different alphas, bound to slot 0 for the fixture's life.
class ShaderFormTest : public ShaderTest {
protected:
    void SetUp() override
    {
        ShaderTest::SetUp();
        if (noRenderer()) return;
        // The four alphas are 30, 128, 200 and 255, so an alpha test with reference 127 drops the
        // first texel and keeps the others.
        static const uint8_t texels[16] = {250, 20, 40, 30, 10, 200, 90, 128, 60, 70, 240, 200, 255, 255, 0, 255};
        GraphicDevice::TextureDesc desc;
        desc.width = 4;
        desc.height = 1;
        desc.format = 28;  // R8G8B8A8_UNORM
        // One row of four texels at four bytes each is 16 bytes, which is also the size of the
        // whole image.
        const GraphicDevice::SubresourceData level{texels, 16, 16};
        ASSERT_TRUE(GraphicDevice::createTexture(desc, &level, &texture_));
        GraphicDevice::bindTexture(0, texture_);
    }
    void TearDown() override
    {
        if (!noRenderer()) {
            // Unbound before it is released, so that slot 0 does not keep a texture that is gone.
            GraphicDevice::unbindTexture(0);
            GraphicDevice::releaseTexture(&texture_);
            graphicShared.textureFlag = 0;
            basicShader.updateTextureFlag();
            graphic->setAlphaTest(false, 0);
        }
        ShaderTest::TearDown();
    }

    GraphicDevice::Texture texture_;

    // Eight small rectangles in a row at height y: each vertex colour with each texel (crop 0
    // on texel k, crop 1 on the texel after it) and a little illumination.
    static void drawRow(int y)
    {
        static const uint32_t colours[2] = {headlessRgba(255, 255, 255, 255), headlessRgba(200, 100, 50, 160)};
        for (int i = 0; i < 8; ++i) {
            const int k = i % 4;
            // Half a texel is added so that sampling hits texel centres. For k = 3, crop 0 is at
            // 0.875 and crop 1 wraps round to texel 0 at 0.125.
            const float crops[4] = {(k + 0.5f) / 4.0f, 0.5f, ((k + 1) % 4 + 0.5f) / 4.0f, 0.5f};
            // Squares of 4 pixels at a step of 6 leave gaps of 2. The first four use the white
            // vertex colour, the last four the half-transparent one.
            headlessDrawRect(float(i * 6), float(y), float(i * 6 + 4), float(y + 4), 0, colours[i / 4],
                             headlessRgba(20, 0, 10, 100), crops);
        }
    }

    // The same row drawn by the program the shader chose (at y 0) and by its general program
    // (at y 10) comes out the same, pixel for pixel.
    static void expectFormDrawsLikeTheGeneralProgram(clsBasicShader& shader)
    {
        drawRow(0);
        const GraphicDevice::ShaderProgram& general = shader.generalProgram();
        // Binds the general program behind the shader object's back, so the constants have to be
        // uploaded to it by hand before the second row is drawn.
        GraphicDevice::useProgram(general);
        GraphicDevice::uploadConstants(general, shader.constants(), shader.constantVectors(), true);
        drawRow(10);
        // Give the binding back to the shaders.
        useShader(nullptr);
        useShader(&shader);
        // Samples near the middle of each square, two pixels in, at the same place in both rows.
        for (int i = 0; i < 8; ++i) EXPECT_EQ(headlessPixelAt(i * 6 + 2, 2), headlessPixelAt(i * 6 + 2, 12)) << "rectangle " << i;
    }
};

TEST_F(ShaderFormTest, BasicFormsDrawLikeTheGeneralProgram)
{
    for (int index = 0; index < 4; ++index) {
        SCOPED_TRACE(testing::Message() << "form " << index);
        // A dropped pixel shows what was there before, so both rows need the same cleared
        // background or an earlier round would shine through.
        graphic->clear(1);
        // Bit 0 of the index is the texture flag and bit 1 the alpha test, the reverse of how the
        // shader derives the index.
        graphicShared.textureFlag = index & 1;
        basicShader.updateTextureFlag();
        graphic->setAlphaTest(index >= 2, 127);
        ASSERT_EQ(basicShader.variantIndex(), index);
        expectFormDrawsLikeTheGeneralProgram(basicShader);
    }
    // The texel of alpha 30 under the test is dropped: the cleared black stays.
    EXPECT_EQ(headlessPixelAt(2, 2), kBlack);
}

TEST_F(ShaderFormTest, UiFormsDrawLikeTheGeneralProgram)
{
    useUiShader();
    for (int premultiply = 0; premultiply <= 1; ++premultiply) {
        for (int code = 0; code <= 5; ++code) {
            // Layer modes 1 and 2 share one form, so the 36 combinations exercise 24 forms. The
            // shared form still has to tell the two modes apart by the block's value.
            for (int layerMode = 0; layerMode <= 2; ++layerMode) {
                SCOPED_TRACE(testing::Message() << "code " << code << " layer " << layerMode << " premultiply " << premultiply);
                graphic->clear(1);
                const float codeVector[4] = {float(code), 0, 0, 0};
                const float layerVector[4] = {float(layerMode), 0, 0, 0};
                basicShaderFM.setVectorC(codeVector);
                basicShaderFM.setVectorB(layerVector);
                basicShaderFM.setFlag(uint8_t(premultiply));
                ASSERT_EQ(basicShaderFM.variantIndex(), code * 2 + (layerMode != 0 ? 1 : 0) + 12 * premultiply);
                expectFormDrawsLikeTheGeneralProgram(basicShaderFM);
            }
        }
    }
    // The last round leaves premultiplying on in the global UI shader; this switches it off.
    basicShaderFM.setFlag(0);
}

} // namespace

} // namespace shader_test
