#include "graphic/clsBasicShader.h"

#include "graphic/GraphicShared.h"
#include "graphic/ShaderSource.h"

#include <cstdio>
#include <cstring>

clsBasicShader basicShader;
clsBasicShader_FM basicShaderFM;
clsBasicShader* const shaderTable[2] = {&basicShader, &basicShaderFM};

namespace {

// Slots of the two blocks, in vec4s.
constexpr int kSlotMatrix = 0;
constexpr int kSlotColor = 4;
constexpr int kSlotOffset = 5;
constexpr int kSlotAlphaRef = 6;
constexpr size_t kByteTextureFlag = 100;
constexpr int kBasicVectors = 7;

constexpr int kSlotVectorA = 6;
constexpr int kSlotVectorB = 7;
constexpr int kSlotVectorC = 8;
constexpr size_t kByteFlag = 144;
constexpr int kUiVectors = 10;

} // namespace

clsBasicShader::clsBasicShader() = default;

clsBasicShader::~clsBasicShader()
{
    release();
}

bool clsBasicShader::isCurrent() const
{
    return graphicShared.currentShader == this;
}

int32_t clsBasicShader::compile(int kind, const char* path)
{
    compileEntries(kind, path, "RenderSceneVS", "RenderScenePS", kBasicVectors);
    return 0;
}

void clsBasicShader::compileEntries(int kind, const char* path, const char* vertexEntry,
                                    const char* pixelEntry, int vectors)
{
    kind_ = kind;
    blockVectors_ = vectors;
    std::memset(block_, 0, sizeof(block_));
    matrix_ = Matrix44::identity();
    setVector(kSlotMatrix + 0, 1.0f, 0.0f, 0.0f, 0.0f);
    setVector(kSlotMatrix + 1, 0.0f, 1.0f, 0.0f, 0.0f);
    setVector(kSlotMatrix + 2, 0.0f, 0.0f, 1.0f, 0.0f);
    setVector(kSlotMatrix + 3, 0.0f, 0.0f, 0.0f, 1.0f);
    setVector(kSlotColor, 1.0f, 1.0f, 1.0f, 1.0f);

    // Compiling again replaces the programs.
    if (isCurrent()) GraphicDevice::useProgram(GraphicDevice::ShaderProgram{});
    GraphicDevice::releaseProgram(&program_);
    report_.clear();

    std::string text;
    if (!shaderReadFile(path, &text)) {
        report_ = shaderFilePath(path) + ": cannot read the shader file\n";
    } else {
        GraphicDevice::compileProgram(path, text, vertexEntry, pixelEntry, &program_, &report_);
    }
    if (!report_.empty()) std::fputs(report_.c_str(), stderr);

    // The new programs of the current shader take its place at once.
    if (isCurrent()) {
        GraphicDevice::useProgram(program_);
        upload();
    }
}

void clsBasicShader::release()
{
    if (program_.program && isCurrent()) GraphicDevice::useProgram(GraphicDevice::ShaderProgram{});
    GraphicDevice::releaseProgram(&program_);
}

void clsBasicShader::bind()
{
    if (isCurrent()) upload();
}

void clsBasicShader::setMatrix(const Matrix44& matrix)
{
    matrix_ = matrix;
    // Columns become rows: the shaders read the block as the matrix's columns.
    for (int column = 0; column < 4; ++column)
        setVector(kSlotMatrix + column, matrix.m[0][column], matrix.m[1][column], matrix.m[2][column], matrix.m[3][column]);
    upload();
}

void clsBasicShader::setMatrixAndTextureFlag(const Matrix44& matrix, uint8_t textureFlag)
{
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(block_);
    if (std::memcmp(&matrix_, &matrix, sizeof(Matrix44)) == 0 && bytes[kByteTextureFlag] == textureFlag) return;
    matrix_ = matrix;
    for (int column = 0; column < 4; ++column)
        setVector(kSlotMatrix + column, matrix.m[0][column], matrix.m[1][column], matrix.m[2][column], matrix.m[3][column]);
    setByte(kByteTextureFlag, textureFlag);
    upload();
}

void clsBasicShader::updateTextureFlag()
{
    setByte(kByteTextureFlag, graphicShared.textureFlag);
    upload();
}

void clsBasicShader::setAlphaRef(float value)
{
    block_[kSlotAlphaRef * 4] = value;
    upload();
}

void clsBasicShader::setColor(float r, float g, float b, float a)
{
    setVector(kSlotColor, r, g, b, a);
    upload();
}

void clsBasicShader::setOffset(float x, float y)
{
    block_[kSlotOffset * 4 + 0] = x;
    block_[kSlotOffset * 4 + 1] = y;
    upload(true);
}

void clsBasicShader::upload(bool evenWhenNotCurrent)
{
    const bool current = isCurrent();
    if (!current && !evenWhenNotCurrent) return;
    GraphicDevice::uploadConstants(program_, block_, blockVectors_, current);
}

void clsBasicShader::setVector(int slot, float x, float y, float z, float w)
{
    float* v = &block_[slot * 4];
    v[0] = x;
    v[1] = y;
    v[2] = z;
    v[3] = w;
}

void clsBasicShader::setByte(size_t byteOffset, uint8_t value)
{
    reinterpret_cast<unsigned char*>(block_)[byteOffset] = value;
}

int32_t clsBasicShader_FM::compile(int kind, const char* path)
{
    compileEntries(kind, path, "RenderSceneFlitmarkVS", "RenderSceneFlitmarkPS", kUiVectors);
    return 0;
}

void clsBasicShader_FM::setOffset(float x, float y)
{
    block_[kSlotOffset * 4 + 0] = x;
    block_[kSlotOffset * 4 + 1] = y;
    upload();
}

void clsBasicShader_FM::setFlag(uint8_t flag)
{
    setByte(kByteFlag, flag);
    upload();
}

void clsBasicShader_FM::setVectorA(const float* v)
{
    setVector(kSlotVectorA, v[0], v[1], v[2], v[3]);
    upload();
}

void clsBasicShader_FM::setVectorB(const float* v)
{
    setVector(kSlotVectorB, v[0], v[1], v[2], v[3]);
    upload();
}

void clsBasicShader_FM::setVectorC(const float* v)
{
    setVector(kSlotVectorC, v[0], v[1], v[2], v[3]);
    upload();
}

void useShader(clsBasicShader* shader)
{
    if (graphicShared.currentShader == shader) return;
    graphicShared.currentShader = shader;
    if (!shader) {
        GraphicDevice::useProgram(GraphicDevice::ShaderProgram{});
        return;
    }
    // The vertex layout is shared by both programs; only the programs change.
    GraphicDevice::useProgram(shader->program());
    shader->bind();
}
