// The drawing half of the renderer: the matrix stack, immediate-mode batches and rectangles.
//
// Vertices are written into a CPU copy of the frame's vertex buffer and each batch is sent
// to the device in one piece when it draws, so writing a vertex costs no device call.
#include "graphic/Graphic.h"

#include "graphic/FillMeter.h"
#include "graphic/GraphicDevice.h"
#include "graphic/ResTex.h"
#include "graphic/clsBasicShader.h"

#include <cmath>
#include <cstring>

namespace {

constexpr float kPi = 3.14159265358979323846f;
constexpr float kHalfPi = 1.57079632679489661923f;
constexpr float kTwoPi = 6.28318530717958647692f;

int clampIndex(int index, int limit)
{
    if (index < 0) return 0;
    return index < limit ? index : limit - 1;
}

void setPosition(GraphicVertex* v, float x, float y, float z, const uint8_t color[4])
{
    v->x = x;
    v->y = y;
    v->z = z;
    std::memcpy(v->color0, color, 4);
}

} // namespace

void matrixMultiply(Matrix44* out, const Matrix44& a, const Matrix44& b)
{
    Matrix44 result;
    for (int row = 0; row < 4; ++row) {
        for (int column = 0; column < 4; ++column) {
            result.m[row][column] = a.m[row][0] * b.m[0][column] + a.m[row][1] * b.m[1][column] +
                                    a.m[row][2] * b.m[2][column] + a.m[row][3] * b.m[3][column];
        }
    }
    *out = result;
}

void matrixSinCos(float radians, float* sine, float* cosine)
{
    // Bring the angle into -pi..pi, then fold it into -pi/2..pi/2 where the polynomials are
    // accurate; the fold mirrors the sine and negates the cosine.
    float x = radians - kTwoPi * static_cast<float>(static_cast<int64_t>(radians / kTwoPi));
    if (x > kPi) x -= kTwoPi;
    if (x < -kPi) x += kTwoPi;
    float sign = 1.0f;
    if (x > kHalfPi) {
        x = kPi - x;
        sign = -1.0f;
    } else if (x < -kHalfPi) {
        x = -kPi - x;
        sign = -1.0f;
    }
    const float x2 = x * x;
    // Taylor series to the 11th and 12th power: below 1e-7 on the folded range.
    *sine = x * (1.0f + x2 * (-1.0f / 6 + x2 * (1.0f / 120 + x2 * (-1.0f / 5040 + x2 * (1.0f / 362880 + x2 * (-1.0f / 39916800))))));
    *cosine = sign * (1.0f + x2 * (-0.5f + x2 * (1.0f / 24 + x2 * (-1.0f / 720 + x2 * (1.0f / 40320 + x2 * (-1.0f / 3628800 + x2 * (1.0f / 479001600)))))));
}

// [SECTION] Matrices

void Graphic::loadIdentity()
{
    current_ = Matrix44::identity();
    dirtyBits_ |= kDirtyMatrix;
}

void Graphic::loadMatrix(const Matrix44& matrix)
{
    current_ = matrix;
    dirtyBits_ |= kDirtyMatrix;
}

void Graphic::storeMatrix(int index)
{
    saved_[clampIndex(index, kSavedMatrices)] = current_;
    dirtyBits_ |= kDirtyMatrix;
}

void Graphic::restoreMatrix(int index)
{
    current_ = saved_[clampIndex(index, kSavedMatrices)];
    dirtyBits_ |= kDirtyMatrix;
}

void Graphic::pushMatrix()
{
    // A full stack keeps overwriting its top entry rather than writing past it.
    saved_[clampIndex(depth_, kSavedMatrices)] = current_;
    if (depth_ < kSavedMatrices) ++depth_;
    dirtyBits_ |= kDirtyMatrix;
}

void Graphic::popMatrix(int count)
{
    depth_ -= count;
    if (depth_ < 0) depth_ = 0;
    if (depth_ > kSavedMatrices) depth_ = kSavedMatrices;
    current_ = saved_[clampIndex(depth_, kSavedMatrices)];
    dirtyBits_ |= kDirtyMatrix;
}

void Graphic::multMatrix(const Matrix44& matrix)
{
    matrixMultiply(&current_, matrix, current_);
    dirtyBits_ |= kDirtyMatrix;
}

void Graphic::scale(float x, float y, float z)
{
    Matrix44 s = Matrix44::identity();
    s.m[0][0] = x;
    s.m[1][1] = y;
    s.m[2][2] = z;
    multMatrix(s);
}

void Graphic::translate(float x, float y, float z)
{
    Matrix44 t = Matrix44::identity();
    t.m[3][0] = x;
    t.m[3][1] = y;
    t.m[3][2] = z;
    multMatrix(t);
}

void Graphic::rotateX(float radians)
{
    float s = 0.0f, c = 1.0f;
    matrixSinCos(radians, &s, &c);
    const Matrix44 r = {{{1, 0, 0, 0}, {0, c, s, 0}, {0, -s, c, 0}, {0, 0, 0, 1}}};
    multMatrix(r);
}

void Graphic::rotateY(float radians)
{
    float s = 0.0f, c = 1.0f;
    matrixSinCos(radians, &s, &c);
    const Matrix44 r = {{{c, 0, -s, 0}, {0, 1, 0, 0}, {s, 0, c, 0}, {0, 0, 0, 1}}};
    multMatrix(r);
}

void Graphic::rotateZ(float radians)
{
    float s = 0.0f, c = 1.0f;
    matrixSinCos(radians, &s, &c);
    const Matrix44 r = {{{c, s, 0, 0}, {-s, c, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};
    multMatrix(r);
}

// [SECTION] Colour

void Graphic::setAlpha(float a)
{
    color_[3] = colorByte(a);
}

void Graphic::setColor(float r, float g, float b)
{
    color_[0] = colorByte(r);
    color_[1] = colorByte(g);
    color_[2] = colorByte(b);
}

// [SECTION] Textures

namespace {

float reciprocal(uint16_t size) { return size ? 1.0f / static_cast<float>(size) : 0.0f; }

} // namespace

void Graphic::setTexture(ResTex* texture)
{
    if (!texture) {
        applyTextureNone();
        return;
    }
    if (texture == texture_ && !texture->changed) return;
    textureInvWidth_ = reciprocal(texture->width);
    textureInvHeight_ = reciprocal(texture->height);
    texture->bind();
    setColorMode(texture->format == 0 || texture->format == ResTex::kFormatA8 ? 4 : 0);
    graphicShared.textureFlag = 1;
    texture_ = texture;
}

void Graphic::setTextureForUi(ResTex* texture)
{
    if (!texture) {
        if (!texture_) return;
        setColorMode(5);
        dirtyBits_ |= kDirtyTexture;
        texture_ = nullptr;
        return;
    }
    if (texture == texture_ && !texture->changed) return;
    textureInvWidth_ = reciprocal(texture->width);
    textureInvHeight_ = reciprocal(texture->height);
    texture->bind();
    setColorMode(5);
    dirtyBits_ |= kDirtyTexture;
    texture_ = texture;
}

// [SECTION] Batches

GraphicVertex* Graphic::reserveVertices(uint32_t k, uint32_t n)
{
    if (!staging_) return nullptr;
    const uint64_t end = uint64_t(graphicShared.vertexUsed) + k + n;
    if (end > kVertexBufferVertices) return nullptr;
    return staging_ + graphicShared.vertexUsed + k;
}

void Graphic::drawBatch(int topology)
{
    topology_ = topology;
    uint32_t count = batchVertices_;
    const uint32_t first = graphicShared.vertexUsed;
    if (first + count > kVertexBufferVertices) count = kVertexBufferVertices - first;
    if (count == 0) return;
    const bool opaque = batchIsOpaque(first, count);
    if (coverOwner_ && !coverKept_) coverKept_ = batchKeepsCover(topology, first, count, opaque);
    if (capturingRetained()) noteRetainedBatch(topology, first, count, opaque);
    graphicShared.vertexUsed = first + count;
    // A batch that reaches no pixel centre through the scissor changes nothing on any buffer;
    // the driver would still shade its vertices, set it up and bin it.
    PixelRect reach;
    const bool bounded = batchPixelReach(first, count, &reach);
    if (bounded && reach.intersect(scissor_).empty()) {
        ++zeroDrawsSkipped_;
        return;
    }
    GraphicDevice::writeVertices(graphicShared.vertexBuffers[graphicShared.vertexBufferIndex],
                                 size_t(first) * kVertexStride, staging_ + first, size_t(count) * kVertexStride);
    const bool texelExact = batchTexelExact(topology, first, count);
    if (!sendAroundCovers(topology, first, count, opaque, texelExact, bounded ? &reach : nullptr))
        sendBatch(topology, first, count, opaque, texelExact, scissor_);
}

namespace {

// How far the vertex stage moves a projected vertex after the matrix, in pixels of a target
// width x height: the view's clip-space offset, and the UI scene's placement.
void clipOffsetPixels(const clsBasicShader& shader, double width, double height, double* x, double* y)
{
    const float* block = shader.constants();
    double offsetX = block[20], offsetY = block[21];
    if (shader.kind() == clsBasicShader::kKindUi) {
        offsetX += block[24];
        offsetY += block[25];
    }
    *x = offsetX * 0.5 * width;
    *y = offsetY * -0.5 * height;
}

} // namespace

bool Graphic::batchPixelReach(uint32_t first, uint32_t count, PixelRect* out) const
{
    clsBasicShader* shader = graphicShared.currentShader;
    if (!shader || !currentDisplay_ || count == 0) return false;
    const float width = static_cast<float>(currentDisplay_->getWidth());
    const float height = static_cast<float>(currentDisplay_->getHeight());
    double shiftX = 0.0, shiftY = 0.0;
    clipOffsetPixels(*shader, width, height, &shiftX, &shiftY);
    const float offsetX = static_cast<float>(shiftX), offsetY = static_cast<float>(shiftY);
    const Matrix44& m = shader->matrix();
    float x0 = 0.0f, y0 = 0.0f, x1 = 0.0f, y1 = 0.0f;
    for (uint32_t i = 0; i < count; ++i) {
        float x = 0.0f, y = 0.0f, depth = 0.0f;
        // A vertex behind the eye: the clipped triangle's corners are not told by these.
        if (!FillMeter::projectVertex(staging_[first + i], m, width, height, &x, &y, &depth)) return false;
        x += offsetX;
        y += offsetY;
        if (!(x == x && y == y)) return false;
        x0 = i == 0 || x < x0 ? x : x0;
        x1 = i == 0 || x > x1 ? x : x1;
        y0 = i == 0 || y < y0 ? y : y0;
        y1 = i == 0 || y > y1 ? y : y1;
    }
    // Far off the target nothing can be told reliably in floats; the scissor lies within it.
    constexpr float kFar = 1.0e6f;
    if (x0 < -kFar || y0 < -kFar || x1 > kFar || y1 > kFar) return false;
    // Pixel x is covered only where its centre x + 0.5 lies within the bounds; the margin
    // takes in the rasteriser's rounding of the corners to its grid and float differences.
    const int dx = currentDisplay_->getX(), dy = currentDisplay_->getY();
    *out = {dx + static_cast<int>(std::ceil(x0 - 0.5f - kSureMargin)), dy + static_cast<int>(std::ceil(y0 - 0.5f - kSureMargin)),
            dx + static_cast<int>(std::floor(x1 - 0.5f + kSureMargin)) + 1,
            dy + static_cast<int>(std::floor(y1 - 0.5f + kSureMargin)) + 1};
    return true;
}

void Graphic::sendBatch(int topology, uint32_t first, uint32_t count, bool opaque, bool texelExact, const PixelRect& clip)
{
    GraphicDevice::drawIndexed(topology, count, first, opaque, texelExact);
    if (!FillMeter::active() || !graphicShared.currentShader || !currentDisplay_) return;
    const int dx = currentDisplay_->getX(), dy = currentDisplay_->getY();
    FillMeter::record(staging_ + first, count, topology, graphicShared.currentShader->matrix(),
                      static_cast<float>(currentDisplay_->getWidth()), static_cast<float>(currentDisplay_->getHeight()),
                      {clip.left - dx, clip.top - dy, clip.right - dx, clip.bottom - dy});
}

bool Graphic::sendAroundCovers(int topology, uint32_t first, uint32_t count, bool opaque, bool texelExact,
                               const PixelRect* reach)
{
    clsBasicShader* shader = graphicShared.currentShader;
    if (cuts_.count() == 0 || targetIndex_ != 0 || !currentDisplay_ || !shader) return false;
    // Depth or stencil written under a cut would be missing for the draws that test them
    // later; and an offset view moves the pixels away from the bounds worked out here.
    const DepthStencilDesc& d = depthStencil_;
    if ((d.depthEnable && d.depthWrite) || (d.stencilEnable && d.stencilWriteMask != 0)) return false;
    if (graphicShared.viewOffsetX != 0.0f || graphicShared.viewOffsetY != 0.0f) return false;
    const int dx = currentDisplay_->getX(), dy = currentDisplay_->getY();
    const int width = static_cast<int>(currentDisplay_->getWidth()), height = static_cast<int>(currentDisplay_->getHeight());
    // Bands outside the pixels the batch can reach would be draws that fill nothing.
    const PixelRect box = (reach ? *reach : PixelRect{dx, dy, dx + width, dy + height}).intersect(scissor_);
    if (box.empty() || !cuts_.touches(box)) return false;
    PixelRect bands[CoverCuts::kMaxBands];
    const int n = cuts_.bandsOutside(box, bands);
    const PixelRect scissor = scissor_;
    for (int i = 0; i < n; ++i) {
        applyScissor(bands[i]);
        sendBatch(topology, first, count, opaque, texelExact, bands[i]);
    }
    applyScissor(scissor);
    return true;
}

bool Graphic::batchKeepsCover(int topology, uint32_t first, uint32_t count, bool opaque) const
{
    return batchCovers(topology, first, count, opaque, coverRect_);
}

bool Graphic::batchCovers(int topology, uint32_t first, uint32_t count, bool opaque, const PixelRect& rect) const
{
    clsBasicShader* shader = graphicShared.currentShader;
    if (!opaque || !shader || targetIndex_ != 0 || !currentDisplay_) return false;
    // Its pixels must replace the target's whatever it held: written whole, no test that
    // could drop one, no face culled.
    if (!GraphicDevice::drawWritesSource(true)) return false;
    const DepthStencilDesc& d = depthStencil_;
    if ((d.depthEnable && d.depthFunc != Comparison::Always) || d.stencilEnable) return false;
    if (rasterizer_.cull != CullMode::None) return false;
    const float* block = shader->constants();
    // Slot 6.x: the alpha reference (an alpha of 1 passes any up to 1); 5.xy: the view offset.
    if (block[24] > 1.0f || block[20] != 0.0f || block[21] != 0.0f) return false;
    // One rectangle as a strip: the first and the last corner are opposite, so are the two
    // between.
    if (count != 4 || topology != kTopologyTriangleStrip) return false;
    const float width = static_cast<float>(currentDisplay_->getWidth());
    const float height = static_cast<float>(currentDisplay_->getHeight());
    float x[4], y[4];
    for (int i = 0; i < 4; ++i) {
        float depth = 0.0f;
        if (!FillMeter::projectVertex(staging_[first + i], shader->matrix(), width, height, &x[i], &y[i], &depth))
            return false;
        if (!(depth >= 0.0f && depth <= 1.0f)) return false;
    }
    const bool corners = x[0] != x[3] && y[0] != y[3] && ((x[1] == x[0] && x[2] == x[3] && y[1] == y[3] && y[2] == y[0]) ||
                                                          (x[1] == x[3] && x[2] == x[0] && y[1] == y[0] && y[2] == y[3]));
    if (!corners) return false;
    const float x0 = x[0] < x[3] ? x[0] : x[3], x1 = x[0] < x[3] ? x[3] : x[0];
    const float y0 = y[0] < y[3] ? y[0] : y[3], y1 = y[0] < y[3] ? y[3] : y[0];
    // The pixels whose centres lie inside by more than the margin, as frameRectPixels counts
    // them surely covered: a centre on or next to an edge may go either way.
    const int dx = currentDisplay_->getX(), dy = currentDisplay_->getY();
    const PixelRect covered = PixelRect{dx + static_cast<int>(std::floor(x0 + kSureMargin - 0.5f)) + 1,
                                        dy + static_cast<int>(std::floor(y0 + kSureMargin - 0.5f)) + 1,
                                        dx + static_cast<int>(std::ceil(x1 - kSureMargin - 0.5f)),
                                        dy + static_cast<int>(std::ceil(y1 - kSureMargin - 0.5f))}
                                  .intersect(scissor_);
    return covered.contains(rect);
}

bool Graphic::batchIsOpaque(uint32_t first, uint32_t count) const
{
    // Opaque backgrounds and panels cover much of the screen; a software rasteriser blends
    // each of their pixels with the target at several times the cost of writing it.
    clsBasicShader* shader = graphicShared.currentShader;
    if (!shader || !shader->drawsOpaque(GraphicDevice::boundTextureOpaque())) return false;
    for (uint32_t i = first; i < first + count; ++i)
        if (staging_[i].color0[3] != 255) return false;
    return true;
}

bool Graphic::batchTexelExact(int topology, uint32_t first, uint32_t count) const
{
    clsBasicShader* shader = graphicShared.currentShader;
    uint32_t textureWidth = 0, textureHeight = 0;
    if (!shader || !currentDisplay_ || !GraphicDevice::boundTextureSize(&textureWidth, &textureHeight)) return false;
    // The coordinate pairs the case reads the texture at: the basic shader's one pair when
    // textured; the UI shader's crop 0, crop 1 or both by its crop code.
    const int index = shader->variantIndex();
    bool readsPair[2] = {false, false};
    if (shader->kind() == clsBasicShader::kKindUi) {
        const int code = index < 0 ? -1 : (index % 12) / 2;
        readsPair[0] = code != 1 && code != 5;
        readsPair[1] = code != 0 && code != 5;
    } else {
        readsPair[0] = index < 0 || (index & 1) != 0;
    }
    if (!readsPair[0] && !readsPair[1]) return false;
    const Matrix44& m = shader->matrix();
    // Only a flat projection (w 1 at every vertex) interpolates texture coordinates linearly
    // across the target.
    if (m.m[0][3] != 0.0f || m.m[1][3] != 0.0f || m.m[2][3] != 0.0f || m.m[3][3] != 1.0f) return false;
    const float width = static_cast<float>(currentDisplay_->getWidth());
    const float height = static_cast<float>(currentDisplay_->getHeight());
    double offsetX = 0.0, offsetY = 0.0;
    clipOffsetPixels(*shader, width, height, &offsetX, &offsetY);
    // A texel-centre read gives the texel whatever the filter only while the coordinates stay
    // within a small part of a texel of the centres: the filter weights are 8-bit.
    constexpr double kTolerance = 1.0 / 1024.0;
    const auto whole = [](double v) { return std::fabs(v - std::nearbyint(v)) <= kTolerance; };
    const auto near = [](double a, double b) { return std::fabs(a - b) <= kTolerance; };
    const bool strip = topology == kTopologyTriangleStrip;
    if (count < 3) return false;
    const uint32_t triangles = strip ? count - 2 : count / 3;
    bool anyDrawn = false;
    for (uint32_t t = 0; t < triangles; ++t) {
        const uint32_t at = first + (strip ? t : t * 3);
        double px[3], py[3];
        for (int k = 0; k < 3; ++k) {
            float x = 0.0f, y = 0.0f, depth = 0.0f;
            if (!FillMeter::projectVertex(staging_[at + k], m, width, height, &x, &y, &depth)) return false;
            px[k] = x + offsetX;
            py[k] = y + offsetY;
        }
        const double ax = px[1] - px[0], ay = py[1] - py[0], bx = px[2] - px[0], by = py[2] - py[0];
        const double det = ax * by - ay * bx;
        // A triangle of no area draws no pixel.
        if (std::fabs(det) < 1e-6) continue;
        anyDrawn = true;
        for (int pair = 0; pair < 2; ++pair) {
            if (!readsPair[pair]) continue;
            double tu[3], tv[3];
            for (int k = 0; k < 3; ++k) {
                tu[k] = static_cast<double>(staging_[at + k].tex[pair * 2]) * textureWidth;
                tv[k] = static_cast<double>(staging_[at + k].tex[pair * 2 + 1]) * textureHeight;
            }
            // The texel step per pixel along x and y: 1 or -1 along its own axis, 0 across.
            const double du = tu[1] - tu[0], dv = tv[1] - tv[0], eu = tu[2] - tu[0], ev = tv[2] - tv[0];
            const double uPerX = (du * by - eu * ay) / det, uPerY = (eu * ax - du * bx) / det;
            const double vPerX = (dv * by - ev * ay) / det, vPerY = (ev * ax - dv * bx) / det;
            const double su = uPerX > 0.0 ? 1.0 : -1.0, sv = vPerY > 0.0 ? 1.0 : -1.0;
            if (!near(uPerX, su) || !near(vPerY, sv) || !near(uPerY, 0.0) || !near(vPerX, 0.0)) return false;
            // A pixel centre x + 0.5 reads u = su * x + c: a texel centre when c is whole.
            for (int k = 0; k < 3; ++k)
                if (!whole(tu[k] - su * px[k]) || !whole(tv[k] - sv * py[k]) ||
                    !near(tu[k] - su * px[k], tu[0] - su * px[0]) || !near(tv[k] - sv * py[k], tv[0] - sv * py[0]))
                    return false;
        }
    }
    return anyDrawn;
}

void Graphic::begin(int kind)
{
    primitiveKind_ = kind == 2 ? 2 : 0;
    const int topology = kind == 2 ? kTopologyTriangleList : kTopologyTriangleStrip;
    if (topology != topology_) dirtyBits_ |= kDirtyTopology;
    topology_ = topology;
    batchVertices_ = 0;
    batchTexCoords_ = 0;
}

void Graphic::vertex(float x, float y, float z)
{
    GraphicVertex* v = reserveVertices(batchVertices_, 1);
    if (!v) return;
    setPosition(v, x, y, z, color_);
    ++batchVertices_;
}

void Graphic::texCoord(float u, float v)
{
    texCoordNormalized(u * textureInvWidth_, v * textureInvHeight_);
}

void Graphic::texCoordNormalized(float u, float v)
{
    GraphicVertex* vertex = reserveVertices(batchTexCoords_, 1);
    if (!vertex) return;
    vertex->tex[0] = u;
    vertex->tex[1] = v;
    ++batchTexCoords_;
}

void Graphic::flush()
{
    if (batchVertices_ == 0) return;
    graphicShared.currentShaderIndex = 0;
    useShader(&basicShader);

    Matrix44 modelView;
    Matrix44 transform;
    matrixMultiply(&modelView, current_, view_);
    matrixMultiply(&transform, modelView, graphicShared.projection);
    basicShader.setMatrixAndTextureFlag(transform, graphicShared.textureFlag);

    drawBatch(topology_);
    // The batch is drawn: a second flush must not draw the vertices after it.
    batchVertices_ = 0;
    batchTexCoords_ = 0;
}

// [SECTION] Rectangles

void Graphic::writeCorners(const float corners[4][2], float z, const float* texels, bool normalized)
{
    begin(0);
    GraphicVertex* v = reserveVertices(0, 4);
    if (v) {
        const float su = texels && !normalized ? textureInvWidth_ : 1.0f;
        const float sv = texels && !normalized ? textureInvHeight_ : 1.0f;
        for (int i = 0; i < 4; ++i) {
            setPosition(&v[i], corners[i][0], corners[i][1], z, color_);
            if (texels) {
                v[i].tex[0] = texels[i * 2] * su;
                v[i].tex[1] = texels[i * 2 + 1] * sv;
            }
        }
        batchVertices_ = 4;
        batchTexCoords_ = texels ? 4 : 0;
    }
    flush();
}

void Graphic::drawRect(float x, float y, float z, float w, float h)
{
    const float corners[4][2] = {{x, -y}, {x + w, -y}, {x, -y - h}, {x + w, -y - h}};
    writeCorners(corners, z, nullptr, false);
}

void Graphic::drawTexRect(float x, float y, float z, float u, float v, float w, float h)
{
    const float corners[4][2] = {{x, -y}, {x + w, -y}, {x, -y - h}, {x + w, -y - h}};
    const float texels[8] = {u, v, u + w, v, u, v + h, u + w, v + h};
    writeCorners(corners, z, texels, false);
}

void Graphic::drawTexRectCorners(float left, float top, float right, float bottom, float z,
                                 float u, float v, float uw, float vh)
{
    const float corners[4][2] = {{left, -top}, {right, -top}, {left, -bottom}, {right, -bottom}};
    const float texels[8] = {u, v, u + uw, v, u, v + vh, u + uw, v + vh};
    writeCorners(corners, z, texels, false);
}

void Graphic::drawTexRectCornersNormalized(float left, float top, float right, float bottom, float z,
                                           float u, float v, float uw, float vh)
{
    const float corners[4][2] = {{left, -top}, {right, -top}, {left, -bottom}, {right, -bottom}};
    const float texels[8] = {u, v, u + uw, v, u, v + vh, u + uw, v + vh};
    writeCorners(corners, z, texels, true);
}

// [SECTION] Rectangle batch

void Graphic::beginRectBatch()
{
    if (topology_ != kTopologyTriangleList) dirtyBits_ |= kDirtyTopology;
    primitiveKind_ = 2;
    topology_ = kTopologyTriangleList;
    batchVertices_ = 0;
    batchTexCoords_ = 0;
}

void Graphic::rectBatchVertex(float x, float y, float z)
{
    const uint32_t k = batchVertices_ % 6;
    if (k != 3) {
        GraphicVertex* v = reserveVertices(batchVertices_, 1);
        if (!v) return;
        setPosition(v, x, y, z, color_);
        rectPositionCache_[k] = *v;
        batchVertices_ += 1;
        return;
    }
    // The fourth corner closes the rectangle with the second triangle (b, c, d).
    GraphicVertex* v = reserveVertices(batchVertices_, 3);
    if (!v) return;
    for (int i = 0; i < 2; ++i) {
        v[i].x = rectPositionCache_[1 + i].x;
        v[i].y = rectPositionCache_[1 + i].y;
        v[i].z = rectPositionCache_[1 + i].z;
        std::memcpy(v[i].color0, rectPositionCache_[1 + i].color0, 4);
    }
    setPosition(&v[2], x, y, z, color_);
    batchVertices_ += 3;
}

void Graphic::rectBatchTexCoord(float u, float v)
{
    rectBatchTexCoordNormalized(u * textureInvWidth_, v * textureInvHeight_);
}

void Graphic::rectBatchTexCoordNormalized(float u, float v)
{
    const uint32_t k = batchTexCoords_ % 6;
    if (k != 3) {
        GraphicVertex* vertex = reserveVertices(batchTexCoords_, 1);
        if (!vertex) return;
        vertex->tex[0] = u;
        vertex->tex[1] = v;
        rectTexCoordCache_[k].tex[0] = u;
        rectTexCoordCache_[k].tex[1] = v;
        batchTexCoords_ += 1;
        return;
    }
    GraphicVertex* vertex = reserveVertices(batchTexCoords_, 3);
    if (!vertex) return;
    for (int i = 0; i < 2; ++i) {
        vertex[i].tex[0] = rectTexCoordCache_[1 + i].tex[0];
        vertex[i].tex[1] = rectTexCoordCache_[1 + i].tex[1];
    }
    vertex[2].tex[0] = u;
    vertex[2].tex[1] = v;
    batchTexCoords_ += 3;
}
