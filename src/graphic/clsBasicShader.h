#pragma once

#include "graphic/GraphicDevice.h"
#include "graphic/Matrix44.h"

#include <cstdint>
#include <string>

// The shader of every immediate-mode batch: a vertex and a pixel stage from one source file,
// and the CPU copy of its constant block, uploaded whole whenever a value changes while the
// shader is current.
//
// Constant block (vec4 slots): 0-3 the matrix, transposed; 4 the colour constant; 5.xy the
// clip-space offset; 6.x the alpha reference; byte 100 (in 6.y) the texture flag.
//
// Besides the general program, the file is compiled for each case of the values that pick a
// branch in its pixel stage (texture flag and alpha test here; crop code, layer mask and
// premultiply flag in the UI shader), with those values as defines, when a case is first drawn. Whenever the
// shader is current, the program that draws is the one made for the block's case: a software
// rasteriser pays for every branch of a general program at every pixel.
class clsBasicShader {
public:
    static constexpr int kKindBasic = 0;
    static constexpr int kKindUi = 1;
    static constexpr int kMaxBlockVectors = 10;
    // Forms of the basic file (texture flag x alpha test) and of the UI file (crop codes 0-5
    // x layer mask x premultiply flag); the larger count.
    static constexpr int kMaxVariants = 24;

    clsBasicShader();
    virtual ~clsBasicShader();

    clsBasicShader(const clsBasicShader&) = delete;
    clsBasicShader& operator=(const clsBasicShader&) = delete;

    // Compile "RenderSceneVS" and "RenderScenePS" of the file; the block gets its defaults
    // (identity matrix, colour 1, 1, 1, 1, the rest 0). Returns 0: only the constant block
    // could fail, and it cannot here. A file that does not compile leaves the shader without
    // programs and its report (see compileReport) on stderr.
    virtual int32_t compile(int kind, const char* path);
    // Release the programs.
    virtual void release();
    // When current: upload the whole block.
    virtual void bind();
    // Store the matrix and write its transpose into the block.
    virtual void setMatrix(const Matrix44& matrix);
    // Copy the renderer's texture flag into the block.
    virtual void updateTextureFlag();
    // What every batch hands over before it draws: the matrix and the texture flag, with one
    // upload, and none when both are what the block already holds.
    void setMatrixAndTextureFlag(const Matrix44& matrix, uint8_t textureFlag);
    virtual void setAlphaRef(float value);
    virtual void setColor(float r, float g, float b, float a);
    // The clip-space offset; the basic shader uploads it even when it is not current.
    virtual void setOffset(float x, float y);

    int kind() const { return kind_; }
    // Whether the general program compiled (the forms for single cases fall back on it).
    bool isCompiled() const { return program_.program != 0; }
    // The driver's messages of the last compile as "file:line: entry: message" lines.
    const std::string& compileReport() const { return report_; }
    const Matrix44& matrix() const { return matrix_; }
    // The constant block as the device receives it.
    const float* constants() const { return block_; }
    int constantVectors() const { return blockVectors_; }
    // The program that draws the block as it stands: the form made for its case (compiled
    // now when it is the first time), or the general program when there is none.
    const GraphicDevice::ShaderProgram& program();
    // The general program, which the constants steer.
    const GraphicDevice::ShaderProgram& generalProgram() const { return program_; }
    // The form for the block's case (-1: the general program); see the classes' blocks.
    int variantIndex() const;
    // Whether the block's case gives every pixel alpha 1 when the vertex alphas are 1 and the
    // texture in slot 0 is opaque as given (false where that cannot be told).
    bool drawsOpaque(bool textureOpaque) const;
    bool isCurrent() const;

protected:
    // How the file's forms are chosen.
    enum class Variants { None, Basic, Ui };
    // Compile a file's two entry points into this shader with a block of `vectors` vec4s,
    // then the forms of `variants`.
    void compileEntries(int kind, const char* path, const char* vertexEntry, const char* pixelEntry, int vectors,
                        Variants variants = Variants::None);
    // Upload the block when current (or always, when asked).
    void upload(bool evenWhenNotCurrent = false);
    void setVector(int slot, float x, float y, float z, float w);
    void setByte(size_t byteOffset, uint8_t value);

    int kind_ = 0;
    GraphicDevice::ShaderProgram program_;
    Variants variants_ = Variants::None;
    GraphicDevice::ShaderProgram variantPrograms_[kMaxVariants];
    // Whether a form's compile was tried (a failed one leaves its case to the general program).
    bool variantTried_[kMaxVariants] = {};
    // What the forms are compiled from: the file's text, its path and entry points.
    std::string source_;
    std::string path_;
    const char* vertexEntry_ = nullptr;
    const char* pixelEntry_ = nullptr;
    Matrix44 matrix_ = Matrix44::identity();
    alignas(16) float block_[kMaxBlockVectors * 4] = {};
    int blockVectors_ = 7;
    std::string report_;
};

// The UI library's shader: same layout of matrix, colour and offset, then three vectors and
// a flag that the UI source interprets.
//
// Constant block (vec4 slots): 0-3 the matrix, transposed; 4 the colour; 5.xy the clip-space
// offset; 6 vector A; 7 vector B; 8 vector C; byte 144 (in 9.x) the flag.
class clsBasicShader_FM : public clsBasicShader {
public:
    // Compile "RenderSceneFlitmarkVS" and "RenderSceneFlitmarkPS" of the file.
    // setMatrix, bind and setColor (the UI colour) work as in the basic shader.
    int32_t compile(int kind, const char* path) override;
    // The basic shader's texture flag and alpha reference have no counterpart here.
    void updateTextureFlag() override {}
    void setAlphaRef(float) override {}
    // Uploads only while current.
    void setOffset(float x, float y) override;
    virtual void setFlag(uint8_t flag);
    virtual void setVectorA(const float* v);
    virtual void setVectorB(const float* v);
    virtual void setVectorC(const float* v);
};

// The two program-wide shaders and the table that reaches them by index (0 basic, 1 UI).
extern clsBasicShader basicShader;
extern clsBasicShader_FM basicShaderFM;
extern clsBasicShader* const shaderTable[2];

// Make a shader current: bind its programs, then its constants. Nothing when it already is.
void useShader(clsBasicShader* shader);
