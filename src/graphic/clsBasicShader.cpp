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

// The forms of each file: the basic one by texture flag (bit 0) and alpha test (bit 1), the
// UI one by crop code ((index % 12) / 2), layer mask (bit 0) and premultiply flag
// (index / 12); see variantIndex.
constexpr int kUiPremultiplyForms = 12;

// The program bound on the device by the shaders (0: none), so that a form changes only when
// another one must draw.
uint32_t boundProgram = 0;

void bindProgram(const GraphicDevice::ShaderProgram& program)
{
    GraphicDevice::useProgram(program);
    boundProgram = program.program;
}

// The defines that make form `index` of a file, and "#line 1" so that the driver's line
// numbers stay the file's own.
std::string variantPrefix(bool ui, int index)
{
    char text[96];
    if (ui)
        std::snprintf(text, sizeof text, "#define CROP_CODE %d\n#define LAYER_MASK %d\n#define PREMULTIPLY %d\n#line 1\n",
                      (index % kUiPremultiplyForms) / 2, index & 1, index / kUiPremultiplyForms);
    else
        std::snprintf(text, sizeof text, "#define TEXTURED %d\n#define ALPHA_TEST %d\n#line 1\n", index & 1, index >> 1);
    return text;
}

} // namespace

clsBasicShader::clsBasicShader() = default;

clsBasicShader::~clsBasicShader()
{
    clsBasicShader::release();
}

bool clsBasicShader::isCurrent() const
{
    return graphicShared.currentShader == this;
}

int32_t clsBasicShader::compile(int kind, const char* path)
{
    compileEntries(kind, path, "RenderSceneVS", "RenderScenePS", kBasicVectors, Variants::Basic);
    return 0;
}

int clsBasicShader::variantIndex() const
{
    if (variants_ == Variants::Basic) {
        const uint8_t* bytes = reinterpret_cast<const uint8_t*>(block_);
        // Pixels are dropped when their alpha (never below 0) is under the reference, so a
        // reference of 0 or less drops none.
        const bool alphaTest = !(block_[kSlotAlphaRef * 4] <= 0.0f);
        return (bytes[kByteTextureFlag] != 0 ? 1 : 0) | (alphaTest ? 2 : 0);
    }
    if (variants_ == Variants::Ui) {
        // The pixel stage rounds with int(value + 0.5), which truncates.
        const float code = block_[kSlotVectorC * 4] + 0.5f;
        if (!(code >= 0.0f && code < 6.0f)) return -1;
        const float layerMode = block_[kSlotVectorB * 4] + 0.5f;
        const bool plainLayer = layerMode < 1.0f || layerMode >= 3.0f;
        const bool premultiply = reinterpret_cast<const uint8_t*>(block_)[kByteFlag] != 0;
        return static_cast<int>(code) * 2 + (plainLayer ? 0 : 1) + (premultiply ? kUiPremultiplyForms : 0);
    }
    return -1;
}

bool clsBasicShader::drawsOpaque(bool textureOpaque) const
{
    const int index = variantIndex();
    if (index < 0) return false;
    if (variants_ == Variants::Basic) {
        // The alpha is the vertex alpha, times the texel's when textured; the colour
        // constant and the alpha test touch no alpha.
        return (index & 1) == 0 || textureOpaque;
    }
    if (variants_ == Variants::Ui) {
        // The alpha is the crop's, times the vertex alpha and the scene colour's; the layer
        // mask makes its own, the premultiply and the illumination leave it.
        if ((index & 1) != 0 || block_[kSlotColor * 4 + 3] != 1.0f) return false;
        const int code = (index % kUiPremultiplyForms) / 2;
        if (code == 5) return true;
        return code <= 2 && textureOpaque;
    }
    return false;
}

const GraphicDevice::ShaderProgram& clsBasicShader::program()
{
    const int index = variantIndex();
    if (index < 0 || !program_.program) return program_;
    if (!variantTried_[index]) {
        // Once per form and program life: the defines of the case before the file's text.
        variantTried_[index] = true;
        std::string report;
        const std::string text = variantPrefix(variants_ == Variants::Ui, index) + source_;
        if (!GraphicDevice::compileProgram(path_.c_str(), text, vertexEntry_, pixelEntry_, &variantPrograms_[index], &report)) {
            report_ += report;
            std::fputs(report.c_str(), stderr);
        }
    }
    return variantPrograms_[index].program ? variantPrograms_[index] : program_;
}

void clsBasicShader::compileEntries(int kind, const char* path, const char* vertexEntry,
                                    const char* pixelEntry, int vectors, Variants variants)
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
    if (isCurrent()) bindProgram(GraphicDevice::ShaderProgram{});
    clsBasicShader::release();
    variants_ = variants;
    report_.clear();

    source_.clear();
    if (!shaderReadFile(path, &source_)) {
        report_ = shaderFilePath(path) + ": cannot read the shader file\n";
    } else if (GraphicDevice::compileProgram(path, source_, vertexEntry, pixelEntry, &program_, &report_)) {
        // The forms are made from the same text when their cases are first drawn.
        path_ = path;
        vertexEntry_ = vertexEntry;
        pixelEntry_ = pixelEntry;
    }
    if (!report_.empty()) std::fputs(report_.c_str(), stderr);

    // The new programs of the current shader take its place at once.
    if (isCurrent()) {
        bindProgram(program());
        upload();
    }
}

void clsBasicShader::release()
{
    if (isCurrent() && boundProgram != 0) bindProgram(GraphicDevice::ShaderProgram{});
    GraphicDevice::releaseProgram(&program_);
    for (GraphicDevice::ShaderProgram& variant : variantPrograms_) GraphicDevice::releaseProgram(&variant);
    for (bool& tried : variantTried_) tried = false;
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
    if (!current) {
        // Becoming current uploads the whole block to the program that draws.
        if (evenWhenNotCurrent) GraphicDevice::uploadConstants(program_, block_, blockVectors_, false);
        return;
    }
    // A change of case changes the program; every program keeps its own constants, so the
    // one that draws gets the whole block.
    const GraphicDevice::ShaderProgram& drawing = program();
    if (drawing.program != boundProgram) bindProgram(drawing);
    GraphicDevice::uploadConstants(drawing, block_, blockVectors_, true);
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
    compileEntries(kind, path, "RenderSceneFlitmarkVS", "RenderSceneFlitmarkPS", kUiVectors, Variants::Ui);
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
        bindProgram(GraphicDevice::ShaderProgram{});
        return;
    }
    // The vertex layout is shared by all programs; only the programs change.
    bindProgram(shader->program());
    shader->bind();
}
