// The renderer's state descriptions and the index tables of its state operations.
#include "graphic/RenderStates.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cstring>

namespace render_states_test {

namespace {

// Each kind of state has a function that returns a complete starting description. The blend tests
// below build on blendDescInitial, so a change to the values here also shifts where they start.
TEST(RenderStates, InitialStatesHoldTheRendererValues)
{
    const RasterizerDesc raster = rasterizerDescInitial();
    EXPECT_EQ(raster.fill, FillMode::Solid);
    EXPECT_EQ(raster.cull, CullMode::None);
    EXPECT_FALSE(raster.frontCounterClockwise);
    EXPECT_EQ(raster.depthBias, 0);
    EXPECT_TRUE(raster.depthClip);
    EXPECT_TRUE(raster.scissor);
    EXPECT_FALSE(raster.multisample);
    EXPECT_FALSE(raster.antialiasedLine);

    const DepthStencilDesc depth = depthStencilDescInitial();
    EXPECT_TRUE(depth.depthEnable);
    EXPECT_TRUE(depth.depthWrite);
    // Comparison Always lets each fragment pass, yet the test stays enabled because Direct3D
    // writes depth only while it is. Drawing therefore fills the depth buffer without being hidden
    // by it.
    EXPECT_EQ(depth.depthFunc, Comparison::Always);
    EXPECT_FALSE(depth.stencilEnable);
    // With both masks 0, switching on stencilEnable alone would compare 0 with 0 and change no
    // stencil bits; the masks have to be set as well.
    EXPECT_EQ(depth.stencilReadMask, 0);
    EXPECT_EQ(depth.stencilWriteMask, 0);

    const BlendDesc blend = blendDescInitial();
    EXPECT_FALSE(blend.alphaToCoverage);
    EXPECT_TRUE(blend.blendEnable);
    // Colour is source * a + target * (1 - a): source 200 at alpha 0.5 over target 100 gives 150.
    // The separate alpha factors One and Zero store the source alpha unchanged.
    EXPECT_EQ(blend.source, BlendFactor::SourceAlpha);
    EXPECT_EQ(blend.destination, BlendFactor::InverseSourceAlpha);
    EXPECT_EQ(blend.op, BlendOp::Add);
    EXPECT_EQ(blend.sourceAlpha, BlendFactor::One);
    EXPECT_EQ(blend.destinationAlpha, BlendFactor::Zero);
    EXPECT_EQ(blend.opAlpha, BlendOp::Add);
    EXPECT_EQ(blend.writeMask, kColorWriteAll);
}

TEST(RenderStates, SamplerIsAnisotropicFromFeatureLevel9_3)
{
    // 0x9300 is the lowest level that gets the anisotropic filter, and 0x9200 below takes the
    // linear one, so the pair pins both sides of the boundary.
    const SamplerDesc high = samplerDescInitial(0x9300);
    EXPECT_EQ(high.filter, Filter::Anisotropic);
    EXPECT_EQ(high.maxAnisotropy, 16u);
    EXPECT_EQ(high.addressU, AddressMode::Wrap);
    EXPECT_EQ(high.addressV, AddressMode::Wrap);
    EXPECT_EQ(high.addressW, AddressMode::Wrap);
    EXPECT_EQ(high.comparison, Comparison::Always);
    EXPECT_EQ(high.mipLodBias, 0.0f);
    EXPECT_EQ(high.minLod, 0.0f);
    // A range from 0 to FLT_MAX leaves a texture's whole mip chain open to sampling.
    EXPECT_EQ(high.maxLod, FLT_MAX);
    for (float component : high.borderColor) EXPECT_EQ(component, 0.0f);

    const SamplerDesc low = samplerDescInitial(0x9200);
    EXPECT_EQ(low.filter, Filter::MinMagMipLinear);
    EXPECT_EQ(low.maxAnisotropy, 0u);
    EXPECT_EQ(low.addressU, AddressMode::Wrap);
}

TEST(RenderStates, DepthFunctionIndices)
{
    // The position in the table is the index. This order differs from the stencil one below: index
    // 1 is Always here but Less there, so the two lookups cannot be swapped.
    const Comparison expected[8] = {
        Comparison::Never, Comparison::Always, Comparison::Equal, Comparison::NotEqual,
        Comparison::Less, Comparison::LessEqual, Comparison::Greater, Comparison::GreaterEqual,
    };
    for (int i = 0; i < 8; ++i) EXPECT_EQ(depthComparisonFromIndex(i), expected[i]) << "index " << i;
}

TEST(RenderStates, StencilFunctionAndOperationIndicesCountFromOne)
{
    // Both tables follow the order of the Direct3D 11 enumerations, whose values run from 1 to 8:
    // index 0 gives Never and Keep, the entries of value 1.
    const Comparison functions[8] = {
        Comparison::Never, Comparison::Less, Comparison::Equal, Comparison::LessEqual,
        Comparison::Greater, Comparison::NotEqual, Comparison::GreaterEqual, Comparison::Always,
    };
    const StencilOp operations[8] = {
        StencilOp::Keep, StencilOp::Zero, StencilOp::Replace, StencilOp::IncrementSaturate,
        StencilOp::DecrementSaturate, StencilOp::Invert, StencilOp::Increment, StencilOp::Decrement,
    };
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(stencilComparisonFromIndex(i), functions[i]) << "index " << i;
        EXPECT_EQ(stencilOpFromIndex(i), operations[i]) << "index " << i;
    }
}

// Rows are filled by position, and source and destination share a type, so reordering the fields
// would still compile while changing what each row means.
struct BlendRow {
    int mode;
    BlendFactor source, destination;
    BlendOp op;
    BlendFactor sourceAlpha, destinationAlpha;
    BlendOp opAlpha;
    uint8_t writeMask;
    bool enable;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// BlendRow. Without it a failing row would be printed as raw bytes.
void PrintTo(const BlendRow& row, std::ostream* out) { *out << "mode " << row.mode; }

class BlendModes : public ::testing::TestWithParam<BlendRow> {};

TEST_P(BlendModes, RowOfTheMode)
{
    const BlendRow& row = GetParam();
    // A fresh description for each row keeps the result independent of the other modes.
    BlendDesc desc = blendDescInitial();
    desc.alphaToCoverage = true;     // never touched by a mode
    desc.independentBlend = true;
    blendDescApplyMode(&desc, row.mode);
    EXPECT_EQ(desc.blendEnable, row.enable);
    EXPECT_EQ(desc.source, row.source);
    EXPECT_EQ(desc.destination, row.destination);
    EXPECT_EQ(desc.op, row.op);
    EXPECT_EQ(desc.sourceAlpha, row.sourceAlpha);
    EXPECT_EQ(desc.destinationAlpha, row.destinationAlpha);
    EXPECT_EQ(desc.opAlpha, row.opAlpha);
    EXPECT_EQ(desc.writeMask, row.writeMask);
    EXPECT_TRUE(desc.alphaToCoverage);
    EXPECT_TRUE(desc.independentBlend);
}

using F = BlendFactor;
using O = BlendOp;
// Leaves out the alpha bit, so mode 5 blends colour but keeps the target's alpha.
constexpr uint8_t kRgb = kColorWriteRed | kColorWriteGreen | kColorWriteBlue;

// Modes 0 to 13 appear once each; 0, 1 and 9 share one equation, as do 2 and 10, and 3 and 11.
// ReverseSubtract takes the source from the target: 200 - 100 * 0.5 = 150. Mode 7 squares the
// source colour (0.5 gives 0.25), mode 8 squares the target's, and mode 12 multiplies the two.
INSTANTIATE_TEST_SUITE_P(
    Table, BlendModes,
    ::testing::Values(
        BlendRow{0, F::SourceAlpha, F::InverseSourceAlpha, O::Add, F::One, F::Zero, O::Add, kColorWriteAll, true},
        BlendRow{1, F::SourceAlpha, F::InverseSourceAlpha, O::Add, F::One, F::Zero, O::Add, kColorWriteAll, true},
        BlendRow{9, F::SourceAlpha, F::InverseSourceAlpha, O::Add, F::One, F::Zero, O::Add, kColorWriteAll, true},
        BlendRow{2, F::SourceAlpha, F::One, O::Add, F::One, F::Zero, O::Add, kColorWriteAll, true},
        BlendRow{10, F::SourceAlpha, F::One, O::Add, F::One, F::Zero, O::Add, kColorWriteAll, true},
        BlendRow{3, F::SourceAlpha, F::One, O::ReverseSubtract, F::One, F::Zero, O::Add, kColorWriteAll, true},
        BlendRow{11, F::SourceAlpha, F::One, O::ReverseSubtract, F::One, F::Zero, O::Add, kColorWriteAll, true},
        BlendRow{4, F::DestinationAlpha, F::InverseDestinationAlpha, O::Add, F::One, F::Zero, O::Add, kColorWriteAll, true},
        BlendRow{5, F::SourceAlpha, F::InverseSourceAlpha, O::Add, F::One, F::Zero, O::Add, kRgb, true},
        BlendRow{6, F::One, F::Zero, O::Add, F::One, F::Zero, O::Add, kColorWriteAll, true},
        BlendRow{7, F::SourceColor, F::Zero, O::Add, F::Zero, F::DestinationAlpha, O::Add, kColorWriteAll, true},
        BlendRow{8, F::Zero, F::DestinationColor, O::Add, F::SourceAlpha, F::Zero, O::Add, kColorWriteAll, true},
        BlendRow{12, F::Zero, F::SourceColor, O::Add, F::One, F::Zero, O::Add, kColorWriteAll, true},
        BlendRow{13, F::One, F::Zero, O::Add, F::One, F::Zero, O::Add, 0, false}));

TEST(RenderStates, ModeAbove13LeavesTheDescriptionAsItWas)
{
    BlendDesc desc = blendDescInitial();
    // Mode 7 differs from the initial values, so an unknown mode that fell back to them would show
    // up.
    blendDescApplyMode(&desc, 7);
    const BlendDesc before = desc;
    blendDescApplyMode(&desc, 14);
    blendDescApplyMode(&desc, 200);
    // Comparing the bytes covers the fields that no expectation here names.
    EXPECT_EQ(std::memcmp(&desc, &before, sizeof(desc)), 0);
}

TEST(RenderStates, WritesOffBlendsNothingAndWritesNothing)
{
    BlendDesc desc = blendDescInitial();
    // Mode 3 leaves blending on, a subtracting operation and a full write mask, so the call has to
    // change these itself.
    blendDescApplyMode(&desc, 3);
    blendDescApplyWritesOff(&desc);
    EXPECT_FALSE(desc.blendEnable);
    EXPECT_EQ(desc.source, BlendFactor::One);
    EXPECT_EQ(desc.destination, BlendFactor::Zero);
    EXPECT_EQ(desc.op, BlendOp::Add);
    EXPECT_EQ(desc.sourceAlpha, BlendFactor::One);
    EXPECT_EQ(desc.destinationAlpha, BlendFactor::Zero);
    EXPECT_EQ(desc.opAlpha, BlendOp::Add);
    // Switching blending off alone would still write the source as it is; the zero mask is what
    // keeps the target's colour and alpha.
    EXPECT_EQ(desc.writeMask, 0);
}

} // namespace

} // namespace render_states_test
