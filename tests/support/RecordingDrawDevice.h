/*
 * The setters overwrite the current state, and drawStrip() copies that state together with the
 * vertices, so each strip shows what was set last before it. Stencil, depth and colour-mask calls
 * are appended to lists of their own, which keep the order within a list but not between lists.
 * Nothing is cleared between draws; a test that wants one frame alone must empty the lists itself.
 */
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "graphic/Flitmark/draw/pc/DrawInterfaceImpl.h"

// A draw device for the UI back end that draws nothing and records what it was asked:
// every strip with the state it was drawn in, and the mask-related calls in order.
class RecordingDrawDevice final : public Flitmark::DrawDevice {
public:
    struct Strip {
        ResTex* texture;
        bool linear;
        int addressU, addressV;
        int blendMode;
        float cellMode;
        uint8_t flag;
        float layerMode;
        Flitmark::CellVertex<3> vertices[4];
    };
    struct StencilCall {
        int function;
        uint8_t reference, readMask, writeMask;
        int failOp, depthFailOp, passOp;
    };

    void setBlendEnable(bool enable) override { blendEnabled = enable; }
    void setBlendMode(int mode) override { blendMode = mode; }
    void setDepthTest(bool enable, bool write, int function) override
    {
        // Records 1 when testing or writing is on, otherwise the function number: (false, false,
        // 3) stores 3.
        depthTests.push_back(enable || write ? 1 : function);
    }
    void setDepthWrite(bool write) override { depthWrites.push_back(write); }
    void setStencil(int function, uint8_t reference, uint8_t readMask, uint8_t writeMask, int failOp, int depthFailOp,
                    int passOp) override
    {
        stencils.push_back({function, reference, readMask, writeMask, failOp, depthFailOp, passOp});
    }
    // Only the red flag is kept and stands for all four channels.
    void setColorWriteMask(bool r, bool, bool, bool) override { colorWrites.push_back(r); }
    void setStencilEnable(bool enable) override { stencilEnables.push_back(enable); }
    void setTextureForUi(ResTex* t) override { texture = t; }
    void setTextureSampling(ResTex*, bool l, int u, int v) override
    {
        linear = l;
        addressU = u;
        addressV = v;
    }
    Matrix44 modelView() override { return Matrix44::identity(); }
    void useUiShader() override { ++shaderUses; }
    void setShaderColor(float, float, float, float a) override { sceneAlpha = a; }
    void setShaderMatrix(const Matrix44& m) override { matrix = m; }
    // Only the first component is read here and in setShaderVectorC().
    void setShaderVectorB(const float* v) override { layerMode = v[0]; }
    void setShaderVectorC(const float* v) override { cellMode = v[0]; }
    void setShaderFlag(uint8_t f) override { flag = f; }
    bool drawStrip(const void* v) override
    {
        // A test sets full to have strips refused; a refused strip leaves no record.
        if (full)
            return false;
        // The values follow the member order of Strip. cellMode and layerMode are both floats, so
        // swapping them would still compile.
        Strip s{texture, linear, addressU, addressV, blendMode, cellMode, flag, layerMode, {}};
        // Always copies four vertices, so v must point to at least that many.
        std::memcpy(s.vertices, v, sizeof(s.vertices));
        strips.push_back(s);
        return true;
    }

    bool blendEnabled = false;
    // Starting values stay until a setter runs, so a strip drawn before setBlendMode() records -1.
    int blendMode = -1;
    ResTex* texture = nullptr;
    bool linear = false;
    int addressU = -1, addressV = -1;
    float cellMode = -1.0f, layerMode = -1.0f, sceneAlpha = -1.0f;
    uint8_t flag = 0xff;
    int shaderUses = 0;
    bool full = false;
    Matrix44 matrix = Matrix44::identity();
    std::vector<Strip> strips;
    std::vector<StencilCall> stencils;
    std::vector<bool> depthWrites, colorWrites, stencilEnables;
    std::vector<int> depthTests;
};
